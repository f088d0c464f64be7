// The line script: preamble, general section, body of curves, gradients,
// mountains, speed boards and signboards.
#include "compiler/line_script.h"

#include "model/numbers.h"

namespace ferrovello {

namespace {

// Outcome of one general-section step: an item is in f.line_buffer to act on, the file ended, or a
// separator read failed, with that failure's Esito left in `e`.
enum class Lettura { item, fine, guasto };

// Reading step of the general section: one item, then up to ten separators
// skipped without end-of-file tests.
Lettura passo_generale(Form1& f, StatoCompilazione& s, Esito& e) {
  // The end is tested before and after the read, so the item whose read reaches the end of the
  // file is never acted on.
  if (fine_file(s.script)) return Lettura::fine;
  leggi_testo(s.script, f.line_buffer);
  if (fine_file(s.script)) return Lettura::fine;
  // Any item that contains a hyphen anywhere counts as a separator and is replaced by the next
  // item. After ten such reads the buffer is acted on even if it still holds one.
  for (int i = 0; i < 10 && contiene(f.line_buffer, "-"); ++i) {
    if ((e = testo(f, s, f.line_buffer)) != Esito::avanti) return Lettura::guasto;
  }
  // s.parola is taken only after the separators, so fault reports point at the keyword actually
  // dispatched.
  s.parola = s.script.item_start;
  return Lettura::item;
}

}  // namespace

// Each of up to three reads overwrites the buffer, and the reading stops at the first item without
// a hyphen. If all three have one, the third is still dispatched.
bool passo_corpo(Form1& f, StatoCompilazione& s) {
  for (int i = 0; i < 3; ++i) {
    if (fine_file(s.script)) return false;
    leggi_testo(s.script, f.line_buffer);
    s.parola = s.script.item_start;
    if (fine_file(s.script)) return false;
    if (!contiene(f.line_buffer, "-")) break;
  }
  return true;
}

namespace {

// The length is stored in the train record before the maximum is checked, so a rejected length
// still sits in value2.
Esito lunghezza(Form1& f, StatoCompilazione& s) {
  Esito e = Esito::avanti;
  int32_t l = 0;
  if ((e = numero(f, s, l)) != Esito::avanti) return e;
  f.items[kElementoTreno].value2 = l;
  if (l > kMaxRouteLength) {
    return errore_script(f, s, kErroreLunghezzaPercorso, s.script.item_start,
                         "la lunghezza del percorso " + std::to_string(l) + " m supera il massimo di " +
                             std::to_string(kMaxRouteLength) + " m: accorcia il percorso");
  }
  // A negative length is accepted, unless it leaves the route without cell
  // 1, where the run stamps its codes.
  if (!f.dimensiona_percorso(l)) {
    return fallisci(f, s, "la lunghezza del percorso " + std::to_string(l) + " è negativa");
  }
  return Esito::avanti;
}

// Besides the record's three fields, the declaration and the place of its keyword are kept, so
// controlla_progressive can name this line if start or offset is not a multiple of 50.
Esito progressiva(Form1& f, StatoCompilazione& s, ItemRecord& r, ProgressivaLetta& letta) {
  Esito e = Esito::avanti;
  if ((e = numeri(f, s, r.value1, r.value2, r.position)) != Esito::avanti) return e;
  letta = {true, r.value1, r.value2, luogo(s, s.parola)};
  return Esito::avanti;
}

Esito ripetizione(Form1& f, StatoCompilazione& s) {
  Esito e = Esito::avanti;
  ItemRecord& r = f.items[kElementoCorsa];
  size_t da = 0;
  if ((e = numero(f, s, r.value1)) != Esito::avanti) return e;
  // The start offset of the first number is saved here, because reading the second number moves
  // item_start.
  da = s.script.item_start;
  if ((e = numero(f, s, r.value2)) != Esito::avanti) return e;
  // With C++ remainder semantics a negative multiple such as -100 passes, while -30 fails.
  if (r.value1 % 50 != 0) {
    return errore_script(f, s, kErroreRipetizioneDa, da,
                         "l'inizio della ripetizione dei segnali (" + std::to_string(r.value1) +
                             " m) non è multiplo di 50: usa un multiplo di 50");
  }
  if (r.value2 % 50 != 0) {
    return errore_script(f, s, kErroreRipetizioneA, s.script.item_start,
                         "la fine della ripetizione dei segnali (" + std::to_string(r.value2) +
                             " m) non è multiplo di 50: usa un multiplo di 50");
  }
  // The code is chosen from the keyword item still in the buffer. "4" is tested first, so a
  // keyword containing both digits gets 4.
  if (contiene(f.line_buffer, "4")) {
    r.position = 4;
  } else if (contiene(f.line_buffer, "9")) {
    r.position = 9;
  } else {
    return errore_script(f, s, kErroreRipetizioneCodici, s.parola,
                         std::string("la parola chiave della ripetizione dei segnali non contiene né 4 né 9: scrivi \"") +
                             parola_script(ParolaId::ripetizione).scrittura + "\" o \"" +
                             parola_script(ParolaId::ripetizione).anche[0] + "\"");
  }
  // An end of 0 clears the code, whichever digit was found.
  if (r.value2 == 0) r.position = 0;
  return Esito::avanti;
}

Esito senza_percorso(Form1& f, StatoCompilazione& s) {
  return errore_script(f, s, kErroreGuasto, s.fine_generale,
                       std::string("la sezione [generale] non dà la \"") + parola_script(ParolaId::lunghezza).scrittura +
                           "\": aggiungila");
}

// Only a non-separator item with both brackets ends the general section; a bracket alone does not.
bool fine_sezione(const std::string& item) {
  return !item.empty() && item[0] != '-' && contiene(item, "[") && contiene(item, "]");
}

Esito progressiva_tre(Form1& f, StatoCompilazione& s) {
  return progressiva(f, s, f.items[kElementoProgressivaTre], s.progressive[0]);
}
Esito progressiva_due(Form1& f, StatoCompilazione& s) {
  return progressiva(f, s, f.items[kElementoProgressivaDue], s.progressive[1]);
}
Esito progressiva_uno(Form1& f, StatoCompilazione& s) {
  return progressiva(f, s, f.items[kElementoProgressivaUno], s.progressive[2]);
}
Esito sfondo_uno(Form1& f, StatoCompilazione& s) { return numero(f, s, f.items[kElementoScenario].value1); }
Esito sfondo_due(Form1& f, StatoCompilazione& s) { return numero(f, s, f.items[kElementoScenario].position); }
Esito sfondo_tre(Form1& f, StatoCompilazione& s) { return numero(f, s, f.items[kElementoScenario].value2); }

// The sum is formed in 64 bits, so no int32 gradient overflows before lo8 narrows it to the cell
// byte.
uint8_t byte_pendenza(int32_t g) { return lo8(static_cast<int64_t>(g) + 100); }

Esito pendenza(Form1& f, StatoCompilazione& s) {
  int32_t g = 0;
  // The cells up to the new position get the previous line's gradient, not this one. s.pendenza
  // changes only when the step goes on, so a rejected line leaves the carried gradient as it was.
  const Esito e = voce_di_riempimento(f, s, s.indice_pendenza, &RouteCell::byte5, byte_pendenza(s.pendenza), g);
  if (e == Esito::avanti) s.pendenza = g;
  return e;
}

Esito curva(Form1& f, StatoCompilazione& s) {
  Esito e = Esito::avanti;
  // The keyword is copied for posa_curva and for the fault text.
  const std::string parola = f.line_buffer;
  int32_t inizio = 0;
  int32_t lunghezza = 0;
  if ((e = numeri(f, s, inizio, lunghezza)) != Esito::avanti) return e;
  if ((e = controlla_posizione(f, s, inizio, 100)) != Esito::avanti) return e;
  if (!f.posa_curva(s, inizio, lunghezza, parola)) {
    // A keyword with a class digit can fail only by running the track past kMaxTrackPoint, so the
    // message is chosen by the presence of a digit.
    const bool classe = parola.find_first_of("123456") != std::string::npos;
    return errore_script(f, s, kErroreCurva, s.parola,
                         classe ? "la curva porta il tracciato oltre il punto " + std::to_string(kMaxTrackPoint) +
                                      ": accorciala o accorcia il percorso"
                                : "la curva \"" + parola +
                                      "\" non ha una cifra di classe da 1 a 6: scrivi per esempio \"" +
                                      parola_script(ParolaId::curva).scrittura + "\"");
  }
  return Esito::avanti;
}

Esito montagna(Form1& f, StatoCompilazione& s) {
  Esito e = Esito::avanti;
  int32_t inizio = 0;
  int32_t fine = 0;
  int32_t tipo = 0;
  if ((e = numeri(f, s, inizio, fine, tipo)) != Esito::avanti) return e;
  if ((e = controlla_posizione(f, s, inizio, 100)) != Esito::avanti) return e;
  // Without a route, a mountain whose cells from inizio/50 to fine/50 - 1 include an index of 0 or
  // more reports the missing length.
  if (f.route_cells.empty() && indice(inizio / 50.0) <= indice(fine / 50.0 - 1) && indice(fine / 50.0 - 1) >= 0) {
    return senza_percorso(f, s);
  }
  // One mountain slot is never filled by a script line, so at most kMountainSlots - 1 lines are
  // accepted.
  if (f.mountain_count >= kMountainSlots - 1) {
    return fallisci(f, s, std::string("troppe righe \"") + parola_script(ParolaId::montagna).scrittura +
                                "\": al massimo " + std::to_string(kMountainSlots - 1));
  }
  f.memo_montagna(inizio, fine, tipo);
  // memo_montagna reports a start too far from the previous mountain's end only through
  // error_code.
  if (f.error_code == kErroreGuasto) return fallisci(f, s, "l'inizio della montagna dista troppo dalla fine della precedente");
  return Esito::avanti;
}

Esito indicatori(Form1& f, StatoCompilazione& s) {
  Esito e = Esito::avanti;
  int32_t v[9] = {};
  for (int32_t& x : v) {
    if ((e = numero(f, s, x)) != Esito::avanti) return e;
  }
  if ((e = controlla_posizione(f, s, v[0], 100)) != Esito::avanti) return e;
  // The nine fields go through in order, the first being the position. The member signals a speed
  // too wide with error 25, and a taken cell with one of the placing codes.
  f.memo_indicatori_v_max(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  if (f.error_code == kErroreGuasto) return fallisci(f, s, "una velocità del cartello non sta in un campo a 16 bit");
  if (errore_di_posa(f)) {
    return errore_script(f, s, f.error_code, s.parola, v[0],
                         "l'indicatore di velocità massima non trova posto: " +
                             cella_occupata(f, indice(v[0] / 50.0 + 1)) + "; spostalo in una cella libera");
  }
  return Esito::avanti;
}

Esito cartello(Form1& f, StatoCompilazione& s) {
  Esito e = Esito::avanti;
  int32_t p = 0;
  // The text overwrites f.line_buffer; voce_script holds its own copy of the keyword.
  if ((e = numero(f, s, p)) != Esito::avanti || (e = testo(f, s, f.line_buffer)) != Esito::avanti) return e;
  if ((e = controlla_posizione(f, s, p, 100)) != Esito::avanti) return e;
  // Cell n covers (n - 1) * 50 m, so a signboard at 120 m goes in cell 3.
  RouteCell* c = f.cella(indice(p / 50.0 + 1));
  if (c == nullptr) return Esito::avanti;  // before the start of the route
  if (!f.cella_libera(indice(p / 50.0 + 1))) {
    return errore_script(f, s, kErroreCartello, s.parola, p,
                         "il cartello indicatore non trova posto: " + cella_occupata(f, indice(p / 50.0 + 1)) +
                             "; spostalo in una cella libera");
  }
  // Text slots are handed out downward from kElementoPrimoCartello, and station steps take from
  // the same counter, so reaching 0 means none is left.
  if (s.prossimo_cartello <= 0) {
    return errore_script(f, s, kErroreElementiPieni, s.parola, p,
                         "non restano posti per i testi dei cartelli indicatori: al massimo 80, stazioni "
                         "comprese; togli qualche cartello");
  }
  c->kind = kCartello;
  c->value1 = lo16(s.prossimo_cartello);
  f.items[static_cast<size_t>(s.prossimo_cartello)].text = f.line_buffer;
  --s.prossimo_cartello;
  return Esito::avanti;
}

// The step of each keyword of the line script, by its row in the table of
// the language.
constexpr LettoreParola kLettoriLinea[] = {
    lunghezza, progressiva_tre, progressiva_due, progressiva_uno, sfondo_uno, sfondo_due, sfondo_tre, ripetizione,
    pendenza,  curva,           montagna,        indicatori,      cartello,
};
// Only the count is checked; the order must still match the rows of ParolaId from lunghezza to
// cartello.
static_assert(std::size(kLettoriLinea) == static_cast<size_t>(ParolaId::cartello) + 1);

}  // namespace

Esito leggi_script_linea(Form1& f, StatoCompilazione& s, const std::string& percorso) {
  s.percorso = percorso;
  s.etichetta = f.line_label.empty() ? percorso : f.line_label;
  if (!f.platform.exists(percorso)) {
    // A missing file is reported without a place in the script and ends the compilation even when
    // reading past faults.
    f.diagnostica({kErroreScriptLinea, false, 0, s.etichetta, "lo script della linea non esiste"});
    return Esito::termina;
  }
  std::string perche;
  if (!f.platform.read_file(percorso, s.script.bytes, perche)) {
    return fallisci(f, s, "impossibile leggere il file: " + perche);
  }
  // Items before the one containing kSezioneGenerale, compared case-insensitively, are skipped
  // unread.
  for (;;) {
    if (fine_file(s.script)) {
      return errore_script(f, s, kErroreGenerale, s.script.pos,
                           "manca la sezione \"[generale]\": scrivila prima della lunghezza del percorso");
    }
    leggi_testo(s.script, f.line_buffer);
    if (fine_file(s.script)) {
      return errore_script(f, s, kErroreGenerale, s.script.item_start,
                           "manca la sezione \"[generale]\" prima dell'ultima voce del file: scrivila prima "
                           "della lunghezza del percorso");
    }
    if (contiene_ci(f.line_buffer, kSezioneGenerale)) break;
  }

  Esito e = Esito::avanti;
  for (;;) {
    Lettura l = Lettura::item;
    e = leggi_passo(f, s, [&] {
      Esito letto = Esito::avanti;
      l = passo_generale(f, s, letto);
      return l == Lettura::item ? voce_script(f, s, Sezione::generale, ParolaId::lunghezza, kLettoriLinea) : letto;
    });
    // An undone step is checked first, since its `l` no longer describes the reading position.
    if (e == Esito::riprendi) continue;
    if (l == Lettura::guasto) return e;
    if (l == Lettura::fine) break;
    if (e == Esito::termina) return e;
    // The item that closes the section is consumed here, so the body's first step starts after it.
    if (fine_sezione(f.line_buffer)) break;
  }
  // A general section without the route length leaves no route; the
  // reading fails where the route is first used: the start of the track
  // line, a mountain section, or at the latest the gradient end fill.
  s.fine_generale = s.parola;

  f.progressive_ordina();
  f.mountain_count = 0;
  // The track line needs the route's cells, so a missing length is reported before it is started.
  if (f.write_line_file != 0) {
    if (f.route_cells.empty()) return senza_percorso(f, s);
    f.inizia_tracciato(s);
  }

  for (bool letto = true; letto;) {
    e = leggi_passo(f, s, [&] {
      letto = passo_corpo(f, s);
      return letto ? voce_script(f, s, Sezione::linea, ParolaId::lunghezza, kLettoriLinea) : Esito::avanti;
    });
    if (e == Esito::termina) return e;
    // A position past the route ends the body with the rest of the script unread. The end fills
    // below still run.
    if (e == Esito::fine_script) break;
  }

  // The script is deleted before the final checks, so it is gone even if the route turns out to be
  // missing.
  elimina_script(f, percorso);
  if (f.route_cells.empty()) return senza_percorso(f, s);
  // The last gradient carried fills the remaining cells up to last_cell - 2, and riempi writes at
  // least one of them.
  riempi(f, s.indice_pendenza, static_cast<int64_t>(f.last_cell) - 2, &RouteCell::byte5, byte_pendenza(s.pendenza));
  if (f.write_line_file != 0) f.chiudi_tracciato(s);
  return Esito::avanti;
}

}  // namespace ferrovello
