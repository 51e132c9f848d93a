#include "DataRoutes.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QUrl>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes"), Json{{"id", "n2"}}).status, 201);
    const std::string linkedBase = alice.send("GET", QStringLiteral("/api/notes/n2")).json()["updated_at"];
    const DataReply linked = alice.send("PATCH", QStringLiteral("/api/notes/n2"),
                                        Json{{"body_md", "# Plan\n\nSee [Road map](ostrel://note/0C3F) and ![chart](ostrel-media://c1) [[Wiki]]"},
                                             {"base_updated_at", linkedBase}});
    ASSERT_EQ(linked.status, 200);
    EXPECT_EQ(linked.json()["snippet"], "See Road map and chart Wiki") << "links read as their text, without their address";
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes"), Json{{"id", "n3"}}).status, 201);
    const std::string listBase = alice.send("GET", QStringLiteral("/api/notes/n3")).json()["updated_at"];
    const DataReply list = alice.send(
        "PATCH", QStringLiteral("/api/notes/n3"),
        Json{{"body_md", "Trip\n\n- [ ] book the train\n- [x] see <https://example.com/t> for times\n1. pack\n* bags - 2 - 3"},
             {"base_updated_at", listBase}});
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.json()["snippet"], "book the train see https://example.com/t for times pack bags - 2 - 3")
        << "list and checklist markers and an address's brackets are no words";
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

// A search matches a note's title or (unless it is locked) its body, case aside, however the
// stored record spells the text: characters past ASCII, ones that fold to ASCII letters, quotes and
// slashes that the stored JSON escapes; words in its other fields never match.
TEST(NoteRoutes, SearchMatchesTitlesAndBodiesWhateverTheirCharacters)
{
    StandInService service;
    DataRoutes alice(service);
    const std::vector<std::pair<const char *, Json>> notes{
        {"zebra", {{"title", "Plan the Launch"}, {"body_md", "ship it"}}},
        {"cafe", {{"title", "Morning"}, {"body_md", "Café au lait"}}},
        {"kelvin", {{"title", "Cold"}, {"body_md", "at 3 \u212A run"}}},
        {"quote", {{"title", "Sayings"}, {"body_md", "say \"hi\"/now"}}},
        {"locked", {{"title", "Secret"}, {"body_md", "ship it"}, {"locked", true}}}};
    for (const auto &[id, fields] : notes) {
        ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes"), Json{{"id", id}}).status, 201);
        ASSERT_EQ(alice.send("PATCH", QStringLiteral("/api/notes/") + QString::fromLatin1(id), fields).status, 200) << id;
    }
    // The same words at each place a record's bytes can fall in a word of eight, beside the
    // characters on either side of the capitals ("@" and "[" stay as they are).
    std::vector<std::string> edges;
    for (int shift = 0; shift < 8; ++shift) {
        const std::string id = "edge" + std::to_string(shift);
        edges.push_back(id);
        ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes"), Json{{"id", id}}).status, 201);
        const Json fields{{"title", "Edge"}, {"body_md", std::string(std::size_t(shift), '.') + "QUIXOTIC Zest@[Az"}};
        ASSERT_EQ(alice.send("PATCH", QStringLiteral("/api/notes/") + QString::fromStdString(id), fields).status, 200);
    }
    const auto found = [&](const QString &q) {
        std::vector<std::string> out;
        for (const Json &note : alice.send("GET", QStringLiteral("/api/notes?q=") + QString::fromLatin1(QUrl::toPercentEncoding(q))).json())
            out.push_back(note["id"]);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::pair<QString, std::vector<std::string>>> cases{
        {QStringLiteral("LAUNCH"), {"zebra"}},
        {QStringLiteral("ship"), {"zebra"}},
        {QStringLiteral("CAFÉ AU"), {"cafe"}},
        {QStringLiteral("k run"), {"kelvin"}},
        {QStringLiteral("\"hi\"/"), {"quote"}},
        {QStringLiteral("zebra"), {}},
        {QStringLiteral("Secret"), {"locked"}},
        {QStringLiteral("Morning café"), {}},
        {QStringLiteral("quixotic zest@[az"), edges},
        {QStringLiteral("`{"), {}}};
    for (const auto &[q, ids] : cases)
        EXPECT_EQ(found(q), ids) << q.toStdString();
}

// Lists are read a page at a time in change order and counts come from an index of links, which
// a data folder of a version without it gets built when the service starts.
// Pinned notes take no place in a page: paged as the program pages (the next page from the oldest
// unpinned note, a page full at 100 unpinned), every note comes (a pinned one on a page ended the
// paging early, and the account's oldest notes never showed).
TEST(NoteRoutes, PinnedNotesTakeNoPlaceInAPage)
{
    TempFolder data;
    StandInService service(data.path());
    DataRoutes alice(service);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes"), Json{{"id", "n" + std::to_string(i)}}).status, 201);
    for (const char *id : {"n60", "n90", "n120"})
        ASSERT_EQ(alice.send("PATCH", QStringLiteral("/api/notes/%1").arg(QLatin1String(id)), Json{{"pinned", true}}).status, 200);
    std::set<std::string> seen;
    QString query = QStringLiteral("/api/notes");
    for (int pages = 0; pages < 5; ++pages) {
        const Json page = alice.send("GET", query).json();
        const Json *oldest = nullptr;
        for (const Json &note : page) {
            seen.insert(note["id"]);
            if (!note.value("pinned", false))
                oldest = &note;
        }
        if (std::count_if(page.begin(), page.end(), [](const Json &n) { return !n.value("pinned", false); }) < 100 || !oldest)
            break;
        query = QStringLiteral("/api/notes?before=%1&before_id=%2")
                    .arg(QString::fromStdString((*oldest)["updated_at"]), QString::fromStdString((*oldest)["id"]));
    }
    EXPECT_EQ(seen.size(), 150u);
    service.stop();
}

// The pinned view shows what the first page brings: pinned notes older than its 100 unpinned ones
// come with it (they showed only after two more pages), and no later page brings them again.
TEST(NoteRoutes, TheFirstPageCarriesEveryPinnedNote)
{
    TempFolder data;
    StandInService service(data.path());
    DataRoutes alice(service);
    for (const char *id : {"old-a", "old-b", "old-archived"}) {
        ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes"), Json{{"id", id}}).status, 201);
        ASSERT_EQ(alice.send("PATCH", QStringLiteral("/api/notes/%1").arg(QLatin1String(id)), Json{{"pinned", true}}).status, 200);
    }
    ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes/old-archived/archive")).status, 200);
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes"), Json{{"id", "n" + std::to_string(i)}}).status, 201);
    ASSERT_EQ(alice.send("PATCH", QStringLiteral("/api/notes/n110"), Json{{"pinned", true}}).status, 200);

    const Json first = alice.send("GET", QStringLiteral("/api/notes")).json();
    std::vector<std::string> pinned;
    const Json *oldest = nullptr;
    std::string previous = "9999";
    for (const Json &note : first) {
        EXPECT_LT(note["updated_at"].get<std::string>(), previous);
        previous = note["updated_at"];
        if (note.value("pinned", false))
            pinned.push_back(note["id"]);
        else
            oldest = &note;
    }
    EXPECT_EQ(pinned, (std::vector<std::string>{"n110", "old-b", "old-a"}));
    ASSERT_EQ(first.size(), 103u);
    ASSERT_TRUE(oldest);
    const Json second = alice.send("GET", QStringLiteral("/api/notes?before=%1&before_id=%2")
                                              .arg(QString::fromStdString((*oldest)["updated_at"]), QString::fromStdString((*oldest)["id"])))
                            .json();
    std::set<std::string> ids;
    for (const Json *page : {&first, &second})
        for (const Json &note : *page)
            EXPECT_TRUE(ids.insert(note["id"]).second) << note["id"];
    EXPECT_EQ(ids.size(), 122u);
    EXPECT_FALSE(ids.count("old-archived"));

    // Narrowed lists keep their narrowing for the pinned notes they carry.
    const Json archivedList = alice.send("GET", QStringLiteral("/api/notes?archived=true")).json();
    ASSERT_EQ(archivedList.size(), 1u);
    EXPECT_EQ(archivedList[0]["id"], "old-archived");
    const Json found = alice.send("GET", QStringLiteral("/api/notes?q=zzz")).json();
    EXPECT_TRUE(found.empty());
    service.stop();
}

TEST(NoteRoutes, PagesInChangeOrderAndCountsLinksFromAnIndexBuiltOnce)
{
    TempFolder data;
    {
        StandInService service(data.path());
        DataRoutes alice(service);
        for (int i = 0; i < 105; ++i)
            ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes"), Json{{"id", "n" + std::to_string(i)}}).status, 201);
        ASSERT_EQ(alice.send("PATCH", QStringLiteral("/api/notes/n10"), Json{{"body_md", "See ostrel://note/N0 and ostrel://note/n0"}}).status, 200);
        EXPECT_EQ(alice.send("GET", QStringLiteral("/api/notes/n0")).json()["backlink_count"], 1);
        ASSERT_EQ(alice.send("DELETE", QStringLiteral("/api/notes/n10")).status, 204);
        EXPECT_EQ(alice.send("GET", QStringLiteral("/api/notes/n0")).json()["backlink_count"], 0);
        ASSERT_EQ(alice.send("POST", QStringLiteral("/api/notes/n10/restore")).status, 200);

        const Json first = alice.send("GET", QStringLiteral("/api/notes")).json();
        // A page is full at 100, as the program takes it: a shorter one would end its paging early.
        ASSERT_EQ(first.size(), 100u);
        EXPECT_EQ(first[0]["id"], "n10");
        EXPECT_EQ(first[1]["id"], "n104");
        const Json &last = first[99];
        const Json second = alice.send("GET", QStringLiteral("/api/notes?before=%1&before_id=%2")
                                                  .arg(QString::fromStdString(last["updated_at"]), QString::fromStdString(last["id"])))
                                .json();
        ASSERT_EQ(second.size(), 5u);
        std::set<std::string> seen;
        std::string previous = "9999";
        for (const Json *page : {&first, &second}) {
            for (const Json &note : *page) {
                EXPECT_LT(note["updated_at"].get<std::string>(), previous);
                previous = note["updated_at"];
                seen.insert(note["id"]);
            }
        }
        EXPECT_EQ(seen.size(), 105u);
        service.stop();
    }
    {
        // As a version without the link index left the folder.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(data.path() + QStringLiteral("/service.sqlite"));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE note_links"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    StandInService service(data.path());
    DataRoutes alice(service);
    EXPECT_EQ(alice.send("GET", QStringLiteral("/api/notes/n0")).json()["backlink_count"], 1);
    const Json links = alice.send("GET", QStringLiteral("/api/notes/n0/backlinks")).json();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]["source_id"], "n10");
}

} // namespace
