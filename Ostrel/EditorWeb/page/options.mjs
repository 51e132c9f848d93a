// The bundler's options for the page, shared by the build and the page's tests.
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";

export const here = dirname(fileURLToPath(import.meta.url));

// The markdown package nests an older copy of the Markdown parser (with its own entity tables) that
// only its unused default parser needs: one copy is parsed and compiled by every editor page.
export const common = {
  bundle: true, target: "es2020", legalComments: "none", logLevel: "warning", absWorkingDir: here,
  alias: { "markdown-it": "./node_modules/markdown-it" },
};

export const pageOptions = { ...common, entryPoints: ["src/main.ts"], format: "iife", minify: true };
