// `decompile`: the two scripts of a compiled scenario, recovered from its
// route, item and (optionally) line files (tools/decompile/script_recovery),
// written only when they compile back to the same bytes.
#pragma once

#include <string>

#include "platform/platform.h"

namespace ferrovello {

struct DecompileOptions {
  std::string dat;
  std::string sim;
  std::string line_file;  // empty: no line file, no curves
  std::string out;
  bool force = false;  // write over scripts already there, and write scripts that do not compile back
};

// Returns the exit status: 1 when a file cannot be read or decoded, when a
// script is there already (without force), or when the recovered scripts
// do not compile back to the same bytes.
int esegui_decompile(const DecompileOptions& o, Platform& base);

}  // namespace ferrovello
