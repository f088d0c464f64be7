/*
 * Completes at the position of a request in an open script. item_a_colonna tells which item of the
 * line the cursor is in. In item 0 the offers are the keywords of this kind of script and the
 * general section's header. In a later item the offers come from the line's keyword's field: its
 * listed values, and, for a text field with an analysis at hand, the station names of the train
 * script. Keyword spellings are kept in Windows-1252 and turned into UTF-8 for the editor.
 */
#include "tools/lsp/completion.h"

#include <set>

#include "tools/lsp/keyword_docs.h"
#include "tools/scenario/language_reference.h"
#include "tools/text/cp1252.h"

namespace ferrovello {

namespace {

// These are the protocol's fixed numbers for item kinds and insert formats.
constexpr int kTipoParolaChiave = 14;  // the protocol's CompletionItemKind.Keyword
constexpr int kTipoValore = 12;        // Value
constexpr int kFormatoTesto = 1;       // InsertTextFormat.PlainText
constexpr int kFormatoSnippet = 2;

// The keyword with its fields as placeholders to step through; for a
// client without snippets, the keyword and the comma after it, the fields
// left to signature help.
std::string inserito(const ParolaScript& k, bool snippet) {
  // A keyword with fields "a" and "b" gives "K, ${1:a}, ${2:b}" as a snippet, and "K, " as plain
  // text. A keyword without fields is plain "K" either way.
  std::string s = utf8_da_cp1252(k.scrittura);
  if (!snippet) return k.campi.empty() ? s : s + ", ";
  for (size_t j = 0; j < k.campi.size(); ++j) {
    s.append(", ${").append(std::to_string(j + 1)).append(":").append(k.campi[j].nome).append("}");
  }
  return s;
}

Json voce_parola(const ParolaScript& k, bool snippet) {
  return {{"label", utf8_da_cp1252(k.scrittura)},
          {"kind", kTipoParolaChiave},
          {"detail", k.significato},
          {"insertText", inserito(k, snippet)},
          {"insertTextFormat", snippet ? kFormatoSnippet : kFormatoTesto}};
}

// The names of the stations of a train script read by the check.
std::set<std::string> nomi_stazioni(const std::string& treno) {
  // A set, so a station named twice is offered once, and names come out sorted.
  std::set<std::string> nomi;
  size_t da = 0;
  while (da < treno.size()) {
    size_t a = treno.find_first_of("\r\n", da);
    if (a == std::string::npos) a = treno.size();
    const std::vector<ItemRiga> items = items_di_riga(treno.substr(da, a - da));
    // The line's keyword is looked up as a train script's keyword.
    const ParolaScript* k = items.empty() ? nullptr : parola_di(items[0].testo, true);
    // The name is the item whose index equals the keyword's field count. It is taken only where
    // the line has more items than that count and its last item is not empty.
    if (k != nullptr && k->id == ParolaId::stazione && items.size() > k->campi.size() && !items.back().testo.empty()) {
      nomi.insert(utf8_da_cp1252(items[k->campi.size()].testo));
    }
    // This steps over the one break character found. A CRLF therefore leaves an empty piece, which
    // is read on the next turn.
    da = a + 1;
  }
  return nomi;
}

}  // namespace

Json completamenti(const Analisi* a, bool treno, const TestoAperto& testo, const Posizione& p, bool snippet) {
  const std::string riga = testo.riga(p.riga);
  // The column is a byte offset within the line's UTF-8 text.
  const size_t colonna = testo.byte_di(p) - testo.inizio_riga(p.riga);
  const size_t n = item_a_colonna(riga, colonna);
  Json voci = Json::array();
  if (n == 0) {
    for (const ParolaScript& k : parole_script()) {
      if (parola_del_script(k, treno)) voci.push_back(voce_parola(k, snippet));
    }
    // This item has no insertText, so its label is what gets inserted.
    voci.push_back({{"label", kSezioneGenerale}, {"kind", kTipoParolaChiave}, {"detail", "la sezione generale"}});
    return voci;
  }
  const std::vector<ItemRiga> items = items_di_riga(riga);
  std::string cp;
  // The first item must convert to Windows-1252 to be looked up. A word that cannot convert gets
  // no field completions.
  const ParolaScript* k = cp1252_da_utf8(items[0].testo, cp) ? parola_di(cp, treno) : nullptr;
  // Item n is field n-1, so n = 1 reads the first field. Past the last field there is nothing to
  // offer.
  if (k == nullptr || n > k->campi.size()) return voci;
  const CampoScript& c = k->campi[n - 1];
  for (const ValoreNoto& v : c.valori) {
    voci.push_back({{"label", std::to_string(v.valore)}, {"kind", kTipoValore}, {"detail", v.significato}});
  }
  if (!c.testo || a == nullptr) return voci;
  const std::string stazione = utf8_da_cp1252(parola_script(ParolaId::stazione).scrittura);
  // The names come from the train script as the check last read it, not from the open text. They
  // can therefore trail edits not yet checked.
  for (const std::string& nome : nomi_stazioni(a->letto[1])) {
    voci.push_back({{"label", nome}, {"kind", kTipoValore}, {"detail", stazione}});
  }
  return voci;
}

}  // namespace ferrovello
