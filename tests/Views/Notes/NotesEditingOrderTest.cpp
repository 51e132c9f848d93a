// The order the list keeps while the open note is written, on its own: taken once, kept through a
// second report, let go when the editor loses the keys, or only once the list is left.

#include "Ostrel/Notes/NotesEditingOrder.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

struct OrderBed {
    std::optional<QString> selection = QStringLiteral("b");
    std::vector<QString> sorted{"a", "b", "c"};
    int changes = 0;
    NotesEditingOrder order{host()};

    NotesEditingOrder::Host host()
    {
        NotesEditingOrder::Host h;
        h.selection = [this]() -> const std::optional<QString> & { return selection; };
        h.sortedIDs = [this] { return sorted; };
        h.changed = [this] { ++changes; };
        return h;
    }
    std::map<QString, int> held() const { return order.order().value_or(std::map<QString, int>{}); }
};

TEST(NotesEditingOrder, TakenWhenTheOpenNotesEditorGetsTheKeysAndKeptUntilItLosesThem)
{
    OrderBed bed;
    bed.order.editorFocusChanged(QStringLiteral("c"), true);   // not the open note
    EXPECT_FALSE(bed.order.order());
    bed.order.editorFocusChanged(QStringLiteral("b"), true);
    EXPECT_EQ(bed.held(), (std::map<QString, int>{{"a", 0}, {"b", 1}, {"c", 2}}));
    // The list's sort moves the rows; the order held does not, nor does a second report.
    bed.sorted = {"b", "a", "c"};
    bed.order.editorFocusChanged(QStringLiteral("b"), true);
    EXPECT_EQ(bed.held().at("b"), 1);
    // A new sort is taken again at once.
    bed.order.retake();
    EXPECT_EQ(bed.held().at("b"), 0);
    EXPECT_EQ(bed.changes, 0);
    bed.order.editorFocusChanged(QStringLiteral("b"), false);
    EXPECT_FALSE(bed.order.order());
    EXPECT_EQ(bed.changes, 1);
    // Without an order held, losing the keys changes nothing; retaking takes nothing.
    bed.order.editorFocusChanged(QStringLiteral("b"), false);
    bed.order.retake();
    EXPECT_FALSE(bed.order.order());
    EXPECT_EQ(bed.changes, 1);
}

TEST(NotesEditingOrder, WhileTheListIsInUseTheOrderEndsOnlyOnceItIsLeft)
{
    OrderBed bed;
    bed.order.editorFocusChanged(QStringLiteral("b"), true);
    bed.order.setListInUse(true);
    bed.order.editorFocusChanged(QStringLiteral("b"), false);
    EXPECT_TRUE(bed.order.order()) << "a row never slides away from a click";
    bed.order.setListInUse(false);
    EXPECT_FALSE(bed.order.order());
    EXPECT_EQ(bed.changes, 2);

    // The keys come back before the list is left: the order stays.
    bed.order.editorFocusChanged(QStringLiteral("b"), true);
    bed.order.setListInUse(true);
    bed.order.end();
    bed.order.editorFocusChanged(QStringLiteral("b"), true);
    bed.order.setListInUse(false);
    EXPECT_TRUE(bed.order.order());
}

} // namespace
} // namespace ostrel::test
