#include "Ostrel/Meetings/MeetingsStatusBlock.h"

#include "Ostrel/Capture/MeetingSessionControl.h"

#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace ostrel;
using StatusKind = capture::MeetingSessionStatus::Kind;

namespace {

std::optional<capture::MeetingSessionStatus> statusOf(std::optional<StatusKind> kind)
{
    if (!kind)
        return std::nullopt;
    capture::MeetingSessionStatus status;
    status.kind = *kind;
    status.title = QStringLiteral("Weekly sync");
    status.label = QStringLiteral("Preparing notes");
    return status;
}

} // namespace

// The sidebar shows the capture's status once it has ended (the toolbar shows it while it starts
// and records), nothing for a ready meeting's control, and says when the service pauses captures.
TEST(MeetingsStatusBlock, ShowsTheStatusOfAnEndedCaptureAndThePausedCaptures)
{
    using S = MeetingsStatusBlock::Shown;
    const struct {
        std::optional<StatusKind> kind;
        bool allowed;
        S shown;
    } cases[] = {
        {std::nullopt, true, {false, false, false}},
        {StatusKind::starting, true, {false, false, false}},
        {StatusKind::capture, true, {false, false, false}},
        {StatusKind::preparation, true, {true, true, false}},
        {StatusKind::failure, true, {true, true, false}},
        {StatusKind::discarded, true, {true, true, false}},
        {StatusKind::noConversation, true, {true, true, false}},
        {StatusKind::ready, true, {true, false, false}},
        {StatusKind::capture, false, {true, false, true}},
        {std::nullopt, false, {true, false, true}},
        {StatusKind::failure, false, {true, true, true}},
    };
    for (const auto &c : cases) {
        const S s = MeetingsStatusBlock::shown(statusOf(c.kind), c.allowed);
        EXPECT_EQ(s, c.shown) << (c.kind ? int(*c.kind) : -1) << " allowed " << c.allowed;
    }

    // The widget follows its source at each refresh.
    std::optional<StatusKind> kind = StatusKind::capture;
    bool allowed = true;
    int settings = 0;
    MeetingsStatusBlock::Source source;
    source.status = [&] { return statusOf(kind); };
    source.captureAndEditingAllowed = [&] { return allowed; };
    source.actions.onSettings = [&] { ++settings; };
    QWidget host;
    auto *block = new MeetingsStatusBlock(source, &host);
    host.show();
    EXPECT_FALSE(block->isVisible());
    kind = StatusKind::failure;
    block->refresh();
    EXPECT_TRUE(block->isVisible());
    EXPECT_TRUE(block->control()->isVisible());
    EXPECT_FALSE(block->pausedNotice()->isVisible());
    allowed = false;
    kind = std::nullopt;
    block->refresh();
    EXPECT_TRUE(block->pausedNotice()->isVisible());
    EXPECT_EQ(block->pausedNotice()->text(), QStringLiteral("New captures are temporarily paused."));
    EXPECT_FALSE(block->control()->isVisible());

    // 12 at the sides and 10 on top; the rule 8 below, inset 18 each side, one point high.
    block->resize(240, block->sizeHint().height());
    block->layout()->activate();
    const QRect notice = block->pausedNotice()->geometry();
    EXPECT_EQ(notice.left(), 12);
    EXPECT_EQ(notice.top(), 10);
    EXPECT_EQ(notice.right(), 240 - 12 - 1);
    auto *rule = block->findChild<QWidget *>(QStringLiteral("meetings.sidebar.status.rule"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->geometry(), QRect(18, notice.bottom() + 1 + 8, 240 - 2 * 18, 1));
}
