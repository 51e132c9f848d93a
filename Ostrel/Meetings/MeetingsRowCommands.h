#pragma once

// The commands on the meetings page's rows, for one row's menu or the bulk selection: copy,
// export, link to a series or remove from it, archive and delete; events are only copied.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <QtCore/QSet>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

struct Command;
class MeetingsSection;

class MeetingsRowCommands {
public:
    struct Services {
        std::function<void(const QString &text)> copyText;
        // Asks before deleting this many meetings; true to go on.
        std::function<bool(int count)> confirmDelete;
        // A listed meeting, or the one opened as a source.
        std::function<std::optional<MeetingOut>(const QString &id)> meetingOut;
    };

    MeetingsRowCommands(MeetingsSection &section, Services services, GregorianCalendar calendar);

    // The commands for these rows ("meeting:ID", "event:ID") among the events the list shows.
    std::vector<Command> commands(const QSet<QString> &rowIDs, const std::vector<UpcomingEvent> &listed) const;

private:
    MeetingsSection &m_section;
    Services m_services;
    GregorianCalendar m_calendar;
};

} // namespace ostrel
