/*
 * Keeps the open documents, keyed by uri, and converts between file uris and paths. It pairs a
 * script with its partner in this order: first by the folder's pair file, then by the installer's
 * naming (a line script's scenario name, or the train suffix), and finally by the script's
 * content. An open document counts as an existing file, so a partner that is open but not yet
 * saved on disk is still found.
 */
#include "tools/lsp/documents.h"

#include <algorithm>
#include <cctype>

#include "tools/scenario/language_reference.h"
#include "tools/scenario/script_names.h"

namespace ferrovello {

namespace {

bool finisce_con(std::string_view t, std::string_view s) {
  // True when t ends with s; an empty s always matches.
  return t.size() >= s.size() && t.substr(t.size() - s.size()) == s;
}

// "a/b.txt" gives "a/" and "b.txt". A name without a separator gives an empty folder and the whole
// name.
void dividi(const std::string& percorso, std::string& cartella, std::string& nome) {
  const size_t barra = percorso.find_last_of("/\\");
  cartella = barra == std::string::npos ? std::string() : percorso.substr(0, barra + 1);
  nome = percorso.substr(cartella.size());
}

// Trims trailing spaces, tabs and CR, then leading spaces and tabs. The CR matters because a CRLF
// file's lines are cut at LF.
std::string pulito(std::string t) {
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.pop_back();
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  return t.substr(i);
}

// A name the pair file may give: a file of its own folder, never a path
// that leads out of it (a folder, "..", a drive, an absolute name) nor one
// the system would cut at a NUL.
bool nome_nella_cartella(std::string_view n) {
  // The view is built with an explicit length of 4 so the NUL is among the characters searched
  // for.
  return !n.empty() && n != "." && n != ".." && n.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// The pair the pair file of `cartella` names for `nome`, if any. A line
// naming a file outside the folder says nothing.
bool dal_file_coppie(Platform& base, const std::string& cartella, const std::string& nome, Coppia& c) {
  std::string bytes;
  std::string perche;
  bool troppo = false;
  const std::string file = cartella + kFileCoppie;
  // A missing or unreadable pair file, or one past the cap, names no pair.
  if (!base.exists(file) || !base.read_file_up_to(file, kMassimoFileCoppie, bytes, troppo, perche) || troppo) {
    return false;
  }
  size_t da = 0;
  while (da < bytes.size()) {
    size_t a = bytes.find('\n', da);
    if (a == std::string::npos) a = bytes.size();
    const std::string riga = pulito(bytes.substr(da, a - da));
    da = a + 1;
    const size_t barra = riga.find('|');
    if (riga.empty() || riga[0] == '#' || barra == std::string::npos) continue;
    const std::string linea = pulito(riga.substr(0, barra));
    const std::string treno = pulito(riga.substr(barra + 1));
    if (!nome_nella_cartella(linea) || !nome_nella_cartella(treno)) continue;
    // The first usable line naming the file on either side wins. For example, "L.txt | T.txt" in
    // folder "s/" pairs "T.txt" as {"s/L.txt", "s/T.txt"}.
    if (linea == nome || treno == nome) {
      c = {cartella + linea, cartella + treno};
      return true;
    }
  }
  return false;
}

bool esiste(Platform& base, const Documenti& documenti, const std::string& percorso) {
  return documenti.del_file(percorso) != nullptr || base.exists(percorso);
}

}  // namespace

void Documenti::apri(const std::string& uri, int64_t versione, std::string testo) {
  // Opening again under the same uri replaces the earlier document. The path is decoded once,
  // here.
  aperti_[uri] = Documento{uri, percorso_di_uri(uri), versione, TestoAperto(std::move(testo))};
}

bool Documenti::cambia(const std::string& uri, int64_t versione, std::string testo) {
  const auto it = aperti_.find(uri);
  if (it == aperti_.end()) return false;
  it->second.versione = versione;
  // The whole text is replaced, so each change must carry the full document.
  it->second.testo = TestoAperto(std::move(testo));
  return true;
}

const Documento* Documenti::trova(const std::string& uri) const {
  const auto it = aperti_.find(uri);
  return it == aperti_.end() ? nullptr : &it->second;
}

const Documento* Documenti::del_file(const std::string& percorso) const {
  // A document that is no file has an empty path, and this test keeps it from ever being found by
  // path.
  if (percorso.empty()) return nullptr;
  for (const auto& [uri, d] : aperti_) {
    if (d.percorso == percorso) return &d;
  }
  return nullptr;
}

std::vector<std::string> Documenti::uri_aperti() const {
  std::vector<std::string> uri;
  for (const auto& [u, d] : aperti_) uri.push_back(u);
  return uri;
}

std::string percorso_di_uri(const std::string& uri) {
  constexpr std::string_view kSchema = "file://";
  if (uri.rfind(kSchema, 0) != 0) return {};
  std::string p;
  const std::string resto = uri.substr(kSchema.size());
  // Only a file of this machine: no authority, or "localhost".
  const size_t inizio = resto.find('/');
  if (inizio == std::string::npos || (inizio != 0 && resto.substr(0, inizio) != "localhost")) return {};
  for (size_t i = inizio; i < resto.size(); ++i) {
    const auto cifra = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    // "%20" becomes a space. A '%' without two hex digits after it is kept as it is.
    if (resto[i] == '%' && i + 2 < resto.size() && cifra(resto[i + 1]) >= 0 && cifra(resto[i + 2]) >= 0) {
      p += static_cast<char>(cifra(resto[i + 1]) * 16 + cifra(resto[i + 2]));
      i += 2;
    } else {
      p += resto[i];
    }
  }
  // A NUL would end the name the system sees early: another file.
  if (p.find('\0') != std::string::npos) return {};
  // A drive: "/C:/..." is "C:/...".
  if (p.size() >= 3 && p[0] == '/' && p[2] == ':' && std::isalpha(static_cast<unsigned char>(p[1]))) p.erase(0, 1);
  return p;
}

std::string uri_di_percorso(const std::string& percorso) {
  std::string u = "file://";
  if (percorso.size() >= 2 && percorso[1] == ':') u += '/';
  static const char* kCifre = "0123456789ABCDEF";
  for (const char c : percorso) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\') {
      u += '/';
    } else if (std::isalnum(b) || std::string_view("/-._~:").find(c) != std::string_view::npos) {
      u += c;
    } else {
      u += '%';
      u += kCifre[b >> 4];
      u += kCifre[b & 15];
    }
  }
  return u;
}

Coppia coppia_di(Platform& base, const Documenti& documenti, const std::string& percorso, const std::string& testo) {
  std::string cartella;
  std::string nome;
  dividi(percorso, cartella, nome);
  Coppia c;
  // A pair named by the pair file overrides the naming rules.
  if (dal_file_coppie(base, cartella, nome, c)) return c;
  if (const std::string scenario = scenario_della_linea(nome); !scenario.empty()) {
    c.linea = percorso;
    // NOME_TRENO-.txt: an open one first, else the first of the folder.
    const std::string prefisso = scenario + "_";
    std::vector<std::string> nomi;
    std::string perche;
    // The folder is passed without its trailing separator, or as "." when the path has none.
    base.list_folder(cartella.empty() ? "." : cartella.substr(0, cartella.size() - 1), nomi, perche);
    // The names are sorted, so "first" means first in byte order.
    std::sort(nomi.begin(), nomi.end());
    std::string trovato;
    for (const std::string& n : nomi) {
      if (n.rfind(prefisso, 0) != 0 || !finisce_con(n, kSuffissoTreno) || n.size() <= prefisso.size() + 5) continue;
      // The first match is kept until an open one is met; the open one replaces it and ends the
      // search.
      if (trovato.empty() || documenti.del_file(cartella + n) != nullptr) trovato = n;
      if (documenti.del_file(cartella + n) != nullptr) break;
    }
    if (!trovato.empty()) c.treno = cartella + trovato;
    return c;
  }
  if (finisce_con(nome, kSuffissoTreno)) {
    c.treno = percorso;
    // NOME_TRENO-.txt: NOME ends at one of the "_", the last that gives a line script.
    for (const NomiScenario& taglio : divisioni_del_treno(nome)) {
      const std::string linea = cartella + taglio.name + std::string(kSuffissoLinea);
      if (esiste(base, documenti, linea)) {
        c.linea = linea;
        break;
      }
    }
    return c;
  }
  // Neither naming rule placed the script, so its text decides which kind it is.
  if (sembra_linea(testo)) {
    c.linea = percorso;
  } else {
    c.treno = percorso;
  }
  return c;
}

}  // namespace ferrovello
