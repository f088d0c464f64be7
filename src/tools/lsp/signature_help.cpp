/*
 * Answers a signature-help request on a script line: the line's first item is looked up as a
 * keyword, its fields become the signature's parameters, and the item under the cursor picks the
 * active one.
 */
#include "tools/lsp/signature_help.h"

#include "tools/lsp/keyword_docs.h"
#include "tools/scenario/language_reference.h"
#include "tools/text/cp1252.h"

namespace ferrovello {

namespace {

// A field's documentation is its name, its unit in parentheses when it has one, what it admits and
// its meaning, then its known values when it lists any.
std::string documentazione(const CampoScript& c) {
  std::string t = c.nome;
  if (*c.unita != '\0') t.append(" (").append(c.unita).append(")");
  t.append(": ").append(ammesso(c)).append(". ").append(c.significato);
  if (!c.valori.empty()) t.append(". Valori: ").append(valori_noti(c));
  return t;
}

}  // namespace

Json aiuto_firma(bool treno, const TestoAperto& testo, const Posizione& p) {
  const std::string riga = testo.riga(p.riga);
  // The cursor becomes a byte column within the line, which is the column item_a_colonna is given.
  const size_t colonna = testo.byte_di(p) - testo.inizio_riga(p.riga);
  const std::vector<ItemRiga> items = items_di_riga(riga);
  std::string cp;
  // The keyword is converted to Windows-1252 before parola_di looks it up. Text that cannot be
  // converted gives no help, and so does a keyword without fields.
  const ParolaScript* k = cp1252_da_utf8(items[0].testo, cp) ? parola_di(cp, treno) : nullptr;
  if (k == nullptr || k->campi.empty()) return nullptr;
  // The label, with each field's place in it in UTF-16 code units.
  std::string etichetta = k->id == ParolaId::curva ? items[0].testo : utf8_da_cp1252(k->scrittura);
  Json parametri = Json::array();
  for (const CampoScript& c : k->campi) {
    etichetta += ", ";
    // Each offset is taken after the ", ", so a parameter's label is the span of its name alone,
    // counted in UTF-16 units as the protocol counts them.
    const int64_t da = unita_utf16(etichetta);
    etichetta += c.nome;
    parametri.push_back({{"label", {da, unita_utf16(etichetta)}}, {"documentation", documentazione(c)}});
  }
  const size_t n = item_a_colonna(riga, colonna);
  // An n of 0 gives 0. An n of 3 on a keyword with two fields gives min(2, 1) = 1, the last field.
  const size_t attivo = n == 0 ? 0 : std::min(n - 1, k->campi.size() - 1);
  return {{"signatures", Json::array({{{"label", etichetta},
                                       {"documentation", k->significato},
                                       {"parameters", parametri}}})},
          {"activeSignature", 0},
          {"activeParameter", attivo}};
}

}  // namespace ferrovello
