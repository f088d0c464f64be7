#include "tools/scenario/script_tree.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "compiler/compile_state.h"
#include "scripts/item_reader.h"

namespace ferrovello {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool fine_riga(char c) { return c == '\r' || c == '\n'; }

// A line ends at LF, or at a CR not followed by LF.
bool a_capo(const std::string& b, size_t i) {
  return b[i] == '\n' || (b[i] == '\r' && (i + 1 >= b.size() || b[i + 1] != '\n'));
}

class Lettore {
 public:
  Lettore(std::string bytes, bool treno, bool con_linea) {
    s_.bytes = std::move(bytes);
    t_.treno = treno;
    t_.con_linea = con_linea;
  }

  AlberoScript leggi() {
    if (preambolo()) {
      if (!t_.treno && !generale()) return chiudi();
      corpo(t_.treno ? Sezione::treno : Sezione::linea);
    }
    return chiudi();
  }

 private:
  // Skips to the "[generale]" item. In the line script one that ends the
  // file is not found: the reader stops at that last item first.
  bool preambolo() {
    while (!fine_file(s_)) {
      VoceAlbero& v = testo(RuoloVoce::preambolo, Sezione::generale);
      if (fine_file(s_) && !t_.treno) return false;
      if (contiene_ci(buf_, kSezioneGenerale)) {
        v.ruolo = RuoloVoce::generale;
        t_.generale = t_.voci.size() - 1;
        return true;
      }
    }
    return false;
  }

  // The general section: an item, then up to ten separators read without
  // end-of-file tests; false when such a run fails.
  bool generale() {
    while (!fine_file(s_)) {
      testo(RuoloVoce::parola, Sezione::generale);
      if (fine_file(s_)) {
        ultima();
        return true;
      }
      for (int i = 0; i < 10 && contiene(buf_, "-"); ++i) {
        separatore();
        // The compiler reads these as texts: one that is missing or too
        // long is a read fault that ends the reading.
        const bool fine = fine_file(s_);
        if (!fine) testo(RuoloVoce::parola, Sezione::generale);
        if (fine || buf_.size() > kMaxTextBytes) {
          GuastoAlbero g;
          g.offset = s_.item_start;
          g.tipo = fine ? TipoGuasto::fine_file : TipoGuasto::testo_lungo;
          g.corta = fine;
          g.riprende = s_.bytes.size();
          t_.guasti.push_back(g);
          t_.generale_interrotta = true;
          return false;
        }
      }
      const size_t indice = t_.voci.size() - 1;
      const bool fine = !buf_.empty() && buf_[0] != '-' && contiene(buf_, "[") && contiene(buf_, "]");
      t_.voci[indice].fine_sezione = fine;
      voce(Sezione::generale);
      if (fine) {
        t_.fine_generale = indice;
        return true;
      }
    }
    return true;
  }

  // A body: one item, then up to two separators; a third item holding "-"
  // is put to the keyword tests like any other.
  void corpo(Sezione zona) {
    for (;;) {
      for (int i = 0; i < 3; ++i) {
        if (fine_file(s_)) return;
        testo(RuoloVoce::parola, zona);
        if (fine_file(s_)) {
          ultima();
          return;
        }
        if (!contiene(buf_, "-")) break;
        if (i < 2) separatore();
      }
      voce(zona);
    }
  }

  VoceAlbero& testo(RuoloVoce ruolo, Sezione zona) {
    leggi_testo(s_, buf_);
    VoceAlbero v;
    v.da = s_.item_start;
    v.a = s_.item_start + buf_.size();
    v.fine = fine_di(v.a);
    v.ruolo = ruolo;
    v.sezione = zona;
    t_.voci.push_back(v);
    return t_.voci.back();
  }

  FineVoce fine_di(size_t a) const {
    const std::string& b = s_.bytes;
    while (a < b.size() && blank(b[a])) ++a;
    if (a >= b.size()) return FineVoce::file;
    if (b[a] == ',') return FineVoce::virgola;
    return fine_riga(b[a]) ? FineVoce::riga : FineVoce::spazio;
  }

  uint32_t parole(Sezione zona) const {
    uint32_t m = 0;
    if (buf_.empty()) return m;  // a blank line, the commonest item of all
    for (const ParolaScript& p : parole_script()) {
      if (p.sezione == zona && prende(p, buf_, t_.con_linea)) m |= uint32_t{1} << static_cast<unsigned>(p.id);
    }
    return m;
  }

  void separatore() {
    VoceAlbero& v = t_.voci.back();
    v.ruolo = RuoloVoce::separatore;
    v.parole = parole(v.sezione);
  }

  void ultima() {
    VoceAlbero& v = t_.voci.back();
    v.ruolo = RuoloVoce::ultima;
    v.parole = parole(v.sezione);
  }

  // The keyword item last read: every test that takes it reads its fields,
  // up to the first field that cannot be read.
  void voce(Sezione zona) {
    const size_t indice = t_.voci.size() - 1;
    const uint32_t m = parole(zona);
    t_.voci[indice].parole = m;
    t_.voci[indice].prima_istruzione = static_cast<uint32_t>(t_.istruzioni.size());
    for (uint32_t resto = m; resto != 0; resto &= resto - 1) {
      IstruzioneAlbero i;
      i.id = static_cast<ParolaId>(std::countr_zero(resto));
      i.voce = indice;
      i.primo_campo = t_.campi.size();
      t_.istruzioni.push_back(i);
      ++t_.voci[indice].istruzioni;
      if (!campi(t_.istruzioni.size() - 1)) return;
    }
  }

  bool campi(size_t n) {
    const ParolaScript& k = parola_script(t_.istruzioni[n].id);
    size_t precedente = t_.voci[t_.istruzioni[n].voce].da;
    for (size_t j = 0; j < k.campi.size(); ++j) {
      const CampoScript& c = k.campi[j];
      const bool fine = fine_file(s_);
      GuastoAlbero g;
      g.istruzione = n;
      g.campo = j;
      g.larghezza = c.larghezza;
      bool ok = false;
      int32_t x = 0;
      if (c.testo) {
        ok = leggi_testo(s_, buf_);
        if (ok && buf_.size() > kMaxTextBytes) {
          ok = false;
          g.tipo = TipoGuasto::testo_lungo;
        }
      } else {
        ok = leggi_numero(s_, c.larghezza, x, perche_);
        if (!ok) g.tipo = perche_.rfind("il valore", 0) == 0 ? TipoGuasto::fuori_campo : TipoGuasto::non_numero;
      }
      if (fine) g.tipo = TipoGuasto::fine_file;
      const bool a_capo = riga_tra(precedente, s_.item_start);
      if (!ok) {
        g.offset = s_.item_start;
        g.corta = fine || a_capo;
        g.riprende = fine ? s_.bytes.size() : g.corta ? inizio_riga(s_.item_start) : riga_dopo(s_.item_start);
        t_.istruzioni[n].guasto = t_.guasti.size();
        t_.guasti.push_back(g);
        s_.pos = g.riprende;  // the line is skipped
        return false;
      }
      VoceAlbero v;
      v.da = s_.item_start;
      v.a = c.testo ? s_.item_start + buf_.size() : fine_numero(s_.item_start);
      v.fine = fine_di(v.a);
      v.ruolo = RuoloVoce::campo;
      v.sezione = t_.voci[t_.istruzioni[n].voce].sezione;
      t_.voci.push_back(v);
      t_.campi.push_back({t_.voci.size() - 1, x, a_capo});
      ++t_.istruzioni[n].campi;
      precedente = s_.item_start;
    }
    return true;
  }

  // The end of a number read from `da`: its sign and digits.
  size_t fine_numero(size_t da) const {
    const std::string& b = s_.bytes;
    if (da < b.size() && b[da] == '-') ++da;
    while (da < b.size() && b[da] >= '0' && b[da] <= '9') ++da;
    return da;
  }

  bool riga_tra(size_t da, size_t a) const {
    for (size_t i = da; i < a && i < s_.bytes.size(); ++i) {
      if (fine_riga(s_.bytes[i])) return true;
    }
    return false;
  }

  size_t inizio_riga(size_t offset) const {
    const std::string& b = s_.bytes;
    size_t i = std::min(offset, b.size());
    while (i > 0 && !a_capo(b, i - 1)) --i;
    return i;
  }

  size_t riga_dopo(size_t offset) const {
    const std::string& b = s_.bytes;
    for (size_t i = offset; i < b.size(); ++i) {
      if (a_capo(b, i)) return i + 1;
    }
    return b.size();
  }

  // Every line with its kind: that of the first item read on it.
  void righe() {
    const std::string& b = t_.bytes;
    size_t k = 0;  // the first item not yet met
    for (size_t da = 0; da < b.size();) {
      size_t a = da;
      while (a < b.size() && !fine_riga(b[a])) ++a;
      RigaAlbero r{da, a, 0, TipoRiga::saltata};
      if (a < b.size()) r.a_capo = b[a] == '\r' && a + 1 < b.size() && b[a + 1] == '\n' ? 2 : 1;
      while (k < t_.voci.size() && t_.voci[k].da < da) ++k;
      if (k < t_.voci.size() && t_.voci[k].da <= a) r.tipo = tipo(t_.voci[k]);
      t_.righe.push_back(r);
      da = a + r.a_capo;
    }
  }

  TipoRiga tipo(const VoceAlbero& v) const {
    switch (v.ruolo) {
      case RuoloVoce::preambolo:
        return TipoRiga::preambolo;
      case RuoloVoce::generale:
        return TipoRiga::intestazione;
      case RuoloVoce::separatore:
        return TipoRiga::separatore;
      case RuoloVoce::campo:
        return TipoRiga::seguito;
      case RuoloVoce::ultima:
        return v.da == v.a ? TipoRiga::vuota : TipoRiga::ultima;
      case RuoloVoce::parola:
        break;
    }
    if (v.da == v.a) return TipoRiga::vuota;
    if (v.parole != 0) return TipoRiga::parola;
    const std::string_view t = t_.testo(v);
    if (t.find('[') != std::string_view::npos && t.find(']') != std::string_view::npos) return TipoRiga::intestazione;
    return TipoRiga::sconosciuta;
  }

  AlberoScript chiudi() {
    t_.bytes = std::move(s_.bytes);
    righe();
    return std::move(t_);
  }

  ScriptItems s_;
  AlberoScript t_;
  std::string buf_;
  std::string perche_;
};

}  // namespace

AlberoScript leggi_albero(std::string bytes, bool treno, bool con_linea) {
  return Lettore(std::move(bytes), treno, con_linea).leggi();
}

std::string stampa_albero(const AlberoScript& t) {
  std::string out;
  out.reserve(t.bytes.size());
  for (const RigaAlbero& r : t.righe) out.append(t.bytes, r.da, r.a - r.da + r.a_capo);
  return out;
}

}  // namespace ferrovello
