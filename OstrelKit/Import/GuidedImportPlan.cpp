/*
 * Sorts a draft's items into groups, remembers what was chosen about them, and applies those
 * choices to a copy of the draft. make derives groups, origins and choices from the candidates,
 * refreshChoices takes later selections over, and plannedDraft joins all of it into the draft to
 * import without changing the plan. Origins and choices go by item key while a draft's selection
 * holds item ids, so moving between them takes a candidate that has both. decode and toJson carry
 * the plan through JSON, and GuidedImportSnapshot stores it beside its draft in one record.
 */
#include "OstrelKit/Import/GuidedImportPlan.h"

#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Import/ImportedMarkdown.h"
#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Notes/NoteCategoryName.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Sync/SyncOpStorage.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>

#include <unordered_set>
#include <utility>

namespace ostrel {

namespace GuidedImportSources {

namespace {
// These names are stored in saved plans under "source". Renaming one makes older plans fail to
// decode with "unknown source", and a source without an entry here would be written as an empty
// string.
constexpr std::pair<GuidedImportSource, const char *> names[] = {
    {GuidedImportSource::notes, "notes"},       {GuidedImportSource::reminders, "reminders"}, {GuidedImportSource::notion, "notion"},
    {GuidedImportSource::bear, "bear"},         {GuidedImportSource::obsidian, "obsidian"},   {GuidedImportSource::evernote, "evernote"},
    {GuidedImportSource::todoist, "todoist"},   {GuidedImportSource::files, "files"},
};
} // namespace

QString rawValue(GuidedImportSource source)
{
    for (const auto &[each, raw] : names)
        if (each == source)
            return QString::fromLatin1(raw);
    return {};
}

std::optional<GuidedImportSource> fromRawValue(const QString &raw)
{
    for (const auto &[each, name] : names)
        if (raw == QLatin1String(name))
            return each;
    return std::nullopt;
}

std::optional<DesktopStore> desktopStore(GuidedImportSource source)
{
    if (source == GuidedImportSource::notes)
        return DesktopStore::notes;
    if (source == GuidedImportSource::reminders)
        return DesktopStore::taskLists;
    return std::nullopt;
}

bool isConnected(GuidedImportSource source)
{
    return source == GuidedImportSource::notion || source == GuidedImportSource::todoist;
}

std::optional<QStringList> fileExtensions(GuidedImportSource source)
{
    switch (source) {
    case GuidedImportSource::notion: return QStringList{"zip", "md", "markdown", "csv", "html"};
    case GuidedImportSource::bear: return QStringList{"textbundle", "textpack", "zip", "md", "markdown"};
    case GuidedImportSource::obsidian: return QStringList{"zip", "md", "markdown", "txt"};
    case GuidedImportSource::evernote: return QStringList{"enex"};
    case GuidedImportSource::todoist: return QStringList{"csv"};
    case GuidedImportSource::notes:
    case GuidedImportSource::reminders:
    case GuidedImportSource::files: break;
    }
    return std::nullopt;
}

} // namespace GuidedImportSources

namespace GuidedImportSteps {

namespace {
struct Name {
    GuidedImportStep step;
    const char *raw;
};
// Stored under "step" in saved plans, so the same rule holds as for the source names: a changed
// name no longer reads back.
constexpr Name names[] = {{GuidedImportStep::source, "source"}, {GuidedImportStep::access, "access"},
                          {GuidedImportStep::scope, "scope"},   {GuidedImportStep::review, "review"},
                          {GuidedImportStep::completed, "completed"}};
} // namespace

QString rawValue(GuidedImportStep step)
{
    for (const Name &name : names)
        if (name.step == step)
            return QString::fromLatin1(name.raw);
    return {};
}

std::optional<GuidedImportStep> fromRawValue(const QString &raw)
{
    for (const Name &name : names)
        if (raw == QLatin1String(name.raw))
            return name.step;
    return std::nullopt;
}

} // namespace GuidedImportSteps

namespace {

// Judges by the name alone, after its last dot and in lower case: "Export.ZIP" gives "zip", and a
// name without a dot gives "". A plain folder called "old.zip" therefore counts as an archive.
QString extensionOf(const QString &component)
{
    return QFileInfo(component).suffix().toLower();
}

// None means the key is missing. A key stored with an empty value returns that empty string, so
// the value_or fallbacks in make don't replace it.
std::optional<QString> metadata(const ImportItem &item, const char *key)
{
    const auto found = item.sourceMetadata.find(QString::fromLatin1(key));
    if (found == item.sourceMetadata.end())
        return std::nullopt;
    return found->second;
}

// The form in which categories and tags are compared. It is never stored; tags keep their own
// spelling.
QString categoryKey(const QString &text)
{
    return NoteCategoryName::normalized(text).toLower();
}

} // namespace

// Cuts the path down in two scans, first at archives and then at bundles.
// "/tmp/export.zip/Work/Plan.textbundle/text.md" loses its file name and empty parts, then
// everything up to "export.zip", then everything from "Plan.textbundle" on, which leaves "Work".
QString importFolderPath(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('/'));
    // Splitting gives at least one part even for an empty path, so there is a last part to remove.
    // A bare "a.md" leaves no parts and the result is "".
    parts.removeLast();
    parts.removeAll(QString());
    // Runs from the end so that the innermost archive decides: "a.zip/b.zip/c/n.md" leaves "c".
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        const QString ext = extensionOf(parts[i]);
        if (ext == QLatin1String("zip") || ext == QLatin1String("textpack")) {
            parts = parts.mid(i + 1);
            break;
        }
    }
    // Runs from the front so that the outermost bundle decides: "A/B.textbundle/C.rtfd/x" leaves
    // "A", however deep the file lies inside.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString ext = extensionOf(parts[i]);
        if (ext == QLatin1String("textbundle") || ext == QLatin1String("textpack") || ext == QLatin1String("rtfd")) {
            parts = parts.mid(0, i);
            break;
        }
    }
    return parts.join(QLatin1Char('/'));
}

GuidedImportPlan GuidedImportPlan::make(GuidedImportSource source, const ImportDraft &draft, bool selectAll)
{
    static const QRegularExpression notionID(QStringLiteral("[ -][0-9a-fA-F]{32}$"));
    GuidedImportPlan plan;
    plan.source = source;
    std::set<QString> known;
    for (const ImportCandidate &candidate : draft.candidates) {
        const ImportItem &item = candidate.item;
        QString folder;
        // A folder given by the source wins, even an empty one. The path is worked out only when
        // there is none, from the "file" entry or, failing that, from the item's key.
        if (const auto given = metadata(item, "folder"))
            folder = *given;
        else
            folder = importFolderPath(metadata(item, "file").value_or(item.key));
        const std::optional<QString> folderTag = NoteExport::pathComponent(folder);

        // The first rule that fits names the group. A note in "Work/Plans" is titled "Plans" even
        // if it also has a category or tags; those count only when there is no folder.
        QString title;
        if (item.kind == QLatin1String("task")) {
            title = item.list.value_or(Strings::App::tasks());
        } else if (item.kind == QLatin1String("unknown")) {
            title = Strings::App::needsAttention();
        } else if (!folder.isEmpty()) {
            title = folder.section(QLatin1Char('/'), -1);
            // Notion's exports end folder names with a 32-digit hexadecimal id. Only the shown
            // title loses it; for an item without an account the context keeps the full folder, so
            // two folders that look alike after this remain separate groups.
            if (source == GuidedImportSource::notion)
                title.remove(notionID);
        } else if (const auto category = metadata(item, "category")) {
            title = *category;
        } else if (!item.tags.isEmpty()) {
            title = item.tags.front();
        } else {
            title = Strings::App::uncategorized();
        }
        const QString context = metadata(item, "account").value_or(folder);
        QString container;
        if (item.kind == QLatin1String("task"))
            container = metadata(item, "container_id").value_or(metadata(item, "project_id").value_or(QString()));
        // The id joins all that tells groups apart. A note in "Work/Plans" without an account gets
        // "note:Work/Plans::Plans"; a task gets something like "task:Me:7:Home", so two lists of
        // the same name in one account stay apart if their container ids differ.
        const QString id = item.kind + QLatin1Char(':') + context + QLatin1Char(':') + container + QLatin1Char(':') + title;
        if (known.insert(id).second)
            plan.groups.push_back({id, title, context, item.kind});

        Origin origin;
        origin.group = id;
        origin.tags = item.tags;
        origin.list = item.list;
        origin.category = metadata(item, "category");
        // The folder's tag is remembered only if the item really carries it. plannedDraft later
        // takes it out, since the destination it adds stands in its place.
        if (folderTag && item.tags.contains(*folderTag))
            origin.folderTag = folderTag;
        // If two candidates share a key, the origin and choice of the later one hold.
        plan.origins.insert_or_assign(item.key, std::move(origin));
        plan.choices.insert_or_assign(item.key, draft.selected.contains(item.id));
    }
    // Group ids are unique here, so comparing them last leaves no ties and the order doesn't
    // depend on the order of the candidates.
    std::stable_sort(plan.groups.begin(), plan.groups.end(), [](const Group &a, const Group &b) {
        if (a.kind != b.kind)
            return scalarLess(a.kind, b.kind);
        if (a.title != b.title)
            return scalarLess(a.title, b.title);
        return scalarLess(a.id, b.id);
    });
    // Without selectAll no group is selected, and plannedDraft then selects nothing, although the
    // choices above are already filled in.
    if (selectAll)
        for (const Group &group : plan.groups)
            plan.selectedGroups.insert(group.id);
    return plan;
}

void GuidedImportPlan::refreshChoices(const ImportDraft &draft)
{
    for (const ImportCandidate &candidate : draft.candidates) {
        const ImportItem &item = candidate.item;
        const auto origin = origins.find(item.key);
        // An item the plan has no origin for gets no choice here. plannedDraft passes such an item
        // through unselected.
        if (origin == origins.end() || !selectedGroups.count(origin->second.group))
            continue;
        // While completed tasks are left out, a draft made by plannedDraft doesn't have them
        // selected. Copying that would turn a stored true into false and lose the choice.
        if (!includeCompleted && item.kind == QLatin1String("task") && item.completed)
            continue;
        choices.insert_or_assign(item.key, draft.selected.contains(item.id));
    }
}

ImportDraft GuidedImportPlan::plannedDraft(const ImportDraft &draft, const QSet<QString> &previousTaskKeys) const
{
    // A damaged snapshot may repeat a group id: the first one counts.
    std::map<QString, const Group *> byID;
    for (const Group &group : groups)
        byID.emplace(group.id, &group);
    // The selection starts empty and is rebuilt from the plan alone; the given draft's own
    // selection is not consulted.
    ImportDraft out;
    out.id = draft.id;
    out.label = draft.label;
    out.assets = draft.assets;
    out.candidates.reserve(draft.candidates.size());
    for (const ImportCandidate &candidate : draft.candidates) {
        const auto origin = origins.find(candidate.item.key);
        const auto group = origin == origins.end() ? byID.end() : byID.find(origin->second.group);
        // An item without an origin, or whose group isn't in the plan, is passed on unchanged and
        // stays unselected. Its key is then missing from the keys gathered below, so its children
        // are dropped too unless it was imported before.
        if (group == byID.end()) {
            out.candidates.push_back(candidate);
            continue;
        }
        const Origin &from = origin->second;
        ImportItem item = candidate.item;
        // Tags and list start again from the origin, not from what an earlier planning left in the
        // candidate. Otherwise changing the destination from "Home" to "Work" would keep "Home"
        // among the tags.
        item.tags = from.tags;
        item.list = from.list;
        item.sourceMetadata[QStringLiteral("import_app")] = GuidedImportSources::rawValue(source);
        // The single destination is only trimmed, while a group's title is limited to 40
        // graphemes.
        const QString name = singleDestination ? destination.trimmed() : leadingGraphemes(group->second->title, 40);
        if (item.kind == QLatin1String("task")) {
            // The metadata came along with the candidate and may hold this mark from an earlier
            // planning, so the other case has to erase it rather than just not set it.
            if (singleDestination)
                item.sourceMetadata[QStringLiteral("_ostrel_merge_lists")] = QStringLiteral("true");
            else
                item.sourceMetadata.erase(QStringLiteral("_ostrel_merge_lists"));
            item.list = name;
            item.sourceMetadata[QStringLiteral("destination")] = name;
        } else if (item.kind == QLatin1String("note")) {
            // A note with no category, tags or context has no place of its own. Unless a single
            // destination is set, it gets no category, and the text for uncategorized notes goes
            // into the metadata as destination but not into the tags.
            const bool placed = from.category || !from.tags.isEmpty() || !group->second->context.isEmpty();
            if (placed || singleDestination) {
                // Tags that only stood for the old place go before the new one is added. In a
                // group titled "Plans", a note with tags "Plans", "old" and "idea", folder tag
                // "Plans" and category "Old" ends with "idea" and "Plans". With a single
                // destination the list starts empty and holds just that name.
                QStringList tags = singleDestination ? QStringList() : from.tags;
                if (from.folderTag)
                    tags.removeAll(*from.folderTag);
                if (from.category) {
                    const QString category = categoryKey(*from.category);
                    tags.removeIf([&](const QString &tag) { return categoryKey(tag) == category; });
                }
                const QString nameKey = categoryKey(name);
                // A tag that differs from the name only in its spelling, such as "plans" for
                // "Plans", already counts as the destination and isn't doubled. The category entry
                // below takes the name as written either way.
                if (std::none_of(tags.cbegin(), tags.cend(), [&](const QString &tag) { return categoryKey(tag) == nameKey; }))
                    tags.append(name);
                item.tags = tags;
                item.sourceMetadata[QStringLiteral("category")] = name;
                item.sourceMetadata[QStringLiteral("destination")] = name;
            } else {
                item.sourceMetadata.erase(QStringLiteral("category"));
                item.sourceMetadata[QStringLiteral("destination")] = Strings::App::uncategorized();
            }
        }
        // All four must hold: the group is selected, a completed task is allowed, the candidate
        // isn't blocked, and the item itself is chosen. An item with no stored choice counts as
        // not chosen. This has to be worked out before the item is moved into the result below.
        const bool wanted = selectedGroups.count(from.group) &&
            (includeCompleted || item.kind != QLatin1String("task") || !item.completed) && !candidate.blocked &&
            [&] {
                const auto choice = choices.find(item.key);
                return choice != choices.end() && choice->second;
            }();
        if (wanted)
            out.selected.insert(item.id);
        out.candidates.push_back({std::move(item), candidate.warnings, candidate.blocked});
    }
    // Children of parents left out go too; a few passes reach grandchildren.
    for (int pass = 0; pass < 4; ++pass) {
        const qsizetype before = out.selected.size();
        // Keys are gathered afresh in each pass, so a removal takes effect one level down in the
        // next. If A is unselected, B is its child and C is B's child, the first pass drops B, the
        // second drops C, and the third changes nothing and ends the loop.
        QSet<QString> keys = previousTaskKeys;
        for (const ImportCandidate &candidate : out.candidates)
            if (out.selected.contains(candidate.item.id))
                keys.insert(candidate.item.key);
        for (const ImportCandidate &candidate : out.candidates)
            if (candidate.item.parentKey && !keys.contains(*candidate.item.parentKey))
                out.selected.remove(candidate.item.id);
        if (out.selected.size() == before)
            break;
    }
    return out;
}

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
        // The asset's layout is left to SyncOpStorage, whose decodeAsset reads it back in
        // readAssets. Its text is parsed again only so that it can sit as a value inside the
        // array.
        std::string text;
        SyncOpStorage::appendAsset(text, asset);
        list.push_back(nlohmann::ordered_json::parse(text));
    }
    return list;
}

std::set<QString> readSet(const JsonNode &value)
{
    const auto list = wire::readValue<std::vector<QString>>(value);
    // Stored as a list but kept as a set, so an entry that appears twice in a saved plan is merged
    // without an error.
    return {list.begin(), list.end()};
}

// Takes string lists, vectors and sets alike. A set is written in its own sorted order, so equal
// sets give the same text.
nlohmann::ordered_json texts(const auto &list)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const QString &text : list)
        out.push_back(text.toStdString());
    return out;
}

GuidedImportPlan::Batch decodeBatch(const JsonNode &node)
{
    GuidedImportPlan::Batch batch;
    wire::readObject(node,
                     wire::field("noteKeys", batch.noteKeys),
                     wire::required("id", batch.id),
                     wire::required("operationID", batch.operationID),
                     wire::required("keys", batch.keys),
                     wire::custom("assets", [&](const JsonNode &value) { batch.assets = readAssets(value); }));
    return batch;
}

// Every key the plan always writes must be there to read it back.
template <typename Fn> auto always(wire::Key key, Fn read)
{
    // The reader is moved into the returned callback because the parameter is gone by the time
    // readObject runs it. Presence is checked first, so the reader never sees a missing value.
    return wire::custom(key, [read = std::move(read)](const JsonNode &value) {
        wire::requirePresent(value);
        read(value);
    });
}

} // namespace

GuidedImportPlan::Group GuidedImportPlan::Group::decode(const JsonNode &node)
{
    Group group;
    wire::readObject(node, wire::required("id", group.id), wire::required("title", group.title),
                     wire::required("context", group.context), wire::required("kind", group.kind));
    return group;
}

GuidedImportPlan::Origin GuidedImportPlan::Origin::decode(const JsonNode &node)
{
    Origin origin;
    std::vector<QString> tags;
    wire::readObject(node, wire::required("group", origin.group), wire::required("tags", tags),
                     wire::field("list", origin.list), wire::field("category", origin.category),
                     wire::field("folderTag", origin.folderTag));
    origin.tags = QStringList(tags.begin(), tags.end());
    return origin;
}

GuidedImportPlan GuidedImportPlan::decode(const JsonNode &node)
{
    GuidedImportPlan plan;
    QString source, step;
    std::vector<QString> selectedGroups;
    wire::readObject(node,
                     wire::required("source", source),
                     wire::required("groups", plan.groups),
                     wire::required("origins", plan.origins),
                     always("selectedGroups", [&](const JsonNode &value) { plan.selectedGroups = readSet(value); }),
                     wire::required("choices", plan.choices),
                     wire::required("singleDestination", plan.singleDestination),
                     wire::required("destination", plan.destination),
                     wire::required("includeCompleted", plan.includeCompleted),
                     wire::required("step", step),
                     wire::custom("connectedSelection", [&](const JsonNode &value) {
                         // A null leaves the selection unset, which is not the same as an empty
                         // array: that gives a set with nothing in it.
                         if (!value.isNull())
                             plan.connectedSelection = readSet(value);
                     }),
                     always("appleSelection", [&](const JsonNode &value) { plan.appleSelection = readSet(value); }),
                     wire::required("appleIncludedCompleted", plan.appleIncludedCompleted),
                     wire::custom("batches", [&](const JsonNode &value) {
                         // Null leaves the batches unset, while an empty array gives an empty
                         // list. toJson keeps the two apart as well, leaving the key out only when
                         // they are unset.
                         if (value.isNull())
                             return;
                         if (!value.isArray())
                             value.fail(QStringLiteral("expected an array"));
                         std::vector<Batch> batches;
                         value.forEach([&](const JsonNode &batch) { batches.push_back(decodeBatch(batch)); });
                         plan.batches = std::move(batches);
                     }),
                     wire::field("cancellationRequested", plan.cancellationRequested),
                     wire::field("previousSelectionApplied", plan.previousSelectionApplied),
                     wire::field("reviewSelectionInitialized", plan.reviewSelectionInitialized));
    // Source and step are read as text and matched only now. An unknown name is an error instead
    // of falling back to the struct's defaults, which would turn the plan into a files import at
    // the scope step.
    const auto knownSource = GuidedImportSources::fromRawValue(source);
    if (!knownSource)
        node.fail(QStringLiteral("unknown source"));
    const auto knownStep = GuidedImportSteps::fromRawValue(step);
    if (!knownStep)
        node.fail(QStringLiteral("unknown step"));
    plan.source = *knownSource;
    plan.step = *knownStep;
    return plan;
}

namespace {

// Members added in the map's own order. Looking each key up in the ordered object first would cost a
// pass over it per key, which made saving a review of thousands of items slow.
template <typename Value>
void appendMember(nlohmann::ordered_json &object, std::unordered_set<std::string> &seen, std::string key, Value &&value)
{
    using Members = nlohmann::ordered_json::object_t;
    // The set must hold the keys already in the object, so each new object needs an empty one. The
    // key is copied into it here because it is moved into the object below.
    if (!seen.insert(key).second) {
        // Two keys alike in UTF-8: the later one wins, as assigning by key does.
        object[key] = std::forward<Value>(value);
        return;
    }
    // Appends straight to the vector beneath the ordered object, which skips the object's own
    // search for an equal key. Only the check above keeps the same key from being written twice.
    object.get_ref<Members &>().Members::Container::emplace_back(std::move(key), std::forward<Value>(value));
}

} // namespace

nlohmann::ordered_json GuidedImportPlan::toJson() const
{
    using Json = nlohmann::ordered_json;
    Json json = Json::object();
    json["source"] = GuidedImportSources::rawValue(source).toStdString();
    Json groupList = Json::array();
    for (const Group &group : groups)
        groupList.push_back({{"id", group.id.toStdString()},
                             {"title", group.title.toStdString()},
                             {"context", group.context.toStdString()},
                             {"kind", group.kind.toStdString()}});
    json["groups"] = std::move(groupList);
    Json originMap = Json::object();
    std::unordered_set<std::string> seen;
    for (const auto &[key, origin] : origins) {
        Json entry = {{"group", origin.group.toStdString()}, {"tags", texts(origin.tags)}};
        // Optional members that are unset leave no key at all, here and further down, rather than
        // a null.
        if (origin.list)
            entry["list"] = origin.list->toStdString();
        if (origin.category)
            entry["category"] = origin.category->toStdString();
        if (origin.folderTag)
            entry["folderTag"] = origin.folderTag->toStdString();
        appendMember(originMap, seen, key.toStdString(), std::move(entry));
    }
    json["origins"] = std::move(originMap);
    json["selectedGroups"] = texts(selectedGroups);
    Json choiceMap = Json::object();
    // Choices use the same item keys as origins. Without clearing, those keys would look repeated
    // and take the slow assignment by key.
    seen.clear();
    for (const auto &[key, chosen] : choices)
        appendMember(choiceMap, seen, key.toStdString(), chosen);
    json["choices"] = std::move(choiceMap);
    json["singleDestination"] = singleDestination;
    json["destination"] = destination.toStdString();
    json["includeCompleted"] = includeCompleted;
    json["step"] = GuidedImportSteps::rawValue(step).toStdString();
    if (connectedSelection)
        json["connectedSelection"] = texts(*connectedSelection);
    json["appleSelection"] = texts(appleSelection);
    json["appleIncludedCompleted"] = appleIncludedCompleted;
    if (batches) {
        Json list = Json::array();
        for (const Batch &batch : *batches) {
            Json entry = Json::object();
            if (batch.noteKeys) {
                Json map = Json::object();
                for (const auto &[k, v] : *batch.noteKeys)
                    map[k.toStdString()] = v.toStdString();
                entry["noteKeys"] = std::move(map);
            }
            entry["id"] = batch.id.toStdString();
            entry["operationID"] = batch.operationID.toStdString();
            entry["keys"] = texts(batch.keys);
            entry["assets"] = writeAssets(batch.assets);
            list.push_back(std::move(entry));
        }
        json["batches"] = std::move(list);
    }
    if (cancellationRequested)
        json["cancellationRequested"] = *cancellationRequested;
    if (previousSelectionApplied)
        json["previousSelectionApplied"] = *previousSelectionApplied;
    if (reviewSelectionInitialized)
        json["reviewSelectionInitialized"] = *reviewSelectionInitialized;
    return json;
}

GuidedImportSnapshot GuidedImportSnapshot::decode(const JsonNode &node)
{
    GuidedImportSnapshot snapshot;
    snapshot.draft = ImportDraft::decode(node);
    const JsonNode preparation = node["preparation"];
    if (preparation.isPresent() && !preparation.isNull()) {
        snapshot.plan = GuidedImportPlan::decode(preparation);
    } else {
        // A null "preparation" also gets a fresh files plan but keeps the default scope step; only
        // a record without the key goes to review. Either way the plan is set after decoding, so a
        // snapshot saved without one doesn't compare equal once read back.
        GuidedImportPlan plan = GuidedImportPlan::make(GuidedImportSource::files, snapshot.draft, true);
        if (!preparation.isPresent())
            plan.step = GuidedImportStep::review;
        snapshot.plan = std::move(plan);
    }
    return snapshot;
}

QByteArray GuidedImportSnapshot::encode() const
{
    // The plan sits beside the draft's own keys in one object. It is added last, and the ordered
    // object keeps it there.
    nlohmann::ordered_json json = draft.toJson();
    if (plan)
        json["preparation"] = plan->toJson();
    return QByteArray::fromStdString(json.dump());
}

QByteArray GuidedImportSnapshot::encode(const ImportDraft &draft, const std::optional<GuidedImportPlan> &plan,
                                        const std::string &candidatesText)
{
    // Holds only what goes beyond the draft and stays empty without a plan. The candidates' text
    // has to belong to this same draft; nothing here compares the two.
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();
    if (plan)
        extra["preparation"] = plan->toJson();
    return QByteArray::fromStdString(draft.textWith(candidatesText, extra));
}

} // namespace ostrel
