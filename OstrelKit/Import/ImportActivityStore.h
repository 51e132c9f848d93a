#pragma once

// Follows the imports this client started and tells the user when one has finished: one notice
// per finished import that brought in anything, shown one at a time for ten seconds, leading to
// where the items landed. Which tags the sent notes carried is remembered per queued import
// (across restarts) until the import's receipt arrives. Also keeps when each note was first
// imported, so the notes page does not count a note imported today as changed today. Everything
// belongs to one account; another account starts afresh. Main thread only.

#include "OstrelKit/Base/ContinuousTimer.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Import/ImportItem.h"
#include "OstrelKit/Import/ImportReceipt.h"
#include "OstrelKit/Models/NoteCategoryOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace ostrel {

class ReadCache;
class UserDefaults;

class ImportActivityReading {
public:
    virtual ~ImportActivityReading() = default;
    virtual QCoro::Task<std::vector<ImportReceipt>> imports() = 0;
    virtual QCoro::Task<ImportReceipt> importJob(QString id) = 0;
    virtual QCoro::Task<std::vector<NoteCategoryOut>> noteCategories() = 0;
};

class ImportActivityReader final : public ImportActivityReading {
public:
    QCoro::Task<std::vector<ImportReceipt>> imports() override;
    QCoro::Task<ImportReceipt> importJob(QString id) override;
    QCoro::Task<std::vector<NoteCategoryOut>> noteCategories() override;
};

class ImportActivityStore : public QObject {
    Q_OBJECT
public:
    struct CategoryDestination {
        QString id;
        friend bool operator==(const CategoryDestination &, const CategoryDestination &) = default;
    };
    struct TaskListDestination {
        std::int64_t id = 0;
        friend bool operator==(const TaskListDestination &, const TaskListDestination &) = default;
    };
    struct HistoryDestination {
        QString id;
        friend bool operator==(const HistoryDestination &, const HistoryDestination &) = default;
    };
    struct NotesDestination {
        friend bool operator==(const NotesDestination &, const NotesDestination &) = default;
    };
    using Destination = std::variant<CategoryDestination, TaskListDestination, HistoryDestination, NotesDestination>;

    struct Notice {
        QString id;
        QString scope;
        QString headline;
        Destination destination;
        friend bool operator==(const Notice &, const Notice &) = default;
    };
    struct Watch {
        std::map<QString, QStringList> noteTags;
        friend bool operator==(const Watch &, const Watch &) = default;
    };
    using Scope = std::function<std::optional<QString>()>;
    using Clock = std::function<Date()>;

    ImportActivityStore(ReadCache *cache, UserDefaults &defaults, std::shared_ptr<ImportActivityReading> reader, Scope scope,
                        Clock now, std::chrono::milliseconds noticeLifetime = std::chrono::seconds(10), QObject *parent = nullptr);
    // The program's store: the shared read cache, the standard defaults, the service and the
    // outbox's account (made on first use).
    static ImportActivityStore &shared();

    const std::map<QString, Date> &importedAt() const { return m_importedAt; }
    const std::optional<Notice> &notice() const { return m_notice; }
    const std::vector<Notice> &notices() const { return m_notices; }
    const std::map<QString, Watch> &watched() const { return m_watched; }
    const std::optional<QString> &account() const { return m_account; }

    void watch(const QString &importID, const std::vector<ImportItem> &items);
    QCoro::Task<> record(ImportReceipt receipt, std::vector<ImportItem> items, QString scope);
    QCoro::Task<> refresh();
    std::optional<Destination> openNotice();
    void dismissNotice();
    bool changedToday(const QString &noteID, Date updatedAt, Date now) const;

    // Writes one receipt under the account; a receipt without entries keeps the cached entries
    // while its state and counts are unchanged. Throws the cache's failure.
    static void cacheImportReceipt(const ImportReceipt &receipt, const QString &scope, ReadCache &cache);
    static QString defaultsKey(const QString &scope);

signals:
    void changed();

private:
    void alignWithScope();
    void persistWatched();
    static std::map<QString, QStringList> noteTags(const std::vector<ImportItem> &items);
    QCoro::Task<Destination> destination(QString importID, std::vector<ImportReceipt::Entry> entries,
                                         std::map<QString, QStringList> tags);
    void enqueueNotice(const ImportReceipt &receipt, const std::vector<ImportReceipt::Entry> &entries, const QString &scope,
                       const Destination &destination);
    void showNextNotice();
    std::vector<ImportReceipt> cachedReceipts(const QString &scope) const;
    void recordImportDates(const std::vector<ImportReceipt> &receipts);
    QCoro::Task<> resolveWatched(std::vector<ImportReceipt> receipts, QUuid token, QString scope);
    bool current(const QUuid &token, const QString &scope) const;

    std::map<QString, Date> m_importedAt;
    std::optional<Notice> m_notice;
    std::vector<Notice> m_notices;
    std::map<QString, Watch> m_watched;
    std::optional<QString> m_account;
    QUuid m_generation = QUuid::createUuid();
    // Counts through a suspend: a notice shown before one is gone on waking once its time is up.
    ContinuousTimer m_expiry;
    ReadCache *m_cache;
    UserDefaults &m_defaults;
    std::shared_ptr<ImportActivityReading> m_reader;
    Scope m_scope;
    Clock m_now;
};

} // namespace ostrel
