#include "tools/scenario/script_formatter.h"

#include <algorithm>
#include <string_view>

#include "compiler/script_language.h"
#include "tools/scenario/script_tree.h"

namespace ferrovello {

namespace {

bool vuoto(char c) { return c == ' ' || c == '\t'; }

bool solo_vuoti(std::string_view s) {
  return std::all_of(s.begin(), s.end(), vuoto);
}

// Blanks, one comma, blanks: what may stand between two items of a line the
// layout rewrites.
bool giuntura(std::string_view s) {
  const size_t virgola = s.find(',');
  return virgola != std::string_view::npos && solo_vuoti(s.substr(0, virgola)) && solo_vuoti(s.substr(virgola + 1));
}

size_t larghezza(std::string_view s, bool utf8) {
  if (!utf8) return s.size();
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A keyword line the layout may rewrite: its keyword and fields, and what
// aligns it with its neighbours.
struct RigaChiave {
  uint32_t riga = 0;
  CampiDiRiga campi;
  std::string gruppo;  // lines of one group in a row form a table
};

class Impaginatore {
 public:
  Impaginatore(const std::string& bytes, bool treno, bool utf8)
      : t_(leggi_albero(bytes, treno, true)), righe_(righe_albero(t_)), utf8_(utf8) {
    inizi_.reserve(righe_.size());
    for (const RigaAlbero& r : righe_) inizi_.push_back(r.da);
  }

  std::vector<RigaFormattata> formatta(uint32_t prima, uint32_t ultima) {
    std::vector<RigaChiave> chiavi;
    for (uint32_t v = 0; v < t_.voci.size(); ++v) {
      RigaChiave k;
      if (riga_chiave(v, k)) chiavi.push_back(std::move(k));
    }
    std::vector<RigaFormattata> out;
    for (size_t i = 0; i < chiavi.size();) {
      size_t j = i + 1;
      while (j < chiavi.size() && chiavi[j].riga == chiavi[j - 1].riga + 1 && chiavi[j].gruppo == chiavi[i].gruppo) ++j;
      if (chiavi[j - 1].riga >= prima && chiavi[i].riga <= ultima) tabella(chiavi, i, j, prima, ultima, out);
      i = j;
    }
    return out;
  }

 private:
  uint32_t riga_di(uint32_t offset) const {
    return static_cast<uint32_t>(std::upper_bound(inizi_.begin(), inizi_.end(), offset) - inizi_.begin() - 1);
  }

  // The item opens a line holding nothing but its keyword and every field
  // of it, each after one comma, all read without a fault.
  bool riga_chiave(uint32_t indice, RigaChiave& k) const {
    const VoceAlbero& v = t_.voci[indice];
    if (v.ruolo != RuoloVoce::parola || v.istruzioni == 0 || v.da == v.a || righe_.empty()) return false;
    k.riga = riga_di(v.da);
    const RigaAlbero& r = righe_[k.riga];
    if (r.tipo != TipoRiga::parola || !solo_vuoti(t_.testo(r.da, v.da))) return false;
    k.campi.parola = t_.testo(v);
    uint32_t fino = v.a;
    for (uint32_t i = v.prima_istruzione; i < v.prima_istruzione + v.istruzioni; ++i) {
      const IstruzioneAlbero& ist = t_.istruzioni[i];
      const ParolaScript& p = parola_script(ist.id);
      if (ist.guasto != kNessuno || ist.campi != p.campi.size()) return false;
      k.gruppo += p.parola_a;
      k.gruppo += '\n';
      for (uint32_t c = 0; c < ist.campi; ++c) {
        const CampoAlbero& campo = t_.campi[ist.primo_campo + c];
        if (campo.a_capo || campo.da > r.a || campo.da < fino || !giuntura(t_.testo(fino, campo.da))) return false;
        k.campi.campi.push_back(t_.testo(campo));
        k.campi.numeri.push_back(!p.campi[c].testo);
        fino = campo.a;
      }
    }
    if (k.campi.campi.empty() || fino > r.a || !solo_vuoti(t_.testo(fino, r.a))) return false;
    // The blanks that end the file after an empty last field are an item
    // the reader reads: taken away, the field would find the end of the file.
    if (r.a_capo == 0 && k.campi.campi.back().empty()) return false;
    // A later item on the line (a field read past a trailing comma) is left alone.
    if (indice + 1 < t_.voci.size() && t_.voci[indice + 1].da <= r.a && t_.voci[indice + 1].da > v.da) return false;
    return true;
  }

  void tabella(const std::vector<RigaChiave>& chiavi, size_t da, size_t a, uint32_t prima, uint32_t ultima,
               std::vector<RigaFormattata>& out) const {
    std::vector<CampiDiRiga> righe;
    righe.reserve(a - da);
    for (size_t i = da; i < a; ++i) righe.push_back(chiavi[i].campi);
    std::vector<std::string> fatte = impagina_tabella(righe, utf8_);
    for (size_t i = da; i < a; ++i) {
      const RigaChiave& k = chiavi[i];
      if (k.riga < prima || k.riga > ultima) continue;
      const RigaAlbero& r = righe_[k.riga];
      if (t_.testo(r.da, r.a) != fatte[i - da]) out.push_back({k.riga, std::move(fatte[i - da])});
    }
  }

  AlberoScript t_;
  std::vector<RigaAlbero> righe_;
  std::vector<uint32_t> inizi_;
  bool utf8_;
};

}  // namespace

namespace {

// Each line of the table laid out, handed to `dai` as it is made (one
// buffer serves every line).
template <typename F>
void per_riga_impaginata(std::span<const CampiDiRiga> righe, bool utf8, F dai) {
  size_t larga = 0;
  std::vector<size_t> colonne;
  for (const CampiDiRiga& k : righe) {
    larga = std::max(larga, larghezza(k.parola, utf8));
    colonne.resize(std::max(colonne.size(), k.campi.size()), 0);
    for (size_t c = 0; c < k.campi.size(); ++c) colonne[c] = std::max(colonne[c], larghezza(k.campi[c], utf8));
  }
  size_t misura = larga + 1;
  for (const size_t w : colonne) misura += w + 3;
  std::string s;
  s.reserve(misura);
  for (const CampiDiRiga& k : righe) {
    s.clear();
    s += k.parola;
    s += ',';
    size_t colonna = larghezza(k.parola, utf8) + 1;
    size_t inizio = larga + 3;  // where the column of the next field starts
    for (size_t c = 0; c < k.campi.size(); ++c) {
      const size_t w = larghezza(k.campi[c], utf8);
      // An empty last field (a line ended by a comma) gets no blanks after
      // its comma: the line ends there.
      if (w == 0 && c + 1 == k.campi.size()) break;
      const size_t qui = k.numeri[c] ? inizio + colonne[c] - w : inizio;
      s.append(qui - colonna, ' ');
      s += k.campi[c];
      colonna = qui + w;
      if (c + 1 < k.campi.size()) {
        s += ',';
        ++colonna;
      }
      inizio += colonne[c] + 3;
    }
    dai(std::string_view(s));
  }
}

}  // namespace

std::vector<std::string> impagina_tabella(std::span<const CampiDiRiga> righe, bool utf8) {
  std::vector<std::string> out;
  out.reserve(righe.size());
  per_riga_impaginata(righe, utf8, [&](std::string_view r) { out.emplace_back(r); });
  return out;
}

void impagina_tabella_in(std::span<const CampiDiRiga> righe, std::string& testo, std::string_view fine, bool utf8) {
  per_riga_impaginata(righe, utf8, [&](std::string_view r) { testo.append(r).append(fine); });
}

std::vector<RigaFormattata> righe_da_formattare(const std::string& bytes, bool treno, bool utf8, uint32_t prima,
                                                uint32_t ultima) {
  return Impaginatore(bytes, treno, utf8).formatta(prima, ultima);
}

std::string formatta_script(const std::string& bytes, bool treno, bool utf8, uint32_t prima, uint32_t ultima) {
  const std::vector<RigaFormattata> nuove = righe_da_formattare(bytes, treno, utf8, prima, ultima);
  if (nuove.empty()) return bytes;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  size_t n = 0;
  uint32_t riga = 0;
  for (size_t da = 0; da <= bytes.size();) {
    size_t a = da;
    while (a < bytes.size() && bytes[a] != '\r' && bytes[a] != '\n') ++a;
    size_t dopo = a;
    if (dopo < bytes.size()) dopo += bytes[dopo] == '\r' && dopo + 1 < bytes.size() && bytes[dopo + 1] == '\n' ? 2 : 1;
    if (n < nuove.size() && nuove[n].riga == riga) {
      out += nuove[n++].testo;
    } else {
      out.append(bytes, da, a - da);
    }
    out.append(bytes, a, dopo - a);
    if (dopo >= bytes.size()) break;
    da = dopo;
    ++riga;
  }
  return out;
}

bool sembra_script(const std::string& bytes, bool treno) {
  return leggi_albero(bytes, treno, true).generale != kNessuno;
}

bool sembra_treno(const std::string& bytes) {
  return leggi_albero(bytes, true, true).istruzioni.size() > leggi_albero(bytes, false, true).istruzioni.size();
}

}  // namespace ferrovello
