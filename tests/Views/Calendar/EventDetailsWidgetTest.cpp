/*
 * Builds the real details panel over hand-made events and checks what a user sees, clicks or hears
 * from it. Parts are found by object name, label text or accessible name, then compared with the
 * fonts, colours and texts that the shared design code yields. Guests, context reads and rebuilds
 * arrive through the event loop, so most checks wait for a condition or handle pending events
 * first. Widgets may be made again on a change, and pointers to them are looked up afresh after
 * it. Settings shared by the whole process are put back by scope guards.
 */
#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetails.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Environment.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include "tests/support/TableTranslator.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimeZone>
#include <QtWidgets/QAbstractButton>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtGui/QAccessible>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;

// Six guests are one more than the collapsed list holds, so five rows show and the expander counts
// the rest: 6 - 5 gives "1 more".
TEST(EventDetailsWidget, SixGuestsCollapseToFiveWithAnExpander)
{
    TaskCalendarEvent event;
    event.id = QStringLiteral("mac:1:0.0");
    event.title = QStringLiteral("Planning");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(3600);
    for (const char *name : {"Fay", "Eve", "Dan", "Cy", "Bo", "Al"})
        event.attendees.push_back(QString::fromLatin1(name));
    event.location = QStringLiteral("https://zoom.us/j/123456789");
    TaskCalendarEventDetails details(event, {}, {}, {});
    details.show();
    // The guests are sorted off the window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return details.findChildren<QWidget *>(QStringLiteral("calendar.event.guest")).size() == 5; }, 2000));
    auto *expand = details.findChild<QAbstractButton *>(QStringLiteral("calendar.event.guests.expand"));
    ASSERT_NE(expand, nullptr);
    // The lookup goes by QAbstractButton and the cast is unchecked, so whatever carries this
    // object name has to be a StyledButton.
    EXPECT_EQ(static_cast<StyledButton *>(expand)->title(), QStringLiteral("1 more"));
    expand->click();
    // The second pass takes up events that were queued while the first one ran.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(details.findChildren<QWidget *>(QStringLiteral("calendar.event.guest")).size(), 6);
    // A location that only repeats the join link shows no Location row; the join button names Zoom.
    auto *join = details.findChild<QAbstractButton *>(QStringLiteral("calendar.event.join"));
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(static_cast<StyledButton *>(join)->title(), QStringLiteral("Join with Zoom"));
}

// The join title is one catalogue text with the service's name as its argument, so a language
// can place the name where its grammar wants it.
TEST(EventDetailsWidget, JoinTitleIsOneTranslatedTextAroundTheServiceName)
{
    // The entry is keyed by the whole text with its placeholder. A title glued together from "Join
    // with" and the name would not find it. With Zoom as the argument, "%@ beitreten" becomes
    // "Zoom beitreten", the name now in front.
    const test::TableTranslator translator({{"Join with %@", QStringLiteral("%@ beitreten")}});
    TaskCalendarEvent event;
    event.id = QStringLiteral("mac:3:0.0");
    event.title = QStringLiteral("Review");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(1800);
    event.location = QStringLiteral("https://zoom.us/j/123456789");
    TaskCalendarEventDetails details(event, {}, {}, {});
    // The panel is never shown here: the join button exists as soon as the constructor returns.
    auto *join = details.findChild<QAbstractButton *>(QStringLiteral("calendar.event.join"));
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(static_cast<StyledButton *>(join)->title(), QStringLiteral("Zoom beitreten"));
}

// A host that gives no close of its own: the close button and Escape dismiss the sheet that
// presents the panel.
TEST(EventDetailsWidget, WithoutAHostsCloseThePanelDismissesItsPresenter)
{
    TaskCalendarEvent event;
    event.id = QStringLiteral("mac:2:0.0");
    event.title = QStringLiteral("Standup");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(900);
    // Each way of closing gets a new sheet, since the one before is already dismissed.
    for (const bool escape : {false, true}) {
        QDialog sheet;
        // No actions are passed, so the panel has no close callback to use. The sheet is its
        // parent and deletes it.
        auto *details = new TaskCalendarEventDetails(event, {}, {}, {}, &sheet);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        if (escape) {
            // Sent to the panel itself, so the result does not hang on which child has the
            // keyboard focus.
            QTest::keyClick(details, Qt::Key_Escape);
        } else {
            auto *close = details->findChild<QAbstractButton *>(QStringLiteral("calendar.event.close"));
            ASSERT_NE(close, nullptr);
            close->click();
        }
        // Read without handling events in between, so the sheet has to be gone by the time the
        // click or key press returns.
        EXPECT_FALSE(sheet.isVisible()) << (escape ? "Escape" : "the close button");
    }
}

// The header: the title in the house's 16-point semibold face, 4 below the header's 12-point top
// inset, and the close button at the trailing end under the same inset.
TEST(EventDetailsWidget, TheHeaderLettersTheTitleInTheHouseFace)
{
    TaskCalendarEvent event;
    event.id = QStringLiteral("mac:3:0.0");
    event.title = QStringLiteral("Quarterly planning");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(3600);
    TaskCalendarEventDetails details(event, {}, {}, {});
    details.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto *title = details.findChild<QLabel *>(QStringLiteral("calendar.event.title"));
    ASSERT_NE(title, nullptr);
    // A QFont holds its size in pixels or in points and reports -1 for the other. Comparing both
    // values also catches a title whose size is set in the wrong unit.
    const QFont house = Typography::font(16, QFont::DemiBold);
    EXPECT_EQ(title->font().pixelSize(), house.pixelSize());
    EXPECT_DOUBLE_EQ(title->font().pointSizeF(), house.pointSizeF());
    EXPECT_EQ(title->font().family(), house.family());
    EXPECT_EQ(title->font().weight(), house.weight());
    auto *close = details.findChild<QAbstractButton *>(QStringLiteral("calendar.event.close"));
    ASSERT_NE(close, nullptr);
    // mapTo gives the position in the panel's own coordinates, whatever containers lie between.
    // For the title the contents rectangle is used, so margins inside the label count towards its
    // 16: the inset of 12 plus 4.
    EXPECT_EQ(close->mapTo(&details, QPoint(0, 0)).y(), 12);
    // The text starts 4 below the button's top.
    EXPECT_EQ(title->mapTo(&details, title->contentsRect().topLeft()).y(), 16);
}

// The rows' content is the house's body text in the label colour (the When row's time in the muted
// colour), and the guests' expander sits 4 below the last guest.
TEST(EventDetailsWidget, TheRowsLetterTheirContentInTheHouseBody)
{
    TaskCalendarEvent event;
    event.id = QStringLiteral("mac:4:0.0");
    event.title = QStringLiteral("Review");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(3600);
    event.organizer = QStringLiteral("Ana Lind");
    event.location = QStringLiteral("Room 4");
    for (const char *name : {"Fay", "Eve", "Dan", "Cy", "Bo", "Al"})
        event.attendees.push_back(QString::fromLatin1(name));
    TaskCalendarEventDetails details(event, {}, {}, {});
    details.show();
    // The guests are sorted off the window's thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !details.findChildren<QWidget *>(QStringLiteral("calendar.event.guest")).isEmpty(); }, 2000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
    // The colours are resolved for the appearance the panel really has, so the test holds on a
    // light and on a dark desktop.
    const Appearance appearance = Environment::appearance(&details);
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    const QColor muted = SystemAppearance::secondaryTextColor().resolve(appearance);
    // Finds a label by its exact text and returns the first match, or null when no row shows that
    // text.
    const auto labelWith = [&](const QString &text) -> QLabel * {
        for (QLabel *l : details.findChildren<QLabel *>())
            if (l->text() == text)
                return l;
        return nullptr;
    };
    // The panel gets no time zone service here, so the expected texts are made in the system's
    // zone to match what it shows.
    const GregorianCalendar calendar(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    struct Case {
        QString text;
        QColor color;
    };
    // "Al" is last in the input but first once sorted. In input order the five visible rows would
    // end at "Bo" and this case would find no label.
    for (const Case &c : {Case{event.dateLabel(calendar), label}, Case{event.timeRangeText(calendar), muted},
                          Case{QStringLiteral("Ana Lind"), label}, Case{QStringLiteral("Room 4"), label}, Case{QStringLiteral("Al"), label}}) {
        SCOPED_TRACE(c.text.toStdString());
        QLabel *content = labelWith(c.text);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->font().family(), body.family());
        EXPECT_DOUBLE_EQ(content->font().pointSizeF(), body.pointSizeF());
        // WindowText is the palette role a QLabel draws its text with.
        EXPECT_EQ(content->palette().color(QPalette::WindowText), c.color);
    }
    const QList<QWidget *> guests = details.findChildren<QWidget *>(QStringLiteral("calendar.event.guest"));
    ASSERT_EQ(guests.size(), 5);
    auto *expand = details.findChild<QAbstractButton *>(QStringLiteral("calendar.event.guests.expand"));
    ASSERT_NE(expand, nullptr);
    // findChildren lists siblings in the order they were added, so the last entry is the lowest
    // visible row. A point at its full height gives the row's bottom edge in panel coordinates.
    const int lastBottom = guests.back()->mapTo(&details, QPoint(0, guests.back()->height())).y();
    EXPECT_EQ(expand->mapTo(&details, QPoint(0, 0)).y() - lastBottom, 4);
}

// An appearance switch while the panel is open repaints its rows in the new appearance's inks.
TEST(EventDetailsWidget, TheRowsFollowAnAppearanceSwitchWhileOpen)
{
    // Declared before the panel, so the override is lifted after the panel is destroyed, and also
    // when an ASSERT leaves the test early.
    const auto reset = qScopeGuard([] { AppearanceMonitor::shared().setOverride(std::nullopt); });
    AppearanceMonitor::shared().setOverride(Appearance::named(false, false));
    TaskCalendarEvent event;
    event.id = QStringLiteral("mac:5:0.0");
    event.title = QStringLiteral("Review");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(3600);
    event.location = QStringLiteral("Room 4");
    TaskCalendarEventDetails details(event, {}, {}, {});
    details.show();
    // Searches anew on each call, because a switch may replace the row and leave an earlier label
    // pointer dangling. It yields nullopt when the row is missing, which never equals a colour.
    const auto roomInk = [&]() -> std::optional<QColor> {
        for (QLabel *l : details.findChildren<QLabel *>())
            if (l->text() == QStringLiteral("Room 4"))
                return l->palette().color(QPalette::WindowText);
        return std::nullopt;
    };
    // Settled first: the panel's own first changes (its guests, its appearance) remake it anyway.
    QTest::qWait(300);
    ASSERT_EQ(roomInk(), SystemColors::color(SystemColor::label, Appearance::named(false, false)));
    // The panel starts out light, so going dark first and then light makes each round a real
    // change.
    for (const bool dark : {true, false}) {
        AppearanceMonitor::shared().setOverride(Appearance::named(dark, false));
        const QColor want = SystemColors::color(SystemColor::label, Appearance::named(dark, false));
        EXPECT_TRUE(QTest::qWaitFor([&] { return roomInk() == want; }, 2000)) << (dark ? "dark" : "light");
    }
}

// The action bar's meeting button keeps its own width, padded 12 from the bar's edges, rather than
// stretching across the panel; with a join link and no notes action it is the join button.
TEST(EventDetailsWidget, TheMeetingButtonKeepsItsNaturalWidth)
{
    TaskCalendarEvent event;
    // Only the id looks like a server event. serverID stays unset, so no context is read and the
    // services can be left empty.
    event.id = QStringLiteral("server:7:43");
    event.title = QStringLiteral("Planning");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(1800);
    event.location = QStringLiteral("https://zoom.us/j/123456789");
    struct Case {
        const char *name;
        bool takesNotes;
        const char *button;
    };
    // Same event and link both times. Giving onTakeNotes puts the notes button in the place of the
    // join button.
    for (const Case &c : {Case{"take notes", true, "calendar.event.take-notes"}, Case{"join", false, "calendar.event.join"}}) {
        SCOPED_TRACE(c.name);
        TaskCalendarEventDetails::Actions actions;
        if (c.takesNotes)
            actions.onTakeNotes = [] {};
        QWidget window;
        window.resize(640, 600);
        auto *details = new TaskCalendarEventDetails(event, {}, {}, actions, &window);
        details->resize(640, 600);
        window.show();
        QCoreApplication::processEvents();
        auto *bar = details->findChild<QWidget *>(QStringLiteral("calendar.event.actions"));
        // Looked up by its concrete class as well as its name, so a button of another type comes
        // back as null.
        auto *button = details->findChild<DetailActionButton *>(QString::fromLatin1(c.button));
        ASSERT_TRUE(bar && button);
        // Makes sure the bar has room to spare. In a narrow bar the natural width and the
        // stretched width could hardly be told apart.
        ASSERT_GT(bar->width(), 300);
        EXPECT_EQ(button->width(), button->sizeHint().width());
        // 24 is the padding of 12 on both sides. A button stretched across the bar would be
        // exactly this wide, hence strictly less.
        EXPECT_LT(button->width(), bar->width() - 24);
        EXPECT_EQ(button->x(), 12);
    }
}

// Answering an invitation asks in the house's dialog, titled by whether the event repeats, with
// Cancel first and the three answers after it; an answer goes out for the context the button was
// built with. The working area's text lines are the house's medium caption in the muted colour.
TEST(EventDetailsWidget, TheReplyAsksInTheHouseDialog)
{
    // The two rounds differ only in seriesID, which decides the sentence the dialog shows.
    for (const bool series : {false, true}) {
        SCOPED_TRACE(series ? "a series occurrence" : "a single event");
        TaskCalendarEvent event;
        event.id = QStringLiteral("server:7:42");
        event.serverID = 42;
        event.sourceID = 7;
        event.title = QStringLiteral("Sync");
        event.startDate = Date::fromUnixSeconds(1'800'000'000);
        event.endDate = event.startDate.addingSeconds(1800);
        CalendarEventEditContext context;
        context.editingEnabled = true;
        context.access.canRespond = true;
        if (series)
            context.seriesID = QStringLiteral("series-1");
        // Declared ahead of the window, so the vector that respond writes to outlives the panel
        // that calls it.
        std::vector<QString> answers;
        TaskCalendarEventDetailsModel::Services services;
        // The closure keeps its own copy of the context and answers without suspending. The scope
        // argument is ignored.
        services.readContext = [context](std::int64_t, std::optional<QString>) -> QCoro::Task<CalendarEventEditContext> { co_return context; };
        services.accountScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
        services.respond = [&answers](const QString &response, const CalendarEventEditContext &) {
            answers.push_back(response);
            return QStringLiteral("op-1");
        };
        // The list is always empty, so the write of op-1 is never reported as settled while the
        // test looks at the status line.
        services.eventWrites = []() -> QCoro::Task<std::vector<CalendarEventWrite>> { co_return std::vector<CalendarEventWrite>{}; };
        services.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(5)); };
        services.postEventsChanged = [] {};
        QWidget window;
        window.resize(500, 600);
        auto *details = new TaskCalendarEventDetails(event, services, {}, {}, &window);
        window.show();
        // The reply button depends on the context, so it appears only after the read has been
        // answered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return details->findChild<QAbstractButton *>(QStringLiteral("calendar.event.reply")) != nullptr; }, 2000));
        details->findChild<QAbstractButton *>(QStringLiteral("calendar.event.reply"))->click();
        QCoreApplication::processEvents();
        // Searched from the window rather than the panel, so it is found wherever it hangs below
        // the window.
        auto *dialog = window.findChild<AppDialogPresentation *>(QStringLiteral("calendar.event.reply-dialog"));
        ASSERT_NE(dialog, nullptr) << "the house's dialog, not a menu";
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 2000));
        bool titled = false;
        // The sentence may be in any of the dialog's labels, so the matches are gathered over all
        // of them.
        for (QLabel *l : dialog->findChildren<QLabel *>())
            titled = titled || l->text() == (series ? QStringLiteral("Sends your response for this occurrence only.")
                                                     : QStringLiteral("Sends your response to the calendar."));
        EXPECT_TRUE(titled);
        QStringList titles;
        bool cancelRole = false;
        for (DialogActionButton *b : dialog->findChildren<DialogActionButton *>()) {
            titles << b->title();
            // Title and role have to belong to the same button. A Cancel with another role does
            // not count.
            cancelRole = cancelRole || (b->title() == QStringLiteral("Cancel") && b->role() == ButtonRole::cancel);
        }
        EXPECT_TRUE(cancelRole) << titles.join(QStringLiteral(", ")).toStdString();
        for (const char *answer : {"Reply maybe", "Decline invitation"})
            EXPECT_TRUE(titles.contains(QString::fromLatin1(answer))) << answer;
        DialogActionButton *accept = nullptr;
        for (DialogActionButton *b : dialog->findChildren<DialogActionButton *>())
            if (b->title() == QStringLiteral("Accept invitation"))
                accept = b;
        ASSERT_NE(accept, nullptr) << titles.join(QStringLiteral(", ")).toStdString();
        accept->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 2000));
        // Comparing the whole vector also shows that one click sent exactly one answer.
        EXPECT_EQ(answers, std::vector<QString>{QStringLiteral("accepted")});
        // The reply's status line follows it, in the caption face.
        ASSERT_TRUE(QTest::qWaitFor([&] { return details->findChild<QLabel *>(QStringLiteral("calendar.event.reply-status")) != nullptr; }, 2000));
        QLabel *status = details->findChild<QLabel *>(QStringLiteral("calendar.event.reply-status"));
        const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium));
        EXPECT_EQ(status->font().family(), caption.family());
        EXPECT_DOUBLE_EQ(status->font().pointSizeF(), caption.pointSizeF());
        // The expected colour is worked out for this very label, so it follows the contrast and
        // appearance in force there.
        EXPECT_EQ(status->palette().color(QPalette::WindowText), ContrastForeground::color(status, false));
    }
}

// The working area's text lines strengthen with the interface contrast as the rows above them do:
// an event whose calendar change is still syncing says so in the contrast foreground, and still
// offers Cancel where scopes allow it.
TEST(EventDetailsWidget, TheEditingNoteTakesTheContrastForeground)
{
    // The contrast amount is shared by the whole process, so the old value is kept and the guard
    // puts it back, even after a failed ASSERT.
    const double before = AppContrast::shared().amount();
    AppContrast::shared().setAmount(1);
    const auto restore = qScopeGuard([before] { AppContrast::shared().setAmount(before); });
    TaskCalendarEvent event;
    event.id = QStringLiteral("server:7:43");
    event.serverID = 43;
    event.sourceID = 7;
    event.title = QStringLiteral("Review");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(1800);
    CalendarEventEditContext context;
    context.editingEnabled = true;
    context.scopesEnabled = true;
    context.access.canCancel = true;
    // This state brings up the note and takes away Edit, while Cancel stays because scopes are
    // enabled and canCancel is set.
    context.access.state = QStringLiteral("write_pending");
    // Only what loading a context takes is supplied. No reply is sent in this test, so respond,
    // eventWrites and sleep stay unset.
    TaskCalendarEventDetailsModel::Services services;
    services.readContext = [context](std::int64_t, std::optional<QString>) -> QCoro::Task<CalendarEventEditContext> { co_return context; };
    services.accountScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
    services.postEventsChanged = [] {};
    QWidget window;
    window.resize(500, 600);
    auto *details = new TaskCalendarEventDetails(event, services, {}, {}, &window);
    window.show();
    const QString noteText = QStringLiteral("Another calendar change is still syncing. Try again after it finishes.");
    // The label has no object name to go by here, so it is found by its full text and looked up
    // again for each use.
    const auto note = [&]() -> QLabel * {
        for (QLabel *l : details->findChildren<QLabel *>())
            if (l->text() == noteText)
                return l;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return note() != nullptr; }, 2000));
    EXPECT_NE(details->findChild<QAbstractButton *>(QStringLiteral("calendar.event.cancel")), nullptr);
    EXPECT_EQ(details->findChild<QAbstractButton *>(QStringLiteral("calendar.event.edit")), nullptr);
    const QColor ink = ContrastForeground::color(note(), false);
    // A precondition for the next check: if the contrast ink equalled the ordinary muted colour, a
    // note that ignored the contrast would pass as well.
    ASSERT_NE(ink, SystemAppearance::secondaryTextColor().resolve(Environment::appearance(details)));
    EXPECT_EQ(note()->palette().color(QPalette::WindowText), ink);
}

// While the event's calendars load, the panel shows the house's small spinner, named for a
// screen reader, and takes it away when the read is done.
TEST(EventDetailsWidget, LoadingCalendarsShowsTheSmallSpinner)
{
    TaskCalendarEvent event;
    event.id = QStringLiteral("server:7:44");
    event.serverID = 44;
    event.sourceID = 7;
    event.title = QStringLiteral("Review");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(1800);
    TaskCalendarEventDetailsModel::Services services;
    services.readContext = [](std::int64_t, std::optional<QString>) -> QCoro::Task<CalendarEventEditContext> {
        // Holds the loading state for 300 ms so that it can be observed. The waits below, 2000 and
        // 3000 ms, are well beyond it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        co_return CalendarEventEditContext{};
    };
    services.accountScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
    services.postEventsChanged = [] {};
    QWidget window;
    window.resize(500, 600);
    auto *details = new TaskCalendarEventDetails(event, services, {}, {}, &window);
    window.show();
    const auto spinner = [&]() -> QWidget * {
        // Found by the name a screen reader speaks. It ends in the single ellipsis character, so
        // three separate dots would not match.
        for (QWidget *w : details->findChildren<QWidget *>())
            if (w->accessibleName() == QStringLiteral("Loading calendars\u2026"))
                return w;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return spinner() != nullptr; }, 2000));
    // The cast gives null for any other widget type, and the message then names the class that was
    // found.
    EXPECT_NE(qobject_cast<DelayedProgressView *>(spinner()), nullptr) << spinner()->metaObject()->className();
    EXPECT_LE(spinner()->sizeHint().height(), 16);
    // findChildren also returns hidden widgets, so hiding a spinner that keeps its name is not
    // enough to pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spinner() == nullptr; }, 3000));
}

// The When row shows the event in the system's zone as the panel found it, and again in the new
// zone when the system's zone changes while the panel is open.
TEST(EventDetailsWidget, TheWhenRowFollowsTheSystemsTimeZone)
{
    TaskCalendarEvent event;
    event.id = QStringLiteral("mac:2:0.0");
    event.title = QStringLiteral("Review");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(3600);
    QString zone = QStringLiteral("UTC");
    TaskCalendarEventDetailsModel::Services services;
    // Returns whatever the variable holds at the time of the call, so the test can move the
    // system's zone by assigning to it.
    services.systemTimeZone = [&zone] { return zone; };
    TaskCalendarEventDetails details(event, services, {}, {});
    details.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const auto shows = [&](const QString &text) {
        for (QLabel *label : details.findChildren<QLabel *>())
            if (label->text() == text)
                return true;
        return false;
    };
    // The start falls at 08:00 UTC and the event lasts an hour, so the range is 08:00 to 09:00
    // here and 17:00 to 18:00 in Tokyo, nine hours ahead.
    const QString inUTC = event.timeRangeText(GregorianCalendar(QStringLiteral("UTC")));
    const QString inTokyo = event.timeRangeText(GregorianCalendar(QStringLiteral("Asia/Tokyo")));
    // If both zones gave the same text, the checks below could not tell an updated row from a
    // stale one.
    ASSERT_NE(inUTC, inTokyo);
    EXPECT_TRUE(shows(inUTC));

    zone = QStringLiteral("Asia/Tokyo");
    // Assigning the zone tells nobody. This notification is what makes the panel ask the service
    // again.
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.timeZoneChanged"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(inTokyo));
    // The old text must be gone too, which rules out a new row added beside the old one.
    EXPECT_FALSE(shows(inUTC));
}

// The details make their widgets again when the event or the zone changes: the keyboard stays on
// the control it was on.
TEST(EventDetailsWidget, ARebuildKeepsTheKeyboardWhereItWas)
{
    TaskCalendarEvent event;
    event.id = QStringLiteral("mac:3:0.0");
    event.title = QStringLiteral("Standup");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(1800);
    QString zone = QStringLiteral("UTC");
    TaskCalendarEventDetailsModel::Services services;
    services.systemTimeZone = [&zone] { return zone; };
    TaskCalendarEventDetails details(event, services, {}, {});
    details.show();
    // A widget reports focus only in the active window, so the panel is activated before the close
    // button is given the keyboard.
    QApplication::setActiveWindow(&details);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&details));
    QCoreApplication::processEvents();
    auto *close = details.findChild<QAbstractButton *>(QStringLiteral("calendar.event.close"));
    ASSERT_NE(close, nullptr);
    close->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(close->hasFocus());

    zone = QStringLiteral("Asia/Tokyo");
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.timeZoneChanged"));
    // A timed wait instead of a single pass, so the rebuild and the removal of the old widgets can
    // both finish.
    QTest::qWait(50);
    const QList<QAbstractButton *> closes = details.findChildren<QAbstractButton *>(QStringLiteral("calendar.event.close"));
    // Exactly one close button also means that the one from before the rebuild is no longer a
    // child of the panel.
    ASSERT_EQ(closes.size(), 1);
    // The old button may be deleted by now, so its pointer is only compared and must not be
    // dereferenced.
    EXPECT_NE(closes.front(), close) << "the details were not made again";
    EXPECT_TRUE(closes.front()->hasFocus()) << "the rebuild dropped the keyboard; it is on "
                                            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

namespace {
// Every interface under `root`, depth first.
void collect(QAccessibleInterface *root, QList<QAccessibleInterface *> &out)
{
    if (!root)
        return;
    out << root;
    for (int i = 0; i < root->childCount(); ++i)
        collect(root->child(i), out);
}
} // namespace

// A screen reader hears each guest once, as the name and the reply, and none of the rows' icons or
// reply glyphs; the row icons take the icon ink of the contrast-aware foreground.
TEST(EventDetailsWidget, TheInfoRowsReadAsTheirWords)
{
    TaskCalendarEvent event;
    event.id = QStringLiteral("mac:5:0.0");
    event.title = QStringLiteral("Review");
    event.startDate = Date::fromUnixSeconds(1'800'000'000);
    event.endDate = event.startDate.addingSeconds(3600);
    event.organizer = QStringLiteral("Ana Lind");
    event.location = QStringLiteral("Room 4");
    // The first guest has a name and an address, the second only an address, which then has to
    // serve as the name.
    event.attendeeDetails = {CalendarEventAttendee(QStringLiteral("Bo"), QStringLiteral("bo@example.com"), CalendarEventAttendee::Response::accepted),
                             CalendarEventAttendee(std::nullopt, QStringLiteral("cy@example.com"), CalendarEventAttendee::Response::pending)};
    // The plain names are taken from label(), so both lists describe the same two guests.
    for (const CalendarEventAttendee &a : event.attendeeDetails)
        event.attendees.push_back(a.label());
    TaskCalendarEventDetails details(event, {}, {}, {});
    details.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return details.findChildren<QWidget *>(QStringLiteral("calendar.event.guest")).size() == 2; }, 2000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    QList<QAccessibleInterface *> tree;
    collect(QAccessible::queryAccessibleInterface(&details), tree);
    QStringList guests;
    for (QAccessibleInterface *node : tree) {
        EXPECT_NE(node->role(), QAccessible::Graphic) << "a glyph is read: " << node->object()->objectName().toStdString();
        const QString name = node->text(QAccessible::Name);
        if (node->object() && node->object()->objectName() == QLatin1String("calendar.event.guest")) {
            EXPECT_EQ(node->role(), QAccessible::StaticText) << name.toStdString();
            // Having no children is what keeps the name label and the reply glyph inside a row
            // from being read on their own.
            EXPECT_EQ(node->childCount(), 0) << name.toStdString();
            guests << name;
        } else {
            // The guest's name is read with its reply, never a second time alone.
            EXPECT_NE(name, QStringLiteral("Bo"));
            EXPECT_NE(name, QStringLiteral("cy@example.com"));
        }
    }
    // Each guest appears once, as label, comma and reply. The pending reply is spoken as "Awaiting
    // response".
    EXPECT_EQ(guests, (QStringList{QStringLiteral("Bo, Accepted"), QStringLiteral("cy@example.com, Awaiting response")}));

    // Every text of the rows, their titles too, can be selected.
    for (const QString &text : {QStringLiteral("When"), QStringLiteral("Organizer"), QStringLiteral("Attendees"), QStringLiteral("Location"),
                                QStringLiteral("Ana Lind"), QStringLiteral("Room 4"), QStringLiteral("Bo")}) {
        // Kept in a local list, because the iterator and the end it is compared with must come
        // from the same container.
        const QList<QLabel *> labels = details.findChildren<QLabel *>();
        const auto it = std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == text; });
        ASSERT_NE(it, labels.end()) << text.toStdString();
        EXPECT_TRUE((*it)->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)) << text.toStdString();
    }

    const QList<QLabel *> icons = details.findChildren<QLabel *>(QStringLiteral("calendar.event.row.icon"));
    ASSERT_EQ(icons.size(), 4);   // When, Organizer, Attendees, Location
    const QColor ink = ContrastForeground::neutralIconColor().resolve(Environment::appearance(&details));
    // Draws the When row's clock in the expected ink at 13 by 13, so shape, size and colour are
    // all checked by one image comparison.
    const QImage expected = Icons::symbolIcon(QStringLiteral("clock"), ink).pixmap(13, 13).toImage();
    // Images of different pixel formats can compare unequal although they look alike, so the icon
    // is first converted to the expected format.
    EXPECT_EQ(icons.front()->pixmap().toImage().convertToFormat(expected.format()), expected);
}
