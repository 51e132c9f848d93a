/*
 * parts() checks the selected items, puts parents ahead of their children, then fills one part
 * after another until the item count or the encoded size reaches its limit. Items are stamped
 * while being ordered, before they are measured, so the added metadata counts toward the byte
 * limit. A refusal is thrown as Failure and ends the whole call, so no partial list of parts is
 * returned. ImportPart reads and writes its assets through SyncOpStorage instead of naming their
 * fields here.
 */
#include "OstrelKit/Import/ImportBatching.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Sync/SyncOpStorage.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <functional>
#include <set>

namespace ostrel {

ImportPart ImportPart::decode(const JsonNode &node)
{
    ImportPart part;
    wire::readObject(node,
                     wire::required("id", part.id),
                     wire::required("command", part.command),
                     wire::custom("assets", [&](const JsonNode &value) {
                         if (!value.isArray())
                             value.fail(QStringLiteral("required value is missing"));
                         value.forEach([&](const JsonNode &asset) { part.assets.push_back(SyncOpStorage::decodeAsset(asset)); });
                     }));
    return part;
}

nlohmann::ordered_json ImportPart::toJson() const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SyncOp::ImportAsset &asset : assets) {
        // appendAsset produces text, so it is parsed back into a value that can be nested in the
        // list; ordered_json keeps the keys in the order they were written.
        std::string text;
        SyncOpStorage::appendAsset(text, asset);
        list.push_back(nlohmann::ordered_json::parse(text));
    }
    return {{"id", id.toStdString()}, {"command", command.toJson()}, {"assets", std::move(list)}};
}

namespace ImportBatching {

namespace {

// The title appears only in the itemTooLarge text; the other kind gives a fixed sentence.
QString failureText(Failure::Kind kind, const QString &title)
{
    if (kind == Failure::Kind::itemTooLarge)
        return title + QStringLiteral(" is too large to copy as one item. Deselect it to import the other items.");
    return QStringLiteral("A selected task is missing its parent.");
}

[[noreturn]] void invalid()
{
    throw Failure(Failure::Kind::invalidHierarchy);
}

const QString taskKind = QStringLiteral("task");

} // namespace

Failure::Failure(Kind k, const QString &t)
    : std::runtime_error(failureText(k, t).toStdString()), kind(k), title(t), message(failureText(k, t))
{
}

// Dropping the archive's own name makes the hash independent of it: "a.zip/n.md" and "b.zip/n.md"
// both hash "n.md". The ".zip/" test comes first, so "x.textpack/y.zip/z" hashes "z".
QString noteKeyHash(const QString &key)
{
    QString text = key;
    if (const qsizetype zip = key.indexOf(QLatin1String(".zip/")); zip >= 0)
        text = key.mid(zip + 5);
    else if (const qsizetype pack = key.indexOf(QLatin1String(".textpack/")); pack >= 0)
        text = key.mid(pack + 10);
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::vector<ImportPart> parts(const std::vector<ImportItem> &items, const QString &label, const QString &operationID,
                              const std::vector<SyncOp::ImportAsset> &assets, int maxItems, qint64 maxBytes,
                              const QSet<QString> &knownTaskKeys)
{
    if (maxItems <= 0 || maxBytes <= 0 || !Uuid::parse(operationID))
        invalid();
    // The pointers lead into the caller's list. A duplicate key leaves the map smaller than the
    // list and is refused below, because a parent link to that key would be ambiguous.
    QHash<QString, const ImportItem *> byKey;
    for (const ImportItem &item : items) {
        if (!byKey.contains(item.key))
            byKey.insert(item.key, &item);
    }
    if (byKey.size() < qsizetype(items.size()))
        invalid();

    const QString job = operationID.toLower();
    std::vector<ImportItem> ordered;
    QSet<QString> placed, inProgress;
    // Depth-first placement: the parent is placed by recursion before the item is appended, so the
    // result is parent-first whatever order the caller used. An item already placed through one of
    // its children is skipped when the outer loop reaches it.
    std::function<void(const ImportItem &)> place = [&](const ImportItem &item) {
        if (placed.contains(item.key))
            return;
        // Meeting a key whose placement has not finished means the parent links form a cycle, such
        // as A under B under A; without this check the recursion would not end.
        if (inProgress.contains(item.key))
            invalid();
        inProgress.insert(item.key);
        if (inProgress.size() > 4)
            invalid();
        // A parent within the import must be a task in the same list as its child, itself a task.
        // A parent outside it is accepted only for a task, and only if its key is in
        // knownTaskKeys.
        if (item.parentKey) {
            if (const ImportItem *parent = byKey.value(*item.parentKey)) {
                if (parent->kind != taskKind || item.kind != taskKind || parent->list != item.list)
                    invalid();
                place(*parent);
            } else if (item.kind != taskKind || !knownTaskKeys.contains(*item.parentKey)) {
                invalid();
            }
        }
        inProgress.remove(item.key);
        placed.insert(item.key);
        ImportItem stamped = item;
        stamped.sourceMetadata[QStringLiteral("_ostrel_job")] = job;
        // The fallback name goes into the metadata only; the item's own list stays unset.
        if (stamped.kind == taskKind)
            stamped.sourceMetadata[QStringLiteral("_ostrel_list")] = stamped.list.value_or(QStringLiteral("Imported tasks"));
        ordered.push_back(std::move(stamped));
    };
    for (const ImportItem &item : items)
        place(item);

    // Built from the whole import, not from one part, so a link still gets its hash when the note
    // it points to travels in another part.
    QHash<QString, QString> noteHashes;
    for (const ImportItem &item : ordered) {
        const QString id = item.id.toLower();
        if (item.kind == QLatin1String("note") && !noteHashes.contains(id))
            noteHashes.insert(id, noteKeyHash(item.key));
    }
    const QRegularExpression notePattern(QStringLiteral("ostrel://note/([0-9a-fA-F-]{36})"));
    const QRegularExpression assetPattern(QStringLiteral("ostrel-import://[a-z]+-[a-f0-9]{64}"));
    auto command = [&](std::vector<ImportItem> list) {
        ImportCommand built = ImportCommand::make(QStringLiteral("import"), label, std::move(list));
        std::map<QString, QString> keys;
        for (const ImportItem &item : built.items) {
            for (auto it = notePattern.globalMatch(item.body); it.hasNext();) {
                const QString id = it.next().captured(1).toLower();
                if (const auto found = noteHashes.constFind(id); found != noteHashes.cend())
                    keys.emplace(id, *found);
            }
        }
        if (!keys.empty())
            built.noteKeys = std::move(keys);
        return built;
    };
    // Size of the command with no items, the fixed cost of each part.
    const qint64 base = ImportCommand::make(QStringLiteral("import"), label, {}).encode().size();
    QHash<QString, const SyncOp::ImportAsset *> assetIndex;
    for (const SyncOp::ImportAsset &asset : assets) {
        const QString reference = asset.placeholderLink();
        if (!assetIndex.contains(reference))
            assetIndex.insert(reference, &asset);
    }

    std::vector<ImportPart> out;
    std::vector<ImportItem> current;
    auto close = [&] {
        // The set removes repeated references within a part and sorts them, so the asset order is
        // repeatable. An asset used in two parts is attached to both. References must be gathered
        // before `current` is moved into the command.
        std::set<QString> references;
        for (const ImportItem &item : current) {
            for (auto it = assetPattern.globalMatch(item.body); it.hasNext();)
                references.insert(it.next().captured(0));
        }
        ImportPart part;
        for (const QString &reference : references) {
            if (const SyncOp::ImportAsset *asset = assetIndex.value(reference))
                part.assets.push_back(*asset);
        }
        // The first part reuses the operation id, so an import that fits in one part keeps it;
        // later parts get random ids.
        part.id = out.empty() ? operationID : Uuid::random().lowercaseString();
        part.command = command(std::move(current));
        current.clear();
        out.push_back(std::move(part));
    };
    qint64 running = base;
    for (ImportItem &item : ordered) {
        const qint64 size = command({item}).encode().size();
        if (size >= maxBytes)
            throw Failure(Failure::Kind::itemTooLarge, item.title);
        // What this item adds to a command, its note keys included. With base 100, maxBytes 1000
        // and items that encode to 500 alone, each share is 400: running goes 100, 501, 902, and
        // the third item would reach 1303, so it starts a new part. The extra 1 is for the
        // separator.
        const qint64 share = size - base;
        // An empty part takes the item regardless of the sum, since it has already passed the
        // check on its own size. An item of maxBytes - 1 would otherwise fail on the separator
        // byte and close a part with nothing in it.
        if (!(qsizetype(current.size()) < maxItems && (running + share + 1 < maxBytes || current.empty()))) {
            close();
            running = base;
        }
        current.push_back(std::move(item));
        running += share + 1;
    }
    if (!current.empty())
        close();
    return out;
}

} // namespace ImportBatching
} // namespace ostrel
