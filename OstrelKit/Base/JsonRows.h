#pragma once

#include "OstrelKit/Base/Json.h"

namespace ostrel {

// A JSON array whose every element is an object: the shape of a cached list of rows.
inline bool isListOfObjects(const nlohmann::ordered_json &value)
{
    if (!value.is_array())
        return false;
    for (const auto &row : value)
        if (!row.is_object())
            return false;
    return true;
}

} // namespace ostrel
