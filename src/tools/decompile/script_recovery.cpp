#include "tools/decompile/script_recovery.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <charconv>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <map>
#include <queue>
#include <set>
#include <utility>

#include "compiler/script_language.h"
#include "model/record_layout.h"
#include "output/encoding.h"
#include "tools/compiled/file_decoders.h"
#include "tools/scenario/memory_compile.h"
#include "tools/scenario/prepared_scripts.h"
#include "tools/scenario/read_faults.h"
#include "tools/scenario/script_check.h"
#include "tools/scenario/script_formatter.h"
#include "tools/text/cp1252.h"

namespace ferrovello {

namespace {

// Kinds of route cells that matter here.
constexpr uint8_t kSegnale = 1, kFineRall = 2, kInizioRall = 3, kAvvisoRall = 4, kAvvicinamento = 5,
                  kIndicatori = 6, kFermata = 10, kMarcatore = 11, kPunto = 12, kAbbattimentoVuoto = 13,
                  kCartello = 14;
constexpr int kPrimoCartello = 80;

// The lines of one script: notes for its preamble, then its body.
struct Script {
  std::vector<std::string> note;   // UTF-8
  std::vector<std::string> righe;  // Windows-1252

  void riga(const std::string& parola, std::initializer_list<int64_t> campi, const std::string* testo = nullptr) {
    std::string& r = righe.emplace_back(parola);
    char cifre[24];
    for (int64_t c : campi) {
      const std::to_chars_result fine = std::to_chars(cifre, cifre + sizeof cifre, c);
      r.append(",  ").append(cifre, fine.ptr);
    }
    if (testo != nullptr) r.append(",  ").append(*testo);
  }
  void intestazione(const char* h) { righe.emplace_back(h); }

  // The script as `format` lays it out: the lines of one keyword in a row
  // as one table. The lines are laid out here, from their known fields,
  // rather than read back by the formatter.
  std::string testo(const char* titolo, bool treno) const {
    std::string t;
    size_t misura = 0;
    for (const std::string& r : righe) misura += r.size() + 2;
    t.reserve(misura + misura / 2);
    std::string n;
    cp1252_da_utf8(titolo, n);
    t += n + "\r\n";
    for (const std::string& nota : note) {
      std::string c;
      cp1252_da_utf8("  " + nota, c);
      t += c + "\r\n";
    }
    t += "\r\n";
    std::map<std::string_view, Forma> forme;
    const Forma* forma = nullptr;  // that of the keyword of the line before
    std::string_view parola_forma;
    // The lines of the table being gathered are the first `in_tabella`;
    // the others keep their room for the next table.
    std::vector<CampiDiRiga> tabella;
    size_t in_tabella = 0;
    const std::string* gruppo = nullptr;
    auto chiudi = [&] {
      impagina_tabella_in(std::span<const CampiDiRiga>(tabella.data(), in_tabella), t, "\r\n");
      in_tabella = 0;
    };
    for (const std::string& r : righe) {
      const size_t virgola = r.find(',');
      if (virgola == std::string::npos) {
        chiudi();
        t.append(r).append("\r\n");
        continue;
      }
      const std::string_view parola = std::string_view(r).substr(0, virgola);
      // Lines of one keyword mostly follow one another.
      if (forma == nullptr || parola != parola_forma) {
        auto it = forme.find(parola);
        if (it == forme.end()) it = forme.emplace(parola, forma_di(parola, treno)).first;
        forma = &it->second;
        parola_forma = it->first;
      }
      const Forma& f = *forma;
      if (in_tabella > 0 && f.gruppo != *gruppo) chiudi();
      if (in_tabella == tabella.size()) tabella.emplace_back();
      CampiDiRiga& k = tabella[in_tabella];
      campi_di(r, virgola, f, k);
      // A line of fields apart by blanks alone (the clock) is not laid out.
      if (k.campi.size() != f.numeri.size()) {
        chiudi();
        t.append(r).append("\r\n");
        continue;
      }
      gruppo = &f.gruppo;
      ++in_tabella;
    }
    chiudi();
    return t;
  }

  // What a keyword's lines share in the layout: the keywords the compiler
  // matches in it (lines of the same ones in a row form a table), and which
  // of their fields are numbers.
  struct Forma {
    std::string gruppo;
    std::vector<bool> numeri;
  };

  static Forma forma_di(std::string_view parola, bool treno) {
    Forma f;
    const std::string item(parola);
    for (const ParolaScript& p : parole_script()) {
      if (p.sezione == (treno ? Sezione::linea : Sezione::treno) || !prende(p, item, true)) continue;
      f.gruppo.append(p.parola_a).push_back('\n');
      for (const CampoScript& c : p.campi) f.numeri.push_back(!c.testo);
    }
    return f;
  }

  // The fields of a line written as "parola,  a,  b": as many as the
  // keyword has, the last taking the rest of the line (a text may hold a
  // comma).
  static void campi_di(std::string_view r, size_t virgola, const Forma& f, CampiDiRiga& k) {
    k.parola = r.substr(0, virgola);
    k.campi.clear();
    k.numeri.clear();
    size_t da = virgola + 1;
    for (;;) {
      while (da < r.size() && r[da] == ' ') ++da;
      const size_t c = k.campi.size();
      const size_t fine = c + 1 == f.numeri.size() ? std::string_view::npos : r.find(',', da);
      k.campi.push_back(r.substr(da, fine == std::string_view::npos ? std::string_view::npos : fine - da));
      k.numeri.push_back(c >= f.numeri.size() || f.numeri[c]);
      if (fine == std::string_view::npos) break;
      da = fine + 1;
    }
  }
};

std::string scrittura(ParolaId id) { return parola_script(id).scrittura; }

int32_t ultima_cella(const ScenarioCompilato& s) { return static_cast<int32_t>(s.celle.size()) - 1; }

// Cell 1 carries the installer's stamps in value1 and value2, which no
// script writes.
RouteCell cella(const ScenarioCompilato& s, int32_t i) {
  RouteCell c = s.celle[static_cast<size_t>(i)];
  if (i == 1) c.value1 = c.value2 = 0;
  return c;
}

// --- general settings ---

struct Progressiva {
  int32_t inizio = 0, scostamento = 0, verso = 0;
  bool operator==(const Progressiva&) const = default;
};

// How the compiler orders the three systems it read ("tre", "due", "uno")
// into items 81, 82 and 83, and adjusts the falling ones.
std::array<Progressiva, 3> ordina(const Progressiva& t, const Progressiva& d, const Progressiva& u) {
  std::array<Progressiva, 3> r{};
  const int64_t ts = t.inizio, ds = d.inizio, us = u.inizio;
  if (ts + ds + us != 0) {
    if (ts > ds && ts > us) r = ds > us ? std::array{t, d, u} : std::array{t, u, d};
    else if (ds > ts && ds > us) r = ts > us ? std::array{d, t, u} : std::array{d, u, t};
    else if (us > ts && us > ds) r = ts > ds ? std::array{u, t, d} : std::array{u, d, t};
  } else if (u.scostamento > 0) {
    r = {u, d, t};
  } else if (d.scostamento > 0) {
    r = {d, t, u};
  } else if (t.scostamento > 0) {
    r = {t, d, u};
  }
  for (Progressiva& p : r) {
    if (p.verso == 1) p.scostamento = static_cast<int32_t>(static_cast<uint32_t>(p.scostamento) + 100u);
  }
  return r;
}

// Which keyword carried which system is lost: the first of the six
// assignments that the compiler orders back into the items.
void progressive(const ScenarioCompilato& s, Script& l) {
  std::array<Progressiva, 3> voluti{};
  for (int i = 0; i < 3; ++i) {
    const ItemRecord& r = s.elementi[static_cast<size_t>(81 + i)];
    voluti[static_cast<size_t>(i)] = {r.value1, r.value2, r.position};
  }
  std::array<Progressiva, 3> letti = voluti;
  for (Progressiva& p : letti) {
    if (p.verso == 1) p.scostamento = static_cast<int32_t>(static_cast<uint32_t>(p.scostamento) - 100u);
  }
  // The items of "uno", "due" and "tre", the compiler's own order first.
  static constexpr std::array<std::array<int, 3>, 6> kAssegnazioni{
      {{2, 1, 0}, {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}}};
  std::array<int, 3> scelto = kAssegnazioni[0];
  for (const auto& a : kAssegnazioni) {
    const auto& [u, d, t] = a;
    if (ordina(letti[static_cast<size_t>(t)], letti[static_cast<size_t>(d)], letti[static_cast<size_t>(u)]) ==
        voluti) {
      scelto = a;
      break;
    }
  }
  const ParolaId parole[3] = {ParolaId::progressiva_uno, ParolaId::progressiva_due, ParolaId::progressiva_tre};
  for (int i = 0; i < 3; ++i) {
    const Progressiva& p = letti[static_cast<size_t>(scelto[static_cast<size_t>(i)])];
    l.riga(scrittura(parole[i]), {p.inizio, p.scostamento, p.verso});
  }
}

void generale_linea(const ScenarioCompilato& s, Script& l) {
  l.intestazione(kSezioneGenerale);
  l.riga(scrittura(ParolaId::lunghezza), {s.elementi[84].value2});
  progressive(s, l);
  const ItemRecord& sf = s.elementi[85];
  l.riga(scrittura(ParolaId::sfondo_uno), {sf.value1});
  l.riga(scrittura(ParolaId::sfondo_due), {sf.position});
  l.riga(scrittura(ParolaId::sfondo_tre), {sf.value2});
  const ItemRecord& rip = s.elementi[86];
  l.riga(rip.position == 9 ? parola_script(ParolaId::ripetizione).anche[0] : scrittura(ParolaId::ripetizione),
         {rip.value1, rip.value2});
}

// --- the planar line ---

// The curves, metre by metre: each point is recomputed from the two before
// it with each of the thirteen curvatures, and the one that gives it bit for
// bit is the curvature of that metre.
// From metre c, the first metre of the line (x at p[m], y at p[n + m])
// that does not follow from the two before it with curvature k (straight:
// no curvature term at all), or that is not a real number; up to n - 2.
// The two points before it are carried in x0, y0, x1, y1.
size_t corsa(const LineValue* p, size_t n, size_t c, bool dritta, double k, double& x0, double& y0, double& x1,
             double& y1) {
  auto bit = [](double v) { return std::bit_cast<uint64_t>(v); };
  double a0 = x0, b0 = y0, a1 = x1, b1 = y1;
  for (; c + 2 < n; ++c) {
    if (p[c].tag != LineValue::kReale) break;
    const double xc = p[c].value, yc = p[n + c].value;
    const double dx = a1 - a0, dy = b1 - b0;
    double xs = a1 + dx, ys = b1 + dy;
    if (!dritta) {
      xs = xs + k * dy;
      ys = ys - k * dx;
    }
    if (bit(xs) != bit(xc) || bit(ys) != bit(yc)) break;
    a0 = a1;
    b0 = b1;
    a1 = xc;
    b1 = yc;
  }
  x0 = a0;
  y0 = b0;
  x1 = a1;
  y1 = b1;
  return c;
}

// As corsa, looking at one metre in kSalto and at every metre only in a
// stretch whose last metre does not follow: a curve shorter than that,
// inside a stretch, goes unseen. Decompile compiles its scripts back and
// compares the line file, and looks at every metre again where it differs.
constexpr size_t kSalto = 32;

size_t corsa_a_salti(const LineValue* p, size_t n, size_t c, bool dritta, double k, double& x0, double& y0,
                     double& x1, double& y1) {
  auto bit = [](double v) { return std::bit_cast<uint64_t>(v); };
  // Metre m follows from the two stored before it (the points corsa
  // carries are the stored ones).
  auto segue = [&](size_t m) {
    if (p[m].tag != LineValue::kReale) return false;
    const double a0 = p[m - 2].value, b0 = p[n + m - 2].value, a1 = p[m - 1].value, b1 = p[n + m - 1].value;
    const double dx = a1 - a0, dy = b1 - b0;
    double xs = a1 + dx, ys = b1 + dy;
    if (!dritta) {
      xs = xs + k * dy;
      ys = ys - k * dx;
    }
    return bit(xs) == bit(p[m].value) && bit(ys) == bit(p[n + m].value);
  };
  size_t d = c;
  while (d + kSalto + 2 < n && segue(d + kSalto - 1)) d += kSalto;
  if (d > c) {
    x0 = p[d - 2].value;
    y0 = p[n + d - 2].value;
    x1 = p[d - 1].value;
    y1 = p[n + d - 1].value;
  }
  return corsa(p, n, d, dritta, k, x0, y0, x1, y1);
}

bool curve(const ScenarioCompilato& s, Script& l, std::string& perche, bool a_salti) {
  if (s.linea.empty()) return true;
  const size_t n = s.linea.size() / 2;  // line_extent + 1
  const LineValue* const punti = s.linea.data();
  auto x = [&](size_t m) { return punti[m].value; };
  auto y = [&](size_t m) { return punti[n + m].value; };
  static constexpr double kClassi[6] = {0.0001, 0.0002, 0.0004, 0.001, 0.002, 0.003};
  auto uguali = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
  int corrente = 0;  // 0 straight, else ±class
  size_t inizio = 0;
  auto chiudi = [&](size_t fine) {
    if (corrente == 0) return;
    const std::string parola = std::string(parola_script(ParolaId::curva).parola_a) + (corrente < 0 ? "s" : "d") + std::to_string(std::abs(corrente));
    l.riga(parola, {static_cast<int64_t>(inizio) - 1, static_cast<int64_t>(fine - inizio)});
  };
  if (n < 4) return true;
  auto curvatura = [](int classe) { return classe < 0 ? -kClassi[-classe - 1] : kClassi[classe - 1]; };
  // The two points before the metre, carried from one metre to the next.
  double x0 = x(0), y0 = y(0), x1 = x(1), y1 = y(1);
  double k = 0.0;  // the curvature of `corrente`
  for (size_t c = 2; c + 2 < n;) {
    // The metres that continue the current curvature, in a tight loop.
    c = (a_salti ? corsa_a_salti : corsa)(punti, n, c, corrente == 0, k, x0, y0, x1, y1);
    if (c + 2 >= n) break;
    if (punti[c].tag != LineValue::kReale) {
      perche = "il punto del metro " + std::to_string(c) + " della linea non è un numero reale";
      return false;
    }
    const double xc = x(c), yc = y(c);
    const double dx = x1 - x0, dy = y1 - y0;
    // The classes are far apart (the smallest change of step is about 1e-4,
    // a rounding step about 1e-10): one curvature at most gives the point.
    const double xs = x1 + dx, ys = y1 + dy;
    auto da = [&](int classe) {
      if (classe == 0) return uguali(xs, xc) && uguali(ys, yc);
      const double kk = curvatura(classe);
      return uguali(xs + kk * dy, xc) && uguali(ys - kk * dx, yc);
    };
    int trovato = 99;
    for (int classe : {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6}) {
      if (classe != corrente && da(classe)) {
        trovato = classe;
        break;
      }
    }
    if (trovato == 99) {
      perche = "nessuna curva dà il punto del metro " + std::to_string(c) + " della linea";
      return false;
    }
    chiudi(c);
    corrente = trovato;
    k = corrente == 0 ? 0.0 : curvatura(corrente);
    inizio = c;
  }
  chiudi(n - 2);
  return true;
}

// --- stretches: gradients, speeds, adhesion ---

// A value per cell from cell 0, filled from one line to the next: a line
// at every change.
template <typename F>
void cambi(const ScenarioCompilato& s, uint8_t RouteCell::*campo, const std::string& parola, F valore, Script& sc) {
  const int32_t ultima = ultima_cella(s) - 3;
  uint8_t prima = 0;
  bool primo = true;
  for (int32_t i = 0; i <= ultima; ++i) {
    const uint8_t b = s.celle[static_cast<size_t>(i)].*campo;
    if (primo ? b != valore.iniziale : b != prima) sc.riga(parola, {int64_t{50} * i, valore(b)});
    prima = b;
    primo = false;
  }
  // The last line's fill ends three cells before the last: a cell beyond
  // holds a value only where a line stands on it (each line writes at
  // least its own cell, and the next one on from there).
  const int32_t a = ultima + 1, b = ultima + 2;
  if (a < 0 || b > ultima_cella(s)) return;
  const uint8_t va = s.celle[static_cast<size_t>(a)].*campo, vb = s.celle[static_cast<size_t>(b)].*campo;
  // No line may stand on the cell before the last: a second line on the
  // one before it fills it.
  if (va != 0 || vb != 0) sc.riga(parola, {int64_t{50} * a, valore(va)});
  if (vb != 0) sc.riga(parola, {int64_t{50} * a, valore(vb)});
}

struct Pendenza {
  uint8_t iniziale = 100;
  int64_t operator()(uint8_t b) const { return int64_t{b} - 100; }
};
struct Velocita {
  uint8_t iniziale = 0;
  int64_t operator()(uint8_t b) const { return int64_t{b} * 5; }
};
struct Aderenza {
  uint8_t iniziale = 0;
  int64_t operator()(uint8_t b) const { return b; }
};

// --- mountains ---

// Runs of one mountain type; markers where a marker stands in the 4th, 8th,
// … cell of the run. A line that starts within 150 m of the previous
// line's end would be made type 3: a line that lays nothing stands between.
void montagne(const ScenarioCompilato& s, Script& l) {
  const int32_t ultima = ultima_cella(s);
  int64_t fine_prima = INT64_MIN;
  bool spaziatore = false;
  // Markers that no section of their run can have written: a section of an
  // earlier line, whose type the later lines wrote over.
  std::vector<int32_t> orfani;
  Script corpo;
  // A section that starts in the last two cells, where no line may start
  // (its position plus 100 m leaves the route): its line starts two cells
  // before the last, first of all, and the lines after it write the cells
  // it took (lines of type 0 those that have none).
  Script coda;
  for (int32_t f = 0; f <= ultima;) {
    const uint8_t tipo = s.celle[static_cast<size_t>(f)].byte3;
    if (tipo == 0) {
      // A marker outside every mountain: a later line of type 0 wrote over
      // the type of its own.
      if (s.celle[static_cast<size_t>(f)].kind == kMarcatore) orfani.push_back(f);
      ++f;
      continue;
    }
    int32_t e = f;
    while (e + 1 <= ultima && s.celle[static_cast<size_t>(e + 1)].byte3 == tipo) ++e;
    // Sections of the run, each with markers in its 4th, 8th, … cell or
    // without: a marker out of step starts a section three cells before
    // it; an empty cell where a marker is due ends a section with markers.
    struct Tratto {
      int32_t a, b;
      int marcatori;  // 1 yes, 0 no, -1 not yet known
    };
    std::vector<Tratto> tratti{{f, e, -1}};
    for (int32_t c = f; c <= e; ++c) {
      Tratto& t = tratti.back();
      const uint8_t k = s.celle[static_cast<size_t>(c)].kind;
      const bool in_passo = (c - t.a) % 4 == 3;
      if (k == kMarcatore && (!in_passo || t.marcatori == 0)) {
        // Out of step with a section that has markers of its own, or too
        // near the run's start: an earlier line's.
        if (c - 3 <= t.a || t.marcatori == 1) {
          orfani.push_back(c);
          continue;
        }
        t.b = c - 4;
        tratti.push_back({c - 3, e, 1});
      } else if (in_passo && k == kMarcatore) {
        t.marcatori = 1;
      } else if (in_passo && k == 0) {
        if (t.marcatori == 1) {
          t.b = c - 1;
          tratti.push_back({c, e, -1});
        } else {
          t.marcatori = 0;
        }
      }
    }
    for (const Tratto& tr : tratti) {
      const int32_t a = tr.a, b = tr.b;
      const bool marcatori = tr.marcatori == 1;
      const int64_t inizio = int64_t{50} * a, fine = int64_t{50} * (b + 1);
      if (tipo != 3 && fine_prima != INT64_MIN && inizio - fine_prima <= 150) {
        corpo.riga(scrittura(ParolaId::montagna), {0, -1000000, 0});
        spaziatore = true;
      }
      int64_t t = tipo;
      if (marcatori) t = tipo + 10;
      else if (tipo > 10) t = int64_t{tipo} - 256;
      if (a > ultima - 2 && ultima >= 2) {
        // First of the lines, or after the markers' lines, which end with
        // one that lays nothing: never made type 3.
        const int32_t da = ultima - 2;
        coda.riga(scrittura(ParolaId::montagna), {int64_t{50} * da, fine, t});
        coda.riga(scrittura(ParolaId::montagna), {0, -1000000, 0});
        for (int32_t c = da; c < a;) {
          if (s.celle[static_cast<size_t>(c)].byte3 != 0) {
            ++c;
            continue;
          }
          int32_t d = c;
          while (d + 1 < a && s.celle[static_cast<size_t>(d + 1)].byte3 == 0) ++d;
          coda.riga(scrittura(ParolaId::montagna), {int64_t{50} * c, int64_t{50} * (d + 1), 0});
          coda.riga(scrittura(ParolaId::montagna), {0, -1000000, 0});
          c = d + 1;
        }
        spaziatore = true;
        continue;
      }
      corpo.riga(scrittura(ParolaId::montagna), {inizio, fine, t});
      fine_prima = fine;
    }
    f = e + 1;
  }
  for (int32_t c : orfani) l.riga(scrittura(ParolaId::montagna), {int64_t{50} * (c - 3), int64_t{50} * (c + 1), 11});
  // Where a marker's line laid a type on cells that have none, a line of
  // type 0 clears it (the lines below write every cell that has one); each
  // stands after a line that lays nothing, lest it be made type 3.
  for (int32_t c : orfani) {
    for (int32_t a = std::max(c - 3, 0); a <= c;) {
      if (s.celle[static_cast<size_t>(a)].byte3 != 0) {
        ++a;
        continue;
      }
      int32_t b = a;
      while (b + 1 <= c && s.celle[static_cast<size_t>(b + 1)].byte3 == 0) ++b;
      l.riga(scrittura(ParolaId::montagna), {0, -1000000, 0});
      l.riga(scrittura(ParolaId::montagna), {int64_t{50} * a, int64_t{50} * (b + 1), 0});
      a = b + 1;
    }
  }
  if (!orfani.empty()) {
    l.riga(scrittura(ParolaId::montagna), {0, -1000000, 0});
    spaziatore = true;
    l.note.push_back("Le prime righe \"montagna\" pongono soltanto un segno di galleria: le righe seguenti ne "
                     "riscrivono il tipo (quelle di tipo 0 lo tolgono), come nei file compilati.");
  }
  l.righe.insert(l.righe.end(), coda.righe.begin(), coda.righe.end());
  if (!coda.righe.empty()) {
    l.note.push_back("Una montagna nelle ultime due celle del percorso, dove nessuna riga può cominciare, comincia "
                     "prima: le righe seguenti riscrivono le celle che prende in più.");
  }
  l.righe.insert(l.righe.end(), corpo.righe.begin(), corpo.righe.end());
  if (spaziatore) {
    l.note.push_back("Le righe \"montagna, 0, -1000000, 0\" non posano nulla: separano due tratti vicini, che "
                     "altrimenti il secondo prenderebbe il tipo 3.");
  }
}

// --- speed boards and signboards ---

// `nascosti`: stop cells that keep the values of a board they covered.
void indicatori(const ScenarioCompilato& s, const std::set<int32_t>& nascosti, Script& l) {
  auto coppia = [](int16_t v, int64_t& sx, int64_t& dx) {
    sx = v >= 0 ? v / 20 : -((-v + 19) / 20);
    dx = (v - sx * 20) * 5;
  };
  for (int32_t i = 0; i <= ultima_cella(s); ++i) {
    RouteCell c = cella(s, i);
    if (nascosti.count(i) != 0) c.value1 = 0;
    else if (c.kind != kIndicatori) continue;
    int64_t as, ad, bs, bd, cs, cd;
    coppia(c.value1, as, ad);
    coppia(c.value2, bs, bd);
    coppia(c.value3, cs, cd);
    l.riga(scrittura(ParolaId::indicatori),
           {int64_t{50} * (i - 1), as, bs, cs, c.value4 / 10, ad, bd, cd, c.value4 % 10});
  }
}

// Signboards in the order of their slots (80 downward); a text whose cell
// a station's stop cell took goes onto such a cell again.
void cartelli(const ScenarioCompilato& s, const std::vector<int32_t>& fermate, Script& l) {
  std::map<int, int32_t> cella_di;  // slot -> cell
  for (int32_t i = 0; i <= ultima_cella(s); ++i) {
    const RouteCell c = cella(s, i);
    if (c.kind == kCartello) cella_di[c.value1] = i;
  }
  int ultimo = kPrimoCartello + 1;
  for (int slot = kPrimoCartello; slot >= 1; --slot) {
    const ItemRecord& r = s.elementi[static_cast<size_t>(slot)];
    if (cella_di.count(slot) != 0 || (!r.text.empty() && !e_stazione(r))) ultimo = slot;
  }
  size_t libera = 0;
  bool spostati = false;
  for (int slot = kPrimoCartello; slot >= ultimo; --slot) {
    int32_t c = 0;
    if (auto it = cella_di.find(slot); it != cella_di.end()) {
      c = it->second;
    } else if (libera < fermate.size()) {
      c = fermate[libera++];
      spostati = true;
    }
    const std::string& t = s.elementi[static_cast<size_t>(slot)].text;
    l.riga(scrittura(ParolaId::cartello), {int64_t{50} * (c - 1)}, &t);
  }
  if (spostati) {
    l.note.push_back("Un cartello indicatore posto su una cella di fermata di una stazione: la fermata lo copre, "
                     "ma il suo testo resta negli elementi.");
  }
}

// --- train script ---

void generale_treno(const ScenarioCompilato& s, Script& t) {
  t.intestazione(kSezioneGenerale);
  t.riga(scrittura(ParolaId::massa), {s.elementi[84].value1});
  t.riga(scrittura(ParolaId::vetture), {s.elementi[84].position});
  const ItemRecord& c = s.elementi[86];
  t.righe.push_back(scrittura(ParolaId::orologio) + ",      " + std::to_string(c.word3) + "               " +
                    std::to_string(c.word4) + "            " + std::to_string(c.word5));
  t.riga(scrittura(ParolaId::sabbia), {c.word1});
}

struct Stazione {
  int slot;
  std::string riga;
  int32_t fermata = -1;           // its stop cell, or -1
  std::array<int32_t, 4> marche{};  // cells of its approach codes 81 to 84 (-1: none)
};

std::vector<Stazione> stazioni(const ScenarioCompilato& s) {
  std::vector<Stazione> r;
  for (int n = 1; n <= kPrimoCartello && e_stazione(s.elementi[static_cast<size_t>(n)]); ++n) {
    const ItemRecord& e = s.elementi[static_cast<size_t>(n)];
    const int64_t p = e.position;
    const int tipo = e.kind;
    int64_t lunghezza = 0;
    int64_t attributo6 = e.byte3;
    if (tipo >= 5 && tipo <= 8) {
      lunghezza = p - e.value1;
    } else {
      lunghezza = 2 * (p - e.value1);
      // The first station's attribute 6 is cleared after it lengthened the extent.
      if (attributo6 == 0 && e.value2 == e.value1 + lunghezza + 50) attributo6 = 1;
    }
    const int64_t code = e.code;
    const int64_t ore = code / 3600, resto = code % 3600;
    std::string riga = scrittura(ParolaId::stazione);
    for (int64_t v : {p, int64_t{e.kind}, lunghezza, int64_t{e.flag}, int64_t{e.byte4}, attributo6, int64_t{e.word1},
                      int64_t{e.word2}, int64_t{e.byte1}, int64_t{e.word3}, int64_t{e.word4}, int64_t{e.word5},
                      int64_t{e.byte2}, ore, resto / 60, resto % 60}) {
      riga += ",  " + std::to_string(v);
    }
    riga += ",  " + e.text;
    Stazione st{n, riga, -1, {-1, -1, -1, -1}};
    const double q = e.value2 / 50.0;
    if (tipo < 25) {
      st.fermata = static_cast<int32_t>(std::nearbyint(q - 1));
      if (tipo != 5 && tipo != 6) {
        for (int k = 1; k <= 4; ++k) {
          if (q - k - 1 > 1) st.marche[static_cast<size_t>(k - 1)] = static_cast<int32_t>(std::nearbyint(q - k - 1));
        }
      }
    }
    r.push_back(std::move(st));
  }
  return r;
}

struct Segnale {
  int32_t cella;
  std::string riga;
  int q;                 // sx × 3 + dx
  int presi = 0;         // approach cells that show its code
  size_t prima_di = SIZE_MAX;  // the station whose stop cell covers it, if any
};

// A signal's fields from its cell: the sx/dx split and rapp from value4,
// choosing the approach code its cells show where they show one.
// `vicini`: only the splits nearest value4's last digit, for a signal that
// a stop cell covered, whose code must not be read into a station's marks.
// `prese`: cells whose code another writer explains already, not counted.
// The values of sx × 3 + dx a signal at cell i may have, nearest to
// value4's last digit first. The code's byte depends on it modulo 128
// alone: 64 steps of 10 reach every value it can take.
// value4's last digit, the first choice of sx × 3 + dx for the signal at i.
int cifra_q(const ScenarioCompilato& s, int32_t i) {
  const int v4 = cella(s, i).value4;
  return ((v4 % 10) + 10) % 10;
}

// The passo-th choice from `base`: base, base + 10, base - 10, base + 20, …
int candidato_q(int base, int passo) { return base + 10 * (passo % 2 == 0 ? passo / 2 : -(passo + 1) / 2); }

std::vector<int> candidati_q(const ScenarioCompilato& s, int32_t i, bool vicini) {
  const int base = cifra_q(s, i);
  std::vector<int> r;
  for (int passo = 0; passo < (vicini ? 7 : 64); ++passo) r.push_back(candidato_q(base, passo));
  return r;
}

uint8_t codice_avvicinamento(int q, int k) { return static_cast<uint8_t>((q * 10 + k) & 0xFF); }

// `ammessi`: the values of sx × 3 + dx left to choose from (else all of
// candidati_q); the first of those that explain the most cells wins.
Segnale segnale(const ScenarioCompilato& s, int32_t i, bool vicini = false,
                const std::set<int32_t>* prese = nullptr, const std::vector<int>* ammessi = nullptr,
                bool con_riga = true) {
  const RouteCell c = cella(s, i);
  const int v4 = c.value4;
  const std::vector<int> tutti = ammessi == nullptr ? candidati_q(s, i, vicini) : std::vector<int>{};
  const std::vector<int>& candidati = ammessi == nullptr ? tutti : *ammessi;
  int q = candidati.front();
  int migliore = -1;
  for (const int candidato : candidati) {
    int presi = 0;
    for (int k = 1; k <= 4; ++k) {
      const int32_t a = i - 2 * k;
      if (a >= 0 && s.celle[static_cast<size_t>(a)].byte2 == codice_avvicinamento(candidato, k) &&
          (prese == nullptr || prese->count(a) == 0)) {
        ++presi;
      }
    }
    if (presi > migliore) {
      migliore = presi;
      q = candidato;
    }
  }
  if (!con_riga) return {i, {}, q, std::max(migliore, 0)};
  const int sx = c.byte1 != 0 ? 2 : std::clamp(q / 3, 0, 2);
  const int dx = q - 3 * sx;
  const int rapp = (v4 - q) / 10;
  auto cifre = [](int16_t v, int64_t& a, int64_t& b) {
    a = v / 10;
    b = v % 10;
  };
  int64_t s1, d1, s2, d2, s3, d3;
  cifre(c.value1, s1, d1);
  cifre(c.value2, s2, d2);
  cifre(c.value3, s3, d3);
  int64_t tempo = c.byte1;
  if (tempo >= 1 && tempo <= 100) tempo += 256;
  Script tmp;
  tmp.riga(scrittura(ParolaId::segnale), {int64_t{50} * (i - 1), sx, s1, s2, s3, rapp, dx, d1, d2, d3, tempo});
  return {i, tmp.righe[0], q, std::max(migliore, 0)};
}

// Stations and signals in an order whose approach codes end as the route
// shows them, each signal's sx × 3 + dx chosen on the way. The order is
// found from its end: a writer can come last of those left when every
// cell it writes, and that no writer put after it settles already, shows
// its code (a signal: when some choice of its code gives them all);
// putting it there settles those cells for the writers before it. Putting
// a writer last never keeps another from being put, so whenever an order
// and choices exist this finds them. Stations keep their order, and a
// signal a stop cell covers comes before its station. Among the writers
// that can come last the latest signal, then the latest station, is taken,
// so that stations come first and signals in their own order wherever the
// cells allow it; a signal takes the choice nearest value4's last digit
// among those that fit. Cells that no writer can explain bind no one.
std::vector<std::string> ordine_codici(const ScenarioCompilato& s, const std::vector<Stazione>& st,
                                       std::vector<Segnale>& sg, bool& mescolati) {
  const size_t ns = st.size(), n = ns + sg.size();
  const size_t nc = s.celle.size();
  struct Scrittura {
    int32_t cella;
    uint32_t chi;
    int k;  // a station's code is 80 + k; a signal's is its choice × 10 + k
  };
  // Every writing, grouped by cell: the writers of cell c are
  // scritture[inizio[c]] to scritture[inizio[c + 1]].
  std::vector<Scrittura> scritture;
  scritture.reserve(4 * n);
  for (size_t i = 0; i < ns; ++i) {
    for (int k = 0; k < 4; ++k) {
      const int32_t a = st[i].marche[static_cast<size_t>(k)];
      if (a >= 0 && static_cast<size_t>(a) < nc) scritture.push_back({a, static_cast<uint32_t>(i), k + 1});
    }
  }
  for (size_t j = 0; j < sg.size(); ++j) {
    for (int k = 1; k <= 4; ++k) {
      const int32_t a = sg[j].cella - 2 * k;
      if (a >= 0 && static_cast<size_t>(a) < nc) scritture.push_back({a, static_cast<uint32_t>(ns + j), k});
    }
  }
  std::stable_sort(scritture.begin(), scritture.end(),
                   [](const Scrittura& a, const Scrittura& b) { return a.cella < b.cella; });
  std::vector<uint32_t> inizio(nc + 1, 0);
  for (const Scrittura& w : scritture) ++inizio[static_cast<size_t>(w.cella) + 1];
  for (size_t c = 0; c < nc; ++c) inizio[c + 1] += inizio[c];

  // tabella[k][code]: the residues modulo 128 of sx × 3 + dx that give
  // that code to the cell 2k cells before a signal (a code's byte depends
  // on nothing else).
  static const std::array<std::array<std::bitset<128>, 256>, 5> tabella = [] {
    std::array<std::array<std::bitset<128>, 256>, 5> t{};
    for (int k = 1; k <= 4; ++k) {
      for (int q = 0; q < 128; ++q) t[static_cast<size_t>(k)][codice_avvicinamento(q, k)].set(static_cast<size_t>(q));
    }
    return t;
  }();
  auto visto = [&](int32_t c) { return s.celle[static_cast<size_t>(c)].byte2; };
  // The residues a signal's choices reach: those of value4's parity.
  static const std::array<std::bitset<128>, 2> parita = [] {
    std::array<std::bitset<128>, 2> p{};
    for (size_t q = 0; q < 128; ++q) p[q % 2].set(q);
    return p;
  }();
  auto possibili = [&](size_t j) -> const std::bitset<128>& {
    return parita[static_cast<size_t>(cifra_q(s, sg[j].cella) % 2)];
  };
  auto mostra = [&](const Scrittura& w) {
    if (w.chi < ns) return visto(w.cella) == 80 + w.k;
    return (possibili(w.chi - ns) & tabella[static_cast<size_t>(w.k)][visto(w.cella)]).any();
  };
  // The cells that bind: some writer can have given them their code. Each
  // writer's binding writings.
  std::vector<char> lega(nc, 0);
  for (size_t c = 0; c < nc; ++c) {
    for (uint32_t x = inizio[c]; x < inizio[c + 1] && lega[c] == 0; ++x) lega[c] = mostra(scritture[x]) ? 1 : 0;
  }
  std::vector<std::vector<Scrittura>> proprie(n);
  for (const Scrittura& w : scritture) {
    if (lega[static_cast<size_t>(w.cella)] != 0) proprie[w.chi].push_back(w);
  }
  // What keeps each writer from coming last: the writers that must come
  // after it and are not yet placed, and, for a station, its unsettled
  // cells that show another code, for a signal, no choice fitting its
  // unsettled cells (counted as one).
  std::vector<int> ostacoli(n, 0);
  std::vector<std::vector<size_t>> prima(n);
  auto vincolo = [&](size_t a, size_t b) {
    prima[b].push_back(a);
    ++ostacoli[a];
  };
  for (size_t i = 1; i < ns; ++i) vincolo(i - 1, i);
  for (size_t j = 0; j < sg.size(); ++j) {
    if (sg[j].prima_di < ns) vincolo(ns + j, sg[j].prima_di);
  }
  std::vector<char> assestata(nc, 0);
  std::vector<std::bitset<128>> adatti(sg.size());
  std::vector<char> nessuna(sg.size(), 0);  // no choice fits: one obstacle
  auto ricalcola = [&](size_t j) {
    std::bitset<128> r = possibili(j);
    for (const Scrittura& w : proprie[ns + j]) {
      if (assestata[static_cast<size_t>(w.cella)] == 0) r &= tabella[static_cast<size_t>(w.k)][visto(w.cella)];
    }
    adatti[j] = r;
    const char ora = r.none() ? 1 : 0;
    ostacoli[ns + j] += ora - nessuna[j];
    nessuna[j] = ora;
  };
  for (size_t i = 0; i < ns; ++i) {
    for (const Scrittura& w : proprie[i]) ostacoli[i] += visto(w.cella) != 80 + w.k ? 1 : 0;
  }
  for (size_t j = 0; j < sg.size(); ++j) ricalcola(j);
  std::priority_queue<size_t> pronti;  // the latest first
  for (size_t i = 0; i < n; ++i) {
    if (ostacoli[i] == 0) pronti.push(i);
  }
  std::vector<char> posto(n, 0);
  std::vector<size_t> dalla_fine;
  dalla_fine.reserve(n);
  while (!pronti.empty()) {
    const size_t scelto = pronti.top();
    pronti.pop();
    posto[scelto] = 1;
    dalla_fine.push_back(scelto);
    if (scelto >= ns) {
      // The choice nearest value4's last digit among those that fit.
      Segnale& h = sg[scelto - ns];
      const int base = cifra_q(s, h.cella);
      for (int passo = 0; passo < 64; ++passo) {
        const int q = candidato_q(base, passo);
        if (adatti[scelto - ns].test(static_cast<size_t>(((q % 128) + 128) % 128))) {
          const std::vector<int> una{q};
          const size_t prima_di = h.prima_di;
          h = segnale(s, h.cella, false, nullptr, &una);
          h.prima_di = prima_di;
          break;
        }
      }
    }
    for (const size_t a : prima[scelto]) {
      if (--ostacoli[a] == 0) pronti.push(a);
    }
    for (const Scrittura& mia : proprie[scelto]) {
      const size_t c = static_cast<size_t>(mia.cella);
      if (assestata[c] != 0) continue;
      assestata[c] = 1;
      for (uint32_t x = inizio[c]; x < inizio[c + 1]; ++x) {
        const Scrittura& w = scritture[x];
        if (posto[w.chi] != 0) continue;
        const int o = ostacoli[w.chi];
        if (w.chi < ns) {
          if (visto(w.cella) != 80 + w.k) --ostacoli[w.chi];
        } else {
          ricalcola(w.chi - ns);
        }
        if (o != 0 && ostacoli[w.chi] == 0) pronti.push(w.chi);
      }
    }
  }
  // Writers that could not be placed (no order explains every cell): first,
  // in their own order, with their first choice; the comparison of the
  // files then says where.
  std::vector<size_t> ordine;
  ordine.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (posto[i] != 0) continue;
    ordine.push_back(i);
    if (i >= ns) {
      const size_t prima_di = sg[i - ns].prima_di;
      sg[i - ns] = segnale(s, sg[i - ns].cella);
      sg[i - ns].prima_di = prima_di;
    }
  }
  ordine.insert(ordine.end(), dalla_fine.rbegin(), dalla_fine.rend());
  std::vector<std::string> r;
  r.reserve(n);
  mescolati = false;
  size_t stazioni_fatte = 0;
  for (const size_t i : ordine) {
    if (i >= ns && stazioni_fatte < ns) mescolati = true;
    if (i < ns) ++stazioni_fatte;
    r.push_back(i < ns ? st[i].riga : sg[i - ns].riga);
  }
  return r;
}

// Slow orders from their start boards: the end board, the warning board
// and the approach cells fix x and l to within a cell; x is chosen among
// the positions of that cell so that every board falls where it stands.
// A start board that a station's stop cell covered keeps its value2 and
// value3 there (the stop takes kind and value1): an end board no start
// board claims goes back to such a cell before it, and its line goes into
// `coperti`, to be written before the stations, and its cell into
// `fermate_prese`.
void rallentamenti(const ScenarioCompilato& s, Script& t, std::vector<std::string>& coperti,
                   std::set<int32_t>& fermate_prese) {
  const int32_t ultima = ultima_cella(s);
  auto kind = [&](int64_t i) { return i >= 0 && i <= ultima ? cella(s, static_cast<int32_t>(i)).kind : uint8_t{255}; };
  auto tonda = [](double v) { return static_cast<int64_t>(std::nearbyint(v)); };
  auto metri = [](int64_t v) { return static_cast<double>(v); };
  // The line of a slow order whose boards stand in cells S and E, with the
  // values v, f_tt and d_v.
  std::set<int64_t> avvicinamenti_presi;  // approach cells a slow order took already
  // `avviso_coperto`: set to the stop cell that covers the warning board of
  // the position chosen, if one does (the line then goes before the
  // stations, whose stop cell takes the board's place).
  auto riga = [&](int32_t S, int32_t E, int64_t v, int64_t f_tt, int64_t d_v, int32_t& avviso_coperto) {
    // Among the positions of the start board's cell, the one whose warning
    // board and approach cells stand where the route shows them; whole
    // cells first; a warning board under a stop cell last.
    const int64_t base = int64_t{50} * (S - 1);
    int64_t scelta_x = base;
    int64_t scelta_ta = 0;
    int migliore = -1;
    avviso_coperto = -1;
    for (int64_t x = base - 25; x <= base + 25; ++x) {
      if (tonda(metri(x) / 50.0 + 1) != S) continue;
      int punti = 0;
      bool ta = false;
      int32_t coperto = -1;
      if (x > 1500) {
        const int64_t w = tonda(metri(x - 1200) / 50.0 + 1);
        if (kind(w) == kFermata) {
          coperto = static_cast<int32_t>(w);
        } else if (kind(w) != kAvvisoRall) {
          continue;
        }
        const int64_t h = tonda(metri(x - 1200) / 50.0);
        // The four approach cells, each showing its step, or covered by a
        // stop cell: then the line goes before the stations, whose stops
        // take those cells.
        int visti = 0;
        int32_t fermata = -1;
        bool tutte = true;
        for (int64_t i = 0; i < 4; ++i) {
          if (kind(h - i) == kAvvicinamento && cella(s, static_cast<int32_t>(h - i)).value1 == i + 1 &&
              avvicinamenti_presi.count(h - i) == 0) {
            ++visti;
          } else if (kind(h - i) == kFermata) {
            if (fermata < 0) fermata = static_cast<int32_t>(h - i);
          } else {
            tutte = false;
          }
        }
        const bool avviso_visto = coperto < 0;
        ta = visti > 0 && tutte;
        if (ta && coperto < 0) coperto = fermata;
        punti = (avviso_visto ? 10 : 1) + (ta ? 4 : 0);
      } else {
        punti = 2;
      }
      if (x == base) ++punti;
      if (punti > migliore) {
        migliore = punti;
        scelta_x = x;
        scelta_ta = ta ? 1 : 0;
        avviso_coperto = coperto;
      }
    }
    // Approach cells are one slow order's: no other may take them.
    if (scelta_ta == 1) {
      const int64_t h = tonda(metri(scelta_x - 1200) / 50.0);
      for (int64_t i = 0; i < 4; ++i) avvicinamenti_presi.insert(h - i);
    }
    const int64_t l = int64_t{50} * (E - 1) - scelta_x;
    Script r;
    r.riga(scrittura(ParolaId::rallentamento), {scelta_x, v, E == S ? 0 : l, f_tt, scelta_ta, d_v});
    return r.righe.back();
  };
  std::set<int32_t> prese;
  for (int32_t S = 0; S <= ultima; ++S) {
    const RouteCell c = cella(s, S);
    if (c.kind != kInizioRall) continue;
    // Its end board: the first one after it with its values that no
    // earlier slow order took (slow orders may overlap).
    int32_t E = S;
    for (int32_t e = S + 1; e <= ultima; ++e) {
      const RouteCell ce = cella(s, e);
      if (ce.kind == kFineRall && ce.value1 == c.value1 && ce.value2 == c.value2 && ce.value3 == c.value3 &&
          prese.insert(e).second) {
        E = e;
        break;
      }
    }
    int32_t coperto = -1;
    std::string r = riga(S, E, c.value1, c.value3, c.value2, coperto);
    if (coperto >= 0) {
      fermate_prese.insert(coperto);
      coperti.push_back(std::move(r));
    } else {
      t.righe.push_back(std::move(r));
    }
  }
  for (int32_t E = 0; E <= ultima; ++E) {
    const RouteCell ce = cella(s, E);
    if (ce.kind != kFineRall || prese.count(E) != 0) continue;
    for (int32_t S = E - 1; S > 0; --S) {
      const RouteCell c = cella(s, S);
      if (c.kind == kFermata && c.value2 == ce.value2 && c.value3 == ce.value3 && fermate_prese.insert(S).second) {
        int32_t avviso = -1;
        coperti.push_back(riga(S, E, ce.value1, ce.value3, ce.value2, avviso));
        if (avviso >= 0) fermate_prese.insert(avviso);
        break;
      }
    }
  }
}

// Marked points; those of value 180 may be the route checks' own, which
// `tolti` lists (cells to leave out).
void abbattimenti(const ScenarioCompilato& s, const std::set<int32_t>& tolti, Script& t) {
  for (int32_t j = 0; j <= ultima_cella(s); ++j) {
    const RouteCell c = cella(s, j);
    if (c.kind == kAbbattimentoVuoto) {
      t.riga(scrittura(ParolaId::abbattimento), {int64_t{50} * j, 0});
    } else if (c.kind == kPunto && tolti.count(j) == 0) {
      const int64_t v = c.value1 >= 1 ? c.value1 : int64_t{c.value1} + 65536;
      t.riga(scrittura(ParolaId::abbattimento), {int64_t{50} * j, v});
    }
  }
}

// The bytes q × 10 a signal at cell i can give its approach cells (code k
// is that plus k), over all its choices of q.
std::bitset<256> prodotti(const ScenarioCompilato& s, int32_t i) {
  const int base = cifra_q(s, i);
  std::bitset<256> r;
  for (int j = -32; j < 32; ++j) r.set(codice_avvicinamento(base + 10 * j, 0));
  return r;
}

// The writers of approach codes: the marks stations put in each cell (bit
// k for the code 81 + k) and what each signal can give.
struct Autori {
  std::map<int32_t, uint8_t> marche;
  std::map<int32_t, std::bitset<256>> segnali;

  Autori(const ScenarioCompilato& s, const std::vector<Stazione>& st, const std::vector<int32_t>& celle) {
    for (const Stazione& x : st) {
      for (size_t k = 0; k < 4; ++k) {
        if (x.marche[k] >= 0) marche[x.marche[k]] |= static_cast<uint8_t>(1u << k);
      }
    }
    for (const int32_t c : celle) segnali.emplace(c, prodotti(s, c));
  }

  // Whether a writer other than the signal at cell `escluso` can have
  // given cell a the code it shows.
  bool altri_possono(const ScenarioCompilato& s, int32_t escluso, int32_t a) const {
    const uint8_t visto = s.celle[static_cast<size_t>(a)].byte2;
    const auto m = marche.find(a);
    if (m != marche.end() && visto >= 81 && visto <= 84 && (m->second >> (visto - 81) & 1) != 0) return true;
    for (int k = 1; k <= 4; ++k) {
      const auto o = segnali.find(a + 2 * k);
      if (o != segnali.end() && o->first != escluso && o->second.test(static_cast<uint8_t>(visto - k))) return true;
    }
    return false;
  }
};

// Whether some cell a signal at f would write shows a code for which
// `prova(visto, propri)` holds, where no other writer can have given it
// (`propri`: whether such a signal can).
template <typename F>
bool cella_senza_altro_autore(const ScenarioCompilato& s, const Autori& autori, int32_t f, F prova) {
  const std::bitset<256> propri = prodotti(s, f);
  for (int k = 1; k <= 4; ++k) {
    const int32_t a = f - 2 * k;
    if (a < 0) continue;
    const uint8_t visto = s.celle[static_cast<size_t>(a)].byte2;
    if (prova(visto, propri.test(static_cast<uint8_t>(visto - k))) && !autori.altri_possono(s, f, a)) return true;
  }
  return false;
}

// Whether a signal at cell f, which a stop cell covers, shows itself by a
// code before it that no other writer can have given.
bool codici_senza_altro_autore(const ScenarioCompilato& s, const Autori& autori, int32_t f) {
  return cella_senza_altro_autore(s, autori, f, [](uint8_t visto, bool propri) { return visto != 0 && propri; });
}

// Whether a cell a signal at f would write shows a code that neither such
// a signal nor any other writer can give (most often a cell left 0): then
// there is no signal at f.
bool codice_senza_autore(const ScenarioCompilato& s, const Autori& autori, int32_t f) {
  return cella_senza_altro_autore(s, autori, f, [](uint8_t, bool propri) { return !propri; });
}

ScriptRecuperati scrivi(const ScenarioCompilato& s, const std::set<int32_t>& tolti, bool a_salti, std::string& perche) {
  ScriptRecuperati r;
  r.nome = s.elementi[85].text;
  r.numero = s.elementi[86].text;
  Script l;
  generale_linea(s, l);
  l.intestazione("[curve]");
  if (!curve(s, l, perche, a_salti)) return r;
  l.intestazione("[pendenze]");
  cambi(s, &RouteCell::byte5, scrittura(ParolaId::pendenza), Pendenza{}, l);
  l.intestazione("[montagne]");
  montagne(s, l);
  // A stop cell keeps the other values of what it covered: a speed board
  // gives them back without touching any other cell.
  const std::vector<Stazione> st = stazioni(s);
  std::vector<int32_t> fermate;
  std::set<int32_t> nascosti;
  // A stop cell that covers a slow order's start board keeps that board's
  // values, not a speed board's (the slow order could not have been placed
  // on one).
  Script rall;
  std::vector<std::string> rall_coperti;
  std::set<int32_t> fermate_rall;
  rallentamenti(s, rall, rall_coperti, fermate_rall);
  // A signal that a stop cell covered shows itself by its approach codes
  // or its time: it is written before its station.
  std::vector<Segnale> coperti;
  std::vector<int32_t> visibili;  // cells of the signals that show
  for (int32_t i = 0; i <= ultima_cella(s); ++i) {
    if (cella(s, i).kind == kSegnale) visibili.push_back(i);
  }
  const Autori visti(s, st, visibili);
  for (size_t n = 0; n < st.size(); ++n) {
    const int32_t f = st[n].fermata;
    if (f < 0 || f > ultima_cella(s) || cella(s, f).kind != kFermata) continue;
    // Under a slow order's start board that the stop covers, only value4
    // or byte1 tells of a signal: codes before the cell that a signal there
    // could have given are other signals' aliases (a signal could not have
    // been written after the board, and one before it shows in value4
    // unless its sx × 3 + dx and rapp are 0).
    if (fermate_rall.count(f) != 0 && cella(s, f).value4 == 0 && cella(s, f).byte1 == 0) continue;
    Segnale h = segnale(s, f, true, nullptr, nullptr, false);
    // Only a signal writes byte1. A cell left 0 is no sign of one: most
    // cells are.
    int mostrati = 0;
    for (int k = 1; k <= 4; ++k) {
      const int32_t a = f - 2 * k;
      const uint8_t visto = a >= 0 ? s.celle[static_cast<size_t>(a)].byte2 : 0;
      if (visto != 0 && visto == codice_avvicinamento(h.q, k)) ++mostrati;
    }
    if (mostrati == 0 && cella(s, f).byte1 == 0 && !codici_senza_altro_autore(s, visti, f)) continue;
    if (cella(s, f).byte1 == 0 && codice_senza_autore(s, visti, f)) continue;
    h.prima_di = n;
    coperti.push_back(std::move(h));
  }
  for (const Stazione& x : st) {
    if (x.fermata < 0 || x.fermata > ultima_cella(s) || fermate_rall.count(x.fermata) != 0) continue;
    const RouteCell c = cella(s, x.fermata);
    bool coperto = false;
    for (const Segnale& h : coperti) coperto = coperto || h.cella == x.fermata;
    if (coperto) continue;
    if (c.kind == kFermata && (c.value2 != 0 || c.value3 != 0 || c.value4 != 0)) {
      nascosti.insert(x.fermata);
    } else {
      fermate.push_back(x.fermata);
    }
  }
  l.intestazione("[cartelli]");
  indicatori(s, nascosti, l);
  if (!nascosti.empty()) {
    l.note.push_back("Un indicatore di velocità posto su una cella di fermata di una stazione: la fermata lo copre, "
                     "ma i suoi valori restano nella cella.");
  }
  l.intestazione("[indicazioni]");
  cartelli(s, fermate, l);
  l.intestazione("[fine]");

  Script t;
  generale_treno(s, t);
  t.intestazione("[aderenze]");
  cambi(s, &RouteCell::byte6, scrittura(ParolaId::aderenza), Aderenza{}, t);
  t.intestazione("[vel_limite]");
  cambi(s, &RouteCell::byte4, scrittura(ParolaId::velocita), Velocita{}, t);
  std::vector<Segnale> sg;
  for (int32_t i = 0; i <= ultima_cella(s); ++i) {
    if (cella(s, i).kind == kSegnale) sg.push_back({i, {}, cifra_q(s, i)});  // chosen with the order
  }
  sg.insert(sg.end(), coperti.begin(), coperti.end());
  if (!coperti.empty()) {
    t.note.push_back("Un segnale posto su una cella di fermata, prima della sua stazione: la fermata lo copre, ma i "
                     "suoi codici di avvicinamento restano nelle celle prima di essa.");
  }
  bool mescolati = false;
  const std::vector<std::string> ordine = ordine_codici(s, st, sg, mescolati);
  t.intestazione("[stazioni]");
  // The slow orders whose start board a stop cell covers, then the
  // stations (with the signals that must come before one of them), then
  // the other slow orders, then the remaining signals.
  if (!rall_coperti.empty()) {
    t.righe.insert(t.righe.end(), rall_coperti.begin(), rall_coperti.end());
    t.note.push_back("Un rallentamento con il cartello d'inizio o d'avviso su una cella di fermata: la fermata "
                     "copre il cartello, ma i suoi valori restano nella cella; la sua riga sta prima delle stazioni.");
  }
  size_t k = 0;
  size_t viste = 0;
  while (k < ordine.size() && viste < st.size()) {
    if (ordine[k].rfind(scrittura(ParolaId::stazione), 0) == 0) ++viste;
    t.righe.push_back(ordine[k++]);
  }
  t.intestazione("[rallentamenti]");
  t.righe.insert(t.righe.end(), rall.righe.begin(), rall.righe.end());
  t.intestazione("[segnali]");
  while (k < ordine.size()) t.righe.push_back(ordine[k++]);
  t.intestazione("[codici]");
  abbattimenti(s, tolti, t);
  t.intestazione("[fine]");
  if (mescolati) {
    t.note.push_back("Alcuni segnali stanno tra le stazioni: i codici di avvicinamento che scrivono nelle celle "
                     "prima di sé valgono solo se una stazione scritta dopo li ricopre, come nei file compilati.");
  }
  r.linea = l.testo("Script della linea ricavato dai file compilati (scenario-tool decompile): commenti, "
                    "ordine delle righe e valori dentro una cella di 50 m non vi si leggono.",
                    false);
  r.treno = t.testo("Script del treno ricavato dai file compilati (scenario-tool decompile): commenti, "
                    "ordine delle righe e valori dentro una cella di 50 m non vi si leggono.",
                    true);
  return r;
}

struct Compilato {
  std::vector<RouteCell> celle;
  std::array<ItemRecord, kItemCount> elementi{};
  bool stessa_linea = true;
  std::string linea;  // the line file's bytes, where it differs
  bool ok = false;
  std::string guasto;  // where it did not compile: the first fault, as the check says it
};

bool stesso_valore(const LineValue& a, const LineValue& b) {
  return a.tag == b.tag &&
         (a.tag == LineValue::kVuoto || std::bit_cast<uint64_t>(a.value) == std::bit_cast<uint64_t>(b.value));
}

// Whether two records hold the same fields, as the files would show them.
template <typename Layout, typename R>
bool stessi_campi(const Layout& layout, const R& a, const R& b) {
  bool uguali = true;
  per_ogni_campo(layout, [&](const auto& campo) { uguali = uguali && a.*(campo.membro) == b.*(campo.membro); });
  return uguali;
}

template <typename Layout, typename V>
bool stessi_record(const Layout& layout, const V& a, const V& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!stessi_campi(layout, a[i], b[i])) return false;
  }
  return true;
}


Compilato compila(const ScriptRecuperati& r, const ScenarioCompilato& s, Platform& base) {
  const std::vector<LineValue>& voluta = s.linea;
  const bool con_linea = !voluta.empty();
  Compilato c;
  CompileOptions o;
  o.name = r.nome;
  o.train_number = r.numero;
  o.line = r.nome + "_linea.txt";
  o.train = r.nome + "_" + r.numero + "-.txt";
  o.no_line_file = !con_linea;
  o.windows_1252 = true;
  // The scripts are the formatter's, in the scripts' code page: they are
  // taken as they are, and the authors' check, which only words the faults,
  // runs only where there is one to word.
  ScriptPreparati p;
  std::vector<Avviso> avvisi;
  std::vector<std::string> guasti;
  prepara_testo(o.line, 0, r.linea, p.linea, avvisi, guasti, true);
  prepara_testo(o.train, 1, r.treno, p.treno, avvisi, guasti, true);
  if (!guasti.empty()) {
    c.guasto = guasti.front();
    return c;
  }
  CompilazioneInMemoria m = compila_in_memoria(o, p, base);
  if (!m.rilievi.empty()) {
    p.controllo = controlla_script(p.linea, p.treno, con_linea);
    spiega_guasti_di_lettura(m.rilievi, p);
    const Diagnosi& d = m.rilievi.front();
    c.guasto.append(d.luogo).append(": errore ").append(std::to_string(d.codice)).append(": ").append(d.frase);
    return c;
  }
  if (m.finita_prima()) return c;
  c.celle = m.form->route_cells;
  c.elementi = m.form->items;
  // The table is held as the file lays it out: its bytes are the file's.
  if (con_linea) {
    const LineTable& t = m.form->line_table;
    std::string riserva;
    if (!s.byte_linea.empty()) {
      // The table is held as the file lays it out: its bytes are compared.
      const std::string_view b = codifica_linea(t, riserva);
      c.stessa_linea = b == s.byte_linea;
      if (!c.stessa_linea) c.linea = std::string(b);
    } else {
      c.stessa_linea = t.size() == voluta.size();
      for (size_t i = 0; c.stessa_linea && i < voluta.size(); ++i) c.stessa_linea = stesso_valore(t[i], voluta[i]);
      if (!c.stessa_linea) c.linea = std::string(codifica_linea(t, riserva));
    }
  }
  c.ok = true;
  return c;
}

std::string prima_differenza(const std::string& a, const std::string& b, const char* file, size_t record) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  if (i == n && a.size() == b.size()) return {};
  std::string d = "il " + std::string(file) + " differisce al byte " + std::to_string(i);
  if (record > 0) d += " (cella " + std::to_string(i / record) + ")";
  if (a.size() != b.size()) {
    d += "; è lungo " + std::to_string(b.size()) + " byte invece di " + std::to_string(a.size());
  }
  return d;
}

}  // namespace

ScriptRecuperati recupera_script(const ScenarioCompilato& s, Platform& base) {
  ScriptRecuperati r;
  if (s.celle.size() < 4) {
    r.impossibile = "il file del percorso ha meno di 4 celle";
    return r;
  }
  // The route checks add points of value 180 of their own: first all of
  // them are left out, then those the compilation does not add are put back.
  std::set<int32_t> tolti;
  for (int32_t j = 0; j < static_cast<int32_t>(s.celle.size()); ++j) {
    if (s.celle[static_cast<size_t>(j)].kind == kPunto && s.celle[static_cast<size_t>(j)].value1 == 180) {
      tolti.insert(j);
    }
  }
  bool a_salti = true;
  for (int giro = 0; giro < 5; ++giro) {
    std::string perche;
    r = scrivi(s, tolti, a_salti, perche);
    if (!perche.empty()) {
      r.impossibile = perche;
      return r;
    }
    const Compilato c = compila(r, s, base);
    if (!c.ok) {
      r.differenza = "gli script ricavati non si compilano senza errori";
      if (!c.guasto.empty()) r.differenza.append(" (").append(c.guasto).append(")");
      return r;
    }
    // The records are compared first; the bytes only say where they differ.
    if (!stessi_record(kCampiCella, s.celle, c.celle)) {
      r.differenza = prima_differenza(codifica_percorso(s.celle), codifica_percorso(c.celle), "file del percorso",
                                      kCellBytes);
    } else if (!stessi_record(kCampiElemento, s.elementi, c.elementi)) {
      r.differenza = prima_differenza(codifica_elementi(s.elementi), codifica_elementi(c.elementi),
                                      "file degli elementi", 0);
    } else if (!c.stessa_linea) {
      r.differenza = prima_differenza(s.byte_linea.empty() ? codifica_linea(s.linea) : s.byte_linea, c.linea,
                                      "file della linea", 0);
      if (a_salti) {
        a_salti = false;  // a short curve went unseen: every metre now
        continue;
      }
    } else {
      return r;
    }
    bool cambiato = false;
    for (auto it = tolti.begin(); it != tolti.end();) {
      const size_t j = static_cast<size_t>(*it);
      if (j >= c.celle.size() || c.celle[j].kind != kPunto || c.celle[j].value1 != 180) {
        it = tolti.erase(it);
        cambiato = true;
      } else {
        ++it;
      }
    }
    if (!cambiato) return r;
  }
  return r;
}

}  // namespace ferrovello
