#include "tools/scenario/script_tree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "compiler/compile_state.h"
#include "scripts/item_reader.h"

namespace ferrovello {

namespace {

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
    // Room for the items and fields of a script as the emitter writes it,
    // about one keyword item per 30 bytes and a field per 6: only the room
    // used is touched.
    t_.voci.reserve(s_.bytes.size() / 16);
    t_.campi.reserve(s_.bytes.size() / 4);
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
        t_.generale = ultima_voce();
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
          g.offset = posto(s_.item_start);
          g.tipo = fine ? TipoGuasto::fine_file : TipoGuasto::testo_lungo;
          g.corta = fine;
          g.riprende = posto(s_.bytes.size());
          t_.guasti.push_back(g);
          t_.generale_interrotta = true;
          return false;
        }
      }
      const uint32_t indice = ultima_voce();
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

  static uint32_t posto(size_t n) { return static_cast<uint32_t>(n); }
  uint32_t ultima_voce() const { return posto(t_.voci.size() - 1); }

  VoceAlbero& testo(RuoloVoce ruolo, Sezione zona) {
    leggi_testo(s_, buf_);
    VoceAlbero v;
    v.da = posto(s_.item_start);
    v.a = posto(s_.item_start + buf_.size());
    v.fine = fine_letta();
    v.ruolo = ruolo;
    v.sezione = zona;
    t_.voci.push_back(v);
    return t_.voci.back();
  }

  // What ended the item just read, from the byte before where the reader
  // stands: the delimiter it consumed, or none.
  FineVoce fine_letta() const {
    const std::string& b = s_.bytes;
    if (s_.pos > s_.item_start && s_.pos > 0) {
      const char c = b[s_.pos - 1];
      if (c == ',') return FineVoce::virgola;
      if (fine_riga(c)) return FineVoce::riga;
    }
    return s_.pos >= b.size() ? FineVoce::file : FineVoce::spazio;
  }

  uint32_t parole(Sezione zona) const {
    uint32_t m = 0;
    if (buf_.empty()) return m;  // a blank line, the commonest item of all
    for (const Riga& r : righe_di(zona)) {
      if (buf_.size() >= r.minimo && prende(*r.p, buf_, t_.con_linea)) m |= uint32_t{1} << static_cast<unsigned>(r.p->id);
    }
    return m;
  }

  // The rows of a section, each with the length an item needs to contain
  // its words: most items are too short for most keywords.
  struct Riga {
    const ParolaScript* p;
    size_t minimo;
  };
  static const std::vector<Riga>& righe_di(Sezione zona) {
    static const std::array<std::vector<Riga>, 3> righe = [] {
      std::array<std::vector<Riga>, 3> r;
      for (const ParolaScript& p : parole_script()) {
        const size_t b = p.parola_b == nullptr ? 0 : std::strlen(p.parola_b);
        r[static_cast<size_t>(p.sezione)].push_back({&p, std::max(std::strlen(p.parola_a), b)});
      }
      return r;
    }();
    return righe[static_cast<size_t>(zona)];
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
    const uint32_t indice = ultima_voce();
    const uint32_t m = parole(zona);
    t_.voci[indice].parole = m;
    t_.voci[indice].prima_istruzione = posto(t_.istruzioni.size());
    for (uint32_t resto = m; resto != 0; resto &= resto - 1) {
      IstruzioneAlbero i;
      i.id = static_cast<ParolaId>(std::countr_zero(resto));
      i.voce = indice;
      i.primo_campo = posto(t_.campi.size());
      t_.istruzioni.push_back(i);
      ++t_.voci[indice].istruzioni;
      if (!campi(t_.istruzioni.back())) return;
    }
  }

  bool campi(IstruzioneAlbero& ist) {
    const ParolaScript& k = parola_script(ist.id);
    // A line end stands before an item where the item before it ended
    // with one: items hold none, and blanks only lead up to a line end.
    FineVoce precedente = t_.voci[ist.voce].fine;
    for (size_t j = 0; j < k.campi.size(); ++j) {
      const CampoScript& c = k.campi[j];
      const bool fine = fine_file(s_);
      bool ok = false;
      TipoGuasto tipo = TipoGuasto::fine_file;
      int32_t x = 0;
      if (c.testo) {
        ok = leggi_testo(s_, buf_);
        if (ok && buf_.size() > kMaxTextBytes) {
          ok = false;
          tipo = TipoGuasto::testo_lungo;
        }
      } else {
        ok = leggi_numero(s_, c.larghezza, x, perche_);
        if (!ok) tipo = perche_.rfind("il valore", 0) == 0 ? TipoGuasto::fuori_campo : TipoGuasto::non_numero;
      }
      if (fine) tipo = TipoGuasto::fine_file;
      const bool a_capo = precedente == FineVoce::riga;
      if (!ok) {
        GuastoAlbero g;
        g.istruzione = posto(t_.istruzioni.size() - 1);
        g.campo = posto(j);
        g.tipo = tipo;
        g.offset = posto(s_.item_start);
        g.corta = fine || a_capo;
        g.riprende = posto(fine ? s_.bytes.size() : g.corta ? inizio_riga(s_.item_start) : riga_dopo(s_.item_start));
        ist.guasto = posto(t_.guasti.size());
        t_.guasti.push_back(g);
        s_.pos = g.riprende;  // the line is skipped
        return false;
      }
      CampoAlbero campo;
      campo.da = posto(s_.item_start);
      campo.fine = fine_letta();
      campo.a = posto(c.testo ? s_.item_start + buf_.size() : fine_numero(campo.fine));
      campo.valore = x;
      campo.a_capo = a_capo;
      t_.campi.push_back(campo);
      ++ist.campi;
      precedente = campo.fine;
    }
    return true;
  }

  // The end of the number just read (its sign and digits): back from where
  // the reader stands, over the delimiter it consumed and the blanks.
  size_t fine_numero(FineVoce fine) const {
    const std::string& b = s_.bytes;
    size_t a = s_.pos;
    if (fine == FineVoce::virgola) {
      --a;
    } else if (fine == FineVoce::riga) {
      --a;
      if (b[a] == '\n' && a > s_.item_start && b[a - 1] == '\r') --a;
    }
    while (a > s_.item_start && (b[a - 1] == ' ' || b[a - 1] == '\t')) --a;
    return a;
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

  AlberoScript chiudi() {
    t_.bytes = std::move(s_.bytes);
    return std::move(t_);
  }

  ScriptItems s_;
  AlberoScript t_;
  std::string buf_;
  std::string perche_;
};

TipoRiga tipo_riga(const AlberoScript& t, const VoceAlbero& v) {
  switch (v.ruolo) {
    case RuoloVoce::preambolo:
      return TipoRiga::preambolo;
    case RuoloVoce::generale:
      return TipoRiga::intestazione;
    case RuoloVoce::separatore:
      return TipoRiga::separatore;
    case RuoloVoce::ultima:
      return v.da == v.a ? TipoRiga::vuota : TipoRiga::ultima;
    case RuoloVoce::parola:
      break;
  }
  if (v.da == v.a) return TipoRiga::vuota;
  if (v.parole != 0) return TipoRiga::parola;
  const std::string_view testo = t.testo(v);
  if (testo.find('[') != std::string_view::npos && testo.find(']') != std::string_view::npos) {
    return TipoRiga::intestazione;
  }
  return TipoRiga::sconosciuta;
}

}  // namespace

AlberoScript leggi_albero(std::string bytes, bool treno, bool con_linea) {
  return Lettore(std::move(bytes), treno, con_linea).leggi();
}

std::vector<RigaAlbero> righe_albero(const AlberoScript& t) {
  const std::string& b = t.bytes;
  std::vector<RigaAlbero> righe;
  size_t v = 0;  // the first item, and the first field, not yet met
  size_t c = 0;
  for (size_t da = 0; da < b.size();) {
    size_t a = da;
    while (a < b.size() && !fine_riga(b[a])) ++a;
    RigaAlbero r{static_cast<uint32_t>(da), static_cast<uint32_t>(a), 0, TipoRiga::saltata};
    if (a < b.size()) r.a_capo = b[a] == '\r' && a + 1 < b.size() && b[a + 1] == '\n' ? 2 : 1;
    while (v < t.voci.size() && t.voci[v].da < da) ++v;
    while (c < t.campi.size() && t.campi[c].da < da) ++c;
    const bool voce = v < t.voci.size() && t.voci[v].da <= a;
    const bool campo = c < t.campi.size() && t.campi[c].da <= a;
    if (campo && (!voce || t.campi[c].da < t.voci[v].da)) {
      r.tipo = TipoRiga::seguito;
    } else if (voce) {
      r.tipo = tipo_riga(t, t.voci[v]);
    }
    righe.push_back(r);
    da = a + r.a_capo;
  }
  return righe;
}

std::string stampa_albero(const AlberoScript& t) {
  std::string out;
  out.reserve(t.bytes.size());
  for (const RigaAlbero& r : righe_albero(t)) out.append(t.bytes, r.da, r.a - r.da + r.a_capo);
  return out;
}

std::string confronta_lettura(const AlberoScript& t, const std::vector<ParolaLetta>& parole,
                              const std::vector<CampoLetto>& campi, bool intera) {
  if (parole.size() > t.istruzioni.size() || (intera && parole.size() != t.istruzioni.size())) {
    return "il compilatore legge " + std::to_string(parole.size()) + " parole chiave, l'albero " +
           std::to_string(t.istruzioni.size());
  }
  if (intera && campi.size() != t.campi.size()) {
    return "il compilatore legge " + std::to_string(campi.size()) + " campi, l'albero " + std::to_string(t.campi.size());
  }
  for (size_t i = 0; i < parole.size(); ++i) {
    const IstruzioneAlbero& ist = t.istruzioni[i];
    const std::string dove = "parola chiave " + std::to_string(i) + " (a " + std::to_string(parole[i].offset) + ")";
    if (parole[i].id != ist.id || parole[i].offset != t.voci[ist.voce].da) return dove + ": un'altra parola chiave";
    const size_t fine = i + 1 < parole.size() ? parole[i + 1].primo_campo : campi.size();
    const size_t letti = fine - parole[i].primo_campo;
    // Only the compiler's last keyword may stop short of its fields: a
    // fault of the compilation ended it.
    if (letti > ist.campi || (letti != ist.campi && (intera || i + 1 < parole.size()))) {
      return dove + ": " + std::to_string(letti) + " campi letti dal compilatore, " + std::to_string(ist.campi) +
             " dall'albero";
    }
    for (size_t j = 0; j < letti; ++j) {
      const CampoLetto& c = campi[parole[i].primo_campo + j];
      const CampoAlbero& a = t.campi[ist.primo_campo + j];
      const bool testo = parola_script(ist.id).campi[j].testo;
      if (c.offset != a.da || (testo ? c.testo != t.testo(a) : c.valore != a.valore)) {
        return dove + ", campo " + std::to_string(j + 1) + ": un altro valore o un altro posto";
      }
    }
  }
  return {};
}

}  // namespace ferrovello
