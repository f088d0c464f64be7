// `scenario-tool format` on files: rewritten in place only when the layout
// changes them, with their own line ends and encoding; standard input to
// standard output; --check writes nothing and says by its status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/folder.h"

namespace ferrovello::test {
namespace {

// Unaligned input, followed by the text format is expected to produce: each field after the comma
// padded to its column.
const std::string kTreno = "[generale]\nvelocita,0,80\nvelocita,1500,135\n[fine]\n";
const std::string kTrenoFatto = "[generale]\nvelocita,     0,   80\nvelocita,  1500,  135\n[fine]\n";
// UTF-8, CR line ends, an accented name: aligned by characters.
const std::string kLinea = "[generale]\rlunghezza percorso,4000\r[x]\rcartello_indicatore,  100,  (CITT\xC3\x80)\r"
                           "cartello_indicatore,2000,(PO)\r[fine]\r";
// The expected output keeps the CR line ends and the UTF-8 bytes of the input.
const std::string kLineaFatta = "[generale]\rlunghezza percorso,  4000\r[x]\rcartello_indicatore,   100,  (CITT\xC3\x80)\r"
                                "cartello_indicatore,  2000,  (PO)\r[fine]\r";

long modificato(const std::string& path) {
  struct stat s {};
  // The return value of stat is not checked; for a missing file the zeroed struct gives 0.
  stat(path.c_str(), &s);
  // Seconds and nanoseconds combined into one number, so an unchanged file must match to the
  // nanosecond.
  return static_cast<long>(s.st_mtim.tv_sec) * 1000000000L + s.st_mtim.tv_nsec;
}

TEST(FormatCommand, RewritesOnlyTheFilesThatChange) {
  TempFolder d;
  write_bytes(d.file("S_1-.txt"), kTreno);
  write_bytes(d.file("S_linea.txt"), kLinea);
  write_bytes(d.file("fatto.txt"), kTrenoFatto);
  const long prima = modificato(d.file("fatto.txt"));
  // A permission that differs from the default, set before the rewrite so the test can see whether
  // it survives.
  chmod(d.file("S_1-.txt").c_str(), 0640);

  // --check lists only the files that would change and returns 1 when there are any. fatto.txt is
  // already formatted and is not listed.
  const RunResult check = run(TOOL_PATH, {"format", "--check", "S_1-.txt", "S_linea.txt", "fatto.txt"}, d.path());
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_EQ(check.out, "S_1-.txt\nS_linea.txt\n");
  EXPECT_EQ(read_bytes(d.file("S_1-.txt")), kTreno) << "--check writes nothing";

  const RunResult r = run(TOOL_PATH, {"format", "S_1-.txt", "S_linea.txt", "fatto.txt"}, d.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "S_1-.txt\nS_linea.txt\n");
  EXPECT_EQ(read_bytes(d.file("S_1-.txt")), kTrenoFatto);
  EXPECT_EQ(read_bytes(d.file("S_linea.txt")), kLineaFatta);
  struct stat st {};
  stat(d.file("S_1-.txt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "a file rewritten keeps its permissions";
  EXPECT_EQ(modificato(d.file("fatto.txt")), prima) << "an unchanged file is not written";

  // After the rewrite, a second check finds nothing to change and returns 0, so the layout is
  // stable.
  const RunResult again = run(TOOL_PATH, {"format", "--check", "S_1-.txt", "S_linea.txt", "fatto.txt"}, d.path());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "");
}

TEST(FormatCommand, StandardInputGoesToStandardOutput) {
  TempFolder d;
  write_bytes(d.file("in"), kTreno);
  // run_with feeds the file as standard input; "-" names standard input, and the result goes to
  // standard output.
  const RunResult r = run_with(TOOL_PATH, {"format", "-"}, d.file("in"), "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kTrenoFatto);
  const RunResult check = run_with(TOOL_PATH, {"format", "--check", "-"}, d.file("in"), "");
  EXPECT_EQ(check.status, 1);
  // In --check mode, standard input is listed as "-" when it would change.
  EXPECT_EQ(check.out, "-\n");
}

TEST(FormatCommand, AFileThatIsNoScriptIsAFaultAndTheOthersAreStillDone) {
  TempFolder d;
  write_bytes(d.file("lettera.txt"), "Cara Anna,\nti scrivo\n");
  write_bytes(d.file("binario.txt"), std::string("[generale]\0", 11));
  write_bytes(d.file("S_1-.txt"), kTreno);
  // The faulty names come first, so the last name shows that errors do not stop the remaining
  // files from being done.
  const RunResult r =
      run(TOOL_PATH, {"format", "manca.txt", "lettera.txt", "binario.txt", d.path(), "S_1-.txt"}, d.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "S_1-.txt\n");
  // One error line for each faulty name, in the order given: a missing file, text with no
  // [generale] section, a null byte, and a folder.
  EXPECT_EQ(r.err,
            "Impossibile leggere il file \"manca.txt\": file o cartella inesistente\n"
            "Il file \"lettera.txt\" non è uno script: non vi si trova la sezione [generale]\n"
            "Il file \"binario.txt\" non è uno script: contiene byte nulli, come un file binario\n"
            "Impossibile leggere il file \"" + d.path() + "\": è una cartella\n");
  EXPECT_EQ(read_bytes(d.file("S_1-.txt")), kTrenoFatto);
  // A file refused as no script is left untouched.
  EXPECT_EQ(read_bytes(d.file("lettera.txt")), "Cara Anna,\nti scrivo\n");
}

}  // namespace
}  // namespace ferrovello::test
