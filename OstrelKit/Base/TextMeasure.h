#pragma once

// Small text measures the domain rules share: blanks trimmed (the Unicode space separators and
// the tab, never line breaks), the count and the leading run of user-perceived characters, and
// the plain-text order of Unicode scalar values.

#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

namespace ostrel {

inline bool isBlankCharacter(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

inline QString trimmedBlanks(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isBlankCharacter(text[from]))
        ++from;
    while (to > from && isBlankCharacter(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

inline int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The first `count` user-perceived characters; all of a shorter text.
inline QString leadingGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int seen = 0; seen < count; ++seen) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

// A letter, mark or number of any script (by general category).
inline bool isLetterMarkOrNumber(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// True when `a` comes before `b` by Unicode scalar values (case-sensitive, not localized). UTF-16
// units order the same except that a surrogate (an astral character) must follow U+E000-U+FFFF.
inline bool scalarLess(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        const auto rank = [](char16_t u) {
            if (u >= 0xD800 && u < 0xE000)
                return char32_t(u) + 0x2000;
            return u >= 0xE000 ? char32_t(u) - 0x800 : char32_t(u);
        };
        return rank(x) < rank(y);
    }
    return a.size() < b.size();
}

} // namespace ostrel
