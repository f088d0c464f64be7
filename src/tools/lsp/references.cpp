/*
 * Both requests start from the occurrences that stesso_nome finds for the name under the cursor,
 * across both scripts. References turn each occurrence into a Location in its own file, leaving
 * station lines out unless declarations are asked for. Highlights keep only this document's
 * occurrences, a station line as a write and a signboard as a read.
 */
#include "tools/lsp/references.h"

namespace ferrovello {

namespace {

// The protocol's DocumentHighlightKind.
constexpr int kLettura = 2;
constexpr int kScrittura = 3;

}  // namespace

Json riferimenti(const NomiCoppia& c, int file, const Posizione& cursore, bool con_dichiarazione) {
  Json luoghi = Json::array();
  for (const NomeScritto& n : stesso_nome(c.testi, file, cursore, c.luoghi)) {
    if (n.stazione && !con_dichiarazione) continue;
    Json l = luogo_json(c, n.file, n.da, n.a);
    // A null location is dropped instead of being sent.
    if (!l.is_null()) luoghi.push_back(std::move(l));
  }
  return luoghi;
}

Json evidenziazioni(const NomiCoppia& c, int file, const Posizione& cursore) {
  Json tratti = Json::array();
  for (const NomeScritto& n : stesso_nome(c.testi, file, cursore, c.luoghi)) {
    if (n.file != file) continue;
    // Only this file's occurrences remain, so its own text maps the bounds to a range.
    tratti.push_back({{"range", json_di(c.luoghi[file].intervallo(n.da, n.a))},
                      {"kind", n.stazione ? kScrittura : kLettura}});
  }
  return tratti;
}

}  // namespace ferrovello
