// Compiles arbitrary bytes as a line script and a train script with the
// line table, through the steps of the run that must never end the
// program, the files read back (compilation.h). This is the installer's
// own run and nothing else, so that it runs thousands of inputs a second;
// the authors' tools on the same inputs (the check, the syntax tree, the
// layout, the compilation without the line file and past the faults,
// decompile) are fuzz_scripts'.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "check.h"
#include "compilation.h"
#include "mutator.h"

namespace ferrovello::fuzz {
namespace {

bool rotta_intera = false;  // FUZZ_ROTTA_INTERA=1: no folding

// Inputs run and inputs whose route got a feature from a placing member
// (signal, slow order, maximum-speed board, abbattimento or mountain),
// printed at the end with FUZZ_STATISTICHE=1.
long eseguiti = 0;
long con_elementi_posati = 0;

void stampa_statistiche() {
  std::fprintf(stderr, "fuzz_compile: %ld inputs, %ld with a feature placed (%.1f %%)\n", eseguiti,
               con_elementi_posati,
               eseguiti > 0 ? 100.0 * static_cast<double>(con_elementi_posati) / static_cast<double>(eseguiti) : 0.0);
  std::fprintf(stderr, "fuzz_compile: inputs by their first fault (0 none):");
  for (const auto& [codice, quanti] : guasti) std::fprintf(stderr, " %d:%ld", codice, quanti);
  std::fprintf(stderr, "\n");
}

}  // namespace
}  // namespace ferrovello::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace ferrovello::fuzz;
  rotta_intera = acceso("FUZZ_ROTTA_INTERA");
  if (acceso("FUZZ_STATISTICHE")) std::atexit(stampa_statistiche);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ferrovello::fuzz;
  const Coppia in = dividi(std::string_view(reinterpret_cast<const char*>(data), size), rotta_intera);
  static Compilato c;
  compila(c, in.linea, in.treno, 1);
  ++eseguiti;
  con_elementi_posati += c.posati;
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
  return ferrovello::fuzz::muta_script(data, size, max_size, seed);
}
