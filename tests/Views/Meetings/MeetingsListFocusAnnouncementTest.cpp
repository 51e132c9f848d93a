// What a screen reader hears of the meetings list while the keyboard is in its search field: a
// meeting opened from elsewhere, or the rows read again, makes its row current, and only a list
// with the keyboard may announce that row as the focus. Runs itself again under Xvfb with an
// accessibility bus.

#include "tests/Views/Meetings/MeetingsPageTestBed.h"
#include "tests/support/accessibility/AccessibilityBus.h"

namespace ostrel::meetings_page_test {
namespace {

TEST(MeetingsListFocus, TheRowsAreAnnouncedOnlyWhileTheListHasTheKeyboard)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("MeetingsListFocus.TheRowsAreAnnouncedOnlyWhileTheListHasTheKeyboard");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    PageBed b;
    b.page->show();
    b.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.page.get()));
    const auto meetings = [](int count) {
        std::vector<MeetingOut> out;
        for (int i = 1; i <= count; ++i)
            out.push_back(meeting(QStringLiteral("M%1").arg(i), 800000000 - 3600 * i));
        return out;
    };
    b.section->setMeetings(meetings(3));
    QCoreApplication::processEvents();
    auto *search = b.page->findChild<QLineEdit *>(QStringLiteral("meetings.search"));
    QListWidget *rows = b.page->list();
    ASSERT_TRUE(search && rows);
    search->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([search] { return search->hasFocus(); }));

    FocusAnnouncements heard;
    // Opened from elsewhere (a notification, a link), then the list read again with one more.
    b.state->setMeetingSelection(QStringLiteral("M2"));
    QCoreApplication::processEvents();
    b.section->setMeetings(meetings(4));
    QCoreApplication::processEvents();
    ASSERT_TRUE(rows->currentItem());
    EXPECT_EQ(rows->currentItem()->data(MeetingsListColumn::kRowIDRole).toString(), QStringLiteral("meeting:M2")) << "the open meeting's row is current";
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(heard.withoutFocus(rows), 0) << "the list announced a row while the keyboard was in the search";
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(read && read->child(rows->currentRow()));
    EXPECT_FALSE(read->child(rows->currentRow())->state().focused) << "the current row says it has the keyboard";

    rows->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([rows] { return rows->hasFocus(); }));
    heard.clear();
    const int before = rows->currentRow();
    QTest::keyClick(rows, Qt::Key_Down);
    ASSERT_NE(rows->currentRow(), before);
    const std::vector<int> announced = heard.rowsOf(rows);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), rows->currentRow());
    EXPECT_TRUE(read->child(rows->currentRow())->state().focused);
    EXPECT_EQ(heard.withoutFocus(rows), 0);
}

} // namespace
} // namespace ostrel::meetings_page_test
