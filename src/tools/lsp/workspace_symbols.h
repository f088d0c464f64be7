// The symbols of the open scenarios an editor searches by name: the
// stations of the train scripts and the signboards of the line scripts.
#pragma once

#include <string>
#include <vector>

#include "tools/lsp/station_names.h"

namespace ferrovello {

// Whether `nome` answers the query as editors match one: the query's
// letters in the name in their order, not necessarily together, in any
// letter case (accented letters too). An empty query takes every name.
bool risponde(const std::string& nome, const std::string& query);

// workspace/symbol: SymbolInformation of each pair's stations and
// signboards that answer `query`; a place given twice (a line script
// shared by two open pairs) once.
Json simboli_area(const std::vector<const NomiCoppia*>& coppie, const std::string& query);

}  // namespace ferrovello
