// What the three driver's documents share, one table over them: their size
// and line count, Windows-1252 text with CR LF line ends, the last bytes
// each ends with and no end marker of the line lists they are written
// from, and a file of the same name from an earlier run replaced whole.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "documents/document_files.h"
#include "support/scenario.h"

namespace ferrovello::test {
namespace {

struct Document {
  const char* name;
  void (Form1::*write)();
  size_t size;       // as `make run` lists it in the README
  size_t lines;      // as `wc -l` counts them in the README
  const char* ends;  // the last line (or lines) and its line end
};
const Document kDocuments[] = {
    {"Ferrovello_2632_scheda_treno.txt", &Form1::dati_scheda, 3825, 53, "\r\n \r\n"},  // line 53 is one space
    {"Ferrovello_2632_rallentamenti.txt", &Form1::dati_rallentamenti, 3298, 46,
     "     i giorni esclusi i seguenti:.........\r\n"},
    {"Ferrovello_2632_note.txt", &Form1::dati_note, 12141, 158, "g\r\n\r\n\r\n"},  // the contact line, two empty lines
};

std::string written(const Document& d, FolderScenario& run) {
  (run.form.*d.write)();
  return read_bytes(run.folder.file(d.name));
}

TEST(Documents, EachIsWindows1252TextOfItsSizeAndLinesWithCrLf) {
  // Bytes that Windows-1252 leaves undefined.
  const std::set<unsigned char> undefined = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  for (const Document& d : kDocuments) {
    SCOPED_TRACE(d.name);
    FolderScenario run;
    const std::string bytes = written(d, run);
    EXPECT_EQ(bytes.size(), d.size);
    std::vector<std::string> lines;
    ASSERT_TRUE(split_crlf(bytes, lines)) << "every line ends in CR LF";
    EXPECT_EQ(lines.size(), d.lines);
    for (size_t n = 0; n < lines.size(); ++n) {
      for (unsigned char c : lines[n]) {
        EXPECT_TRUE(c >= 0x20 && c != 0x7F && undefined.count(c) == 0) << "line " << n + 1 << ": byte " << int{c};
      }
    }
  }
}

TEST(Documents, EachEndsWithItsLastLineAndNoEndMarker) {
  for (const Document& d : kDocuments) {
    SCOPED_TRACE(d.name);
    FolderScenario run;
    const std::string bytes = written(d, run);
    const std::string ends = d.ends;
    ASSERT_GE(bytes.size(), ends.size());
    EXPECT_EQ(bytes.substr(bytes.size() - ends.size()), ends);
    EXPECT_EQ(bytes.find(kEndMarker), std::string::npos);
  }
}

TEST(Documents, EachReplacesAnEarlierLongerFileWhole) {
  for (const Document& d : kDocuments) {
    SCOPED_TRACE(d.name);
    FolderScenario fresh;
    const std::string expected = written(d, fresh);
    FolderScenario run;
    write_bytes(run.folder.file(d.name), stale_document());
    EXPECT_EQ(written(d, run), expected);
    EXPECT_EQ(list_folder(run.folder.path()), std::vector<std::string>{d.name});
  }
}

}  // namespace
}  // namespace ferrovello::test
