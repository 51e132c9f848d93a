#pragma once

// What a screen reader meets in a help article: a read-only, multi-line text it can read and move
// through by character, word and line, named by the article's title; not a label.

class QWidget;

namespace ostrel {

// Makes every article text view read as such; safe to call more than once.
void installHelpDocumentAccessible();

} // namespace ostrel
