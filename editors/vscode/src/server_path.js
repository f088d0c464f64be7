// Where the extension finds `scenario-tool`: the path the author set, when
// set; else the one the extension carries in its own bin/ (the packages for
// Linux x64 and Windows x64 hold it); else the first on the PATH.
"use strict";

const fs = require("fs");
const path = require("path");

function eseguibile(file) {
  try {
    const s = fs.statSync(file);
    if (!s.isFile()) return false;
    if (process.platform !== "win32") fs.accessSync(file, fs.constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

// opts: { cartellaEstensione, impostato, path, windows }. The path found,
// or "" when there is none; a set path that is no program is returned as it
// is, so that the error names it.
function trovaServer(opts) {
  const nome = opts.windows ? "scenario-tool.exe" : "scenario-tool";
  const impostato = (opts.impostato || "").trim();
  if (impostato) return impostato;
  const proprio = path.join(opts.cartellaEstensione, "bin", nome);
  if (eseguibile(proprio)) return proprio;
  const separatore = opts.windows ? ";" : ":";
  for (const cartella of (opts.path || "").split(separatore)) {
    if (!cartella) continue;
    const candidato = path.join(cartella, nome);
    if (eseguibile(candidato)) return candidato;
  }
  return "";
}

module.exports = { trovaServer };
