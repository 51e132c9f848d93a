// SaveHub's files: "pending-saves.json" (pending bodies; locked ones in the secret store),
// "bases.json" (confirmed versions) and the restore at construction.

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Sync/OpSalvage.h"
#include "OstrelKit/Sync/OutboxStore.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include "OstrelKit/Base/Json.h"

#include <algorithm>

namespace ostrel {

namespace {

using Json = nlohmann::ordered_json;

// The hash only tells whether the secret store already holds a body. It is compared within one run
// and not written to a file, because qHash gives no promise of equal values across runs.
std::size_t bodyHash(const QString &body)
{
    return qHash(body);
}

// Unset optional values are left out rather than written as null, and decodeEntry reads them back
// as none. "sensitive" is written only when true, so false and unset look the same on disk.
Json entryJson(const SaveHub::PersistedEntry &entry)
{
    Json object = Json::object();
    object["kind"] = entry.kind.toStdString();
    object["id"] = entry.id.toStdString();
    object["content"] = entry.content.toStdString();
    if (entry.baseVersion)
        object["baseVersion"] = entry.baseVersion->toStdString();
    if (entry.sensitive == true)
        object["sensitive"] = true;
    if (entry.conflictCopyID)
        object["conflictCopyID"] = entry.conflictCopyID->toStdString();
    return object;
}

// Null counts as none, but a value of another type fails the entry: a "baseVersion" of 7 is an
// error, not a missing version.
std::optional<QString> optionalText(const JsonNode &node, std::string_view key)
{
    const JsonNode value = node[key];
    if (value.isNull())
        return std::nullopt;
    if (!value.isString())
        node.fail(QStringLiteral("a text was expected"));
    return value.string();
}

// An empty text passes. Locked entries depend on that, since persistedEntry writes their content
// as "".
QString requiredText(const JsonNode &node, std::string_view key)
{
    const JsonNode value = node[key];
    if (!value.isString())
        node.fail(QStringLiteral("a required text is missing"));
    return value.string();
}

// The kind stays plain text here, so an entry whose kind is unknown still decodes and
// restoreOutbox can carry it along.
SaveHub::PersistedEntry decodeEntry(const JsonNode &node)
{
    if (!node.isObject())
        node.fail(QStringLiteral("an entry must be an object"));
    SaveHub::PersistedEntry entry;
    entry.kind = requiredText(node, "kind");
    entry.id = requiredText(node, "id");
    entry.content = requiredText(node, "content");
    entry.baseVersion = optionalText(node, "baseVersion");
    entry.sensitive = node["sensitive"].optionalBoolean();
    entry.conflictCopyID = optionalText(node, "conflictCopyID");
    return entry;
}

} // namespace

// Creates the directory as a side effect. persistOutbox and restoreOutbox call this for that alone
// and ignore the path.
QString SaveHub::outboxPath() const
{
    QDir().mkpath(m_env.directory);
    return m_outbox.path();
}

QString SaveHub::basesPath() const
{
    return m_env.directory + QStringLiteral("/bases.json");
}

// Saving, reading and removing a secret must all build the same name. With another format,
// restoreOutbox would not find the bodies stored under the old one.
QString SaveHub::outboxAccount(Kind kind, const QString &id)
{
    return QStringLiteral("outbox-") + rawValue(kind) + QLatin1Char('-') + id;
}

// Leaves m_keychainHeld alone; callers erase the key there themselves, or a later save of the same
// body would be skipped.
void SaveHub::deleteSecret(const Key &key)
{
    if (m_env.secrets.remove)
        m_env.secrets.remove(outboxAccount(key.kind, key.id));
}

// Builds the entry to write for one pending body. For a locked key the body goes to the secret
// store, and the entry keeps only the marker and the versions.
SaveHub::PersistedEntry SaveHub::persistedEntry(const Key &key, const QString &content)
{
    PersistedEntry entry{rawValue(key.kind), key.id, content, baseVersion(key.kind, key.id), std::nullopt,
                         conflictCopyID(key.kind, key.id)};
    if (!m_sensitive.count(key))
        return entry;
    const std::size_t hash = bodyHash(content);
    const auto held = m_keychainHeld.find(key);
    // Every persistOutbox comes through here for all pending keys, so the hash saves needless
    // secret writes: three persists of one unchanged locked body save it once.
    if (held == m_keychainHeld.end() || held->second != hash) {
        if (m_env.secrets.save && m_env.secrets.save(content, outboxAccount(key.kind, key.id))) {
            m_keychainHeld[key] = hash;
        } else {
            FailureScope::shared().report(FailureOperation::saveQueueWrite);
            qCCritical(Log::app()).noquote() << "SaveHub keychain write FAILED for" << key.id
                                             << "— locked edit not yet durable";
        }
    }
    // The content is emptied even when the secret save failed, so a locked body stays out of the
    // JSON file. The new hash was not recorded then, and the next persistOutbox tries again.
    entry.content = QString();
    entry.sensitive = true;
    return entry;
}

// Rewrites the whole file from the pending bodies. The result speaks for the file write alone; a
// failed secret save is reported in persistedEntry and does not turn it false.
bool SaveHub::persistOutbox()
{
    const std::map<Key, QString> bodies = pendingBodies();
    std::vector<PersistedEntry> entries;
    for (const auto &[key, body] : bodies)
        entries.push_back(persistedEntry(key, body));
    // Entries that could not be restored are written back on each rewrite, otherwise the first
    // save after a start would lose them. Two pending bodies and one such entry give three
    // entries.
    entries.insert(entries.end(), m_unrecovered.begin(), m_unrecovered.end());
    // A copy, because the loop erases from m_keychainHeld and would otherwise invalidate its own
    // iterator.
    const auto held = m_keychainHeld;
    for (const auto &[key, hash] : held) {
        // A body that is no longer pending needs no secret. restoreOutbox does not record a hash
        // for a secret it failed to read, so such a secret is not removed on that account.
        if (!bodies.count(key)) {
            deleteSecret(key);
            m_keychainHeld.erase(key);
        }
    }
    outboxPath();
    try {
        Json array = Json::array();
        for (const PersistedEntry &entry : entries)
            array.push_back(entryJson(entry));
        m_outbox.write(QByteArray::fromStdString(array.dump()));
        return true;
    } catch (const std::exception &error) {
        FailureScope::shared().report(FailureOperation::saveQueueWrite, error);
        qCCritical(Log::app()).noquote() << "SaveHub outbox persist FAILED:" << QString::fromUtf8(error.what());
        return false;
    }
}

void SaveHub::persistBases()
{
    struct Base {
        Key key;
        QString version;
    };
    // The versions are copied out first, so the work handed to the writer does not touch
    // m_baseVersions.
    std::vector<Base> bases;
    bases.reserve(m_baseVersions.size());
    for (const auto &[key, version] : m_baseVersions)
        bases.push_back({key, version});
    // The service's versions of documents with nothing pending (a pending one's base is in the
    // flushed outbox), adopted again from the next read if lost: no flush of its own.
    m_basesWriter.write([bases = std::move(bases)]() mutable {
        // The map is unordered; sorting makes equal contents give equal bytes.
        std::sort(bases.begin(), bases.end(), [](const Base &a, const Base &b) { return a.key < b.key; });
        Json array = Json::array();
        for (const Base &base : bases)
            array.push_back(Json{{"kind", rawValue(base.key.kind).toStdString()}, {"id", base.key.id.toStdString()},
                                 {"version", base.version.toStdString()}});
        return QByteArray::fromStdString(array.dump());
    });
}

void SaveHub::finishBaseWrites()
{
    m_basesWriter.finish();
}

void SaveHub::setSensitive(bool locked, Kind kind, const QString &id)
{
    const Key key{kind, id};
    if (locked) {
        // Only marks the key; persistOutbox below then moves a pending body out of the JSON file.
        m_sensitive.insert(key);
    } else {
        m_sensitive.erase(key);
        deleteSecret(key);
        // If the hash stayed, locking the same body again would skip the save and leave the entry
        // without a secret.
        m_keychainHeld.erase(key);
    }
    persistOutbox();
}

// The order matters. loadBases replaces the whole version map, and restoreOutbox then overrides
// single keys: with v3 in the bases file and v2 in a pending entry, v2 stands. The older note list
// comes last, so it can see what is already queued.
void SaveHub::restore()
{
    loadBases();
    restoreOutbox();
    checkOutbox();
    migrateLegacyNoteSaves();
}

void SaveHub::loadBases()
{
    QByteArray bytes;
    if (!readWholeFile(basesPath(), bytes))
        return;
    // Filled aside and moved in only after the whole file was read. One malformed object discards
    // the list and leaves m_baseVersions as it was.
    std::unordered_map<Key, QString, KeyHash> bases;
    try {
        const JsonDocument document(bytes);
        const JsonNode root = document.root();
        if (!root.isArray())
            return;
        root.forEach([&](const JsonNode &node) {
            if (!node.isObject())
                node.fail(QStringLiteral("an object was expected"));
            const QString kind = requiredText(node, "kind");
            const QString id = requiredText(node, "id");
            const QString version = requiredText(node, "version");
            // A version of an unknown kind is skipped without failing the rest.
            if (const auto k = kindFromRawValue(kind))
                bases[{*k, id}] = version;
        });
    } catch (const std::exception &) {
        return;
    }
    m_baseVersions = std::move(bases);
}

void SaveHub::restoreOutbox()
{
    outboxPath();
    const std::optional<QByteArray> loaded = m_outbox.load();
    if (!loaded)
        return;
    const QByteArray &bytes = *loaded;
    std::vector<PersistedEntry> entries;
    bool complete = true;
    // Errors are caught per entry, so one bad entry neither stops the others nor reaches the
    // JsonError branch below, which would take the good ones twice.
    auto take = [&](const JsonNode &node) {
        try {
            entries.push_back(decodeEntry(node));
        } catch (const std::exception &) {
            complete = false;
            FailureScope::shared().report(FailureOperation::saveQueueRead);
            qCCritical(Log::app()) << "SaveHub kept an undecodable outbox entry verbatim";
        }
    };
    try {
        const JsonDocument document(bytes);
        if (document.root().isArray())
            document.root().forEach(take);
        else
            complete = false;
    } catch (const JsonError &) {
        // Damaged or truncated: take the entries that are whole.
        complete = false;
        // A file cut off inside its third entry can still give the first two, as each span is
        // parsed as a document of its own.
        for (const auto &[start, length] : OpSalvage::arrayElementSpans(bytes)) {
            try {
                const JsonDocument element(bytes.mid(start, length));
                take(element.root());
            } catch (const std::exception &) {
                // a damaged entry is dropped; `complete` is false so the file is kept aside
            }
        }
    }
    // Must happen before anything calls persistOutbox, which rewrites the file from the decoded
    // entries only.
    if (!complete)
        m_outbox.keepUnread(bytes);
    for (const PersistedEntry &entry : entries) {
        const auto kind = kindFromRawValue(entry.kind);
        if (!kind) {
            m_unrecovered.push_back(entry);
            continue;
        }
        const Key key{*kind, entry.id};
        QString content = entry.content;
        if (entry.sensitive == true) {
            m_sensitive.insert(key);
            const auto secret = m_env.secrets.read ? m_env.secrets.read(outboxAccount(key.kind, key.id)) : std::nullopt;
            if (!secret) {
                FailureScope::shared().report(FailureOperation::saveQueueRead);
                qCCritical(Log::app()).noquote() << "SaveHub couldn't read keychain outbox for" << entry.id
                                                 << "— keeping the entry";
                // The entry keeps its marker and empty content and is written back as it is, so a
                // later start can ask the secret store again.
                m_unrecovered.push_back(entry);
                continue;
            }
            // Recording the hash of what was just read spares the next persistOutbox from saving
            // the same secret again.
            m_keychainHeld[key] = bodyHash(*secret);
            content = *secret;
        }
        // When two entries share a key, the body of the later one wins.
        m_queued[key] = content;
        m_newest[key] = content;
        if (entry.baseVersion)
            m_baseVersions[key] = *entry.baseVersion;
        if (entry.conflictCopyID)
            m_conflictCopyIDs[key] = *entry.conflictCopyID;
    }
}

void SaveHub::checkOutbox()
{
    m_outbox.check();
}

void SaveHub::migrateLegacyNoteSaves()
{
    if (!m_env.defaults)
        return;
    const auto data = m_env.defaults->data(QStringLiteral("pendingNoteSaves"));
    if (!data)
        return;
    try {
        const JsonDocument document(*data);
        // The list is decoded completely before anything is queued, so one bad entry means that
        // none of it is taken.
        std::vector<std::pair<QString, QString>> legacy;
        document.root().forEach([&](const JsonNode &node) {
            legacy.emplace_back(requiredText(node, "noteID"), requiredText(node, "body"));
        });
        for (const auto &[noteID, body] : legacy) {
            const Key key{Kind::note, noteID};
            // A body restored from the outbox wins over the older list. Within that list the first
            // entry for a note wins.
            if (!m_queued.count(key)) {
                m_queued[key] = body;
                m_newest[key] = body;
            }
        }
    } catch (const std::exception &error) {
        // Undecodable data counts as an empty list; it would not decode on a later start either.
        qCWarning(Log::app(), "older note outbox did not decode: %s", error.what());
    }
    // The old data goes only once the outbox file is written; after a failed write the next start
    // migrates it again.
    if (persistOutbox())
        m_env.defaults->remove(QStringLiteral("pendingNoteSaves"));
}

} // namespace ostrel
