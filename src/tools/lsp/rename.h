// Renaming a station: its name on its station lines of the train script and
// in the line script's signboards that carry it, one edit over both files.
// A new name the compiler would not read back as the same one name is
// refused, with the reason.
#pragma once

#include <string>

#include "tools/lsp/station_names.h"

namespace ferrovello {

// prepareRename: the range of the name under the cursor and the name, or
// null with `perche` said.
Json prepara_rinomina(const NomiCoppia& c, int file, const Posizione& cursore, std::string& perche);

// rename: the WorkspaceEdit, or null with `perche` said.
Json rinomina(const NomiCoppia& c, int file, const Posizione& cursore, const std::string& nuovo, std::string& perche);

// Why `nuovo` (UTF-8) cannot stand where `stessi` stand; empty when it can.
// `cp` gets it in Windows-1252.
std::string perche_non_rinominare(const std::vector<NomeScritto>& stessi, const std::string& nuovo, std::string& cp);

}  // namespace ferrovello
