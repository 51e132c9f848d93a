#pragma once

namespace ostrel::EditorWebAccessible {

// Reads an editor view's page as focused only while the view has the keyboard: the web engine's
// document says it is focused whenever nothing inside it is, wherever the keyboard is. Idempotent.
void install();

} // namespace ostrel::EditorWebAccessible
