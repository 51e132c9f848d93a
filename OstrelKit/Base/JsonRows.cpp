#include "OstrelKit/Base/JsonRows.h"

#include <simdjson.h>

#include <optional>
#include <string_view>

namespace ostrel {

RowEdit editFirstRow(const QByteArray &json, const std::string &id, const std::function<bool(nlohmann::ordered_json &row)> &edit)
{
    RowEdit result;
    const simdjson::padded_string padded(json.constData(), std::size_t(json.size()));
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    simdjson::ondemand::array rows;
    if (parser.iterate(padded).get(document) || document.get_array().get(rows))
        return result;
    std::optional<std::string_view> found;
    for (auto item : rows) {
        simdjson::ondemand::object row;
        if (item.get_object().get(row))
            return result;
        if (found) {
            // The rest is still read through: a list that is not all objects is left alone.
            if (row.raw_json().error())
                return result;
            continue;
        }
        std::string_view rowID;
        const auto idError = row.find_field_unordered("id").get_string().get(rowID);
        if (idError && idError != simdjson::NO_SUCH_FIELD && idError != simdjson::INCORRECT_TYPE)
            return result;
        std::string_view raw;
        if (row.reset().error() || row.raw_json().get(raw))
            return result;
        if (!idError && rowID == id)
            found = raw;
    }
    // Nothing after the list: a location past its end is out of bounds.
    const char *after = nullptr;
    if (document.current_location().get(after) != simdjson::OUT_OF_BOUNDS)
        return result;
    if (!found) {
        result.outcome = RowEdit::Outcome::noRow;
        return result;
    }
    result.outcome = RowEdit::Outcome::unchanged;
    nlohmann::ordered_json row = nlohmann::ordered_json::parse(found->begin(), found->end(), nullptr, false);
    if (row.is_discarded() || !row.is_object() || !edit(row))
        return result;
    std::string written;
    try {
        written = row.dump();
    } catch (const nlohmann::json::exception &) {
        return result;
    }
    const qsizetype at = qsizetype(found->data() - padded.data());
    result.text = json;
    result.text.replace(at, qsizetype(found->size()), written.data(), qsizetype(written.size()));
    result.outcome = RowEdit::Outcome::changed;
    return result;
}

} // namespace ostrel
