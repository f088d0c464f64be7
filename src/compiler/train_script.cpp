// The train script: train data, speed limits, adhesion, clock, signals, slow
// orders, marked points and stations.
#include "compiler/train_script.h"

#include "compiler/line_script.h"
#include "model/numbers.h"

namespace ferrovello {

namespace {

Esito campo(Form1& f, StatoCompilazione& s, Larghezza w, int32_t& v) {
  return numero(f, s, w, v);
}

// Stores the value cast to T only when the read succeeds, so a failed or faulty field leaves the
// record's word as it was.
template <typename T>
Esito campo16(Form1& f, StatoCompilazione& s, T& destinazione) {
  int32_t v = 0;
  const Esito e = campo(f, s, Larghezza::bit16, v);
  if (e == Esito::avanti) destinazione = static_cast<T>(v);
  return e;
}

Esito massa_frenata(Form1& f, StatoCompilazione& s) { return campo(f, s, Larghezza::bit32, f.items[kElementoTreno].value1); }
Esito vetture(Form1& f, StatoCompilazione& s) { return campo(f, s, Larghezza::bit32, f.items[kElementoTreno].position); }
Esito sabbia(Form1& f, StatoCompilazione& s) { return campo16(f, s, f.items[kElementoCorsa].word1); }

// The three clock words are read in order and reading stops at the first result other than avanti,
// so earlier words stay stored and later ones untouched.
Esito orologio(Form1& f, StatoCompilazione& s) {
  Esito e = campo16(f, s, f.items[kElementoCorsa].word3);
  if (e == Esito::avanti) e = campo16(f, s, f.items[kElementoCorsa].word4);
  if (e == Esito::avanti) e = campo16(f, s, f.items[kElementoCorsa].word5);
  return e;
}

// The speed fill up to `fino`, with the carried speed in units of 5 km/h as
// an 8-bit value. The conversion is checked where a cell receives it, so a
// speed that does not fit fails at the fill after its line, reported at the
// line that gave it.
Esito riempi_velocita(Form1& f, StatoCompilazione& s, int64_t fino) {
  uint8_t unita = 0;
  // The check is made only while the fill still starts before last_cell, since past it no cell
  // takes the value. A speed of 120 km/h, for example, goes into the cells as 24.
  if (s.indice_velocita < f.last_cell && !arrotonda8(s.velocita / 5.0, unita)) {
    // The speeds a cell holds, in units of 5 km/h in one byte.
    const Intervallo tenuta = parola_script(ParolaId::velocita).campi[1].modello;
    const Esito e = errore_script(f, s, kErroreGuasto, s.parola_velocita,
                                  "la velocità " + std::to_string(s.velocita) + " km/h è fuori dal campo da " +
                                      std::to_string(tenuta.minimo) + " a " +
                                      std::to_string(tenuta.massimo));
    // Only riprendi goes on past the fault; any other result is handed back to the caller
    // unchanged.
    if (e != Esito::riprendi) return e;
    // Reading past faults, the line of that speed is passed over: the speed
    // before it is carried on, which its own line has filled with already.
    s.velocita = s.velocita_prima;
    s.parola_velocita = s.parola_velocita_prima;
    // If the earlier speed cannot be held either, the cells are filled with zero.
    if (!arrotonda8(s.velocita / 5.0, unita)) unita = 0;
  }
  riempi(f, s.indice_velocita, fino, &RouteCell::byte4, unita);
  return Esito::avanti;
}

Esito velocita(Form1& f, StatoCompilazione& s) {
  Esito e = Esito::avanti;
  int32_t p = 0;
  int32_t v = 0;
  if ((e = numeri(f, s, p, v)) != Esito::avanti) return e;
  if ((e = controlla_posizione(f, s, p, 100)) != Esito::avanti) return e;
  // One cell per 50 m, so a position of 1200 m gives cell 24.
  const int64_t t = indice(p / 50.0);
  // The cells up to this line's position take the speed in force before it; cell 0 fills nothing.
  if (t > 0 && (e = riempi_velocita(f, s, t)) != Esito::avanti) return e;
  // The speed and line being replaced are kept so that riempi_velocita can fall back to them if
  // the new speed turns out not to fit a cell.
  s.velocita_prima = s.velocita;
  s.parola_velocita_prima = s.parola_velocita;
  s.velocita = v;
  s.parola_velocita = s.parola;
  return Esito::avanti;
}

Esito aderenza(Form1& f, StatoCompilazione& s) {
  int32_t a = 0;
  // The carried adhesion, cut to 8 bits, is what the cells up to this line receive; the value just
  // read becomes the carried one only when the step goes on.
  const Esito e = voce_di_riempimento(f, s, s.indice_aderenza, &RouteCell::byte6, lo8(s.aderenza), a);
  if (e == Esito::avanti) s.aderenza = a;
  return e;
}

Esito segnale(Form1& f, StatoCompilazione& s) {
  Esito e = Esito::avanti;
  // All eleven fields are read before any check; v[0] is the position.
  int32_t v[11] = {};
  for (int32_t& x : v) {
    if ((e = numero(f, s, x)) != Esito::avanti) return e;
  }
  if ((e = controlla_posizione(f, s, v[0], 100)) != Esito::avanti) return e;
  f.memo_segnale(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
  // memo_segnale reports a refused cell through error_code rather than a result, so the code is
  // tested straight after the call.
  if (errore_di_posa(f)) {
    return errore_script(f, s, f.error_code, s.parola, v[0],
                         "il segnale non trova posto: " + cella_occupata(f, indice(v[0] / 50.0 + 1)) +
                             "; spostalo in una cella libera");
  }
  return Esito::avanti;
}

// Which cell refused a slow order, and why.
std::string frase_rallentamento(Form1& f, int32_t x, int32_t l) {
  // Chooses by the code memo_rallentamento left in error_code; `l` is the slow order's third
  // field, its length.
  switch (f.error_code) {
    case kErroreAvvisoRallentamento:
      // A slow order starting at 3000 m, for example, puts its warning board at 1800 m, and the
      // cell named is index(37).
      return "il cartello di avviso, 1200 m prima dell'inizio, non trova posto: " +
             cella_occupata(f, indice((x - 1200.0) / 50.0 + 1)) + "; sposta il rallentamento";
    case kErroreInizioRallentamento:
      return "il cartello di inizio non trova posto: " + cella_occupata(f, indice(x / 50.0 + 1)) +
             "; sposta il rallentamento";
    case kErroreFineRallentamento:
      return "il cartello di fine non trova posto: " +
             cella_occupata(f, indice((static_cast<double>(x) + l) / 50.0 + 1)) + "; cambia la lunghezza";
    default: {
      // Walks back from the warning cell h over at most three cells while they are free, stopping
      // at the first occupied one; with h = 36 it looks at 36, 35 and 34, and ends at 33 if all
      // are free.
      const int64_t h = indice((x - 1200.0) / 50.0);
      int64_t presa = h;
      while (presa > h - 3 && f.cella_libera(presa)) --presa;
      return "le quattro celle prima del cartello di avviso non sono libere: " + cella_occupata(f, presa) +
             "; sposta il rallentamento o togli le celle di avvicinamento";
    }
  }
}

Esito rallentamento(Form1& f, StatoCompilazione& s) {
  Esito e = Esito::avanti;
  int32_t v[6] = {};
  for (int32_t& x : v) {
    if ((e = numero(f, s, x)) != Esito::avanti) return e;
  }
  if ((e = controlla_posizione(f, s, v[0], 100)) != Esito::avanti) return e;
  f.memo_rallentamento(v[0], v[1], v[2], v[3], v[4], v[5]);
  // Here kErroreGuasto means the start or end did not fit 32 bits, which ends the run rather than
  // recording a fault.
  if (f.error_code == kErroreGuasto) return fallisci(f, s, "l'inizio o la fine del rallentamento è fuori dal campo dei numeri a 32 bit");
  if (errore_di_posa(f)) return errore_script(f, s, f.error_code, s.parola, v[0], frase_rallentamento(f, v[0], v[2]));
  return Esito::avanti;
}

Esito abbattimento(Form1& f, StatoCompilazione& s) {
  Esito e = Esito::avanti;
  int32_t p = 0;
  int32_t n = 0;
  if ((e = numeri(f, s, p, n)) != Esito::avanti) return e;
  if ((e = controlla_posizione(f, s, p, 100)) != Esito::avanti) return e;
  const int64_t j = indice(p / 50.0);
  RouteCell* c = f.cella(j);
  if (c == nullptr) return Esito::avanti;  // before the start of the route
  if (!f.cella_libera(j)) {
    return errore_script(f, s, kErroreAbbattimento, s.parola, p,
                         "il punto di abbattimento non trova posto: " + cella_occupata(f, j) +
                             "; spostalo in una cella libera");
  }
  // A count below 1 marks the cell as a point without a value.
  if (n >= 1) {
    c->kind = kAbbattimento;
    c->value1 = lo16(n);
  } else {
    c->kind = kAbbattimentoSenzaValore;
  }
  return Esito::avanti;
}

// The step of each keyword of the train script, by its row in the table of
// the language.
constexpr LettoreParola kLettoriTreno[] = {
    massa_frenata, vetture, velocita, aderenza, orologio, sabbia, segnale, rallentamento, abbattimento,
    memorizza_stazione,
};
// Steps are taken by row from massa onwards, so a new row of the train section needs its step
// here, in the same order.
static_assert(std::size(kLettoriTreno) == kParoleScript - static_cast<size_t>(ParolaId::massa));

}  // namespace

Esito leggi_script_treno(Form1& f, StatoCompilazione& s, const std::string& percorso) {
  s.percorso = percorso;
  // With no train label set, the path names the script in messages.
  s.etichetta = f.train_label.empty() ? percorso : f.train_label;
  s.script = ScriptItems{};
  s.script_letto = 1;
  std::string perche;
  if (!f.platform.read_file(percorso, s.script.bytes, perche)) {
    return fallisci(f, s, "impossibile leggere il file: " + perche);
  }
  bool generale = false;
  // Every item before the first one containing the general header, in any letter case, is passed
  // over; without it no keyword is read, yet the script is still deleted and the fills still run.
  while (!generale && !fine_file(s.script)) {
    leggi_testo(s.script, f.line_buffer);
    generale = contiene_ci(f.line_buffer, kSezioneGenerale);
  }
  if (generale) {
    for (bool letto = true; letto;) {
      const Esito e = leggi_passo(f, s, [&] {
        letto = passo_corpo(f, s);
        return letto ? voce_script(f, s, Sezione::treno, ParolaId::massa, kLettoriTreno) : Esito::avanti;
      });
      // A termina result returns at once, leaving the script undeleted and the cells unfilled.
      if (e == Esito::termina) return e;
      if (e == Esito::fine_script) break;
    }
  }
  elimina_script(f, percorso);
  // The carried speed and adhesion reach every cell up to two before last_cell, whatever the
  // script's last lines gave.
  const int64_t fine = static_cast<int64_t>(f.last_cell) - 2;
  // Only termina stops here; a fault on the last speed that reading goes past still lets the
  // adhesion fill run.
  if (riempi_velocita(f, s, fine) == Esito::termina) return Esito::termina;
  riempi(f, s.indice_aderenza, fine, &RouteCell::byte6, lo8(s.aderenza));
  return Esito::avanti;
}

}  // namespace ferrovello
