/*
 * Converts one import item between its JSON wire form and the struct, and builds new items. decode
 * reads an object through the wire reader and toJson writes the same keys back, so a key that
 * decode requires must also be written by toJson, or an item would not survive the round trip.
 */
#include "OstrelKit/Import/ImportItem.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

ImportItem ImportItem::decode(const JsonNode &node)
{
    ImportItem item;
    std::vector<QString> tags;
    // The four wire::field keys are the ones toJson leaves out when they hold no value.
    wire::readObject(node,
                     wire::required("id", item.id),
                     wire::required("key", item.key),
                     wire::required("kind", item.kind),
                     wire::required("title", item.title),
                     wire::required("body", item.body),
                     wire::required("tags", tags),
                     wire::field("list", item.list),
                     wire::required("completed", item.completed),
                     wire::required("priority", item.priority),
                     wire::field("parent_key", item.parentKey),
                     wire::field("due_at", item.dueAt),
                     wire::field("done_at", item.doneAt),
                     wire::required("source_metadata", item.sourceMetadata));
    item.tags = QStringList(tags.begin(), tags.end());
    return item;
}

ImportItem ImportItem::make(const QString &key, const QString &kind, const QString &title, const QString &body)
{
    ImportItem item;
    // Two items made from the same arguments differ in id and so do not compare equal.
    item.id = Uuid::random().lowercaseString();
    item.key = key;
    item.kind = kind;
    item.title = title;
    item.body = body;
    return item;
}

nlohmann::ordered_json ImportItem::toJson() const
{
    using Json = nlohmann::ordered_json;
    // Built as an array from the start: a default Json is null, and an item without tags would
    // then write null, which decode refuses for a required key.
    Json tagList = Json::array();
    for (const QString &tag : tags)
        tagList.push_back(tag.toStdString());
    Json metadata = Json::object();
    for (const auto &[k, v] : sourceMetadata)
        metadata[k.toStdString()] = v.toStdString();
    Json out = {{"id", id.toStdString()}, {"key", key.toStdString()}, {"kind", kind.toStdString()},
                {"title", title.toStdString()}, {"body", body.toStdString()}, {"tags", std::move(tagList)}};
    if (list)
        out["list"] = list->toStdString();
    out["completed"] = completed;
    out["priority"] = priority;
    if (parentKey)
        out["parent_key"] = parentKey->toStdString();
    if (dueAt)
        out["due_at"] = dueAt->toStdString();
    if (doneAt)
        out["done_at"] = doneAt->toStdString();
    out["source_metadata"] = std::move(metadata);
    return out;
}

} // namespace ostrel
