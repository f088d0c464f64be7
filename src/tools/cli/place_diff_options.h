// The command-line options of `dump` by place and of `diff`, for the tool's
// command line (scenario_tool.cpp), which alone includes this.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "app/package_payload.h"  // nome_non_valido
#include "tools/diff/diff_command.h"
#include "tools/dump/dump_place.h"

namespace ferrovello {

using ControlloFile = std::function<std::string(const std::string&)>;

// The value of --system (dump and plot): one of the three systems a scenario
// can carry.
inline std::string sistema_non_valido(const std::string& v) {
  // Follows CLI11's validator rule that an empty string accepts the value: "2" passes, while "4"
  // or "02" get the message.
  return v == "1" || v == "2" || v == "3" ? std::string() : "deve essere 1, 2 o 3";
}

// Adds the options that narrow `dump` to a place or a range of places; `file_esistente` checks the
// `--sim` path, and `scenario_tool.cpp` passes one that accepts any path.
inline void opzioni_luogo(CLI::App* d, DumpOptions& o, const ControlloFile& file_esistente) {
  // `--at` is kept so that `--from` and `--to` can exclude it: a single place and a range cannot
  // be given together.
  CLI::Option* at = d->add_option("--at", o.at,
                                  "Solo la riga del luogo KM: metri dall'inizio del percorso (36529) o progressiva "
                                  "chilometrica (35+029, con --sim); una progressiva che cade in più punti dà una "
                                  "riga per ciascuno")
                        ->type_name("KM")
                        ->check(luogo_non_valido);
  d->add_option("--from", o.from, "Dal luogo KM (metri o progressiva), compreso; senza, dall'inizio del file")
      ->type_name("KM")->check(luogo_non_valido)->excludes(at);
  d->add_option("--to", o.to, "Fino al luogo KM (metri o progressiva), compreso; senza, fino alla fine del file")
      ->type_name("KM")->check(luogo_non_valido)->excludes(at);
  // `--sim` is kept because `--system` needs it: the systems it picks among are read from that
  // file.
  CLI::Option* sim = d->add_option("--sim", o.sim,
                "Il file degli elementi (.sim) dello scenario: i suoi sistemi progressivi danno la colonna km e "
                "le progressive di --at, --from e --to")
      ->type_name("FILE")->check(file_esistente);
  d->add_option("--system", o.system,
                "Cerca le progressive solo nel sistema progressivo N (1, 2, 3 nell'ordine lungo il percorso)")
      ->type_name("N")
      ->check(sistema_non_valido)
      ->needs(sim);
}

inline void opzioni_diff(CLI::App* f, DiffOptions& o, const ControlloFile& file_esistente) {
  // Takes 2 to 4 values because a folder counts as one and a pair of scripts as two. Two folders
  // give 2, two script pairs give 4, and a folder with a pair gives 3.
  f->add_option("scenari", o.scenari,
                "A e B, ciascuno una cartella con i file compilati (NOME_linea.dat, NOME_NUM.sim, NOME_NUM.dat) "
                "oppure lo script della linea e quello del treno, compilati in memoria")
      ->type_name("A B")->required()->expected(2, 4)->check(file_esistente);
  // Gives the validator `nome_non_valido`'s message as it is, so an empty result accepts the name.
  const auto nome = [](const std::string& v) { return nome_non_valido(v); };
  // `capture_default_str` records the value already in `o.name`, so the help shows the default
  // used when `--name` is absent.
  f->add_option("--name", o.name,
                "Nome dello scenario: dà i nomi dei file cercati in una cartella (NOME_linea.dat) e i codici di gara "
                "degli script compilati; senza, lo dà il nome di una coppia di script (NOME_linea.txt, NOME_TRENO-.txt) che lo contiene")
      ->capture_default_str()->check(nome)->type_name("NOME");
  // Uses the same name check as `--name`, since the number also goes into file names and race
  // codes.
  f->add_option("--train-number", o.train_number,
                "Numero del treno: nei nomi dei file cercati (NOME_NUMERO.dat, .sim) e nei codici di gara; senza, lo dà "
                "il nome dello script del treno (NOME_TRENO-.txt) che lo contiene")
      ->capture_default_str()->check(nome)->type_name("NUMERO");
  f->add_flag("--json", o.json, "Scrive le differenze in JSON, con ogni campo come è memorizzato");
  f->footer("Stato d'uscita: 0 se A e B sono uguali, 1 se differiscono, 2 per un errore d'uso o se A o B non si "
            "possono leggere o compilare");
}

}  // namespace ferrovello
