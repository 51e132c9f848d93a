// The row drag plan's drop slots, shifts and placeholder: the zones of a flat list, nesting and
// its limits, horizontal indent and outdent, rows that take no part, and random plans whose
// slots must always be valid places.

#include "Ostrel/Design/RowDragCoordinator.h"

#include <gtest/gtest.h>

#include <random>

namespace ostrel::test {
namespace {

RowDragPlan flat(const QString &dragging)
{
    RowDragPlan plan;
    plan.draggingID = dragging;
    plan.candidates = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i)
        plan.frames[plan.candidates[std::size_t(i)]] = QRectF(0, 30 * i, 200, 30);
    plan.blockHeight = 30;
    return plan;
}

TEST(RowDragPlan, FlatListZones)
{
    const RowDragPlan plan = flat("B");
    struct Case {
        double y;
        int insertAt;
        std::map<QString, double> shifts;
        double ghost;
    } cases[] = {
        {80, 2, {{"C", -30}}, 60},
        {5, 0, {{"A", 30}}, 0},
        {10, 1, {}, 30},
        {-10, 0, {{"A", 30}}, 0},
        {500, 3, {{"C", -30}, {"D", -30}}, 90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.y);
        const auto preview = plan.preview(c.y, 0, c.y);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->slot, (RowDropSlot{std::nullopt, c.insertAt, false, 0}));
        EXPECT_EQ(preview->shifts, c.shifts);
        EXPECT_EQ(preview->ghost, (RowDropGhost{c.ghost, 30, 0}));
    }
    // No usable frame for the dragged row, or a pointer that is not a number: no preview.
    RowDragPlan broken = plan;
    broken.frames["B"] = QRectF(0, 30, 200, 0);
    EXPECT_FALSE(broken.preview(80, 0, 0));
    EXPECT_FALSE(plan.preview(std::nan(""), 0, 0));
    RowDragPlan alone = plan;
    alone.frames = {{"B", QRectF(0, 30, 200, 30)}};
    EXPECT_FALSE(alone.preview(80, 0, 0));

    EXPECT_EQ(plan.reorderedCandidates(-4), (std::vector<QString>{"B", "A", "C", "D"}));
    EXPECT_EQ(plan.reorderedCandidates(99), (std::vector<QString>{"A", "C", "D", "B"}));
    EXPECT_EQ(flat("X").reorderedCandidates(0), (std::vector<QString>{"A", "B", "C", "D"}));
}

// A (0) > A1 (1) > A2 (2) > A3 (3), then B (0) with child B1, then C (0) dragged.
RowDragPlan nested()
{
    RowDragPlan plan;
    plan.draggingID = "C";
    plan.candidates = {"A", "B", "C"};
    plan.children = {{"A", {"A1"}}, {"A1", {"A2"}}, {"A2", {"A3"}}, {"A3", {"A4"}}, {"B", {"B1"}}};
    const char *order[] = {"A", "A1", "A2", "A3", "A4", "B", "B1", "C"};
    for (int i = 0; i < 8; ++i)
        plan.frames[order[i]] = QRectF(0, 40 * i, 200, 40);
    plan.blockHeight = 40;
    plan.allowNesting = true;
    return plan;
}

TEST(RowDragPlan, NestingZonesAndLimits)
{
    const RowDragPlan plan = nested();
    // Middle of A2 (depth 2): into it; middle of A3 (depth 3): after it. A4 is too deep to show.
    EXPECT_EQ(plan.preview(100, 0, 0)->slot, (RowDropSlot{QStringLiteral("A2"), 0, true, 3}));
    EXPECT_EQ(plan.preview(140, 0, 0)->slot, (RowDropSlot{QStringLiteral("A2"), 1, false, 3}));
    EXPECT_EQ(plan.preview(170, 0, 0)->slot, (RowDropSlot{std::nullopt, 1, false, 0}));
    // Bottom zone of B (expanded, with children): first child; collapsed: after it.
    EXPECT_EQ(plan.preview(235, 0, 0)->slot, (RowDropSlot{QStringLiteral("B"), 0, false, 1}));
    RowDragPlan collapsed = plan;
    collapsed.collapsed = {"B"};
    EXPECT_EQ(collapsed.preview(235, 0, 0)->slot, (RowDropSlot{std::nullopt, 2, false, 0}));
    EXPECT_FALSE(collapsed.preview(235, 0, 0)->shifts.count("B1"));

    // Sideways over its own frame: indent under the previous sibling, not for the first one.
    EXPECT_EQ(plan.preview(290, 40, 5)->slot, (RowDropSlot{QStringLiteral("B"), 0, true, 1}));
    EXPECT_FALSE(plan.preview(290, -40, 5));   // top level: no outdent
    EXPECT_EQ(plan.preview(290, 30, 30)->slot.ring, false);   // |dx| = |dy| is vertical
    RowDragPlan child = plan;
    child.draggingID = "B1";
    EXPECT_FALSE(child.preview(250, 40, 0));   // first sibling
    EXPECT_EQ(child.preview(250, -40, 0)->slot, (RowDropSlot{std::nullopt, 2, false, 0}));
}

// Let go over its own place, a row keeps it, also where the next row sits at another level: a
// last child followed by its parent's sibling, the last row of the list, a parent with its block.
TEST(RowDragPlan, OverItsOwnBlockARowKeepsItsPlace)
{
    // A (0) > A1 (1) > A2 (2), then B (0); rows of 40.
    RowDragPlan plan;
    plan.candidates = {"A", "B"};
    plan.children = {{"A", {"A1"}}, {"A1", {"A2"}}};
    const char *order[] = {"A", "A1", "A2", "B"};
    for (int i = 0; i < 4; ++i)
        plan.frames[order[i]] = QRectF(0, 40 * i, 200, 40);
    plan.allowNesting = true;
    struct Case {
        const char *dragging;
        std::set<QString> subtree;
        double y;
        RowDropSlot slot;
        double ghost;
    } cases[] = {
        {"A2", {}, 100, {QStringLiteral("A1"), 0, false, 2}, 80},
        {"A1", {"A2"}, 60, {QStringLiteral("A"), 0, false, 1}, 40},
        {"A1", {"A2"}, 110, {QStringLiteral("A"), 0, false, 1}, 40},
        {"A", {"A1", "A2"}, 90, {std::nullopt, 0, false, 0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QString::fromLatin1(c.dragging)).arg(c.y).toStdString());
        RowDragPlan drag = plan;
        drag.draggingID = QString::fromLatin1(c.dragging);
        drag.subtree = c.subtree;
        drag.blockHeight = 40.0 * double(1 + c.subtree.size());
        const auto preview = drag.preview(c.y, 0, 5);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->slot, c.slot);
        EXPECT_TRUE(preview->shifts.empty());
        EXPECT_EQ(preview->ghost, (RowDropGhost{c.ghost, drag.blockHeight, c.slot.depth}));
    }
    // The last row of the list, a child: still its place, not the end of the top level.
    RowDragPlan last = plan;
    last.candidates = {"A"};
    last.frames.erase("B");
    last.draggingID = "A2";
    last.blockHeight = 40;
    ASSERT_TRUE(last.preview(100, 0, 5));
    EXPECT_EQ(last.preview(100, 0, 5)->slot, (RowDropSlot{QStringLiteral("A1"), 0, false, 2}));
    // Just below its block the row after it still decides.
    RowDragPlan below = plan;
    below.draggingID = "A2";
    below.blockHeight = 40;
    EXPECT_EQ(below.preview(125, 0, 5)->slot, (RowDropSlot{std::nullopt, 1, false, 0}));
}

TEST(RowDragPlan, RandomPlansGiveValidSlots)
{
    std::mt19937 rng(48);
    for (int round = 0; round < 300; ++round) {
        RowDragPlan plan;
        plan.allowNesting = rng() % 2;
        const int count = 2 + int(rng() % 10);
        std::vector<QString> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(QStringLiteral("r%1").arg(i));
        for (int i = 0; i < count; ++i) {
            if (plan.allowNesting && i > 0 && rng() % 3 == 0) {
                const QString &p = ids[std::size_t(rng() % std::size_t(i))];
                plan.children[p].push_back(ids[std::size_t(i)]);
            } else {
                plan.candidates.push_back(ids[std::size_t(i)]);
            }
        }
        double y = 0;
        // Frames in display order.
        RowDragPlan layout = plan;
        for (const QString &id : ids)
            layout.frames[id] = QRectF(0, 0, 10, 1);
        for (const auto &row : layout.visibleRows()) {
            plan.frames[row.id] = QRectF(0, y, 200, 30);
            y += 30;
        }
        plan.draggingID = plan.candidates[std::size_t(rng() % plan.candidates.size())];
        std::vector<QString> stack{plan.draggingID};
        while (!stack.empty()) {
            const QString id = stack.back();
            stack.pop_back();
            for (const QString &c : plan.children[id]) {
                plan.subtree.insert(c);
                stack.push_back(c);
            }
        }
        plan.blockHeight = 30;
        for (int probe = 0; probe < 20; ++probe) {
            const double py = double(int(rng() % int(y + 60))) - 30;
            const auto preview = plan.preview(py, double(int(rng() % 81)) - 40, double(int(rng() % 21)) - 10);
            if (!preview)
                continue;
            const RowDropSlot &slot = preview->slot;
            ASSERT_TRUE(preview->ghost);
            EXPECT_LE(slot.depth, plan.maxDepth);
            EXPECT_NE(slot.parentID, std::optional<QString>(plan.draggingID));
            if (slot.parentID) {
                EXPECT_FALSE(plan.subtree.count(*slot.parentID));
            }
            const auto &siblings = slot.parentID ? plan.children[*slot.parentID] : plan.candidates;
            const int room = int(std::count_if(siblings.begin(), siblings.end(),
                                               [&](const QString &s) { return s != plan.draggingID && !plan.subtree.count(s); }));
            EXPECT_GE(slot.insertAt, 0);
            EXPECT_LE(slot.insertAt, room);
            if (!plan.allowNesting) {
                EXPECT_FALSE(slot.parentID);
            }
        }
    }
}


TEST(RowDragCoordinator, AnchorsOffsetsBlocksAndCancel)
{
    RowDragCoordinator drag;
    drag.liveFrames = {{"P", QRectF(0, 100, 200, 30)}, {"c1", QRectF(0, 130, 200, 30)}, {"c2", QRectF(0, 160, 200, 30)},
                       {"Q", QRectF(0, 190, 200, 30)}};
    EXPECT_EQ(drag.rowOffset("P"), 0);
    EXPECT_FALSE(drag.cancelIfActive());

    const std::map<QString, std::vector<QString>> children{{"P", {"c1", "c2"}}};
    drag.begin("P", {"P", "Q"}, children, {"c1", "c2"}, {}, true, {RowDragAnchor::Center{}});
    EXPECT_EQ(drag.startY(), 115);
    EXPECT_EQ(drag.plan()->blockHeight, 90);
    drag.begin("P", {"P", "Q"}, children, {"c1", "c2"}, {"P"}, true, {RowDragAnchor::RowOffset{6}});
    EXPECT_EQ(drag.startY(), 106);
    EXPECT_EQ(drag.plan()->blockHeight, 30);
    drag.begin("P", {"P", "Q"}, children, {"c1", "c2"}, {}, true, {RowDragAnchor::Coordinate{250}});

    drag.translate(QSizeF(5, 40), std::nullopt);
    EXPECT_EQ(drag.dx(), 5);
    EXPECT_EQ(drag.dy(), 40);
    drag.translate(QSizeF(5, 999), 300.0);
    EXPECT_EQ(drag.dy(), 50);
    EXPECT_EQ(drag.rowOffset("c2"), 50);
    int notices = 0;
    QObject::connect(&drag, &RowDragCoordinator::changed, [&] { ++notices; });
    drag.translate(QSizeF(5, 0), 300.0);
    EXPECT_EQ(notices, 0);

    struct Case {
        double dx, dy, offset;
    } cases[] = {{12, 0, 0}, {-20, 0, -12}, {100, 0, 44}, {20, 25, 0}};
    for (const auto &c : cases) {
        drag.translate(QSizeF(c.dx, c.dy), std::nullopt);
        EXPECT_DOUBLE_EQ(drag.rowHorizontalOffset("P"), c.offset) << c.dx << "," << c.dy;
        EXPECT_EQ(drag.rowHorizontalOffset("Q"), 0);
    }

    // Below every row: a slot, shifts for the rows that close the gap, a placeholder.
    drag.translate(QSizeF(0, 200), std::nullopt);
    drag.refreshPreview();
    ASSERT_TRUE(drag.slot());
    EXPECT_EQ(drag.slot()->insertAt, 1);
    EXPECT_EQ(drag.shifts().at("Q"), -90);
    EXPECT_TRUE(drag.cancelIfActive());
    EXPECT_FALSE(drag.draggingID());
    drag.refreshPreview();
    EXPECT_FALSE(drag.slot());
    EXPECT_TRUE(drag.shifts().empty());
    EXPECT_FALSE(drag.ghost());
    EXPECT_EQ(drag.liveFrames.size(), 4u);
}

} // namespace
} // namespace ostrel::test
