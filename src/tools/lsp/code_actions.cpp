/*
 * Builds the quick fixes for one script of an analysed pair. Each finding of that script that
 * carries a correction, and whose range meets the range asked, becomes one action. The action's
 * edit maps the correction's bytes, as the check read them, to the document's positions, and turns
 * its text from Windows-1252 into UTF-8 with the document's own line ends. The action names the
 * diagnostic it answers, so the editor can tie the fix to that warning.
 */
#include "tools/lsp/code_actions.h"

#include "tools/lsp/diagnostics.h"
#include "tools/text/cp1252.h"

namespace ferrovello {

namespace {

// Compares line first, then character. Equal positions are not before each other, so a finding
// that only touches the asked range at one point still meets it.
bool prima(const Posizione& a, const Posizione& b) {
  return a.riga != b.riga ? a.riga < b.riga : a.carattere < b.carattere;
}

// What the change does, as the editor's menu shows it.
std::string titolo(const Correzione& c, const std::string& testo) {
  // Line breaks at either end are trimmed, so a correction that joins or splits lines is titled by
  // what it visibly writes.
  std::string nudo = testo;
  while (!nudo.empty() && (nudo.back() == '\n' || nudo.back() == '\r')) nudo.pop_back();
  while (!nudo.empty() && (nudo.front() == '\n' || nudo.front() == '\r')) nudo.erase(0, 1);
  // A correction that, once its line breaks are trimmed, writes only a space or ", " is read as
  // joining the next line to this one.
  if (nudo == " " || nudo == ", ") return "Unisci la riga seguente a questa";
  // An empty range inserts text, so it is titled "Aggiungi"; any other range is replaced, so it is
  // titled "Scrivi".
  if (c.da == c.a) return "Aggiungi \"" + nudo + "\"";
  return "Scrivi \"" + nudo + "\"";
}

}  // namespace

Json azioni_correttive(const Analisi& a, int file, const TestoAperto& testo, const std::string& uri,
                       const IntervalloTesto& chiesto) {
  Json azioni = Json::array();
  for (const VoceAnalisi& v : a.voci) {
    if (v.file != file || !v.correzione.presente) continue;
    const IntervalloTesto dove = intervallo_di(testo, v);
    if (prima(dove.a, chiesto.da) || prima(chiesto.a, dove.da)) continue;
    const Correzione& c = v.correzione;
    std::string nuovo = utf8_da_cp1252(c.testo);
    // The document's own line ends: a script kept with LF gets LF.
    if (testo.utf8().find("\r\n") == std::string::npos && testo.utf8().find('\n') != std::string::npos) {
      // Erasing the byte at i turns "\r\n" into "\n", and the next search starts at i, on that LF.
      for (size_t i = nuovo.find("\r\n"); i != std::string::npos; i = nuovo.find("\r\n", i)) nuovo.erase(i, 1);
    }
    // The edit spans the correction's own bytes, not the finding's range. Both go through
    // posizione_letta, so a kept byte-order mark is skipped.
    const Json modifica = {{"range", json_di(IntervalloTesto{posizione_letta(testo, c.da), posizione_letta(testo, c.a)})},
                           {"newText", nuovo}};
    Json diagnostica = {{"range", json_di(dove)},
                        {"severity", v.errore ? kGravitaErrore : kGravitaAvviso},
                        {"source", "scenario-tool"},
                        {"message", v.testo}};
    azioni.push_back({{"title", titolo(c, nuovo)},
                      {"kind", "quickfix"},
                      {"isPreferred", true},
                      {"diagnostics", Json::array({diagnostica})},
                      {"edit", {{"changes", {{uri, Json::array({modifica})}}}}}});
  }
  return azioni;
}

}  // namespace ferrovello
