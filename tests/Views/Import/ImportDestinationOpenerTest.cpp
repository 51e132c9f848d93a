// Opening where an import went: what a destination means now, asked of the service only when
// needed, and nothing done once the user moved on.

#include "Ostrel/Import/ImportNavigation.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

using Store = ImportActivityStore;

// Holds replies back until opened() is emitted. An emission reaches only the coroutines already
// waiting at that moment, so a test must start its openings first and emit afterwards.
class ReplyGate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

struct DestinationService final : ImportActivityReading {
    // The receipts importJob can answer with, by id. An id that is absent fails in the same way as
    // being offline.
    std::map<QString, ImportReceipt> full;
    std::vector<NoteCategoryOut> categories;
    bool offline = false;
    int jobs = 0;
    int categoryReads = 0;
    ReplyGate *gate = nullptr; // when set, category reads wait for it

    QCoro::Task<std::vector<ImportReceipt>> imports() override { co_return std::vector<ImportReceipt>{}; }
    QCoro::Task<ImportReceipt> importJob(QString id) override
    {
        // Counted before the failure check, so a call that fails offline still shows up in the
        // count.
        ++jobs;
        if (offline || !full.count(id))
            throw std::runtime_error("offline");
        ImportReceipt answer = full.at(id);
        co_return answer;
    }
    QCoro::Task<std::vector<NoteCategoryOut>> noteCategories() override
    {
        ++categoryReads;
        if (gate)
            co_await qCoro(gate, &ReplyGate::opened);
        if (offline)
            throw std::runtime_error("offline");
        // Taken only after the gate has opened, so the answer is what the categories are at that
        // moment, not what they were when the read began.
        std::vector<NoteCategoryOut> answer = categories;
        co_return answer;
    }
};

// An empty list means the receipt does not say where the task is now, which is the case that makes
// the opener ask the service.
ImportReceipt::Entry placedTask(const char *id, std::optional<std::int64_t> list)
{
    ImportReceipt::Entry e;
    e.id = QString::fromLatin1(id);
    e.key = e.id;
    e.kind = QStringLiteral("task");
    e.state = QStringLiteral("imported");
    e.currentListID = list;
    return e;
}

// The name is simply the key, as these tests tell categories apart by key, id and the deleted
// flag.
NoteCategoryOut liveCategory(const char *id, const char *key, bool deleted = false)
{
    NoteCategoryOut c;
    c.id = QString::fromLatin1(id);
    c.key = QString::fromLatin1(key);
    c.name = c.key;
    c.deleted = deleted;
    return c;
}

class ImportDestinationOpenerTest : public ::testing::Test {
protected:
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    std::shared_ptr<DestinationService> service = std::make_shared<DestinationService>();
    std::optional<QString> scope = QStringLiteral("account-1");
    bool onScreen = true;
    std::vector<std::pair<QString, Store::Destination>> opened;
    QStringList unavailable;
    // Has to stay below the members above it: ports() runs during construction and copies the
    // service pointer, which must already be set.
    ImportDestinationOpener opener{ports()};

    ImportDestinationOpener::Ports ports()
    {
        ImportDestinationOpener::Ports p;
        // The callbacks read the fixture's fields when called, so a test can change the account or
        // close the report while an opening is still waiting.
        p.scope = [this] { return scope; };
        p.reader = service;
        p.cache = &cache;
        p.onScreen = [this](const QString &) { return onScreen; };
        p.open = [this](const QString &s, const Store::Destination &d) { opened.emplace_back(s, d); };
        p.unavailable = [this](const QString &id) { unavailable << id; };
        return p;
    }

    static ImportReceipt receipt(std::vector<ImportReceipt::Entry> items)
    {
        ImportReceipt r;
        r.id = QStringLiteral("import-1");
        r.items = std::move(items);
        return r;
    }

    // The ids pick which of the receipt's entries belong to the destination; the name is the
    // category and stays empty for notes without one.
    static ImportReceiptReport::Destination destination(const char *kind, std::optional<QString> name, QSet<QString> ids = {})
    {
        return {QStringLiteral("d"), QStringLiteral("Title"), QString::fromLatin1(kind), std::move(name), std::move(ids)};
    }

    void cacheCategories(const char *json) { cache.write(QByteArray(json), ReadCache::Kind::noteCategories, QStringLiteral("all")); }
};

TEST_F(ImportDestinationOpenerTest, TasksOpenTheOneListThatHoldsThem)
{
    // All in one list: no service call.
    runTask(opener.open(destination("task", std::nullopt, {"a", "b"}), receipt({placedTask("a", 7), placedTask("b", 7), placedTask("c", 9)})));
    ASSERT_EQ(opened.size(), 1u);
    // Only a and b are named by the destination, and both are in list 7. Task c in list 9 is in
    // the same receipt but has no say.
    EXPECT_EQ(opened[0], std::make_pair(*scope, Store::Destination(Store::TaskListDestination{7})));
    EXPECT_EQ(service->jobs, 0);

    // Two lists: nowhere to go.
    runTask(opener.open(destination("task", std::nullopt, {"a", "c"}), receipt({placedTask("a", 7), placedTask("c", 9)})));
    EXPECT_EQ(opened.size(), 1u);
    // What is reported is the id of the receipt, not that of the destination.
    EXPECT_EQ(unavailable, QStringList{"import-1"});

    // One without a list: the service is asked once and its answer kept; offline, the rest decide.
    service->full[QStringLiteral("import-1")] = receipt({placedTask("a", 3), placedTask("b", 3)});
    runTask(opener.open(destination("task", std::nullopt, {"a", "b"}), receipt({placedTask("a", 7), placedTask("b", std::nullopt)})));
    EXPECT_EQ(service->jobs, 1);
    // The fetched receipt replaces the one in hand as a whole: a was in list 7 there, yet the
    // answer puts both tasks in list 3, and 3 is opened.
    EXPECT_EQ(opened.back().second, Store::Destination(Store::TaskListDestination{3}));
    // The key joins account and import id directly, here "account-1import-1", so each account
    // keeps its own copy.
    EXPECT_TRUE(cache.data(ReadCache::Kind::importReceipt, *scope + QStringLiteral("import-1")));
    service->offline = true;
    runTask(opener.open(destination("task", std::nullopt, {"a", "b"}), receipt({placedTask("a", 7), placedTask("b", std::nullopt)})));
    EXPECT_EQ(service->jobs, 2);
    // The service is asked again in spite of the stored copy. When that fails, the receipt in hand
    // decides with the tasks whose list it knows: a alone gives 7, not the stored 3.
    EXPECT_EQ(opened.back().second, Store::Destination(Store::TaskListDestination{7}));
    runTask(opener.open(destination("task", std::nullopt, {"b"}), receipt({placedTask("b", std::nullopt)})));
    // With b as the only task and no list known for it, nothing is left to decide by.
    EXPECT_EQ(unavailable.size(), 2);
}

TEST_F(ImportDestinationOpenerTest, NotesOpenTheLiveCategoryOfTheirNameOrTheNotesList)
{
    // No category: the notes without one, and nobody asked.
    runTask(opener.open(destination("note", std::nullopt), receipt({})));
    // The receipt is empty, which does not matter here: notes are placed by category name and not
    // by their entries.
    EXPECT_EQ(opened.back().second, Store::Destination(Store::NotesDestination{}));

    // A name typed with a number sign and blanks matches the cached key.
    cacheCategories(R"([{"id":"c-old","key":"garden","name":"Garden","deleted":true,"note_count":0,"created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-01T00:00:00Z"},
                        {"id":"c-work","key":"work","name":"Work","note_count":0,"created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-01T00:00:00Z"}])");
    runTask(opener.open(destination("note", QStringLiteral("#Work  ")), receipt({})));
    EXPECT_EQ(opened.back().second, Store::Destination(Store::CategoryDestination{"c-work"}));
    EXPECT_EQ(service->categoryReads, 0);

    // Cached but deleted: the service decides.
    service->categories = {liveCategory("c-new", "garden")};
    runTask(opener.open(destination("note", QStringLiteral("Garden")), receipt({})));
    // The cache knows garden only as the deleted c-old, so the service is asked and its live c-new
    // is opened.
    EXPECT_EQ(opened.back().second, Store::Destination(Store::CategoryDestination{"c-new"}));
    service->categories = {liveCategory("c-new", "garden", true)};
    runTask(opener.open(destination("note", QStringLiteral("Garden")), receipt({})));
    // The live answer of the opening before is not reused: the service now calls the category
    // deleted, and that counts.
    EXPECT_EQ(unavailable, QStringList{"import-1"});
    service->offline = true;
    runTask(opener.open(destination("note", QStringLiteral("Trips")), receipt({})));
    EXPECT_EQ(unavailable.size(), 2);
    // The three are the plain notes list, c-work and c-new; neither failure added one.
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(ImportDestinationOpenerTest, AnOpeningTheUserMovedOnFromDoesNothing)
{
    ReplyGate gate;
    service->gate = &gate;
    service->categories = {liveCategory("c-1", "one"), liveCategory("c-2", "two")};
    auto waitOne = [&](const char *name) { return opener.open(destination("note", QString::fromLatin1(name)), receipt({})); };

    // A second press while the first waits: only the second acts.
    QCoro::Task<> first = waitOne("one");
    // Each opening runs up to the gate as soon as it is called, so both are waiting when the
    // single emission below releases them.
    QCoro::Task<> second = waitOne("two");
    emit gate.opened();
    runTask(std::move(first));
    runTask(std::move(second));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].second, Store::Destination(Store::CategoryDestination{"c-2"}));

    struct Case {
        const char *name;
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"another account", [&] { scope = QStringLiteral("account-2"); }},
        {"signed out", [&] { scope.reset(); }},
        {"report closed", [&] { onScreen = false; }},
        {"page gone", [&] { opener.renew(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scope = QStringLiteral("account-1");
        // Set back in every round, because an earlier case may have changed the account or closed
        // the report.
        onScreen = true;
        service->categories.clear(); // an answer would be "unavailable"
        QCoro::Task<> waiting = waitOne("one");
        // Runs between the question and its reply, the only stretch in which the opening can
        // become outdated.
        c.meanwhile();
        emit gate.opened();
        runTask(std::move(waiting));
        // The one opening is still that of the second press above; no round adds to it.
        EXPECT_EQ(opened.size(), 1u);
        EXPECT_TRUE(unavailable.isEmpty());
    }

    // Signed out from the start: nothing is asked.
    const int reads = service->categoryReads;
    scope.reset();
    // The gate is not opened for this call. It finishes only because it turns back before reading
    // any categories.
    runTask(waitOne("one"));
    EXPECT_EQ(service->categoryReads, reads);
}

} // namespace
} // namespace ostrel

#include "ImportDestinationOpenerTest.moc"
