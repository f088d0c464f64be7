// The scenario's name and the train's number read from the scripts' file
// names, as the installer names them.
#include <gtest/gtest.h>

#include "tools/scenario/script_names.h"

namespace ferrovello::test {
namespace {

TEST(ScriptNames, FromThePairOfFiles) {
  const struct {
    const char* line;
    const char* train;
    NomiScenario names;
  } cases[] = {
      {"Valtenesi_linea.txt", "Valtenesi_4417-.txt", {"Valtenesi", "4417"}},
      {"/a/b/Valtenesi_linea.txt", "C:\\x\\Valtenesi_4417-.txt", {"Valtenesi", "4417"}},
      // A name with "_" in it: the train's cut is where the line's name ends.
      {"Alto_Garda_linea.txt", "Alto_Garda_R_12-.txt", {"Alto_Garda", "R_12"}},
      // Without a line script of the kind, the train script's last "_".
      {"linea.txt", "Alto_Garda_12-.txt", {"Alto_Garda", "12"}},
      // Names that do not match: the line's scenario, the train's last cut.
      {"Garda_linea.txt", "Iseo_12-.txt", {"Garda", "12"}},
      {"Garda_linea.txt", "treno.txt", {"Garda", ""}},
      {"-", "-", {"", ""}},
      {"_linea.txt", "_12-.txt", {"", ""}},
      {"Garda_linea.txt", "Garda_-.txt", {"Garda", ""}},
      {"Garda_linea.TXT", "Garda_12.txt", {"", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nomi_dai_file(c.line, c.train), c.names) << c.line << " " << c.train;
  }
}

// Only names the options would take, and only those asked for.
TEST(ScriptNames, CompletedOnlyWhereAskedAndValid) {
  const struct {
    const char* line;
    const char* train;
    bool name, number;
    const char* expected_name;
    const char* expected_number;
  } cases[] = {
      {"Valtenesi_linea.txt", "Valtenesi_4417-.txt", true, true, "Valtenesi", "4417"},
      {"Valtenesi_linea.txt", "Valtenesi_4417-.txt", false, true, "Dato", "4417"},
      {"Valtenesi_linea.txt", "Valtenesi_4417-.txt", true, false, "Valtenesi", "1"},
      {"Città_linea.txt", "Città_4417-.txt", true, true, "Dato", "4417"},  // not ASCII
      {"Gar:da_linea.txt", "Gar:da_4417-.txt", true, true, "Dato", "4417"},  // a reserved character
      {"x/Valtenesi_linea.txt", "x/treno.txt", true, true, "Valtenesi", "1"},
  };
  for (const auto& c : cases) {
    std::string name = "Dato";
    std::string number = "1";
    completa_nomi(c.line, c.train, c.name, c.number, name, number);
    EXPECT_EQ(name, c.expected_name) << c.line;
    EXPECT_EQ(number, c.expected_number) << c.line;
  }
}

}  // namespace
}  // namespace ferrovello::test
