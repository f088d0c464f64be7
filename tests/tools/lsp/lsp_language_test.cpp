// What the language server says of the scripts' keywords and fields:
// hover, completion and signature help, each read from the language's
// table. The protocol itself is lsp_protocol_test.cpp's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_platform.h"
#include "tools/lsp/completion.h"
#include "tools/lsp/hover.h"
#include "tools/lsp/server.h"
#include "tools/lsp/signature_help.h"
#include "tools/lsp/transport.h"

namespace ferrovello::test {
namespace {

// The text of a one-line script and the position of the first `at` in it
// (its first byte), or of the line's start when `at` is empty.
struct Riga {
  // The line followed by CR LF, as an open document.
  TestoAperto testo;
  Posizione dove;
};
Riga riga(const std::string& linea, const std::string& at) {
  const size_t c = at.empty() ? 0 : linea.find(at);
  EXPECT_NE(c, std::string::npos) << at;
  // The CR LF ending makes the line a whole line of the text.
  return {TestoAperto(linea + "\r\n"), {0, static_cast<int64_t>(c)}};
}

std::string hover(bool treno, const std::string& linea, const std::string& at) {
  const Riga r = riga(linea, at);
  // A null answer means no hover; it is returned as an empty string so tests can compare against
  // "".
  const Json h = informazioni(nullptr, treno, r.testo, r.dove);
  return h.is_null() ? "" : h["contents"]["value"].get<std::string>();
}

TEST(LspLanguage, HoverSaysTheKeywordsMeaningAndTheFieldsDocumentedRangeAndUnit) {
  struct Caso {
    bool treno;
    std::string linea, at;
    // `dice` must all appear in the hover text and `tace` must not.
    std::vector<std::string> dice, tace;
  };
  const Caso casi[] = {
      // A signal's code digit: the range an author should use, not the width.
      {true, "segnale,  7900,  2,  4,  0,  0,  0,  0,  0,  0,  0,  0", "4,",
       {"campo 3 (s1) di \"segnale\": da 0 a 9", "prima cifra del codice del segnale di sinistra"},
       {"2147483647"}},
      // A curve is named as written: side and class are in the keyword.
      {false, "curvas4,  700,  950", "", {"**curvas4**", "la classe", "`inizio` (m)"}, {"curvad4"}},
      {false, "curvas4,  700,  950", "950", {"campo 2 (lunghezza) di \"curvas4\", in m: da 0 a 1000000"}, {"curvad4"}},
      {false, "pendenza,  1500,  -5", "-5", {"in ‰: da -100 a 155", "in salita se positiva"}, {}},
      {false, "progressiva chilometrica uno,  0,  -1500,  1", "  1",
       {"(verso)", ": 0 o 1", "Valori: 0 (progressiva crescente lungo il percorso), 1 (progressiva decrescente)"}, {}},
      {false, "lunghezza percorso,  88000", "88", {"in m: da 0 a 1000000"}, {}},
      {true, "velocità,  0,  80", "", {"**velocita**", "La velocità massima del treno", "`velocita` (km/h): da 0 a 1275"},
       {}},
      {true, "orologio,  7  29  40", "", {"1. `ore` (h): da 0 a 23"}, {}},
      {true, "sabbia,  3", "3", {"da -32768 a 32767"}, {}},
      {true, "numero vetture,  9", "9", {"un intero a 32 bit", "il numero delle vetture"}, {}},
      {true, "stazione,  0,  8,  400,  0,  0,  0,  1,  1,  0,  4,  1,  1,  1,  7,  29,  40,  Alessandria", "Aless",
       {"campo 17 (nome)", "un testo senza virgole"}, {}},
  };
  for (const Caso& c : casi) {
    const std::string t = hover(c.treno, c.linea, c.at);
    // Each missing or unwanted phrase is reported with the line, the place and the full hover
    // text.
    for (const std::string& s : c.dice) EXPECT_NE(t.find(s), std::string::npos) << c.linea << " @" << c.at << ": " << s << "\n" << t;
    for (const std::string& s : c.tace) EXPECT_EQ(t.find(s), std::string::npos) << c.linea << " @" << c.at << ": " << s;
  }
}

TEST(LspLanguage, HoverIsSilentOffAKeywordLine) {
  EXPECT_EQ(hover(true, "una nota qualsiasi,  3", ""), "");
  // sabbia has one field, so a second one is past the keyword's fields.
  EXPECT_EQ(hover(true, "sabbia,  3,  4", "4"), "");      // past the last field
  EXPECT_EQ(hover(true, "pendenza,  0,  0", ""), "");     // a line keyword in the train script
  EXPECT_EQ(hover(false, "segnale,  0,  0", ""), "");     // and a train keyword in the line script
}

std::vector<std::string> etichette(const Json& voci) {
  std::vector<std::string> t;
  for (const Json& v : voci) t.push_back(v["label"].get<std::string>());
  return t;
}
// Tells whether a label is among the offered ones, whatever their order.
bool ha(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(LspLanguage, CompletionOffersTheKeywordsOfTheScriptBeingEditedAndAFieldsKnownValues) {
  struct Caso {
    bool treno;
    std::string linea, at;
    std::vector<std::string> offerte, escluse;
  };
  const Caso casi[] = {
      {true, "", "", {"segnale", "stazione", "velocita", "[generale]"}, {"lunghezza percorso", "sfondo uno", "pendenza", "curvad4"}},
      {false, "", "", {"lunghezza percorso", "ripetizione segnali 4 codici", "pendenza", "curvad4", "[generale]"},
       {"segnale", "numero vetture"}},
      {false, "progressiva chilometrica uno,  0,  0,  ", ",  0,  ", {"0", "1"}, {}},
  };
  for (const Caso& c : casi) {
    const Riga r = riga(c.linea, c.at);
    Posizione p = r.dove;
    // With `at` given, the cursor is moved to the line's end, after its last comma, where the next
    // field would begin.
    if (!c.at.empty()) p.carattere = static_cast<int64_t>(c.linea.size());  // after the last comma
    const std::vector<std::string> e = etichette(completamenti(nullptr, c.treno, r.testo, p, true));
    for (const std::string& s : c.offerte) EXPECT_TRUE(ha(e, s)) << c.linea << ": " << s;
    for (const std::string& s : c.escluse) EXPECT_FALSE(ha(e, s)) << c.linea << ": " << s;
  }
  // A field without known values offers nothing of its own.
  const Riga r = riga("segnale,  7900,  ", "");
  // Character 17 is just past "segnale,  7900,  ", the start of the sx field.
  EXPECT_TRUE(completamenti(nullptr, true, r.testo, {0, 17}, true).empty());
}

// The server, through the protocol: completion at the start of a train
// script, for a client that declares `snippetSupport` as given.
Json completamento_con(const Json& capacita) {
  // Frames each message as the server expects to read it.
  const auto msg = [](const Json& m) { return incornicia(m.dump()); };
  const std::string uri = "file:///s/S_1-.txt";
  MemoryPlatform io;
  io.input = msg({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                  {"params", {{"capabilities", capacita}, {"initializationOptions", {{"ritardo", 0}}}}}}) +
             msg({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", Json::object()}}) +
             msg({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                  {"params", {{"textDocument", {{"uri", uri}, {"languageId", "text"}, {"version", 1},
                                                {"text", "[generale]\r\nsabbia,  3\r\n\r\n[fine]\r\n"}}}}}}) +
             msg({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "textDocument/completion"},
                  {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 2}, {"character", 0}}}}}}) +
             msg({{"jsonrpc", "2.0"}, {"id", 3}, {"method", "shutdown"}}) + msg({{"jsonrpc", "2.0"}, {"method", "exit"}});
  ServerLsp server(io);
  server.servi();
  LettoreMessaggi lettore;
  lettore.aggiungi(io.output);
  std::string corpo;
  std::string errore;
  while (lettore.prossimo(corpo, errore) == LettoreMessaggi::Esito::messaggio) {
    const Json m = Json::parse(corpo);
    // Notifications have no id, so value gives null and they fail the comparison with 2.
    if (m.value("id", Json()) == 2) {
      for (const Json& v : m["result"]) {
        if (v["label"] == "segnale") return v;
      }
    }
  }
  // Null when no answer to request 2 offered "segnale".
  return nullptr;
}

TEST(LspLanguage, SnippetsGoOnlyToAClientThatDeclaresThem) {
  const Json si = {{"textDocument", {{"completion", {{"completionItem", {{"snippetSupport", true}}}}}}}};
  const Json no = {{"textDocument", {{"completion", {{"completionItem", {{"snippetSupport", false}}}}}}}};
  const Json con = completamento_con(si);
  ASSERT_FALSE(con.is_null());
  // In the protocol 2 is the snippet format and 1 plain text.
  EXPECT_EQ(con["insertTextFormat"], 2);
  EXPECT_EQ(con["insertText"].get<std::string>().rfind("segnale, ${1:posizione}, ${2:sx}", 0), 0u) << con.dump();
  // Both a declared false and no completion capability at all give plain text.
  for (const Json& capacita : {no, Json::object()}) {
    const Json senza = completamento_con(capacita);
    ASSERT_FALSE(senza.is_null());
    EXPECT_EQ(senza["insertTextFormat"], 1);
    EXPECT_EQ(senza["insertText"], "segnale, ");
  }
}

TEST(LspLanguage, SignatureHelpListsTheFieldsWithTheirRanges) {
  const Riga curva = riga("curvas4,  700,  950", "950");
  const Json c = aiuto_firma(false, curva.testo, curva.dove);
  ASSERT_FALSE(c.is_null());
  EXPECT_EQ(c["signatures"][0]["label"], "curvas4, inizio, lunghezza");
  // activeParameter counts the keyword's fields from 0, so 950, the second field, is 1.
  EXPECT_EQ(c["activeParameter"], 1);
  const Riga segnale = riga("segnale,  7900,  2,  4", "4");
  const Json s = aiuto_firma(true, segnale.testo, segnale.dove);
  ASSERT_FALSE(s.is_null());
  // The cursor is on the last "4", the third field (s1), so the index is 2.
  EXPECT_EQ(s["activeParameter"], 2);
  EXPECT_EQ(s["signatures"][0]["parameters"][2]["documentation"].get<std::string>().rfind("s1: da 0 a 9. prima cifra", 0), 0u);
  EXPECT_NE(s["signatures"][0]["documentation"].get<std::string>().find("Un segnale"), std::string::npos);
}

}  // namespace
}  // namespace ferrovello::test
