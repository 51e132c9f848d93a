#pragma once

// Small tests shared by the checks of chat replies and series sources.

#include "OstrelKit/Base/Uuid.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace ostrel::chat {

// Unicode scalars, not UTF-16 units: a surrogate pair counts once.
inline std::int64_t scalarCount(const QString &text)
{
    std::int64_t count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

// Nothing but white space and line breaks.
inline bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

inline bool isUuid(const QString &text)
{
    return Uuid::parse(text).has_value();
}

// Both texts are UUIDs naming the same one, whatever their letter case.
inline bool sameUuid(const QString &a, const QString &b)
{
    const auto ua = Uuid::parse(a), ub = Uuid::parse(b);
    return ua && ub && *ua == *ub;
}

} // namespace ostrel::chat
