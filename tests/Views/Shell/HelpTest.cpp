// The help centre: the model's history and search, an article's styled text and its indexes,
// the shipped library, and the help page's sidebar, crumb, links and article text view.

#include "Ostrel/Help/HelpArticleDocument.h"
#include <QtGui/QTextCursor>
#include "OstrelKit/Help/HelpContent.h"
#include "Ostrel/Help/HelpHeadingMarker.h"
#include "Ostrel/Help/HelpPanel.h"
#include "Ostrel/Help/HelpWorkspace.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "tests/Views/PopupSurfaceCheck.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/ContactSupportSheet.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemColors.h"
#include <QtWidgets/QDialog>
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/DetailScrollColumn.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Help/HelpResultRowDelegate.h"
#include "Ostrel/Shell/SidebarRows.h"
#include "Ostrel/Shell/SearchFields.h"
#include "OstrelKit/Help/HelpInventory.h"

#include <QtCore/QUrlQuery>
#include <QtGui/QAccessible>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextBlock>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using Location = HelpNavigationState::Location;

HelpArticle article(const QString &id, const QString &markdown) { return HelpLibrary::article(id, markdown); }

QString currentArticle(const HelpWorkspaceModel &m)
{
    const auto &l = m.navigation().current().location;
    return l.kind == Location::Kind::article ? l.id : QStringLiteral("<browse>");
}

TEST(HelpWorkspaceModel, HistoryFlagsAndSearchFollowEveryStep)
{
    HelpWorkspaceModel m(HelpContent::articles());
    EXPECT_FALSE(m.canGoBack());
    EXPECT_FALSE(m.canGoForward());
    EXPECT_FALSE(m.hasVisited());
    EXPECT_TRUE(m.results().empty());

    m.open(Location::article(QStringLiteral("notes")));
    m.open(Location::article(QStringLiteral("calendar")));
    m.goBack();
    EXPECT_EQ(currentArticle(m), QStringLiteral("notes"));
    EXPECT_TRUE(m.canGoBack());
    EXPECT_TRUE(m.canGoForward());
    m.open(Location::article(QStringLiteral("shortcuts")));
    EXPECT_EQ(m.navigation().history().size(), 3u);   // browse, notes, shortcuts: calendar is gone
    EXPECT_FALSE(m.canGoForward());
    m.goForward();
    EXPECT_EQ(currentArticle(m), QStringLiteral("shortcuts"));
    m.open(Location::article(QStringLiteral("shortcuts")));   // the same place is a new entry
    EXPECT_EQ(m.navigation().history().size(), 4u);
    EXPECT_TRUE(m.hasVisited());

    m.setQuery(QStringLiteral("  \n "));
    EXPECT_TRUE(m.results().empty());
    m.setQuery(QStringLiteral("task"));
    ASSERT_GE(m.results().size(), 2u);
    EXPECT_LE(m.results().size(), 40u);
    m.moveHighlight(1);
    m.setQuery(QStringLiteral("task"));   // the same text keeps the highlight
    EXPECT_EQ(m.navigation().highlighted(), 1);
    m.moveHighlight(-2);                  // wraps round to the last
    EXPECT_EQ(m.navigation().highlighted(), std::int64_t(m.results().size()) - 1);
    m.setQuery(QStringLiteral("tasks"));
    EXPECT_EQ(m.navigation().highlighted(), 0);

    const auto found = m.results();
    m.open(Location::article(QStringLiteral("calendar")));
    EXPECT_TRUE(m.results().empty());
    m.goBack();   // back to the search entry: its query and results again
    EXPECT_EQ(m.query(), QStringLiteral("tasks"));
    EXPECT_EQ(m.results(), found);

    QSignalSpy focus(&m, &HelpWorkspaceModel::searchFocusRequested);
    m.setSearchFocusRequest(0);
    m.setSearchFocusRequest(1);
    EXPECT_EQ(focus.count(), 1);
}

TEST(HelpArticleDocument, TitleHeadingsAnchorsAndCallouts)
{
    const QString md = QStringLiteral(
        "# Plan\n\nIntro text.\n\n## Plan\n\nFirst body.\n\n## Steps\n\n> Tip: Keep it short.\n\n"
        "See [odd](ftp://x) and [web](https://example.com).\n\n## Steps\n\nLater body.\n\n## Next\n\nMore.\n");
    HelpArticle parsed = article(QStringLiteral("plan-thing"), md);
    ASSERT_EQ(parsed.sections.size(), 4u);
    parsed.sections[2].anchor = parsed.sections[1].anchor;   // two sections under one anchor
    const HelpArticleDocument doc(parsed, true);
    const QString text = doc.string();
    EXPECT_FALSE(text.startsWith(QLatin1Char('\n')));
    ASSERT_GE(doc.headings.size(), 1u);
    EXPECT_EQ(doc.headings[0], (HelpArticleDocument::Heading{QStringLiteral("Plan"), {0, 4}}));
    // The first section's heading repeats the title: shown once, its anchor at the top.
    EXPECT_EQ(text.count(QStringLiteral("Plan")), 1);
    EXPECT_EQ(doc.anchors.value(QStringLiteral("plan")).location, 0);
    std::vector<QString> titles;
    for (const auto &h : doc.headings) {
        titles.push_back(h.title);
        EXPECT_EQ(text.mid(h.range.location, h.range.length), h.title);
    }
    EXPECT_EQ(titles, (std::vector<QString>{"Plan", "Steps", "Steps", "Next"}));
    // Two sections with one anchor: the later wins.
    EXPECT_EQ(doc.anchors.value(QStringLiteral("steps")).location, doc.headings[2].range.location);
    ASSERT_EQ(doc.callouts.size(), 1u);
    EXPECT_EQ(doc.callouts[0].kind, HelpCalloutKind::tip);
    EXPECT_TRUE(text.mid(doc.callouts[0].range.location, doc.callouts[0].range.length).startsWith(QStringLiteral("Tip:")));
    EXPECT_EQ(doc.length(), text.size());
    {
        // Every character of the callout, and no other, carries its kind.
        qsizetype at = 0;
        const HelpTextRange box = doc.callouts[0].range;
        for (const auto &run : doc.text.runs) {
            const bool inside = at >= box.location && at + run.text.size() <= box.location + box.length;
            EXPECT_EQ(run.attributes.callout, inside ? std::optional<QString>(QStringLiteral("tip")) : std::nullopt)
                << at << " " << run.text.toStdString();
            at += run.text.size();
        }
    }
    {
        // The callout's text keeps 13 in from the leading edge and 10 from the trailing edge of its box.
        QTextDocument laidOut;
        MarkdownRenderer::fill(laidOut, doc.text, Appearance{});
        const QTextBlockFormat callout = laidOut.findBlock(int(doc.callouts[0].range.location)).blockFormat();
        EXPECT_EQ(callout.leftMargin(), 13);
        EXPECT_EQ(callout.rightMargin(), 10);
        EXPECT_EQ(laidOut.findBlock(int(doc.headings[1].range.location)).blockFormat().rightMargin(), 0);
        QTextCursor inCallout(&laidOut);
        inCallout.setPosition(int(doc.callouts[0].range.location + 1));
        EXPECT_EQ(inCallout.charFormat().property(MarkdownRenderer::kCalloutProperty).toString(), QStringLiteral("tip"));
        inCallout.setPosition(int(doc.headings[1].range.location + 1));
        EXPECT_FALSE(inCallout.charFormat().hasProperty(MarkdownRenderer::kCalloutProperty));
    }

    bool nextIsSmall = false, oddIsLink = false, webIsLink = false;
    for (const auto &run : doc.text.runs) {
        if (run.text == QLatin1String("Next"))
            nextIsSmall = run.attributes.pointSize == 11;
        if (run.text == QLatin1String("odd"))
            oddIsLink = run.attributes.link.has_value();
        if (run.text.startsWith(QLatin1String("web")))
            webIsLink = run.attributes.link.has_value();
    }
    EXPECT_TRUE(nextIsSmall);
    EXPECT_FALSE(oddIsLink);
    EXPECT_TRUE(webIsLink);

    // A topic overview shows its first heading even when it repeats the title.
    const HelpArticleDocument overview(article(QStringLiteral("notes"), QStringLiteral("# Notes\n\n## Notes\n\nBody.\n")), true);
    EXPECT_EQ(overview.headings.size(), 2u);
    const HelpArticleDocument bare(article(QStringLiteral("x"), QStringLiteral("# Only\n")), true);
    EXPECT_TRUE(bare.anchors.isEmpty());
    EXPECT_EQ(bare.string(), QStringLiteral("Only"));
}

// The article text shows a table cell by cell, one per line, so a key and what it does came apart:
// the shipped articles pair terms and meanings in list items, and a key stays on its meaning's line.
TEST(HelpContent, TermsStayOnTheLineOfWhatTheyMean)
{
    for (const HelpArticle &article : HelpContent::articles()) {
        QStringList bodies{article.intro};
        for (const HelpSection &section : article.sections)
            bodies << section.body;
        for (const QString &body : bodies)
            for (const QString &line : body.split(QLatin1Char('\n')))
                EXPECT_FALSE(line.trimmed().startsWith(QLatin1Char('|'))) << article.id.toStdString() << ": " << line.toStdString();
    }
    const HelpArticleDocument shortcuts(*HelpContent::article(QStringLiteral("shortcuts")), true);
    const QStringList lines = shortcuts.text.string().split(QLatin1Char('\n'));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return line.contains(QStringLiteral("Ctrl+K")) && line.contains(QStringLiteral("Quick open"));
    })) << lines.join(QStringLiteral(" / ")).toStdString();
}

TEST(HelpContent, MissingFilesDropArticlesAndTopicsSymbolsFollowTopics)
{
    const auto loaded = HelpContent::articles([](const QString &id) -> std::optional<HelpArticle> {
        if (id == QLatin1String("accounts"))
            return std::nullopt;
        return HelpLibrary::article(id, QStringLiteral("# ") + id + QLatin1Char('\n'));
    });
    EXPECT_EQ(loaded.size(), 116u);
    EXPECT_EQ(loaded[10].id, QStringLiteral("help"));
    EXPECT_EQ(loaded[11].id, QStringLiteral("sign-in"));
    const auto topics = HelpContent::topics(loaded);
    EXPECT_EQ(topics.size(), 11u);
    EXPECT_TRUE(std::none_of(topics.begin(), topics.end(), [](const HelpArticle &a) { return a.id == QLatin1String("accounts"); }));
    EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [](const HelpArticle &a) { return a.id == QLatin1String("switch-account"); }));

    EXPECT_FALSE(HelpContent::article(QStringLiteral("Task-Reminders")).has_value());
    EXPECT_TRUE(HelpContent::article(QStringLiteral("task-reminders")).has_value());
    const std::vector<std::pair<const char *, const char *>> symbols{
        {"live-transcript", "waveform"}, {"shortcuts", "keyboard"}, {"find-help", "questionmark.circle"},
        {"nothing-here", "questionmark.circle"}, {"accounts", "questionmark.circle"}, {"add-task", "checklist"}};
    for (const auto &[id, symbol] : symbols)
        EXPECT_EQ(HelpContent::symbol(QString::fromLatin1(id)), QString::fromLatin1(symbol)) << id;
    // Every topic's symbol has an icon (a missing one drew a magenta box in the topic list).
    for (const QString &topic : HelpInventory::topicIDs())
        EXPECT_TRUE(Icons::has(HelpContent::symbol(topic))) << topic.toStdString() << " -> " << HelpContent::symbol(topic).toStdString();
}

// The sidebar shows the sidebar surface where its lists leave it bare, as the divider beside it
// does, and the article pane the content surface, in light and dark.
TEST(HelpWorkspace, TheSidebarAndTheArticleStandOnTheirSurfaces)
{
    AppearanceRestore restore;
    const bool frosted = FrostedSettings::shared().selection().enabled;
    FrostedSettings::shared().setEnabled(false);
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        HelpWorkspaceModel m(HelpContent::articles());
        HelpWorkspace help(&m, {}, [](const QUrl &) {});
        help.resize(1000, 700);
        help.show();
        QApplication::processEvents();
        auto *sidebar = help.findChild<QWidget *>(QStringLiteral("ostrel.help.sidebar"));
        auto *pane = help.findChild<QWidget *>(QStringLiteral("ostrel.help.pane"));
        ASSERT_TRUE(sidebar && pane);
        EXPECT_EQ(offRegionSurface(help, *sidebar, AppSurfaceRole::sidebar, {QPoint(2, 2), QPoint(sidebar->width() - 3, 3), QPoint(sidebar->width() / 2, sidebar->height() - 4)}),
                  QString());
        EXPECT_EQ(offRegionSurface(help, *pane, AppSurfaceRole::content, {QPoint(pane->width() - 4, 4), QPoint(pane->width() / 2, pane->height() - 4)}),
                  QString());
    }
    FrostedSettings::shared().setEnabled(frosted);
}

TEST(HelpWorkspace, OverviewSearchResultsAndLinks)
{
    HelpWorkspaceModel m(HelpContent::articles());
    std::vector<HelpRoute> routes;
    std::vector<QUrl> opened;
    HelpWorkspace help(&m, [&](const HelpRoute &r) { routes.push_back(r); }, [&](const QUrl &u) { opened.push_back(u); });
    help.resize(1000, 700);
    help.show();

    // Fresh: the first topic's overview, its topic unfolded.
    EXPECT_EQ(help.crumb()->text(), HelpContent::article(QStringLiteral("getting-started"))->title);
    EXPECT_EQ(help.titleLabel()->text(), QStringLiteral("Overview"));
    EXPECT_TRUE(help.expandedTopics().contains(QStringLiteral("getting-started")));
    ASSERT_NE(help.articleView(), nullptr);

    // Typing searches; Down moves the highlight; Return opens it and brings the topics back.
    QLineEdit *input = help.searchField()->input();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("task"));
    ASSERT_FALSE(m.results().empty());
    auto *stack = qobject_cast<QStackedWidget *>(help.resultsList()->parentWidget());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->currentWidget(), help.resultsList());
    const std::size_t pick = m.results().size() > 1 ? 1 : 0;
    if (pick == 1)
        QTest::keyClick(input, Qt::Key_Down);
    EXPECT_EQ(m.navigation().highlighted(), std::int64_t(pick));
    const HelpSearchResult chosen = m.results()[pick];
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(currentArticle(m), chosen.articleID);
    EXPECT_TRUE(m.query().isEmpty());
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_EQ(stack->currentWidget(), help.topicList());
    EXPECT_TRUE(help.expandedTopics().contains(HelpInventory::topic(chosen.articleID)));
    EXPECT_TRUE(help.expandedTopics().contains(QStringLiteral("getting-started")));

    // Nothing found: the empty state, and "Browse help" empties the field.
    QTest::keyClicks(input, QStringLiteral("zzqx"));
    EXPECT_EQ(stack->currentWidget(), help.emptyState());
    help.emptyState()->findChild<QuietActionButton *>(QStringLiteral("ostrel.help.browse"))->click();
    EXPECT_TRUE(m.query().isEmpty());
    EXPECT_EQ(stack->currentWidget(), help.topicList());

    // Links: a route goes to the shell once, a web page to the desktop, neither moves the help.
    const auto entries = m.navigation().history().size();
    help.handleLink(QStringLiteral("ostrel://app/tasks"));
    help.handleLink(QStringLiteral("https://example.com/x"));
    help.handleLink(QStringLiteral("ftp://nowhere"));
    EXPECT_EQ(routes.size(), 1u);
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://example.com/x"))}));
    EXPECT_EQ(m.navigation().history().size(), entries);
    help.handleLink(QStringLiteral("ostrel://help/calendar"));
    EXPECT_EQ(currentArticle(m), QStringLiteral("calendar"));

    // The crumb opens the topic's overview as a new entry; a stale id shows the bar alone.
    m.open(Location::article(QStringLiteral("add-task")));
    EXPECT_EQ(help.titleLabel()->text(), HelpContent::article(QStringLiteral("add-task"))->title);
    help.crumb()->click();
    EXPECT_EQ(currentArticle(m), QStringLiteral("tasks"));
    m.open(Location::article(QStringLiteral("no-such-article")));
    EXPECT_EQ(help.crumb()->text(), QStringLiteral("Help"));
    EXPECT_EQ(help.titleLabel()->text(), QStringLiteral("Overview"));
    EXPECT_EQ(help.articleView(), nullptr);
}

// Tab from the field reaches the results: the row the keyboard is on opens with Return, Enter or
// Space, as a click opens it; other keys leave the list as it is.
TEST(HelpWorkspace, AResultRowWithTheKeyboardOpensWithReturnOrSpace)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    for (const Case c : {Case{Qt::Key_Return, Qt::NoModifier, true}, Case{Qt::Key_Enter, Qt::KeypadModifier, true},
                         Case{Qt::Key_Space, Qt::NoModifier, true}, Case{Qt::Key_Return, Qt::ControlModifier, false}}) {
        SCOPED_TRACE(int(c.key));
        HelpWorkspaceModel m(HelpContent::articles());
        HelpWorkspace help(&m, [](const HelpRoute &) {}, [](const QUrl &) {});
        help.resize(1000, 700);
        help.show();
        QLineEdit *input = help.searchField()->input();
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("task"));
        ASSERT_GT(m.results().size(), 2u);
        QListWidget *list = help.resultsList();
        list->setFocus();
        list->setCurrentRow(2);
        const HelpSearchResult chosen = m.results()[2];
        const QString before = currentArticle(m);
        QTest::keyClick(list, c.key, c.modifiers);
        if (c.opens) {
            EXPECT_EQ(currentArticle(m), chosen.articleID);
            EXPECT_TRUE(m.query().isEmpty());
        } else {
            EXPECT_EQ(currentArticle(m), before);
            EXPECT_EQ(m.query(), QStringLiteral("task"));
        }
    }
}

// The search field keeps the keyboard and moves the results' highlight: assistive technology is
// told that the field controls the results list, so a screen reader follows them, and the list
// that it is controlled by the field, so a screen reader can go back to it.
TEST(HelpWorkspace, TheSearchFieldControlsItsResultsForAssistiveTechnology)
{
    HelpWorkspaceModel m(HelpContent::articles());
    HelpWorkspace help(&m, [](const HelpRoute &) {}, [](const QUrl &) {});
    help.resize(1000, 700);
    help.show();
    QLineEdit *input = help.searchField()->input();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("task"));
    ASSERT_FALSE(m.results().empty());
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(input);
    QAccessibleInterface *results = QAccessible::queryAccessibleInterface(help.resultsList());
    ASSERT_TRUE(field && results);
    const auto holds = [](const QList<QPair<QAccessibleInterface *, QAccessible::Relation>> &relations, QAccessibleInterface *other,
                          QAccessible::Relation relation) {
        return std::any_of(relations.begin(), relations.end(), [&](const auto &r) { return r.first == other && r.second == relation; });
    };
    EXPECT_TRUE(holds(field->relations(QAccessible::Controlled), results, QAccessible::Controlled)) << "the field does not say it controls the results";
    EXPECT_TRUE(holds(results->relations(QAccessible::Controller), field, QAccessible::Controller)) << "the results do not say the field controls them";
    EXPECT_TRUE(holds(results->relations(QAccessible::AllRelations), field, QAccessible::Controller));
    // Its rows are still read, each by the result it shows.
    ASSERT_EQ(results->childCount(), int(m.results().size()));
    EXPECT_TRUE(results->child(0)->text(QAccessible::Name).startsWith(m.results().front().articleTitle));
    EXPECT_EQ(results->child(0)->role(), QAccessible::ListItem);
}

// The navigation bar's crumb and title are captions in the muted foreground, in light and dark.
TEST(HelpWorkspace, TheNavigationBarIsACaptionInTheMutedForegroundOfTheAppearance)
{
    HelpWorkspaceModel m(HelpContent::articles());
    HelpWorkspace help(&m, {}, [](const QUrl &) {});
    const double caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)).pointSizeF();
    EXPECT_DOUBLE_EQ(help.crumb()->font().pointSizeF(), caption);
    EXPECT_DOUBLE_EQ(help.titleLabel()->font().pointSizeF(), caption);
    for (const bool dark : {false, true}) {
        const Appearance a = Appearance::named(dark, false);
        AppearanceMonitor::shared().setOverride(a);
        const QColor muted = SystemAppearance::secondaryLabel().resolve(a);
        EXPECT_EQ(help.titleLabel()->palette().color(QPalette::WindowText), muted) << (dark ? "dark" : "light");
        EXPECT_EQ(help.crumb()->palette().color(QPalette::ButtonText), muted) << (dark ? "dark" : "light");
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The crumb is a button a keyboard reaches: a ring while it has the focus, Return and Space open
// the topic's overview, 8 above and below its caption. The chevron between it and the title is
// not read; the bar's two texts are.
TEST(HelpWorkspace, TheCrumbTakesTheKeyboardAndTheChevronIsNotRead)
{
    HelpWorkspaceModel m(HelpContent::articles());
    HelpWorkspace help(&m, {}, [](const QUrl &) {});
    help.resize(1000, 700);
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    m.open(Location::article(QStringLiteral("add-task")));
    QAbstractButton *crumb = help.crumb();
    EXPECT_TRUE(crumb->focusPolicy() & Qt::TabFocus);
    const QFontMetrics caption(crumb->font());
    EXPECT_GE(crumb->height(), caption.height() + 16) << "8 above and below the caption";
    crumb->clearFocus();
    const QImage before = crumb->grab().toImage();
    crumb->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(crumb->hasFocus());
    EXPECT_NE(crumb->grab().toImage(), before) << "the focus ring shows";
    const auto entries = m.navigation().history().size();
    QTest::keyClick(crumb, Qt::Key_Return);
    EXPECT_EQ(currentArticle(m), QStringLiteral("tasks"));
    QTest::keyClick(crumb, Qt::Key_Space);
    EXPECT_EQ(m.navigation().history().size(), entries + 2) << "each press a new entry";

    QWidget *bar = help.findChild<QWidget *>(QStringLiteral("ostrel.help.navigation"));
    ASSERT_TRUE(bar);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(read);
    QStringList children;
    for (int i = 0; i < read->childCount(); ++i)
        children << QString::number(int(read->child(i)->role())) + QLatin1Char(':') + read->child(i)->text(QAccessible::Name);
    const QString topic = HelpContent::article(QStringLiteral("tasks"))->title;
    EXPECT_EQ(children, (QStringList{QString::number(int(QAccessible::Button)) + QLatin1Char(':') + topic,
                                     QString::number(int(QAccessible::StaticText)) + QStringLiteral(":Overview")}))
        << children.join(QLatin1Char(' ')).toStdString();
}

TEST(HelpWorkspace, ArticleTextScrollsOncePerRequestAndFooterStacksWhenNarrow)
{
    const HelpArticle shortcuts = *HelpContent::article(QStringLiteral("shortcuts"));
    HelpArticleView view(shortcuts, std::nullopt, {});
    view.resize(700, 300);
    view.show();
    QTest::qWait(10);
    HelpDocumentTextView *text = view.textView();
    EXPECT_EQ(text->rebuildCount(), 1);
    // A screen reader names the article by its title.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(text)->text(QAccessible::Name), shortcuts.title);
    ASSERT_NE(view.outlineMenu(), nullptr);
    ASSERT_FALSE(shortcuts.sections.empty());
    // The menu lists the level-2 sections in order, by the section's id, and shows its title.
    QStringList levelTwo, listed;
    for (const HelpSection &section : shortcuts.sections)
        if (section.level == 2)
            levelTwo << section.id();
    for (const Command &command : view.outlineMenu()->commands())
        listed << command.id;
    EXPECT_EQ(listed, levelTwo);
    EXPECT_EQ(view.outlineMenu()->title(), QStringLiteral("On this page"));
    const QString anchor = shortcuts.sections.back().anchor;
    view.chooseOutline(anchor);
    QTest::qWait(10);
    view.chooseOutline(anchor);   // the same entry twice scrolls twice
    QTest::qWait(10);
    EXPECT_EQ(text->scrollCount(), 2);
    text->update(shortcuts, true, anchor, 2);   // the same request again: nothing
    QTest::qWait(10);
    EXPECT_EQ(text->scrollCount(), 2);
    EXPECT_EQ(text->rebuildCount(), 1);
    // Two quick requests: only the last scrolls.
    text->update(shortcuts, true, QStringLiteral("missing"), 3);
    text->update(shortcuts, true, anchor, 4);
    QTest::qWait(10);
    EXPECT_EQ(text->scrollCount(), 3);

    const auto next = text->headingResult(QString(), std::nullopt, true);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->range.location, 0);
    EXPECT_FALSE(text->headingResult(QStringLiteral("zzqx"), std::nullopt, true).has_value());
    const auto last = text->headingResult(QString(), std::nullopt, false);
    ASSERT_TRUE(last.has_value());
    EXPECT_FALSE(text->headingResult(QString(), last->range.location, true).has_value());

    HelpArticleView other(*HelpContent::article(QStringLiteral("task-reminders")), std::nullopt, {});
    EXPECT_EQ(other.outlineMenu(), nullptr);

    HelpContactFooter footer(QStringLiteral("Calendar views"), [](const QUrl &) { return true; });
    footer.resize(900, 120);
    footer.show();
    QTest::qWait(10);
    EXPECT_FALSE(footer.stacked());
    footer.resize(150, 160);
    QTest::qWait(10);
    EXPECT_TRUE(footer.stacked());
    EXPECT_TRUE(footer.addressLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    footer.contactButton()->click();
    EXPECT_NE(footer.sheet(), nullptr);
}

// The footer's two lines take the design's body and caption styles, and its rule follows a
// switch of the appearance while it is shown.
TEST(HelpContactFooter, TextStylesAndARuleThatFollowsTheAppearance)
{
    AppearanceMonitor::shared().setOverride(Appearance::named(false, false));
    HelpContactFooter footer(QStringLiteral("Calendar views"), [](const QUrl &) { return true; });
    footer.resize(600, 120);
    footer.show();
    QTest::qWait(10);
    auto *question = footer.findChild<QLabel *>(QStringLiteral("ostrel.help.question"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    EXPECT_EQ(footer.addressLabel()->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    {
        // Under a page with its own contrast model both lines strengthen with its amount: the
        // question as body text (control), the address as a caption (metadata), in colour too.
        QWidget page;
        AppContrast strong(1);
        Environment::setContrastSource(&page, &strong);
        HelpContactFooter inside(QStringLiteral("Calendar views"), [](const QUrl &) { return true; }, &page);
        auto *line = inside.findChild<QLabel *>(QStringLiteral("ostrel.help.question"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->font().weight(), 550);
        EXPECT_EQ(inside.addressLabel()->font().weight(), 425);
        EXPECT_EQ(inside.addressLabel()->palette().color(QPalette::WindowText), ContrastForeground::color(inside.addressLabel(), false));
        EXPECT_NE(inside.addressLabel()->palette().color(QPalette::WindowText),
                  ContrastForeground::color(footer.addressLabel(), false)) << "the amount moves the colour";
    }
    auto *rule = footer.findChild<QWidget *>(QStringLiteral("ostrel.help.footerDivider"));
    ASSERT_NE(rule, nullptr);
    const auto ruleColour = [&] {
        const QImage image = rule->grab().toImage();
        return image.pixelColor(image.width() / 2, 0);
    };
    const QColor light = ruleColour();
    AppearanceMonitor::shared().setOverride(Appearance::named(true, false));
    QTest::qWait(10);
    const QColor dark = ruleColour();
    EXPECT_NE(light, dark) << "the rule keeps the light separator in the dark";
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The address is secondary text in the appearance shown; "Contact us" opens the sheet over the
// window, which waits under it, and again after it was closed.
TEST(HelpContactFooter, TheAddressIsSecondaryTextAndContactOpensAWindowSheetEachTime)
{
    for (const bool dark : {false, true}) {
        AppearanceMonitor::shared().setOverride(Appearance::named(dark, false));
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *footer = new HelpContactFooter(QStringLiteral("Calendar views"), [](const QUrl &) { return true; }, &window);
        column->addWidget(footer);
        window.resize(600, 160);
        window.show();
        QTest::qWait(10);
        const QColor shown = footer->addressLabel()->palette().color(QPalette::WindowText);
        EXPECT_EQ(shown, ContrastForeground::color(footer->addressLabel(), false)) << "dark " << dark;
        EXPECT_NE(shown, SystemColors::color(SystemColor::label, Appearance::named(dark, false))) << "dark " << dark;
        for (int round = 0; round < 2; ++round) {
            footer->contactButton()->click();
            ContactSupportSheet *sheet = footer->sheet();
            ASSERT_NE(sheet, nullptr);
            auto *dialog = qobject_cast<QDialog *>(sheet->window());
            ASSERT_NE(dialog, nullptr) << "the sheet is a dialog of the window";
            EXPECT_EQ(dialog->parentWidget(), &window);
            EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
            EXPECT_TRUE(dialog->isVisible());
            // Not resizable, so the window manager draws no resize handle under it.
            EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
            EXPECT_EQ(dialog->size(), sheet->size());
            emit sheet->closeRequested();
            EXPECT_TRUE(QTest::qWaitFor([&] { return footer->sheet() == nullptr; })) << "the sheet closes";
        }
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

} // namespace
} // namespace ostrel::test

namespace ostrel::test {

// An article opened without a section starts at its title, also when its text takes the focus
// (a click or Tab into it): the caret must not sit at the end and pull the view there.
TEST(HelpWorkspace, AnArticleOpensAtItsTopEvenWhenItsTextTakesTheFocus)
{
    for (const char *id : {"shortcuts", "add-task"}) {
        SCOPED_TRACE(id);
        QWidget window;
        window.resize(700, 300);
        auto *column = new QVBoxLayout(&window);
        HelpArticleView view(*HelpContent::article(QString::fromLatin1(id)), std::nullopt, {});
        column->addWidget(&view);
        window.show();
        window.activateWindow();
        QTest::qWait(20);
        HelpDocumentTextView *text = view.textView();
        QScrollBar *bar = view.column()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the article must be taller than its view";
        text->setFocus(Qt::TabFocusReason);
        QTest::qWait(20);
        EXPECT_EQ(text->textCursor().position(), 0);
        EXPECT_EQ(bar->value(), 0);
    }
}

TEST(HelpWorkspace, TheFooterOfANewArticleShowsContactBesideTheQuestionAtOnce)
{
    // Every article opened gets a new view, laid out first at a child's stand-in width; the first
    // picture after one pass of the event loop must already show the row at the pane's width.
    HelpWorkspaceModel model(HelpContent::articles());
    HelpWorkspace help(&model, {}, [](const QUrl &) {});
    help.resize(1000, 720);
    help.show();
    QTest::qWait(30);
    for (const QString &id : {QStringLiteral("task-reminders"), QStringLiteral("edit-calendar-event")}) {
        model.open(HelpNavigationState::Location::article(id));
        (void)help.grab();
        QTest::qWait(0);
        const auto footers = help.findChildren<HelpContactFooter *>();
        ASSERT_FALSE(footers.empty());
        for (HelpContactFooter *footer : footers) {
            if (!footer->isVisible())
                continue;
            EXPECT_GT(footer->width(), 500) << id.toStdString();
            EXPECT_FALSE(footer->stacked()) << id.toStdString();
            EXPECT_GT(footer->contactButton()->x(), footer->width() / 2) << "Contact us at the row's far end in " << id.toStdString();
        }
    }
}

TEST(HelpWorkspace, EveryHeadingIsAHeadingElementOverItsLineForAssistiveTechnology)
{
    const HelpArticle article = *HelpContent::article(QStringLiteral("edit-calendar-event"));
    HelpArticleView view(article, std::nullopt, {});
    view.resize(520, 260);
    view.show();
    QTest::qWait(10);
    HelpDocumentTextView *text = view.textView();
    const auto &markers = text->headingMarkers();
    ASSERT_EQ(markers.size(), text->headings().size());
    ASSERT_GE(markers.size(), 4u) << "the title and the sections";
    for (std::size_t i = 0; i < markers.size(); ++i) {
        SCOPED_TRACE(text->headings()[i].title.toStdString());
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(markers[i]);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::Heading);
        EXPECT_EQ(element->text(QAccessible::Name), text->headings()[i].title);
        // Over the heading's own line, so a screen reader's jump lands on it.
        QTextCursor cursor(text->document());
        cursor.setPosition(int(text->headings()[i].range.location));
        EXPECT_TRUE(markers[i]->geometry().contains(text->cursorRect(cursor).center()));
    }
    EXPECT_EQ(text->headings().front().title, article.title);

    // Scrolled, the elements move with the text; the pointer still reaches the text under them.
    QScrollBar *bar = view.column()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        QTextCursor cursor(text->document());
        cursor.setPosition(int(text->headings()[i].range.location));
        EXPECT_TRUE(markers[i]->geometry().contains(text->cursorRect(cursor).center())) << text->headings()[i].title.toStdString();
        EXPECT_TRUE(markers[i]->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // Another article replaces them.
    text->update(*HelpContent::article(QStringLiteral("task-reminders")), false, std::nullopt, 0);
    EXPECT_EQ(text->headingMarkers().size(), text->headings().size());
    EXPECT_EQ(text->headingMarkers().front()->title(), HelpContent::article(QStringLiteral("task-reminders"))->title);
}

} // namespace ostrel::test

namespace ostrel::test {

TEST(HelpWorkspace, ASecondVisitReturnsToWhereTheReaderWasUnlessASectionIsAsked)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("reader")); });
    const HelpArticle article = *HelpContent::article(QStringLiteral("edit-calendar-event"));
    const auto visit = [&](std::optional<QString> anchor) {
        auto view = std::make_unique<HelpArticleView>(article, anchor, [](const QString &) {});
        view->resize(520, 240);
        view->show();
        QTest::qWait(20);
        return view;
    };
    int scrolled = 0;
    {
        auto first = visit(std::nullopt);
        QScrollBar *bar = first->column()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 60);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);   // the reader scrolls
        QTest::qWait(20);
        scrolled = bar->value();
        ASSERT_GT(scrolled, 0);
    }
    {
        auto again = visit(std::nullopt);
        EXPECT_TRUE(QTest::qWaitFor([&] { return again->column()->verticalScrollBar()->value() == scrolled; }, 2000))
            << again->column()->verticalScrollBar()->value();
    }
    // A link to a section scrolls to the section, not to the remembered place.
    const QString section = article.sections.back().anchor;
    auto linked = visit(section);
    QTest::qWait(50);
    const int at = linked->column()->verticalScrollBar()->value();
    EXPECT_NE(at, scrolled);
    EXPECT_GT(at, 0);
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}

TEST(HelpWorkspace, TheTopicListKeepsItsPlaceAcrossRebuildsAndComesBackOnTheNextShowing)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("reader")); });
    HelpWorkspaceModel m(HelpContent::articles());
    const auto show = [&] {
        auto help = std::make_unique<HelpWorkspace>(&m, [](const HelpRoute &) {});
        help->resize(900, 200);
        help->show();
        QTest::qWait(30);
        return help;
    };
    int scrolled = 0;
    {
        auto help = show();
        QScrollBar *bar = help->topicList()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);   // the user scrolls
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QTest::qWait(30);
        scrolled = bar->value();
        ASSERT_GT(scrolled, 0);
        // Opening an article of the open topic renders the rows again; the list stays where it was.
        RowPillWidget *row = nullptr;
        QString opened;
        for (QWidget *stop : help->topicStops()) {
            auto *card = qobject_cast<RowPillWidget *>(stop);
            const QPoint at = stop->mapTo(help->topicList()->viewport(), QPoint(0, 0));
            if (card && at.y() >= 0 && at.y() + card->height() <= help->topicList()->viewport()->height() && !card->selected()) {
                row = card;
                opened = card->objectName().mid(QStringLiteral("ostrel.help.article.").size());
                break;
            }
        }
        ASSERT_NE(row, nullptr);
        // A screen reader speaks a row's description: it is no identifier.
        EXPECT_TRUE(row->accessibleDescription().isEmpty()) << qPrintable(row->accessibleDescription());
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QTest::qWait(30);
        ASSERT_EQ(currentArticle(m), opened);
        EXPECT_EQ(bar->value(), scrolled);
    }
    {
        // Leaving help ends the page; the next showing is a new one that comes back to the place.
        auto help = show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return help->topicList()->verticalScrollBar()->value() == scrolled; }, 2000))
            << help->topicList()->verticalScrollBar()->value() << " vs " << scrolled;
    }
    // Another account starts at the top.
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("someone else")); });
    {
        auto help = show();
        QTest::qWait(50);
        EXPECT_EQ(help->topicList()->verticalScrollBar()->value(), 0);
    }
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}

} // namespace ostrel::test

namespace ostrel::test {

// The article's text is read as a read-only text a screen reader can move through, named by the
// article's title, not as a label; its selection is the view's.
TEST(HelpWorkspace, TheArticleTextReadsAsReadOnlyTextNamedByItsTitle)
{
    const HelpArticle article = *HelpContent::article(QStringLiteral("edit-calendar-event"));
    HelpArticleView view(article, std::nullopt, {});
    view.resize(520, 400);
    view.show();
    QTest::qWait(10);
    HelpDocumentTextView *text = view.textView();
    QAccessibleInterface *document = QAccessible::queryAccessibleInterface(text);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->role(), QAccessible::EditableText);
    EXPECT_TRUE(document->state().readOnly);
    EXPECT_FALSE(document->state().editable);
    EXPECT_TRUE(document->state().multiLine);
    EXPECT_EQ(document->text(QAccessible::Name), article.title);

    QAccessibleTextInterface *reading = document->textInterface();
    ASSERT_NE(reading, nullptr);
    const QString plain = text->document()->toPlainText();
    EXPECT_EQ(reading->characterCount(), plain.size());
    EXPECT_EQ(reading->text(0, reading->characterCount()), plain);
    int start = -1;
    int end = -1;
    EXPECT_EQ(reading->textAtOffset(0, QAccessible::LineBoundary, &start, &end).trimmed(), article.title)
        << "the first line is the title";
    // Moving the reader's selection moves the view's, and back.
    reading->setSelection(0, 0, 4);
    EXPECT_EQ(text->textCursor().selectedText(), plain.left(4));
    EXPECT_EQ(reading->selectionCount(), 1);
    reading->removeSelection(0);
    EXPECT_FALSE(text->textCursor().hasSelection());
    // Each heading element still hangs in the tree under the text.
    ASSERT_FALSE(text->headingMarkers().empty());
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(text->headingMarkers().front());
    QAccessibleInterface *up = heading->parent();
    while (up && up->object() != text)
        up = up->parent();
    EXPECT_TRUE(up) << "the heading is not reached from the article's text";
}

} // namespace ostrel::test
