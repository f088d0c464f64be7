#include "tools/scenario/memory_compile.h"

#include <string>
#include <utility>

#include "model/fault_numbers.h"
#include "tools/scenario/read_faults.h"

namespace ferrovello {

CompilazioneInMemoria compila_in_memoria(const CompileOptions& o, const ScriptPreparati& p, Platform& base) {
  CompilazioneInMemoria r;
  r.piattaforma = std::make_unique<ScriptOverlay>(base, true);
  // Every report of the run comes back below as a value.
  r.piattaforma->mostra = [](const std::string&) {};
  r.form = std::make_unique<Form1>(*r.piattaforma);
  Form1& form = *r.form;
  prepara_form(form, *r.piattaforma, o, p);
  form.write_despite_faults = o.force;

  int32_t timbro = 0;
  r.fine = form.protetta([&] {
    timbro = form.costruisci_percorso(o.no_line_file ? 0 : 1);
    if (timbro != 0) form.errore(std::to_string(timbro));
  });
  if (r.fine && !r.fine->guasto.empty()) form.diagnostica({kErroreGuasto, false, 0, {}, r.fine->guasto});
  spiega_guasti_di_lettura(form.diagnoses, p);
  r.rilievi = form.diagnoses;
  r.rilievi_omessi = form.diagnoses_omesse;
  // A fault recorded without a description is reported as its number alone,
  // as the installer's report does.
  if (r.rilievi.empty() && form.error_code != 0) {
    r.rilievi.push_back({form.error_code, form.error_position_recorded, form.error_position, {}, {}});
  }
  if (timbro != 0) r.rilievi.push_back({timbro, false, 0, {}, {}});
  return r;
}

}  // namespace ferrovello
