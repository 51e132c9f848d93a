// The actions on several notes on their own, against a page made of plain functions: where a
// note's Markdown is read from, and how a run ends when a note fails or the outbox generation
// changes.

#include "Ostrel/Notes/NotesSelectionActions.h"

#include "OstrelKit/Base/Coro.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ostrel::test {
namespace {

NoteOut noteRow(const char *id, const char *title, bool locked = false)
{
    NoteOut n;
    n.id = QString::fromLatin1(id);
    n.title = QString::fromLatin1(title);
    n.locked = locked;
    return n;
}

struct ActionsBed {
    NotesBackend backend;
    NoteScope scope{NoteScope::Kind::active, {}};
    std::optional<QString> selection;
    std::map<QString, QString> open, pending;
    std::map<QString, NoteOut> cached, served;
    QSet<QString> unlocked;
    QStringList fetched, reported;
    std::vector<QString> archived;
    std::int64_t generation = 1;
    int reloads = 0;
    std::unique_ptr<NotesSelectionActions> actions;

    ActionsBed()
    {
        backend.isUnlocked = [this](const QString &id) { return unlocked.contains(id); };
        backend.fetchNote = [this](QString id) -> QCoro::Task<NoteOut> {
            fetched << id;
            co_return served.at(id);
        };
        backend.archiveNote = [this](QString id, bool) -> QCoro::Task<> {
            if (id == QLatin1String("bad"))
                throw std::runtime_error("refused");
            archived.push_back(id);
            if (id == QLatin1String("last-of-session"))
                ++generation;
            co_return;
        };
        NotesSelectionActions::Host host;
        host.listed = [] { return std::vector<NoteOut>{}; };
        host.scope = [this]() -> const NoteScope & { return scope; };
        host.selection = [this]() -> const std::optional<QString> & { return selection; };
        host.closeNote = [this] { selection.reset(); };
        host.openBody = [this](const QString &id) { return find(open, id); };
        host.pendingBody = [this](const QString &id) { return find(pending, id); };
        host.cachedNote = [this](const QString &id) -> std::optional<NoteOut> {
            const auto it = cached.find(id);
            return it == cached.end() ? std::nullopt : std::optional<NoteOut>(it->second);
        };
        host.dropFromIndex = [](const QString &) {};
        host.reload = [this]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        };
        host.reportError = [this](const QString &prefix, const std::exception_ptr &) { reported << prefix; };
        host.outboxGeneration = [this] { return generation; };
        host.changed = [] {};
        actions = std::make_unique<NotesSelectionActions>(backend, std::move(host));
    }
    static std::optional<QString> find(const std::map<QString, QString> &from, const QString &id)
    {
        const auto it = from.find(id);
        return it == from.end() ? std::nullopt : std::optional<QString>(it->second);
    }
};

TEST(NotesSelectionActions, ANotesMarkdownComesFromTheEditorThenTheUnsentTextThenTheCacheThenTheService)
{
    ActionsBed bed;
    NoteOut cachedRow = noteRow("n", "Plan");
    cachedRow.bodyMD = QStringLiteral("Plan\n\ncached words");
    bed.cached[QStringLiteral("n")] = cachedRow;
    NoteOut servedRow = noteRow("n", "Plan");
    servedRow.bodyMD = QStringLiteral("Plan\n\nserved words");
    bed.served[QStringLiteral("n")] = servedRow;
    bed.pending[QStringLiteral("n")] = QStringLiteral("unsent words");
    bed.open[QStringLiteral("n")] = QStringLiteral("editor words");

    const NoteOut n = noteRow("n", "Plan");
    EXPECT_EQ(runTask(bed.actions->bodyForNote(n)), QStringLiteral("editor words"));
    bed.open.clear();
    EXPECT_EQ(runTask(bed.actions->bodyForNote(n)), QStringLiteral("unsent words"));
    bed.pending.clear();
    EXPECT_EQ(runTask(bed.actions->bodyForNote(n)), QStringLiteral("Plan\n\ncached words"));
    EXPECT_TRUE(bed.fetched.isEmpty());
    bed.cached.clear();
    EXPECT_EQ(runTask(bed.actions->bodyForNote(n)), QStringLiteral("Plan\n\nserved words"));
    EXPECT_EQ(bed.fetched, QStringList{"n"});
}

TEST(NotesSelectionActions, ALockedNoteIsReadOnlyWhenUnlockedHereAndTheServicesLockCounts)
{
    ActionsBed bed;
    bed.open[QStringLiteral("l")] = QStringLiteral("secret");
    EXPECT_THROW(runTask(bed.actions->bodyForNote(noteRow("l", "L", true))), std::runtime_error);
    bed.unlocked << QStringLiteral("l");
    EXPECT_EQ(runTask(bed.actions->bodyForNote(noteRow("l", "L", true))), QStringLiteral("secret"));

    // A row that was not locked, but the service now says it is.
    NoteOut served = noteRow("s", "S", true);
    served.bodyMD = QStringLiteral("locked since");
    bed.served[QStringLiteral("s")] = served;
    EXPECT_THROW(runTask(bed.actions->bodyForNote(noteRow("s", "S"))), std::runtime_error);
    EXPECT_EQ(bed.fetched, QStringList{"s"});
}

TEST(NotesSelectionActions, ARunStopsAtAFailureWithTheAlertAndQuietlyAtANewOutboxGeneration)
{
    ActionsBed bed;
    NotesSelectionActions &actions = *bed.actions;
    actions.setListSelection({"a", "bad", "c"});
    actions.archiveNotes({noteRow("a", "A"), noteRow("bad", "B"), noteRow("c", "C")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !actions.selectionBusy(); }));
    EXPECT_EQ(bed.archived, std::vector<QString>{"a"});
    EXPECT_TRUE(actions.selectionActionError());
    EXPECT_EQ(bed.reported.size(), 1);
    EXPECT_EQ(bed.reloads, 0);
    EXPECT_EQ(actions.listSelection().size(), 3);
    actions.closeSelectionActionError();
    EXPECT_FALSE(actions.selectionActionError());

    bed.archived.clear();
    actions.archiveNotes({noteRow("last-of-session", "A"), noteRow("c", "C")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !actions.selectionBusy(); }));
    EXPECT_EQ(bed.archived, std::vector<QString>{"last-of-session"});
    EXPECT_FALSE(actions.selectionActionError());
    EXPECT_EQ(bed.reported.size(), 1);
    EXPECT_EQ(bed.reloads, 0);

    // A run that goes through clears the selection, closes the open note among them, reloads.
    bed.archived.clear();
    bed.selection = QStringLiteral("c");
    actions.archiveNotes({noteRow("c", "C")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !actions.selectionBusy(); }));
    EXPECT_EQ(bed.archived, std::vector<QString>{"c"});
    EXPECT_EQ(bed.reloads, 1);
    EXPECT_TRUE(actions.listSelection().isEmpty());
    EXPECT_FALSE(bed.selection);
}

} // namespace
} // namespace ostrel::test
