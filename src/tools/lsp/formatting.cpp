/*
 * Turns the script formatter's rewritten lines into protocol TextEdits, one whole line each, and
 * turns a protocol range into the lines it covers.
 */
#include "tools/lsp/formatting.h"

#include <algorithm>

#include "tools/scenario/script_formatter.h"

namespace ferrovello {

Json modifiche_formattazione(bool treno, const TestoAperto& testo, int64_t prima, int64_t ultima) {
  Json out = Json::array();
  // An inverted range or a negative first line yields no edits.
  if (ultima < prima || prima < 0) return out;
  // The formatter takes 32-bit line numbers, so the bounds are clamped; the default last line,
  // INT64_MAX, becomes UINT32_MAX, every line.
  const auto fino = static_cast<uint32_t>(std::min<int64_t>(ultima, UINT32_MAX));
  // The text is the client's UTF-8: widths count its characters.
  for (RigaFormattata& r : righe_da_formattare(testo.utf8(), treno, true, static_cast<uint32_t>(std::min<int64_t>(prima, UINT32_MAX)), fino)) {
    const int64_t riga = r.riga;
    // The edit spans column 0 to the line's end in UTF-16 units, so the line break itself is never
    // replaced.
    const IntervalloTesto i{{riga, 0}, {riga, unita_utf16(testo.riga(riga))}};
    out.push_back({{"range", json_di(i)}, {"newText", std::move(r.testo)}});
  }
  return out;
}

void righe_dell_intervallo(const IntervalloTesto& i, int64_t& prima, int64_t& ultima) {
  prima = i.da.riga;
  ultima = i.a.carattere == 0 && i.a.riga > i.da.riga ? i.a.riga - 1 : i.a.riga;
}

}  // namespace ferrovello
