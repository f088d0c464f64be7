/*
 * Decodes a compiled scenario's route, item and optional line files into one ScenarioCompilato,
 * recovers the line and train scripts from it, and writes them into the program folder. It stops
 * with status 1 when a file cannot be read or decoded, or when no scripts can be recovered.
 * Recovered scripts that do not compile back to the same files, or scripts already on disk, stop
 * it too, unless force is set.
 */
#include "tools/decompile/decompile_command.h"

#include "tools/compiled/file_decoders.h"
#include "tools/decompile/script_recovery.h"
#include "tools/scenario/prepared_scripts.h"
#include "tools/text/cp1252.h"
#include "tools/text/standard_output.h"

namespace ferrovello {

namespace {

// Reads and decodes one file; a fault is said with the file's name.
template <typename Decodifica>
bool leggi(Platform& base, const std::string& nome, TipoFile tipo, Decodifica decodifica) {
  std::string bytes;
  // leggi_file caps the read at the size allowed for the type and names the type if it fails; a
  // decode fault is then reported with the file's name.
  if (!leggi_file(base, nome, bytes, dimensione_massima(tipo), nome_del_tipo(tipo))) return false;
  std::string perche;
  if (!decodifica(bytes, perche)) {
    base.show_message(forma_inattesa(nome, perche));
    return false;
  }
  return true;
}

std::string nella_cartella(const std::string& cartella, const std::string& nome) {
  // An empty folder or "." gives the bare name, so "." and "a_linea.txt" give "a_linea.txt", not
  // "./a_linea.txt".
  if (cartella.empty() || cartella == ".") return nome;
  const char ultimo = cartella.back();
  return cartella + (ultimo == '/' || ultimo == '\\' ? "" : "/") + nome;
}

}  // namespace

int esegui_decompile(const DecompileOptions& o, Platform& base) {
  ScenarioCompilato s;
  if (!leggi(base, o.dat, TipoFile::percorso,
             [&](const std::string& b, std::string& p) { return decodifica_percorso(b, s.celle, p); }) ||
      !leggi(base, o.sim, TipoFile::elementi,
             [&](const std::string& b, std::string& p) { return decodifica_elementi(b, s.elementi, p); })) {
    return 1;
  }
  if (!o.line_file.empty() &&
      !leggi(base, o.line_file, TipoFile::linea,
             [&](const std::string& b, std::string& p) {
               // The raw bytes are kept so the recovery can compare the recompiled line file byte
               // for byte.
               s.byte_linea = b;
               return decodifica_linea(b, s.linea, p);
             })) {
    return 1;
  }
  const ScriptRecuperati r = recupera_script(s, base);
  if (!r.impossibile.empty()) {
    base.show_message("Gli script non si possono ricavare: " + r.impossibile);
    return 1;
  }
  const bool diversi = !r.differenza.empty();
  if (diversi) {
    base.show_message("Gli script ricavati non ridanno gli stessi file: " + r.differenza +
                      (o.force ? "; scritti lo stesso (--force)" : "; non scritti (--force per scriverli lo stesso)"));
    if (!o.force) return 1;
  }
  // The names come from the item file, in the scripts' code page.
  const std::string cartella = base.program_folder();
  const std::string linea = nella_cartella(cartella, utf8_da_cp1252(r.nome) + "_linea.txt");
  const std::string treno = nella_cartella(cartella, utf8_da_cp1252(r.nome + "_" + r.numero) + "-.txt");
  // Both names are checked before the folder is made or either file is written, so an existing
  // script stops it before anything is written.
  if (!o.force) {
    for (const std::string& f : {linea, treno}) {
      if (!base.exists(f)) continue;
      base.show_message("Il file \"" + f +
                        "\" esiste già: non viene sovrascritto (usa --force per sovrascriverlo)");
      return 1;
    }
  }
  if (!crea_cartella(base, cartella)) return 1;
  if (!scrivi_nella_cartella(base, linea, r.linea) || !scrivi_nella_cartella(base, treno, r.treno)) return 1;
  // Even when force made it write, scripts that differ still give status 1.
  return diversi ? 1 : 0;
}

}  // namespace ferrovello
