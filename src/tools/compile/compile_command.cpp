#include "tools/compile/compile_command.h"

#include "platform/memory_platform.h"
#include "tools/text/cp1252.h"
#include "tools/text/standard_output.h"

namespace ferrovello {

// The scripts are read before the output folder is made: a script that
// cannot be read leaves nothing behind.
int esegui_compile(const CompileOptions& o, Platform& base) {
  ScriptPreparati p;
  if (!prepara_script(o, base, p) || !crea_cartella(base, base.program_folder())) return 1;
  return compila_preparati(o, base, false, p, [](Form1&) { return 0; });
}

namespace {

// The driver's documents the installer writes, by the file name it gives
// each and the member that writes it.
struct DocumentoGuida {
  const char* suffisso;
  void (Form1::*scrivi)();
};
constexpr DocumentoGuida kDocumentiGuida[] = {
    {"_scheda_treno.txt", &Form1::dati_scheda},
    {"_rallentamenti.txt", &Form1::dati_rallentamenti},
    {"_note.txt", &Form1::dati_note},
};

// The bytes of each document as the installer writes them (Windows-1252,
// CR LF), made on a platform in memory, then in UTF-8 for an editor: the
// same bytes again once `package` has read them back.
std::string documento_utf8(const DocumentoGuida& d) {
  MemoryPlatform memoria;
  Form1 form(memoria);
  (form.*d.scrivi)();
  return memoria.files.empty() ? std::string() : utf8_da_cp1252(memoria.files.begin()->second);
}

}  // namespace

int esegui_scripts(const std::string& name, const std::string& train_number, bool force, bool documents,
                   Platform& base) {
  if (!crea_cartella(base, base.program_folder())) return 1;
  Form1 form(base);
  form.scenario_name = name;
  form.train_number = train_number;
  std::vector<std::string> file = {form.nome_file(form.nome_script_linea()), form.nome_file(form.nome_script_treno())};
  if (documents) {
    for (const DocumentoGuida& d : kDocumentiGuida) file.push_back(form.nome_file(form.nome_treno() + d.suffisso));
  }
  // The author's files, perhaps edited, are not written over unasked.
  bool presenti = false;
  for (const std::string& f : file) {
    if (force || !base.exists(f)) continue;
    base.show_message("Il file \"" + f + "\" esiste già: non viene sovrascritto (usa --force per sovrascriverlo)");
    presenti = true;
  }
  if (presenti) return 1;
  form.dati_linea();
  form.dati_treno();
  stampa(base, file[0] + "\n" + file[1] + "\n");
  for (size_t i = 2; i < file.size(); ++i) {
    if (!scrivi_nella_cartella(base, file[i], documento_utf8(kDocumentiGuida[i - 2]))) return 1;
  }
  return 0;
}

}  // namespace ferrovello
