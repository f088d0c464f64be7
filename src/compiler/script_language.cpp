#include "compiler/script_language.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ferrovello {

namespace {

// Positions on the route: whole metres from its start.
constexpr Intervallo kPercorso{0, 1000000};
constexpr Intervallo kCifra{0, 9};
constexpr Intervallo kOre{0, 23};
constexpr Intervallo kSessanta{0, 59};

constexpr CampoScript posizione(const char* nome, const char* significato) {
  return {nome, Larghezza::bit32, false, k32, kPercorso, "m", significato, {}, true};
}
constexpr CampoScript numero(const char* nome, const char* significato, Intervallo autore = k32,
                             const char* unita = "") {
  return {nome, Larghezza::bit32, false, k32, autore, unita, significato};
}
constexpr CampoScript largo(const char* nome, Larghezza w, const char* significato, Intervallo autore,
                            const char* unita = "") {
  const Intervallo m = w == Larghezza::bit8 ? k8 : w == Larghezza::bit16 ? k16 : k32;
  return {nome, w, false, m, autore, unita, significato};
}
constexpr CampoScript testo(const char* nome, const char* significato) {
  return {nome, Larghezza::bit32, true, k32, k32, "", significato};
}

// A field with the values a real line has (CampoScript::plausibile).
constexpr CampoScript plausibile(CampoScript c, Intervallo p) {
  c.plausibile = p;
  return c;
}
// The steepest gradient of a line worked by adhesion, either way, with room
// to spare: the steepest main lines climb about 35 per mille and the
// steepest adhesion lines of all about 60 (a rack line is another matter).
constexpr Intervallo kPendenzaReale{-60, 60};
// The fastest line runs at 350 km/h.
constexpr Intervallo kVelocitaReale{0, 350};

constexpr const char* kAttributo = "passato al simulatore così com'è";

// The language's rows, with their fields: first the fields and spellings,
// then the table of keywords.
#define VALORI(nome, ...) constexpr ValoreNoto nome[] = {__VA_ARGS__};
#define CAMPI(nome, ...) constexpr CampoScript nome[] = {__VA_ARGS__};
#define ALTRE(nome, ...) constexpr const char* nome[] = {__VA_ARGS__};
#include "compiler/script_language.def"

constexpr ParolaScript kTabella[] = {
#define PAROLA(id, sezione, ...) {ParolaId::id, Sezione::sezione, __VA_ARGS__},
#include "compiler/script_language.def"
};
static_assert(std::size(kTabella) == kParoleScript);

constexpr bool in_ordine() {
  for (size_t i = 0; i < std::size(kTabella); ++i) {
    if (static_cast<size_t>(kTabella[i].id) != i) return false;
  }
  return true;
}
static_assert(in_ordine(), "the rows stand in the order of ParolaId");

constexpr const char* kIntestazioni[] = {
    kSezioneGenerale, "[curve]",    "[pendenze]", "[montagne]",      "[cartelli]", "[indicazioni]", "[aderenze]",
    "[vel_limite]", "[stazioni]", "[rallentamenti]", "[segnali]", "[codici]",    "[fine]",
};

}  // namespace

std::span<const char* const> intestazioni_script() { return kIntestazioni; }

std::span<const ParolaScript> parole_script() { return kTabella; }

const ParolaScript& parola_script(ParolaId id) { return kTabella[static_cast<size_t>(id)]; }

std::span<const ParolaScript> parole_della(Sezione sezione) {
  // The rows of a section stand together, in the table's order.
  static constexpr auto kRighe = [] {
    std::array<std::pair<size_t, size_t>, 3> r{};
    for (auto& [da, a] : r) da = std::size(kTabella);
    for (size_t i = 0; i < std::size(kTabella); ++i) {
      auto& [da, a] = r[static_cast<size_t>(kTabella[i].sezione)];
      da = std::min(da, i);
      a = i + 1;
    }
    return r;
  }();
  const auto [da, a] = kRighe[static_cast<size_t>(sezione)];
  return std::span<const ParolaScript>(kTabella).subspan(da, a - da);
}

bool prende(const ParolaScript& p, const std::string& item, bool con_linea) {
  if (p.solo_con_linea && !con_linea) return false;
  // The words with their lengths, measured once: every item of a script is
  // put to these tests.
  struct Parole {
    std::string_view a, b;
  };
  static constexpr auto kParole = [] {
    std::array<Parole, kParoleScript> r{};
    for (size_t i = 0; i < r.size(); ++i) {
      r[i] = {kTabella[i].parola_a, kTabella[i].parola_b == nullptr ? std::string_view() : kTabella[i].parola_b};
    }
    return r;
  }();
  const Parole& w = kParole[static_cast<size_t>(p.id)];
  if (item.size() < w.a.size() || item.size() < w.b.size()) return false;
  const auto c = [&](std::string_view x) {
    return x.empty() || (p.maiuscole ? item.find(x) != std::string::npos : contiene_ci(item, x));
  };
  return c(w.a) && c(w.b);
}

}  // namespace ferrovello
