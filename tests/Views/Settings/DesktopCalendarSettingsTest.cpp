/*
 * Tests the desktop calendar section of the settings on two levels: the functions that describe
 * the section and edit the list of watched ids, then the live widget over a service and a fake
 * calendar store. The widget tests build one chain: a temporary defaults file, the settings, a
 * block shared with the fake, a store that makes the fake through a factory, the service, and last
 * the section. The store's answer arrives through the event loop, so they wait for it before
 * building the section. They then change the shared block, the settings or the widgets and read
 * the outcome from the view, the settings and child widgets found by object name.
 */
#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "Ostrel/Settings/CalendarSettingsSource.h"
#include "Ostrel/Settings/DesktopCalendarSettingsSource.h"
#include "Ostrel/Settings/CalendarProviderRows.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "tests/support/FakeDesktopCalendar.h"
#include "tests/support/TableTranslator.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtGui/QAccessible>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::settings;
using View = DesktopCalendarSettingsView;

namespace {

// Gives c1 to c5, titled Calendar 1 to Calendar 5, with no account and no colour. The expected
// counts such as "2 of 5" rest on this size.
std::vector<DesktopCalendarOption> five()
{
    std::vector<DesktopCalendarOption> out;
    for (int i = 1; i <= 5; ++i)
        out.push_back({QStringLiteral("c%1").arg(i), QStringLiteral("Calendar %1").arg(i), QString(), std::nullopt});
    return out;
}

} // namespace

TEST(DesktopCalendarSettings, WhatTheSectionShows)
{
    const auto calendars = five();
    // The fields from enabled to watched are the arguments of describe() in its own order; those
    // after them are what the resulting view must hold.
    struct Case {
        const char *name;
        bool enabled, authorized, enabling;
        std::vector<DesktopCalendarOption> calendars;
        QStringList watched;
        View::Form form;
        QString subtitle;
        View::Content content;
        bool selected;
        std::size_t rows;
    };
    // An empty watched list means all calendars: no selected mode and no rows. A list with ids
    // brings one row for each existing calendar, ticked or not, so c2 and c4 give "2 of 5" with
    // five rows. The id "gone" matches no calendar: it counts as 0 but still keeps the selected
    // mode. Switched off, the section draws no rows, yet selectedMode still follows the stored
    // list. The setup row appears when the calendars are on without access; switched off without
    // access, the section is a card.
    const Case cases[] = {
        {"fresh start", true, false, false, calendars, {}, View::Form::setupRow, "Use calendars already set up on this computer.",
         View::Content::accessOff, false, 0},
        {"switched off", false, true, false, calendars, {"c1"}, View::Form::card, "Not used by Ostrel", View::Content::off, true, 0},
        {"off, no store", false, false, false, {}, {}, View::Form::card, "Not used by Ostrel", View::Content::off, false, 0},
        {"no calendars", true, true, false, {}, {}, View::Form::card, "No calendars available", View::Content::noCalendars, false, 0},
        {"all", true, true, false, calendars, {}, View::Form::card, "All calendars on this computer", View::Content::selection, false, 0},
        {"two of five", true, true, false, calendars, {"c2", "c4"}, View::Form::card, "2 of 5 calendars selected",
         View::Content::selection, true, 5},
        {"only deleted ones", true, true, false, calendars, {"gone"}, View::Form::card, "0 of 5 calendars selected",
         View::Content::selection, true, 5},
    };
    for (const Case &c : cases) {
        const View view = DesktopCalendarSettings::describe(c.enabled, c.authorized, c.enabling, c.calendars, c.watched);
        EXPECT_EQ(view.form, c.form) << c.name;
        EXPECT_EQ(view.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(view.content, c.content) << c.name;
        EXPECT_EQ(view.selectedMode, c.selected) << c.name;
        EXPECT_EQ(view.rows.size(), c.rows) << c.name;
    }
    // While a request is under way the button changes its label and is disabled, so Enable cannot
    // be pressed a second time.
    EXPECT_EQ(DesktopCalendarSettings::describe(true, false, true, calendars, {}).enableLabel, QStringLiteral("Enabling\u2026"));
    EXPECT_TRUE(DesktopCalendarSettings::describe(true, false, true, calendars, {}).enableDisabled);
    // The row count in the table does not tell whether a box is ticked, so the rows are checked
    // here: an unknown id ticks none of them.
    const View deleted = DesktopCalendarSettings::describe(true, true, false, calendars, {"gone"});
    EXPECT_TRUE(std::none_of(deleted.rows.begin(), deleted.rows.end(), [](const View::Row &r) { return r.ticked; }));
}

TEST(DesktopCalendarSettings, ChoosingCalendars)
{
    const auto calendars = five();
    // Selected mode needs at least one id, because an empty list already means every calendar.
    // With no calendar marked as the person's own, the first in the list is taken.
    EXPECT_EQ(DesktopCalendarSettings::chooseMode(true, calendars), QStringList{"c1"});
    // The person's own calendar, where the store names it, rather than the first by title.
    const std::vector<DesktopCalendarOption> withOwn = {{"birthdays", "Birthdays & Anniversaries", "Contacts", std::nullopt},
                                                        {"system-calendar", "Personal", "On This Computer", std::nullopt, true}};
    EXPECT_EQ(DesktopCalendarSettings::chooseMode(true, withOwn), QStringList{"system-calendar"});
    // Going back to all calendars is expressed as an empty list, not as a list of all five ids.
    EXPECT_TRUE(DesktopCalendarSettings::chooseMode(false, calendars).isEmpty());
    // A newly ticked id goes to the end, so the list keeps the order of ticking and not that of
    // the calendars: c3 and then c1 gives {c3, c1}. An id that matches no calendar stays where it
    // was.
    EXPECT_EQ(DesktopCalendarSettings::tick({"c3"}, "c1", true), (QStringList{"c3", "c1"}));
    EXPECT_EQ(DesktopCalendarSettings::tick({"gone", "c3"}, "c1", true), (QStringList{"gone", "c3", "c1"}));
    // Clearing removes each occurrence of the id, so a stored list with a duplicate, {c1, c3, c1},
    // is left with c3 alone.
    EXPECT_EQ(DesktopCalendarSettings::tick({"c1", "c3", "c1"}, "c1", false), QStringList{"c3"});
    // Clearing the last ticked box is every calendar again, unless ids of deleted calendars are
    // kept: then the mode stays "Selected calendars" with nothing ticked (0 of 5).
    EXPECT_TRUE(DesktopCalendarSettings::tick({"c3"}, "c3", false).isEmpty());
    const QStringList gone = DesktopCalendarSettings::tick({"gone", "c3"}, "c3", false);
    EXPECT_EQ(gone, QStringList{"gone"});
    const auto view = DesktopCalendarSettings::describe(true, true, false, calendars, gone);
    EXPECT_TRUE(view.selectedMode);
    EXPECT_EQ(view.subtitle, QStringLiteral("0 of 5 calendars selected"));
}

// The chosen calendars as a screen reader and another language meet them: the mode picker is one
// radio group named by its hidden label, and the count in the subtitle comes from the catalogue.
TEST(DesktopCalendarSettingsSource, TheModePickerIsANamedRadioGroupAndTheCountIsTranslated)
{
    // The key is the English text with its placeholders still in it, since the numbers are filled
    // in after translation: one watched id out of two calendars gives "1 von 2 gewählt". The
    // translator is declared before the section so that it is in place when the texts are made.
    const test::TableTranslator translations({{QByteArray("%lld of %lld calendars selected"), QStringLiteral("%lld von %lld gewählt")}});
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    SettingsStore settings(defaults);
    // The test keeps this block and the fake reads it, so a test can change what the calendar
    // store reports after the fake has been made.
    auto shared = std::make_shared<test::FakeDesktopCalendar::Shared>();
    shared->calendars = {{QStringLiteral("a"), QStringLiteral("Work"), QString(), std::nullopt},
                         {QStringLiteral("b"), QStringLiteral("Home"), QString(), std::nullopt}};
    // The lambda holds the shared pointer by value, so a fake made later reads the same block as
    // an earlier one, and the block lives as long as either side needs it.
    platform::DesktopCalendarStore store([shared] { return std::make_unique<test::FakeDesktopCalendar>(shared); });
    calendar::DesktopCalendarService service(store, settings, defaults, [] { return Date::now(); });
    service.start();
    // The service is not relied on to have access as soon as start() returns. qWaitFor runs the
    // event loop until it does or 5 seconds pass, and the assertion ends the test in the second
    // case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.authorized(); }, 5000));
    settings.setWatchedCalendarIDs({QStringLiteral("a")});

    // Declared after the service it points to, so it is destroyed first. The last argument turns
    // on the first-run behaviour, which is off here.
    DesktopCalendarSettingsSource section(&service, defaults, false);
    section.show();
    section.setExpanded(true);
    EXPECT_EQ(section.view().subtitle, QStringLiteral("1 von 2 gewählt"));
    QRadioButton *all = nullptr;
    // The lambda assigns the pointer as well as testing it, so the button is at hand once the wait
    // succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (all = section.findChild<QRadioButton *>(QStringLiteral("calendarSettings.desktop.all"))); }, 2000));
    // The button's parent is the group. Its name comes from the hidden label, but the count of two
    // below means that only the radio buttons are children and the label is not met as a third.
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(all->parentWidget());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Meeting calendars"));
    EXPECT_EQ(group->childCount(), 2);
}

// Choosing a mode with the arrow keys redraws the section; the keyboard stays on the mode chosen.
TEST(DesktopCalendarSettingsSource, ArrowKeysChooseTheModeAndKeepTheKeyboardOnIt)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    SettingsStore settings(defaults);
    auto shared = std::make_shared<test::FakeDesktopCalendar::Shared>();
    shared->calendars = {{QStringLiteral("a"), QStringLiteral("Work"), QString(), std::nullopt},
                         {QStringLiteral("b"), QStringLiteral("Home"), QString(), std::nullopt}};
    platform::DesktopCalendarStore store([shared] { return std::make_unique<test::FakeDesktopCalendar>(shared); });
    calendar::DesktopCalendarService service(store, settings, defaults, [] { return Date::now(); });
    service.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.authorized(); }, 5000));

    DesktopCalendarSettingsSource section(&service, defaults, false);
    section.show();
    section.setExpanded(true);
    // Keyboard focus is only reported in an active window, so the section is activated before the
    // focus is set.
    QApplication::setActiveWindow(&section);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&section));
    // Finds the button by name each time, because a change of mode redraws the section and a kept
    // pointer could refer to a button that is gone.
    const auto radio = [&](const char *name) { return section.findChild<QRadioButton *>(QString::fromLatin1(name)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return radio("calendarSettings.desktop.all") != nullptr; }, 2000));
    radio("calendarSettings.desktop.all")->setFocus(Qt::TabFocusReason);
    // The key is sent to whatever holds the focus, not to a named button. The second key press
    // therefore works only if the redraw has put the focus on the chosen mode.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // Laid out, as the next key finds it: the arrows go by where the choices are.
    QTest::qWait(20);
    // Moving right goes from all calendars to selected ones, which starts with one id. Moving left
    // empties the list again.
    EXPECT_EQ(settings.watchedCalendarIDs().size(), 1);
    ASSERT_TRUE(radio("calendarSettings.desktop.selected"));
    EXPECT_TRUE(radio("calendarSettings.desktop.selected")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::qWait(20);
    EXPECT_TRUE(settings.watchedCalendarIDs().isEmpty());
    ASSERT_TRUE(radio("calendarSettings.desktop.all"));
    EXPECT_TRUE(radio("calendarSettings.desktop.all")->hasFocus());
}

// With no store answering, the section offers Enable; once the store answers, Enable switches
// the calendars on, expands the section and each later change of the choice is announced once.
TEST(DesktopCalendarSettingsSource, EnableTurnsTheCalendarsOnWhenTheStoreAnswers)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    SettingsStore settings(defaults);
    auto shared = std::make_shared<test::FakeDesktopCalendar::Shared>();
    shared->calendars = {{QStringLiteral("b"), QStringLiteral("Work"), QString(), std::nullopt},
                         {QStringLiteral("a"), QStringLiteral("Home"), QString(), std::nullopt},
                         {QStringLiteral("p"), QStringLiteral("Personal"), QString(), std::nullopt, true}};
    // The fake refuses to open, so the first attempt ends as unavailable and the section starts
    // with the setup row.
    shared->opens = false;
    platform::DesktopCalendarStore store([shared] { return std::make_unique<test::FakeDesktopCalendar>(shared); });
    calendar::DesktopCalendarService service(store, settings, defaults, [] { return Date::now(); });
    service.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.state() == platform::DesktopCalendarStore::State::unavailable; }, 5000));
    // Stored as collapsed, so that the expansion checked after Enable has to come from the request
    // and not from a remembered state.
    defaults.set(QStringLiteral("calendarSettings.macExpanded"), false);

    DesktopCalendarSettingsSource section(&service, defaults);
    section.show();
    QApplication::setActiveWindow(&section);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&section));
    EXPECT_EQ(section.view().form, View::Form::setupRow);
    // Changed before the request, so that the attempt it starts finds a store that opens.
    shared->opens = true;
    section.requestEnable();
    // Read without running the event loop in between: the pending label has to be set before
    // requestEnable() returns.
    EXPECT_EQ(section.view().enableLabel, QStringLiteral("Enabling\u2026"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.view().form == View::Form::card && section.expanded(); }, 5000));
    // The request over, the keyboard is on the switch that turned the calendars on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Widgets handed to deleteLater can still be found by name until their deletion is delivered.
    // Flushing those events first keeps this lookup from returning a switch that has been
    // replaced.
    auto *toggle = section.findChild<QWidget *>(QStringLiteral("calendarSettings.desktop.toggle"));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->hasFocus());
    EXPECT_TRUE(settings.macCalendarsEnabled());
    EXPECT_EQ(section.view().subtitle, QStringLiteral("All calendars on this computer"));
    // The fake lists Work, Home and Personal in that order, so Home in front shows that the
    // section sorts them.
    ASSERT_EQ(section.calendars().size(), 3u);
    EXPECT_EQ(section.calendars()[0].title, QStringLiteral("Home")); // by title

    // Counting starts after enabling, so the announcements that came with it are left out. The
    // count goes to 1 with the mode and to 2 with the tick.
    int announced = 0;
    // The observer holds a local variable by reference while the notification centre is shared by
    // the process, so the token is removed before the test ends.
    const auto token = NotificationCenter::defaultCenter().addObserver(calendar::calendarsChangedNotification,
                                                                       [&](const Notification &) { ++announced; });
    // "Selected calendars" starts with the person's own calendar ticked, not the first by title.
    section.chooseMode(true);
    EXPECT_EQ(settings.watchedCalendarIDs(), QStringList{QStringLiteral("p")});
    EXPECT_EQ(announced, 1);
    // p is the only watched id, so clearing it empties the list, which means all calendars again.
    section.tick(QStringLiteral("p"), false);
    EXPECT_TRUE(settings.watchedCalendarIDs().isEmpty());
    EXPECT_EQ(announced, 2);
    NotificationCenter::defaultCenter().removeObserver(token);

    // The store still answers at this point, so the content turns to off because of the setting
    // alone.
    section.setEnabled(false);
    EXPECT_FALSE(settings.macCalendarsEnabled());
    EXPECT_EQ(section.view().content, View::Content::off);
}

// Enable pressed while the store cannot be opened: the request fails and the section says so on
// its card, with the switch still on and a way to try again, instead of offering Enable as before.
TEST(DesktopCalendarSettingsSource, AFailedEnableShowsThatAccessIsOff)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    SettingsStore settings(defaults);
    auto shared = std::make_shared<test::FakeDesktopCalendar::Shared>();
    shared->calendars = {{QStringLiteral("a"), QStringLiteral("Home"), QString(), std::nullopt}};
    shared->opens = false;
    platform::DesktopCalendarStore store([shared] { return std::make_unique<test::FakeDesktopCalendar>(shared); });
    calendar::DesktopCalendarService service(store, settings, defaults, [] { return Date::now(); });
    service.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.state() == platform::DesktopCalendarStore::State::unavailable; }, 5000));

    DesktopCalendarSettingsSource section(&service, defaults);
    section.show();
    EXPECT_EQ(section.view().form, View::Form::setupRow) << "a first start that found no store is no refusal";
    section.requestEnable();
    // The label and the service's pending flag are both awaited, and the events processed after
    // that deliver what the answer has queued, so the view is read in its final state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.view().enableLabel != QStringLiteral("Enabling\u2026") && !service.accessPending(); }, 5000));
    QCoreApplication::processEvents();
    // The store was just as unavailable when the setup row was shown. The difference is that a
    // request has now been made and has failed, so the store's state alone does not decide the
    // form.
    EXPECT_EQ(section.view().form, View::Form::card);
    EXPECT_EQ(section.view().subtitle, QStringLiteral("Calendar access is off"));
    EXPECT_EQ(section.view().stateText, QStringLiteral("On"));
    EXPECT_EQ(section.view().content, View::Content::accessOff);
    EXPECT_TRUE(section.expanded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looked up after the deferred deletions are delivered, so a button from an earlier drawing
    // cannot be returned.
    auto *again = section.findChild<SettingsButton *>(QStringLiteral("calendarSettings.desktop.notice"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(), QStringLiteral("Try Again"));
    // Once the store answers, trying again switches the calendars on.
    shared->opens = true;
    again->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.view().subtitle == QStringLiteral("All calendars on this computer"); }, 5000));
    // The refusal does not stick: a successful retry has to clear it as well as bring the
    // calendars back.
    EXPECT_FALSE(service.accessRefused());
}

// The section's states for a person to look at: the setup row, the chosen calendars, switched off.
TEST(DesktopCalendarSettingsSource, Gallery)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    SettingsStore settings(defaults);
    auto shared = std::make_shared<test::FakeDesktopCalendar::Shared>();
    for (int i = 1; i <= 5; ++i)
        shared->calendars.push_back({QStringLiteral("c%1").arg(i), QStringLiteral("Calendar %1").arg(i), QStringLiteral("Personal"),
                                     QStringLiteral("#3366ff")});
    // Closed at first so that the setup row can be drawn; the fake is opened further down for the
    // other two pictures.
    shared->opens = false;
    platform::DesktopCalendarStore store([shared] { return std::make_unique<test::FakeDesktopCalendar>(shared); });
    calendar::DesktopCalendarService service(store, settings, defaults, [] { return Date::now(); });
    service.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.state() == platform::DesktopCalendarStore::State::unavailable; }, 5000));
    // QStringLiteral needs a literal, so the macro has to expand to a quoted string.
    const QString dir = QStringLiteral(OSTREL_GALLERY_DIR) + QStringLiteral("/settings");
    QDir().mkpath(dir);
    // Makes a new section for each picture, sized to the height it asks for, so it is drawn from
    // the settings and store as they are at that moment. The short wait lets it lay out and paint
    // before it is grabbed. save() returns false when the file cannot be written, which fails the
    // test.
    auto shoot = [&](const QString &name) {
        DesktopCalendarSettingsSource section(&service, defaults);
        section.resize(560, section.sizeHint().height());
        section.show();
        QTest::qWait(20);
        EXPECT_TRUE(section.grab().save(dir + QStringLiteral("/desktop-calendars-") + name + QStringLiteral(".png")));
    };
    shoot(QStringLiteral("setup"));
    shared->opens = true;
    // The earlier attempt has already ended as unavailable, so the store is told to try again now
    // that the fake opens.
    store.reopen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.authorized(); }, 5000));
    settings.setWatchedCalendarIDs({QStringLiteral("c2"), QStringLiteral("c4")});
    shoot(QStringLiteral("selected"));
    // The ids c2 and c4 are not cleared first, so the last picture is of a section switched off
    // with a selection still made.
    settings.setMacCalendarsEnabled(false);
    shoot(QStringLiteral("off"));
}

// In the first-run step the section shows nothing until the calendars are read after it shows,
// starts collapsed every time and keeps its expansion out of the stored settings.
TEST(DesktopCalendarSettingsSource, OnboardingReadsTheCalendarsAfterShowingAndStartsCollapsed)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    SettingsStore settings(defaults);
    auto shared = std::make_shared<test::FakeDesktopCalendar::Shared>();
    shared->calendars = {{QStringLiteral("a"), QStringLiteral("Home"), QString(), std::nullopt}};
    platform::DesktopCalendarStore store([shared] { return std::make_unique<test::FakeDesktopCalendar>(shared); });
    calendar::DesktopCalendarService service(store, settings, defaults, [] { return Date::now(); });
    service.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.authorized(); }, 5000));

    // The service already has access here, so the empty list checked below comes from the
    // first-run behaviour and not from a store that has yet to answer.
    DesktopCalendarSettingsSource section(&service, defaults, true);
    EXPECT_FALSE(qobject_cast<CalendarSettingsSource *>(section.shown()));
    EXPECT_TRUE(section.calendars().empty());
    section.show();
    // The type of the shown widget marks the moment: the cast fails before the calendars are read
    // and succeeds once the real section has taken its place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<CalendarSettingsSource *>(section.shown()) != nullptr; }, 2000));
    ASSERT_EQ(section.calendars().size(), 1u);
    EXPECT_FALSE(section.expanded());
    section.setExpanded(true);
    EXPECT_TRUE(section.expanded());
    // Checks that the key is absent, not that it is false: a stored false would also mean that the
    // first-run step had written to the settings.
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("calendarSettings.macExpanded")).has_value());
    // A second section over the same defaults starts collapsed although the first one was just
    // expanded.
    EXPECT_TRUE(DesktopCalendarSettingsSource(&service, defaults, true).expanded() == false);
}

// The section's captions (the state beside the switch, a notice's message) are in the muted
// foreground; a notice's action links out with the arrow symbol after its title, not a text glyph.
TEST(DesktopCalendarSettingsSource, CaptionsAreMutedAndTheNoticeLinksOutWithItsSymbol)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    SettingsStore settings(defaults);
    auto shared = std::make_shared<test::FakeDesktopCalendar::Shared>();
    // The shared block is left without calendars, so the section has access but nothing to list,
    // and that is when it shows the notice.
    platform::DesktopCalendarStore store([shared] { return std::make_unique<test::FakeDesktopCalendar>(shared); });
    calendar::DesktopCalendarService service(store, settings, defaults, [] { return Date::now(); });
    service.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.authorized(); }, 5000));

    DesktopCalendarSettingsSource section(&service, defaults, false);
    section.show();
    section.setExpanded(true);
    SettingsButton *open = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (open = section.findChild<SettingsButton *>(QStringLiteral("calendarSettings.desktop.notice"))); }, 2000));
    // The exact title is compared, so an arrow typed into the text would fail here; the arrow has
    // to come from the trailing symbol.
    EXPECT_EQ(open->text(), QStringLiteral("Open Calendar"));
    EXPECT_EQ(open->trailingSymbol(), QStringLiteral("arrow.up.right"));
    // Takes the first label with exactly this text and compares its ink with the muted colour for
    // that label's own appearance. It returns false when no label matches, so a missing or
    // reworded caption fails too.
    const auto muted = [&](const QString &text) {
        for (QLabel *label : section.findChildren<QLabel *>())
            if (label->text() == text)
                return label->palette().color(QPalette::WindowText) == SystemAppearance::metadataLabel(Environment::appearance(label));
        return false;
    };
    EXPECT_TRUE(muted(QStringLiteral("On"))) << "the state beside the switch";
    EXPECT_TRUE(muted(QStringLiteral("Add an account or calendar in your calendar program, then return here."))) << "the notice's message";
}

// Each calendar row names its calendar and the account it belongs to beside its colour dot.
TEST(DesktopCalendarSettingsSource, CalendarRowsShowTheirAccount)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    SettingsStore settings(defaults);
    auto shared = std::make_shared<test::FakeDesktopCalendar::Shared>();
    // One calendar has an account and a colour and the other has neither, so the rows cover both
    // cases.
    shared->calendars = {{QStringLiteral("a"), QStringLiteral("Work"), QStringLiteral("dana@example.org"), QStringLiteral("#3366cc")},
                         {QStringLiteral("b"), QStringLiteral("Home"), QString(), std::nullopt}};
    platform::DesktopCalendarStore store([shared] { return std::make_unique<test::FakeDesktopCalendar>(shared); });
    calendar::DesktopCalendarService service(store, settings, defaults, [] { return Date::now(); });
    service.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.authorized(); }, 5000));
    settings.setWatchedCalendarIDs({QStringLiteral("a")});

    DesktopCalendarSettingsSource section(&service, defaults, false);
    section.show();
    section.setExpanded(true);
    // The marker text tells a label that does not exist from one that is empty. The row of b must
    // have an account label, with no text in it.
    const auto label = [&](const QString &name) {
        auto *found = section.findChild<QLabel *>(name);
        return found ? found->text() : QStringLiteral("<none>");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return label(QStringLiteral("calendarSettings.desktop.title.a")) != QStringLiteral("<none>"); }, 2000));
    EXPECT_EQ(label(QStringLiteral("calendarSettings.desktop.title.a")), QStringLiteral("Work"));
    EXPECT_EQ(label(QStringLiteral("calendarSettings.desktop.account.a")), QStringLiteral("dana@example.org"));
    EXPECT_EQ(label(QStringLiteral("calendarSettings.desktop.account.b")), QString());
    auto *box = section.findChild<QCheckBox *>(QStringLiteral("calendarSettings.desktop.calendar.a"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    // The parent of the check box is the row itself, so this counts the dots of one row and not
    // those of the whole section.
    EXPECT_EQ(box->parentWidget()->findChildren<CalendarColorDot *>().size(), 1);
    // A screen reader meets the row as its check box, named by the calendar, then the account:
    // the title beside the box is not said again, and the colour dot is not in the tree.
    {
        // Collects each child as role and name, for example the check box role followed by
        // ":Work". Comparing the whole list also checks the order and that nothing else is read
        // out.
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(box->parentWidget());
        ASSERT_TRUE(row);
        QStringList heard;
        for (int i = 0; i < row->childCount(); ++i)
            if (QAccessibleInterface *child = row->child(i))
                heard << QString::number(int(child->role())) + QLatin1Char(':') + child->text(QAccessible::Name);
        EXPECT_EQ(heard, QStringList({QString::number(int(QAccessible::CheckBox)) + QStringLiteral(":Work"),
                                      QString::number(int(QAccessible::StaticText)) + QStringLiteral(":dana@example.org")}));
    }

    // Clearing the last ticked box leaves "All calendars", and the keyboard focus goes to it.
    QApplication::setActiveWindow(&section);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&section));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The box is looked up again once pending deletions are delivered, so the click goes to the
    // one now on screen even if the section was redrawn in between.
    box = section.findChild<QCheckBox *>(QStringLiteral("calendarSettings.desktop.calendar.a"));
    ASSERT_TRUE(box && box->isChecked());
    // a is the only watched id, so this one click empties the list and the rows give way to the
    // all calendars mode.
    box->click();
    EXPECT_TRUE(settings.watchedCalendarIDs().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the drawings it replaced
    auto *all = section.findChild<QRadioButton *>(QStringLiteral("calendarSettings.desktop.all"));
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->isChecked());
    EXPECT_TRUE(all->hasFocus());
}

// A calendar's name is data: a check box would take its "&" as a mnemonic mark and swallow it.
TEST(DesktopCalendarSettingsSource, CalendarNamesReadAsWritten)
{
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    SettingsStore settings(defaults);
    auto shared = std::make_shared<test::FakeDesktopCalendar::Shared>();
    // The second name covers the doubled mark: Qt shows "&&" in a button's text as a single "&",
    // so a name passed on as it is would read "R&D".
    shared->calendars = {{QStringLiteral("a"), QStringLiteral("Birthdays & Anniversaries"), QString(), std::nullopt},
                         {QStringLiteral("b"), QStringLiteral("R&&D"), QString(), std::nullopt}};
    platform::DesktopCalendarStore store([shared] { return std::make_unique<test::FakeDesktopCalendar>(shared); });
    calendar::DesktopCalendarService service(store, settings, defaults, [] { return Date::now(); });
    service.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.authorized(); }, 5000));
    // Check boxes are drawn only in selected mode, so one id has to be watched for them to exist.
    settings.setWatchedCalendarIDs({QStringLiteral("a")});

    DesktopCalendarSettingsSource section(&service, defaults, true);
    section.show();
    // In the first-run step the calendars are read after the section is shown, so both must have
    // arrived before it is expanded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.calendars().size() == 2u; }, 2000));
    section.setExpanded(true);
    // Reads the name a screen reader gets and not the box's own text, as that is where a swallowed
    // "&" would show. The marker for a missing box also lets the wait below poll until the rows
    // are drawn.
    const auto shown = [&](const char *id) {
        auto *box = section.findChild<QCheckBox *>(QStringLiteral("calendarSettings.desktop.calendar.") + QLatin1String(id));
        QAccessibleInterface *face = box ? QAccessible::queryAccessibleInterface(box) : nullptr;
        return face ? face->text(QAccessible::Name) : QStringLiteral("<no check box>");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("a") != QStringLiteral("<no check box>"); }, 2000));
    EXPECT_EQ(shown("a"), QStringLiteral("Birthdays & Anniversaries"));
    EXPECT_EQ(shown("b"), QStringLiteral("R&&D"));
}
