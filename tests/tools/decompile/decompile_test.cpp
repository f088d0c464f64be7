// Scripts recovered from compiled files compile back to the same bytes:
// on every kept script, and on small scenarios that each hold one of the
// cases where the files say less than the scripts did.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "generated_scenario.h"
#include "output/encoding.h"
#include "platform/memory_platform.h"
#include "support/folder.h"
#include "support/kept_scripts.h"
#include "support/scenario.h"
#include "tools/compiled/file_decoders.h"
#include "tools/decompile/decompile_command.h"
#include "tools/decompile/script_recovery.h"
#include "tools/scenario/memory_compile.h"
#include "tools/scenario/script_formatter.h"

namespace ferrovello::test {
namespace {

// Compiles the scripts in memory; false when the compilation finds a fault.
bool compila(const std::string& linea, const std::string& treno, bool con_linea, ScenarioCompilato& s) {
  MemoryPlatform base;
  CompileOptions o;
  o.line = "linea.txt";
  o.train = "treno.txt";
  // Without the line file, s.linea keeps its default value, and recovery has to work from the
  // cells and items alone.
  o.no_line_file = !con_linea;
  ScriptPreparati p;
  if (!prepara_testi(o, linea, treno, base, p)) return false;
  CompilazioneInMemoria r = compila_in_memoria(o, p, base);
  // Any finding counts as a fault, not only a compile that stopped early, so the round trip runs
  // only on scripts that compile without a finding. r.form is read only after this check.
  if (r.finita_prima() || !r.rilievi.empty()) return false;
  s.celle = r.form->route_cells;
  s.elementi = r.form->items;
  if (con_linea) s.linea = valori_linea(r.form->line_table);
  return true;
}

// The round trip, with and without the line file; false when the scripts
// do not compile without a fault (nothing to recover then).
bool ritorno(const std::string& nome, const std::string& linea, const std::string& treno) {
  bool compilato = false;
  for (bool con_linea : {true, false}) {
    ScenarioCompilato s;
    // A failed compile only skips that variant. The function returns false only when neither
    // variant compiled.
    if (!compila(linea, treno, con_linea, s)) continue;
    compilato = true;
    MemoryPlatform base;
    const ScriptRecuperati r = recupera_script(s, base);
    // An empty impossibile means recovery produced scripts. An empty differenza is what this test
    // takes as the recovered scripts compiling back to the same bytes.
    EXPECT_EQ(r.impossibile, "") << nome;
    EXPECT_EQ(r.differenza, "") << nome << (con_linea ? "" : " (without the line file)");
    // Laid out as `format` lays them out: formatting them changes nothing.
    EXPECT_EQ(formatta_script(r.linea, false), r.linea) << nome;
    EXPECT_EQ(formatta_script(r.treno, true), r.treno) << nome;
  }
  return compilato;
}

TEST(Decompile, EveryKeptScriptComesBackToTheSameBytes) {
  const std::string radice = SOURCE_PATH;
  const std::string v = radice + "/tests/tools/scenario/fixtures/valbormida/";
  EXPECT_TRUE(ritorno("valbormida", read_bytes(v + "linea.txt"), read_bytes(v + "treno.txt")));
  const CoppiaScript e = coppia_incorporata();
  EXPECT_TRUE(ritorno("embedded", e.linea, e.treno));
  int compilati = 0;
  // Fuzz pairs that compile with a fault return false and are skipped. The count below keeps the
  // loop from passing with nothing checked.
  for (const CoppiaScript& c : coppie_del_fuzz()) compilati += ritorno(c.nome, c.linea, c.treno) ? 1 : 0;
  // More than three fuzz pairs must have made the round trip.
  EXPECT_GT(compilati, 3);
  // Generated routes up to the longest a script may give.
  for (int32_t metri : {1, 4001, 123457, 1000000}) {
    // Each generated length must compile and come back; unlike the fuzz pairs, none may be
    // skipped.
    EXPECT_TRUE(ritorno("generated " + std::to_string(metri), bench::linea_generata(metri),
                        bench::treno_generato(metri)));
  }
}

// One small scenario for each case where the files hold less than the
// scripts: the recovered text differs, the bytes do not.
TEST(Decompile, HardCasesComeBackToTheSameBytes) {
  struct Caso {
    const char* what;
    std::string linea;
    std::string treno;
  };
  // Every case built through this helper gets the same body wrapper and the same second argument,
  // 20000.
  auto linea = [](std::initializer_list<std::string> corpo) { return line_script(corpo, 20000); };
  // Shared by several cases as the station whose stop cell lies over another record.
  const std::string st1 = "stazione,  0,  8,  400,  0,  0,  0,  1,  1,  0,  4,  1,  1,  1,  7,  30,  0,  A";
  // The first two cases are written out whole with crlf, because they set their own [generale]
  // keys for the progressive systems.
  const Caso casi[] = {
      {"progressive systems given out of order, one falling",
       crlf({"[generale]", "lunghezza percorso,  20000", "progressiva chilometrica uno,  9000,  91900,  1",
             "progressiva chilometrica due,  0,  -1500,  0", "progressiva chilometrica tre,  4000,  -4000,  0",
             "ripetizione segnali 9 codici,  500,  3000", "[curve]", "[fine]"}),
       train_script({})},
      {"a single progressive by its offset",
       crlf({"[generale]", "lunghezza percorso,  20000", "progressiva chilometrica due,  0,  1500,  0",
             "ripetizione segnali 9 codici,  500,  0", "[curve]", "[fine]"}),
       train_script({})},
      {"curves of every class, back to back and apart",
       linea({"curvas1,  100,  300", "curvad2,  400,  200", "curvas3,  600,  100", "curvad4,  900,  50",
              "curvas5,  2000,  25", "curvad6,  2025,  30", "curvad6,  2055,  30"}),
       train_script({})},
      {"curves shorter than the stretches of metres looked at in one step",
       linea({"curvas2,  1003,  7", "curvad6,  1500,  2", "curvas1,  2000,  40", "curvad3,  2041,  1"}),
       train_script({})},
      {"a mountain left only in the last cell, where no line may start",
       linea({"montagna,  26463,  27913,  6", "montagna,  26395,  26995,  1"}), train_script({})},
      {"gradients, speeds and adhesion inside cells",
       linea({"pendenza,  0,  5", "pendenza,  1510,  -100", "pendenza,  1530,  155", "pendenza,  3000,  0"}),
       train_script({"velocita,  0,  80", "velocita,  2010,  123", "aderenza,  0,  7", "aderenza,  4000,  255"})},
      {"mountains: close ones, a type above 10 without markers, a short one",
       linea({"montagna,  1000,  2000,  11", "montagna,  2100,  3000,  2", "montagna,  3100,  4000,  3",
              "montagna,  5000,  6000,  -240", "montagna,  7000,  7100,  14"}),
       train_script({})},
      {"a type-3 run whose markers are out of step with its start",
       linea({"montagna,  918,  2415,  2", "montagna,  2437,  4756,  1", "montagna,  4761,  5118,  11"}),
       train_script({})},
      {"mountain markers whose type a later line of type 0 cleared",
       linea({"montagna,  2500,  3000,  11", "montagna,  2400,  255,  2", "montagna,  1650,  3100,  0"}),
       train_script({})},
      {"a speed board under a station's stop cell",
       linea({"indicatori_vmax,  200,  127,  90,  90,  1,  5,    ,    ,  0"}),
       train_script({"stazione,  0,  7,  300,  0,  0,  1,  1,  1,  0,  4,  1,  1,  21,  7,  37,  0,  A"})},
      {"a signal under a station's stop cell, shown by its approach codes",
       linea({}),
       train_script({"segnale,  3400,  2,  1,  0,  0,  1,  2,  0,  0,  0,  0",
                     "segnale,  3300,  1,  0,  0,  0,  1,  2,  0,  0,  0,  0",
                     "stazione,  3000,  8,  400,  0,  0,  1,  1,  1,  0,  4,  1,  1,  5,  7,  0,  0,  B"})},
      {"a signal under a station's stop cell, shown by its time alone",
       linea({}),
       train_script({"segnale,  5100,  2,  0,  0,  0,  1,  0,  0,  0,  0,  50",
                     "segnale,  4900,  1,  5,  0,  0,  1,  2,  0,  0,  0,  0",
                     "stazione,  5000,  8,  200,  0,  0,  1,  1,  1,  0,  4,  1,  1,  5,  7,  0,  0,  C"})},
      {"two signals whose codes alias: the cell only the first reaches decides",
       linea({}),
       train_script({"segnale,  300,  1,  4,  0,  0,  0,  0,  0,  0,  0,  0",
                     "segnale,  500,  5,  8,  2,  2,  2,  3,  1,  3,  3,  1",
                     "stazione,  300,  15,  500,  1,  1,  0,  0,  1,  1,  0,  0,  0,  0,  0,  1,  0,  S"})},
      {"a signal whose codes all went under later ones, one of them aliasing it",
       linea({}),
       train_script({"segnale,  300,  1,  4,  0,  0,  0,  0,  0,  0,  0,  0",
                     "segnale,  200,  1,  3,  0,  0,  0,  3,  1,  0,  2,  1",
                     "segnale,  500,  5,  8,  2,  2,  2,  3,  1,  3,  3,  1",
                     "stazione,  300,  15,  500,  1,  1,  0,  0,  1,  1,  0,  0,  0,  0,  0,  1,  0,  S"})},
      {"a slow order under a station's stop cell, where another signal's codes look like one's",
       linea({}),
       train_script({"rallentamento,  300,  115,  1550,  4,  0,  37",
                     "stazione,  0,  8,  400,  0,  0,  0,  1,  1,  0,  4,  1,  1,  1,  7,  30,  0,  A",
                     "segnale,  500,  6,  9,  0,  2,  3,  3,  3,  2,  2,  0"})},
      {"a slow order's warning board under a station's stop cell: a cell left 0 shows there is no signal",
       linea({}),
       train_script({"rallentamento,  550,  200,  950,  0,  1,  10", st1,
                     "segnale,  500,  6,  9,  0,  2,  3,  3,  3,  2,  2,  0"})},
      {"a signal under a station's stop cell whose value4 overflowed",
       linea({}),
       train_script({"segnale,  300,  1,  4,  0,  0,  4001,  0,  0,  0,  0,  0", st1})},
      {"overlapping slow orders",
       linea({}),
       train_script({"rallentamento,  3503,  100,  652,  0,  1,  5", "rallentamento,  3235,  120,  1210,  0,  0,  0"})},
      {"speed boards with speeds that are not multiples of 5",
       linea({"indicatori_vmax,  1550,  127,  3,  135,  2,  13,    ,  495,  1"}), train_script({})},
      {"a signboard under a station's stop cell",
       linea({"cartello_indicatore,  300,  (Fiume )(TANARO)", "cartello_indicatore,  1300,  (B)"}),
       train_script({st1})},
      {"signals: tempo, rapp and both sides, and approach codes under a station's",
       linea({}),
       train_script({"segnale,  5000,  2,  2,  3,  0,  1,  2,  2,  1,  0,  50",
                     "segnale,  6000,  1,  4,  0,  0,  0,  0,  0,  0,  0,  150", st1,
                     "stazione,  7000,  12,  500,  0,  0,  1,  1,  1,  0,  4,  1,  1,  60,  7,  42,  0,  B",
                     "segnale,  7350,  2,  4,  0,  0,  0,  0,  0,  0,  0,  0"})},
      {"a slow order whose start board a station's stop cell covers",
       linea({}),
       train_script({"rallentamento,  300,  115,  1550,  4,  0,  37", st1})},
      {"a slow order whose warning board a station's stop cell covers",
       linea({}),
       train_script({"rallentamento,  3500,  60,  500,  0,  1,  7",
                     "stazione,  2000,  8,  400,  0,  0,  0,  1,  1,  0,  4,  1,  1,  1,  7,  30,  0,  A"})},
      {"slow orders: a half-cell start, a short one, one near the start",
       linea({}),
       train_script({"rallentamento,  10025,  60,  1000,  1,  1,  7", "rallentamento,  5000,  120,  10,  0,  0,  0",
                     "rallentamento,  1501,  30,  500,  0,  1,  0", "segnale,  11500,  1,  1,  0,  0,  0,  0,  0,  0,  0,  0"})},
      {"marked points: a value of 180 of the script's, none, negative",
       linea({}),
       train_script({"abbattimento,  3000,  180", "abbattimento,  3500,  0", "abbattimento,  4000,  -3",
                     "abbattimento,  4500,  70000", "rallentamento,  8000,  60,  500,  0,  0,  0",
                     "abbattimento,  7700,  180"})},
  };
  // ritorno returns false only when no variant compiled, so the message names the case and says it
  // compiled with a fault.
  for (const Caso& c : casi) EXPECT_TRUE(ritorno(c.what, c.linea, c.treno)) << c.what << ": compiled with a fault";
}

// A platform that keeps every message shown, so the tests can check the last one after a run.
struct Messaggi : MemoryPlatform {
  std::vector<std::string> messages;
  void show_message(const std::string& text) override { messages.push_back(text); }
};

// The command: files that do not decode are refused with their name, an
// existing script is kept without --force, and a hand-edited route file
// is refused with the place where the bytes differ.
TEST(Decompile, TheCommandRefusesWhatItCannotGiveBack) {
  ScenarioCompilato s;
  // Compiled without the line file, so only the route and item files are put in memory below.
  ASSERT_TRUE(compila(line_script({"pendenza,  1000,  5"}, 20000), train_script({"velocita,  0,  80"}), false, s));
  Messaggi base;
  base.files["/x/a.dat"] = codifica_percorso(s.celle);
  base.files["/x/a.sim"] = codifica_elementi(s.elementi);
  base.files["/x/rotto.dat"] = "12345";
  // Fields in order: dat, sim, an empty third field, out, force.
  DecompileOptions o{"/x/a.dat", "/x/a.sim", "", "/x/out", false};
  EXPECT_EQ(esegui_decompile(o, base), 0);
  // The scripts written by the first run now sit in /x/out, and without force the command returns
  // 1.
  EXPECT_EQ(esegui_decompile(o, base), 1) << "the scripts are there already";
  o.force = true;
  EXPECT_EQ(esegui_decompile(o, base), 0);

  // Cleared so that back() is the message from the next run only.
  base.messages.clear();
  o.dat = "/x/rotto.dat";
  // Five bytes that do not decode as a route file; the refusal must name the file.
  EXPECT_EQ(esegui_decompile(o, base), 1);
  ASSERT_FALSE(base.messages.empty());
  EXPECT_NE(base.messages.back().find("rotto.dat"), std::string::npos) << base.messages.back();

  // A cell a compile never writes: byte6 of the last cell.
  s.celle.back().byte6 = 9;
  // A new output folder with force off, so that the refusal comes from the edited cell and not
  // from the scripts already in /x/out.
  base.files["/x/a.dat"] = codifica_percorso(s.celle);
  o.dat = "/x/a.dat";
  o.force = false;
  o.out = "/x/out2";
  base.messages.clear();
  EXPECT_EQ(esegui_decompile(o, base), 1);
  ASSERT_FALSE(base.messages.empty());
  // The message must name the index of the last cell, the one that was changed.
  EXPECT_NE(base.messages.back().find("cella " + std::to_string(s.celle.size() - 1)), std::string::npos)
      << base.messages.back();
}

// Files of the tool's own naming in the folder given: a link standing in
// the way is replaced, never followed out of the folder.
TEST(Decompile, ALinkInTheFolderIsReplacedNotFollowed) {
  TempFolder t;
  ASSERT_EQ(run(TOOL_PATH, {"scripts", "--out", t.file("s")}).status, 0);
  ASSERT_EQ(run(TOOL_PATH, {"compile", "--line", t.file("s/Ferrovello_linea.txt"), "--train",
                            t.file("s/Ferrovello_2632-.txt"), "--out", t.file("c")})
                .status,
            0);
  write_bytes(t.file("fuori.txt"), "non toccare");
  std::filesystem::create_directory(t.file("r"));
  // Two links named as files the tool writes into r, both pointing at a file outside that folder.
  std::filesystem::create_symlink(t.file("fuori.txt"), t.file("r/Ferrovello_linea.txt"));
  std::filesystem::create_symlink(t.file("fuori.txt"), t.file("r/Ferrovello_2632_note.txt"));
  EXPECT_EQ(run(TOOL_PATH, {"decompile", "--dat", t.file("c/Ferrovello_2632.dat"), "--sim", t.file("c/Ferrovello_2632.sim"),
                            "--out", t.file("r"), "--force"})
                .status,
            0);
  EXPECT_EQ(run(TOOL_PATH, {"scripts", "--documents", "--out", t.file("r"), "--force"}).status, 0);
  // The file outside keeps its content, and both names are now plain entries, not links.
  EXPECT_EQ(read_bytes(t.file("fuori.txt")), "non toccare");
  EXPECT_FALSE(std::filesystem::is_symlink(t.file("r/Ferrovello_linea.txt")));
  EXPECT_FALSE(std::filesystem::is_symlink(t.file("r/Ferrovello_2632_note.txt")));
}

}  // namespace
}  // namespace ferrovello::test
