/*
 * Builds the outline of an open script from its latest text, line by line. A bracketed header
 * opens a top-level section. Each later symbol becomes its child and stretches the section's range
 * down to that symbol's line. Lines with a keyword become symbols according to the script's kind.
 * In a line script, the position gets a kilometric post from the progressive systems that
 * sistemi_km derives from the analysis's compiled items, where an analysis is given.
 */
#include "tools/lsp/document_symbols.h"

#include <cstdlib>

#include "tools/compiled/progressive_km.h"
#include "tools/lsp/keyword_docs.h"
#include "tools/scenario/language_reference.h"
#include "tools/text/cp1252.h"

namespace ferrovello {

namespace {

// The protocol's SymbolKind of each thing shown.
constexpr int kTipoSezione = 3;       // Namespace
constexpr int kTipoStazione = 19;     // Object
constexpr int kTipoSegnale = 24;      // Event
constexpr int kTipoRallentamento = 14;  // Constant
constexpr int kTipoTracciato = 22;      // Struct: curves, gradients, mountains
constexpr int kTipoIndicatore = 7;      // Property: a speed board
constexpr int kTipoCartello = 15;       // String: a signboard

// Range and selection are both the whole line. Children start empty, so a section can gather
// symbols.
Json simbolo(const std::string& nome, const std::string& dettaglio, int tipo, const IntervalloTesto& dove) {
  return {{"name", nome}, {"detail", dettaglio}, {"kind", tipo}, {"range", json_di(dove)},
          {"selectionRange", json_di(dove)}, {"children", Json::array()}};
}

// The field `n` of a line, with its unit, or empty where the line has none.
std::string campo(const std::vector<ItemRiga>& items, size_t n, const char* unita) {
  // The field is empty when the line lacks it or it is blank; otherwise the unit is appended as
  // given.
  if (items.size() <= n || items[n].testo.empty()) return {};
  return items[n].testo + unita;
}

// A line script's item: its metres and its post, then what it says.
std::string dettaglio_linea(const std::vector<SistemaKm>* sistemi, const std::string& metri, const std::string& resto) {
  // For example, metres "1200" and resto "300 m" without systems give "1200 m, 300 m".
  std::string d = metri + " m";
  char* fine = nullptr;
  const long long m = std::strtoll(metri.c_str(), &fine, 10);
  // The post is added only when systems are given and the whole text of the metres parses as a
  // number. "12a" leaves fine pointing at "a", so the post is skipped.
  if (sistemi != nullptr && !metri.empty() && *fine == '\0') d.append(", km ").append(testo_km(km_a(*sistemi, m)));
  if (!resto.empty()) d.append(", ").append(resto);
  return d;
}

// The symbol of a line script's feature, or null for another keyword.
Json simbolo_linea(const ParolaScript& k, const std::vector<ItemRiga>& items, const std::vector<SistemaKm>* sistemi,
                   const IntervalloTesto& dove) {
  // The caller lets through only lines with at least two items, so the metres are always there.
  const std::string& metri = items[1].testo;
  switch (k.id) {
    case ParolaId::curva:
      // A curve is named by its first item as written in the text. The other kinds are named by
      // the reference's spelling of the keyword.
      return simbolo(items[0].testo + " " + metri + " m", dettaglio_linea(sistemi, metri, campo(items, 2, " m")),
                     kTipoTracciato, dove);
    case ParolaId::pendenza:
      return simbolo(utf8_da_cp1252(k.scrittura) + " " + metri + " m",
                     dettaglio_linea(sistemi, metri, campo(items, 2, " ‰")), kTipoTracciato, dove);
    case ParolaId::montagna:
      return simbolo(utf8_da_cp1252(k.scrittura) + " " + metri + " m",
                     dettaglio_linea(sistemi, metri, campo(items, 2, " m")), kTipoTracciato, dove);
    case ParolaId::indicatori: {
      std::string v = campo(items, 2, "");
      // Fields 3 and 4 each follow a slash, and only where field 2 is present. Without field 2 the
      // detail carries no speed.
      for (size_t n = 3; n <= 4 && !v.empty(); ++n) v.append("/").append(campo(items, n, ""));
      return simbolo(utf8_da_cp1252(k.scrittura) + " " + metri + " m",
                     dettaglio_linea(sistemi, metri, v.empty() ? v : v + " km/h"), kTipoIndicatore, dove);
    }
    case ParolaId::cartello: {
      // A signboard is named by its text, or by the keyword where the text is missing or empty.
      const std::string testo = items.size() > 2 ? items[2].testo : std::string();
      return simbolo(testo.empty() ? utf8_da_cp1252(k.scrittura) : testo, dettaglio_linea(sistemi, metri, ""),
                     kTipoCartello, dove);
    }
    default:
      return nullptr;
  }
}

}  // namespace

Json simboli(const Analisi* a, bool treno, const TestoAperto& testo) {
  std::vector<SistemaKm> sistemi;
  // Without an analysis there are no systems, and line symbols carry no post.
  if (a != nullptr) sistemi = sistemi_km(a->elementi);
  Json radice = Json::array();
  Json* sezione = nullptr;
  // The open text is walked, not the analysis, so the outline follows edits the check has not
  // seen.
  for (int64_t r = 0; r < testo.righe(); ++r) {
    const std::string riga = testo.riga(r);
    const std::vector<ItemRiga> items = items_di_riga(riga);
    const std::string& primo = items[0].testo;
    const IntervalloTesto dove{{r, 0}, {r, unita_utf16(riga)}};
    // "[A]" opens a section; "[A-B]" does not, because of its '-'.
    if (primo.size() >= 2 && primo.front() == '[' && primo.find(']') != std::string::npos && primo.find('-') == std::string::npos) {
      radice.push_back(simbolo(primo, "sezione", kTipoSezione, dove));
      // This pointer into radice stays valid. Once a section exists, radice grows only by a new
      // section, and that resets the pointer.
      sezione = &radice.back();
      continue;
    }
    std::string cp;
    // The first item is converted to Windows-1252 to find the keyword. A word that cannot convert
    // gives no symbol.
    const ParolaScript* k = cp1252_da_utf8(primo, cp) ? parola_di(cp, treno) : nullptr;
    if (k == nullptr || items.size() < 2) continue;
    const std::string posizione = items[1].testo + " m";
    const std::string parola = k->scrittura;
    Json s;
    if (!treno) {
      s = simbolo_linea(*k, items, a != nullptr ? &sistemi : nullptr, dove);
      if (s.is_null()) continue;
    } else if (k->id == ParolaId::stazione) {
      // The station's name is the item at the index equal to the keyword's field count. The
      // keyword stands in where that item is missing or empty.
      const std::string nome = items.size() > k->campi.size() ? items[k->campi.size()].testo : std::string();
      s = simbolo(nome.empty() ? parola : nome, posizione, kTipoStazione, dove);
    } else if (k->id == ParolaId::segnale) {
      s = simbolo(parola + " " + posizione, posizione, kTipoSegnale, dove);
    } else if (k->id == ParolaId::rallentamento) {
      // A slow order's detail is its speed, field 2. The detail is empty when the line has no
      // field 2.
      s = simbolo(parola + " " + posizione, items.size() > 2 ? items[2].testo + " km/h" : "", kTipoRallentamento, dove);
    } else {
      continue;
    }
    // The section's range ends at this child's line. Lines after the last child, up to the next
    // header, stay outside it.
    if (sezione != nullptr) {
      (*sezione)["children"].push_back(std::move(s));
      (*sezione)["range"]["end"] = json_di(dove.a);
    } else {
      radice.push_back(std::move(s));
    }
  }
  return radice;
}

}  // namespace ferrovello
