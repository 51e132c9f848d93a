// Bundles the editor page into one script and writes the page's files to the folder given as the
// first argument (the build puts them into the program's resources). Runs offline: everything
// comes from node_modules, installed from package-lock.json by `npm ci`.
import { build } from "esbuild";
import { copyFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { common, here, pageOptions } from "./options.mjs";

const out = process.argv[2] ?? join(here, "dist");
mkdirSync(out, { recursive: true });

// The page itself, loaded by the program.
await build({ ...pageOptions, outfile: join(out, "editor.js") });
// The same modules for the page's tests under Node (with a DOM shim).
await build({ ...common, entryPoints: ["src/testing.ts"], outfile: join(out, "editor-testing.mjs"), format: "esm", platform: "node" });
for (const file of ["editor.html", "editor.css"]) copyFileSync(join(here, "src", file), join(out, file));
