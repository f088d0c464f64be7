// References and highlights of a station's name: where it stands in both
// scripts (its station lines and the signboards that carry it), and in the
// document alone for the highlights.
#pragma once

#include "tools/lsp/station_names.h"

namespace ferrovello {

// textDocument/references: Locations over both scripts; with
// `con_dichiarazione` false the station lines are left out.
Json riferimenti(const NomiCoppia& c, int file, const Posizione& cursore, bool con_dichiarazione);

// textDocument/documentHighlight: the name in this document, a station
// line's as written (Write), a signboard's as read (Read).
Json evidenziazioni(const NomiCoppia& c, int file, const Posizione& cursore);

}  // namespace ferrovello
