/*
 * Draws the main window's parts to PNG files for each appearance: the shell with its rail, the
 * toolbar, the invitations sheet, the quiet states and a page of smaller chrome. The render
 * functions build real widgets over canned services, run the event loop for a short time and
 * return a grabbed image; the two tests set the appearance first and save what comes back. The
 * shell and chrome pictures share one settings store in a temporary folder. The sync monitor
 * behind the shell is static and lives on between renders.
 */
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/Recording/AppState.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/ToolbarSearchAnchor.h"
#include "Ostrel/Window/UpdateReadiness.h"
#include "Ostrel/Window/WindowRequests.h"
#include "Ostrel/Recording/CapturePorts.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Invites/InvitesSheet.h"
#include "Ostrel/Shell/MeetingEndedBanner.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Shell/RailChrome.h"
#include "Ostrel/Shell/SidebarRows.h"
#include "Ostrel/Shell/SyncStatusViews.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {

namespace {
// Takes the output folder from the environment if the variable holds something, otherwise from the
// macro set at build time.
QString shellGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// The window shell as a person sees it: the rail (notes selected, one item hovered by keyboard
// focus, the digit hints) beside a section's quiet state.
// Sync sources that report waiting changes and a service out of reach.
SyncStatusRailItem::Sources galleryOfflineSync(UserDefaults &defaults)
{
    // Static because the returned sources keep a plain pointer to it, which the shell goes on
    // using after this function has returned. The transfer it is given fails on each call, so no
    // network is touched.
    static app::BackendConnectionMonitor monitor([](TransferRequest) -> QCoro::Task<TransferReply> {
        throw TransferError(TransferError::Kind::ConnectionFailed, QNetworkReply::ConnectionRefusedError, QStringLiteral("offline"));
        // Not reached; the keyword turns the lambda into a coroutine, so the error arrives through
        // the task, as that of a real transfer would.
        co_return TransferReply{};
    });
    static SyncRailAttention *attention = nullptr;
    // Made on the first call, with the settings store of that call, and reused by later ones.
    if (!attention)
        attention = new SyncRailAttention(defaults);
    monitor.check(QStringLiteral("https://service.test"));
    // The check runs through a task, so the event loop has to turn until the failure has been
    // recorded. Returning earlier could hand the shell a monitor that hasn't yet reached the
    // unreachable state.
    EXPECT_TRUE(QTest::qWaitFor([] { return monitor.state() == app::BackendConnectionMonitor::State::unreachable; }));
    SyncStatusRailItem::Sources s;
    s.summary = [] { return SyncPendingSummary{2, 0, 1, 0, 0, 0, SyncPendingSummary::State::waiting}; };
    s.scope = [] { return std::optional<QString>(QStringLiteral("gallery")); };
    s.connection = &monitor;
    s.attention = attention;
    return s;
}

// Renders the whole shell as a signed-in user sees it, on the notes section, with the digit hints
// if asked. The notification centre and the options are declared before the shell and outlive it.
QImage renderShell(UserDefaults &defaults, bool hints)
{
    WindowContent::Options options;
    options.environment.signedIn = [] { return true; };
    options.environment.defaults = &defaults;
    NotificationCenter center;
    options.center = &center;
    // The sync sources come from a factory that the shell's side calls, so the wait for the
    // unreachable state happens inside that call.
    options.syncStatus = [&defaults](NotificationCenter &) { return galleryOfflineSync(defaults); };
    WindowContent shell(options);
    shell.state().setCalendarAppEnabled(true);
    shell.resize(900, 640);
    shell.show();
    shell.state().switchSection(AppSection::notes);
    if (hints) {
        // The key event goes straight to the shell, so neither keyboard focus nor a real key is
        // needed. The key then counts as held for 350 ms, which gives the hints time to appear.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(&shell, &press);
        QTest::qWait(350);
    }
    // Past the rail's eased change of selection (0.14 seconds).
    QTest::qWait(200);
    const QImage image = shell.grab().toImage();
    // Sent after the grab, so the hints are still up in the picture. It goes out without a press
    // as well, when no hints were asked for.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&shell, &release);
    return image;
}

// The chrome around the pages: the sync popover, the rail tooltip, the account panel, the
// meeting-ended banner, sidebar rows and the collection picker.
QImage renderChrome(UserDefaults &defaults)
{
    // Puts unrelated pieces on one page in three columns. The page is declared first and is the
    // parent of the widgets placed on it; the rail is a separate object that is never shown.
    QWidget page;
    page.setAutoFillBackground(true);
    auto *row = new QHBoxLayout(&page);
    auto *left = new QVBoxLayout;
    auto *popover = new SyncStatusPopoverContent([] {}, [] {}, &page);
    SyncStatusPopoverContent::Inputs in;
    in.summary = SyncPendingSummary{2, 1, 0, 0, 3, 0, SyncPendingSummary::State::waiting};
    in.presentation = SyncStatusPresentation(SyncStatusPresentation::State::unreachable);
    // Ten minutes before now. The current time is passed along with the inputs, so the popover can
    // work out the age from the two.
    in.lastConnected = Date::now().addingSeconds(-600);
    popover->setInputs(in, Date::now());
    popover->setAutoFillBackground(true);
    left->addWidget(popover);
    auto *tip = new RailTooltip(QStringLiteral("Working offline"), QStringLiteral("Ctrl+I"), QStringLiteral("2 changes waiting to sync"),
                                RailTooltip::Placement::trailing, 66, &page);
    tip->show();
    left->addWidget(tip);
    left->addWidget(new MeetingEndedBanner([] {}, &page));
    left->addStretch(1);
    row->addLayout(left);

    auto *middle = new QVBoxLayout;
    AppRail rail(defaults, {});
    rail.setAccount(QStringLiteral("Robin Vale"), QStringLiteral("robin@example.com"));
    auto *menu = new QLabel(&page);
    // The panel belongs to a rail that isn't on screen, so it hasn't been styled or sized by being
    // shown. Both are done by hand before the grab, or the picture could come out at a wrong size.
    rail.accountPanel()->ensurePolished();
    rail.accountPanel()->adjustSize();
    // The label keeps a picture of the panel, not the panel itself, so it doesn't matter that the
    // rail is destroyed before the page.
    menu->setPixmap(rail.accountPanel()->grab());
    middle->addWidget(menu);
    // The two loops give four rows: standard and organizer, each plain and selected.
    for (bool organizer : {false, true}) {
        for (bool selected : {false, true}) {
            SidebarIconRow::Spec spec;
            spec.icon = QStringLiteral("note.text");
            spec.title = organizer ? QStringLiteral("Organizer row") : QStringLiteral("Standard row");
            spec.organizer = organizer;
            spec.selected = selected;
            middle->addWidget(new SidebarIconRow(spec, new QLabel(QStringLiteral("12")), &page));
        }
    }
    middle->addStretch(1);
    row->addLayout(middle);

    // The chosen id "mkt" matches the second entry, so Marketing is the selected one. It is also
    // the entry without a count, beside two that have one.
    auto *picker = new SidebarCollectionPicker(QStringLiteral("Show list"),
                                               {{QStringLiteral("inbox"), QStringLiteral("Inbox"), QStringLiteral("note.text"), 4},
                                                {QStringLiteral("mkt"), QStringLiteral("Marketing"), QStringLiteral("list.bullet"), std::nullopt},
                                                {QStringLiteral("sum"), QStringLiteral("Summary"), QStringLiteral("list.bullet"), 12}},
                                               QStringLiteral("mkt"), [](const QString &) {}, &page);
    row->addWidget(picker, 0, Qt::AlignTop);
    page.resize(1100, 520);
    page.show();
    QTest::qWait(50);
    return page.grab().toImage();
}

// The invitations sheet after an invitation went out, with the share link ready.
QImage renderInvitesSheet()
{
    InvitesModel::Services services;
    services.loadInvites = []() -> QCoro::Task<std::vector<InviteOut>> { co_return std::vector<InviteOut>{}; };
    services.createInvite = []() -> QCoro::Task<InviteOut> {
        InviteOut invite;
        invite.code = QStringLiteral("K7Q2");
        co_return invite;
    };
    // Copies the function above, so the mailed invitation and the share link carry the same code.
    services.createShareInvite = services.createInvite;
    services.sendInvitation = [](QString, QString) -> QCoro::Task<std::optional<EmailDeliveryOut>> {
        co_return EmailDeliveryOut{QStringLiteral("sent")};
    };
    services.webURL = [] { return QStringLiteral("https://app.example.com"); };
    NotificationCenter center;
    QWidget window;
    InvitesSheetPresenter presenter(services, center, &window);
    // The presenter lives on the stack. If closing it deleted it, it would be destroyed a second
    // time at the end of this function.
    presenter.setAttribute(Qt::WA_DeleteOnClose, false);
    presenter.show();
    InvitesModel &model = presenter.sheet()->model();
    model.setComposerDraft(QStringLiteral("ada@example.com"));
    // Runs the event loop until the submission is done. The share payload is awaited separately on
    // the next line, because the end of the submission alone doesn't say that the link is ready.
    QCoro::waitFor(model.submitComposer());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.sharePayload().has_value(); }));
    QTest::qWait(50);
    return presenter.grab().toImage();
}

// Three variants side by side: text with an icon, text with a button, and the loading state, which
// is the one built with the flag set to true.
QImage renderQuietStates()
{
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *plain = new QuietStateView({QStringLiteral("No archived notes"), QStringLiteral("Archive a note to keep it outside your active library.")},
                                     QStringLiteral("archivebox"), QuietStateView::Placement::compact, false, &page);
    auto *withAction = new QuietStateView({QStringLiteral("Couldn't load the archive"), QStringLiteral("Check your connection and try again.")},
                                          QString(), QuietStateView::Placement::compact, false, &page);
    withAction->addAction(new QPushButton(QStringLiteral("Try again")));
    auto *loading = new QuietStateView({QStringLiteral("Loading the archive…"), QString()}, QString(),
                                       QuietStateView::Placement::compact, true, &page);
    row->addWidget(plain);
    row->addWidget(withAction);
    row->addWidget(loading);
    page.resize(1200, 260);
    page.show();
    QTest::qWait(350);
    return page.grab().toImage();
}
// The search field of the toolbar as the quick-open view rests in it: fixed at the slot's width,
// which the anchor hands it again when the slot changes.
class GallerySearchField : public QLineEdit {
public:
    // Setting a fixed size also sets the minimum size, so the hint follows the width last given to
    // the field. The line edit's own hint comes from its font and would ignore the slot.
    QSize sizeHint() const override { return minimumSize(); }
};

// Made without a parent; the anchor that calls for it places it. The height of 32 is repeated in
// the anchor's resize callback and has to stay the same in both.
QWidget *gallerySearchField(int resting)
{
    auto *field = new GallerySearchField;
    field->setPlaceholderText(QStringLiteral("Search notes, tasks and meetings"));
    field->setFixedSize(resting, 32);
    return field;
}

// The main window's toolbar, with and without the status of a capture that is starting, at a
// wide and a narrow window.
QImage renderToolbar(int width, bool recording)
{
    // The window is declared last because it is built on the objects above it, and so it is
    // destroyed first.
    app::UpdateReadiness readiness;
    app::AppDelegate delegate(readiness, [] { return false; });
    app::WindowRequests requests;
    // The capture parts are empty and the pointers null, so nothing is recorded here. The
    // recording look comes from the starting flag set further down.
    app::AppState state(app::CaptureBackend{}, app::CaptureNeighbours{}, nullptr, nullptr, requests);
    app::MainWindow::Commands commands;
    commands.signedIn = [] { return true; };
    app::MainWindow window(state, requests, delegate, std::move(commands));
    // The first callback creates the field, the second gives it a new width when the slot changes.
    // Both use the resting width and leave the other two unnamed, since this field doesn't expand.
    auto *anchor = new app::ToolbarSearchAnchor([](int resting, int, int) { return gallerySearchField(resting); },
                                                [](QWidget *field, int resting, int, int) { field->setFixedSize(resting, 32); });
    window.setSearch(anchor);
    window.resize(width, 200);
    window.show();
    QTest::qWait(30);
    // The flag changes after the window is up, as it does when a capture starts in use, and the
    // refresh makes the window take in the new state before the grab.
    if (recording) {
        state.setIsStarting(true);
        window.refresh();
    }
    QTest::qWait(50);
    const QImage image = window.grab().toImage();
    // Keeps the top strip with the toolbar and drops the rest of the window. The 60 rows are
    // counted in the image's own pixels, as its width is.
    return image.copy(0, 0, image.width(), 60);
}
} // namespace

// Three widths, each with and without a starting capture, give six pictures for an appearance.
TEST(Gallery, RendersTheToolbarWhileACaptureRunsInEveryAppearance)
{
    QDir dir(shellGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        for (const int width : {1180, 900, 800}) {
            for (const bool recording : {false, true}) {
                // The second call fills the two remaining places at once. At width 900 the name
                // begins "toolbar-900-recording-" or, with the empty string, "toolbar-900-",
                // followed by the appearance.
                const QString name = QStringLiteral("toolbar-%1%2-%3").arg(width).arg(recording ? QStringLiteral("-recording") : QString(), appearance.name());
                ASSERT_TRUE(renderToolbar(width, recording).save(dir.filePath(name + QStringLiteral(".png"))));
            }
        }
    }
    monitor.setOverride(std::nullopt);
}

TEST(Gallery, RendersTheWindowShellInEveryAppearance)
{
    QDir dir(shellGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    // The settings live in a temporary folder, so the renders neither read nor change those of the
    // person running the test. The folder is declared first and outlasts the store.
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        // Rendered twice with the same settings, first without and then with the hints, so the
        // comparison below has a plain picture to hold against.
        const QImage shell = renderShell(defaults, false);
        ASSERT_TRUE(shell.save(dir.filePath(QStringLiteral("shell-%1.png").arg(appearance.name()))));
        const QImage hints = renderShell(defaults, true);
        ASSERT_TRUE(hints.save(dir.filePath(QStringLiteral("shell-hints-%1.png").arg(appearance.name()))));
        // An expectation, not an assertion: if the two pictures are alike the test fails, but the
        // remaining images are still written.
        EXPECT_NE(shell, hints) << "the digit badges draw";
        ASSERT_TRUE(renderInvitesSheet().save(dir.filePath(QStringLiteral("invites-%1.png").arg(appearance.name()))));
        ASSERT_TRUE(renderChrome(defaults).save(dir.filePath(QStringLiteral("shell-chrome-%1.png").arg(appearance.name()))));
        ASSERT_TRUE(renderQuietStates().save(dir.filePath(QStringLiteral("quiet-states-%1.png").arg(appearance.name()))));
    }
    // The monitor is shared across the process, so the override is lifted for the tests that
    // follow.
    monitor.setOverride(std::nullopt);
    std::cout << "shell gallery: " << dir.absolutePath().toStdString() << '\n';
}

} // namespace ostrel::test
