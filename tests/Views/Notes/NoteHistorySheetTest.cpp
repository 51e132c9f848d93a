/*
 * Opens a real NoteHistorySheet on a fake backend held in memory and checks what a user meets: the
 * rows, the preview, restoring, the failure texts and their colour. A test fills a HistoryService,
 * passes its backend() to the sheet, shows it and waits for loading() to turn false before
 * touching the rows. The callbacks read the service's fields when they are called, so a test flips
 * a flag between two clicks to steer the next request. They also hold a pointer to the service,
 * which is therefore declared before the sheet and outlives it.
 */
#include "Ostrel/Notes/NoteHistorySheet.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/RowChrome.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <set>

namespace ostrel::test {
namespace {

// By default the fake answers every request, lists no revisions and confirms a restore, so a test
// sets just the fields in which its case differs.
struct HistoryService {
    std::vector<RevisionOut> revisions;
    bool failList = false;
    bool failRestore = false;
    // Ids whose restore went through, in call order. An attempt that throws leaves no entry.
    std::vector<std::int64_t> restored;
    bool confirm = true;
    std::map<std::int64_t, QString> bodies;   // a snapshot's own body (else "# Snapshot <id>")
    std::set<std::int64_t> withoutBody;        // fetched with no body at all
    // Read by restore alone: listing and fetching still succeed while it is set.
    bool offline = false;

    NoteHistorySheet::Backend backend()
    {
        NoteHistorySheet::Backend b;
        b.revisions = [this](QString) -> QCoro::Task<std::vector<RevisionOut>> {
            // The co_return below makes this lambda a coroutine, so the exception is stored in the
            // task and comes out where the task is awaited, not at the call itself.
            if (failList)
                throw ServerError::http(500, QStringLiteral("{}"));
            // Returns a copy, so the sheet's list stays as it was fetched even if a test edits
            // revisions later.
            co_return std::vector<RevisionOut>(revisions);
        };
        b.revision = [this](QString, std::int64_t id) -> QCoro::Task<RevisionOut> {
            // The loop variable is a copy: the body is put on the answer alone, and the listed
            // revisions stay without one.
            for (auto r : revisions)
                if (r.id == id) {
                    const auto body = bodies.find(id);
                    r.bodyMD = body != bodies.end() ? body->second : QStringLiteral("# Snapshot %1").arg(id);
                    // Comes after the lookup in bodies, so an id in withoutBody loses its body
                    // even when bodies has an entry for it.
                    if (withoutBody.count(id))
                        r.bodyMD.reset();
                    co_return r;
                }
            throw ServerError::http(404, QStringLiteral("{}"));
        };
        b.restore = [this](QString, std::int64_t id) -> QCoro::Task<> {
            // Tested before failRestore, so the connection error wins when both flags are set.
            // AFailedRestoreSaysWhatWentWrong depends on this order.
            if (offline)
                throw ServerError::connectivity(nullptr, QStringLiteral("Connection refused"));
            if (failRestore)
                throw ServerError::http(500, QStringLiteral("{}"));
            restored.push_back(id);
            co_return;
        };
        // Stands in for the dialog and answers at once, so no test has to find and press a button
        // in a second window.
        b.confirm = [this](QWidget *) { return confirm; };
        return b;
    }
};

// Makes a list entry with no body. No value in chars means that no count is known, which is
// different from a count of 0. Creation times lie a minute apart by id: 7 gives 1,800,000,420
// seconds and 8 gives 1,800,000,480.
RevisionOut revision(std::int64_t id, QString title, std::optional<std::int64_t> chars, bool locked)
{
    RevisionOut r;
    r.id = id;
    r.title = std::move(title);
    r.chars = chars;
    r.noteLocked = locked;
    r.createdAt = Date::fromUnixSeconds(1'800'000'000 + double(id) * 60);
    return r;
}

TEST(NoteHistorySheet, ListsPreviewsAndRestoresAfterConfirmation)
{
    HistoryService service;
    // The rows follow the order of this list, so rows()[1] below is revision 8, the locked one
    // without a count.
    service.revisions = {revision(7, QString(), 120, false), revision(8, "Plan", std::nullopt, true)};
    int restoredCalls = 0;
    NoteHistorySheet sheet(QStringLiteral("n1"), [&] { ++restoredCalls; }, service.backend());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    ASSERT_EQ(sheet.rows().size(), 2u);
    EXPECT_FALSE(sheet.restoreButton()->isEnabled());

    // Picked with the keyboard: the row is a focusable button, Space presses it, and it alone is
    // selected.
    RowPillWidget *locked = sheet.rows()[1];
    // A widget has keyboard focus only while its window is active, so without this step hasFocus()
    // would be false and the key press would prove nothing.
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    locked->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(locked->hasFocus());
    QTest::keyClick(locked, Qt::Key_Space);
    // The body comes from a separate request made after the pick. Revision 8 has no entry in
    // bodies, so it gets the default text with its id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.previewBody().has_value(); }));
    EXPECT_EQ(*sheet.previewBody(), QStringLiteral("# Snapshot 8"));
    EXPECT_TRUE(sheet.restoreButton()->isEnabled());
    EXPECT_TRUE(locked->selected());
    EXPECT_FALSE(sheet.rows()[0]->selected());

    service.confirm = false;   // Cancel in the confirmation: no request
    QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
    EXPECT_TRUE(service.restored.empty());

    service.failRestore = true;
    service.confirm = true;
    // The failure must leave the sheet open with the same row picked, because the next click
    // retries without choosing a row again.
    QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.errorMessage().has_value(); }));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(restoredCalls, 0);

    service.failRestore = false;
    QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return restoredCalls == 1; }));
    // Three clicks leave one entry: the cancelled one made no request, and the failed one threw
    // before its id was recorded.
    EXPECT_EQ(service.restored, std::vector<std::int64_t>{8});
    EXPECT_FALSE(sheet.isVisible());
}

// A snapshot's row: its date over its title ("Untitled" when it has none) and, at the trailing end,
// its count of characters, else a 9-point lock that says "Hidden while locked", else nothing; to
// assistive technology one button named by date and title with the count or the lock as its value.
TEST(NoteHistorySheet, EachSnapshotIsARowButtonWithItsDateTitleAndSize)
{
    DesignAccessibility::install();
    HistoryService service;
    // One revision for each outcome at the trailing end: 7 is locked but has a count, 8 is locked
    // without one, and 9 has neither.
    service.revisions = {revision(7, QString(), 120, true), revision(8, "Plan", std::nullopt, true), revision(9, "Draft", std::nullopt, false)};
    NoteHistorySheet sheet(QStringLiteral("n1"), {}, service.backend());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    ASSERT_EQ(sheet.rows().size(), 3u);
    const struct {
        QString title;
        QString characters;   // empty: none shown
        bool lock;
    } rows[] = {
        {Strings::Notes::untitled(), QStringLiteral("120 characters"), false},   // the count wins over the lock
        {QStringLiteral("Plan"), {}, true},
        {QStringLiteral("Draft"), {}, false},
    };
    // The table, service.revisions and sheet.rows() are matched by index, so a revision added
    // above needs its entry at the same position in the table.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        RowPillWidget *row = sheet.rows()[i];
        const RevisionOut &r = service.revisions[i];
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("date"))->text(), NoteHistorySheet::dateText(r));
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("title"))->text(), rows[i].title);
        auto *characters = row->findChild<QLabel *>(QStringLiteral("characters"));
        // A row without a count may lack the label altogether. That reads as an empty string here,
        // which equals the empty entry in the table.
        EXPECT_EQ(characters ? characters->text() : QString(), rows[i].characters);
        auto *lock = row->findChild<QLabel *>(QStringLiteral("lock"));
        ASSERT_EQ(lock != nullptr, rows[i].lock);
        if (lock) {
            EXPECT_EQ(lock->toolTip(), QStringLiteral("Hidden while locked"));
            EXPECT_FALSE(lock->pixmap().isNull());
        }
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_EQ(a->text(QAccessible::Name), NoteHistorySheet::dateText(r) + QStringLiteral(", ") + rows[i].title);
        EXPECT_EQ(a->text(QAccessible::Description), rows[i].lock ? QStringLiteral("Hidden while locked") : rows[i].characters);
        EXPECT_EQ(row->focusPolicy(), Qt::StrongFocus);
    }
    // Stacked 2 apart in a column 220 wide; a click picks, and the selection follows the id.
    EXPECT_EQ(sheet.rows()[1]->geometry().top() - sheet.rows()[0]->geometry().bottom() - 1, 2);
    auto *column = sheet.findChild<QWidget *>(QStringLiteral("ostrel.history.rows"));
    EXPECT_EQ(column->width(), 220);
    // The column reaches down beside the whole preview pane, and the footer's buttons keep their
    // own widths at the trailing end.
    sheet.resize(900, 600);
    // Lets the layout work caused by the resize run, as the heights and widths compared next could
    // otherwise still be the old ones.
    QApplication::processEvents();
    EXPECT_EQ(column->height(), sheet.findChild<QWidget *>(QStringLiteral("ostrel.history.pane"))->height());
    EXPECT_EQ(sheet.restoreButton()->width(), sheet.restoreButton()->sizeHint().width());
    QTest::mouseClick(sheet.rows()[2], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.selected() && sheet.selected()->id == 9; }));
    EXPECT_TRUE(sheet.rows()[2]->selected());
    EXPECT_FALSE(sheet.rows()[0]->selected());
    QAccessibleInterface *picked = QAccessible::queryAccessibleInterface(sheet.rows()[2]);
    EXPECT_TRUE(picked->state().selected);
}

TEST(NoteHistorySheet, AFailedLoadOffersTryAgainAndAnEmptyHistorySaysSo)
{
    HistoryService service;
    service.failList = true;
    NoteHistorySheet sheet(QStringLiteral("n1"), {}, service.backend());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    auto *failed = qobject_cast<QuietStateView *>(sheet.mainArea());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->titleLabel()->text(), QStringLiteral("Couldn't load version history"));
    // Cleared before the click, because the callback reads the flag when the retry calls it. No
    // revisions were added, so the second answer is an empty list.
    service.failList = false;
    auto *retry = sheet.findChild<QuietActionButton *>(QStringLiteral("ostrel.history.retry"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    // The main area is asked for again instead of reusing the earlier pointer. Both states are a
    // QuietStateView, so the title is what tells them apart.
    auto *empty = qobject_cast<QuietStateView *>(sheet.mainArea());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("No versions yet"));
    EXPECT_FALSE(sheet.restoreButton()->isEnabled());
}

// A snapshot fetched without a body keeps the pane's placeholder; one whose body is empty shows
// that (empty) body, and either can still be restored.
TEST(NoteHistorySheet, ASnapshotWithoutABodyKeepsThePlaceholder)
{
    HistoryService service;
    service.revisions = {revision(7, QStringLiteral("Plan"), 40, false), revision(8, QString(), 0, false),
                         revision(9, QStringLiteral("Locked"), std::nullopt, true)};
    // An empty string is still an entry, so find() hits it and revision 8 gets an empty body
    // instead of "# Snapshot 8".
    service.bodies[8] = QString();
    service.withoutBody.insert(9);
    NoteHistorySheet sheet(QStringLiteral("n1"), {}, service.backend());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    // Looks the preview up at each call and counts a missing widget as not shown. isVisibleTo()
    // asks about visibility relative to the sheet.
    const auto previewShown = [&] {
        auto *preview = sheet.findChild<QWidget *>(QStringLiteral("ostrel.history.preview"));
        return preview && preview->isVisibleTo(&sheet);
    };
    sheet.rows()[0]->tap();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.previewBody().has_value(); }));
    EXPECT_TRUE(previewShown());
    sheet.rows()[1]->tap();
    // The body of revision 7 must be gone once the tap returns. Otherwise this wait would end on
    // it at once and the comparison with an empty string would fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.previewBody().has_value(); }));
    EXPECT_EQ(*sheet.previewBody(), QString());
    EXPECT_TRUE(previewShown());
    sheet.rows()[2]->tap();
    // A missing body gives no change to wait for, so the event loop runs for a fixed 50 ms before
    // the test checks that nothing appeared.
    QTest::qWait(50);
    EXPECT_FALSE(sheet.previewBody().has_value());
    EXPECT_FALSE(previewShown()) << "the placeholder stays";
    EXPECT_TRUE(sheet.restoreButton()->isEnabled());
}

// The footer reads the friendly text of the failure: the server's own trouble, or the connection.
TEST(NoteHistorySheet, AFailedRestoreSaysWhatWentWrong)
{
    HistoryService service;
    service.revisions = {revision(7, QStringLiteral("Plan"), 40, false)};
    NoteHistorySheet sheet(QStringLiteral("n1"), {}, service.backend());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    sheet.rows()[0]->tap();
    // The label has to exist before any restore has failed, so one pointer serves both cases.
    auto *line = sheet.findChild<QLabel *>(QStringLiteral("ostrel.history.error"));
    ASSERT_NE(line, nullptr);
    const struct {
        bool offline;
        QString shown;
    } cases[] = {
        {false, QStringLiteral("The server hit a problem. Try again in a moment.")},
        {true, QStringLiteral("Can't reach the server. Check your connection and try again.")},
    };
    // Stays set for both cases. In the second one offline is tested first, so the connection error
    // replaces the 500.
    service.failRestore = true;
    for (const auto &c : cases) {
        service.offline = c.offline;
        QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
        // Waits for the exact text and not just for a visible line, since the first case's message
        // may still be showing when the second click is made.
        ASSERT_TRUE(QTest::qWaitFor([&] { return line->isVisibleTo(&sheet) && line->text() == c.shown; }, 2000))
            << "offline " << c.offline << ": " << line->text().toStdString();
    }
    EXPECT_TRUE(sheet.isVisible());
}

// The failure line is the system red made readable on the sheet (plain red on white is 3.5:1),
// for the appearance shown, also after a switch while the sheet is open.
TEST(NoteHistorySheet, TheFailureLineTakesTheReadableRedOfEachAppearance)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    // Set before the sheet is built, so that it opens in the dark appearance. The monitor is
    // shared, which is why the override is dropped at the end.
    monitor.setOverride(Appearance::darkAppearance());
    HistoryService service;
    service.revisions = {revision(7, QStringLiteral("Plan"), 40, false)};
    service.failRestore = true;
    NoteHistorySheet sheet(QStringLiteral("n1"), {}, service.backend());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    sheet.rows()[0]->tap();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.previewBody().has_value(); }));
    QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.errorMessage().has_value(); }));
    auto *line = sheet.findChild<QLabel *>(QStringLiteral("ostrel.history.error"));
    ASSERT_NE(line, nullptr);
    // The first pass checks the appearance the sheet opened in, and the other three are switches
    // made while the same failure line is showing.
    for (const Appearance &a : {Appearance::darkAppearance(), Appearance::light(), Appearance::named(false, true), Appearance::named(true, true)}) {
        SCOPED_TRACE(std::string(a.dark ? "dark" : "light") + (a.highContrast ? ", high contrast" : ""));
        monitor.setOverride(a);
        QCoreApplication::processEvents();
        const QColor ink = line->palette().color(QPalette::WindowText);
        EXPECT_EQ(ink, SystemAppearance::readableColor(a, DynamicColor::system(SystemColor::red))) << ink.name().toStdString();
        const auto rgb = [](const QColor &c) { return *ColorMath::colorRGB24(c); };
        // 4.5:1 is the usual minimum contrast for body text. The equality above would hold for
        // whatever readableColor() returns, so this measures the result on its own.
        EXPECT_GE(ColorMath::contrastRatioOf(rgb(ink), rgb(SystemColors::color(SystemColor::textBackground, a))), 4.5)
            << ink.name().toStdString();
    }
    monitor.setOverride(std::nullopt);
}

} // namespace
} // namespace ostrel::test
