#pragma once

// Small readers shared by the fold's source files.

#include "OstrelKit/Sync/OpFold.h"

#include <optional>
#include <string>

namespace ostrel::OpFold {

inline std::string str(const QString &text)
{
    return text.toStdString();
}

inline std::optional<std::string> stringMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace ostrel::OpFold
