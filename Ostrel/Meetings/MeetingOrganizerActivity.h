#pragma once

// The activity dates of the meeting series in the sidebar, for the series' date sorts: when the
// notes of their meetings were first written and when those meetings or their notes last
// changed. Computed by a cancellable pass on the main thread that hands the slow reads to the
// thread pool and gives way now and then; the list keeps the previous dates until it ends.

#include "Ostrel/Design/OrganizerOrdering.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ostrel {

class MeetingOrganizerActivity : public QObject {
    Q_OBJECT
public:
    struct Dates {
        Date created = Date::distantPast();
        Date updated = Date::distantPast();
        friend bool operator==(const Dates &, const Dates &) = default;
    };
    using DateMap = std::map<QString, Dates>;
    // Meeting id to the desktop series key its capture was linked to.
    using LocalLinks = std::map<QString, QString>;

    // A live change of one meeting's notes documents (the service's date texts).
    struct ContentUpdate {
        QString id;
        std::optional<QString> notes;
        std::optional<QString> personal;
        friend bool operator==(const ContentUpdate &, const ContentUpdate &) = default;
    };

    // The two dates of a cached meeting content object; other members are ignored.
    struct ContentDates {
        std::optional<QString> notes;
        std::optional<QString> personal;
        // Throws when the bytes are not a JSON object.
        static ContentDates decode(const QByteArray &json);
    };

    struct Input {
        std::optional<QString> scope;
        ReadCache::Revision revision;
        ReadCache::Revision contentRevision;
        std::vector<MeetingOut> meetings;
        std::vector<UpcomingEvent> events;
        std::optional<ContentUpdate> content;
        OrganizerSort sort = OrganizerSort::alphabetical;
        friend bool operator==(const Input &, const Input &) = default;
    };

    struct Environment {
        ReadCache *cache = nullptr;
        std::function<std::optional<QString>()> accountUserID;
        std::function<std::optional<QString>()> accountEmail;
        std::function<QString()> serverURL;
        // The account scope the stores hold now; a pass that sees it change writes nothing.
        std::function<std::optional<QString>()> currentScope;
        // Runs on the thread pool: the capture jobs assigned to the desktop's series.
        std::function<LocalLinks(std::vector<UpcomingEvent> events, QString server, std::optional<QString> email)>
            localLinks;

        static Environment production();
    };

    // Without dates a live instance; with dates a preview that keeps them and ignores updates.
    explicit MeetingOrganizerActivity(Environment environment, std::optional<DateMap> dates = std::nullopt,
                                      QObject *parent = nullptr);
    ~MeetingOrganizerActivity() override;

    const DateMap &dates() const { return m_dates; }
    bool running() const { return m_running; }

    void update(Input input);
    // Cancels the pass and forgets the input, so the next update always runs; the caches stay.
    void stop();

    // "remote:" + the lower-case series id, "local:" + the desktop series key.
    static QString remoteKey(const QString &seriesID);
    static QString localKey(const QString &seriesKey);
    static std::optional<Date> latestDate(const std::optional<QString> &a, const std::optional<QString> &b);
    static DateMap seriesDates(const std::vector<MeetingOut> &meetings, const LocalLinks &localLinks,
                               const std::map<QString, Date> &contentUpdates);

Q_SIGNALS:
    // Only when the dates differ from the previous ones.
    void datesChanged();

private:
    struct Pass {
        std::uint64_t id = 0;
        Input input;
        std::optional<LocalLinks> links;
        QString server;
        std::optional<QString> email;
        std::map<QString, Date> content;
        QSet<QString> contentIDs;
        std::vector<MeetingOut> meetings;
    };
    QCoro::Task<> run(Pass pass);
    bool current(const Pass &pass) const;
    void setDates(DateMap dates);

    Environment m_environment;
    bool m_preview = false;
    bool m_running = false;
    DateMap m_dates;
    std::uint64_t m_work = 0;   // the current pass; 0 when none
    std::uint64_t m_nextPass = 0;
    std::optional<Input> m_input;
    std::optional<QString> m_currentScope;
    std::optional<LocalLinks> m_localLinks;
    std::vector<UpcomingEvent> m_linkEvents;
    QSet<QString> m_linkedIDs;
    std::optional<ReadCache::Revision> m_contentRevision;
    std::map<QString, Date> m_contentUpdates;
    QSet<QString> m_contentIDs;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ostrel
