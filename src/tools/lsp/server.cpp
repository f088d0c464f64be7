/*
 * Runs a language server over framed JSON-RPC. servi reads input, gestisci routes each message
 * through two method tables to the handlers, and replies go out through io_. A change to an open
 * document only schedules a check in in_attesa_, ritardo_ ms ahead, and servi runs the checks that
 * are due while input is quiet. controlla checks a document together with its partner script (line
 * script in slot 0, train script in slot 1, taken from the editor or else from disk) and shares
 * one Analisi between both open documents. Requests reach that analysis through analisi_di, which
 * first runs any pending check.
 */
#include "tools/lsp/server.h"

#include <algorithm>
#include <utility>

#include "tools/lsp/code_actions.h"
#include "tools/lsp/completion.h"
#include "tools/lsp/diagnostics.h"
#include "tools/lsp/document_symbols.h"
#include "tools/lsp/document_tree.h"
#include "tools/lsp/folding_ranges.h"
#include "tools/lsp/formatting.h"
#include "tools/lsp/hover.h"
#include "tools/lsp/references.h"
#include "tools/lsp/rename.h"
#include "tools/lsp/semantic_tokens.h"
#include "tools/lsp/signature_help.h"
#include "tools/lsp/transport.h"
#include "tools/lsp/workspace_symbols.h"
#include "tools/scenario/language_reference.h"
#include "tools/scenario/prepared_scripts.h"

namespace ferrovello {

namespace {

// A member of an object, or null.
const Json* membro(const Json& j, const char* nome) {
  // Any non-object, such as an array or null params, simply has no members.
  if (!j.is_object()) return nullptr;
  const auto it = j.find(nome);
  return it == j.end() ? nullptr : &*it;
}

// The non-const overload reuses the const lookup; the const_cast only removes the constness that
// std::as_const added to a mutable j.
Json* membro(Json& j, const char* nome) { return const_cast<Json*>(membro(std::as_const(j), nome)); }

// On false, out is left as it was. Callers that ignore the result therefore keep their empty
// string.
bool testo_di(const Json& j, const char* nome, std::string& out) {
  const Json* m = membro(j, nome);
  if (m == nullptr || !m->is_string()) return false;
  out = m->get<std::string>();
  return true;
}

// The same, the text moved out of the message: a document's text is not
// held twice.
bool prendi_testo(Json& j, const char* nome, std::string& out) {
  Json* m = membro(j, nome);
  if (m == nullptr || !m->is_string()) return false;
  // The string in the message is left moved-from; nothing reads it afterwards.
  out = std::move(m->get_ref<std::string&>());
  return true;
}

std::string uri_di(const Json& p) {
  std::string uri;
  if (const Json* d = membro(p, "textDocument")) testo_di(*d, "uri", uri);
  return uri;
}

int64_t versione_di(const Json& p) {
  const Json* d = membro(p, "textDocument");
  const Json* v = d == nullptr ? nullptr : membro(*d, "version");
  // A missing or non-integer version is recorded as 0.
  return v != nullptr && v->is_number_integer() ? v->get<int64_t>() : 0;
}

std::string nome_di(const std::string& percorso) {
  const size_t barra = percorso.find_last_of("/\\");
  // This keeps the part after the last slash or backslash. For example, "a/b\\c.txt" gives
  // "c.txt", and a name with no separator is returned whole.
  return barra == std::string::npos ? percorso : percorso.substr(barra + 1);
}

}  // namespace

void ServerLsp::rispondi_testo(const Json& id, std::string_view risultato) {
  bool chiuso = false;
  std::string perche;
  // risultato is already JSON text and goes into the response as it is, so large token arrays are
  // not built as Json objects first.
  io_.write_output(incornicia(risposta_testo(id, risultato)), chiuso, perche);
}

void ServerLsp::scrivi(const Json& messaggio) {
  bool chiuso = false;
  std::string perche;
  // The replace handler writes invalid UTF-8 in strings as U+FFFD instead of throwing from dump.
  io_.write_output(incornicia(messaggio.dump(-1, ' ', false, Json::error_handler_t::replace)), chiuso, perche);
}

// The loop drains every complete message, stops on exit, and otherwise waits for more input. It
// waits no longer than the earliest check deadline. The return value is the exit status that exit
// set.
int ServerLsp::servi() {
  LettoreMessaggi lettore;
  bool fine_input = false;
  std::string corpo;
  std::string errore;
  while (!finito_) {
    // The inner loop runs until the reader needs more bytes, so several messages in one chunk are
    // all handled before any check.
    for (LettoreMessaggi::Esito e; !finito_ && (e = lettore.prossimo(corpo, errore)) != LettoreMessaggi::Esito::incompleto;) {
      if (e == LettoreMessaggi::Esito::messaggio) {
        // The body goes with the message: nothing of a document's text is
        // left behind when the document is checked.
        gestisci(std::move(corpo));
      } else {
        // A framing error has no known request, so it is answered with a null id.
        rifiuta(nullptr, kErroreJson, errore);
      }
    }
    if (finito_) break;
    if (fine_input) {
      // The client went without `exit`: what waits is checked, then the end.
      esegui_controlli(true);
      break;
    }
    if (!in_attesa_.empty()) {
      // Only the earliest deadline matters for how long to wait.
      auto primo = std::min_element(in_attesa_.begin(), in_attesa_.end(),
                                    [](const auto& a, const auto& b) { return a.second < b.second; })->second;
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(primo - Orologio::now()).count();
      // Whatever the client has sent already is taken before a check.
      if (!io_.input_waiting(static_cast<int>(std::max<int64_t>(0, ms)))) {
        esegui_controlli(false);
        continue;
      }
    }
    std::string pezzo;
    std::string perche;
    bool finito_input = false;
    // A failed read counts as end of input. The reader still gets whatever came, and the next turn
    // drains it before the final checks.
    if (!io_.read_input_some(pezzo, finito_input, perche)) finito_input = true;
    lettore.aggiungi(pezzo);
    fine_input = finito_input;
  }
  return stato_;
}

void ServerLsp::gestisci(std::string corpo) {
  // The tables are built once. A method present in neither table is an unknown request, or an
  // ignored notification.
  static const std::map<std::string, Richiesta> richieste = {
      {"initialize", &ServerLsp::initialize},
      {"shutdown", &ServerLsp::shutdown},
      {"textDocument/hover", &ServerLsp::hover},
      {"textDocument/completion", &ServerLsp::completion},
      {"textDocument/signatureHelp", &ServerLsp::signature_help},
      {"textDocument/codeAction", &ServerLsp::code_action},
      {"textDocument/documentSymbol", &ServerLsp::document_symbol},
      {"textDocument/prepareRename", &ServerLsp::prepare_rename},
      {"textDocument/rename", &ServerLsp::rename},
      {"textDocument/references", &ServerLsp::references},
      {"textDocument/documentHighlight", &ServerLsp::document_highlight},
      {"textDocument/foldingRange", &ServerLsp::folding_range},
      {"workspace/symbol", &ServerLsp::workspace_symbol},
      {"textDocument/inlayHint", &ServerLsp::inlay_hint},
      {"textDocument/semanticTokens/full", &ServerLsp::semantic_tokens_full},
      {"textDocument/semanticTokens/full/delta", &ServerLsp::semantic_tokens_delta},
      {"textDocument/formatting", &ServerLsp::formatting},
      {"textDocument/rangeFormatting", &ServerLsp::range_formatting},
  };
  static const std::map<std::string, Notifica> notifiche = {
      {"initialized", &ServerLsp::initialized},
      {"exit", &ServerLsp::exit},
      {"textDocument/didOpen", &ServerLsp::did_open},
      {"textDocument/didChange", &ServerLsp::did_change},
      {"textDocument/didClose", &ServerLsp::did_close},
      {"workspace/didChangeConfiguration", &ServerLsp::did_change_configuration},
  };
  Json m = leggi_messaggio(std::move(corpo));
  if (m.is_discarded()) return rifiuta(nullptr, kErroreJson, "il messaggio non è JSON valido");
  std::string metodo;
  const Json* id = membro(m, "id");
  // JSON-RPC ids may be strings or integers only; a float or object id is rejected below.
  const bool id_valido = id != nullptr && (id->is_string() || id->is_number_integer());
  if (!testo_di(m, "method", metodo)) {
    // An answer to a request of the server (a refresh of the hints) needs
    // nothing.
    if (id_valido && (membro(m, "result") != nullptr || membro(m, "error") != nullptr)) return;
    return rifiuta(id_valido ? *id : Json(nullptr), kRichiestaNonValida, "il messaggio non ha un metodo");
  }
  if (id != nullptr && !id_valido) return rifiuta(nullptr, kRichiestaNonValida, "l'id non è un numero né un testo");
  Json nessuno = Json::object();
  Json* p = membro(m, "params");
  // Missing params become an empty object, so handlers can look up members without a null test.
  Json& parametri = p != nullptr ? *p : nessuno;
  try {
    if (id == nullptr) {
      const auto it = notifiche.find(metodo);
      // A notification unknown is let go, as the protocol asks.
      if (it != notifiche.end() && (inizializzato_ || metodo == "exit")) (this->*it->second)(parametri);
      return;
    }
    const auto it = richieste.find(metodo);
    // The order of checks decides the error code: unknown method first, then not initialized, then
    // after shutdown.
    if (it == richieste.end()) return rifiuta(*id, kMetodoSconosciuto, "metodo sconosciuto: " + metodo);
    if (!inizializzato_ && metodo != "initialize") return rifiuta(*id, kNonInizializzato, "il server non è ancora inizializzato");
    if (chiuso_) return rifiuta(*id, kRichiestaNonValida, "il server è stato chiuso con shutdown");
    (this->*it->second)(*id, parametri);
  } catch (const Json::exception& e) {
    // A Json exception from a handler becomes an invalid-params error; for a notification there is
    // nobody to tell, so it is dropped.
    if (id != nullptr) rifiuta(*id, kParametriNonValidi, std::string("parametri non validi: ") + e.what());
  }
}

void ServerLsp::initialize(const Json& id, const Json& p) {
  if (const Json* o = membro(p, "initializationOptions")) leggi_impostazioni(*o);
  // Snippets only where the client says it takes them: another shows the
  // placeholders as text.
  const Json* s = membro(p, "capabilities");
  for (const char* nome : {"textDocument", "completion", "completionItem", "snippetSupport"}) {
    // Each step walks one level of
    // capabilities.textDocument.completion.completionItem.snippetSupport; any missing level leaves
    // s null.
    s = s == nullptr ? nullptr : membro(*s, nome);
  }
  snippet_ = s != nullptr && s->is_boolean() && s->get<bool>();
  const Json* f = membro(p, "capabilities");
  for (const char* nome : {"workspace", "inlayHint", "refreshSupport"}) f = f == nullptr ? nullptr : membro(*f, nome);
  aggiorna_suggerimenti_ = f != nullptr && f->is_boolean() && f->get<bool>();
  inizializzato_ = true;
  Json tipi = Json::array();
  for (const char* t : legenda_token()) tipi.push_back(t);
  const Json trigger = Json::array({","});
  // change 1 asks for full-text sync, which is why did_change takes only whole texts.
  rispondi(id, {{"capabilities",
                 {{"positionEncoding", "utf-16"},
                  {"textDocumentSync", {{"openClose", true}, {"change", 1}}},
                  {"hoverProvider", true},
                  {"completionProvider", {{"triggerCharacters", trigger}}},
                  {"signatureHelpProvider", {{"triggerCharacters", trigger}, {"retriggerCharacters", trigger}}},
                  {"codeActionProvider", {{"codeActionKinds", Json::array({"quickfix"})}}},
                  {"documentSymbolProvider", true},
                  {"renameProvider", {{"prepareProvider", true}}},
                  {"referencesProvider", true},
                  {"documentHighlightProvider", true},
                  {"workspaceSymbolProvider", true},
                  {"foldingRangeProvider", true},
                  {"inlayHintProvider", true},
                  {"semanticTokensProvider",
                   {{"legend", {{"tokenTypes", tipi}, {"tokenModifiers", Json::array()}}},
                    {"full", {{"delta", true}}},
                    {"range", false}}},
                  {"documentFormattingProvider", true},
                  {"documentRangeFormattingProvider", true}}},
                {"serverInfo", {{"name", "scenario-tool"}}}});
}

void ServerLsp::leggi_impostazioni(const Json& o) {
  const Json* r = membro(o, "ritardo");
  // The delay is held to 0–60000 ms, so 90000 becomes 60000.
  if (r != nullptr && r->is_number_integer()) ritardo_ = static_cast<int>(std::clamp<int64_t>(r->get<int64_t>(), 0, 60000));
  const Json* s = membro(o, "suggerimenti");
  // A boolean sets both hint kinds at once. An object is no boolean and instead sets each kind
  // from its own member below; a boolean has no members.
  if (s != nullptr && s->is_boolean()) suggerimenti_.nomi = suggerimenti_.progressive = s->get<bool>();
  const Json* n = s == nullptr ? nullptr : membro(*s, "nomi");
  if (n != nullptr && n->is_boolean()) suggerimenti_.nomi = n->get<bool>();
  const Json* k = s == nullptr ? nullptr : membro(*s, "progressive");
  if (k != nullptr && k->is_boolean()) suggerimenti_.progressive = k->get<bool>();
}

void ServerLsp::did_change_configuration(Json& p) {
  const Json* s = membro(p, "settings");
  if (s == nullptr) return;
  leggi_impostazioni(*s);
  // The hints shown may have changed kind.
  if (aggiorna_suggerimenti_) {
    // Server requests get string ids with a running counter, so a client reply can never clash
    // with a client request id.
    scrivi({{"jsonrpc", "2.0"},
            {"id", "suggerimenti-" + std::to_string(++richieste_server_)},
            {"method", "workspace/inlayHint/refresh"}});
  }
}

void ServerLsp::shutdown(const Json& id, const Json&) {
  // Pending checks run first, so the final diagnostics are published before shutdown is answered.
  esegui_controlli(true);  // the last texts' diagnostics go out first
  chiuso_ = true;
  rispondi(id, nullptr);
}

void ServerLsp::exit(Json&) {
  finito_ = true;
  // The exit status is 0 only when shutdown came before exit.
  stato_ = chiuso_ ? 0 : 1;
}

void ServerLsp::did_open(Json& p) {
  const std::string uri = uri_di(p);
  std::string testo;
  Json* d = membro(p, "textDocument");
  // Without a uri or a text, the open is ignored and the document stays unknown.
  if (uri.empty() || d == nullptr || !prendi_testo(*d, "text", testo)) return;
  const bool troppo = troppo_grande(uri, testo);
  // An old tree under the same uri would describe another text, so it is dropped.
  alberi_.erase(uri);
  documenti_.apri(uri, versione_di(p), std::move(testo));
  if (troppo) return di_troppo_grande(uri);
  programma(uri);
}

// A text beyond the scripts' largest size is not checked: it stands as an
// empty document, and one diagnostic says why.
bool ServerLsp::troppo_grande(const std::string& uri, std::string& testo) {
  if (testo.size() <= kMassimoScript) {
    troppo_grandi_.erase(uri);
    return false;
  }
  testo.clear();
  // A text that is too big is emptied and its memory released; the document stays open but empty.
  testo.shrink_to_fit();
  troppo_grandi_.insert(uri);
  return true;
}

void ServerLsp::di_troppo_grande(const std::string& uri) {
  // The pending check and any old analysis go, so no request reads stale results for a text that
  // is not checked.
  in_attesa_.erase(uri);
  analisi_.erase(uri);
  const Json d = {{"range", json_di(IntervalloTesto{})},
                  {"severity", kGravitaErrore},
                  {"source", "scenario-tool"},
                  {"message", "Il documento supera " + std::to_string(kMassimoScript) +
                                  " byte, il massimo per uno script: non viene controllato"}};
  scrivi(notifica("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array({d})}}));
}

void ServerLsp::did_change(Json& p) {
  const std::string uri = uri_di(p);
  Json* c = membro(p, "contentChanges");
  if (c == nullptr || !c->is_array() || c->empty()) return;
  std::string testo;
  // Whole texts only, as the server asks: the last one is the document.
  if (membro(c->back(), "range") != nullptr || !prendi_testo(c->back(), "text", testo)) return;
  const bool troppo = troppo_grande(uri, testo);
  // When documenti_ does not take the change, the tree and schedule are left untouched.
  if (!documenti_.cambia(uri, versione_di(p), std::move(testo))) return;
  alberi_.erase(uri);
  if (troppo) return di_troppo_grande(uri);
  programma(uri);
}

void ServerLsp::did_close(Json& p) {
  const std::string uri = uri_di(p);
  documenti_.chiudi(uri);
  troppo_grandi_.erase(uri);
  in_attesa_.erase(uri);
  analisi_.erase(uri);
  detti_soli_.erase(uri);
  alberi_.erase(uri);
  token_.erase(uri);
  suggerimenti_datati_.erase(uri);
  scrivi(notifica("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}}));
}

void ServerLsp::programma(const std::string& uri) {
  // Each change pushes the deadline out again. With ritardo_ at 500, changes at 0 ms and 300 ms
  // give a single check at 800 ms.
  in_attesa_[uri] = Orologio::now() + std::chrono::milliseconds(ritardo_);
}

// controlla removes its uri from in_attesa_, so the loop shrinks each turn. With tutti false, it
// stops at the first check not yet due.
void ServerLsp::esegui_controlli(bool tutti) {
  while (!in_attesa_.empty()) {
    const auto it = std::min_element(in_attesa_.begin(), in_attesa_.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
    if (!tutti && it->second > Orologio::now()) return;
    // controlla erases this entry, so a reference to its key would dangle.
    const std::string uri = it->first;  // a copy: checking takes it off the list
    controlla(uri);
  }
}

// A partner script from the disk, held to a script's largest size: a
// device, a pipe or a file too large is never read, and the document is
// then checked alone. `illeggibile` says why a partner that stands was not
// read (a missing one is no news).
bool ServerLsp::leggi_compagno(const std::string& percorso, std::string& testo, std::string& illeggibile) {
  std::string perche;
  bool troppo = false;
  // A partner is accepted only when it was read and not cut at the size limit.
  if (io_.read_file_up_to(percorso, kMassimoScript, testo, troppo, perche) && !troppo) return true;
  testo.clear();
  if (troppo) {
    illeggibile = "lo script compagno \"" + nome_di(percorso) + "\" supera " + std::to_string(kMassimoScript) +
                  " byte e non viene letto";
  } else if (io_.exists(percorso)) {
    illeggibile = "lo script compagno \"" + nome_di(percorso) + "\" non si può leggere (" + perche + ")";
  }
  return false;
}

// The pair of the document checked on the latest texts, its diagnostics
// published for every open script of the pair.
void ServerLsp::controlla(std::string uri) {
  in_attesa_.erase(uri);
  if (troppo_grandi_.count(uri) != 0) return di_troppo_grande(uri);
  const Documento* d = documenti_.trova(uri);
  if (d == nullptr) return;
  // A document without a path has no pair on disk. Its side is guessed from its text by
  // sembra_linea instead.
  const Coppia c = d->percorso.empty() ? Coppia{} : coppia_di(io_, documenti_, d->percorso, d->testo.utf8());
  const bool come_treno = d->percorso.empty() ? !sembra_linea(d->testo.utf8())
                                              : c.treno == d->percorso;
  ScriptDato s[2];
  std::string illeggibile;  // why a partner that stands was not read
  const std::string* percorsi[2] = {&c.linea, &c.treno};
  const Documento* aperti[2] = {nullptr, nullptr};
  for (int f = 0; f < 2; ++f) {
    // Slot 0 is the line script and slot 1 the train script. questo marks the slot that holds the
    // document being checked.
    const bool questo = f == (come_treno ? 1 : 0);
    const Documento* a = questo ? d : documenti_.del_file(*percorsi[f]);
    aperti[f] = a;
    s[f].etichetta = nome_di(questo ? d->percorso : *percorsi[f]);
    if (a != nullptr) {
      s[f].presente = true;
      // An open text is lent by pointer rather than copied into s.
      s[f].prestato = &a->testo.utf8();
    } else if (!percorsi[f]->empty()) {
      s[f].presente = leggi_compagno(*percorsi[f], s[f].testo, illeggibile);
    }
  }
  // Diagnostics name places by label, so two scripts with the same file name need distinct labels.
  if (s[0].etichetta == s[1].etichetta) s[1].etichetta += " (treno)";  // places must tell the two apart
  const bool solo = !s[0].presente || !s[1].presente;
  // insert succeeds only the first time, so the check-alone message is shown once per uri until
  // the document is closed.
  if (solo && detti_soli_.insert(uri).second) {
    std::string detto = "\"";
    detto.append(nome_di(d->percorso.empty() ? uri : d->percorso));
    if (illeggibile.empty()) {
      detto.append("\" non ha uno script compagno (NOME_linea.txt accanto a NOME_TRENO-.txt, o una riga \"LINEA | TRENO\" in ")
          .append(kFileCoppie)
          .append(")");
    } else {
      detto.append("\": ").append(illeggibile);
    }
    detto.append(": è controllato da solo, per quanto si può");
    scrivi(notifica("window/showMessage", {{"type", kMessaggioInformazione}, {"message", detto}}));
  }
  // The trees of the pair go before the check, which reads the scripts
  // anew: a long script is not held twice the while. The next request reads
  // its tree again, as it would after any change.
  for (const Documento* a : aperti) {
    if (a != nullptr) alberi_.erase(a->uri);
  }
  // The script data is moved into analizza and must not be read afterwards.
  Analisi fatta = analizza(std::move(s[0]), std::move(s[1]));
  for (int f = 0; f < 2; ++f) {
    if (aperti[f] != nullptr) {
      fatta.uri[f] = aperti[f]->uri;
    } else if (!percorsi[f]->empty()) {
      // A partner read from disk still gets a uri, so places in it can be named in results.
      fatta.uri[f] = uri_di_percorso(*percorsi[f]);
    }
  }
  const auto analisi = std::make_shared<const Analisi>(std::move(fatta));
  for (int f = 0; f < 2; ++f) {
    // Both open scripts of the pair receive the same shared analysis. The partner's pending check
    // is dropped because this one covers its current text.
    if (aperti[f] == nullptr || troppo_grandi_.count(aperti[f]->uri) != 0) continue;
    in_attesa_.erase(aperti[f]->uri);
    analisi_[aperti[f]->uri] = analisi;
    // The side found here is what treno and e_treno answer later.
    treni_[aperti[f]->uri] = f == 1;
    scrivi(notifica("textDocument/publishDiagnostics",
                    {{"uri", aperti[f]->uri},
                     {"version", aperti[f]->versione},
                     {"diagnostics", diagnostiche(*analisi, f, aperti[f]->testo)}}));
    // Posts were given from an older check: the editor asks for them again.
    if (suggerimenti_datati_.erase(aperti[f]->uri) != 0 && aggiorna_suggerimenti_) {
      scrivi({{"jsonrpc", "2.0"},
              {"id", "suggerimenti-" + std::to_string(++richieste_server_)},
              {"method", "workspace/inlayHint/refresh"}});
    }
  }
}

std::shared_ptr<const Analisi> ServerLsp::analisi_di(const std::string& uri) {
  // A check runs when one is pending or none was ever made. The result is still null if the
  // document is gone or too big.
  if (in_attesa_.count(uri) != 0 || analisi_.count(uri) == 0) controlla(uri);
  const auto it = analisi_.find(uri);
  return it == analisi_.end() ? nullptr : it->second;
}

bool ServerLsp::treno(const std::string& uri) const {
  const auto it = treni_.find(uri);
  // An unchecked document is taken as a train script.
  return it == treni_.end() || it->second;
}

bool ServerLsp::e_treno(const Documento& d) {
  const auto it = treni_.find(d.uri);
  if (it != treni_.end()) return it->second;
  // Without a recorded side, the same rules as controlla decide, but no check is run.
  if (d.percorso.empty()) return !sembra_linea(d.testo.utf8());
  return coppia_di(io_, documenti_, d.percorso, d.testo.utf8()).treno == d.percorso;
}

const AlberoScript& ServerLsp::albero_di(const Documento& d) {
  const bool t = e_treno(d);
  std::unique_ptr<const AlberoScript>& a = alberi_[d.uri];
  // A cached tree is reused only if it was read for the same side.
  if (a == nullptr || a->treno != t) a = std::make_unique<const AlberoScript>(albero_del_testo(d.testo, t));
  return *a;
}

const Documento* ServerLsp::documento_chiesto(const Json& id, const Json& p, Posizione* posizione) {
  const std::string uri = uri_di(p);
  const Documento* d = documenti_.trova(uri);
  if (d == nullptr) {
    // An empty uri and an unopened document get different messages.
    rifiuta(id, kRichiestaFallita, uri.empty() ? "manca textDocument.uri" : "documento non aperto: " + uri);
    return nullptr;
  }
  if (posizione != nullptr) {
    const Json* j = membro(p, "position");
    if (j == nullptr || !leggi_posizione(*j, *posizione)) {
      rifiuta(id, kParametriNonValidi, "manca una posizione valida");
      return nullptr;
    }
  }
  return d;
}

bool ServerLsp::intervallo_chiesto(const Json& id, const Json& p, IntervalloTesto& chiesto) {
  const Json* r = membro(p, "range");
  const Json* da = r == nullptr ? nullptr : membro(*r, "start");
  const Json* a = r == nullptr ? nullptr : membro(*r, "end");
  if (da == nullptr || a == nullptr || !leggi_posizione(*da, chiesto.da) || !leggi_posizione(*a, chiesto.a)) {
    rifiuta(id, kParametriNonValidi, "manca un intervallo valido");
    return false;
  }
  return true;
}

void ServerLsp::hover(const Json& id, const Json& p) {
  Posizione pos;
  const Documento* d = documento_chiesto(id, p, &pos);
  if (d == nullptr) return;
  const auto a = analisi_di(d->uri);
  rispondi(id, informazioni(a.get(), treno(d->uri), d->testo, pos));
}

void ServerLsp::completion(const Json& id, const Json& p) {
  Posizione pos;
  const Documento* d = documento_chiesto(id, p, &pos);
  if (d == nullptr) return;
  const auto a = analisi_di(d->uri);
  rispondi(id, completamenti(a.get(), treno(d->uri), d->testo, pos, snippet_));
}

void ServerLsp::signature_help(const Json& id, const Json& p) {
  Posizione pos;
  const Documento* d = documento_chiesto(id, p, &pos);
  if (d == nullptr) return;
  // The analysis itself is not used; the call makes sure treni_ knows the side.
  analisi_di(d->uri);  // which script it is
  rispondi(id, aiuto_firma(treno(d->uri), d->testo, pos));
}

void ServerLsp::code_action(const Json& id, const Json& p) {
  const Documento* d = documento_chiesto(id, p, nullptr);
  if (d == nullptr) return;
  IntervalloTesto chiesto;
  if (!intervallo_chiesto(id, p, chiesto)) return;
  const auto a = analisi_di(d->uri);
  // No analysis means no diagnostics to fix, so the answer is an empty list.
  rispondi(id, a == nullptr ? Json::array() : azioni_correttive(*a, treno(d->uri) ? 1 : 0, d->testo, d->uri, chiesto));
}

void ServerLsp::formatting(const Json& id, const Json& p) {
  const Documento* d = documento_chiesto(id, p, nullptr);
  if (d == nullptr) return;
  analisi_di(d->uri);  // which script it is
  rispondi(id, modifiche_formattazione(treno(d->uri), d->testo));
}

void ServerLsp::range_formatting(const Json& id, const Json& p) {
  const Documento* d = documento_chiesto(id, p, nullptr);
  if (d == nullptr) return;
  IntervalloTesto i;
  if (!intervallo_chiesto(id, p, i)) return;
  int64_t prima = 0;
  int64_t ultima = 0;
  // Formatting works on whole lines, so the range is widened to its first and last line.
  righe_dell_intervallo(i, prima, ultima);
  analisi_di(d->uri);
  rispondi(id, modifiche_formattazione(treno(d->uri), d->testo, prima, ultima));
}

void ServerLsp::document_symbol(const Json& id, const Json& p) {
  const Documento* d = documento_chiesto(id, p, nullptr);
  if (d == nullptr) return;
  const auto a = analisi_di(d->uri);
  rispondi(id, simboli(a.get(), treno(d->uri), d->testo));
}

NomiCoppia ServerLsp::nomi_di(const Analisi& a) {
  NomiCoppia c;
  c.alberi = alberi_di(a);
  c.testi = testi_con_nome(c.alberi);
  for (int f = 0; f < 2; ++f) {
    const Documento* aperto = a.uri[f].empty() ? nullptr : documenti_.trova(a.uri[f]);
    // A script open in the editor gives its places from the open text; otherwise only the text
    // read by the check is passed.
    c.luoghi[f] = LuogoScript(a.uri[f], aperto != nullptr ? &aperto->testo : nullptr, a.letto[f]);
  }
  return c;
}

bool ServerLsp::nomi_chiesti(const Json& id, const Json& p, NomiCoppia& c, int& file, Posizione& posizione) {
  const Documento* d = documento_chiesto(id, p, &posizione);
  if (d == nullptr) return false;
  auto a = analisi_di(d->uri);
  // A partner changed since is checked first: the places of both must be
  // those of the texts now open.
  for (int f = 0; a != nullptr && f < 2; ++f) {
    // controlla replaces the shared analysis, so a is fetched again after it. Checking the partner
    // also checks this document, because they form one pair.
    if (!a->uri[f].empty() && a->uri[f] != d->uri && in_attesa_.count(a->uri[f]) != 0) {
      controlla(a->uri[f]);
      a = analisi_di(d->uri);
    }
  }
  if (a == nullptr) {
    rifiuta(id, kRichiestaFallita, "il documento non è controllato: i nomi delle stazioni non sono noti");
    return false;
  }
  // file is the slot of the document asked about, matching the analysis slots.
  file = treno(d->uri) ? 1 : 0;
  c = nomi_di(*a);
  return true;
}

void ServerLsp::prepare_rename(const Json& id, const Json& p) {
  NomiCoppia c;
  int file = 0;
  Posizione pos;
  if (!nomi_chiesti(id, p, c, file, pos)) return;
  std::string perche;
  Json r = prepara_rinomina(c, file, pos, perche);
  if (r.is_null()) return rifiuta(id, kRichiestaFallita, perche);
  rispondi(id, std::move(r));
}

void ServerLsp::rename(const Json& id, const Json& p) {
  const Json* nuovo = membro(p, "newName");
  // The new name is checked before any analysis, so a malformed request costs no check.
  if (nuovo == nullptr || !nuovo->is_string()) return rifiuta(id, kParametriNonValidi, "manca newName");
  NomiCoppia c;
  int file = 0;
  Posizione pos;
  if (!nomi_chiesti(id, p, c, file, pos)) return;
  std::string perche;
  Json r = rinomina(c, file, pos, nuovo->get<std::string>(), perche);
  if (r.is_null()) return rifiuta(id, kRichiestaFallita, perche);
  rispondi(id, std::move(r));
}

void ServerLsp::references(const Json& id, const Json& p) {
  NomiCoppia c;
  int file = 0;
  Posizione pos;
  if (!nomi_chiesti(id, p, c, file, pos)) return;
  const Json* contesto = membro(p, "context");
  const Json* dichiarazione = contesto == nullptr ? nullptr : membro(*contesto, "includeDeclaration");
  // includeDeclaration counts as true when it is absent or not a boolean.
  const bool con = dichiarazione == nullptr || !dichiarazione->is_boolean() || dichiarazione->get<bool>();
  rispondi(id, riferimenti(c, file, pos, con));
}

void ServerLsp::document_highlight(const Json& id, const Json& p) {
  NomiCoppia c;
  int file = 0;
  Posizione pos;
  if (!nomi_chiesti(id, p, c, file, pos)) return;
  rispondi(id, evidenziazioni(c, file, pos));
}

void ServerLsp::workspace_symbol(const Json& id, const Json& p) {
  std::string query;
  testo_di(p, "query", query);
  std::vector<std::shared_ptr<const Analisi>> viste;
  std::vector<NomiCoppia> coppie;
  for (const std::string& uri : documenti_.uri_aperti()) {
    if (troppo_grandi_.count(uri) != 0) continue;
    const auto a = analisi_di(uri);
    // Both open documents of a pair share one analysis pointer, so each pair is listed only once.
    if (a == nullptr || std::find(viste.begin(), viste.end(), a) != viste.end()) continue;
    viste.push_back(a);
    coppie.push_back(nomi_di(*a));
  }
  std::vector<const NomiCoppia*> tutte;
  // The pointers are taken after coppie stops growing, so no later push can move what they point
  // to.
  for (const NomiCoppia& c : coppie) tutte.push_back(&c);
  rispondi(id, simboli_area(tutte, query));
}

void ServerLsp::folding_range(const Json& id, const Json& p) {
  const Documento* d = documento_chiesto(id, p, nullptr);
  if (d == nullptr) return;
  const auto a = analisi_di(d->uri);
  const int file = treno(d->uri) ? 1 : 0;
  // A script the check did not find has nothing to fold.
  if (a == nullptr || !a->script[file].presente) return rispondi(id, Json::array());
  rispondi(id, pieghe(leggi_albero(a->letto[file], file == 1, true)));
}

}  // namespace ferrovello

namespace ferrovello {

void ServerLsp::inlay_hint(const Json& id, const Json& p) {
  const Documento* d = documento_chiesto(id, p, nullptr);
  if (d == nullptr) return;
  IntervalloTesto chiesto;
  if (!intervallo_chiesto(id, p, chiesto)) return;
  // The posts want a compiled route: the last check's, though the text may
  // have changed since. Only the progressive lines move the posts, and a
  // long script's check takes long: the hints come at once, and the editor
  // is asked to refresh them after the next check.
  std::shared_ptr<const Analisi> a;
  // With progressive hints off, a stays null and no check is forced.
  if (suggerimenti_.progressive) {
    const auto it = analisi_.find(d->uri);
    if (it == analisi_.end()) {
      a = analisi_di(d->uri);
    } else {
      a = it->second;
      // A pending check means these hints may be stale. The uri is marked so that controlla asks
      // for a refresh.
      if (in_attesa_.count(d->uri) != 0) suggerimenti_datati_.insert(d->uri);
    }
  }
  rispondi_testo(id, json_suggerimenti(suggerimenti(albero_di(*d), d->testo, chiesto, a.get(), suggerimenti_)));
}

void ServerLsp::semantic_tokens_full(const Json& id, const Json& p) {
  const Documento* d = documento_chiesto(id, p, nullptr);
  if (d == nullptr) return;
  UltimiToken& u = token_[d->uri];
  // The full result is kept with its new id so that a later delta request can diff against it.
  u.dati = token_semantici(albero_di(*d), d->testo);
  u.id = std::to_string(++risultati_token_);
  rispondi_testo(id, json_token(u.id, u.dati));
}

// The tokens as edits of the last result sent, when the client names it;
// otherwise whole.
void ServerLsp::semantic_tokens_delta(const Json& id, const Json& p) {
  const Documento* d = documento_chiesto(id, p, nullptr);
  if (d == nullptr) return;
  std::string prima;
  testo_di(p, "previousResultId", prima);
  std::vector<uint32_t> dati = token_semantici(albero_di(*d), d->testo);
  UltimiToken& u = token_[d->uri];
  // A delta is sent only when the client names exactly the last result kept for this document;
  // anything else gets the full array.
  const bool conosciuto = !prima.empty() && u.id == prima;
  u.id = std::to_string(++risultati_token_);
  rispondi_testo(id, conosciuto ? json_modifica_token(u.id, modifica_token(u.dati, dati)) : json_token(u.id, dati));
  // The new array replaces the old one only after the diff that still reads u.dati.
  u.dati = std::move(dati);
}

}  // namespace ferrovello
