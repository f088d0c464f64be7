#include "tools/lsp/semantic_tokens.h"

#include <algorithm>
#include <charconv>

#include "tools/lsp/document_tree.h"

namespace ferrovello {

namespace {

constexpr const char* kLegenda[] = {"keyword", "number", "string", "comment", "operator", "namespace"};

// The tokens in text order, each turned into the protocol's integers as it
// comes.
class Scrittura {
 public:
  Scrittura(const AlberoScript& albero, const TestoAperto& testo, size_t posti) : albero_(albero), cammino_(testo, 0) {
    dati_.reserve(posti);
  }

  void token(uint32_t da, uint32_t a, TipoToken tipo) {
    if (a <= da) return;
    const Posizione p = cammino_.a(da);
    const Posizione q = cammino_.a(a);
    if (q.riga != p.riga) return;  // an item never holds a line end; kept safe all the same
    dati_.push_back(static_cast<uint32_t>(p.riga - riga_));
    dati_.push_back(static_cast<uint32_t>(p.riga == riga_ ? p.carattere - colonna_ : p.carattere));
    dati_.push_back(static_cast<uint32_t>(q.carattere - p.carattere));
    dati_.push_back(static_cast<uint32_t>(tipo));
    dati_.push_back(0);
    riga_ = p.riga;
    colonna_ = p.carattere;
  }

  // The comma that ended an item, past the blanks after the item's text.
  void virgola(uint32_t a, FineVoce fine) {
    if (fine != FineVoce::virgola) return;
    const std::string& b = albero_.bytes;
    size_t i = a;
    while (i < b.size() && b[i] != ',') ++i;
    if (i < b.size()) token(static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1), TipoToken::separatore);
  }

  std::vector<uint32_t> prendi() { return std::move(dati_); }

 private:
  const AlberoScript& albero_;
  Cammino cammino_;
  std::vector<uint32_t> dati_;
  int64_t riga_ = 0;
  int64_t colonna_ = 0;
};

void aggiungi_numeri(std::string& j, const uint32_t* da, const uint32_t* a) {
  j.reserve(j.size() + static_cast<size_t>(a - da) * 3 + 2);
  j.push_back('[');
  char cifre[16];
  for (const uint32_t* i = da; i != a; ++i) {
    if (i != da) j.push_back(',');
    const auto r = std::to_chars(cifre, cifre + sizeof cifre, *i);
    j.append(cifre, r.ptr);
  }
  j.push_back(']');
}

bool intestazione(std::string_view t) { return t.size() >= 2 && t.front() == '[' && t.back() == ']'; }

TipoToken tipo_voce(const AlberoScript& albero, const VoceAlbero& v) {
  if (v.ruolo == RuoloVoce::generale || intestazione(albero.testo(v))) return TipoToken::sezione;
  if (v.ruolo == RuoloVoce::parola && v.istruzioni > 0) return TipoToken::parola;
  return TipoToken::commento;  // text the reader skips
}

}  // namespace

std::span<const char* const> legenda_token() { return kLegenda; }

std::vector<uint32_t> token_semantici(const AlberoScript& albero, const TestoAperto& testo) {
  // The room counted first: grown by doubling, the array of a long script
  // would stand twice in memory while it moves.
  size_t n = 0;
  for (const VoceAlbero& v : albero.voci) n += (v.a > v.da) + (v.fine == FineVoce::virgola);
  for (const CampoAlbero& c : albero.campi) n += (c.a > c.da) + (c.fine == FineVoce::virgola);
  Scrittura s(albero, testo, n * 5);
  for (const VoceAlbero& v : albero.voci) {
    s.token(v.da, v.a, tipo_voce(albero, v));
    s.virgola(v.a, v.fine);
    for (uint32_t i = v.prima_istruzione; i < v.prima_istruzione + v.istruzioni; ++i) {
      const IstruzioneAlbero& ist = albero.istruzioni[i];
      const ParolaScript& k = parola_script(ist.id);
      for (uint32_t j = 0; j < ist.campi; ++j) {
        const CampoAlbero& c = albero.campi[ist.primo_campo + j];
        s.token(c.da, c.a, k.campi[j].testo ? TipoToken::testo : TipoToken::numero);
        s.virgola(c.a, c.fine);
      }
    }
  }
  return s.prendi();
}

ModificaToken modifica_token(const std::vector<uint32_t>& prima, const std::vector<uint32_t>& dopo) {
  // The common head and tail, in whole tokens: an edit that cuts a token
  // in two is as good to the protocol, but a whole one reads better.
  const size_t corto = std::min(prima.size(), dopo.size());
  size_t testa = 0;
  while (testa < corto && prima[testa] == dopo[testa]) ++testa;
  testa -= testa % 5;
  size_t coda = 0;
  while (coda < corto - testa && prima[prima.size() - 1 - coda] == dopo[dopo.size() - 1 - coda]) ++coda;
  coda -= coda % 5;
  ModificaToken m;
  m.inizio = static_cast<uint32_t>(testa);
  m.tolti = static_cast<uint32_t>(prima.size() - testa - coda);
  m.dati.assign(dopo.begin() + static_cast<std::ptrdiff_t>(testa),
                dopo.end() - static_cast<std::ptrdiff_t>(coda));
  return m;
}

std::string json_token(const std::string& id, const std::vector<uint32_t>& dati) {
  std::string j = "{\"data\":";
  aggiungi_numeri(j, dati.data(), dati.data() + dati.size());
  j.append(",\"resultId\":");
  aggiungi_stringa_json(j, id);
  return j.append("}");
}

std::string json_modifica_token(const std::string& id, const ModificaToken& m) {
  std::string j = "{\"edits\":[";
  if (m.tolti != 0 || !m.dati.empty()) {
    j.append("{\"data\":");
    aggiungi_numeri(j, m.dati.data(), m.dati.data() + m.dati.size());
    j.append(",\"deleteCount\":")
        .append(std::to_string(m.tolti))
        .append(",\"start\":")
        .append(std::to_string(m.inizio))
        .append("}");
  }
  j.append("],\"resultId\":");
  aggiungi_stringa_json(j, id);
  return j.append("}");
}

}  // namespace ferrovello
