/*
 * Edits rows of a JSON list held as text, through editFirstRow by id and editFlaggedRows by a true
 * flag. Both hand the parsed row to a callback that says whether it changed anything, and splice
 * the result back so that the other rows keep their bytes. The outcome tells a change from a
 * refused edit, a missing row and text that is not a list of rows.
 */
#include "OstrelKit/Base/JsonRows.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using Outcome = RowEdit::Outcome;

bool retitle(nlohmann::ordered_json &row)
{
    row["title"] = "new";
    return true;
}

TEST(JsonRows, EditsTheFirstRowWithTheIdAndKeepsTheOtherRowsBytes)
{
    // The 1.50 and the spaces after the colons would be lost if the first row were parsed and
    // written again. The edited row does come back in compact form.
    const QByteArray before = "[\n  {\"id\": \"a\", \"n\": 1.50},\n  {\"id\": \"b\", \"title\": \"old\"},\n"
                              "  {\"id\": \"b\", \"title\": \"second\"}\n]\n";
    const RowEdit edited = editFirstRow(before, "b", retitle);
    ASSERT_EQ(edited.outcome, Outcome::changed);
    EXPECT_TRUE(edited.text.startsWith("[\n  {\"id\": \"a\", \"n\": 1.50},\n  {\"id\":\"b\",\"title\":\"new\"}"))
        << edited.text.toStdString();
    EXPECT_TRUE(edited.text.endsWith("{\"id\": \"b\", \"title\": \"second\"}\n]\n")) << "only the first row with the id";
    const auto rows = nlohmann::ordered_json::parse(edited.text.toStdString());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]["title"], "new");
    EXPECT_EQ(rows[2]["title"], "second");
}

TEST(JsonRows, WhatIsNotAListOfRowsOrHasNoSuchRowIsLeftAlone)
{
    // The whole text must be valid, even past the matching row: a stray 1 or trailing text after
    // it turns the result into notRows.
    const struct {
        const char *name;
        QByteArray json;
        Outcome outcome;
    } cases[] = {
        {"not JSON", "[{\"id\":\"b\"", Outcome::notRows},
        {"an object", "{\"id\":\"b\"}", Outcome::notRows},
        {"a row that is not an object", "[{\"id\":\"b\"},1]", Outcome::notRows},
        {"a row that is not an object, before", "[1,{\"id\":\"b\"}]", Outcome::notRows},
        {"text after the list", "[{\"id\":\"b\"}] x", Outcome::notRows},
        {"no such id", "[{\"id\":\"a\"},{\"title\":\"b\"}]", Outcome::noRow},
        {"an id that is a number", "[{\"id\":5}]", Outcome::noRow},
        {"an empty list", "[]", Outcome::noRow},
    };
    for (const auto &c : cases) {
        // The case with a numeric id is searched for the text "5", which must not match the number
        // 5.
        const std::string id = c.json.contains("5") ? "5" : "b";
        const RowEdit edited = editFirstRow(c.json, id, retitle);
        EXPECT_EQ(edited.outcome, c.outcome) << c.name;
        EXPECT_TRUE(edited.text.isEmpty()) << c.name;
    }
}

TEST(JsonRows, AnEscapedIdMatchesAndARefusedEditChangesNothing)
{
    EXPECT_EQ(editFirstRow("[{\"id\":\"\\u0062\"}]", "b", retitle).outcome, Outcome::changed);
    const RowEdit refused = editFirstRow("[{\"id\":\"b\"}]", "b", [](nlohmann::ordered_json &) { return false; });
    EXPECT_EQ(refused.outcome, Outcome::unchanged);
    EXPECT_TRUE(refused.text.isEmpty());
}

bool emptySnippet(nlohmann::ordered_json &row)
{
    // A missing snippet reads as empty, so such a row is reported as unchanged and does not gain
    // the field.
    if (row.value("snippet", "") == "")
        return false;
    row["snippet"] = "";
    return true;
}

// Lists read on every reload (each saved body asks for one) lose the text of their locked rows:
// only those are parsed and written again, the other rows keep their bytes.
TEST(JsonRows, EditsEveryFlaggedRowAndKeepsTheOtherRowsBytes)
{
    const QByteArray before = "[{\"id\": \"a\", \"locked\": true, \"snippet\": \"x\"},\n {\"id\": \"b\", \"n\": 1.50, \"t\": \"\\u00e9\"},\n"
                              " {\"id\": \"c\", \"locked\": false, \"snippet\": \"y\"}, {\"id\": \"d\", \"locked\": true, \"snippet\": \"z\"}]";
    const RowEdit edited = editFlaggedRows(before, "locked", emptySnippet);
    ASSERT_EQ(edited.outcome, Outcome::changed);
    EXPECT_EQ(edited.text, QByteArray("[{\"id\":\"a\",\"locked\":true,\"snippet\":\"\"},\n {\"id\": \"b\", \"n\": 1.50, \"t\": \"\\u00e9\"},\n"
                                      " {\"id\": \"c\", \"locked\": false, \"snippet\": \"y\"}, {\"id\":\"d\",\"locked\":true,\"snippet\":\"\"}]"));

    // A flag of 1 is not true, so that list ends as noRow. When flagged rows exist but the
    // callback turns all of them down, the outcome is unchanged.
    const struct {
        const char *name;
        QByteArray json;
        Outcome outcome;
    } cases[] = {
        {"not JSON", "[{\"locked\":true", Outcome::notRows},
        {"a row that is not an object", "[{\"locked\":true,\"snippet\":\"x\"},1]", Outcome::notRows},
        {"text after the list", "[{\"locked\":true,\"snippet\":\"x\"}] x", Outcome::notRows},
        {"no flagged row", "[{\"locked\":false,\"snippet\":\"x\"},{\"snippet\":\"x\"},{\"locked\":1,\"snippet\":\"x\"}]", Outcome::noRow},
        {"flagged rows the edit leaves", "[{\"locked\":true,\"snippet\":\"\"},{\"locked\":true}]", Outcome::unchanged},
    };
    for (const auto &c : cases) {
        const RowEdit result = editFlaggedRows(c.json, "locked", emptySnippet);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_TRUE(result.text.isEmpty()) << c.name;
    }
}

} // namespace
} // namespace ostrel
