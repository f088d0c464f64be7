// Inlay hints and semantic tokens: what each says of a script, in UTF-16
// positions, through the protocol where the server's choices matter (the
// range asked, the settings, the delta against the last result).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/memory_platform.h"
#include "support/scenario.h"
#include "tools/lsp/document_tree.h"
#include "tools/lsp/semantic_tokens.h"
#include "tools/lsp/server.h"
#include "tools/lsp/transport.h"

namespace ferrovello::test {
namespace {

using nlohmann::json;

// The message is dumped compactly and framed by incornicia, so the server reads it from the input
// stream as one message and LettoreMessaggi can split the output the same way.
std::string frame(const json& m) { return incornicia(m.dump()); }
// The id is how serve later files the answer in its map; a repeated id would overwrite the earlier
// answer.
json request(int id, const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}
// Without an id the server sends no answer, so nothing from it reaches serve's map.
json notification(const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
// The document opens at version 1, so the changes in the tests below use version 2.
json open(const std::string& uri, const std::string& text) {
  return notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "text"}, {"version", 1}, {"text", text}}}});
}
json change(const std::string& uri, const std::string& text, int version) {
  // The single content change has no range, so it replaces the whole text of the document.
  return notification("textDocument/didChange",
                      {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}});
}
json document(const std::string& uri) { return {{"textDocument", {{"uri", uri}}}}; }
json range(int from, int to) {
  return {{"start", {{"line", from}, {"character", 0}}}, {"end", {{"line", to}, {"character", 0}}}};
}

// The answers of a session, by id, served on a line script in /s.
std::map<int, json> serve(const std::string& body, json options = {{"ritardo", 0}},
                          std::vector<json>* all = nullptr) {
  MemoryPlatform p;
  // A line script placed beside the train script URIs under /s, so that a train script has a pair
  // from which posts can be worked out.
  p.files["/s/S_linea.txt"] = line_script({"pendenza,  0,  2"});
  // All input is prepared before servi runs: initialize with the given options and inlay hint
  // refresh support, then the tests' own messages, then shutdown (id 99) and exit.
  p.input = frame(request(1, "initialize", {{"initializationOptions", options},
                                            {"capabilities", {{"workspace", {{"inlayHint", {{"refreshSupport", true}}}}}}}})) +
            body + frame(request(99, "shutdown", json::object())) + frame(notification("exit", json::object()));
  // servi reads the prepared input to its end, so every answer is in p.output once it returns.
  ServerLsp server(p);
  server.servi();
  LettoreMessaggi reader;
  reader.aggiungi(p.output);
  std::map<int, json> answers;
  std::string text;
  std::string error;
  // Reading stops at the first outcome that is not a whole message.
  while (reader.prossimo(text, error) == LettoreMessaggi::Esito::messaggio) {
    json m = json::parse(text);
    // Notifications and the server's own requests are kept here too, which the refresh and
    // diagnostics checks need.
    if (all != nullptr) all->push_back(m);
    // Only responses are mapped: an integer id and no method. A server request such as
    // workspace/inlayHint/refresh has both an id and a method, so it is skipped. An error answer
    // is stored as an object holding "error", so tests can test for it with contains.
    if (m.contains("id") && m["id"].is_number_integer() && !m.contains("method")) {
      answers[m["id"].get<int>()] = m.contains("result") ? m["result"] : json{{"error", m["error"]}};
    }
  }
  return answers;
}

// Hints as "LINE:CHARACTER label".
std::vector<std::string> hints(const json& result) {
  std::vector<std::string> r;
  // The hints keep the order the server gave them in, which the tests compare against.
  for (const json& h : result) {
    r.push_back(std::to_string(h["position"]["line"].get<int>()) + ":" +
                std::to_string(h["position"]["character"].get<int>()) + " " + h["label"].get<std::string>());
  }
  return r;
}

// Tokens decoded to "LINE:CHARACTER+LENGTH type".
std::vector<std::string> tokens(const std::vector<uint32_t>& data) {
  std::vector<std::string> r;
  uint32_t line = 0;
  uint32_t character = 0;
  // Each token is five integers: line delta, start delta, length, type index and modifiers. A
  // trailing group of fewer than five is ignored, and modifiers are not shown.
  for (size_t i = 0; i + 5 <= data.size(); i += 5) {
    // When the line delta is 0 the start is relative to the previous token, otherwise it is
    // absolute. For {0,0,5,0,0, 1,0,3,1,0, 0,4,1,2,0} this gives 0:0+5 keyword, 1:0+3 number and
    // 1:4+1 string.
    character = data[i] == 0 ? character + data[i + 1] : data[i + 1];
    line += data[i];
    // The type is an index into legenda_token(), whose order the server declares in its
    // capabilities.
    r.push_back(std::to_string(line) + ":" + std::to_string(character) + "+" + std::to_string(data[i + 2]) + " " +
                legenda_token()[data[i + 3]]);
  }
  return r;
}
std::vector<std::string> tokens_of(const std::string& text, bool train) {
  const TestoAperto t(text);
  // The tokens come straight from the document tree, with no server involved; `train` chooses
  // between reading the text as a train script and as a line script.
  return tokens(token_semantici(albero_del_testo(t, train), t));
}

const std::string kTrain = "file:///s/S_1-.txt";

TEST(LspSemanticTokens, EveryItemIsTakenAsTheCompilerReadsIt) {
  // A comment, a keyword whose second field stands on the next line, a
  // name with a character the code page has not, headers.
  const std::string station = "stazione,  0,  8,  400,  0,  0,  0,  1,  1,  0,  4,  1,  1,  1,  7,  29,  40,  ";
  const std::string text = "[generale]\r\nnota libera\r\nvelocita,  0\r\n   80\r\n" + station +
                           "Città 😀\r\nnumero vetture,  9\r\n[fine]\r\n";
  std::vector<std::string> got = tokens_of(text, true);
  std::vector<std::string> on_station;
  for (const std::string& t : got) {
    if (t.rfind("4:", 0) == 0) on_station.push_back(t);
  }
  // The station's tokens are removed so that the comparison that follows covers only the other
  // lines.
  got.erase(std::remove_if(got.begin(), got.end(), [](const std::string& t) { return t.rfind("4:", 0) == 0; }),
            got.end());
  EXPECT_EQ(got, (std::vector<std::string>{
                     "0:0+10 namespace",
                     "1:0+11 comment",
                     "2:0+8 keyword", "2:8+1 operator", "2:11+1 number",
                     "3:3+2 number",
                     "5:0+14 keyword", "5:14+1 operator", "5:17+1 number",
                     "6:0+6 namespace",
                 }));
  // The station has 16 numbers and a name, and 17 commas: one after the keyword and one after each
  // number, so 1 + 17 + 17 = 35 tokens.
  ASSERT_EQ(on_station.size(), 35u) << "the keyword, 17 fields and their commas";
  EXPECT_EQ(on_station[0], "4:0+8 keyword");
  // Index 0 is the keyword and index 1 the comma at 8; the first number starts after the two
  // spaces, at 11.
  EXPECT_EQ(on_station[2], "4:11+1 number");
  // The station string is all ASCII, so its byte size is also the UTF-16 column at which the name
  // starts.
  EXPECT_EQ(on_station.back(), "4:" + std::to_string(station.size()) + "+8 string") << "Città 😀: 8 UTF-16 units";
}

// A comma that ends the line leaves the next field empty: the line after it
// is read anew.
TEST(LspSemanticTokens, ACommaAtTheLineEndEndsTheKeywordLine) {
  // "80" on the next line is not a keyword, so it is read as a 2-character comment.
  EXPECT_EQ(tokens_of("[generale]\nvelocita,  0,\n80\n[fine]\n", true),
            (std::vector<std::string>{"0:0+10 namespace", "1:0+8 keyword", "1:8+1 operator", "1:11+1 number",
                                      "1:12+1 operator", "2:0+2 comment", "3:0+6 namespace"}));
}

TEST(LspSemanticTokens, AReadFaultLeavesTheRestOfItsLineUntokenized) {
  const std::vector<std::string> t = tokens_of("[generale]\nvelocita, zero, 80\nnumero vetture, 9\n[fine]\n", true);
  EXPECT_EQ(t, (std::vector<std::string>{"0:0+10 namespace", "1:0+8 keyword", "1:8+1 operator", "2:0+14 keyword",
                                         "2:14+1 operator", "2:16+1 number", "3:0+6 namespace"}));
}

TEST(LspSemanticTokens, EveryKindOfLineEndCountsOneLine) {
  // The LF version is the reference: three tokens for each sabbia line, one for each header and
  // one for the note, which makes 9.
  const std::vector<std::string> expected = tokens_of("[generale]\nsabbia,  3\n😀 nota\nsabbia,  3\n[fine]\n", true);
  ASSERT_EQ(expected.size(), 9u);
  EXPECT_EQ(expected[4], "2:0+7 comment") << "😀 is two UTF-16 units";
  EXPECT_EQ(expected[5], "3:0+6 keyword");
  for (const std::string end : {"\r\n", "\r"}) {
    std::string text;
    // The same five lines are rebuilt with CR LF and then with a lone CR; each must give exactly
    // the LF tokens.
    for (const char* line : {"[generale]", "sabbia,  3", "😀 nota", "sabbia,  3", "[fine]"}) text += line + end;
    EXPECT_EQ(tokens_of(text, true), expected) << (end.size() == 2 ? "CR LF" : "CR");
  }
}

// The edit applied to the old array gives the new one, and keeps whole
// tokens out of it.
TEST(LspSemanticTokens, TheDeltaIsOneEditOfTheIntegers) {
  using V = std::vector<uint32_t>;
  // `start` and `deleted` are the expected integer offset and count of the single edit, each a
  // multiple of 5.
  struct Case {
    V before, after;
    uint32_t start, deleted;
  };
  // Three tokens: 0:0+5, 1:0+3 and 1:4+1.
  const V a = {0, 0, 5, 0, 0, 1, 0, 3, 1, 0, 0, 4, 1, 2, 0};
  // The last case turns two equal tokens into one; the expected edit keeps the common prefix and
  // removes the second token, at 5.
  const Case cases[] = {
      {a, a, 15, 0},
      {a, {0, 0, 5, 0, 0, 1, 0, 3, 1, 0, 0, 4, 1, 1, 0}, 10, 5},  // last token's type
      {a, {0, 0, 5, 0, 0, 1, 0, 3, 1, 0, 0, 4, 1, 2, 0, 1, 0, 2, 3, 0}, 15, 0},
      {a, {0, 0, 5, 0, 0, 0, 4, 1, 2, 0}, 5, 5},  // a token taken away, its neighbour alike
      {{}, a, 0, 0},
      {a, {}, 0, 15},
      {{0, 0, 5, 0, 0, 0, 0, 5, 0, 0}, {0, 0, 5, 0, 0}, 5, 5},
  };
  for (const Case& c : cases) {
    const ModificaToken m = modifica_token(c.before, c.after);
    V applied = c.before;
    // Erasing and then inserting at the same offset is how a client applies one semantic tokens
    // edit.
    applied.erase(applied.begin() + m.inizio, applied.begin() + m.inizio + m.tolti);
    applied.insert(applied.begin() + m.inizio, m.dati.begin(), m.dati.end());
    EXPECT_EQ(applied, c.after);
    EXPECT_EQ(m.inizio % 5, 0u);
    EXPECT_EQ(m.tolti % 5, 0u);
    // For equal arrays any empty edit will do, so its offsets are only checked when the arrays
    // differ.
    if (c.before != c.after) {
      EXPECT_EQ(m.inizio, c.start);
      EXPECT_EQ(m.tolti, c.deleted);
    }
  }
}

TEST(LspSemanticTokens, TheServerDeclaresTheLegendAndAnswersWholeOrByDelta) {
  const std::string v1 = train_script({"numero vetture,  9"});
  const std::string v2 = train_script({"numero vetture,  9", "sabbia,  3"});
  json delta = document(kTrain);
  delta["previousResultId"] = "1";
  json stale = document(kTrain);
  // An id the server never gave out, so request 4 must fall back to the whole array.
  stale["previousResultId"] = "nessuno";
  std::map<int, json> a = serve(frame(open(kTrain, v1)) +
                                frame(request(2, "textDocument/semanticTokens/full", document(kTrain))) +
                                frame(change(kTrain, v2, 2)) +
                                frame(request(3, "textDocument/semanticTokens/full/delta", delta)) +
                                frame(request(4, "textDocument/semanticTokens/full/delta", stale)) +
                                frame(request(5, "textDocument/semanticTokens/full", document("file:///s/altro.txt"))));
  const json& provider = a[1]["capabilities"]["semanticTokensProvider"];
  // This order is the one tokens() indexes with the type integer.
  EXPECT_EQ(provider["legend"]["tokenTypes"],
            json::parse(R"(["keyword","number","string","comment","operator","namespace"])"));
  EXPECT_EQ(provider["full"], json::parse(R"({"delta":true})"));
  EXPECT_TRUE(a[1]["capabilities"]["inlayHintProvider"].get<bool>());

  EXPECT_EQ(a[2]["resultId"], "1");
  std::vector<uint32_t> data = a[2]["data"].get<std::vector<uint32_t>>();
  ASSERT_EQ(a[3]["edits"].size(), 1u) << a[3].dump();
  const json& e = a[3]["edits"][0];
  // The edit is applied to the first answer's data as a client would apply it; the result must
  // decode to the tokens of v2.
  const auto start = e["start"].get<size_t>();
  data.erase(data.begin() + static_cast<std::ptrdiff_t>(start),
             data.begin() + static_cast<std::ptrdiff_t>(start + e["deleteCount"].get<size_t>()));
  const auto inserted = e["data"].get<std::vector<uint32_t>>();
  data.insert(data.begin() + static_cast<std::ptrdiff_t>(start), inserted.begin(), inserted.end());
  EXPECT_EQ(tokens(data), tokens_of(v2, true));
  // An unknown previous result: the tokens whole.
  EXPECT_EQ(tokens(a[4]["data"].get<std::vector<uint32_t>>()), tokens_of(v2, true));
  // The whole answer to the stale request carries a new resultId, different from the delta's.
  EXPECT_NE(a[4]["resultId"], a[3]["resultId"]);
  EXPECT_TRUE(a[5].contains("error")) << "a document not open is an error";
}

// Names before numbers of lines with several fields; after a position its
// post, as hover says it, from the pair's compiled route.
TEST(LspInlayHints, NamesAndPostsOfTheRangeAsked) {
  const std::string text = train_script({"segnale,  7900,  2,  4,  0,  0,  0,  0,  0,  0,  0,  0",
                                         "numero vetture,  9",
                                         "stazione,  0,  8,  400,  0,  0,  0,  1,  1,  0,  4,  1,  1,  1,  7,  29,  "
                                         "40,  Alessandria"});
  // Character 11 falls inside 7900, the signal's position field, which starts at 10.
  const json hover_at = {{"textDocument", {{"uri", kTrain}}}, {"position", {{"line", 1}, {"character", 11}}}};
  std::map<int, json> a = serve(frame(open(kTrain, text)) +
                                frame(request(2, "textDocument/inlayHint", {{"textDocument", {{"uri", kTrain}}}, {"range", range(1, 2)}})) +
                                frame(request(3, "textDocument/inlayHint", {{"textDocument", {{"uri", kTrain}}}, {"range", range(0, 9)}})) +
                                frame(request(4, "textDocument/hover", hover_at)));
  // A name stands at each numeric field's start, and the post stands after the position field's
  // last character (10 + 4 = 14).
  const std::vector<std::string> signal = {"1:10 posizione:", "1:14 = 9+400", "1:17 sx:", "1:21 s1:", "1:25 s2:",
                                           "1:29 s3:", "1:33 rapp:"};
  std::vector<std::string> got = hints(a[2]);
  ASSERT_GE(got.size(), signal.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 7), signal);
  for (const std::string& h : got) EXPECT_EQ(h.substr(0, 2), "1:") << "only the line asked";
  const std::string hovered = a[4]["contents"]["value"].get<std::string>();
  // The post in the hint is the same one the hover gives for that position.
  EXPECT_NE(hovered.find("Progressiva chilometrica: 9+400"), std::string::npos) << hovered;

  const std::vector<std::string> all = hints(a[3]);
  for (const std::string& h : all) EXPECT_NE(h.substr(0, 2), "2:") << "a keyword of one field has no name";
  // The station's hints are its last 17: 16 field names and one post, because the name field, a
  // text, gets none.
  const std::vector<std::string> station(all.end() - 17, all.end());
  EXPECT_EQ(station.front(), "3:11 posizione:");
  EXPECT_EQ(station[1], "3:12 = 1+500");
  EXPECT_EQ(station.back(), "3:74 secondi:") << "numbers only: the name is a text";
  // In the protocol's hint kinds, 2 is a parameter (the field name) and 1 is a type (the post).
  EXPECT_EQ(a[3][0]["kind"], 2);
  EXPECT_EQ(a[3][1]["kind"], 1);
}

TEST(LspInlayHints, EachKindIsSwitchedByTheSettings) {
  const std::string text = train_script({"segnale,  7900,  2,  4,  0,  0,  0,  0,  0,  0,  0,  0"});
  const json ask = {{"textDocument", {{"uri", kTrain}}}, {"range", range(1, 2)}};
  const json off_names = {{"settings", {{"suggerimenti", {{"nomi", false}}}}}};
  std::vector<json> all;
  std::map<int, json> a =
      serve(frame(open(kTrain, text)) + frame(request(2, "textDocument/inlayHint", ask)) +
                frame(notification("workspace/didChangeConfiguration", off_names)) +
                frame(request(3, "textDocument/inlayHint", ask)),
            {{"ritardo", 0}, {"suggerimenti", {{"progressive", false}}}}, &all);
  EXPECT_EQ(hints(a[2]).front(), "1:10 posizione:");
  // The signal line has 11 numeric fields, so with posts off it gets 11 name hints.
  EXPECT_EQ(hints(a[2]).size(), 11u) << "no post";
  EXPECT_TRUE(a[3].empty()) << a[3].dump();
  size_t refreshes = 0;
  // Counts the server's refresh requests seen anywhere in the session.
  for (const json& m : all) refreshes += m.value("method", "") == "workspace/inlayHint/refresh";
  EXPECT_EQ(refreshes, 1u) << "the editor asked to show the hints anew";
  // A false for the whole suggerimenti setting turns off every hint, even with no configuration
  // change.
  EXPECT_EQ(hints(serve(frame(open(kTrain, text)) + frame(request(2, "textDocument/inlayHint", ask)),
                        {{"suggerimenti", false}})[2])
                .size(),
            0u);
}

// A change waiting for its check: the hints come from the new text at once,
// the posts from the last check; the editor is asked to refresh them when
// the check has run.
TEST(LspInlayHints, AChangeWaitingForItsCheckIsHintedAtOnce) {
  const std::string v1 = train_script({"segnale,  7900,  2,  4,  0,  0,  0,  0,  0,  0,  0,  0"});
  const std::string v2 = train_script({"numero vetture,  9", "segnale,  100,  2,  4,  0,  0,  0,  0,  0,  0,  0,  0"});
  const json ask = {{"textDocument", {{"uri", kTrain}}}, {"range", range(0, 9)}};
  std::vector<json> all;
  std::map<int, json> a = serve(frame(open(kTrain, v1)) + frame(request(2, "textDocument/inlayHint", ask)) +
                                    frame(change(kTrain, v2, 2)) + frame(request(3, "textDocument/inlayHint", ask)),
                                {{"ritardo", 60000}}, &all);
  const std::vector<std::string> got = hints(a[3]);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "2:10 posizione:");
  // The new position, 100 m, read from the text not yet checked, with its post after the three
  // digits at 13.
  EXPECT_EQ(got[1], "2:13 = 1+600");
  size_t refresh_after_check = 0;
  bool published = false;
  for (const json& m : all) {
    published = published || m.value("method", "") == "textDocument/publishDiagnostics";
    // Only refresh requests sent after the first publishDiagnostics are counted, so exactly one
    // must follow the check.
    refresh_after_check += published && m.value("method", "") == "workspace/inlayHint/refresh";
  }
  EXPECT_EQ(refresh_after_check, 1u);
}

}  // namespace
}  // namespace ferrovello::test
