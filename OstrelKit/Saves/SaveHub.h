#pragma once

// The one place document bodies (note bodies, meeting notes, personal notes, task details,
// preparations) are saved through: kept in memory at once, written to "pending-saves.json",
// mirrored into cached list rows and sent against the version the service last confirmed.
// Saves coalesce: one queued slot per document, one send in flight. A stale edit ends in a
// conflicted copy. Main thread only.

#include "OstrelKit/Base/ContinuousTimer.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/LatestFileWriter.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"
#include "OstrelKit/Sync/OutboxStore.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace ostrel {

class OpHub;
class SyncTransport;
class UserDefaults;

class SaveHub : public QObject {
    Q_OBJECT
public:
    using Kind = server::SaveKind;
    struct Key {
        Kind kind = Kind::note;
        QString id;
        friend auto operator<=>(const Key &a, const Key &b)
        {
            if (a.kind != b.kind)
                return a.kind <=> b.kind;
            return QString::compare(a.id, b.id) <=> 0;
        }
        friend bool operator==(const Key &, const Key &) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key &key) const { return qHash(key.id) ^ (std::size_t(key.kind) * 0x9E3779B97F4A7C15ull); }
    };
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &raw);

    // Sends one body against a base version; answers the version the service now holds.
    using Writer = std::function<QCoro::Task<std::optional<QString>>(QString body, std::optional<QString> base)>;

    // One outbox element; `kind` stays text so entries of unknown kinds survive unchanged.
    struct PersistedEntry {
        QString kind;
        QString id;
        QString content;
        std::optional<QString> baseVersion;
        std::optional<bool> sensitive;
        std::optional<QString> conflictCopyID;
        friend bool operator==(const PersistedEntry &, const PersistedEntry &) = default;
    };

    // Where locked bodies wait (the keychain in the application).
    struct SecretStore {
        std::function<bool(const QString &value, const QString &account)> save;
        std::function<std::optional<QString>(const QString &account)> read;
        std::function<void(const QString &account)> remove;
    };

    struct Environment {
        QString directory;
        std::function<const SyncTransport *()> transport;
        std::function<OpHub *()> opHub;
        std::function<ReadCache *()> readCache;
        std::function<void(const QString &title, const QString &body)> notify;
        // Pause before the n-th new attempt after a failed send.
        std::function<std::chrono::milliseconds(int attempt)> retryDelay;
        bool sweep = false;
        SecretStore secrets;
        UserDefaults *defaults = nullptr;   // the older outbox "pendingNoteSaves"
    };

    explicit SaveHub(Environment environment, QObject *parent = nullptr);
    ~SaveHub() override;
    static SaveHub &shared();

    // --- saving and reading bodies ---
    // True when the body is durable in the outbox. A body that could not be written is not kept
    // (the document's earlier state comes back), so it is never reported or sent as saved.
    bool save(const QString &body, Kind kind, const QString &id, std::optional<bool> sensitive, Writer writer);
    std::optional<QString> pendingContent(Kind kind, const QString &id) const;
    QByteArray overlayPending(const QByteArray &json, Kind kind) const;
    bool replaceReference(Kind kind, const QString &id, const QString &from, const QString &to);
    std::optional<QString> newestContent(Kind kind, const QString &id) const;

    // --- pending state ---
    QSet<QString> pendingIDs(Kind kind) const;
    bool isSaving() const { return !m_inFlight.empty(); }
    int deferredCount() const { return int(m_deferred.size()); }
    int deferredCount(Kind kind) const;
    QSet<QString> deferredIDs(Kind kind) const;
    bool isQueued(Kind kind, const QString &id) const { return m_queued.count({kind, id}) > 0; }
    bool isDeferred(Kind kind, const QString &id) const { return m_deferred.count({kind, id}) > 0; }
    bool isSensitive(Kind kind, const QString &id) const { return m_sensitive.count({kind, id}) > 0; }
    std::optional<QString> conflictCopyID(Kind kind, const QString &id) const;
    std::int64_t generation() const { return m_generation; }
    const std::vector<PersistedEntry> &unrecovered() const { return m_unrecovered; }

    // --- starting sends ---
    void flush(Kind kind, const QString &id);
    void flushIfQueued(Kind kind, const QString &id);
    void flushAll();
    // Returns when nothing is queued or in flight for the document, or after the timeout.
    QCoro::Task<> waitForSave(Kind kind, QString id, int timeoutMs);

    // --- base versions ---
    std::optional<QString> baseVersion(Kind kind, const QString &id) const;
    bool adoptBaseVersion(const std::optional<QString> &version, Kind kind, const QString &id);
    void setBaseVersion(const std::optional<QString> &version, Kind kind, const QString &id);
    void adoptBaseVersions(const std::vector<std::pair<QString, std::optional<QString>>> &versions, Kind kind);
    void replaceBaseVersion(const std::optional<QString> &version, Kind kind, const QString &id);

    // --- dropping state ---
    void forget(Kind kind, const QString &id);
    void reset();

    // --- persistence ---
    QString outboxPath() const;
    QString basesPath() const;
    static QString outboxAccount(Kind kind, const QString &id);
    // False when the file could not be written (reported and logged).
    bool persistOutbox();
    // Written off this thread, the newest last; a failure is reported and logged there.
    void persistBases();
    // Returns once the versions asked to be written so far are on disk.
    void finishBaseWrites();
    void setSensitive(bool locked, Kind kind, const QString &id);

    // --- sending ---
    Writer builtInWriter(Kind kind, const QString &id) const;
    QCoro::Task<> drain(Key key, std::int64_t generation);
    void finishResolving(Kind kind, const QString &id, std::int64_t generation);
    QCoro::Task<bool> resolveConflict(Kind kind, QString id, QString content, std::exception_ptr error);
    void settleConflict(Kind kind, const QString &id, const QString &content, const std::optional<QString> &serverVersion);

signals:
    void stateChanged();

private:
    void restore();
    void loadBases();
    void restoreOutbox();
    void checkOutbox();
    void migrateLegacyNoteSaves();
    PersistedEntry persistedEntry(const Key &key, const QString &content);
    void deleteSecret(const Key &key);
    std::map<Key, QString> pendingBodies() const;
    ReadCache *readCache() const { return m_env.readCache ? m_env.readCache() : nullptr; }
    OpHub *opHub() const { return m_env.opHub ? m_env.opHub() : nullptr; }
    const SyncTransport *transport() const { return m_env.transport ? m_env.transport() : nullptr; }
    void notify(const QString &title, const QString &body) const;

    Environment m_env;
    std::int64_t m_generation = 0;
    std::map<Key, QString> m_queued;
    std::map<Key, QString> m_inFlight;
    std::map<Key, Writer> m_writers;
    std::set<Key> m_draining;
    std::map<Key, QString> m_newest;
    std::set<Key> m_deferred;
    // Some document in `m_deferred` waits because its send failed (or it came from the last run),
    // not only for its creation to go out first.
    bool m_heldAfterFailure = false;
    std::set<Key> m_sensitive;
    std::map<Key, std::size_t> m_keychainHeld;
    // Looked up for every row of each task list read (10,000 at a time): hashed, written sorted.
    std::unordered_map<Key, QString, KeyHash> m_baseVersions;
    std::map<Key, QString> m_conflictCopyIDs;
    std::set<Key> m_resolving;
    std::vector<PersistedEntry> m_unrecovered;
    // An outbox this run did not fully read, not yet kept aside: never replace it until it is.
    OutboxStore m_outbox;
    // "bases.json": sorted and written on a thread of its own, so a list read or a send's answer
    // never holds the window for it.
    LatestFileWriter m_basesWriter;
    // The 30-second sweep counts on the continuous clock, through a suspend.
    ContinuousTimer m_sweepTimer;
};

} // namespace ostrel
