/*
 * Tests the permissions step from the function that turns an input into rows up to the live widget
 * inside the onboarding flow. The widget tests share a bed: settings in a temporary folder,
 * accesses the test can change, and services that read them at the moment they are called. A test
 * changes a value, makes the step look again by showing it, by refresh() or by refreshing the
 * microphone status, and then reads shownRows() or the widgets. The rows stand in a fixed order
 * that the tests index by: microphone, system audio, Accessibility, notifications. What the step
 * does may finish later in the event loop, so the tests often wait for a condition before they
 * look.
 */
#include "Ostrel/Capture/MicrophoneLevelMonitor.h"
#include "Ostrel/Notifications/NotificationPermissionModel.h"
#include "Ostrel/Design/AuthenticationButton.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/SignIn/OnboardingFlow.h"
#include "Ostrel/SignIn/OnboardingFlowView.h"
#include "Ostrel/SignIn/OnboardingPermissions.h"
#include "Ostrel/SignIn/OnboardingStore.h"
#include "Platform/Autostart/LoginItem.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtCore/QDir>
#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace ostrel::test {
namespace {

using Access = capture::PermissionsService::Access;
using Control = PermissionRowSpec::Control;

// rows() is called without a step widget, so each case is input against output. One input serves
// several cases, each looking at a different row: the denied one is checked at rows 0, 1 and 3.
TEST(OnboardingPermissions, RowsFollowEachAccess)
{
    struct Case {
        const char *name;
        PermissionsInput in;
        size_t row;
        const char *status;
        const char *purpose;
        Control control;
        const char *button;
        bool enabled;
        // Inert is separate from disabled. While the test sound plays, the button is enabled and
        // inert, so it can keep the keyboard and still take no press. A busy notification request
        // gives a button that is disabled and not inert.
        bool inert = false;
    };
    PermissionsInput granted;
    granted.mic = Access::granted;
    granted.inputDeviceName = QStringLiteral("Built-in Audio");
    // Copied from the granted input, so it still carries the device name. That shows the failure
    // advice taking the place of the name in the purpose, while the status stays "Allowed".
    PermissionsInput failedMeter = granted;
    failedMeter.microphoneFailed = true;
    PermissionsInput denied;
    denied.mic = Access::denied;
    denied.systemAudio = Access::granted;
    denied.notificationStatus = NotificationPermissionModel::kDenied;
    // A busy notification request disables the system audio button too, as the "probe failed,
    // busy" case expects of row 1, not just the button of its own row.
    PermissionsInput busy;
    busy.notificationBusy = true;
    busy.liveProbeFailed = true;
    PermissionsInput testing;
    testing.testingAudio = true;
    testing.speakerNamesAllowed = true;
    testing.notificationStatus = NotificationPermissionModel::kProvisional;
    // The label and the enabled state are compared even where the row shows a check and no button:
    // "accessibility on" still expects "Set up". A change to the labels of allowed rows therefore
    // fails here, although nobody sees them on the screen.
    const std::vector<Case> cases = {
        {"mic granted", granted, 0, "Allowed", "Built-in Audio", Control::check, "Continue", true},
        {"meter failed", failedMeter, 0, "Allowed", "Check your microphone in Sound settings.", Control::check, "Continue", true},
        {"mic unknown", PermissionsInput{}, 0, "Not set up", "Your voice in the meeting.", Control::button, "Continue", true},
        {"mic denied", denied, 0, "Off", "Your voice in the meeting.", Control::button, "Open settings", true},
        // Also right after a test that heard it: the same words.
        {"system audio granted", denied, 1, "Previously allowed", "Everyone else on the call.", Control::button, "Test audio", true},
        {"probe failed, busy", busy, 1, "Not set up", "Audio access couldn\u2019t be checked. Try again in Settings.", Control::button, "Test audio", false},
        {"testing", testing, 1, "Not set up", "Everyone else on the call.", Control::button, "Playing\u2026", true, true},
        {"accessibility off", PermissionsInput{}, 2, "Off", "Speaker names in supported calls.", Control::button, "Set up", true},
        {"accessibility on", testing, 2, "Allowed", "Speaker names in supported calls.", Control::check, "Set up", true},
        {"notifications denied", denied, 3, "Off", "Reminders and notes-ready alerts.", Control::button, "Open settings", true},
        {"notifications provisional", testing, 3, "Allowed", "Reminders and notes-ready alerts.", Control::check, "Continue", true},
        {"notifications busy", busy, 3, "Not set up", "Reminders and notes-ready alerts.", Control::button, "Continue", false},
    };
    for (const Case &c : cases) {
        // at() throws when the row is missing, where [] would read past the end. The case's name
        // is printed with each failed comparison, as the line number is the same for all cases.
        const PermissionRowSpec row = OnboardingPermissions::rows(c.in).at(c.row);
        EXPECT_EQ(row.status, QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(row.purpose, QString::fromUtf8(c.purpose)) << c.name;
        EXPECT_EQ(row.control, c.control) << c.name;
        EXPECT_EQ(row.buttonLabel, QString::fromUtf8(c.button)) << c.name;
        EXPECT_EQ(row.buttonEnabled, c.enabled) << c.name;
        EXPECT_EQ(row.buttonInert, c.inert) << c.name;
    }
    EXPECT_TRUE(OnboardingPermissions::rows(granted)[0].meter);
    EXPECT_FALSE(OnboardingPermissions::rows(denied)[0].meter);
}

TEST(OnboardingPermissions, ChimeIsShortAndNeverClips)
{
    const std::vector<std::int16_t> samples = OnboardingPermissions::chimeSamples();
    // The product is taken before the division: 44100 * 4 / 5 = 35280 samples. Written as 44100 *
    // (4 / 5) it would be 0 in whole numbers.
    EXPECT_EQ(samples.size(), size_t(44100 * 4 / 5));
    // Compared by magnitude, so a deep negative trough counts as much as a high peak. A plain
    // max_element would miss a chime that clips only on its negative side.
    const auto loudest = *std::max_element(samples.begin(), samples.end(), [](auto a, auto b) { return std::abs(a) < std::abs(b); });
    EXPECT_GT(std::abs(loudest), 3000);
    // std::abs works on int here, so a sample of -32768 becomes 32768 and fails the check instead
    // of overflowing. Both full-scale values, 32767 and -32767, fail as well.
    EXPECT_LT(std::abs(loudest), 32767);
}

// Stands in for a real capture: it counts its starts, never calls the worker start it is handed,
// and its snapshot is always an empty one. The count is held by a shared pointer because the
// capture itself is handed over to the code under test, and the test must still be able to read
// the number afterwards.
class CountingCapture final : public capture::AudioLevelCapture {
public:
    std::shared_ptr<int> starts;
    explicit CountingCapture(std::shared_ptr<int> s) : starts(std::move(s)) {}
    QCoro::Task<> start(audio::AudioWorkerStart, double) override
    {
        ++*starts;
        co_return;
    }
    QCoro::Task<> stop() override { co_return; }
    audio::AudioWorkerSnapshot latestSnapshot() const override { return {}; }
};

// A step's services over a microphone whose access the test sets (and, when given, a device name
// the sound server reports), with no notification bus.
struct PermissionsBed {
    explicit PermissionsBed(Access access = Access::denied, QString name = {}) : mic(access), inputName(std::move(name)) {}
    // The functions capture the bed itself and read its members on each call, so a test can assign
    // to mic or accessibility later and the next look sees the new value. For the same reason the
    // bed must stay where it was made and outlive whatever uses these functions.
    capture::PermissionsService::System system()
    {
        capture::PermissionsService::System s;
        s.microphoneAccess = [this] { return mic; };
        s.accessibilityAllowed = [this] { return accessibility; };
        // With no name given, defaultInputName stays unset, which is a different case from a
        // function that returns an empty name. This is decided once, when the System is built, so
        // setting inputName later does not add the function.
        if (!inputName.isEmpty())
            s.defaultInputName = [this] { return inputName; };
        return s;
    }
    OnboardingPermissions::Services baseServices()
    {
        OnboardingPermissions::Services s;
        s.permissions = &permissions;
        s.notifications = &notifications;
        s.appActive = [] { return true; };
        // The meter's capture is a fake: the real one starts this program again as its capture
        // worker, which runs the tests and is killed with the meter.
        s.makeMonitor = [this] {
            return std::make_unique<capture::MicrophoneLevelMonitor>(
                [this] { return mic == Access::granted; },
                []() -> std::shared_ptr<capture::AudioLevelCapture> { return std::make_shared<CountingCapture>(std::make_shared<int>(0)); });
        };
        return s;
    }

    // The order of these members matters, since they are built from top to bottom. The settings
    // file needs the folder, system() reads inputName while permissions is being built, and
    // services takes the addresses of permissions and notifications. Destruction runs the other
    // way, so the folder outlives the settings kept in it.
    test::TempFolder temp;
    UserDefaults defaults{temp.file("defaults.json")};
    Access mic;
    QString inputName;
    bool accessibility = false;
    capture::PermissionsService permissions{{}, nullptr, &defaults, system()};
    // A connection name that was never opened gives a disconnected QDBusConnection, so the model
    // cannot reach the session bus of the computer that runs the tests.
    NotificationPermissionModel notifications{QDBusConnection(QStringLiteral("none"))};
    OnboardingPermissions::Services services = baseServices();
};

TEST(OnboardingPermissions, TheMeterRecordsWhileTheStepIsShownAndTheProgramInFront)
{
    // A description is the sound server's text, markup characters and all.
    PermissionsBed bed(Access::granted, QStringLiteral("<b>Tone</b> &amp; mic"));
    capture::PermissionsService &permissions = bed.permissions;
    auto starts = std::make_shared<int>(0);
    OnboardingPermissions::Services services = bed.services;
    // Replaces the bed's monitor with one whose captures share a single counter. The bed makes a
    // new counter for every capture, which no test can read.
    services.makeMonitor = [&permissions, starts] {
        return std::make_unique<capture::MicrophoneLevelMonitor>(
            [&permissions] { return permissions.mic() == Access::granted; },
            [starts]() -> std::shared_ptr<capture::AudioLevelCapture> { return std::make_shared<CountingCapture>(starts); });
    };
    OnboardingPermissions step(services);
    step.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *starts == 1; }, 2000));
    EXPECT_TRUE(step.shownRows().at(0).meter);
    EXPECT_EQ(step.shownRows().at(0).purpose, QStringLiteral("<b>Tone</b> &amp; mic"));
    QLabel *shown = nullptr;
    // All rows give their purpose label the same object name, so the right one is found by its
    // text. text() returns the string as it was set whatever the format, so only textFormat()
    // tells whether the markup would be drawn: under Qt's default, AutoText, a string with <b> in
    // it counts as rich text.
    for (QLabel *label : step.findChildren<QLabel *>(QStringLiteral("onboarding.permission.purpose")))
        if (label->text().contains(QStringLiteral("Tone")))
            shown = label;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->textFormat(), Qt::PlainText) << "drawn as written, not as markup";
}

TEST(OnboardingPermissions, ComingBackToTheStepReadsTheAccessibilityBusAgain)
{
    PermissionsBed bed;
    OnboardingPermissions step(bed.services);
    step.show();
    // The rows may not be there as soon as show() returns. Waiting for all four keeps the at()
    // calls that follow from throwing on a shorter list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return step.shownRows().size() == 4; }, 2000));
    ASSERT_EQ(step.shownRows().at(2).status, QStringLiteral("Off"));
    // Turned on in the desktop's settings while the step was away.
    bed.accessibility = true;
    step.hide();
    step.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return step.shownRows().at(2).status == QStringLiteral("Allowed"); }, 2000));
    EXPECT_EQ(step.shownRows().at(2).control, Control::check);
    // And when it is turned off again, the button comes back on the next look.
    bed.accessibility = false;
    // refresh() is a coroutine, and waitFor runs an event loop until it has finished. The rows can
    // therefore be read straight after it, without polling as above.
    QCoro::waitFor(step.refresh());
    EXPECT_EQ(step.shownRows().at(2).status, QStringLiteral("Off"));
    EXPECT_EQ(step.shownRows().at(2).buttonLabel, QStringLiteral("Set up"));
}

// The rows' symbols and the green check follow the desktop turning dark (or light) while the
// step shows: drawn once in the light colours, they stood black on the dark surface.
TEST(OnboardingPermissions, SymbolsFollowTheAppearanceWhileShown)
{
    AppearanceRestore restore;
    AppearanceMonitor::shared().setOverride(Appearance::light());
    PermissionsBed bed(Access::granted);
    OnboardingPermissions step(bed.services);
    step.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return step.shownRows().size() == 4; }, 2000));
    // The most opaque pixel of each row's first and last picture: its symbol, and the check or none.
    const auto inks = [&] {
        std::vector<QRgb> out;
        for (QWidget *row : step.findChildren<QWidget *>(QStringLiteral("onboarding.permission"))) {
            if (!row->isVisible())
                continue;
            // The first item in a row's layout is its symbol and the last is either the check or
            // the button. A button is no QLabel, so the cast gives null and nothing is added: four
            // rows with one allowed give five colours, not eight.
            for (int at : {0, row->layout()->count() - 1}) {
                auto *label = qobject_cast<QLabel *>(row->layout()->itemAt(at)->widget());
                if (!label || label->pixmap().isNull())
                    continue;
                const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
                // Starts from alpha 0 and takes a pixel only when it is more opaque than the best
                // so far. The soft edges of a drawn symbol are mixed with transparency, so the
                // most opaque pixel is the one that shows its ink.
                QColor most(Qt::transparent);
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (const QColor c = image.pixelColor(x, y); c.alpha() > most.alpha())
                            most = c;
                // The mask drops the alpha byte, as it does for the expected colours, so only red,
                // green and blue are compared: 0xff112233 becomes 0x112233.
                out.push_back(most.rgb() & 0xffffff);
            }
        }
        return out;
    };
    // The step was built under the light appearance, so dark has to come first for each pass to be
    // a real change: light to dark, then dark to light. With light first, the first pass would
    // hold even for symbols that never follow.
    for (const Appearance &appearance : {Appearance::darkAppearance(), Appearance::light()}) {
        AppearanceMonitor::shared().setOverride(appearance);
        QTest::qWait(5);
        const QRgb label = SystemColors::color(SystemColor::label, appearance).rgb() & 0xffffff;
        const QRgb green = SystemColors::color(SystemColor::green, appearance).rgb() & 0xffffff;
        // Microphone (granted: symbol and check), system audio, Accessibility, notifications.
        const std::vector<QRgb> expected{label, green, label, label, label};
        EXPECT_EQ(inks(), expected) << appearance.name().toStdString();
    }
}

// A row reads as its title, status, purpose and control; its symbol is no unnamed picture beside
// them. The check of an allowed row says "Allowed".
TEST(OnboardingPermissions, ARowsSymbolIsNotReadAndItsCheckIsNamed)
{
    PermissionsBed bed(Access::granted);
    OnboardingPermissions step(bed.services);
    step.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return step.shownRows().size() == 4; }, 2000));
    int rows = 0;
    for (QWidget *row : step.findChildren<QWidget *>(QStringLiteral("onboarding.permission"))) {
        if (!row->isVisible())
            continue;
        ++rows;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(face);
        // Walks the whole tree below the row with a list of its own in place of recursion. The
        // ASSERTs thus stand in the test's body, where a failure ends the test; inside a helper
        // they would leave only the helper.
        std::vector<QAccessibleInterface *> pending{face};
        while (!pending.empty()) {
            QAccessibleInterface *at = pending.back();
            pending.pop_back();
            for (int i = 0; i < at->childCount(); ++i) {
                QAccessibleInterface *child = at->child(i);
                ASSERT_TRUE(child);
                const auto *label = qobject_cast<const QLabel *>(child->object());
                EXPECT_FALSE(label && label->objectName() == QStringLiteral("onboarding.permission.symbol")) << "the symbol is read";
                if (label && !label->pixmap().isNull())
                    EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << "an unnamed picture";
                pending.push_back(child);
            }
        }
    }
    // Without this count the test would pass when no row is found, since the loop would then check
    // nothing.
    EXPECT_EQ(rows, 4);
}

// Sound heard by a test in this run reads as it does when remembered from an earlier run.
TEST(OnboardingPermissions, SystemAudioHeardNowStillReadsPreviouslyAllowed)
{
    PermissionsBed bed;
    bed.permissions.confirmSystemAudio();
    // The remembered and the fresh confirmation give the same words, so the status alone could not
    // tell which was tested. This makes sure it is the one from this run.
    ASSERT_TRUE(bed.permissions.systemAudioConfirmedNow());
    OnboardingPermissions step(bed.services);
    step.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return step.shownRows().size() == 4; }, 2000));
    EXPECT_EQ(step.shownRows().at(1).status, QStringLiteral("Previously allowed"));
}

TEST(OnboardingPermissions, StartAtLoginAndUsageDataAreOffUntilThePersonTurnsThemOn)
{
    PermissionsBed bed;
    Access &mic = bed.mic;
    capture::PermissionsService &permissions = bed.permissions;
    const QString autostart = bed.temp.file("autostart");
    // The login entry goes to a folder inside the temporary one, so the test can count the files
    // there and the autostart folder of the person running it is not touched.
    LoginItemRegistration login(bed.defaults, LoginItemRegistration::autostartService(autostart, QStringLiteral("/usr/bin/ostrel")));
    std::vector<bool> usageChoices;
    bool refuseLogin = false;
    OnboardingPermissions::Services services = bed.services;
    services.startsAtLogin = [&] { return login.status() == LoginItemRegistration::Status::enabled; };
    // A refusal returns false without reaching the registration, so status() keeps its old value,
    // and that is what the switch has to show after the click.
    services.setStartAtLogin = [&](bool on) { return refuseLogin ? false : login.setEnabled(on); };
    services.sharesUsage = [] { return false; };
    services.setSharesUsage = [&](bool on) { usageChoices.push_back(on); };
    OnboardingPermissions step(services);
    step.resize(640, 720);
    step.show();
    auto *startup = step.findChild<SettingsSwitch *>(QStringLiteral("onboarding.choice.startup"));
    auto *usage = step.findChild<SettingsSwitch *>(QStringLiteral("onboarding.choice.analytics"));
    ASSERT_TRUE(startup && usage);
    EXPECT_EQ(startup->accessibleName(), QStringLiteral("Start Ostrel at login"));
    EXPECT_FALSE(startup->isOn());
    EXPECT_FALSE(usage->isOn());
    // Gives a write that was queued while the step was shown time to happen. Checking at once
    // could pass before an unasked entry appeared.
    QTest::qWait(50);
    EXPECT_TRUE(QDir(autostart).entryList(QDir::Files).isEmpty()) << "nothing is written unasked";
    EXPECT_TRUE(usageChoices.empty());

    QTest::mouseClick(startup, Qt::LeftButton, {}, startup->rect().center());
    EXPECT_TRUE(startup->isOn());
    EXPECT_EQ(QDir(autostart).entryList(QDir::Files).size(), 1);
    QTest::mouseClick(usage, Qt::LeftButton, {}, usage->rect().center());
    EXPECT_EQ(usageChoices, std::vector<bool>{true});
    // A row change of the access above rebuilds those rows, never the choices.
    mic = Access::notDetermined;
    // The bed starts as denied, so the first row goes from "Off" to "Not set up" and the rows
    // really change. The switch must then be the same object as before, not just one that looks
    // the same.
    permissions.refreshMicrophoneStatus();
    ASSERT_EQ(step.shownRows().at(0).status, QStringLiteral("Not set up"));
    EXPECT_EQ(step.findChild<SettingsSwitch *>(QStringLiteral("onboarding.choice.startup")), startup);

    QTest::mouseClick(startup, Qt::LeftButton, {}, startup->rect().center());
    EXPECT_FALSE(startup->isOn());
    EXPECT_TRUE(QDir(autostart).entryList(QDir::Files).isEmpty());
    // A change the desktop refuses leaves the switch as things are.
    refuseLogin = true;
    QTest::mouseClick(startup, Qt::LeftButton, {}, startup->rect().center());
    EXPECT_FALSE(startup->isOn());
}

// In the setup, the keyboard on a choice's switch: Return and Space flip the switch and record that
// choice alone; the step moves on only from its own way forward.
TEST(OnboardingPermissions, ReturnOnAChoiceFlipsItAndStaysOnTheStep)
{
    PermissionsBed bed;
    std::vector<bool> usageChoices;
    std::vector<bool> loginChoices;
    OnboardingPermissions::Services services = bed.services;
    services.startsAtLogin = [] { return false; };
    services.setStartAtLogin = [&](bool on) { loginChoices.push_back(on); return on; };
    services.sharesUsage = [] { return false; };
    services.setSharesUsage = [&](bool on) { usageChoices.push_back(on); };
    std::optional<QString> account = QStringLiteral("https://s|u1");
    OnboardingStore store{bed.defaults, [&account] { return account; }};
    store.beginIfNeeded();
    OnboardingFlow flow(store, QStringLiteral("https://s|u1"), OnboardingFlow::kPermissions, false, [] {});
    OnboardingFlowView::Steps steps;
    // The view gets a function that makes the step, not a finished step. It captures services by
    // reference, so services has to outlive the view; it is declared earlier and therefore
    // destroyed later.
    steps.permissions = [&services]() -> QWidget * { return new OnboardingPermissions(services); };
    OnboardingFlowView view(flow, steps);
    view.resize(900, 800);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto *usage = view.findChild<SettingsSwitch *>(QStringLiteral("onboarding.choice.analytics"));
    auto *startup = view.findChild<SettingsSwitch *>(QStringLiteral("onboarding.choice.startup"));
    ASSERT_TRUE(usage && startup);

    usage->setFocus(Qt::TabFocusReason);
    QTest::keyClick(usage, Qt::Key_Return);
    // Runs the events already posted, so that a step change queued by the key would have taken
    // place before flow.step() is read. The same wait after the press on the way forward lets the
    // real change arrive.
    QTest::qWait(0);
    EXPECT_EQ(flow.step(), OnboardingFlow::kPermissions) << "Return on the switch moved on";
    EXPECT_TRUE(usage->isOn());
    EXPECT_EQ(usageChoices, std::vector<bool>{true});
    // Enter on the keypad is a different key code from Return, so it is tried on its own. It flips
    // the switch back, which is why the record then holds true followed by false.
    QTest::keyClick(usage, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(usage->isOn());
    // The extra parentheses keep the macro from reading the comma inside the braces as the start
    // of another argument. The list with one entry above has no comma and needs none.
    EXPECT_EQ(usageChoices, (std::vector<bool>{true, false}));
    startup->setFocus(Qt::TabFocusReason);
    QTest::keyClick(startup, Qt::Key_Space);
    EXPECT_EQ(loginChoices, std::vector<bool>{true});
    EXPECT_EQ(flow.step(), OnboardingFlow::kPermissions);
    EXPECT_EQ(usageChoices.size(), 2u) << "only the switch the keyboard was on changed";

    auto *forward = view.findChild<QPushButton *>(QStringLiteral("onboarding.continue"));
    ASSERT_TRUE(forward);
    forward->setFocus(Qt::TabFocusReason);
    QTest::keyClick(forward, Qt::Key_Return);
    QTest::qWait(0);
    EXPECT_EQ(flow.step(), OnboardingFlow::kPlan);
}

// The access rows are made anew as an access changes: they keep their place in Tab order (after
// what comes before the step, before the choices below them) and the keyboard stays on the row's
// button it was on.
TEST(OnboardingPermissions, RowsMadeAnewKeepTheirTabPlaceAndTheKeyboard)
{
    PermissionsBed bed;
    Access &mic = bed.mic;
    capture::PermissionsService &permissions = bed.permissions;
    OnboardingPermissions::Services services = bed.services;
    services.startsAtLogin = [] { return false; };
    services.setStartAtLogin = [](bool) { return true; };
    services.sharesUsage = [] { return false; };
    services.setSharesUsage = [](bool) {};
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Back"), &window);
    column->addWidget(before);
    auto *step = new OnboardingPermissions(services, &window);
    column->addWidget(step);
    window.resize(640, 760);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Collects the names the keyboard passes from "Back" onwards, until it comes round to "Back"
    // again or has taken 12 steps, so a broken ring cannot loop for ever. Names are kept and not
    // pointers, because the rows' buttons may be replaced between two walks.
    const auto tabNames = [&] {
        before->setFocus(Qt::TabFocusReason);
        QStringList names;
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            if (!now || now == before)
                break;
            names << now->accessibleName();
        }
        return names;
    };
    const QStringList first = tabNames();
    ASSERT_GE(first.size(), 4);
    EXPECT_EQ(first.back(), QStringLiteral("Usage analytics and crash reports"));

    QPushButton *setUp = nullptr;
    for (QPushButton *b : step->findChildren<QPushButton *>())
        if (b->accessibleName().startsWith(QStringLiteral("Accessibility")))
            setUp = b;
    ASSERT_TRUE(setUp);
    const QString setUpName = setUp->accessibleName();
    setUp->setFocus(Qt::TabFocusReason);
    // The microphone's access changes while the keyboard is on the Accessibility button, so this
    // covers a button whose own row has nothing new to say but may be made anew with the rest.
    mic = Access::notDetermined;
    permissions.refreshMicrophoneStatus();
    ASSERT_EQ(step->shownRows().at(0).status, QStringLiteral("Not set up"));
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    // Compared by name, since the button holding the keyboard now may be another object than
    // setUp. For that reason setUp is not used after the change and its name was saved before it.
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), setUpName) << "the keyboard left the row's button";
    EXPECT_TRUE(step->isAncestorOf(QApplication::focusWidget()));

    const QStringList again = tabNames();
    EXPECT_EQ(again.size(), first.size());
    ASSERT_FALSE(again.isEmpty());
    EXPECT_TRUE(again.front().startsWith(QStringLiteral("Microphone"))) << qPrintable(again.join(", "));
    EXPECT_EQ(again.back(), QStringLiteral("Usage analytics and crash reports")) << qPrintable(again.join(", "));

    // A screen reader walks the rows made anew where they are shown: above the choices.
    QStringList read;
    // A std::function, because the walk calls itself and a lambda held by auto cannot name itself
    // in its own body. It adds a name before it goes into the children, so the list has the order
    // in which a reader would meet them.
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *face) {
        if (!face)
            return;
        if (const QString name = face->text(QAccessible::Name); !name.isEmpty())
            read << name;
        for (int i = 0; i < face->childCount(); ++i)
            walk(face->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(step));
    const qsizetype audio = read.indexOf(QStringLiteral("Audio access"));
    const qsizetype here = read.indexOf(QStringLiteral("On this computer"));
    // indexOf gives -1 for a missing name, and -1 would pass as standing before the other heading.
    // Both have to be found before their order means anything.
    ASSERT_GE(audio, 0) << qPrintable(read.join(", "));
    ASSERT_GE(here, 0) << qPrintable(read.join(", "));
    EXPECT_LT(audio, here) << qPrintable(read.join(", "));
}

// A chime that plays until the test lets it end (or the step stops it).
QCoro::Task<bool> chimeUntil(std::shared_ptr<bool> finish, std::shared_ptr<int> chimes, std::shared_ptr<std::atomic_bool> stop)
{
    ++*chimes;
    // Looks every 10 ms whether to end. Each wait on the timer hands control back to the event
    // loop, so the test can press keys while the chime "plays". The shared pointers are taken by
    // value, so the coroutine holds its own copies and they stay valid after the caller has
    // returned.
    while (!*finish && !stop->load()) {
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(10);
        co_await tick;
    }
    co_return true;
}

// Pressing "Test audio" from the keyboard leaves the keyboard on it while the test plays (read as
// playing; another press starts nothing) and once it is over.
TEST(OnboardingPermissions, TheKeyboardStaysOnTestAudioWhileItPlays)
{
    PermissionsBed bed;
    auto starts = std::make_shared<int>(0);
    // The bed's own service is given an empty capture maker, so this test builds one that makes
    // counting captures. It still reads its accesses through bed.system() and keeps its settings
    // in the bed's file, so the bed has to outlive it.
    capture::PermissionsService permissions{[starts]() -> std::shared_ptr<capture::AudioLevelCapture> { return std::make_shared<CountingCapture>(starts); },
                                            nullptr, &bed.defaults, bed.system()};
    OnboardingPermissions::Services services = bed.services;
    services.permissions = &permissions;
    auto finish = std::make_shared<bool>(false);
    auto chimes = std::make_shared<int>(0);
    services.playChime = [finish, chimes](std::shared_ptr<std::atomic_bool> stop) { return chimeUntil(finish, chimes, std::move(stop)); };
    services.startsAtLogin = [] { return false; };
    services.setStartAtLogin = [](bool) { return true; };
    services.sharesUsage = [] { return false; };
    services.setSharesUsage = [](bool) {};
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->addWidget(new QPushButton(QStringLiteral("Back"), &window));
    auto *step = new OnboardingPermissions(services, &window);
    column->addWidget(step);
    window.resize(640, 760);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QString buttonName = QStringLiteral("onboarding.permission.button.1");
    auto *test = step->findChild<QPushButton *>(buttonName);
    ASSERT_TRUE(test);
    ASSERT_EQ(test->accessibleName(), QStringLiteral("System audio: Test audio"));
    test->setFocus(Qt::TabFocusReason);
    // Every control the keyboard lands on from the press on, however briefly (each is heard).
    struct FocusIns : QObject {
        QStringList landed;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The filter sits on the application and sees the events of every object, including
            // the window object behind a widget, which gets focus events too. Counting only
            // widgets keeps one move of the keyboard from being recorded twice.
            if (event->type() == QEvent::FocusIn && watched->isWidgetType())
                landed << watched->objectName();
            return false;
        }
    } focusIns;
    // Installed after the button has been given the keyboard, so that first landing is not in the
    // list and only moves caused by the press are counted.
    qApp->installEventFilter(&focusIns);

    QTest::keyClick(test, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *chimes == 1; }, 2000));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->objectName(), buttonName) << qPrintable(focus->accessibleName());
    EXPECT_EQ(focus->accessibleName(), QStringLiteral("System audio: Playing\u2026"));
    auto *playing = qobject_cast<AuthenticationButton *>(focus);
    ASSERT_TRUE(playing);
    EXPECT_TRUE(playing->inert()) << "drawn as taking no press";
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(focus);
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->state().disabled) << "a screen reader hears it as unavailable while it plays";
    // The button must stay focusable although it is announced as disabled. A widget that was
    // really disabled would lose the keyboard in Qt, and the focus would move on to another
    // control.
    EXPECT_TRUE(heard->state().focusable);
    EXPECT_FALSE(heard->actionInterface() && heard->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QTest::keyClick(focus, Qt::Key_Space);
    QTest::keyClick(focus, Qt::Key_Return);
    QTest::mouseClick(focus, Qt::LeftButton, {}, focus->rect().center());
    // Leaves time for a second chime or capture to begin. Right after the presses the counts could
    // still be 1 even if one of them had started something.
    QTest::qWait(50);
    EXPECT_EQ(*chimes, 1) << "a press while it plays starts nothing";
    EXPECT_EQ(*starts, 1);

    *finish = true;
    // Waits for the row to offer the test again and not just for the chime to end, since the step
    // still has to finish the test and update the button after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return step->shownRows().at(1).buttonLabel == QStringLiteral("Test audio"); }, 4000));
    focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->objectName(), buttonName);
    EXPECT_EQ(focus->accessibleName(), QStringLiteral("System audio: Test audio"));
    EXPECT_FALSE(qobject_cast<AuthenticationButton *>(focus)->inert());
    heard = QAccessible::queryAccessibleInterface(focus);
    ASSERT_TRUE(heard);
    EXPECT_FALSE(heard->state().disabled);
    qApp->removeEventFilter(&focusIns);
    QStringList elsewhere;
    for (const QString &name : focusIns.landed)
        if (name != buttonName)
            elsewhere << name;
    EXPECT_EQ(elsewhere, QStringList()) << "the keyboard passed elsewhere on its way";
    // Once as it plays, once as it ends: rows made and dropped at once would be heard between.
    EXPECT_EQ(focusIns.landed.size(), 2) << qPrintable(focusIns.landed.join(QStringLiteral(", ")));
}

} // namespace
} // namespace ostrel::test
