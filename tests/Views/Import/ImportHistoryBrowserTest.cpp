/*
 * Checks how an ImportHistoryBrowser merges cached receipts, the service's list, a selected import
 * and a finished one into what it shows, and how days open, close and reset. Receipts enter by two
 * routes: written to the cache as JSON, or decoded and handed to takeServiceList. The browser
 * pulls the account, single imports and the finished import through callbacks onto fixture fields,
 * so a test steers it by changing those fields. The order of calls matters: a receipt cached
 * before takeServiceList is replaced by that list, one cached after it is added.
 */
#include "Ostrel/Import/ImportHistoryBrowser.h"

#include "Ostrel/Import/GuidedImportHistory.h"

#include "OstrelKit/Cache/ReadCache.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The first arg call fills both %1 marks and %2 in one pass, the second fills %3. With "r1" and 1
// the label becomes "r1.zip" and the counts {"imported":1}. As items stays empty, the count alone
// says whether the import brought anything.
QByteArray receiptJSON(const char *id, const char *createdAt, int imported)
{
    return QStringLiteral(R"({"id":"%1","label":"%1.zip","state":"completed","created_at":"%2","items":[],"counts":{"imported":%3}})")
        .arg(QString::fromLatin1(id), QString::fromLatin1(createdAt))
        .arg(imported)
        .toUtf8();
}

ImportReceipt receipt(const char *id, const char *createdAt, int imported)
{
    const JsonDocument document(receiptJSON(id, createdAt, imported));
    return ImportReceipt::decode(document.root());
}

class ImportHistoryBrowserTest : public ::testing::Test {
protected:
    test::TempFolder temp;
    // Initialised from temp, so it must stay declared below it; browser takes its address and must
    // in turn stay below cache.
    ReadCache cache{temp.file(QStringLiteral("cache"))};
    std::optional<QString> scope = QStringLiteral("account-1");
    std::optional<ImportReceipt> completion;
    // The lambdas read scope and completion when called, not when the browser is built, so a test
    // can change either halfway through. The reader dereferences scope, so it needs an account to
    // be set.
    ImportHistoryBrowser browser{[this] { return scope; }, &cache,
                                 [this](QString id) -> QCoro::Task<ImportReceipt> {
                                     // The service knows what this device cached.
                                     co_return cache.read<ImportReceipt>(ReadCache::Kind::importReceipt, *scope + id).value();
                                 },
                                 [this] { return completion; }};

    // The key is the account followed directly by the id, such as "account-1r1". The reader above
    // builds its key the same way, so the two must change together.
    void cacheReceipt(const char *id, const char *createdAt, int imported, const QString &account = QStringLiteral("account-1"))
    {
        cache.replace(receiptJSON(id, createdAt, imported), ReadCache::Kind::importReceipt, account + QString::fromLatin1(id));
    }

    QStringList ids() const
    {
        QStringList out;
        for (const ImportReceipt &r : browser.receipts())
            out << r.id;
        return out;
    }
};

// The cached list until the service answers, then the service's with what was cached since;
// another account's receipts and imports that brought nothing never show, unless selected.
TEST_F(ImportHistoryBrowserTest, ListsTheServicesImportsWithThoseCachedSince)
{
    cacheReceipt("r1", "2024-12-15T09:00:00Z", 1);
    cacheReceipt("r0", "2024-12-16T09:00:00Z", 1);
    cacheReceipt("empty", "2024-12-17T09:00:00Z", 0);
    cacheReceipt("x1", "2024-12-18T09:00:00Z", 1, QStringLiteral("account-2"));
    // r0 is from the 16th and r1 from the 15th, so the newest comes first although r1 was cached
    // first.
    EXPECT_EQ(ids(), (QStringList{"r0", "r1"}));

    browser.takeServiceList({receipt("r2", "2024-12-14T09:00:00Z", 1)});
    EXPECT_EQ(ids(), QStringList{"r2"}) << "the service's list replaces what was cached before it";
    cacheReceipt("r3", "2024-12-19T09:00:00Z", 1);
    EXPECT_EQ(ids(), (QStringList{"r3", "r2"}));
    EXPECT_TRUE(browser.hasReceipt(QStringLiteral("r3")));
    EXPECT_FALSE(browser.hasReceipt(QStringLiteral("r1")));

    // The selected import is listed first even when it brought nothing; so is the finished one.
    browser.takeServiceList({receipt("r2", "2024-12-14T09:00:00Z", 1), receipt("none", "2024-12-20T09:00:00Z", 0)});
    // r3 is gone because it was cached before this second answer, and "none" is held back by its
    // count of 0.
    EXPECT_EQ(ids(), QStringList{"r2"});
    browser.setSelectedID(QStringLiteral("none"));
    EXPECT_EQ(ids(), (QStringList{"none", "r2"}));
    // This receipt is neither cached nor in the service's list, so the completion callback is its
    // source.
    completion = receipt("done", "2024-12-21T09:00:00Z", 0);
    browser.setSelectedID(QStringLiteral("done"));
    EXPECT_EQ(ids(), (QStringList{"done", "r2"}));

    scope.reset();
    EXPECT_TRUE(ids().isEmpty());
}

// The service's list is shown in the service's order, not re-sorted by creation time; a receipt
// cached since its answer goes in by its time without moving the service's own.
TEST_F(ImportHistoryBrowserTest, KeepsTheServicesOrder)
{
    browser.takeServiceList({receipt("b", "2024-12-10T09:00:00Z", 1), receipt("a", "2024-12-12T09:00:00Z", 1),
                             receipt("c", "2024-12-08T09:00:00Z", 1)});
    EXPECT_EQ(ids(), (QStringList{"b", "a", "c"}));
    cacheReceipt("new", "2024-12-20T09:00:00Z", 1);
    cacheReceipt("mid", "2024-12-09T09:00:00Z", 1);
    // "mid" is from the 9th: b (10th) and a (12th) are newer and c (8th) is older, so it lands
    // just before c.
    EXPECT_EQ(ids(), (QStringList{"new", "b", "a", "mid", "c"}));
}

TEST_F(ImportHistoryBrowserTest, OpensTheDayOfAnImportAndForgetsItAllOnReset)
{
    cacheReceipt("r1", "2024-12-15T09:00:00Z", 1);
    cacheReceipt("r2", "2024-12-16T09:00:00Z", 1);
    int changes = 0;
    QObject::connect(&browser, &ImportHistoryBrowser::changed, [&] { ++changes; });
    EXPECT_FALSE(browser.openDay(QStringLiteral("missing")));
    const std::optional<QString> day = browser.openDay(QStringLiteral("r1"));
    ASSERT_TRUE(day);
    EXPECT_TRUE(browser.expandedDays().contains(*day));
    // No event loop runs between openDay and here, so the report must exist as soon as openDay
    // returns.
    ASSERT_TRUE(browser.details(*day));
    ASSERT_TRUE(browser.details(*day)->receipt());
    EXPECT_EQ(browser.details(*day)->receipt()->id, QStringLiteral("r1"));
    EXPECT_GT(changes, 0);
    EXPECT_EQ(browser.openDay(QStringLiteral("r1")), day) << "an open day stays open";
    EXPECT_TRUE(browser.showsReceipt(QStringLiteral("r1")));

    browser.toggleDay(*day, {QStringLiteral("r1")});
    EXPECT_FALSE(browser.details(*day)) << "a closed day has no report";
    EXPECT_FALSE(browser.showsReceipt(QStringLiteral("r1")));

    browser.openDay(QStringLiteral("r2"));
    browser.setSelectedID(QStringLiteral("r2"));
    browser.setRequestedBatchID(QStringLiteral("r2"));
    // An empty answer hides both cached receipts. Without it, the final check could not tell that
    // reset forgets the service's answer.
    browser.takeServiceList({});
    browser.reset();
    EXPECT_TRUE(browser.expandedDays().isEmpty());
    EXPECT_FALSE(browser.selectedID());
    EXPECT_FALSE(browser.requestedBatchID());
    EXPECT_EQ(ids(), (QStringList{"r2", "r1"})) << "the cached list shows again until the service answers";
}

// The selected import stays listed while an open day's report holds it, even once neither the
// service's list nor the cache since its answer names it.
TEST_F(ImportHistoryBrowserTest, ListsTheSelectedImportADaysReportHolds)
{
    cacheReceipt("r1", "2024-12-15T09:00:00Z", 1);
    const std::optional<QString> day = browser.openDay(QStringLiteral("r1"));
    ASSERT_TRUE(day);
    // The report must hold r1 before the empty list arrives, since afterwards it is what can still
    // supply the receipt.
    ASSERT_TRUE(browser.details(*day) && browser.details(*day)->receipt());
    browser.takeServiceList({});
    EXPECT_TRUE(ids().isEmpty());
    browser.setSelectedID(QStringLiteral("r1"));
    EXPECT_EQ(ids(), QStringList{"r1"});
    // No source holds "other", and r1 loses its place with the selection even though its day was
    // not closed.
    browser.setSelectedID(QStringLiteral("other"));
    EXPECT_TRUE(ids().isEmpty());
}

} // namespace
} // namespace ostrel
