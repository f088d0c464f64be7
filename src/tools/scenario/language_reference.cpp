#include "tools/scenario/language_reference.h"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/text/cp1252.h"

namespace ferrovello {

const ParolaScript* parola_di(const std::string& item, bool script_treno) {
  const Sezione corpo = script_treno ? Sezione::treno : Sezione::linea;
  for (const Sezione zona : {corpo, Sezione::generale}) {
    for (const ParolaScript& p : parole_script()) {
      if (p.sezione == zona && prende(p, item, true)) return &p;
    }
  }
  return nullptr;
}

bool parola_del_script(const ParolaScript& p, bool script_treno) {
  return script_treno ? p.sezione == Sezione::treno : p.sezione != Sezione::treno;
}

bool sembra_linea(const std::string& testo) {
  return testo.find(parola_script(ParolaId::lunghezza).parola_a) != std::string::npos;
}

std::string ammesso(const CampoScript& c) {
  if (c.testo) return "un testo senza virgole";
  if (c.autore.minimo == k32.minimo && c.autore.massimo == k32.massimo) return "un intero a 32 bit";
  if (c.autore.massimo - c.autore.minimo == 1) {
    return std::to_string(c.autore.minimo) + " o " + std::to_string(c.autore.massimo);
  }
  std::string t = "da " + std::to_string(c.autore.minimo) + " a " + std::to_string(c.autore.massimo);
  if (c.plausibile.minimo != kSenzaLimite.minimo) {
    t += " (su una linea reale da " + std::to_string(c.plausibile.minimo) + " a " + std::to_string(c.plausibile.massimo) + ")";
  }
  return t;
}

std::string valori_noti(const CampoScript& c) {
  std::string t;
  for (const ValoreNoto& v : c.valori) {
    if (!t.empty()) t += ", ";
    t.append(std::to_string(v.valore)).append(" (").append(v.significato).append(")");
  }
  return t;
}

namespace {

const char* larghezza(const CampoScript& c) {
  if (c.testo) return "text";
  return c.larghezza == Larghezza::bit8 ? "8 bit" : c.larghezza == Larghezza::bit16 ? "16 bit" : "32 bit";
}

std::string intervallo(const Intervallo& i) {
  return std::to_string(i.minimo) + " to " + std::to_string(i.massimo);
}

// What the compiler takes without a fault, where it is not the width's own.
std::string preso(const CampoScript& c) {
  if (c.testo) return "no commas";
  const Intervallo w = c.larghezza == Larghezza::bit8 ? k8 : c.larghezza == Larghezza::bit16 ? k16 : k32;
  const bool largo = c.modello.minimo == w.minimo && c.modello.massimo == w.massimo;
  return largo ? std::string(larghezza(c)) : std::string(larghezza(c)) + ", " + intervallo(c.modello);
}

std::string documentato(const CampoScript& c) {
  if (c.testo) return "";
  if (c.autore.minimo == k32.minimo && c.autore.massimo == k32.massimo) return "any";
  if (c.plausibile.minimo == kSenzaLimite.minimo) return intervallo(c.autore);
  return intervallo(c.autore) + "; a real line " + intervallo(c.plausibile);
}

// Appended, not prepended: the cross compiler's optimiser warns of an
// overlap that cannot happen in "`" + string.
std::string codice(const char* s) {
  std::string c(1, '`');
  c += utf8_da_cp1252(s);
  c += '`';
  return c;
}

std::string tabella(Sezione sezione) {
  std::string t =
      "| Keyword | No. | Field | Meaning | Unit | Documented range | Read as |\n"
      "|---|---|---|---|---|---|---|\n";
  for (const ParolaScript& p : parole_script()) {
    if (p.sezione != sezione) continue;
    std::string parola = codice(p.scrittura);
    for (const char* a : p.anche) parola += ", " + codice(a);
    for (size_t j = 0; j < p.campi.size(); ++j) {
      const CampoScript& c = p.campi[j];
      std::string significato = c.significato;
      if (!c.valori.empty()) significato += "; valori: " + valori_noti(c);
      t.append("| ").append(j == 0 ? parola : "").append(" | ").append(std::to_string(j + 1));
      t.append(" | ").append(c.nome).append(" | ").append(significato).append(" | ").append(c.unita);
      t.append(" | ").append(documentato(c)).append(" | ").append(preso(c)).append(" |\n");
    }
  }
  return t;
}

// A dictionary entry: printable ASCII as it stands, anything else escaped.
std::string voce(const std::string& s) {
  static const char* cifre = "0123456789ABCDEF";
  std::string t = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      t += ch;
    } else {
      t.append("\\x").append(1, cifre[c >> 4]).append(1, cifre[c & 15]);
    }
  }
  return t + "\"\n";
}

// A word of the table as a regular expression matches it: UTF-8, every
// character that means something to the expression escaped.
std::string letterale(const char* parola) {
  std::string t;
  for (const char c : utf8_da_cp1252(parola)) {
    if (std::string_view("\\^$.|?*+()[]{}/-").find(c) != std::string_view::npos) t += '\\';
    t += c;
  }
  return t;
}

// The test of keyword `p` on an item at the start of a line, as the
// compiler's: each of its words somewhere in the item, in exact letter case
// or in any.
std::string prova(const ParolaScript& p) {
  std::string t;
  for (const char* w : {p.parola_a, p.parola_b}) {
    if (w == nullptr) continue;
    t += p.maiuscole ? "(?=[^,\\n]*" + letterale(w) + ")" : "(?=[^,\\n]*(?i:" + letterale(w) + "))";
  }
  return t;
}

}  // namespace

std::string riferimento_campi() {
  struct Tratto {
    Sezione sezione;
    const char* titolo;
  };
  constexpr Tratto kTratti[] = {
      {Sezione::generale, "General section of the line script"},
      {Sezione::linea, "Body of the line script"},
      {Sezione::treno, "Train script"},
  };
  std::string t;
  for (const Tratto& s : kTratti) {
    t.append("### ").append(s.titolo).append("\n\n").append(tabella(s.sezione)).append("\n");
  }
  t.pop_back();
  return t;
}

std::string dizionario_script() {
  std::string t = "# Keywords, section headers and separators of the line and train scripts,\n# for fuzz_compile.\n";
  t += "\n# Section headers\n";
  for (const char* h : intestazioni_script()) t += voce(h);
  std::set<std::string> scritti;
  const auto scrivi = [&](const std::string& s) {
    if (scritti.insert(s).second) t += voce(s);
  };
  constexpr std::pair<Sezione, const char*> kTratti[] = {
      {Sezione::generale, "General section of the line script"},
      {Sezione::linea, "Body of the line script"},
      {Sezione::treno, "Train script"},
  };
  for (const auto& [sezione, titolo] : kTratti) {
    t.append("\n# ").append(titolo).append(": keywords as written, then the words each test looks for\n");
    for (const ParolaScript& p : parole_script()) {
      if (p.sezione != sezione) continue;
      scrivi(p.scrittura);
      for (const char* a : p.anche) scrivi(a);
    }
    for (const ParolaScript& p : parole_script()) {
      if (p.sezione != sezione) continue;
      scrivi(p.parola_a);
      if (p.parola_b != nullptr) scrivi(p.parola_b);
    }
  }
  t += "\n# Separators, and the line between the two scripts\n";
  for (const char* s : {",", ",  ", "\r\n", "-", "----------", "\n~~~~\n"}) t += voce(s);
  t += "\n# The edges of the fields' ranges, and one past them\n";
  std::set<int64_t> numeri;
  for (const ParolaScript& p : parole_script()) {
    for (const CampoScript& c : p.campi) {
      if (c.testo) continue;
      for (const Intervallo& i : {c.modello, c.autore}) {
        numeri.insert({i.minimo, i.minimo - 1, i.massimo, i.massimo + 1});
      }
      if (c.plausibile.minimo != kSenzaLimite.minimo) {
        numeri.insert({c.plausibile.minimo - 1, c.plausibile.massimo + 1});
      }
    }
  }
  for (const int64_t n : numeri) t += voce(std::to_string(n));
  return t;
}

std::string grammatica_script(bool script_treno) {
  using Json = nlohmann::ordered_json;
  const std::string tipo = script_treno ? "treno" : "linea";
  const std::string fine = "." + tipo + ".scenario";
  // Each keyword of the script once, in the table's order.
  std::string prove;
  std::set<std::string> viste;
  for (const ParolaScript& p : parole_script()) {
    if (!parola_del_script(p, script_treno)) continue;
    const std::string t = prova(p);
    if (!viste.insert(t).second) continue;
    prove += (prove.empty() ? "" : "|") + t;
  }
  // An item of numbers alone (the clock's three may share one), and an item
  // of text: a station's name, a signboard's text.
  const Json numeri = {{"begin", "(?:^|(?<=,))(?=[\\s\\d-]*(?:,|$))"},
                       {"end", "(?=,|$)"},
                       {"patterns", Json::array({{{"match", "-?\\d+"}, {"name", "constant.numeric.integer" + fine}}})}};
  const Json campi = Json::array({
      {{"match", ","}, {"name", "punctuation.separator.comma" + fine}},
      {{"include", "#numeri"}},
      {{"match", "(?<=,)\\s*([^,\\n]*[^,\\s])"}, {"captures", {{"1", {{"name", "string.unquoted.text" + fine}}}}}},
  });
  Json g;
  g["name"] = script_treno ? "Script del treno" : "Script della linea";
  g["scopeName"] = "source.scenario." + tipo;
  g["comment"] = "Made from src/compiler/script_language.cpp by `make language-files`; the unit tests fail while it differs.";
  g["patterns"] = Json::array({{{"include", "#preambolo"}},
                               {{"include", "#intestazione"}},
                               {{"include", "#parola"}},
                               {{"include", "#campi"}},
                               {{"include", "#nulla"}}});
  Json& r = g["repository"];
  // Everything before the first "[generale]" is skipped by the compiler.
  // (A rule that begins and ends at one place would never end.)
  const std::string generale = "(?i:" + letterale(kSezioneGenerale) + ")";
  r["preambolo"] = {{"begin", "\\A(?!\\s*" + generale + ")"},
                    {"end", "(?=" + generale + ")"},
                    {"name", "comment.block.preamble" + fine}};
  r["intestazione"] = {{"match", "^\\s*(\\[)([^\\]\\n,-]*)(\\])"},
                       {"name", "markup.heading.section" + fine},
                       {"captures",
                        {{"1", {{"name", "punctuation.definition.section.begin" + fine}}},
                         {"2", {{"name", "entity.name.section" + fine}}},
                         {"3", {{"name", "punctuation.definition.section.end" + fine}}}}}};
  // A keyword item: no "-" in it (that one is skipped as a separator), and
  // the words of one of the script's keywords.
  r["parola"] = {{"begin", "^\\s*(?![^,\\n]*-)(?:" + prove + ")([^,\\n]*[^,\\s])"},
                 {"beginCaptures", {{"1", {{"name", "keyword.other" + fine}}}}},
                 {"end", "$"},
                 {"patterns", campi}};
  // A line that carries on the fields of the keyword above.
  r["campi"] = {{"begin", "^(?=\\s*(?:-?\\d|,))"}, {"end", "$"}, {"patterns", campi}};
  r["numeri"] = numeri;
  // Any other line: separators, notes, what no keyword takes.
  r["nulla"] = {{"match", "^.*\\S.*$"}, {"name", "comment.line.unread" + fine}};
  return g.dump(2) + "\n";
}

}  // namespace ferrovello
