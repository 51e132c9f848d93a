/*
 * Converts digest bytes to hexadecimal pairs and tests whether a text has the form of a SHA-256
 * digest.
 */
#include "OstrelKit/Models/DigestText.h"

namespace ostrel {

QStringList hexString(const QByteArray &digest)
{
    QStringList out;
    out.reserve(digest.size());
    // Each byte is encoded by itself, which keeps leading zeros: 0x0A gives "0a".
    for (const char byte : digest)
        out.push_back(QString::fromLatin1(QByteArray(1, byte).toHex()));
    return out;
}

bool isSHA256Hex(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

} // namespace ostrel
