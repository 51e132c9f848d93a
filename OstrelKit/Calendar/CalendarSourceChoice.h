#pragma once

// Per account, which connected calendar duplicates a desktop calendar, so that its events show
// once; kept in the user defaults under "calendarSourceChoices.v1". And the summary of calendar
// syncing that the rail's sync status item reads. Main thread only.

#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QObject>

#include <cstdint>
#include <map>
#include <optional>

namespace ostrel::calendar {

inline const QString kCalendarSourceChoicesKey = QStringLiteral("calendarSourceChoices.v1");
inline const QString kCalendarSourceChoiceChanged = QStringLiteral("ostrelCalendarSourceChoiceChanged");

class CalendarSourceChoice : public QObject {
    Q_OBJECT
public:
    using Choices = std::map<QString, std::int64_t>;   // desktop calendar id -> connected source id

    explicit CalendarSourceChoice(UserDefaults &defaults, QObject *parent = nullptr);
    static CalendarSourceChoice &shared();

    Choices choices(const std::optional<QString> &scope) const;
    // An absent, zero or negative choice removes the calendar's entry. Writes the whole map and
    // posts the change even when the value was already stored.
    void setChoices(std::optional<std::int64_t> choice, const QString &calendarID, const std::optional<QString> &scope);
    const std::map<QString, Choices> &stored() const { return m_stored; }

    static std::optional<std::map<QString, Choices>> decode(const QByteArray &data);
    static QByteArray encode(const std::map<QString, Choices> &stored);

Q_SIGNALS:
    void changed();

private:
    UserDefaults &m_defaults;
    std::map<QString, Choices> m_stored;
    // Stored data that did not read; kept aside on the first write instead of lost.
    std::optional<QByteArray> m_unreadable;
};

struct CalendarSyncStatus {
    enum class Kind { ready, checking, saved, offline, failed, reconnect, disconnected, partial, unselected, syncing };
    enum class Action { none, retry, connections };
    // The upcoming-meeting store's view of calendar syncing.
    enum class Condition {
        loading,
        readyEmpty,
        offlineWithData,
        offlineNoData,
        loadFailed,
        stale,
        sourceProblem,
        needsReconsent,
        notConnected,
        noneSelected,
        pending,
        readyWithEvents,
    };

    Kind kind = Kind::ready;
    Action action = Action::none;
    bool needsAttention = false;

    static std::optional<CalendarSyncStatus> from(Condition condition, bool hasCalendars);
    friend bool operator==(const CalendarSyncStatus &, const CalendarSyncStatus &) = default;
};

} // namespace ostrel::calendar
