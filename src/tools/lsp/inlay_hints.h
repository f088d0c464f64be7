// Inlay hints: the field's name before each number of a keyword line with
// several fields, and the kilometric post after each position, as hover
// writes it; each kind switched by the client's settings. Only the range
// asked is walked.
#pragma once

#include "tools/lsp/analysis.h"
#include "tools/lsp/protocol.h"
#include "tools/scenario/script_tree.h"

namespace ferrovello {

struct ImpostazioniSuggerimenti {
  bool nomi = true;         // the fields' names
  bool progressive = true;  // the posts of the positions
};

// The hints of the fields that start within `chiesto`. The posts come from
// `analisi`'s compiled route, and are left out without one.
Json suggerimenti(const AlberoScript& albero, const TestoAperto& testo, const IntervalloTesto& chiesto,
                  const Analisi* analisi, const ImpostazioniSuggerimenti& impostazioni);

}  // namespace ferrovello
