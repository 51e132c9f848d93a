/*
 * Checks the rules behind the rail without creating a widget: section names, the stored order, the
 * landing section after sign-in, drag arithmetic and the Ctrl hint badges. The drag and hint
 * functions keep their state in a small struct passed to each call, so a test is a sequence of
 * calls whose order matters. A drag goes through changed(), which sets offset and target, then
 * displacement() for each item, then ended(), which rewrites the order.
 */
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Shell/RailDrag.h"
#include "Ostrel/Shell/RailHints.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace ostrel::test {

namespace {
using S = AppSection;

// Converts sections to their stored names, in order, so results can be compared with the strings
// used in the defaults.
QStringList ids(const std::vector<AppSection> &sections)
{
    QStringList out;
    for (AppSection s : sections)
        out << AppSections::rawValue(s);
    return out;
}
} // namespace

TEST(AppSection, RawValuesAreExactAndCaseSensitive)
{
    for (AppSection s : AppSections::all())
        EXPECT_EQ(AppSections::fromRaw(AppSections::rawValue(s)), s);
    // Matching is exact: no trimming and no case folding. "help" is refused as well, so it names
    // no section.
    for (const char *bad : {"help", "Meetings", "", " notes", "notes "})
        EXPECT_FALSE(AppSections::fromRaw(QString::fromLatin1(bad))) << bad;
}

TEST(RailOrder, StoredOrdersAreRepaired)
{
    struct Case {
        const char *stored;
        bool calendar;
        const char *expected;
    };
    // Names that cannot stand in the rail are dropped, a repeat keeps its first place, and missing
    // sections follow in default order. So "tasks,tasks,nonsense,calendar" leaves tasks and
    // calendar, then gains meetings and notes. " tasks" with its space is not recognised, which is
    // why that row falls back to the default order.
    const Case cases[] = {
        {"", true, "meetings,notes,tasks,calendar"},
        {"", false, "meetings,notes,tasks"},
        {"tasks,meetings", true, "tasks,meetings,notes,calendar"},
        {"calendar,notes", false, "notes,meetings,tasks"},
        {"tasks,tasks,notes", true, "tasks,notes,meetings,calendar"},
        {"tasks,tasks,nonsense,calendar", true, "tasks,calendar,meetings,notes"},
        {"archive,settings,Notes, tasks,word", true, "meetings,notes,tasks,calendar"},
        {",,notes,,", true, "notes,meetings,tasks,calendar"},
        {"meetings,calendar,notes,tasks", false, "meetings,notes,tasks"},
    };
    TempFolder folder;
    for (const Case &c : cases) {
        UserDefaults defaults(folder.file(QStringLiteral("d.json")));
        // The rows share one file, so the key is overwritten before each read.
        defaults.set(QString::fromLatin1(RailOrder::kDefaultsKey), QString::fromLatin1(c.stored));
        EXPECT_EQ(ids(RailOrder::storedSections(defaults, c.calendar)).join(QLatin1Char(',')), QLatin1String(c.expected))
            << c.stored << " calendar " << c.calendar;
    }
    // Nothing was stored here at all, and the result is the same as for a stored empty string.
    UserDefaults empty(folder.file(QStringLiteral("none.json")));
    EXPECT_EQ(ids(RailOrder::storedSections(empty, true)).join(QLatin1Char(',')), QStringLiteral("meetings,notes,tasks,calendar"));
    EXPECT_EQ(ids(RailOrder::decode({QStringLiteral("settings"), QStringLiteral("notes"), QStringLiteral("meetings"),
                                     QStringLiteral("tasks"), QStringLiteral("calendar")})),
              QStringList({"notes", "meetings", "tasks", "calendar"}));
}

TEST(RailOrder, SignInLandsOnTheFirstSectionThatIsNotTheCalendar)
{
    SignInLanding landing;
    // The calendar comes first but is passed over. The choice is both returned and kept in
    // section.
    EXPECT_EQ(landing.begin({"calendar", "notes", "meetings", "tasks"}), QStringLiteral("notes"));
    EXPECT_EQ(landing.section, QStringLiteral("notes"));
    // With no order to choose from, the landing falls back to meetings.
    EXPECT_EQ(SignInLanding().begin({}), QStringLiteral("meetings"));
}

TEST(RailDrag, TranslationsSnapToSlotsWithinTheList)
{
    const std::vector<AppSection> four{S::meetings, S::notes, S::tasks, S::calendar};
    struct Case {
        AppSection dragged;
        double translation;
        int target;
    };
    // A slot is 68 high and the target is the start index plus the rounded number of slots, kept
    // within the list. For notes at index 1, 33.9 is just under half a slot and stays, while 34
    // and -34 each move one. 200 rounds to 3 slots, giving 4, which is held at 3.
    const Case cases[] = {
        {S::notes, 33, 1}, {S::notes, 34, 2}, {S::notes, -34, 0}, {S::notes, 33.9, 1},
        {S::notes, 200, 3}, {S::calendar, -150, 1}, {S::meetings, -500, 0},
    };
    for (const Case &c : cases) {
        RailDragState state;
        RailDrag::changed(state, c.dragged, c.translation, four);
        EXPECT_EQ(state.target, c.target) << c.translation;
        // The offset stays the raw translation even when the target was rounded or limited, so the
        // item follows the pointer.
        EXPECT_EQ(state.offset, c.translation);
    }

    // The first item dragged to index 2: the items at 1 and 2 move up one slot, 3 stays.
    RailDragState state;
    RailDrag::changed(state, S::meetings, 140, four);
    ASSERT_EQ(state.target, 2);
    EXPECT_EQ(RailDrag::displacement(state, S::notes, 1, four), -68);
    EXPECT_EQ(RailDrag::displacement(state, S::tasks, 2, four), -68);
    EXPECT_EQ(RailDrag::displacement(state, S::calendar, 3, four), 0);
    // The dragged item moves by the raw 140, not by the snapped 136.
    EXPECT_EQ(RailDrag::displacement(state, S::meetings, 0, four), 140);

    // The last item dragged up two slots pushes the two above it down.
    RailDragState up;
    RailDrag::changed(up, S::calendar, -150, four);
    EXPECT_EQ(RailDrag::displacement(up, S::notes, 1, four), 68);
    EXPECT_EQ(RailDrag::displacement(up, S::tasks, 2, four), 68);
    EXPECT_EQ(RailDrag::displacement(up, S::meetings, 0, four), 0);
}

TEST(RailDrag, ReleaseMovesWithoutAJumpAndAHiddenCalendarKeepsItsPlace)
{
    std::vector<AppSection> order{S::meetings, S::calendar, S::notes, S::tasks};
    RailDragState state;
    // Without the calendar the visible list is meetings, notes, tasks, so the drag counts tasks as
    // index 2, not 3.
    const auto visible = RailDrag::visibleOrder(order, false);
    RailDrag::changed(state, S::tasks, -140, visible);
    ASSERT_TRUE(RailDrag::ended(state, S::tasks, order, false));
    // The new visible order tasks, meetings, notes is written into the places 0, 2 and 3, so the
    // hidden calendar stays at 1.
    EXPECT_EQ(order, (std::vector<AppSection>{S::tasks, S::calendar, S::meetings, S::notes}));
    // Two slots up: the offset now says where the item was relative to its new slot.
    EXPECT_EQ(state.offset, -140 + 2 * 68);
    // The target is cleared but the item still counts as dragged, with -4 left to travel into its
    // slot.
    EXPECT_FALSE(state.target);
    EXPECT_EQ(state.dragging, S::tasks);

    // A drag released where it began changes nothing.
    std::vector<AppSection> same{S::meetings, S::notes, S::tasks, S::calendar};
    RailDragState still;
    RailDrag::changed(still, S::notes, 10, same);
    // A release in the same slot still counts as a completed drag, though the order is unchanged.
    ASSERT_TRUE(RailDrag::ended(still, S::notes, same, true));
    EXPECT_EQ(same, RailOrder::defaultSections());

    // The calendar switched off during its own drag: nothing changes.
    std::vector<AppSection> withCalendar{S::meetings, S::notes, S::tasks, S::calendar};
    RailDragState gone;
    RailDrag::changed(gone, S::calendar, -70, withCalendar);
    // The dragged section is no longer in the visible list, so the release is refused and the
    // order left alone, although -70 had reached the next slot.
    EXPECT_FALSE(RailDrag::ended(gone, S::calendar, withCalendar, false));
    EXPECT_EQ(withCalendar, RailOrder::defaultSections());
}

TEST(RailHints, CtrlAloneRevealsAndOtherUsesSuppressUntilReleased)
{
    RailHintMachine m;
    EXPECT_EQ(RailHints::modifiersChanged(m, Qt::ControlModifier, false), RailHintAction::reveal);
    // The same modifiers as the call before; the differing last argument alone turns reveal into
    // none.
    EXPECT_EQ(RailHints::modifiersChanged(m, Qt::ControlModifier, true), RailHintAction::none);
    // Ctrl with a digit or "," keeps the badges.
    EXPECT_EQ(RailHints::keyPressed(m, Qt::ControlModifier, Qt::Key_1), RailHintAction::none);
    EXPECT_EQ(RailHints::keyPressed(m, Qt::ControlModifier, Qt::Key_Comma), RailHintAction::none);
    // Ctrl+K hides them, and holding Ctrl does not bring them back.
    EXPECT_EQ(RailHints::keyPressed(m, Qt::ControlModifier, Qt::Key_K), RailHintAction::hide);
    // This flag is what makes the next Ctrl-only call answer none. It lives in the machine, so the
    // calls must share one.
    EXPECT_TRUE(m.suppressed);
    EXPECT_EQ(RailHints::modifiersChanged(m, Qt::ControlModifier, false), RailHintAction::none);
    // Releasing Ctrl frees them.
    EXPECT_EQ(RailHints::modifiersChanged(m, Qt::NoModifier, false), RailHintAction::hide);
    // Only with no modifier held is the flag cleared here, and the next Ctrl press reveals again.
    EXPECT_FALSE(m.suppressed);
    EXPECT_EQ(RailHints::modifiersChanged(m, Qt::ControlModifier, false), RailHintAction::reveal);

    // Ctrl+Shift, then Shift released while Ctrl stays: no badges until Ctrl is pressed again.
    RailHintMachine shift;
    EXPECT_EQ(RailHints::modifiersChanged(shift, Qt::ControlModifier | Qt::ShiftModifier, false), RailHintAction::hide);
    // Ctrl is alone now, but the combination before it has already suppressed the badges.
    EXPECT_EQ(RailHints::modifiersChanged(shift, Qt::ControlModifier, false), RailHintAction::none);
    // A click with Ctrl suppresses; without it nothing changes.
    RailHintMachine click;
    EXPECT_EQ(RailHints::mousePressed(click, Qt::NoModifier), RailHintAction::none);
    EXPECT_EQ(RailHints::mousePressed(click, Qt::ControlModifier), RailHintAction::hide);
    EXPECT_TRUE(click.suppressed);
}

} // namespace ostrel::test
