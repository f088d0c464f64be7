/*
 * Finds the texts that name stations in a pair's two scripts and turns their byte offsets into
 * editor positions. alberi_di reads each present script into a tree. testi_con_nome collects the
 * station names and signboard groups from those trees, stesso_nome keeps the ones that share the
 * name under the cursor, and luogo_json turns one of them into a protocol location.
 */
#include "tools/lsp/station_names.h"

#include <set>

#include "tools/text/cp1252.h"

namespace ferrovello {

namespace {

// Equal positions count as before, so a cursor just past a name's last character is still on it.
bool prima_o_uguale(const Posizione& a, const Posizione& b) {
  return a.riga != b.riga ? a.riga < b.riga : a.carattere <= b.carattere;
}

bool vuoto(char c) { return c == ' ' || c == '\t'; }

// The groups of a signboard's text [da, a): what stands between each "("
// and its ")" (or the text's end), without the blanks that pad it; a text
// without parentheses is one group.
void gruppi(const AlberoScript& t, const IstruzioneAlbero& ist, const CampoAlbero& c, std::vector<NomeScritto>& out) {
  const std::string& b = t.bytes;
  const auto aggiungi = [&](uint32_t da, uint32_t a) {
    while (da < a && vuoto(b[da])) ++da;
    while (a > da && vuoto(b[a - 1])) --a;
    // A group of blanks only, or an empty "()", gives no entry.
    if (da == a) return;
    NomeScritto n;
    n.file = 0;
    n.da = da;
    n.a = a;
    n.testo_da = c.da;
    n.testo_a = c.a;
    // The line's first field holds its position.
    n.posizione = t.campi[ist.primo_campo].valore;
    n.nome = b.substr(da, a - da);
    out.push_back(std::move(n));
  };
  // Without any "(", the whole field, trimmed, is the one group.
  if (t.testo(c).find('(') == std::string_view::npos) return aggiungi(c.da, c.a);
  for (uint32_t i = c.da; i < c.a; ++i) {
    if (b[i] != '(') continue;
    // An unclosed "(" runs to the field's end. A "(" inside a group is part of its name: "(a(b)"
    // gives "a(b".
    uint32_t fine = i + 1;
    while (fine < c.a && b[fine] != ')') ++fine;
    aggiungi(i + 1, fine);
    // The scan resumes after the ")", so "(Galleria)(VALENZA)" gives Galleria, then VALENZA.
    i = fine;
  }
}

}  // namespace

LuogoScript::LuogoScript(std::string uri, const TestoAperto* aperto, const std::string& letto)
    : uri_(std::move(uri)), aperto_(aperto) {
  // A partner read from disk is Windows-1252, so it is converted to UTF-8 to count positions as
  // the editor does.
  if (aperto_ == nullptr) letto_ = TestoAperto(utf8_da_cp1252(letto));
}

Posizione LuogoScript::posizione(size_t offset) const {
  // A Windows-1252 offset is one character per byte, so it is taken as a character index into the
  // UTF-8 text.
  if (aperto_ == nullptr) return letto_.posizione_di(letto_.byte_del_carattere(offset));
  // A byte-order mark the client kept is no character of the script.
  const size_t marca = aperto_->utf8().rfind("\xEF\xBB\xBF", 0) == 0 ? 1 : 0;
  return aperto_->posizione_di(aperto_->byte_del_carattere(offset + marca));
}

AlberiCoppia alberi_di(const Analisi& a) {
  AlberiCoppia c;
  for (int f = 0; f < 2; ++f) {
    c.presente[f] = a.script[f].presente;
    if (c.presente[f]) c.albero[f] = leggi_albero(a.letto[f], f == 1, true);
  }
  return c;
}

std::vector<NomeScritto> testi_con_nome(const AlberiCoppia& alberi) {
  std::vector<NomeScritto> out;
  for (int f = 0; f < 2; ++f) {
    if (!alberi.presente[f]) continue;
    const AlberoScript& t = alberi.albero[f];
    for (const IstruzioneAlbero& ist : t.istruzioni) {
      const size_t campi = parola_script(ist.id).campi.size();
      if (ist.campi != campi) continue;  // a line its fault cut short names nothing
      const CampoAlbero& ultimo = t.campi[ist.primo_campo + campi - 1];
      // A line-script signboard gives one entry per group. A train-script station gives its whole
      // name field, and only when that field is not empty.
      if (f == 0 && ist.id == ParolaId::cartello) {
        gruppi(t, ist, ultimo, out);
      } else if (f == 1 && ist.id == ParolaId::stazione && ultimo.a > ultimo.da) {
        NomeScritto n;
        n.file = 1;
        n.da = n.testo_da = ultimo.da;
        n.a = n.testo_a = ultimo.a;
        n.stazione = true;
        n.posizione = t.campi[ist.primo_campo].valore;
        n.nome = std::string(t.testo(ultimo));
        out.push_back(std::move(n));
      }
    }
  }
  return out;
}

std::vector<NomeScritto> stesso_nome(const std::vector<NomeScritto>& testi, int file, const Posizione& cursore,
                                     const LuogoScript luoghi[2], size_t* sotto) {
  // Only names that some station line carries can match, so a signboard group that names no
  // station is never a hit.
  std::set<std::string> stazioni;
  for (const NomeScritto& n : testi) {
    if (n.stazione) stazioni.insert(n.nome);
  }
  const NomeScritto* qui = nullptr;
  for (const NomeScritto& n : testi) {
    if (n.file != file || stazioni.count(n.nome) == 0) continue;
    const IntervalloTesto dove = luoghi[file].intervallo(n.da, n.a);
    // Both ends are inclusive, and the first name that holds the cursor wins.
    if (prima_o_uguale(dove.da, cursore) && prima_o_uguale(cursore, dove.a)) {
      qui = &n;
      break;
    }
  }
  std::vector<NomeScritto> out;
  if (qui == nullptr) return out;
  for (const NomeScritto& n : testi) {
    // The index is taken before the hit is pushed, so it points at the hit. The result keeps the
    // order of testi across both files.
    if (&n == qui && sotto != nullptr) *sotto = out.size();
    if (n.nome == qui->nome) out.push_back(n);
  }
  return out;
}

Json luogo_json(const NomiCoppia& c, int file, uint32_t da, uint32_t a) {
  // A script without a uri gets a null location.
  if (c.luoghi[file].uri().empty()) return nullptr;
  return {{"uri", c.luoghi[file].uri()}, {"range", json_di(c.luoghi[file].intervallo(da, a))}};
}

}  // namespace ferrovello
