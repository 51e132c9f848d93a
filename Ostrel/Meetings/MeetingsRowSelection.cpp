/*
 * Keeps one selection state and carries its changes to the marks on the list's rows and to the
 * detail column. Clicks, select all, clearing and pruning each prepare a new state and hand it to
 * set(), which ignores an equal one, marks the rows and asks for a redraw. Ranges, select all and
 * pruning work on the ids from listedRowIDs(), taken from the list widget or from the timeline
 * rows stored last. watch() remembers the place last seen and resets the selection when it
 * differs.
 */
#include "Ostrel/Meetings/MeetingsRowSelection.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Meetings/MeetingsListColumn.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QListWidget>

#include <algorithm>
#include <utility>

namespace ostrel {

MeetingsRowSelection::MeetingsRowSelection(MeetingsSection &section, QListWidget &list, ListSelectionSummary &summary, Page page)
    : m_section(section), m_list(list), m_summary(summary), m_page(std::move(page))
{
    // The summary keeps a pointer to this object, so its clear must not be called after this
    // object is gone.
    m_summary.clear = [this] { clear(); };
}

bool MeetingsRowSelection::timelineShown() const
{
    const auto place = m_section.state().meetingsPlace();
    const auto kind = place.collection.kind;
    // An archived place uses the plain list even when its collection is a series.
    return !place.archived && (kind == MeetingsCollection::Kind::series || kind == MeetingsCollection::Kind::localSeries);
}

QStringList MeetingsRowSelection::listedRowIDs() const
{
    if (timelineShown())
        return m_timelineRows;
    // isHidden() is also true of a list that has not been shown yet, so the explicit flag is
    // tested with it: only a list hidden on purpose yields no rows.
    QStringList ids;
    // A series shows its timeline over the plain list, whose rows may still be those of the
    // collection before: they are nobody's to select.
    if (m_list.testAttribute(Qt::WA_WState_ExplicitShowHide) && m_list.isHidden())
        return ids;
    for (int i = 0; i < m_list.count(); ++i) {
        const QString id = m_list.item(i)->data(MeetingsListColumn::kRowIDRole).toString();
        // Other rows, such as "recovery:…", are left out, so select all passes them over and
        // pruning does not count them as listed.
        if (id.startsWith(QLatin1String("meeting:")) || id.startsWith(QLatin1String("event:")))
            ids << id;
    }
    return ids;
}

void MeetingsRowSelection::set(CollectionSelectionState selection)
{
    if (selection == m_state)
        return;
    // A pruned empty selection only counts its revision up: nothing to mark again.
    const bool marksChanged = selection.ids != m_state.ids || selection.engaged != m_state.engaged;
    m_state = std::move(selection);
    const bool engaged = holdsRows();
    // The former flag is put back afterwards rather than lowered, so a call made while the page is
    // already drawing leaves it raised.
    const bool wasRendering = m_page.setRendering(true);
    // The mode must change before the marking: in single selection, marking a second row would
    // unmark the first.
    m_list.setSelectionMode(engaged ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    if (engaged) {
        for (int i = 0; i < m_list.count(); ++i)
            m_list.item(i)->setSelected(m_state.ids.contains(m_list.item(i)->data(MeetingsListColumn::kRowIDRole).toString()));
    } else {
        // The rows the selection held lose their marks; the open row keeps its own.
        for (int i = 0; i < m_list.count(); ++i)
            if (m_list.item(i) != m_list.currentItem())
                m_list.item(i)->setSelected(false);
    }
    m_page.setRendering(wasRendering);
    if (marksChanged && timelineShown() && m_page.timelineMarksChanged)
        m_page.timelineMarksChanged();
    m_page.renderDetail();
}

void MeetingsRowSelection::selectAll()
{
    // With no rows listed the state ends up disengaged and without an anchor, so an earlier
    // selection is dropped.
    const QStringList ids = listedRowIDs();
    CollectionSelectionState all = m_state;
    ++all.revision;
    all.ids = QSet<QString>(ids.begin(), ids.end());
    all.anchor = ids.isEmpty() ? std::nullopt : std::optional<QString>(ids.front());
    all.engaged = !ids.isEmpty();
    m_section.setMode(MeetingsSection::DetailMode::meeting);
    // The list takes the keys, so Escape clears what was just selected.
    m_page.focusList();
    set(std::move(all));
}

bool MeetingsRowSelection::clear()
{
    if (!holdsRows())
        return false;
    reset();
    return true;
}

void MeetingsRowSelection::reset()
{
    // Counting on from the held revision makes the new state differ from the old one even when
    // both are empty, so set() does not return early.
    CollectionSelectionState cleared;
    cleared.revision = m_state.revision + 1;
    set(std::move(cleared));
}

void MeetingsRowSelection::prune()
{
    // Pruning works on a copy because set() compares the new state with the held one to find what
    // changed.
    CollectionSelectionState pruned = m_state;
    pruned.prune(listedRowIDs());
    set(std::move(pruned));
}

void MeetingsRowSelection::watch(const WindowState::MeetingsPlace &place)
{
    // All archived places share one key, so a change of collection within the archive does not
    // count as a move.
    const QString watchedKey = place.archived ? QStringLiteral("archived") : place.collection.key();
    Watch watch{watchedKey, place.meeting, m_section.state().authEpoch()};
    // The first call only records the place. Later, moving from one open meeting to another with
    // three rows chosen resets them; with nothing held, only the revision rises and nothing is
    // redrawn.
    if (m_watch && *m_watch != watch) {
        if (m_state.engaged || !m_state.ids.empty() || m_state.anchor)
            reset();
        else
            ++m_state.revision;
    }
    m_watch = std::move(watch);
}

void MeetingsRowSelection::click(const QString &rowID, Qt::KeyboardModifiers modifiers)
{
    CollectionSelectionState next = m_state;
    const std::optional<QString> current = m_page.currentRowID ? m_page.currentRowID() : std::nullopt;
    // The ids and the row to open are worked out on a copy; whether that row opens is decided
    // below, from the state once set() has stored it.
    const std::optional<QString> resolved = next.click(rowID, listedRowIDs(), current, modifiers);
    set(std::move(next));
    // Before the row opens: the row of the meeting being recorded opens on its recording.
    m_section.setMode(MeetingsSection::DetailMode::meeting);
    // A selection still engaged leaves the detail column as it is.
    if (!m_state.engaged && m_page.openRow)
        m_page.openRow(resolved);
    m_page.focusList();
}

bool MeetingsRowSelection::contains(const QString &rowID) const
{
    if (m_state.engaged)
        return m_state.ids.contains(rowID);
    const std::optional<QString> current = m_page.currentRowID ? m_page.currentRowID() : std::nullopt;
    // With no current row the optional is empty and equals no id, so the answer is false.
    return current == rowID;
}

void MeetingsRowSelection::setTimelineRows(const QStringList &rows)
{
    QStringList mapped;
    mapped.reserve(rows.size());
    // A bare "42" becomes "meeting:42" while "event:7" stays as it is, giving the same form of id
    // as the plain list's rows.
    for (const QString &row : rows)
        mapped << (row.startsWith(QLatin1String("event:")) ? row : QStringLiteral("meeting:") + row);
    if (mapped == m_timelineRows)
        return;
    // The rows must be stored before pruning, which reads them back through listedRowIDs() while a
    // timeline is shown.
    m_timelineRows = std::move(mapped);
    prune();
}

void MeetingsRowSelection::renderSummary()
{
    const qsizetype count = m_state.ids.size();
    const QString title = count == 1 ? Strings::TextLookup::localizedText("1 meeting selected")
                                     : QString::number(count) + Strings::TextLookup::localizedText(" meetings selected");
    // Copy, Link to series and Export up front, every command under More actions, then Archive
    // and Delete.
    const std::vector<Command> commands = m_page.rowCommands(m_state.ids);
    std::vector<Command> actions;
    // This order sets the order of the buttons, and ids without a command are skipped. With an
    // event among the rows only copy exists, so the summary gets Copy, More actions holding that
    // same command, and a separator.
    for (const char *id : {"copy", "series", "export"}) {
        const auto it = std::find_if(commands.begin(), commands.end(), [&](const Command &c) { return c.id == QLatin1String(id); });
        if (it != commands.end())
            actions.push_back(*it);
    }
    Command more;
    more.title = more.id = Strings::TextLookup::localizedText("More actions");
    more.icon = QStringLiteral("ellipsis");
    more.children = commands;
    actions.push_back(std::move(more));
    actions.push_back(Command::separatorLine());
    for (const Command &c : commands)
        if (c.id == QLatin1String("archive") || c.id == QLatin1String("delete"))
            actions.push_back(c);
    m_summary.setContent(title, QStringLiteral("bubble.left.and.bubble.right"), std::move(actions), {}, m_section.actions().selectionBusy());
}

} // namespace ostrel
