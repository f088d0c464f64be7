// Station names across the two scripts of a pair (rename, references,
// highlights, workspace symbols), and the outline and folds of a script,
// through the protocol. The line script stands on the disk in
// Windows-1252, the train script is open in the editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"
#include "tools/lsp/lsp_session.h"
#include "tools/lsp/protocol_numbers.h"
#include "tools/text/cp1252.h"

namespace ferrovello::test {
namespace {

// The line script and the train script of one pair, both under /s.
const std::string kLinea = "file:///s/S_linea.txt";
const std::string kTreno = "file:///s/S_1-.txt";

std::string stazione(int metri, const std::string& nome) {
  // Three numbers, 13 zeros and then the name after three spaces: 16 numeric fields before the
  // name, matching the hints test's station line.
  return "stazione,  " + std::to_string(metri) + ",  12,  400,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   " + nome;
}

// Windows-1252, as on the disk: "Città" holds one byte for its "à".
const std::string kLineaScritta = line_script({
    "pendenza,  0,  5",                                            // line 4
    "pendenza,  1000,  -3",                                        // 5
    "curvad4,  500,  200",                                         // 6
    "indicatori_vmax,  100,  100,  95,  90,  0,  0,  0,  0,  0",   // 7
    "cartello_indicatore,  350,     (Galleria)(VALENZA)",          // 8
    "cartello_indicatore,  900,     (Citt\xE0)( VALENZA )",        // 9
    "cartello_indicatore,  1200,     (Valenza)",                   // 10
});
const std::string kTrenoScritto = train_script({stazione(0, "ALESSANDRIA"), stazione(8000, "VALENZA")});

// The line `riga` of a script; a position at the `n`th `parola` in it, in
// characters (one UTF-16 unit each: every character of Windows-1252 is one).
std::string riga_di(const std::string& testo, int riga) {
  size_t da = 0;
  // Lines are counted by LF; the line taken runs up to its CR, so the text must end its lines with
  // CR LF.
  for (int r = 0; r < riga; ++r) da = testo.find('\n', da) + 1;
  return testo.substr(da, testo.find('\r', da) - da);
}
json a(const std::string& testo, int riga, const std::string& parola, int piu = 0) {
  // The first occurrence of `parola` on the line; `piu` moves the column within or past it.
  const size_t c = riga_di(testo, riga).find(parola);
  EXPECT_NE(c, std::string::npos) << parola;
  return {{"line", riga}, {"character", static_cast<int>(c) + piu}};
}
json tratto(const std::string& testo, int riga, const std::string& parola) {
  return {{"start", a(testo, riga, parola)}, {"end", a(testo, riga, parola, static_cast<int>(parola.size()))}};
}
json chiesta(int id, const std::string& metodo, const std::string& uri, const json& dove, json altro = json::object()) {
  // The document and position are merged into whatever other params the request carries.
  altro["textDocument"] = {{"uri", uri}};
  altro["position"] = dove;
  return request(id, metodo, std::move(altro));
}

// A session over the pair: each request answered, then the end.
Session sessione(const std::vector<json>& richieste, bool linea_aperta = false) {
  Session s;
  s.platform.files["/s/S_linea.txt"] = kLineaScritta;
  // The train script is on disk as well as open, and the line script only on disk unless
  // `linea_aperta`.
  s.platform.files["/s/S_1-.txt"] = kTrenoScritto;  // a line script finds its train script on the disk
  std::string input = frame(initialize()) + frame(open(kTreno, kTrenoScritto));
  // Opened as the editor would hold it, in UTF-8, while the disk keeps the Windows-1252 bytes.
  if (linea_aperta) input += frame(open(kLinea, utf8_da_cp1252(kLineaScritta)));
  for (const json& r : richieste) input += frame(r);
  serve(s, input + frame(request(99, "shutdown")) + frame(notification("exit")));
  return s;
}

const json& risultato(const Session& s, int id) {
  const json* r = answer(s.out, id);
  // A static null, so the reference returned outlives the call when no result came.
  static const json nessuna;
  EXPECT_TRUE(r != nullptr && r->contains("result")) << id << ": " << (r != nullptr ? r->dump() : "nessuna risposta");
  return r != nullptr && r->contains("result") ? (*r)["result"] : nessuna;
}

std::string rifiuto(const Session& s, int id) {
  const json* r = answer(s.out, id);
  // With no error answer the returned text holds none of the reasons the tests look for, so their
  // find checks fail.
  if (r == nullptr || !r->contains("error")) return "nessun rifiuto";
  // Every refusal must carry the request-failed code.
  EXPECT_EQ((*r)["error"]["code"], protocol::kRequestFailed);
  return (*r)["error"]["message"].get<std::string>();
}

// The name's three places: the station line, and the two signboard groups
// that carry it exactly ("(Valenza)" is another name to the compiler).
json modifiche_attese(const std::string& nuovo) {
  const std::string l = kLineaScritta;
  return {{kTreno, json::array({{{"range", tratto(kTrenoScritto, 2, "VALENZA")}, {"newText", nuovo}}})},
          {kLinea, json::array({{{"range", tratto(l, 8, "VALENZA")}, {"newText", nuovo}},
                                {{"range", tratto(l, 9, "VALENZA")}, {"newText", nuovo}}})}};
}

TEST(LspNames, ARenameChangesTheStationLineAndTheSignboardsThatCarryItsName) {
  const std::string l = kLineaScritta;
  // Request 3 stands at VALENZA plus 7, just past the word's end, which still renames it. Request
  // 5 stands on 8000, a position, not a name.
  const Session s = sessione({chiesta(2, "textDocument/prepareRename", kTreno, a(kTrenoScritto, 2, "VALENZA", 3)),
                              chiesta(3, "textDocument/rename", kTreno, a(kTrenoScritto, 2, "VALENZA", 7),
                                      {{"newName", "VALENZA PO €"}}),
                              chiesta(4, "textDocument/prepareRename", kTreno, a(kTrenoScritto, 1, "ALESSANDRIA")),
                              chiesta(5, "textDocument/prepareRename", kTreno, a(kTrenoScritto, 2, "8000"))});
  // From inside the word, prepareRename gives the whole word as its range.
  EXPECT_EQ(risultato(s, 2), (json{{"range", tratto(kTrenoScritto, 2, "VALENZA")}, {"placeholder", "VALENZA"}}));
  // "€" is in Windows-1252, so this name can be written in the line script.
  EXPECT_EQ(risultato(s, 3), (json{{"changes", modifiche_attese("VALENZA PO €")}}));
  EXPECT_EQ(risultato(s, 4)["placeholder"], "ALESSANDRIA") << "a station no signboard names";
  EXPECT_NE(rifiuto(s, 5).find("non c'è il nome di una stazione"), std::string::npos);

  // From the line script, open in the editor: the same edit, at a group.
  const Session d = sessione({chiesta(2, "textDocument/rename", kLinea, a(l, 9, "VALENZA", 2), {{"newName", "VALENZA PO €"}}),
                              chiesta(3, "textDocument/prepareRename", kLinea, a(l, 8, "Galleria")),
                              chiesta(4, "textDocument/prepareRename", kLinea, a(l, 10, "Valenza"))},
                             true);
  EXPECT_EQ(risultato(d, 2), (json{{"changes", modifiche_attese("VALENZA PO €")}}));
  EXPECT_NE(rifiuto(d, 3).find("non c'è il nome di una stazione"), std::string::npos) << "a group that names no station";
  EXPECT_NE(rifiuto(d, 4).find("non c'è il nome di una stazione"), std::string::npos) << "another letter case";
}

// Each case gives a new name and the text its refusal must contain.
TEST(LspNames, ARenameIsRefusedWhereTheNewNameWouldNotCompileAsOneName) {
  struct Caso {
    std::string nuovo, perche;
  };
  const std::vector<Caso> casi = {
      {"", "vuoto"},
      {"VALENZA, PO", "virgola"},
      {"VALENZA\r\nPO", "a capo"},
      {" VALENZA", "spazio"},
      {"VALENZA ", "spazio"},
      {"VALENZA 😀", "Windows-1252: \"😀\""},
      {"VALENZA (PO)", "parentesi: nel cartello indicatore a 350 m"},
      {std::string(32768, 'V'), "lungo 32768 caratteri"},
      // Fits a station's name, not a signboard's text with it.
      {std::string(32767 - 10, 'V'), "cartello indicatore a 350 m supererebbe"},
  };
  std::vector<json> richieste;
  for (size_t i = 0; i < casi.size(); ++i) {
    // Every rename aims at the same VALENZA, with ids from 2 up.
    richieste.push_back(chiesta(static_cast<int>(i) + 2, "textDocument/rename", kTreno, a(kTrenoScritto, 2, "VALENZA"),
                                {{"newName", casi[i].nuovo}}));
  }
  const Session s = sessione(richieste);
  for (size_t i = 0; i < casi.size(); ++i) {
    const std::string perche = rifiuto(s, static_cast<int>(i) + 2);
    EXPECT_NE(perche.find(casi[i].perche), std::string::npos) << casi[i].nuovo.substr(0, 20) << ": " << perche;
  }
}

TEST(LspNames, ReferencesSpanBothScriptsAndHighlightsTheDocumentAlone) {
  const std::string l = kLineaScritta;
  const Session s = sessione(
      {chiesta(2, "textDocument/references", kLinea, a(l, 8, "VALENZA"), {{"context", {{"includeDeclaration", true}}}}),
       chiesta(3, "textDocument/references", kLinea, a(l, 8, "VALENZA"), {{"context", {{"includeDeclaration", false}}}}),
       chiesta(4, "textDocument/documentHighlight", kLinea, a(l, 9, "VALENZA")),
       chiesta(5, "textDocument/documentHighlight", kTreno, a(kTrenoScritto, 2, "VALENZA")),
       chiesta(6, "textDocument/references", kLinea, a(l, 8, "cartello"), {{"context", {{"includeDeclaration", true}}}})},
      true);
  const json linea8 = {{"uri", kLinea}, {"range", tratto(l, 8, "VALENZA")}};
  const json linea9 = {{"uri", kLinea}, {"range", tratto(l, 9, "VALENZA")}};
  const json treno = {{"uri", kTreno}, {"range", tratto(kTrenoScritto, 2, "VALENZA")}};
  EXPECT_EQ(risultato(s, 2), json::array({linea8, linea9, treno}));
  EXPECT_EQ(risultato(s, 3), json::array({linea8, linea9}));
  // Highlights stay within the asked document: kind 2, read, for the signboards, and kind 3,
  // write, for the station line.
  EXPECT_EQ(risultato(s, 4), json::array({{{"range", tratto(l, 8, "VALENZA")}, {"kind", 2}},
                                          {{"range", tratto(l, 9, "VALENZA")}, {"kind", 2}}}));
  EXPECT_EQ(risultato(s, 5), json::array({{{"range", tratto(kTrenoScritto, 2, "VALENZA")}, {"kind", 3}}}));
  // A position on the keyword, not on a name, gives an empty array, not an error.
  EXPECT_EQ(risultato(s, 6), json::array()) << "off a name";
}

TEST(LspNames, WorkspaceSymbolsAreTheStationsAndSignboardsAQueryMatches) {
  struct Caso {
    std::string query;
    std::vector<std::string> nomi;
  };
  const std::vector<Caso> casi = {
      {"", {"(Galleria)(VALENZA)", "(Città)( VALENZA )", "(Valenza)", "ALESSANDRIA", "VALENZA"}},
      {"vlnz", {"(Galleria)(VALENZA)", "(Città)( VALENZA )", "(Valenza)", "VALENZA"}},
      {"CITTÀ", {"(Città)( VALENZA )"}},
      {"sandr", {"ALESSANDRIA"}},
      {"zv", {}},
  };
  std::vector<json> richieste;
  for (size_t i = 0; i < casi.size(); ++i) {
    richieste.push_back(request(static_cast<int>(i) + 2, "workspace/symbol", {{"query", casi[i].query}}));
  }
  // The line script is open too: its signboards are given once.
  const Session s = sessione(richieste, true);
  for (size_t i = 0; i < casi.size(); ++i) {
    const json& r = risultato(s, static_cast<int>(i) + 2);
    std::vector<std::string> nomi;
    for (const json& x : r) nomi.push_back(x["name"]);
    EXPECT_EQ(nomi, casi[i].nomi) << casi[i].query;
  }
  const json& tutti = risultato(s, 2);
  ASSERT_EQ(tutti.size(), 5u);
  EXPECT_EQ(tutti[1]["location"], (json{{"uri", kLinea}, {"range", tratto(kLineaScritta, 9, "(Citt\xE0)( VALENZA )")}}));
  EXPECT_EQ(tutti[1]["containerName"], "cartello_indicatore, 900 m");
  EXPECT_EQ(tutti[4]["containerName"], "stazione, 8000 m");
}

TEST(LspOutline, TheLineScriptsFeaturesStandInTheirSectionWithTheirPosts) {
  const Session s = sessione({request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", kLinea}}}})}, true);
  const json& r = risultato(s, 2);
  // Sections come in script order, so index 1 is [corpo].
  ASSERT_EQ(r.size(), 3u) << r.dump();  // [generale], [corpo], [fine]
  EXPECT_EQ(r[1]["name"], "[corpo]");
  EXPECT_EQ(r[1]["range"]["end"]["line"], 10);
  std::vector<std::string> voci;
  for (const json& c : r[1]["children"]) voci.push_back(c["name"].get<std::string>() + " | " + c["detail"].get<std::string>());
  // The first system's posts: 1500 m at the route's start, growing.
  EXPECT_EQ(voci, (std::vector<std::string>{
                      "pendenza 0 m | 0 m, km 1+500, 5 ‰",
                      "pendenza 1000 m | 1000 m, km 2+500, -3 ‰",
                      "curvad4 500 m | 500 m, km 2+000, 200 m",
                      "indicatori_vmax 100 m | 100 m, km 1+600, 100/95/90 km/h",
                      "(Galleria)(VALENZA) | 350 m, km 1+850",
                      "(Città)( VALENZA ) | 900 m, km 2+400",
                      "(Valenza) | 1200 m, km 2+700",
                  }));
}

TEST(LspFolding, SectionsRunsOfOneKeywordAndBlocksOfNotesFold) {
  const std::string uri = "file:///t/T_1-.txt";
  const std::string treno = "appunti del treno\r\nseconda riga di appunti\r\n[generale]\r\nnumero vetture,  5\r\n" +
                            stazione(0, "A") + "\r\n" +
                            "stazione,  1000,  12,  400,  0,  0,  0,  0,  0,  0,  0,  0,  0,\r\n  0,  0,  0,  0,   B\r\n"
                            "\r\nsabbia,  3\r\n[fine]\r\n";
  Session s;
  serve(s, frame(initialize()) + frame(open(uri, treno)) +
               frame(request(2, "textDocument/foldingRange", {{"textDocument", {{"uri", uri}}}})) +
               frame(request(99, "shutdown")) + frame(notification("exit")));
  const json* r = answer(s.out, 2);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ((*r)["result"], json::parse(R"([{"startLine":2,"endLine":8,"kind":"region"},
                                            {"startLine":4,"endLine":6},
                                            {"startLine":0,"endLine":1,"kind":"comment"}])"));
}

}  // namespace
}  // namespace ferrovello::test
