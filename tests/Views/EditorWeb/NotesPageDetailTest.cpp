// The notes page's detail over a service in memory, with the real editor page.

#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "tests/Views/Notes/NotesFakeService.h"

#include <QCoro/QCoroTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace ostrel::test {
namespace {

// The service's answer for a note, held back until released.
QCoro::Task<NoteOut> answerWhenReleased(std::shared_ptr<bool> released, NoteOut note)
{
    while (!*released) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
    }
    co_return note;
}

// A note not cached here whose text is still on its way shows that it is opening, never an
// empty editor (it read as an empty "Untitled" note); its text follows in the editor.
TEST(NotesPageDetail, ANoteWhoseTextIsOnItsWayShowsOpeningNotAnEmptyEditor)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("a", "Alpha", 10));
    auto released = std::make_shared<bool>(false);
    NotesPage::Options options;
    options.backend = service.backend();
    options.backend.fetchNote = [released, &service](QString id) { return answerWhenReleased(released, service.notes.at(id)); };
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    page.model().setSelection(QStringLiteral("a"));
    auto *opening = qobject_cast<QuietStateView *>(page.detailStateWidget());
    ASSERT_NE(opening, nullptr) << "shown: " << page.detailStateWidget()->metaObject()->className();
    EXPECT_TRUE(opening->loading());
    EXPECT_FALSE(page.editor()->isVisibleTo(&page));
    *released = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.editor()->isVisibleTo(&page); }, 10000));
    VeskEditorCoordinator *coordinator = page.editor()->coordinator();
    EXPECT_TRUE(QTest::qWaitFor([&] { return coordinator->ready() && coordinator->contentDocID() == "a"; }, 30000));
    EXPECT_EQ(coordinator->lastMarkdown(), QStringLiteral("# Alpha\n\nbody of a"));
}

} // namespace
} // namespace ostrel::test
