#pragma once

// Text folded for matching as people type: case and accents away, so "mar" finds "Summary"
// and "MÁR". Plain ASCII, the common case, skips the decomposition.

#include <QtCore/QString>

namespace ostrel {

inline QString foldedForSearch(const QString &text)
{
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    if (plain)
        return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toCaseFolded();
}

} // namespace ostrel
