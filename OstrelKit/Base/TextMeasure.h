#pragma once

// Small text measures the domain rules share: blanks trimmed (the Unicode space separators and
// the tab, never line breaks) and the count of user-perceived characters.

#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>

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

} // namespace ostrel
