// The view page, on which `view` and `view --serve` both stand: its files
// (page_files.h), its data made from the compiled files or from the scripts
// (view_data.h), and here the page itself: one HTML file that holds its
// data, style and script, and needs nothing else to show the plan and the
// profile of a scenario.
#pragma once

#include <string>

namespace ferrovello {

// The whole page around `json` (from json_vista), titled `titolo` (UTF-8).
std::string pagina_vista(const std::string& titolo, const std::string& json);

}  // namespace ferrovello
