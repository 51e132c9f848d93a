// The page's functions as the host calls them, and the messages they make it send.
import { test } from "node:test";
import assert from "node:assert/strict";
import { makePage } from "./dom.mjs";

const settle = (ms = 200) => new Promise((r) => setTimeout(r, ms));

test("documents load with their generation, flush back and swap out", async () => {
  const { page, take } = await makePage();
  page.setMarkdown("- [ ] one\n- [x] two", 1);
  assert.equal(page.flushForHost(), "- [ ] one\n- [x] two");
  const left = page.swapDocument("# Other", 2);
  assert.equal(left, "- [ ] one\n- [x] two");
  assert.equal(page.flushForHost(), "# Other");
  await settle(50);
  assert.deepEqual(take("swapped").map((m) => m.gen), [2]);
  // Loads are the host's own text: they send no change.
  assert.equal(take("change").length, 0);
});

test("a swap waits for the keys the host sent before it, so their words stay in the note left", async () => {
  const { window, page, take } = await makePage();
  const keyUp = () => window.document.dispatchEvent(new window.KeyboardEvent("keyup", { key: "x" }));
  page.setMarkdown("A", 1, "note-a");
  keyUp();
  // Two keys sent, one in: the second is still on its way when the swap is asked for.
  assert.deepEqual(page.swapDocument("B", 2, "note-b", 2), { waiting: true });
  page.editor.commands.setTextSelection(2);
  page.editor.commands.insertContent("z");
  assert.equal(take("swapLeft").length, 0);
  keyUp();
  await settle(0);
  assert.deepEqual(take("swapLeft"), [{ type: "swapLeft", markdown: "Az", gen: 2 }]);
  assert.equal(page.flushForHost(), "B");
  // Keys all in: at once, as before.
  keyUp();
  assert.equal(page.swapDocument("C", 3, "note-c", 3), "B");
  // Keys that never come hold the swap only a moment; any other call of the host ends the wait.
  assert.deepEqual(page.swapDocument("D", 4, "note-d", 9), { waiting: true });
  await settle(600);
  assert.deepEqual(take("swapLeft").slice(1).map((m) => [m.markdown, m.gen]), [["C", 4]]);
  page.swapDocument("E", 5, "note-e", 9);
  assert.equal(page.flushForHost(), "E");
  assert.deepEqual(take("swapLeft").slice(2).map((m) => [m.markdown, m.gen]), [["D", 5]]);
});

test("a flush waits for the keys the host sent before it and hands the text back by its token", async () => {
  const { window, page, take } = await makePage();
  const keyUp = () => window.document.dispatchEvent(new window.KeyboardEvent("keyup", { key: "x" }));
  page.setMarkdown("A", 1, "note-a");
  keyUp();
  assert.deepEqual(page.flushForHost(2, 7), { waiting: true });
  page.editor.commands.setTextSelection(2);
  page.editor.commands.insertContent("z");
  assert.equal(take("flushed").length, 0);
  keyUp();
  await settle(0);
  assert.deepEqual(take("flushed"), [{ type: "flushed", token: 7, markdown: "Az", gen: 1 }]);
  // Keys all in, or no count given: the answer at once, as before.
  assert.equal(page.flushForHost(2, 8), "Az");
  assert.equal(page.flushForHost(), "Az");
  // Any other call of the host hands a waiting flush back first, before it changes the document;
  // the view's own calls as it hides or scrolls leave the document and the wait as they are.
  assert.deepEqual(page.flushForHost(5, 9), { waiting: true });
  page.dismissPopupMenus();
  page.suspendSectionFocus();
  page.showFrom(0);
  assert.equal(take("flushed").length, 1);
  page.swapDocument("B", 2, "note-b");
  assert.deepEqual(take("flushed").slice(1), [{ type: "flushed", token: 9, markdown: "Az", gen: 1 }]);
  // Keys that never come hold the flush a bounded while.
  assert.deepEqual(page.flushForHost(9, 10), { waiting: true });
  await settle(2200);
  assert.deepEqual(take("flushed").slice(2), [{ type: "flushed", token: 10, markdown: "B", gen: 2 }]);
});

// The browser writes a typed character into the page's DOM and fires the key's keyup in the same
// turn; the editor reads that DOM change only in a microtask after the keyup's listeners.
test("a swap waiting for the last key hands back that key's character, not the text before it", async () => {
  const { window, page, take } = await makePage();
  page.setMarkdown("Note A", 1, "note-a");
  assert.deepEqual(page.swapDocument("Note B", 2, "note-b", 1), { waiting: true });
  const text = window.document.querySelector(".ProseMirror p").firstChild;
  text.data += "z";
  window.document.dispatchEvent(new window.KeyboardEvent("keyup", { key: "z" }));
  await settle(50);
  assert.deepEqual(take("swapLeft"), [{ type: "swapLeft", markdown: "Note Az", gen: 2 }]);
  // The character stays out of the note swapped in.
  assert.equal(page.flushForHost(), "Note B");
  assert.equal(page.markdown(), "Note B");
});

test("a document nobody changed hands back the host's own text, however it would be written", async () => {
  const { page, take } = await makePage();
  // Texts the page would write another way: a trailing space, an escape, a star list.
  for (const [i, text] of ["Para. ", "a \\* b", "* one\n* two"].entries()) {
    page.setMarkdown(text, i + 1, "note-" + i);
    assert.equal(page.flushForHost(), text);
    assert.equal(page.swapDocument("Next", i + 10, "next"), text);
  }
  page.setMarkdown("Para. ", 20, "note-a");
  page.editor.commands.focus();
  page.editor.commands.blur();
  await settle(50);
  assert.deepEqual(take("blur").map((m) => m.markdown), ["Para. "]);
  // Once changed, the page's own writing is handed back; changed back, the host's text again.
  page.editor.commands.setTextSelection(1);
  page.editor.commands.insertContent("x");
  assert.equal(page.flushForHost(), "xPara.");
  page.editor.commands.undo();
  assert.equal(page.flushForHost(), "Para. ");
});

test("an edit is reported once as a change of the current generation", async () => {
  const { page, take } = await makePage();
  page.setMarkdown("Hello", 4, "note-a");
  page.editor.commands.setTextSelection(6);
  page.editor.commands.insertContent(" world");
  await settle();
  assert.deepEqual(take("change"), [{ type: "change", markdown: "Hello world", gen: 4, doc: "note-a" }]);
  // A flush takes over a change still waiting: it is not sent a second time.
  page.editor.commands.insertContent("!");
  assert.equal(page.flushForHost(), "Hello world!");
  await settle();
  assert.equal(take("change").length, 1);
});

test("a change names the document the page holds, the one a swap brought in", async () => {
  const { page, take } = await makePage();
  page.setMarkdown("A", 1, "note-a");
  page.swapDocument("B", 2, "note-b");
  page.editor.commands.setTextSelection(2);
  page.editor.commands.insertContent("b");
  await settle();
  assert.deepEqual(take("change").map((m) => [m.doc, m.gen, m.markdown]), [["note-b", 2, "Bb"]]);
});

test("a change pending for the previous document is never reported under the new one", async () => {
  const { page, take } = await makePage();
  page.setMarkdown("A", 1);
  page.editor.commands.insertContent("typed");
  const left = page.swapDocument("B", 2);
  await settle();
  assert.match(left, /typed/);
  assert.equal(take("change").length, 0);
});

test("block commands, insertion and reference rewrites change the document", async () => {
  const { page } = await makePage();
  page.setMarkdown("item", 1);
  page.editor.commands.setTextSelection(2);
  page.executeBlock("checklist");
  assert.equal(page.flushForHost(), "- [ ] item");
  page.setMarkdown("", 2);
  page.insertLocalImage("ostrel-image://abc", false);
  page.insertLocalMedia("ostrel-media://f.pdf", "Minutes.pdf", true);
  assert.equal(page.flushForHost(), "![](ostrel-image://abc)[Minutes.pdf](ostrel-media://f.pdf \"ostrel:pdf\") ");
  page.replaceRef("ostrel-image://abc", "ostrel-remote://images/x/y.png");
  assert.match(page.flushForHost(), /!\[\]\(ostrel-remote:\/\/images\/x\/y\.png\)/);
  page.setMarkdown("Start", 3);
  page.editor.commands.setTextSelection(6);
  page.insertMarkdown("\n\n**bold** text");
  assert.match(page.flushForHost(), /\*\*bold\*\* text/);
});

test("keys typed while no note was shown go to the note shown next, at its end", async () => {
  const { page, take } = await makePage();
  page.setMarkdown("A", 1, "a");
  page.swapDocument("", 2, "");
  page.editor.commands.insertContent("cd");
  // The leaving text still goes back (the host has no note to save it in).
  assert.equal(page.swapDocument("", 3, "new"), "cd");
  // Reported as the new note's change, as keys typed there would be.
  await settle(200);
  assert.deepEqual(take("change").pop(), { type: "change", markdown: "cd", gen: 3, doc: "new" });
  page.editor.commands.insertContent("e");
  assert.equal(page.flushForHost(), "cde", "the caret follows what was carried");
  page.swapDocument("", 4, "");
  page.editor.commands.insertContent("fg");
  page.swapDocument("Old text", 5, "b");
  assert.equal(page.flushForHost(), "Old text\n\nfg");
  // Nothing typed in between, or a note left that had its own id: nothing is carried.
  page.swapDocument("", 6, "");
  assert.equal(page.swapDocument("X", 7, "c"), "");
  assert.equal(page.flushForHost(), "X");
  page.editor.commands.insertContent("y");
  page.swapDocument("Z", 8, "d");
  assert.equal(page.flushForHost(), "Z");
});

test("text the host's list took is typed at the note's end, or where the person put the caret", async () => {
  const { window, page } = await makePage();
  page.setMarkdown("# Plan\n\nFirst", 1, "a");
  page.typeText(" more");
  page.typeText("!");
  assert.equal(page.flushForHost(), "# Plan\n\nFirst more!");
  page.editor.commands.setTextSelection(3);
  page.editor.view.dom.dispatchEvent(new window.FocusEvent("focus"));
  page.typeText("X");
  assert.equal(page.flushForHost(), "# PlXan\n\nFirst more!");
  // A note loaded afresh has no caret of the person's yet; a typed "# " still starts a heading.
  page.swapDocument("Line", 2, "b");
  page.typeText("s");
  assert.equal(page.flushForHost(), "Lines");
  page.setMarkdown("", 3, "c");
  page.typeText("# Title");
  assert.equal(page.flushForHost(), "# Title");
  // Return and Backspace held by the view come as "\n" and "\b", and act as those keys would.
  page.setMarkdown("Title\n\nBody", 4, "d");
  page.focusEnd();
  page.typeText("ab\bc\nNext\b\bw");
  assert.equal(page.flushForHost(), "Title\n\nBodyac\n\nNew");
  page.typeText("\n\b\b😀\b!");
  assert.equal(page.flushForHost(), "Title\n\nBodyac\n\nNe!");
  page.setMarkdown("- one", 5, "e");
  page.typeText("\ntwo");
  assert.equal(page.flushForHost(), "- one\n- two");
});

test("blocks that need native files ask the host", async () => {
  const { page, take } = await makePage();
  page.executeBlock("image");
  page.executeBlock("pdf");
  page.executeBlock("audio");
  assert.deepEqual(take().map((m) => [m.type, m.mediaKind]), [["pickImage", undefined], ["pickMedia", "pdf"], ["pickMedia", "audio"]]);
});

test("the tag row shows tags with their labels and reports the user's gestures", async () => {
  const { window, page, take } = await makePage();
  page.setMarkdown("x", 5);
  page.setNoteTags(["work", "home"], "Categories on this note", { work: "Remove from work", home: "Remove from home" }, "Add category", false, "Suggest categories");
  const row = window.document.querySelector(".tag-row");
  assert.equal(row.hidden, false);
  assert.equal(row.querySelectorAll(".tag").length, 2);
  assert.equal(row.querySelector(".tag-remove").getAttribute("aria-label"), "Remove from work");
  // A named group of buttons, the add button heard by its words.
  assert.equal(row.getAttribute("role"), "group");
  assert.equal(row.getAttribute("aria-label"), "Categories on this note");
  assert.equal(row.querySelector(".tag-add").getAttribute("aria-label"), "Add category");
  assert.deepEqual([...row.querySelectorAll("button")].map((b) => b.tagName + ":" + (b.getAttribute("aria-label") ?? b.textContent)),
    ["BUTTON:work", "BUTTON:Remove from work", "BUTTON:home", "BUTTON:Remove from home", "BUTTON:Add category", "BUTTON:Suggest categories"]);
  row.querySelector(".tag-remove").click();
  row.querySelector(".tag-open").click();
  row.querySelector(".tag-suggest").click();
  assert.deepEqual(take().filter((m) => m.type != "height").map((m) => [m.type, m.tag ?? null, m.gen]), [["removeNoteTag", "work", 5], ["openNoteTag", "work", 5], ["suggestNoteCategories", null, 5]]);
  page.setCategorySuggestionBusy(true);
  assert.equal(row.querySelector(".tag-suggest").disabled, true);
  page.setNoteTags(null, "", {}, "", false, null);
  assert.equal(row.hidden, true);
});

test("the text is one named multi-line text field whose checklist items are check boxes with their state", async () => {
  const { window, page } = await makePage();
  page.setMarkdown("# Groceries\n\n- [ ] eggs\n- [x] flour", 1);
  const box = window.document.querySelector(".ProseMirror");
  assert.equal(box.getAttribute("role"), "textbox");
  assert.equal(box.getAttribute("aria-multiline"), "true");
  assert.equal(box.getAttribute("contenteditable"), "true");
  assert.equal(box.hasAttribute("aria-label"), false);
  assert.equal(window.document.title, "");
  page.setAccessibleName("Note");
  assert.equal(box.getAttribute("aria-label"), "Note");
  assert.equal(window.document.title, "Note");
  // Edits, another document and a read-only page keep the name and the role.
  page.editor.commands.insertContentAt(box.textContent.length, "!");
  page.swapDocument("Other", 2, "b");
  page.setEditable(false);
  assert.equal(box.getAttribute("aria-label"), "Note");
  assert.equal(box.getAttribute("role"), "textbox");
  page.setEditable(true);
  page.setAccessibleName("");
  assert.equal(box.hasAttribute("aria-label"), false);
  assert.equal(window.document.title, "");

  // A note's first line, drawn as its title, is heard as a heading; a heading stays one.
  page.setTitleFirst(true);
  page.setMarkdown("Groceries\n\nfor the week", 3);
  const blocks = () => [...box.children].map((b) => `${b.tagName}:${b.getAttribute("role") ?? ""}:${b.getAttribute("aria-level") ?? ""}`);
  assert.deepEqual(blocks(), ["P:heading:1", "P::"]);
  page.editor.commands.insertContentAt(1, "Weekly ");
  assert.deepEqual(blocks(), ["P:heading:1", "P::"]);
  page.setMarkdown("# Groceries\n\nfor the week", 4);
  assert.deepEqual(blocks(), ["H1::", "P::"]);
  page.setTitleFirst(false);
  page.setMarkdown("Groceries\n\nfor the week", 5);
  assert.deepEqual(blocks(), ["P::", "P::"]);

  page.setMarkdown("- [ ] eggs\n- [x] flour", 6);
  const boxes = () => [...window.document.querySelectorAll("ul[data-type='taskList'] input[type='checkbox']")];
  assert.deepEqual(boxes().map((b) => b.checked), [false, true]);
  assert.deepEqual(boxes().map((b) => b.getAttribute("aria-label")), ["Task item checkbox for eggs", "Task item checkbox for flour"]);
  // The names follow what is typed into the items, and name an item by its own line.
  page.setMarkdown("- [ ] \n- [x] flour\n  - [ ] rye", 7);
  page.editor.commands.insertContentAt(3, "milk");
  assert.deepEqual(boxes().map((b) => b.getAttribute("aria-label")),
    ["Task item checkbox for milk", "Task item checkbox for flour", "Task item checkbox for rye"]);
  const fresh = await makePage();
  fresh.page.setMarkdown("- [ ] \n- [x] flour\n  - [ ] rye", 1);
  fresh.page.editor.commands.insertContentAt(3, "milk");
  assert.deepEqual([...fresh.window.document.querySelectorAll("ul[data-type='taskList'] input")].map((b) => b.getAttribute("aria-label")),
    ["Task item checkbox for milk", "Task item checkbox for flour", "Task item checkbox for rye"]);
  // The state follows the document.
  page.editor.commands.command(({ tr }) => {
    let at = -1;
    tr.doc.descendants((node, pos) => { if (at < 0 && node.type.name == "taskItem") at = pos; });
    tr.setNodeMarkup(at, undefined, { checked: true });
    return true;
  });
  assert.deepEqual(boxes().map((b) => b.checked), [true, true, false]);
});

test("a checklist box pressed from the keyboard checks its item and keeps the keyboard", async () => {
  const { window, page } = await makePage();
  page.setMarkdown("Title\n\n- [ ] eggs\n- [ ] flour", 1);
  page.editor.commands.focus("start");
  const boxes = () => [...window.document.querySelectorAll("ul[data-type='taskList'] input[type='checkbox']")];
  const second = boxes()[1];
  // The editor takes a first focus inside it back into the text a moment later here, which the
  // engine does not: the box is focused again after it.
  second.focus();
  await settle(30);
  second.focus();
  assert.equal(window.document.activeElement, second);
  // Space on a focused check box: a click with no pointer behind it.
  second.dispatchEvent(new window.MouseEvent("click", { bubbles: true, cancelable: true, detail: 0 }));
  await settle(20);
  assert.equal(page.markdown(), "Title\n\n- [ ] eggs\n- [x] flour");
  assert.deepEqual(boxes().map((b) => b.checked), [false, true]);
  assert.equal(window.document.activeElement, boxes()[1], "the keyboard went back into the text");
  second.dispatchEvent(new window.MouseEvent("click", { bubbles: true, cancelable: true, detail: 0 }));
  await settle(20);
  assert.equal(page.markdown(), "Title\n\n- [ ] eggs\n- [ ] flour");
  assert.equal(window.document.activeElement, boxes()[1]);
  // A read-only page changes nothing.
  page.setEditable(false);
  boxes()[0].dispatchEvent(new window.MouseEvent("click", { bubbles: true, cancelable: true, detail: 0 }));
  await settle(20);
  assert.equal(page.markdown(), "Title\n\n- [ ] eggs\n- [ ] flour");
  assert.deepEqual(boxes().map((b) => b.checked), [false, false]);
});

test("checklist items made tasks, or on their way, are marked, and only those", async () => {
  const { window, page } = await makePage();
  page.setMarkdown("- [ ] eggs\n- [ ] flour\n  - [ ] rye\n- [ ] salt", 1);
  page.setPromotedTitles(["eggs", "rye"]);
  page.setPendingPromotions(["salt"]);
  const marks = () => [...window.document.querySelectorAll(".ProseMirror li")].map((li) =>
    `${li.querySelector("p").textContent}:${li.classList.contains("promoted") ? "promoted" : li.classList.contains("promotion-pending") ? "pending" : "-"}`);
  assert.deepEqual(marks(), ["eggs:promoted", "flour:-", "rye:promoted", "salt:pending"]);
  // An edit marks again by the items' new words.
  page.editor.commands.insertContentAt(3, "X");
  assert.deepEqual(marks(), ["Xeggs:-", "flour:-", "rye:promoted", "salt:pending"]);
  page.setPromotedTitles([]);
  assert.deepEqual(marks(), ["Xeggs:-", "flour:-", "rye:-", "salt:pending"]);
});

test("inline writing: a request goes out, its rewrite applies once and undoes", async () => {
  const { page, take } = await makePage();
  page.setMarkdown("rough text here", 7);
  page.setInlineWritingActions([{ id: "cleanup", title: "Clean up" }], 2000, "Polish");
  page.editor.commands.setTextSelection({ from: 1, to: 6 });
  page.chooseInlineWritingAction("cleanup");
  const [request] = take("inlineWriting");
  assert.equal(request.gen, 7);
  const body = JSON.parse(request.markdown);
  assert.deepEqual([body.action, body.text], ["cleanup", "rough"]);
  assert.equal(page.completeInlineWriting(body.id, "Clean"), true);
  assert.equal(page.flushForHost(), "Clean text here");
  assert.equal(page.undoInlineWriting(body.id), true);
  assert.equal(page.flushForHost(), "rough text here");
  assert.equal(page.completeInlineWriting("unknown", "x"), false);
  // An action the host did not offer sends nothing.
  page.chooseInlineWritingAction("summarize");
  assert.equal(take("inlineWriting").length, 1);
});

test("inline writing: the editor dims while a request waits, and no longer than its bound", async (t) => {
  const { window, page, take } = await makePage();
  const root = window.document.getElementById("editor");
  const dimmed = () => root.classList.contains("inline-writing-pending");
  const offer = () => page.setInlineWritingActions([{ id: "cleanup", title: "Clean up" }], 2000, "Polish");
  const ask = () => {
    page.chooseInlineWritingAction("cleanup");
    const all = take("inlineWriting");
    return JSON.parse(all[all.length - 1].markdown).id;
  };
  page.setMarkdown("rough text here", 3);
  offer();
  t.mock.timers.enable({ apis: ["setTimeout"] });
  // An answer, even a refusal, ends it.
  let id = ask();
  assert.equal(dimmed(), true);
  assert.equal(page.completeInlineWriting(id, null), false);
  assert.equal(dimmed(), false);
  // Another document, or no action offered any more (the host ended the request): ended too.
  ask();
  page.setMarkdown("other text", 4);
  assert.equal(dimmed(), false);
  offer();
  ask();
  page.setInlineWritingActions([], 2000, "Polish");
  assert.equal(dimmed(), false);
  // A request the host dropped without a word: the dimming ends after 10 s; a late answer still applies.
  offer();
  page.editor.commands.setTextSelection({ from: 1, to: 6 });
  id = ask();
  t.mock.timers.tick(9999);
  assert.equal(dimmed(), true);
  t.mock.timers.tick(1);
  assert.equal(dimmed(), false);
  assert.equal(page.completeInlineWriting(id, "OTHER"), true);
  assert.equal(page.flushForHost(), "OTHER text");
});

test("link search answers only the latest query, and a chosen result becomes a link", async () => {
  const { page, take } = await makePage();
  page.setMarkdown("", 1);
  page.editor.commands.insertContent("[[wee");
  const queries = take("linkQuery");
  assert.equal(queries.at(-1).q, "wee");
  const token = queries.at(-1).token;
  page.linkResults(token - 1, [{ title: "Old", href: "ostrel://note/1", glyph: "≣" }]);
  page.linkResults(token, [{ title: "Weekly", href: "ostrel://note/2", glyph: "≣" }]);
  page.popupInteraction({ id: "link-search", gen: 999, action: "choose", index: 0 });
  assert.equal(page.editor.state.doc.textContent, "[[wee", "a stale menu generation is dropped");
  // The page's own list (no native host) picks through the same path.
  const menu = page.editor.view.dom.ownerDocument.getElementById("link-search");
  menu.querySelector(".item").dispatchEvent(new page.editor.view.dom.ownerDocument.defaultView.MouseEvent("mousedown", { bubbles: true }));
  assert.equal(page.flushForHost(), "[Weekly](ostrel://note/2) ");
});

test("keys pick from the link list: arrows move, Return and Tab take, Escape closes for that [[", async () => {
  const { window, page, take } = await makePage();
  const key = (k, extra = {}) => {
    const event = new window.KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...extra });
    page.editor.view.dom.dispatchEvent(event);
    return event.defaultPrevented;
  };
  const results = [{ title: "Weekly", href: "ostrel://note/2", glyph: "≣" }, { title: "Weekend", href: "ostrel://note/3", glyph: "≣" }];
  for (const [taking, chosen] of [["Enter", "Weekend"], ["Tab", "Weekly"]]) {
    page.setMarkdown("Plan", 1);
    page.editor.commands.setTextSelection(5);
    page.editor.commands.insertContent(" [[wee");
    page.linkResults(take("linkQuery").at(-1).token, results);
    if (taking == "Enter") {
      assert.equal(key("ArrowDown"), true);
      assert.equal(key("ArrowDown"), true);
      assert.equal(key("ArrowUp"), true);
    }
    assert.equal(key(taking), true, taking);
    assert.equal(page.flushForHost(), `Plan [${chosen}](ostrel://note/${chosen == "Weekly" ? 2 : 3}) `, taking);
    // With the list closed the key is the editor's own again: Return makes a new paragraph.
    key(taking);
    assert.equal(page.editor.state.doc.childCount, taking == "Enter" ? 2 : 1, taking);
  }
  // Escape closes the list and keeps the text; more typing at the same "[[" opens nothing.
  page.setMarkdown("", 2);
  page.editor.commands.insertContent("[[wee");
  page.linkResults(take("linkQuery").at(-1).token, results);
  assert.equal(key("Escape"), true);
  page.editor.commands.insertContent("k");
  assert.equal(take("linkQuery").at(-1).q, "wee");
  assert.equal(page.flushForHost(), "[[week");
});

test("the selection bubble links the selected words to a note, keeping the words", async () => {
  const { page, take } = await makePage();
  page.setMenuLabels({ linkNote: { title: "Link to note" } });
  page.setMarkdown("See the weekly plan here", 1);
  page.editor.commands.setTextSelection({ from: 9, to: 20 });
  const toolbar = page.editor.view.dom.ownerDocument.getElementById("sel-toolbar");
  const buttons = [...toolbar.querySelectorAll("button")];
  const link = buttons.findIndex((b) => b.title == "Link to note");
  assert.notEqual(link, -1);
  toolbar.querySelectorAll("button")[link].dispatchEvent(new page.editor.view.dom.ownerDocument.defaultView.MouseEvent("mousedown", { bubbles: true }));
  assert.equal(take("linkQuery").at(-1).q, "weekly plan");
  // No note by those words: the list offers every note instead.
  page.linkResults(take("linkQuery").at(-1).token, []);
  const retry = take("linkQuery").at(-1);
  assert.equal(retry.q, "");
  page.linkResults(retry.token, [{ title: "Plans", href: "ostrel://note/7", glyph: "≣" }]);
  page.editor.view.dom.dispatchEvent(new page.editor.view.dom.ownerDocument.defaultView.KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
  assert.equal(page.flushForHost(), "See the [weekly plan](ostrel://note/7) here");
  assert.equal(page.editor.state.selection.empty, true);
  // A locked note offers no link.
  page.setSecure(true);
  page.editor.commands.setTextSelection({ from: 1, to: 4 });
  const secureButtons = [...(page.editor.view.dom.ownerDocument.getElementById("sel-toolbar")?.querySelectorAll("button") ?? [])];
  assert.equal(secureButtons.some((b) => b.title == "Link to note"), false);
});

test("theme tokens become CSS variables", async () => {
  const { window, page } = await makePage();
  page.setTheme({ text: "#ffffff", "body-font-size": "20.0px" });
  const style = window.document.documentElement.style;
  assert.equal(style.getPropertyValue("--text"), "#ffffff");
  assert.equal(style.getPropertyValue("--body-font-size"), "20.0px");
});

test("the / menu shows only while a command is typed, with the host's titles, and runs the choice", async () => {
  const { window, page, take } = await makePage();
  const doc = window.document;
  page.setMarkdown("", 1);
  page.setBlockTools(true);
  page.setAIActions(["summarize", "template", "unlabelled"]);
  page.setMenuLabels({ heading: { title: "Heading", icon: "<svg></svg>" }, checklist: { title: "Checklist" }, summarize: { title: "Summarize" }, template: { title: "Generate a template…" } });
  assert.equal(doc.getElementById("slash-menu"), null, "nothing is shown before a / is typed");
  assert.equal(doc.querySelector(".block-tools"), null, "no standing row of commands");

  page.editor.commands.insertContent("/");
  const titles = () => Array.from(doc.querySelectorAll("#slash-menu .item")).map((e) => e.textContent);
  assert.deepEqual(titles(), ["Heading", "Checklist", "Summarize", "Generate a template…"], "commands without a title are left out, never shown as identifiers");
  page.editor.commands.insertContent("che");
  assert.deepEqual(titles(), ["Checklist"]);
  page.editor.view.someProp("handleKeyDown", (f) => f(page.editor.view, new window.KeyboardEvent("keydown", { key: "Enter" })));
  assert.equal(doc.getElementById("slash-menu"), null);
  assert.equal(page.flushForHost(), "- [ ] ", "the typed command gave way to the block");

  // An AI action goes to the host; Escape closes the menu for that "/" only.
  page.setMarkdown("Draft", 2);
  page.editor.commands.setTextSelection(6);
  page.editor.commands.insertContent(" /sum");
  doc.querySelector("#slash-menu .item").dispatchEvent(new window.MouseEvent("mousedown", { bubbles: true }));
  assert.deepEqual(take("aiAction").map((m) => m.action), ["summarize"]);
  assert.equal(page.flushForHost(), "Draft ", "the command text is gone, the space before it stays");
  page.editor.commands.insertContent(" /");
  page.editor.view.someProp("handleKeyDown", (f) => f(page.editor.view, new window.KeyboardEvent("keydown", { key: "Escape" })));
  page.editor.commands.insertContent("h");
  assert.equal(doc.getElementById("slash-menu"), null, "a dismissed menu stays closed while its command is typed on");

  // A slash inside a word or a path opens nothing; without block tools only the actions are offered.
  page.setMarkdown("", 3);
  page.editor.commands.insertContent("and/or");
  assert.equal(doc.getElementById("slash-menu"), null);
  page.setBlockTools(false);
  page.editor.commands.insertContent(" /");
  assert.deepEqual(titles(), ["Summarize", "Generate a template…"]);
});

test("the / menu stays open when the host offers other commands as it is typed", async () => {
  const { window, page } = await makePage();
  const doc = window.document;
  const titles = () => Array.from(doc.querySelectorAll("#slash-menu .item")).map((e) => e.textContent);
  page.setMarkdown("", 1);
  page.setMenuLabels({ template: { title: "Generate a template…" }, summarize: { title: "Summarize" } });
  page.setAIActions(["template"]);
  page.editor.commands.insertContent("/");
  assert.deepEqual(titles(), ["Generate a template…"]);
  // The text is no longer blank: the host now offers the writing actions too.
  page.setAIActions(["template", "summarize"]);
  assert.deepEqual(titles(), ["Generate a template…", "Summarize"], "the menu under the typed / shows the new list");
  page.editor.commands.insertContent("sum");
  assert.deepEqual(titles(), ["Summarize"]);
  page.setAIActions(["template"]);
  assert.equal(doc.getElementById("slash-menu"), null, "nothing left to offer for what is typed");
});

test("a press below the text puts the caret at the end; presses in the text and read-only pages keep theirs", async () => {
  const { window, page } = await makePage();
  page.setMarkdown("First line\n\nSecond line", 1);
  page.editor.commands.setTextSelection(1);
  const press = (target, clientY) => {
    const event = new window.MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0, clientY });
    target.dispatchEvent(event);
    return event.defaultPrevented;
  };
  const end = () => page.editor.state.doc.content.size - 1;
  // Inside the text: the editor's own handling, nothing moved here.
  assert.equal(press(page.editor.view.dom.querySelector("p"), 5), false);
  assert.equal(page.editor.state.selection.from, 1);
  // The empty page below the document.
  assert.equal(press(window.document.documentElement, 400), true);
  assert.equal(page.editor.state.selection.from, end());
  assert.equal(page.editor.state.selection.empty, true);
  page.editor.commands.insertContent("!");
  assert.equal(page.flushForHost(), "First line\n\nSecond line!");
  // A read-only page takes no caret.
  page.editor.commands.setTextSelection(1);
  page.setEditable(false);
  assert.equal(press(window.document.body, 400), false);
  assert.equal(page.editor.state.selection.from, 1);
});

// The engine keeps counting presses across a load: a press quick after one in the note left
// arrives as a second or third click and would select a word or the paragraph of the new note.
test("the click count starts afresh when another note is loaded", async () => {
  const { window, page } = await makePage();
  const view = page.editor.view;
  let at = 0;
  view.posAtCoords = () => ({ pos: at, inside: 0 });
  const press = (detail) => {
    const target = view.dom.querySelector("p");
    for (const type of ["mousedown", "mouseup"])
      target.dispatchEvent(new window.MouseEvent(type, { bubbles: true, cancelable: true, button: 0, detail, clientX: 5, clientY: 5 }));
    const { from, to } = page.editor.state.selection;
    return page.editor.state.doc.textBetween(from, to);
  };
  page.setMarkdown("Note A ends here", 1, "a");
  at = 17;
  assert.equal(press(1), "");
  for (const [how, swap] of [["a swap", (text, g, id) => page.swapDocument(text, g, id)], ["a load", (text, g, id) => page.setMarkdown(text, g, id)]]) {
    swap("Note B last word", 2, "b");
    at = 17;
    // The second and third presses of the engine's run are the first ones in this note.
    assert.equal(press(2), "", how);
    page.editor.commands.insertContent("!");
    assert.equal(page.flushForHost(), "Note B last word!", how);
    // A real double and triple click in the same note still select a word and the paragraph.
    assert.equal(press(3), "word", how);
    assert.equal(press(4), "Note B last word!", how);
    // A new run of the engine is counted as it comes.
    assert.equal(press(1), "", how);
    assert.equal(press(2), "word", how);
    swap("Note A ends here", 3, "a");
    at = 17;
    assert.equal(press(3), "", how);
  }
});

// Keys typed one by one, as the browser hands them to the editor (input rules see each one).
function typeText(page, text) {
  const view = page.editor.view;
  for (const ch of text) {
    const { from, to } = view.state.selection;
    const handled = view.someProp("handleTextInput", (f) => f(view, from, to, ch));
    if (!handled) view.dispatch(view.state.tr.insertText(ch, from, to));
  }
}

test("typed links: an address with its scheme and Markdown link syntax become links", () => {
  const cases = [
    ["see https://example.com/a?b=1 ", "see <https://example.com/a?b=1> "],
    ["mail [Kim](mailto:kim@example.com)", "mail [Kim](mailto:kim@example.com)"],
    ["www.example.com ", "[www.example.com](http://www.example.com) "],
    ["read [the plan](https://example.com/plan) now", "read [the plan](https://example.com/plan) now"],
    ["[Pesto](ostrel://note/N1)", "[Pesto](ostrel://note/N1)"],
    // Text that only looks like an address, an image, an escaped bracket and an unsafe address stay text.
    ["readme.md and notes.txt ", null],
    ["![alt](https://example.com/a.png)", null],
    ["[x](javascript:alert(1))", null],
  ];
  return (async () => {
    const { page } = await makePage();
    for (const [typed, expected] of cases) {
      page.setMarkdown("", 1);
      page.editor.commands.focus("end");
      typeText(page, typed);
      if (expected == null) {
        assert.doesNotMatch(page.editor.getHTML(), /<a /, typed);
      } else {
        assert.equal(page.flushForHost(), expected, typed);
      }
    }
    // Text typed after a finished link is not part of it.
    page.setMarkdown("", 2);
    page.editor.commands.focus("end");
    typeText(page, "[a](https://x.example)b");
    assert.equal(page.flushForHost(), "[a](https://x.example)b");
  })();
});

test("[ ] typed at the start of a bullet item makes it a checklist item", async () => {
  const { page } = await makePage();
  const kinds = () => { const out = []; page.editor.state.doc.forEach((n) => out.push(n.type.name)); return out; };
  const cases = [
    // typed from an empty note, the caret where typing leaves it
    ["", null, "- [ ] milk", "- [ ] milk", ["taskList"]],
    ["", null, "* [x] booked", "- [x] booked", ["taskList"]],
    // typed at the start of an item in the middle of a list: that item alone becomes a box
    ["- a\n- b\n- c", "b", "[ ] ", "- a\n- [ ] b\n- c", ["bulletList", "taskList", "bulletList"]],
    // later in an item, or in a second paragraph, the brackets stay text
    ["", null, "- buy [ ] milk", "- buy [ ] milk", ["bulletList"]],
  ];
  for (const [start, before, typed, expected, expectedKinds] of cases) {
    page.setMarkdown(start, 1);
    if (before == null) page.editor.commands.focus("end");
    else {
      let at = -1;
      page.editor.state.doc.descendants((n, pos) => { if (n.isText && n.text == before && at < 0) at = pos; });
      page.editor.commands.setTextSelection(at);
    }
    typeText(page, typed);
    assert.equal(page.flushForHost(), expected, typed);
    assert.deepEqual(kinds(), expectedKinds, typed);
  }
  // The caret stays in the item: what is typed next is its text.
  page.setMarkdown("", 2);
  page.editor.commands.focus("end");
  typeText(page, "- [ ] eggs");
  page.editor.view.someProp("handleKeyDown", (f) => f(page.editor.view, new window.KeyboardEvent("keydown", { key: "Enter" })));
  typeText(page, "flour");
  assert.equal(page.flushForHost(), "- [ ] eggs\n- [ ] flour");
});

// A page that was never given a document (fresh, or reloaded by the web engine) hands back
// nothing, so its empty text can never be saved over the note the host thinks it shows.
test("a page without a document hands back null, not an empty text", async () => {
  const { page } = await makePage();
  assert.equal(page.flushForHost(), null);
  assert.equal(page.swapDocument("B", 1, "note-b"), null);
  assert.equal(page.flushForHost(), "B");
});

test("an open menu of the native host follows its text when the page scrolls", async () => {
  const { window, page, take } = await makePage();
  window.veskNativePopupHost = true;
  let top = 140;
  page.editor.view.coordsAtPos = () => ({ left: 20, right: 60, top, bottom: top + 18 });
  page.setMarkdown("Hello world", 1);
  page.editor.commands.setTextSelection({ from: 1, to: 6 });
  const shown = take("popupLayout").map((m) => JSON.parse(m.floating));
  assert.equal(shown.at(-1).id, "sel-toolbar");
  assert.equal(shown.at(-1).anchor.y, 140);

  top = 40;
  window.dispatchEvent(new window.Event("scroll"));
  const moved = take("popupLayout").map((m) => JSON.parse(m.floating));
  assert.equal(moved.length, shown.length + 1, "the scroll described the toolbar again");
  assert.equal(moved.at(-1).anchor.y, 40);
  assert.equal(moved.at(-1).gen, shown.at(-1).gen, "still the same menu for the host");

  // With nothing open a scroll sends nothing.
  page.dismissPopupMenus();
  const count = take("popupLayout").length;
  window.dispatchEvent(new window.Event("scroll"));
  assert.equal(take("popupLayout").length, count);
});

// The host draws an open menu in a window of its own: the menu takes the page's theme along, so
// a menu opened in dark is not drawn in the light defaults.
test("a menu of the native host carries the page's theme colours", async () => {
  const { window, page, take } = await makePage();
  window.veskNativePopupHost = true;
  page.editor.view.coordsAtPos = () => ({ left: 20, right: 60, top: 100, bottom: 118 });
  page.setTheme({ "floating-surface": "rgb(30, 30, 30)", text: "rgb(235, 235, 235)" });
  page.setMarkdown("Hello world", 1);
  page.editor.commands.setTextSelection({ from: 1, to: 6 });
  const shown = take("popupLayout").map((m) => JSON.parse(m.floating));
  assert.ok(shown.length > 0);
  assert.match(shown.at(-1).variables, /--floating-surface:\s*rgb\(30, 30, 30\)/);
  assert.match(shown.at(-1).variables, /--text:\s*rgb\(235, 235, 235\)/);
});

test("the caret blinks for a while after input and then stays on", async () => {
  const { page, window } = await makePage({ veskCaretBlink: { halfPeriodMs: 20, timeoutMs: 150 } });
  const dom = page.editor.view.dom;
  const surface = dom.parentElement;
  const off = () => surface.classList.contains("caret-off");
  page.setMarkdown("Hello", 1);
  dom.dispatchEvent(new window.FocusEvent("focus"));
  const seen = new Set();
  for (let i = 0; i < 8; i++) {
    await settle(10);
    seen.add(off());
  }
  assert.deepEqual([...seen].sort(), [false, true], "it blinks after focus");
  await settle(250);
  const after = [];
  for (let i = 0; i < 5; i++) {
    await settle(15);
    after.push(off());
  }
  assert.deepEqual(after, [false, false, false, false, false], "it is steady and shown after the timeout");
  assert.equal(page.caretBlinking, false);
  // A key shows it at once and blinks it again; leaving the editor stops the blink, caret shown.
  surface.dispatchEvent(new window.KeyboardEvent("keydown", { key: "a", bubbles: true }));
  assert.equal(off(), false);
  await settle(50);
  assert.ok(page.caretBlinking, "a key starts the blink again");
  dom.dispatchEvent(new window.FocusEvent("blur"));
  await settle(10);
  assert.equal(page.caretBlinking, false);
  assert.equal(off(), false);
});

test("without the host's word the page leaves the caret to the engine", async () => {
  const { page, window } = await makePage();
  page.setMarkdown("Hello", 1);
  page.editor.view.dom.dispatchEvent(new window.FocusEvent("focus"));
  await settle(50);
  assert.equal(page.caretBlinking, false);
  assert.equal(page.editor.view.dom.parentElement.classList.contains("caret-off"), false);
});

test("text put before the document keeps what was typed and the caret with it", async () => {
  const { page, take } = await makePage();
  page.setMarkdown("Action: call Ann", 1, "capture-starting:1");
  page.editor.commands.focus("end");
  page.prependMarkdown("Agenda: budget");
  page.editor.commands.insertContent(" and Bo");
  assert.equal(page.markdown(), "Agenda: budget\n\nAction: call Ann and Bo");
  await settle(200);
  assert.equal(take("change").at(-1).markdown, "Agenda: budget\n\nAction: call Ann and Bo");
  // An empty document takes the text exactly as given.
  page.setMarkdown("", 2, "capture-starting:2");
  page.prependMarkdown("- [ ] budget\n");
  assert.equal(page.markdown(), "- [ ] budget\n");
  page.prependMarkdown("   ");
  assert.equal(page.markdown(), "- [ ] budget\n");
});

test("Tab goes through a table's cells and on out of it from the last, making no row", async () => {
  const { window, page } = await makePage();
  const caretAt = (word) => {
    let at = -1;
    page.editor.state.doc.descendants((node, pos) => {
      if (at < 0 && node.isText && node.text.includes(word)) at = pos + node.text.indexOf(word) + 1;
      return at < 0;
    });
    assert.notEqual(at, -1, word);
    page.editor.commands.setTextSelection(at);
  };
  const tab = () => {
    const event = new window.KeyboardEvent("keydown", { key: "Tab", bubbles: true, cancelable: true });
    page.editor.view.dom.dispatchEvent(event);
    return event.defaultPrevented;
  };
  const table = "| a | b |\n| --- | --- |\n| c | d |";
  page.setMarkdown(table, 1);
  caretAt("c");
  assert.equal(tab(), true, "Tab from a cell that has a next one stays in the table");
  assert.equal(page.editor.state.selection.$from.parent.textContent, "d");
  // The last cell: the key goes on to the window, and the table keeps its rows.
  assert.equal(tab(), false);
  assert.equal(page.flushForHost(), table);
  // Lists keep their Tab: it nests an item that can be nested.
  page.setMarkdown("- one\n- two", 2);
  caretAt("two");
  assert.equal(tab(), true);
  assert.equal(page.flushForHost(), "- one\n  - two");
});
