/*
 * Runs the import activity store against a fake service, with a cache and defaults in a temporary
 * folder and an account and clock that the tests can change. Receipts come in through record, or
 * through refresh for imports that were watched earlier, and lead to notices that open the place
 * where the items landed. Refresh also gathers the dates on which notes were imported, which
 * changedToday uses to tell an edit from the import itself. Replacing the store while cache and
 * defaults stay stands for a restart. Changing the account between calls, or during one, checks
 * that nothing crosses over.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Base/ContinuousTimer.h"
#include "OstrelKit/Import/ImportActivityStore.h"
#include "OstrelKit/Import/ImportReceiptReport.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <unicode/timezone.h>
#include <memory>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

using Store = ImportActivityStore;

// The service: the history list, full receipts and note categories, each request counted.
struct ActivityService final : ImportActivityReading {
    // May hold summaries without entries, while the map below holds whole receipts. A test can let
    // the two disagree.
    std::vector<ImportReceipt> listed;
    std::map<QString, ImportReceipt> full;
    std::vector<NoteCategoryOut> categories;
    bool offline = false;
    // The id is noted before the request can fail, so failed asks for a whole receipt are in here
    // too.
    QStringList jobs;
    // Runs before the list is answered, which lets a test change the account while a refresh is
    // under way.
    std::function<void()> whileListing;

    QCoro::Task<std::vector<ImportReceipt>> imports() override
    {
        if (whileListing)
            whileListing();
        // Because this is a coroutine, the exception is kept in the task and reaches the store
        // where it awaits the answer, as a failed request would.
        if (offline)
            throw std::runtime_error("offline");
        std::vector<ImportReceipt> answer = listed; // co_return moves from what it is given
        co_return answer;
    }
    QCoro::Task<ImportReceipt> importJob(QString id) override
    {
        jobs << id;
        // An id without a whole receipt fails just like a lost connection, so at() below always
        // finds its entry.
        if (offline || !full.count(id))
            throw std::runtime_error("offline");
        ImportReceipt answer = full.at(id);
        co_return answer;
    }
    QCoro::Task<std::vector<NoteCategoryOut>> noteCategories() override
    {
        if (offline)
            throw std::runtime_error("offline");
        // The copy keeps the member filled for the next request.
        std::vector<NoteCategoryOut> answer = categories;
        co_return answer;
    }
};

// One id serves as both id and key. A task without a list number stands for an entry whose list is
// not known.
ImportReceipt::Entry activityEntry(const QString &id, const char *kind, const char *state = "imported",
                                   std::optional<std::int64_t> list = std::nullopt)
{
    ImportReceipt::Entry e;
    e.id = id;
    e.key = id;
    e.kind = QString::fromLatin1(kind);
    e.state = QString::fromLatin1(state);
    e.currentListID = list;
    return e;
}

// Counts are left unset, so a test that needs a summary with counts adds them itself.
ImportReceipt activityReceipt(const QString &id, std::vector<ImportReceipt::Entry> items, const QString &createdAt,
                              const char *state = "completed")
{
    ImportReceipt r;
    r.id = id;
    r.label = QStringLiteral("Import");
    r.state = QString::fromLatin1(state);
    r.createdAt = createdAt;
    r.items = std::move(items);
    return r;
}

ImportItem sentNote(const QString &id, QStringList tags, std::optional<QString> category = std::nullopt)
{
    ImportItem item = ImportItem::make(QStringLiteral("k-") + id, QStringLiteral("note"), id, QString());
    // Tags are matched to receipt entries by this id and not by the key, which has a prefix here.
    // A note sent as "n0" therefore belongs to the entry "n0".
    item.id = id;
    item.tags = std::move(tags);
    if (category)
        item.sourceMetadata[QStringLiteral("category")] = *category;
    return item;
}

NoteCategoryOut category(const char *id, const char *key)
{
    NoteCategoryOut c;
    c.id = QString::fromLatin1(id);
    c.key = QString::fromLatin1(key);
    c.name = c.key;
    return c;
}

QString isoText(Date date)
{
    // This format drops the fraction of a second, so the text can lie just under a second before
    // the date it came from. Tests compare with the date read back from the receipt for that
    // reason.
    return date.toQDateTime().toUTC().toString(Qt::ISODate);
}

// The order of members matters. The store is built by a member initializer that uses the cache,
// defaults and service, so it has to come after them. It is also destroyed first, while the cache
// it points to still exists.
class ImportActivityStoreTest : public ::testing::Test {
protected:
    test::TempFolder temp;
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    UserDefaults defaults{temp.file(QStringLiteral("defaults.json"))};
    std::shared_ptr<ActivityService> service = std::make_shared<ActivityService>();
    // No value means signed out. The store gets a function that reads this member at each call, so
    // assigning to it is all a test does to switch accounts.
    std::optional<QString> scope = QStringLiteral("acct-1");
    Date now = Date::now();
    std::unique_ptr<Store> store = make();

    // Returns a new store and leaves the current one alone. Assigning the result replaces the old
    // store, but both work on the same cache, defaults and service, so whatever was kept there is
    // found again.
    std::unique_ptr<Store> make(std::chrono::milliseconds lifetime = std::chrono::seconds(10))
    {
        return std::make_unique<Store>(&cache, defaults, service, [this] { return scope; }, [this] { return now; }, lifetime);
    }
    // An empty result means either that no notice came up or that opening it led nowhere. Opening
    // must also take the notice down: if it stayed, the next receipt would wait behind it and the
    // next case would get the wrong destination.
    std::optional<Store::Destination> notifiedDestination(const ImportReceipt &receipt, const std::vector<ImportItem> &items)
    {
        runTask(store->record(receipt, items, *scope));
        if (!store->notice())
            return std::nullopt;
        return store->openNotice();
    }
};

TEST_F(ImportActivityStoreTest, EachFinishedImportLeadsWhereItsItemsLanded)
{
    service->categories = {category("c-home", "home"), category("c-work", "work")};
    const QString at = isoText(now);
    // Ids run from n0 upwards, so they match the notes passed in as sent.
    auto notes = [&](int count) {
        std::vector<ImportReceipt::Entry> out;
        for (int i = 0; i < count; ++i)
            out.push_back(activityEntry(QStringLiteral("n%1").arg(i), "note"));
        return out;
    };
    // Each note has both a tag and a category. The category decides, and " #Work" is matched as
    // "work" after losing its space, hash sign and capital, which leads to c-work.
    std::vector<ImportItem> work;
    for (int i = 0; i < 5; ++i)
        work.push_back(sentNote(QStringLiteral("n%1").arg(i), {QStringLiteral("ignored")}, QStringLiteral(" #Work")));

    runTask(store->record(activityReceipt(QStringLiteral("r1"), notes(5), at), work, *scope));
    ASSERT_TRUE(store->notice());
    EXPECT_EQ(store->notice()->headline, QStringLiteral("Imported 5 notes"));
    EXPECT_EQ(store->openNotice(), Store::Destination(Store::CategoryDestination{QStringLiteral("c-work")}));

    struct Case {
        const char *name;
        ImportReceipt receipt;
        std::vector<ImportItem> items;
        std::optional<Store::Destination> destination;
    };
    // Tasks agree on a list when no second one is named: 7 and unknown lead to list 7, but 7 and 8
    // lead to the history. Notes without tags lead to the notes, also when only one of the two was
    // passed in. A receipt with nothing but a duplicate brings no notice.
    const std::vector<Case> cases = {
        {"no category of that key", activityReceipt(QStringLiteral("r2"), notes(1), at), {sentNote(QStringLiteral("n0"), {QStringLiteral("Garden")})},
         Store::HistoryDestination{QStringLiteral("r2")}},
        {"two categories", activityReceipt(QStringLiteral("r3"), notes(2), at),
         {sentNote(QStringLiteral("n0"), {QStringLiteral("A")}), sentNote(QStringLiteral("n1"), {QStringLiteral("B")})},
         Store::HistoryDestination{QStringLiteral("r3")}},
        {"untagged notes", activityReceipt(QStringLiteral("r4"), notes(2), at), {sentNote(QStringLiteral("n0"), {})}, Store::NotesDestination{}},
        {"tasks of one list", activityReceipt(QStringLiteral("r5"), {activityEntry("t1", "task", "imported", 7), activityEntry("t2", "task")}, at), {},
         Store::TaskListDestination{7}},
        {"tasks of two lists", activityReceipt(QStringLiteral("r6"), {activityEntry("t1", "task", "imported", 7), activityEntry("t2", "task", "imported", 8)}, at),
         {}, Store::HistoryDestination{QStringLiteral("r6")}},
        {"notes and a task", activityReceipt(QStringLiteral("r7"), {activityEntry("n0", "note"), activityEntry("t1", "task", "imported", 7)}, at), {},
         Store::HistoryDestination{QStringLiteral("r7")}},
        {"nothing imported", activityReceipt(QStringLiteral("r8"), {activityEntry("n0", "note", "duplicate")}, at), {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notifiedDestination(c.receipt, c.items), c.destination);
    }

    // Without the service the cached category list still decides.
    service->offline = true;
    // The tag "Garden" led to the history in the first case because no category had that key. With
    // this cached list the same key leads to c-garden, although the service fails.
    cache.write(QByteArray(R"([{"id":"c-garden","key":"garden","name":"Garden","note_count":0,"created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-01T00:00:00Z"}])"),
                ReadCache::Kind::noteCategories, QStringLiteral("all"));
    EXPECT_EQ(notifiedDestination(activityReceipt(QStringLiteral("r9"), notes(1), at), {sentNote(QStringLiteral("n0"), {QStringLiteral("garden")})}),
              Store::Destination(Store::CategoryDestination{QStringLiteral("c-garden")}));
}

TEST_F(ImportActivityStoreTest, NoticesShowOneAtATimeAndEachKeepsItsOwnTime)
{
    // A short lifetime lets the test wait for real expiries.
    store = make(std::chrono::milliseconds(400));
    const QString at = isoText(now);
    runTask(store->record(activityReceipt(QStringLiteral("a"), {activityEntry("n1", "note")}, at), {}, *scope));
    runTask(store->record(activityReceipt(QStringLiteral("b"), {activityEntry("n1", "note"), activityEntry("t1", "task")}, at), {}, *scope));
    runTask(store->record(activityReceipt(QStringLiteral("c"), {activityEntry("t1", "task"), activityEntry("t2", "task")}, at), {}, *scope));
    ASSERT_TRUE(store->notice());
    EXPECT_EQ(store->notice()->headline, QStringLiteral("Imported 1 note"));
    // Counts the notices still waiting: a is on show, so b and c are left.
    EXPECT_EQ(store->notices().size(), 2u);
    store->dismissNotice();
    EXPECT_EQ(store->notice()->headline, QStringLiteral("Imported 2 items"));
    // A quarter of the lifetime, so b has to be there still when its time began with its own
    // appearance.
    QTest::qWait(100);
    EXPECT_EQ(store->notice()->id, QStringLiteral("b")) << "a dismissed notice does not shorten the next one's time";
    // Waiting has to run the event loop, or no timer would fire. The lambda checks for a notice
    // first because there may be none at the moment it is asked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->notice() && store->notice()->id == QStringLiteral("c"); }, 2000));
    EXPECT_EQ(store->notice()->headline, QStringLiteral("Imported 2 tasks"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->notice(); }, 2000));

    // Another account opens nothing and drops the old account's notices.
    runTask(store->record(activityReceipt(QStringLiteral("d"), {activityEntry("n1", "note")}, at), {}, *scope));
    runTask(store->record(activityReceipt(QStringLiteral("e"), {activityEntry("n1", "note")}, at), {}, *scope));
    // The store is not told of the switch. It notices when it is next asked, and then drops both
    // the shown d and the waiting e.
    scope = QStringLiteral("acct-2");
    EXPECT_FALSE(store->openNotice());
    EXPECT_FALSE(store->notice());
    EXPECT_TRUE(store->notices().empty());
    EXPECT_EQ(store->account(), QStringLiteral("acct-2"));
}

// The ten seconds go on counting while the computer sleeps: a notice shown before a suspend is
// gone on waking once its time is up, not shown for the rest of it again.
TEST_F(ImportActivityStoreTest, ANoticesTimeCountsThroughASuspend)
{
    store = make();
    runTask(store->record(activityReceipt(QStringLiteral("a"), {activityEntry("n1", "note")}, isoText(now)), {}, *scope));
    ASSERT_TRUE(store->notice());
    // Moves the timer's clock without waiting, and the event loop then gets the chance to fire a
    // timer that would be due too early.
    ContinuousTimer::advanceForTesting(std::chrono::seconds(9));
    QCoreApplication::processEvents();
    EXPECT_TRUE(store->notice()) << "nine seconds are not ten";
    ContinuousTimer::advanceForTesting(std::chrono::seconds(1));
    // The limit of one second is far below the lifetime, so a timer that started again after the
    // jump would fail here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store->notice(); }, 1000)) << "the notice outlived its ten seconds across the suspend";
}

TEST_F(ImportActivityStoreTest, WatchedImportsAreKeptPerAccountAcrossRestartsUntilTheirReceiptArrives)
{
    scope.reset();
    store->watch(QStringLiteral("w0"), {sentNote(QStringLiteral("n0"), {})});
    EXPECT_TRUE(defaults.keys().empty()) << "nothing is kept while signed out";

    scope = QStringLiteral("acct-1");
    // The tags are given only here. The later notice can find its category only if they are kept
    // together with the watched import.
    store->watch(QStringLiteral("w1"), {sentNote(QStringLiteral("n1"), {QStringLiteral("Work")})});
    scope = QStringLiteral("acct-2");
    store->watch(QStringLiteral("w2"), {});
    EXPECT_NE(Store::defaultsKey(QStringLiteral("acct-1")), Store::defaultsKey(QStringLiteral("acct-2")));
    EXPECT_EQ(Store::defaultsKey(QStringLiteral("acct-1")).size(), 13 + 64);

    // A restart under the first account takes its watched imports up again.
    scope = QStringLiteral("acct-1");
    store = make();
    service->categories = {category("c-work", "work")};
    service->listed = {activityReceipt(QStringLiteral("w1"), {}, isoText(now), "running")};
    // The whole receipt is not there yet, so fetching it fails. The refresh has to get past that
    // and keep the watch, or the import would never be announced.
    runTask(store->refresh());
    ASSERT_EQ(store->watched().size(), 1u);
    EXPECT_EQ(store->watched().at(QStringLiteral("w1")).noteTags.at(QStringLiteral("n1")), QStringList{QStringLiteral("Work")});
    EXPECT_EQ(service->jobs, QStringList{QStringLiteral("w1")}) << "a watched import is fetched whole";
    EXPECT_FALSE(store->notice()) << "still running";

    // The list still says "running" at this point, so it is the whole receipt that ends the watch.
    service->full[QStringLiteral("w1")] = activityReceipt(QStringLiteral("w1"), {activityEntry("n1", "note")}, isoText(now));
    runTask(store->refresh());
    ASSERT_TRUE(store->notice());
    EXPECT_EQ(store->notice()->destination, Store::Destination(Store::CategoryDestination{QStringLiteral("c-work")}));
    EXPECT_TRUE(store->watched().empty());
    store = make();
    // The new store was made under the first account and sees the switch only at the refresh,
    // where it takes up w2. There is no receipt for w2, so it stays watched without a notice.
    scope = QStringLiteral("acct-2");
    runTask(store->refresh());
    EXPECT_EQ(store->watched().size(), 1u) << "the other account's watch stays its own";
    EXPECT_FALSE(store->notice());
}

// "Today" is the day of the zone of the moment, also when the zone changes between two asks at
// the same instant (the day's start is kept for an instant and zone).
TEST_F(ImportActivityStoreTest, TodayFollowsTheZoneAtTheSameInstant)
{
    // The default zone belongs to the whole process, so it is saved here and put back at the end.
    // The checks are EXPECTs, which do not leave the test early, so a failure still reaches that
    // last line.
    const std::unique_ptr<icu::TimeZone> before(icu::TimeZone::createDefault());
    // 2031-03-04 12:00 UTC: 02:00 on the 5th at UTC+14, 01:00 on the 4th at UTC-11; an edit 90
    // minutes before is on the same day in the east and on the day before in the west.
    const Date instant = Date::fromUnixSeconds(1930392000);
    // This is 10:30 UTC: 00:30 on the 5th in the east and 23:30 on the 3rd in the west.
    const Date edited = instant.addingSeconds(-90 * 60);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Pacific/Kiritimati"));
    EXPECT_TRUE(store->changedToday(QStringLiteral("n"), edited, instant)) << "in the east";
    // The same store is asked about the same instant again, so a start of day remembered for the
    // instant alone would give the eastern answer.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Pacific/Pago_Pago"));
    EXPECT_FALSE(store->changedToday(QStringLiteral("n"), edited, instant)) << "in the west";
    icu::TimeZone::setDefault(*before);
}

TEST_F(ImportActivityStoreTest, RefreshKeepsCachedEntriesDatesNotesAndStopsWhenTheAccountChanges)
{
    // Two full days back, so it falls on an earlier day whatever the hour of now.
    const Date yesterday = now.addingSeconds(-2 * 86400);
    ImportReceipt old = activityReceipt(QStringLiteral("old"), {activityEntry("n1", "note"), activityEntry("n2", "note")}, isoText(yesterday));
    // Shares n1 with the older receipt and adds a protected note, which gets an import date as
    // well.
    ImportReceipt recent = activityReceipt(QStringLiteral("new"), {activityEntry("n1", "note"), activityEntry("n3", "note", "protected")}, isoText(now));
    Store::cacheImportReceipt(old, QStringLiteral("acct-1"), cache);

    // The list carries summaries: the same state and counts keep the cached entries.
    ImportReceipt oldSummary = old;
    oldSummary.items.clear();
    ImportReceipt recentSummary = recent;
    recentSummary.items.clear();
    // Keys join kind and state. They let the list say that this import holds notes while its
    // entries are missing, so the whole receipt is fetched.
    recentSummary.counts = std::map<QString, std::int64_t>{{QStringLiteral("note_imported"), 1}, {QStringLiteral("note_protected"), 1}};
    service->listed = {oldSummary, recentSummary};
    service->full[QStringLiteral("new")] = recent;
    runTask(store->refresh());
    EXPECT_EQ(service->jobs, QStringList{QStringLiteral("new")}) << "only today's import with notes lacks its entries";
    // The cache key is the account followed by the receipt's id. Both entries are still there, so
    // the summary did not overwrite them.
    EXPECT_EQ(cache.read<ImportReceipt>(ReadCache::Kind::importReceipt, QStringLiteral("acct-1old"))->items.size(), 2u);
    // Two receipts with two entries each give three dates, because n1 is in both.
    ASSERT_EQ(store->importedAt().size(), 3u);
    EXPECT_EQ(store->importedAt().at(QStringLiteral("n1")), *ImportReceiptReport::creationDate(old)) << "the earlier import wins";

    const Date importedToday = store->importedAt().at(QStringLiteral("n3"));
    // An edit at the moment of import is the import itself, and half a millisecond later still
    // counts as that. A full second later is a change. A note without an import date, like n9, is
    // judged by its day alone.
    EXPECT_FALSE(store->changedToday(QStringLiteral("n3"), importedToday, now));
    EXPECT_FALSE(store->changedToday(QStringLiteral("n3"), importedToday.addingSeconds(0.0005), now));
    EXPECT_TRUE(store->changedToday(QStringLiteral("n3"), importedToday.addingSeconds(1), now));
    EXPECT_TRUE(store->changedToday(QStringLiteral("n9"), now, now));
    EXPECT_FALSE(store->changedToday(QStringLiteral("n9"), yesterday, now));

    // A changed state drops the cached entries until the whole receipt comes.
    oldSummary.state = QStringLiteral("undone");
    Store::cacheImportReceipt(oldSummary, QStringLiteral("acct-1"), cache);
    EXPECT_TRUE(cache.read<ImportReceipt>(ReadCache::Kind::importReceipt, QStringLiteral("acct-1old"))->items.empty());

    // Signing into another account mid-refresh stops it.
    service->jobs.clear();
    // Gives the refresh something it would fetch, so an empty list of jobs shows that it stopped
    // after the account changed.
    store->watch(QStringLiteral("w"), {});
    service->whileListing = [&] { scope = QStringLiteral("acct-2"); };
    runTask(store->refresh());
    EXPECT_TRUE(service->jobs.isEmpty());
    service->whileListing = nullptr;
    service->listed.clear();
    runTask(store->refresh());
    EXPECT_TRUE(store->importedAt().empty()) << "nothing of the other account";

    // Offline, the dates still come from the cache (the undone import's entries left it).
    scope = QStringLiteral("acct-1");
    service->offline = true;
    runTask(store->refresh());
    // The dates left are those of n1 and n3 from the newer receipt. n2 was only in the undone one,
    // whose entries are no longer cached.
    EXPECT_EQ(store->importedAt().size(), 2u);
    EXPECT_EQ(store->importedAt().count(QStringLiteral("n2")), 0u);
}

} // namespace
} // namespace ostrel
