/*
 * Splits a line at every comma into items with blanks trimmed, and finds which item a byte column
 * falls in by counting the commas before it.
 */
#include "tools/lsp/keyword_docs.h"

namespace ferrovello {

std::vector<ItemRiga> items_di_riga(const std::string& riga) {
  std::vector<ItemRiga> items;
  size_t da = 0;
  for (;;) {
    size_t a = riga.find(',', da);
    const bool ultimo = a == std::string::npos;
    if (ultimo) a = riga.size();
    size_t i = da;
    size_t f = a;
    while (i < f && (riga[i] == ' ' || riga[i] == '\t')) ++i;
    while (f > i && (riga[f - 1] == ' ' || riga[f - 1] == '\t')) --f;
    // "A , 3" gives "A" at bytes [0,1) and "3" at [4,5); an empty line gives one empty item.
    items.push_back({i, f, riga.substr(i, f - i)});
    if (ultimo) break;
    da = a + 1;
  }
  return items;
}

size_t item_a_colonna(const std::string& riga, size_t colonna) {
  size_t n = 0;
  // Only commas before the column count, so a cursor on a comma belongs to the item before it.
  for (size_t i = 0; i < colonna && i < riga.size(); ++i) n += riga[i] == ',';
  return n;
}

}  // namespace ferrovello
