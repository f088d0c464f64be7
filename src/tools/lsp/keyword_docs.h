// The items of one line of a script as the editor shows it. What a
// keyword or a field means comes from the scripts' language table
// (tools/scenario/language_reference.h).
#pragma once

#include <string>
#include <vector>

namespace ferrovello {

// An item of a line: bytes [da, a) of the line, blanks around left out.
struct ItemRiga {
  size_t da = 0;
  size_t a = 0;
  std::string testo;
};
std::vector<ItemRiga> items_di_riga(const std::string& riga);
// The item the byte `colonna` of the line falls in (0 the keyword), by the
// commas before it.
size_t item_a_colonna(const std::string& riga, size_t colonna);

}  // namespace ferrovello
