/*
 * Checks the helpers behind notes: category names, the ledger of promoted items, filters, pinned
 * tags, row dates and text export. Pure functions are compared by value, several of them from
 * tables of input and expected output. The ledger and the pin store work through a UserDefaults
 * opened on a file in a TempFolder, so a test can read back what was stored, or plant damaged data
 * and see how it is read. Checks that depend on time pass in a fixed calendar and a fixed "now",
 * which keeps them independent of the machine's clock and zone.
 */
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Notes/NoteCategoryName.h"
#include "OstrelKit/Notes/NoteExport.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Notes/NoteFilters.h"
#include "OstrelKit/Notes/PromotionLedger.h"
#include "OstrelKit/Notes/PinnedTagsStore.h"
#include "OstrelKit/Auth/PurgeExecutor.h"
#include "OstrelKit/Auth/PurgeManifest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include "OstrelKit/Base/Json.h"

using namespace ostrel;
using ostrel::test::TempFolder;

TEST(NoteCategoryName, NamesAndSuggestions)
{
    // Normalizing removes the outer blanks and the leading hash marks with the blanks behind them;
    // the key is in addition lower-cased, so "#Work" and "work" meet in one key.
    EXPECT_EQ(NoteCategoryName::normalized(QStringLiteral("  ## Work  ")), QStringLiteral("Work"));
    EXPECT_EQ(NoteCategoryName::normalized(QStringLiteral("#")), QString());
    EXPECT_EQ(NoteCategoryName::key(QStringLiteral(" #Work")), QStringLiteral("work"));
    // Forty characters is the longest name allowed, counted in UTF-16 units: 39 letters plus "e"
    // and a combining accent look like 40 but count 41. Control characters, U+0085 among them,
    // make a name invalid.
    const std::pair<QString, bool> names[] = {
        {QString(), false},
        {QStringLiteral("###"), false},
        {QString(40, QLatin1Char('a')), true},
        {QString(41, QLatin1Char('a')), false},
        {QString(39, QLatin1Char('a')) + QStringLiteral("e\u0301"), false},
        {QStringLiteral("a\tb"), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("a\u0085b"), false},
        {QStringLiteral("Travel \U0001F30D"), true},
    };
    for (const auto &[name, valid] : names)
        EXPECT_EQ(NoteCategoryName::isValid(name), valid) << name.toStdString();

    // Commas and line feeds both separate entries. "Ideas" is dropped because it exists already,
    // "- work" because its key repeats "Work", and "Music" because it would be a fourth
    // suggestion.
    const QString reply = QStringLiteral("Work, #Ideas\n- work\n\"Travel\", Books, Music");
    EXPECT_EQ(NoteCategorySuggestions::parse(reply, {QStringLiteral("ideas")}),
              (std::vector<QString>{QStringLiteral("Work"), QStringLiteral("Travel"), QStringLiteral("Books")}));
    // With CR LF line ends the same kind of list gives no suggestions at all, unlike the bare line
    // feeds above.
    EXPECT_TRUE(NoteCategorySuggestions::parse(QStringLiteral("Work\r\nIdeas\r\nBooks"), {}).empty());
    // Markdown emphasis and code marks are peeled off, and an entry of punctuation alone is
    // dropped.
    EXPECT_EQ(NoteCategorySuggestions::parse(QStringLiteral("**Bold**, `Code`, ."), {}),
              (std::vector<QString>{QStringLiteral("Bold"), QStringLiteral("Code")}));
}

// Follows one item through its life: reserved under a local ID, bound to a real task ID, renamed,
// and removed. The steps build on each other's stored state, so their order matters.
TEST(PromotionLedger, ReserveBindDropAndMove)
{
    TempFolder dir;
    UserDefaults defaults(dir.file(QStringLiteral("defaults.json")));
    const QString note = QStringLiteral("N1");
    const QString milk = QStringLiteral("Buy milk"), ann = QStringLiteral("Call Ann");
    PromotionLedger::reservePending(note, {milk, ann}, 4, defaults);
    auto items = PromotionLedger::items(note, defaults);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[milk].isPendingLocalID());
    // The placeholder IDs must differ between titles, or two pending items could not be told
    // apart.
    EXPECT_NE(items[milk].taskID, items[ann].taskID);
    EXPECT_EQ(items[milk].listID, 4);
    EXPECT_EQ(items[milk].taskID, items[milk].taskID.toLower());
    const QString first = items[milk].taskID;
    // Reserving a title again, even without a list, keeps the placeholder it already has; a new
    // one would break the tie to whatever was started under the first.
    PromotionLedger::reservePending(note, {milk}, std::nullopt, defaults);
    EXPECT_EQ(PromotionLedger::items(note, defaults)[milk].taskID, first);

    PromotionLedger::setChecked(note, milk, true, defaults);
    // Bind returns just the items it changed. "nothing" has no entry and is skipped, while the
    // true in the result is the checked state set one step earlier, while the item was still
    // pending.
    const auto bound = PromotionLedger::bind(note, {{milk, QStringLiteral("42")}, {QStringLiteral("nothing"), QStringLiteral("9")}}, defaults);
    EXPECT_EQ(bound, (std::vector<PromotionLedger::Binding>{{milk, QStringLiteral("42"), true}}));
    // The item now has a real ID and is no longer pending, so the same bind a second time changes
    // nothing.
    EXPECT_TRUE(PromotionLedger::bind(note, {{milk, QStringLiteral("42")}}, defaults).empty());
    EXPECT_EQ(PromotionLedger::pendingTitles(note, defaults), (std::vector<QString>{ann}));

    // A rename carries the task ID, list and checked state over to the new title and leaves no
    // entry under the old one.
    PromotionLedger::moveItem(note, milk, QStringLiteral("Buy oat milk"), defaults);
    items = PromotionLedger::items(note, defaults);
    // This looks with count because operator[] would insert an empty item for the missing title.
    EXPECT_FALSE(items.count(milk));
    EXPECT_EQ(items[QStringLiteral("Buy oat milk")], (PromotionLedger::Item{QStringLiteral("42"), 4, true}));

    // Passing no titles drops all pending items of the note. "Call Ann" goes, and the bound item
    // stays.
    PromotionLedger::dropPending(note, std::nullopt, defaults);
    EXPECT_EQ(PromotionLedger::items(note, defaults).size(), 1u);
    PromotionLedger::remove(note, {QStringLiteral("Buy oat milk")}, defaults);
    const auto stored = nlohmann::json::parse(defaults.data(QStringLiteral("notePromotions2"))->toStdString());
    EXPECT_TRUE(stored.empty());  // the note went with its last item

    PromotionLedger::record(note, {{milk, {QStringLiteral("7"), std::nullopt, false}}}, defaults);
    // The stored text is compared exactly: an item without a list has no listID key, rather than
    // one holding null.
    EXPECT_EQ(defaults.data(QStringLiteral("notePromotions2"))->toStdString(), R"({"N1":{"Buy milk":{"checked":false,"taskID":"7"}}})");
}

// Damage is contained at the level where it occurs: a bad item costs that item, a bad note that
// note, and text that is not JSON reads as an empty ledger.
TEST(PromotionLedger, OneDamagedEntryKeepsTheOthers)
{
    TempFolder dir;
    UserDefaults defaults(dir.file(QStringLiteral("defaults.json")));
    // In "A" the second item lacks its taskID and is skipped. "B" is a text where an object
    // belongs. In "C" the listID has the wrong type, which discards the item, although leaving
    // listID out altogether is allowed.
    defaults.set(QStringLiteral("notePromotions2"),
                 QByteArray(R"({"A":{"ok":{"taskID":"1","checked":false},"bad":{"checked":true}},"B":"oops",)"
                            R"("C":{"x":{"taskID":"2","checked":true,"listID":"nine"}},"D":{"y":{"taskID":"3","checked":true,"listID":5}}})"));
    EXPECT_EQ(PromotionLedger::items(QStringLiteral("A"), defaults).size(), 1u);
    EXPECT_TRUE(PromotionLedger::items(QStringLiteral("C"), defaults).empty());
    EXPECT_EQ(PromotionLedger::items(QStringLiteral("D"), defaults).at(QStringLiteral("y")).listID, 5);
    defaults.set(QStringLiteral("notePromotions2"), QByteArray("not json"));
    EXPECT_TRUE(PromotionLedger::items(QStringLiteral("A"), defaults).empty());
}

TEST(NoteFilters, WindowsAndTags)
{
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    // Now is 15:00 Berlin time, well away from midnight, so that a window starting at the day's
    // beginning can be told from one of 24 hours.
    const Date now = *cal.date(2026, 6, 10, 15);
    using NoteDateWindows::contains;
    // A week is a rolling span of 7 * 86400 = 604800 seconds. The far edge still belongs to it,
    // and one second more does not.
    EXPECT_TRUE(contains(NoteDateWindow::week, now.addingSeconds(-604800), now, cal));
    EXPECT_FALSE(contains(NoteDateWindow::week, now.addingSeconds(-604801), now, cal));
    // Today begins at local midnight, not 24 hours back, so the last second of June 9 is already
    // outside.
    EXPECT_TRUE(contains(NoteDateWindow::today, *cal.date(2026, 6, 10), now, cal));
    EXPECT_FALSE(contains(NoteDateWindow::today, cal.date(2026, 6, 10)->addingSeconds(-1), now, cal));
    // A month is 30 * 86400 = 2592000 seconds, whatever the length of the calendar month.
    EXPECT_TRUE(contains(NoteDateWindow::month, now.addingSeconds(-2592000), now, cal));
    // Raw window names are matched with their case, so "Week" yields no window.
    EXPECT_FALSE(NoteDateWindows::fromRaw(QStringLiteral("Week")));

    const std::vector<QString> a{QStringLiteral("a")}, abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
        chosen{QStringLiteral("a"), QStringLiteral("b")};
    using NoteTagFilter::matches;
    // The fifth argument picks the rule: false asks for all chosen tags, true is content with one.
    // A note tagged just "a" therefore fails here and passes two lines below.
    EXPECT_FALSE(matches(a, false, now, chosen, false, NoteDateWindow::any, now, cal));
    EXPECT_TRUE(matches(abc, false, now, chosen, false, NoteDateWindow::any, now, cal));
    EXPECT_TRUE(matches(a, false, now, chosen, true, NoteDateWindow::any, now, cal));
    // A true second argument rules the note out even though its tags match.
    EXPECT_FALSE(matches(abc, true, now, chosen, true, NoteDateWindow::any, now, cal));
    // Tags are compared with their case, unlike category keys.
    EXPECT_FALSE(matches({QStringLiteral("Work")}, false, now, {QStringLiteral("work")}, true, NoteDateWindow::any, now, cal));
    // With no chosen tags the tag test passes for a note without tags, and the date window alone
    // decides: now is inside today, a day earlier is not.
    EXPECT_TRUE(matches({}, false, now, {}, false, NoteDateWindow::today, now, cal));
    EXPECT_FALSE(matches({}, false, now.addingSeconds(-86400), {}, false, NoteDateWindow::today, now, cal));
    EXPECT_TRUE(NoteTagFilter::matchesUntagged({}, false, now, NoteDateWindow::any, now, cal));
    EXPECT_FALSE(NoteTagFilter::matchesUntagged({}, true, now, NoteDateWindow::any, now, cal));
    const auto counts = NoteTagFilter::counts({{abc, false}, {{QStringLiteral("a"), QStringLiteral("a")}, false}, {a, true}});
    EXPECT_EQ(counts.at(QStringLiteral("a")), 3);
    EXPECT_EQ(counts.at(QStringLiteral("c")), 1);
}

// Pins keep their order on disk, a second pin writes nothing, an unpin always writes the list.
TEST(PinnedTagsStore, PinUnpinAndWhatIsStored)
{
    TempFolder dir;
    const QString file = dir.file(QStringLiteral("defaults.json"));
    const QString key = QString::fromLatin1(PinnedTagsStore::defaultsKey);
    // Reads the list straight from the defaults, past the store. A missing key gives an empty
    // list, and an element that is not a text shows as "?" so that it fails the comparison.
    const auto stored = [&](UserDefaults &defaults) {
        QStringList tags;
        for (const DefaultsValue &v : defaults.array(key).value_or(DefaultsArray{}))
            tags << (v.get<QString>() ? *v.get<QString>() : QStringLiteral("?"));
        return tags;
    };
    {
        UserDefaults defaults(file);
        PinnedTagsStore store(defaults);
        int notified = 0;
        QObject::connect(&store, &PinnedTagsStore::tagsChanged, [&] { ++notified; });
        EXPECT_TRUE(store.tags().isEmpty());
        store.pin(QStringLiteral("work"));
        store.pin(QStringLiteral("Home"));
        store.pin(QStringLiteral("work"));
        EXPECT_EQ(store.tags(), (QStringList{QStringLiteral("work"), QStringLiteral("Home")}));
        EXPECT_TRUE(store.isPinned(QStringLiteral("Home")));
        EXPECT_FALSE(store.isPinned(QStringLiteral("home")));
        // Three pins but two signals, since the repeated "work" changed nothing.
        EXPECT_EQ(notified, 2);
        // Already pinned: the list stored elsewhere meanwhile is not overwritten.
        defaults.set(key, DefaultsArray{DefaultsValue(QStringLiteral("other"))});
        store.pin(QStringLiteral("work"));
        EXPECT_EQ(stored(defaults), QStringList{QStringLiteral("other")});
        // Not pinned: the store's own list is written all the same.
        store.unpin(QStringLiteral("absent"));
        EXPECT_EQ(stored(defaults), (QStringList{QStringLiteral("work"), QStringLiteral("Home")}));
        EXPECT_EQ(notified, 2);
        store.unpin(QStringLiteral("work"));
        EXPECT_EQ(store.tags(), QStringList{QStringLiteral("Home")});
        // The next block opens the same file again, so the writes must have reached the disk
        // first.
        defaults.waitForWrites();
    }
    {
        // A second UserDefaults on the same file starts from what was saved, not from the first
        // one's memory.
        UserDefaults defaults(file);
        EXPECT_EQ(PinnedTagsStore(defaults).tags(), QStringList{QStringLiteral("Home")});
        // Anything but a list of texts reads as no pins.
        defaults.set(key, DefaultsArray{DefaultsValue(QStringLiteral("a")), DefaultsValue(std::int64_t(3))});
        EXPECT_TRUE(PinnedTagsStore(defaults).tags().isEmpty());
        defaults.set(key, DefaultsValue(QStringLiteral("a")));
        PinnedTagsStore store(defaults);
        EXPECT_TRUE(store.tags().isEmpty());
        // Unpinning from a store that read no pins still writes, replacing the malformed text with
        // an empty list. The key then exists and holds nothing, which differs from a missing key.
        store.unpin(QStringLiteral("a"));
        EXPECT_EQ(defaults.array(key), DefaultsArray{});
        defaults.waitForWrites();
    }
}

// A sign-out purge takes the leaving account's pins out of the running store too: the next
// account's first pin must not write them back.
TEST(PinnedTagsStore, FollowsTheSignOutPurge)
{
    TempFolder dir;
    const QString key = QString::fromLatin1(PinnedTagsStore::defaultsKey);
    UserDefaults defaults(dir.file(QStringLiteral("defaults.json")));
    // Gets its own file, so the purge of the first defaults must leave it and its store alone.
    UserDefaults elsewhere(dir.file(QStringLiteral("other.json")));
    PinnedTagsStore store(defaults);
    PinnedTagsStore other(elsewhere);
    store.pin(QStringLiteral("old"));
    other.pin(QStringLiteral("kept"));
    // The counter is connected after the first pin, so the single signal expected below can come
    // from the purge alone.
    int notified = 0;
    QObject::connect(&store, &PinnedTagsStore::tagsChanged, [&] { ++notified; });

    auto purge = PurgeExecutor::execute(PurgeManifest::standard(dir.file(QStringLiteral("root")), false, false), defaults,
                                        QStringLiteral("svc"));
    // The purge has to be finished when execute returns, because the checks below read the result
    // at once without running an event loop.
    ASSERT_TRUE(purge.isReady());
    EXPECT_FALSE(defaults.value(key));
    EXPECT_TRUE(store.tags().isEmpty());
    EXPECT_EQ(notified, 1);
    // A store over other defaults keeps its pins.
    EXPECT_EQ(other.tags(), QStringList{QStringLiteral("kept")});

    // Had the store kept "old" in memory, this pin would write both tags.
    store.pin(QStringLiteral("new"));
    EXPECT_EQ(defaults.texts(key), QStringList{QStringLiteral("new")});
    defaults.waitForWrites();
    elsewhere.waitForWrites();
}

// Walks the wording from near to far: hours, "yesterday", days, then the month with an ordinal
// day, and the year as well once it differs from the current one.
TEST(NoteFilters, RowDates)
{
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    const Date now = *cal.date(2026, 6, 10, 15);
    EXPECT_EQ(NoteRowDate::text(*cal.date(2026, 6, 9, 15), now, cal), QStringLiteral("yesterday"));
    EXPECT_EQ(NoteRowDate::text(now.addingSeconds(-3 * 3600), now, cal), QStringLiteral("3 hours ago"));
    EXPECT_EQ(NoteRowDate::text(*cal.date(2026, 6, 7, 15), now, cal), QStringLiteral("3 days ago"));
    // Ten days back is too far for a count of days, but the year is the same and is left out.
    EXPECT_EQ(NoteRowDate::text(*cal.date(2026, 5, 31, 9), now, cal), QStringLiteral("May 31st"));
    EXPECT_EQ(NoteRowDate::text(*cal.date(2025, 3, 2, 9), now, cal), QStringLiteral("Mar 2nd, 2025"));
    // A date in the future, here by 5000 seconds, reads as "now" rather than as a negative age.
    EXPECT_EQ(NoteRowDate::text(now.addingSeconds(5000), now, cal), QStringLiteral("now"));
    EXPECT_EQ(NoteRowDate::ordinalDay(*cal.date(2026, 6, 23), cal, QStringLiteral("en_US")), QStringLiteral("23rd"));
}

// Front matter is written when there are tags, and links to notes become double-bracket links.
TEST(NoteExport, FrontMatterAndWikiLinks)
{
    using NoteExport::markdown;
    EXPECT_EQ(markdown(QString(), {}), QString());
    EXPECT_EQ(markdown(QStringLiteral("Hello"), {QStringLiteral("work"), QStringLiteral("q3 plan")}),
              QStringLiteral("---\ntags:\n  - work\n  - q3 plan\n---\n\nHello"));
    // One empty tag is enough to produce the block, with nothing behind its hyphen, even over an
    // empty body.
    EXPECT_EQ(markdown(QString(), {QString()}), QStringLiteral("---\ntags:\n  - \n---\n\n"));
    // A link is rewritten when its address starts with the lower-case scheme and its ID is neither
    // empty nor broken by a blank, the no-break space U+00A0 and the em space U+2003 included.
    // Labels may hold round brackets but not square ones, and may not be empty. An image keeps its
    // "!" in front of the new brackets.
    const std::pair<const char *, const char *> rows[] = {
        {"See [Plan](ostrel://note/abc) and [Notes](ostrel://note/d-42).", "See [[Plan]] and [[Notes]]."},
        {"[A](ostrel://note/1)[B](ostrel://note/2)", "[[A]][[B]]"},
        {"[a (b)](ostrel://note/x)", "[[a (b)]]"},
        {"![Chart](ostrel://note/abc)", "![[Chart]]"},
        {"[x] [y](ostrel://note/z)", "[x] [[y]]"},
        {"[a [b]](ostrel://note/x)", "[a [b]](ostrel://note/x)"},
        {"[](ostrel://note/abc)", "[](ostrel://note/abc)"},
        {"[Plan](ostrel://note/)", "[Plan](ostrel://note/)"},
        {"[Plan](ostrel://note/a b)", "[Plan](ostrel://note/a b)"},
        {"[Plan](ostrel://note/a\u00A0b)", "[Plan](ostrel://note/a\u00A0b)"},
        {"[Plan](ostrel://note/a\u2003b)", "[Plan](ostrel://note/a\u2003b)"},
        {"[Plan](OSTREL://note/a)", "[Plan](OSTREL://note/a)"},
        {"```js\n[P](ostrel://note/a)\n~~~\n[P](ostrel://note/a)\n", "```js\n[P](ostrel://note/a)\n~~~\n[[P]]\n"},
        {"  ```\n[P](ostrel://note/a)", "  ```\n[P](ostrel://note/a)"},
        {"`[P](ostrel://note/a)`\n\n  x  ", "`[[P]]`\n\n  x  "},
    };
    // The last rows concern code. Lines inside a fence are left alone, a fence that is never
    // closed runs to the end, and "~~~" closes one opened by backticks, so the link after it is
    // rewritten. Inline code gives no such shelter.
    for (const auto &[in, out] : rows)
        EXPECT_EQ(NoteExport::wikiLinks(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // The body alone carries no front matter, whatever the note's tags.
    EXPECT_EQ(NoteExport::exportBody(QStringLiteral("See [Plan](ostrel://note/abc)\n")), QStringLiteral("See [[Plan]]\n"));
    EXPECT_EQ(NoteExport::exportBody(QString()), QString());
}

// Each line is reduced by fixed replacements in a fixed order; titles, snippets and the plain-text
// export all read notes through it.
TEST(NoteExport, PlainTextLineFollowsTheReductionSteps)
{
    // The escape rows show why order counts. In "\&lt;" the backslash goes but the ampersand
    // counts as plain text, so "&lt;" stays undecoded, while a bare "&lt;" becomes "<". References
    // to NUL or to half of a surrogate pair name no character and stay as written.
    const std::pair<const char *, const char *> rows[] = {
        // thematic breaks of any break character vanish; a list item keeps its hyphen
        {"---", ""},
        {"* * *", ""},
        {"  ___  ", ""},
        {"\u2014\u2014", ""},
        {"- * -", "- * -"},
        {"- item", "- item"},
        // tables: the rule goes, cells joined by a tab and not reduced further
        {"| Name | **Due** |", "Name\t**Due**"},
        {"|---|:--:|", ""},
        {"||a|b||", "a\tb"},
        // indentation survives the heading and quote markers
        {"   ## Indented", "   Indented"},
        {">> quoted twice", "quoted twice"},
        {"  > [note](https://x.test)", "  note"},
        // images keep their alternative text; wiki links their alias, else their target
        {"![A chart](img.png) here", "A chart here"},
        {"[[Target|Shown]]", "Shown"},
        {"[[Target]]", "Target"},
        {"[text](https://example.com)", "text"},
        // inline marks come off in pairs; a lone asterisk or backtick stays
        {"**bold** *it* ==hi== ~~no~~ `code`", "bold it hi no code"},
        {"2 * 3 = 6", "2 * 3 = 6"},
        {"it`s", "it`s"},
        {"a_b_c", "a_b_c"},
        // escapes: punctuation loses its backslash, a letter keeps it
        {"\\# not a heading \\[x\\] \\n", "# not a heading [x] \\n"},
        // an escaped mark is no markup's: brackets and stars that were text stay text
        {"\\[x\\](https://e.com)", "[x](https://e.com)"},
        {"\\*stars\\* \\*\\*not bold\\*\\*", "*stars* **not bold**"},
        {"[a \\] b](https://e.com) and **\\*x\\***", "a ] b and *x*"},
        // character references show as what they name; an escaped ampersand names nothing
        {"1 &lt; 2 &amp;&amp; &#65;&#x42; &lt;b>now&lt;/b>", "1 < 2 && AB <b>now</b>"},
        {"\\&lt; &bogus; &#0; &#xD800;", "&lt; &bogus; &#0; &#xD800;"},
    };
    for (const auto &[in, out] : rows) {
        const QString line = QString::fromUtf8(in);
        // The function takes the line both whole and trimmed: the whole one still carries the
        // indentation that some rows expect back.
        EXPECT_EQ(NoteExport::plainTextLine(line, trimmedBlanks(line)), QString::fromUtf8(out)) << in;
    }
    // The first line reduces to nothing, so the title comes from the second: heading mark off,
    // alias instead of target, asterisks removed.
    EXPECT_EQ(NoteTitle::from(QStringLiteral("---\n# [[Trip|Holiday]] *plan*")), QStringLiteral("Holiday plan"));
}
