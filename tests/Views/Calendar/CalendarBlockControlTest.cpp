// The time-block control and its editor: status and notices by block state, which calendars are
// offered, the editor's form rules and intents, and the control's opening, reading and closing
// with reads held open by a gate.

#include "Ostrel/CalendarBoard/Planning/CalendarBlockControl.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/LineLimitedLabel.h"
#include "Ostrel/Design/SystemColors.h"

#include <QCoro/QCoroSignal>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtGui/QAccessible>
#include <QtGui/QShortcut>
#include <QtWidgets/QVBoxLayout>

#include <QtWidgets/QPushButton>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace ostrel;
using namespace ostrel::calendar;

namespace block_test {

// Builds a session with a block in the given state. No state means no block at all, which is
// different from a block whose state is "deleted". The block's calendar is 7, so source(7) is the
// one that matches it.
WorkSessionOut blockSession(std::optional<QString> state, bool enabled = true, QString reason = {}, QString title = QStringLiteral("Busy"))
{
    WorkSessionOut s;
    s.id = QStringLiteral("2C1B0F7E-6B0E-4C53-9F36-0D6A8E5B2A11");
    s.taskID = QStringLiteral("task-1");
    if (state) {
        WorkSessionBlockOut block;
        block.state = *state;
        block.enabled = enabled;
        block.reason = std::move(reason);
        block.sourceID = 7;
        block.title = std::move(title);
        block.availability = QStringLiteral("free");
        block.visibility = QStringLiteral("default");
        s.calendarBlock = block;
    }
    return s;
}

// The defaults give a calendar that may be offered, and each argument spoils one property. For
// canCreate, nullopt leaves out the whole access record, which is not the same as false; without
// an email there is no connection.
CalendarSourceOut source(std::int64_t id, CalendarKind kind = CalendarKind::google, bool enabled = true, bool writable = false,
                         std::optional<bool> canCreate = true, std::optional<QString> email = QStringLiteral("me@example.com"))
{
    CalendarSourceOut s;
    s.id = id;
    s.name = QStringLiteral("Cal %1").arg(id);
    s.kind = kind;
    s.enabled = enabled;
    s.writable = writable;
    if (canCreate) {
        CalendarEventAccessOut access;
        access.canCreate = *canCreate;
        s.eventAccess = access;
    }
    if (email) {
        CalendarConnectionRef connection;
        connection.email = *email;
        s.connection = connection;
    }
    return s;
}

TEST(CalendarBlockRules, StatusLineAndNoticesByBlockState)
{
    struct Case {
        std::optional<QString> state;
        QString reason;
        std::optional<QString> status;
        std::optional<QString> pause;
        bool outOfSync;
    };
    // The reason changes only the notice of a paused block: one reason has a text of its own,
    // another gets the general one. An unknown state counts as waiting, "deleted" reads like no
    // block, and only "conflict" and "detached" are out of sync.
    const Case cases[] = {
        {std::nullopt, {}, std::nullopt, std::nullopt, false},
        {QStringLiteral("synced"), {}, QStringLiteral("On Google Calendar"), std::nullopt, false},
        {QStringLiteral("paused"), QStringLiteral("legacy_mirror_pending"), QStringLiteral("Calendar syncing paused"),
         QStringLiteral("A deadline mirror still needs review. Your planned time is saved, and no second block will be created."), false},
        {QStringLiteral("paused"), QStringLiteral("token_expired"), QStringLiteral("Calendar syncing paused"),
         QStringLiteral("Your change is saved. It will sync when calendar access is available again."), false},
        {QStringLiteral("failed"), {}, QStringLiteral("Calendar block couldn't sync"), std::nullopt, false},
        {QStringLiteral("conflict"), {}, QStringLiteral("Changed in Google Calendar"), std::nullopt, true},
        {QStringLiteral("detached"), {}, QStringLiteral("Calendar syncing stopped"), std::nullopt, true},
        {QStringLiteral("abandoned"), {}, QStringLiteral("Calendar syncing stopped"), std::nullopt, false},
        {QStringLiteral("deleted"), {}, std::nullopt, std::nullopt, false},
        {QStringLiteral("queued_somewhere"), {}, QStringLiteral("Waiting for Google"), std::nullopt, false},
    };
    for (const Case &c : cases) {
        const WorkSessionOut s = blockSession(c.state, true, c.reason);
        SCOPED_TRACE(c.state.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(CalendarBlockRules::statusText(s), c.status);
        EXPECT_EQ(CalendarBlockRules::pauseNotice(s), c.pause);
        EXPECT_EQ(CalendarBlockRules::blockIsOutOfSync(s), c.outOfSync);
    }
    // Stopping gives up the sync but keeps the event on the other side. The removal intent,
    // checked further down, is also disabled and without a calendar; keepExternal is what tells
    // them apart.
    const WorkCalendarBlockIntent stop = CalendarBlockRules::stopSyncingIntent();
    EXPECT_FALSE(stop.enabled);
    EXPECT_FALSE(stop.sourceID);
    EXPECT_TRUE(stop.keepExternal);
    EXPECT_EQ(stop.title, QStringLiteral("Busy"));
}

TEST(CalendarBlockRules, OnlyEnabledReadOnlyGoogleCalendarsThatMayCreateAreOffered)
{
    // Calendars 2 to 6 each miss exactly one condition: the kind, being enabled, being read-only,
    // the right to create, and having an access record at all. A rule that is dropped lets exactly
    // its own id through.
    const std::vector<CalendarSourceOut> all{
        source(1),
        source(2, CalendarKind::msgraph),
        source(3, CalendarKind::google, false),
        source(4, CalendarKind::google, true, true),
        source(5, CalendarKind::google, true, false, false),
        source(6, CalendarKind::google, true, false, std::nullopt),
        source(7),
    };
    std::vector<std::int64_t> ids;
    for (const CalendarSourceOut &s : CalendarBlockRules::eligibleSources(all))
        ids.push_back(s.id);
    // The result keeps the order of the input.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 7}));
}

TEST(CalendarBlockEditorState, FormSeedsSavingRulesAndIntents)
{
    CalendarBlockEditorState fresh;
    fresh.loadFromBlock(blockSession(std::nullopt));
    // 0 means that no calendar is chosen; canSave() refuses it below.
    EXPECT_EQ(fresh.sourceID, 0);
    EXPECT_EQ(fresh.exportedTitle, QStringLiteral("Busy"));
    EXPECT_FALSE(fresh.useTaskTitle);

    // Any title but "Busy" counts as following the task title, even one that is not it.
    CalendarBlockEditorState named;
    named.loadFromBlock(blockSession(QStringLiteral("synced"), true, {}, QStringLiteral("Old name")));
    EXPECT_TRUE(named.useTaskTitle);
    EXPECT_EQ(named.sourceID, 7);
    EXPECT_EQ(named.availability, QStringLiteral("free"));
    EXPECT_EQ(named.visibility, QStringLiteral("default"));
    // The switch rewrites the exported title itself. Off puts "Busy" in place of "Old name", and
    // on takes the task title passed in, so the old name does not come back.
    named.setUseTaskTitle(false, QStringLiteral("Write report"));
    EXPECT_EQ(named.exportedTitle, QStringLiteral("Busy"));
    named.setUseTaskTitle(true, QStringLiteral("Write report"));
    EXPECT_EQ(named.exportedTitle, QStringLiteral("Write report"));

    const std::vector<CalendarSourceOut> sources{source(7), source(9)};
    LegacyMirrorPreview none;
    LegacyMirrorPreview mirrors;
    mirrors.mirrors.push_back(LegacyMirrorPreviewItem{QStringLiteral("Deadlines"), true, false, 3, QStringLiteral("synced")});
    CalendarBlockEditorState state = named;
    // Saving needs all of these together: the first argument true, a chosen calendar that is among
    // the offered ones, and, where the preview lists mirrors, the upgrade accepted. The lines
    // below break one condition at a time.
    EXPECT_TRUE(state.canSave(true, sources, none));
    EXPECT_FALSE(state.canSave(false, sources, none));
    // The state still holds calendar 7 and only 9 is offered, so an earlier choice does not count
    // by itself.
    EXPECT_FALSE(state.canSave(true, {source(9)}, none)) << "the block's calendar is no longer offered";
    EXPECT_FALSE(state.canSave(true, sources, mirrors));
    state.upgrade = true;
    EXPECT_TRUE(state.canSave(true, sources, mirrors));
    // Everything else is in order here, with the upgrade accepted and no mirrors, so the refusal
    // comes from the missing calendar alone.
    state.sourceID = 0;
    EXPECT_FALSE(state.canSave(true, sources, none));

    state.sourceID = 9;
    const WorkCalendarBlockIntent save = state.saveIntent();
    EXPECT_TRUE(save.enabled);
    EXPECT_EQ(save.sourceID, 9);
    EXPECT_EQ(save.title, QStringLiteral("Write report"));
    // The accepted upgrade is carried over from the state; saveIntent() takes no preview and so
    // cannot check whether there were mirrors.
    EXPECT_TRUE(save.upgradeLegacy);
    EXPECT_FALSE(save.keepExternal);
    const WorkCalendarBlockIntent removal = CalendarBlockEditorState::removalIntent();
    EXPECT_FALSE(removal.enabled);
    EXPECT_FALSE(removal.sourceID);
    EXPECT_FALSE(removal.keepExternal);

    EXPECT_EQ(CalendarBlockEditorState::sourceLabel(source(7)), QStringLiteral("Cal 7 \u00B7 me@example.com"));
    EXPECT_EQ(CalendarBlockEditorState::sourceLabel(source(8, CalendarKind::google, true, false, true, std::nullopt)),
              QStringLiteral("Cal 8 \u00B7 "))
        << "a calendar without a connection keeps the dot, with nothing after it";
}

// A long calendar title shows on two lines at most, cut with an ellipsis; its text stays whole.
TEST(CalendarBlockEditorWidget, TheCalendarTitleStopsAtTwoLines)
{
    const QString longTitle = QStringLiteral("Quarterly planning review with the whole product group and every open question "
                                             "from the last three retrospectives, written down before Friday");
    CalendarBlockEditor::Inputs in;
    in.session = blockSession(QStringLiteral("synced"), false, {}, longTitle);
    in.taskTitle = longTitle;
    in.sources = {source(7)};
    in.canEnable = true;
    CalendarBlockEditor editor(in);
    // The fixed width forces the long title to wrap; with free width it might fit on fewer lines
    // and nothing would be cut.
    editor.setFixedWidth(320);
    editor.show();
    QCoreApplication::processEvents();
    // The cast gives null both for a missing label and for one of another class, so one check
    // covers the two.
    auto *title = qobject_cast<LineLimitedLabel *>(editor.findChild<QLabel *>(QStringLiteral("calendar.block.title")));
    ASSERT_TRUE(title) << "a line-limited label";
    EXPECT_EQ(title->text(), longTitle);
    // shownLines() is what appears on screen, while text() still returns the whole title. The
    // second shown line has to end in the ellipsis character U+2026.
    const QStringList lines = title->shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    EXPECT_TRUE(title->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// Each picker is read by its label, not by the choice it shows (that is its value).
TEST(CalendarBlockEditorWidget, PickersAreNamedByTheirLabels)
{
    CalendarBlockEditor::Inputs in;
    in.session = blockSession(QStringLiteral("synced"), false);
    in.taskTitle = QStringLiteral("Write report");
    in.sources = {source(7)};
    in.canEnable = true;
    CalendarBlockEditor editor(in);
    editor.show();
    QCoreApplication::processEvents();
    // Object names paired with the label each picker must be announced by. The name and the value
    // are checked separately, since a picker named by its current choice would change its name
    // with each selection.
    const std::pair<const char *, QString> pickers[] = {
        {"calendar.block.calendar", QStringLiteral("Google Calendar")},
        {"calendar.block.show-as", QStringLiteral("Show as")},
        {"calendar.block.visibility", QStringLiteral("Visibility")},
    };
    for (const auto &[name, label] : pickers) {
        auto *picker = editor.findChild<QComboBox *>(QString::fromLatin1(name));
        ASSERT_TRUE(picker) << name;
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(picker);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->text(QAccessible::Name), label) << name;
        EXPECT_EQ(read->text(QAccessible::Value), picker->currentText()) << name;
    }
}

// Escape in any of the editor's controls cancels the editor, even inside a panel whose own
// Escape shortcut closes the panel.
TEST(CalendarBlockEditorWidget, EscapeCancelsTheEditorBeforeItsHoldersShortcut)
{
    QWidget holder;
    int holderClosed = 0;
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), &holder);
    // With this context the shortcut also answers while a child of the holder has focus, so it
    // competes with the editor for each Escape pressed below.
    close->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(close, &QShortcut::activated, &holder, [&] { ++holderClosed; });
    int cancelled = 0;
    CalendarBlockEditor::Inputs in;
    in.session = blockSession(std::nullopt);
    in.taskTitle = QStringLiteral("Write report");
    in.sources = {source(7)};
    in.canEnable = true;
    // The callback only counts and leaves the editor open, so the loop can go on to the next
    // control.
    in.onCancel = [&] { ++cancelled; };
    auto *editor = new CalendarBlockEditor(in, &holder);
    (new QVBoxLayout(&holder))->addWidget(editor);
    holder.show();
    holder.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&holder));
    // A check box and two combo boxes, because each kind of control has key handling of its own
    // that Escape has to get past.
    for (const char *name : {"calendar.block.use-task-title", "calendar.block.calendar", "calendar.block.show-as"}) {
        auto *control = editor->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_TRUE(control) << name;
        control->setFocus();
        const int before = cancelled;
        QTest::keyClick(control, Qt::Key_Escape);
        // Compared with the count before the press, so each Escape must cancel exactly once and
        // not once per widget it passes through.
        EXPECT_EQ(cancelled, before + 1) << name;
    }
    EXPECT_EQ(holderClosed, 0);
}

TEST(CalendarBlockEditorWidget, EnabledBlockLocksTheCalendarAndOffersRemoval)
{
    std::vector<WorkCalendarBlockIntent> saved;
    CalendarBlockEditor::Inputs in;
    in.session = blockSession(QStringLiteral("synced"), true);
    in.taskTitle = QStringLiteral("Write report");
    in.sources = {source(7)};
    // The block is enabled while enabling is not allowed, so the editor must refuse to save and
    // still let the block be removed.
    in.canEnable = false;
    in.onSave = [&](const WorkCalendarBlockIntent &intent) { saved.push_back(intent); };
    CalendarBlockEditor editor(in);
    auto *calendar = editor.findChild<QComboBox *>(QStringLiteral("calendar.block.calendar"));
    ASSERT_TRUE(calendar);
    EXPECT_FALSE(calendar->isEnabled());
    // The item's data holds the calendar's id; the locked picker must still show the block's own
    // calendar, 7.
    EXPECT_EQ(calendar->currentData().toLongLong(), 7);
    EXPECT_FALSE(editor.canSave());
    // Called directly and not through the button, so save() has to check canSave() itself and
    // leave onSave uncalled.
    editor.save();
    EXPECT_TRUE(saved.empty());
    // Removal goes through even when saving is off.
    auto *remove = editor.findChild<DetailActionButton *>(QStringLiteral("calendar.block.remove"));
    ASSERT_TRUE(remove);
    remove->click();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved[0].enabled);

    // No eligible calendar: only the explanation, the settings button and Cancel.
    int opened = 0;
    CalendarBlockEditor::Inputs empty;
    empty.session = blockSession(std::nullopt);
    empty.openSettings = [&] { ++opened; };
    CalendarBlockEditor bare(empty);
    EXPECT_FALSE(bare.findChild<QComboBox *>(QStringLiteral("calendar.block.calendar")));
    EXPECT_FALSE(bare.findChild<DetailActionButton *>(QStringLiteral("calendar.block.save")));
    EXPECT_FALSE(bare.findChild<DetailActionButton *>(QStringLiteral("calendar.block.remove")));
    auto *settings = bare.findChild<DetailActionButton *>(QStringLiteral("calendar.block.open-settings"));
    ASSERT_TRUE(settings);
    // A notice button: the subtle solid look at the quiet-state size, taller than a plain action.
    const auto *look = std::get_if<HeaderActionStyle>(&settings->look());
    EXPECT_TRUE(look && *look == HeaderActionStyle::subtleSolid);
    EXPECT_TRUE(settings->currentState().quietStateAction);
    EXPECT_GE(settings->sizeHint().height(), 36);
    settings->click();
    EXPECT_EQ(opened, 1);
}

// Signals that its reads may go on. Q_OBJECT in a .cpp file needs the moc include at the end.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// Reads that wait for their gate, then answer or fail.
struct Reads {
    // One gate for each read, so a test can let the calendars answer while the preview is still
    // held.
    Gate sourcesGate, previewGate;
    bool sourcesFail = false, previewFail = false;
    // The second calendar is of a kind that is not offered, so a load gives two sources but one
    // eligible source.
    std::vector<CalendarSourceOut> answer{source(7), source(8, CalendarKind::msgraph)};
    std::optional<QString> scope = QStringLiteral("server|account-1");
    bool reduceMotion = false;
    // The token the last preview read was given.
    CancellationToken previewCancel;

    CalendarBlockControl::Services services()
    {
        CalendarBlockControl::Services s;
        s.sources = [this]() -> QCoro::Task<std::vector<CalendarSourceOut>> {
            // The answer and the failure flag are read after the wait, so a test can still change
            // them while the read is held.
            co_await qCoro(&sourcesGate, &Gate::opened);
            if (sourcesFail)
                throw std::runtime_error("offline");
            // A copy: a member named in co_return is moved from.
            std::vector<CalendarSourceOut> copy = answer;
            co_return copy;
        };
        s.preview = [this](QString, CancellationToken cancel) -> QCoro::Task<LegacyMirrorPreview> {
            // Stored before the wait, so a test can look at the token during the read. The read
            // does not react to it: even when cancelled, it ends only once its gate opens.
            previewCancel = cancel;
            co_await qCoro(&previewGate, &Gate::opened);
            if (previewFail)
                throw std::runtime_error("offline");
            co_return LegacyMirrorPreview{};
        };
        // Evaluated on each call, so assigning scope during a read acts as a change of account.
        s.accountScope = [this] { return scope; };
        s.reduceMotion = [this] { return reduceMotion; };
        s.openSettings = [] {};
        return s;
    }
    // Reaches only reads that already wait, so the control has to be opened first. Both signals go
    // out before the event loop turns and lets the control take in the answers.
    void answerBoth()
    {
        Q_EMIT sourcesGate.opened();
        Q_EMIT previewGate.opened();
        QCoreApplication::processEvents();
    }
};

bool shown(const QWidget &control, const char *name)
{
    const auto *w = control.findChild<QWidget *>(QString::fromLatin1(name));
    // isVisibleTo() asks whether the widget would be seen if the control were, so it does not
    // depend on the control's own window. A widget that does not exist counts as not shown, so a
    // false result covers both missing and hidden.
    return w && w->isVisibleTo(&control);
}

TEST(CalendarBlockControlWidget, CompactControlOpensOnRequestReadsAndCommits)
{
    Reads reads;
    std::vector<WorkCalendarBlockIntent> commits;
    int dismissed = 0;
    CalendarBlockControl control(blockSession(QStringLiteral("synced"), false), QStringLiteral("Write report"),
                                 [&](const WorkCalendarBlockIntent &intent) { commits.push_back(intent); }, reads.services());
    control.setCompactEntry(true);
    control.setCanEnable(true);
    control.setOnDismiss([&] { ++dismissed; });
    control.show();
    EXPECT_TRUE(shown(control, "calendar.block.status"));
    EXPECT_FALSE(shown(control, "calendar.block.entry")) << "a closed compact control has no entry button";

    // An empty request leaves the control closed; only a request with an id opens it.
    control.setExpansionRequest(std::nullopt);
    EXPECT_FALSE(control.expanded());
    control.setExpansionRequest(QUuid::createUuid());
    EXPECT_TRUE(control.expanded());
    // The control opens before the reads have answered, and until then the entry button stays in
    // view; the editor replaces it once both answers are in.
    EXPECT_TRUE(control.loading());
    EXPECT_TRUE(shown(control, "calendar.block.entry"));
    EXPECT_TRUE(control.lastChangeAnimated());

    reads.answerBoth();
    EXPECT_FALSE(control.loading());
    ASSERT_TRUE(control.editor());
    // Two calendars were read, and the one of the other kind is filtered out.
    ASSERT_EQ(control.eligibleSources().size(), 1u);
    EXPECT_FALSE(shown(control, "calendar.block.entry")) << "the editor takes the entry button's place";

    auto *calendar = control.editor()->findChild<QComboBox *>(QStringLiteral("calendar.block.calendar"));
    ASSERT_TRUE(calendar);
    // With a single eligible calendar, index 1 is that calendar, id 7, as the commit below
    // confirms; an entry of another sort stands ahead of it.
    calendar->setCurrentIndex(1);
    // The block's stored title is "Busy", so the editor starts with the box unchecked; checking it
    // is what puts "Write report" into the commit.
    control.editor()->findChild<QCheckBox *>(QStringLiteral("calendar.block.use-task-title"))->setChecked(true);
    control.editor()->findChild<DetailActionButton *>(QStringLiteral("calendar.block.save"))->click();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_TRUE(commits[0].enabled);
    EXPECT_EQ(commits[0].sourceID, 7);
    EXPECT_EQ(commits[0].title, QStringLiteral("Write report"));
    // An accepted commit closes the control, drops what was read for the editor and reports the
    // dismissal once.
    EXPECT_FALSE(control.expanded());
    EXPECT_FALSE(control.preview()) << "a close forgets the preview";
    EXPECT_EQ(dismissed, 1);
}

// Escape in the editor hands the keyboard back to what opened it (the entry button, or the
// opener the owner names for a compact control), never to the window's first control.
TEST(CalendarBlockControlWidget, EscapeInTheEditorGivesTheKeyboardBackToItsOpener)
{
    for (const bool compact : {false, true}) {
        Reads reads;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Stands first in the window so that a focus falling back to the window's first control
        // would land here and fail the last check.
        auto *first = new QPushButton(QStringLiteral("Meetings"), &window);
        auto *opener = new QPushButton(QStringLiteral("Scheduling actions"), &window);
        auto *control = new CalendarBlockControl(blockSession(QStringLiteral("synced"), false), QStringLiteral("Write report"),
                                                 [](const WorkCalendarBlockIntent &) {}, reads.services(), &window);
        control->setCompactEntry(compact);
        control->setCanEnable(true);
        // A closed compact control shows no entry button, so it has nothing of its own to return
        // focus to and must be told where to go.
        if (compact)
            control->setKeyboardReturn(opener);
        layout->addWidget(first);
        layout->addWidget(opener);
        layout->addWidget(control);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto *entry = control->findChild<QWidget *>(QStringLiteral("calendar.block.entry"));
        ASSERT_TRUE(entry);
        if (compact) {
            // The opener holds the focus when the request comes, as it would after being used from
            // the keyboard.
            opener->setFocus();
            control->setExpansionRequest(QUuid::createUuid());
        } else {
            entry->setFocus();
            QTest::keyClick(entry, Qt::Key_Space);
        }
        reads.answerBoth();
        ASSERT_TRUE(control->editor()) << compact;
        auto *calendar = control->editor()->findChild<QWidget *>(QStringLiteral("calendar.block.calendar"));
        ASSERT_TRUE(calendar);
        calendar->setFocus();
        ASSERT_TRUE(calendar->hasFocus());
        QTest::keyClick(calendar, Qt::Key_Escape);
        EXPECT_FALSE(control->expanded()) << compact;
        // The cast gives both branches the same pointer type. Compact, focus has to return to the
        // opener; otherwise to the entry button, which is in view again after the close.
        EXPECT_EQ(QApplication::focusWidget(), compact ? static_cast<QWidget *>(opener) : entry)
            << compact << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
}

// Opened from the keyboard, the editor hands the keyboard to its first control, which a screen
// reader names; the editor itself is never a Tab stop of its own.
TEST(CalendarBlockControlWidget, OpeningTheEditorPutsTheKeyboardOnItsFirstNamedControl)
{
    struct Case {
        const char *label;
        bool blockEnabled;
        bool noSources;
        const char *expected;
        QString name;
    };
    // The expected control is the first one that can be used. An enabled block locks the calendar
    // picker, so focus goes on to the check box; with no eligible calendar, the settings button is
    // the first control there is.
    const Case cases[] = {
        {"no block", false, false, "calendar.block.calendar", QStringLiteral("Google Calendar")},
        {"block on: picker disabled", true, false, "calendar.block.use-task-title", QStringLiteral("Use task title")},
        {"no eligible calendar", false, true, "calendar.block.open-settings", QStringLiteral("Open Calendar settings")},
    };
    for (const Case &c : cases) {
        Reads reads;
        // Emptied before the control opens, so the read succeeds with no calendars and the control
        // does not take it for a failure.
        if (c.noSources)
            reads.answer.clear();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *control = new CalendarBlockControl(blockSession(QStringLiteral("synced"), c.blockEnabled), QStringLiteral("Write report"),
                                                 [](const WorkCalendarBlockIntent &) {}, reads.services(), &window);
        control->setCanEnable(true);
        layout->addWidget(control);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto *entry = control->findChild<QWidget *>(QStringLiteral("calendar.block.entry"));
        ASSERT_TRUE(entry);
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Space);
        // The editor exists only after both answers, so the focus has to move from the entry
        // button at that point and not on the key press.
        reads.answerBoth();
        ASSERT_TRUE(control->editor()) << c.label;
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << c.label;
        EXPECT_EQ(focused->objectName(), QString::fromLatin1(c.expected)) << c.label;
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(focused);
        ASSERT_TRUE(read) << c.label;
        EXPECT_EQ(read->text(QAccessible::Name), c.name) << c.label;
        EXPECT_FALSE(control->editor()->focusPolicy() & Qt::TabFocus) << c.label;
    }
}

TEST(CalendarBlockControlWidget, TextRowsTakeTheContrastForegroundInEitherAppearance)
{
    Reads reads;
    CalendarBlockControl control(blockSession(QStringLiteral("paused")), QStringLiteral("T"), [](const WorkCalendarBlockIntent &) {},
                                 reads.services());
    control.show();
    for (const bool dark : {false, true}) {
        const Appearance appearance = Appearance::named(dark, false);
        AppearanceMonitor::shared().setOverride(appearance);
        const QColor expected = ContrastForeground::color(ContrastForeground::Input{}, appearance, 0);
        // If the two colours were equal, a row left with the plain label colour would pass
        // unnoticed.
        ASSERT_NE(expected, SystemColors::color(SystemColor::label, appearance)) << "the check must tell the two apart";
        for (const char *name : {"calendar.block.status", "calendar.block.paused"}) {
            const auto *row = control.findChild<QLabel *>(QString::fromLatin1(name));
            ASSERT_TRUE(row) << name;
            // The rows were built and shown before the override, so they must take on the new
            // colour when the appearance changes and not only at creation.
            EXPECT_EQ(row->palette().color(QPalette::WindowText), expected) << name << (dark ? " dark" : " light");
        }
    }
    // The monitor is shared by the whole program, so an override left in place would reach the
    // tests that follow.
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

TEST(CalendarBlockControlWidget, FailuresCancellationAndAccountChange)
{
    Reads reads;
    reads.reduceMotion = true;
    bool refuse = true;
    CalendarBlockControl control(blockSession(QStringLiteral("conflict")), QStringLiteral("Write report"),
                                 [&](const WorkCalendarBlockIntent &intent) {
                                     // A throwing callback is how a commit is refused; the control
                                     // has to catch it and turn it into saveFailed().
                                     if (refuse)
                                         throw std::runtime_error("no");
                                     EXPECT_TRUE(intent.keepExternal);
                                 },
                                 reads.services());
    control.show();
    // A conflict offers stopping the sync and nothing else, open or not.
    EXPECT_TRUE(shown(control, "calendar.block.conflict"));
    EXPECT_TRUE(shown(control, "calendar.block.stop-syncing"));
    EXPECT_FALSE(shown(control, "calendar.block.entry"));
    // Opening is allowed, but even with both answers in no editor appears: a block in conflict
    // cannot be edited. Reduced motion is on, so the change is not animated.
    control.expand();
    EXPECT_FALSE(control.lastChangeAnimated());
    reads.answerBoth();
    EXPECT_FALSE(control.editor());
    // A refused commit keeps the control open and says so, also across a reopening.
    control.findChild<DetailActionButton *>(QStringLiteral("calendar.block.stop-syncing"))->click();
    EXPECT_TRUE(control.saveFailed());
    EXPECT_TRUE(control.expanded());
    // Closing hides the control's content but not the failure message, which has to last until a
    // commit succeeds.
    QTest::keyClick(&control, Qt::Key_Escape);
    EXPECT_FALSE(control.expanded());
    EXPECT_TRUE(shown(control, "calendar.block.save-failed"));
    refuse = false;
    // The same action again, now accepted, and this clears the failure.
    control.stopSyncing();
    EXPECT_FALSE(control.saveFailed());

    // Closed while reading: nothing applied, no failure shown, not loading after.
    CalendarBlockControl other(blockSession(std::nullopt), QStringLiteral("T"), [](const WorkCalendarBlockIntent &) {}, reads.services());
    other.show();
    // Set before the read ends, so that a control which still listened after closing would show a
    // failure here.
    reads.sourcesFail = true;
    other.expand();
    other.collapse();
    reads.answerBoth();
    EXPECT_FALSE(other.loading());
    EXPECT_FALSE(other.loadFailed());
    EXPECT_TRUE(other.sources().empty());

    // The calendars refused: the running preview read is given up, and its end awaited.
    other.expand();
    // Only the calendars' gate opens, and that read fails. The control cancels the preview's token
    // but keeps loading until the preview has ended too, so no read is left running behind a
    // finished load.
    Q_EMIT reads.sourcesGate.opened();
    QCoreApplication::processEvents();
    EXPECT_TRUE(reads.previewCancel.isCancelled());
    EXPECT_TRUE(other.loading()) << "the preview's end is awaited";
    Q_EMIT reads.previewGate.opened();
    QCoreApplication::processEvents();
    EXPECT_FALSE(other.loading());
    EXPECT_TRUE(other.loadFailed());
    other.collapse();
    // A read whose calendars come is not given up.
    reads.sourcesFail = false;
    other.expand();
    reads.answerBoth();
    // Each opening hands the preview a new token, so this is the token of the present read and not
    // the one cancelled above.
    EXPECT_FALSE(reads.previewCancel.isCancelled());
    other.collapse();

    // The calendars read, the preview refused: the failure row, and the old calendars stay.
    reads.sourcesFail = false;
    other.expand();
    reads.answerBoth();
    ASSERT_EQ(other.sources().size(), 2u);
    other.collapse();
    // The new answer has one calendar and the old one two. The size staying at 2 shows that a load
    // is applied only when both reads succeed, so no half of it gets through.
    reads.answer = {source(9)};
    reads.previewFail = true;
    other.expand();
    reads.answerBoth();
    EXPECT_TRUE(other.loadFailed());
    EXPECT_TRUE(shown(other, "calendar.block.try-again"));
    EXPECT_EQ(other.sources().size(), 2u);

    // An answer that arrives after the account changed is dropped without a message.
    reads.previewFail = false;
    // Trying again starts a full load, which waits at both gates; the account changes before they
    // open.
    other.findChild<DetailActionButton *>(QStringLiteral("calendar.block.try-again"))->click();
    EXPECT_FALSE(other.loadFailed()) << "a load clears the failure when it starts";
    reads.scope = QStringLiteral("server|account-2");
    reads.answerBoth();
    EXPECT_FALSE(other.loadFailed());
    // The dropped answer held only calendar 9, so a count of 2 means the earlier list was left
    // untouched.
    EXPECT_EQ(other.sources().size(), 2u);
    EXPECT_FALSE(other.editor());
}

} // namespace block_test

#include "CalendarBlockControlTest.moc"
