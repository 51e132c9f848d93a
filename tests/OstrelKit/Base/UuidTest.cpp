#include "OstrelKit/Base/Uuid.h"

#include <gtest/gtest.h>

using ostrel::Uuid;

TEST(Uuid, RandomIsUpperCaseAndParsesBack)
{
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.uuidString(), a.uuidString().toUpper());
    EXPECT_EQ(a.uuidString().size(), 36);
    EXPECT_EQ(a.lowercaseString(), a.uuidString().toLower());
    ASSERT_TRUE(Uuid::parse(a.uuidString()));
    EXPECT_EQ(*Uuid::parse(a.uuidString()), a);
    EXPECT_EQ(*Uuid::parse(a.lowercaseString()), a);
}

TEST(Uuid, ParseIsStrict)
{
    struct Case { const char *text; bool valid; };
    const Case cases[] = {
        {"123E4567-E89B-12D3-A456-426614174000", true},
        {"123e4567-e89b-12d3-a456-426614174000", true},
        {"{123e4567-e89b-12d3-a456-426614174000}", false},
        {"urn:uuid:123e4567-e89b-12d3-a456-426614174000", false},
        {"123e4567e89b12d3a456426614174000", false},
        {"123e4567-e89b-12d3-a456-42661417400", false},
        {"123e4567-e89b-12d3-a456-4266141740000", false},
        {"123e4567-e89b-12d3-a456_426614174000", false},
        {"123e4567-e89b-12d3-a456-42661417400g", false},
        {"123e456-7e89b-12d3-a456-426614174000", false},
        {" 23e4567-e89b-12d3-a456-426614174000", false},
        // QUuid ignores what follows a UUID; these must not pass as one.
        {"123e4567-e89b-12d3-a456-426614174000/..", false},
        {"123e4567-e89b-12d3-a456-426614174000x", false},
        {"123e4567-e89b-12d3-a456-426614174000 ", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Uuid::parse(QString::fromLatin1(c.text)).has_value(), c.valid) << c.text;
    EXPECT_EQ(Uuid::parse(u"123e4567-e89b-12d3-a456-426614174000")->uuidString(),
              QStringLiteral("123E4567-E89B-12D3-A456-426614174000"));
}
