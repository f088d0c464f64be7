// Scripts recovered from a compiled scenario: the two scripts that compile
// back to the same route, item and line files. Every byte of those files is
// a function of what the scripts store, so the fields are read back through
// the placing rules in reverse; what the files cannot say (comments, line
// order, values inside a 50 m cell, how a stretch was split into lines) is
// chosen, and every line that needs a word of explanation gets a note in
// the preamble of its script.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/form1.h"
#include "platform/platform.h"

namespace ferrovello {

// A compiled scenario as read from its files; `linea` empty without the
// line file.
struct ScenarioCompilato {
  std::vector<RouteCell> celle;
  std::array<ItemRecord, kItemCount> elementi{};
  std::vector<LineValue> linea;
  // The line file's bytes where they are at hand (else they are laid out
  // again from `linea` where needed): the comparison is then one of bytes.
  std::string byte_linea;
};

struct ScriptRecuperati {
  std::string nome;    // scenario name, from the item file
  std::string numero;  // train number, from the item file
  std::string linea;   // Windows-1252, CR LF
  std::string treno;
  // Empty when the scripts compile back to the same bytes; otherwise where
  // they first differ, in Italian.
  std::string differenza;
  // Set when the files themselves cannot be read back into lines (a line
  // table no curve explains): then there are no scripts at all.
  std::string impossibile;
};

// Recovers the scripts and compiles them in memory on `base` to compare
// the result with `s`, byte for byte.
ScriptRecuperati recupera_script(const ScenarioCompilato& s, Platform& base);

}  // namespace ferrovello
