#include "OstrelKit/Import/GuidedImportPlan.h"

#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Sync/SyncOpStorage.h"

namespace ostrel {

namespace GuidedImportSources {

namespace {
struct Name {
    GuidedImportSource source;
    const char *raw;
    const char *display;
};
constexpr Name names[] = {
    {GuidedImportSource::notes, "notes", "Apple Notes"},   {GuidedImportSource::reminders, "reminders", "Reminders"},
    {GuidedImportSource::notion, "notion", "Notion"},      {GuidedImportSource::bear, "bear", "Bear"},
    {GuidedImportSource::obsidian, "obsidian", "Obsidian"}, {GuidedImportSource::evernote, "evernote", "Evernote"},
    {GuidedImportSource::todoist, "todoist", "Todoist"},   {GuidedImportSource::files, "files", "Files and folders"},
};
} // namespace

QString rawValue(GuidedImportSource source)
{
    for (const Name &name : names)
        if (name.source == source)
            return QString::fromLatin1(name.raw);
    return {};
}

std::optional<GuidedImportSource> fromRawValue(const QString &raw)
{
    for (const Name &name : names)
        if (raw == QLatin1String(name.raw))
            return name.source;
    return std::nullopt;
}

QString displayName(GuidedImportSource source)
{
    for (const Name &name : names)
        if (name.source == source)
            return QString::fromLatin1(name.display);
    return {};
}

} // namespace GuidedImportSources

namespace {

std::vector<SyncOp::ImportAsset> readAssets(const JsonNode &value)
{
    if (!value.isArray())
        value.fail(QStringLiteral("required value is missing"));
    std::vector<SyncOp::ImportAsset> assets;
    value.forEach([&](const JsonNode &asset) { assets.push_back(SyncOpStorage::decodeAsset(asset)); });
    return assets;
}

nlohmann::ordered_json writeAssets(const std::vector<SyncOp::ImportAsset> &assets)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SyncOp::ImportAsset &asset : assets) {
        std::string text;
        SyncOpStorage::appendAsset(text, asset);
        list.push_back(nlohmann::ordered_json::parse(text));
    }
    return list;
}

GuidedImportPlan::Batch decodeBatch(const JsonNode &node)
{
    GuidedImportPlan::Batch batch;
    wire::readObject(node,
                     wire::field("note_keys", batch.noteKeys),
                     wire::required("id", batch.id),
                     wire::required("operation_id", batch.operationID),
                     wire::required("keys", batch.keys),
                     wire::custom("assets", [&](const JsonNode &value) { batch.assets = readAssets(value); }));
    return batch;
}

} // namespace

GuidedImportPlan GuidedImportPlan::decode(const JsonNode &node)
{
    GuidedImportPlan plan;
    QString source;
    wire::readObject(node,
                     wire::required("source", source),
                     wire::custom("batches", [&](const JsonNode &value) {
                         if (value.isNull())
                             return;
                         if (!value.isArray())
                             value.fail(QStringLiteral("expected an array"));
                         std::vector<Batch> batches;
                         value.forEach([&](const JsonNode &batch) { batches.push_back(decodeBatch(batch)); });
                         plan.batches = std::move(batches);
                     }),
                     wire::field("cancellation_requested", plan.cancellationRequested));
    const auto known = GuidedImportSources::fromRawValue(source);
    if (!known)
        node.fail(QStringLiteral("unknown source"));
    plan.source = *known;
    return plan;
}

nlohmann::ordered_json GuidedImportPlan::toJson() const
{
    using Json = nlohmann::ordered_json;
    Json json = {{"source", GuidedImportSources::rawValue(source).toStdString()}};
    if (batches) {
        Json list = Json::array();
        for (const Batch &batch : *batches) {
            Json keys = Json::array();
            for (const QString &key : batch.keys)
                keys.push_back(key.toStdString());
            Json entry;
            if (batch.noteKeys) {
                Json map = Json::object();
                for (const auto &[k, v] : *batch.noteKeys)
                    map[k.toStdString()] = v.toStdString();
                entry["note_keys"] = std::move(map);
            }
            entry["id"] = batch.id.toStdString();
            entry["operation_id"] = batch.operationID.toStdString();
            entry["keys"] = std::move(keys);
            entry["assets"] = writeAssets(batch.assets);
            list.push_back(std::move(entry));
        }
        json["batches"] = std::move(list);
    }
    if (cancellationRequested)
        json["cancellation_requested"] = *cancellationRequested;
    return json;
}

GuidedImportSnapshot GuidedImportSnapshot::decode(const JsonNode &node)
{
    GuidedImportSnapshot snapshot;
    if (node.isObject() && node["draft"].isPresent()) {
        wire::readObject(node,
                         wire::custom("draft", [&](const JsonNode &value) { snapshot.draft = ImportDraft::decode(value); }),
                         wire::custom("plan", [&](const JsonNode &value) {
                             if (!value.isNull())
                                 snapshot.plan = GuidedImportPlan::decode(value);
                         }));
        return snapshot;
    }
    snapshot.draft = ImportDraft::decode(node);
    return snapshot;
}

QByteArray GuidedImportSnapshot::encode() const
{
    if (!plan)
        return draft.encode();
    const nlohmann::ordered_json json = {{"draft", draft.toJson()}, {"plan", plan->toJson()}};
    return QByteArray::fromStdString(json.dump());
}

} // namespace ostrel
