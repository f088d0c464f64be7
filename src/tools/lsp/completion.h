// Completion: at the start of a line, the keywords of the script being
// edited with their fields (a snippet to step through where the client
// takes snippets, plain text otherwise) and the general section's header;
// in a field with a few known values, those; where a text is due (a
// station's name, a signboard's text), the names of the stations the train
// script holds.
#pragma once

#include "tools/lsp/analysis.h"
#include "tools/lsp/protocol.h"

namespace ferrovello {

Json completamenti(const Analisi* a, bool treno, const TestoAperto& testo, const Posizione& p, bool snippet);

}  // namespace ferrovello
