#pragma once

// The past meetings of the signed-in account: all of them, one series' or one calendar
// occurrence's, a page at a time (each older than the oldest one held), merged into one list.
// The raw pages and the merged list are cached per scope so that the list is back at once on the
// next visit or start. A scope change makes every older load's answer stale. Main thread.

#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

struct UpcomingEvent;

class MeetingHistoryStore : public QObject {
    Q_OBJECT
public:
    // The key and id of the oldest meeting held: the next page starts before it.
    using Cursor = std::pair<QString, QString>;

    struct Environment {
        ReadCache *cache = nullptr;
        // One page for a cursor, with the store's series and occurrence filters.
        std::function<QCoro::Task<QByteArray>(std::optional<Cursor> cursor, std::optional<QString> series,
                                              std::optional<QString> occurrence)>
            fetch;
        // Lays unsent meeting-note saves over a cached list.
        std::function<QByteArray(const QByteArray &json)> overlay;

        // The shared read cache, the service's meeting list and the shared save outbox.
        static Environment production();
    };

    struct Snapshot {
        QString owner;
        std::vector<QByteArray> pages;
        QByteArray encode() const;
        // Throws JsonError when "owner" or "pages" is missing or malformed.
        static Snapshot decode(const QByteArray &json);
    };

    // A page of this many meetings is full: an older page may follow.
    static constexpr std::size_t kFullPage = 100;

    explicit MeetingHistoryStore(Environment environment, QObject *parent = nullptr);
    ~MeetingHistoryStore() override;

    const std::vector<MeetingOut> &meetings() const { return m_meetings; }
    bool hasMore() const { return m_hasMore; }
    bool isLoading() const { return m_isLoading; }
    const std::exception_ptr &error() const { return m_error; }
    const std::optional<QString> &owner() const { return m_owner; }
    const std::optional<QString> &seriesID() const { return m_seriesID; }
    const std::optional<QString> &occurrenceID() const { return m_occurrenceID; }
    const QUuid &epoch() const { return m_epoch; }
    const std::vector<QByteArray> &rawPages() const { return m_rawPages; }
    QString scopeKey() const;

    static std::optional<Cursor> cursor(const std::vector<MeetingOut> &meetings);

    // Points the store at a scope and shows its cached list; the caller refreshes after it.
    void show(const std::optional<QString> &owner, const std::optional<QString> &seriesID,
              const std::optional<QString> &occurrenceID);
    // The event's occurrence when the service tied it surely, else nothing at all.
    void showEvent(const UpcomingEvent &event, const std::optional<QString> &owner);
    // Reloads as many pages as were held; callers during a refresh share it.
    QCoro::Task<void> refresh();
    QCoro::Task<void> loadMore();

signals:
    void meetingsChanged();
    void hasMoreChanged();
    void isLoadingChanged();
    void errorChanged();
    void scopeChanged();

private:
    struct Run;

    std::vector<MeetingOut> decodePage(const QByteArray &bytes) const;
    QCoro::Task<QByteArray> fetchPage(std::optional<Cursor> cursor) const;
    QCoro::Task<void> load(QUuid epoch, std::shared_ptr<Run> run);
    void restore();
    void persist();
    void fail(const QUuid &epoch, const std::exception_ptr &error);
    void finishLoad(const QUuid &epoch);
    void setMeetings(std::vector<MeetingOut> meetings);
    void setHasMore(bool hasMore);
    void setLoading(bool loading);
    void setError(std::exception_ptr error);

    Environment m_env;
    std::vector<MeetingOut> m_meetings;
    bool m_hasMore = false;
    bool m_isLoading = false;
    std::exception_ptr m_error;
    std::optional<QString> m_seriesID;
    std::optional<QString> m_occurrenceID;
    std::optional<QString> m_owner;
    QUuid m_epoch = QUuid::createUuid();
    std::vector<QByteArray> m_rawPages;
    std::shared_ptr<Run> m_refresh;
};

} // namespace ostrel
