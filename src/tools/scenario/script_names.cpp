/*
 * Reads scenario names back from script file names: it strips the folder, takes NOME from
 * NOME_linea.txt and cuts NOME_TRENO-.txt at its underscores. nomi_dai_file matches a train cut to
 * the line script's name, and completa_nomi writes those names into the caller's strings only when
 * they pass the checks.
 */
#include "tools/scenario/script_names.h"

#include "app/package_payload.h"

namespace ferrovello {

namespace {

bool finisce_con(std::string_view t, std::string_view s) {
  return t.size() >= s.size() && t.substr(t.size() - s.size()) == s;
}

}  // namespace

std::string_view nome_del_file(std::string_view percorso) {
  const size_t barra = percorso.find_last_of("/\\");
  return barra == std::string_view::npos ? percorso : percorso.substr(barra + 1);
}

std::string scenario_della_linea(std::string_view percorso) {
  const std::string_view nome = nome_del_file(percorso);
  // A name that is just the suffix, "_linea.txt", gives no scenario.
  if (!finisce_con(nome, kSuffissoLinea) || nome.size() == kSuffissoLinea.size()) return {};
  return std::string(nome.substr(0, nome.size() - kSuffissoLinea.size()));
}

std::vector<NomiScenario> divisioni_del_treno(std::string_view percorso) {
  std::vector<NomiScenario> r;
  const std::string_view nome = nome_del_file(percorso);
  if (!finisce_con(nome, kSuffissoTreno)) return r;
  const std::string_view corpo = nome.substr(0, nome.size() - kSuffissoTreno.size());
  // Walks the underscores from last to first; u > 0 keeps the name part non-empty. Example: body
  // "a_b_7" gives {"a_b","7"}, then {"a","b_7"}.
  for (size_t u = corpo.rfind('_'); u != std::string_view::npos && u > 0; u = corpo.rfind('_', u - 1)) {
    // An underscore ending the body leaves no train number, so it gives no cut.
    if (u + 1 < corpo.size()) r.push_back({std::string(corpo.substr(0, u)), std::string(corpo.substr(u + 1))});
  }
  return r;
}

NomiScenario nomi_dai_file(std::string_view linea, std::string_view treno) {
  NomiScenario n;
  n.name = scenario_della_linea(linea);
  const std::vector<NomiScenario> tagli = divisioni_del_treno(treno);
  if (tagli.empty()) return n;
  const NomiScenario* scelto = &tagli.front();
  for (const NomiScenario& t : tagli) {
    // Each cut has a different name part, so at most one cut matches the line script's name.
    if (t.name == n.name) scelto = &t;
  }
  if (n.name.empty()) n.name = scelto->name;
  n.train_number = scelto->train_number;
  return n;
}

void completa_nomi(std::string_view linea, std::string_view treno, bool prendi_nome, bool prendi_numero,
                   std::string& name, std::string& train_number) {
  const NomiScenario n = nomi_dai_file(linea, treno);
  const std::string nuovo_nome = prendi_nome && !n.name.empty() && nome_non_valido(n.name).empty() ? n.name : name;
  const std::string nuovo_numero =
      prendi_numero && !n.train_number.empty() && nome_non_valido(n.train_number).empty() ? n.train_number : train_number;
  // If the new pair conflicts, neither name nor train_number changes.
  if (!nomi_in_conflitto(nuovo_nome, nuovo_numero).empty()) return;
  name = nuovo_nome;
  train_number = nuovo_numero;
}

}  // namespace ferrovello
