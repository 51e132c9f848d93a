/*
 * Draws the quick-open palette, its type picker, the archive page and the backlinks section to PNG
 * files, one set for each appearance. Each helper builds a model over canned answers held in
 * memory, shows the widget, lets the event loop run for a while and returns a grabbed image, which
 * the test saves. Being offline is played by coroutines that throw. The test sets the appearance
 * before it calls the helpers, and it hands one settings store, kept in a temporary folder, to
 * those that need one.
 */
#include "Ostrel/App/ToolbarSearchAnchor.h"
#include "Ostrel/Archive/ArchivePage.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/BacklinksSection.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/QuickOpen/QuickOpenPaletteView.h"
#include "Ostrel/QuickOpen/QuickOpenTypePicker.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Server/ServerError.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {

namespace quickopen_gallery {

// An environment variable that is set and not empty overrides the folder fixed at build time.
QString dirPath()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

NoteOut note(const QString &id, const QString &title, bool locked = false)
{
    NoteOut n;
    n.id = id;
    n.title = title;
    n.locked = locked;
    n.snippet = QStringLiteral("The first lines of %1, as the list shows them").arg(title);
    // The time steps back one hour for each character of the id, so "n1" is two hours before the
    // base time and "n333" four. Ids of equal length share the same time, as "d10" to "d99" do in
    // the long archive list.
    n.createdAt = n.updatedAt = Date::fromUnixSeconds(1767614400 - 3600 * id.size());
    n.tags = {QStringLiteral("work")};
    return n;
}

// Builds the palette's data sources over a fixed list of notes, with meetings and tasks left
// empty. The lambdas hold their own copies of the list, so the caller's vector may go away. With
// online false the fetches and searches throw, while the cached notes are still served.
QuickOpenPalette::Ports ports(std::vector<NoteOut> notes, bool online)
{
    QuickOpenPalette::Ports p;
    p.scope = [] { return std::optional<QString>(QStringLiteral("gallery")); };
    p.cachedNotes = [notes] { return notes; };
    // The body has no suspension point and a QCoro task starts when it is called, so the captures
    // are read before the call returns. With a co_await in front, they would depend on the lambda
    // itself still being alive, since a coroutine doesn't copy the captures of its lambda.
    const auto list = [notes, online]() -> QCoro::Task<std::vector<NoteOut>> {
        if (!online)
            throw std::runtime_error("offline");
        co_return std::vector<NoteOut>(notes);
    };
    p.notes = list;
    p.meetings = [online]() -> QCoro::Task<std::vector<MeetingOut>> {
        if (!online)
            throw std::runtime_error("offline");
        co_return std::vector<MeetingOut>{};
    };
    p.tasks = [online]() -> QCoro::Task<std::vector<TaskOut>> {
        if (!online)
            throw std::runtime_error("offline");
        co_return std::vector<TaskOut>{};
    };
    // The query is ignored and the full list comes back, so any narrowing by text in the picture
    // is the palette's own work.
    p.searchNotes = [list](QString) { return list(); };
    p.searchMeetings = [online](QString) -> QCoro::Task<std::vector<MeetingOut>> {
        if (!online)
            throw std::runtime_error("offline");
        co_return std::vector<MeetingOut>{};
    };
    p.searchTasks = [online](QString) -> QCoro::Task<std::vector<TaskOut>> {
        if (!online)
            throw std::runtime_error("offline");
        co_return std::vector<TaskOut>{};
    };
    return p;
}

// Renders the palette by itself for one query and filter. The model is declared before the view
// and therefore outlives it, and the returned image doesn't depend on either.
QImage palette(UserDefaults &defaults, const QString &query, bool online, QuickOpenTypeFilter filter)
{
    // Two of the three titles contain "quarterly", so that query has both hits and a miss.
    std::vector<NoteOut> notes{note("n1", "Quarterly planning"), note("n22", "Quarterly review with a title long enough to be cut at the end of its row"),
                               note("n333", "Q3 budget")};
    QuickOpenPalette model(ports(notes, online), defaults);
    QuickOpenPaletteView view(model, 260, 560, 520);
    model.setPresented(true);
    model.setTypeFilter(filter);
    model.setQuery(query);
    model.stepSelection(1);
    view.show();
    // Waiting runs the event loop, which lets timers, layout and finished tasks reach the view. A
    // grab straight after show could catch it half filled.
    QTest::qWait(120);
    return view.grab().toImage();
}

// Renders the archive on its deleted tab with the given number of notes. If locked is set, the
// first note is the locked one, and that is also the note selected below. The failed flag makes
// the fetches of archived meetings and deleted notes throw; the fetch of archived notes throws in
// either case.
QImage archive(int rows, bool locked, bool failed = false)
{
    ArchiveModel::Ports p;
    std::vector<NoteOut> deleted;
    for (int i = 0; i < rows; ++i)
        deleted.push_back(note(QStringLiteral("d%1").arg(i), QStringLiteral("Deleted note %1").arg(i), locked && i == 0));
    p.cachedArchivedMeetings = [] { return std::vector<MeetingOut>{}; };
    p.cachedArchivedNotes = [] { return std::vector<NoteOut>{}; };
    p.cachedDeletedNotes = [deleted] { return deleted; };
    p.archivedMeetings = [failed]() -> QCoro::Task<std::vector<MeetingOut>> {
        if (failed)
            throw ServerError::connectivity(nullptr, QStringLiteral("offline"));
        co_return std::vector<MeetingOut>{};
    };
    // A coroutine, as the service calls are: it fails when awaited, not when called.
    p.archivedNotes = []() -> QCoro::Task<std::vector<NoteOut>> {
        throw ServerError::connectivity(nullptr, QStringLiteral("offline"));
        // Not reached, yet needed: the co_return is what makes the lambda a coroutine. Without it
        // the throw would leave the call itself.
        co_return std::vector<NoteOut>{};
    };
    p.deletedNotes = [deleted, failed]() -> QCoro::Task<std::vector<NoteOut>> {
        if (failed)
            throw ServerError::connectivity(nullptr, QStringLiteral("offline"));
        co_return std::vector<NoteOut>(deleted);
    };
    p.noteBody = [](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("# Heading\n\nBody text"); };
    p.meetingNotes = [](QString) -> QCoro::Task<QString> { co_return QString(); };
    // The ports move into the model and the page takes ownership of it, so from here on the model
    // is reached through the page.
    ArchivePage page(std::make_unique<ArchiveModel>(std::move(p)));
    page.model().load();
    page.model().setShelfTab(ArchiveModel::ShelfTab::deleted);
    // The selection id is the note's id with "note-" in front, so "note-d0" is the first deleted
    // note. With no rows there is nothing to select.
    if (rows > 0)
        page.model().select(QStringLiteral("note-d0"));
    page.resize(900, 620);
    page.show();
    // Until the list column shows its rows or its state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page.model().loading(); }, 2000));
    // The end of loading is a state of the model; the extra time lets the widgets lay out and
    // paint what came in.
    QTest::qWait(150);
    return page.grab().toImage();
}

// Renders the backlinks of one made-up target, either with two sources or with a fetch that fails.
QImage backlinks(UserDefaults &defaults, bool offline)
{
    NotificationCenter center;
    BacklinksModel model(
        [offline](BacklinksModel::Target, QString) -> QCoro::Task<std::vector<BacklinkOut>> {
            if (offline)
                throw ServerError::connectivity(nullptr, QStringLiteral("offline"));
            BacklinkOut a, b;
            a.sourceKind = DocumentKind::note;
            a.sourceID = QStringLiteral("a");
            a.title = QStringLiteral("Weekly planning");
            a.snippet = QStringLiteral("…see the roadmap for Q3…");
            b.sourceKind = DocumentKind::meeting;
            b.sourceID = QStringLiteral("m");
            b.title = QStringLiteral("Board meeting");
            // The locked source carries a snippet all the same, so the picture shows what the
            // section does with the text of a locked document.
            b.sourceLocked = true;
            b.snippet = QStringLiteral("hidden");
            co_return std::vector<BacklinkOut>{a, b};
        },
        defaults);
    BacklinksSection section(model, center);
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("target"));
    section.resize(520, 200);
    section.show();
    QTest::qWait(120);
    return section.grab().toImage();
}

// The picker reads and writes the filter through two callbacks that refer to the parameter, so a
// choice made in it would change this local copy and nothing else.
QImage typePicker(QuickOpenTypeFilter filter)
{
    QuickOpenTypePicker picker([&filter] { return filter; }, [&filter](const QuickOpenTypeFilter &f) { filter = f; });
    picker.adjustSize();
    picker.show();
    QTest::qWait(60);
    return picker.grab().toImage();
}

// The open palette in a window, held by the top bar's overlay as the program holds it: its shadow
// falls on the page below, once the reveal has ended.
QImage paletteOverPage(UserDefaults &defaults)
{
    // The model comes before the window, so the window, with the anchor and the palette view
    // inside it, is destroyed first.
    std::vector<NoteOut> notes{note("n1", "Quarterly planning"), note("n333", "Q3 budget")};
    QuickOpenPalette model(ports(notes, true), defaults);
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(900, 560);
    auto *page = new QLabel(QStringLiteral("The page under the palette: its text lies where the shadow falls."), &window);
    page->setGeometry(40, 200, 820, 300);
    page->setAlignment(Qt::AlignCenter);
    // The factory below needs the anchor that it is itself passed to. This pointer is still null
    // while the anchor is being constructed, hence the check in the slot, and it is filled right
    // afterwards.
    QPointer<app::ToolbarSearchAnchor> anchorRef;
    auto *anchor = new app::ToolbarSearchAnchor([&model, &anchorRef](int resting, int expanded, int available) -> QWidget * {
        auto *view = new QuickOpenPaletteView(model, resting, expanded, available);
        // While the palette unfolds, each step makes the anchor refresh, so the frame and shadow
        // it draws can keep up with the view.
        QObject::connect(view, &QuickOpenPaletteView::revealStepped, view, [&anchorRef] {
            if (anchorRef)
                anchorRef->refreshContent();
        });
        return view;
    }, &window);
    anchorRef = anchor;
    // Tells the anchor the corner radius, the shadow opacity and whether the reveal is running.
    // Content of another type keeps the default look.
    anchor->setContentLook([](QWidget *content) {
        app::ToolbarSearchAnchor::ContentLook look;
        if (const auto *view = qobject_cast<QuickOpenPaletteView *>(content))
            look = {view->cornerRadius(), view->shadowOpacity(), view->reveal().isRunning()};
        return look;
    });
    anchor->setGeometry(250, 10, 400, 32);
    window.show();
    // The anchor and the model each have their own presented flag, and both are set here.
    anchor->setPresented(true);
    model.setPresented(true);
    model.setQuery(QStringLiteral("q"));
    // Longer than the 120 ms of the plain palette, because the picture is wanted after the reveal
    // is over.
    QTest::qWait(450);
    return window.grab().toImage();
}

} // namespace quickopen_gallery

TEST(Gallery, RendersQuickOpenArchiveAndBacklinksInEveryAppearance)
{
    QDir dir(quickopen_gallery::dirPath());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    // Declared before the settings store, so the folder is still there when the store is
    // destroyed.
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const QString name = appearance.name();
        const auto all = QuickOpenTypeFilter::allTypes();
        ASSERT_TRUE(quickopen_gallery::palette(defaults, QString(), true, all)
                        .save(dir.filePath(QStringLiteral("quickopen-empty-%1.png").arg(name))));
        ASSERT_TRUE(quickopen_gallery::palette(defaults, QStringLiteral("quarterly"), true, all)
                        .save(dir.filePath(QStringLiteral("quickopen-results-%1.png").arg(name))));
        // No note contains "zzz" and the searches throw, which leaves the palette with neither
        // cached hits nor an answer.
        ASSERT_TRUE(quickopen_gallery::palette(defaults, QStringLiteral("zzz"), false, all)
                        .save(dir.filePath(QStringLiteral("quickopen-unavailable-%1.png").arg(name))));
        // A default filter has no type chosen, in contrast to the filter with all types used
        // above.
        ASSERT_TRUE(quickopen_gallery::palette(defaults, QString(), true, QuickOpenTypeFilter{})
                        .save(dir.filePath(QStringLiteral("quickopen-no-type-%1.png").arg(name))));
        ASSERT_TRUE(quickopen_gallery::paletteOverPage(defaults).save(dir.filePath(QStringLiteral("quickopen-over-page-%1.png").arg(name))));
        ASSERT_TRUE(quickopen_gallery::typePicker(QuickOpenTypeFilter{{QuickOpenScope::note, QuickOpenScope::task}})
                        .save(dir.filePath(QStringLiteral("quickopen-types-%1.png").arg(name))));
        ASSERT_TRUE(quickopen_gallery::archive(0, false).save(dir.filePath(QStringLiteral("archive-empty-%1.png").arg(name))));
        // Same empty list as the call before it; the thrown errors alone make the difference
        // between an empty archive and a failed one.
        ASSERT_TRUE(quickopen_gallery::archive(0, false, true).save(dir.filePath(QStringLiteral("archive-failed-%1.png").arg(name))));
        ASSERT_TRUE(quickopen_gallery::archive(3, true).save(dir.filePath(QStringLiteral("archive-locked-%1.png").arg(name))));
        // Two thousand rows show the list at a length far beyond the page's height of 620.
        ASSERT_TRUE(quickopen_gallery::archive(2000, false).save(dir.filePath(QStringLiteral("archive-2000-%1.png").arg(name))));
        ASSERT_TRUE(quickopen_gallery::backlinks(defaults, false).save(dir.filePath(QStringLiteral("backlinks-%1.png").arg(name))));
        ASSERT_TRUE(quickopen_gallery::backlinks(defaults, true).save(dir.filePath(QStringLiteral("backlinks-offline-%1.png").arg(name))));
    }
    // Ends the override on the shared monitor, so tests that run later in this process don't
    // inherit the last appearance.
    monitor.setOverride(std::nullopt);
    // Prints the full path, since the folder may come from the environment or from the build.
    std::cout << "quick open gallery: " << dir.absolutePath().toStdString() << '\n';
}

} // namespace ostrel::test
