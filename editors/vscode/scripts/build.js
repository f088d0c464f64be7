// Bundles the extension and its client library into dist/extension.js,
// the one script the packaged extension runs.
"use strict";

const path = require("path");
const esbuild = require("esbuild");

const cartella = path.join(__dirname, "..");
esbuild
  .build({
    entryPoints: [path.join(cartella, "src", "extension.js")],
    outfile: path.join(cartella, "dist", "extension.js"),
    bundle: true,
    platform: "node",
    format: "cjs",
    target: "node18",
    external: ["vscode"],
    minify: true,
    sourcemap: false,
    legalComments: "inline",
    logLevel: "warning",
  })
  .catch(() => process.exit(1));
