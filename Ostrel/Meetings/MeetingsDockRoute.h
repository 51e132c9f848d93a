#pragma once

// Where the meetings page's question dock stands and where its answers lead: what it asks about
// (the shown meeting, its series, or a series' own page), a series answer's cited source opened
// in its meeting, and the way back to the answer, kept with the cited meeting's chat.

#include "Ostrel/Meetings/MeetingsPageSpec.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/SeriesSource.h"

#include <functional>
#include <optional>

namespace ostrel {

class MeetingChatStore;
class MeetingDetailModel;
class MeetingQuestionDock;
class MeetingsSection;

class MeetingsDockRoute {
public:
    // What the route asks of the page around it.
    struct Page {
        std::function<bool()> rowsSelected;
        std::function<std::optional<MeetingOut>(const QString &id)> meetingOut;
        std::function<QString()> listTitle;
    };

    MeetingsDockRoute(MeetingsSection &section, MeetingDetailModel &detail, MeetingChatStore &chat, MeetingQuestionDock &dock, Page page);

    // What the dock over the detail column asks about; none where no dock lies there.
    std::optional<MeetingsDockSpec> spec() const;
    void render();
    void openSource(const SeriesSource &source);
    // A meeting opened from a series answer before the last quit offers the way back again.
    void restoreWayBack(const QString &meetingID);
    void returnToAnswer();

private:
    MeetingsSection &m_section;
    MeetingDetailModel &m_detail;
    MeetingChatStore &m_chat;
    MeetingQuestionDock &m_dock;
    Page m_page;
};

} // namespace ostrel
