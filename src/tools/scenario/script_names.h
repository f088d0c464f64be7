// The names the installer gives an author's scripts, NOME_linea.txt and
// NOME_TRENO-.txt, read back: the scenario's name and the train's number
// that a pair of script files carries, and the splits of a train script's
// name by which the language server finds its line script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ferrovello {

inline constexpr std::string_view kSuffissoLinea = "_linea.txt";
inline constexpr std::string_view kSuffissoTreno = "-.txt";

// The file's name without its folder ("/" or "\").
std::string_view nome_del_file(std::string_view percorso);

// NOME from a line script's file name NOME_linea.txt; empty for any other.
std::string scenario_della_linea(std::string_view percorso);

// A train script's file name NOME_TRENO-.txt cut at each "_" that leaves
// both parts non-empty, from the last "_" to the first: the scenario's
// name and the train's number each cut gives. None for any other name.
struct NomiScenario {
  std::string name;
  std::string train_number;
  bool operator==(const NomiScenario&) const = default;
};
std::vector<NomiScenario> divisioni_del_treno(std::string_view percorso);

// The names a pair of script files gives, each empty where the files give
// none: the scenario's from the line script's name (else from the train
// script's), the train's from the train script's name, cut where it
// starts with the line's scenario (else at its last "_"). Standard input
// ("-") gives no name.
NomiScenario nomi_dai_file(std::string_view linea, std::string_view treno);

// Fills in what the command line left out from the files' names: `name`
// when `prendi_nome`, `train_number` when `prendi_numero`, each only with a
// name that --name and --train-number would take and that gives the
// installer's files names of their own.
void completa_nomi(std::string_view linea, std::string_view treno, bool prendi_nome, bool prendi_numero,
                   std::string& name, std::string& train_number);

}  // namespace ferrovello
