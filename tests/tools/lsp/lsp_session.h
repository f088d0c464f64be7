// A language server session on a platform in memory, as the protocol tests
// drive it: messages framed, served to the end, and the answers found.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/memory_platform.h"
#include "tools/lsp/server.h"
#include "tools/lsp/transport.h"

namespace ferrovello::test {

using nlohmann::json;

// Serialises the message compactly with dump() and hands the text to incornicia, the same framing
// the server's transport reads.
inline std::string frame(const json& m) { return incornicia(m.dump()); }

inline json request(int id, const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}
inline json notification(const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
// Always uses id 1, so its answer is found with answer(out, 1); the "ritardo" option goes to the
// server as 0.
inline json initialize() { return request(1, "initialize", {{"initializationOptions", {{"ritardo", 0}}}}); }
inline json open(const std::string& uri, const std::string& text, int version = 1) {
  return notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "text"}, {"version", version}, {"text", text}}}});
}
inline json change(const std::string& uri, const std::string& text, int version) {
  // Sends the whole new text as a single content change with no range, so the document is replaced
  // rather than edited.
  return notification("textDocument/didChange",
                      {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}});
}

// The messages the server wrote, split by their headers.
inline std::vector<json> messages(const std::string& out) {
  std::vector<json> all;
  LettoreMessaggi reader;
  reader.aggiungi(out);
  std::string body;
  std::string error;
  while (reader.prossimo(body, error) == LettoreMessaggi::Esito::messaggio) all.push_back(json::parse(body));
  return all;
}

struct Session {
  MemoryPlatform platform;
  // Stays -1 until serve has run.
  int status = -1;
  std::vector<json> out;
};

// Serves `input` (raw bytes) to its end, on `files`.
inline void serve(Session& s, const std::string& input) {
  s.platform.input = input;
  // A fresh server for each call: only what the platform holds carries over between serves.
  ServerLsp server(s.platform);
  s.status = server.servi();
  s.out = messages(s.platform.output);
}

inline std::vector<json> with_method(const std::vector<json>& out, const std::string& method) {
  std::vector<json> r;
  for (const json& m : out) {
    // Messages without a "method" (responses) compare as the empty string and are left out.
    if (m.value("method", "") == method) r.push_back(m);
  }
  return r;
}
inline const json* answer(const std::vector<json>& out, const json& id) {
  for (const json& m : out) {
    // Server requests carry an id too, so a response is told apart by having no "method". The
    // pointer points into `out` and lasts only while that vector is unchanged.
    if (m.contains("id") && m["id"] == id && !m.contains("method")) return &m;
  }
  return nullptr;
}

}  // namespace ferrovello::test
