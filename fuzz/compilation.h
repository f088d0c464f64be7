// What the targets that compile a pair of scripts share: the input split
// into the line script and the train script, long routes folded, and a
// compilation through the steps of the run that must never end the
// program (compile, check the route, stamp the codes, encode the files),
// whose files must read back as the tables they were written from.
//
// The input is the line script, a line "~~~~", then the train script;
// without that line all of it is the line script and the train script is
// empty.
//
// A route longer than kRottaCorta metres is folded into a short one (its
// length taken modulo kRottaCorta + 1), so that the line table, which has a
// slot for every metre, stays small and an input runs in a fraction of a
// millisecond: the compiler's code is the same at every length. With
// FUZZ_ROTTA_INTERA=1 in the environment nothing is folded, which is how the
// seed of the longest route is replayed.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.h"
#include "compiler/reading_record.h"
#include "fold.h"
#include "model/form1.h"
#include "mutator.h"
#include "output/encoding.h"
#include "platform/memory_platform.h"
#include "tools/compiled/file_decoders.h"

namespace ferrovello::fuzz {

// The two scripts of an input, the line script folded unless
// `rotta_intera`.
struct Coppia {
  std::string linea;
  std::string_view treno;
};

inline Coppia dividi(std::string_view in, bool rotta_intera) {
  std::string_view linea = in;
  std::string_view treno;
  const size_t at = in.find(kSeparatore);
  if (at != std::string_view::npos) {
    linea = in.substr(0, at + 1);
    treno = in.substr(at + kSeparatore.size());
  }
  return {rotta_intera ? std::string(linea) : piega_lunghezza(linea), treno};
}

// Inputs by the first fault of their compilation (0: none), printed at the
// end with FUZZ_STATISTICHE=1.
inline std::map<int32_t, long> guasti;

// What a compilation gave.
struct Compilato {
  bool percorso = false;     // a route was made
  bool senza_guasti = false;  // and no fault was recorded
  bool posati = false;       // a placing member put a feature on it
  bool letto_intero = false;  // the compiler read both scripts to their end
  bool timbrato = false;     // the stamps went in: the run would write the files
  std::string dat;           // the route file
  std::string sim;           // the item file
  std::string linea;         // the line file, with the line file wanted
  std::vector<std::string> rilievi;  // the faults: number, position, line (not column) and sentence
};

inline std::vector<std::string> rilievi_di(const Form1& f) {
  std::vector<std::string> out;
  for (const Diagnosi& d : f.diagnoses) {
    out.push_back(std::to_string(d.codice) + " " + std::to_string(d.posizione) + " " +
                  d.luogo.substr(0, d.luogo.rfind(':')) + " " + d.frase);
  }
  out.push_back(std::to_string(f.error_code));
  return out;
}

// The three files as the run writes them, read back; the route file and
// the item file into `c`.
inline void rileggi(const Form1& f, Compilato& c) {
  std::string perche;
  const std::string& dat = c.dat = codifica_percorso(f.route_cells);
  std::vector<RouteCell> celle;
  verifica(decodifica_percorso(dat, celle, perche) && celle.size() == f.route_cells.size() &&
               codifica_percorso(celle) == dat,
           "the route file reads back");

  const std::string& sim = c.sim = codifica_elementi(f.items);
  std::array<ItemRecord, kItemCount> elementi{};
  verifica(decodifica_elementi(sim, elementi, perche) && codifica_elementi(elementi) == sim, "the item file reads back");
  for (size_t i = 0; i < elementi.size(); ++i) verifica(elementi[i].text == f.items[i].text, "item texts are whole");

  if (f.write_line_file == 0) return;
  // The line table is kept in the layout of its file: the file is the laid
  // slots of each entry, then an empty slot (two zero bytes) for every metre
  // not laid. Checked against the table's bytes here; the decoder target
  // reads such files back.
  static std::string riserva;  // kept from input to input, like the table's room
  const std::string_view linea = codifica_linea(f.line_table, riserva);
  c.linea.assign(linea);
  const LineTable& t = f.line_table;
  const size_t posati_byte = LineTable::slot(t.laid);
  const size_t vuoti = 2 * (t.metres - t.laid);
  verifica(t.laid <= t.capacity() && linea.size() == 2 * (posati_byte + vuoti), "the line file has its size");
  for (size_t voce = 0; voce < 2; ++voce) {
    const std::string_view parte = linea.substr(voce * (posati_byte + vuoti), posati_byte + vuoti);
    verifica(std::memcmp(parte.data(), t.bytes.get() + voce * t.half, posati_byte) == 0,
             "the line file holds the laid slots");
    verifica(parte.find_first_not_of('\0', posati_byte) == std::string_view::npos,
             "the metres not laid are empty slots");
  }
}

inline bool posati(const Form1& f) {
  if (f.mountain_count > 0) return true;
  for (const RouteCell& c : f.route_cells) {
    if ((c.kind >= kSegnale && c.kind <= kIndicatoreVMax) || c.kind == kAbbattimento ||
        c.kind == kAbbattimentoSenzaValore) {
      return true;
    }
  }
  return false;
}

// Compiles into `c`, whose strings keep their room from input to input: a
// line file is up to a few hundred kilobytes, and memory taken and given
// back at that size costs the sanitizer's allocator a mapping each time.
inline void compila(Compilato& c, const std::string& linea, std::string_view treno, int32_t j, bool oltre_i_guasti = false,
             RegistroLettura* registro = nullptr, bool conta = true) {
  c.percorso = c.senza_guasti = c.posati = c.letto_intero = c.timbrato = false;
  c.dat.clear();
  c.sim.clear();
  c.linea.clear();
  c.rilievi.clear();
  MemoryPlatform p;
  Form1 f(p);
  f.read_past_faults = oltre_i_guasti;
  f.registro_lettura = registro;
  f.scenario_name = kNomeScenario;
  f.train_number = kNumeroTreno;
  p.files[f.nome_file(f.nome_script_linea())] = linea;
  p.files[f.nome_file(f.nome_script_treno())] = std::string(treno);

  // The room of the line table goes from input to input, so that it is
  // allocated once and not for every input.
  static LineTable stanza;
  std::swap(stanza, f.line_table);
  struct Restituisci {
    Form1& f;
    ~Restituisci() { std::swap(stanza, f.line_table); }
  } restituisci{f};

  f.compila_percorso(j);
  verifica(p.files.empty(), "both scripts are deleted whatever ends the reading");
  for (const Diagnosi& d : f.diagnoses) {
    verifica(d.script < 0 || d.offset <= (d.script == 0 ? linea.size() : treno.size()), "a fault lies in its script");
  }
  // Counted by the compilation that stops at its first fault.
  const bool contata = conta && j == 1 && !oltre_i_guasti;
  if (f.route_cells.empty()) {
    f.segnala_errore_registrato();
    if (contata) ++guasti[f.diagnoses.empty() ? f.error_code : f.diagnoses.front().codice];
    c.rilievi = rilievi_di(f);
    return;
  }
  c.percorso = true;
  c.letto_intero = f.diagnoses.empty() && f.error_code == 0;
  verifica(f.route_cells.size() == static_cast<size_t>(f.last_cell) + 1 && f.route_cells.size() > 1,
           "the route has cells 0 to last_cell");
  verifica(j == 0 ? f.line_table.empty() : f.line_table.size() == 2 * (static_cast<size_t>(f.line_extent) + 1),
           "the line table has two entries per metre when wanted");
  f.controlla_percorso();
  c.senza_guasti = f.error_code == 0 && f.diagnoses.empty();
  if (f.error_code != 0) f.segnala_errore_registrato();
  c.posati = posati(f);
  if (contata) ++guasti[f.diagnoses.empty() ? f.error_code : f.diagnoses.front().codice];
  // Where a reserved slot is taken the run ends with fault 1250 or 1251
  // and writes nothing; the files are read back all the same.
  c.timbrato = f.timbra_percorso() == 0;
  // The files of the compilation without the line file are compared with
  // those read back here, so they need no reading of their own.
  if (j == 1) {
    rileggi(f, c);
  } else {
    c.dat = codifica_percorso(f.route_cells);
    c.sim = codifica_elementi(f.items);
  }
  c.rilievi = rilievi_di(f);
}

}  // namespace ferrovello::fuzz
