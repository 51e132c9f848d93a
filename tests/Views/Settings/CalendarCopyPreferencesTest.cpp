#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Settings/CalendarCopyPreferences.h"
#include "Ostrel/Settings/CalendarCopyPreferencesCard.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Settings/NotesSettingsForm.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace ostrel::settings {
namespace {

using calendar::MacCalendarOption;

// Builds a source that passes the filter of connectedCopies, so a test can spoil one property at a
// time. Passing std::nullopt as the email leaves the source with no connection at all, not with a
// connection that has an empty address.
CalendarSourceOut copy(std::int64_t id, QString name, std::optional<QString> email = QStringLiteral("ada@example.com"))
{
    CalendarSourceOut s;
    s.id = id;
    s.name = std::move(name);
    s.kind = CalendarKind::google;
    s.enabled = true;
    s.writable = false;
    s.availability = CalendarAvailability::available;
    if (email) {
        CalendarConnectionRef c;
        c.email = *email;
        c.status = ConnectionState::active;
        s.connection = c;
    }
    return s;
}

// The order of the members matters: defaults is built from a path inside temp, and choices from
// defaults. Moving one of them up would use a member before it is constructed.
struct CalendarCopies : ::testing::Test {
    test::TempFolder temp;
    UserDefaults defaults{temp.file(QStringLiteral("defaults.json"))};
    calendar::CalendarSourceChoice choices{defaults};
    // The account that stored choices belong to. With nullopt there is no account, and the form is
    // not offered.
    std::optional<QString> scope = QStringLiteral("account-a");
    bool authorized = true;
    // An empty optional and an empty list are different values here, and the card test expects no
    // form for either of them.
    std::optional<std::vector<MacCalendarOption>> calendars =
        std::vector<MacCalendarOption>{{QStringLiteral("work-cal"), QStringLiteral("Work"), QStringLiteral("Personal account"), QColor(Qt::red)},
                                       {QStringLiteral("home-cal"), QStringLiteral("Home"), QString(), std::nullopt}};

    // The lambdas capture this and read the fields when called, so an assignment made after this
    // call is seen the next time one of them runs. The result also points at choices and so must
    // not outlive the fixture.
    CalendarCopyPreferences::Environment environment()
    {
        CalendarCopyPreferences::Environment e;
        e.desktop.authorized = [this] { return authorized; };
        e.desktop.readCalendars = [this] { return calendars; };
        e.choices = &choices;
        e.scope = [this] { return scope; };
        return e;
    }
    // Builds new preferences on each call, so the result follows the fixture's fields as they
    // stand at that moment. An empty result means there is no card to show.
    std::optional<CalendarCopyPreferencesForm> form(std::vector<CalendarSourceOut> sources, bool loading = false, bool failed = false)
    {
        return CalendarCopyPreferences(environment(), std::move(sources), loading, failed).form();
    }
};

TEST(CalendarCopyPreferencesRules, OnlyReadOnlyAvailableGoogleCopiesWithAnActiveOrNoConnectionAreOffered)
{
    struct Case {
        const char *what;
        std::function<void(CalendarSourceOut &)> change;
        bool offered;
    };
    // Each case after the first changes one property of a source that is otherwise offered, so a
    // failure points to a single rule. The consent case may dereference the connection because
    // copy() fills it in by default.
    const std::vector<Case> cases = {
        {"as made", [](CalendarSourceOut &) {}, true},
        {"no connection", [](CalendarSourceOut &s) { s.connection.reset(); }, true},
        {"writable", [](CalendarSourceOut &s) { s.writable = true; }, false},
        {"disabled", [](CalendarSourceOut &s) { s.enabled = false; }, false},
        {"no availability", [](CalendarSourceOut &s) { s.availability.reset(); }, false},
        {"unavailable", [](CalendarSourceOut &s) { s.availability = CalendarAvailability::unavailable; }, false},
        {"connection needs consent", [](CalendarSourceOut &s) { s.connection->status = ConnectionState::needsReconsent; }, false},
        {"a link", [](CalendarSourceOut &s) { s.kind = CalendarKind::ics; }, false},
        {"a Microsoft calendar", [](CalendarSourceOut &s) { s.kind = CalendarKind::msgraph; }, false},
    };
    for (const Case &c : cases) {
        // The expectation below prints only sizes; the trace adds which case was running.
        SCOPED_TRACE(c.what);
        CalendarSourceOut source = copy(7, QStringLiteral("Team"));
        c.change(source);
        EXPECT_EQ(CalendarCopyPreferences::connectedCopies({source}).size(), c.offered ? 1u : 0u);
    }
}

TEST(CalendarCopyPreferencesRules, CopiesAreOrderedByNameWithNumbersByValueAndEqualNamesKeepTheirOrder)
{
    // Comparing digit by digit would put 10 ahead of 2. By value and without regard to case the
    // order is Alpha (3), team 2 (2), then the two entries named Team 10 in the order given (1,
    // 4), which a sort that is not stable could swap.
    const auto copies = CalendarCopyPreferences::connectedCopies(
        {copy(1, QStringLiteral("Team 10")), copy(2, QStringLiteral("team 2")), copy(3, QStringLiteral("Alpha")), copy(4, QStringLiteral("Team 10"))});
    std::vector<std::int64_t> ids;
    for (const auto &c : copies)
        ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 1, 4}));
}

TEST(CalendarCopyPreferencesRules, AMenuItemNamesTheCopyAndItsAccountLeavingOutWhatIsEmpty)
{
    // The separator stands only between two parts that are both present: no connection leaves the
    // bare name, and an empty name leaves the bare address.
    EXPECT_EQ(CalendarCopyPreferencesForm::sourceLabel(copy(1, QStringLiteral("Team"))), QStringLiteral("Team \u00B7 ada@example.com"));
    EXPECT_EQ(CalendarCopyPreferencesForm::sourceLabel(copy(1, QStringLiteral("Team"), std::nullopt)), QStringLiteral("Team"));
    EXPECT_EQ(CalendarCopyPreferencesForm::sourceLabel(copy(1, QString())), QStringLiteral("ada@example.com"));
    // The calendar's title comes first, so a screen reader can tell the otherwise identical menus
    // apart.
    EXPECT_EQ(CalendarCopyPreferencesForm::menuAccessibleName({QStringLiteral("x"), QStringLiteral("Work"), {}, {}}),
              QStringLiteral("Work, Use connected calendar"));
}

TEST_F(CalendarCopies, TheCardNeedsSomethingToChooseDesktopAccessCalendarsAndAnAccount)
{
    EXPECT_FALSE(form({})) << "nothing offered and nothing stored";
    // A source without a connection is enough to bring up the form, and both desktop calendars are
    // listed, the one with an empty account included.
    const auto offered = form({copy(1, QStringLiteral("Team"), std::nullopt)});
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->calendars.size(), 2u);
    EXPECT_EQ(offered->calendars.back().account, QString());
    // From here one condition at a time is taken away and put back before the next, so each
    // missing form has a single cause.
    authorized = false;
    EXPECT_FALSE(form({copy(1, QStringLiteral("Team"))}));
    authorized = true;
    calendars = std::vector<MacCalendarOption>{};
    EXPECT_FALSE(form({copy(1, QStringLiteral("Team"))}));
    calendars.reset();
    EXPECT_FALSE(form({copy(1, QStringLiteral("Team"))}));
    calendars = std::vector<MacCalendarOption>{{QStringLiteral("work-cal"), QStringLiteral("Work"), {}, QColor(Qt::red)}};
    scope.reset();
    EXPECT_FALSE(form({copy(1, QStringLiteral("Team"))}));
    scope = QStringLiteral("account-a");
    const auto shown = form({copy(1, QStringLiteral("Team"))}, true, true);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->calendars.front().color) << "colours are never carried";
    EXPECT_EQ(shown->status(), CalendarCopyPreferencesForm::Status::loading) << "loading wins over failed";
}

TEST_F(CalendarCopies, AStoredChoiceWhoseCopyIsGoneKeepsTheCardUntilItIsSwitchedBack)
{
    // No source is passed below, so the stored id 42 alone has to keep the form alive.
    choices.setChoices(42, QStringLiteral("work-cal"), scope);
    auto shown = form({});
    ASSERT_TRUE(shown);
    // Id 0 stands for the desktop calendar. The vanished copy keeps its own id 42 as an item, so
    // the menu can still show what is stored; home-cal has nothing stored and gets the desktop
    // item alone.
    EXPECT_EQ(shown->menuItems(QStringLiteral("work-cal")),
              (std::vector<CalendarCopyMenuItem>{{QStringLiteral("Use desktop calendar"), 0}, {QStringLiteral("Connected calendar unavailable"), 42}}));
    EXPECT_EQ(shown->menuItems(QStringLiteral("home-cal")).size(), 1u);
    const CalendarCopyPreferences preferences(environment(), {}, false, false);
    EXPECT_EQ(preferences.selection(QStringLiteral("work-cal")).get(), 42);
    // Writing 0 removes the entry instead of storing a zero. With neither sources nor stored
    // choices left, the form then goes away.
    preferences.selection(QStringLiteral("work-cal")).set(0);
    EXPECT_TRUE(choices.choices(scope).empty());
    EXPECT_FALSE(form({}));
}

TEST_F(CalendarCopies, AChoiceIsStoredForTheAccountItWasOfferedToAndDroppedAfterAnAccountChange)
{
    const CalendarCopyPreferences preferences(environment(), {copy(5, QStringLiteral("Team"))}, false, false);
    const auto work = preferences.selection(QStringLiteral("work-cal"));
    EXPECT_EQ(work.get(), 0);
    work.set(5);
    EXPECT_EQ(choices.choices(QStringLiteral("account-a")), (calendar::CalendarSourceChoice::Choices{{QStringLiteral("work-cal"), 5}}));

    // Both selections were made under account-a. One is written after the switch to account-b, the
    // other with no account, and neither write may land: account-a keeps work-cal at 5 and
    // account-b stays empty. Looking up the account only at the time of writing would store
    // home-cal under account-b.
    const auto home = preferences.selection(QStringLiteral("home-cal"));
    scope = QStringLiteral("account-b");
    home.set(5);
    scope.reset();
    work.set(0);
    EXPECT_EQ(choices.choices(QStringLiteral("account-a")), (calendar::CalendarSourceChoice::Choices{{QStringLiteral("work-cal"), 5}}));
    EXPECT_TRUE(choices.choices(QStringLiteral("account-b")).empty());
}

TEST_F(CalendarCopies, TheCardShowsItsMenusStatusAndRetryAndRedrawsWhenAChoiceChanges)
{
    int retries = 0;
    QWidget page;
    // The page is the card's parent and deletes it. The retry callback holds retries by reference,
    // so that counter is declared before the page and outlives it.
    auto &card = *new CalendarCopyPreferencesCard(environment(), [&] { ++retries; }, &page);
    page.resize(520, 400);
    // A child widget counts as visible only while its ancestors are shown, so the page is shown
    // before the first visibility check.
    page.show();
    EXPECT_FALSE(card.isVisible()) << "no sources yet";
    // Failed but not loading: the failure view shows and the loading label does not. The later
    // call sets both flags, and then loading wins.
    card.setSources({copy(5, QStringLiteral("Team"))}, false, true);
    ASSERT_TRUE(card.isVisible());
    EXPECT_FALSE(card.disclosure()->expanded());
    card.disclosure()->setExpanded(true);
    EXPECT_TRUE(card.failure()->isVisible());
    EXPECT_FALSE(card.statusLabel()->isVisible());
    auto *retry = card.failure()->findChild<QAbstractButton *>(QStringLiteral("ostrel.settings.calendar-copies.retry"));
    ASSERT_TRUE(retry);
    retry->click();
    EXPECT_EQ(retries, 1);

    card.setSources({copy(5, QStringLiteral("Team"))}, true, true);
    EXPECT_TRUE(card.statusLabel()->isVisible());
    EXPECT_FALSE(card.failure()->isVisible());
    EXPECT_TRUE(card.disclosure()->expanded()) << "a redraw keeps the card open";

    QComboBox *work = card.menu(QStringLiteral("work-cal"));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->accessibleName(), QStringLiteral("Work, Use connected calendar"));
    ASSERT_EQ(work->count(), 2);
    EXPECT_EQ(work->currentText(), QStringLiteral("Use desktop calendar"));
    EXPECT_EQ(work->itemText(1), QStringLiteral("Team \u00B7 ada@example.com"));
    // Qt emits activated when a person picks an item, not when code sets the index, so the signal
    // is emitted by hand to stand for picking the second item.
    Q_EMIT work->activated(1);
    EXPECT_EQ(choices.choices(scope), (calendar::CalendarSourceChoice::Choices{{QStringLiteral("work-cal"), 5}}));
    // The choice redraws the card, so the menu is looked up again; the earlier pointer may belong
    // to a replaced combo box.
    QComboBox *redrawn = card.menu(QStringLiteral("work-cal"));
    ASSERT_TRUE(redrawn);
    EXPECT_EQ(redrawn->currentData().toLongLong(), 5);

    // Another page changing the stored choices redraws this one.
    choices.setChoices(std::nullopt, QStringLiteral("work-cal"), scope);
    EXPECT_EQ(card.menu(QStringLiteral("work-cal"))->currentData().toLongLong(), 0);
}

// The explanations of the notes export and of the calendar copies take the contrast foreground of
// secondary text, not body text, in the appearance shown and after a switch while open.
TEST_F(CalendarCopies, TheExplanationsAreMutedInEveryAppearance)
{
    // The palette and the appearance override belong to the whole process. The old palette is kept
    // here and put back at the end, where the override is cleared too.
    const QPalette before = QApplication::palette();
    Appearance dark;
    dark.dark = true;
    Appearance highContrastDark = dark;
    highContrastDark.highContrast = true;
    AppearanceMonitor::shared().setOverride(Appearance{});
    QApplication::setPalette(DesignSystem::palette(Appearance{}));
    QWidget page;
    auto &card = *new CalendarCopyPreferencesCard(environment(), [] {}, &page);
    // Loading is on so that the loading caption is there to be found beside the explanation.
    card.setSources({copy(5, QStringLiteral("Team"))}, true, false);
    NotesSettingsForm notes({}, &page);
    page.show();
    std::vector<QLabel *> labels;
    for (const char *name : {"ostrel.settings.calendar-copies.explanation", "ostrel.settings.calendar-copies.loading",
                             "ostrel.settings.notes-export-intro", "ostrel.settings.notes-export-locked"}) {
        auto *label = page.findChild<QLabel *>(QLatin1String(name));
        ASSERT_TRUE(label) << name;
        labels.push_back(label);
    }
    // The label pointers collected above are used for each appearance, which shows that open
    // widgets recolour themselves. Events are processed first so that queued updates arrive before
    // the colours are read.
    for (const Appearance &shown : {Appearance{}, dark, highContrastDark}) {
        AppearanceMonitor::shared().setOverride(shown);
        QApplication::setPalette(DesignSystem::palette(shown));
        QCoreApplication::processEvents();
        for (QLabel *label : labels) {
            const QColor ink = label->palette().color(QPalette::WindowText);
            // The first check ties the ink to the muted colour. The second guards against that
            // colour being no different from body text, in which case the first alone would prove
            // little.
            EXPECT_EQ(ink, ContrastForeground::color(label, false)) << label->objectName().toStdString() << " dark " << shown.dark;
            EXPECT_NE(ink, SystemColors::color(SystemColor::label, shown));
        }
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    QApplication::setPalette(before);
}

// Under a page with its own contrast model the captions are raised by its amount, in weight and
// colour, and follow it when it changes; the export's introduction keeps the body font.
TEST_F(CalendarCopies, TheCaptionsFollowTheContrastAmount)
{
    QWidget page;
    AppContrast contrast(0);
    // Attached to the page before the card and the form are built as its children, so both find it
    // from the start.
    Environment::setContrastSource(&page, &contrast);
    auto &card = *new CalendarCopyPreferencesCard(environment(), [] {}, &page);
    card.setSources({copy(5, QStringLiteral("Team"))}, true, false);
    NotesSettingsForm notes({}, &page);
    // At amount 0 the captions must have the ordinary caption font, which is the baseline for the
    // change below.
    const QFont plainCaption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    std::vector<QLabel *> captions;
    for (const char *name : {"ostrel.settings.calendar-copies.explanation", "ostrel.settings.calendar-copies.loading",
                             "ostrel.settings.notes-export-locked"}) {
        auto *label = page.findChild<QLabel *>(QLatin1String(name));
        ASSERT_TRUE(label) << name;
        EXPECT_EQ(label->font(), plainCaption) << name;
        captions.push_back(label);
    }
    auto *intro = page.findChild<QLabel *>(QStringLiteral("ostrel.settings.notes-export-intro"));
    ASSERT_TRUE(intro);
    const QFont introFont = intro->font();
    std::vector<QColor> inks;
    for (QLabel *label : captions)
        inks.push_back(label->palette().color(QPalette::WindowText));
    contrast.setAmount(1);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        QLabel *label = captions[i];
        // QFont::Normal is 400 in Qt 6, so amount 1 makes the captions 25 heavier.
        EXPECT_EQ(label->font().weight(), 425) << label->objectName().toStdString();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), ContrastForeground::color(label, false));
        EXPECT_NE(label->palette().color(QPalette::WindowText), inks[i]) << label->objectName().toStdString() << ": the amount moves the colour";
    }
    // Only the font of the introduction stays put; its colour still follows the contrast source.
    EXPECT_EQ(intro->font(), introFont);
    EXPECT_EQ(intro->palette().color(QPalette::WindowText), ContrastForeground::color(intro, false));
}

} // namespace
} // namespace ostrel::settings
