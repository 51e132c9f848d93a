// The note detail's notices as the window's feedback cards, and the deleted category's Undo card.

#include "NotesPageBed.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Notes/NoteNoticeCards.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Runs a notes page model together with a category store, a feedback store and the piece that
// joins them, and checks what reaches the feedback entries. A notice goes in through the model's
// notices; if an owner exists and the note is shown, it comes out as one card and the model's copy
// is cleared. Otherwise the notice stays in the model. Deleting a category takes the same route to
// a card whose action restores the category. The bed must stay where it was built, as its
// callbacks capture its address.
struct CardsBed : PageBed {
    std::shared_ptr<FakeCategoryBackend> fake = std::make_shared<FakeCategoryBackend>();
    std::unique_ptr<NoteCategoryStore> store;
    ActionFeedbackStore feedback;
    std::optional<QString> owner = QStringLiteral("notes");
    bool noteShown = true;
    // Declared last so that it is destroyed first, while the feedback store its callback points to
    // still exists.
    std::unique_ptr<NoteNoticeCards> cards;

    NotesPageModel &makeWithCards()
    {
        // The backend is filled before the reload, so the store starts out with "Work" in it.
        fake->add("c1", "Work");
        store = std::make_unique<NoteCategoryStore>(fake);
        store->reloadFromCache();
        categoryStore = store.get();
        NotesPageModel &m = make();
        // Read at call time, so a test can change owner or noteShown midway without building the
        // cards again.
        feedback.owner = [this] { return owner; };
        cards = std::make_unique<NoteNoticeCards>(m, [this] { return &feedback; }, [this] { return noteShown; });
        return m;
    }
    // Comparing the whole list checks the number of cards as well as their text.
    QStringList headlines() const
    {
        QStringList out;
        for (const auto &e : feedback.entries())
            out << e.content.headline;
        return out;
    }
};

DetailNotice failureNotice(const char *message) { return {DetailNotice::Tone::failure, QString::fromLatin1(message), std::nullopt}; }

TEST(NoteNoticeCards, NoticesBecomeCardsOneAtATime)
{
    CardsBed bed;
    NotesPageModel &model = bed.makeWithCards();
    model.notices().showNotice(failureNotice("First failed."));
    ASSERT_EQ(bed.headlines(), QStringList{"First failed."});
    EXPECT_FALSE(model.notices().notice());   // handed to the card
    const auto &card = bed.feedback.entries().front();
    EXPECT_EQ(card.owner, QStringLiteral("notes"));
    EXPECT_EQ(card.content.symbol, QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(card.content.tone, ActionTone::destructive);
    model.notices().showNotice(failureNotice("Second failed."));
    EXPECT_EQ(bed.headlines(), QStringList{"Second failed."});   // replaces the first
    // The id is copied because the next notice replaces the entry; the texts are equal, so only a
    // new id shows that a new card was made.
    const QUuid second = bed.feedback.entries().front().id;
    model.notices().showNotice(failureNotice("Second failed."));   // posted again once cleared
    EXPECT_EQ(bed.headlines(), QStringList{"Second failed."});
    EXPECT_NE(bed.feedback.entries().front().id, second);
    model.notices().showNotice({DetailNotice::Tone::status, QStringLiteral("Done."), std::nullopt});
    ASSERT_EQ(bed.headlines(), QStringList{"Done."});
    EXPECT_EQ(bed.feedback.entries().front().content.tone, ActionTone::success);

    // Behind the multi-selection summary nothing is posted, then or later; the next one is.
    bed.noteShown = false;
    model.notices().showNotice(failureNotice("Hidden."));
    bed.noteShown = true;
    // Shows the value already held, now with the note visible: an unchanged notice makes no card.
    // Had it been dropped, the empty default would fail the check on "Hidden." below.
    model.notices().showNotice(model.notices().notice().value_or(DetailNotice{}));
    EXPECT_EQ(bed.headlines(), QStringList{"Done."});
    EXPECT_EQ(model.notices().notice(), failureNotice("Hidden."));
    model.notices().showNotice(failureNotice("Next."));
    EXPECT_EQ(bed.headlines(), QStringList{"Next."});

    // Without an owner the notice stays with the page.
    bed.owner.reset();
    model.notices().showNotice(failureNotice("Kept."));
    EXPECT_EQ(model.notices().notice(), failureNotice("Kept."));
    EXPECT_EQ(bed.headlines(), QStringList{"Next."});
}

TEST(NoteNoticeCards, DeletedCategoryCardUndoesTheDeletion)
{
    CardsBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 10));
    NotesPageModel &model = bed.makeWithCards();
    runTask(model.loadNotes());
    NoteCategoryOut work = bed.store->categories().front();
    model.pageCategories().deleteCategory(work);
    ASSERT_EQ(bed.headlines(), QStringList{Strings::Categories::categoryDeletedAllNotesKept()});   // one card, not two
    // A copy, not a reference: running the action empties the entries while the card's id is still
    // in use.
    const auto card = bed.feedback.entries().front();
    EXPECT_EQ(card.content.primaryLabel, QStringLiteral("Undo"));
    EXPECT_EQ(card.content.symbol, QStringLiteral("trash"));
    EXPECT_EQ(bed.feedback.entryForKey(NoteNoticeCards::kCategoryKey), card.id);
    // The store may drop the category or keep it marked as deleted; either counts.
    EXPECT_TRUE(bed.store->categories().empty() || bed.store->categories().front().deleted);

    runTask(bed.feedback.runAction(card.id));
    ASSERT_EQ(bed.store->categories().size(), 1u);
    EXPECT_FALSE(bed.store->categories().front().deleted);
    EXPECT_EQ(bed.store->categories().front().name, QStringLiteral("Work"));
    // The card's action has used up the pending undo, so a second one finds nothing to restore.
    EXPECT_FALSE(model.pageCategories().undoDeletedCategory());
    EXPECT_TRUE(bed.feedback.entries().empty());
}

} // namespace
} // namespace ostrel::test
