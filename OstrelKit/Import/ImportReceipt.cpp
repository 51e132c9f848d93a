/*
 * Turns a service's import receipt from JSON into structs and back, and counts its entries by
 * state and kind. Decoding and encoding use the same keys, so a key changed on one side must be
 * changed on the other. Optional members stay unset when absent and are left out again on writing,
 * which keeps "not sent" apart from false, zero or empty.
 */
#include "OstrelKit/Import/ImportReceipt.h"

#include "OstrelKit/Models/WireRead.h"

#include "OstrelKit/Base/Json.h"

namespace ostrel {

ImportReceipt::Entry ImportReceipt::Entry::decode(const JsonNode &node)
{
    Entry entry;
    wire::readObject(node,
                     wire::required("id", entry.id),
                     wire::required("key", entry.key),
                     wire::required("kind", entry.kind),
                     wire::required("state", entry.state),
                     wire::field("title", entry.title),
                     wire::field("source_metadata", entry.sourceMetadata),
                     wire::field("current_title", entry.currentTitle),
                     wire::field("current_available", entry.currentAvailable),
                     wire::field("current_archived", entry.currentArchived),
                     wire::field("current_list_id", entry.currentListID));
    return entry;
}

ImportReceipt ImportReceipt::decode(const JsonNode &node)
{
    ImportReceipt receipt;
    wire::readObject(node,
                     wire::required("id", receipt.id),
                     wire::required("label", receipt.label),
                     wire::required("state", receipt.state),
                     wire::required("items", receipt.items),
                     wire::field("counts", receipt.counts),
                     wire::required("created_at", receipt.createdAt));
    return receipt;
}

// With `counts` present the answer comes from that map alone: state "imported" with kind "note"
// looks up "note_imported", without a kind "imported". A missing key gives 0 and does not fall
// back to the entries.
std::int64_t ImportReceipt::count(const QString &state, const std::optional<QString> &kind) const
{
    if (counts) {
        const QString key = kind ? *kind + QLatin1Char('_') + state : state;
        const auto found = counts->find(key);
        return found == counts->end() ? 0 : found->second;
    }
    std::int64_t n = 0;
    for (const Entry &entry : items) {
        if (entry.state == state && (!kind || entry.kind == *kind))
            ++n;
    }
    return n;
}

namespace {

template <typename T>
void putOptional(nlohmann::ordered_json &object, const char *key, const std::optional<T> &value)
{
    if (value)
        object[key] = *value;
}

} // namespace

// ordered_json writes keys in the order they are inserted, so the output order is fixed by the
// statements below.
QByteArray ImportReceipt::encode() const
{
    using Json = nlohmann::ordered_json;
    Json entries = Json::array();
    for (const Entry &entry : items) {
        // Each inner pair starts with a string, so nlohmann builds an object here and not an
        // array.
        Json e = {{"id", entry.id.toStdString()}, {"key", entry.key.toStdString()}, {"kind", entry.kind.toStdString()},
                  {"state", entry.state.toStdString()}};
        if (entry.title)
            e["title"] = entry.title->toStdString();
        // A map that is present but empty is still written, as {}.
        if (entry.sourceMetadata) {
            Json metadata = Json::object();
            for (const auto &[k, v] : *entry.sourceMetadata)
                metadata[k.toStdString()] = v.toStdString();
            e["source_metadata"] = std::move(metadata);
        }
        if (entry.currentTitle)
            e["current_title"] = entry.currentTitle->toStdString();
        putOptional(e, "current_available", entry.currentAvailable);
        putOptional(e, "current_archived", entry.currentArchived);
        putOptional(e, "current_list_id", entry.currentListID);
        entries.push_back(std::move(e));
    }
    Json out = {{"id", id.toStdString()}, {"label", label.toStdString()}, {"state", state.toStdString()},
                {"items", std::move(entries)}};
    // Unset counts must stay out of the JSON: an empty object would make `count` return 0 for
    // everything once read back.
    if (counts) {
        Json c = Json::object();
        for (const auto &[k, v] : *counts)
            c[k.toStdString()] = v;
        out["counts"] = std::move(c);
    }
    out["created_at"] = createdAt.toStdString();
    return QByteArray::fromStdString(out.dump());
}

} // namespace ostrel
