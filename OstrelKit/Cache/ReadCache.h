#pragma once

// The on-disk cache of what the service last returned: one JSON file per kind and key, named
// "<kind prefix>--<file key>.json" in one folder. Decoded records are memoised against the
// bytes they came from (their length and SHA-256: the bytes themselves, megabytes for a large
// account's lists, are not kept); each kind carries a version that rises whenever one of its
// files may have changed. Main thread only; long edits may be handed to its one writer thread.

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/JsonReader.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include "OstrelKit/Base/Json.h"

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

namespace ostrel {

class ReadCache {
public:
    enum class Kind {
        meetings, meetingContent, notes, note, taskLists, tasks, noteCategories, calendarBrowser, calendarRange,
        importAsset, importDraft, importReceipt, importFailure, importProvenance, calendarEventWrite,
        calendarEventFailure, meetingHistory, workSession, workPlanningCapability, workSessionRange,
        workSessionFailure, preparation, vocabulary,
    };
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &raw);

    struct Revision {
        std::int64_t generation = 0;
        std::int64_t version = 0;
        friend bool operator==(const Revision &, const Revision &) = default;
    };

    // Posted by the cache itself (as the sender) whenever a kind's version rises, with the kind's
    // raw value under "kind"; after reset() without one, as every kind moved.
    static inline const QString kChangedNotification = QStringLiteral("ostrel.readCacheChanged");

    explicit ReadCache(QString directory);
    // Waits for the writes handed to the writer thread: a quit right after a change keeps it.
    ~ReadCache();
    ReadCache(const ReadCache &) = delete;
    ReadCache &operator=(const ReadCache &) = delete;
    // The process-wide cache over "<support folder>/read-cache"; creating it touches no file.
    static ReadCache &shared();

    QString directory() const { return m_directory; }
    // Letters, marks, digits, "_" and "-" of the id, in order; nothing else.
    static QString fileKey(const QString &id);
    QString path(Kind kind, const QString &id) const;
    // The same path under a folder, on any thread.
    static QString pathIn(const QString &directory, Kind kind, const QString &id);
    // The keys of the kind's entries among a folder's file names, in the names' order.
    static QStringList idsAmong(Kind kind, const QStringList &fileNames);

    std::optional<QByteArray> data(Kind kind, const QString &id) const;

    // The file decoded with `decode`, memoised against the file's bytes under (kind, id, T, decoding).
    template <typename T>
    std::optional<T> read(Kind kind, const QString &id, const std::function<T(const JsonNode &)> &decode,
                          const QString &decoding = QStringLiteral("json"))
    {
        const std::any *value = readErased(kind, id, std::type_index(typeid(T)), decoding,
                                           [&](const QByteArray &bytes) -> std::any {
                                               const JsonDocument document(bytes);
                                               return std::any(decode(document.root()));
                                           });
        if (!value)
            return std::nullopt;
        return std::any_cast<T>(*value);
    }
    // Wire records that read themselves (T::decode(JsonNode)).
    template <typename T> std::optional<T> read(Kind kind, const QString &id)
    {
        return read<T>(kind, id, [](const JsonNode &node) { return T::decode(node); });
    }
    template <typename T> std::optional<std::vector<T>> readList(Kind kind, const QString &id)
    {
        return read<std::vector<T>>(kind, id, [](const JsonNode &node) {
            if (!node.isArray())
                node.fail(QStringLiteral("expected an array"));
            return node.list<T>([](const JsonNode &row) { return T::decode(row); });
        });
    }

    // Never throws; a failed write is reported and still raises the version.
    void write(const QByteArray &bytes, Kind kind, const QString &id, WriteDurability durability = WriteDurability::synced);
    // Throws the write's error; the version rises only after a successful write.
    void replace(const QByteArray &bytes, Kind kind, const QString &id, WriteDurability durability = WriteDurability::synced);
    void remove(Kind kind, const QString &id);
    // The entry's bytes to store in place of `current`, or nothing to leave it as it is.
    using Edit = std::function<std::optional<QByteArray>(const QByteArray &current)>;
    // Runs `edit` over the entry on the writer thread and stores its answer there, so that a long
    // list is neither read nor written on this thread. A missing entry stays missing. Edits run
    // in the order they were asked; reading, writing or removing the entry here first waits for
    // its edits; the kind's version rises when the edit is stored. reset() drops edits not yet
    // stored: none of them lands after it.
    void editInBackground(Kind kind, const QString &id, Edit edit, WriteDurability durability = WriteDurability::synced);
    // An answer stored whole as write() stores it, but compared and written on the writer thread
    // in the order asked among the edits: reading, writing or removing the entry here first waits
    // for it; the kind's version rises once it is stored (bytes the file holds tell nothing);
    // reset() drops it while not yet stored.
    void store(const QByteArray &bytes, Kind kind, const QString &id, WriteDurability durability = WriteDurability::synced);
    // Waits, on any thread, for the stores and edits of the entry asked so far; the cache must
    // outlive the wait.
    std::function<void()> settling(Kind kind, const QString &id) const;
    // Waits until every edit asked so far is stored or dropped.
    void finishWrites();

    // Sorted by file name, so that look-ups over several files answer the same on every run.
    QStringList ids(Kind kind) const;
    // Parses the file, lets `edit` change it (returning whether it did) and stores the result.
    void updateJSON(Kind kind, const QString &id, const std::function<bool(nlohmann::ordered_json &)> &edit);

    Revision revision(Kind kind) const;
    void invalidate(Kind kind, const QString &id);
    // Sign-out: memo and versions emptied, generation raised; files stay.
    void reset();

    std::int64_t generation() const { return m_generation; }
    std::size_t memoSize() const { return m_decoded.size(); }

    static constexpr std::size_t kMemoLimit = 512;

private:
    struct DecodedKey {
        Kind kind;
        QString id;
        std::type_index type;
        QString decoding;
        friend bool operator==(const DecodedKey &, const DecodedKey &) = default;
    };
    struct DecodedKeyHash {
        std::size_t operator()(const DecodedKey &key) const;
    };
    struct BytesDigest {
        qsizetype size = -1;
        std::array<unsigned char, 32> sha256{};
        static BytesDigest of(const QByteArray &bytes);
        friend bool operator==(const BytesDigest &, const BytesDigest &) = default;
    };
    struct DecodedEntry {
        BytesDigest bytes;
        std::any value;
    };

    const std::any *readErased(Kind kind, const QString &id, std::type_index type, const QString &decoding,
                               const std::function<std::any(const QByteArray &)> &decode);
    void bump(Kind kind);
    // Waits for the writer's edits of this file, if it has any.
    void settle(const QString &path) const;
    struct Writer;
    struct WriteDone;
    void writesDone(const std::vector<WriteDone> &done);

    QString m_directory;
    std::unordered_map<DecodedKey, DecodedEntry, DecodedKeyHash> m_decoded;
    std::map<Kind, std::int64_t> m_versions;
    std::int64_t m_generation = 0;
    // The writer's last edit of each file with edits not yet done, by number.
    std::unordered_map<QString, std::uint64_t> m_pendingEdits;
    // The writer's last store of each file with stores not yet done: listed before they land.
    std::unordered_map<QString, std::uint64_t> m_pendingStores;
    std::unique_ptr<Writer> m_writer;
};

} // namespace ostrel
