/*
 * Makes, checks and prints UUIDs on top of QUuid, with the strict text rules applied before Qt
 * parses anything.
 */
#include "OstrelKit/Base/Uuid.h"

namespace ostrel {

Uuid Uuid::random()
{
    return Uuid(QUuid::createUuid());
}

std::optional<Uuid> Uuid::parse(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    // The shape is already proven here, so an all-zero text gives a null Uuid, not an absent one.
    return Uuid(QUuid::fromString(text));
}

QString Uuid::uuidString() const
{
    return m_value.toString(QUuid::WithoutBraces).toUpper();
}

QString Uuid::lowercaseString() const
{
    return m_value.toString(QUuid::WithoutBraces);
}

} // namespace ostrel
