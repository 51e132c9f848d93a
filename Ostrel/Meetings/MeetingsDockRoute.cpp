/*
 * Gathers what the section, the detail model and the page currently show into one description of
 * what the dock asks about, and runs the round trip between a series answer and a meeting it
 * cites. Both render and openSource start from spec, so the dock's target and the series behind a
 * cited source follow the same rule. While a detour lasts, its origin is held by the section; a
 * copy in the cited meeting's archive entry lets restoreWayBack rebuild it. returnToAnswer
 * consumes that origin and presents the series chat again.
 */
#include "Ostrel/Meetings/MeetingsDockRoute.h"

#include "Ostrel/Meetings/MeetingDetailModel.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "OstrelKit/Base/Uuid.h"

#include <utility>

namespace ostrel {

// Keeps references to the first four arguments, so they must outlive the route. The page's
// functions are called without a check for empty ones, so all three must be set.
MeetingsDockRoute::MeetingsDockRoute(MeetingsSection &section, MeetingDetailModel &detail, MeetingChatStore &chat, MeetingQuestionDock &dock,
                                     Page page)
    : m_section(section), m_detail(detail), m_chat(chat), m_dock(dock), m_page(std::move(page))
{
}

std::optional<MeetingsDockSpec> MeetingsDockRoute::spec() const
{
    const auto place = m_section.state().meetingsPlace();
    const auto &content = m_detail.content();
    MeetingsPageSpec::DockInput in;
    in.meetingMode = m_section.mode() == MeetingsSection::DetailMode::meeting;
    in.rowsSelected = m_page.rowsSelected();
    if (const auto &origin = m_section.questionSourceOrigin())
        in.origin = MeetingsPageSpec::DockInput::Origin{origin->meetingID, origin->seriesID, origin->title, origin->transcript};
    if (content) {
        in.content = MeetingsPageSpec::DockInput::Content{content->id, content->title, content->transcript};
        if (const auto meeting = m_page.meetingOut(content->id))
            in.contentSeriesID = meeting->seriesID;
    }
    in.selectedMeeting = place.meeting;
    in.upcomingSelected = place.upcoming.has_value();
    // The collection's id is passed on only for this kind, so another kind's id is never taken for
    // a series.
    if (place.collection.kind == MeetingsCollection::Kind::series)
        in.collectionSeriesID = place.collection.id;
    in.listTitle = m_page.listTitle();
    return MeetingsPageSpec::dock(in);
}

void MeetingsDockRoute::render()
{
    // Stays empty when spec yields nothing, and is still handed to the dock, so that an earlier
    // target does not linger.
    std::optional<MeetingQuestionDock::Target> target;
    if (const auto shown = spec()) {
        MeetingQuestionDock::Target t;
        t.meetingID = shown->meetingID;
        t.seriesID = shown->seriesID;
        t.title = shown->title;
        t.transcript = shown->transcript;
        t.canReturnToAnswer = shown->canReturnToAnswer;
        t.seriesScope = m_section.questionScopeSeries();
        target = std::move(t);
    }
    m_dock.setTarget(target);
}

void MeetingsDockRoute::openSource(const SeriesSource &source)
{
    // The series the dock asks about: a meeting's, or the shown series' own page.
    const auto dock = spec();
    if (!dock || !dock->seriesID)
        return;
    const QString seriesID = *dock->seriesID;
    const auto &content = m_detail.content();
    MeetingsSection::QuestionSourceOrigin origin;
    // A detour already under way keeps its first origin: from meeting A to cited B and on to cited
    // C, the way back still leads to A.
    if (const auto &current = m_section.questionSourceOrigin()) {
        origin = *current;
    } else {
        // Without content, meetingID stays unset, which returnToAnswer takes as the series' own
        // page.
        if (content) {
            origin.meetingID = content->id;
            origin.transcript = content->transcript;
        }
        origin.seriesID = seriesID;
        origin.title = content ? content->title : m_page.listTitle();
        origin.pane = m_detail.pane() == MeetingDetailModel::Pane::transcript ? MeetingDetailPane::transcript : MeetingDetailPane::notes;
    }
    // The way back is kept with the cited meeting's chat, across launches.
    auto entry = m_chat.archive().meeting(source.meetingID);
    // Only this field of the entry read above changes. The pane is stored as a word that
    // restoreWayBack matches exactly, so both places must change together.
    entry.sourceReturn = MeetingChatArchive::SourceReturn{origin.meetingID, origin.seriesID, origin.title,
                                                          origin.pane == MeetingDetailPane::transcript ? QStringLiteral("Transcript")
                                                                                                       : QStringLiteral("Notes")};
    // Moves the origin away, so the archive entry has to be filled from it first.
    m_section.beginQuestionSourceDetour(std::move(origin), source.meetingID, source);
    m_chat.archive().setMeeting(source.meetingID, std::move(entry));
    m_chat.dismiss(MeetingChatStore::seriesScopeKey(seriesID));
    m_section.showMeeting(source.meetingID);
}

// A meeting opened from a series answer before the last quit offers the way back again.
void MeetingsDockRoute::restoreWayBack(const QString &meetingID)
{
    if (m_section.questionSourceOrigin())
        return;
    const auto stored = m_chat.archive().meeting(meetingID).sourceReturn;
    // The meeting id may be absent, but one that is present must parse; otherwise the whole record
    // is ignored.
    if (!stored || !Uuid::parse(stored->seriesID) || (stored->meetingID && !Uuid::parse(*stored->meetingID)))
        return;
    MeetingsSection::QuestionSourceOrigin origin;
    if (stored->pane == QLatin1String("Notes"))
        origin.pane = MeetingDetailPane::notes;
    else if (stored->pane == QLatin1String("Transcript"))
        origin.pane = MeetingDetailPane::transcript;
    else
        return;
    origin.meetingID = stored->meetingID;
    origin.seriesID = stored->seriesID;
    origin.title = stored->title;
    m_section.beginQuestionSourceDetour(origin, meetingID);
    m_section.setQuestionScopeSeries(true);
}

void MeetingsDockRoute::returnToAnswer()
{
    // A copy, because its fields are still read after the section's origin is cleared.
    const auto origin = m_section.questionSourceOrigin();
    if (!origin)
        return;
    m_section.clearQuestionSourceReturn();
    m_section.setQuestionScopeSeries(true);
    // Back beside the answer in the pane it was read in.
    m_detail.setPane(origin->pane == MeetingDetailPane::transcript ? MeetingDetailModel::Pane::transcript : MeetingDetailModel::Pane::notes);
    if (origin->meetingID) {
        // Opening another meeting would reset the pane to the notes.
        if (m_section.state().meetingsPlace().meeting != origin->meetingID)
            m_section.setKeepRestoredPane(true);
        m_section.showMeeting(*origin->meetingID);
    } else {
        // The answer was read on the series' own page: it shows again.
        m_section.resetMeetingSelection();
    }
    // Comes after the selection has changed, and render last, so that spec sees the restored place
    // and no origin.
    m_chat.present(MeetingChatStore::seriesScopeKey(origin->seriesID));
    render();
}

} // namespace ostrel
