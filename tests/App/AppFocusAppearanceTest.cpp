/*
 * Checks by pixels and by key presses how a button behaves while it has the keyboard. The ring
 * tests grab each control without focus and then with it, count the pixels near the accent colour
 * and require the count to grow by at least 30. The key tests put buttons among rivals for Return
 * (a sheet's default action, a window shortcut, a handler of the button's own, a dialog) and count
 * who answered. Every test installs the focus appearance itself, so each can run alone. The ring
 * tests also change the application's palette and appearance override, which a guard object
 * restores when the test ends, even on a failed ASSERT.
 */
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppFocusAppearance.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ChipRemoveButton.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Meetings/MeetingDockSuggestion.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Meetings/MeetingTasksCard.h"
#include "Ostrel/Settings/CalendarProviderRows.h"
#include "Ostrel/Settings/DesktopCalendarSettingsSource.h"
#include "Ostrel/Tasks/ListEditorSheet.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "Platform/DesktopCalendar/DesktopCalendarService.h"
#include "tests/support/FakeDesktopCalendar.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QShortcut>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace ostrel::app {
namespace {

// Restores on destruction what the ring tests change for the whole application. It must be created
// before the first setPalette of a test, since the palette to go back to is copied at
// construction.
struct AppearanceBack {
    QPalette palette = qApp->palette();
    ~AppearanceBack()
    {
        AppearanceMonitor::shared().setOverride(std::nullopt);
        qApp->setPalette(palette);
    }
};

// Counts pixels whose red, green and blue differences from the accent add up to 12 or less. For an
// accent of (0, 122, 255), the pixel (4, 126, 251) differs by 4 + 4 + 4 = 12 and counts, while (5,
// 126, 251) gives 13 and does not. Edge pixels blended well into the background therefore drop
// out, and alpha is not compared.
int accentPixels(const QImage &image, const QColor &accent)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) + std::abs(c.blue() - accent.blue()) <= 12)
                ++count;
        }
    return count;
}

// Every kind of button the style draws carries the design's ring while it has the keyboard, in
// light, dark and both high-contrast appearances: plain, flat and default push buttons, tool
// buttons raised or not, check boxes, radio buttons, a style-sheet link and a pop-up combo box.
TEST(AppFocusAppearance, EveryButtonTheStyleDrawsShowsTheRingWhileFocused)
{
    QApplication::setStyle(DesignSystem::makeStyle());
    AppFocusAppearance::install();
    AppearanceBack back;
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance(), Appearance::named(false, true),
                                         Appearance::named(true, true)}) {
        SCOPED_TRACE(testing::Message() << "dark " << appearance.dark << " high contrast " << appearance.highContrast);
        // The override and the palette are set before the window is built, so the controls are
        // created and painted under one and the same appearance. A fresh window is made for every
        // appearance.
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Holds the focus while another control is grabbed at rest. Without a place to move it to,
        // the control could keep the focus and its ring, and the two counts would hardly differ.
        auto *before = new QPushButton(QStringLiteral("Before"));
        layout->addWidget(before);
        std::vector<std::pair<const char *, QWidget *>> controls;
        // The layout gives each control to the window, so the pointers kept in the list are valid
        // for one pass of the appearance loop. The shared focus policy keeps the classes'
        // differing defaults out of the comparison.
        auto add = [&](const char *name, QWidget *b) {
            b->setFocusPolicy(Qt::StrongFocus);
            layout->addWidget(b);
            controls.emplace_back(name, b);
        };
        add("push", new QPushButton(QStringLiteral("Manage…")));
        auto *flat = new QPushButton(QStringLiteral("Show password"));
        flat->setFlat(true);
        add("flat", flat);
        auto *primary = new QPushButton(QStringLiteral("Take notes"));
        primary->setDefault(true);
        add("default", primary);
        auto *raised = new QToolButton;
        raised->setText(QStringLiteral("Clear"));
        add("tool", raised);
        auto *quiet = new QToolButton;
        quiet->setText(QStringLiteral("Close"));
        quiet->setAutoRaise(true);
        add("auto-raise tool", quiet);
        add("check box", new QCheckBox(QStringLiteral("Remember")));
        add("radio", new QRadioButton(QStringLiteral("On this computer")));
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("Busy"), QStringLiteral("Free")});
        add("pop-up combo box", combo);
        auto *link = new QPushButton(QStringLiteral("Sign in"));
        link->setFlat(true);
        // A widget with a style sheet is drawn through Qt's style-sheet style, which wraps the
        // application's style, so this control tests a different drawing path from the flat button
        // above.
        link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 4px; color: #3060c0; }"));
        add("link", link);
        window.resize(260, 420);
        window.show();
        // Focus takes effect only in the active window; otherwise hasFocus() would stay false
        // below.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QColor accent = SystemColors::color(SystemColor::controlAccent, appearance);
        for (const auto &[name, control] : controls) {
            // The Tab reason marks the focus as coming from the keyboard and not from a click, a
            // difference that styles may draw.
            before->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            // The baseline matters because a control may use the accent even at rest. A count
            // going from 400 to 460 passes with 60 more, while 400 to 425 fails although it holds
            // plenty of accent pixels.
            const int resting = accentPixels(control->grab().toImage(), accent);
            control->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            // Tells a control that refused the focus apart from one that took it and drew no ring.
            ASSERT_TRUE(control->hasFocus()) << name;
            const int focused = accentPixels(control->grab().toImage(), accent);
            // The ring is two pixels of the accent around the button or its box.
            EXPECT_GE(focused - resting, 30) << name << ": " << resting << " -> " << focused;
        }
    }
}

// The buttons that paint themselves draw the same ring while they have the keyboard, in light,
// dark and both high-contrast appearances. Each is shown in the view that makes it.
TEST(AppFocusAppearance, EverySelfPaintedButtonShowsTheRingWhileFocused)
{
    QApplication::setStyle(DesignSystem::makeStyle());
    AppFocusAppearance::install();
    AppearanceBack back;
    // The root owns everything in the window, and control points at the widget under test inside
    // it. Dropping a Shown deletes both, so the pointer must not be kept longer.
    struct Shown {
        std::unique_ptr<QWidget> root;
        QWidget *control = nullptr;
    };
    // Kept for the dock, which reads its conversations from the store.
    QTemporaryDir chatRoot;
    // The chat objects, the settings and the calendar service are built once and referred to by
    // the widgets made below. Being declared outside the loops, they outlive each of those
    // widgets, and the temporary folder outlives them all.
    MeetingChatArchive archive{chatRoot.path() + QStringLiteral("/chat"),
                               [] { return MeetingChatArchive::scopeFor(true, QStringLiteral("https://ring.example"), QStringLiteral("a@b.c")); }};
    MeetingChatStore::Runs runs;
    // The runs take a request and hand back an empty Cancel without calling back, so the dock can
    // be built with no service to answer it.
    runs.meeting = [](QString, QString, MeetingChatStore::History, MeetingAskMode, auto) { return MeetingChatStore::Cancel(); };
    runs.series = [](QString, QString, MeetingChatStore::History, auto) { return MeetingChatStore::Cancel(); };
    MeetingChatStore store(archive, runs);
    // The desktop calendars' settings, with one calendar chosen, for its box.
    UserDefaults defaults(chatRoot.path() + QStringLiteral("/defaults.json"));
    SettingsStore settings(defaults);
    // Held by shared pointer so that the factory below can make its fake later and still see the
    // calendars listed here.
    auto desktop = std::make_shared<test::FakeDesktopCalendar::Shared>();
    desktop->calendars = {{QStringLiteral("a"), QStringLiteral("Work"), QString(), std::nullopt}};
    platform::DesktopCalendarStore calendars([desktop] { return std::make_unique<test::FakeDesktopCalendar>(desktop); });
    // The clock is fixed, so nothing that depends on the time can vary between runs.
    calendar::DesktopCalendarService desktopCalendars(calendars, settings, defaults, [] { return Date(800000000); });
    desktopCalendars.start();
    // Authorization is not taken to be in place when start() returns; the wait keeps the rows
    // below from being built against a service that has no access yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktopCalendars.authorized(); }, 5000));
    // The identifier "a" ties three places together: the fake calendar above, this choice, and the
    // object name looked up in the last row of the table. Change one and the others must follow.
    settings.setWatchedCalendarIDs({QStringLiteral("a")});
    // For controls that need no surrounding view. The layout hands the control to the new root, so
    // the caller's bare pointer gains an owner here.
    const auto alone = [](QWidget *control, QSize size) {
        Shown shown{std::make_unique<QWidget>(), control};
        auto *layout = new QVBoxLayout(shown.root.get());
        layout->addWidget(control);
        shown.root->resize(size);
        return shown;
    };
    // The table holds functions and not widgets, because each control has to be built anew under
    // every appearance: nine rows and four appearances make 36 windows, one alive at a time.
    const struct {
        const char *name;
        std::function<Shown()> make;
    } rows[] = {
        {"TaskCheckbox", [&] { return alone(new TaskCheckbox(16), {60, 60}); }},
        {"CheckboxChoiceRow", [&] { return alone(new CheckboxChoiceRow(QStringLiteral("Notes"), 28), {220, 60}); }},
        {"MeetingDockSuggestion", [&] { return alone(new MeetingDockSuggestion(QStringLiteral("What did we decide?")), {300, 60}); }},
        {"CalendarTextAction", [&] { return alone(new CalendarTextAction(QStringLiteral("Add account"), {}), {220, 70}); }},
        {"CompletedToggle",
         [&] {
             MeetingTasksCard::Actions actions;
             actions.now = [] { return Date(800000000); };
             auto *card = new MeetingTasksCard(std::move(actions));
             TaskOut done;
             done.id = QStringLiteral("d");
             done.title = QStringLiteral("Send notes");
             // One finished task, so that the card has something to show a completed toggle for.
             done.done = true;
             card->setTasks({done}, std::nullopt);
             card->resize(600, 400);
             // The lookup gives null when nothing has that name, and the loop below asserts the
             // control before using it.
             return Shown{std::unique_ptr<QWidget>(card), card->findChild<QWidget *>(QStringLiteral("meetings.detail.completedToggle"))};
         }},
        {"AttendeeOverflowButton",
         [&] {
             auto *header = new MeetingDocumentHeader;
             MeetingDocumentHeader::Content content;
             content.title = QStringLiteral("Planning");
             for (int i = 1; i <= 7; ++i)
                 content.attendees << QStringLiteral("Person %1").arg(i);
             // The narrow width together with seven attendees is what calls for the overflow
             // button. Were the header wide enough for all of them, the visibility check further
             // down would be at risk.
             header->resize(260, 80);
             header->setContent(content);
             return Shown{std::unique_ptr<QWidget>(header), header->moreButton()};
         }},
        {"DockLauncher",
         [&] {
             MeetingQuestionDock::Actions actions;
             // Stands for a signed-in user, so the dock has an account to work with.
             actions.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
             actions.isSignedIn = [] { return true; };
             auto *dock = new MeetingQuestionDock(store, actions);
             dock->resize(464, 80);
             return Shown{std::unique_ptr<QWidget>(dock), dock->findChild<QWidget *>(QStringLiteral("meeting.chat.launcher"))};
         }},
        {"ColorSwatchButton",
         [&] {
             auto *sheet = new ListEditorSheet(ListDraft{});
             // Not the chosen colour, whose mark is a ring of its own.
             return Shown{std::unique_ptr<QWidget>(sheet), sheet->findChild<QWidget *>(QStringLiteral("tasks.list-editor.color.3"))};
         }},
        {"desktop calendar box",
         [&] {
             auto *section = new settings::DesktopCalendarSettingsSource(&desktopCalendars, defaults);
             section->setExpanded(true);
             section->resize(560, 200);
             // The drawing before the expansion goes; its box is not the one shown.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             // findChild returns the first match by name, and a box still waiting for its deferred
             // deletion would match as well. Picking that one would leave control dangling once
             // the deletion ran.
             return Shown{std::unique_ptr<QWidget>(section), section->findChild<QWidget *>(QStringLiteral("calendarSettings.desktop.calendar.a"))};
         }},
    };
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance(), Appearance::named(false, true),
                                         Appearance::named(true, true)}) {
        SCOPED_TRACE(testing::Message() << "dark " << appearance.dark << " high contrast " << appearance.highContrast);
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const QColor accent = SystemColors::color(SystemColor::controlAccent, appearance);
        for (const auto &row : rows) {
            SCOPED_TRACE(row.name);
            // Made after the override and the palette are set, and destroyed at the end of this
            // pass, so no earlier window competes for the activation below.
            Shown shown = row.make();
            ASSERT_TRUE(shown.control);
            shown.root->show();
            QApplication::setActiveWindow(shown.root.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(shown.root.get()));
            ASSERT_TRUE(shown.control->isVisible());
            // These windows have no second button to pass the focus to, and activation may already
            // have given it to the control, so it is cleared outright before the resting picture.
            shown.control->clearFocus();
            QApplication::processEvents();
            const int resting = accentPixels(shown.control->grab().toImage(), accent);
            shown.control->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_TRUE(shown.control->hasFocus());
            const int focused = accentPixels(shown.control->grab().toImage(), accent);
            EXPECT_GE(focused - resting, 30) << resting << " -> " << focused;
        }
    }
}

// A button of the design's own that leaves Return alone, one that answers it itself, and one that
// answers it with something else.
class AnswersReturnItself : public QAbstractButton {
public:
    // Counts the Return presses handled by the class itself, apart from the clicked signal, so a
    // test can see which of the two answered.
    int answered = 0;
    using QAbstractButton::QAbstractButton;

protected:
    // Needed only because QAbstractButton leaves painting pure virtual; the button draws nothing.
    void paintEvent(QPaintEvent *) override {}
    void keyPressEvent(QKeyEvent *event) override
    {
        // Only the main Return key is handled here. Keypad Enter is a different key code and goes
        // on to the base class with all the others.
        if (event->key() == Qt::Key_Return) {
            ++answered;
            event->accept();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

// A sheet that takes Return as its default action, with a window-wide Return shortcut above it.
class DefaultActionSheet : public QWidget {
public:
    // Counts the keys that reached the sheet. A key press that a focused child ignores is passed
    // to its parent, so any rise means a button let Return or Enter through.
    int defaults = 0;
    using QWidget::QWidget;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Returning without ignore() leaves the event accepted, so it goes no further up than
            // the sheet.
            ++defaults;
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

// Return, keypad Enter and Space press whatever button has the keyboard exactly once, whatever its
// class; neither the sheet's default action nor the window's Return shortcut runs meanwhile.
TEST(AppFocusAppearance, ReturnEnterAndSpacePressTheFocusedButtonOnce)
{
    AppFocusAppearance::install();
    int shortcutRuns = 0;
    QWidget window;
    // Its default context is the whole window, so it applies whichever button has the focus. Qt
    // tries shortcuts before delivering the key press unless the focused widget claims the key
    // first, so a run here would mean that the claim was not made.
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Return), &window);
    QObject::connect(shortcut, &QShortcut::activated, &window, [&shortcutRuns] { ++shortcutRuns; });
    auto *outer = new QVBoxLayout(&window);
    auto *sheet = new DefaultActionSheet;
    outer->addWidget(sheet);
    auto *layout = new QVBoxLayout(sheet);
    auto *styled = new StyledButton;
    styled->setTitle(QStringLiteral("Save"));
    auto *chip = new ChipRemoveButton(QStringLiteral("Remove category"), QMargins(2, 2, 2, 2));
    auto *box = new TaskCheckbox;
    auto *push = new QPushButton(QStringLiteral("Resend email"));
    auto *tool = new QToolButton;
    tool->setText(QStringLiteral("More"));
    auto *check = new QCheckBox(QStringLiteral("Remember"));
    // Mixes the design's own buttons with plain Qt ones, seen through their common base class,
    // because the rule is meant to hold whatever the class.
    const std::vector<std::pair<const char *, QAbstractButton *>> buttons = {
        {"StyledButton", styled}, {"ChipRemoveButton", chip}, {"TaskCheckbox", box}, {"QPushButton", push},
        {"QToolButton", tool},    {"QCheckBox", check}};
    for (const auto &[name, b] : buttons) {
        b->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(b);
    }
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Key {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Keypad Enter is sent with the keypad modifier, as the real key reports it. Three keys on six
    // buttons make 18 presses in all.
    for (const Key &k : {Key{"Return", Qt::Key_Return, Qt::NoModifier}, Key{"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                         Key{"Space", Qt::Key_Space, Qt::NoModifier}}) {
        for (const auto &[name, b] : buttons) {
            b->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(b->hasFocus()) << name;
            // A new spy for every press starts its count at zero, so the expected 1 belongs to
            // this key and this button alone.
            QSignalSpy clicked(b, &QAbstractButton::clicked);
            QTest::keyClick(b, k.key, k.modifiers);
            EXPECT_EQ(clicked.count(), 1) << name << " " << k.name;
        }
    }
    // Checked once after the loops, so each zero covers all 18 presses.
    EXPECT_EQ(sheet->defaults, 0);
    EXPECT_EQ(shortcutRuns, 0);

    // Held down, Return presses nothing more.
    push->setFocus(Qt::TabFocusReason);
    // A spy of its own, set up before the press, counts over the whole hold: press, repeat and
    // release together must give one click, whether the button acts on the press or on the
    // release.
    QSignalSpy repeated(push, &QAbstractButton::clicked);
    QTest::keyPress(push, Qt::Key_Return);
    // The last argument marks the event as an auto-repeat. It is built by hand to come between the
    // press and the release, as it does when a key is held down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(push, &repeat);
    QTest::keyRelease(push, Qt::Key_Return);
    EXPECT_EQ(repeated.count(), 1);
}

// A button that answers Return itself keeps its answer and is not pressed besides; a dialog's
// default push button presses once, as Qt presses it.
TEST(AppFocusAppearance, AButtonsOwnReturnWinsAndNothingPressesTwice)
{
    AppFocusAppearance::install();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The installed behaviour must give way to this button's own key handler: one Return has to
    // end with answered at 1 and no clicked signal.
    auto *own = new AnswersReturnItself;
    own->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(own);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    own->setFocus(Qt::TabFocusReason);
    QSignalSpy clicked(own, &QAbstractButton::clicked);
    QTest::keyClick(own, Qt::Key_Return);
    EXPECT_EQ(own->answered, 1);
    EXPECT_EQ(clicked.count(), 0);

    // Within a dialog Return has two ways to press a button, the focus behaviour installed above
    // and QDialog's own handling of the default button, so a double press would show here as a
    // count of 2.
    QDialog dialog;
    auto *dialogLayout = new QVBoxLayout(&dialog);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    auto *other = new QPushButton(QStringLiteral("Cancel"));
    dialogLayout->addWidget(ok);
    dialogLayout->addWidget(other);
    ok->setDefault(true);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Both the default button and the other one are tried, and each must answer for itself while
    // it has the focus. Nothing is connected to their clicks, so pressing OK does not close the
    // dialog before Cancel has its turn.
    for (QPushButton *b : {ok, other}) {
        b->setFocus(Qt::TabFocusReason);
        QSignalSpy pressed(b, &QAbstractButton::clicked);
        QTest::keyClick(b, Qt::Key_Return);
        EXPECT_EQ(pressed.count(), 1) << b->text().toStdString();
    }
}

} // namespace
} // namespace ostrel::app
