// The slow-order form: its text copied whole (a change detector), its
// layout, and what it shares with the scenario (the train, its slow
// orders). What all three documents share (their ends, replacing an
// earlier file) is in document_rules_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace ferrovello::test {
namespace {

// The file name dati_rallentamenti writes into the scenario folder.
const char* const kFormName = "Ferrovello_2632_rallentamenti.txt";

// The 46 lines of the form, in file order.
const std::vector<std::string> kFormLines = {
    "",
    "                               Modulo M. 3",
    "                           ORDINE DI RALLENTAMENTO",
    " ________________________________________________________________________________",
    "  Linea  Alessandria-Milano P.ta Genova",
    "",
    "  Si ordina al macchinista del treno 2632 di effettuare i seguenti rallentamenti",
    "  _______________________________________________________________________________",
    " |   |                            |Inizio dopo |          |         |            |",
    " | N.|      FRA LE STAZIONI       | il cippo   | Velocita'|Lunghezza|Prescrizioni|",
    " |   |   (o nelle Stazioni di)    |chilometrico|          |   metri | specifiche |",
    " |___|____________________________|____________|__________|_________|____________|",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |   |                            |            |          |         |            |",
    " |___|____________________________|____________|__________|_________|____________|",
    "",
    "              Prescrizioni specifiche",
    " A - Da rispettare con tutto il treno (per i treni viaggiatori)",
    " B - Interessa anche la stazione di.......",
    " D - Rallentamneto N. ... e N. ...  sono contigui",
    " C - Da rispettare dalle ore ....  alle ore ..... di tutti",
    "     i giorni esclusi i seguenti:.........",
};

// This writes the form into this run's own folder and reads it back, so each test sees only the
// bytes of its own run.
std::string write_form(FolderScenario& run) {
  run.form.dati_rallentamenti();
  return read_bytes(run.folder.file(kFormName));
}

// A change detector: the form's text is a copy of its source, so a change
// to the form's text must change this copy too. The tests after it check
// what a copy cannot.
TEST(SlowOrderFormChangeDetector, IsTheListedLinesByteForByte) {
  FolderScenario run;
  const std::string bytes = write_form(run);
  ASSERT_EQ(kFormLines.size(), 46u);
  // The whole file must equal the listed lines joined by crlf. Any edit to the form's text,
  // spacing or line count fails here first.
  EXPECT_EQ(bytes, crlf(kFormLines));
  // This size matches the entry for this file in the kDocuments table of document_rules_test.cpp.
  // Changing the text means changing both.
  EXPECT_EQ(bytes.size(), 3298u);
  std::vector<std::string> lines;
  ASSERT_TRUE(split_crlf(bytes, lines));
  EXPECT_EQ(lines.size(), 46u);
}

TEST(SlowOrderForm, HasTwentySixBlankRowsAndTheKeyInOrderABDC) {
  FolderScenario run;
  std::vector<std::string> lines;
  ASSERT_TRUE(split_crlf(write_form(run), lines));
  ASSERT_EQ(lines.size(), 46u);
  const std::string rule = lines[11];
  EXPECT_EQ(lines[38], rule);
  for (size_t i = 12; i < 38; ++i) {
    EXPECT_EQ(lines[i], " |   |                            |            |          |         |            |") << "line " << i + 1;
  }
  // The numbers here count from 1: the empty lines before the title, after the line name, and
  // after the table.
  for (int n : {1, 6, 40}) EXPECT_EQ(lines[static_cast<size_t>(n - 1)], "") << "line " << n;
  // The key is listed in the order A, B, D, C, and this test keeps that order as it stands.
  EXPECT_EQ(lines[41].substr(0, 4), " A -");
  EXPECT_EQ(lines[42].substr(0, 4), " B -");
  EXPECT_EQ(lines[43].substr(0, 4), " D -");
  EXPECT_EQ(lines[44].substr(0, 4), " C -");
  // This check is stricter than the Windows-1252 check in the shared document rules: the form has
  // no trailing space on any line and holds only printable ASCII.
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
    for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
  }
}

// The form is the driver's of the scenario's train, and its rows are blank
// because the train script orders no slow order: its [rallentamenti]
// section is empty.
TEST(SlowOrderForm, IsForTheScenariosTrainWhoseScriptOrdersNoSlowOrder) {
  FolderScenario run;
  std::vector<std::string> lines;
  ASSERT_TRUE(split_crlf(write_form(run), lines));
  ASSERT_EQ(lines.size(), 46u);
  EXPECT_NE(lines[6].find(std::string("del treno ") + kNumeroTreno + " di "), std::string::npos) << lines[6];
  // dati_treno writes the train script into the same folder, under the name built from
  // kNomeScenario and kNumeroTreno.
  run.form.dati_treno();
  std::vector<std::string> script;
  ASSERT_TRUE(split_crlf(read_bytes(run.folder.file(std::string(kNomeScenario) + "_" + kNumeroTreno + "-.txt")), script));
  const auto section = std::find(script.begin(), script.end(), "[rallentamenti]");
  ASSERT_NE(section, script.end());
  // This guard makes sure a line follows the section heading before section[1] is read.
  ASSERT_NE(section + 1, script.end());
  // The line after [rallentamenti] is already the next heading, so the section lists no slow
  // order, and that is why the form's rows are blank.
  EXPECT_EQ(section[1], "[segnali]") << "no slow order in the train script";
}

}  // namespace
}  // namespace ferrovello::test
