/*
 * Answers a hover over one line of a script. The line's first item, converted to CP1252, picks the
 * keyword from the language table, and the commas before the cursor pick either the keyword or one
 * of its fields. The answer is markdown describing that keyword or field, covering the item under
 * the cursor. For a field that is a position, with an analysis at hand and a whole-integer value,
 * it also gives the kilometric post and the compiled route's row at that place.
 */
#include "tools/lsp/hover.h"

#include <cstdlib>

#include "model/numbers.h"
#include "tools/compiled/progressive_km.h"
#include "tools/compiled/record_words.h"
#include "tools/lsp/keyword_docs.h"
#include "tools/scenario/language_reference.h"
#include "tools/text/cp1252.h"

namespace ferrovello {

namespace {

// The keyword as the author wrote it where its item is more than a name
// (a curve's side and class), otherwise as the table writes it.
std::string nome_parola(const ParolaScript& k, const std::string& item) {
  // Only the curve keyword shows the item as typed; every other keyword shows the table's
  // spelling, converted from CP1252 to UTF-8.
  return k.id == ParolaId::curva ? item : utf8_da_cp1252(k.scrittura);
}

std::string con_unita(const CampoScript& c) {
  std::string t = std::string("`").append(c.nome).append("`");
  // The unit is a C string; an empty one adds no parentheses.
  if (*c.unita != '\0') t.append(" (").append(c.unita).append(")");
  return t.append(": ").append(ammesso(c));
}

std::string descrivi_parola(const ParolaScript& k, const std::string& item) {
  std::string t = "**" + nome_parola(k, item) + "**\n\n" + k.significato + "\n\nCampi:";
  for (size_t j = 0; j < k.campi.size(); ++j) {
    t.append("\n").append(std::to_string(j + 1)).append(". ").append(con_unita(k.campi[j]));
  }
  return t;
}

std::string descrivi_campo(const ParolaScript& k, const std::string& item, size_t n) {
  // `n` counts from 1, as the fields are numbered in the hover text; callers pass 1 to the number
  // of fields.
  const CampoScript& c = k.campi[n - 1];
  std::string t = "campo " + std::to_string(n) + " (" + c.nome + ") di \"" + nome_parola(k, item) + "\"";
  if (*c.unita != '\0') t.append(", in ").append(c.unita);
  t.append(": ").append(ammesso(c)).append("\n\n").append(c.significato);
  if (!c.valori.empty()) t.append("\n\nValori: ").append(valori_noti(c));
  return t;
}

// The posts of a position and the route's row at its cell.
std::string descrivi_posizione(const Analisi& a, int64_t metri) {
  const std::vector<SistemaKm> sistemi = sistemi_km(a.elementi);
  std::string t = "\n\nProgressiva chilometrica: " + testo_km(km_a(sistemi, metri));
  if (!a.percorso) return t;
  // The route has one cell every 50 metres, offset by one: 100 metres gives 100/50 + 1 = cell 3.
  const auto cella = static_cast<int64_t>(arrotonda(static_cast<double>(metri) / 50 + 1));
  // A negative cell or one past the compiled cells gets a note instead of a route row.
  if (cella < 0 || cella >= static_cast<int64_t>(a.celle.size())) return t + "\n\nFuori dal percorso compilato";
  const auto i = static_cast<size_t>(cella);
  return t + "\n\n```\n" + intestazione_percorso(true) + riga_percorso(i, a.celle[i], &sistemi) + "```";
}

}  // namespace

Json informazioni(const Analisi* a, bool treno, const TestoAperto& testo, const Posizione& p) {
  const std::string riga = testo.riga(p.riga);
  // The column is a byte offset within the line, which is what the item functions count in.
  const size_t colonna = testo.byte_di(p) - testo.inizio_riga(p.riga);
  const std::vector<ItemRiga> items = items_di_riga(riga);
  std::string cp;
  // The table is keyed in CP1252, so a first item that cannot be converted, or an empty line,
  // gives a null result.
  if (items.empty() || !cp1252_da_utf8(items[0].testo, cp)) return nullptr;
  const ParolaScript* k = parola_di(cp, treno);
  if (k == nullptr) return nullptr;
  // 0 is the keyword itself; 1 and on are its fields.
  const size_t n = item_a_colonna(riga, colonna);
  std::string t;
  if (n == 0) {
    t = descrivi_parola(*k, items[0].testo);
  } else if (n <= k->campi.size()) {
    const CampoScript& c = k->campi[n - 1];
    t = descrivi_campo(*k, items[0].testo, n);
    // `n` counts the commas before the cursor and the line has one item more than its commas, so
    // items[n] exists.
    const std::string& valore = items[n].testo;
    char* fine = nullptr;
    // The post is added only when the whole value is a decimal integer: `fine` must reach the
    // terminator.
    const long long metri = std::strtoll(valore.c_str(), &fine, 10);
    if (c.punto && a != nullptr && !valore.empty() && *fine == '\0') t += descrivi_posizione(*a, metri);
  } else {
    // A cursor past the keyword's last field has nothing to describe.
    return nullptr;
  }
  const ItemRiga& it = items[n < items.size() ? n : items.size() - 1];
  // The item's byte bounds are offset by the line's start and turned into protocol positions for
  // the hover's range.
  const IntervalloTesto dove{testo.posizione_di(testo.inizio_riga(p.riga) + it.da),
                        testo.posizione_di(testo.inizio_riga(p.riga) + it.a)};
  return {{"contents", {{"kind", "markdown"}, {"value", t}}}, {"range", json_di(dove)}};
}

}  // namespace ferrovello
