// scenario-tool: the authors' entry to the scenario compiler. It compiles
// and checks line and train scripts, decodes the simulator's files, draws
// a scenario and makes a page to look at it in a browser.
#include <CLI/CLI.hpp>
#include <new>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli/italian_parser.h"
#include "tools/cli/command_docs.h"
#include "tools/check/check_command.h"
#include "tools/compile/compile_command.h"
#include "tools/dump/dump_command.h"
#include "tools/decompile/decompile_command.h"
#include "tools/format/format_command.h"
#include "tools/lsp/lsp_command.h"
#include "tools/cli/place_diff_options.h"
#include "tools/package/package_command.h"
#include "tools/plot/plot_command.h"
#include "tools/scenario/script_names.h"
#include "tools/serve/serve_command.h"
#include "tools/text/standard_output.h"
#include "tools/view/view_command.h"
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "platform/win32_platform.h"
#else
#include "platform/posix_platform.h"
#endif

namespace {

constexpr int kStatoUso = 2;  // the exit status of a usage error

// The platform of a console program whose folder is `cartella`: faults and
// messages go to standard error on every system.
#ifdef _WIN32
struct ToolPlatform : ferrovello::Win32Platform {
  explicit ToolPlatform(const std::string& cartella) : Win32Platform(cartella, Reports::console) {}
};
#else
struct ToolPlatform : ferrovello::PosixPlatform {
  explicit ToolPlatform(const std::string& cartella) : PosixPlatform(cartella) {}
};
#endif

constexpr const char* kFormato = "Il formato degli script, parola chiave per parola chiave: ";
constexpr const char* kEditor = "Come collegarlo all'editor: ";

// Where a document of the authors (`nome`: "script-format", "authoring")
// stands for the program that runs: found from the executable at run time,
// since the prefix given to `make install` is known only when it installs
// (the build may be configured with another). An installed tool lies in
// PREFIX/bin and the docs in PREFIX/share/doc/scenario-tool (/usr for the
// Debian package); the Windows build is never installed so, and its archive
// keeps the page beside the program; a tool run from its build folder points
// at the sources.
std::string dove_il_documento(const std::string& nome) {
  ToolPlatform platform(".");
  const std::string cartella = ToolPlatform::executable_folder();
  const std::string s(1, platform.separator());
  const size_t ultima = cartella.find_last_of(s);
  if (!cartella.empty() && ultima != std::string::npos) {
#ifdef _WIN32
    const std::string accanto = cartella + (cartella.ends_with(s) ? "" : s) + nome + ".html";
    if (platform.exists(accanto)) return accanto;
#else
    const std::string prefisso = cartella.substr(0, ultima == 0 ? 1 : ultima);
    const std::string installato =
        prefisso + (prefisso.ends_with(s) ? "" : s) + "share" + s + "doc" + s + "scenario-tool" + s + nome + ".md";
    if (platform.exists(installato)) return installato;
#endif
  }
  return "docs/" + nome + ".md nei sorgenti (questo scenario-tool non è installato)";
}

// What the manual page says in its place: it is written at build time, before
// anything is installed.
constexpr const char* kFormatoNelManuale =
    "share/doc/scenario-tool/script-format.md sotto il prefisso d'installazione (/usr col pacchetto Debian, "
    "/usr/local o quello dato a make install), script-format.html accanto al programma nell'archivio per Windows, "
    "docs/script-format.md nei sorgenti";

constexpr const char* kGuidaNelManuale =
    "share/doc/scenario-tool/authoring.md sotto il prefisso d'installazione, authoring.html accanto al programma "
    "nell'archivio per Windows";

// Files are checked by the commands that read them: a missing one is a
// failure of input (status 1), not a usage error.
std::string nessun_controllo(const std::string&) { return {}; }

// The kinds of value the options take, as the help shows them.
constexpr const char* kFile = "FILE";
constexpr const char* kCartella = "CARTELLA";

// Texts of the help for the commands that take the names from the scripts'
// file names.
constexpr const char* kNomeDaiFile = "; senza, lo dà il nome degli script (NOME_linea.txt, NOME_TRENO-.txt) che lo contiene";
constexpr const char* kNumeroDaiFile = "; senza, lo dà il nome dello script del treno (NOME_TRENO-.txt) che lo contiene";

void opzioni_nomi(CLI::App* cmd, ferrovello::CompileOptions& o, bool dai_file = false) {
  // The names become the names of the files the installer writes on any
  // system, from a program that runs in any code page: ASCII only, said
  // with the letter to change.
  auto nome = [](const std::string& v) {
    std::string difetto = ferrovello::nome_non_valido(v);
    if (difetto.rfind("contiene un carattere non ASCII", 0) == 0) {
      std::string lettera;
      for (size_t i = 0; i < v.size() && lettera.empty(); ++i) {
        if (static_cast<unsigned char>(v[i]) < 0x80) continue;
        size_t j = i + 1;
        while (j < v.size() && (static_cast<unsigned char>(v[j]) & 0xC0) == 0x80) ++j;
        lettera = v.substr(i, j - i);
      }
      if (!lettera.empty()) {
        difetto = "contiene \"" + lettera + "\": il nome dà il nome ai file dello scenario e ammette solo lettere, "
                  "cifre e segni ASCII (scrivi la lettera senza accento)";
      }
    }
    return difetto;
  };
  cmd->add_option("--name", o.name,
                  std::string("Nome dello scenario e dei suoi file: lettere, cifre e segni ASCII, senza / \\ : * ? \" < > |") +
                      (dai_file ? kNomeDaiFile : ""))
      ->capture_default_str()->check(nome)->type_name("NOME");
  cmd->add_option("--train-number", o.train_number, std::string("Numero del treno") + (dai_file ? kNumeroDaiFile : ""))
      ->capture_default_str()->check(nome)->type_name("NUMERO");
}

// The options of a scenario, which every command that compiles one takes.
void opzioni_script(CLI::App* cmd, ferrovello::CompileOptions& o, bool obbligatori, bool nomi_dai_file = false) {
  CLI::Option* l = cmd->add_option("--line", o.line, "Script della linea (- per lo standard input)")->type_name(kFile);
  CLI::Option* t = cmd->add_option("--train", o.train, "Script del treno (- per lo standard input)")->type_name(kFile);
  if (obbligatori) {
    l->required();
    t->required();
  } else {
    l->needs(t);
    t->needs(l);
  }
  opzioni_nomi(cmd, o, nomi_dai_file);
}

void opzioni_controllo(CLI::App* cmd, ferrovello::CompileOptions& o, const char* senza_linea) {
  cmd->add_flag("--no-line-file", o.no_line_file, senza_linea);
  cmd->add_flag("--strict", o.strict, "Esce con stato 1 anche per i soli avvisi");
  o.avvisi = true;
}

#ifdef _WIN32
// The arguments as UTF-8, whatever the ANSI code page, so that every path
// and every message is the same text as on the other systems.
std::vector<std::string> argomenti_utf8() {
  std::vector<std::string> args;
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  for (int i = 0; w != nullptr && i < n; ++i) args.push_back(ferrovello::to_utf8(w[i]));
  if (w != nullptr) LocalFree(w);
  return args;
}
#endif

// A text made for a stream, shown as a message (which ends its own line).
std::string senza_a_capo(std::string testo) {
  while (!testo.empty() && testo.back() == '\n') testo.pop_back();
  return testo;
}

// What the command line gives the subcommands, filled by the parser: each
// subcommand's options write into their own members.
struct Valori {
  ferrovello::CompileOptions compile;
  ferrovello::CompileOptions check;
  ferrovello::DumpOptions dump;
  ferrovello::DiffOptions diff;
  ferrovello::PlotOptions plot;
  ferrovello::ViewOptions view;
  ferrovello::ServeOptions serve;
  bool servi = false;  // view --serve
  std::string scripts_out;
  ferrovello::CompileOptions scripts_names;
  bool scripts_documents = false;
  ferrovello::PackageOptions package;
  ferrovello::FormatOptions format;
  ferrovello::DecompileOptions decompile;
  bool per_windows = false;
  bool per_linux = false;
};

using ferrovello::stato_finale;

void opzioni_compile(CLI::App* c, Valori& v) {
  opzioni_script(c, v.compile, true);
  c->add_option("--out", v.compile.out, "Cartella dei file binari (creata se manca)")->required()->type_name(kCartella);
  opzioni_controllo(c, v.compile, "Non costruire né scrivere il file della linea");
  c->add_flag("--force", v.compile.force, "Scrive i file anche dopo un errore (lo stato d'uscita resta 1)");
}

// A folder of several files has no standard output to go to.
void vincoli_compile(const CLI::App&, const Valori& v) {
  if (v.compile.out == "-") {
    throw CLI::ValidationError("--out", "vuole una cartella: compile scrive più file, non lo standard output");
  }
}

int lancia_compile(Valori& v) {
  ToolPlatform platform(v.compile.out);
  return stato_finale(platform, ferrovello::esegui_compile(v.compile, platform));
}

void opzioni_check(CLI::App* k, Valori& v) {
  opzioni_script(k, v.check, true);
  opzioni_controllo(k, v.check, "Compila senza il file della linea, come compile --no-line-file");
  k->add_flag("--all", v.check.all, "Legge oltre ogni errore di una riga (la riga è saltata) ed elenca tutti gli errori");
  k->footer(kFormato + dove_il_documento("script-format"));
}

int lancia_check(Valori& v) {
  ToolPlatform platform(".");
  return stato_finale(platform, ferrovello::esegui_check(v.check, platform));
}

void opzioni_dump(CLI::App* d, Valori& v) {
  d->add_option("FILE", v.dump.file, "Il file da decodificare (- per lo standard input, con --type)")
      ->required()->type_name(kFile);
  d->add_flag("--json", v.dump.json, "Scrive JSON con ogni campo come è memorizzato");
  d->add_option("--type", v.dump.tipo, "Tipo del file, se il nome non lo dice: percorso, elementi o linea")
      ->type_name("TIPO")
      ->check(CLI::Validator(
          [](const std::string& t) {
            return t == "percorso" || t == "elementi" || t == "linea" ? std::string()
                                                                      : "\"" + t + "\" non è percorso, elementi né linea";
          },
          "{percorso,elementi,linea}"));
  d->add_option("--out", v.dump.out, "Il file da scrivere (- per lo standard output, come senza --out)")->type_name(kFile);
  ferrovello::opzioni_luogo(d, v.dump, nessun_controllo);
}

int lancia_dump(Valori& v) {
  ToolPlatform platform(".");
  return stato_finale(platform, ferrovello::esegui_dump(v.dump, platform));
}

void opzioni_diff(CLI::App* f, Valori& v) { ferrovello::opzioni_diff(f, v.diff, nessun_controllo); }

int lancia_diff(Valori& v) {
  ToolPlatform platform(".");
  std::string uscita;
  const int stato = ferrovello::esegui_diff(v.diff, platform, uscita);
  ferrovello::stampa(platform, uscita);
  return stato_finale(platform, stato);
}

void opzioni_plot(CLI::App* p, Valori& v) {
  p->add_option("--out", v.plot.out, "Il file SVG da scrivere (- per lo standard output)")->required()->type_name(kFile);
  CLI::Option* lf = p->add_option("--line-file", v.plot.line_file, "Un file della linea (_linea.dat) da disegnare")
                        ->type_name(kFile);
  p->add_option("--sim", v.plot.sim, "Con --line-file: il file degli elementi, per i nomi delle stazioni e le progressive")
      ->type_name(kFile)->needs(lf);
  p->add_option("--dat", v.plot.dat, "Con --line-file: il file del percorso, per il profilo")->type_name(kFile)->needs(lf);
  opzioni_script(p, v.plot.scripts, false, true);
  p->add_option("--from", v.plot.from,
                "Disegna il percorso dal luogo KM: metri dall'inizio (36529) o progressiva chilometrica (35+029)")
      ->type_name("KM")->check(ferrovello::luogo_non_valido);
  p->add_option("--to", v.plot.to, "Disegna il percorso fino al luogo KM (metri o progressiva)")
      ->type_name("KM")->check(ferrovello::luogo_non_valido);
  p->add_option("--system", v.plot.system,
                "Cerca le progressive di --from e --to solo nel sistema progressivo N (1, 2, 3 nell'ordine lungo "
                "il percorso)")
      ->type_name("N")
      ->check(ferrovello::sistema_non_valido);
}

void vincoli_plot(const CLI::App& p, const Valori& v) {
  if (v.plot.line_file.empty() == v.plot.scripts.line.empty()) {
    throw CLI::ValidationError("plot", "serve --line-file oppure --line con --train");
  }
  if (p.count("--to") > 0 && ferrovello::finestra_vuota_in_metri(v.plot.from, v.plot.to)) {
    throw CLI::ValidationError("plot", "--to deve venire dopo --from");
  }
}

int lancia_plot(Valori& v) {
  ToolPlatform platform(".");
  return stato_finale(platform, ferrovello::esegui_plot(v.plot, platform));
}

void opzioni_view(CLI::App* w, Valori& v) {
  CLI::Option* vo = w->add_option("--out", v.view.out, "Il file HTML da scrivere (- per lo standard output)")->type_name(kFile);
  CLI::Option* vd = w->add_option("--dat", v.view.dat, "Il file del percorso (.dat) da mostrare")->type_name(kFile);
  CLI::Option* vs = w->add_option("--sim", v.view.sim, "Con --dat: il file degli elementi (.sim)")->type_name(kFile);
  vd->needs(vs);
  vs->needs(vd);
  w->add_option("--line-file", v.view.line_file, "Con --dat e --sim: il file della linea (_linea.dat), per la pianta")
      ->type_name(kFile)->needs(vd);
  opzioni_script(w, v.view.scripts, false, true);
  CLI::Option* vserve = w->add_flag("--serve", v.servi, "Serve la pagina su 127.0.0.1 e la aggiorna a ogni salvataggio di --line "
                                                "o --train, finché non si preme Ctrl-C")->excludes(vo)->excludes(vd);
  w->add_option("--port", v.serve.port, "Con --serve: la porta (senza, una porta libera)")->type_name("N")->needs(vserve);
  w->add_flag("--open", v.serve.open, "Con --serve: apre la pagina nel browser predefinito")->needs(vserve);
}

void vincoli_view(const CLI::App&, const Valori& v) {
  if (v.servi && v.view.scripts.line.empty()) {
    throw CLI::ValidationError("view", "--serve vuole --line con --train");
  }
  if (!v.servi && v.view.dat.empty() == v.view.scripts.line.empty()) {
    throw CLI::ValidationError("view", "serve --dat con --sim oppure --line con --train");
  }
  if (!v.servi && v.view.out.empty()) {
    throw CLI::ValidationError("view", "serve --out oppure --serve");
  }
}

int lancia_view(Valori& v) {
  ToolPlatform platform(".");
  if (v.servi) {
    v.serve.scripts = v.view.scripts;
    return stato_finale(platform, ferrovello::esegui_serve(v.serve, platform));
  }
  return stato_finale(platform, ferrovello::esegui_view(v.view, platform));
}

void opzioni_scripts(CLI::App* s, Valori& v) {
  s->add_option("--out", v.scripts_out, "Cartella degli script (creata se manca)")->required()->type_name(kCartella);
  opzioni_nomi(s, v.scripts_names);
  s->add_flag("--documents", v.scripts_documents,
              "Scrive anche la scheda treno, il modulo dei rallentamenti e le note dello scenario incorporato, in "
              "UTF-8, come modelli per package --card, --slow-orders e --notes");
  s->add_flag("--force", v.scripts_names.force, "Sovrascrive i file già presenti nella cartella");
}

void vincoli_scripts(const CLI::App&, const Valori& v) {
  if (v.scripts_out == "-") {
    throw CLI::ValidationError("--out", "vuole una cartella: scripts scrive due file, non lo standard output");
  }
}

int lancia_scripts(Valori& v) {
  ToolPlatform platform(v.scripts_out);
  return stato_finale(platform, ferrovello::esegui_scripts(v.scripts_names.name, v.scripts_names.train_number,
                                                           v.scripts_names.force, v.scripts_documents, platform));
}

void opzioni_package(CLI::App* g, Valori& v) {
  ferrovello::PackageOptions& o = v.package;
  opzioni_script(g, o.scripts, true, true);
  g->add_option("--card", o.card, "La scheda treno (testo UTF-8 o Windows-1252)")->type_name(kFile);
  g->add_option("--slow-orders", o.slow_orders, "Il modulo dei rallentamenti (testo UTF-8 o Windows-1252)")->type_name(kFile);
  g->add_option("--notes", o.notes, "Le note dello scenario (testo UTF-8 o Windows-1252)")->type_name(kFile);
  CLI::Option* w = g->add_flag("--windows", v.per_windows, "Un programma per Windows (da Ferrovello.exe)");
  g->add_flag("--linux", v.per_linux, "Un programma per Linux (da ferrovello)")->excludes(w);
  g->add_option("--stub", o.stub, "L'installatore da cui partire (se non sta accanto a questo programma né in ../share/ferrovello/)")
      ->type_name(kFile);
  g->add_option("--out", o.out, "Il programma da scrivere")->required()->type_name(kFile);
}

int lancia_package(Valori& v) {
#ifdef _WIN32
  v.package.windows = !v.per_linux;
#else
  v.package.windows = v.per_windows;
#endif
  if (v.package.stub.empty()) {
    ToolPlatform accanto("");
    v.package.stub = ferrovello::installatore_predefinito(accanto, v.package.windows);
  }
  ToolPlatform platform(".");
  return stato_finale(platform, ferrovello::esegui_package(v.package, platform));
}

void opzioni_format(CLI::App* f, Valori& v) {
  f->add_option("FILE", v.format.files, "Gli script da impaginare (- per lo standard input, scritto sullo standard output)")
      ->required()->type_name(kFile);
  f->add_flag("--check", v.format.check,
              "Non scrive nulla: elenca gli script che cambierebbero ed esce con stato 1 se ce n'è almeno uno");
}

int lancia_format(Valori& v) {
  ToolPlatform platform(".");
  return stato_finale(platform, ferrovello::esegui_format(v.format, platform));
}

void opzioni_decompile(CLI::App* d, Valori& v) {
  d->add_option("--dat", v.decompile.dat, "Il file del percorso (.dat)")->required()->type_name(kFile);
  d->add_option("--sim", v.decompile.sim, "Il file degli elementi (.sim)")->required()->type_name(kFile);
  d->add_option("--line-file", v.decompile.line_file, "Il file della linea (_linea.dat), per le curve")
      ->type_name(kFile);
  d->add_option("--out", v.decompile.out, "Cartella degli script (creata se manca)")->required()->type_name(kCartella);
  d->add_flag("--force", v.decompile.force,
              "Sovrascrive gli script già presenti, e scrive anche script che non ridanno gli stessi file (lo stato "
              "d'uscita resta 1)");
}

void vincoli_decompile(const CLI::App&, const Valori& v) {
  if (v.decompile.out == "-") {
    throw CLI::ValidationError("--out", "vuole una cartella: decompile scrive due file, non lo standard output");
  }
}

int lancia_decompile(Valori& v) {
  ToolPlatform platform(v.decompile.out);
  return stato_finale(platform, ferrovello::esegui_decompile(v.decompile, platform));
}

void opzioni_lsp(CLI::App* l, Valori&) { l->footer(kEditor + dove_il_documento("authoring")); }

int lancia_lsp(Valori&) {
  ToolPlatform platform(".");
  return ferrovello::esegui_lsp(platform);
}

// One row per subcommand, in the order the help lists them: its name, its
// line in the help, the options it takes, the checks that span several of
// them (made after the parse; null for none), and the run.
struct Sottocomando {
  const char* nome;
  const char* descrizione;
  void (*opzioni)(CLI::App* comando, Valori& v);
  void (*vincoli)(const CLI::App& comando, const Valori& v);  // throws CLI::ValidationError
  int (*lancia)(Valori& v);                                    // the exit status
};

const Sottocomando kSottocomandi[] = {
    {"compile", "Compila lo script della linea e quello del treno nei file binari", opzioni_compile,
     vincoli_compile, lancia_compile},
    {"check", "Compila in memoria e riporta gli errori e gli avvisi, senza scrivere nulla", opzioni_check, nullptr,
     lancia_check},
    {"dump", "Decodifica un file del percorso (.dat), degli elementi (.sim) o della linea (_linea.dat)",
     opzioni_dump, nullptr, lancia_dump},
    {"diff", "Confronta due scenari compilati o due coppie di script, cella per cella ed elemento per elemento",
     opzioni_diff, nullptr, lancia_diff},
    {"plot", "Disegna la pianta del tracciato e il profilo in una pagina SVG", opzioni_plot, vincoli_plot,
     lancia_plot},
    {"view", "Scrive una pagina HTML per esplorare la pianta e il profilo in un browser", opzioni_view, vincoli_view,
     lancia_view},
    {"scripts", "Scrive gli script della linea e del treno dello scenario incorporato", opzioni_scripts,
     vincoli_scripts, lancia_scripts},
    {"package", "Controlla lo scenario e scrive un programma che lo installa", opzioni_package, nullptr,
     lancia_package},
    {"format", "Impagina gli script: le righe di una parola chiave in colonna, senza cambiare i file compilati",
     opzioni_format, nullptr, lancia_format},
    {"decompile", "Ricava dai file compilati gli script della linea e del treno che li ridanno byte per byte",
     opzioni_decompile, vincoli_decompile, lancia_decompile},
    {"lsp", "Server del protocollo dei linguaggi (LSP) per gli script, sullo standard input e output", opzioni_lsp,
     nullptr, lancia_lsp},
};
constexpr size_t kNumeroSottocomandi = sizeof(kSottocomandi) / sizeof(kSottocomandi[0]);

// Every scenario is made to be installed on Windows: names whose files
// would coincide there, or be a device's, are refused on every system.
void vincoli_nomi(const Valori& v) {
  for (const ferrovello::CompileOptions* nomi :
       {&v.compile, &v.check, &v.plot.scripts, &v.view.scripts, &v.package.scripts, &v.scripts_names}) {
    if (const std::string conflitto = ferrovello::nomi_in_conflitto(nomi->name, nomi->train_number);
        !conflitto.empty()) {
      throw CLI::ValidationError("--name e --train-number", conflitto);
    }
  }
}

// A scenario's names that the command line leaves out come from its
// scripts' file names (NOME_linea.txt, NOME_TRENO-.txt), for the commands
// that show, compare or package it; `compile` and `check` keep the defaults.
void nomi_mancanti_dai_file(CLI::App& app, Valori& v) {
  const auto completa = [&](const char* comando, ferrovello::CompileOptions& o) {
    const CLI::App* c = app.get_subcommand(comando);
    if (!c->parsed()) return;
    ferrovello::completa_nomi(o.line, o.train, c->count("--name") == 0, c->count("--train-number") == 0, o.name,
                              o.train_number);
  };
  completa("view", v.view.scripts);
  completa("plot", v.plot.scripts);
  completa("package", v.package.scripts);
  const CLI::App* d = app.get_subcommand("diff");
  v.diff.name_from_files = d->count("--name") == 0;
  v.diff.train_number_from_files = d->count("--train-number") == 0;
}

int esegui(int argc, char** argv);

}  // namespace

// Memory the system refuses ends the tool with a message and status 1; the
// platforms, gone on the way out, have taken their lock and files away.
int main(int argc, char** argv) {
  try {
    return esegui(argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  ToolPlatform console(".");
  console.show_message("Memoria insufficiente: il comando si ferma");
  return 1;
}

namespace {

int esegui(int argc, char** argv) {
#ifdef _WIN32
  std::vector<std::string> args = argomenti_utf8();
  std::vector<char*> puntatori;
  for (std::string& a : args) puntatori.push_back(a.data());
  puntatori.push_back(nullptr);
  if (!args.empty()) {
    argc = static_cast<int>(args.size());
    argv = puntatori.data();
  }
#endif
  ToolPlatform console(".");  // the parser's help and errors
  CLI::App app{"scenario-tool: compila, controlla, decodifica, disegna e mostra gli scenari di guida ferroviaria",
               "scenario-tool"};
  ferrovello::in_italiano(app, "scenario-tool " FERROVELLO_VERSION);
  app.require_subcommand(1);

  Valori valori;
  CLI::App* comandi[kNumeroSottocomandi];
  for (size_t i = 0; i < kNumeroSottocomandi; ++i) {
    comandi[i] = ferrovello::sottocomando(app, kSottocomandi[i].nome, kSottocomandi[i].descrizione);
    kSottocomandi[i].opzioni(comandi[i], valori);
  }

  // The build writes the manual pages and the completion from the options
  // defined above.
  if (argc == 3 && std::string(argv[1]) == ferrovello::kModoDocumentazione) {
    ToolPlatform platform(".");
    app.get_subcommand("check")->footer(std::string(kFormato) + kFormatoNelManuale);
    app.get_subcommand("lsp")->footer(std::string(kEditor) + kGuidaNelManuale);
    return ferrovello::scrivi_documentazione(app, FERROVELLO_VERSION, argv[2], platform);
  }
  if (const std::string ignoto = ferrovello::primo_sconosciuto(app, argc, argv); !ignoto.empty()) {
    console.show_message(senza_a_capo(ferrovello::sottocomando_sconosciuto(app, ignoto)));
    return stato_finale(console, kStatoUso);
  }
  // A request for help is answered whatever else the line holds: the
  // command's help, as its options would be checked only after it.
  std::vector<const char*> solo_aiuto;
  if (ferrovello::chiede_aiuto(argc, argv)) {
    solo_aiuto.push_back(argv[0]);
    if (argc > 1 && argv[1][0] != '-') solo_aiuto.push_back(argv[1]);
    solo_aiuto.push_back("--help");
    argc = static_cast<int>(solo_aiuto.size());
    argv = const_cast<char**>(solo_aiuto.data());
  } else if (const std::string opzione = ferrovello::opzione_sconosciuta(app, argc, argv); !opzione.empty()) {
    console.show_message(senza_a_capo(opzione));
    return stato_finale(console, kStatoUso);
  }
  try {
    app.parse(argc, argv);
    for (size_t i = 0; i < kNumeroSottocomandi; ++i) {
      const Sottocomando& s = kSottocomandi[i];
      if (comandi[i]->parsed() && s.vincoli != nullptr) s.vincoli(*comandi[i], valori);
    }
    nomi_mancanti_dai_file(app, valori);
    vincoli_nomi(valori);
  } catch (const CLI::ParseError& e) {
    // Help and version on standard output, a usage error on standard error.
    std::ostringstream uscita;
    std::ostringstream errore;
    const int codice = app.exit(e, uscita, errore);
    ferrovello::stampa(console, uscita.str());
    if (!errore.str().empty()) console.show_message(senza_a_capo(errore.str()));
    return stato_finale(console, codice == 0 ? 0 : kStatoUso);
  }

  for (size_t i = 0; i < kNumeroSottocomandi; ++i) {
    if (comandi[i]->parsed()) return kSottocomandi[i].lancia(valori);
  }
  return stato_finale(console, kStatoUso);  // the parser asks for one subcommand
}

}  // namespace
