/*
 * Tests the meetings list column by itself, with a bed standing in for the page that normally owns
 * it. Meetings are set on the section, a render draws them as rows, and the tests read those rows
 * back or act on them with menu commands, clicks, keys and wheel events. What the column asks for
 * comes back through callbacks that write to the bed's lists and counters. The bed's rendering
 * flag is shared with the column, which asks for it to tell a current row set by drawing from one
 * set by a person.
 */
#include "Ostrel/Meetings/MeetingsListColumn.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Meetings/MeetingRecurringTimelineList.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/Views/Meetings/MeetingsSectionBed.h"
#include "tests/support/TempFolder.h"

#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>

#include <QtGui/QAccessible>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// Builds a complete meeting with no end time; a test that needs a length sets endedAt itself.
MeetingOut listedMeeting(const QString &id, const QString &title, double startedAt)
{
    MeetingOut m;
    m.id = id;
    m.title = title;
    m.status = MeetingStatus(QStringLiteral("complete"));
    m.startedAt = Date(startedAt);
    return m;
}

// The column alone over a signed-out section whose meetings come from the test; what it asks
// of the page is recorded.
struct ListColumnBed : test::MeetingsSectionBed {
    // Holds row IDs such as "meeting:A", while archived holds bare meeting ids such as "A".
    QStringList activated;
    QStringList archived;
    int selectAll = 0;
    // Counts only the draws the column asks for through renderList; a test's own call to render()
    // leaves it alone.
    int renders = 0;
    bool rendering = false;
    // Declared last so that it is destroyed first, while the members its callbacks reach through
    // this still exist.
    std::unique_ptr<MeetingsListColumn> column;

    ListColumnBed() : MeetingsSectionBed(false)
    {
        MeetingsListColumn::Services services;
        services.defaults = &defaults;
        // The clock is fixed, and the tests give start times as offsets from the same 800000000,
        // so results don't depend on the day they run.
        services.now = [] { return Date(800000000); };
        MeetingsListColumn::Page page;
        page.rowActivated = [this](QListWidgetItem *item) { activated << item->data(MeetingsListColumn::kRowIDRole).toString(); };
        page.prepareRowMenu = [](const QString &) {};
        page.rowMenuCommands = [](const QString &) { return std::vector<Command>{}; };
        page.selectAllRows = [this] { ++selectAll; };
        page.clearRowSelection = [] { return false; };
        page.archiveRow = [this](const QString &id) { archived << id; };
        page.currentMeeting = [] { return std::optional<QString>(); };
        page.showsMeeting = [] { return true; };
        page.rendering = [this] { return rendering; };
        page.renderList = [this] {
            ++renders;
            render();
        };
        column = std::make_unique<MeetingsListColumn>(*section, std::move(services), std::move(page), GregorianCalendar::current());
        column->resize(300, 600);
        column->show();
    }
    // Keeps the rendering flag up for the whole draw, so that a current row changed by it can be
    // told from a person's choice.
    void render()
    {
        rendering = true;
        column->renderHeader(state->meetingsPlace());
        column->renderRows();
        rendering = false;
    }
    // Gives the titles in drawn order. Items without a row ID are passed over, and only the text
    // before the first line break is taken, since a row's text can go on after its title.
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < column->list()->count(); ++i)
            if (!column->list()->item(i)->data(MeetingsListColumn::kRowIDRole).toString().isEmpty())
                out << column->list()->item(i)->text().section(QLatin1Char('\n'), 0, 0);
        return out;
    }
    // Takes the full row ID, "meeting:A" and not "A", and gives null when no row has it.
    QListWidgetItem *row(const QString &id) const
    {
        for (int i = 0; i < column->list()->count(); ++i)
            if (column->list()->item(i)->data(MeetingsListColumn::kRowIDRole).toString() == id)
                return column->list()->item(i);
        return nullptr;
    }
};

} // namespace

// The column draws the section's meetings in the stored order; a sort chosen in its menu is
// stored and asks the page to draw again.
TEST(MeetingsListColumn, RowsFollowTheStoredSortAndTheMenuStoresANewOne)
{
    ListColumnBed b;
    // Budget began three days before the clock and Roadmap one hour before. They are set oldest
    // first, so the newest-first result below can't come from the order given here.
    b.section->setMeetings({listedMeeting(QStringLiteral("A"), QStringLiteral("Budget"), 800000000 - 3 * 86400),
                            listedMeeting(QStringLiteral("B"), QStringLiteral("Roadmap"), 800000000 - 3600)});
    b.render();
    EXPECT_EQ(b.column->sortRaw(), QStringLiteral("newest"));
    EXPECT_EQ(b.titles(), (QStringList{QStringLiteral("Roadmap"), QStringLiteral("Budget")}));

    // Written straight to the defaults, past the menu, to show that reading the sort falls back to
    // newest for a value it doesn't know.
    b.defaults.set(QString::fromLatin1(MeetingsListColumn::kSortKey), QStringLiteral("sideways"));
    EXPECT_EQ(b.column->sortRaw(), QStringLiteral("newest")) << "an unknown stored sort";

    auto *sort = b.column->findChild<DetailCommandMenu *>(QStringLiteral("meetings.list.sort"));
    ASSERT_NE(sort, nullptr);
    const std::vector<Command> commands = sort->commands();
    const auto oldest = std::find_if(commands.begin(), commands.end(), [](const Command &c) { return c.id.contains(QStringLiteral("oldest")); });
    ASSERT_NE(oldest, commands.end());
    // The action draws again before it returns, so the new titles can be read at once. The count
    // is 1 because the first draw was the test's own.
    oldest->action();
    EXPECT_EQ(b.renders, 1);
    EXPECT_EQ(b.defaults.string(QString::fromLatin1(MeetingsListColumn::kSortKey)), std::optional<QString>(QStringLiteral("oldest")));
    EXPECT_EQ(b.titles(), (QStringList{QStringLiteral("Budget"), QStringLiteral("Roadmap")}));
}

// A screen reader reads each meeting's row as one line: its title first, then its time and the
// rest, joined by commas, never a line break.
TEST(MeetingsListColumn, ARowsAccessibleNameIsOneLineLeadByItsTitle)
{
    ListColumnBed b;
    MeetingOut ended = listedMeeting(QStringLiteral("A"), QStringLiteral("Budget"), 800000000 - 3 * 86400);
    // The end is 2700 seconds, or 45 minutes, after the start.
    ended.endedAt = Date(800000000 - 3 * 86400 + 2700);
    b.section->setMeetings({ended, listedMeeting(QStringLiteral("B"), QStringLiteral("Roadmap"), 800000000 - 3600)});
    b.render();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(b.column->list());
    ASSERT_NE(list, nullptr);
    int rows = 0;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *cell = list->child(i);
        // A child may be null or something other than a list item, and neither is a meeting's row.
        if (!cell || cell->role() != QAccessible::ListItem)
            continue;
        const QString name = cell->text(QAccessible::Name);
        for (const char *title : {"Budget", "Roadmap"})
            if (name.startsWith(QLatin1String(title))) {
                ++rows;
                EXPECT_FALSE(name.contains(QLatin1Char('\n'))) << name.toStdString();
                EXPECT_TRUE(name.startsWith(QLatin1String(title) + QStringLiteral(", "))) << name.toStdString();
            }
    }
    // Without this count the loop would pass even if no name began with either title.
    EXPECT_EQ(rows, 2);
    const QListWidgetItem *budget = b.row(QStringLiteral("meeting:A"));
    ASSERT_NE(budget, nullptr);
    const QString spoken = budget->data(Qt::AccessibleTextRole).toString();
    const QString time = budget->data(ListCardDelegate::timeRole).toString();
    // An empty time would make the next check weaker, since it would then ask only for "Budget, ".
    ASSERT_FALSE(time.isEmpty());
    EXPECT_TRUE(spoken.startsWith(QStringLiteral("Budget, ") + time)) << spoken.toStdString();
}

// A click, a current row set by the keys, Ctrl+A and a long swipe reach the page; a current row
// the page sets while drawing opens nothing.
TEST(MeetingsListColumn, ClicksKeysAndSwipesAreThePagesToAnswer)
{
    ListColumnBed b;
    b.section->setMeetings({listedMeeting(QStringLiteral("A"), QStringLiteral("Budget"), 800000000 - 3 * 86400),
                            listedMeeting(QStringLiteral("B"), QStringLiteral("Roadmap"), 800000000 - 3600)});
    b.render();
    QListWidgetItem *budget = b.row(QStringLiteral("meeting:A"));
    ASSERT_NE(budget, nullptr);

    // The flag is raised by hand, as render() does, so this change of current row looks like part
    // of a draw.
    b.rendering = true;
    b.column->list()->setCurrentItem(budget);
    b.rendering = false;
    EXPECT_TRUE(b.activated.isEmpty()) << "set while drawing";
    // Budget is already current from the step above; clearing it makes the click start from no
    // current row. Only the last activation is checked afterwards, so the number of reports a
    // click makes is left open.
    b.column->list()->setCurrentItem(nullptr);
    QTest::mouseClick(b.column->list()->viewport(), Qt::LeftButton, {}, b.column->list()->visualItemRect(budget).center());
    ASSERT_FALSE(b.activated.isEmpty());
    EXPECT_EQ(b.activated.back(), QStringLiteral("meeting:A"));

    // The key needs three things first: the selection keys switched on, an active window and the
    // focus in the list.
    b.column->selectionKeys()->active = true;
    QApplication::setActiveWindow(b.column.get());
    b.column->list()->setFocus();
    QTest::keyClick(b.column->list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(b.selectAll, 1);

    // The centre is in viewport coordinates, so it is mapped from the viewport for the global
    // position and the events are sent there.
    const QPointF at = b.column->list()->visualItemRect(b.row(QStringLiteral("meeting:B"))).center();
    // The steps add up to 100, 200 and 300, so only the third passes 240. One archive is expected
    // from the whole swipe.
    for (int step = 0; step < 3; ++step) {
        QWheelEvent wheel(at, b.column->list()->viewport()->mapToGlobal(at), QPoint(100, 0), QPoint(100, 0), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(b.column->list()->viewport(), &wheel);
    }
    // Work queued by the swipe gets its turn before the result is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(b.archived, QStringList{QStringLiteral("B")}) << "once per row, after 240 points";
}
