// The authors' tool against what a careless or hostile user gives it:
// names whose files coincide, special files and links as outputs, too
// little memory, an interruption, inputs far beyond any real one, scripts
// already in the folder and text made to play with the terminal. Each case
// runs the built tool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "generated_scenario.h"
#include "support/folder.h"

namespace ferrovello::test {
namespace {

namespace fs = std::filesystem;

// Caps the tool's address space (RLIMIT_AS) at memory bytes. Callers read m.peak_kb, the child's
// peak memory as run_limited reports it.
RunResult run_measured(const std::vector<std::string>& args, rlim_t memory = 0) {
  return run_limited(TOOL_PATH, args, RLIMIT_AS, memory);
}

class OutsideFaults : public ::testing::Test {
 protected:
  // The default scripts (Ferrovello, 2632) go into "s" and are compiled into "o"; later tests read
  // o/Ferrovello_2632.sim and .dat.
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    ASSERT_EQ(run(TOOL_PATH, {"scripts", "--out", dir("s")}).status, 0);
    ASSERT_EQ(run(TOOL_PATH, {"compile", "--out", dir("o"), "--line", line(), "--train", train()}).status, 0);
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::string dir(const std::string& name) { return folder_->file(name); }
  static std::string line() { return dir("s/Ferrovello_linea.txt"); }
  static std::string train() { return dir("s/Ferrovello_2632-.txt"); }

 private:
  static TempFolder* folder_;
};
TempFolder* OutsideFaults::folder_ = nullptr;

// Each case runs through each of the four commands. A refusal must exit with 2, give its message
// and leave the output folder empty. For example, --train-number linea would name the route file
// Ferrovello_linea.dat, the same name as the line file. LINEA differs from it only in case, which
// is enough to clash on Windows.
TEST_F(OutsideFaults, NamesWhoseFilesWouldCoincideOrBeADevicesAreRefused) {
  const struct {
    std::vector<std::string> names;
    std::string says;
  } cases[] = {
      {{"--train-number", "linea"}, "il file della linea \"Ferrovello_linea.dat\" e il file del percorso "
                                    "\"Ferrovello_linea.dat\" avrebbero lo stesso nome"},
      {{"--train-number", "LINEA"}, "\"Ferrovello_linea.dat\" e il file del percorso \"Ferrovello_LINEA.dat\" "
                                    "avrebbero lo stesso nome su Windows"},
      {{"--name", "a", "--train-number", "x_note"}, ""},  // files of their own: accepted
      {{"--name", "CON"}, "il blocco \"CON.lock\" avrebbe un nome che Windows riserva a un dispositivo"},
      {{"--name", "lpt7"}, "\"lpt7.lock\" avrebbe un nome che Windows riserva"},
      {{"--name", "Nul.txt"}, "\"Nul.txt.lock\" avrebbe un nome che Windows riserva"},
      {{"--name", "aux "}, "finisce con un punto o uno spazio"},
      {{"--train-number", "2632."}, "finisce con un punto o uno spazio"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"compile", "package", "check", "scripts"}) {
      TempFolder t;
      std::vector<std::string> args = {command, "--out", t.file("uscita")};
      // scripts takes no script inputs and package also needs the stub. check drops "--out
      // uscita": erasing positions 1 and 2 turns {"check","--out",U,...} into {"check",...}.
      if (std::string(command) != "scripts") args.insert(args.end(), {"--line", line(), "--train", train()});
      if (std::string(command) == "package") args.insert(args.end(), {"--stub", INSTALLER_PATH});
      if (std::string(command) == "check") args.erase(args.begin() + 1, args.begin() + 3);
      args.insert(args.end(), c.names.begin(), c.names.end());
      const RunResult r = run(TOOL_PATH, args);
      if (c.says.empty()) {
        EXPECT_EQ(r.status, 0) << command << ": " << r.err;
        continue;
      }
      EXPECT_EQ(r.status, 2) << command << " " << c.says;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << command << ": " << r.err;
      // Even for check, which writes no output, the temporary folder must stay empty.
      EXPECT_TRUE(list_folder(t.path()).empty()) << command << " " << c.says;
    }
  }
}

TEST_F(OutsideFaults, SpecialFilesAreWrittenIntoAndLinksFollowed) {
  // The tool's dump printed to standard output is the reference table; the size check keeps the
  // comparisons below from passing on a near-empty output.
  const std::string table = run(TOOL_PATH, {"dump", dir("o/Ferrovello_2632.sim")}).out;
  ASSERT_GT(table.size(), 1000u);
  const std::vector<std::string> dump = {"dump", dir("o/Ferrovello_2632.sim"), "--out"};
  TempFolder t;

  // A pipe: its reader gets the table, and it stays a pipe.
  ASSERT_EQ(::mkfifo(t.file("tubo").c_str(), 0644), 0);
  std::string read;
  // Opening a FIFO for writing blocks until it has a reader, so the reader starts before the tool
  // runs and is joined after it.
  std::thread reader([&] { read = read_bytes(t.file("tubo")); });
  std::vector<std::string> args = dump;
  args.push_back(t.file("tubo"));
  const RunResult piped = run(TOOL_PATH, args);
  reader.join();
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(read, table);
  struct stat st {};
  // lstat examines the path itself, so a FIFO swapped for a regular file of the same name would
  // fail here.
  ASSERT_EQ(::lstat(t.file("tubo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A link: the file it names is replaced, the link stays; a link to a file
  // not there yet creates it.
  write_bytes(t.file("vecchio.txt"), "prima");
  // The relative target resolves beside the link; "pendente" points to a file that does not exist
  // yet.
  fs::create_symlink("vecchio.txt", t.file("collegamento"));
  fs::create_symlink(t.file("nuovo.txt"), t.file("pendente"));
  for (const char* link : {"collegamento", "pendente"}) {
    args = dump;
    args.push_back(t.file(link));
    const RunResult r = run(TOOL_PATH, args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The path must still be a link after the write, and the contents checked below show that its
    // target received the table.
    EXPECT_TRUE(fs::is_symlink(t.file(link)));
  }
  EXPECT_EQ(read_bytes(t.file("vecchio.txt")), table);
  EXPECT_EQ(read_bytes(t.file("nuovo.txt")), table);

  // Devices made here (as root only): one that takes everything, one that
  // is always full. Each stays the device it was.
  // Without them the rest is skipped, but not in CI (CI=true), which runs
  // as root and must run it.
  const char* ci = std::getenv("CI");
  // Only the exact value "true" counts as CI.
  const bool in_ci = ci != nullptr && std::string(ci) == "true";
  // Making the nodes needs root; if either one fails, the rest is skipped, or it fails under CI.
  if (::mknod(t.file("nulla").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      ::mknod(t.file("pieno").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    if (in_ci) FAIL() << "device nodes cannot be made here (not root)";
    GTEST_SKIP() << "device nodes cannot be made here (not root)";
  }
  // A file system mounted nodev can let the nodes be made but refuse opening them, so a trial open
  // decides too.
  if (const int fd = ::open(t.file("nulla").c_str(), O_WRONLY); fd < 0) {
    if (in_ci) FAIL() << "device nodes cannot be opened here (a file system mounted nodev)";
    GTEST_SKIP() << "device nodes cannot be opened here (a file system mounted nodev)";
  } else {
    ::close(fd);
  }
  for (const char* device : {"nulla", "pieno"}) {
    args = dump;
    args.push_back(t.file(device));
    const RunResult r = run(TOOL_PATH, args);
    const bool full = std::string(device) == "pieno";
    // Writing to the full device must fail with status 1 and "spazio esaurito"; the other device
    // takes the whole table and gives 0.
    EXPECT_EQ(r.status, full ? 1 : 0) << device << ": " << r.err;
    if (full) {
      EXPECT_NE(r.err.find("spazio esaurito"), std::string::npos) << r.err;
    }
    ASSERT_EQ(::lstat(t.file(device).c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
  }
  // Nothing beyond the test's own files remains: no temporary or lock file from any of the writes.
  EXPECT_EQ(list_folder(t.path()), (std::vector<std::string>{"collegamento", "nulla", "nuovo.txt", "pendente", "pieno",
                                                             "tubo", "vecchio.txt"}));
}

// Under the address sanitizer, which needs more address space than any
// limit here, this test is not built: it runs in the plain build only.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(OutsideFaults, MemoryRefusedIsAMessageAndStatusOne) {
  TempFolder t;
  // Large generated scripts, so that the small limits below cannot hold the compile.
  write_bytes(t.file("linea.txt"), bench::linea_generata(1000000));
  write_bytes(t.file("treno.txt"), bench::treno_generato(1000000));
  int refused = 0;
  // Limits of 8 to 256 MB, turned into bytes by the shift: 8 << 20 is 8388608. Any status other
  // than 0 or 1 fails at once.
  for (const rlim_t megabytes : {8, 16, 32, 64, 128, 256}) {
    const std::string out = t.file("o" + std::to_string(megabytes));
    const RunResult m = run_measured(
        {"compile", "--line", t.file("linea.txt"), "--train", t.file("treno.txt"), "--out", out}, megabytes << 20);
    ASSERT_TRUE(m.status == 0 || m.status == 1) << megabytes << " MB: " << m.status << " " << m.err;
    if (m.status == 1) {
      EXPECT_NE(m.err.find("Memoria insufficiente"), std::string::npos) << megabytes << " MB: " << m.err;
      ++refused;
    }
    // A run refused before making its output folder leaves nothing to inspect.
    if (!fs::exists(out)) continue;
    for (const std::string& name : list_folder(out)) {
      EXPECT_FALSE(name.ends_with(".lock") || name.ends_with(".tmp")) << megabytes << " MB left " << name;
    }
  }
  // At least one limit must be small enough to refuse; otherwise the refusal path was never
  // reached.
  EXPECT_GT(refused, 0);
}
#endif

TEST_F(OutsideFaults, AnInterruptedCompileLeavesNoTemporaryAndNoLock) {
  TempFolder t;
  write_bytes(t.file("linea.txt"), bench::linea_generata(1000000));
  write_bytes(t.file("treno.txt"), bench::treno_generato(1000000));
  int while_writing = 0;
  int interrupted = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string out = t.file("o" + std::to_string(i));
    // fork and execl, rather than run, so that the test holds the child's pid and can signal it
    // while it is running.
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(TOOL_PATH, TOOL_PATH, "compile", "--line", t.file("linea.txt").c_str(), "--train",
              t.file("treno.txt").c_str(), "--out", out.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits for the lock, then lets the compile go on a little more each time.
    const auto start = std::chrono::steady_clock::now();
    // Polls every 200 µs, for up to 20 s, for the lock, which shows the compile has begun. The
    // wait after it grows by 5 ms a try: 0 ms on try 0, 35 ms on try 7.
    while (!fs::exists(out + "/Ferrovello.lock") && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * i));
    bool temporary = false;
    // Notes whether a temporary existed just before the signal; this only feeds the property
    // recorded below.
    for (const std::string& name : list_folder(out)) temporary = temporary || name.ends_with(".tmp");
    ::kill(pid, i % 2 == 0 ? SIGINT : SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that ended before the signal is not counted; a child that was killed must report the
    // very signal it was sent.
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), i % 2 == 0 ? SIGINT : SIGTERM);
      ++interrupted;
      if (temporary) ++while_writing;
    }
    // Whether interrupted or finished, a try must leave no lock and no temporary.
    for (const std::string& name : list_folder(out)) {
      EXPECT_FALSE(name.ends_with(".lock") || name.ends_with(".tmp")) << "left " << name << " at try " << i;
    }
  }
  EXPECT_GT(interrupted, 0);  // the signals did come during the compile
  // Reported with the results, not asserted, since timing decides how many tries catch a
  // temporary.
  RecordProperty("interrupted_while_writing", while_writing);
}

TEST_F(OutsideFaults, InputsBeyondTheFormatsLargestAreRefusedBeforeBeingRead) {
  TempFolder t;
  // A sparse file of 1 GB, under each name the tool reads.
  for (const char* name : {"grande.txt", "grande.dat", "grande.sim", "grande_linea.dat"}) {
    // ftruncate to 1 << 30 bytes (1073741824) makes a sparse file without writing its blocks. The
    // suffix decides how the tool reads it: .txt as a script, .dat as a route, .sim, _linea.dat as
    // a line.
    const int fd = ::open(t.file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);
  }
  const std::string big = t.file("grande.txt");
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"check", "--line", big, "--train", train()}, "supera 16777216 byte, il massimo per uno script"},
      {{"package", "--line", line(), "--train", train(), "--notes", big, "--stub", INSTALLER_PATH, "--out",
        t.file("p")},
       "il massimo per un documento"},
      {{"dump", t.file("grande.dat")}, "supera 302115 byte, il massimo per un file del percorso"},
      {{"dump", t.file("grande.sim")}, "supera 5704503 byte, il massimo per un file degli elementi"},
      {{"dump", t.file("grande_linea.dat")}, "supera 20140020 byte, il massimo per un file della linea"},
      {{"view", "--dat", t.file("grande.dat"), "--sim", dir("o/Ferrovello_2632.sim"), "--out", t.file("v.html")},
       "il massimo per un file del percorso"},
      {{"plot", "--line-file", t.file("grande_linea.dat"), "--out", t.file("p.svg")}, "il massimo per un file della linea"},
  };
  for (const auto& c : cases) {
    // A peak under 100 MB shows that the 1 GB file was refused from its size and not read.
    const RunResult m = run_measured(c.args);
    EXPECT_EQ(m.status, 1) << c.says;
    EXPECT_NE(m.err.find(c.says), std::string::npos) << m.err;
#if !defined(__SANITIZE_ADDRESS__)
    // The peak of a child counts what it shared with this process before
    // it started the tool: meaningful only where this process is small,
    // not under the address sanitizer, whose quarantine grows it.
    EXPECT_LT(m.peak_kb, 100 * 1024) << c.says;
#endif
  }
  // Only the four inputs remain, so package and view wrote neither p nor v.html.
  EXPECT_EQ(list_folder(t.path()),
            (std::vector<std::string>{"grande.dat", "grande.sim", "grande.txt", "grande_linea.dat"}));
}

// A pipe, a device or a link to one, given where a file is read, is
// refused at once with its reason, never waited on nor read; `diff` says so
// with its own status of trouble, never "the two differ".
TEST_F(OutsideFaults, SpecialFilesAreNeverReadAsInputs) {
  TempFolder t;
  // A FIFO with no writer blocks a reader's open, and /dev/zero never ends, so a tool that tried
  // to read either would hang instead of reporting.
  ASSERT_EQ(::mkfifo(t.file("fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", t.file("zero"));
  const std::string fifo = t.file("fifo");
  const std::string zero = t.file("zero");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"check", "--line", line(), "--train", "/dev/zero"}, 1, "\"/dev/zero\": non è un file regolare"},
      {{"check", "--line", fifo, "--train", train()}, 1, "fifo\": non è un file regolare"},
      {{"diff", zero, train(), dir("o")}, 2, "zero\": non è un file regolare"},
      {{"diff", line(), fifo, dir("o")}, 2, "fifo\": non è un file regolare"},
      {{"diff", dir("o"), "/dev/zero", "/dev/zero"}, 2, "\"/dev/zero\": non è un file regolare"},
      {{"dump", fifo}, 1, "fifo\": non è un file regolare"},
      {{"view", "--dat", zero, "--sim", dir("o/Ferrovello_2632.sim"), "--out", t.file("v.html")}, 1,
       "zero\": non è un file regolare"},
  };
  for (const auto& c : cases) {
    // check and dump fail with 1, while diff uses 2, its status for trouble, rather than a status
    // meaning the inputs differ.
    const RunResult m = run_measured(c.args);
    EXPECT_EQ(m.status, c.status) << c.says << ": " << m.err;
    EXPECT_NE(m.err.find(c.says), std::string::npos) << m.err;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(m.peak_kb, 100 * 1024) << c.says;
#endif
  }
}

TEST_F(OutsideFaults, CheckAllSaysWhereItsListStops) {
  TempFolder t;
  std::string faulty;
  // 5003 identical faulty signal lines, inserted just after "[segnali]\r\n", whose 11 characters
  // the offset skips.
  for (int i = 0; i < 5003; ++i) faulty += "segnale,  quattro,  2,  4,  0,  0,  0,  0,  0,  0,  0,  0\r\n";
  std::string treno = read_bytes(train());
  treno.insert(treno.find("[segnali]\r\n") + 11, faulty);
  write_bytes(t.file("treno.txt"), treno);
  const RunResult r = run(TOOL_PATH, {"check", "--all", "--line", line(), "--train", t.file("treno.txt")});
  EXPECT_EQ(r.status, 1);
  // 5000 errors are listed, the remaining 3 are named only in this sentence, and the summary
  // counts all 5003.
  EXPECT_NE(r.err.find("L'elenco si ferma ai primi 5000 errori: altri 3 non sono elencati"), std::string::npos)
      << r.err.substr(r.err.size() - 300);
  EXPECT_EQ(r.out, "5003 errori, 0 avvisi\n");
}

// Findings past the first 5000 are counted, not kept: one sentence says how
// many, and the exit status and the summary count them all.
TEST_F(OutsideFaults, FindingsPastTheFirstOnesAreCountedNotListed) {
  TempFolder t;
  std::string unknown;  // a warning each
  std::string misspelt;  // an error of the check each: a keyword misspelt on a line of values
  for (int i = 0; i < 5003; ++i) {
    unknown += "x\r\n";
    misspelt += "pendenzza,  " + std::to_string(1000 + i) + ",  3\r\n";
  }
  std::string linea = read_bytes(line());
  // Both kinds of line go before the first "pendenza," line of the line script.
  const size_t corpo = linea.find("pendenza,");
  write_bytes(t.file("x.txt"), std::string(linea).insert(corpo, unknown));
  write_bytes(t.file("e.txt"), std::string(linea).insert(corpo, misspelt));
  const struct {
    std::vector<std::string> args;
    const char* script;
    int status;
    const char* line_kept;
    const char* out;  // a piece of the standard output
  } cases[] = {
      {{"check"}, "x.txt", 0, ": avviso: ", "5003 avvisi"},
      {{"check", "--all"}, "x.txt", 0, ": avviso: ", "5003 avvisi"},
      {{"compile", "--out", t.file("o")}, "x.txt", 0, ": avviso: ", ""},
      {{"check"}, "e.txt", 1, ": errore: ", "5003 errori del controllo"},
      {{"check", "--all"}, "e.txt", 1, ": errore: ", "5003 errori del controllo"},
      {{"compile", "--out", t.file("o")}, "e.txt", 1, ": errore: ", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--line", t.file(c.script), "--train", train()});
    // Labels each failure with the command, its next argument and the script used.
    SCOPED_TRACE(args[0] + " " + args[1] + " " + c.script);
    const RunResult r = run(TOOL_PATH, args);
    EXPECT_EQ(r.status, c.status) << r.err.substr(0, 500);
    size_t kept = 0;
    // Counts each marked line in standard error, resuming one past each hit; exactly 5000 must be
    // listed.
    for (size_t i = r.err.find(c.line_kept); i != std::string::npos; i = r.err.find(c.line_kept, i + 1)) ++kept;
    EXPECT_EQ(kept, 5000u);
    // Picks the plural noun the closing sentence uses for the kind of finding in the case.
    const std::string cosa = c.line_kept == std::string(": avviso: ") ? "avvisi" : "errori";
    const std::string said = "L'elenco si ferma ai primi 5000 " + cosa + ": altri 3 non sono elencati";
    const size_t at = r.err.find(said);
    EXPECT_NE(at, std::string::npos) << r.err.substr(r.err.size() - std::min<size_t>(r.err.size(), 400));
    // Searching again from one past the first hit shows that the sentence appears only once.
    EXPECT_EQ(r.err.find("L'elenco si ferma", at + 1), std::string::npos) << "said once";
    // The compile cases expect an empty piece, which find always matches, so they assert nothing
    // about standard output.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}

TEST_F(OutsideFaults, ScriptsAreWrittenOverOnlyWithForce) {
  TempFolder t;
  // A file of the user's own, under a name that scripts writes.
  write_bytes(t.file("Ferrovello_linea.txt"), "la mia linea");
  const RunResult refused = run(TOOL_PATH, {"scripts", "--out", t.path()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Ferrovello_linea.txt\" esiste già"), std::string::npos) << refused.err;
  EXPECT_EQ(read_bytes(t.file("Ferrovello_linea.txt")), "la mia linea");
  // The refusal happens before anything is written: no other script appears beside the user's
  // file.
  EXPECT_EQ(list_folder(t.path()), std::vector<std::string>{"Ferrovello_linea.txt"});
  const RunResult forced = run(TOOL_PATH, {"scripts", "--out", t.path(), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(read_bytes(t.file("Ferrovello_linea.txt")), read_bytes(line()));
}

TEST_F(OutsideFaults, ControlCharactersFromInputsAreShownEscaped) {
  TempFolder t;
  // A terminal escape sequence, ESC through BEL, that must never reach the terminal raw.
  const std::string esc = "\x1b]0;preso\x07";
  // A misspelt keyword that carries an escape sequence, and a station name.
  std::string treno = read_bytes(train());
  // Replaces the 7 characters "segnale" at one signal line with a misspelt keyword carrying the
  // sequence; check still exits 0 and reports it in standard error.
  treno.replace(treno.find("segnale,  7900"), 7, "segn" + esc + "ale");
  // Replaces the 10 characters of "VALMADONNA" with a name that carries the sequence, byte 0x9D
  // and "2J".
  treno.replace(treno.find("VALMADONNA"), 10, "VALM" + esc + "\x9d" "2J");
  write_bytes(t.file("treno.txt"), treno);
  const RunResult check = run(TOOL_PATH, {"check", "--line", line(), "--train", t.file("treno.txt")});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.err.find("segn\\x1B]0;preso\\x07ale"), std::string::npos) << check.err;
  EXPECT_EQ(check.err.find('\x1b'), std::string::npos);

  ASSERT_EQ(run(TOOL_PATH, {"compile", "--line", line(), "--train", t.file("treno.txt"), "--out", t.file("o")}).status,
            0);
  // The same escaping is expected whether dump writes to standard output or to a file.
  for (const bool to_file : {false, true}) {
    std::vector<std::string> args = {"dump", t.file("o/Ferrovello_2632.sim")};
    if (to_file) args.insert(args.end(), {"--out", t.file("tabella.txt")});
    const RunResult dump = run(TOOL_PATH, args);
    const std::string table = to_file ? read_bytes(t.file("tabella.txt")) : dump.out;
    EXPECT_NE(table.find("VALM\\x1B]0;preso\\x07\\u009D2J"), std::string::npos) << table.substr(0, 600);
    for (const char c : {'\x1b', '\x07'}) EXPECT_EQ(table.find(c), std::string::npos);
    EXPECT_EQ(table.find("\xc2\x9d"), std::string::npos);
  }
}

TEST_F(OutsideFaults, ControlCharactersOfNamesAreShownEscapedInDumpAndDiff) {
  // Each message of dump and diff that names a file given: the name comes
  // back with its escape sequence written out.
  TempFolder t;
  const std::string esc = "\x1b]0;preso\x07";
  // named gives a path that ends in the escape sequence; shown gives the text every message must
  // print for it.
  const auto named = [&](const std::string& name) { return t.file(name + esc); };
  const auto shown = [&](const std::string& name) { return t.file(name) + "\\x1B]0;preso\\x07"; };
  const std::string route = read_bytes(dir("o/Ferrovello_2632.dat"));
  write_bytes(named("tipo"), route);
  // The fixtures: "tipo" has none of the suffixes dump knows, the "rotto" files hold one byte,
  // "una cella" keeps the first 15 bytes of a route, "cartella" is empty, and "guasta" pairs a
  // good .sim with a broken .dat.
  write_bytes(named("rotto") + ".dat", "x");
  write_bytes(named("una cella") + ".dat", route.substr(0, 15));
  write_bytes(named("rotto") + ".sim", "x");
  fs::create_directory(named("cartella"));
  fs::create_directory(named("guasta"));
  fs::copy_file(dir("o/Ferrovello_2632.sim"), named("guasta") + "/Ferrovello_2632.sim");
  write_bytes(named("guasta") + "/Ferrovello_2632.dat", "x");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"dump", named("tipo")}, 2, "Non so che file sia \"" + shown("tipo") + "\": il nome deve finire"},
      {{"dump", named("rotto") + ".dat"}, 1, "Il file \"" + shown("rotto") + ".dat\" non ha la forma attesa: "},
      {{"dump", dir("o/Ferrovello_2632.dat"), "--sim", named("rotto") + ".sim"}, 1,
       "Il file \"" + shown("rotto") + ".sim\" non ha la forma attesa: "},
      {{"dump", named("una cella") + ".dat", "--at", "0"}, 1,
       "Il file \"" + shown("una cella") + ".dat\" non ha celle del percorso"},
      {{"diff", dir("o"), named("cartella")}, 2,
       "Nella cartella \"" + shown("cartella") + "\" manca il file \"" + shown("cartella") + "/Ferrovello_2632.dat\""},
      {{"diff", dir("o"), named("guasta")}, 2,
       "Il file \"" + shown("guasta") + "/Ferrovello_2632.dat\" non ha la forma attesa: "},
  };
  for (const auto& c : cases) {
    const RunResult r = run(TOOL_PATH, c.args);
    EXPECT_EQ(r.status, c.status) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // No raw ESC or BEL anywhere in standard error, not only in the message checked.
    for (const char raw : {'\x1b', '\x07'}) EXPECT_EQ(r.err.find(raw), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace ferrovello::test
