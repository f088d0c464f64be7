// The train card: its text copied whole (a change detector), the bytes its
// rules pin, and the stations and times it shares with the train script.
// What all three documents share (their ends, replacing an earlier file) is
// in document_rules_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace ferrovello::test {
namespace {

const char* const kCardName = "Ferrovello_2632_scheda_treno.txt";

// The 53 lines of the card, in file order.
const std::vector<std::string> kCardLines = {
    "",
    "",
    "  ___________________                                               ______________",
    " |                   |                    SCHEDA                   |              |",
    " |   TRENO n.2632    |                da: Alessandria              |    V140 A    |",
    " |___________________|                 a: Milano P.ta Genova       |    105 %     |",
    "                                                                   |______________|",
    "  ___________________                ___________________",
    " |  CLASSIFICAZIONE  |              |  MASSA BLOCCATA   |       ",
    " |       DIR         |              |      530T         |",
    " |___________________|              |___________________|",
    "",
    "  ________________________________________________________________________________",
    " | Vel.| Vel.| Progr Km |  No |   Localit\xE0  di  Servizio   |     Orario     | Rec |",
    " | Lim.|Marc.|          |  Rs |                            |                |     |",
    " |_____|_____|__________|_____|____________________________|________________|_____|",
    " |  75 |  75 |    90.000|     | ALESSANDRIA                |       7.30     |     |",
    " | 125 | 115 |     0.000|     | cippo km 0.000             |                |     |",
    " |     |     |     6.600|     | VALMADONNA                 |       7.37     |     |",
    " |     |     |    12.400|     | VALENZA                    |   7.41 - 7.42  | 0.5 |",
    " |     |     |    18.600|     | TORREBERETTI               |       7.45     |  1  |",
    " |     |     |    24.450|     | SARTIRANA                  |       7.48     |     |",
    " |     |     |    28.950|     | VALLE LOMELLINA            |       7.51     | 0.5 |",
    " |     |     |    36.050|     | OLEVANO                    |       7.54     | 1.5 |",
    " |  60 |  60 |    39.800|     | Segn. protezione Mortara   |                |     |",
    " |     |     |    40.800|     | MORTARA                    |   7.57 - 7.58  | 0.5 |",
    " | 130 | 120 |     0.700|     | Deviatoio uscita Mortara   |                |     |",
    " |     |     |     5.300|     | PARONA                     |       8.04     | 0.5 |",
    " |     |     |    12.800|     | VIGEVANO                   |   8.09 - 8.10  |  2  |",
    " | 100 |  90 |    26.500|     | ABBIATEGRASSO              |   8.19 - 8.20  |  2  |",
    " | 130 | 120 |    24.800|     | Ponte Naviglio Grande      |                |     |",
    " |     |     |    17.350|     | GAGGIANO                   |       8.26     |     |",
    " |     |     |    13.950|     | TREZZANO                   |       8.28     |     |",
    " |     |     |    10.900|     | CORSICO                    |       8.30     |     |",
    " |  90 |  90 |     8.600|     | MILANO S.CRISTOFORO        |       8.31     |     |",
    " |  30 |  30 |     6.500|     | Segn. protezione Mi P.Gen. |                |     |",
    " |     |     |     5.200|     | MILANO P.GENOVA            |       8.36     |     |",
    " |     |     |          |     |                            |                |     |",
    " |     |     |          |     |                            |                |     |",
    " |     |     |          |     |                            |                |     |",
    " |     |     |          |     |                            |                |     |",
    " |     |     |          |     |                            |                |     |",
    " |     |     |          |     |                            |                |     |",
    " |     |     |          |     |                            |                |     |",
    " |     |     |          |     |                            |                |     |",
    " |     |     |          |     |                            |                |     |",
    " |     |     |          |     |                            |                |     |",
    " |     |     |          |     |                            |                |     |",
    " |_____|_____|__________|_____|____________________________|________________|_____|",
    "",
    "",
    "",
    " ",
};

std::string write_card(FolderScenario& run) {
  run.form.dati_scheda();
  return read_bytes(run.folder.file(kCardName));
}

// A change detector: the card's text is a copy of its source, so a change
// to the card's text must change this copy too. The tests after it check
// what a copy cannot.
TEST(TrainCardChangeDetector, IsTheListedLinesByteForByte) {
  FolderScenario run;
  const std::string bytes = write_card(run);
  ASSERT_EQ(kCardLines.size(), 53u);
  EXPECT_EQ(bytes, crlf(kCardLines));
  EXPECT_EQ(bytes.size(), 3825u);
  std::vector<std::string> lines;
  ASSERT_TRUE(split_crlf(bytes, lines));
  EXPECT_EQ(lines.size(), 53u);
}

TEST(TrainCard, KeepsItsSpacesAndItsOneNonAsciiByte) {
  FolderScenario run;
  std::vector<std::string> lines;
  ASSERT_TRUE(split_crlf(write_card(run), lines));
  ASSERT_EQ(lines.size(), 53u);
  // Line 9 ends in seven spaces, line 53 is one space.
  EXPECT_EQ(lines[8].size(), 64u);
  EXPECT_EQ(lines[8].substr(57), std::string(7, ' '));
  EXPECT_EQ(lines[52], " ");
  for (int n : {1, 2, 12, 50, 51, 52}) EXPECT_EQ(lines[static_cast<size_t>(n - 1)], "") << "line " << n;
  // "Localit\xE0" takes one byte: line 14 is 83 characters and 83 bytes.
  EXPECT_EQ(lines[13].size(), 83u);
  EXPECT_EQ(lines[13].find("Localit\xE0  di"), 34u);
  size_t non_ascii = 0;
  for (const std::string& line : lines)
    for (unsigned char c : line) non_ascii += c >= 0x80 ? 1 : 0;
  EXPECT_EQ(non_ascii, 1u);
  // Every timetable row, heading and rule is 83 characters.
  for (size_t i = 13; i < 49; ++i) EXPECT_EQ(lines[i].size(), 83u) << "line " << i + 1;
}

// The card's timetable names the train script's stations, in the order of
// the route, and a station the script gives a time shows that time: the
// departure, after the arrival a minute earlier where the train stops a
// minute. The other rows are the line's places that are no station
// (a post, a signal, a switch, a bridge), in lower case.
TEST(TrainCard, ListsTheTrainScriptsStationsInOrderWithTheirTimes) {
  FolderScenario run;
  std::vector<std::string> card;
  ASSERT_TRUE(split_crlf(write_card(run), card));
  run.form.dati_treno();
  std::vector<std::string> script;
  ASSERT_TRUE(split_crlf(read_bytes(run.folder.file("Ferrovello_2632-.txt")), script));

  std::vector<std::string> stations, times;
  for (const std::string& line : script) {
    if (line.rfind("stazione,", 0) != 0) continue;
    std::vector<std::string> f;
    size_t from = 0;
    for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1) f.push_back(line.substr(from, comma - from));
    f.push_back(line.substr(from));
    for (std::string& v : f) v = v.substr(v.find_first_not_of(' '));
    ASSERT_EQ(f.size(), 18u) << line;
    stations.push_back(f[17]);
    const int stop = std::stoi(f[13]), at = std::stoi(f[14]) * 3600 + std::stoi(f[15]) * 60 + std::stoi(f[16]);
    char shown[32] = "";
    if (at != 0 && stop >= 60) {
      std::snprintf(shown, sizeof shown, "%d.%02d - %d.%02d", (at - stop) / 3600, (at - stop) / 60 % 60, at / 3600, at / 60 % 60);
    } else if (at != 0) {
      std::snprintf(shown, sizeof shown, "%d.%02d", at / 3600, at / 60 % 60);
    }
    times.push_back(shown);
  }
  ASSERT_EQ(stations.size(), 16u);

  std::vector<std::string> on_card, card_times;
  for (size_t i = 16; i < 37; ++i) {
    std::vector<std::string> cells;
    size_t from = 0;
    for (size_t bar; (bar = card[i].find('|', from)) != std::string::npos; from = bar + 1) cells.push_back(card[i].substr(from, bar - from));
    ASSERT_EQ(cells.size(), 8u) << card[i];
    auto trimmed = [](const std::string& v) {
      const size_t a = v.find_first_not_of(' ');
      return a == std::string::npos ? std::string() : v.substr(a, v.find_last_not_of(' ') - a + 1);
    };
    const std::string place = trimmed(cells[5]);
    if (std::any_of(place.begin(), place.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
    on_card.push_back(place);
    card_times.push_back(trimmed(cells[6]));
  }
  EXPECT_EQ(on_card, stations);
  ASSERT_EQ(card_times.size(), times.size());
  int timed = 0;
  for (size_t i = 0; i < times.size(); ++i) {
    if (times[i].empty()) continue;
    EXPECT_EQ(card_times[i], times[i]) << stations[i];
    ++timed;
  }
  EXPECT_EQ(timed, 6);
}

}  // namespace
}  // namespace ferrovello::test
