import { test } from "node:test";
import assert from "node:assert/strict";
import { makeDOM, bundle } from "./dom.mjs";

makeDOM();
const { markdownCodec, documentSchema } = await import(bundle);
const schema = documentSchema();
const codec = markdownCodec(schema);
const roundTrip = (md) => codec.serialize(codec.parse(md));

// The Markdown the program itself writes must come back byte for byte.
const exact = [
  ["paragraphs", "First line\n\nSecond paragraph"],
  ["checklist", "- [ ] Buy milk\n- [x] Call Ana\n- [ ] Send the draft"],
  ["nested checklist", "- [ ] Parent\n  - [ ] Child one\n  - [x] Child two"],
  ["note link", "See [Weekly sync](ostrel://note/8F0C2E4A-1B3D-4C5E-9F60-7A8B9C0D1E2F) for details"],
  ["meeting link", "From [Design review](ostrel://meeting/42)"],
  ["local image", "![](ostrel-image://3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b)"],
  ["remote image", "![](ostrel-remote://images/0b9f8c52-4b0e-4d3a-9e0f-2a1b3c4d5e6f/9c1d2e.png)"],
  ["pdf attachment", '[Board minutes.pdf](ostrel-media://5d6e7f80-1a2b-4c3d-8e9f-0a1b2c3d4e5f.pdf "ostrel:pdf")'],
  ["audio attachment", '[memo](ostrel-media://0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d.m4a "ostrel:audio")'],
  ["import source link", '[Original.docx](ostrel-import://source/abc "ostrel:source")'],
  ["headings", "# Title\n\n## Section\n\n### Sub"],
  ["bullets", "- one\n- two\n  - three"],
  ["ordered", "1. first\n2. second"],
  ["emphasis", "*it* **bold** ~~gone~~ `code`"],
  ["quote", "> quoted text"],
  ["fence", "```ts\nconst a = 1;\n```"],
  ["divider", "above\n\n---\n\nbelow"],
  ["table", "| a | b |\n| --- | --- |\n| 1 | 2 |"],
  ["web link", "[site](https://example.com/a?b=c)"],
  ["autolink", "<https://example.com>"],
  ["soft break", "line one\nline two"],
  ["loose list", "- one\n\n- two"],
  ["empty", ""],
];

test("the program's own Markdown round-trips exactly", () => {
  for (const [name, md] of exact) assert.equal(roundTrip(md), md, name);
});

// Lists written by other programs mix checklist items and bullets: each item keeps its own kind,
// and the list comes back as it was written (no item's box turns into bracket text).
test("a mixed list keeps each item's box or bullet and round-trips", () => {
  const kinds = (md) => { const out = []; codec.parse(md).forEach((n) => out.push(n.type.name)); return out; };
  const cases = [
    ["- [x] book the train\n- hotel", ["taskList", "bulletList"]],
    ["- hotel\n- [x] book the train\n- [ ] pack\n- taxi", ["bulletList", "taskList", "bulletList"]],
    ["- [ ] loose\n\n- plain", ["taskList", "bulletList"]],
    ["- parent\n  - [x] done\n  - plain child\n- [ ] last", ["bulletList", "taskList"]],
  ];
  for (const [md, expected] of cases) {
    assert.deepEqual(kinds(md), expected, md);
    assert.equal(roundTrip(md), md, md);
    assert.ok(!roundTrip(md).includes("\\["), md);
  }
  const doc = codec.parse("- [x] book the train\n- hotel");
  assert.equal(doc.firstChild.firstChild.attrs.checked, true);
  assert.equal(doc.firstChild.textContent, "book the train");
});

test("checklist items parse with their state and text", () => {
  const doc = codec.parse("- [x] Done thing\n- [ ] Open thing");
  assert.equal(doc.firstChild.type.name, "taskList");
  assert.deepEqual(doc.firstChild.content.content.map((n) => [n.attrs.checked, n.textContent]), [[true, "Done thing"], [false, "Open thing"]]);
});

test("text that looks like Markdown is escaped on the way out", () => {
  const doc = schema.node("doc", null, [schema.node("paragraph", null, [schema.text("*not emphasis* # [x]")])]);
  const md = codec.serialize(doc);
  assert.equal(codec.parse(md).textContent, "*not emphasis* # [x]");
});

// Brackets are escaped only where a reader would take them for syntax, so that other programs
// (and a search on the service) read "[1]" as written; every text still reads back as itself.
test("brackets are escaped only where they would be read as Markdown", () => {
  const p = (...inline) => schema.node("paragraph", null, inline);
  const t = (text, marks) => schema.text(text, marks);
  const link = schema.marks.link.create({ href: "https://example.com/x" });
  const bullet = (para) => schema.node("bulletList", null, [schema.node("listItem", null, [para])]);
  const cases = [
    ["plain brackets", p(t("see [1] and [draft] or a]b")), "see [1] and [draft] or a]b"],
    ["wiki-like text", p(t("[[Pesto pasta]]")), "[[Pesto pasta]]"],
    ["an inline link's shape", p(t("[a](b) and [c] (d)")), "\\[a](b) and [c] (d)"],
    ["an image's shape", p(t("![x](y)")), "!\\[x](y)"],
    ["across marks", p(t("[a "), t("bold", [schema.marks.bold.create()]), t("](x)")), "\\[a **bold**](x)"],
    ["a reference definition's shape", p(t("[a]: https://example.com")), "\\[a]: https://example.com"],
    ["a box's shape in a bullet", bullet(p(t("[ ] not a box"))), "- \\[ ] not a box"],
    ["a box's shape later in the item", bullet(p(t("buy [x] milk"))), "- buy [x] milk"],
    ["brackets in a link's text", p(t("a]b[c", [link])), "[a\\]b\\[c](https://example.com/x)"],
  ];
  for (const [name, node, expected] of cases) {
    const doc = schema.node("doc", null, [node]);
    const md = codec.serialize(doc);
    assert.equal(md, expected, name);
    assert.ok(codec.parse(md).eq(doc), `${name}: ${md} reads back as another document`);
  }
});
