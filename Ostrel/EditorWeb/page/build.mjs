// Bundles the editor page into one script and writes the page's files to the folder given as the
// first argument (the build puts them into the program's resources). Runs offline: everything
// comes from node_modules, installed from package-lock.json by `npm ci`.
import { build } from "esbuild";
import { copyFileSync, mkdirSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2] ?? join(here, "dist");
mkdirSync(out, { recursive: true });

const common = { bundle: true, target: "es2020", legalComments: "none", logLevel: "warning", absWorkingDir: here };
// The page itself, loaded by the program.
await build({ ...common, entryPoints: ["src/main.ts"], outfile: join(out, "editor.js"), format: "iife", minify: true });
// The same modules for the page's tests under Node (with a DOM shim).
await build({ ...common, entryPoints: ["src/testing.ts"], outfile: join(out, "editor-testing.mjs"), format: "esm", platform: "node" });
for (const file of ["editor.html", "editor.css"]) copyFileSync(join(here, "src", file), join(out, file));
