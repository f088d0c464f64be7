// The folds of a script: its sections, the runs of lines of one keyword
// (two lines or more: the signboards of a line, the stations of a train),
// and the blocks of lines the compiler reads as nothing (notes before
// "[generale]" and lines no keyword takes), as comments.
#pragma once

#include "tools/lsp/protocol.h"
#include "tools/scenario/script_tree.h"

namespace ferrovello {

// textDocument/foldingRange of a script read by the tree; its lines are
// the document's.
Json pieghe(const AlberoScript& t);

}  // namespace ferrovello
