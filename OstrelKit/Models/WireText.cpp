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

// In UTF-8 every code point from U+0300 on starts with a byte of 0xCC or above.
bool trivialNFC(const QByteArray &utf8)
{
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0xCC)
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

bool wireTextEqual(const Utf8Text &a, const Utf8Text &b)
{
    if (a.utf8() == b.utf8())
        return true;
    if (trivialNFC(a.utf8()) && trivialNFC(b.utf8()))
        return false;
    return wireTextEqual(a.toString(), b.toString());
}

// Over the UTF-8 of the canonical form, so that no text is converted unless it may need it.
std::size_t wireTextHash(const Utf8Text &text, std::size_t seed)
{
    if (trivialNFC(text.utf8()))
        return qHash(text.utf8(), seed);
    return qHash(text.toString().normalized(QString::NormalizationForm_C).toUtf8(), seed);
}

} // namespace ostrel
