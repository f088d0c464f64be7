// Signals, boards, slow orders and mountains as the compiler places them.
#include <gtest/gtest.h>

#include <vector>

#include "support/scenario.h"

namespace ferrovello::test {
namespace {

// The signal at 7900 m lands in cell 159. Its approach codes go into byte2 of every other cell
// before it (157, 155, 153, 151), and the neighbours 158 and 149 are checked to stay 0, so the
// approach run is exactly four cells long with a gap of one.
TEST(Placement, SignalAndItsApproachCodes) {
  Scenario s;
  s.compile(line_script({}), train_script({"segnale,  7900,  2,  4,  0,  0,  0,  0,  0,  0,  0,  0"}));
  ASSERT_EQ(s.form.error_code, 0);
  const RouteCell& c = s.cell(159);
  EXPECT_EQ(c.kind, 1);
  EXPECT_EQ(c.value1, 40);
  EXPECT_EQ(c.value2, 0);
  EXPECT_EQ(c.value3, 0);
  EXPECT_EQ(c.value4, 6);
  EXPECT_EQ(c.byte1, 0);
  // Index k counts back from the signal, so the code rises as the train nears: 157 gets 61, 151
  // gets 64.
  const int cells[] = {157, 155, 153, 151};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.cell(cells[k]).byte2, 61 + k);
  EXPECT_EQ(s.cell(149).byte2, 0);
  EXPECT_EQ(s.cell(158).byte2, 0);
}

// Each case changes one field of the same signal at 7900 m and pins the resulting codes in cell
// 159 and in its first approach cell, 157.
TEST(Placement, SignalCodesAndTime) {
  struct Case {
    const char* line;
    int16_t value1, value2, value4;
    uint8_t byte1, first_approach;
  };
  // The second and fourth rows differ only in their third field (2 or 1). That field alone moves
  // value4 from 6 to 3, the first approach code from 61 to 31, and byte1 from 101 to 0. A last
  // field of 50 does not become a byte1 of 50, while 150 does.
  const Case cases[] = {
      {"segnale,  7900,  2,  2,  3,  0,  1,  2,  2,  1,  0,  0", 22, 31, 18, 0, 81},
      {"segnale,  7900,  2,  4,  0,  0,  0,  0,  0,  0,  0,  50", 40, 0, 6, 101, 61},
      {"segnale,  7900,  2,  4,  0,  0,  0,  0,  0,  0,  0,  150", 40, 0, 6, 150, 61},
      {"segnale,  7900,  1,  4,  0,  0,  0,  0,  0,  0,  0,  50", 40, 0, 3, 0, 31},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.compile(line_script({}), train_script({c.line}));
    EXPECT_EQ(s.cell(159).value1, c.value1) << c.line;
    EXPECT_EQ(s.cell(159).value2, c.value2) << c.line;
    EXPECT_EQ(s.cell(159).value4, c.value4) << c.line;
    EXPECT_EQ(s.cell(159).byte1, c.byte1) << c.line;
    EXPECT_EQ(s.cell(157).byte2, c.first_approach) << c.line;
  }
}

// The mountain from 8700 to 11050 m covers cells 174 to 220. The cells just outside it, 173 and
// 221, keep byte3 0.
TEST(Placement, MountainSectionAndMarkers) {
  Scenario s;
  s.compile(line_script({"montagna,  8700,  11050,  11"}), train_script({}));
  ASSERT_EQ(s.form.error_code, 0);
  EXPECT_EQ(s.cell(173).byte3, 0);
  EXPECT_EQ(s.cell(221).byte3, 0);
  for (int i = 174; i <= 220; ++i) {
    EXPECT_EQ(s.cell(i).byte3, 1) << i;
    // Counting from 174 as the first cell of the section, every fourth cell carries marker kind
    // 11: 177 is the fourth, and 217 is the last one before the end.
    const bool marker = (i - 174 + 1) % 4 == 0;  // 177, 181, ... 217
    EXPECT_EQ(s.cell(i).kind, marker ? 11 : 0) << i;
  }
  EXPECT_EQ(s.cell(217).kind, 11);
}

// Only the gap from the previous mountain's end decides the type. A gap of 150 m (2000 to 2150)
// turns type 2 into 3, while a gap of 200 m (3000 to 3200) leaves it as 2.
TEST(Placement, MountainCloseToThePreviousOneGetsType3) {
  Scenario s;
  s.compile(line_script({"montagna,  1000,  2000,  1", "montagna,  2150,  3000,  2",
                         "montagna,  3200,  4000,  2"}),
            train_script({}));
  EXPECT_EQ(s.cell(43).byte3, 3);  // starts 150 m after the previous end
  EXPECT_EQ(s.cell(64).byte3, 2);  // 200 m after: keeps its own type
}

// The slow order starts at 10000 m (cell 201) and lasts 1000 m, so it ends 20 cells later at 221.
// Its warning board stands 24 cells back at 177, which is 1200 m at 50 m a cell.
TEST(Placement, SlowOrderBoardsAndApproachCells) {
  Scenario s;
  s.compile(line_script({}), train_script({"rallentamento,  10000,  60,  1000,  1,  1,  0"}));
  ASSERT_EQ(s.form.error_code, 0);
  EXPECT_EQ(s.cell(177).kind, 4);
  EXPECT_EQ(s.cell(177).value1, 60);
  EXPECT_EQ(s.cell(201).kind, 3);
  EXPECT_EQ(s.cell(201).value1, 60);
  EXPECT_EQ(s.cell(201).value3, 1);
  EXPECT_EQ(s.cell(221).kind, 2);
  EXPECT_EQ(s.cell(221).value3, 1);
  // The approach cells run backwards from the warning board, with value1 counting 1 to 4 as the
  // distance from it grows.
  for (int step = 1; step <= 4; ++step) {
    EXPECT_EQ(s.cell(177 - step).kind, 5);
    EXPECT_EQ(s.cell(177 - step).value1, step);
    EXPECT_EQ(s.cell(177 - step).value2, 0);  // d_v is 0
  }
}

// The first slow order starts at 1500 m (cell 31), so its warning board would fall 1200 m earlier,
// near the start of the line. No kind 4 or 5 may appear in cells 0 to 30, while the second order's
// warning board still stands.
TEST(Placement, SlowOrderNearTheStartHasNoWarningBoard) {
  Scenario s;
  s.compile(line_script({}), train_script({"rallentamento,  1500,  60,  500,  0,  1,  0",
                                           "rallentamento,  11501,  60,  500,  0,  0,  0"}));
  ASSERT_EQ(s.form.error_code, 0);
  for (int i = 0; i <= 30; ++i) EXPECT_NE(s.cell(i).kind, 4) << i;
  for (int i = 0; i <= 30; ++i) EXPECT_NE(s.cell(i).kind, 5) << i;
  EXPECT_EQ(s.cell(31).kind, 3);
  EXPECT_EQ(s.cell(207).kind, 4);  // 1200 m before 11501
}

// A slow order of 10 m ends in the cell where it starts: of its start and
// end boards only the start board is left there, and no end board stands
// anywhere; its warning board 1200 m before stands as for any slow order.
TEST(Placement, ShortSlowOrderLeavesOnlyItsStartBoard) {
  Scenario s;
  s.compile(line_script({}), train_script({"rallentamento,  10000,  60,  10,  0,  0,  0"}));
  ASSERT_EQ(s.form.error_code, 0);
  EXPECT_EQ(s.cell(201).kind, 3);
  EXPECT_EQ(s.cell(201).value1, 60);
  EXPECT_EQ(s.cell(177).kind, 4);
  // Every cell of a slow order's kinds: end 2, start 3, warning 4, approach 5.
  std::vector<int> marked;
  // This collects the index of every cell holding any slow-order kind, so a stray end board or
  // approach cell would show up in the list.
  for (size_t i = 0; i < s.form.route_cells.size(); ++i) {
    const int kind = s.form.route_cells[i].kind;
    if (kind >= 2 && kind <= 5) marked.push_back(static_cast<int>(i));
  }
  EXPECT_EQ(marked, (std::vector<int>{177, 201}));
}

// The speeds of the first board are stored twenty-fold (125 becomes 2500, 135 becomes 2700). The
// second board at 64100 m (cell 1283) is pinned at 2021 and 1, exactly as the compiler writes
// them.
TEST(Placement, MaximumSpeedBoard) {
  Scenario s;
  s.compile(line_script({"indicatori_vmax,  1550,  125,  135,  135,  2,    ,    ,    ,  0",
                         "indicatori_vmax,  64100,  100,  105,  105,  0,  105,  105,  105,  1"}),
            train_script({}));
  ASSERT_EQ(s.form.error_code, 0);
  const RouteCell& a = s.cell(32);
  EXPECT_EQ(a.kind, 6);
  EXPECT_EQ(a.value1, 2500);
  EXPECT_EQ(a.value2, 2700);
  EXPECT_EQ(a.value3, 2700);
  EXPECT_EQ(a.value4, 20);
  EXPECT_EQ(s.cell(1283).value1, 2021);
  EXPECT_EQ(s.cell(1283).value4, 1);
}

// The board at 8800 m and the signal at 9000 m fall on the mountain marker cells 177 and 181. Each
// takes the cell's kind, but byte3 keeps the mountain section mark.
TEST(Placement, FeatureReplacesAMountainMarker) {
  Scenario s;
  s.compile(line_script({"montagna,  8700,  11050,  11", "cartello_indicatore,  8800,     (A)(B)"}),
            train_script({"segnale,  9000,  1,  4,  0,  0,  0,  0,  0,  0,  0,  0"}));
  ASSERT_EQ(s.form.error_code, 0);
  EXPECT_EQ(s.cell(177).kind, 14);
  EXPECT_EQ(s.cell(181).kind, 1);
  EXPECT_EQ(s.cell(181).byte3, 1);
}

}  // namespace
}  // namespace ferrovello::test
