// The authors' tools on the inputs of fuzz_compile (compilation.h): the
// compilation with the line table, then
// - the syntax tree of each script reads what the compiler read;
// - the layout of both scripts keeps the compiled files and the faults, and
//   a second layout changes nothing;
// - without the line file the route and the items are the same;
// - reading past the faults (the authors' full check) ends, and changes
//   nothing where there is no fault;
// - the authors' check never fails on any input;
// - whatever compiles without a fault decompiles to scripts that compile
//   back to the same three files.
// These cost several compilations an input, which is why they are a
// target of their own; the inputs, seeds and kept inputs are fuzz_compile's.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "compilation.h"
#include "mutator.h"
#include "tools/decompile/script_recovery.h"
#include "tools/scenario/script_check.h"
#include "tools/scenario/script_formatter.h"
#include "tools/scenario/script_tree.h"

namespace ferrovello::fuzz {
namespace {

bool rotta_intera = false;  // FUZZ_ROTTA_INTERA=1: no folding

long decompilati = 0;  // fault-free compilations given back as scripts
long rifiutati = 0;    // and those decompile refused, saying where
// FUZZ_DECOMPILE_STRETTO=1 (the replay of the kept inputs): a refusal is a
// finding. Elsewhere it is counted, and printed with FERROVELLO_FUZZ_RIFIUTI=1.
bool decompile_stretto = false;

// True when a line of the line script holds "curva" beside another body
// keyword. Such an item is put to every test it matches, each reading its
// own fields: with the line file the curve reads the first two and the
// other keyword the next ones, without it the curve is skipped and the
// other keyword reads from the first. The route then differs by design
// (the check warns of an item matching several keywords). A line is looked
// at whole, which is never narrower than an item.
bool curva_con_altra_parola(std::string_view linea) {
  size_t inizio = 0;
  while (inizio < linea.size()) {
    size_t fine = linea.find('\n', inizio);
    if (fine == std::string_view::npos) fine = linea.size();
    const std::string_view riga = linea.substr(inizio, fine - inizio);
    if (contiene_ci(riga, "curva") &&
        (contiene_ci(riga, "pendenza") || contiene_ci(riga, "montagna") || contiene_ci(riga, "indicatori_v") ||
         (contiene_ci(riga, "cartello") && contiene_ci(riga, "indicat")))) {
      return true;
    }
    inizio = fine + 1;
  }
  return false;
}

void stampa_statistiche() {
  std::fprintf(stderr, "fuzz_scripts: %ld fault-free compilations decompiled, %ld refused\n", decompilati, rifiutati);
  std::fprintf(stderr, "fuzz_scripts: inputs by their first fault (0 none):");
  for (const auto& [codice, quanti] : guasti) std::fprintf(stderr, " %d:%ld", codice, quanti);
  std::fprintf(stderr, "\n");
}

// The authors' check reads the same scripts, its own way: text
// preparation, warnings and read faults must never fail on any input.
void controlla(std::string_view linea, std::string_view treno) {
  std::vector<Avviso> avvisi;
  std::vector<std::string> senza_posto;  // characters with no place in the code page
  TestoScript l;
  TestoScript t;
  prepara_testo("linea", 0, std::string(linea), l, avvisi, senza_posto);
  prepara_testo("treno", 1, std::string(treno), t, avvisi, senza_posto);
  const ControlloScript c = controlla_script(l, t, true);
  for (int file = 0; file < 2; ++file) {
    const size_t fine = (file == 0 ? l : t).bytes.size();
    for (const GuastoDiLettura& g : c.guasti[file]) {
      verifica(g.riga_da < g.riga_a && g.riga_a <= fine, "a skipped line lies in its script");
    }
  }
}

// The syntax tree of each script reads what the compiler read: the same
// keywords at the same items, the same fields and values; all of it where
// the compiler read to the end.
void come_il_compilatore(const std::string& linea, std::string_view treno, const RegistroLettura& letto, bool intero) {
  for (int k = 0; k < 2; ++k) {
    const AlberoScript t = leggi_albero(k == 0 ? linea : std::string(treno), k == 1, true);
    const std::string differenza = confronta_lettura(t, letto.parole[k], letto.campi[k], intero);
    if (!differenza.empty()) std::fprintf(stderr, "%s: %s\n", k == 0 ? "linea" : "treno", differenza.c_str());
    verifica(differenza.empty(), "the syntax tree reads what the compiler reads");
  }
}

// The layout of both scripts moves only what the compiler drops: the same
// files and faults (their columns aside), and a second layout changes
// nothing.
void impaginato_uguale(const std::string& linea, std::string_view treno, const Compilato& prima) {
  const std::string l = formatta_script(linea, false);
  const std::string t = formatta_script(std::string(treno), true);
  verifica(formatta_script(l, false) == l && formatta_script(t, true) == t, "a second layout changes nothing");
  if (l == linea && t == treno) return;
  static Compilato dopo;
  compila(dopo, l, t, 1, false, nullptr, false);
  if (dopo.rilievi != prima.rilievi) {
    for (const std::string& r : prima.rilievi) std::fprintf(stderr, "prima: %s\n", r.c_str());
    for (const std::string& r : dopo.rilievi) std::fprintf(stderr, "dopo: %s\n", r.c_str());
  }
  verifica(dopo.percorso == prima.percorso && dopo.senza_guasti == prima.senza_guasti && dopo.dat == prima.dat &&
               dopo.sim == prima.sim && dopo.linea == prima.linea && dopo.rilievi == prima.rilievi,
           "the layout keeps the compiled files and the faults");
}

}  // namespace
}  // namespace ferrovello::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace ferrovello::fuzz;
  rotta_intera = acceso("FUZZ_ROTTA_INTERA");
  decompile_stretto = acceso("FUZZ_DECOMPILE_STRETTO");
  if (acceso("FUZZ_STATISTICHE")) std::atexit(stampa_statistiche);
  return 0;
}

namespace ferrovello::fuzz {
namespace {

// Whatever compiles without a fault decompiles to scripts that compile back
// to the same three files: decompile compares its scripts before it writes
// them, so a refusal is never wrong scripts. A refusal is a finding in the
// replay of the kept inputs (FUZZ_DECOMPILE_STRETTO=1); while fuzzing it is
// counted, the campaign's measure of what still cannot be given back.
void ricompilato_uguale(const Compilato& c) {
  static ScenarioCompilato s;  // its tables keep their room from input to input
  std::string perche;
  verifica(decodifica_percorso(c.dat, s.celle, perche) && decodifica_elementi(c.sim, s.elementi, perche) &&
               decodifica_linea(c.linea, s.linea, perche),
           "the files of a compilation decode");
  s.byte_linea.assign(c.linea);  // as decompile has them: the line files are compared as bytes
  MemoryPlatform base;
  base.keep_room = true;  // the compilations of decompile, input after input
  const ScriptRecuperati r = recupera_script(s, base);
  const bool dato = r.impossibile.empty() && r.differenza.empty();
  if (!dato && (decompile_stretto || std::getenv("FERROVELLO_FUZZ_RIFIUTI") != nullptr)) {
    std::fprintf(stderr, "decompile refused: %s%s\n", r.impossibile.c_str(), r.differenza.c_str());
  }
  verifica(dato || !decompile_stretto, "the decompiled scripts compile back to the same bytes");
  if (!dato) {
    ++rifiutati;
    return;
  }
  verifica(formatta_script(r.linea, false) == r.linea && formatta_script(r.treno, true) == r.treno,
           "the decompiled scripts are laid out as format lays them out");
  ++decompilati;
}

}  // namespace
}  // namespace ferrovello::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ferrovello::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Coppia in = dividi(bytes, rotta_intera);
  const std::string& piegata = in.linea;
  const std::string_view treno = in.treno;
  ferrovello::RegistroLettura letto;
  static Compilato con_linea;
  compila(con_linea, piegata, treno, 1, false, &letto);
  come_il_compilatore(piegata, treno, letto, con_linea.letto_intero);
  impaginato_uguale(piegata, treno, con_linea);
  // Without the line file the compiler skips the curves and the track
  // line, and nothing else: where no fault was found it compiles again
  // without it, and the other two files must be the same, unless a curve
  // item matches another keyword too (see curva_con_altra_parola). After a
  // fault the second compilation reads the same items up to the same
  // refusal or a later one, which costs a compilation for little.
  if (con_linea.percorso && con_linea.senza_guasti && !curva_con_altra_parola(piegata)) {
    static Compilato senza_linea;
    compila(senza_linea, piegata, treno, 0);
    verifica(senza_linea.senza_guasti && senza_linea.dat == con_linea.dat && senza_linea.sim == con_linea.sim,
             "without the line file the route and the items are the same");
  }
  // Reading past the faults (the authors' full check) ends, and where
  // there is no fault it compiles what the run compiles. Where there is a
  // fault that reading is the path under test, every time; without one it
  // is a second compilation of the same items, checked on one input in
  // eight (chosen by the input's bytes, so that a run is repeatable).
  if (!con_linea.senza_guasti || std::hash<std::string_view>{}(bytes) % 8 == 0) {
    static Compilato oltre;
    compila(oltre, piegata, treno, 1, true);
    verifica(!con_linea.senza_guasti ||
                 (oltre.senza_guasti && oltre.dat == con_linea.dat && oltre.sim == con_linea.sim),
             "reading past the faults changes nothing without one");
  }
  controlla(piegata, treno);
  if (con_linea.senza_guasti && con_linea.timbrato) ricompilato_uguale(con_linea);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  return ferrovello::fuzz::muta_script(data, size, max_size, seed);
}
