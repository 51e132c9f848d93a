// The page's popup menus (link search, selection toolbar, list pickers). With a native host
// (window.veskNativePopupHost) a menu is described to the host, which shows it in its floating
// panel and relays what the user does; otherwise the page draws it itself.
import type { Post } from "./page";

export interface PopupItem {
  label: string;
  html: string;
  action: string;
  title?: string;
  href?: string;
  listID?: number;
  active?: boolean;
  // What the entry runs (the "/" menu's block or action id).
  command?: string;
}

interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

interface OpenMenu {
  id: string;
  gen: number;
  items: PopupItem[];
  anchor: Rect;
  kind: "list" | "toolbar";
  active: number;
  scrollRevision: number;
  element: HTMLElement | null;
}

const rowHeight = 28;
const menuCSS = `
.popup-menu { background: var(--floating-surface, var(--surface, #fff)); color: var(--text, #222);
  border: 1px solid var(--divider, #ccc); border-radius: 8px; padding: 4px; overflow-y: auto;
  font: 13px/20px system-ui, sans-serif; box-shadow: 0 4px 16px rgba(0,0,0,.18); }
.popup-menu .item { padding: 4px 8px; border-radius: 5px; cursor: default; white-space: nowrap;
  overflow: hidden; text-overflow: ellipsis; }
.popup-menu .item.active, .popup-menu .item.hovered { background: var(--accent-fill, #dbe6fa); }
.popup-menu .menu-icon svg { width: 16px; height: 16px; margin-right: 8px; vertical-align: -3px; fill: currentColor; }
#sel-toolbar { gap: 2px; padding: 2px; border-radius: 8px; background: var(--floating-surface, #fff);
  border: 1px solid var(--divider, #ccc); }
#sel-toolbar button { min-width: 28px; height: 26px; border: 0; border-radius: 5px; background: transparent;
  color: var(--text, #222); font: 13px system-ui, sans-serif; }
#sel-toolbar button.hovered, #sel-toolbar button[aria-pressed="true"] { background: var(--control-hover, #eee); }
`;

export class PopupController {
  private menus = new Map<string, OpenMenu>();
  private generation = 0;

  constructor(
    private win: Window & typeof globalThis,
    private root: HTMLElement,
    private post: Post,
    private chosen: (id: string, action: string, index: number) => void,
  ) {}

  private get native() {
    return !!this.win.veskNativePopupHost;
  }

  item(id: string, index: number): PopupItem | undefined {
    return this.menus.get(id)?.items[index];
  }

  count(id: string): number {
    return this.menus.get(id)?.items.length ?? 0;
  }

  activeIndex(id: string): number {
    return this.menus.get(id)?.active ?? 0;
  }

  open(id: string, items: PopupItem[], anchor: Rect, kind: "list" | "toolbar") {
    const previous = this.menus.get(id);
    const same = previous && previous.items.length == items.length && previous.items.every((x, i) => x.html == items[i].html && x.active == items[i].active);
    // One menu at a time: a new menu replaces the others.
    for (const other of [...this.menus.keys()]) if (other != id) this.close(other, false);
    if (items.length == 0 && kind == "list") {
      this.close(id);
      return;
    }
    const menu: OpenMenu = previous && same
      ? { ...previous, anchor }
      : { id, gen: ++this.generation, items, anchor, kind, active: 0, scrollRevision: 0, element: previous?.element ?? null };
    this.menus.set(id, menu);
    this.render(menu);
  }

  select(id: string, index: number) {
    const menu = this.menus.get(id);
    if (!menu || index < 0 || index >= menu.items.length) return;
    menu.active = index;
    this.render(menu);
  }

  // The text under the open menus moved (the page scrolled): each is described again at its new
  // place, as the same menu. The page's own menus lie in the document and move with it.
  reanchor(anchorOf: (id: string) => Rect | null) {
    if (!this.native) return;
    for (const menu of this.menus.values()) {
      const anchor = anchorOf(menu.id);
      if (!anchor) continue;
      menu.anchor = anchor;
      this.render(menu);
    }
  }

  close(id: string, report = true) {
    const menu = this.menus.get(id);
    if (!menu) return;
    this.menus.delete(id);
    menu.element?.remove();
    if (report && this.native && this.menus.size == 0) this.post({ type: "popupLayout", regions: [] });
  }

  closeAll() {
    const had = this.menus.size > 0;
    for (const id of [...this.menus.keys()]) this.close(id, false);
    if (had && this.native) this.post({ type: "popupLayout", regions: [] });
  }

  // A relayed gesture of the native floating menu; stale ones (older menu) are dropped.
  interaction(message: { id: string; gen: number; action: string; index: number }) {
    const menu = this.menus.get(message?.id);
    if (!menu || menu.gen != message.gen) return;
    this.chosen(menu.id, message.action, message.index);
  }

  private html(menu: OpenMenu): string {
    if (menu.kind == "toolbar")
      return menu.items
        .map((x, i) => `<button type="button" data-index="${i}" title="${attr(x.label)}" aria-pressed="${x.active ? "true" : "false"}">${x.html}</button>`)
        .join("");
    return menu.items
      .map((x, i) => `<div class="item${i == menu.active ? " active" : ""}" role="menuitem" title="${attr(x.label)}">${x.html}</div>`)
      .join("");
  }

  // The toolbar as wide as its buttons draw (a labelled one such as "Polish" is wider than an
  // icon), measured off screen with the same rules the floating window uses.
  private toolbarWidth(menu: OpenMenu): number {
    const fallback = menu.items.length * 30 + 8;
    const doc = this.root.ownerDocument;
    if (!this.native || !doc.body) return fallback;
    const host = doc.createElement("div");
    host.style.cssText = "position:absolute;left:-10000px;top:0;visibility:hidden;pointer-events:none";
    host.innerHTML = `<style>${menuCSS}</style><div class="popup-menu" id="${menu.id}" style="display:inline-flex;box-sizing:border-box">${this.html(menu)}</div>`;
    doc.body.append(host);
    const width = (host.lastElementChild as HTMLElement).getBoundingClientRect().width;
    host.remove();
    return width > 0 ? Math.ceil(width) : fallback;
  }

  private frame(menu: OpenMenu): Rect {
    if (menu.kind == "toolbar") return { x: menu.anchor.x, y: menu.anchor.y - 40, width: this.toolbarWidth(menu), height: 30 };
    const height = Math.min(menu.items.length * rowHeight + 10, 300);
    return { x: menu.anchor.x, y: menu.anchor.y + menu.anchor.height + 4, width: 240, height };
  }

  private render(menu: OpenMenu) {
    const rect = this.frame(menu);
    if (this.native) {
      const state = {
        // The theme's colours, which the host's own menu window has no other way to know.
        id: menu.id, gen: menu.gen, html: this.html(menu), css: menuCSS,
        variables: this.root.ownerDocument.documentElement.style.cssText,
        rect, anchor: menu.anchor, scrollTop: 0, scrollRevision: menu.scrollRevision,
        label: menu.kind == "toolbar" ? "Selection formatting" : undefined,
      };
      this.post({ type: "popupLayout", floating: JSON.stringify(state), regions: [] });
      return;
    }
    const doc = this.root.ownerDocument;
    let el = menu.element;
    if (!el) {
      el = doc.createElement("div");
      el.className = "popup-menu page-popup";
      el.id = menu.id;
      el.addEventListener("mousedown", (event) => {
        event.preventDefault();
        const target = event.target as HTMLElement;
        const hit = target.closest(menu.kind == "toolbar" ? "button" : ".item");
        if (!hit) return;
        const list = Array.from(el!.querySelectorAll(menu.kind == "toolbar" ? "button" : ".item"));
        this.chosen(menu.id, "choose", list.indexOf(hit));
      });
      this.root.append(el);
      menu.element = el;
    }
    el.innerHTML = `<style>${menuCSS}</style>` + this.html(menu);
    Object.assign(el.style, { position: "absolute", left: `${rect.x}px`, top: `${rect.y + (this.win.scrollY || 0) + Number(this.root.dataset.windowTop || 0)}px`, display: menu.kind == "toolbar" ? "flex" : "block" });
  }
}

function attr(text: string) {
  return String(text).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}
