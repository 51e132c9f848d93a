/*
 * Looks up InfoDictionary values from built-in, environment and override sources, and checks how
 * absent and non-text values read.
 */
#include "OstrelKit/Base/InfoDictionary.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(InfoDictionary, BuiltInEnvironmentAndTestValues)
{
    namespace Info = InfoDictionary;
    EXPECT_TRUE(Info::string(QString::fromLatin1(Info::kBundleIdentifier))->startsWith(QStringLiteral("com.corvinta.ostrel")));
    EXPECT_EQ(Info::string(QString::fromLatin1(Info::kURLScheme)), QStringLiteral("ostrel"));
    EXPECT_FALSE(Info::value(QStringLiteral("QSTNoSuchKey")));

    // The variable's name is OSTREL_INFO_ followed by the key, and a lookup made after it is set
    // must see it. It is removed again so that later lookups do not.
    qputenv("OSTREL_INFO_QSTServerURL", "http://127.0.0.1:9/");
    EXPECT_EQ(Info::string(QString::fromLatin1(Info::kServerURL)), QStringLiteral("http://127.0.0.1:9/"));
    qunsetenv("OSTREL_INFO_QSTServerURL");

    // A value that is not text reads as absent text but is still there.
    Info::setOverride(QString::fromLatin1(Info::kServerURL), 42);
    EXPECT_FALSE(Info::string(QString::fromLatin1(Info::kServerURL)));
    EXPECT_TRUE(Info::value(QString::fromLatin1(Info::kServerURL)));
    // setAbsent hides even a built-in value, and clearOverrides brings it back.
    Info::setAbsent(QString::fromLatin1(Info::kURLScheme));
    EXPECT_FALSE(Info::value(QString::fromLatin1(Info::kURLScheme)));
    Info::clearOverrides();
    EXPECT_TRUE(Info::value(QString::fromLatin1(Info::kURLScheme)));
}
