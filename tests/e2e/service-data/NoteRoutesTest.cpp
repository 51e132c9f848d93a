#include "DataRoutes.h"

#include <gtest/gtest.h>

using namespace ostrel::test;

namespace {

TEST(NoteRoutes, KeepsVersionsRevisionsAndRefusesStaleBases)
{
    StandInService service;
    DataRoutes alice(service);
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes"), Json{{"id", "n1"}}).status, 201);
    EXPECT_EQ(alice.send("POST", QStringLiteral("/api/notes"), Json{{"id", "n1"}}).status, 200);
    const std::string base = alice.send("GET", QStringLiteral("/api/notes/n1")).json()["updated_at"];

    const DataReply saved = alice.send("PATCH", QStringLiteral("/api/notes/n1"),
                                       Json{{"title", "Plan"}, {"body_md", "# Plan\n\nShip it"}, {"base_updated_at", base}});
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(saved.json()["snippet"], "Ship it") << "the title line is not repeated";
    const DataReply stale = alice.send("PATCH", QStringLiteral("/api/notes/n1"), Json{{"title", "Old"}, {"base_updated_at", base}});
    ASSERT_EQ(stale.status, 409);
    EXPECT_EQ(stale.json()["detail"]["code"], "stale_base");
    EXPECT_EQ(stale.json()["detail"]["current"]["title"], "Plan");

    const Json revisions = alice.send("GET", QStringLiteral("/api/notes/n1/revisions")).json();
    ASSERT_EQ(revisions.size(), 1u);
    const long long revision = revisions[0]["id"];
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/notes/n1/revisions/%1").arg(revision)).json()["body_md"], "");
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes/n1/revisions/%1/restore").arg(revision)).status, 200);
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/notes/n1")).json()["title"], "");
}

TEST(NoteRoutes, FiltersCollectionsAndFindsBacklinks)
{
    StandInService service;
    DataRoutes alice(service);
    for (const char *id : {"a", "b", "c"})
        alice.send("POST", QStringLiteral("/api/notes"), Json{{"id", id}});
    alice.send("PATCH", QStringLiteral("/api/notes/b"), Json{{"body_md", "See [a](ostrel://note/a)"}});
    alice.send("POST", QStringLiteral("/api/notes/c/archive"));

    auto ids = [&](const QString &path) {
        std::vector<std::string> out;
        for (const Json &note : alice.send("GET", path).json())
            out.push_back(note["id"]);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ids(QStringLiteral("/api/notes")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ids(QStringLiteral("/api/notes?archived=true")), (std::vector<std::string>{"c"}));
    EXPECT_EQ(ids(QStringLiteral("/api/notes?q=See")), (std::vector<std::string>{"b"}));

    const Json links = alice.send("GET", QStringLiteral("/api/notes/a/backlinks")).json();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]["source_id"], "b");
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/notes/a")).json()["backlink_count"], 1);

    ASSERT_EQ(alice.send("DELETE", QStringLiteral("/api/notes/a")).status, 204);
    EXPECT_EQ(ids(QStringLiteral("/api/notes?deleted=true")), (std::vector<std::string>{"a"}));
    ASSERT_EQ(alice.send("DELETE", QStringLiteral("/api/notes/a?permanent=true")).status, 204);
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/notes/a")).status, 404);
}

} // namespace
