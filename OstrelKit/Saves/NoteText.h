#pragma once

// A note's title and list snippet, taken from its Markdown body, and the visible-text test the
// saves share.

#include <QtCore/QString>

namespace ostrel {

// The text without spaces and tabs (any space separator) at either end; line breaks stay.
QString trimSpacesAndTabs(const QString &text);

// True when the text holds a character that is not white space.
bool containsNonWhitespace(const QString &text);

namespace NoteTitle {
// The first non-empty plain-text line, at most 120 characters; empty when there is none.
QString from(const QString &markdown);
} // namespace NoteTitle

namespace NoteSnippet {
inline constexpr int maxLength = 240;
// The lines after the title line joined by spaces, at most 240 characters.
QString from(const QString &markdown);
} // namespace NoteSnippet

} // namespace ostrel
