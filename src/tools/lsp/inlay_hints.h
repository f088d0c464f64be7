// Inlay hints: the field's name before each number of a keyword line with
// several fields, and the kilometric post after each position, as hover
// writes it; each kind switched by the client's settings. Only the range
// asked is walked.
#pragma once

#include <string>
#include <vector>

#include "tools/lsp/analysis.h"
#include "tools/lsp/protocol.h"
#include "tools/scenario/script_tree.h"

namespace ferrovello {

struct ImpostazioniSuggerimenti {
  bool nomi = true;         // the fields' names
  bool progressive = true;  // the posts of the positions
};

struct Suggerimento {
  Posizione dove;
  std::string etichetta;
  bool nome = false;  // a field's name, before the field; otherwise a post, after it
};

// The hints of the fields that start within `chiesto`, in text order. The
// posts come from `analisi`'s compiled route, and are left out without one.
std::vector<Suggerimento> suggerimenti(const AlberoScript& albero, const TestoAperto& testo,
                                       const IntervalloTesto& chiesto, const Analisi* analisi,
                                       const ImpostazioniSuggerimenti& impostazioni);

// The protocol's InlayHint[] as JSON text: names of kind Parameter, posts of
// kind Type, each padded on the side of its field.
std::string json_suggerimenti(const std::vector<Suggerimento>& s);

}  // namespace ferrovello
