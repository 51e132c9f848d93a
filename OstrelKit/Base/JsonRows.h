#pragma once

#include "OstrelKit/Base/Json.h"

#include <QtCore/QByteArray>

#include <functional>
#include <string>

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

// The first row of a list of rows whose "id" is the string `id`, handed to `edit`, which says
// whether it changed it. Only that row is parsed and written again: a long list costs a scan,
// not a whole parse and write, and the other rows keep their bytes.
struct RowEdit {
    enum class Outcome {
        notRows,   // not JSON, or not a list of objects: nothing was looked at
        noRow,     // no row has that id
        unchanged, // `edit` left the row (or its text cannot be written as JSON)
        changed,   // `text` is the list with the edited row
    };
    Outcome outcome = Outcome::notRows;
    QByteArray text;
};
RowEdit editFirstRow(const QByteArray &json, const std::string &id, const std::function<bool(nlohmann::ordered_json &row)> &edit);

// Every row of a list of rows whose `flag` is true, each handed to `edit` as above: `noRow` when
// no row has the flag, `changed` when `edit` changed at least one.
RowEdit editFlaggedRows(const QByteArray &json, const std::string &flag, const std::function<bool(nlohmann::ordered_json &row)> &edit);

} // namespace ostrel
