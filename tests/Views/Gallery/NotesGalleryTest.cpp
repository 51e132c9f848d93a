/*
 * Renders the notes section and two note sheets offscreen and saves them as PNG files, one set per
 * appearance. The test fills fake services with notes, sets the process-wide appearance and
 * palette, and only then builds widgets. renderNotes puts a fresh model, sidebar, list and detail
 * stack over one of those services, loads it and picks the detail state from what the model
 * reports. The defaults file in a temporary folder is shared by all the notes renders. The checks
 * cover saving, a few waits and one inequality between pictures; how the pictures look is left to
 * whoever opens them.
 */
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Notes/NoteCategoryAssignSheet.h"
#include "Ostrel/Notes/NoteHistorySheet.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/Notes/NotesPageModel.h"
#include "Ostrel/Notes/NoteSelectionPane.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Notes/NotesSidebar.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/Views/Notes/NotesFakeService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtCore/QDateTime>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {

namespace {
// A non-empty OSTREL_GALLERY_DIR in the environment wins. Unset and set-but-empty both give an
// empty byte array, so both fall back to the path compiled in through the macro of the same name.
QString notesGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// The notes section's sidebar and list over a model, beside the detail's quiet states (the
// editor itself is a web page, drawn by the editor's own grabs).
// With categories, a page of notes is filtered by one of them and two notes are selected: the
// filter's token shows and the selection's summary stands in for the detail.
QImage renderNotes(NotesFakeService &service, UserDefaults &defaults, const std::optional<NoteScope> &scope,
                   const std::vector<NoteCategoryOut> &categories = {})
{
    NotesBackend backend = service.backend();
    backend.defaults = &defaults;
    // Reports every note as still locked, so a locked note that gets selected leads to the locked
    // detail state below. These overrides must be in place before the backend is moved into the
    // model.
    backend.isUnlocked = [](const QString &) { return false; };
    backend.categories = [categories] { return categories; };
    NotesPageModel model(std::move(backend));
    // Declared after the model and so destroyed before it: the sidebar and list built over the
    // model go away with the page while the model still exists.
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    row->setContentsMargins(0, 0, 0, 0);
    auto *sidebar = new NotesSidebar(model, [categories] { return categories; }, &page);
    if (!categories.empty())
        sidebar->setOrganizer(defaults, [] { return std::optional<QString>(QStringLiteral("gallery")); });
    sidebar->setFixedWidth(200);
    auto *list = new NotesListColumn(model, &page);
    list->setFixedWidth(300);
    // One detail state at a time, chosen from the model the way the page chooses it.
    auto *details = new QStackedWidget(&page);
    auto *locked = new QuietStateView({QString(), QStringLiteral("Unlock it to read and edit its contents.")},
                                      QStringLiteral("lock"), QuietStateView::Placement::detail, false, details);
    locked->addAction(new QPushButton(QStringLiteral("Unlock")));
    auto *empty = new QuietStateView({QStringLiteral("Choose a note"), QStringLiteral("Open one from the list, or start a new one.")},
                                     QStringLiteral("note.text"), QuietStateView::Placement::detail, false, details);
    empty->addAction(new QPushButton(QStringLiteral("New note")));
    auto *summary = new ListSelectionSummary(details);
    details->addWidget(empty);
    details->addWidget(locked);
    details->addWidget(summary);
    row->addWidget(sidebar);
    row->addWidget(list);
    row->addWidget(details, 1);
    page.resize(1200, 720);
    page.show();
    if (scope)
        model.showPlace(*scope);
    // The place has to be chosen before this load, and the load has to finish before listedNotes()
    // is read in the next step.
    runTask(model.loadNotes());
    // A locked note is selected where one is listed: its state is the one worth seeing.
    for (const NoteOut &n : model.listedNotes())
        if (n.locked) {
            model.setSelection(n.id);
            break;
        }
    if (!categories.empty()) {
        model.listFilter().toggleFilterTag(categories.front().key);
        // Read again because the filter has just changed what is listed. With fewer than two
        // matches no list selection is made, and the detail falls through to the locked or empty
        // state.
        const auto listed = model.listedNotes();
        if (listed.size() > 1)
            model.selectionActions().setListSelection({listed[0].id, listed[1].id});
    }
    // The order of these branches is the precedence: a list selection hides the single note's
    // state, and a locked selected note hides the invitation to choose one.
    if (model.selectionActions().engaged()) {
        showNoteSelection(*summary, model);
        details->setCurrentWidget(summary);
    } else if (model.selection() && !model.locks().isReadable(*model.selection())) {
        locked->setContent({model.locks().lockedNoteTitle(*model.selection()), QStringLiteral("Unlock it to read and edit its contents.")});
        details->setCurrentWidget(locked);
    } else {
        details->setCurrentWidget(empty);
    }
    // Keeps the event loop running for a moment, so that queued layout, painting and timers are
    // handled before the grab.
    QTest::qWait(350);
    return page.grab().toImage();
}
} // namespace

TEST(Gallery, RendersTheNotesSectionInEveryAppearance)
{
    QDir dir(notesGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    TempFolder folder;
    // Kept in the temporary folder, so the renders neither read nor change the settings of the
    // person running the test.
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    // Dates of the last months, the newest today, so the rows say what a person would see.
    const double now = double(QDateTime::currentSecsSinceEpoch());
    NotesFakeService many;
    // Times are one hour apart: note 4999 lies one hour before now and note 0 lies 5000 hours
    // before, about 208 days. Every fiftieth title is long, which makes 100 of them. Note 4800
    // gets both flags, since it divides by 400 and is also named outright in the last condition.
    for (int i = 0; i < 5000; ++i) {
        const QString title = i % 50 == 0 ? QStringLiteral("A title long enough to wrap across the list column, note %1, with more words").arg(i)
                                          : QStringLiteral("Note %1").arg(i);
        many.add(NotesFakeService::note(QStringLiteral("n%1").arg(i), title, now - (5000 - i) * 3600.0, i % 400 == 0, {}, i % 333 == 0 || i == 4800));
    }
    NotesFakeService none;
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const QImage full = renderNotes(many, defaults, std::nullopt);
        ASSERT_TRUE(full.save(dir.filePath(QStringLiteral("notes-%1.png").arg(appearance.name()))));
        const QImage emptyList = renderNotes(none, defaults, NoteScope{NoteScope::Kind::archived, {}});
        ASSERT_TRUE(emptyList.save(dir.filePath(QStringLiteral("notes-empty-%1.png").arg(appearance.name()))));
        // Catches a render that ignores its data, for instance two identical blank pictures. It is
        // an EXPECT, so the remaining pictures are still written when it fails.
        EXPECT_NE(full, emptyList);
        NotesFakeService filed;
        // Odd notes go to "work" and even ones to the long category, six each, so the filter on
        // "work" leaves enough notes for a selection of two. The dates run from twelve days ago
        // for f0 to one day ago for f11.
        for (int i = 0; i < 12; ++i)
            filed.add(NotesFakeService::note(QStringLiteral("f%1").arg(i), QStringLiteral("Filed note %1").arg(i), now - (12 - i) * 86400.0, i == 3,
                                             {i % 2 ? QStringLiteral("work") : QStringLiteral("a-category-with-a-very-long-name-indeed")}));
        std::vector<NoteCategoryOut> categories(2);
        categories[0].id = QStringLiteral("c1");
        // The key repeats the string the notes above were filed under. This category must stay
        // first, because renderNotes filters by the front one and the assign sheet below is opened
        // for it.
        categories[0].key = categories[0].name = QStringLiteral("work");
        categories[1].id = QStringLiteral("c2");
        categories[1].key = QStringLiteral("a-category-with-a-very-long-name-indeed");
        categories[1].name = QStringLiteral("A category with a very long name indeed");
        const QImage organized = renderNotes(filed, defaults, std::nullopt, categories);
        ASSERT_TRUE(organized.save(dir.filePath(QStringLiteral("notes-organized-%1.png").arg(appearance.name()))));
        NoteHistorySheet::Backend history;
        history.revisions = [](QString) -> QCoro::Task<std::vector<RevisionOut>> {
            RevisionOut a;
            a.id = 1;
            a.title = QStringLiteral("Groceries");
            a.chars = 240;
            RevisionOut b;
            b.id = 2;
            // The second revision is marked locked and has neither title nor length, so the sheet
            // shows both kinds of row.
            b.noteLocked = true;
            co_return std::vector<RevisionOut>{a, b};
        };
        history.revision = [](QString, std::int64_t id) -> QCoro::Task<RevisionOut> {
            RevisionOut r;
            r.id = id;
            r.bodyMD = QStringLiteral("# Groceries\n\n- [ ] milk\n- [x] bread");
            co_return r;
        };
        history.restore = [](QString, std::int64_t) -> QCoro::Task<> { co_return; };
        NoteHistorySheet sheet(QStringLiteral("n1"), {}, history);
        sheet.show();
        // The rows come from a coroutine, so they are awaited before front() is used. The tap then
        // starts a second fetch, for the preview, which needs a wait of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
        ASSERT_FALSE(sheet.rows().empty());
        sheet.rows().front()->tap();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.previewBody().has_value(); }));
        QTest::qWait(100);
        ASSERT_TRUE(sheet.grab().toImage().save(dir.filePath(QStringLiteral("note-history-%1.png").arg(appearance.name()))));

        // "Add existing notes": members ticked, a long title, one note about to join.
        NoteCategoryAssignSheet::Actions assign;
        // Builds a new list on each call and edits only the copies, so the notes in the fake
        // service keep their titles and categories. It needs at least two notes; there are twelve.
        assign.cachedNotes = [&filed] {
            std::vector<NoteOut> notes;
            for (const auto &[id, n] : filed.notes)
                notes.push_back(n);
            notes.front().title = QStringLiteral("A title long enough to wrap across the whole width of the sheet, and then some");
            notes[1].categoryIds = {QStringLiteral("c1")};
            return notes;
        };
        NoteCategoryAssignSheet assignSheet(categories[0], assign);
        assignSheet.show();
        runTask(assignSheet.loadFirstPage());
        assignSheet.rows().at(2)->click();
        QTest::qWait(100);
        ASSERT_TRUE(assignSheet.grab().toImage().save(dir.filePath(QStringLiteral("notes-assign-%1.png").arg(appearance.name()))));
    }
    // The monitor is shared by the whole process, so the last appearance would otherwise stay
    // forced on tests that run later.
    monitor.setOverride(std::nullopt);
    std::cout << "notes gallery: " << dir.absolutePath().toStdString() << '\n';
}

} // namespace ostrel::test
