/*
 * Checks how GuidedImportHistory joins cached receipts with the service's answers, over a real
 * ReadCache in a temporary folder and a scripted service. A test puts receipts in the cache, sets
 * answers or refusals by import id, runs load to its end with runTask and reads the history back.
 * The history sees the account through a callback on the fixture's scope, so a test changes
 * account by assigning to it. The account also leads the cache key, which ties what a test stores
 * beforehand to what the history finds and writes.
 */
#include "Ostrel/Import/GuidedImportHistory.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/ServerError.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

ImportReceipt historyReceipt(const QString &id, const char *createdAt, std::vector<std::pair<const char *, const char *>> entries)
{
    ImportReceipt r;
    r.id = id;
    r.label = QStringLiteral("Import ") + id;
    r.state = QStringLiteral("completed");
    r.createdAt = QString::fromLatin1(createdAt);
    for (const auto &[entryID, state] : entries) {
        ImportReceipt::Entry e;
        e.id = QString::fromLatin1(entryID);
        e.key = e.id;
        e.kind = QStringLiteral("note");
        e.state = QString::fromLatin1(state);
        r.items.push_back(e);
    }
    return r;
}

// No receipt and a receipt without entries both give an empty list, so a test that must tell them
// apart also checks the optional itself.
QStringList entryIDs(const std::optional<ImportReceipt> &receipt)
{
    QStringList out;
    if (receipt)
        for (const ImportReceipt::Entry &e : receipt->items)
            out << e.id;
    return out;
}

// The service: answers per import id, each answer written down; a hook runs while one is asked.
struct Service {
    std::map<QString, ImportReceipt> answers;
    // Looked at before answers, so an id listed in both is refused. An id in neither fails with a
    // plain runtime_error, the case of a service out of reach.
    std::map<QString, int> refusals; // status by id
    QStringList asked;
    // Runs after the id is noted but before a refusal or answer is looked up, so it can still
    // change either, switch the account or call the history again.
    std::function<void(const QString &)> whileAsked;
};

class GuidedImportHistoryTest : public ::testing::Test {
protected:
    test::TempFolder temp;
    // Members are built in this order and destroyed in reverse: the cache needs the folder and the
    // history is given a pointer to the cache, so temp, cache and history must stay in this
    // sequence.
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    std::optional<QString> scope = QStringLiteral("acct-1");
    std::shared_ptr<Service> service = std::make_shared<Service>();
    GuidedImportHistory history{[this] { return scope; }, &cache, [s = service](QString id) -> QCoro::Task<ImportReceipt> {
                                    s->asked << id;
                                    if (s->whileAsked)
                                        s->whileAsked(id);
                                    if (s->refusals.count(id))
                                        throw ServerError::http(s->refusals[id], QString());
                                    if (!s->answers.count(id))
                                        throw std::runtime_error("offline");
                                    ImportReceipt answer = s->answers.at(id); // co_return moves from it
                                    co_return answer;
                                }};

    void cacheReceipt(const QString &account, const ImportReceipt &receipt)
    {
        // The key is the account followed directly by the import id: acct-1 and a give acct-1a,
        // the form in which the tests read the history's own entries back.
        cache.replace(receipt.encode(), ReadCache::Kind::importReceipt, account + receipt.id);
    }
};

TEST_F(GuidedImportHistoryTest, ABatchShowsItsCachedReceiptsThenAsksForEachImportInOrder)
{
    // The cached entry is a duplicate and the answered one imported, so the state of n1 tells
    // which of the two copies is on show.
    cacheReceipt(QStringLiteral("acct-1"), historyReceipt(QStringLiteral("a"), "2024-12-15T09:00:00Z", {{"n1", "duplicate"}}));
    service->answers[QStringLiteral("a")] = historyReceipt(QStringLiteral("a"), "2024-12-15T09:00:00Z", {{"n1", "imported"}});
    service->answers[QStringLiteral("b")] = historyReceipt(QStringLiteral("b"), "2024-12-15T10:00:00Z", {{"n2", "imported"}});
    QStringList shownWhileAsked;
    // A second load of the same batch while the first runs returns at once.
    service->whileAsked = [&](const QString &) {
        service->whileAsked = nullptr;
        shownWhileAsked = entryIDs(history.receipt());
        runTask(history.load({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("x")));
    };

    // The ids arrive as b, a, b and leave as a,b behind the batch name: repeated ids are dropped
    // and the rest sorted, which is also the order in which the service is asked.
    runTask(history.load({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("x")));
    EXPECT_EQ(history.batchID(), QStringLiteral("x:a,b"));
    EXPECT_EQ(service->asked, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(shownWhileAsked, QStringList{QStringLiteral("n1")}) << "the cached copy shows before any answer";
    ASSERT_TRUE(history.receipt());
    EXPECT_EQ(history.receipt()->id, QStringLiteral("x"));
    EXPECT_EQ(entryIDs(history.receipt()), (QStringList{QStringLiteral("n1"), QStringLiteral("n2")}));
    EXPECT_EQ(history.receipt()->items[0].state, QStringLiteral("imported"));
    EXPECT_FALSE(history.loading());
    EXPECT_FALSE(history.error());
    // Each answer is cached for the next opening.
    EXPECT_TRUE(cache.read<ImportReceipt>(ReadCache::Kind::importReceipt, QStringLiteral("acct-1b")));
}

// An answer without entries, of the same state and counts, leaves the cached entries in place for
// the next opening.
TEST_F(GuidedImportHistoryTest, AnAnswerWithoutEntriesKeepsTheCachedEntries)
{
    ImportReceipt cached = historyReceipt(QStringLiteral("a"), "2024-12-15T09:00:00Z", {{"n1", "imported"}});
    cached.counts = std::map<QString, std::int64_t>{{QStringLiteral("note_imported"), 1}};
    cacheReceipt(QStringLiteral("acct-1"), cached);
    // The copy keeps state and counts, so the missing entries are the sole difference from the
    // cached receipt.
    ImportReceipt summary = cached;
    summary.items.clear();
    service->answers[QStringLiteral("a")] = summary;
    runTask(history.load({QStringLiteral("a")}, QStringLiteral("a")));
    const auto kept = cache.read<ImportReceipt>(ReadCache::Kind::importReceipt, QStringLiteral("acct-1a"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(entryIDs(kept), QStringList{QStringLiteral("n1")});

    // Another state is a new receipt: written as answered.
    summary.state = QStringLiteral("cancelled");
    service->answers[QStringLiteral("a")] = summary;
    runTask(history.load({QStringLiteral("a")}, QStringLiteral("b")));
    const auto replaced = cache.read<ImportReceipt>(ReadCache::Kind::importReceipt, QStringLiteral("acct-1a"));
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(replaced->items.empty());
}

TEST_F(GuidedImportHistoryTest, ARefusedImportLeavesTheReceiptAndItsCachedCopyIsNoLongerShown)
{
    cacheReceipt(QStringLiteral("acct-1"), historyReceipt(QStringLiteral("a"), "2024-12-15T09:00:00Z", {{"n1", "imported"}}));
    service->refusals[QStringLiteral("a")] = 404;
    service->answers[QStringLiteral("b")] = historyReceipt(QStringLiteral("b"), "2024-12-15T10:00:00Z", {{"n2", "imported"}});
    runTask(history.load({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a")));
    // The copy of a was cached with n1, so its absence shows that a refusal also takes out entries
    // the cache had supplied. b still contributes its own, although the load as a whole reports an
    // error.
    EXPECT_EQ(entryIDs(history.receipt()), QStringList{QStringLiteral("n2")});
    EXPECT_EQ(history.unavailable(), QSet<QString>{QStringLiteral("a")});
    EXPECT_EQ(history.error(), QStringLiteral("Couldn\u2019t refresh imported items."));

    // Opening it alone again: the cached copy is skipped, the service is still asked.
    service->asked.clear();
    std::vector<QStringList> seen;
    // Each change records the ids shown at that moment. Had the cached copy of a been used, the
    // first record would hold n1 rather than nothing.
    QObject::connect(&history, &GuidedImportHistory::changed, [&] { seen.push_back(entryIDs(history.receipt())); });
    runTask(history.load({QStringLiteral("a")}, QStringLiteral("a")));
    EXPECT_EQ(service->asked, QStringList{QStringLiteral("a")});
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.front().isEmpty());
    EXPECT_FALSE(history.receipt());

    // Any other failure keeps the cached copy.
    service->refusals.clear();
    cacheReceipt(QStringLiteral("acct-1"), historyReceipt(QStringLiteral("c"), "2024-12-15T09:00:00Z", {{"n3", "imported"}}));
    // c has neither an answer nor a refusal, so the callback throws offline. That sets the error
    // but, unlike a 404, leaves n3 on show.
    runTask(history.load({QStringLiteral("c")}, QStringLiteral("c")));
    EXPECT_EQ(entryIDs(history.receipt()), QStringList{QStringLiteral("n3")});
    EXPECT_TRUE(history.error());
}

TEST_F(GuidedImportHistoryTest, AnotherAccountStartsAfreshAndCollapsedGroupsCarryAcrossBatches)
{
    service->refusals[QStringLiteral("a")] = 403;
    runTask(history.load({QStringLiteral("a")}, QStringLiteral("a")));
    history.setCollapsedGroups({QStringLiteral("note:uncategorized")});
    service->answers[QStringLiteral("b")] = historyReceipt(QStringLiteral("b"), "2024-12-15T10:00:00Z", {{"n2", "imported"}});
    // A new batch under the same account keeps both the collapsed groups and the id refused
    // earlier, though a is not part of this batch.
    runTask(history.load({QStringLiteral("b")}, QStringLiteral("b")));
    EXPECT_EQ(history.collapsedGroups(), QSet<QString>{QStringLiteral("note:uncategorized")});
    EXPECT_EQ(history.unavailable(), QSet<QString>{QStringLiteral("a")});

    scope = QStringLiteral("acct-2");
    // This load also stores b with n2 under acct-2b, the copy that the dropped answer below must
    // leave untouched.
    runTask(history.load({QStringLiteral("b")}, QStringLiteral("b")));
    EXPECT_TRUE(history.collapsedGroups().isEmpty());
    EXPECT_TRUE(history.unavailable().isEmpty());
    EXPECT_EQ(history.account(), QStringLiteral("acct-2"));

    // An account change while the service is asked drops the answer: the cached copy stays shown.
    service->answers[QStringLiteral("b")] = historyReceipt(QStringLiteral("b"), "2024-12-15T10:00:00Z", {{"n9", "imported"}});
    // The account changes after the request starts and before its answer returns, so n9 was asked
    // for under an account that is no longer current. It must reach neither the receipt nor the
    // cache, and loading must still end.
    service->whileAsked = [&](const QString &) { scope = QStringLiteral("acct-3"); };
    history.reset();
    runTask(history.load({QStringLiteral("b")}, QStringLiteral("b")));
    EXPECT_EQ(entryIDs(history.receipt()), QStringList{QStringLiteral("n2")});
    EXPECT_EQ(entryIDs(cache.read<ImportReceipt>(ReadCache::Kind::importReceipt, QStringLiteral("acct-2b"))), QStringList{QStringLiteral("n2")});
    EXPECT_FALSE(history.loading());
    service->whileAsked = nullptr;

    scope.reset();
    runTask(history.load({QStringLiteral("b")}, QStringLiteral("b")));
    EXPECT_FALSE(history.batchID());
    EXPECT_FALSE(history.loading());
}

} // namespace
} // namespace ostrel
