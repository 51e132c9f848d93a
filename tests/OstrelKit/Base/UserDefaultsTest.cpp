#include "OstrelKit/Base/UserDefaults.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <string_view>
#include <gtest/gtest.h>

using namespace ostrel;

TEST(UserDefaults, TypedValuesSurviveAReload)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("defaults.json"));
    {
        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.set(QStringLiteral("productTelemetryOptOut"), true));
        defaults.set(QStringLiteral("count"), std::int64_t(9007199254740993LL));   // above 2^53
        defaults.set(QStringLiteral("ratio"), 0.25);
        defaults.set(QStringLiteral("taskListSort"), QStringLiteral("due \u00e9/\"x\""));
        defaults.set(QStringLiteral("blob"), QByteArray("\x00\xff\x10", 3));
        defaults.set(QStringLiteral("lastCallNudge"), Date(123456.789012));
        defaults.set(QStringLiteral("railAppOrder"), DefaultsArray{QStringLiteral("tasks"), std::int64_t(2)});
        defaults.set(QStringLiteral("nested"), DefaultsMap{{QStringLiteral("a"), DefaultsArray{true, 1.5}}});
    }
    UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.boolValue(QStringLiteral("productTelemetryOptOut")), true);
    EXPECT_EQ(reloaded.integer(QStringLiteral("count")), 9007199254740993LL);
    EXPECT_EQ(reloaded.doubleValue(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(reloaded.string(QStringLiteral("taskListSort")), QStringLiteral("due \u00e9/\"x\""));
    EXPECT_EQ(reloaded.data(QStringLiteral("blob")), QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(reloaded.date(QStringLiteral("lastCallNudge")), Date(123456.789012));
    EXPECT_EQ(reloaded.array(QStringLiteral("railAppOrder")), (DefaultsArray{QStringLiteral("tasks"), std::int64_t(2)}));
    EXPECT_EQ(reloaded.dictionary(QStringLiteral("nested")), (DefaultsMap{{QStringLiteral("a"), DefaultsArray{true, 1.5}}}));
}

TEST(UserDefaults, AnotherTypeReadsAsAbsent)
{
    test::TempFolder dir;
    UserDefaults defaults(dir.file(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("k"), QStringLiteral("1"));
    EXPECT_FALSE(defaults.integer(QStringLiteral("k")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("k")));
    EXPECT_FALSE(defaults.doubleValue(QStringLiteral("missing")));
    defaults.set(QStringLiteral("n"), 3);
    EXPECT_FALSE(defaults.doubleValue(QStringLiteral("n")));
    EXPECT_EQ(defaults.integer(QStringLiteral("n")), 3);
    EXPECT_TRUE(defaults.remove(QStringLiteral("n")));
    EXPECT_FALSE(defaults.value(QStringLiteral("n")));
}

TEST(UserDefaults, UnreadableFileIsKeptAsideNotOverwritten)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("defaults.json"));
    writeFileAtomically(path, "{\"version\":1,\"values\":{\"a\":{\"type\":\"bool\"", 0600);
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.keys().empty());
    defaults.set(QStringLiteral("a"), true);
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("defaults.json.corrupt-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QByteArray kept;
    ASSERT_TRUE(readWholeFile(dir.file(aside.first()), kept));
    EXPECT_TRUE(kept.startsWith("{\"version\":1"));
}

TEST(UserDefaults, BackgroundWritesLandInOrderWithDirectOnes)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("defaults.json"));
    for (int round = 0; round < 40; ++round) {
        {
            UserDefaults defaults(path);
            defaults.setInBackground(QStringLiteral("place"), QStringLiteral("a%1").arg(round));
            // Readable at once, before the pool has written anything.
            EXPECT_EQ(defaults.string(QStringLiteral("place")), QStringLiteral("a%1").arg(round));
            defaults.set(QStringLiteral("sort"), std::int64_t(round));
            defaults.setInBackground(QStringLiteral("place"), QStringLiteral("b%1").arg(round));
            defaults.remove(QStringLiteral("gone"));
            defaults.set(QStringLiteral("gone"), true);
            defaults.remove(QStringLiteral("gone"));
        }   // the destructor waits for the pool
        UserDefaults reread(path);
        ASSERT_EQ(reread.string(QStringLiteral("place")), QStringLiteral("b%1").arg(round)) << round;
        ASSERT_EQ(reread.integer(QStringLiteral("sort")), round) << round;
        ASSERT_FALSE(reread.value(QStringLiteral("gone"))) << round;
    }
}

TEST(UserDefaults, FailedBackgroundWriteKeepsTheValueAndLaterWritesTryAgain)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("defaults.json"));
    {
        UserDefaults defaults(path);
        AtomicFileFaults::set([](const char *step, const QString &) { return std::string_view(step) == "write"; });
        defaults.setInBackground(QStringLiteral("place"), QStringLiteral("notes"));
        defaults.waitForWrites();
        AtomicFileFaults::clear();
        EXPECT_EQ(defaults.string(QStringLiteral("place")), QStringLiteral("notes"));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(defaults.set(QStringLiteral("sort"), std::int64_t(1)));
    }
    UserDefaults reread(path);
    EXPECT_EQ(reread.string(QStringLiteral("place")), QStringLiteral("notes"));
}

// Quick changes handed to the pool, some meeting a direct write or a removal on their way: once
// the writes are done, the file holds the last state, whichever jobs found theirs already written.
TEST(UserDefaults, ABurstOfBackgroundWritesLeavesTheLastStateOnDisk)
{
    test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("defaults.json"));
    UserDefaults defaults(path);
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 50; ++i) {
            defaults.setInBackground(QStringLiteral("width"), std::int64_t(round * 100 + i));
            if (i == 25)
                defaults.set(QStringLiteral("sort"), std::int64_t(round));
        }
        defaults.waitForWrites();
        {
            UserDefaults reread(path);
            ASSERT_EQ(reread.integer(QStringLiteral("width")), round * 100 + 49) << round;
            ASSERT_EQ(reread.integer(QStringLiteral("sort")), round) << round;
        }
        defaults.setInBackground(QStringLiteral("place"), QStringLiteral("p%1").arg(round));
        defaults.remove(QStringLiteral("width"));
        defaults.waitForWrites();
        UserDefaults reread(path);
        ASSERT_FALSE(reread.value(QStringLiteral("width"))) << round;
        ASSERT_EQ(reread.string(QStringLiteral("place")), QStringLiteral("p%1").arg(round)) << round;
    }
}

// A list of texts reads back as it was stored; anything but an array of texts reads as absent.
TEST(UserDefaults, TextsReadOnlyAnArrayOfTexts)
{
    test::TempFolder dir;
    UserDefaults defaults(dir.file(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("tags"), textArray(QStringList({"work", "", "Q3"})));
    defaults.set(QStringLiteral("none"), DefaultsArray{});
    defaults.set(QStringLiteral("mixed"), DefaultsArray{QStringLiteral("a"), std::int64_t(1)});
    defaults.set(QStringLiteral("text"), QStringLiteral("work"));
    EXPECT_EQ(defaults.texts(QStringLiteral("tags")), QStringList({"work", "", "Q3"}));
    EXPECT_EQ(defaults.texts(QStringLiteral("none")), QStringList());
    EXPECT_FALSE(defaults.texts(QStringLiteral("mixed")));
    EXPECT_FALSE(defaults.texts(QStringLiteral("text")));
    EXPECT_FALSE(defaults.texts(QStringLiteral("missing")));
}
