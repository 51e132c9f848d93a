#include "OstrelKit/Models/WireText.h"

#include <QtCore/QHash>

namespace ostrel {

namespace {

// Below U+0300 nothing decomposes or combines, so such a text is its own NFC form. Almost every
// text the service sends is of that kind; only the rest pays for normalisation.
bool trivialNFC(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x300)
            return false;
    }
    return true;
}

} // namespace

bool wireTextEqual(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (trivialNFC(a) && trivialNFC(b))
        return false;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

std::size_t wireTextHash(const QString &text, std::size_t seed)
{
    if (trivialNFC(text))
        return qHash(text, seed);
    return qHash(text.normalized(QString::NormalizationForm_C), seed);
}

} // namespace ostrel
