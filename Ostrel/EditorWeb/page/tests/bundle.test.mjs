import { test } from "node:test";
import assert from "node:assert/strict";
import { build } from "esbuild";
import { pageOptions } from "../options.mjs";

// Every editor page parses the whole script: a package bundled twice (a nested older copy) is
// paid for in each page.
test("the page bundles one copy of each package", async () => {
  const result = await build({ ...pageOptions, write: false, metafile: true, logLevel: "silent" });
  const [output] = Object.values(result.metafile.outputs);
  const copies = new Map();
  for (const input of Object.keys(output.inputs)) {
    const parts = input.split("node_modules/").slice(1);
    if (parts.length == 0) continue;
    const last = parts[parts.length - 1].split("/");
    const name = last[0].startsWith("@") ? `${last[0]}/${last[1]}` : last[0];
    const root = input.slice(0, input.lastIndexOf("node_modules/"));
    copies.set(name, (copies.get(name) ?? new Set()).add(root));
  }
  assert.ok(copies.has("markdown-it"), "the Markdown parser is in the page");
  const twice = [...copies].filter(([, roots]) => roots.size > 1).map(([name, roots]) => `${name}: ${[...roots].join(", ")}`);
  assert.deepEqual(twice, []);
});
