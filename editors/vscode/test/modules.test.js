// The extension's parts that need no editor, under Node's test runner: the
// tool's path, a script's partner, the live view's server.
"use strict";

const test = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { EventEmitter } = require("events");
const { trovaServer } = require("../src/server_path");
const { coppiaDi } = require("../src/pairs");
const { VisteDalVivo } = require("../src/live_view");

function cartella(files) {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), "scenario-script-"));
  for (const [nome, testo] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(d, nome)), { recursive: true });
    fs.writeFileSync(path.join(d, nome), testo, { mode: 0o755 });
  }
  return d;
}

test("the tool: the setting, else the package's bin/, else the PATH", () => {
  const d = cartella({ "ext/bin/scenario-tool": "", "path1/other": "", "path2/scenario-tool": "" });
  const base = {
    cartellaEstensione: path.join(d, "ext"),
    path: [path.join(d, "path1"), path.join(d, "path2")].join(":"),
  };
  assert.strictEqual(trovaServer({ ...base, impostato: " /opt/st " }), "/opt/st");
  assert.strictEqual(trovaServer({ ...base, impostato: "" }), path.join(d, "ext", "bin", "scenario-tool"));
  assert.strictEqual(trovaServer({ ...base, cartellaEstensione: d }), path.join(d, "path2", "scenario-tool"));
  assert.strictEqual(trovaServer({ ...base, cartellaEstensione: d, path: path.join(d, "path1") }), "");
  // A file that is no program is passed over.
  fs.chmodSync(path.join(d, "path2", "scenario-tool"), 0o644);
  assert.strictEqual(trovaServer({ ...base, cartellaEstensione: d }), "");
  // Windows: its program's name and its separator.
  const w = cartella({ "a/scenario-tool.exe": "" });
  assert.strictEqual(trovaServer({ cartellaEstensione: d, path: `x;${path.join(w, "a")}`, windows: true }),
    path.join(w, "a", "scenario-tool.exe"));
});

test("a script's partner, as the language server pairs them", () => {
  const d = cartella({
    "Valle_linea.txt": "",
    "Valle_10234-.txt": "",
    "Valle_b_7-.txt": "",
    "Monte_x_linea.txt": "",
    "Monte_x_5-.txt": "",
    "linea della valle.txt": "",
    "treno 10234.txt": "",
    ".coppie-script":
      "# LINEA | TRENO\r\nlinea della valle.txt | treno 10234.txt\r\n../fuori.txt | Valle_10234-.txt\r\n",
  });
  const p = (n) => path.join(d, n);
  const cases = [
    // the installer's names: the first train script of the folder
    ["Valle_linea.txt", false, p("Valle_linea.txt"), p("Valle_10234-.txt")],
    ["Valle_10234-.txt", true, p("Valle_linea.txt"), p("Valle_10234-.txt")],
    // NOME cut at the last "_" that gives a line script
    ["Valle_b_7-.txt", true, p("Valle_linea.txt"), p("Valle_b_7-.txt")],
    ["Monte_x_5-.txt", true, p("Monte_x_linea.txt"), p("Monte_x_5-.txt")],
    // the pair file, whose line naming a file outside the folder says nothing
    ["treno 10234.txt", true, p("linea della valle.txt"), p("treno 10234.txt")],
    ["linea della valle.txt", false, p("linea della valle.txt"), p("treno 10234.txt")],
    // no partner: the language says which script it is
    ["altro.txt", true, null, p("altro.txt")],
    ["altro.txt", false, p("altro.txt"), null],
  ];
  for (const [nome, treno, linea, atteso] of cases) {
    assert.deepStrictEqual(coppiaDi(p(nome), treno), { linea, treno: atteso }, nome);
  }
  const solo = cartella({ "Solo_linea.txt": "", "Solo_9-.txt.bak": "" });
  assert.deepStrictEqual(coppiaDi(path.join(solo, "Solo_linea.txt"), false),
    { linea: path.join(solo, "Solo_linea.txt"), treno: null });
});

// A stand-in for `view --serve`: it prints what it is told to, or ends.
function finto(righe, fine) {
  const avviati = [];
  const avvia = (programma, args) => {
    const p = new EventEmitter();
    p.stdout = new EventEmitter();
    p.stderr = new EventEmitter();
    p.kill = () => { p.ucciso = true; };
    p.args = args;
    avviati.push(p);
    setImmediate(() => {
      for (const r of righe) p.stdout.emit("data", Buffer.from(r));
      if (fine) {
        p.stderr.emit("data", Buffer.from(fine));
        p.emit("exit", 1);
      }
    });
    return p;
  };
  return { avvia, avviati };
}

test("the live view: one server per pair, its address as it prints it", async () => {
  const f = finto(["Pagina servita su http://127.0.0", ".1:4711/\n"]);
  const viste = new VisteDalVivo(f.avvia);
  const coppia = { linea: "/s/A_linea.txt", treno: "/s/A_1-.txt" };
  assert.strictEqual(await viste.apri("st", coppia), "http://127.0.0.1:4711/");
  assert.strictEqual(await viste.apri("st", coppia), "http://127.0.0.1:4711/");
  assert.strictEqual(f.avviati.length, 1);
  assert.deepStrictEqual(f.avviati[0].args, ["view", "--serve", "--line", "/s/A_linea.txt", "--train", "/s/A_1-.txt"]);
  viste.chiudiTutte();
  assert.ok(f.avviati[0].ucciso);
});

test("the live view: a server that ends says why", async () => {
  const f = finto([], "Impossibile leggere lo script\n");
  const viste = new VisteDalVivo(f.avvia);
  await assert.rejects(viste.apri("st", { linea: "a", treno: "b" }), /Impossibile leggere lo script/);
  // The next request starts it again.
  await assert.rejects(viste.apri("st", { linea: "a", treno: "b" }), /Impossibile/);
  assert.strictEqual(f.avviati.length, 2);
});
