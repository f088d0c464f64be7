// The language server: the dispatch of the protocol's methods to the
// features, the open documents, and the check of each pair of scripts,
// run when the client has been quiet for the delay, on the latest texts
// only. The check runs between messages: every message already received is
// taken before it, so a burst of changes costs one check, never a queue.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/platform.h"
#include "tools/lsp/analysis.h"
#include "tools/lsp/documents.h"
#include "tools/lsp/inlay_hints.h"
#include "tools/lsp/protocol.h"
#include "tools/lsp/station_names.h"
#include "tools/scenario/script_tree.h"

namespace ferrovello {

inline constexpr int kRitardoPredefinito = 250;  // ms after the last change

class ServerLsp {
 public:
  explicit ServerLsp(Platform& io) : io_(io) {}

  // Serves standard input until `exit` or its end; the exit status: 0 after
  // `shutdown` and `exit`, 1 otherwise.
  int servi();
  // One message's body: its answers and notifications written out.
  void gestisci(std::string corpo);
  // The checks due by now, or all that wait with `tutti`.
  void esegui_controlli(bool tutti);
  bool finito() const { return finito_; }

 private:
  using Orologio = std::chrono::steady_clock;
  using Richiesta = void (ServerLsp::*)(const Json& id, const Json& parametri);
  using Notifica = void (ServerLsp::*)(Json& parametri);  // a document's text is moved out

  void scrivi(const Json& messaggio);
  void rispondi(const Json& id, Json risultato) { scrivi(risposta(id, std::move(risultato))); }
  void rispondi_testo(const Json& id, std::string_view risultato);
  void rifiuta(const Json& id, int codice, const std::string& perche) { scrivi(risposta_errore(id, codice, perche)); }

  // requests
  void initialize(const Json& id, const Json& p);
  void shutdown(const Json& id, const Json& p);
  void hover(const Json& id, const Json& p);
  void completion(const Json& id, const Json& p);
  void signature_help(const Json& id, const Json& p);
  void code_action(const Json& id, const Json& p);
  void document_symbol(const Json& id, const Json& p);
  void prepare_rename(const Json& id, const Json& p);
  void rename(const Json& id, const Json& p);
  void references(const Json& id, const Json& p);
  void document_highlight(const Json& id, const Json& p);
  void workspace_symbol(const Json& id, const Json& p);
  void folding_range(const Json& id, const Json& p);
  void inlay_hint(const Json& id, const Json& p);
  void semantic_tokens_full(const Json& id, const Json& p);
  void semantic_tokens_delta(const Json& id, const Json& p);
  void formatting(const Json& id, const Json& p);
  void range_formatting(const Json& id, const Json& p);
  // notifications
  void initialized(Json&) {}
  void exit(Json&);
  void did_open(Json& p);
  void did_change(Json& p);
  bool troppo_grande(const std::string& uri, std::string& testo);
  void di_troppo_grande(const std::string& uri);
  void did_close(Json& p);
  void did_change_configuration(Json& p);
  // The settings of initializationOptions or of a configuration's change.
  void leggi_impostazioni(const Json& o);

  // The open document a request names, or null with the error answered.
  const Documento* documento_chiesto(const Json& id, const Json& p, Posizione* posizione);
  // The request's range, or false with the refusal sent.
  bool intervallo_chiesto(const Json& id, const Json& p, IntervalloTesto& chiesto);
  // The names of the pair of the document a request names, at its
  // position, both scripts brought up to date; false with the error answered.
  bool nomi_chiesti(const Json& id, const Json& p, NomiCoppia& c, int& file, Posizione& posizione);
  NomiCoppia nomi_di(const Analisi& a);
  // The check of the pair of `uri`, brought up to date first.
  std::shared_ptr<const Analisi> analisi_di(const std::string& uri);
  void programma(const std::string& uri);
  void controlla(std::string uri);  // a copy: the uri may be a key it takes away
  bool leggi_compagno(const std::string& percorso, std::string& testo, std::string& illeggibile);
  bool treno(const std::string& uri) const;
  // Whether the document is a train script: as its last check took it, or
  // as a check would take it.
  bool e_treno(const Documento& d);
  // The tree of the document's latest text, read once per text.
  const AlberoScript& albero_di(const Documento& d);

  Platform& io_;
  Documenti documenti_;
  int ritardo_ = kRitardoPredefinito;
  bool snippet_ = false;  // the client takes snippets in completion
  bool inizializzato_ = false;
  bool chiuso_ = false;  // `shutdown` received
  bool finito_ = false;
  int stato_ = 1;
  std::map<std::string, Orologio::time_point> in_attesa_;  // checks to run, by document
  std::map<std::string, std::shared_ptr<const Analisi>> analisi_;  // the last check of each document's pair
  std::map<std::string, bool> treni_;  // whether each document is a train script
  std::set<std::string> detti_soli_;  // documents said to be checked alone
  std::set<std::string> troppo_grandi_;  // documents beyond a script's largest size: never checked
  ImpostazioniSuggerimenti suggerimenti_;
  bool aggiorna_suggerimenti_ = false;  // the client takes workspace/inlayHint/refresh
  std::set<std::string> suggerimenti_datati_;  // posts given from a check older than the text
  uint64_t richieste_server_ = 0;
  std::map<std::string, std::unique_ptr<const AlberoScript>> alberi_;  // by document, for its latest text
  struct UltimiToken {
    std::string id;
    std::vector<uint32_t> dati;
  };
  std::map<std::string, UltimiToken> token_;  // the last tokens sent, by document
  uint64_t risultati_token_ = 0;
};

}  // namespace ferrovello
