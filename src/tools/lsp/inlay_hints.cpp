#include "tools/lsp/inlay_hints.h"

#include <algorithm>

#include "tools/compiled/progressive_km.h"
#include "tools/lsp/document_tree.h"

namespace ferrovello {

namespace {

// The protocol's InlayHintKind.
constexpr int kTipoTipo = 1;
constexpr int kTipoParametro = 2;

Json suggerimento(const Posizione& p, std::string etichetta, int tipo, bool prima) {
  return {{"position", json_di(p)},
          {"label", std::move(etichetta)},
          {"kind", tipo},
          {prima ? "paddingRight" : "paddingLeft", true}};
}

}  // namespace

Json suggerimenti(const AlberoScript& albero, const TestoAperto& testo, const IntervalloTesto& chiesto,
                  const Analisi* analisi, const ImpostazioniSuggerimenti& impostazioni) {
  Json r = Json::array();
  const bool progressive = impostazioni.progressive && analisi != nullptr && analisi->percorso;
  if (!impostazioni.nomi && !progressive) return r;
  const size_t da = carattere_di(testo, chiesto.da);
  const size_t a = carattere_di(testo, chiesto.a);
  const std::vector<SistemaKm> sistemi = progressive ? sistemi_km(analisi->elementi) : std::vector<SistemaKm>{};
  // From the item before the range: a keyword's fields may run onto the
  // lines asked, and its fields follow it before any other item.
  const auto& voci = albero.voci;
  auto it = std::upper_bound(voci.begin(), voci.end(), da, [](size_t c, const VoceAlbero& v) { return c < v.da; });
  if (it != voci.begin()) --it;
  Cammino cammino(testo, da);
  for (; it != voci.end() && it->da < a; ++it) {
    for (uint32_t i = it->prima_istruzione; i < it->prima_istruzione + it->istruzioni; ++i) {
      const IstruzioneAlbero& ist = albero.istruzioni[i];
      const ParolaScript& k = parola_script(ist.id);
      for (uint32_t j = 0; j < ist.campi; ++j) {
        const CampoAlbero& c = albero.campi[ist.primo_campo + j];
        const CampoScript& campo = k.campi[j];
        if (c.da < da || c.da >= a || campo.testo) continue;
        if (impostazioni.nomi && k.campi.size() > 1) {
          r.push_back(suggerimento(cammino.a(c.da), std::string(campo.nome) + ":", kTipoParametro, true));
        }
        if (progressive && campo.punto) {
          r.push_back(suggerimento(cammino.a(c.a), "= " + testo_km(km_a(sistemi, c.valore)), kTipoTipo, false));
        }
      }
    }
  }
  return r;
}

}  // namespace ferrovello
