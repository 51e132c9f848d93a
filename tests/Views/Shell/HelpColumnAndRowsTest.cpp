// The help page's article column, which scrolls the outline menu, the text and the footer as one,
// and the sidebar's designed rows: topics as disclosure groups with icon rows, articles and search
// results as list-row cards.

#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Help/HelpPanel.h"
#include "Ostrel/Help/HelpResultRowDelegate.h"
#include "Ostrel/Help/HelpWorkspace.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/SidebarRows.h"
#include "OstrelKit/Help/HelpContent.h"
#include "OstrelKit/Help/HelpInventory.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QAccessible>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::test {
namespace {

using Location = HelpNavigationState::Location;

QString shownArticle(const HelpWorkspaceModel &m)
{
    const auto &l = m.navigation().current().location;
    return l.kind == Location::Kind::article ? l.id : QStringLiteral("<browse>");
}

// The scroll area inside `view` that holds every one of `widgets`.
QAbstractScrollArea *commonScroll(QWidget &view, const std::vector<QWidget *> &widgets)
{
    for (QAbstractScrollArea *area : view.findChildren<QAbstractScrollArea *>()) {
        if (std::all_of(widgets.begin(), widgets.end(), [&](QWidget *w) { return w && w != area && area->isAncestorOf(w); }))
            return area;
    }
    return nullptr;
}

bool shownIn(QWidget *widget, QAbstractScrollArea *area)
{
    const QRect in(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    return area->viewport()->rect().contains(in);
}

TEST(HelpArticleColumn, TheOutlineTheTextAndTheFooterScrollAsOne)
{
    HelpArticleView view(*HelpContent::article(QStringLiteral("shortcuts")), std::nullopt, {});
    view.resize(700, 320);
    view.show();
    QTest::qWait(20);
    HelpDocumentTextView *text = view.textView();
    ASSERT_NE(view.outlineMenu(), nullptr);
    QAbstractScrollArea *column = commonScroll(view, {view.outlineMenu(), text, view.footer()});
    ASSERT_NE(column, nullptr) << "the outline, the text and the footer do not scroll together";
    // The text has no scrolling of its own: all of it is laid out, and the column scrolls.
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(text->height(), int(text->document()->size().height()));
    QScrollBar *bar = column->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_TRUE(shownIn(view.outlineMenu(), column));
    EXPECT_FALSE(shownIn(view.footer()->contactButton(), column));
    // Order and paddings: the menu 24 below the top, 12 above the text; the footer under the text.
    const QWidget *content = text->parentWidget();
    EXPECT_EQ(view.outlineMenu()->mapTo(content, QPoint(0, 0)), QPoint(40, 24));
    EXPECT_EQ(text->mapTo(content, QPoint(0, 0)).y(), 24 + view.outlineMenu()->height() + 12);
    EXPECT_GE(view.footer()->mapTo(content, QPoint(0, 0)).y(), text->mapTo(content, QPoint(0, 0)).y() + text->height());

    // At the end the footer is in view and the menu has gone up with the text.
    bar->setValue(bar->maximum());
    QTest::qWait(10);
    EXPECT_TRUE(shownIn(view.footer()->contactButton(), column));
    EXPECT_FALSE(shownIn(view.outlineMenu(), column));
    EXPECT_EQ(content->height() - (view.footer()->mapTo(content, QPoint(0, 0)).y() + view.footer()->height()), 32);

    // The keys that scroll a text scroll the column while the text has the keyboard.
    bar->setValue(0);
    text->setFocus(Qt::TabFocusReason);
    QTest::keyClick(text, Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0);
    QTest::keyClick(text, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(text, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);

    // A section asked for comes to the top of the column.
    const HelpSection &last = view.article().sections[view.article().sections.size() / 2];
    view.chooseOutline(last.anchor);
    QTest::qWait(20);
    const int heading = text->mapTo(content, QPoint(0, 0)).y() +
                        int(text->document()->documentLayout()->blockBoundingRect(text->document()->findBlock(int(text->anchors().value(last.anchor).location))).top());
    EXPECT_EQ(bar->value(), std::min(heading, bar->maximum()));
    EXPECT_GT(bar->value(), 0);
}

TEST(HelpArticleColumn, TheColumnIsCentredAndAtMost750Wide)
{
    for (const int width : {1400, 600}) {
        SCOPED_TRACE(width);
        HelpArticleView view(*HelpContent::article(QStringLiteral("add-task")), std::nullopt, {});
        view.resize(width, 400);
        view.show();
        QTest::qWait(20);
        HelpDocumentTextView *text = view.textView();
        const QPoint at = text->mapTo(&view, QPoint(0, 0));
        // The view's width less the column's scroll bar, when it shows one.
        int room = view.width();
        for (QAbstractScrollArea *area : view.findChildren<QAbstractScrollArea *>())
            if (area != text && area->verticalScrollBar()->isVisible())
                room -= area->verticalScrollBar()->width();
        const int expected = std::min(750, room - 80);
        EXPECT_EQ(text->width(), expected);
        EXPECT_NEAR(at.x(), (room - expected) / 2, 1) << "the column is not centred";
        EXPECT_EQ(view.footer()->width(), expected);
    }
}

// In a workspace the article's column is where a second visit comes back to, and it is not a Tab
// stop of its own.
TEST(HelpArticleColumn, TheColumnTakesNoTabStop)
{
    HelpWorkspaceModel m(HelpContent::articles());
    HelpWorkspace help(&m, {}, [](const QUrl &) {});
    help.resize(1000, 500);
    help.show();
    QTest::qWait(20);
    ASSERT_NE(help.articleView(), nullptr);
    for (QAbstractScrollArea *area : help.articleView()->findChildren<QAbstractScrollArea *>())
        if (!qobject_cast<HelpDocumentTextView *>(area))
            EXPECT_EQ(area->focusPolicy(), Qt::NoFocus) << area->objectName().toStdString();
}

TEST(HelpSidebarRows, TopicsAreDisclosureGroupsLabelledByTheirIconRows)
{
    HelpWorkspaceModel m(HelpContent::articles());
    HelpWorkspace help(&m, {}, [](const QUrl &) {});
    help.resize(1000, 700);
    help.show();
    QTest::qWait(20);
    const auto groups = help.findChildren<AppDisclosureGroup *>();
    ASSERT_EQ(groups.size(), HelpContent::topics().size()) << "one disclosure group per topic";
    for (const HelpArticle &topic : HelpContent::topics()) {
        SCOPED_TRACE(topic.id.toStdString());
        auto *group = help.findChild<AppDisclosureGroup *>(QStringLiteral("ostrel.help.topic.") + topic.id);
        ASSERT_NE(group, nullptr);
        auto *label = qobject_cast<SidebarIconRow *>(group->header()->customLabel());
        ASSERT_NE(label, nullptr) << "the topic's header is not its icon row";
        EXPECT_EQ(label->spec().icon, HelpContent::symbol(topic.id));
        EXPECT_EQ(label->spec().title, topic.title);
        EXPECT_TRUE(label->spec().organizer);
        EXPECT_EQ(label->spec().selected, topic.id == QLatin1String("getting-started"));
        EXPECT_GE(label->height(), 28);
        EXPECT_EQ(group->header()->mapTo(group, QPoint(0, 0)).x(), 12);
        EXPECT_EQ(group->header()->width(), group->width() - 24);
        // One control, read as the topic with its state.
        QAccessibleInterface *header = QAccessible::queryAccessibleInterface(group->header());
        EXPECT_EQ(header->text(QAccessible::Name), topic.title);
        EXPECT_TRUE(header->state().expandable);
        EXPECT_EQ(bool(header->state().expanded), topic.id == QLatin1String("getting-started"));
        EXPECT_TRUE(group->header()->focusPolicy() & Qt::ClickFocus);
    }
    // One of them is the list's Tab stop.
    const auto stops = help.topicStops();
    EXPECT_EQ(std::count_if(stops.begin(), stops.end(), [](QWidget *w) { return w->focusPolicy() == Qt::StrongFocus; }), 1);

    // The shortcuts topic unfolds into its overview alone.
    AppDisclosureGroup *shortcuts = help.findChild<AppDisclosureGroup *>(QStringLiteral("ostrel.help.topic.shortcuts"));
    ASSERT_NE(shortcuts, nullptr);
    shortcuts->header()->setFocus();
    QTest::keyClick(shortcuts->header(), Qt::Key_Space);
    EXPECT_TRUE(help.expandedTopics().contains(QStringLiteral("shortcuts")));
    const auto cards = shortcuts->content()->findChildren<RowPillWidget *>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.front()->objectName(), QStringLiteral("ostrel.help.article.shortcuts"));
    EXPECT_EQ(cards.front()->findChild<QLabel *>()->text(), QStringLiteral("Overview"));
    EXPECT_TRUE(cards.front()->isVisible());
    // Collapsing hides them.
    QTest::keyClick(shortcuts->header(), Qt::Key_Left);
    EXPECT_FALSE(help.expandedTopics().contains(QStringLiteral("shortcuts")));
    EXPECT_FALSE(cards.front()->isVisible());
}

TEST(HelpSidebarRows, ArticleRowsAreCardsThatShowTheCurrentArticleAndOpenByKey)
{
    AppearanceRestore restore;
    AppearanceMonitor::shared().setOverride(Appearance::light());
    HelpWorkspaceModel m(HelpContent::articles());
    HelpWorkspace help(&m, {}, [](const QUrl &) {});
    help.resize(1000, 700);
    help.show();
    QTest::qWait(20);
    const QString topic = QStringLiteral("tasks");
    QStringList ids{topic};
    for (const QString &id : HelpInventory::articlesByTopic().value(topic))
        if (HelpContent::article(id))
            ids << id;
    ASSERT_GE(ids.size(), 3);
    m.open(Location::article(ids[1]));
    QTest::qWait(10);
    const QColor label = SystemColors::color(SystemColor::label, Appearance::light());
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        auto *card = help.findChild<RowPillWidget *>(QStringLiteral("ostrel.help.article.") + id);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isVisible());
        const bool current = id == ids[1];
        EXPECT_EQ(card->selected(), current);
        EXPECT_TRUE(card->actsAsButton());
        auto *title = card->findChild<QLabel *>();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->font().weight(), current ? QFont::DemiBold : QFont::Normal);
        EXPECT_NEAR(title->palette().color(QPalette::WindowText).alphaF(), current ? 1.0 : 0.85, 0.01);
        EXPECT_EQ(title->palette().color(QPalette::WindowText).rgb(), label.rgb());
        // 36 in from the card's content edge.
        EXPECT_EQ(title->mapTo(card, QPoint(0, 0)).x() + title->contentsMargins().left(), card->currentSpec().contentPadding.left() + 36);
        EXPECT_EQ(card->accessibleName(), id == topic ? QStringLiteral("Overview") : HelpContent::article(id)->title);
    }
    // The current article's topic reads as selected.
    auto *group = help.findChild<AppDisclosureGroup *>(QStringLiteral("ostrel.help.topic.") + topic);
    EXPECT_TRUE(qobject_cast<SidebarIconRow *>(group->header()->customLabel())->spec().selected);

    // Up and Down walk the rows; Return opens the one with the keyboard, which keeps it.
    auto *first = help.findChild<RowPillWidget *>(QStringLiteral("ostrel.help.article.") + ids[0]);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), QStringLiteral("ostrel.help.article.") + ids[2]);
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_EQ(shownArticle(m), ids[2]);
    EXPECT_EQ(QApplication::focusWidget(), focused);
    QTest::keyClick(focused, Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(shownArticle(m), ids[1]);
    // Up from the topic's overview reaches the topic's header.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), group->header());
}

// The topic list is one Tab stop, as a list is: Tab comes in on the current article's row (or the
// row the keyboard was last on) and the next Tab leaves the list.
TEST(HelpSidebarRows, TheTopicListIsOneTabStop)
{
    HelpWorkspaceModel m(HelpContent::articles());
    HelpWorkspace help(&m, {}, [](const QUrl &) {});
    help.resize(1000, 700);
    help.show();
    help.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    const QStringList tasks = HelpInventory::articlesByTopic().value(QStringLiteral("tasks")).empty()
                                  ? QStringList()
                                  : QStringList{HelpInventory::articlesByTopic().value(QStringLiteral("tasks")).front()};
    ASSERT_FALSE(tasks.isEmpty());
    m.open(Location::article(tasks.front()));
    QTest::qWait(10);
    auto *topics = help.findChild<QWidget *>(QStringLiteral("ostrel.help.topics"));
    ASSERT_NE(topics, nullptr);
    QLineEdit *input = help.searchField()->input();
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Tab);
    QWidget *in = QApplication::focusWidget();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->objectName(), QStringLiteral("ostrel.help.article.") + tasks.front());
    QTest::keyClick(in, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_FALSE(topics->isAncestorOf(QApplication::focusWidget())) << "Tab stayed in the topics, on "
                                                                    << QApplication::focusWidget()->objectName().toStdString();
    // Back in, it is on the row the arrows left it on.
    in->setFocus();
    QTest::keyClick(in, Qt::Key_Down);
    QWidget *moved = QApplication::focusWidget();
    ASSERT_NE(moved, in);
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), moved);
    // An article opened from elsewhere (a search) takes the stop to its own row.
    input->setFocus();
    m.open(Location::article(QStringLiteral("getting-started")));
    QTest::qWait(10);
    QTest::keyClick(input, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ostrel.help.article.getting-started"));
}

TEST(HelpSidebarRows, SearchResultsAreRowCardsWithTheirTextOnTwoCaptionLines)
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
        help.resize(1000, 800);
        help.show();
        QTest::qWait(20);
        QLineEdit *input = help.searchField()->input();
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("task"));
        QTest::qWait(20);
        QListWidget *results = help.resultsList();
        ASSERT_GT(results->count(), 2);
        const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
        const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
        const RowPill::Spec card = RowPill::listRowCard({});
        const double most = card.contentPadding.top() + card.contentPadding.bottom() + QFontMetricsF(body).lineSpacing() * 2 + 3 +
                            QFontMetricsF(caption).lineSpacing() * 2;
        for (int row = 0; row < results->count(); ++row) {
            SCOPED_TRACE(row);
            QListWidgetItem *item = results->item(row);
            // Read by the article's title, then the text it matched.
            EXPECT_EQ(item->text(), m.results()[std::size_t(row)].articleTitle);
            EXPECT_EQ(item->data(Qt::AccessibleDescriptionRole).toString(), m.results()[std::size_t(row)].snippet);
            // The snippet is cut at two caption lines, however long it is.
            EXPECT_LE(results->visualItemRect(item).height(), std::ceil(most)) << m.results()[std::size_t(row)].snippet.toStdString();
        }
        // Down moves the card's highlight: the highlighted row shows the selected fill of the row
        // card (the label colour at 12 % of its own alpha over the sidebar), the others none.
        QTest::keyClick(input, Qt::Key_Down);
        QTest::qWait(10);
        const QImage image = results->viewport()->grab().toImage();
        const auto inPill = [&](int row) {
            const QRect r = results->visualItemRect(results->item(row));
            return image.pixelColor(int(r.left() + card.pillPadding.left() + 4) * image.width() / results->viewport()->width(),
                                    int(r.top() + r.height() - card.pillPadding.bottom() - 4) * image.height() / results->viewport()->height());
        };
        const QColor plain = inPill(2);
        const QColor label = SystemColors::color(SystemColor::label, appearance);
        const double share = 0.12 * label.alphaF();
        const auto blend = [&](int under, int over) { return int(std::lround(under * (1 - share) + over * share)); };
        const QColor lit = inPill(1);
        EXPECT_NEAR(lit.red(), blend(plain.red(), label.red()), 2);
        EXPECT_NEAR(lit.green(), blend(plain.green(), label.green()), 2);
        EXPECT_NEAR(lit.blue(), blend(plain.blue(), label.blue()), 2);
        EXPECT_NE(lit, plain);
    }
    FrostedSettings::shared().setEnabled(frosted);

    // However long the matched text, it takes two caption lines, cut with an ellipsis.
    QListWidget list;
    list.setItemDelegate(new HelpResultRowDelegate(&list));
    list.resize(260, 400);
    auto *item = new QListWidgetItem(QStringLiteral("Add a task"), &list);
    QString longText;
    for (int i = 0; i < 30; ++i)
        longText += QStringLiteral("words that run on ");
    item->setData(HelpResultRowDelegate::snippetRole, longText);
    list.show();
    QTest::qWait(10);
    const RowPill::Spec card = RowPill::listRowCard({});
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
    EXPECT_EQ(list.visualItemRect(item).height(),
              int(std::ceil(card.contentPadding.top() + QFontMetricsF(body).lineSpacing() + 3 + 2 * QFontMetricsF(caption).lineSpacing() +
                            card.contentPadding.bottom())));
}

} // namespace
} // namespace ostrel::test
