// The syntax tree of an open document, read from its latest text without
// waiting for the check, and a walk from the tree's places to the
// protocol's positions. The text is made Windows-1252 one byte per
// character (a character the code page has not stands as '?': the check
// faults it), so the tree's places are the text's character counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/lsp/protocol.h"
#include "tools/scenario/script_tree.h"

namespace ferrovello {

// The tree of the document's text, read as the compiler reads a script of
// the kind (`treno`) with the line table wanted.
AlberoScript albero_del_testo(const TestoAperto& testo, bool treno);

// The character count of the text up to the position `p` (clamped as
// byte_di clamps it).
size_t carattere_di(const TestoAperto& testo, const Posizione& p);

// Walks the text forward, character by character, giving the position of
// each place asked: places asked in order cost one pass over the text.
class Cammino {
 public:
  // From the character `carattere` of the text.
  Cammino(const TestoAperto& testo, size_t carattere);
  // The position of the character `carattere`, not before the last one asked.
  Posizione a(size_t carattere);

 private:
  const std::string& utf8_;
  size_t carattere_ = 0;
  size_t byte_ = 0;
  Posizione qui_;
};

}  // namespace ferrovello
