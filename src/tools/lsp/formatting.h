// Formatting of a whole document or of a range of its lines: the layout of
// tools/scenario/script_formatter as one edit per changed line.
#pragma once

#include <cstdint>

#include "tools/lsp/protocol.h"

namespace ferrovello {

// The TextEdits that lay out the lines `prima` to `ultima` (every line by
// default), each aligned with its whole run.
Json modifiche_formattazione(bool treno, const TestoAperto& testo, int64_t prima = 0, int64_t ultima = INT64_MAX);

// The lines a range of the protocol covers: a range that ends at the start
// of a line leaves that line out.
void righe_dell_intervallo(const IntervalloTesto& i, int64_t& prima, int64_t& ultima);

}  // namespace ferrovello
