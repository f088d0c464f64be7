/*
 * Runs the `check` command: it prepares the scripts, optionally runs the full check, then compiles
 * them and prints a one-line Italian summary. The summary is built in two layers. The first
 * overload counts the route cells by kind and takes the route length from the train element. The
 * second overload appends per-keyword line counts and the counts of warnings and notes.
 * esegui_check ends with status 1 when preparation fails, and otherwise returns what the full
 * check or the compilation returns.
 */
#include "tools/check/check_command.h"

#include "compiler/script_language.h"
#include "model/cell_kinds.h"
#include "tools/check/full_check.h"
#include "tools/text/standard_output.h"

namespace ferrovello {

namespace {

// "1 stazione", "2 stazioni": a count with its noun in the right number.
std::string quanti(int64_t n, const char* uno, const char* molti) {
  // Only a count of exactly 1 takes the singular, so 0 reads as plural: quanti(0, "errore",
  // "errori") gives "0 errori".
  return std::to_string(n) + " " + (n == 1 ? uno : molti);
}

}  // namespace

std::string riepilogo(const Form1& f, size_t errori_controllo) {
  int segnali = 0;
  int indicatori = 0;
  int cartelli = 0;
  int rallentamenti = 0;
  // Each comparison adds 1 when it is true and 0 otherwise, so every cell adds to at most one of
  // the four counters.
  for (const RouteCell& c : f.route_cells) {
    segnali += c.kind == kSegnale;
    indicatori += c.kind == kIndicatoreVMax;
    cartelli += c.kind == kCartello;
    rallentamenti += c.kind == kInizioRallentamento;
  }
  // No errors gives "Nessun errore"; 3 errors give "3 errori del controllo".
  const std::string esito = errori_controllo == 0
                                ? std::string("Nessun errore")
                                : quanti(static_cast<int64_t>(errori_controllo), "errore", "errori") + " del controllo";
  // The route length in metres is the second value of the train element in the form's item table.
  return esito + ": percorso di " + std::to_string(f.items[kElementoTreno].value2) + " m, " +
         quanti(static_cast<int64_t>(f.route_cells.size()), "cella", "celle") + ", " +
         quanti(f.station_count, "stazione", "stazioni") + ", " + quanti(segnali, "segnale", "segnali") + ", " +
         quanti(indicatori, "indicatore di velocità", "indicatori di velocità") + ", " +
         quanti(cartelli, "cartello indicatore", "cartelli indicatori") + ", " +
         quanti(rallentamenti, "rallentamento", "rallentamenti");
}

std::string riepilogo(const Form1& f, const std::map<std::string, int>& righe, const std::vector<Avviso>& avvisi,
                      const Omessi& omessi) {
  // The lines counted under the kind the table gives each keyword.
  auto n = [&](ParolaId id, const char* uno, const char* molti) {
    // Lines are looked up by the keyword's counting name; a keyword with no counted lines shows as
    // 0 rather than being left out.
    const auto it = righe.find(parola_script(id).conteggio);
    return ", " + quanti(it == righe.end() ? 0 : it->second, uno, molti);
  };
  // Notes are named only when there is at least one, while warnings are always named, even at 0;
  // errors feed the first overload's verdict.
  const size_t note = conta(avvisi, omessi, Gravita::nota);
  return riepilogo(f, conta(avvisi, omessi, Gravita::errore)) + n(ParolaId::pendenza, "pendenza", "pendenze") +
         n(ParolaId::curva, "curva", "curve") + n(ParolaId::montagna, "montagna", "montagne") +
         n(ParolaId::progressiva_uno, "progressiva", "progressive") +
         n(ParolaId::velocita, "voce di velocità", "voci di velocità") +
         n(ParolaId::aderenza, "voce di aderenza", "voci di aderenza") +
         n(ParolaId::abbattimento, "punto di abbattimento", "punti di abbattimento") + ", " +
         quanti(static_cast<int64_t>(conta(avvisi, omessi, Gravita::avviso)), "avviso", "avvisi") +
         (note == 0 ? "" : ", " + quanti(static_cast<int64_t>(note), "nota", "note"));
}

int esegui_check(const CompileOptions& o, Platform& base) {
  ScriptPreparati p;
  // A preparation failure ends the command with status 1 before anything is compiled or checked.
  if (!prepara_script(o, base, p)) return 1;
  if (o.all) {
    const int stato = controllo_completo(o, base, p);
    if (stato >= 0) return stato;  // faults listed; otherwise the check as without --all
  }
  // The callback runs on the compiled form and prints the summary with the counts gathered during
  // preparation; the command's status is what compila_preparati returns.
  return compila_preparati(o, base, true, p, [&](Form1& form) {
    stampa(base, riepilogo(form, p.controllo.righe, p.avvisi, p.omessi) + "\n");
    return 0;
  });
}

}  // namespace ferrovello
