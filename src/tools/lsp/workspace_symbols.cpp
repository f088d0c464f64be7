#include "tools/lsp/workspace_symbols.h"

#include <set>

#include "tools/text/cp1252.h"

namespace ferrovello {

namespace {

// The protocol's SymbolKind, as the outline gives them.
constexpr int kTipoStazione = 19;  // Object
constexpr int kTipoCartello = 15;  // String

// A Windows-1252 letter in lower case: ASCII, the accented letters and the
// few the code page has elsewhere.
unsigned char minuscola(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
      return static_cast<unsigned char>(c + 16);
    case 0x9F:
      return 0xFF;
    default:
      return c;
  }
}

// The text in Windows-1252 where it can be (else its bytes), in lower case.
std::string piegato(const std::string& utf8) {
  std::string t;
  if (!cp1252_da_utf8(utf8, t)) t = utf8;
  for (char& c : t) c = static_cast<char>(minuscola(static_cast<unsigned char>(c)));
  return t;
}

}  // namespace

bool risponde(const std::string& nome, const std::string& query) {
  const std::string n = piegato(nome);
  const std::string q = piegato(query);
  size_t i = 0;
  for (const char c : n) {
    if (i < q.size() && c == q[i]) ++i;
  }
  return i == q.size();
}

Json simboli_area(const std::vector<const NomiCoppia*>& coppie, const std::string& query) {
  Json out = Json::array();
  std::set<std::string> dati;  // uri and offset of each place given
  for (const NomiCoppia* c : coppie) {
    for (int f = 0; f < 2; ++f) {
      if (!c->alberi.presente[f] || c->luoghi[f].uri().empty()) continue;
      const AlberoScript& t = c->alberi.albero[f];
      for (const IstruzioneAlbero& ist : t.istruzioni) {
        const ParolaId voluta = f == 0 ? ParolaId::cartello : ParolaId::stazione;
        const size_t campi = parola_script(ist.id).campi.size();
        if (ist.id != voluta || ist.campi != campi) continue;
        const CampoAlbero& testo = t.campi[ist.primo_campo + campi - 1];
        const std::string nome = utf8_da_cp1252(std::string(t.testo(testo)));
        if (nome.empty() || !risponde(nome, query)) continue;
        if (!dati.insert(c->luoghi[f].uri() + "#" + std::to_string(testo.da)).second) continue;
        const std::string posizione = std::to_string(t.campi[ist.primo_campo].valore) + " m";
        out.push_back({{"name", nome},
                       {"kind", f == 0 ? kTipoCartello : kTipoStazione},
                       {"location", luogo_json(*c, f, testo.da, testo.a)},
                       {"containerName", utf8_da_cp1252(parola_script(ist.id).scrittura) + ", " + posizione}});
      }
    }
  }
  return out;
}

}  // namespace ferrovello
