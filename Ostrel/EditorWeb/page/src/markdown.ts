// Markdown in and out of the editor's document. The parser is markdown-it (CommonMark plus GFM
// tables and strikethrough) with checklists recognised on top; the serializer writes the style the
// program itself writes: "-" bullets, "- [ ] " checklists, "*" emphasis, "**" strong, "~~" strike.
import MarkdownIt from "markdown-it";
import type Token from "markdown-it/lib/token.mjs";
import { MarkdownParser, MarkdownSerializer, MarkdownSerializerState } from "prosemirror-markdown";
import type { Node as PMNode, Schema } from "@tiptap/pm/model";

function listIsTight(tokens: readonly Token[], i: number): boolean {
  while (++i < tokens.length) {
    const type = tokens[i].type;
    if (type != "list_item_open" && type != "task_item_open") return tokens[i].hidden;
  }
  return false;
}

const taskMarker = /^\[([ xX])\](?: |$)/;

// Turns "- [ ] text" items into task items. A list whose items are partly checklist items is
// split into runs of one kind each, so that every item keeps its box or its bullet; the serializer
// writes such adjacent runs back as the one list they came from.
function checklists(md: MarkdownIt) {
  md.core.ruler.after("inline", "ostrel_checklists", (state) => {
    const tokens = state.tokens;
    for (let i = 0; i < tokens.length; i++) {
      if (tokens[i].type != "bullet_list_open") continue;
      const level = tokens[i].level;
      const items: number[] = [];
      let end = i + 1;
      for (; end < tokens.length; end++) {
        const t = tokens[end];
        if (t.type == "bullet_list_close" && t.level == level) break;
        if (t.type == "list_item_open" && t.level == level + 1) items.push(end);
      }
      if (items.length == 0) continue;
      const inlines = items.map((at) => {
        const para = tokens[at + 1];
        const inline = tokens[at + 2];
        return para && para.type == "paragraph_open" && inline && inline.type == "inline" && taskMarker.test(inline.content)
          ? inline : null;
      });
      const isTask = inlines.map((x) => x != null);
      if (!isTask.some((x) => x)) continue;
      items.forEach((at, n) => {
        const inline = inlines[n];
        if (!inline) return;
        const checked = taskMarker.exec(inline.content)![1] != " ";
        tokens[at].type = "task_item_open";
        tokens[at].attrSet("checked", checked ? "true" : "false");
        inline.content = inline.content.replace(taskMarker, "");
        const first = inline.children && inline.children[0];
        if (first && first.type == "text") first.content = first.content.replace(taskMarker, "");
        if (first && first.type == "text" && first.content == "") inline.children!.shift();
        for (let k = at + 1; k < tokens.length; k++) {
          if (tokens[k].type == "list_item_close" && tokens[k].level == tokens[at].level) {
            tokens[k].type = "task_item_close";
            break;
          }
        }
      });
      const kind = (task: boolean) => (task ? "task_list" : "bullet_list");
      tokens[i].type = kind(isTask[0]) + "_open";
      tokens[end].type = kind(isTask[isTask.length - 1]) + "_close";
      // From the last item back, so that the earlier positions stay where they are.
      for (let n = items.length - 1; n > 0; n--) {
        if (isTask[n] == isTask[n - 1]) continue;
        const close = new state.Token(kind(isTask[n - 1]) + "_close", tokens[i].tag, -1);
        const open = new state.Token(kind(isTask[n]) + "_open", tokens[i].tag, 1);
        for (const t of [close, open]) {
          t.level = level;
          t.block = true;
          t.markup = tokens[i].markup;
        }
        tokens.splice(items[n], 0, close, open);
      }
    }
  });
}

// A tight list right after a tight list of the other kind is the rest of one mixed list: one line
// break between them keeps it one list when it is read again.
function continueMixedList(state: MarkdownSerializerState, node: PMNode, parent: PMNode, index: number) {
  if (index == 0 || !node.attrs.tight) return;
  const before = parent.child(index - 1);
  const other = node.type.name == "taskList" ? "bulletList" : "taskList";
  if (before.type.name == other && before.attrs.tight) (state as any).flushClose(1);
}

export function markdownIt(): MarkdownIt {
  const md = new MarkdownIt("default", { html: false, linkify: false, typographer: false });
  md.use(checklists);
  return md;
}

// Table cells hold one paragraph in the document; markdown-it gives inline content directly.
function tableCellSpec(name: string) {
  return { block: name, wrapContent: true };
}

export function createParser(schema: Schema): MarkdownParser {
  const tokens: Record<string, any> = {
    blockquote: { block: "blockquote" },
    paragraph: { block: "paragraph" },
    list_item: { block: "listItem" },
    bullet_list: { block: "bulletList", getAttrs: (_: Token, toks: Token[], i: number) => ({ tight: listIsTight(toks, i) }) },
    ordered_list: {
      block: "orderedList",
      getAttrs: (tok: Token, toks: Token[], i: number) => ({ start: +(tok.attrGet("start") ?? 1) || 1, tight: listIsTight(toks, i) }),
    },
    task_list: { block: "taskList", getAttrs: (_: Token, toks: Token[], i: number) => ({ tight: listIsTight(toks, i) }) },
    task_item: { block: "taskItem", getAttrs: (tok: Token) => ({ checked: tok.attrGet("checked") == "true" }) },
    heading: { block: "heading", getAttrs: (tok: Token) => ({ level: +tok.tag.slice(1) }) },
    code_block: { block: "codeBlock", noCloseToken: true },
    fence: { block: "codeBlock", getAttrs: (tok: Token) => ({ language: tok.info || null }), noCloseToken: true },
    hr: { node: "horizontalRule" },
    image: {
      node: "image",
      getAttrs: (tok: Token) => ({
        src: tok.attrGet("src"),
        title: tok.attrGet("title") || null,
        alt: (tok.children && tok.children[0] && tok.children[0].content) || null,
      }),
    },
    hardbreak: { node: "hardBreak" },
    softbreak: { ignore: true, noCloseToken: true },
    table: { block: "table" },
    thead: { ignore: true },
    tbody: { ignore: true },
    tr: { block: "tableRow" },
    th: tableCellSpec("tableHeader"),
    td: tableCellSpec("tableCell"),
    em: { mark: "italic" },
    strong: { mark: "bold" },
    s: { mark: "strike" },
    link: { mark: "link", getAttrs: (tok: Token) => ({ href: tok.attrGet("href"), title: tok.attrGet("title") || null }) },
    code_inline: { mark: "code", noCloseToken: true },
  };
  const parser = new MarkdownParser(schema, markdownIt(), tokens);
  // A soft line break is kept as a new line in the text, as CommonMark renders it.
  (parser as any).tokenHandlers.softbreak = (state: any) => state.addText("\n");
  // Cells: wrap their inline content in a paragraph, which the table schema requires.
  for (const name of ["th", "td"]) {
    const type = name == "th" ? "tableHeader" : "tableCell";
    (parser as any).tokenHandlers[name + "_open"] = (state: any, tok: Token) => {
      const style = tok.attrGet("style") || "";
      const align = /text-align:\s*(left|right|center)/.exec(style);
      state.openNode(schema.nodes[type], align ? { align: align[1] } : {});
      state.openNode(schema.nodes.paragraph, {});
    };
    (parser as any).tokenHandlers[name + "_close"] = (state: any) => {
      state.closeNode();
      state.closeNode();
    };
  }
  return parser;
}

function renderTable(state: MarkdownSerializerState, node: PMNode) {
  const rows: string[][] = [];
  const aligns: (string | null)[] = [];
  node.forEach((row) => {
    const cells: string[] = [];
    row.forEach((cell, _o, i) => {
      if (rows.length == 0) aligns[i] = cell.attrs.align ?? null;
      const inner = new MarkdownSerializer((state as any).nodes, (state as any).marks);
      let text = inner.serialize(cell, { tightLists: true }).trim();
      text = text.replace(/\n+/g, " ").replace(/\|/g, "\\|");
      cells.push(text);
    });
    rows.push(cells);
  });
  if (rows.length == 0) return;
  const width = Math.max(...rows.map((r) => r.length));
  const line = (cells: string[]) => "| " + Array.from({ length: width }, (_, i) => cells[i] ?? "").join(" | ") + " |";
  const rule = Array.from({ length: width }, (_, i) => {
    const a = aligns[i];
    return a == "center" ? ":---:" : a == "right" ? "---:" : a == "left" ? ":---" : "---";
  });
  state.write(line(rows[0]) + "\n");
  state.write("| " + rule.join(" | ") + " |");
  for (const r of rows.slice(1)) {
    state.write("\n");
    state.write(line(r));
  }
  state.closeBlock(node);
}

export function createSerializer(): MarkdownSerializer {
  return new MarkdownSerializer(
    {
      blockquote(state, node) {
        state.wrapBlock("> ", null, node, () => state.renderContent(node));
      },
      codeBlock(state, node) {
        const backticks = node.textContent.match(/`{3,}/gm);
        const fence = backticks ? backticks.sort().slice(-1)[0] + "`" : "```";
        state.write(fence + (node.attrs.language || "") + "\n");
        state.text(node.textContent, false);
        state.write("\n");
        state.write(fence);
        state.closeBlock(node);
      },
      heading(state, node) {
        state.write(state.repeat("#", node.attrs.level) + " ");
        state.renderInline(node, false);
        state.closeBlock(node);
      },
      horizontalRule(state, node) {
        state.write("---");
        state.closeBlock(node);
      },
      bulletList(state, node, parent, index) {
        continueMixedList(state, node, parent, index);
        state.renderList(node, "  ", () => "- ");
      },
      taskList(state, node, parent, index) {
        continueMixedList(state, node, parent, index);
        state.renderList(node, "  ", (i) => (node.child(i).attrs.checked ? "- [x] " : "- [ ] "));
      },
      orderedList(state, node) {
        const start = node.attrs.start ?? 1;
        const maxW = String(start + node.childCount - 1).length;
        const space = state.repeat(" ", maxW + 2);
        state.renderList(node, space, (i) => {
          const n = String(start + i);
          return state.repeat(" ", maxW - n.length) + n + ". ";
        });
      },
      listItem(state, node) {
        state.renderContent(node);
      },
      taskItem(state, node) {
        state.renderContent(node);
      },
      paragraph(state, node) {
        state.renderInline(node);
        state.closeBlock(node);
      },
      image(state, node) {
        state.write(
          "![" + state.esc(node.attrs.alt || "") + "](" + String(node.attrs.src || "").replace(/[\(\)\s]/g, (c) => (c == " " ? "%20" : "\\" + c)) +
            (node.attrs.title ? ' "' + node.attrs.title.replace(/"/g, '\\"') + '"' : "") + ")",
        );
      },
      hardBreak(state, node, parent, index) {
        for (let i = index + 1; i < parent.childCount; i++)
          if (parent.child(i).type != node.type) {
            state.write("\\\n");
            return;
          }
      },
      text(state, node, parent, index) {
        const text = node.text!;
        if ((state as any).inAutolink) {
          state.text(text, false);
          return;
        }
        // A new line inside a paragraph is a soft break: keep it as a line break of the source.
        const block = parent.textContent;
        let at = 0;
        for (let i = 0; i < index; i++) at += parent.child(i).textContent.length;
        const inLink = node.marks.some((m) => m.type.name == "link");
        const lines = text.split("\n");
        lines.forEach((line, i) => {
          if (i > 0) state.write("\n");
          state.text(escapeLine(state, line, block, at, inLink), false);
          at += line.length + 1;
        });
      },
      table: renderTable,
      tableRow() {},
      tableHeader() {},
      tableCell() {},
    },
    {
      italic: { open: "*", close: "*", mixable: true, expelEnclosingWhitespace: true },
      bold: { open: "**", close: "**", mixable: true, expelEnclosingWhitespace: true },
      strike: { open: "~~", close: "~~", mixable: true, expelEnclosingWhitespace: true },
      link: {
        open(state: any, mark, parent, index) {
          state.inAutolink = isPlainURL(mark, parent, index);
          return state.inAutolink ? "<" : "[";
        },
        close(state: any, mark) {
          const inAutolink = state.inAutolink;
          state.inAutolink = undefined;
          if (inAutolink) return ">";
          const href = String(mark.attrs.href || "").replace(/[\(\)"]/g, "\\$&").replace(/ /g, "%20");
          return "](" + href + (mark.attrs.title ? ` "${mark.attrs.title.replace(/"/g, '\\"')}"` : "") + ")";
        },
        mixable: true,
      },
      code: {
        open(_state, _mark, parent, index) {
          return backticksFor(parent.child(index), -1);
        },
        close(_state, _mark, parent, index) {
          return backticksFor(parent.child(index - 1), 1);
        },
        escape: false,
      },
    },
    { tightLists: false },
  );
}

// A bracket is written escaped only where a reader would take it for syntax: inside a link's
// text, before a "](" further on (an inline link or image), and at the start of a block where
// it would open a checklist box ("[ ] ") or a reference definition ("[a]: "). Everywhere else
// it stays as typed, so that other programs reading the note see "[1]", not "\[1\]".
function bracketIsSyntax(bracket: string, block: string, at: number, inLink: boolean): boolean {
  if (inLink) return true;
  if (bracket != "[") return false;
  const rest = block.slice(at + 1);
  if (rest.includes("](")) return true;
  if (!/^\s*$/.test(block.slice(0, at))) return false;
  return rest.includes("]:") || /^\[[ xX]?\](?:\s|$)/.test(block.slice(at));
}

// One line of a text node, escaped as the serializer escapes text, brackets as above. `at` is
// the line's offset in the block's text.
function escapeLine(state: MarkdownSerializerState, line: string, block: string, at: number, inLink: boolean): string {
  const startOfLine = (state as any).atBlockStart as boolean;
  let out = "";
  let from = 0;
  for (let i = 0; i <= line.length; i++) {
    if (i < line.length && line[i] != "[" && line[i] != "]") continue;
    if (i > from) out += state.esc(line.slice(from, i), startOfLine && from == 0);
    if (i < line.length) out += (bracketIsSyntax(line[i], block, at + i, inLink) ? "\\" : "") + line[i];
    from = i + 1;
  }
  return out;
}

function backticksFor(node: PMNode, side: number) {
  const ticks = /`+/g;
  let m: RegExpExecArray | null;
  let len = 0;
  if (node.isText) while ((m = ticks.exec(node.text!))) len = Math.max(len, m[0].length);
  let result = len > 0 && side > 0 ? " `" : "`";
  for (let i = 0; i < len; i++) result += "`";
  if (len > 0 && side < 0) result += " ";
  return result;
}

function isPlainURL(link: any, parent: PMNode, index: number) {
  if (link.attrs.title || !/^\w+:/.test(link.attrs.href)) return false;
  const content = parent.child(index);
  if (!content.isText || content.text != link.attrs.href || content.marks[content.marks.length - 1] != link) return false;
  return index == parent.childCount - 1 || !link.isInSet(parent.child(index + 1).marks);
}

export interface MarkdownCodec {
  parse(markdown: string): PMNode;
  serialize(doc: PMNode): string;
}

export function markdownCodec(schema: Schema): MarkdownCodec {
  const parser = createParser(schema);
  const serializer = createSerializer();
  return {
    parse: (markdown) => parser.parse(markdown.replace(/\r\n?/g, "\n")),
    // An empty document is the empty text, not a lone new line.
    serialize: (doc) => serializer.serialize(doc, { tightLists: false }),
  };
}
