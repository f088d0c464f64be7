// The installer's run in memory for the hosts that must outlive any script:
// what ends the run early comes back as a value with its findings, and a
// clean run builds what the installer builds.
#include <gtest/gtest.h>

#include <string>

#include "output/encoding.h"
#include "platform/memory_platform.h"
#include "support/scenario.h"
#include "tools/scenario/memory_compile.h"

namespace ferrovello::test {
namespace {

std::string signal(int position) {
  return "segnale,  " + std::to_string(position) + ",  2,  4,  0,  0,  0,  0,  0,  0,  0,  0";
}
std::string station(const std::string& type) {
  return "stazione,  13900,  " + type + ",  300,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   VALENZA";
}

// The two scripts prepared as the tool prepares them, under the names
// linea.txt and treno.txt, then compiled by the entry.
struct InMemoryRun {
  MemoryPlatform base;
  CompileOptions o;
  ScriptPreparati p;
  CompilazioneInMemoria r;

  InMemoryRun(const std::string& line, const std::string& train, bool force = false) {
    o.line = "linea.txt";
    o.train = "treno.txt";
    o.force = force;
    EXPECT_TRUE(prepara_testi(o, line, train, base, p));
    r = compila_in_memoria(o, p, base);
  }
};

TEST(MemoryCompile, WhatEndsTheRunComesBackAsFindings) {
  struct Case {
    const char* what;
    std::string line;
    std::string train;
    bool force;
    bool ended;  // early, with status 1
    int32_t code;
    int position;  // -1: none
    int script;    // 0 line, 1 train, -1 neither
    std::string place;
    std::string sentence;  // the start of it
    std::string at;        // the script's bytes from the finding's offset
  };
  const std::string slow = "rallentamento,  10000,  120,  1000,  0,  0,  0";
  const Case cases[] = {
      {"no route length", crlf({"[generale]", "[fine]"}), train_script({}), false, true, 25, -1, 0, "linea.txt:1:1",
       "la sezione [generale] non dà la \"lunghezza percorso\"", "[generale]"},
      {"a reserved slot taken", line_script({"cartello_indicatore,  0,     (A)"}), train_script({}), false, true, 1250,
       -1, -1, "", "", ""},
      {"a value out of its width", line_script({}), train_script({station("256")}), false, true, 25, -1, 1,
       "treno.txt:2:20", "campo 2 (tipo) di \"stazione\": 256 non sta in 8 bit", "256,"},
      {"a route check", line_script({}), train_script({signal(9650), signal(9700), signal(9750), slow}), false, true,
       12, 10050, -1, "cella 201", "", ""},
      // The live view's builds go on to the stamps after such a fault.
      {"a route check, forced", line_script({}), train_script({signal(9650), signal(9700), signal(9750), slow}), true,
       false, 12, 10050, -1, "cella 201", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InMemoryRun run(c.line, c.train, c.force);
    const CompilazioneInMemoria& r = run.r;
    ASSERT_EQ(r.finita_prima(), c.ended);
    if (c.ended) {
      EXPECT_EQ(r.fine->stato, 1);
      EXPECT_EQ(r.fine->guasto, "");
    }
    ASSERT_EQ(r.rilievi.size(), 1u);
    const Diagnosi& d = r.rilievi[0];
    EXPECT_EQ(d.codice, c.code);
    EXPECT_EQ(d.con_posizione, c.position >= 0);
    EXPECT_EQ(d.posizione, c.position >= 0 ? c.position : 0);
    EXPECT_EQ(d.script, c.script);
    EXPECT_EQ(d.luogo, c.place);
    EXPECT_EQ(d.frase.rfind(c.sentence, 0), 0u) << d.frase;
    if (c.script >= 0) {
      const std::string& bytes = c.script == 0 ? run.p.linea.bytes : run.p.treno.bytes;
      ASSERT_LE(d.offset, bytes.size());
      EXPECT_EQ(bytes.compare(d.offset, c.at.size(), c.at), 0) << bytes.substr(d.offset, 20);
    }
    // The route as far as the run got stays with the form.
    EXPECT_EQ(r.form->route_cells.empty(), c.script == 0);
    if (c.force) {
      EXPECT_EQ(r.form->route_cells[1].value1, kTimbroCella);
    }
  }
}

// Runs after the faults above in the same process: none of them ended it.
TEST(MemoryCompile, TheEmbeddedScenarioBuildsWhatTheInstallerWrites) {
  Scenario installer;
  const std::string line = installer.form.testo_linea_incorporata();
  const std::string train = installer.form.testo_treno_incorporato();
  installer.platform.files[installer.line_path()] = line;
  installer.platform.files[installer.train_path()] = train;
  installer.form.memorizza_percorso(1);
  const auto written = [&](const std::string& name) { return installer.platform.files.at(installer.form.nome_file(name)); };

  const InMemoryRun run(line, train);
  ASSERT_FALSE(run.r.finita_prima());
  EXPECT_TRUE(run.r.rilievi.empty());
  const Form1& f = *run.r.form;
  EXPECT_EQ(codifica_percorso(f.route_cells), written("Ferrovello_2632.dat"));
  EXPECT_EQ(codifica_elementi(f.items), written("Ferrovello_2632.sim"));
  std::string riserva;
  EXPECT_EQ(codifica_linea(f.line_table, riserva), written("Ferrovello_linea.dat"));
  // Nothing was written beside the scripts it was served.
  EXPECT_TRUE(run.base.written.empty());
}

}  // namespace
}  // namespace ferrovello::test
