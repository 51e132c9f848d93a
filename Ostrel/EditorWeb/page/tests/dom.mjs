// A DOM for the page under Node: jsdom, plus the few layout calls ProseMirror makes.
import { JSDOM } from "jsdom";
import { pathToFileURL } from "node:url";
import { join } from "node:path";

// The bundle the build made (EDITOR_PAGE_DIST), or the one of `npm test`.
export const bundle = pathToFileURL(join(process.env.EDITOR_PAGE_DIST ?? new URL("../dist", import.meta.url).pathname, "editor-testing.mjs")).href;

export function makeDOM() {
  const dom = new JSDOM('<!doctype html><html><body><div id="editor"></div></body></html>', { pretendToBeVisual: true });
  const { window } = dom;
  const rect = () => ({ left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0, x: 0, y: 0, toJSON() {} });
  window.Range.prototype.getClientRects = () => [];
  window.Range.prototype.getBoundingClientRect = rect;
  window.Element.prototype.getClientRects = () => [];
  window.document.elementFromPoint = () => null;
  for (const key of ["window", "document", "navigator", "Node", "HTMLElement", "getComputedStyle", "MutationObserver", "requestAnimationFrame", "cancelAnimationFrame", "DOMParser", "Element", "KeyboardEvent", "ClipboardEvent", "DragEvent", "Event"]) {
    if (!(key in globalThis) || key == "window" || key == "document") {
      try { globalThis[key] = key == "window" ? window : window[key]; } catch {}
    }
  }
  return window;
}

// The page with a recording message handler; `host` holds what the host's scripts set on window.
export async function makePage(host = {}) {
  const window = makeDOM();
  Object.assign(window, host);
  const { createEditorPage } = await import(bundle);
  const messages = [];
  const page = createEditorPage(window, window.document.getElementById("editor"), (m) => messages.push(JSON.parse(JSON.stringify(m))));
  return { window, page, messages, take: (type) => messages.filter((m) => type == null || m.type == type) };
}
