// The editor page: one tiptap editor plus the small chrome around it (tag row, the "/" menu,
// popups). The host drives it through the functions of the returned object (installed as
// window.vesk) and hears from it through `post` (the "vesk" message handler).
import { Editor, Extension } from "@tiptap/core";
import Placeholder from "@tiptap/extension-placeholder";
import { EditorState, Plugin, Selection, TextSelection } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import type { Node as PMNode } from "@tiptap/pm/model";
import { documentExtensions } from "./extensions";
import { markdownCodec } from "./markdown";
import { PopupController, type PopupItem } from "./popups";
import { caretBlinker, type CaretBlink } from "./caret";

export type Message = { type: string; [key: string]: unknown };
export type Post = (message: Message) => void;

export interface InlineWritingEntry {
  id: string;
  title: string;
}

interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

// The text a title line placeholder and the body placeholder show.
interface Placeholders {
  title: string;
  body: string;
}

const changeDelayMs = 120;
const swapKeyWaitMs = 400;
// A quit is rarer than a swap and its keys are the last a person typed: they get longer.
const flushKeyWaitMs = 2000;
// The host drops a rewrite request it does not take without a word: the editor's dimming for a
// request stops after this long, whether or not an answer came (a late one still applies).
const inlinePendingMs = 10000;

export function createEditorPage(win: Window & typeof globalThis, root: HTMLElement, post: Post) {
  const doc = root.ownerDocument;
  const tagRow = doc.createElement("div");
  tagRow.className = "tag-row";
  tagRow.hidden = true;
  const surface = doc.createElement("div");
  surface.className = "editor-surface";
  root.append(tagRow, surface);

  let gen = 0;
  // The host's id of the document shown; every change names it.
  let docID = "";
  let titleFirst = false;
  let placeholders: Placeholders = { title: "", body: "" };
  let applying = false;
  let changeTimer: ReturnType<typeof setTimeout> | null = null;
  let keysSeen = 0;
  let waitingSwap: { target: number; run: () => void } | null = null;
  let waitingFlushes: { target: number; run: () => void }[] = [];
  let lastHeight = -1;
  // Where the part of the document the view shows starts (see showFrom).
  let windowTop = 0;
  let secure = false;
  let linkHover = true;
  let promoteEnabled = false;
  let promoted = new Set<string>();
  let pending = new Set<string>();
  let aiActions: string[] = [];
  let blockTools = false;
  // The host's titles and icons (SVG markup) of the "/" menu's commands, by id.
  let menuLabels: Record<string, { title: string; icon?: string }> = {};
  let inlineActions: InlineWritingEntry[] = [];
  let polishPauseMs = 2000;
  let polishLabel = "Polish";
  let meetingContext = { available: false, label: "" };
  let tags: { list: string[] | null; title: string; removeLabels: Record<string, string>; addLabel: string; task: boolean; suggestLabel: string | null } = {
    list: null, title: "", removeLabels: {}, addLabel: "", task: false, suggestLabel: null,
  };
  let suggestBusy = false;
  let linkToken = 0;
  let promoteLists: { id: number; name: string }[] = [];
  const inlineRequests = new Map<string, { from: number; to: number; original: string; replacement: string | null }>();
  let inlinePendingTimer: ReturnType<typeof setTimeout> | null = null;
  function setInlinePending(on: boolean) {
    if (inlinePendingTimer != null) clearTimeout(inlinePendingTimer);
    inlinePendingTimer = on ? setTimeout(() => setInlinePending(false), inlinePendingMs) : null;
    root.classList.toggle("inline-writing-pending", on);
  }
  let inlineCounter = 0;

  // A note's first line is its title, drawn as one: a screen reader hears it as the heading it is.
  const TitleLine = Extension.create({
    name: "titleLine",
    addProseMirrorPlugins() {
      return [new Plugin({
        props: {
          decorations: (state) => {
            const first = state.doc.firstChild;
            if (!titleFirst || !first || first.type.name != "paragraph") return null;
            return DecorationSet.create(state.doc, [Decoration.node(0, first.nodeSize, { role: "heading", "aria-level": "1" })]);
          },
        },
      })];
    },
  });

  const editor = new Editor({
    element: surface,
    extensions: [
      ...documentExtensions(),
      TitleLine,
      Placeholder.configure({
        includeChildren: false,
        // The first line's placeholder also stands for an editor with no body placeholder (a task's
        // notes), so an empty field still shows where to type.
        placeholder: ({ pos }) =>
          pos == 0 && (titleFirst || !placeholders.body) ? placeholders.title : placeholders.body,
      }),
    ],
    content: "",
    editable: true,
    editorProps: {
      // A screen reader meets one multi-line text field (its name comes from the host).
      attributes: { role: "textbox", "aria-multiline": "true" },
      handleKeyDown: (_view, event) => linkKey(event) || slashKey(event),
      handleDOMEvents: {
        mousedown: (_view, event) => {
          freshClickCount(event);
          return false;
        },
        // Tab in a table's last cell moves the keyboard on, out of the note, instead of making a
        // row after row: a table would keep Tab for good.
        keydown: (_view, event) => event.key == "Tab" && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey
          && !tabChooses() && editor.isActive("table") && !editor.can().goToNextCell(),
      },
      // An inline page is as tall as its text and has nothing to scroll: the host's scroll area
      // brings the caret into view, so it is told where the caret is, in document coordinates.
      handleScrollToSelection: (view) => {
        if (root.dataset.mode != "inline") return false;
        try {
          const c = view.coordsAtPos(view.state.selection.head);
          // In the document's coordinates: a view showing part of it adds where that part starts.
          post({ type: "caret", anchor: { x: c.left + win.scrollX, y: c.top + win.scrollY + windowTop, width: Math.max(1, c.right - c.left), height: Math.max(1, c.bottom - c.top) }, gen });
        } catch {
          // A position without coordinates (the document is being replaced) asks for nothing.
        }
        return true;
      },
    },
  });
  const codec = markdownCodec(editor.schema);

  // The text the host gave and the document it became: while nobody has changed that document,
  // the page hands back the host's own text, never its re-serialised form (a trailing space or an
  // escape written another way would otherwise be saved over a note that was only looked at).
  let loaded: { doc: PMNode; text: string } | null = null;
  const markdown = () => (loaded && editor.state.doc.eq(loaded.doc) ? loaded.text : codec.serialize(editor.state.doc));
  // Markdown of one paragraph goes in as inline content, so it joins the text around the caret.
  const fragmentOf = (text: string) => {
    const parsed = codec.parse(text);
    if (parsed.childCount == 1 && parsed.firstChild!.type.name == "paragraph") return parsed.firstChild!.content.toJSON() ?? [];
    return parsed.content.toJSON() ?? [];
  };

  function cancelChange() {
    if (changeTimer != null) {
      clearTimeout(changeTimer);
      changeTimer = null;
    }
  }

  function reportChange() {
    cancelChange();
    post({ type: "change", markdown: markdown(), gen, doc: docID });
  }

  // A page the host never gave a document (a fresh or reloaded one) holds nothing of any
  // document: it answers null, so its empty text is never saved over one.
  function handBack(): string | null {
    return gen == 0 ? null : markdown();
  }

  function reportHeight() {
    const px = Math.ceil(root.scrollHeight || surface.scrollHeight || 0);
    if (px == lastHeight) return;
    lastHeight = px;
    post({ type: "height", px, gen });
  }

  // The engine counts a press quick after one made in the note left as its second or third
  // click, which would select a word or the paragraph of the note just loaded: the count starts
  // afresh at each load, and later presses of the same run are counted from there.
  let pressedSinceLoad = false;
  // The person put the caret in this document (typed text from the host goes there).
  let caretPlaced = false;
  let staleClicks = 0;
  function freshClickCount(event: MouseEvent) {
    const count = typeof event.detail == "number" ? event.detail : 1;
    if (!pressedSinceLoad) staleClicks = Math.max(0, count - 1);
    else if (count <= staleClicks) staleClicks = 0;
    pressedSinceLoad = true;
    if (staleClicks > 0) Object.defineProperty(event, "detail", { value: count - staleClicks });
  }

  // Replaces the whole document without an undo step back into the previous one.
  function load(text: string) {
    cancelChange();
    pressedSinceLoad = false;
    caretPlaced = false;
    applying = true;
    try {
      const next = EditorState.create({ doc: codec.parse(text), plugins: editor.state.plugins });
      editor.view.updateState(next);
      loaded = { doc: editor.state.doc, text };
    } finally {
      applying = false;
    }
    decorateChecklists();
    lastHeight = -1;
    reportHeight();
  }

  // The focus command moves the keyboard into the editor only at the next frame; once the host
  // stops holding keys (or gives the page the keyboard) the next key comes at once and would
  // reach no editor.
  function takeKeysNow() {
    if (!editor.view.hasFocus()) editor.view.focus();
  }

  // Tab into the page also makes the engine focus the page's first or last control, and on a
  // busy machine that lands after the host's call to resume the text: the text takes the
  // keyboard back for a moment, until a key or a press comes.
  function keepTextThroughTabIn() {
    const stop = () => {
      clearTimeout(timer);
      doc.removeEventListener("focusin", moved, true);
      doc.removeEventListener("keydown", stop, true);
      doc.removeEventListener("mousedown", stop, true);
    };
    const moved = (event: FocusEvent) => {
      if (!editor.view.dom.contains(event.target as Node)) editor.view.focus();
    };
    const timer = setTimeout(stop, 1500);
    doc.addEventListener("focusin", moved, true);
    doc.addEventListener("keydown", stop, true);
    doc.addEventListener("mousedown", stop, true);
  }

  // The caret on an empty line of its own below the text, as Return at its end gives, so that
  // what is typed next does not join the last word. The empty line alone is no edit: the host's
  // text is handed back unchanged until something is typed on it.
  function focusBelowText() {
    const doc = editor.state.doc;
    const last = doc.lastChild;
    if (doc.textContent == "" || !last || (last.type.name == "paragraph" && last.childCount == 0)) {
      editor.commands.focus("end");
      return;
    }
    const unchanged = loaded != null && doc.eq(loaded.doc);
    const tr = editor.state.tr.insert(doc.content.size, editor.schema.nodes.paragraph.create());
    tr.setSelection(TextSelection.create(tr.doc, tr.doc.content.size - 1));
    tr.setMeta("addToHistory", false);
    applying = true;
    try {
      editor.view.dispatch(tr);
    } finally {
      applying = false;
    }
    if (unchanged && loaded) loaded = { doc: editor.state.doc, text: loaded.text };
    editor.commands.focus();
    reportHeight();
  }

  editor.on("update", () => {
    if (applying) return;
    cancelChange();
    const at = gen;
    changeTimer = setTimeout(() => {
      changeTimer = null;
      if (at == gen) post({ type: "change", markdown: markdown(), gen, doc: docID });
    }, changeDelayMs);
    decorateChecklists();
    reportHeight();
    linkQueryUpdate();
    slashQueryUpdate();
  });
  const caret = caretBlinker(win, surface, (win as { veskCaretBlink?: CaretBlink }).veskCaretBlink);
  editor.on("transaction", () => {
    if (editor.isFocused) caret.restart();
  });
  editor.on("focus", () => {
    caretPlaced = true;
    caret.restart();
    post({ type: "focus", gen });
  });
  editor.on("blur", () => {
    caret.stop();
    cancelChange();
    post({ type: "blur", markdown: markdown(), gen, doc: docID });
  });
  editor.on("selectionUpdate", () => {
    selectionToolbarUpdate();
    linkQueryUpdate();
    slashQueryUpdate();
  });

  if (typeof win.ResizeObserver == "function") new win.ResizeObserver(() => reportHeight()).observe(root);

  // ---- popups: the link search list and the selection toolbar --------------------------------
  const popups = new PopupController(win, root, post, (id, action, index) => popupChosen(id, action, index));

  function caretRect(from: number, to = from): Rect {
    try {
      const a = editor.view.coordsAtPos(from);
      const b = editor.view.coordsAtPos(to);
      return { x: a.left, y: a.top, width: Math.max(1, b.right - a.left), height: Math.max(1, b.bottom - a.top) };
    } catch {
      return { x: 0, y: 0, width: 1, height: 1 };
    }
  }

  // "[[" starts a link to a note or meeting; the text after it is the query. A query made for a
  // selection (`to`) links the selected words and lives while they stay selected.
  let linkQuery: { from: number; to?: number; q: string; token: number; results: PopupItem[] } | null = null;
  // Escape closes the list for the "[[" it was opened at, until another one is typed.
  let linkDismissedAt = -1;
  function linkQueryUpdate() {
    const { $from, empty, from: selFrom, to: selTo } = editor.state.selection;
    if (linkQuery?.to != null) {
      if (linkQuery.from == selFrom && linkQuery.to == selTo && !secure) return;
      closeLinkQuery();
    }
    if (!empty || secure) return closeLinkQuery();
    const before = $from.parent.textBetween(0, $from.parentOffset, undefined, "\ufffc");
    const m = /\[\[([^\[\]\n]{0,60})$/.exec(before);
    if (!m) {
      linkDismissedAt = -1;
      return closeLinkQuery();
    }
    const from = $from.pos - m[0].length;
    if (from == linkDismissedAt) return closeLinkQuery();
    if (linkQuery && linkQuery.q == m[1] && linkQuery.from == from) return;
    linkToken += 1;
    linkQuery = { from, q: m[1], token: linkToken, results: linkQuery?.results ?? [] };
    post({ type: "linkQuery", token: linkToken, q: m[1] });
  }
  function linkSelection() {
    const { from, to, empty } = editor.state.selection;
    if (empty || secure) return;
    const q = editor.state.doc.textBetween(from, to, " ").trim().slice(0, 60);
    linkToken += 1;
    linkQuery = { from, to, q, token: linkToken, results: [] };
    popups.close("sel-toolbar");
    post({ type: "linkQuery", token: linkToken, q });
  }
  function tabChooses(): boolean {
    return slashQuery != null || (linkQuery != null && popups.count("link-search") > 0);
  }
  // While the list of link targets shows, the keys pick from it as in the "/" menu.
  function linkKey(event: KeyboardEvent): boolean {
    if (!linkQuery) return false;
    const count = popups.count("link-search");
    if (count == 0) return false;
    const active = popups.activeIndex("link-search");
    switch (event.key) {
      case "ArrowDown": popups.select("link-search", (active + 1) % count); return true;
      case "ArrowUp": popups.select("link-search", (active + count - 1) % count); return true;
      case "Enter": case "Tab":
        if (event.shiftKey && event.key == "Tab") return false;
        popupChosen("link-search", "choose", active);
        return true;
      case "Escape":
        if (linkQuery.to == null) linkDismissedAt = linkQuery.from;
        closeLinkQuery();
        return true;
    }
    return false;
  }
  function closeLinkQuery() {
    if (!linkQuery) return;
    linkQuery = null;
    popups.close("link-search");
  }
  function showLinkResults() {
    if (!linkQuery) return;
    const rect = caretRect(editor.state.selection.from);
    popups.open("link-search", linkQuery.results, rect, "list");
  }

  function selectionToolbarUpdate() {
    const { from, to, empty } = editor.state.selection;
    if (empty || !editor.isEditable) return popups.close("sel-toolbar");
    const items: PopupItem[] = [
      { label: "Bold", html: "<b>B</b>", action: "bold", active: editor.isActive("bold") },
      { label: "Italic", html: "<i>I</i>", action: "italic", active: editor.isActive("italic") },
      { label: "Strikethrough", html: "<s>S</s>", action: "strike", active: editor.isActive("strike") },
      { label: "Code", html: "&lt;/&gt;", action: "code", active: editor.isActive("code") },
    ];
    if (!secure && !editor.isActive("code") && !editor.isActive("codeBlock")) items.push({ label: menuLabels.linkNote?.title ?? "Link to note", html: "[[&#8202;]]", action: "linkNote" });
    if (inlineActions.length > 0) items.push({ label: polishLabel, html: escapeHTML(polishLabel), action: "polish" });
    if (promoteEnabled && editor.isActive("taskItem")) items.push({ label: "Promote to tasks", html: "↗", action: "promote" });
    if (meetingContext.available) items.push({ label: meetingContext.label, html: escapeHTML(meetingContext.label), action: "meetingContext" });
    popups.open("sel-toolbar", items, caretRect(from, to), "toolbar");
  }

  function popupChosen(id: string, action: string, index: number) {
    if (action != "choose") {
      if (action == "select") popups.select(id, index);
      return;
    }
    const item = popups.item(id, index);
    if (!item) return;
    if (id == "link-search" && linkQuery?.to != null) {
      const { from, to } = linkQuery;
      closeLinkQuery();
      editor.chain().focus().setTextSelection({ from, to }).setMark("link", { href: item.href }).setTextSelection(to).run();
      return;
    }
    if (id == "link-search" && linkQuery) {
      const { from } = linkQuery;
      const to = editor.state.selection.from;
      closeLinkQuery();
      editor.chain().focus().insertContentAt({ from, to }, [
        { type: "text", text: item.title ?? item.label, marks: [{ type: "link", attrs: { href: item.href } }] },
        { type: "text", text: " " },
      ]).run();
      return;
    }
    if (id == "slash-menu") {
      slashChosen(item);
      return;
    }
    if (id == "promote-lists") {
      const items = selectedChecklistItems();
      popups.close("promote-lists");
      if (items.length > 0) post({ type: "promoteChecklist", items, listID: item.listID ?? undefined });
      return;
    }
    if (id == "inline-polish") {
      popups.close("inline-polish");
      startInlineWriting(item.action);
      return;
    }
    switch (item.action) {
      case "bold": editor.chain().focus().toggleBold().run(); break;
      case "italic": editor.chain().focus().toggleItalic().run(); break;
      case "strike": editor.chain().focus().toggleStrike().run(); break;
      case "code": editor.chain().focus().toggleCode().run(); break;
      case "linkNote":
        linkSelection();
        return;
      case "polish": {
        const sel = editor.state.selection;
        const anchor = caretRect(sel.from, sel.to);
        if (win.veskNativePopupHost) post({ type: "inlineWritingMenu", anchor, gen });
        else popups.open("inline-polish", inlineActions.map((a) => ({ label: a.title, html: escapeHTML(a.title), action: a.id })), anchor, "list");
        break;
      }
      case "promote":
        post({ type: "promoteQuery" });
        break;
      case "meetingContext": {
        const sel = editor.state.selection;
        const text = editor.state.doc.textBetween(sel.from, sel.to, "\n");
        if (text) post({ type: "meetingContext", markdown: text, anchor: caretRect(sel.from, sel.to), gen });
        break;
      }
    }
    selectionToolbarUpdate();
  }

  // The page scrolled under an open menu: it follows its text (the host closes one whose text
  // has left the view).
  function popupAnchor(id: string): Rect | null {
    const { from, to } = editor.state.selection;
    if (id == "link-search") return caretRect(from);
    if (id == "slash-menu") return slashQuery ? caretRect(slashQuery.from) : null;
    return caretRect(from, to);
  }
  win.addEventListener("scroll", () => popups.reanchor(popupAnchor), { passive: true });
  // An inline page is as tall as its text and the host scrolls it: a scroll of its own (the engine
  // bringing the caret into view before the host has grown the page) would hide its first lines.
  win.addEventListener("scroll", () => {
    if (root.dataset.mode == "inline" && (win.scrollX || win.scrollY)) win.scrollTo(0, 0);
  }, { passive: true });

  // ---- checklist promotion ------------------------------------------------------------------
  function checklistItemsIn(from: number, to: number): string[] {
    const out: string[] = [];
    editor.state.doc.nodesBetween(from, to, (node) => {
      if (node.type.name == "taskItem") {
        const text = node.firstChild ? node.firstChild.textContent.trim() : "";
        if (text && !promoted.has(text) && !pending.has(text)) out.push(text);
        return false;
      }
      return true;
    });
    return out;
  }
  function selectedChecklistItems() {
    const { from, to } = editor.state.selection;
    return checklistItemsIn(from, to);
  }
  function decorateChecklists() {
    // The checklist's node view draws its items as plain rows of their list.
    const items = surface.querySelectorAll("ul[data-type='taskList'] > li");
    items.forEach((li) => {
      const text = (li.querySelector("div > p") ?? li).textContent?.trim() ?? "";
      li.classList.toggle("promoted", promoted.has(text));
      li.classList.toggle("promotion-pending", pending.has(text));
      // The node view names its check box by the item's text when it is made and keeps that name
      // as the item is typed: the name follows the item's own line.
      const box = li.querySelector(":scope > label > input[type='checkbox']");
      const name = `Task item checkbox for ${text || "empty task item"}`;
      if (box && box.getAttribute("aria-label") != name) box.setAttribute("aria-label", name);
    });
  }

  // ---- inline writing -----------------------------------------------------------------------
  function startInlineWriting(action: string) {
    if (!inlineActions.some((a) => a.id == action)) return;
    const { from, to, empty } = editor.state.selection;
    const range = empty ? { from: 0, to: editor.state.doc.content.size } : { from, to };
    const text = editor.state.doc.textBetween(range.from, range.to, "\n");
    if (!text.trim()) return;
    inlineCounter += 1;
    const id = `iw-${gen}-${inlineCounter}`;
    inlineRequests.set(id, { ...range, original: text, replacement: null });
    setInlinePending(true);
    post({ type: "inlineWriting", markdown: JSON.stringify({ id, action, text }), gen });
  }

  // ---- a press below the text ----------------------------------------------------------------
  // The page is taller than a short document: a press in the empty space below it puts the caret
  // at the end, as in a text field, so the keys typed next reach the editor.
  doc.addEventListener("mousedown", (event) => {
    if (event.button != 0 || !editor.isEditable) return;
    const target = event.target as Node | null;
    const element = target && target.nodeType == 1 ? (target as Element) : target?.parentElement ?? null;
    if (target && (editor.view.dom.contains(target) || tagRow.contains(target))) return;
    if (element?.closest(".page-popup, button, a, input, textarea, select")) return;
    if (event.clientY < editor.view.dom.getBoundingClientRect().bottom) return;
    event.preventDefault();
    editor.commands.focus("end");
  });

  // ---- clicks on links and images -----------------------------------------------------------
  surface.addEventListener("click", (event) => {
    const target = event.target as HTMLElement | null;
    if (!target) return;
    const img = target.closest("img");
    if (img && img.getAttribute("src")) {
      event.preventDefault();
      post({ type: "previewImage", src: img.getAttribute("src")! });
      return;
    }
    const a = target.closest("a");
    if (a && a.getAttribute("href")) {
      event.preventDefault();
      const href = a.getAttribute("href")!;
      const name = a.textContent ?? "";
      if (/^ostrel-media:\/\//i.test(href)) post({ type: "openMedia", src: href, name });
      else post({ type: "openLink", href, name });
    }
  });
  surface.addEventListener("mouseover", (event) => {
    const a = (event.target as HTMLElement | null)?.closest?.("a");
    if (!a || !linkHover || secure) return;
    const href = a.getAttribute("href") ?? "";
    if (/^https?:\/\//i.test(href)) {
      linkToken += 1;
      post({ type: "linkPreview", href, token: linkToken });
    }
  });

  // A checklist box pressed from the keyboard (Space) keeps the keyboard: the node view's own
  // handler would put it back into the text at the caret left there, where the next key lands.
  surface.addEventListener("click", (event) => {
    const box = event.target as HTMLElement | null;
    if (!box || box.tagName != "INPUT" || (box as HTMLInputElement).type != "checkbox" || (event as MouseEvent).detail != 0) return;
    const item = box.closest("li");
    if (!item || !editor.isEditable) return;
    // No change event: the box shows the document's state once the item is changed.
    event.preventDefault();
    setTimeout(() => {
      let at = -1;
      editor.state.doc.descendants((node, pos) => {
        if (at < 0 && node.type.name == "taskItem" && editor.view.nodeDOM(pos) == item) at = pos;
        return at < 0;
      });
      const node = at < 0 ? null : editor.state.doc.nodeAt(at);
      if (!node) return;
      editor.view.dispatch(editor.state.tr.setNodeMarkup(at, undefined, { ...node.attrs, checked: !node.attrs.checked }));
    }, 0);
  }, true);

  // Alt+F10 moves the keyboard into the selection toolbar (shown by the host).
  surface.addEventListener("keydown", (event) => {
    caret.restart();
    if (event.altKey && event.key == "F10" && !editor.state.selection.empty) {
      event.preventDefault();
      post({ type: "focusSelectionToolbar" });
    }
  });

  // ---- paste and drop of files: the host reads them ------------------------------------------
  surface.addEventListener("paste", (event) => {
    const types = Array.from((event as ClipboardEvent).clipboardData?.types ?? []);
    if (types.includes("Files")) {
      event.preventDefault();
      const files = Array.from((event as ClipboardEvent).clipboardData?.files ?? []);
      if (files.some((f) => f.type.startsWith("image/"))) post({ type: "pasteImage" });
      else post({ type: "pasteMedia" });
    }
  }, true);
  surface.addEventListener("drop", (event) => {
    const files = Array.from((event as DragEvent).dataTransfer?.files ?? []);
    if (files.length == 0) return;
    event.preventDefault();
    const pos = editor.view.posAtCoords({ left: (event as DragEvent).clientX, top: (event as DragEvent).clientY });
    if (pos) editor.commands.setTextSelection(pos.pos);
    if (files.every((f) => f.type.startsWith("image/"))) post({ type: "dropImage" });
    else post({ type: "dropMedia" });
  }, true);

  function swapNow(text: string, generation: number, documentID?: string): string | null {
    const leaving = handBack();
    // Keys typed while the page showed no note (the host between two, as a new note is made) have
    // no note to be saved in: they go to the note shown next, at its end.
    const unplaced = docID == "" && gen != 0 && loaded != null && !editor.state.doc.eq(loaded.doc) && editor.state.doc.textContent.trim() != ""
      ? editor.state.doc.content
      : null;
    gen = generation;
    docID = String(documentID ?? "");
    inlineRequests.clear();
    setInlinePending(false);
    popups.closeAll();
    load(String(text ?? ""));
    if (unplaced && docID != "" && editor.isEditable) {
      const now = editor.state.doc;
      const empty = now.textContent == "" && now.childCount <= 1;
      const tr = empty ? editor.state.tr.replaceWith(0, now.content.size, unplaced) : editor.state.tr.insert(now.content.size, unplaced);
      editor.view.dispatch(tr.setSelection(Selection.atEnd(tr.doc)));
      caretPlaced = true;
    }
    const at = gen;
    const done = () => { if (at == gen) post({ type: "swapped", gen: at }); };
    if (typeof win.requestAnimationFrame == "function") win.requestAnimationFrame(() => done());
    else setTimeout(done, 0);
    return leaving;
  }

  // A swap waiting for keys is done before any other call of the host, which means the new document.
  function settleSwap() {
    const waiting = waitingSwap;
    waitingSwap = null;
    waiting?.run();
  }
  // A typed character is in the page's DOM before its keyup, but the editor reads that change in
  // a microtask after the keyup's listeners: settling in the listener would hand back the text
  // without the last key, and the load of the next document would drop it.
  const allKeysIn = () => waitingSwap != null && keysSeen >= waitingSwap.target;
  // Flushes waiting for keys: those whose keys are in, or all of them.
  function settleFlushes(all: boolean) {
    const due = waitingFlushes.filter((w) => all || keysSeen >= w.target);
    waitingFlushes = waitingFlushes.filter((w) => !due.includes(w));
    for (const w of due) w.run();
  }
  win.addEventListener("keyup", () => {
    keysSeen++;
    if (allKeysIn()) queueMicrotask(() => { if (allKeysIn()) settleSwap(); });
    if (waitingFlushes.some((w) => keysSeen >= w.target)) queueMicrotask(() => settleFlushes(false));
  }, true);

  // A failure inside a page function is reported once per call, then rethrown to the caller.
  // Calls that leave the document as it is (the view's own, as it hides or scrolls) do not end a
  // wait for keys: a view that goes while keys are on their way hides first.
  function guarded<A extends unknown[], R>(fn: (...args: A) => R, keepsDocument = false): (...args: A) => R {
    return (...args: A) => {
      try {
        if (!keepsDocument) {
          settleFlushes(true);
          settleSwap();
        }
        return fn(...args);
      } catch (error) {
        post({ type: "runtimeFailure", gen });
        throw error;
      }
    };
  }

  // ---- tag row ------------------------------------------------------------------------------
  function renderTags() {
    tagRow.replaceChildren();
    if (tags.list == null) {
      tagRow.hidden = true;
      return;
    }
    tagRow.hidden = false;
    tagRow.setAttribute("role", "group");
    tagRow.setAttribute("aria-label", tags.title);
    for (const tag of tags.list) {
      const chip = doc.createElement("span");
      chip.className = "tag";
      const open = doc.createElement("button");
      open.className = "tag-open";
      open.textContent = tags.task ? tag : tag;
      open.addEventListener("click", () => post({ type: "openNoteTag", tag, gen }));
      const remove = doc.createElement("button");
      remove.className = "tag-remove";
      remove.textContent = "×";
      remove.setAttribute("aria-label", tags.removeLabels[tag] ?? tag);
      remove.addEventListener("click", () => post({ type: "removeNoteTag", tag, gen }));
      chip.append(open, remove);
      tagRow.append(chip);
    }
    const add = doc.createElement("button");
    add.className = "tag-add";
    add.textContent = "+ " + tags.addLabel;
    // Heard as its words, without the plus drawn before them.
    add.setAttribute("aria-label", tags.addLabel);
    add.addEventListener("click", () => post({ type: "editNoteTags", anchor: rectOf(add), gen }));
    tagRow.append(add);
    if (tags.suggestLabel != null) {
      const suggest = doc.createElement("button");
      suggest.className = "tag-suggest";
      suggest.textContent = tags.suggestLabel;
      suggest.disabled = suggestBusy;
      suggest.addEventListener("click", () => post({ type: "suggestNoteCategories", gen }));
      tagRow.append(suggest);
    }
  }

  function rectOf(el: Element): Rect {
    const r = el.getBoundingClientRect();
    return { x: r.left, y: r.top, width: Math.max(1, r.width), height: Math.max(1, r.height) };
  }

  // ---- the "/" menu: blocks and whole-note AI actions, shown only while a "/" command is typed ----
  const blockNames = ["heading", "bulletList", "numberedList", "checklist", "quote", "code", "divider", "table", "image", "pdf", "audio"];
  let slashQuery: { from: number; q: string } | null = null;
  // Escape closes the menu for the "/" it was opened at, until another one is typed.
  let slashDismissedAt = -1;

  function menuTitle(id: string): string | undefined {
    return menuLabels[id]?.title ?? inlineActions.find((a) => a.id == id)?.title;
  }
  function slashItems(q: string): PopupItem[] {
    const needle = q.toLocaleLowerCase();
    const commands = [...(blockTools ? blockNames.map((id) => ({ id, kind: "block" })) : []), ...aiActions.map((id) => ({ id, kind: "ai" }))];
    const items: PopupItem[] = [];
    for (const { id, kind } of commands) {
      // A command without a title is never shown under its identifier.
      const title = menuTitle(id);
      if (!title) continue;
      if (needle && !title.toLocaleLowerCase().includes(needle) && !id.toLowerCase().startsWith(needle)) continue;
      const icon = menuLabels[id]?.icon ?? "";
      items.push({ label: title, html: `<span class="menu-icon" aria-hidden="true">${icon}</span>${escapeHTML(title)}`, action: kind, command: id });
    }
    return items;
  }
  function slashQueryUpdate() {
    const { $from, empty } = editor.state.selection;
    if (!empty || !editor.isEditable || $from.parent.type.spec.code) return closeSlash();
    const before = $from.parent.textBetween(0, $from.parentOffset, undefined, "\ufffc");
    const m = /(?:^|\s)\/([^\s\/]{0,30})$/.exec(before);
    if (!m) {
      slashDismissedAt = -1;
      return closeSlash();
    }
    const from = $from.pos - m[1].length - 1;
    if (from == slashDismissedAt) return closeSlash();
    const items = slashItems(m[1]);
    if (items.length == 0) return closeSlash();
    slashQuery = { from, q: m[1] };
    popups.open("slash-menu", items, caretRect(from), "list");
  }
  function closeSlash() {
    if (!slashQuery) return;
    slashQuery = null;
    popups.close("slash-menu");
  }
  function slashKey(event: KeyboardEvent): boolean {
    if (!slashQuery) return false;
    const count = popups.count("slash-menu");
    const active = popups.activeIndex("slash-menu");
    switch (event.key) {
      case "ArrowDown": popups.select("slash-menu", (active + 1) % count); return true;
      case "ArrowUp": popups.select("slash-menu", (active + count - 1) % count); return true;
      case "Enter": case "Tab": {
        const item = popups.item("slash-menu", active);
        if (item) slashChosen(item);
        return true;
      }
      case "Escape":
        slashDismissedAt = slashQuery.from;
        closeSlash();
        return true;
    }
    return false;
  }
  // The typed "/command" goes; the block or the action takes its place.
  function slashChosen(item: PopupItem) {
    const query = slashQuery;
    closeSlash();
    if (!query || !item.command) return;
    editor.chain().focus().deleteRange({ from: query.from, to: editor.state.selection.from }).run();
    if (item.action == "block") api.executeBlock(item.command);
    else post({ type: "aiAction", action: item.command });
  }

  function replaceReferences(node: PMNode, from: string, to: string, tr: any, pos: number) {
    if (node.type.name == "image" && node.attrs.src == from) tr.setNodeMarkup(pos, undefined, { ...node.attrs, src: to });
    if (node.isText) {
      for (const mark of node.marks) {
        if (mark.type.name == "link" && mark.attrs.href == from) {
          tr.removeMark(pos, pos + node.nodeSize, mark);
          tr.addMark(pos, pos + node.nodeSize, mark.type.create({ ...mark.attrs, href: to }));
        }
      }
    }
  }

  const api = {
    setMode: (mode: string) => {
      root.dataset.mode = mode == "inline" ? "inline" : "document";
      reportHeight();
    },
    setPlaceholder: (title: string, body: string) => {
      placeholders = { title: String(title ?? ""), body: String(body ?? "") };
      editor.view.dispatch(editor.state.tr.setMeta("placeholder", true));
    },
    // What the host calls the text ("Note", "My notes"): the text field's name.
    setAccessibleName: (name: string) => {
      const text = String(name ?? "");
      if (text) editor.view.dom.setAttribute("aria-label", text);
      else editor.view.dom.removeAttribute("aria-label");
      // The page itself is heard by its title as focus enters it: the same name, not an empty one.
      doc.title = text;
    },
    setEditable: (editable: boolean) => {
      editor.setEditable(!!editable, false);
      root.classList.toggle("read-only", !editable);
    },
    setTitleFirst: (first: boolean) => {
      titleFirst = !!first;
      root.classList.toggle("title-first", titleFirst);
      editor.view.dispatch(editor.state.tr.setMeta("titleLine", true));
    },
    setTheme: (tokens: Record<string, string>) => {
      const style = doc.documentElement.style;
      for (const [name, value] of Object.entries(tokens ?? {})) style.setProperty("--" + name, String(value));
    },
    setPromotedTitles: (titles: string[]) => {
      promoted = new Set(titles ?? []);
      decorateChecklists();
    },
    setPendingPromotions: (titles: string[]) => {
      pending = new Set(titles ?? []);
      decorateChecklists();
    },
    setPromoteEnabled: (enabled: boolean) => {
      promoteEnabled = !!enabled;
    },
    setAIActions: (ids: string[]) => {
      aiActions = Array.isArray(ids) ? ids.slice() : [];
      // The host offers other actions as the text changes (the first "/" makes it non-blank): an
      // open menu shows them for what is typed instead of closing under the typing.
      if (slashQuery) slashQueryUpdate();
    },
    setInlineWritingActions: (entries: InlineWritingEntry[], pauseMs: number, label: string) => {
      inlineActions = Array.isArray(entries) ? entries.slice() : [];
      // None offered: the host has ended any request under way and will not answer it.
      if (!inlineActions.length) setInlinePending(false);
      polishPauseMs = Number(pauseMs) || 2000;
      polishLabel = String(label ?? "Polish");
    },
    setBlockTools: (shown: boolean) => {
      blockTools = !!shown;
      closeSlash();
    },
    setMenuLabels: (labels: Record<string, { title: string; icon?: string }>) => {
      menuLabels = {};
      for (const [id, label] of Object.entries(labels ?? {}))
        if (label && typeof label.title == "string" && label.title) menuLabels[id] = { title: label.title, icon: typeof label.icon == "string" ? label.icon : undefined };
      closeSlash();
    },
    setSecure: (on: boolean) => {
      secure = !!on;
      root.classList.toggle("secure", secure);
    },
    setLinkHoverEnabled: (on: boolean) => {
      linkHover = !!on;
    },
    setMeetingContext: (available: boolean, label: string) => {
      meetingContext = { available: !!available, label: String(label ?? "") };
    },
    setNoteTags: (list: string[] | null, title: string, removeLabels: Record<string, string>, addLabel: string, task: boolean, suggestLabel: string | null) => {
      tags = { list: Array.isArray(list) ? list.slice() : null, title, removeLabels: removeLabels ?? {}, addLabel, task: !!task, suggestLabel };
      renderTags();
    },
    setCategorySuggestionBusy: (busy: boolean) => {
      suggestBusy = !!busy;
      renderTags();
    },
    setMarkdown: (text: string, generation: number, documentID?: string) => {
      gen = generation;
      docID = String(documentID ?? "");
      inlineRequests.clear();
      setInlinePending(false);
      popups.closeAll();
      load(String(text ?? ""));
    },
    // Hands back the text of the document it leaves, then shows the new one. Keys reach the page
    // by another road than the host's calls, so a swap can overtake keys typed just before it:
    // given how many key releases the host sent, it waits for them (at most a moment) and then
    // posts the leaving text as "swapLeft", so those words stay in the note they were typed in.
    swapDocument: (text: string, generation: number, documentID?: string, keysSent?: number) => {
      if (typeof keysSent == "number" && keysSeen < keysSent) {
        const timer = setTimeout(() => settleSwap(), swapKeyWaitMs);
        waitingSwap = {
          target: keysSent,
          run: () => {
            clearTimeout(timer);
            post({ type: "swapLeft", markdown: swapNow(text, generation, documentID), gen: generation });
          },
        };
        return { waiting: true };
      }
      return swapNow(text, generation, documentID);
    },
    // With the count of keys the host sent and a token, a flush waits for keys still on their way
    // and then posts the text in a "flushed" message instead of its answer.
    flushForHost: (keysSent?: number, token?: number) => {
      cancelChange();
      if (typeof keysSent == "number" && typeof token == "number" && keysSeen < keysSent) {
        const timer = setTimeout(() => settleFlushes(true), flushKeyWaitMs);
        waitingFlushes.push({
          target: keysSent,
          run: () => {
            clearTimeout(timer);
            post({ type: "flushed", token, markdown: handBack(), gen });
          },
        });
        return { waiting: true };
      }
      return handBack();
    },
    focusBody: () => {
      editor.commands.focus();
      takeKeysNow();
    },
    autofocusNote: (belowText?: boolean) => {
      if (belowText) focusBelowText();
      else editor.commands.focus(titleFirst && editor.state.doc.textContent == "" ? "start" : "end");
      takeKeysNow();
    },
    // Back from the tag editor the row's add button opened: the keyboard is on that button again
    // (focused anew, so that it is said although it kept the page's focus).
    focusTagAdd: () => {
      const add = tagRow.querySelector<HTMLElement>(".tag-add");
      if (!add) return;
      if (doc.activeElement === add) add.blur();
      add.focus();
    },
    editNoteTags: () => {
      const add = tagRow.querySelector(".tag-add");
      post({ type: "editNoteTags", anchor: add ? rectOf(add) : { x: 0, y: 0, width: 1, height: 1 }, gen });
    },
    recordCategoryChange: (argument: string) => {
      post({ type: "categoryHistory", action: String(argument), applied: true, gen });
    },
    undoCategoryChange: (argument: string) => {
      post({ type: "categoryHistory", action: String(argument), applied: false, gen });
    },
    executeBlock: (name: string) => {
      const c = editor.chain().focus();
      switch (name) {
        case "heading": c.toggleHeading({ level: 2 }).run(); break;
        case "bulletList": c.toggleBulletList().run(); break;
        case "numberedList": c.toggleOrderedList().run(); break;
        case "checklist": c.toggleTaskList().run(); break;
        case "quote": c.toggleBlockquote().run(); break;
        case "code": c.toggleCodeBlock().run(); break;
        case "divider": c.setHorizontalRule().run(); break;
        case "table": c.insertTable({ rows: 3, cols: 3, withHeaderRow: true }).run(); break;
        case "image": post({ type: "pickImage" }); break;
        case "pdf": post({ type: "pickMedia", mediaKind: "pdf" }); break;
        case "audio": post({ type: "pickMedia", mediaKind: "audio" }); break;
      }
    },
    // Text the host took before the page had the keys (its list, or the view before the page
    // showed the note): typed where the caret is, or at the end of the note (its title when
    // empty), as keys typed there would be; "\n" is Return and "\b" Backspace.
    typeText: (text: string) => {
      const typed = String(text ?? "");
      if (typed == "" || !editor.isEditable) return;
      if (caretPlaced) editor.commands.focus();
      else editor.commands.focus(titleFirst && editor.state.doc.textContent == "" ? "start" : "end");
      takeKeysNow();
      caretPlaced = true;
      // One character at a time, as keys come: "# " still makes a heading, "- " a list.
      const view = editor.view;
      for (const ch of typed) {
        if (ch == "\n") {
          editor.commands.enter();
          continue;
        }
        const { from, to, empty, $from } = view.state.selection;
        if (ch == "\b") {
          // The keymap joins lines and undoes input rules; a character before the caret is the
          // engine's own to delete, so it goes here.
          const state = view.state;
          editor.commands.keyboardShortcut("Backspace");
          if (!view.state.doc.eq(state.doc) || !view.state.selection.eq(state.selection)) continue;
          if (empty && $from.parentOffset > 0) {
            const before = $from.parent.textBetween(Math.max(0, $from.parentOffset - 2), $from.parentOffset, undefined, "\ufffc");
            const width = before.length == 2 && /[\ud800-\udbff][\udc00-\udfff]/.test(before) ? 2 : 1;
            view.dispatch(view.state.tr.delete(from - width, from));
          }
          continue;
        }
        if (!view.someProp("handleTextInput", (f) => f(view, from, to, ch))) view.dispatch(view.state.tr.insertText(ch, from, to));
      }
    },
    // Text the host puts before what the page holds, which stays as typed (the caret with it).
    // An empty document takes it as it loads a document.
    prependMarkdown: (text: string) => {
      const added = String(text ?? "");
      if (added.trim() == "") return;
      if (editor.state.doc.textContent == "" && editor.state.doc.childCount <= 1) {
        // A caret in the empty document stays after what came in, as it does after a prepend.
        const focused = editor.isFocused;
        load(added);
        if (focused) focusBelowText();
        return;
      }
      editor.chain().insertContentAt(0, codec.parse(added).content.toJSON() ?? [], { updateSelection: false }).run();
    },
    insertMarkdown: (text: string) => {
      editor.chain().focus().insertContent(fragmentOf(String(text ?? ""))).run();
    },
    // A press beside or below the page's text, on the host's side of it.
    focusEnd: () => {
      editor.commands.focus("end");
      takeKeysNow();
      caretPlaced = true;
    },
    focusAtPoint: (x: number, y: number) => {
      const dom = editor.view.dom.getBoundingClientRect();
      const left = Math.min(Math.max(Number(x) || 0, dom.left + 1), dom.right - 1);
      const top = Math.min(Math.max(Number(y) || 0, dom.top + 1), dom.bottom - 1);
      const pos = editor.view.posAtCoords({ left, top })?.pos;
      caretPlaced = true;
      if (pos == null) {
        editor.commands.focus("end");
        takeKeysNow();
        return;
      }
      // A point between blocks (beside a table) takes the line beside it, as a click there does:
      // the nearer in height of the text before and the text after.
      const $pos = editor.state.doc.resolve(pos);
      let selection: Selection = $pos.parent.inlineContent ? TextSelection.create(editor.state.doc, pos) : Selection.near($pos);
      if (!$pos.parent.inlineContent) {
        const away = (candidate: Selection | null) => {
          if (!candidate) return Infinity;
          try {
            const c = editor.view.coordsAtPos(candidate.head);
            return top < c.top ? c.top - top : top > c.bottom ? top - c.bottom : 0;
          } catch {
            return Infinity;
          }
        };
        const before = Selection.findFrom($pos, -1, true);
        const after = Selection.findFrom($pos, 1, true);
        const nearer = away(before) <= away(after) ? before ?? after : after ?? before;
        if (nearer) selection = nearer;
      }
      editor.view.dispatch(editor.state.tr.setSelection(selection));
      editor.commands.focus();
      takeKeysNow();
    },
    caretAtPoint: (x: number, y: number) => {
      const pos = editor.view.posAtCoords({ left: x, top: y });
      if (pos) editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, pos.pos)));
    },
    chooseInlineWritingAction: (action: string) => startInlineWriting(String(action)),
    // Applies a rewrite (or, with null, drops the request); true when the text was replaced.
    completeInlineWriting: (id: string, text: string | null) => {
      const request = inlineRequests.get(id);
      setInlinePending(false);
      if (!request || text == null) {
        if (text == null) inlineRequests.delete(id);
        return false;
      }
      const current = editor.state.doc.textBetween(request.from, Math.min(request.to, editor.state.doc.content.size), "\n");
      if (current != request.original) {
        inlineRequests.delete(id);
        return false;
      }
      const ok = editor.chain().insertContentAt({ from: request.from, to: request.to }, fragmentOf(text)).run();
      if (ok) request.replacement = text;
      else inlineRequests.delete(id);
      return ok;
    },
    undoInlineWriting: (id: string) => {
      const request = inlineRequests.get(id);
      if (!request || request.replacement == null) return false;
      inlineRequests.delete(id);
      return editor.commands.undo();
    },
    replaceRef: (from: string, to: string) => {
      const tr = editor.state.tr;
      editor.state.doc.descendants((node, pos) => {
        replaceReferences(node, from, to, tr, pos);
        return true;
      });
      if (tr.docChanged) editor.view.dispatch(tr.setMeta("addToHistory", false));
    },
    insertLocalImage: (src: string, _hostDrop: boolean) => {
      editor.chain().focus().setImage({ src: String(src) }).run();
    },
    // A media attachment is a link titled with its kind ("ostrel:pdf", "ostrel:audio").
    insertLocalMedia: (src: string, name: string, _hostDrop: boolean) => {
      const kind = /\.pdf(?:[?#]|$)/i.test(String(src)) ? "pdf" : "audio";
      editor.chain().focus().insertContent([
        { type: "text", text: String(name || kind), marks: [{ type: "link", attrs: { href: String(src), title: "ostrel:" + kind } }] },
        { type: "text", text: " " },
      ]).run();
    },
    linkResults: (token: number, results: { title: string; href: string; glyph: string }[]) => {
      if (!linkQuery || token != linkQuery.token) return;
      // Selected words that name no note or meeting still get a list to choose from.
      if (linkQuery.to != null && linkQuery.q != "" && (results ?? []).length == 0) {
        linkToken += 1;
        linkQuery = { ...linkQuery, q: "", token: linkToken };
        post({ type: "linkQuery", token: linkToken, q: "" });
        return;
      }
      linkQuery.results = (results ?? []).map((r) => ({ label: r.title, title: r.title, href: r.href, html: `${escapeHTML(r.glyph ?? "")} ${escapeHTML(r.title)}`, action: "link" }));
      showLinkResults();
    },
    linkPreviewResult: (token: number, preview: { title?: string; description?: string; site?: string; image?: string } | null) => {
      if (token != linkToken) return;
      root.dataset.linkPreview = preview ? String(preview.title ?? "") : "";
    },
    promoteOptions: (lists: { id: number; name: string }[]) => {
      promoteLists = Array.isArray(lists) ? lists.slice() : [];
      const sel = editor.state.selection;
      popups.open("promote-lists", promoteLists.map((l) => ({ label: l.name, html: escapeHTML(l.name), action: "list", listID: l.id })), caretRect(sel.from, sel.to), "list");
    },
    dismissPopupMenus: () => popups.closeAll(),
    closeHighlightColors: () => popups.close("highlight-menu"),
    popupInteraction: (interaction: { id: string; gen: number; action: string; index: number }) => popups.interaction(interaction),
    selectAll: () => {
      editor.commands.selectAll();
    },
    // The window's Edit menu: the editor's own history.
    undo: () => {
      editor.chain().focus().undo().run();
    },
    redo: () => {
      editor.chain().focus().redo().run();
    },
    suspendSectionFocus: () => {
      popups.closeAll();
      editor.commands.blur();
    },
    resumeSectionFocus: () => {
      // Coming back to the section leaves the text where the user left it.
      editor.commands.focus(null, { scrollIntoView: false });
      keepTextThroughTabIn();
    },
    indent: () => {
      editor.commands.sinkListItem(editor.isActive("taskItem") ? "taskItem" : "listItem");
    },
    outdent: () => {
      editor.commands.liftListItem(editor.isActive("taskItem") ? "taskItem" : "listItem");
    },
    // The host shows only the visible part of a tall document: the view is that part's height
    // and the text is drawn from `top` of the document down. The page itself never scrolls, so
    // every rectangle it tells stays in the view's coordinates.
    showFrom: (top: number) => {
      const px = Math.max(0, Math.round(Number(top) || 0));
      doc.documentElement.classList.toggle("windowed", true);
      windowTop = px;
      root.dataset.windowTop = String(px);
      root.style.transform = px ? `translateY(${-px}px)` : "";
      // The host's scroll moved the text under the view: open popups move with it.
      popups.reanchor(popupAnchor);
    },
    // For tests and the host's checks: what the page would flush now.
    markdown,
    get generation() {
      return gen;
    },
    get state() {
      return {
        aiActions, blockTools, menu: slashQuery ? slashItems(slashQuery.q).map((item) => item.label) : [], inlineActions, polishPauseMs, polishLabel, secure, linkHover, promoteEnabled, meetingContext, tags, suggestBusy,
        placeholders, titleFirst, promoted: [...promoted], pending: [...pending], linkPreview: root.dataset.linkPreview ?? "",
      };
    },
    get caretBlinking() {
      return caret.blinking;
    },
    editor,
  };

  // Every host-called function reports a failure of its own to the host.
  const keepDocument = new Set<string>(["dismissPopupMenus", "suspendSectionFocus", "resumeSectionFocus", "showFrom"]);
  for (const key of Object.keys(api) as (keyof typeof api)[]) {
    const value = api[key];
    if (typeof value == "function" && key != "markdown") (api as any)[key] = guarded(value as any, keepDocument.has(key));
  }
  return api;
}

export function escapeHTML(text: string): string {
  return String(text).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]!);
}

declare global {
  interface Window {
    veskNativePopupHost?: boolean;
  }
}
