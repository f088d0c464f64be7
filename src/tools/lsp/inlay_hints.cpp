/*
 * Builds inlay hints from the script tree. It starts at the tree entry that may hold the start of
 * the asked range and walks the entries' instructions and their fields in text order. For each
 * non-text field starting inside the range it adds the field's name before it and, for a position,
 * the kilometric post after it. The hints are then written as JSON text directly, without building
 * a tree of values.
 */
#include "tools/lsp/inlay_hints.h"

#include <algorithm>

#include "tools/compiled/progressive_km.h"
#include "tools/lsp/document_tree.h"

namespace ferrovello {

namespace {

// The protocol's InlayHintKind.
constexpr int kTipoTipo = 1;
constexpr int kTipoParametro = 2;

}  // namespace

std::vector<Suggerimento> suggerimenti(const AlberoScript& albero, const TestoAperto& testo,
                                       const IntervalloTesto& chiesto, const Analisi* analisi,
                                       const ImpostazioniSuggerimenti& impostazioni) {
  std::vector<Suggerimento> r;
  // Posts need the setting, an analysis and a compiled route together.
  const bool progressive = impostazioni.progressive && analisi != nullptr && analisi->percorso;
  // With both kinds off, no tree walk happens.
  if (!impostazioni.nomi && !progressive) return r;
  // The tree's places are character counts, so the range is converted to characters before
  // comparing.
  const size_t da = carattere_di(testo, chiesto.da);
  const size_t a = carattere_di(testo, chiesto.a);
  const std::vector<SistemaKm> sistemi = progressive ? sistemi_km(analisi->elementi) : std::vector<SistemaKm>{};
  // From the item before the range: a keyword's fields may run onto the
  // lines asked, and its fields follow it before any other item.
  const auto& voci = albero.voci;
  // upper_bound finds the first entry starting after `da`; one step back gives the entry that may
  // start before the range and still hold fields inside it.
  auto it = std::upper_bound(voci.begin(), voci.end(), da, [](size_t c, const VoceAlbero& v) { return c < v.da; });
  if (it != voci.begin()) --it;
  Cammino cammino(testo, da);
  // Entries starting at or past the range's end are not walked.
  for (; it != voci.end() && it->da < a; ++it) {
    for (uint32_t i = it->prima_istruzione; i < it->prima_istruzione + it->istruzioni; ++i) {
      const IstruzioneAlbero& ist = albero.istruzioni[i];
      const ParolaScript& k = parola_script(ist.id);
      for (uint32_t j = 0; j < ist.campi; ++j) {
        const CampoAlbero& c = albero.campi[ist.primo_campo + j];
        const CampoScript& campo = k.campi[j];
        // Only fields whose start falls in [da, a) get hints; text fields get none.
        if (c.da < da || c.da >= a || campo.testo) continue;
        // A keyword with a single field gets no name, since the name would add nothing.
        if (impostazioni.nomi && k.campi.size() > 1) {
          r.push_back({cammino.a(c.da), std::string(campo.nome) + ":", true});
        }
        if (progressive && campo.punto) {
          // The post sits at the field's end and is computed from the field's value in metres
          // through the route's kilometric systems.
          r.push_back({cammino.a(c.a), "= " + testo_km(km_a(sistemi, c.valore)), false});
        }
      }
    }
  }
  return r;
}

std::string json_suggerimenti(const std::vector<Suggerimento>& s) {
  std::string j = "[";
  // About 96 bytes per hint, enough for most labels, so appends rarely reallocate.
  j.reserve(s.size() * 96);
  for (const Suggerimento& x : s) {
    // Until the first hint is written `j` holds only the bracket, so a comma precedes every hint
    // but the first.
    if (j.size() > 1) j.push_back(',');
    j.append("{\"kind\":").append(std::to_string(x.nome ? kTipoParametro : kTipoTipo)).append(",\"label\":");
    aggiungi_stringa_json(j, x.etichetta);
    // A name is padded on its right, before the field; a post on its left, after it.
    j.append(x.nome ? ",\"paddingRight\":true" : ",\"paddingLeft\":true");
    j.append(",\"position\":{\"character\":")
        .append(std::to_string(x.dove.carattere))
        .append(",\"line\":")
        .append(std::to_string(x.dove.riga))
        .append("}}");
  }
  return j.append("]");
}

}  // namespace ferrovello
