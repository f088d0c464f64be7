#include "tools/serve/live_build.h"

#include <nlohmann/json.hpp>

#include "tools/scenario/memory_compile.h"
#include "tools/scenario/script_overlay.h"
#include "tools/page/view_data.h"
#include "tools/page/view_page.h"

namespace ferrovello {

namespace {

std::string nome_breve(const std::string& percorso) {
  const size_t barra = percorso.find_last_of("/\\");
  return barra == std::string::npos ? percorso : percorso.substr(barra + 1);
}

std::string pagina_di(const DatiVista& d) { return pagina_vista(d.nome + " · treno " + d.treno, json_vista(d)); }

const VoceElenco* primo_errore(const DatiVista& d) {
  for (const VoceElenco& v : d.elenco) {
    if (v.tipo == "errore") return &v;
  }
  return nullptr;
}

// The banner of a build with faults: the first fault, its script line and
// how many there are.
void banner_errori(const DatiVista& d, nlohmann::json& s) {
  const VoceElenco* v = primo_errore(d);
  size_t errori = 0;
  for (const VoceElenco& w : d.elenco) errori += w.tipo == "errore" ? 1 : 0;
  s["stato"] = "errori";
  s["errori"] = errori;
  if (v == nullptr) {
    s["titolo"] = "La compilazione non è riuscita";
    s["testo"] = std::string();
    return;
  }
  std::string titolo = "Errore n. " + std::to_string(v->numero);
  if (!v->file.empty()) {
    titolo += " · " + nome_breve(v->file);
    if (v->riga > 0) titolo += ", riga " + std::to_string(v->riga);
  }
  s["titolo"] = titolo;
  s["testo"] = v->testo;
  s["riga_script"] = v->riga_script;
}

// The page's data of the scripts compiled in memory, as `view` makes them;
// a run that ended early is a build with faults and nothing drawn. False
// when a script cannot be read (said on `muta`).
bool costruisci_dati(const CompileOptions& o, Platform& muta, DatiVista& d, int& esito) {
  CompileOptions c = o;
  c.force = true;  // the data are made after a fault too: its list says what to mend
  c.avvisi = true;
  ScriptPreparati p;
  if (!prepara_script(c, muta, p)) return false;
  const CompilazioneInMemoria r = compila_in_memoria(c, p, muta);
  if (r.finita_prima()) {
    d = DatiVista{};
    d.nome = o.name;
    d.treno = o.train_number;
    d.elenco = voci_diagnosi(r.rilievi, o.line, p.linea.bytes, o.train, p.treno.bytes);
    esito = r.fine->stato == 0 ? 1 : r.fine->stato;
    return true;
  }
  dati_compilati(*r.form, r.rilievi, o, p, d);
  // An error of the check fails the build as a fault does.
  esito = !r.rilievi.empty() || conta(p.avvisi, p.omessi, Gravita::errore) > 0 ? 1 : 0;
  return true;
}

// A page the same as the one served (a save that changed nothing the page
// shows) is not sent again: the open pages stay as they are.
void nuova_pagina(Costruzione& c, std::string pagina) {
  if (pagina == c.pagina) return;
  c.pagina = std::move(pagina);
  ++c.versione_pagina;
}

}  // namespace

void ricostruisci(const CompileOptions& o, Platform& base, Costruzione& c) {
  // A script's reading fault is kept for the page, not printed at every save.
  std::vector<std::string> messaggi;
  ScriptOverlay muta(base, true);
  muta.mostra = [&](const std::string& testo) { messaggi.push_back(testo); };

  nlohmann::json s;
  ++c.versione;
  std::string mancante;
  for (const std::string* nome : {&o.line, &o.train}) {
    if (mancante.empty() && !base.exists(*nome)) mancante = *nome;
  }
  DatiVista d;
  int esito = 0;
  if (!mancante.empty()) {
    // An editor between deleting a file and writing it anew, or a file
    // moved away: the page stays as it was until the file is back.
    s["stato"] = "manca";
    s["titolo"] = "Il file " + nome_breve(mancante) + " non c’è più";
    s["testo"] = "La pagina si aggiorna quando il file torna al suo posto (" + mancante + ").";
  } else if (!costruisci_dati(o, muta, d, esito)) {
    s["stato"] = "illeggibile";
    s["titolo"] = "Uno script non si può leggere";
    s["testo"] = messaggi.empty() ? std::string() : messaggi.front();
  } else if (esito == 0 && primo_errore(d) == nullptr) {
    s["stato"] = "ok";
    c.buono = d;
    c.con_buono = true;
    nuova_pagina(c, pagina_di(d));
  } else {
    banner_errori(d, s);
    // The last good route under the new list; before any good build, what
    // this one built, as `view` shows it.
    if (c.con_buono) {
      DatiVista sotto = c.buono;
      sotto.elenco = std::move(d.elenco);
      nuova_pagina(c, pagina_di(sotto));
    } else {
      nuova_pagina(c, pagina_di(d));
    }
  }
  if (c.pagina.empty()) {
    // Nothing built yet: an empty route, so that the page has something to
    // stand on under the banner.
    DatiVista vuota;
    vuota.nome = o.name;
    vuota.treno = o.train_number;
    c.pagina = pagina_di(vuota);
    ++c.versione_pagina;
  }
  s["versione"] = c.versione;
  s["pagina"] = c.versione_pagina;
  s["buono"] = c.con_buono;
  c.stato = s.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ferrovello
