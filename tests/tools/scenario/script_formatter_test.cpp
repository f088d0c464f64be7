// The layout of the scripts: keyword lines aligned as tables, every other
// line as it stands, and the compiled files the same byte for byte for every
// kept script, the embedded scenario, generated routes and their mutations.
#include "tools/scenario/script_formatter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "generated_scenario.h"
#include "output/encoding.h"
#include "platform/memory_platform.h"
#include "support/folder.h"
#include "support/kept_scripts.h"
#include "support/scenario.h"
#include "tools/scenario/memory_compile.h"

namespace ferrovello::test {
namespace {

// Each case formats its input once and compares the result with the expected text, then formats
// that result again. The second pass must change nothing, so the layout is a fixed point. Example
// from the first case: in the run of "pendenza" lines the first column holds 0 and 1500, so it is
// four wide. After the comma come two blanks plus padding, which gives "pendenza,     0" against
// "pendenza,  1500".
TEST(ScriptFormatter, AlignsTheLinesOfOneKeywordAndLeavesTheRest) {
  struct Case {
    const char* what;
    // Passed to formatta_script as its second argument. Each input is read as a train script when
    // this is true and as a line script when it is false.
    bool treno;
    std::string in;
    std::string out;  // empty: unchanged
  };
  // In the third case, "curvas4" and "CURVAd14" differ by one letter. The shorter keyword gets one
  // more blank after its comma, so the number columns still start together: "curvas4,    700"
  // against "CURVAd14,  1700".
  const Case cases[] = {
      {"a run of one keyword: numbers to the right, commas in column", false,
       "[generale]\r\nlunghezza percorso,88000\r\n[pendenze]\r\n  pendenza , 0,0\r\npendenza,\t1500 ,  -5\r\n",
       "[generale]\r\nlunghezza percorso,  88000\r\n[pendenze]\r\npendenza,     0,   0\r\npendenza,  1500,  -5\r\n"},
      {"texts to the left, the last one unpadded", true,
       "[generale]\r\nstazione,0,8,400,0,0,0,1,1,0,4,1,1,1,7,30,0, ALESSANDRIA  \r\n"
       "stazione,13900,12,500,0,0,0,1,1,0,4,1,1,60,7,42,0,VALENZA\r\n",
       "[generale]\r\n"
       "stazione,      0,   8,  400,  0,  0,  0,  1,  1,  0,  4,  1,  1,   1,  7,  30,  0,  ALESSANDRIA\r\n"
       "stazione,  13900,  12,  500,  0,  0,  0,  1,  1,  0,  4,  1,  1,  60,  7,  42,  0,  VALENZA\r\n"},
      {"keywords of one word in a row, their spellings of several widths", false,
       "[generale]\r\nprogressiva chilometrica uno,0,-1500,0\r\nprogressiva chilometrica tre,55000,91900,1\r\n"
       "[curve]\r\ncurvas4,700,950\r\nCURVAd14,1700,1400\r\n",
       "[generale]\r\nprogressiva chilometrica uno,      0,  -1500,  0\r\n"
       "progressiva chilometrica tre,  55000,  91900,  1\r\n[curve]\r\ncurvas4,    700,   950\r\nCURVAd14,  1700,  1400\r\n"},
      {"empty fields and a text with blanks inside it", false,
       "[generale]\r\n[cartelli]\r\nindicatori_vmax, 1550, 125, 135,135,0, , , ,0\r\n"
       "cartello_indicatore,350,     (   P.L.  )(km 1+522)   \r\n",
       "[generale]\r\n[cartelli]\r\nindicatori_vmax,  1550,  125,  135,  135,  0,  ,  ,  ,  0\r\n"
       "cartello_indicatore,  350,  (   P.L.  )(km 1+522)\r\n"},
      {"a blank line, a comment or a header ends a table", true,
       "[generale]\r\nvelocita,0,80\r\n\r\nvelocita,1500,135\r\nnota qualunque\r\nvelocita,41300,60\r\n",
       "[generale]\r\nvelocita,  0,  80\r\n\r\nvelocita,  1500,  135\r\nnota qualunque\r\nvelocita,  41300,  60\r\n"},
      {"line ends of every kind kept, and a last line without one", true,
       "[generale]\nsabbia,300\rsabbia,  30\r\nsabbia,3",
       "[generale]\nsabbia,  300\rsabbia,   30\r\nsabbia,    3"},
      // Left as they stand: what the reader takes otherwise than one keyword
      // with its fields on its own line.
      {"the preamble, separators and unknown items", false,
       "nota,  di,testa\r\n[generale]\r\nlunghezza percorso,  4000\r\n----,x\r\n[curve]\r\nqualcosa ,  1\r\n", ""},
      {"a read fault", true, "[generale]\r\nvelocita, 12abc, 80\r\nvelocita, 0 ,80\r\n",
       "[generale]\r\nvelocita, 12abc, 80\r\nvelocita,  0,  80\r\n"},
      {"fields cut over two lines", true, "[generale]\r\nvelocita, 0\r\n 80\r\n", ""},
      // Ended by a comma, a line reads an empty last field: nothing after it.
      {"an empty last field", true, "[generale]\r\nvelocita, 0,  \r\n 80\r\n",
       "[generale]\r\nvelocita,  0,\r\n 80\r\n"},
      {"too many items: the extra one is read as a keyword", true, "[generale]\r\nvelocita, 0, 80, 7\r\n", ""},
      {"a trailing comma", true, "[generale]\r\nvelocita, 0, 80,\r\n", ""},
      {"numbers apart by blanks alone", true, "[generale]\r\norologio,      7   29   40\r\n", ""},
      {"an item holding two keywords", true, "[generale]\r\nsabbia orologio, 1, 7, 29, 40\r\n",
       "[generale]\r\nsabbia orologio,  1,  7,  29,  40\r\n"},
      // The blanks after a last empty field are an item to the reader: without
      // them the field would meet the end of the file.
      {"an empty last field at the end of the file", false,
       "[generale]\r\n[x]\r\nindicatori_vmax,1,2,3,4,5,6,7,8,  ", ""},
  };
  // The cases run independently. SCOPED_TRACE tags any failure with the case's description.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty expected text stands for an input that must come back byte for byte.
    const std::string atteso = c.out.empty() ? c.in : c.out;
    const std::string fatto = formatta_script(c.in, c.treno);
    EXPECT_EQ(fatto, atteso);
    // Idempotence: formatting the formatted text again must give the same bytes.
    EXPECT_EQ(formatta_script(fatto, c.treno), fatto) << "twice";
  }
}

// Lines are counted from zero. Index 2 is "velocita,1500,135", which is reformatted alone but
// padded to the widths of its whole run. 41300 makes the first column five wide, hence three
// blanks before 1500. 135, 80 and 60 make the second column three wide, hence two blanks before
// 135.
TEST(ScriptFormatter, ARangeChangesItsLinesAlignedWithTheirWholeRun) {
  const std::string in = "[generale]\r\nvelocita,0,80\r\nvelocita,1500,135\r\nvelocita,41300,60\r\nsabbia,1\r\n";
  const std::vector<RigaFormattata> righe = righe_da_formattare(in, true, false, 2, 2);
  ASSERT_EQ(righe.size(), 1u);
  EXPECT_EQ(righe[0].riga, 2u);
  EXPECT_EQ(righe[0].testo, "velocita,   1500,  135");
  // The same range applied to the whole text: only that one line changes, and its neighbours keep
  // their unaligned form.
  EXPECT_EQ(formatta_script(in, true, false, 2, 2),
            "[generale]\r\nvelocita,0,80\r\nvelocita,   1500,  135\r\nvelocita,41300,60\r\nsabbia,1\r\n");
  // From index 5 on there is nothing to format, so no line is returned.
  EXPECT_TRUE(righe_da_formattare(in, true, false, 5, 9).empty());
}

// The name is the last field and stays unpadded. The check is that, with either value of the third
// argument, it still follows its column's two blanks directly.
TEST(ScriptFormatter, WidthsCountTheLettersOfAUtf8Text) {
  const std::string in = "[generale]\r\nstazione,0,8,400,0,0,0,1,1,0,4,1,1,1,7,30,0,CITT\xC3\x80\r\n"
                         "stazione,0,8,400,0,0,0,1,1,0,4,1,1,1,7,30,0,ROMA\r\n";
  const std::string a = formatta_script(in, true, true);
  const std::string b = formatta_script(in, true, false);
  EXPECT_NE(a.find("0,  CITT\xC3\x80\r\n"), std::string::npos) << a;
  EXPECT_NE(b.find("0,  CITT\xC3\x80\r\n"), std::string::npos) << b;
}

// After the form's two calls, the in-memory platform holds the line and train scripts under the
// scenario's paths. at() throws if either is absent.
TEST(ScriptFormatter, TellsAScriptAndWhichOne) {
  Scenario s;
  s.form.dati_linea();
  s.form.dati_treno();
  const std::string linea = s.platform.files.at(s.line_path());
  const std::string treno = s.platform.files.at(s.train_path());
  EXPECT_FALSE(sembra_treno(linea));
  EXPECT_TRUE(sembra_treno(treno));
  EXPECT_TRUE(sembra_script(linea, false));
  EXPECT_TRUE(sembra_script(treno, true));
  // Ordinary text and an empty string are not taken for scripts, whichever kind is asked for.
  EXPECT_FALSE(sembra_script("una lettera qualunque\r\n", false));
  EXPECT_FALSE(sembra_script("", true));
}

// What a compilation in memory gives: the three files and the findings,
// said without their columns (the layout moves items along their lines).
struct Compilato {
  // Copied from the compilation's finita_prima().
  bool finita = false;
  // The three encoded outputs, so two compilations can be compared byte for byte.
  std::string percorso, elementi, linea;
  // Warnings and diagnoses as strings with the column cut from their place. Formatting moves items
  // along their lines, so columns differ while the text does not.
  std::vector<std::string> rilievi;
};

// A fresh MemoryPlatform on each call means nothing from one compilation is seen by the next.
// Options name the two scripts and ask for Windows-1252.
Compilato compila(const std::string& linea, const std::string& treno) {
  MemoryPlatform base;
  CompileOptions o;
  o.line = "linea.txt";
  o.train = "treno.txt";
  o.windows_1252 = true;
  ScriptPreparati p;
  Compilato c;
  // When the texts cannot be prepared, the result holds the single finding "non preparati", empty
  // files and finita false.
  if (!prepara_testi(o, linea, treno, base, p)) {
    c.rilievi.push_back("non preparati");
    return c;
  }
  for (const Avviso& a : p.avvisi) {
    // rfind(':') finds the column separator of "file:line:col", and the substring keeps
    // "file:line". With no ':' at all, substr(0, npos) keeps the whole place.
    c.rilievi.push_back("avviso " + a.luogo.substr(0, a.luogo.rfind(':')) + " " + a.frase);
  }
  const CompilazioneInMemoria r = compila_in_memoria(o, p, base);
  c.finita = r.finita_prima();
  for (const Diagnosi& d : r.rilievi) {
    // For a diagnosis whose script index is negative, the place is kept whole; otherwise its
    // column is cut as for the warnings.
    const std::string luogo = d.script < 0 ? d.luogo : d.luogo.substr(0, d.luogo.rfind(':'));
    c.rilievi.push_back(std::to_string(d.codice) + " " + std::to_string(d.posizione) + " " + luogo + " " + d.frase);
  }
  const Form1& f = *r.form;
  c.percorso = codifica_percorso(f.route_cells);
  c.elementi = codifica_elementi(f.items);
  // riserva stays alive until the result of codifica_linea has been turned into the std::string
  // stored in c.linea.
  std::string riserva;
  c.linea = std::string(codifica_linea(f.line_table, riserva));
  return c;
}

// Formatting keeps the compiled bytes and the findings, and a second time
// changes nothing.
void uguale_compilato(const std::string& nome, const std::string& linea, const std::string& treno) {
  // The line script is formatted as a line script and the train script as a train script, the same
  // flag the compiler reading implies.
  const std::string l = formatta_script(linea, false);
  const std::string t = formatta_script(treno, true);
  EXPECT_EQ(formatta_script(l, false), l) << nome << ": the line script formatted twice";
  EXPECT_EQ(formatta_script(t, true), t) << nome << ": the train script formatted twice";
  // When formatting changed neither script, the compilations would have identical inputs, so the
  // costly compile is skipped.
  if (l == linea && t == treno) return;
  const Compilato a = compila(linea, treno);
  const Compilato b = compila(l, t);
  EXPECT_EQ(a.finita, b.finita) << nome;
  EXPECT_EQ(a.rilievi, b.rilievi) << nome;
  // The three outputs are compared in one check, so a mismatch prints one message instead of
  // dumping binary contents.
  EXPECT_TRUE(a.percorso == b.percorso && a.elementi == b.elementi && a.linea == b.linea) << nome << ": compiled files differ";
}

using Coppia = CoppiaScript;

// Every pair of scripts under tests/ (a linea.txt beside a treno.txt), the
// embedded scenario, and the compile target's seeds and regressions.
std::vector<Coppia> script_tenuti() {
  std::vector<Coppia> out;
  // Walks every directory under the source tree's tests folder. A pair is taken only where a
  // treno.txt sits beside the linea.txt.
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(SOURCE_PATH) + "/tests")) {
    if (e.path().filename() != "linea.txt") continue;
    const std::filesystem::path treno = e.path().parent_path() / "treno.txt";
    if (!std::filesystem::exists(treno)) continue;
    out.push_back({e.path().string(), read_bytes(e.path().string()), read_bytes(treno.string())});
  }
  // The embedded scenario and the compile target's seed and regression pairs are appended after
  // the files on disk.
  out.push_back(coppia_incorporata());
  for (Coppia& c : coppie_del_fuzz()) out.push_back(std::move(c));
  return out;
}

TEST(ScriptFormatter, KeepsTheCompiledFilesOfEveryKeptScript) {
  const std::vector<Coppia> tenuti = script_tenuti();
  // More than five pairs, so an empty or misplaced walk fails rather than passing with nothing
  // checked.
  EXPECT_GT(tenuti.size(), 5u);
  for (const Coppia& c : tenuti) uguale_compilato(c.nome, c.linea, c.treno);
}

// A script changed at random in the ways that matter to the layout: blanks
// around commas and at the ends of lines, commas taken away or doubled,
// lines cut, joined, doubled or dropped, line ends changed, the last one
// taken away.
std::string muta(const std::string& in, std::mt19937& g) {
  std::string s = in;
  // Between 1 and 12 mutations per call. The loop also stops once the text has become empty, since
  // g() % s.size() needs a non-zero size.
  const int volte = 1 + static_cast<int>(g() % 12);
  for (int k = 0; k < volte && !s.empty(); ++k) {
    // A random position; most cases act at the first matching character found from here onwards.
    const size_t i = g() % s.size();
    switch (g() % 10) {
      // Three cases in ten: one to four blanks, a tab a third of the time, go either just before
      // or just after the next comma.
      case 0: case 1: case 2: {
        const size_t v = s.find(',', i);
        if (v != std::string::npos) s.insert(v + (g() % 2), std::string(1 + g() % 4, g() % 3 == 0 ? '\t' : ' '));
        break;
      }
      case 3: {
        const size_t v = s.find(',', i);
        if (v != std::string::npos) s.erase(v, 1);
        break;
      }
      case 4: {
        const size_t v = s.find('\n', i);
        // The text goes before the line end, and before its CR when the end is CRLF. It is either
        // a trailing comma or trailing blanks.
        if (v != std::string::npos) s.insert(v - (v > 0 && s[v - 1] == '\r' ? 1 : 0), g() % 2 ? "," : "  ");
        break;
      }
      case 5: {
        const size_t v = s.find(',', i);
        // A line break after a comma cuts the line, so its later fields run onto a line of their
        // own.
        if (v != std::string::npos) s.insert(v + 1, "\r\n");
        break;
      }
      case 6: {
        const size_t v = s.find("\r\n", i);
        // The CRLF becomes LF half the time, a lone CR a quarter of the time, and vanishes a
        // quarter of the time, which joins two lines.
        if (v != std::string::npos) s.replace(v, 2, g() % 2 ? "\n" : g() % 2 ? "\r" : "");
        break;
      }
      case 7: {
        // a and b are the line feeds around position i. When i is itself on an LF, both are the
        // same, the line is empty and nothing happens. The first line has no LF before it and is
        // never doubled or dropped.
        const size_t a = s.rfind('\n', i);
        const size_t b = s.find('\n', i);
        if (a != std::string::npos && b != std::string::npos) {
          // The whole line including its LF, so doubling or dropping it keeps the line ends
          // paired.
          const std::string riga = s.substr(a + 1, b - a);
          if (g() % 2) s.insert(b + 1, riga); else s.erase(a + 1, b - a);
        }
        break;
      }
      case 8:
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        if (g() % 2) s += g() % 2 ? ",  " : "   ";
        break;
      default:
        // The remaining case: a blank or a comma inserted at the random position itself.
        s.insert(i, g() % 2 ? " " : ",");
        break;
    }
  }
  return s;
}

TEST(ScriptFormatter, KeepsTheCompiledFilesOfGeneratedAndMutatedScripts) {
  std::vector<Coppia> base = script_tenuti();
  // Generated routes of four lengths join the kept pairs as bases for mutation.
  for (const int metri : {4000, 6000, 9000, 30000}) {
    base.push_back({"generato " + std::to_string(metri), bench::linea_generata(metri), bench::treno_generato(metri)});
  }
  // A fixed seed makes every run mutate the same scripts, so a failure can be reproduced.
  std::mt19937 g(2632);
  int fatti = 0;
  for (const Coppia& c : base) {
    // The long routes cost most to compile: fewer mutations of them.
    const int mutazioni = c.linea.size() + c.treno.size() > 20000 ? 20 : 120;
    for (int m = 0; m < mutazioni; ++m, ++fatti) {
      // Only one script of each pair is mutated, so any difference in findings or files belongs to
      // that script.
      const bool sul_treno = g() % 2 == 1;
      const std::string linea = sul_treno ? c.linea : muta(c.linea, g);
      const std::string treno = sul_treno ? muta(c.treno, g) : c.treno;
      uguale_compilato(c.nome + " mutato " + std::to_string(m), linea, treno);
      // The first failure ends the test, so one broken layout rule does not print hundreds of
      // repeats.
      if (HasFailure()) return;
    }
  }
  // fatti counts every compared mutation. Requiring more than 1500 catches a base list that
  // shrank.
  EXPECT_GT(fatti, 1500);
}

}  // namespace
}  // namespace ferrovello::test
