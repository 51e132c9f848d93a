/*
 * Checks the tray menu at two levels. MenuBarExtraSpec::items turns a MenuBarExtraInput into a
 * list of items, and lines() flattens that list to strings so that wording, order and enabled
 * state are compared together. The other tests build a real MenuBarExtra from four callbacks: one
 * supplies the input, one receives the chosen action, and the last two run when the menu opens and
 * closes. Where such a test changes the state, it does so in a local that the first callback
 * captures by reference, and the menu picks the change up at refresh() or aboutToShow.
 */
#include "Ostrel/Capture/MenuBarExtra.h"
#include "Ostrel/Design/DesignSystem.h"
#include "OstrelKit/Strings/Strings.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {
using Item = MenuBarExtraItem;
using Phase = app::AppPhase;

// The items as "text:", "button:" (with "(off)" when disabled) and "---" lines.
QStringList lines(const MenuBarExtraInput &in)
{
    QStringList out;
    // Items keep their order, so a comparison of the result also fails when two items swap places.
    // A disabled text item gets no "(off)" mark, because the mark is added for buttons alone.
    for (const Item &i : MenuBarExtraSpec::items(in)) {
        if (i.kind == Item::Kind::separator)
            out << QStringLiteral("---");
        else
            out << (i.kind == Item::Kind::text ? QStringLiteral("text:") : QStringLiteral("button:")) + i.title +
                       (i.kind == Item::Kind::button && !i.enabled ? QStringLiteral(" (off)") : QString());
    }
    return out;
}

// What the program hands the menu when nothing is going on.
MenuBarExtraInput idle()
{
    // Value-initialised: each test starts from the struct's own defaults and sets just the fields
    // it is about.
    return {};
}
} // namespace

TEST(MenuBarExtra, TheMenuFollowsTheCapturePhase)
{
    // The tail of the idle menu, which follows the capture items and their separator.
    const QStringList commands{"button:Open Ostrel", "button:Quick Capture", "button:New Note from Clipboard",
                               "button:Settings…", "button:Quit Ostrel"};
    EXPECT_EQ(lines(idle()), QStringList({"button:Take notes", "---"}) + commands);

    MenuBarExtraInput denied = idle();
    denied.microphoneDenied = true;
    // Two conditions at once, to pin their order: the microphone warning comes first, then the
    // progress line, and "Take notes" stays in the menu but disabled.
    denied.phase = Phase::processing(app::PipelineStage::enhance);
    EXPECT_EQ(lines(denied).mid(0, 5), QStringList({"text:Microphone access is off", "button:Fix in Settings → Meetings",
                                                    "text:Processing: Writing notes…", "button:Take notes (off)", "---"}));

    MenuBarExtraInput recording = idle();
    recording.phase = Phase::recording(Date::now());
    recording.isPaused = true;
    // With both flags set the auto-stop lines stand above the paused ones, so neither state hides
    // the other.
    recording.autoStopArmed = true;
    const QStringList rec = lines(recording);
    EXPECT_EQ(rec.mid(0, 6), QStringList({"text:Meeting ended · stopping soon", "button:Keep going", "text:Paused",
                                          "button:Resume", "button:Stop and Summarize", "---"}));
    // While recording, the last item is worded differently from the idle menu's "Quit Ostrel".
    EXPECT_EQ(rec.back(), QStringLiteral("button:Finish Notes & Quit"));

    recording.isPaused = false;
    // With both flags cleared the first line ends in a start time that depends on the clock, so
    // the check stops at the fixed prefix.
    recording.autoStopArmed = false;
    EXPECT_TRUE(lines(recording).front().startsWith(QStringLiteral("text:Taking notes since ")));

    MenuBarExtraInput failed = idle();
    // The stage reaches the menu in words (write reads "finalizing"), while the error text "boom"
    // is in none of the three lines compared here.
    failed.phase = Phase::error(app::PipelineStage::write, QStringLiteral("boom"));
    EXPECT_EQ(lines(failed).mid(0, 3),
              QStringList({"text:Couldn't finish finalizing. Retry below.", "button:Retry", "button:Take notes"}));

    MenuBarExtraInput silent = idle();
    silent.phase = Phase::noConversation();
    EXPECT_EQ(lines(silent).mid(0, 3), QStringList({"text:No confirmed speech was found.", "button:Retry", "button:Take notes"}));

    MenuBarExtraInput done = idle();
    done.phase = Phase::done(QUrl(QStringLiteral("https://web.example.test/meetings/M1")));
    EXPECT_EQ(lines(done).mid(0, 2), QStringList({"button:Take notes", "button:Open Last Note"}));
}

// The tray shows the state's status symbol while a capture runs, is processed or failed, and the
// program's own icon again once nothing is under way or the notes are done.
TEST(MenuBarExtra, TheIconShowsTheStatusWhileACaptureIsUnderWay)
{
    // Captured by reference below: assigning to it changes nothing on the tray until refresh()
    // reads it again.
    MenuBarExtraInput in = idle();
    in.statusSymbol = QStringLiteral("waveform.circle");
    MenuBarExtra extra({[&] { return in; }, [](Item::Action) {}, {}, {}});
    // The picture of the program's own icon, taken before any capture. The later checks compare
    // against these pixels, so it has to be grabbed before the first refresh with another phase.
    const QImage own = extra.icon().pixmap(32, 32).toImage();
    ASSERT_FALSE(own.isNull());
    // A status symbol is already set here, yet none is shown: the phase decides whether the symbol
    // is used, not whether one is present.
    EXPECT_EQ(extra.iconSymbol(), std::nullopt);

    struct Case {
        Phase phase;
        QString symbol;
    };
    const std::vector<Case> underWay{{Phase::recording(Date(820000000)), QStringLiteral("waveform.circle.fill")},
                                     {Phase::processing(app::PipelineStage::transcribe), QStringLiteral("gearshape.circle")},
                                     {Phase::error(app::PipelineStage::write, QStringLiteral("boom")), QStringLiteral("exclamationmark.circle")},
                                     {Phase::noConversation(), QStringLiteral("waveform.badge.exclamationmark")}};
    for (const Case &c : underWay) {
        in.phase = c.phase;
        in.statusSymbol = c.symbol;
        extra.refresh();
        EXPECT_EQ(extra.iconSymbol(), c.symbol);
        // The symbol's name alone would not prove that the drawn icon changed, so the pixels are
        // compared as well.
        EXPECT_NE(extra.icon().pixmap(32, 32).toImage(), own) << c.symbol.toStdString();
    }

    in.phase = Phase::done(QUrl(QStringLiteral("https://web.example.test/meetings/M1")));
    // Coming from a failed state, the icon must return to the same pixels as at the start,
    // although a symbol is still supplied.
    in.statusSymbol = QStringLiteral("waveform.circle");
    extra.refresh();
    EXPECT_EQ(extra.iconSymbol(), std::nullopt);
    EXPECT_EQ(extra.icon().pixmap(32, 32).toImage(), own);
}

TEST(MenuBarExtra, CalendarLinesPolicyAndUpdates)
{
    MenuBarExtraInput in = idle();
    // An event with an empty title is not the same as no event: the idle menu has no "Now:" line,
    // while this one gets "Untitled meeting".
    in.currentEvent = QString();
    in.serviceNextEvent = QStringLiteral("Service standup");
    // Index 2 is where the idle menu's commands begin, so the event lines stand before them and
    // bring a separator of their own.
    EXPECT_EQ(lines(in).mid(2, 3), QStringList({"text:Now: Untitled meeting", "text:Next: Service standup", "---"}));
    // The service's event stays set, so this shows precedence between the two sources and not a
    // mere replacement.
    in.nextEvent = QStringLiteral("Local review");
    EXPECT_EQ(lines(in).mid(3, 1), QStringList({"text:Next: Local review"})) << "the local next event wins";

    MenuBarExtraInput blocked = idle();
    blocked.policyAllowsEditing = false;
    blocked.editingBlocked = true;
    blocked.updaterConfigured = true;
    blocked.captureBusy = true;
    // The full list is compared, so an extra item would fail too. The update item, absent from the
    // idle menu, appears but is disabled; Open, Settings and Quit stay usable. The flags are set
    // together, so this does not tell which flag disables which item.
    EXPECT_EQ(lines(blocked), QStringList({"button:Take notes (off)", "---", "button:Open Ostrel", "button:Quick Capture (off)",
                                           "button:New Note from Clipboard (off)", "button:Check for Updates… (off)",
                                           "button:Settings…", "button:Quit Ostrel"}));
}

// A menu item takes a single "&" as a mnemonic mark: the catalogue's "Finish Notes & Quit" and an
// event's title must read as written, not with the ampersand swallowed or underlined.
TEST(MenuBarExtra, AmpersandsReadAsWritten)
{
    MenuBarExtraInput in = idle();
    in.phase = Phase::recording(Date::now());
    in.currentEvent = QStringLiteral("Birthdays & Anniversaries");
    // A single and a double ampersand in one title. Qt draws "&&" as one "&", so each must be
    // doubled: "R&&D &&&& QA" is drawn as "R&D && QA". Escaping just the lone one would lose a
    // character.
    in.serviceNextEvent = QStringLiteral("R&D && QA");
    MenuBarExtra extra({[&] { return in; }, [](Item::Action) {}, {}, {}});
    QStringList shown;
    for (QAction *action : extra.menu()->actions())
        if (!action->isSeparator())
            shown << action->iconText();   // the text with mnemonic marks taken out, as drawn
    EXPECT_TRUE(shown.contains(QStringLiteral("Now: Birthdays & Anniversaries"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Next: R&D && QA"))) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.back(), QStringLiteral("Finish Notes & Quit"));
}

TEST(MenuBarExtra, ChoosingAnItemRunsItsAction)
{
    std::vector<Item::Action> ran;
    MenuBarExtra extra({[] { return idle(); }, [&](Item::Action a) { ran.push_back(a); }, {}, {}});
    // Rebuilds the items once before they are used, so the test covers items made by a refresh and
    // not just those from construction.
    extra.refresh();
    // A copy of the list of pointers. It stays usable across both triggers because this test's
    // action callback only records and does not rebuild the menu.
    const auto actions = extra.menu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    actions.front()->trigger();
    actions.back()->trigger();
    EXPECT_EQ(ran, (std::vector<Item::Action>{Item::Action::takeNotes, Item::Action::quit}));
}

TEST(MenuBarExtra, OpeningTheMenuRefreshesTheMicrophoneLine)
{
    bool denied = false;
    int opened = 0;
    int closed = 0;
    MenuBarExtra::Actions actions{[&] {
                                      MenuBarExtraInput in = idle();
                                      in.microphoneDenied = denied;
                                      return in;
                                  },
                                  [](Item::Action) {},
                                  [&] {
                                      ++opened;
                                      // The flag changes nowhere but in the opening callback. The
                                      // microphone line can therefore appear only if that callback
                                      // runs before the input is read and the items are rebuilt;
                                      // the reverse order would show the old state.
                                      denied = true;   // turned off while the menu was closed
                                  },
                                  [&] { ++closed; }};
    MenuBarExtra extra(std::move(actions));
    ASSERT_FALSE(extra.menu()->actions().isEmpty());
    EXPECT_NE(extra.menu()->actions().front()->text(), Strings::Capture::microphoneAccessIsOff());
    // The signal is emitted directly, which runs the menu's opening work without putting a window
    // on screen.
    Q_EMIT extra.menu()->aboutToShow();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(extra.menu()->actions().front()->text(), Strings::Capture::microphoneAccessIsOff());
    // Closing gives up what the opening started (the service-calendar read).
    Q_EMIT extra.menu()->aboutToHide();
    EXPECT_EQ(closed, 1);
}

// What the app log category said while alive.
struct AppLog {
    // Static because qInstallMessageHandler takes a plain function pointer, so the lambda cannot
    // capture the instance. All instances share this pointer, so only one may be alive at a time.
    static inline QStringList *lines = nullptr;
    QStringList said;
    QtMessageHandler previous;
    AppLog()
    {
        // Set before the handler is installed, so that no message finds it null.
        lines = &said;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            // Keeps critical messages whose category ends in ".app". Other messages are dropped,
            // not passed on to the previous handler, for as long as this object lives.
            if (lines && type == QtCriticalMsg && context.category && QLatin1String(context.category).endsWith(QLatin1String(".app")))
                lines->append(text);
        });
    }
    ~AppLog()
    {
        // The handler goes first and the pointer after it, so the list is not written to once this
        // object is gone.
        qInstallMessageHandler(previous);
        lines = nullptr;
    }
};

TEST(MenuBarExtra, AFailedPipelineIsLoggedWithItsStageEachTimeTheMenuIsBuilt)
{
    MenuBarExtraInput in = idle();
    MenuBarExtra extra({[&] { return in; }, [](Item::Action) {}, {}, {}});
    // Created after the menu, so whatever the first build logged is not counted.
    AppLog log;
    extra.refresh();
    EXPECT_TRUE(log.said.isEmpty());
    in.phase = Phase::error(app::PipelineStage::write, QStringLiteral("disk full"));
    extra.refresh();
    // Equality with a one-entry list also proves that the refresh logged once. Unlike the menu's
    // line, the log carries the error's own text.
    EXPECT_EQ(log.said, QStringList{QStringLiteral("pipeline failed at finalizing: disk full")});
}

TEST(MenuBarExtra, AnItemWhoseActionRebuildsTheMenuSurvivesIt)
{
    // Starting a capture changes the state, and a state change rebuilds the menu at once.
    MenuBarExtra *self = nullptr;
    int ran = 0;
    MenuBarExtra extra({[] { return idle(); }, [&](Item::Action) {
                            ++ran;
                            // Runs while the chosen QAction is still inside trigger(). Deleting
                            // that action at once here would leave Qt working on a freed object.
                            self->refresh();
                        },
                        {}, {}});
    // The callback needs the finished object, so the pointer is filled in after construction and
    // before the first trigger.
    self = &extra;
    // A QPointer turns null when its object is deleted, which lets the end of the test see the
    // deletion without touching freed memory.
    QPointer<QAction> first = extra.menu()->actions().front();
    first->trigger();
    EXPECT_EQ(ran, 1);
    EXPECT_NE(extra.menu()->actions().front(), first.data()) << "rebuilt";
    // Deferred deletions wait for control to return to the event loop, which does not happen
    // inside a test body, so they are delivered here by type, for all receivers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the old item is freed once it is done";
}

// The menu is built at the start and may first open long after the appearance changed.
TEST(MenuBarExtra, TheMenuOpensInTheAppearanceInForce)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const AppearanceRestore restore;
    const Appearance light = Appearance::named(false, false);
    const Appearance dark = Appearance::named(true, false);
    monitor.setOverride(light);
    // The light palette is applied before the menu exists, so the menu is built in the appearance
    // that is later replaced.
    DesignSystem::applyPalette(*qApp);
    MenuBarExtra extra({[] { return idle(); }, [](Item::Action) {}, {}, {}});
    QCoreApplication::processEvents();
    monitor.setOverride(dark);
    DesignSystem::applyPalette(*qApp);
    QCoreApplication::processEvents();
    // popup() returns at once, where exec() would hold the test inside the menu's own event loop.
    extra.menu()->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(extra.menu()->palette().color(QPalette::Window), DesignSystem::palette(dark).color(QPalette::Window));
    EXPECT_EQ(extra.menu()->palette().color(QPalette::WindowText), DesignSystem::palette(dark).color(QPalette::WindowText));
    extra.menu()->hide();
}

} // namespace ostrel::test
