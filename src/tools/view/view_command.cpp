/*
 * Runs the view command. It fills a DatiVista either from the compiled route, item and optional
 * line files or from the two scripts, and writes it as one HTML page to a file or to standard
 * output. On the compiled-file path, a failure to read or decode a file ends with status 1 before
 * any page is written.
 */
#include "tools/view/view_command.h"

#include "output/encoding.h"
#include "tools/text/cp1252.h"
#include "tools/compiled/file_decoders.h"
#include "tools/page/view_data.h"
#include "tools/page/view_page.h"
#include "tools/text/standard_output.h"

namespace ferrovello {

namespace {

int scrivi_pagina(const ViewOptions& o, const DatiVista& d, Platform& base) {
  const std::string pagina = pagina_vista(d.nome + " · treno " + d.treno, json_vista(d));
  return scrivi_uscita(base, o.out, pagina) ? 0 : 1;
}

int da_file(const ViewOptions& o, Platform& base) {
  DatiVista d;
  DatiGrafico& g = d.grafico;
  std::string bytes;
  std::string perche;
  if (!leggi_file(base, o.dat, bytes, kMassimoPercorso, nome_del_tipo(TipoFile::percorso))) return 1;
  // Each file is read and decoded only if the one before it decoded, so perche holds the first
  // fault.
  bool ok = decodifica_percorso(bytes, g.celle, perche);
  if (ok) {
    if (!leggi_file(base, o.sim, bytes, kMassimoElementi, nome_del_tipo(TipoFile::elementi))) return 1;
    ok = decodifica_elementi(bytes, g.elementi, perche);
    g.con_elementi = ok;
  }
  if (ok && !o.line_file.empty()) {
    if (!leggi_file(base, o.line_file, bytes, kMassimoLinea, nome_del_tipo(TipoFile::linea))) return 1;
    ok = decodifica_linea(bytes, g.linea, perche);
  }
  if (!ok) {
    base.show_message("Un file non ha la forma attesa: " + perche);
    return 1;
  }
  // The name and train number are taken from items 85 and 86, held as Windows-1252, and converted
  // to UTF-8 for the page.
  d.nome = utf8_da_cp1252(g.elementi[85].text);
  d.treno = utf8_da_cp1252(g.elementi[86].text);
  return scrivi_pagina(o, d, base);
}

}  // namespace

int esegui_view(const ViewOptions& o, Platform& base) {
  // With no line script named, the compiled files are read instead.
  if (o.scripts.line.empty()) return da_file(o, base);
  // The page is written after a fault too; the status is then 1.
  DatiVista d;
  int esito = 0;
  // A false here means there is nothing to show; a fault in the scripts comes back in esito with
  // the data still filled, so the page is written and esito outranks the write's status.
  if (!dati_da_script(o.scripts, base, d, esito)) return 1;
  const int stato = scrivi_pagina(o, d, base);
  return esito != 0 ? esito : stato;
}

}  // namespace ferrovello
