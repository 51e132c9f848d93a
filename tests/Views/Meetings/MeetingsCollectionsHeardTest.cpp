// What a screen reader hears of the meetings sidebar's collections while the keyboard is in it:
// the list drawn again (its series sorted anew) keeps its row and says nothing; a move by the
// arrows is heard once. Runs itself again under Xvfb with an accessibility bus.

#include "tests/Views/Meetings/MeetingsPageTestBed.h"

#include "tests/support/accessibility/AccessibilityBus.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace ostrel::meetings_page_test;

// The parent process only starts the child run and returns; everything after the bridge check
// happens in the child. There the page is built over a store with a canned answer, and
// announcements are recorded twice: across a sort change, then across one Down key.
TEST(MeetingsCollectionsHeard, ARedrawUnderTheKeyboardIsNotHeardAgain)
{
    // The string repeats this test's own suite and name, so renaming the test means changing it
    // here too.
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("MeetingsCollectionsHeard.ARedrawUnderTheKeyboardIsNotHeardAgain");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    PageBed b;
    ReadCache cache(b.folder.file(QStringLiteral("cache")));
    const double now = 800000000;
    const QString planning = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QString alpha = QStringLiteral("aaaaaaaa-2222-3333-4444-555555555555");
    // Two series are the least that can change places; without a change of order the wait after
    // the sort would run out.
    const QByteArray body = "{\"items\":[" + browseItem(1, now + 600, "") + "],\"series\":[{\"id\":\"" + planning.toUtf8() +
                            "\",\"title\":\"Weekly planning\"},{\"id\":\"" + alpha.toUtf8() +
                            "\",\"title\":\"Alpha sync\"}],\"sources\":[],\"connections\":[]}";
    // The fetch ignores its arguments and gives the same body each time, so reading again brings
    // no new series and the sort alone accounts for a new order.
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());
    std::optional<QString> scope = QStringLiteral("acct-1");
    MeetingsPage::Services p;
    p.now = [now] { return Date(now); };
    p.chatArchive = &b.chats;
    p.upcoming = &store;
    p.defaults = &b.defaults;
    p.accountScope = [&] { return scope; };
    MeetingOrganizerActivity::Environment activity;
    activity.cache = &cache;
    activity.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
    activity.currentScope = [&] { return scope; };
    p.organizerActivity = activity;
    MeetingOut planned = meeting(QStringLiteral("M1"), now - 86400);
    planned.seriesID = planning;
    b.section->setMeetings({planned});
    b.page = std::make_unique<MeetingsPage>(*b.section, p);
    b.page->resize(1200, 800);
    b.page->show();
    b.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.page.get()));
    auto *collections = b.page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    ASSERT_TRUE(collections);
    // Reads the row texts afresh at each call, so two calls can be compared across a redraw.
    const auto order = [&] {
        QStringList out;
        for (int i = 0; i < collections->count(); ++i)
            out << collections->item(i)->text();
        return out;
    };
    collections->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return collections->hasFocus(); }));
    ASSERT_TRUE(collections->currentItem());
    // The text is kept, not the item or its row number: a redraw may replace the items, and
    // sorting may move the row.
    const QString current = collections->currentItem()->text();
    // Lets the announcement caused by taking the focus pass before the recorder exists; otherwise
    // it could be counted against the redraw.
    QTest::qWait(50);

    FocusAnnouncements heard;
    const QStringList before = order();
    const QString list = QString::fromLatin1(MeetingsPage::kSeriesOrganizerList);
    OrganizerPreferences &organizer = *b.page->sidebarColumn()->organizer();
    organizer.chooseSort(OrganizerSort::created, list, organizer.storageKey(list), b.page->sidebarColumn()->organizerUndo());
    ASSERT_TRUE(QTest::qWaitFor([&] { return order() != before; }, 5000)) << "drawn again in another order";
    // The wait above ends as soon as the order differs, so a late announcement gets time to arrive
    // before silence is checked.
    QTest::qWait(50);
    ASSERT_TRUE(collections->currentItem());
    EXPECT_EQ(collections->currentItem()->text(), current);
    EXPECT_TRUE(collections->hasFocus());
    EXPECT_EQ(heard.rowsOf(collections), std::vector<int>{}) << "the same row heard again";

    // A move the person makes is heard, once.
    heard.clear();
    QTest::keyClick(collections, Qt::Key_Down);
    QTest::qWait(50);
    // The whole vector is compared, so a move to row 1 must give exactly {1}; {1, 1} or a passing
    // report of the old row fails.
    EXPECT_EQ(heard.rowsOf(collections), std::vector<int>{collections->currentRow()});
    EXPECT_EQ(heard.withoutFocus(collections), 0);
}
