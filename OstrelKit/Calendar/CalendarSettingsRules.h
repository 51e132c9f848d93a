#pragma once

// Small rules of the connected-calendars settings: the gate that serialises its reads and pauses
// automatic ones after a refusal that repeating will not cure, the accounts it lists, the stored
// expanded state of its rows, the text of a failed connection and the test of a subscription link.

#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/ConnectionOut.h"
#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <exception>
#include <optional>
#include <vector>

namespace ostrel::calendar {

inline const QString kCalendarSourceExpansionKey = QStringLiteral("calendarSettings.sourceExpansion");

class CalendarSettingsReadGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool paused() const { return m_paused; }
    const std::optional<QUuid> &active() const { return m_active; }

    // A read that respects the pause runs only when none is active and reads are not paused; one
    // that does not always runs and supersedes the active one.
    std::optional<QUuid> begin(bool respectingPause);
    void setActive(std::optional<QUuid> token);
    // Ignored unless `token` is the active read's.
    void finish(const QUuid &token, const std::vector<std::exception_ptr> &errors);

    static bool isPausingError(const std::exception_ptr &error);

Q_SIGNALS:
    void pausedChanged();
    void activeChanged();

private:
    void setPaused(bool paused);
    bool m_paused = false;
    std::optional<QUuid> m_active;
};

std::vector<ConnectionOut> accountsToShow(const std::vector<ConnectionOut> &connections,
                                          const std::vector<CalendarSourceOut> &sources);
QString expansionStorageKey(const QString &server, const QString &account, const QString &row);
bool expansionFlag(const QByteArray &data, const QString &key, bool fallback);
QByteArray settingExpansionFlag(bool expanded, const QString &key, const QByteArray &data);
QString calendarConnectionErrorMessage(const std::optional<QString> &code, bool eventAccessAttempt);
bool calendarLinkIsValid(const QString &link);
// The status line of a calendar in the accounts form; `syncing` while a sync of it is in flight.
QString calendarSourceStatusText(const CalendarSourceOut &source, bool syncing, Date now,
                                 const GregorianCalendar &calendar = GregorianCalendar::current());

} // namespace ostrel::calendar
