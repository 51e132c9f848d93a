// Entry of the editor page: builds the editor and tells the host it can take calls.
import { createEditorPage, type Message } from "./page";

declare global {
  interface Window {
    vesk: ReturnType<typeof createEditorPage>;
    webkit?: { messageHandlers?: { vesk?: { postMessage(body: unknown): void } } };
  }
}

function post(message: Message) {
  window.webkit?.messageHandlers?.vesk?.postMessage(message);
}

function start() {
  const root = document.getElementById("editor")!;
  window.vesk = createEditorPage(window, root, post);
  post({ type: "ready" });
}

window.addEventListener("error", () => post({ type: "runtimeFailure", gen: window.vesk?.generation }));
if (document.readyState == "loading") document.addEventListener("DOMContentLoaded", start);
else start();
