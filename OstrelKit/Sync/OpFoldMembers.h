#pragma once

// Small readers shared by the fold's source files.

#include "OstrelKit/Sync/OpFold.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The members a patch writes into a row, in order; empty when it changes nothing.
std::vector<std::pair<std::string, Json>> patchedMembers(const Json &fields, bool local);

// The members of a created task's cached row, in order (what applyTaskFields builds).
void forEachCreatedTaskMember(const Json &fields, const QString &id,
                              const std::function<void(const char *key, const Json &value)> &put);

} // namespace ostrel::OpFold
