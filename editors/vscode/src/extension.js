// The scripts' extension: the client of `scenario-tool lsp` for the line
// script and the train script, and the command that opens the live view
// (`scenario-tool view --serve`) of the pair being edited. Colours come from
// the grammars in syntaxes/, which the language table writes.
"use strict";

const vscode = require("vscode");
const { LanguageClient } = require("vscode-languageclient/node");
const { trovaServer } = require("./server_path");
const { coppiaDi } = require("./pairs");
const { VisteDalVivo } = require("./live_view");

const LINGUE = ["scenario-linea", "scenario-treno"];
const SEZIONE = "scenarioScript";

let client = null;
let viste = null;

// The server's settings as `scenario-tool lsp` reads them, in its
// initialization options and in workspace/didChangeConfiguration.
function impostazioniServer() {
  const c = vscode.workspace.getConfiguration(SEZIONE);
  return {
    ritardo: c.get("ritardo", 250),
    suggerimenti: {
      nomi: c.get("suggerimenti.nomi", true),
      progressive: c.get("suggerimenti.progressive", true),
    },
  };
}

function percorsoServer(context) {
  return trovaServer({
    cartellaEstensione: context.extensionPath,
    impostato: vscode.workspace.getConfiguration(SEZIONE).get("percorsoServer", ""),
    path: process.env.PATH || "",
    windows: process.platform === "win32",
  });
}

async function avviaClient(context) {
  const programma = percorsoServer(context);
  if (!programma) {
    vscode.window.showErrorMessage(
      "scenario-tool non trovato: né accanto all'estensione, né nel PATH. " +
        "Indicane il percorso nell'impostazione \"scenarioScript.percorsoServer\".",
    );
    return;
  }
  // Standard input and output, with no option added: the server takes none.
  const server = { command: programma, args: ["lsp"] };
  client = new LanguageClient(
    "scenarioScript",
    "Script degli scenari",
    { run: server, debug: server },
    {
      documentSelector: LINGUE.map((language) => ({ scheme: "file", language })),
      initializationOptions: impostazioniServer(),
    },
  );
  try {
    await client.start();
  } catch (e) {
    vscode.window.showErrorMessage(`Il server degli script (${programma}) non si è avviato: ${e.message}`);
  }
}

async function fermaClient() {
  if (client === null) return;
  const c = client;
  client = null;
  await c.stop();
}

async function activate(context) {
  viste = new VisteDalVivo();
  context.subscriptions.push(
    { dispose: () => viste.chiudiTutte() },
    vscode.commands.registerCommand(`${SEZIONE}.apriVista`, () => apriVista(context)),
    vscode.commands.registerCommand(`${SEZIONE}.riavviaServer`, async () => {
      await fermaClient();
      await avviaClient(context);
    }),
    vscode.workspace.onDidChangeConfiguration(async (e) => {
      if (e.affectsConfiguration(`${SEZIONE}.percorsoServer`)) {
        await fermaClient();
        await avviaClient(context);
      } else if (e.affectsConfiguration(SEZIONE) && client !== null) {
        // The server takes its keys at the top of the settings.
        await client.sendNotification("workspace/didChangeConfiguration", { settings: impostazioniServer() });
      }
    }),
  );
  await avviaClient(context);
}

async function apriVista(context) {
  const editor = vscode.window.activeTextEditor;
  if (!editor || !LINGUE.includes(editor.document.languageId) || editor.document.uri.scheme !== "file") {
    vscode.window.showWarningMessage("Apri prima lo script della linea o lo script del treno.");
    return;
  }
  const coppia = coppiaDi(editor.document.uri.fsPath, editor.document.languageId === "scenario-treno");
  if (!coppia.linea || !coppia.treno) {
    vscode.window.showWarningMessage(
      "Questo script non ha uno script compagno (NOME_linea.txt accanto a NOME_TRENO-.txt, " +
        "o una riga \"LINEA | TRENO\" in .coppie-script): la vista ha bisogno di tutti e due.",
    );
    return;
  }
  const programma = percorsoServer(context);
  if (!programma) {
    vscode.window.showErrorMessage("scenario-tool non trovato: la vista dal vivo non si può aprire.");
    return;
  }
  let indirizzo;
  try {
    indirizzo = await viste.apri(programma, coppia);
  } catch (e) {
    vscode.window.showErrorMessage(`La vista dal vivo non si è aperta: ${e.message}`);
    return;
  }
  const uri = vscode.Uri.parse(indirizzo);
  if (vscode.workspace.getConfiguration(SEZIONE).get("vistaNelBrowser", false)) {
    await vscode.env.openExternal(uri);
    return;
  }
  try {
    await vscode.commands.executeCommand("simpleBrowser.show", indirizzo);
  } catch {
    await vscode.env.openExternal(uri);
  }
}

async function deactivate() {
  if (viste !== null) viste.chiudiTutte();
  await fermaClient();
}

module.exports = { activate, deactivate };
