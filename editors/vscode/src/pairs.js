// The partner of a script, as the language server pairs them: a line of the
// folder's .coppie-script ("LINEA | TRENO"), else the installer's names,
// NOME_linea.txt beside NOME_TRENO-.txt.
"use strict";

const fs = require("fs");
const path = require("path");

const SUFFISSO_LINEA = "_linea.txt";
const SUFFISSO_TRENO = "-.txt";
const FILE_COPPIE = ".coppie-script";
const MASSIMO_FILE_COPPIE = 64 * 1024;

// A name the pair file may give: a file of its own folder.
function nomeNellaCartella(n) {
  return n !== "" && n !== "." && n !== ".." && !/[/\\:\0]/.test(n);
}

function esiste(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

function dalFileCoppie(cartella, nome) {
  const file = path.join(cartella, FILE_COPPIE);
  let testo;
  try {
    if (fs.statSync(file).size > MASSIMO_FILE_COPPIE) return null;
    testo = fs.readFileSync(file, "latin1");
  } catch {
    return null;
  }
  for (const grezza of testo.split("\n")) {
    const riga = grezza.trim();
    const barra = riga.indexOf("|");
    if (riga === "" || riga.startsWith("#") || barra < 0) continue;
    const linea = riga.slice(0, barra).trim();
    const treno = riga.slice(barra + 1).trim();
    if (!nomeNellaCartella(linea) || !nomeNellaCartella(treno)) continue;
    if (linea === nome || treno === nome) {
      return { linea: path.join(cartella, linea), treno: path.join(cartella, treno) };
    }
  }
  return null;
}

// { linea, treno }: the two files' paths, the one not found null.
// `comeTreno` says which the script is when its name does not.
function coppiaDi(file, comeTreno) {
  const cartella = path.dirname(file);
  const nome = path.basename(file);
  const dalFile = dalFileCoppie(cartella, nome);
  if (dalFile) return dalFile;
  if (nome.endsWith(SUFFISSO_LINEA) && nome.length > SUFFISSO_LINEA.length) {
    const prefisso = nome.slice(0, -SUFFISSO_LINEA.length) + "_";
    let nomi = [];
    try {
      nomi = fs.readdirSync(cartella).sort();
    } catch {
      // an unreadable folder gives no partner
    }
    const treno = nomi.find(
      (n) => n.startsWith(prefisso) && n.endsWith(SUFFISSO_TRENO) && n.length > prefisso.length + SUFFISSO_TRENO.length,
    );
    return { linea: file, treno: treno ? path.join(cartella, treno) : null };
  }
  if (nome.endsWith(SUFFISSO_TRENO)) {
    // NOME_TRENO-.txt: NOME ends at one of the "_", the last that gives a line script.
    const corpo = nome.slice(0, -SUFFISSO_TRENO.length);
    for (let u = corpo.lastIndexOf("_"); u > 0; u = corpo.lastIndexOf("_", u - 1)) {
      if (u === corpo.length - 1) continue;
      const linea = path.join(cartella, corpo.slice(0, u) + SUFFISSO_LINEA);
      if (esiste(linea)) return { linea, treno: file };
    }
    return { linea: null, treno: file };
  }
  return comeTreno ? { linea: null, treno: file } : { linea: file, treno: null };
}

module.exports = { coppiaDi };
