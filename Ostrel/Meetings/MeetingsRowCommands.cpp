/*
 * Builds a fresh list of commands for a set of row ids on each call, with titles, enabled states
 * and actions settled from what the section holds at that moment. The ids are first resolved to
 * meetings and events; whether only meetings remain, and whether one of them is in progress, then
 * decides which commands appear and which are enabled. The actions keep their own copies of the
 * meetings, so a later change of the selection does not alter what they act on. They also hold
 * this object's pointer, so it and the section must outlive the returned commands.
 */
#include "Ostrel/Meetings/MeetingsRowCommands.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Meetings/MeetingsListColumn.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {

QString rowCommandText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

} // namespace

// meetingOut and confirmDelete are called without a test, so they must be set. copyText may be
// empty; copying rows that include events then does nothing.
MeetingsRowCommands::MeetingsRowCommands(MeetingsSection &section, Services services, GregorianCalendar calendar)
    : m_section(section), m_services(std::move(services)), m_calendar(std::move(calendar))
{
}

std::vector<Command> MeetingsRowCommands::commands(const QSet<QString> &rowIDs, const std::vector<UpcomingEvent> &listed) const
{
    std::vector<MeetingOut> meetings;
    for (const MeetingOut &meeting : m_section.meetings())
        if (rowIDs.contains(QStringLiteral("meeting:") + meeting.id))
            meetings.push_back(meeting);
    // Ids are looked up singly only when no meeting of the section matched. The meetings then
    // follow the set's unspecified order, not the section's.
    if (meetings.empty())
        for (const QString &rowID : rowIDs)
            if (const auto source = m_services.meetingOut(meetingOfListRow(rowID)))
                meetings.push_back(*source);
    std::vector<UpcomingEvent> events;
    QSet<QString> seenEvents;
    // An event listed twice under one id is taken once, at its first place, so the copied text has
    // one line for it.
    for (const UpcomingEvent &event : listed)
        if (rowIDs.contains(QStringLiteral("event:") + event.id()) && !seenEvents.contains(event.id())) {
            seenEvents.insert(event.id());
            events.push_back(event);
        }
    // Two meetings and one event make this false, and so does an empty set of ids: the result is
    // then the copy command alone.
    const bool meetingsOnly = !meetings.empty() && events.empty();
    const bool actionable = meetingsOnly && std::none_of(meetings.begin(), meetings.end(), MeetingsSelectionActions::inProgress);
    const bool busy = m_section.actions().selectionBusy();
    std::vector<Command> out;

    Command copy;
    // Two ids that resolve to one meeting count as 1 and read "Copy". One meeting with one event
    // counts the ids, 2, and reads "Copy details".
    const qsizetype counted = meetingsOnly ? qsizetype(meetings.size()) : rowIDs.size();
    copy.title = counted == 1 ? rowCommandText("Copy") : meetingsOnly ? rowCommandText("Copy notes") : rowCommandText("Copy details");
    copy.id = QStringLiteral("copy");
    copy.icon = QStringLiteral("doc.on.doc");
    copy.enabled = !busy;
    copy.action = [this, meetingsOnly, meetings, events] {
        if (meetingsOnly) {
            m_section.actions().writeMeetingsMarkdown(meetings, false);
            return;
        }
        QStringList lines;
        // Meetings come first by title alone, then events with their start, whatever order the
        // list mixes them in.
        for (const MeetingOut &meeting : meetings)
            lines << meeting.title;
        for (const UpcomingEvent &event : events)
            lines << event.title + QStringLiteral(" \u00B7 ") + m_calendar.format(event.startsAt, QStringLiteral("yMMMdjmm"));
        if (m_services.copyText)
            m_services.copyText(lines.join(QLatin1Char('\n')));
    };
    out.push_back(std::move(copy));
    if (!meetingsOnly)
        return out;

    Command exportNotes;
    exportNotes.title = meetings.size() == 1 ? rowCommandText("Export note…") : rowCommandText("Export notes…");
    exportNotes.id = QStringLiteral("export");
    exportNotes.icon = QStringLiteral("square.and.arrow.up");
    exportNotes.enabled = !busy;
    exportNotes.action = [this, meetings] { m_section.actions().writeMeetingsMarkdown(meetings, true); };
    out.push_back(std::move(exportNotes));
    out.push_back(Command::separatorLine());

    const auto &choices = m_section.seriesChoices();
    const bool free = actionable && !busy && !m_section.seriesLinkPending();
    Command link;
    link.title = QStringLiteral("Link to series");
    link.id = QStringLiteral("series");
    link.icon = QStringLiteral("link");
    link.enabled = free && !choices.empty();
    // The help appears only when the lack of series is the sole reason the command is off, not
    // while a meeting is in progress or an action is running.
    if (free && choices.empty())
        link.help = rowCommandText("Series from On this computer can't be linked here.");
    for (const MeetingSeriesChoice &choice : choices) {
        Command entry;
        entry.title = entry.id = choice.title.isEmpty() ? rowCommandText("Untitled meeting") : choice.title;
        entry.icon = QStringLiteral("folder");
        // The action carries the series' own id, so choices that share a title still link to
        // different series.
        entry.action = [this, meetings, series = choice.id] { m_section.actions().linkToSeries(meetings, series); };
        link.children.push_back(std::move(entry));
    }
    link.children.push_back(Command::separatorLine());
    Command unlink;
    unlink.title = unlink.id = QStringLiteral("Remove from series");
    unlink.icon = QStringLiteral("xmark");
    unlink.action = [this, meetings] { m_section.actions().removeFromSeries(meetings); };
    link.children.push_back(std::move(unlink));
    out.push_back(std::move(link));
    out.push_back(Command::separatorLine());

    Command archive;
    // The title follows the place being shown, not the state of the meetings themselves.
    archive.title = m_section.state().meetingsPlace().archived ? rowCommandText("Unarchive") : rowCommandText("Archive");
    archive.id = QStringLiteral("archive");
    archive.icon = QStringLiteral("archivebox");
    archive.enabled = actionable && !busy;
    archive.action = [this, meetings] { m_section.actions().toggleArchived(meetings); };
    out.push_back(std::move(archive));

    Command remove;
    remove.title = rowCommandText("Delete");
    remove.id = QStringLiteral("delete");
    remove.icon = QStringLiteral("trash");
    remove.enabled = actionable && !busy;
    remove.action = [this, meetings] {
        if (!m_services.confirmDelete(int(meetings.size())))
            return;
        m_section.actions().changeMeetings(meetings, QStringLiteral("delete"), std::nullopt);
    };
    out.push_back(std::move(remove));
    return out;
}

} // namespace ostrel
