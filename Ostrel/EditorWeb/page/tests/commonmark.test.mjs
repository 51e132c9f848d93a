// Load-then-save fidelity over a suite we did not write: every example of the CommonMark spec is
// parsed into the editor's document and written back; it counts when the reference renderer
// gives the same HTML for both texts. The floor only ever rises.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { makeDOM, bundle } from "./dom.mjs";

const floor = Number(process.env.COMMONMARK_FLOOR ?? 0);
makeDOM();
const require = createRequire(import.meta.url);
const spec = require("commonmark-spec");
const commonmark = require("commonmark");
const { markdownCodec, documentSchema } = await import(bundle);

const reader = new commonmark.Parser();
const writer = new commonmark.HtmlRenderer();
const html = (md) => writer.render(reader.parse(md));

test("CommonMark examples survive load-then-save", () => {
  const codec = markdownCodec(documentSchema());
  let same = 0;
  const failedSections = {};
  for (const example of spec.tests) {
    let saved;
    try {
      saved = codec.serialize(codec.parse(example.markdown));
    } catch {
      saved = null;
    }
    if (saved != null && html(saved) == html(example.markdown)) same += 1;
    else failedSections[example.section] = (failedSections[example.section] ?? 0) + 1;
  }
  console.log(`commonmark round-trip: ${same}/${spec.tests.length}`);
  if (process.env.COMMONMARK_DETAIL) console.log(failedSections);
  assert.ok(same >= floor, `round-trip fell to ${same}, below the floor of ${floor}`);
});
