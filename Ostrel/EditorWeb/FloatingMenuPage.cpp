/*
 * Supplies one self-contained HTML page that draws a floating menu or the selection toolbar and
 * reports what the user does in it. The host pushes state in through renderMenu, and the page
 * posts messages back through the handler given to __setPopupHandler. The page does not decide
 * which row is active: pointing at a row or pressing an arrow key sends "select", and the
 * highlight moves when a later renderMenu marks another row. Every message carries the menu id,
 * the generation and the scroll revision, so a receiver can tell which rendering it belongs to.
 */
#include "Ostrel/EditorWeb/FloatingMenuPage.h"

namespace ostrel::FloatingMenuPage {

// The reference is to one string shared by all callers. In the page, messages sent before a
// handler is set wait in `pending` and go out in order once it is, so renderMenu may come first;
// until renderMenu has made a menu, send() posts nothing. A new id or `gen` replaces the menu
// element and drops the remembered markup and scroll revision, while the same pair updates it in
// place. A scroll position is applied when its revision is higher than the last one applied: after
// 3, another 3 leaves the user's scrolling alone and 4 moves the menu.
const QString &html()
{
    // The raw string ends at the first )HTML", so the page must not contain that sequence. Its
    // content policy admits inline script and style and blocks other loads, so a linked image or
    // stylesheet would not appear. renderMenu strips "active" from the rows before comparing
    // markup and puts it back by row index afterwards; otherwise each selection change would
    // rebuild the menu. When the markup does differ, focus returns to the button at the same
    // position, and the last pointer position is tested again, because a resting mouse sends no
    // new move over the replaced elements.
    static const QString page = QStringLiteral(R"HTML(<!doctype html>
<html class="macos-host"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'">
<style id="shared"></style>
<style>
html, body { margin: 0 !important; padding: 0 !important; background: transparent !important; overflow: hidden !important; user-select: none !important; }
.popup-menu { position: absolute !important; left: 16px !important; top: 16px !important; display: block !important; visibility: visible !important;
  max-height: calc(100vh - 32px) !important; max-width: calc(100vw - 32px) !important; box-sizing: border-box; }
#sel-toolbar { position: absolute !important; left: 4px !important; top: 4px !important; display: flex !important; visibility: visible !important;
  width: calc(100vw - 8px) !important; min-width: 0 !important; max-height: calc(100vh - 8px) !important; max-width: calc(100vw - 8px) !important;
  overflow: visible !important; box-sizing: border-box; }
html.opaque body { background: var(--floating-surface, var(--surface)) !important; }
html.opaque .popup-menu { left: 0 !important; top: 0 !important; max-height: 100vh !important; max-width: 100vw !important;
  border-radius: 0 !important; box-shadow: none !important; }
html.opaque #sel-toolbar { left: 0 !important; top: 0 !important; width: 100vw !important; max-height: 100vh !important;
  max-width: 100vw !important; border-radius: 0 !important; box-shadow: none !important; }
#action-tooltip { visibility: hidden !important; position: absolute; pointer-events: none; z-index: 1; max-width: calc(100vw - 8px); box-sizing: border-box;
  padding: 3px 7px; border: 1px solid var(--divider); border-radius: 5px; background: var(--floating-surface, var(--surface)); color: var(--text);
  font: 11px/16px system-ui, sans-serif; white-space: nowrap; }
#action-tooltip[hidden] { display: none; }
</style></head>
<body><div id="action-tooltip" role="tooltip" hidden></div>
<script>
(function () {
  var menu = null, contentHTML = "", scrollRevision = -1, generation = 0, hovered = null, tipTimer = null, lastPointer = null, tooltipBelow = false;
  var handler = null, pending = [];
  function post(body) { if (handler) handler.postMessage(body); else pending.push(body); }
  window.__setPopupHandler = function (h) { handler = h; pending.splice(0).forEach(function (b) { h.postMessage(b); }); };
  var tip = document.getElementById("action-tooltip");
  function box(el) { var r = el.getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height }; }
  function send(action, index, extra) {
    if (!menu) return;
    var body = { id: menu.id, gen: generation, scrollRevision: scrollRevision, action: action, index: index == null ? -1 : index, scrollTop: menu.scrollTop };
    if (extra) for (var k in extra) body[k] = extra[k];
    post(body);
  }
  function selector() { return menu && menu.id === "sel-toolbar" ? "button" : ".item"; }
  function buttonsHover() { return menu && (menu.id === "sel-toolbar" || menu.id === "inline-polish"); }
  function hideTip() {
    if (tipTimer) { clearTimeout(tipTimer); tipTimer = null; }
    tip.hidden = true;
    if (hovered) hovered.removeAttribute("aria-describedby");
    if (menu) send("hideTooltip");
  }
  function hover(el) {
    if (el === hovered) return;
    hideTip();
    if (hovered) hovered.classList.remove("hovered");
    hovered = el || null;
    if (!hovered || hovered.disabled) return;
    hovered.classList.add("hovered");
    var text = hovered.getAttribute("data-tooltip");
    if (!text) return;
    var target = hovered;
    tipTimer = setTimeout(function () {
      tipTimer = null;
      if (!document.contains(target)) return;
      tip.textContent = text; tip.hidden = false;
      var r = box(target);
      tip.style.left = Math.max(4, Math.min(r.x + r.width / 2 - tip.offsetWidth / 2, window.innerWidth - tip.offsetWidth - 4)) + "px";
      target.setAttribute("aria-describedby", "action-tooltip");
      send("tooltip", -1, { text: text, rect: r });
    }, 250);
  }
  function rows() { return menu ? Array.prototype.slice.call(menu.querySelectorAll(".item")) : []; }
  window.pointerMoved = function (x, y) {
    lastPointer = [x, y];
    if (!menu) return;
    var el = document.elementFromPoint(x, y);
    if (buttonsHover()) { hover(el ? el.closest("button") : null); return; }
    var row = el ? el.closest(".item") : null;
    if (row) {
      var i = rows().indexOf(row);
      if (!row.classList.contains("active")) send("select", i);
    }
    if (menu.id === "highlight-menu") hover(row);
  };
  window.pointerExited = function () { lastPointer = null; hover(null); hideTip(); };
  window.renderMenu = function (s) {
    var reset = !menu || menu.id !== s.id || generation !== s.gen;
    generation = s.gen; tooltipBelow = !!s.tooltipBelow;
    document.documentElement.classList.toggle("opaque", !!s.opaque);
    var shared = document.getElementById("shared");
    if (shared.textContent !== s.css) shared.textContent = s.css;
    if (document.documentElement.style.cssText !== s.variables) document.documentElement.style.cssText = s.variables;
    if (reset) {
      window.pointerExited();
      if (menu) menu.remove();
      menu = document.createElement("div");
      menu.id = s.id; menu.className = "popup-menu";
      if (s.id === "sel-toolbar") { menu.setAttribute("role", "toolbar"); menu.setAttribute("aria-label", "Selection formatting"); }
      document.body.appendChild(menu);
      contentHTML = ""; scrollRevision = -1;
      menu.addEventListener("mousedown", function (e) {
        e.preventDefault();
        var hit = e.target.closest(selector());
        if (hit && !hit.disabled) {
          var list = Array.prototype.slice.call(menu.querySelectorAll(selector()));
          send("choose", list.indexOf(hit), menu.id === "sel-toolbar" ? { rect: box(hit) } : null);
        }
      });
      menu.addEventListener("click", function (e) {
        if (e.detail !== 0) return;
        var b = e.target.closest("button");
        if (b && !b.disabled) send("choose", Array.prototype.slice.call(menu.querySelectorAll("button")).indexOf(b), { rect: box(b) });
      });
      menu.addEventListener("mousemove", function (e) { window.pointerMoved(e.clientX, e.clientY); });
      menu.addEventListener("mouseleave", function () { window.pointerExited(); });
      menu.addEventListener("focusin", function (e) { if (buttonsHover()) hover(e.target.closest("button")); });
      menu.addEventListener("focusout", function () { hover(null); });
      menu.addEventListener("scroll", function () { send("scroll"); });
    }
    var template = document.createElement("template");
    template.innerHTML = s.html;
    var titled = menu.id === "highlight-menu" ? template.content.querySelectorAll(".item[title]") : template.content.querySelectorAll("button[title]");
    Array.prototype.forEach.call(titled, function (el) {
      el.setAttribute("data-tooltip", el.getAttribute("title") || el.getAttribute("aria-label") || "");
      // The title was the control's name too ("Bold", not its glyph "B"): a screen reader keeps it.
      if (!el.getAttribute("aria-label") && el.getAttribute("title")) el.setAttribute("aria-label", el.getAttribute("title"));
      el.removeAttribute("title");
    });
    var active = Array.prototype.map.call(template.content.querySelectorAll(".item"), function (r) { return r.classList.contains("active"); });
    Array.prototype.forEach.call(template.content.querySelectorAll(".item"), function (r) { r.classList.remove("active"); });
    var markup = template.innerHTML;
    if (markup !== contentHTML) {
      var buttons = Array.prototype.slice.call(menu.querySelectorAll("button"));
      var focused = buttons.indexOf(document.activeElement);
      hover(null);
      menu.innerHTML = markup;
      contentHTML = markup;
      if (focused >= 0) { var again = menu.querySelectorAll("button")[focused]; if (again) again.focus(); }
      if (lastPointer) window.pointerMoved(lastPointer[0], lastPointer[1]);
    }
    if (menu.id === "sel-toolbar") menu.setAttribute("aria-label", s.label || "Selection formatting");
    rows().forEach(function (r, i) { r.classList.toggle("active", !!active[i]); });
    if (s.scrollRevision > scrollRevision) { menu.scrollTop = s.scrollTop; scrollRevision = s.scrollRevision; }
  };
  document.addEventListener("mousedown", function (e) {
    hideTip();
    if (menu && !e.target.closest(".popup-menu")) send("dismiss");
  });
  document.addEventListener("keydown", function (e) {
    if (!menu || menu.id !== "highlight-menu") return;
    if (["ArrowDown", "ArrowUp", "ArrowLeft", "ArrowRight", "Enter", " "].indexOf(e.key) < 0) return;
    e.preventDefault();
    var list = rows();
    if (!list.length) return;
    var i = Math.max(0, list.findIndex(function (r) { return r.classList.contains("active"); }));
    if (e.key === "Enter" || e.key === " ") send("choose", i);
    else if (e.key === "ArrowDown" || e.key === "ArrowRight") send("select", (i + 1) % list.length);
    else send("select", (i - 1 + list.length) % list.length);
  });
})();
</script></body></html>)HTML");
    // In the returned page a mouse press sends "choose" at once and keeps focus where it was; the
    // click handler skips clicks with a nonzero detail, or that press would choose twice, and so
    // serves keyboard activation. Arrow keys work for "highlight-menu" and wrap: with 5 rows, up
    // from row 0 gives (0 - 1 + 5) % 5 = 4. The tooltip element stays invisible: it is measured
    // and describes the button to assistive technology, while its text and the target's rectangle
    // are posted after 250 ms. Its left edge is clamped: a 100 px tip centred on x = 10 would
    // start at -40, so it gets 4.
    return page;
}

} // namespace ostrel::FloatingMenuPage
