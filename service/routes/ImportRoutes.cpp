#include "routes/NoteTables.h"
#include "ServiceClock.h"
#include "routes/RouteSupport.h"
#include "routes/TaskTables.h"

#include <QtCore/QDateTime>

#include <map>
#include <set>

namespace ostrel::service {
namespace {

// The history's format version; a client that knows another version can tell.
constexpr long long kHistoryVersion = 1;

const DocumentTable receiptTable_{QStringLiteral("import_receipts")};
const DocumentTable &receiptTable() { return receiptTable_; }

std::optional<QString> itemProblem(const Doc &item)
{
    if (!item.is_object())
        return QStringLiteral("every item must be an object");
    for (const char *key : {"id", "key", "kind", "title", "body"}) {
        if (!isText(item, key))
            return QStringLiteral("item.%1 must be text").arg(QLatin1String(key));
    }
    if (!item.contains("tags") || !isTextList(item["tags"]))
        return QStringLiteral("item.tags must be a list of texts");
    if (!item.contains("completed") || !item["completed"].is_boolean())
        return QStringLiteral("item.completed must be true or false");
    if (!item.contains("priority") || !item["priority"].is_number_integer())
        return QStringLiteral("item.priority must be an integer");
    if (!item.contains("source_metadata") || !item["source_metadata"].is_object())
        return QStringLiteral("item.source_metadata must be an object");
    return std::nullopt;
}

Doc entryFor(const Doc &item, const std::string &state)
{
    Doc entry;
    entry["id"] = item["id"];
    entry["key"] = item["key"];
    entry["kind"] = item["kind"];
    entry["state"] = state;
    entry["title"] = item["title"];
    entry["source_metadata"] = item["source_metadata"];
    return entry;
}

// An imported item becomes a note or a task of the account under the item's own id; the entry
// then says what it is now.
std::string metadataText(const Doc &item, const char *key)
{
    const auto &metadata = item["source_metadata"];
    const auto found = metadata.find(key);
    return found != metadata.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// When the item was made, as the source said (an internet date-time, or the compact form of an
// Evernote export), in the stamps' form; the import time when it says nothing usable. Only the
// creation moves: the change stamp stays the service's, since it orders the changes other
// devices read.
std::string createdStamp(const Doc &item)
{
    const QString created = qtext(metadataText(item, "created"));
    QDateTime when = QDateTime::fromString(created, Qt::ISODateWithMs);
    if (!when.isValid()) {
        when = QDateTime::fromString(created, QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        when.setTimeSpec(Qt::UTC);
    }
    if (!when.isValid() || when > ServiceClock::now())
        return nextStampText();
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z")).toStdString();
}

// A task goes to the list it was sent for, under the task its parent key names (this part's or
// an earlier part's); a note with a category is filed in it.
void materialize(RouteContext &ctx, const QString &owner, const Doc &item, Doc &entry,
                 const std::map<std::string, std::string> &taskIDs)
{
    const QString id = qtext(item["id"].get<std::string>());
    const std::string kind = item["kind"].get<std::string>();
    if (kind == "task") {
        Doc task;
        task["id"] = item["id"];
        task["title"] = item["title"];
        task["detail_md"] = item["body"];
        task["done"] = item["completed"];
        task["priority"] = item["priority"];
        task["tags"] = item["tags"];
        std::string listName = metadataText(item, "_ostrel_list");
        if (listName.empty() && item.contains("list") && item["list"].is_string())
            listName = item["list"].get<std::string>();
        const long long listID = qtext(listName).trimmed().isEmpty() ? inboxListId(ctx.store, owner)
                                                                       : listNamed(ctx.store, owner, qtext(listName));
        task["list_id"] = listID;
        entry["current_list_id"] = listID;
        if (item.contains("parent_key") && item["parent_key"].is_string()) {
            const auto parent = taskIDs.find(item["parent_key"].get<std::string>());
            if (parent != taskIDs.end())
                task["parent_id"] = parent->second;
        }
        if (item.contains("due_at") && item["due_at"].is_string())
            task["due_at"] = item["due_at"];
        task["created_at"] = createdStamp(item);
        task["updated_at"] = nextStampText();
        taskTable().put(ctx.store, owner, id, task);
    } else {
        Doc note;
        note["id"] = item["id"];
        note["title"] = item["title"];
        note["body_md"] = item["body"];
        note["tags"] = item["tags"];
        note["created_at"] = createdStamp(item);
        const std::string category = metadataText(item, "category");
        note["category_ids"] = qtext(category).trimmed().isEmpty() ? Doc::array()
                                                                    : Doc::array({text(categoryNamed(ctx.store, owner, qtext(category)))});
        // A note names its category among its tags by the category's key, as filing it does: the
        // tag the import gives by name becomes the key.
        if (!qtext(category).trimmed().isEmpty()) {
            const std::string key = text(categoryKey(qtext(category)));
            Doc tags = Doc::array();
            for (const Doc &tag : note["tags"])
                if (!(tag.is_string() && text(categoryKey(qtext(tag))) == key))
                    tags.push_back(tag);
            tags.push_back(key);
            note["tags"] = std::move(tags);
        }
        storeNote(ctx.store, owner, note);
    }
    entry["current_title"] = item["title"];
    entry["current_available"] = true;
    entry["current_archived"] = false;
}

HttpResponse history(RouteContext &ctx, const QString &owner)
{
    Doc batches = Doc::array();
    for (Doc &receipt : receiptTable().all(ctx.store, owner)) {
        receipt.erase("operation_id");
        batches.push_back(std::move(receipt));
    }
    return jsonReply(200, Doc{{"version", kHistoryVersion}, {"batches", batches}, {"supports_batching", true}});
}

HttpResponse provenance(RouteContext &ctx, const QString &owner)
{
    Doc items = Doc::array();
    for (const Doc &receipt : receiptTable().all(ctx.store, owner)) {
        for (const Doc &entry : receipt["items"])
            items.push_back(entry);
    }
    return jsonReply(200, Doc{{"items", items}});
}

HttpResponse report(RouteContext &ctx, const QString &owner)
{
    auto receipt = receiptTable().get(ctx.store, owner, ctx.param(QStringLiteral("id")));
    if (!receipt)
        return errorResponse(404, QStringLiteral("import_not_found"));
    receipt->erase("operation_id");
    return jsonReply(200, *receipt);
}

// One batch of an import: stores a receipt under the batch id. Sending the same batch again
// answers with the receipt it made; an item whose key an earlier batch imported is a duplicate.
HttpResponse send(RouteContext &ctx, const QString &owner)
{
    const QString batch = ctx.param(QStringLiteral("batch"));
    const auto body = jsonObjectBody(ctx);
    if (!body || !isText(*body, "operation_id") || !isText(*body, "action") || !isText(*body, "label")
        || !body->contains("items") || !(*body)["items"].is_array())
        return errorResponse(422, QStringLiteral("operation_id, action, label and items are required"));
    const std::string action = (*body)["action"].get<std::string>();
    if (action != "import" && action != "cancel")
        return errorResponse(422, QStringLiteral("action must be import or cancel"));
    for (const Doc &item : (*body)["items"]) {
        if (auto problem = itemProblem(item))
            return errorResponse(422, *problem);
    }
    if (auto existing = receiptTable().get(ctx.store, owner, batch)) {
        if ((*existing)["operation_id"] != (*body)["operation_id"])
            return errorResponse(409, QStringLiteral("batch_exists"));
        Doc receipt = *existing;
        receipt.erase("operation_id");
        return jsonReply(200, receipt);
    }
    std::set<std::string> importedKeys;
    std::map<std::string, std::string> taskIDs; // key -> id of the task made for it
    for (const Doc &receipt : receiptTable().all(ctx.store, owner)) {
        for (const Doc &entry : receipt["items"]) {
            if (entry["state"] == "imported") {
                importedKeys.insert(entry["key"].get<std::string>());
                if (entry["kind"] == "task")
                    taskIDs[entry["key"].get<std::string>()] = entry["id"].get<std::string>();
            }
        }
    }
    for (const Doc &item : (*body)["items"])
        if (item["kind"] == "task" && !importedKeys.count(item["key"].get<std::string>()))
            taskIDs.emplace(item["key"].get<std::string>(), item["id"].get<std::string>());
    Doc entries = Doc::array();
    Doc counts = Doc::object();
    for (const Doc &item : (*body)["items"]) {
        const std::string key = item["key"].get<std::string>();
        std::string state = importedKeys.count(key) ? "duplicate" : "imported";
        if (action == "cancel")
            state = "cancelled";
        importedKeys.insert(key);
        Doc entry = entryFor(item, state);
        if (state == "imported")
            materialize(ctx, owner, item, entry, taskIDs);
        entries.push_back(std::move(entry));
        for (const std::string &countKey : {state, item["kind"].get<std::string>() + "_" + state})
            counts[countKey] = counts.value(countKey, 0LL) + 1;
    }
    Doc receipt;
    receipt["id"] = text(batch);
    receipt["label"] = (*body)["label"];
    receipt["state"] = action == "cancel" ? "cancelled" : "imported";
    receipt["items"] = entries;
    receipt["counts"] = counts;
    receipt["created_at"] = nextStampText();
    Doc stored = receipt;
    stored["operation_id"] = (*body)["operation_id"];
    receiptTable().put(ctx.store, owner, batch, stored);
    return jsonReply(200, receipt);
}

const RouteRegistrar importRoutes([](Router &router, Store &store) {
    receiptTable().ensure(store);
    router.add("GET", QStringLiteral("/api/imports"), forAccount<history>());
    // Before "/api/imports/{id}": "provenance" is not a receipt id.
    router.add("GET", QStringLiteral("/api/imports/provenance"), forAccount<provenance>());
    router.add("GET", QStringLiteral("/api/imports/{id}"), forAccount<report>());
    router.add("PUT", QStringLiteral("/api/imports/{batch}"), forAccount<send>());
});

} // namespace
} // namespace ostrel::service
