// The syntax tree of a script: it gives the script back byte for byte, and
// it reads what the compiler reads, keyword by keyword and field by field.
#include "tools/scenario/script_tree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "compiler/reading_record.h"
#include "support/folder.h"
#include "support/kept_scripts.h"
#include "support/scenario.h"

namespace ferrovello::test {
namespace {

using Coppia = CoppiaScript;

// Every kept script: the check's fixture, the embedded scenario, and the
// compile target's seeds and regressions.
std::vector<Coppia> fixture() {
  // The fixture pair read from the check's own folder.
  const std::string v = std::string(SOURCE_PATH) + "/tests/tools/scenario/fixtures/valbormida/";
  std::vector<Coppia> out = {{"valbormida", read_bytes(v + "linea.txt"), read_bytes(v + "treno.txt")}, coppia_incorporata()};
  for (Coppia& c : coppie_del_fuzz()) out.push_back(std::move(c));
  return out;
}

// The tree's reading of both scripts against the compiler's; where the
// compilation found no fault, the whole of it.
void confronta(const std::string& nome, const std::string& linea, const std::string& treno) {
  // Through the form's registro_lettura pointer, the compiler records each keyword and field it
  // reads during compile. parole and campi are indexed by script: 0 for the line script and 1 for
  // the train script.
  RegistroLettura r;
  Scenario s;
  s.form.registro_lettura = &r;
  s.compile(linea, treno);
  // The compilation counts as whole only with no diagnoses and a zero error code. Only then must
  // the tree agree with the entire reading and report no faults.
  const bool intera = s.form.diagnoses.empty() && s.form.error_code == 0;
  // A whole compilation must have recorded at least one word from the line script.
  EXPECT_TRUE(!intera || !r.parole[0].empty()) << nome << ": a route was read";
  for (int k = 0; k < 2; ++k) {
    const AlberoScript t = leggi_albero(k == 0 ? linea : treno, k == 1, true);
    // confronta_lettura returns an empty string when the tree's keywords and fields match the
    // recorded ones. Otherwise it returns a description, which is printed.
    EXPECT_EQ(confronta_lettura(t, r.parole[k], r.campi[k], intera), "") << nome << (k == 0 ? " (linea)" : " (treno)");
    EXPECT_TRUE(!intera || t.guasti.empty()) << nome;
  }
}

TEST(ScriptTree, EveryKeptScriptPrintsBackAndReadsAsTheCompiler) {
  for (const Coppia& c : fixture()) {
    // Each script is paired with its flag (false for the line script, true for the train script),
    // so one loop checks both.
    for (const auto& [bytes, treno] : {std::pair{&c.linea, false}, std::pair{&c.treno, true}}) {
      const AlberoScript t = leggi_albero(*bytes, treno, true);
      // Printing the tree must give back the exact bytes, including line ends, blanks and
      // comments.
      EXPECT_EQ(stampa_albero(t), *bytes) << c.nome;
    }
    confronta(c.nome, c.linea, c.treno);
  }
}

// Small scripts where the reading has a turn of its own.
TEST(ScriptTree, ReadsTheTurnsOfTheFormatAsTheCompiler) {
  // Minimal scripts used as the unchanged partner when a case varies only the other one.
  const std::string kLinea = line_script({});
  const std::string kTreno = train_script({"numero vetture,  9"});
  const struct {
    const char* cosa;
    std::string linea;
    std::string treno;
  } casi[] = {
      {"fields running onto the next line", line_script({"pendenza,  0", "  5", "montagna,  100,  300,  1"}),
       kTreno},
      {"blank-separated numbers", kLinea, train_script({"orologio,      7               29            40"})},
      {"an item matching two keywords", line_script({"pendenza montagna,  0,  5,  100,  300,  1"}), kTreno},
      {"separators, two skipped and a third tested", line_script({"----", "-----", "-pendenza,  0,  3"}), kTreno},
      {"separators in the general section", crlf({"[generale]", "-", "-", "lunghezza percorso,  88000", "[curve]",
                                                   "curvad4,  1000,  200", "[fine]"}),
       kTreno},
      {"a last keyword with fields, no closing header", kLinea, crlf({"[generale]", "numero vetture,  9"})},
      {"a last lone keyword", kLinea, crlf({"[generale]", "numero vetture,  9", "sabbia"})},
      {"lone CR and LF line ends", "[generale]\rlunghezza percorso,  88000\n[curve]\r\n[fine]", kTreno},
      {"a signboard and a station with texts", line_script({"cartello_indicatore,  1000,  (Fiume )(TANARO)"}),
       train_script({"stazione,  1000,  1,  300,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   Roma"})},
      {"a field that does not fit its width", kLinea, train_script({"sabbia,  40000"})},
      {"a field that is no number", kLinea, train_script({"numero vetture,  nove"})},
      {"a line cut short at the end of the file", kLinea, crlf({"[generale]", "velocita,  0"})},
      {"no general section in the train script", kLinea, crlf({"numero vetture,  9", "[fine]"})},
      {"the general section as the last item", crlf({"commento", "[generale]"}), kTreno},
  };
  // Each small case must print back unchanged and agree with the compiler's reading.
  for (const auto& c : casi) {
    for (const auto& [bytes, treno] : {std::pair{&c.linea, false}, std::pair{&c.treno, true}}) {
      EXPECT_EQ(stampa_albero(leggi_albero(*bytes, treno, true)), *bytes) << c.cosa;
    }
    confronta(c.cosa, c.linea, c.treno);
  }
}

TEST(ScriptTree, WithoutTheLineTableACurveIsNoKeyword) {
  const AlberoScript con = leggi_albero(line_script({"curvas4,  1000,  200"}), false, true);
  const AlberoScript senza = leggi_albero(line_script({"curvas4,  1000,  200"}), false, false);
  // The third argument of leggi_albero decides whether "curvas4" is known. With it, exactly one
  // instruction more is read, and that instruction is the curve, read last.
  ASSERT_EQ(con.istruzioni.size(), senza.istruzioni.size() + 1);
  EXPECT_EQ(con.istruzioni.back().id, ParolaId::curva);
}

// Every line has its kind; a read fault skips its line and says where the
// reading goes on.
TEST(ScriptTree, LinesAndFaults) {
  // One line of each kind. "  100" continues the "velocita" line above it, and "sabbia" has a
  // field that is no number.
  const std::string treno = crlf({"commento", "[generale]", "", "[stazioni]", "----", "velocita,  0", "  100",
                                  "sabbia,  x,  1", "aderenza,  0,  100", "parola", "[fine]"});
  const AlberoScript t = leggi_albero(treno, true, true);
  std::vector<TipoRiga> tipi;
  for (const RigaAlbero& r : righe_albero(t)) tipi.push_back(r.tipo);
  const std::vector<TipoRiga> attesi = {TipoRiga::preambolo,  TipoRiga::intestazione, TipoRiga::vuota,
                                        TipoRiga::intestazione, TipoRiga::separatore, TipoRiga::parola,
                                        TipoRiga::seguito,    TipoRiga::parola,       TipoRiga::parola,
                                        TipoRiga::sconosciuta, TipoRiga::ultima};
  EXPECT_EQ(tipi, attesi);
  // Only the "x" in the "sabbia" line is a fault; every other line reads without one.
  ASSERT_EQ(t.guasti.size(), 1u);
  const GuastoAlbero& g = t.guasti[0];
  EXPECT_EQ(t.istruzioni[g.istruzione].id, ParolaId::sabbia);
  EXPECT_EQ(g.tipo, TipoGuasto::non_numero);
  // The fault's offset points at the "x" itself, not at the start of its line.
  EXPECT_EQ(g.offset, treno.find("x,"));
  // Reading resumes at the next line's keyword: the rest of the faulty line, its "1", is skipped.
  EXPECT_EQ(g.riprende, treno.find("aderenza"));
  // Reading went on after the fault: the last instruction is "aderenza", and the last field
  // carries its value 100.
  EXPECT_EQ(t.istruzioni.back().id, ParolaId::aderenza);
  EXPECT_EQ(t.campi.back().valore, 100);
}

}  // namespace
}  // namespace ferrovello::test
