// The authors' tool on the embedded scenario: check, dump, plot and scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "output/encoding.h"
#include "support/embedded_files.h"
#include "support/folder.h"
#include "support/scenario.h"
#include "tools/text/cp1252.h"

namespace ferrovello::test {
namespace {

using nlohmann::json;

// The embedded scripts and the files the tool compiles from them, made once.
class Tool : public EmbeddedFiles {};

TEST_F(Tool, ScriptsAreTheInstallersOwn) {
  FolderScenario s;
  s.form.dati_linea();
  s.form.dati_treno();
  EXPECT_EQ(read_bytes(line()), read_bytes(s.line_path()));
  EXPECT_EQ(read_bytes(train()), read_bytes(s.train_path()));
  // Fixed sizes make any change to an embedded script fail here, even when both sides of the
  // comparisons above changed alike.
  EXPECT_EQ(read_bytes(line()).size(), 5988u);
  EXPECT_EQ(read_bytes(train()).size(), 3611u);
}

// What `scripts` writes is what the installer runs: compiled by the tool,
// the scripts give byte for byte the three files the installer program
// leaves in an empty folder.
TEST_F(Tool, ScriptsCompileToTheFilesTheInstallerWrites) {
  TempFolder installed;
  // ASSERT rather than EXPECT: if the installer fails, the loop would only compare against files
  // that were never written.
  const RunResult r = run_installer_in(installed.path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"Ferrovello_linea.dat", "Ferrovello_2632.sim", "Ferrovello_2632.dat"}) {
    const std::string bytes = read_bytes(installed.file(name));
    // Two empty results would compare equal, so each installed file must first be shown to hold
    // bytes.
    EXPECT_FALSE(bytes.empty()) << name;
    // EXPECT_TRUE on == instead of EXPECT_EQ, so a mismatch reports only the file name and not the
    // whole binary contents.
    EXPECT_TRUE(read_bytes(out(name)) == bytes) << name;
  }
}

TEST_F(Tool, CheckSummarisesAndWritesNothing) {
  TempFolder cwd;
  // The empty temporary folder is the working directory, so anything `check` wrote there would
  // show up in the final listing.
  const RunResult r = run(TOOL_PATH, {"check", "--line", line(), "--train", train()}, cwd.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole summary line is compared exactly, so a change in any count or in the wording fails
  // the test.
  EXPECT_EQ(r.out,
            "Nessun errore: percorso di 88000 m, 1901 celle, 16 stazioni, 29 segnali, 9 indicatori di velocità, "
            "61 cartelli indicatori, 0 rallentamenti, 26 pendenze, 38 curve, 1 montagna, 3 progressive, "
            "9 voci di velocità, 1 voce di aderenza, 0 punti di abbattimento, 0 avvisi\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(list_folder(cwd.path()).empty());

  // A train script holding a single stazione record, which `check` must refuse. It goes into the
  // working folder, so that folder's listing can show that the failed run added nothing.
  write_bytes(cwd.file("t.txt"), train_script({"stazione,  10010,  12,  300,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   X"}));
  const RunResult bad = run(TOOL_PATH, {"check", "--line", line(), "--train", cwd.file("t.txt")}, cwd.path());
  EXPECT_EQ(bad.status, 1);
  // rfind(prefix, 0) == 0 is the starts-with test: the message must open with the error number and
  // the position, including the leading space.
  EXPECT_EQ(bad.err.rfind(" Errore n. 8\nPosizione: 10010 m\n", 0), 0u) << bad.err;
  EXPECT_NE(bad.err.find(cwd.file("t.txt") + ":2:1: "), std::string::npos) << bad.err;
  // A failed check writes nothing either: the only entry is the script the test put there.
  EXPECT_EQ(list_folder(cwd.path()), std::vector<std::string>{"t.txt"});
}

// A record from its JSON object: every field of its layout by name, and
// nothing else.
template <typename Record, typename Layout>
Record record_from(const json& o, const Layout& layout) {
  Record r;
  std::vector<std::string> names;
  // per_ogni_campo calls the lambda once for each field of the layout. campo.membro is a pointer
  // to a member of Record, so v refers straight to the record's field.
  per_ogni_campo(layout, [&](const auto& campo) {
    names.push_back(campo.nome);
    auto& v = r.*(campo.membro);
    // Record strings are held in code page 1252 while the JSON holds UTF-8, so they go back
    // through cp1252_da_utf8, and a character outside the code page fails the expectation. Other
    // fields use nlohmann's conversion to the member's type.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, std::string>) {
      EXPECT_TRUE(cp1252_da_utf8(o.at(campo.nome), v));
    } else {
      // json::at throws for a missing key, so an absent field ends the test with an exception
      // instead of leaving a default value.
      v = o.at(campo.nome);
    }
  });
  std::vector<std::string> keys;
  for (const auto& [key, value] : o.items()) keys.push_back(key);
  std::sort(names.begin(), names.end());  // the parsed object keeps its keys sorted
  // Equal sorted lists mean the object has every field of the layout and no extra key. A name that
  // appears twice in the layout would also fail here.
  EXPECT_EQ(keys, names);
  return r;
}

std::vector<RouteCell> cells_from(const json& j) {
  std::vector<RouteCell> cells;
  for (const json& c : j.at("cells")) cells.push_back(record_from<RouteCell>(c, kCampiCella));
  return cells;
}

std::array<ItemRecord, kItemCount> items_from(const json& j) {
  std::array<ItemRecord, kItemCount> items{};
  size_t i = 0;
  // at(i++) throws when the JSON holds more items than the array has room for. Slots the JSON does
  // not fill stay value-initialised.
  for (const json& e : j.at("items")) items.at(i++) = record_from<ItemRecord>(e, kCampiElemento);
  // The count is checked after the loop, so too few items are caught here too.
  EXPECT_EQ(i, 87u);
  return items;
}

std::vector<LineValue> line_from(const json& j) {
  std::vector<LineValue> table;
  // The table is every slot of entry0 followed by every slot of entry1, in file order.
  for (const char* entry : {"entry0", "entry1"}) {
    for (const json& slot : j.at(entry)) {
      LineValue v;
      v.tag = slot.at(0);
      // A slot is [tag] or [tag, value]. A one-element slot leaves value as a default-constructed
      // LineValue sets it.
      if (slot.size() > 1) v.value = slot.at(1).get<double>();
      table.push_back(v);
    }
  }
  // The two arrays together must hold two slots per metre: for example, "metres": 20000 requires
  // 40000 slots.
  EXPECT_EQ(table.size(), 2 * j.at("metres").get<size_t>());
  return table;
}

// Each compiled file is dumped to JSON, rebuilt from that JSON by the library's encoder, and must
// come back byte for byte. This shows the dump keeps every field at its stored value.
TEST_F(Tool, DumpJsonHoldsEveryFieldAsStored) {
  struct Case {
    const char* file;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    std::string (*reencode)(const json&);
  };
  const Case cases[] = {
      {"Ferrovello_2632.dat", [](const json& j) { return codifica_percorso(cells_from(j)); }},
      {"Ferrovello_2632.sim", [](const json& j) { return codifica_elementi(items_from(j)); }},
      {"Ferrovello_linea.dat", [](const json& j) { return codifica_linea(line_from(j)); }},
  };
  for (const Case& c : cases) {
    const RunResult r = run(TOOL_PATH, {"dump", out(c.file), "--json"});
    ASSERT_EQ(r.status, 0) << c.file << r.err;
    // json::parse throws if the dump's output is not valid JSON.
    const std::string again = c.reencode(json::parse(r.out));
    EXPECT_TRUE(again == read_bytes(out(c.file))) << c.file;
  }
}

// Without --json, dump prints text tables. The searches include the column spacing, so a change in
// layout fails as well as a change in value.
TEST_F(Tool, DumpTablesDecodeTheValues) {
  const RunResult route = run(TOOL_PATH, {"dump", out("Ferrovello_2632.dat")});
  ASSERT_EQ(route.status, 0);
  EXPECT_NE(route.out.find("   159     7900   135     6   100     0     0  segnale"), std::string::npos);
  EXPECT_NE(route.out.find("timbro 5121, codice di gara 2385"), std::string::npos);
  EXPECT_NE(route.out.find("indicatore di velocità massima   A 130/0, B 140/0, C 140/0 km/h"), std::string::npos);
  const RunResult items = run(TOOL_PATH, {"dump", out("Ferrovello_2632.sim")});
  ASSERT_EQ(items.status, 0);
  EXPECT_NE(items.out.find(" 3 stazione  VALENZA                tipo  12  posizione   13900  estensione 13650..14150  ora 7:42:00"),
            std::string::npos) << items.out;
  EXPECT_NE(items.out.find("80 cartello  (Fiume )(TANARO)"), std::string::npos);
  EXPECT_NE(items.out.find("81 progressiva  da 55000 m, base 91900 m, decrescente (memorizzata come 92000)"), std::string::npos);
  EXPECT_NE(items.out.find("85 scenario  \"Ferrovello\", sfondi 1 0 0, timbro 610, codice di gara 32776"), std::string::npos);
  const RunResult plan = run(TOOL_PATH, {"dump", out("Ferrovello_linea.dat")});
  ASSERT_EQ(plan.status, 0);
  EXPECT_NE(plan.out.find("\n     701     15                   -0.001                      701\n"), std::string::npos);
}

TEST_F(Tool, DumpRefusesFilesThatDoNotFitTheirLayout) {
  TempFolder f;
  const std::string sim = read_bytes(out("Ferrovello_2632.sim"));
  const std::string plan = read_bytes(out("Ferrovello_linea.dat"));
  // The layout is chosen from the file name: .dat is the route, .sim the items, _linea.dat the
  // line table.
  const std::pair<std::string, std::string> cases[] = {
      {"a.dat", std::string(28514, '\0')},              // not a whole number of cells
      {"a.sim", sim.substr(0, sim.size() - 1)},           // the last record cut short
      {"b.sim", sim + "x"},                               // bytes after the 87 records
      {"a_linea.dat", plan.substr(0, plan.size() - 3)},   // cut inside a value
      {"b_linea.dat", std::string("\x07\x00", 2)},        // a tag the format has not
      {"c_linea.dat", std::string("\x00\x00", 2)},        // halves of different lengths
  };
  for (const auto& [name, bytes] : cases) {
    write_bytes(f.file(name), bytes);
    const RunResult r = run(TOOL_PATH, {"dump", f.file(name)});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.err.find("non ha la forma attesa"), std::string::npos) << name << r.err;
    // A refused file leaves standard output empty, with no partial table.
    EXPECT_TRUE(r.out.empty()) << name;
  }
  write_bytes(f.file("x.bin"), "abc");
  // A name with no known suffix gets status 2. Naming the layout with --type then moves the
  // failure to the content, which gives status 1.
  EXPECT_EQ(run(TOOL_PATH, {"dump", f.file("x.bin")}).status, 2);
  EXPECT_EQ(run(TOOL_PATH, {"dump", f.file("x.bin"), "--type", "percorso"}).status, 1);
}

TEST_F(Tool, PlotDrawsThePlanAndTheProfile) {
  TempFolder f;
  const RunResult r = run(TOOL_PATH, {"plot", "--out", f.file("p.svg"), "--line", line(), "--train", train()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = read_bytes(f.file("p.svg"));
  // The file must start with the XML declaration and end with "</svg>\n", so a drawing that was
  // cut short fails.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("class='binario'"), std::string::npos);
  EXPECT_NE(svg.find("class='pendenza'"), std::string::npos);
  EXPECT_NE(svg.find("class='velocita'"), std::string::npos);
  EXPECT_NE(svg.find(">MILANO S.CRISTOFORO</text>"), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

  // The same drawing made from compiled files instead of scripts; the station name has to come
  // from the compiled items.
  const RunResult plan = run(TOOL_PATH, {"plot", "--out", f.file("q.svg"), "--line-file", out("Ferrovello_linea.dat"),
                                         "--sim", out("Ferrovello_2632.sim"), "--dat", out("Ferrovello_2632.dat")});
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_NE(read_bytes(f.file("q.svg")).find(">VALENZA</text>"), std::string::npos);

  EXPECT_EQ(run(TOOL_PATH, {"plot", "--out", f.file("r.svg")}).status, 2);  // nothing to draw
  // A line given without a train is refused with the same status as no input at all.
  EXPECT_EQ(run(TOOL_PATH, {"plot", "--out", f.file("r.svg"), "--line", line()}).status, 2);
}

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  // Every byte value from 1 to 255; the zero byte is not part of the round trip.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string back;
  // ASSERT, so that `back` is not compared when the conversion has already failed.
  ASSERT_TRUE(cp1252_da_utf8(utf8_da_cp1252(all), back));
  EXPECT_EQ(back, all);
  // One fixed conversion is checked against its expected UTF-8 bytes, on top of the round trip.
  EXPECT_EQ(utf8_da_cp1252("Localit\xE0 \x80"), "Localit\xC3\xA0 \xE2\x82\xAC");
  EXPECT_FALSE(cp1252_da_utf8("\xE4\xB8\xAD", back));  // a character the code page has not
}

}  // namespace
}  // namespace ferrovello::test
