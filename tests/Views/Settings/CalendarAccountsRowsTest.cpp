// The small views of the calendar accounts page: the event-access sheet's texts and its one next
// step, the provider calendar row, the sync button and the onboarding Google rows.

#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemColors.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "Ostrel/Settings/CalendarEventAccessSheet.h"
#include "Ostrel/Settings/CalendarProviderRows.h"
#include "Ostrel/Settings/CalendarSetupRow.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/ConnectionOut.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::settings;

namespace accounts_rows_test {

using Action = CalendarEventAccessContent::Action;

// Builds a connection that can read calendars and nothing more; each flag then changes one thing
// by itself. With both false, the status stays at whatever a default ConnectionOut holds.
ConnectionOut account(const char *provider, bool manages, bool reconsent)
{
    ConnectionOut c;
    c.id = 7;
    c.provider = OAuthProvider(QString::fromLatin1(provider));
    c.email = QStringLiteral("me@example.com");
    c.capabilities = {Capability::calendarRead};
    if (manages)
        c.capabilities.push_back(Capability::calendarManageEvents);
    if (reconsent)
        c.status = ConnectionState::needsReconsent;
    return c;
}

// Gives three shapes of source: no access record at all, a record with a state alone, or a record
// with state and role. A role passed without a state is dropped, because it is only stored inside
// the record. The result always holds a value, so a case for "no calendar" has to pass
// std::nullopt itself.
std::optional<CalendarSourceOut> calendar(std::optional<const char *> state, std::optional<const char *> role = std::nullopt)
{
    CalendarSourceOut s;
    s.id = 70;
    s.name = QStringLiteral("Team");
    if (state) {
        CalendarEventAccessOut access;
        access.state = QString::fromLatin1(*state);
        if (role)
            access.calendarRole = QString::fromLatin1(*role);
        s.eventAccess = access;
    }
    return s;
}

// Runs one table through describe(), which turns a connection, an optional calendar and the
// permission to ask into texts and a single action. The rows pin down which input wins when
// several apply.
TEST(CalendarEventAccessSheet, TextsAndTheOneNextStep)
{
    const QString allows = QStringLiteral("This calendar allows event changes.");
    const QString checking = QStringLiteral("Calendar permissions need checking. Sync calendars, then review event access again.");
    const QString viewOnly = QStringLiteral("This calendar is view-only. Change its sharing permissions in Google Calendar to allow event changes.");
    struct Case {
        const char *name;
        ConnectionOut connection;
        std::optional<CalendarSourceOut> source;
        bool allowRequest;
        bool enabled;         // status "Event access is enabled"
        int explanation;      // 0 none, 1 turning off, 2 allow
        // Compared as an optional, so std::nullopt here demands that the sheet has no line, not
        // merely an empty one.
        std::optional<QString> line;
        Action action;
    };
    // The first row shows that a connection which already manages events is offered turnOff even
    // on a view-only calendar, with the view-only line still shown. The two writer rows differ
    // only in allowRequest: true gives the explanation and continueToGoogle, false takes both
    // away. An unknown role or state must end in Action::none, never in a request.
    const Case cases[] = {
        {"manages, view-only calendar", account("google", true, false), calendar("calendar_read_only"), true, true, 1, viewOnly, Action::turnOff},
        {"reconsent, ready calendar", account("google", false, true), calendar("ready"), true, false, 0, allows, Action::reconnect},
        {"no calendar", account("google", false, false), std::nullopt, true, false, 0, std::nullopt, Action::checkAccess},
        {"no access record", account("google", false, false), calendar(std::nullopt), true, false, 0, checking, Action::checkAccess},
        {"stale", account("google", false, false), calendar("permissions_stale"), true, false, 0, checking, Action::checkAccess},
        {"consent without role", account("google", false, false), calendar("consent_required"), true, false, 0, checking, Action::checkAccess},
        {"writer, may ask", account("google", false, false), calendar("consent_required", "writer"), true, false, 2, std::nullopt,
         Action::continueToGoogle},
        {"writer, may not ask", account("google", false, false), calendar("consent_required", "writer"), false, false, 0, std::nullopt,
         Action::none},
        {"reader", account("google", false, false), calendar("consent_required", "reader"), true, false, 0, viewOnly, Action::none},
        {"unknown role", account("google", false, false), calendar("consent_required", "boss"), true, false, 0, std::nullopt, Action::none},
        {"unknown state", account("google", false, false), calendar("brand_new"), true, false, 0, checking, Action::none},
        {"microsoft owner", account("msgraph", false, false), calendar("consent_required", "owner"), true, false, 0, std::nullopt, Action::none},
    };
    for (const Case &c : cases) {
        // The case name is streamed into every check below, since a failure inside the loop would
        // otherwise not tell which row it came from.
        const auto content = CalendarEventAccessContent::describe(c.connection, c.source, c.allowRequest);
        EXPECT_EQ(content.status, c.enabled ? QStringLiteral("Event access is enabled") : QStringLiteral("Event access is off")) << c.name;
        EXPECT_EQ(content.explanation.has_value(), c.explanation != 0) << c.name;
        if (c.explanation == 1) {
            EXPECT_TRUE(content.explanation->startsWith(QStringLiteral("Turning this off"))) << c.name;
        }
        if (c.explanation == 2) {
            EXPECT_TRUE(content.explanation->startsWith(QStringLiteral("Allow Ostrel"))) << c.name;
        }
        EXPECT_EQ(content.calendarLine, c.line) << c.name;
        EXPECT_EQ(content.action, c.action) << c.name;
        // The expected value comes from the provider, not from a column in the table: the link to
        // Google Calendar belongs to each google row, whatever its state, and is absent for
        // msgraph.
        EXPECT_EQ(content.opensGoogleCalendar, c.connection.provider.rawValue() == QLatin1String("google")) << c.name;
    }
    // Without a source there is no calendar name to show, so the field falls back to a general
    // phrase.
    EXPECT_EQ(CalendarEventAccessContent::describe(account("google", false, false), std::nullopt, true).calendar,
              QStringLiteral("Calendars this account can edit"));
}

// The sheet's buttons reach the form's steps, and the Google page opens without closing it.
TEST(CalendarEventAccessSheet, ButtonsCallTheirSteps)
{
    // All four callbacks append to one list, so the final comparison checks order and count as
    // well as which ones ran.
    std::vector<QString> calls;
    CalendarEventAccessSheet::Actions actions;
    actions.onContinue = [&] { calls.push_back(QStringLiteral("continue")); };
    actions.onRefresh = [&] { calls.push_back(QStringLiteral("refresh")); };
    actions.dismiss = [&] { calls.push_back(QStringLiteral("dismiss")); };
    // Only the host is recorded, which leaves the path and query of the page free to change.
    actions.openURL = [&](const QUrl &url) { calls.push_back(url.host()); };
    CalendarEventAccessSheet sheet(account("google", false, false), calendar("consent_required", "owner"), true, actions);
    // Had this click closed the sheet, a "dismiss" would stand between the host and "continue" in
    // the list.
    sheet.findChild<QAbstractButton *>(QStringLiteral("calendar.eventAccess.openGoogle"))->click();
    // An owner's calendar in consent_required that may be asked for resolves to continueToGoogle,
    // so this button must reach onContinue and not onRefresh.
    sheet.findChild<QAbstractButton *>(QStringLiteral("calendar.eventAccess.action"))->click();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("calendar.google.com"), QStringLiteral("continue"), QStringLiteral("dismiss")}));

    CalendarEventAccessSheet microsoft(account("msgraph", false, false), std::nullopt, true, actions);
    // findChild returns null when nothing has that name, so this proves the button is not built at
    // all, rather than built and hidden.
    EXPECT_FALSE(microsoft.findChild<QAbstractButton *>(QStringLiteral("calendar.eventAccess.openGoogle")));
    EXPECT_EQ(microsoft.findChild<QLabel *>(QStringLiteral("calendar.eventAccess.calendar"))->text(), QStringLiteral("Calendars this account can edit"));
}

// The row captions are the caption style in the sheet's label colour, as the values under them.
TEST(CalendarEventAccessSheet, CaptionsTakeTheLabelColour)
{
    CalendarEventAccessSheet sheet(account("google", false, false), calendar("consent_required", "owner"), true, {});
    // The colour of a value label serves as the reference, not a fixed colour, so the test holds
    // in whichever appearance it runs.
    const QColor value = sheet.findChild<QLabel *>(QStringLiteral("calendar.eventAccess.account"))->palette().color(QPalette::WindowText);
    for (const QString &caption : {QStringLiteral("Google account"), QStringLiteral("Calendar")}) {
        QLabel *label = nullptr;
        // The captions are looked up by their visible text. If several labels carry the same text,
        // the last one found is used.
        for (QLabel *candidate : sheet.findChildren<QLabel *>())
            if (candidate->text() == caption)
                label = candidate;
        // Must be an ASSERT: the next line dereferences the label, and a caption that was reworded
        // would leave it null.
        ASSERT_TRUE(label) << caption.toStdString();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), value) << caption.toStdString();
    }
}

TEST(CalendarProviderRows, RowsButtonsAndOnboardingRows)
{
    // The detail follows the switch unless a detail is given; a disabled row disables only its switch.
    CalendarProviderRow plain(QStringLiteral("Work"), std::nullopt, true, false, std::nullopt);
    EXPECT_EQ(plain.detailLabel()->text(), QStringLiteral("Sync on"));
    plain.setEnabledValue(false);
    EXPECT_EQ(plain.detailLabel()->text(), QStringLiteral("Sync off"));
    CalendarProviderRow detailed(QStringLiteral("Gone"), QColor(Qt::red), false, true, QStringLiteral("Unavailable"));
    // This moves the switch's value, not the widget's Qt enabled state, which the two isEnabled()
    // checks below read separately.
    detailed.setEnabledValue(true);
    EXPECT_EQ(detailed.detailLabel()->text(), QStringLiteral("Unavailable"));
    EXPECT_FALSE(detailed.toggle()->isEnabled());
    EXPECT_TRUE(detailed.isEnabled());

    // No colour: the muted label colour, more opaque in high contrast.
    EXPECT_NEAR(CalendarColorDot::fill(std::nullopt, Appearance::light()).alphaF(), 0.65, 0.01);
    // The arguments are dark and contrast, so this is the light appearance with increased
    // contrast. The tolerance absorbs the rounding of alpha: 0.65 stored in 8 bits is 166/255,
    // about 0.651.
    EXPECT_NEAR(CalendarColorDot::fill(std::nullopt, Appearance::named(false, true)).alphaF(), 0.85, 0.01);
    EXPECT_EQ(CalendarColorDot::fill(QColor(Qt::blue), Appearance::light()), QColor(Qt::blue));

    // Shared by both sync buttons below: it must stay 0 after the busy one is clicked and reach 1
    // with the idle one.
    int runs = 0;
    CalendarSyncAction busy(QStringLiteral("Sync now"), std::nullopt, true, false, [&] { ++runs; });
    busy.click();
    EXPECT_EQ(runs, 0);
    // Only the visible text changes while syncing. The accessible name keeps the title when no
    // separate one is given, and takes the given one in the idle case.
    EXPECT_EQ(busy.text(), QStringLiteral("Syncing\u2026"));
    EXPECT_EQ(busy.accessibleName(), QStringLiteral("Sync now"));
    CalendarSyncAction idle(QStringLiteral("Sync now"), QStringLiteral("Sync calendars for me@example.com"), false, false, [&] { ++runs; });
    idle.click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(idle.accessibleName(), QStringLiteral("Sync calendars for me@example.com"));

    // The name is trimmed before it is tested for emptiness, so one made only of spaces and
    // newlines falls back to "Google", while " Ann " just loses its padding.
    EXPECT_EQ(onboardingGoogleAccountTitle(QStringLiteral(" \n ")), QStringLiteral("Google"));
    EXPECT_EQ(onboardingGoogleAccountTitle(QStringLiteral(" Ann ")), QStringLiteral("Ann"));
    // The row is held in a unique_ptr because it has no parent here to delete it. The empty name
    // leads to the "Google" title checked below.
    std::unique_ptr<CalendarSetupRow> connecting(makeOnboardingGoogleCalendarAccount(QString(), QStringLiteral("a@b.c"), true, false, [] {}));
    auto *button = connecting->findChild<QPushButton *>(QStringLiteral("onboarding.calendar.connectGoogle"));
    EXPECT_EQ(button->text(), QStringLiteral("Connecting\u2026"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(connecting->compact());
    EXPECT_EQ(connecting->titleLabel()->text(), QStringLiteral("Google"));
    std::unique_ptr<CalendarSetupRow> add(makeOnboardingAddGoogleAccount(false, [] {}));
    EXPECT_EQ(add->findChild<QPushButton *>(QStringLiteral("onboarding.calendar.addGoogleAccount"))->accessibleName(),
              QStringLiteral("Add another Google account"));
    // A narrow control is widened to the settings action's 78 points.
    EXPECT_GE(add->control()->minimumWidth(), 78);
}

// A screen reader hears the row's name, its sync state and its switch; the colour dot beside the
// name is decoration and is not there for it, with a colour or without.
TEST(CalendarProviderRows, TheColourDotIsNotHeard)
{
    for (const std::optional<QColor> &color : {std::optional<QColor>(), std::optional<QColor>(QColor(Qt::red))}) {
        SCOPED_TRACE(color ? "colour" : "no colour");
        CalendarProviderRow row(QStringLiteral("Work"), color, true, false, std::nullopt);
        // The row has to be shown first: children of a widget that was never shown report
        // themselves invisible, and the loop below would skip them all.
        row.show();
        // Qt keeps the interface in its own cache and owns it, so it is not deleted here.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&row);
        ASSERT_TRUE(read);
        QStringList heard;
        for (int i = 0; i < read->childCount(); ++i) {
            QAccessibleInterface *child = read->child(i);
            if (!child || child->state().invisible)
                continue;
            // A child without a role would still be a stop in the accessibility tree, so leaving
            // the dot merely unnamed would not be enough.
            EXPECT_NE(child->role(), QAccessible::NoRole) << i;
            heard << child->text(QAccessible::Name);
        }
        // The order is part of the check: the name label, the sync state, then the switch, which
        // carries the row's name again so that it makes sense when reached alone.
        EXPECT_EQ(heard, QStringList({"Work", "Sync on", "Work"}));
        const auto dots = row.findChildren<CalendarColorDot *>();
        // Guards the front() call below, which needs a list that is not empty.
        ASSERT_EQ(dots.size(), 1);
        EXPECT_TRUE(dots.front()->isVisible()) << "shown on screen all the same";
    }
}

// The setup row's subtitle takes the contrast foreground, the secondary text colour that
// strengthens with increased contrast, as the provider row's sync state does (below). In light and
// dark, plain and increased contrast, and after a switch.
TEST(CalendarProviderRows, CaptionsTakeTheirForegrounds)
{
    // Built before any override and kept through all four appearances, so it has to recolour
    // itself on each switch. The row named add is built anew in each round and covers the colours
    // taken at construction.
    std::unique_ptr<CalendarSetupRow> kept(makeOnboardingAddGoogleAccount(false, [] {}));
    for (const bool dark : {false, true})
        for (const bool contrast : {false, true}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (contrast ? ", increased contrast" : ""));
            const Appearance appearance = Appearance::named(dark, contrast);
            // Has to come before the row and add are built, as they are meant to start out in this
            // appearance.
            AppearanceMonitor::shared().setOverride(appearance);
            const QColor muted = SystemAppearance::metadataLabel(appearance);
            CalendarProviderRow row(QStringLiteral("Work"), std::nullopt, true, false, std::nullopt);
            const QColor secondary = SystemAppearance::secondaryTextColor().resolve(appearance);
            std::unique_ptr<CalendarSetupRow> add(makeOnboardingAddGoogleAccount(false, [] {}));
            EXPECT_EQ(add->subtitleLabel()->palette().color(QPalette::WindowText), secondary);
            EXPECT_EQ(kept->subtitleLabel()->palette().color(QPalette::WindowText), secondary) << "follows the switch";
            EXPECT_EQ(row.detailLabel()->palette().color(QPalette::WindowText), secondary);
            // The secondary and metadata colours are only required to differ under increased
            // contrast; nothing is claimed about the plain appearances.
            if (contrast)
                EXPECT_NE(secondary, muted) << "the two roles differ here";
            EXPECT_NE(add->titleLabel()->palette().color(QPalette::WindowText), secondary) << "the title is not a caption";
        }
    // The monitor is shared by the whole process, so an override left in place would colour the
    // tests that run after this one.
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// Title over subtitle, 4 points apart, the pair centred in the row at its minimum height and
// the row grown by a subtitle that wraps, with the mark and the control centred beside it.
TEST(CalendarProviderRows, SetupRowStacksItsTextsCentred)
{
    for (const bool compact : {false, true})
        for (const bool longText : {false, true}) {
            SCOPED_TRACE(std::string(compact ? "compact" : "regular") + (longText ? ", wrapping" : ""));
            // Six repeats make 264 characters, far more than fits on one line at a width of 420,
            // so the subtitle must wrap.
            const QString subtitle = longText ? QStringLiteral("Connect calendars from a different account. ").repeated(6)
                                              : QStringLiteral("a@b.c");
            auto *button = new QPushButton(QStringLiteral("Go"));
            CalendarSetupRow row(QStringLiteral("Google"), subtitle, QStringLiteral("google"), true, compact, button);
            // heightForWidth() returns -1 for a widget whose height does not depend on its width;
            // the size hint is used then.
            row.resize(420, row.heightForWidth(420) > 0 ? row.heightForWidth(420) : row.sizeHint().height());
            row.show();
            // Lets pending layout work run, since the geometries read below are only final after
            // it.
            QApplication::processEvents();
            const CalendarSetupRow::Metrics m = CalendarSetupRow::metrics(compact);
            // Widget geometries are relative to the parent, while line()->rect() starts at 0,0.
            // The comparisons below therefore need the labels and the button to be direct children
            // of the line.
            const QRect title = row.titleLabel()->geometry();
            const QRect sub = row.subtitleLabel()->geometry();
            const QRect line = row.line()->rect();
            // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A title
            // with top 10 and height 16 has bottom 25; a subtitle at 30 then gives 30 - 25 - 1 =
            // 4.
            EXPECT_EQ(sub.top() - title.bottom() - 1, 4);
            // Top plus bottom is twice the centre, so comparing the sums avoids a division, and
            // the allowance of 2 means one pixel. Texts from 10 to 49 in a line from 0 to 59 give
            // 59 against 59.
            EXPECT_LE(std::abs((title.top() + sub.bottom()) - (line.top() + line.bottom())), 2) << "the texts are centred";
            EXPECT_LE(std::abs(button->geometry().center().y() - line.center().y()), 1);
            if (longText) {
                EXPECT_GT(row.line()->height(), m.minimumHeight);
                // At least two lines of text must fit in the label, which shows that it was given
                // the wrapped height and not cut to one line.
                EXPECT_GE(sub.height(), 2 * row.subtitleLabel()->fontMetrics().lineSpacing() - 1);
            } else {
                EXPECT_EQ(row.line()->height(), m.minimumHeight);
            }
        }
}

// The sync state beside a calendar's name is secondary text in the contrast foreground: under high
// contrast it is the label colour at 85 %, stronger than the metadata ink, and it follows a switch.
TEST(CalendarProviderRows, TheSyncStateTakesTheContrastForeground)
{
    // Declared first, so it is destroyed last, after the row below.
    test::AppearanceRestore restore;
    Appearance high = Appearance::light();
    high.highContrast = true;
    high.increasedContrast = true;
    // Built before either override is set, so both colours must reach it through a switch: first
    // to high contrast, then back to plain light.
    CalendarProviderRow row(QStringLiteral("Work"), std::nullopt, true, false, std::nullopt);
    for (const Appearance &shown : {high, Appearance::light()}) {
        SCOPED_TRACE(shown.highContrast ? "high contrast" : "light");
        AppearanceMonitor::shared().setOverride(shown);
        // Gives updates posted by the switch a chance to run before the palette is read.
        QCoreApplication::processEvents();
        const QColor ink = row.detailLabel()->palette().color(QPalette::WindowText);
        EXPECT_EQ(ink, ContrastForeground::color(row.detailLabel(), false));
        // rgb() leaves the alpha out, so this compares the base colour alone; the strength is
        // checked by the next line.
        EXPECT_EQ(ink.rgb(), SystemColors::color(SystemColor::label, shown).rgb());
        EXPECT_NEAR(ink.alphaF(), shown.highContrast ? 0.85 : 0.65, 0.01);
    }
}

// "Disconnect" and "Remove" are secondary text in the contrast foreground: a higher interface
// contrast draws their words stronger, on a widget already on screen.
TEST(CalendarProviderRows, TheTextActionStrengthensWithTheInterfaceContrast)
{
    test::AppearanceRestore restore;
    AppearanceMonitor::shared().setOverride(Appearance::light());
    // The contrast amount is shared by the process. The guard puts the old value back however the
    // test ends.
    const double before = AppContrast::shared().amount();
    const auto back = qScopeGuard([before] { AppContrast::shared().setAmount(before); });
    CalendarTextAction action(QStringLiteral("Disconnect"), [] {});
    // The action is never placed in a layout, so it needs a size of its own; the image it is drawn
    // into takes the same size.
    action.resize(action.sizeHint());
    // The darkest ink of the words, drawn on white.
    const auto darkest = [&] {
        // Each call paints into a fresh white image, so ink from the earlier drawing cannot carry
        // over into the second measurement.
        QImage image(action.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        action.render(&image);
        // Starts at white, the highest grey value, so a drawing without any ink returns 255. The
        // first check at the end relies on this.
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    AppContrast::shared().setAmount(0);
    const int plain = darkest();
    // The same widget is drawn again, so it has to pick up the new amount itself.
    AppContrast::shared().setAmount(1);
    const int strong = darkest();
    EXPECT_LT(plain, 255) << "the words are drawn";
    // Asks for a difference of more than 10 grey levels, so that small rounding changes do not
    // count: if plain is 120, strong must be 109 or less.
    EXPECT_LT(strong, plain - 10) << "plain " << plain << ", at full contrast " << strong;
}

} // namespace accounts_rows_test
