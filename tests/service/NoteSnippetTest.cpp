// What the notes list shows under a title: the words a person wrote, not the Markdown around them.

#include "routes/NoteTables.h"

#include <gtest/gtest.h>

namespace ostrel::service {
namespace {

TEST(NoteSnippet, ReadsTheWordsUnderTheTitleWithoutMarkup)
{
    struct Case {
        const char *body;
        const char *snippet;
    };
    const Case cases[] = {
        // A table: its cells' words, the rule line under its header gone, cell edges dropped.
        {"# Budget\n\n| Item | Cost |\n|------|-----:|\n| Rent | 900 |\n| Food | 300 |", "Item Cost Rent 900 Food 300"},
        {"# Budget\n| :--- | :---: |\n|a|b|", "a b"},
        // A pipe inside a sentence is the person's own.
        {"# Notes\n\nThis | that, and the rest", "This | that, and the rest"},
        {"# Trip\n\n- [x] book the train\n- pack bags", "book the train pack bags"},
        {"# Links\n\nSee [the plan](ostrel://note/1234) and <https://example.com>", "See the plan and https://example.com"},
        {"\n\n# Only a title\n", ""},
        // The editor's line break (a backslash at the line's end) and its escapes of literal marks.
        {"# Ideas\n\nA garden box.\\\nCall the plumber", "A garden box. Call the plumber"},
        {"# Sums\n\n2 \\* 3 \\# and \\_id\\_ \\[x\\]", "2 * 3 # and _id_ [x]"},
        // Imported page text: escaped brackets are no link, and a kept "<" reads as one.
        {"# Book\n\n\\[not a link\\](https://evil.example) \\*stars\\*, 3 &lt; 4", "[not a link](https://evil.example) *stars*, 3 < 4"},
        // A person's own marks stay; only Markdown's go. A link to a heading keeps its "#".
        {"# Alpha\n\nSee [[Alpha plan#Goals]] and [Alpha plan#Goals]", "See Alpha plan#Goals and [Alpha plan#Goals]"},
        {"# Alpha\n\n[[Alpha plan#Goals|the goals]], issue #12, C# and snake_case_name", "the goals, issue #12, C# and snake_case_name"},
        {"# Sums\n\n2 * 3 * 4 > 20, a_b", "2 * 3 * 4 > 20, a_b"},
        {"# Marks\n\n## Goals\n> **Ship** it, *soon*, _really_ ==now== ~~late~~ `make`", "Goals Ship it, soon, really now late make"},
        // A code block keeps its lines as written; its fences are no text.
        {"# Code\n\n```cpp\n# not a heading *x*\n```\nafter", "# not a heading *x* after"},
        // The title is the first line that reads as anything: a rule above it is not it.
        {"---\n# Title\nbody", "body"},
        // A title underlined with "=" or "-" is one heading; its underline is no text.
        {"Launch plan\n===\nSteps first.", "Steps first."},
        {"Launch plan\n--\n\nSteps first.", "Steps first."},
        {"Plan\nIntro\nGoals\n=\nShip", "Intro Goals Ship"},
        {"Plan\n\n===\nafter", "=== after"},
        {"Plan\n```\nx\n===\n```", "x ==="},
    };
    for (const Case &c : cases)
        EXPECT_EQ(noteSnippet(c.body), QString::fromUtf8(c.snippet)) << c.body;
}

} // namespace
} // namespace ostrel::service
