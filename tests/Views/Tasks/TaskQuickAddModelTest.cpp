// The quick-add row's model alone: its parse over the lists it is handed, and the choices made
// over the parse (a picked due or priority, a part turned off) that hold only while their words do.

#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddModel.h"
#include "TaskFixtures.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using Category = QuickAddParser::Category;

struct QuickAddBed {
    Date now = at(2026, 3, 10, 12);
    std::vector<QuickAddParser::ListRef> lists{{1, QStringLiteral("Inbox"), false}, {7, QStringLiteral("Errands"), false}};
    int changes = 0;
    TaskQuickAddModel model{TaskQuickAddModel::Context{[this] { return lists; }, [this] { return now; }, berlin().timeZoneID()}};
    QuickAddBed()
    {
        QObject::connect(&model, &TaskQuickAddModel::changed, [this] { ++changes; });
    }
};

TEST(TaskQuickAddModel, ParsesOverTheListsAndTimeOfItsContext)
{
    QuickAddBed bed;
    bed.model.setNewTaskTitle(QStringLiteral("Buy milk #Errands tomorrow !high"));
    const QuickAddParser::Result parse = bed.model.quickAddParse();
    EXPECT_EQ(parse.title, QStringLiteral("Buy milk"));
    EXPECT_EQ(parse.listID, std::optional<std::int64_t>(7));
    ASSERT_TRUE(bed.model.quickAddDue());
    EXPECT_EQ(*bed.model.quickAddDue(), at(2026, 3, 11, 23, 59)) << "a date without a time is due at its end";
    EXPECT_EQ(bed.model.quickAddPriority(), 3);
    EXPECT_FALSE(bed.model.dueOverride());
    EXPECT_FALSE(bed.model.priorityOverride());

    // A list the context no longer names is no longer matched.
    bed.lists.pop_back();
    EXPECT_FALSE(bed.model.quickAddParse().listID);
    EXPECT_EQ(bed.model.quickAddParse().unmatchedListName, std::optional<QString>(QStringLiteral("Errands")));
}

// Picks go into the override fields and win over the parse until the words they stood for change.
// One key's render reads the parse many times: the text is parsed once, and anew for a new
// text, other lists, other turned-off parts or a later turn of the event loop.
TEST(TaskQuickAddModel, ParsesATextOnceForEveryReaderOfOneKey)
{
    QuickAddBed bed;
    int parses = 0;
    TaskQuickAddModel model{TaskQuickAddModel::Context{[&bed] { return bed.lists; }, [&] { ++parses; return bed.now; },
                                                       berlin().timeZoneID()}};
    model.setNewTaskTitle(QStringLiteral("Buy milk #Errands tomorrow !high"));
    QCoreApplication::processEvents();
    parses = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model.quickAddParse().listID, std::optional<std::int64_t>(7));
        EXPECT_EQ(model.quickAddPriority(), 3);
        EXPECT_TRUE(model.quickAddDue());
    }
    EXPECT_EQ(parses, 1);

    model.setNewTaskTitle(QStringLiteral("Buy milk #Errands tomorrow"));
    EXPECT_EQ(model.quickAddPriority(), 0);
    model.disableQuickAddCategory(Category::list);
    EXPECT_FALSE(model.quickAddParse().listID);
    EXPECT_EQ(model.quickAddParse().title, QStringLiteral("Buy milk #Errands"));

    // The next turn reads the time again: a date typed before midnight counts from the new day.
    const int before = parses;
    bed.now = at(2026, 3, 11, 0, 1);
    EXPECT_EQ(*model.quickAddDue(), at(2026, 3, 11, 23, 59)) << "kept within the turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(*model.quickAddDue(), at(2026, 3, 12, 23, 59));
    EXPECT_GT(parses, before);
}

TEST(TaskQuickAddModel, PicksHoldWhileTheirWordsStay)
{
    QuickAddBed bed;
    bed.model.setNewTaskTitle(QStringLiteral("Call mum tomorrow !low"));
    const Date picked = at(2026, 3, 14, 9);
    bed.model.setQuickAddDue(picked);
    bed.model.setQuickAddPriority(7);
    EXPECT_EQ(bed.model.priorityOverride(), std::optional<std::int64_t>(0)) << "no priority, not clamped to High";
    bed.model.setQuickAddPriority(3);
    EXPECT_EQ(bed.model.dueOverride(), std::optional<Date>(picked));
    EXPECT_EQ(bed.model.priorityOverride(), std::optional<std::int64_t>(3));
    EXPECT_EQ(bed.model.quickAddDue(), std::optional<Date>(picked));

    bed.model.setNewTaskTitle(QStringLiteral("Call my mum tomorrow !low"));
    EXPECT_EQ(bed.model.dueOverride(), std::optional<Date>(picked)) << "the date words are untouched";
    EXPECT_EQ(bed.model.quickAddPriority(), 3);

    bed.model.setNewTaskTitle(QStringLiteral("Call my mum friday !low"));
    EXPECT_FALSE(bed.model.dueOverride());
    EXPECT_NE(bed.model.quickAddDue(), std::optional<Date>(picked));
    EXPECT_EQ(bed.model.priorityOverride(), std::optional<std::int64_t>(3)) << "its own words stayed";

    bed.model.setNewTaskTitle(QStringLiteral("Call my mum friday"));
    EXPECT_FALSE(bed.model.priorityOverride());
    EXPECT_EQ(bed.model.quickAddPriority(), 0);
}

TEST(TaskQuickAddModel, ATurnedOffPartStaysPlainTextUntilItsWordsChange)
{
    QuickAddBed bed;
    bed.model.setNewTaskTitle(QStringLiteral("Milk #Errands"));
    bed.model.disableQuickAddCategory(Category::list);
    EXPECT_EQ(bed.model.quickAddDisabledText(Category::list), std::optional<QString>(QStringLiteral("#Errands")));
    EXPECT_FALSE(bed.model.quickAddParse().listID);
    EXPECT_EQ(bed.model.quickAddParse().title, QStringLiteral("Milk #Errands"));

    bed.model.setNewTaskTitle(QStringLiteral("Oat milk #Errands"));
    EXPECT_TRUE(bed.model.quickAddDisabled().contains(Category::list));
    bed.model.setNewTaskTitle(QStringLiteral("Oat milk #Inbox"));
    EXPECT_FALSE(bed.model.quickAddDisabled().contains(Category::list));
    EXPECT_EQ(bed.model.quickAddParse().listID, std::optional<std::int64_t>(1));

    // Rejecting the parsed date turns the due part off and drops a pick.
    bed.model.setNewTaskTitle(QStringLiteral("Oat milk tomorrow"));
    bed.model.setQuickAddDue(at(2026, 3, 20, 9));
    bed.model.setQuickAddDue(std::nullopt);
    EXPECT_FALSE(bed.model.quickAddDue());
    EXPECT_TRUE(bed.model.quickAddDisabled().contains(Category::due));
}

TEST(TaskQuickAddModel, ClearingAfterASubmitDropsTextAndChoicesQuietly)
{
    QuickAddBed bed;
    bed.model.setNewTaskTitle(QStringLiteral("Milk #Errands !high"));
    bed.model.setQuickAddImpliedTagDisabled(true);
    bed.model.disableQuickAddCategory(Category::list);
    bed.model.setQuickAddPriority(1);
    const int before = bed.changes;
    bed.model.clearAfterSubmit();
    EXPECT_EQ(bed.changes, before) << "the page announces the submit as a whole";
    EXPECT_TRUE(bed.model.newTaskTitle().isEmpty());
    EXPECT_TRUE(bed.model.quickAddDisabled().empty());
    EXPECT_FALSE(bed.model.priorityOverride());
    EXPECT_FALSE(bed.model.impliedTagDisabled());
}

// The agreement to schedule over collisions holds only for the collisions the user saw.
TEST(TaskQuickAddModel, ACaptureBlockAgreementHoldsForTheCollisionsSeen)
{
    QuickAddBed bed;
    std::set<QString> collisions{QStringLiteral("calendar_overlap")};
    TaskQuickAddModel::CaptureBlock block;
    block.start = at(2026, 3, 10, 15);
    block.conflicts = [&](const TaskQuickAddModel::CaptureBlock &, std::optional<Date>) { return collisions; };
    bed.model.setCaptureBlock(block);
    EXPECT_FALSE(bed.model.captureAccepted());
    bed.model.setCaptureAccepted(true);
    EXPECT_TRUE(bed.model.captureAccepted());
    collisions.insert(QStringLiteral("session_overlap"));
    EXPECT_FALSE(bed.model.captureAccepted()) << "a new collision needs a new agreement";
    collisions = {};
    bed.model.setCaptureAccepted(true);
    EXPECT_FALSE(bed.model.captureAccepted()) << "nothing to agree to";
    bed.model.clearCaptureBlock();
    EXPECT_FALSE(bed.model.captureBlock());
}

} // namespace
} // namespace ostrel::test
