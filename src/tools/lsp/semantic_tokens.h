// Semantic tokens: every item of a script as the compiler's reading takes
// it (a keyword, a number or a text field, a section header, a comma, or
// text the reader skips, shown as a comment), in the protocol's relative
// encoding, and the change from one result to the next as edits of that
// array of integers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/lsp/protocol.h"
#include "tools/scenario/script_tree.h"

namespace ferrovello {

// The legend's token types, in the order of their numbers.
enum class TipoToken : uint32_t { parola, numero, testo, commento, separatore, sezione };
std::span<const char* const> legenda_token();

// Five integers a token: line and start relative to the token before, its
// length in UTF-16 code units, its type, no modifiers.
std::vector<uint32_t> token_semantici(const AlberoScript& albero, const TestoAperto& testo);

// One edit taking `prima` to `dopo`: the integers from `inizio`, `tolti`
// of them, replaced by `dati`. Nothing to do when both are empty.
struct ModificaToken {
  uint32_t inizio = 0;
  uint32_t tolti = 0;
  std::vector<uint32_t> dati;
};
ModificaToken modifica_token(const std::vector<uint32_t>& prima, const std::vector<uint32_t>& dopo);

// The protocol's SemanticTokens and SemanticTokensDelta as JSON text; the
// delta holds no edit when nothing changed.
std::string json_token(const std::string& id, const std::vector<uint32_t>& dati);
std::string json_modifica_token(const std::string& id, const ModificaToken& m);

}  // namespace ferrovello
