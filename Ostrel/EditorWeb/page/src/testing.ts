// What the page's tests under Node use.
export { createEditorPage } from "./page";
export { markdownCodec, markdownIt } from "./markdown";
export { documentSchema } from "./extensions";
