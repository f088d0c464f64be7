// The live views: one `scenario-tool view --serve` for each pair, started
// when its view is first asked for and ended with the extension; a pair
// asked for again gets the address of the server already running.
"use strict";

const { spawn } = require("child_process");

const INDIRIZZO = /http:\/\/127\.0\.0\.1:\d+\//;
const ATTESA_MS = 15000;

class VisteDalVivo {
  constructor(avvia = spawn) {
    this.avvia = avvia;
    this.server = new Map(); // "linea\0treno" → { processo, indirizzo }
  }

  // The address of the pair's page, once its server says it.
  apri(programma, coppia) {
    const chiave = `${coppia.linea}\0${coppia.treno}`;
    const attivo = this.server.get(chiave);
    if (attivo) return attivo.indirizzo;
    const processo = this.avvia(programma, ["view", "--serve", "--line", coppia.linea, "--train", coppia.treno], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    const indirizzo = new Promise((risolvi, rifiuta) => {
      let uscita = "";
      let errori = "";
      const timer = setTimeout(() => {
        processo.kill();
        rifiuta(new Error("il server non ha detto il suo indirizzo in tempo"));
      }, ATTESA_MS);
      processo.stdout.on("data", (d) => {
        uscita += d.toString("utf8");
        const m = INDIRIZZO.exec(uscita);
        if (m) {
          clearTimeout(timer);
          risolvi(m[0]);
        }
      });
      processo.stderr.on("data", (d) => {
        errori += d.toString("utf8");
      });
      processo.on("error", (e) => {
        clearTimeout(timer);
        this.server.delete(chiave);
        rifiuta(e);
      });
      processo.on("exit", (codice) => {
        clearTimeout(timer);
        this.server.delete(chiave);
        rifiuta(new Error(errori.trim() || `scenario-tool è terminato con lo stato ${codice}`));
      });
    });
    this.server.set(chiave, { processo, indirizzo });
    return indirizzo;
  }

  chiudiTutte() {
    for (const { processo } of this.server.values()) processo.kill();
    this.server.clear();
  }
}

module.exports = { VisteDalVivo };
