#include "tools/lsp/folding_ranges.h"

#include <bit>
#include <optional>
#include <string_view>
#include <vector>

namespace ferrovello {

namespace {

Json piega(size_t da, size_t a, const char* tipo) {
  Json p = {{"startLine", da}, {"endLine", a}};
  if (tipo != nullptr) p["kind"] = tipo;
  return p;
}

bool nota(TipoRiga t) { return t == TipoRiga::preambolo || t == TipoRiga::sconosciuta; }

// A section header, "[fine]" included: the reader takes a script's last
// item for the last, whatever it says.
bool intestazione(const AlberoScript& t, const RigaAlbero& r) {
  if (r.tipo == TipoRiga::intestazione) return true;
  if (r.tipo != TipoRiga::ultima) return false;
  const std::string_view riga = t.testo(r.da, r.a);
  const size_t primo = riga.find_first_not_of(" \t");
  return primo != std::string_view::npos && riga[primo] == '[' && riga.find(']') != std::string_view::npos;
}

// The keyword each line opens, where it opens one.
std::vector<std::optional<ParolaId>> parole_per_riga(const AlberoScript& t, const std::vector<RigaAlbero>& righe) {
  std::vector<std::optional<ParolaId>> parole(righe.size());
  size_t r = 0;
  for (const VoceAlbero& v : t.voci) {
    while (r < righe.size() && righe[r].a < v.da) ++r;
    if (r == righe.size()) break;
    if (righe[r].tipo != TipoRiga::parola || parole[r] || v.parole == 0) continue;
    parole[r] = v.istruzioni > 0 ? t.istruzioni[v.prima_istruzione].id
                                 : static_cast<ParolaId>(std::countr_zero(v.parole));
  }
  return parole;
}

}  // namespace

Json pieghe(const AlberoScript& t) {
  const std::vector<RigaAlbero> righe = righe_albero(t);
  const std::vector<std::optional<ParolaId>> parole = parole_per_riga(t, righe);
  Json out = Json::array();
  // Sections: from the header to the last line before the next one that is
  // not blank.
  for (size_t i = 0; i < righe.size(); ++i) {
    if (!intestazione(t, righe[i])) continue;
    size_t fine = i + 1;
    while (fine < righe.size() && !intestazione(t, righe[fine])) ++fine;
    size_t ultima = fine - 1;
    while (ultima > i && righe[ultima].tipo == TipoRiga::vuota) --ultima;
    if (ultima > i) out.push_back(piega(i, ultima, "region"));
  }
  // Runs of one keyword, the lines that carry on a keyword's fields with it.
  for (size_t i = 0; i < righe.size();) {
    if (!parole[i]) {
      ++i;
      continue;
    }
    size_t fine = i + 1;
    size_t quante = 1;
    while (fine < righe.size() &&
           (righe[fine].tipo == TipoRiga::seguito || (parole[fine] && *parole[fine] == *parole[i]))) {
      if (righe[fine].tipo != TipoRiga::seguito) ++quante;
      ++fine;
    }
    if (quante >= 2) out.push_back(piega(i, fine - 1, nullptr));
    i = fine;
  }
  // Blocks of notes.
  for (size_t i = 0; i < righe.size();) {
    size_t fine = i;
    while (fine < righe.size() && nota(righe[fine].tipo)) ++fine;
    if (fine - i >= 2) out.push_back(piega(i, fine - 1, "comment"));
    i = fine == i ? i + 1 : fine;
  }
  return out;
}

}  // namespace ferrovello
