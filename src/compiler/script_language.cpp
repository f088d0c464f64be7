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

constexpr ValoreNoto kVersi[] = {{0, "progressiva crescente lungo il percorso"}, {1, "progressiva decrescente"}};

constexpr CampoScript kLunghezza[] = {
    {"lunghezza", Larghezza::bit32, false, {INT32_MIN, 1000000}, kPercorso, "m",
     "la lunghezza della linea; il percorso ha 7000 m di margine oltre la sua fine"},
};
constexpr CampoScript kProgressiva[] = {
    {"inizio", Larghezza::bit32, false, k32, kPercorso, "m", "il punto del percorso da cui vale, multiplo di 50", {},
     true},
    numero("scostamento", "la progressiva chilometrica all'inizio, multiplo di 50", k32, "m"),
    {"verso", Larghezza::bit32, false, k32, {0, 1}, "", "0 se la progressiva cresce lungo il percorso, 1 se cala",
     kVersi},
};
constexpr CampoScript kSfondo[] = {
    numero("valore", "passato al simulatore così com'è"),
};
constexpr CampoScript kRipetizione[] = {
    posizione("da", "dove comincia la ripetizione dei segnali, multiplo di 50"),
    posizione("a", "dove finisce, multiplo di 50; 0: nessuna ripetizione"),
};
constexpr CampoScript kPendenza[] = {
    posizione("posizione", "da dove vale la pendenza, fino alla riga seguente"),
    {"pendenza", Larghezza::bit32, false, k32, {-100, 155}, "‰",
     "in salita se positiva; si tengono i bit bassi di pendenza + 100"},
};
constexpr CampoScript kCurva[] = {
    posizione("inizio", "dove comincia la curva, dopo la fine della precedente"),
    {"lunghezza", Larghezza::bit32, false, k32, kPercorso, "m", "la lunghezza della curva"},
};
constexpr CampoScript kMontagna[] = {
    posizione("inizio", "dove comincia il tratto in montagna"),
    posizione("fine", "dove finisce"),
    numero("tipo", "il tipo del tratto; 10 in più per i segnali di galleria ogni 200 m (11: tipo 1 con segnali)",
           {0, 265}),
};
constexpr CampoScript kIndicatori[] = {
    posizione("posizione", "dove sta il cartello"),
    numero("vas", "velocità del rango A sul cartello di sinistra, multiplo di 5", {0, 1275}, "km/h"),
    numero("vbs", "velocità del rango B sul cartello di sinistra, multiplo di 5", {0, 1275}, "km/h"),
    numero("vcs", "velocità del rango C sul cartello di sinistra, multiplo di 5", {0, 1275}, "km/h"),
    numero("strisces", "strisce del cartello di sinistra", kCifra),
    numero("vad", "velocità del rango A sul cartello di destra, multiplo di 5; vuoto: 0", {0, 495}, "km/h"),
    numero("vbd", "velocità del rango B sul cartello di destra, multiplo di 5; vuoto: 0", {0, 495}, "km/h"),
    numero("vcd", "velocità del rango C sul cartello di destra, multiplo di 5; vuoto: 0", {0, 495}, "km/h"),
    numero("strisced", "strisce del cartello di destra", kCifra),
};
constexpr CampoScript kCartello[] = {
    posizione("posizione", "dove sta il cartello"),
    testo("testo", "il testo del cartello a gruppi tra parentesi, come \"(Fiume )(TANARO)\"; senza virgole"),
};
constexpr CampoScript kMassa[] = {
    numero("percentuale", "la percentuale di massa frenata del treno", k32, "%"),
};
constexpr CampoScript kVetture[] = {
    numero("vetture", "il numero delle vetture del treno"),
};
constexpr CampoScript kVelocita[] = {
    posizione("posizione", "da dove vale la velocità massima, fino alla riga seguente"),
    {"velocita", Larghezza::bit32, false, {0, 1275}, {0, 1275}, "km/h",
     "la velocità massima del treno; si tiene in unità di 5 km/h"},
};
constexpr CampoScript kAderenza[] = {
    posizione("posizione", "da dove vale l'aderenza, fino alla riga seguente"),
    numero("aderenza", "il valore dell'aderenza; se ne tengono i bit bassi", k8),
};
constexpr CampoScript kOrologio[] = {
    largo("ore", Larghezza::bit16, "l'ora all'inizio della corsa", kOre, "h"),
    largo("minuti", Larghezza::bit16, "i minuti", kSessanta, "min"),
    largo("secondi", Larghezza::bit16, "i secondi", kSessanta, "s"),
};
constexpr CampoScript kSabbia[] = {
    largo("quantita", Larghezza::bit16, "la sabbia del treno, passata al simulatore così com'è", k16),
};
constexpr CampoScript kSegnale[] = {
    posizione("posizione", "dove sta il segnale"),
    numero("sx", "il tipo del segnale di sinistra", kCifra),
    numero("s1", "prima cifra del codice del segnale di sinistra", kCifra),
    numero("s2", "seconda cifra del codice del segnale di sinistra", kCifra),
    numero("s3", "terza cifra del codice del segnale di sinistra", kCifra),
    numero("rapp", "una cifra in più del segnale", kCifra),
    numero("dx", "il tipo del segnale di destra", kCifra),
    numero("d1", "prima cifra del codice del segnale di destra", kCifra),
    numero("d2", "seconda cifra del codice del segnale di destra", kCifra),
    numero("d3", "terza cifra del codice del segnale di destra", kCifra),
    numero("tempo", "un tempo, letto solo con sx = 2 (da 1 a 100 si tiene come 101)", k32),
};
constexpr CampoScript kRallentamento[] = {
    posizione("x", "dove comincia il rallentamento"),
    largo("v", Larghezza::bit32, "la velocità del rallentamento; se ne tengono i 16 bit bassi", k16, "km/h"),
    {"l", Larghezza::bit32, false, k32, kPercorso, "m", "la lunghezza del rallentamento"},
    largo("f_tt", Larghezza::bit32, "un valore tenuto con i cartelli di inizio e di fine", k16),
    numero("f_ta", "non 0: quattro celle di avvicinamento prima del cartello di avviso"),
    largo("d_v", Larghezza::bit32, "un secondo valore tenuto con i cartelli, se non è 0", k16),
};
constexpr CampoScript kAbbattimento[] = {
    posizione("posizione", "dove sta il punto"),
    numero("valore", "da 1 in su si tiene col punto (16 bit bassi); 0 o meno segna il punto senza valore"),
};
constexpr const char* kAttributo = "passato al simulatore così com'è";
constexpr CampoScript kStazione[] = {
    posizione("posizione", "il punto di riferimento della stazione, multiplo di 50"),
    largo("tipo", Larghezza::bit8, "decide l'estensione e la cella di fermata; da 25 in su nessuna cella di fermata",
          k8),
    {"lunghezza", Larghezza::bit32, false, k32, kPercorso, "m", "la lunghezza, multiplo di 100: dà l'estensione"},
    largo("attributo 4", Larghezza::bit8, kAttributo, k8),
    largo("attributo 5", Larghezza::bit8,
          "passato al simulatore, ma azzerato per la prima stazione e sotto i 600 m di lunghezza", k8),
    largo("attributo 6", Larghezza::bit8,
          "passato al simulatore, ma azzerato per la prima stazione e per i tipi da 5 a 8; negli altri tipi, non 0 "
          "allunga l'estensione di 50 m",
          k8),
    largo("attributo 7", Larghezza::bit16, kAttributo, k16),
    largo("attributo 8", Larghezza::bit16, kAttributo, k16),
    largo("attributo 9", Larghezza::bit8, kAttributo, k8),
    largo("attributo 10", Larghezza::bit16, kAttributo, k16),
    largo("attributo 11", Larghezza::bit16, kAttributo, k16),
    largo("attributo 12", Larghezza::bit16, kAttributo, k16),
    largo("sosta", Larghezza::bit8, "la durata della fermata; 0 dove il treno non ferma", k8, "s"),
    numero("ore", "l'ora di partenza; 0 dove il treno non ferma", kOre, "h"),
    numero("minuti", "i minuti della partenza", kSessanta, "min"),
    numero("secondi", "i secondi della partenza", kSessanta, "s"),
    testo("nome", "il nome della stazione, senza virgole"),
};

constexpr const char* kRipetizioneNove[] = {"ripetizione segnali 9 codici"};
constexpr const char* kCurvaSinistra[] = {"curvas4"};
constexpr const char* kVelocitaAccentata[] = {"velocita'", "velocit\xE0"};

constexpr ParolaScript kTabella[] = {
    {ParolaId::lunghezza, Sezione::generale, "lunghezza percorso", "lunghezza", "percorso", false, false, {}, nullptr,
     "La lunghezza della linea, che dimensiona il percorso.", kLunghezza},
    {ParolaId::progressiva_tre, Sezione::generale, "progressiva chilometrica tre", "progressiva", "tre", true, false,
     {}, "progressive", "Il terzo sistema progressivo chilometrico.", kProgressiva},
    {ParolaId::progressiva_due, Sezione::generale, "progressiva chilometrica due", "progressiva", "due", true, false,
     {}, "progressive", "Il secondo sistema progressivo chilometrico.", kProgressiva},
    {ParolaId::progressiva_uno, Sezione::generale, "progressiva chilometrica uno", "progressiva", "uno", true, false,
     {}, "progressive", "Il primo sistema progressivo chilometrico.", kProgressiva},
    {ParolaId::sfondo_uno, Sezione::generale, "sfondo uno", "sfondo", "uno", true, false, {}, nullptr,
     "L'impostazione uno dello sfondo.", kSfondo},
    {ParolaId::sfondo_due, Sezione::generale, "sfondo due", "sfondo", "due", true, false, {}, nullptr,
     "L'impostazione due dello sfondo.", kSfondo},
    {ParolaId::sfondo_tre, Sezione::generale, "sfondo tre", "sfondo", "tre", true, false, {}, nullptr,
     "L'impostazione tre dello sfondo.", kSfondo},
    {ParolaId::ripetizione, Sezione::generale, "ripetizione segnali 4 codici", "ripetizione", "segnali", true, false,
     kRipetizioneNove, nullptr,
     "Il tratto con la ripetizione dei segnali in cabina; la cifra 4 o 9 della parola chiave sceglie il sistema.",
     kRipetizione},
    {ParolaId::pendenza, Sezione::linea, "pendenza", "pendenza", nullptr, false, false, {}, "pendenze",
     "La pendenza da questa posizione alla pendenza seguente.", kPendenza},
    {ParolaId::curva, Sezione::linea, "curvad4", "curva", nullptr, false, true, kCurvaSinistra, "curve",
     "Una curva; la parola dice il lato (s sinistra, d destra) e la classe, da 1 (raggio 10000 m) a 6 (333 m).",
     kCurva},
    {ParolaId::montagna, Sezione::linea, "montagna", "montagna", nullptr, false, false, {}, "montagne",
     "Un tratto in montagna (una galleria).", kMontagna},
    {ParolaId::indicatori, Sezione::linea, "indicatori_vmax", "indicatori_v", nullptr, false, false, {}, "indicatori",
     "Gli indicatori di velocità massima a sinistra e a destra, per i ranghi A, B e C.", kIndicatori},
    {ParolaId::cartello, Sezione::linea, "cartello_indicatore", "cartello", "indicat", false, false, {}, "cartelli",
     "Un cartello indicatore con il suo testo.", kCartello},
    {ParolaId::massa, Sezione::treno, "percentuale massa frenata", "massa", "frenata", false, false, {}, nullptr,
     "La percentuale di massa frenata del treno.", kMassa},
    {ParolaId::vetture, Sezione::treno, "numero vetture", "vetture", nullptr, false, false, {}, nullptr,
     "Il numero delle vetture del treno.", kVetture},
    {ParolaId::velocita, Sezione::treno, "velocita", "velocit", nullptr, false, false, kVelocitaAccentata, "velocita",
     "La velocità massima del treno da questa posizione alla velocità seguente.", kVelocita},
    {ParolaId::aderenza, Sezione::treno, "aderenza", "aderenza", nullptr, false, false, {}, "aderenza",
     "L'aderenza da questa posizione all'aderenza seguente.", kAderenza},
    {ParolaId::orologio, Sezione::treno, "orologio", "orologio", nullptr, false, false, {}, nullptr,
     "L'ora dell'orologio all'inizio della corsa (i numeri anche separati da spazi).", kOrologio},
    {ParolaId::sabbia, Sezione::treno, "sabbia", "sabbia", nullptr, false, false, {}, nullptr, "La sabbia del treno.",
     kSabbia},
    {ParolaId::segnale, Sezione::treno, "segnale", "segnale", nullptr, false, false, {}, "segnali",
     "Un segnale: i tipi e i codici a sinistra e a destra, e il tempo.", kSegnale},
    {ParolaId::rallentamento, Sezione::treno, "rallentamento", "rallentamento", nullptr, false, false, {},
     "rallentamenti", "Un rallentamento con i suoi cartelli di avviso, di inizio e di fine.", kRallentamento},
    {ParolaId::abbattimento, Sezione::treno, "abbattimento", "abbattimento", nullptr, false, false, {}, "abbattimenti",
     "Un punto di abbattimento.", kAbbattimento},
    {ParolaId::stazione, Sezione::treno, "stazione", "stazione", nullptr, false, false, {}, "stazioni",
     "Una stazione: il tipo, la lunghezza, gli attributi, la sosta, l'orario di partenza e il nome.", kStazione},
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
