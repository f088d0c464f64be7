#include "tools/format/format_command.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "compiler/script_language.h"
#include "tools/scenario/prepared_scripts.h"
#include "tools/scenario/script_formatter.h"
#include "tools/text/standard_output.h"

namespace ferrovello {

namespace {

bool finisce_con(std::string_view nome, std::string_view fine) {
  if (nome.size() < fine.size()) return false;
  for (size_t i = 0; i < fine.size(); ++i) {
    char c = nome[nome.size() - fine.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != fine[i]) return false;
  }
  return true;
}

// The installer's names tell the script (NOME_linea.txt, NOME_TRENO-.txt);
// any other name leaves it to the text.
bool script_del_treno(const std::string& nome, const std::string& bytes) {
  if (finisce_con(nome, "_linea.txt")) return false;
  if (finisce_con(nome, "-.txt")) return true;
  return sembra_treno(bytes);
}

// UTF-8 with at least one letter beyond ASCII: its widths count characters.
// A Windows-1252 text with accented letters is almost never valid UTF-8.
bool testo_utf8(std::string_view s) {
  bool oltre = false;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    oltre = oltre || n > 1;
    i += n;
  }
  return oltre;
}

// 0: unchanged, 1: changed (written, or listed with check), -1: a fault said.
int formatta_file(const FormatOptions& o, Platform& base, const std::string& nome) {
  std::string bytes;
  if (!leggi_file(base, nome, bytes, kMassimoScript, "uno script")) return -1;
  const bool treno = script_del_treno(nome, bytes);
  const bool binario = bytes.find('\0') != std::string::npos;
  if (binario || !sembra_script(bytes, treno)) {
    base.show_message((nome == "-" ? std::string("Lo standard input") : "Il file \"" + nome + "\"") +
                      " non è uno script: " +
                      (binario ? std::string("contiene byte nulli, come un file binario")
                               : "non vi si trova la sezione " + std::string(kSezioneGenerale)));
    return -1;
  }
  const std::string nuovo = formatta_script(bytes, treno, testo_utf8(bytes));
  const bool cambia = nuovo != bytes;
  if (o.check) {
    if (cambia) stampa(base, nome + "\n");
    return cambia ? 1 : 0;
  }
  if (nome == "-") {
    stampa(base, nuovo);
    return 0;
  }
  if (!cambia) return 0;
  // The file is replaced by a new one: it keeps the old one's permissions
  // (the names are UTF-8 on every system).
  const std::filesystem::path percorso(std::u8string(nome.begin(), nome.end()));
  std::error_code e;
  const std::filesystem::perms permessi = std::filesystem::status(percorso, e).permissions();
  const bool noti = !e;
  if (!scrivi_uscita(base, nome, nuovo)) return -1;
  if (noti) std::filesystem::permissions(percorso, permessi, e);
  return 1;
}

}  // namespace

int esegui_format(const FormatOptions& o, Platform& base) {
  bool guasto = false;
  bool cambiati = false;
  for (const std::string& nome : o.files) {
    const int esito = formatta_file(o, base, nome);
    guasto = guasto || esito < 0;
    cambiati = cambiati || esito > 0;
  }
  return guasto || (o.check && cambiati) ? 1 : 0;
}

}  // namespace ferrovello
