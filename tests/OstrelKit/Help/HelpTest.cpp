/*
 * Checks the help pages and the ways of moving around the app: parsing article text, following
 * links and app addresses, searching, going back and forward, and restoring or listing items. The
 * help parts build on each other: the library turns text into articles, the inventory says which
 * articles exist and where old anchors now lead, and links and the navigation state both go
 * through those redirects. Two tests read the articles shipped with the program; the others build
 * their own input. The info dictionary overrides outlive the test that sets them, so that test has
 * to clear them at its end.
 */
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Help/HelpInventory.h"
#include "OstrelKit/Help/HelpLibrary.h"
#include "OstrelKit/Help/HelpNavigationState.h"
#include "OstrelKit/Help/HelpRoute.h"
#include "OstrelKit/Help/HelpSearch.h"
#include "OstrelKit/Help/URLSchemes.h"
#include "OstrelKit/Navigation/ArchiveItem.h"
#include "OstrelKit/Navigation/LastLocation.h"
#include "OstrelKit/Navigation/LocationResolve.h"
#include "OstrelKit/Navigation/NavHistory.h"
#include "OstrelKit/Navigation/QuickOpenMatch.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <map>

using namespace ostrel;

TEST(HelpLibrary, ArticleFormat)
{
    // With no text at all the title is made from the ID: hyphens become spaces and the first
    // letter a capital.
    const HelpArticle empty = HelpLibrary::article(QStringLiteral("quick-capture-task"), QString());
    EXPECT_EQ(empty.title, QStringLiteral("Quick capture task"));
    EXPECT_TRUE(empty.sections.empty());

    // One text that gathers the edge cases of the format: marks without a space or a title, two
    // top headings, a screenshot note, repeated section names, and quotes that are or are not
    // callouts.
    const QString text = QStringLiteral(
        "#tag line\n##\n# First\nIntro **text**.\n#### Deep\n# Plan *your* day\n\n"
        "> \U0001F5BC screenshot\n> caption\n\n"
        "## Setup\nbody one\n## Setup\n\n### Setup\nx\n## Setup 1\n ## not a heading\n##\tnor this\n"
        "## Callouts\n> **Tip:** save often\n> Tip: second line\n\n> Note that this is prose\n> Note: careful\nafter\n");
    const HelpArticle a = HelpLibrary::article(QStringLiteral("getting-started"), text);
    // There are two top headings and the later one gives the title, with its emphasis marks
    // removed.
    EXPECT_EQ(a.title, QStringLiteral("Plan your day"));
    // "#tag line" has no space after the mark and "##" has no title, so both are ordinary text.
    // The intro keeps its own marks, but it ends at the deeper heading.
    EXPECT_EQ(a.intro, QStringLiteral("#tag line\n##\nIntro **text**."));
    // The whole quote block goes, caption included, and the blank lines around it are closed up so
    // that no gap is left.
    EXPECT_FALSE(a.markdown.contains(QStringLiteral("screenshot")));
    EXPECT_FALSE(a.markdown.contains(QStringLiteral("\n\n\n")));
    QStringList anchors;
    for (const HelpSection &s : a.sections)
        anchors << s.anchor;
    // Repeated names get a number: "setup", "setup-1", "setup-2", across both heading levels. The
    // heading "Setup 1" would itself become "setup-1", which is taken, so it gets a further
    // suffix. Links depend on these anchors, so they must be unique within an article.
    EXPECT_EQ(anchors, (QStringList{QStringLiteral("setup"), QStringLiteral("setup-1"), QStringLiteral("setup-2"),
                                    QStringLiteral("setup-1-1"), QStringLiteral("callouts")}));
    // A level-four heading opens no section. This one stands before the first section, and its
    // text is placed ahead of that section's own body.
    EXPECT_EQ(a.sections[0].body, QStringLiteral("#### Deep\nbody one"));
    EXPECT_TRUE(a.sections[1].body.isEmpty());
    EXPECT_EQ(a.sections[2].level, 3);
    // A space before the marks or a tab after them makes the line body text. The leading space is
    // gone because the body is trimmed.
    EXPECT_EQ(a.sections[3].body, QStringLiteral("## not a heading\n##\tnor this"));

    // The second quoted line joins the first callout although it starts with "Tip:" too. "Note
    // that" lacks the colon, so it is prose and keeps its quote mark. "Note: careful" opens a
    // callout right after it without a blank line, and the unquoted "after" ends that one: four
    // blocks.
    const auto blocks = HelpLibrary::blocks(a.sections[4].body);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].kind, HelpBlock::Kind::callout);
    EXPECT_EQ(blocks[0].calloutKind, HelpCalloutKind::tip);
    EXPECT_EQ(blocks[0].body, QStringLiteral("**Tip:** save often\nTip: second line"));
    EXPECT_EQ(blocks[1].kind, HelpBlock::Kind::prose);
    EXPECT_EQ(blocks[1].body, QStringLiteral("> Note that this is prose"));
    EXPECT_EQ(blocks[2].calloutKind, HelpCalloutKind::note);
    EXPECT_EQ(blocks[3].body, QStringLiteral("after"));

    // Punctuation and emphasis marks vanish and what is left is joined by single hyphens, so the
    // dash between two spaces leaves one hyphen, not three. Letters outside ASCII are kept and
    // lower-cased. A heading of punctuation alone has an empty anchor.
    EXPECT_EQ(HelpLibrary::anchor(QStringLiteral("Plan **your** day \u2014 fast!")), QStringLiteral("plan-your-day-fast"));
    EXPECT_EQ(HelpLibrary::anchor(QStringLiteral("?!")), QString());
    EXPECT_EQ(HelpLibrary::anchor(QStringLiteral("Überblick _und_ Ziele")), QStringLiteral("überblick-und-ziele"));
    // Links and images keep their text and lose their target; the exclamation mark of an image
    // stays.
    EXPECT_EQ(HelpLibrary::plainText(QStringLiteral(" ![alt](file.png) and [link](x.md) `code` ")), QStringLiteral("!alt and link code"));
}

TEST(HelpInventory, TopicsArticlesAndLegacyLinks)
{
    // The counts pin the inventory, so adding or removing a topic, an article or a redirect has to
    // be matched here.
    EXPECT_EQ(HelpInventory::topicIDs().size(), 12u);
    EXPECT_EQ(HelpInventory::allIDs().size(), 117u);
    EXPECT_EQ(HelpInventory::allIDs().front(), QStringLiteral("getting-started"));
    EXPECT_EQ(HelpInventory::legacyRedirects().size(), 202);
    EXPECT_TRUE(HelpInventory::articlesByTopic().value(QStringLiteral("shortcuts")).empty());
    // An article gives its topic, while a topic's own ID and an unknown one come back unchanged.
    // The result is therefore no proof that the ID exists.
    EXPECT_EQ(HelpInventory::topic(QStringLiteral("add-task")), QStringLiteral("tasks"));
    EXPECT_EQ(HelpInventory::topic(QStringLiteral("tasks")), QStringLiteral("tasks"));
    EXPECT_EQ(HelpInventory::topic(QStringLiteral("no-such-article")), QStringLiteral("no-such-article"));
    // The anchor once named a section of the calendar article and now leads to an article of its
    // own. It is dropped on the way, because it has done its work.
    EXPECT_EQ(HelpInventory::destination(QStringLiteral("calendar"), QStringLiteral("plan-a-task")), (HelpDestination{QStringLiteral("schedule-task"), std::nullopt}));
    EXPECT_EQ(HelpInventory::destination(QStringLiteral("calendar"), std::nullopt), (HelpDestination{QStringLiteral("calendar"), std::nullopt}));
    // A redirect belongs to the pair of article and anchor. The same anchor under another article
    // passes through untouched.
    EXPECT_EQ(HelpInventory::destination(QStringLiteral("schedule-task"), QStringLiteral("plan-a-task")),
              (HelpDestination{QStringLiteral("schedule-task"), QStringLiteral("plan-a-task")}));
    EXPECT_EQ(HelpInventory::destination(QStringLiteral("getting-started"), QStringLiteral("sign-in")).article, QStringLiteral("sign-in"));
}

TEST(HelpLibrary, ShippedArticlesLoadAndSearch)
{
    const auto articles = HelpLibrary::loadShipped();
    ASSERT_GE(articles.size(), 8u);
    EXPECT_EQ(articles.front().id, QStringLiteral("getting-started"));
    // Every link in the shipped articles resolves to an article of the inventory, a route or a web page.
    for (const HelpArticle &a : articles) {
        EXPECT_FALSE(a.sections.empty()) << a.id.toStdString();
        // The framed-picture sign introduces a screenshot note, so finding one here would mean
        // that such a note was not stripped.
        EXPECT_FALSE(a.markdown.contains(QString::fromUcs4(U"\U0001F5BC"))) << a.id.toStdString();
    }
    const auto results = HelpSearch::search(QStringLiteral("reminder"), articles, 40);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.front().articleID, QStringLiteral("task-reminders"));
    const auto tasks = std::find_if(articles.begin(), articles.end(), [](const HelpArticle &a) { return a.id == QLatin1String("tasks"); });
    // Has to stop the test, because the iterator is dereferenced next.
    ASSERT_NE(tasks, articles.end());
    const auto groups = HelpLibrary::topicGroups(*tasks);
    ASSERT_FALSE(groups.empty());
    // A group is named after the article and the anchor of its section; its articles stand in the
    // order of the links.
    EXPECT_EQ(groups.front().id, QStringLiteral("tasks#add-and-plan"));
    EXPECT_EQ(groups.front().articles, (std::vector<QString>{QStringLiteral("add-task"), QStringLiteral("plan-today"), QStringLiteral("task-reminders")}));
}

TEST(HelpLibrary, EveryArticleShipsAndEveryLinkLeadsSomewhere)
{
    const auto articles = HelpLibrary::loadShipped();
    std::vector<QString> ids;
    for (const HelpArticle &a : articles)
        ids.push_back(a.id);
    // Compares order as well as content: one article missing, added or out of place fails.
    EXPECT_EQ(ids, HelpInventory::allIDs());
    // Holds pointers into the vector above, which must not grow or be reordered while the map is
    // in use.
    std::map<QString, const HelpArticle *> byID;
    for (const HelpArticle &a : articles)
        byID[a.id] = &a;
    // Captures the target between "](" and the next closing bracket. Images have the same form, so
    // they are checked as links too.
    static const QRegularExpression link(QStringLiteral("\\]\\(([^)]+)\\)"));
    int links = 0;
    for (const HelpArticle &a : articles) {
        SCOPED_TRACE(a.id.toStdString());
        EXPECT_FALSE(a.title.isEmpty());
        EXPECT_FALSE(a.intro.trimmed().isEmpty()) << "no introduction under the title";
        for (auto it = link.globalMatch(a.markdown); it.hasNext();) {
            const QString target = it.next().captured(1);
            ++links;
            // The article's own ID is needed because a bare "#section" link refers to the page it
            // stands on.
            const auto action = HelpLinkAction::resolve(target, a.id);
            ASSERT_TRUE(action) << "a link that does nothing: " << target.toStdString();
            // For a route or an outside address, having resolved is enough. Only links to articles
            // can be followed further here.
            if (action->kind != HelpLinkAction::Kind::article)
                continue;
            ASSERT_TRUE(byID.count(action->article)) << target.toStdString();
            // The action comes after any redirect, so the anchor is looked up in the article that
            // will really open. An anchor turned into an article of its own is already gone.
            if (action->anchor) {
                const auto &sections = byID[action->article]->sections;
                EXPECT_TRUE(std::any_of(sections.begin(), sections.end(), [&](const HelpSection &s) { return s.anchor == *action->anchor; }))
                    << "no such section: " << target.toStdString();
            }
        }
    }
    // Guards the loop itself: if the pattern stopped matching, no link would be checked and
    // everything above would pass.
    EXPECT_GT(links, 150);
}

TEST(HelpSearch, RankingAndSnippets)
{
    // A query of punctuation alone has no terms. Otherwise terms are lower-cased and lose the
    // punctuation around them.
    EXPECT_TRUE(HelpSearch::terms(QStringLiteral(", ! ?")).empty());
    EXPECT_EQ(HelpSearch::terms(QStringLiteral("Calendars, \"week\"")), (std::vector<QString>{QStringLiteral("calendars"), QStringLiteral("week")}));
    // The second article has the word in its title but no section to lead to, so it can give no
    // result. The third has the word in its body text only.
    const std::vector<HelpArticle> articles{
        HelpLibrary::article(QStringLiteral("add-task"), QStringLiteral("# Add a task\nTasks intro.\n## Type it\nOne line.\n## Dates\nA task date.\n")),
        HelpLibrary::article(QStringLiteral("nothing"), QStringLiteral("# Task title only\nNo sections here.")),
        HelpLibrary::article(QStringLiteral("notes"), QStringLiteral("# Notes\n## Next\ntask\n## Write\nwrite a task list\n")),
    };
    const auto task = HelpSearch::search(QStringLiteral("task"), articles, 40);
    ASSERT_EQ(task.size(), 2u);
    EXPECT_EQ(task[0].articleID, QStringLiteral("add-task"));
    EXPECT_EQ(task[0].anchor, QStringLiteral("type-it"));
    // Points are multiplied by 1000, then a little is taken off for the position. A whole word in
    // the title is worth 140 and the first article loses nothing, so 140000. The match is in the
    // title, so the first section stands for the article although its text lacks the word.
    EXPECT_EQ(task[0].score, 140 * 1000 - 0 - 0);
    EXPECT_EQ(task[1].anchor, QStringLiteral("write"));
    // A match in the body is worth 10. Here 10000 less 20 and 1 gives 9979 for the second section
    // of the third article.
    EXPECT_EQ(task[1].score, 10 * 1000 - 20 - 1);
    // The kind of match in the title sets the points: "ta" begins a word and gets 125, "as" lies
    // inside one and gets 100, against 140 for the whole word.
    EXPECT_EQ(HelpSearch::search(QStringLiteral("ta"), articles, 40)[0].score, 125000);
    EXPECT_EQ(HelpSearch::search(QStringLiteral("as"), articles, 40)[0].score, 100000);
    // The word occurs only in the intro, which has no anchor of its own, so the result leads to
    // the first section.
    EXPECT_EQ(HelpSearch::search(QStringLiteral("intro"), articles, 40)[0].anchor, QStringLiteral("type-it"));
    // Every term has to match: "task" alone finds two articles, but "xyz" occurs in none.
    EXPECT_TRUE(HelpSearch::search(QStringLiteral("task xyz"), articles, 40).empty());
    EXPECT_TRUE(HelpSearch::search(QStringLiteral("task"), articles, 0).empty());
    // The snippet is the line that holds the term, without its list mark. Table bars turn into
    // spaces, which is why three spaces separate the two cells.
    EXPECT_EQ(HelpSearch::snippet({QStringLiteral("shortcut")}, QStringLiteral("ab\n- | Shortcut | Action |")), QStringLiteral("Shortcut   Action"));
    EXPECT_EQ(HelpSearch::snippet({QStringLiteral("x")}, QStringLiteral("ab\n-\n> c")), QString());
}

TEST(HelpNavigationState, History)
{
    using Location = HelpNavigationState::Location;
    HelpNavigationState state;
    EXPECT_FALSE(state.canGoBack());
    // The browse page is the first entry, so the history is never empty and its sizes below are
    // one more than the number of articles opened.
    EXPECT_EQ(state.current().location, Location::browse());
    state.open(Location::article(QStringLiteral("A")));
    state.open(Location::article(QStringLiteral("B")));
    state.goBack();
    EXPECT_EQ(state.current().location, Location::article(QStringLiteral("A")));
    EXPECT_TRUE(state.canGoForward());
    // Opening a page after going back discards what lay ahead: browse, A, B becomes browse, A, C,
    // which is again three.
    state.open(Location::article(QStringLiteral("C")));
    EXPECT_FALSE(state.canGoForward());
    EXPECT_EQ(state.history().size(), 3u);
    state.setQuery(QStringLiteral("x"));
    state.setHighlighted(3);
    // Setting the same query again keeps the highlighted row; a different one moves it back to the
    // top, since the old row number would point into another list.
    state.setQuery(QStringLiteral("x"));
    EXPECT_EQ(state.highlighted(), 3);
    state.setQuery(QStringLiteral("y"));
    EXPECT_EQ(state.highlighted(), 0);
    // Negative positions are held at zero.
    state.setHighlighted(-3);
    EXPECT_EQ(state.highlighted(), 0);
    // Redirects are applied on opening, so the history records the article that is shown and not
    // the old address.
    state.open(Location::article(QStringLiteral("calendar"), QStringLiteral("plan-a-task")));
    EXPECT_EQ(state.current().location, Location::article(QStringLiteral("schedule-task")));
    // Opening the present location again still adds an entry: browse, A, C and the same article
    // twice make five. The two are equal as locations, so each needs an ID of its own.
    state.open(Location::article(QStringLiteral("calendar"), QStringLiteral("plan-a-task")));
    EXPECT_EQ(state.history().size(), 5u);
    EXPECT_NE(state.history()[3].id, state.history()[4].id);
}

TEST(HelpRoute, UrlsAndLinks)
{
    // Accepts all known schemes, so these checks do not depend on what the running program
    // declares. Scheme, host and path are compared without regard to case.
    const auto route = [](const char *url) { return HelpRoute::fromURL(QUrl(QString::fromLatin1(url)), URLSchemes::all()); };
    EXPECT_EQ(route("ostrel://app/tasks/today")->app, HelpRoute::AppTarget::tasksToday);
    EXPECT_EQ(route("OSTREL://APP/Tasks/Calendar")->app, HelpRoute::AppTarget::tasksCalendar);
    // An unknown page, a missing one and one segment too many all give no route, instead of
    // opening the nearest match.
    EXPECT_FALSE(route("ostrel://app/archive"));
    EXPECT_FALSE(route("ostrel://app"));
    EXPECT_FALSE(route("ostrel://app/tasks/today/extra"));
    // A second scheme leads to the same routes.
    EXPECT_EQ(route("ziririvi://app/capture")->kind, HelpRoute::Kind::quickCapture);
    EXPECT_EQ(route("ostrel://settings/Vocabulary")->settings, HelpRoute::SettingsPane::vocabulary);
    EXPECT_FALSE(route("ostrel://settings"));
    EXPECT_FALSE(route("ostrel://settings/security"));
    EXPECT_FALSE(route("https://app/tasks"));

    using Action = HelpLinkAction;
    // Builds the expected action and leaves kind at its default, so comparing with it also
    // requires the default to be the article kind.
    const auto article = [](const char *id, std::optional<QString> anchor = std::nullopt) {
        Action a;
        a.article = QString::fromLatin1(id);
        a.anchor = std::move(anchor);
        return std::optional<Action>(a);
    };
    const QString calendar = QStringLiteral("calendar");
    // Lower-cased and looked up in the current article, where the pair has a redirect; hence an
    // article without an anchor.
    EXPECT_EQ(Action::resolve(QStringLiteral("#Plan-A-Task"), calendar), article("schedule-task"));
    // An anchor that cannot be valid is dropped, but the link still opens the article. An empty
    // anchor does the same.
    EXPECT_EQ(Action::resolve(QStringLiteral("#bad anchor!"), calendar), article("calendar"));
    EXPECT_EQ(Action::resolve(QStringLiteral("#"), calendar), article("calendar"));
    EXPECT_EQ(Action::resolve(QStringLiteral("create-note.md#add-images"), calendar), article("create-note", QStringLiteral("add-images")));
    EXPECT_EQ(Action::resolve(QStringLiteral("./create-note.md"), calendar), article("create-note"));
    EXPECT_EQ(Action::resolve(QStringLiteral("Create-Note.MD"), calendar), article("create-note"));
    // Here the pair is redirected to an article of its own, while the same anchor under
    // create-note stays a section.
    EXPECT_EQ(Action::resolve(QStringLiteral("notes.md#add-images"), calendar), article("note-images"));
    // A file link must name a known article next to the current one. A folder in the path is
    // refused, and so is a web address ending in ".md", although other https addresses open
    // outside.
    EXPECT_FALSE(Action::resolve(QStringLiteral("missing.md"), calendar));
    EXPECT_FALSE(Action::resolve(QStringLiteral("guides/create-note.md"), calendar));
    EXPECT_FALSE(Action::resolve(QStringLiteral("https://example.com/readme.md"), calendar));
    // The help address without an article opens the first page; an unknown article gives nothing
    // and does not fall back to it.
    EXPECT_EQ(Action::resolve(QStringLiteral("ostrel://help"), calendar), article("getting-started"));
    EXPECT_EQ(Action::resolve(QStringLiteral("ostrel://help/calendar#plan-a-task"), calendar), article("schedule-task"));
    EXPECT_FALSE(Action::resolve(QStringLiteral("ostrel://help/unknown-page"), calendar));
    EXPECT_EQ(Action::resolve(QStringLiteral("ostrel://app/capture"), calendar)->kind, Action::Kind::route);
    EXPECT_EQ(Action::resolve(QStringLiteral("mailto:help@example.com"), calendar)->kind, Action::Kind::external);
    EXPECT_EQ(Action::resolve(QStringLiteral(" https://example.com "), calendar)->kind, Action::Kind::external);
    EXPECT_FALSE(Action::resolve(QStringLiteral("ftp://example.com"), calendar));
    EXPECT_FALSE(Action::resolve(QStringLiteral("word"), calendar));
    EXPECT_FALSE(Action::resolve(QStringLiteral("  "), calendar));

    // One group with one article is left. The second link to add-task differs only in its anchor,
    // the links to calendar-views and below the deeper heading are not taken, and "Again" merely
    // repeats an article already grouped, so it forms no group.
    const HelpArticle overview = HelpLibrary::article(QStringLiteral("tasks"),
        QStringLiteral("# Tasks\n## Start\n[a](add-task.md) [b](add-task.md#adjust) [c](calendar-views.md)\n### Deep\n[d](sort-tasks.md)\n"
                       "## Again\n[a](add-task.md)\n"));
    const auto groups = HelpLibrary::topicGroups(overview);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (HelpTopicGroup{QStringLiteral("tasks#start"), QStringLiteral("Start"), {QStringLiteral("add-task")}}));
    EXPECT_TRUE(HelpLibrary::topicGroups(HelpLibrary::article(QStringLiteral("shortcuts"), QStringLiteral("## A\n[x](add-task.md)"))).empty());
}

TEST(URLSchemes, DeclaredSchemes)
{
    EXPECT_TRUE(URLSchemes::handles(QUrl(QStringLiteral("OSTREL://app"))));
    EXPECT_FALSE(URLSchemes::handles(QUrl(QStringLiteral("https://x.org"))));
    EXPECT_FALSE(URLSchemes::handles(QUrl(QStringLiteral("relative/path"))));
    // The scheme value has to be a list. The entry with a plain text is skipped, while the good
    // one beside it still counts, in lower case.
    QVariantMap good{{QStringLiteral("CFBundleURLSchemes"), QVariantList{QStringLiteral("MyApp")}}};
    QVariantMap single{{QStringLiteral("CFBundleURLSchemes"), QStringLiteral("other")}};
    const auto declared = URLSchemes::schemes(QVariantList{good, single});
    EXPECT_EQ(declared, (QSet<QString>{QStringLiteral("myapp")}));
    EXPECT_TRUE(URLSchemes::handles(QUrl(QStringLiteral("MYAPP://x")), declared));
    // An entry that is no map voids the whole declaration, good entries included; this is stricter
    // than for a wrong value inside a map.
    EXPECT_TRUE(URLSchemes::schemes(QVariantList{good, QStringLiteral("not a map")}).isEmpty());
    EXPECT_TRUE(URLSchemes::schemes(QVariant()).isEmpty());
}

// The program's own declaration: its registered scheme and any "CFBundleURLTypes" list, one set
// for the router and the window alike.
TEST(URLSchemes, TheProgramsDeclaredSchemesIncludeItsRegisteredOne)
{
    const QString key = QString::fromLatin1(InfoDictionary::kURLScheme);
    // Overrides stand in for the program's own declaration. The mixed case shows that the
    // registered scheme is lower-cased as well.
    InfoDictionary::setOverride(key, QStringLiteral("Ostrel-Beta"));
    EXPECT_EQ(URLSchemes::declared(), (QSet<QString>{QStringLiteral("ostrel-beta")}));
    InfoDictionary::setOverride(QStringLiteral("CFBundleURLTypes"),
                                QVariantList{QVariantMap{{QStringLiteral("CFBundleURLSchemes"), QVariantList{QStringLiteral("MyApp")}}}});
    // The two sources are joined, so neither replaces the other.
    EXPECT_EQ(URLSchemes::declared(), (QSet<QString>{QStringLiteral("ostrel-beta"), QStringLiteral("myapp")}));
    // Marks the key as missing, which differs from removing the override: the default scheme does
    // not come back, and only the listed one remains.
    InfoDictionary::setAbsent(key);
    EXPECT_EQ(URLSchemes::declared(), (QSet<QString>{QStringLiteral("myapp")}));
    // Overrides are shared by the whole process and would leak into later tests. The check after
    // it shows that the default is back.
    InfoDictionary::clearOverrides();
    EXPECT_EQ(URLSchemes::declared(), (QSet<QString>{QStringLiteral("ostrel")}));
}

TEST(NavHistory, BackForwardAndLimit)
{
    NavHistory<int> h;
    // An empty history has no current entry, and going back yields nothing instead of failing.
    EXPECT_FALSE(h.current());
    EXPECT_FALSE(h.back());
    h.visit(1);
    EXPECT_FALSE(h.canGoBack());
    h.visit(2);
    h.visit(3);
    EXPECT_EQ(h.back(), 2);
    h.visit(2);  // equal to the current entry: nothing changes
    EXPECT_TRUE(h.canGoForward());
    // Changes the entry in place and keeps what lies ahead: 1, 2, 3 becomes 1, 20, 3, so going
    // forward still reaches 3.
    h.replaceCurrent(20);
    EXPECT_EQ(h.forward(), 3);
    h.back();
    h.back();
    // Two steps back led to 1, so this visit cuts off both 20 and 3 and leaves 1, 9.
    h.visit(9);
    EXPECT_EQ(h.stack(), (std::vector<int>{1, 9}));
    EXPECT_FALSE(h.canGoForward());
    NavHistory<int> full;
    // 101 visits, 0 to 100, are one more than the limit. The oldest is dropped, so the front is 1,
    // and the index moves along with the entries to stay on the last one, 99.
    for (int i = 0; i < 101; ++i)
        full.visit(i);
    EXPECT_EQ(full.stack().size(), 100u);
    EXPECT_EQ(full.stack().front(), 1);
    EXPECT_EQ(full.index(), 99);
    NavHistory<int> empty;
    // With nothing to replace, the value becomes the first entry.
    empty.replaceCurrent(5);
    EXPECT_EQ(empty.current(), 5);
}

TEST(LastLocation, Json)
{
    const auto plain = LastLocation::fromJson("{}");
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, LastLocation{});
    // Compared as bytes: these three members are written even at their defaults, while unset
    // optional ones are left out.
    EXPECT_EQ(LastLocation{}.toJson(), QByteArray(R"({"section":"meetings","meetingArchived":false,"collapsedSidebars":[]})"));
    // A null counts as absent, and unknown members are ignored.
    EXPECT_TRUE(LastLocation::fromJson(R"({"task":null,"extra":1})"));
    // A member of the wrong type rejects the whole location, not just that member.
    EXPECT_FALSE(LastLocation::fromJson(R"({"windowFrame":"wide"})"));
    LastLocation full;
    full.section = QStringLiteral("tasks");
    full.tasksList = QStringLiteral("list:7");
    full.collapsedSidebars = {QStringLiteral("notes")};
    // The fraction has to survive the round trip, so the frame may not be stored as whole numbers.
    full.windowFrame = std::vector<double>{10, 20, 800.5, 600};
    EXPECT_EQ(LastLocation::fromJson(full.toJson()), full);
}

TEST(LocationResolve, SelectionFallsBackToFirstListed)
{
    const std::vector<QString> listed{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(LocationResolve::selection(QStringLiteral("b"), listed), QStringLiteral("b"));
    EXPECT_EQ(LocationResolve::selection(QStringLiteral("gone"), listed), QStringLiteral("a"));
    EXPECT_EQ(LocationResolve::selection(std::nullopt, listed), QStringLiteral("a"));
    EXPECT_EQ(LocationResolve::selection(QStringLiteral("B"), listed), QStringLiteral("a")) << "exact text only";
    // With nothing listed there is nothing to select, not even the remembered ID.
    EXPECT_EQ(LocationResolve::selection(QStringLiteral("a"), {}), std::nullopt);
}

TEST(LocationResolve, TasksListKeepsWhatStillExists)
{
    // A negative ID is as valid as a positive one, so the minus sign has to be parsed and not
    // refused.
    const std::set<std::int64_t> lists{7, -3};
    // A list is kept only if the text after "list:" is entirely a number that exists; otherwise
    // "today" opens. "+7" passes and comes back as it was remembered, while a space, a line break,
    // a trailing letter or a number too large for 64 bits fails. Tags are kept without a check,
    // even an empty one, and names must match in case.
    const struct {
        std::optional<const char *> remembered;
        const char *expected;
    } cases[] = {
        {std::nullopt, "today"},       {"today", "today"},           {"calendar", "calendar"},
        {"list:7", "list:7"},          {"list:+7", "list:+7"},       {"list:-3", "list:-3"},
        {"list:8", "today"},           {"list:", "today"},           {"list:abc", "today"},
        {"list:7x", "today"},          {"list: 7", "today"},         {"list:7\n", "today"},
        {"list:-", "today"},           {"list:99999999999999999999", "today"},
        {"tag:", "tag:"},              {"tag:errands", "tag:errands"}, {"Today", "today"},
        {"inbox", "today"},            {"", "today"},
    };
    for (const auto &c : cases) {
        // Keeps "nothing remembered" apart from an empty text; both lead to "today", but by
        // separate rows.
        const std::optional<QString> remembered = c.remembered ? std::optional<QString>(QString::fromUtf8(*c.remembered)) : std::nullopt;
        EXPECT_EQ(LocationResolve::tasksList(remembered, lists), QString::fromLatin1(c.expected)) << remembered.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(ArchiveItem, RowsAndOrder)
{
    MeetingOut m;
    m.id = QStringLiteral("1");
    m.startedAt = Date(100);
    // The same ID and date as the meeting. The prefix in the row ID keeps the two apart, and the
    // tie has to be settled by something other than date or ID.
    NoteOut same;
    same.id = QStringLiteral("1");
    same.createdAt = Date(100);
    // Later than every creation date here, so sorting or dating by the last change would show up
    // in the results.
    same.updatedAt = Date(500);
    same.title = QStringLiteral(" ");
    same.locked = true;
    NoteOut a = same, b = same;
    a.id = QStringLiteral("a");
    b.id = QStringLiteral("b");
    b.title.clear();
    NoteOut newest = same;
    newest.id = QStringLiteral("n");
    newest.createdAt = Date(200);
    // Given out of order. The newest creation comes first; at equal dates the meeting stands
    // before the notes, and the notes follow by ID: 1, a, b.
    const auto rows = ArchiveItem::archivedRows({m}, {b, same, a, newest});
    QStringList ids;
    for (const ArchiveItem &r : rows)
        ids << r.id();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("note-n"), QStringLiteral("meeting-1"), QStringLiteral("note-1"), QStringLiteral("note-a"),
                                QStringLiteral("note-b")}));
    EXPECT_EQ(rows[1].title, QStringLiteral("Untitled meeting"));
    EXPECT_FALSE(rows[1].locked);
    // Only an empty title is replaced. A single space counts as a title and is kept.
    EXPECT_EQ(rows[2].title, QStringLiteral(" "));
    EXPECT_EQ(rows[4].title, QStringLiteral("Untitled"));
    EXPECT_EQ(rows[2].date, Date(100));
    // Both have the same date, and b stays ahead of a as given: here the ID does not settle the
    // tie as it does in the archive.
    const auto deleted = ArchiveItem::deletedRows({b, a});
    EXPECT_EQ(deleted[0].itemID, QStringLiteral("b"));
    EXPECT_EQ(deleted[0].shelf, ArchiveItem::Shelf::deleted);
    EXPECT_TRUE(deleted[0].locked);
}

namespace {
// The matcher is a template and asks an item for no more than these two methods.
struct Item {
    QString text;
    std::vector<QString> tags;
    const QString &matchText() const { return text; }
    const std::vector<QString> &matchTags() const { return tags; }
};
} // namespace

TEST(QuickOpenMatch, Table)
{
    // Results refer to items by their position here, from 0 to 7, so inserting a row shifts the
    // expected numbers.
    const std::vector<Item> items{{QStringLiteral("Weekly report"), {}},
                                  {QStringLiteral("Report outline"), {}},
                                  {QStringLiteral("Prep notes"), {}},
                                  {QStringLiteral("Budget"), {QStringLiteral("Work"), QStringLiteral("Homework")}},
                                  {QStringLiteral("Caf\u00e9 visit"), {QStringLiteral("Repairs")}},
                                  {QStringLiteral("Cafe\u0301 list"), {}},
                                  // No composed form: "q" and the tilde are one character.
                                  {QStringLiteral("q\u0303 sheet"), {}},
                                  {QStringLiteral("\U0001F1FA\U0001F1F8\U0001F1EB\U0001F1F7 trip"), {}}};
    struct Row {
        const char *query;
        std::int64_t limit;
        std::vector<QuickOpenMatch::Result> expected;
    };
    // Without a tag the item was found by its text or listed for a blank query; with one, the tag
    // tells what matched.
    const auto hit = [](std::int64_t i, const char *tag = nullptr) {
        return QuickOpenMatch::Result{i, tag ? std::optional<QString>(QString::fromUtf8(tag)) : std::nullopt};
    };
    // Order is part of the result. For "rep" the text that begins with it comes first, then a
    // later word beginning with it, then a match inside a word, and tags last. A leading "#"
    // searches tags alone, and "#" by itself or followed by a space finds nothing. A blank query
    // lists the first items up to the limit. Both spellings of the accented word are found by one
    // query.
    const Row rows[] = {
        {"  ", 3, {hit(0), hit(1), hit(2)}},
        {"rep", 10, {hit(1), hit(0), hit(2), hit(4, "Repairs")}},
        {"REP", 2, {hit(1), hit(0)}},
        {"#", 10, {}},
        {"#WOR", 10, {hit(3, "Work")}},
        {"# rep", 10, {}},
        {"#rep", 10, {hit(4, "Repairs")}},
        {"work", 10, {hit(3, "Work")}},
        {"caf\u00e9", 10, {hit(4), hit(5)}},
        {"rep", 0, {}},
        {"zzz", 10, {}},
        // Only whole characters match: not a letter under its mark, nor a flag made across two.
        {"q", 10, {}},
        {"q\u0303", 10, {hit(6)}},
        {"sheet", 10, {hit(6)}},
        {"\U0001F1F8\U0001F1EB", 10, {}},
        {"\U0001F1EB\U0001F1F7", 10, {hit(7)}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(QuickOpenMatch::matches(items, QString::fromUtf8(r.query), r.limit), r.expected) << r.query;
}
