// `format`: the author's scripts laid out as tables of their keyword lines
// (tools/scenario/script_formatter), rewritten in place or checked.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace ferrovello {

struct FormatOptions {
  std::vector<std::string> files;  // "-": standard input to standard output
  bool check = false;              // write nothing; list the files that would change
};

// Returns the exit status: 1 when a file cannot be read or is not a script,
// or (with check) when a file would change; else 0.
int esegui_format(const FormatOptions& o, Platform& base);

}  // namespace ferrovello
