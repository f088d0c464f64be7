/*
 * Checks and builds a station rename across a line script and its train script. prepara_rinomina
 * and rinomina both start from stesso_nome, which gathers every written place of the name under
 * the cursor. rinomina then runs perche_non_rinominare, which converts the new name to
 * Windows-1252 and refuses a name the compiler would read back differently. Only after that does
 * it emit one edit per place, grouped by each script's uri. A refusal comes back as null, with the
 * reason in perche.
 */
#include "tools/lsp/rename.h"

#include <map>

#include "compiler/compile_state.h"
#include "tools/text/cp1252.h"

namespace ferrovello {

namespace {

constexpr const char* kNessunNome = "Qui non c'è il nome di una stazione: si rinomina il nome di una riga \"stazione\" "
                                    "o un gruppo di un cartello indicatore che lo porta";

// The first character of a UTF-8 text that Windows-1252 has not, as the
// author sees it.
std::string carattere_estraneo(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size();) {
    size_t n = 1;
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The UTF-8 lead byte gives the sequence length, so each whole character is tried on its own.
    // For example, 0xC3 starts a two-byte character. Any other byte, including a stray
    // continuation byte, is taken alone.
    if (b >= 0xF0) {
      n = 4;
    } else if (b >= 0xE0) {
      n = 3;
    } else if (b >= 0xC0) {
      n = 2;
    }
    const std::string c = utf8.substr(i, n);
    std::string cp;
    if (!cp1252_da_utf8(c, cp)) return c;
    i += n;
  }
  return {};
}

}  // namespace

std::string perche_non_rinominare(const std::vector<NomeScritto>& stessi, const std::string& nuovo, std::string& cp) {
  if (nuovo.empty()) return "Il nuovo nome è vuoto";
  if (nuovo.find(',') != std::string::npos) return "Il nuovo nome ha una virgola: nello script una virgola chiude il nome";
  if (nuovo.find_first_of("\r\n") != std::string::npos) return "Il nuovo nome va a capo: un nome sta su una riga";
  const auto vuoto = [](char ch) { return ch == ' ' || ch == '\t'; };
  if (vuoto(nuovo.front()) || vuoto(nuovo.back())) {
    return "Il nuovo nome comincia o finisce con uno spazio, che il compilatore toglie: scrivilo senza";
  }
  // cp holds the converted name from here on, so every length below is counted in Windows-1252
  // bytes, one per character.
  if (!cp1252_da_utf8(nuovo, cp)) {
    const std::string x = carattere_estraneo(nuovo);
    return "Il nuovo nome ha un carattere che non esiste in Windows-1252" + (x.empty() ? std::string() : ": \"" + x + "\"");
  }
  if (cp.size() > kMaxTextBytes) {
    return "Il nuovo nome è lungo " + std::to_string(cp.size()) + " caratteri: un testo ne tiene al massimo " +
           std::to_string(kMaxTextBytes);
  }
  // A signboard's text grows or shrinks by every group renamed in it.
  std::map<uint32_t, int64_t> cartelli;  // by the text's start: its length once renamed
  for (const NomeScritto& n : stessi) {
    // Station lines hold the name alone, so only signboard groups need the parenthesis and
    // text-length checks.
    if (n.stazione) continue;
    if (cp.find_first_of("()") != std::string::npos) {
      return "Il nuovo nome ha una parentesi: nel cartello indicatore a " + std::to_string(n.posizione) +
             " m dividerebbe i gruppi del testo";
    }
    // Each signboard starts at its full text length, and every group in it then adds its growth.
    // For example, a 20-byte text whose 4-byte group becomes a 6-byte name ends at 22; a second
    // group in the same text adds again.
    auto it = cartelli.try_emplace(n.testo_da, static_cast<int64_t>(n.testo_a) - n.testo_da).first;
    it->second += static_cast<int64_t>(cp.size()) - (static_cast<int64_t>(n.a) - n.da);
    if (it->second > static_cast<int64_t>(kMaxTextBytes)) {
      return "Con il nuovo nome il testo del cartello indicatore a " + std::to_string(n.posizione) +
             " m supererebbe i " + std::to_string(kMaxTextBytes) + " caratteri che un testo tiene";
    }
  }
  return {};
}

Json prepara_rinomina(const NomiCoppia& c, int file, const Posizione& cursore, std::string& perche) {
  size_t sotto = 0;
  const std::vector<NomeScritto> stessi = stesso_nome(c.testi, file, cursore, c.luoghi, &sotto);
  if (stessi.empty()) {
    perche = kNessunNome;
    return nullptr;
  }
  // sotto is the index that stesso_nome set for the occurrence under the cursor.
  const NomeScritto& n = stessi[sotto];
  return {{"range", json_di(c.luoghi[file].intervallo(n.da, n.a))}, {"placeholder", utf8_da_cp1252(n.nome)}};
}

Json rinomina(const NomiCoppia& c, int file, const Posizione& cursore, const std::string& nuovo, std::string& perche) {
  const std::vector<NomeScritto> stessi = stesso_nome(c.testi, file, cursore, c.luoghi);
  if (stessi.empty()) {
    perche = kNessunNome;
    return nullptr;
  }
  std::string cp;
  perche = perche_non_rinominare(stessi, nuovo, cp);
  if (!perche.empty()) return nullptr;
  Json modifiche = Json::object();
  for (const NomeScritto& n : stessi) {
    const std::string& uri = c.luoghi[n.file].uri();
    // Every place needs a file uri, so a script that is not a file stops the whole rename; no
    // partial edit is sent.
    if (uri.empty()) {
      perche = "Lo script " + std::string(n.file == 0 ? "della linea" : "del treno") +
               " non è un file: il nome non si può rinominare in entrambi";
      return nullptr;
    }
    // newText is the UTF-8 name as typed; cp was only needed for the checks.
    modifiche[uri].push_back({{"range", json_di(c.luoghi[n.file].intervallo(n.da, n.a))}, {"newText", nuovo}});
  }
  return {{"changes", std::move(modifiche)}};
}

}  // namespace ferrovello
