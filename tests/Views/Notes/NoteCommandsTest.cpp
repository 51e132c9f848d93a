// The commands on one note on their own, against a page made of plain functions: a row's swipe
// by the place shown, and a lock the owner declines or that fails.

#include "Ostrel/Notes/NoteCommands.h"

#include "OstrelKit/Base/Coro.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ostrel::test {
namespace {

struct CommandsBed {
    NotesBackend backend;
    NoteScope scope{NoteScope::Kind::active, {}};
    std::optional<QString> selection;
    std::optional<NoteOut> current;
    std::vector<NoteOut> rows;
    QStringList calls;
    std::vector<DetailNotice> notices;
    int closed = 0, letGo = 0, reloads = 0;
    std::unique_ptr<NoteCommands> commands;

    CommandsBed()
    {
        backend.archiveNote = [this](QString id, bool archived) -> QCoro::Task<> {
            calls << (archived ? QStringLiteral("archive ") : QStringLiteral("unarchive ")) + id;
            co_return;
        };
        backend.restoreNote = [this](QString id) -> QCoro::Task<> {
            calls << QStringLiteral("restore ") + id;
            co_return;
        };
        backend.patchNote = [this](QString id, OpFields fields) -> QCoro::Task<std::optional<NoteOut>> {
            calls << QStringLiteral("patch ") + id + QLatin1Char(' ') + QString::fromStdString(fields.dump());
            if (id == QLatin1String("refused"))
                throw std::runtime_error("refused");
            co_return std::nullopt;
        };
        NoteCommands::Host host;
        host.scope = [this]() -> const NoteScope & { return scope; };
        host.selection = [this]() -> const std::optional<QString> & { return selection; };
        host.currentNote = [this]() -> const std::optional<NoteOut> & { return current; };
        host.loadedNote = [this](const QString &id) -> std::optional<NoteOut> {
            for (const auto &n : rows)
                if (n.id == id)
                    return n;
            return std::nullopt;
        };
        host.closeNote = [this] {
            ++closed;
            selection.reset();
        };
        host.letGo = [this] {
            ++letGo;
            selection.reset();
        };
        host.lockedHere = [this](const QString &id) { calls << QStringLiteral("locked here ") + id; };
        host.dropFromIndex = [this](const QString &id) { calls << QStringLiteral("unindexed ") + id; };
        host.loadNotes = [this]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        };
        host.reloadNotes = host.loadNotes;
        host.loadSelectedNote = []() -> QCoro::Task<> { co_return; };
        host.showNotice = [this](DetailNotice notice) { notices.push_back(std::move(notice)); };
        host.reportError = [this](const QString &prefix, const std::exception_ptr &) {
            notices.push_back({DetailNotice::Tone::failure, prefix, std::nullopt});
        };
        commands = std::make_unique<NoteCommands>(backend, std::move(host));
    }
    void addRow(const char *id)
    {
        NoteOut n;
        n.id = QString::fromLatin1(id);
        rows.push_back(n);
    }
};

TEST(NoteCommands, ASwipeRestoresUnarchivesOrArchivesByThePlaceAndLetsTheOpenNoteGo)
{
    struct Case {
        NoteScope::Kind kind;
        const char *swipe;
        const char *call;
        bool closes;    // the open note is closed; else only let go, its text kept
    };
    const Case cases[] = {
        {NoteScope::Kind::active, "archive", "archive a", true},
        {NoteScope::Kind::tag, "archive", "archive a", true},
        {NoteScope::Kind::archived, "unarchive", "unarchive a", true},
        {NoteScope::Kind::deleted, "restore", "restore a", false},
    };
    for (const Case &c : cases) {
        CommandsBed bed;
        bed.scope = {c.kind, {}};
        bed.addRow("a");
        bed.selection = QStringLiteral("a");
        EXPECT_EQ(bed.commands->rowSwipeAction().id, QString::fromLatin1(c.swipe)) << c.swipe;
        bed.commands->runRowSwipe(QStringLiteral("a"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bed.reloads > 0; })) << c.call;
        EXPECT_TRUE(bed.calls.contains(QString::fromLatin1(c.call))) << bed.calls.join(QLatin1String(", ")).toStdString();
        EXPECT_EQ(bed.closed, c.closes ? 1 : 0) << c.call;
        EXPECT_EQ(bed.letGo, c.closes ? 0 : 1) << c.call;
        EXPECT_FALSE(bed.selection) << c.call;

        // A row the list does not hold is not swiped.
        bed.calls.clear();
        bed.commands->runRowSwipe(QStringLiteral("gone"));
        QTest::qWait(10);
        EXPECT_TRUE(bed.calls.isEmpty()) << c.call;
    }
}

TEST(NoteCommands, ALockTheOwnerDeclinesOrTheQueueRefusesLeavesTheNoteUnlocked)
{
    CommandsBed bed;
    QString refusal;
    bed.backend.confirmLock = [&refusal](QString) -> QCoro::Task<std::optional<QString>> { co_return refusal; };
    // Declined by the owner (empty reason): nothing sent, nothing said.
    runTask(bed.commands->setLocked(QStringLiteral("a")));
    EXPECT_TRUE(bed.calls.isEmpty());
    EXPECT_TRUE(bed.notices.empty());
    // Refused for a reason: said, nothing sent.
    refusal = QStringLiteral("No way to unlock it here.");
    runTask(bed.commands->setLocked(QStringLiteral("a")));
    EXPECT_TRUE(bed.calls.isEmpty());
    ASSERT_EQ(bed.notices.size(), 1u);
    EXPECT_TRUE(bed.notices.back().message.endsWith(refusal));

    // Confirmed: sent and shown locked here; a refused send is reported and not shown locked.
    bed.backend.confirmLock = {};
    runTask(bed.commands->setLocked(QStringLiteral("a")));
    EXPECT_EQ(bed.calls, (QStringList{"patch a {\"locked\":true}", "locked here a"}));
    bed.calls.clear();
    runTask(bed.commands->setLocked(QStringLiteral("refused")));
    EXPECT_EQ(bed.calls, QStringList{"patch refused {\"locked\":true}"});
    EXPECT_EQ(bed.notices.size(), 2u);
}

} // namespace
} // namespace ostrel::test
