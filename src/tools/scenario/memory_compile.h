// The installer's run on an author's prepared scripts, in memory, for a
// host that must outlive any script (the language server, the live view,
// diff): compiled, checked and stamped through the installer's own steps,
// run protected so that a run that would end the program ends only here,
// and nothing written. What it built and what it found come back as values.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "model/form1.h"
#include "tools/scenario/prepared_scripts.h"
#include "tools/scenario/script_overlay.h"

namespace ferrovello {

struct CompilazioneInMemoria {
  // What the form stands on: the scripts served, the messages held back.
  // Declared before the form, so that it goes after it.
  std::unique_ptr<ScriptOverlay> piattaforma;
  // The model as far as the run got: cells, items, line table, counters.
  std::unique_ptr<Form1> form;
  // Set when the run ended before its stamps were all in place: the status
  // the installer would end with, and a platform failure's message.
  std::optional<FineCorsa> fine;
  // The faults in the order found, read faults said in the author's terms:
  // the compiler's and the route checks' (or the recorded fault alone when
  // none was described), a platform failure (25, its message as the
  // sentence), a reserved slot already taken (1250, 1251).
  std::vector<Diagnosi> rilievi;
  size_t rilievi_omessi = 0;  // faults found after those kept

  bool finita_prima() const { return fine.has_value(); }
};

// Compiles `p` as the installer would, on a platform over `base` that
// serves the scripts and keeps every file in memory; with o.force the
// checks' faults do not stop the run before the stamps. Never ends the
// program.
CompilazioneInMemoria compila_in_memoria(const CompileOptions& o, const ScriptPreparati& p, Platform& base);

}  // namespace ferrovello
