// The outline of a script: its sections, and in them the stations, signals
// and slow orders of a train script, the curves, gradients, mountains,
// speed boards and signboards of a line script, each with its position
// (and, in a line script, its kilometric post, as the hover gives it).
#pragma once

#include "tools/lsp/analysis.h"
#include "tools/lsp/protocol.h"

namespace ferrovello {

// `a`, where there is one, gives the progressive systems of the posts.
Json simboli(const Analisi* a, bool treno, const TestoAperto& testo);

}  // namespace ferrovello
