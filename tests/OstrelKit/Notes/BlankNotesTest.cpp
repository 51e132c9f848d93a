// Blank note detection: which note is an untouched blank one, and which single note a new-note
// request may reuse.

#include "OstrelKit/Notes/BlankNotes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ostrel;

namespace {

NoteOut blank(const char *id, double at = 1000)
{
    NoteOut n;
    n.id = QString::fromLatin1(id);
    n.createdAt = Date(at);
    n.updatedAt = Date(at);
    n.bodyMD = QString();
    return n;
}

TEST(BlankNotes, ABodyIsMeaningfulUnlessEmptyOrALoneHeadingMark)
{
    const struct {
        const char *text;
        bool meaningful;
    } cases[] = {
        {"", false}, {"   \n\t", false}, {"#", false}, {"  #\n", false},
        {"##", true}, {"# a", true}, {"#a", true}, {"a", true}, {"# #", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BlankNotes::isMeaningfulTagName(QString::fromUtf8(c.text)), c.meaningful) << '"' << c.text << '"';
}

TEST(BlankNotes, EveryMarkOfUseMakesANoteTouched)
{
    EXPECT_TRUE(BlankNotes::isUntouchedBlankNote(blank("n")));
    NoteOut heading = blank("n");
    heading.bodyMD = QStringLiteral(" # ");
    EXPECT_TRUE(BlankNotes::isUntouchedBlankNote(heading));
    const std::pair<const char *, std::function<void(NoteOut &)>> touches[] = {
        {"archived", [](NoteOut &n) { n.archived = true; }},
        {"deleted", [](NoteOut &n) { n.deleted = true; }},
        {"pinned", [](NoteOut &n) { n.pinned = true; }},
        {"locked", [](NoteOut &n) { n.locked = true; }},
        {"meeting", [](NoteOut &n) { n.meetingID = QStringLiteral("M1"); }},
        {"attachments", [](NoteOut &n) { n.hasAttachments = true; }},
        {"tags", [](NoteOut &n) { n.tags = {QStringLiteral("work")}; }},
        {"backlinks", [](NoteOut &n) { n.backlinkCount = 1; }},
        {"distant past", [](NoteOut &n) { n.createdAt = n.updatedAt = Date::distantPast(); }},
        {"updated a microsecond later", [](NoteOut &n) { n.updatedAt = n.createdAt.addingSeconds(1e-6); }},
        {"title", [](NoteOut &n) { n.title = QStringLiteral("Plan"); }},
        {"snippet", [](NoteOut &n) { n.snippet = QStringLiteral("words"); }},
        {"no body", [](NoteOut &n) { n.bodyMD.reset(); }},
        {"words", [](NoteOut &n) { n.bodyMD = QStringLiteral("# Plan"); }},
    };
    for (const auto &[name, touch] : touches) {
        NoteOut n = blank("n");
        touch(n);
        EXPECT_FALSE(BlankNotes::isUntouchedBlankNote(n)) << name;
    }
}

TEST(BlankNotes, OnlyTheLatestCandidateIsEverReused)
{
    using List = std::vector<NoteOut>;
    const auto idOf = [](const std::optional<NoteOut> &n) { return n ? n->id.toStdString() : std::string("none"); };
    NoteOut noBody = blank("b", 2000);
    noBody.bodyMD.reset();
    NoteOut titled = blank("t", 3000);
    titled.title = QStringLiteral("Plan");
    NoteOut pinned = blank("p", 5000);
    pinned.pinned = true;
    NoteOut archived = blank("a", 5000);
    archived.archived = true;
    NoteOut gone = blank("d", 5000);
    gone.deleted = true;
    const NoteOut laterCreated = blank("c", 1000);
    NoteOut earlierCreated = blank("e", 1000);
    earlierCreated.createdAt = Date(800);

    EXPECT_EQ(idOf(BlankNotes::reusableBlankNote({}, {})), "none");
    EXPECT_EQ(idOf(BlankNotes::reusableBlankNote(List{pinned, archived, gone}, {})), "none");
    // A newer pinned, archived or deleted note is no candidate: the older blank one is reused.
    EXPECT_EQ(idOf(BlankNotes::reusableBlankNote(List{blank("old"), pinned, archived, gone}, {})), "old");
    // The latest has a title, or is left out: no older blank note is offered.
    EXPECT_EQ(idOf(BlankNotes::reusableBlankNote(List{blank("old"), titled}, {})), "none");
    EXPECT_EQ(idOf(BlankNotes::reusableBlankNote(List{blank("old"), blank("new", 2000)}, {QStringLiteral("new")})), "none");
    // A list record without a body is still reused, and comes back as it was.
    const auto reused = BlankNotes::reusableBlankNote(List{blank("old"), noBody}, {});
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->id, QStringLiteral("b"));
    EXPECT_FALSE(reused->bodyMD);
    // Ties on the update time go to the later creation, then to the greater id; the first of equals stays.
    EXPECT_EQ(idOf(BlankNotes::reusableBlankNote(List{laterCreated, earlierCreated}, {})), "c");
    EXPECT_EQ(idOf(BlankNotes::reusableBlankNote(List{earlierCreated, laterCreated}, {})), "c");
    EXPECT_EQ(idOf(BlankNotes::reusableBlankNote(List{blank("x"), blank("y")}, {})), "y");
    NoteOut twin = blank("x");
    twin.snippet = QStringLiteral("not blank");
    EXPECT_EQ(idOf(BlankNotes::reusableBlankNote(List{blank("x"), twin}, {})), "x") << "the first of equal candidates";
    EXPECT_EQ(idOf(BlankNotes::reusableBlankNote(List{twin, blank("x")}, {})), "none");
}

} // namespace
