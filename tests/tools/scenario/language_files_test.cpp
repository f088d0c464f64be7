// The files made from the scripts' language table stay its own: the field
// reference of docs/script-format.md, the compile fuzzer's dictionary and
// the editor extension's grammars are what the table gives, and no keyword
// is spelt out in the sources but in the table.
//
// `make language-files` (this suite run with FERROVELLO_RIGENERA=1) writes
// those files anew from the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "compiler/script_language.h"
#include "support/folder.h"
#include "tools/scenario/language_reference.h"
#include "tools/text/cp1252.h"

namespace ferrovello::test {
namespace {

namespace fs = std::filesystem;

const std::string kSorgenti = SOURCE_PATH;
constexpr const char* kRigenera = "make language-files (FERROVELLO_RIGENERA=1 unit_tests --gtest_filter='LanguageFiles.*')";
constexpr const char* kInizio = "<!-- field reference: made from src/compiler/script_language.cpp by `make language-files` -->\n";
constexpr const char* kFine = "<!-- end of the field reference -->\n";

bool rigenera() {
  const char* v = std::getenv("FERROVELLO_RIGENERA");
  return v != nullptr && std::string(v) == "1";
}

void scrivi(const std::string& percorso, const std::string& testo) {
  std::ofstream f(percorso, std::ios::binary | std::ios::trunc);
  f << testo;
  ASSERT_TRUE(f.good()) << percorso;
}

// The first line where `avuto` differs from `atteso`, both shown; empty
// when they are the same.
std::string prima_differenza(const std::string& avuto, const std::string& atteso) {
  size_t riga = 1;
  size_t i = 0;
  while (i < avuto.size() && i < atteso.size() && avuto[i] == atteso[i]) riga += avuto[i++] == '\n';
  if (i == avuto.size() && i == atteso.size()) return "";
  const auto linea = [&](const std::string& t) {
    const size_t da = t.rfind('\n', i == 0 ? 0 : i - 1);
    const size_t inizio = da == std::string::npos || i == 0 ? 0 : da + 1;
    return t.substr(inizio, t.find('\n', inizio) - inizio);
  };
  return "line " + std::to_string(riga) + " of the block:\n  now:      " + linea(avuto) + "\n  expected: " + linea(atteso);
}

TEST(LanguageFiles, TheDocsFieldReferenceIsTheTables) {
  const std::string percorso = kSorgenti + "/docs/script-format.md";
  std::string doc = read_bytes(percorso);
  const size_t da = doc.find(kInizio);
  const size_t a = doc.find(kFine);
  ASSERT_TRUE(da != std::string::npos && a != std::string::npos && da < a) << percorso << " has lost its markers";
  const size_t corpo = da + std::string(kInizio).size();
  const std::string atteso = "\n" + riferimento_campi() + "\n";
  if (rigenera()) return scrivi(percorso, doc.replace(corpo, a - corpo, atteso));
  EXPECT_EQ(prima_differenza(doc.substr(corpo, a - corpo), atteso), "")
      << "the field reference of docs/script-format.md differs from the language table: run " << kRigenera;
}

TEST(LanguageFiles, TheFuzzDictionaryIsTheTables) {
  const std::string percorso = kSorgenti + "/fuzz/scripts.dict";
  if (rigenera()) return scrivi(percorso, dizionario_script());
  EXPECT_EQ(prima_differenza(read_bytes(percorso), dizionario_script()), "")
      << "fuzz/scripts.dict differs from the language table: run " << kRigenera;
}

TEST(LanguageFiles, TheEditorGrammarsAreTheTables) {
  for (const bool treno : {false, true}) {
    const std::string percorso =
        kSorgenti + "/editors/vscode/syntaxes/" + (treno ? "treno" : "linea") + ".tmLanguage.json";
    const std::string atteso = grammatica_script(treno);
    if (rigenera()) {
      scrivi(percorso, atteso);
      continue;
    }
    EXPECT_EQ(prima_differenza(read_bytes(percorso), atteso), "")
        << percorso << " differs from the language table: run " << kRigenera;
  }
}

// The dictionary has what a mutation needs to reach every keyword's test,
// in the code page of the scripts (the accented spelling one byte).
TEST(LanguageFiles, TheFuzzDictionaryHoldsEveryKeywordAndHeader) {
  const std::string d = dizionario_script();
  for (const char* s : {"\"[generale]\"", "\"[fine]\"", "\"curvad4\"", "\"curva\"", "\"velocit\\xE0\"",
                        "\"ripetizione segnali 9 codici\"", "\"indicat\"", "\"1000001\"", "\"-2147483648\"",
                        "\"256\"", "\"\\x0D\\x0A\""}) {
    EXPECT_NE(d.find(std::string(s) + "\n"), std::string::npos) << s;
  }
}

// ---- Keywords spelt once -------------------------------------------------

// The string literals of a C++ source, escapes read (\xHH, \n, \r, \t, \\,
// \"), comments and character literals left out; with their lines.
struct Letterale {
  size_t riga;
  std::string testo;
};
std::vector<Letterale> letterali(const std::string& s) {
  std::vector<Letterale> out;
  size_t riga = 1;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\n') {
      ++riga;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      --i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t f = s.find("*/", i + 2);
      const size_t fine = f == std::string::npos ? s.size() : f + 2;
      for (size_t k = i; k < fine; ++k) riga += s[k] == '\n';
      i = fine - 1;
    } else if (c == '\'') {
      // A digit separator (1'000) follows a digit; a character literal does not.
      if (i > 0 && std::isalnum(static_cast<unsigned char>(s[i - 1]))) continue;
      for (++i; i < s.size() && s[i] != '\''; ++i) i += s[i] == '\\';
    } else if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"') {
      const size_t paren = s.find('(', i + 2);
      const std::string chiusura = ")" + s.substr(i + 2, paren - i - 2) + "\"";
      const size_t f = s.find(chiusura, paren);
      const size_t fine = f == std::string::npos ? s.size() : f + chiusura.size();
      out.push_back({riga, s.substr(paren + 1, f - paren - 1)});
      for (size_t k = i; k < fine; ++k) riga += s[k] == '\n';
      i = fine - 1;
    } else if (c == '"') {
      std::string t;
      for (++i; i < s.size() && s[i] != '"' && s[i] != '\n'; ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
          t += s[i];
          continue;
        }
        const char e = s[++i];
        if (e == 'x') {
          size_t n = 0;
          const int v = std::stoi(s.substr(i + 1, 2), &n, 16);
          t += static_cast<char>(v);
          i += n;
        } else {
          t += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        }
      }
      out.push_back({riga, t});
    }
  }
  return out;
}

TEST(LanguageFiles, TheLiteralReaderSkipsCommentsAndCharacters) {
  const std::vector<Letterale> l = letterali(
      "// \"segnale\"\nint a = 1'000; char c = '\"'; /* \"x\"\n */ f(\"se\\x67nale\", R\"(y)\");\n");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].riga, 3u);
  EXPECT_EQ(l[0].testo, "segnale");
  EXPECT_EQ(l[1].testo, "y");
}

// Every spelling that finds a keyword: the emitter's, the other spellings,
// the words each test looks for, and the general section's header; in the
// scripts' code page and as UTF-8.
std::set<std::string> parole_cercate() {
  std::set<std::string> w = {kSezioneGenerale};
  for (const ParolaScript& p : parole_script()) {
    w.insert(p.scrittura);
    w.insert(p.parola_a);
    if (p.parola_b != nullptr) w.insert(p.parola_b);
    for (const char* a : p.anche) w.insert(a);
  }
  std::set<std::string> tutte = w;
  for (const std::string& s : w) tutte.insert(utf8_da_cp1252(s));
  return tutte;
}

TEST(LanguageFiles, NoSourceSpellsAKeywordButTheTable) {
  // The table itself; and the emitter of the embedded scripts, whose whole
  // lines are the scenario's text, not the language's.
  const std::set<std::string> fuori = {"src/compiler/script_language.cpp", "src/compiler/script_language.h",
                                       "src/compiler/script_language.def", "src/scripts/embedded_scripts.cpp"};
  const std::set<std::string> noti = {
      // Words equal to a keyword's that name other things: the route file
      // of `dump`, a kind of cell of the route model, the counting words of
      // the check's summary, the plot's legend and classes, the keys of the
      // view page's data.
      "src/tools/cli/scenario_tool.cpp: \"percorso\"",
      "src/tools/dump/dump_command.cpp: \"percorso\"",
      "src/tools/dump/dump_place.cpp: \"percorso\"",
      "src/model/cell_kinds.cpp: \"segnale\"",
      "src/tools/check/check_command.cpp: \"stazione\"",
      "src/tools/check/check_command.cpp: \"segnale\"",
      "src/tools/check/check_command.cpp: \"segnali\"",
      "src/tools/check/check_command.cpp: \"rallentamento\"",
      "src/tools/check/check_command.cpp: \"pendenza\"",
      "src/tools/check/check_command.cpp: \"curva\"",
      "src/tools/check/check_command.cpp: \"montagna\"",
      "src/tools/check/check_command.cpp: \"progressiva\"",
      "src/tools/plot/plot_command.cpp: \"stazione\"",
      "src/tools/plot/plot_command.cpp: \"pendenza\"",
      "src/tools/plot/plot_command.cpp: \"segnale\"",
      "src/tools/plot/plot_command.cpp: \"rallentamento\"",
      "src/tools/plot/plot_command.cpp: \"velocit\xC3\xA0\"",
      "src/tools/plot/plot_command.cpp: \"progressiva\"",
      "src/tools/page/view_data.cpp: \"velocita\"",
      "src/tools/page/view_data.cpp: \"pendenza\"",
      "src/tools/page/view_data.cpp: \"aderenza\"",
      "src/tools/page/view_data.cpp: \"montagna\"",
      "src/tools/page/view_data.cpp: \"lunghezza\"",
  };
  const std::set<std::string> parole = parole_cercate();
  std::vector<std::string> trovati;
  for (const auto& e : fs::recursive_directory_iterator(kSorgenti + "/src")) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".def")) continue;
    const std::string nome = fs::relative(e.path(), kSorgenti).generic_string();
    if (fuori.count(nome) != 0) continue;
    for (const Letterale& l : letterali(read_bytes(e.path().string()))) {
      if (parole.count(l.testo) == 0) continue;
      const std::string dove = nome + ":" + std::to_string(l.riga) + ": \"" + l.testo + "\"";
      if (noti.count(nome + ": \"" + l.testo + "\"") == 0) trovati.push_back(dove);
    }
  }
  std::string elenco;
  for (const std::string& t : trovati) elenco += "\n  " + t;
  EXPECT_TRUE(trovati.empty()) << "keywords spelt outside src/compiler/script_language.cpp (take them from the table):"
                               << elenco;
}

}  // namespace
}  // namespace ferrovello::test
