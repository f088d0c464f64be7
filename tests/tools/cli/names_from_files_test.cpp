// The commands that show, compare or package a scenario take its name and
// its train's number from the scripts' file names, unless an option gives
// them; and `scripts --documents` gives the templates `package` reads back.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/folder.h"
#include "tools/text/cp1252.h"

namespace ferrovello::test {
namespace {

namespace fs = std::filesystem;

class NamesFromFiles : public ::testing::Test {
 protected:
  // Runs once for the whole suite: it writes the scripts and document templates into "s", then
  // compiles them into "c". Every test reads these files, so none can run before this.
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    const RunResult r = run(TOOL_PATH, {"scripts", "--out", dir("s"), "--name", "Valtenesi", "--train-number", "4417",
                                        "--documents"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The compile gets --name and --train-number as options, so "c" is named by them and not by
    // the script file names; diff compares against this folder.
    ASSERT_EQ(run(TOOL_PATH, {"compile", "--line", line(), "--train", train(), "--name", "Valtenesi",
                              "--train-number", "4417", "--out", dir("c")})
                  .status,
              0);
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::string dir(const std::string& name) { return folder_->file(name); }
  static std::string line() { return dir("s/Valtenesi_linea.txt"); }
  static std::string train() { return dir("s/Valtenesi_4417-.txt"); }
  // Made in SetUpTestSuite and deleted in TearDownTestSuite, so it is null outside the suite's
  // run.
  static TempFolder* folder_;
};
TempFolder* NamesFromFiles::folder_ = nullptr;

// Name and number come from "Valtenesi_linea.txt" and "Valtenesi_4417-.txt"; an option replaces
// only the value it gives. In the last diff case --train-number 2632 keeps the name Valtenesi, so
// diff looks in "c" for Valtenesi_2632.dat, which the setup never wrote, and exits with 2.
TEST_F(NamesFromFiles, ViewPlotAndDiffTakeThemUnlessAnOptionGivesThem) {
  TempFolder t;
  const std::vector<std::string> scripts = {"--line", line(), "--train", train()};
  // Puts the script options right after the command word: {"plot","--out",p} becomes
  // {"plot","--line",L,"--train",T,"--out",p}.
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin() + 1, scripts.begin(), scripts.end());
    return args;
  };
  const struct {
    std::vector<std::string> args;
    std::string file;  // where to look: the file written, or (empty) standard output and error
    std::string holds;
    int status;
  } cases[] = {
      {with({"plot", "--out", t.file("p.svg")}), t.file("p.svg"), ">Valtenesi — treno 4417<", 0},
      {with({"plot", "--out", t.file("p.svg"), "--name", "Garda"}), t.file("p.svg"), ">Garda — treno 4417<", 0},
      {with({"plot", "--out", t.file("p.svg"), "--train-number", "9"}), t.file("p.svg"), ">Valtenesi — treno 9<", 0},
      {with({"view", "--out", t.file("v.html")}), t.file("v.html"), "\"nome\":\"Valtenesi\",\"treno\":\"4417\"", 0},
      {with({"view", "--out", t.file("v.html"), "--name", "Garda"}), t.file("v.html"),
       "\"nome\":\"Garda\",\"treno\":\"4417\"", 0},
      // A folder's files are looked for under the names the other side's scripts give.
      {{"diff", line(), train(), dir("c")}, "", "", 0},
      {{"diff", dir("c"), line(), train()}, "", "", 0},
      {{"diff", line(), train(), dir("c"), "--train-number", "2632"}, "",
       "manca il file \"" + dir("c") + "/Valtenesi_2632.dat\"", 2},
  };
  for (const auto& c : cases) {
    const RunResult r = run(TOOL_PATH, c.args);
    EXPECT_EQ(r.status, c.status) << c.holds << r.err;
    // With no file given, the expected text is searched in standard output and standard error
    // joined, so it may appear in either.
    const std::string text = c.file.empty() ? r.out + r.err : read_bytes(c.file);
    EXPECT_NE(text.find(c.holds), std::string::npos) << c.holds << "\n" << r.err;
  }
}

// The templates of the driver's documents, packaged under the names of the
// scripts' files, come out of the program as the installer writes its own;
// a Windows-1252 document is taken as the scripts are.
TEST_F(NamesFromFiles, PackageTakesThemAndTheTemplatesComeBackAsTheInstallersDocuments) {
  TempFolder t;
  fs::create_directories(t.file("propri"));
  fs::create_directories(t.file("q"));
  // The installer's own documents, named Ferrovello_2632_*, are the reference that each packaged
  // document is compared with byte for byte.
  const RunResult own = run_installer_in(t.file("propri"));
  ASSERT_EQ(own.status, 0) << own.err;
  const std::string doc = dir("s/Valtenesi_4417_");
  const std::string card = read_bytes(doc + "scheda_treno.txt");
  EXPECT_NE(card.find("Localit\xC3\xA0"), std::string::npos);  // UTF-8 for an editor
  std::string card_1252;
  // The conversion must succeed, so the second card holds the same text as the template, only in
  // Windows-1252.
  ASSERT_TRUE(cp1252_da_utf8(card, card_1252));
  write_bytes(t.file("scheda-1252.txt"), card_1252);
  // One pass per card encoding; both passes expect the same packaged bytes, so the encoding of the
  // card given does not show in the result.
  for (const std::string& card_file : {doc + "scheda_treno.txt", t.file("scheda-1252.txt")}) {
    // A fresh folder for each pass, so the listing below sees only what this pass made.
    TempFolder run_in;
    fs::create_directories(run_in.file("p"));
    const RunResult made = run(TOOL_PATH, {"package", "--line", line(), "--train", train(), "--card", card_file,
                                           "--slow-orders", doc + "rallentamenti.txt", "--notes", doc + "note.txt",
                                           "--stub", INSTALLER_PATH, "--out", run_in.file("p/pacchetto")});
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult r = run(run_in.file("p/pacchetto"), {}, "/");
    ASSERT_EQ(r.status, 0) << r.err;
    // After the package runs, its files are expected beside it in "p", each named after the
    // scripts: Valtenesi and 4417.
    EXPECT_EQ(list_folder(run_in.file("p")),
              (std::vector<std::string>{"Valtenesi_4417.dat", "Valtenesi_4417.sim", "Valtenesi_4417_note.txt",
                                        "Valtenesi_4417_rallentamenti.txt", "Valtenesi_4417_scheda_treno.txt",
                                        "Valtenesi_linea.dat", "pacchetto"}));
    // Only the file names carry Valtenesi_4417; the contents must equal the installer's
    // Ferrovello_2632 documents.
    for (const std::string d : {"note", "rallentamenti", "scheda_treno"}) {
      EXPECT_EQ(read_bytes(run_in.file("p/Valtenesi_4417_" + d + ".txt")),
                read_bytes(t.file("propri/Ferrovello_2632_" + d + ".txt")))
          << card_file << " " << d;
    }
  }
  // --name wins over the files' names.
  const RunResult named = run(TOOL_PATH, {"package", "--line", line(), "--train", train(), "--name", "Garda",
                                          "--stub", INSTALLER_PATH, "--out", t.file("q/pacchetto")});
  ASSERT_EQ(named.status, 0) << named.err;
  ASSERT_EQ(run(t.file("q/pacchetto"), {}, "/").status, 0);
  // No document options are given here. The name is Garda from --name, and the number 4417 still
  // comes from the train script's file name.
  EXPECT_TRUE(file_exists(t.file("q/Garda_4417.dat")));
}

// Depends on the suite setup having already written the documents into "s".
TEST_F(NamesFromFiles, ScriptsLeavesTheDocumentsAloneWithoutForce) {
  const RunResult again = run(TOOL_PATH, {"scripts", "--out", dir("s"), "--name", "Valtenesi", "--train-number",
                                          "4417", "--documents"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("Valtenesi_4417_scheda_treno.txt\" esiste già"), std::string::npos) << again.err;
  // With --force the files are written again, and each path is printed on its own line in this
  // order: line, train, card, slow orders, notes.
  EXPECT_EQ(run(TOOL_PATH, {"scripts", "--out", dir("s"), "--name", "Valtenesi", "--train-number", "4417",
                            "--documents", "--force"})
                .out,
            dir("s/Valtenesi_linea.txt") + "\n" + dir("s/Valtenesi_4417-.txt") + "\n" +
                dir("s/Valtenesi_4417_scheda_treno.txt") + "\n" + dir("s/Valtenesi_4417_rallentamenti.txt") + "\n" +
                dir("s/Valtenesi_4417_note.txt") + "\n");
}

}  // namespace
}  // namespace ferrovello::test
