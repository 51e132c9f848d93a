/*
 * Finds rows in a JSON array with simdjson's On-Demand parser and replaces just the bytes of the
 * rows that were edited. Both public functions copy the input into a padded string, give scanRows
 * a predicate and pass the views it returns to editTaken, which parses each row, calls the editor
 * and splices the result into a copy of the input. The views point into the padded string, so it
 * must outlive editTaken, and their distance from its start is the offset used in the copy.
 */
#include "OstrelKit/Base/JsonRows.h"

#include <simdjson.h>

#include <optional>
#include <string_view>
#include <vector>

namespace ostrel {

namespace {

// takeAndStop ends the calls to the predicate, not the walk: later rows must still be objects.
enum class Pick { skip, take, takeAndStop };

// The raw text of the rows `pick` takes, in order; nullopt when the text is not a list of objects
// (the whole list is still read through once a row is taken).
std::optional<std::vector<std::string_view>> scanRows(const simdjson::padded_string &padded,
                                                      const std::function<Pick(simdjson::ondemand::object &row)> &pick)
{
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    simdjson::ondemand::array rows;
    if (parser.iterate(padded).get(document) || document.get_array().get(rows))
        return std::nullopt;
    std::vector<std::string_view> taken;
    bool stopped = false;
    for (auto item : rows) {
        simdjson::ondemand::object row;
        // Errors from the walk surface here too. `[{}, 1]` is refused at its second element, while
        // `[]` never gets here and yields an empty list.
        if (item.get_object().get(row))
            return std::nullopt;
        if (stopped) {
            if (row.raw_json().error())
                return std::nullopt;
            continue;
        }
        const Pick picked = pick(row);
        std::string_view raw;
        // The predicate has moved the cursor into the row; reset() rewinds it so that the raw text
        // starts at the opening brace.
        if (row.reset().error() || row.raw_json().get(raw))
            return std::nullopt;
        if (picked != Pick::skip)
            taken.push_back(raw);
        stopped = picked == Pick::takeAndStop;
    }
    // Nothing after the list: a location past its end is out of bounds.
    const char *after = nullptr;
    if (document.current_location().get(after) != simdjson::OUT_OF_BOUNDS)
        return std::nullopt;
    return taken;
}

// The rows taken, edited and written back in place, from the last so the earlier places hold.
RowEdit editTaken(const QByteArray &json, const simdjson::padded_string &padded, const std::vector<std::string_view> &taken,
                  const std::function<bool(nlohmann::ordered_json &row)> &edit)
{
    RowEdit result;
    if (taken.empty()) {
        result.outcome = RowEdit::Outcome::noRow;
        return result;
    }
    result.outcome = RowEdit::Outcome::unchanged;
    QByteArray text = json;
    bool changed = false;
    // In `[{"a":1},{"a":2}]` the rows start at 1 and 9; growing the first to `{"a":10}` beforehand
    // would push the second to 10. The editor therefore sees the last row first.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        nlohmann::ordered_json row = nlohmann::ordered_json::parse(it->begin(), it->end(), nullptr, false);
        if (row.is_discarded() || !row.is_object() || !edit(row))
            continue;
        std::string written;
        // dump() throws on a string that is not valid UTF-8, which the editor may have stored;
        // such a row keeps its old bytes.
        try {
            written = row.dump();
        } catch (const nlohmann::json::exception &) {
            continue;
        }
        const qsizetype at = qsizetype(it->data() - padded.data());
        text.replace(at, qsizetype(it->size()), written.data(), qsizetype(written.size()));
        changed = true;
    }
    if (changed) {
        result.text = std::move(text);
        result.outcome = RowEdit::Outcome::changed;
    }
    return result;
}

} // namespace

RowEdit editFirstRow(const QByteArray &json, const std::string &id, const std::function<bool(nlohmann::ordered_json &row)> &edit)
{
    const simdjson::padded_string padded(json.constData(), std::size_t(json.size()));
    bool failed = false;
    const auto taken = scanRows(padded, [&](simdjson::ondemand::object &row) {
        std::string_view rowID;
        const auto error = row.find_field_unordered("id").get_string().get(rowID);
        // A missing or non-string id is simply no match. Other errors mean broken JSON, and since
        // the predicate cannot abort the scan, they are remembered until it ends.
        if (error && error != simdjson::NO_SUCH_FIELD && error != simdjson::INCORRECT_TYPE)
            failed = true;
        return !error && rowID == id ? Pick::takeAndStop : Pick::skip;
    });
    if (!taken || failed)
        return {};
    return editTaken(json, padded, *taken, edit);
}

RowEdit editFlaggedRows(const QByteArray &json, const std::string &flag, const std::function<bool(nlohmann::ordered_json &row)> &edit)
{
    const simdjson::padded_string padded(json.constData(), std::size_t(json.size()));
    bool failed = false;
    const auto taken = scanRows(padded, [&](simdjson::ondemand::object &row) {
        bool value = false;
        // Only a literal true matches: 1 or "true" gives INCORRECT_TYPE and the row is passed
        // over.
        const auto error = row.find_field_unordered(flag).get_bool().get(value);
        if (error && error != simdjson::NO_SUCH_FIELD && error != simdjson::INCORRECT_TYPE)
            failed = true;
        return !error && value ? Pick::take : Pick::skip;
    });
    if (!taken || failed)
        return {};
    return editTaken(json, padded, *taken, edit);
}

} // namespace ostrel
