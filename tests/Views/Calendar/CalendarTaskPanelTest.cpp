// The task panel widget: what it lists for a search and a list, what one row shows and how it
// answers the pointer, and a row dragged out of it that reaches the drop owner with the task's
// transfer, or is cancelled with Escape.

#include "CalendarFakes.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPreviewSurface.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/ScopeSummary.h"
#include "Ostrel/Shell/SidebarRows.h"

#include "Ostrel/Design/ActionButtons.h"
#include "tests/Views/PopupSurfaceCheck.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QTimer>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtGui/QAccessible>
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Shell/SearchFields.h"
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QGraphicsScene>
#include <QtGui/QPainter>

#include <cmath>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QLabel>
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace task_panel_test {

const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// The program's shown window of that name, as the chooser and the browser are windows of their own.
QWidget *shownWindow(const QString &name)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == name)
            return window;
    return nullptr;
}

// The window among the program's windows as a screen reader lists them, or none.
QAccessibleInterface *listedWindow(const QWidget *window)
{
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; app && i < app->childCount(); ++i)
        if (QAccessibleInterface *child = app->child(i); child && child->object() == window)
            return child;
    return nullptr;
}

struct Fixture {
    CalendarTaskDragContext drag;
    std::unique_ptr<CalendarTaskPanel> panel;
    Fixture()
    {
        CalendarTaskPanel::Environment env;
        env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
        env.now = [] { return at(cal, 2026, 6, 10, 12); };
        env.calendar = [] { return cal; };
        env.transfer = [](const QString &id) {
            return std::optional(CalendarTaskTransfer{id, QStringLiteral("http://127.0.0.1"), QStringLiteral("acct")});
        };
        panel = std::make_unique<CalendarTaskPanel>(env, &drag);
        TaskOut a = task(QStringLiteral("a"), std::nullopt);
        a.title = QStringLiteral("Write report");
        a.listID = 1;
        TaskOut b = task(QStringLiteral("b"), std::nullopt);
        b.title = QStringLiteral("Call bank");
        b.listID = 2;
        TaskOut done = task(QStringLiteral("c"), std::nullopt, true);
        TaskListOut work, home;
        work.id = 1;
        work.name = QStringLiteral("Work");
        home.id = 2;
        home.name = QStringLiteral("Home");
        panel->setContent({a, b, done}, {work, home}, {});
        panel->resize(300, 500);
        panel->show();
    }
};

TEST(CalendarTaskPanel, SearchAndListScope)
{
    Fixture f;
    EXPECT_EQ(f.panel->visibleTaskIDs(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The sidebars' summary: the count, searched in the scope; no filter, so no clear button.
    auto *summary = f.panel->findChild<SidebarScopeSummary *>(QStringLiteral("calendar.tasks.summary"));
    ASSERT_TRUE(summary && summary->resultLabel());
    EXPECT_EQ(summary->resultLabel()->text(), QStringLiteral("2 tasks"));
    EXPECT_EQ(summary->resultLabel()->toolTip(), QStringLiteral("Search in All lists"));
    EXPECT_FALSE(summary->clearButton());
    QTest::keyClicks(f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search")), QStringLiteral("REPORT"));
    EXPECT_EQ(f.panel->visibleTaskIDs(), QStringList{QStringLiteral("a")});
    f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search"))->clear();
    f.panel->setScope({CalendarTaskScope::List{2}});
    EXPECT_EQ(f.panel->visibleTaskIDs(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(f.panel->summaryText(), QStringLiteral("1 task"));
    // The scoped list goes away: every list again, and the host that keeps the scope hears of it.
    QSignalSpy scopeChanges(f.panel.get(), &CalendarTaskPanel::scopeChanged);
    f.panel->setContent({}, {}, {});
    EXPECT_TRUE(std::holds_alternative<CalendarTaskScope::All>(f.panel->scope().value));
    EXPECT_EQ(scopeChanges.count(), 1);
    EXPECT_TRUE(f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.empty"))->isVisible());
}

// The host's capture view stands between the summary and the list, also once the summary is made
// again for a new count.
TEST(CalendarTaskPanel, TheHostsCaptureSitsBetweenTheSummaryAndTheList)
{
    Fixture f;
    auto *capture = new QLabel(QStringLiteral("Add a task"));
    capture->setObjectName(QStringLiteral("host.capture"));
    f.panel->setCapture(capture);
    f.panel->resize(260, 600);
    f.panel->show();
    QCoreApplication::processEvents();
    const auto top = [&](const QString &name) {
        auto *w = f.panel->findChild<QWidget *>(name);
        EXPECT_TRUE(w && w->isVisible()) << name.toStdString();
        return w ? w->mapTo(f.panel.get(), QPoint(0, 0)).y() : -1;
    };
    EXPECT_EQ(capture->parentWidget(), f.panel.get());
    EXPECT_LT(top(QStringLiteral("calendar.tasks.search")), top(QStringLiteral("calendar.tasks.summary")));
    EXPECT_LT(top(QStringLiteral("calendar.tasks.summary")), top(QStringLiteral("host.capture")));
    EXPECT_LT(top(QStringLiteral("host.capture")), top(QStringLiteral("calendar.tasks.rows")));
    QTest::keyClicks(f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search")), QStringLiteral("REPORT"));
    QCoreApplication::processEvents();
    EXPECT_LT(top(QStringLiteral("calendar.tasks.summary")), top(QStringLiteral("host.capture")));
}

// The host's header row (made after the panel) and capture row take Tab in the order drawn: the
// header's buttons first, then the list's scope, the search, the capture row and the list.
TEST(CalendarTaskPanel, TabFollowsTheColumnAsDrawn)
{
    Fixture f;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Before"), &window);
    column->addWidget(before);
    f.panel->setParent(&window);
    column->addWidget(f.panel.get());
    auto *header = new QWidget;
    auto *buttons = new QHBoxLayout(header);
    auto *add = new QPushButton(QStringLiteral("Add task"), header);
    auto *close = new QPushButton(QStringLiteral("Close"), header);
    buttons->addWidget(add);
    buttons->addWidget(close);
    // The host's capture row as the Calendar page makes it: the box folded to its button.
    auto *captureRow = new QWidget;
    auto *inline_ = new TaskInlineCapture(nullptr, captureRow);
    (new QVBoxLayout(captureRow))->addWidget(inline_);
    inline_->setFoldsAway(captureRow);
    inline_->setPresented(false);
    QWidget *capture = inline_->restingButton();
    f.panel->setHeader(header);
    f.panel->setCapture(captureRow);
    window.resize(300, 700);
    window.show();
    QCoreApplication::processEvents();
    const std::vector<QWidget *> drawn = {before,
                                          add,
                                          close,
                                          f.panel->findChild<QWidget *>(QStringLiteral("calendar.tasks.lists")),
                                          f.panel->findChild<QWidget *>(QStringLiteral("calendar.tasks.search")),
                                          capture,
                                          f.panel->findChild<QWidget *>(QStringLiteral("calendar.tasks.rows"))};
    std::vector<QWidget *> stops{before};
    for (QWidget *w = before->nextInFocusChain(); w && w != before; w = w->nextInFocusChain())
        if (std::find(drawn.begin(), drawn.end(), w) != drawn.end())
            stops.push_back(w);
    ASSERT_EQ(stops.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(stops[i], drawn[i]) << "Tab stop " << i << " is " << stops[i]->objectName().toStdString() << " "
                                      << stops[i]->accessibleName().toStdString() << stops[i]->property("text").toString().toStdString();
    // The keys themselves: Tab from the capture row's button goes on to the list.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    capture->setFocus(Qt::TabFocusReason);
    QTest::keyClick(capture, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), drawn.back())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nothing");
    f.panel->setParent(nullptr);
}

// Another account signed in: the search, the list and the filters the last one chose are gone,
// and an open list browser closes.
TEST(CalendarTaskPanel, AnAccountChangeStartsOverOnEveryList)
{
    Fixture f;
    auto *search = f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search"));
    QTest::keyClicks(search, QStringLiteral("bank"));
    f.panel->setScope({CalendarTaskScope::List{2}});
    CalendarTaskFilters filters;
    filters.noUpcomingTime = true;
    filters.deadline = CalendarTaskFilters::Deadline::date;
    filters.date = at(cal, 2026, 7, 1, 12);
    f.panel->setFilters(filters);
    f.panel->openListBrowser();
    ASSERT_TRUE(f.panel->findChild<QWidget *>(QStringLiteral("calendar.tasks.listBrowser")));
    int scopeChanges = 0;
    QObject::connect(f.panel.get(), &CalendarTaskPanel::scopeChanged, [&] { ++scopeChanges; });

    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.authChanged"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(std::holds_alternative<CalendarTaskScope::All>(f.panel->scope().value));
    EXPECT_EQ(scopeChanges, 1);
    EXPECT_FALSE(f.panel->filters().noUpcomingTime);
    EXPECT_EQ(f.panel->filters().deadline, CalendarTaskFilters::Deadline::any);
    EXPECT_EQ(f.panel->filters().date, at(cal, 2026, 6, 10, 12)) << "the date starts from now again";
    EXPECT_EQ(f.panel->visibleTaskIDs(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    auto *browser = f.panel->findChild<QWidget *>(QStringLiteral("calendar.tasks.listBrowser"));
    EXPECT_TRUE(!browser || !browser->isVisible());
}

// The list browser is edged in light and dark: in dark its surface is close to the panel's
// under it, and without its edge it runs into the panel and the board.
TEST(CalendarTaskPanel, TheListBrowserIsEdgedInLightAndDark)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(Appearance::named(dark, false));
        Fixture f;
        f.panel->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.lists"))->click();
        auto *browser = f.panel->findChild<QWidget *>(QStringLiteral("calendar.tasks.listBrowser"));
        ASSERT_TRUE(browser);
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser->isVisible(); }, 2000));
        QTest::qWait(50);
        const QImage shown = browser->grab().toImage();
        const int y = shown.height() - 4;
        EXPECT_NE(shown.pixelColor(0, y), shown.pixelColor(8, y)) << "no edge at the left";
        EXPECT_NE(shown.pixelColor(shown.width() - 1, y), shown.pixelColor(shown.width() - 9, y)) << "no edge at the right";
        browser->close();
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The list button shows the scope and opens a searchable browser of "All lists" and each list, the
// current one checked; typing and Return choose a list, the browser closes and the button follows.
TEST(CalendarTaskPanel, TheListButtonBrowsesTheListsByTyping)
{
    Fixture f;
    auto *button = f.panel->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.lists"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Browse task lists"));
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("All lists"));
    EXPECT_EQ(f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.lists.title"))->text(), QStringLiteral("All lists"));

    button->click();
    auto *picker = f.panel->findChild<SidebarCollectionPicker *>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isVisible(); }, 2000));
    QStringList titles;
    for (const SidebarCollectionOption &o : picker->filtered())
        titles << o.id + QLatin1Char('=') + o.title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("all=All lists"), QStringLiteral("list:1=Work"), QStringLiteral("list:2=Home")}));
    EXPECT_TRUE(picker->rowFor(QStringLiteral("all"))->findChild<QLabel *>(QStringLiteral("ostrel.collectionPicker.check")));
    EXPECT_FALSE(picker->rowFor(QStringLiteral("list:2"))->findChild<QLabel *>(QStringLiteral("ostrel.collectionPicker.check")));

    QTest::keyClicks(picker->searchField()->field()->input(), QStringLiteral("hom"));
    QTest::keyClick(picker->searchField()->field()->input(), Qt::Key_Return);
    EXPECT_EQ(f.panel->visibleTaskIDs(), QStringList{QStringLiteral("b")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.panel->findChild<SidebarCollectionPicker *>(); }, 2000));
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Home"));
    EXPECT_EQ(f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.lists.title"))->text(), QStringLiteral("Home"));

    // Reopened on a list, that list is checked; choosing "All lists" widens the panel again.
    f.panel->openListBrowser();
    picker = f.panel->findChild<SidebarCollectionPicker *>();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->rowFor(QStringLiteral("list:2"))->findChild<QLabel *>(QStringLiteral("ostrel.collectionPicker.check")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isVisible(); }, 2000));
    QTest::mouseClick(picker->rowFor(QStringLiteral("all")), Qt::LeftButton);
    EXPECT_EQ(f.panel->visibleTaskIDs(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// The browser is a window a screen reader lists: a dialog named as its button, the keyboard in
// its search; Escape closes it and gives the keyboard back to the button, and a second press on
// the button closes it there.
TEST(CalendarTaskPanel, TheListBrowserIsADialogAScreenReaderLists)
{
    Fixture f;
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.panel.get()));
    auto *button = f.panel->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.lists"));
    ASSERT_TRUE(button);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    const QString name = QStringLiteral("calendar.tasks.listBrowser");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindow(name); }, 2000));
    QWidget *browser = shownWindow(name);
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    QAccessibleInterface *listed = listedWindow(browser);
    ASSERT_TRUE(listed) << "among the program's windows";
    EXPECT_EQ(listed->role(), QAccessible::Dialog);
    EXPECT_EQ(listed->text(QAccessible::Name), QStringLiteral("Browse task lists"));
    auto *picker = browser->findChild<SidebarCollectionPicker *>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == picker->searchField()->field()->input(); }, 2000))
        << "the keyboard is in the browser's search";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownWindow(name); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == button; }, 2000)) << "back on the button";

    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindow(name); }, 2000));
    button->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownWindow(name); }, 2000)) << "the second press closed it";
    EXPECT_FALSE(shownWindow(name));
}

// The deadline chooser's text is set at 13 points (its heading at 16), and Escape closes it with
// nothing changed.
TEST(CalendarTaskPanel, TheDeadlineChooserTakesItsTypeAndEscapeClosesIt)
{
    Fixture f;
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.panel.get()));
    const CalendarTaskFilters before = f.panel->filters();
    // "Choose date…" from the filter menu.
    QTimer::singleShot(0, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("Choose date\u2026"))
                    a->trigger();
            menu->close();
        }
    });
    QTest::mouseClick(f.panel->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.filters")), Qt::LeftButton);
    const QString name = QStringLiteral("calendar.tasks.filters.date");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindow(name); }, 2000));
    QWidget *chooser = shownWindow(name);
    auto *picker = chooser->findChild<QCalendarWidget *>();
    ASSERT_TRUE(picker);
    EXPECT_DOUBLE_EQ(chooser->font().pointSizeF(), Typography::font(13).pointSizeF());
    EXPECT_DOUBLE_EQ(picker->font().pointSizeF(), Typography::font(13).pointSizeF()) << "the month takes the chooser's type";
    QLabel *heading = nullptr;
    for (QLabel *label : chooser->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Deadline"))
            heading = label;
    ASSERT_TRUE(heading);
    EXPECT_DOUBLE_EQ(heading->font().pointSizeF(), Typography::font(16).pointSizeF());
    ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : chooser, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownWindow(name); }, 2000)) << "Escape left the chooser open";
    EXPECT_EQ(f.panel->filters().deadline, before.deadline);
}

// A screen reader reads each task row by its task's title (the row is painted by its widget).
TEST(CalendarTaskPanel, AScreenReaderReadsEachRowByItsTitle)
{
    Fixture f;
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_TRUE(rows);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text(QAccessible::Name), Strings::App::tasks()) << "the list itself is named too";
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface *child = list->child(i); child && child->role() == QAccessible::ListItem)
            names << child->text(QAccessible::Name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Write report"), QStringLiteral("Call bank")}));
}

// An empty panel says why, first rule first, and offers the one way out; the headline reads the
// trimmed search, the detail and the button the search as typed.
TEST(CalendarTaskPanel, EmptyStateSaysWhyAndOffersTheWayOut)
{
    using A = CalendarTaskPanel::EmptyState::Action;
    using D = CalendarTaskFilters::Deadline;
    const auto filters = [](D deadline, bool noUpcoming) {
        CalendarTaskFilters f;
        f.deadline = deadline;
        f.noUpcomingTime = noUpcoming;
        f.date = at(cal, 2026, 6, 12, 9);
        return f;
    };
    struct Row {
        const char *query;
        CalendarTaskFilters filters;
        std::optional<QString> list;
        const char *title;
        const char *detail;
        A action;
    };
    const Row rows[] = {
        {"", filters(D::any, false), std::nullopt, "No open tasks", "Add a task when you’re ready.", A::none},
        {"", filters(D::any, false), QStringLiteral("Home"), "No open tasks in Home", "Choose another list, or add a task.", A::showAllTasks},
        {"", filters(D::today, false), QStringLiteral("Home"), "No tasks due today", "Change or clear your filters to see other tasks.", A::clearFilters},
        {"", filters(D::week, false), std::nullopt, "No tasks due this week", "Change or clear your filters to see other tasks.", A::clearFilters},
        {"", filters(D::date, false), std::nullopt, "No tasks due Jun 12, 2026", "Change or clear your filters to see other tasks.", A::clearFilters},
        {"", filters(D::any, true), std::nullopt, "Every task has upcoming time", "Change or clear your filters to see other tasks.", A::clearFilters},
        {"zz", filters(D::today, true), QStringLiteral("Home"), "No matching tasks", "Try another search or clear it to see your tasks.", A::clearSearch},
        {"  ", filters(D::week, false), std::nullopt, "No tasks due this week", "Try another search or clear it to see your tasks.", A::clearSearch},
    };
    for (const Row &row : rows) {
        const CalendarTaskPanel::EmptyState state = CalendarTaskPanel::emptyState(QString::fromUtf8(row.query), row.filters, row.list, cal);
        EXPECT_EQ(state.title, QString::fromUtf8(row.title));
        EXPECT_EQ(state.detail, QString::fromUtf8(row.detail)) << row.title;
        EXPECT_EQ(state.action, row.action) << row.title;
    }

    // In the panel: a search that finds nothing in the list offers "Clear search".
    Fixture f;
    f.panel->setScope({CalendarTaskScope::List{2}});
    QTest::keyClicks(f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search")), QStringLiteral("report"));
    auto *title = f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.empty"));
    auto *action = f.panel->findChild<StyledButton *>(QStringLiteral("calendar.tasks.empty.action"));
    ASSERT_TRUE(title && action);
    EXPECT_EQ(title->text(), QStringLiteral("No matching tasks"));
    ASSERT_TRUE(action->isVisible());
    EXPECT_EQ(action->title(), QStringLiteral("Clear search"));
    // One stack under the summary, its parts 10 points apart, not spread over the list's height.
    QCoreApplication::processEvents();
    auto *detail = f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.empty.detail"));
    ASSERT_TRUE(detail);
    const QRect titleFrame(title->mapTo(f.panel.get(), QPoint(0, 0)), title->size());
    const QRect detailFrame(detail->mapTo(f.panel.get(), QPoint(0, 0)), detail->size());
    const QRect actionFrame(action->mapTo(f.panel.get(), QPoint(0, 0)), action->size());
    EXPECT_EQ(detailFrame.top() - titleFrame.bottom() - 1, 10);
    EXPECT_EQ(actionFrame.top() - detailFrame.bottom() - 1, 10);
    EXPECT_EQ(titleFrame.height(), title->heightForWidth(title->width()));
    EXPECT_LT(actionFrame.bottom(), f.panel->height() / 2) << "the stack stays at the top of the list's place";
    action->click();
    EXPECT_TRUE(f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search"))->text().isEmpty());
    EXPECT_EQ(f.panel->visibleTaskIDs(), QStringList{QStringLiteral("b")});
}

// The empty state's detail line is a secondary text: the contrast-aware foreground in every
// appearance, not the label colour the headline has.
TEST(CalendarTaskPanel, TheEmptyStatesDetailTakesTheContrastForeground)
{
    Fixture f;
    QTest::keyClicks(f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search")), QStringLiteral("zz"));
    auto *detail = f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.empty.detail"));
    ASSERT_TRUE(detail && detail->isVisible());
    bool parted = false;
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        const QColor expected = ContrastForeground::color(detail, false);
        EXPECT_EQ(detail->palette().color(QPalette::WindowText), expected);
        parted = parted || expected != SystemColors::color(SystemColor::label, appearance);
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(parted) << "the two colours must differ somewhere for this to tell them apart";
}

// A scope naming a list the panel does not have reads "All lists", and the browser marks "All
// lists" as the choice, not a list that is not there.
TEST(CalendarTaskPanel, AScopeOnAMissingListIsAllListsInTheBrowser)
{
    Fixture f;
    f.panel->setScope({CalendarTaskScope::List{99}});
    auto *button = f.panel->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.lists"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("All lists"));
    button->click();
    auto *picker = f.panel->findChild<SidebarCollectionPicker *>();
    ASSERT_TRUE(picker);
    const auto checked = [&picker](const char *id) {
        SidebarActionRow *row = picker->rowFor(QString::fromLatin1(id));
        return row && row->findChild<QLabel *>(QStringLiteral("ostrel.collectionPicker.check"));
    };
    EXPECT_TRUE(checked("all"));
    EXPECT_FALSE(checked("list:1") || checked("list:2"));
    // A list that is there is marked as before.
    picker->window()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.panel->findChild<SidebarCollectionPicker *>(); }, 2000));
    f.panel->setScope({CalendarTaskScope::List{2}});
    button->click();
    picker = f.panel->findChild<SidebarCollectionPicker *>();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(checked("list:2"));
    EXPECT_FALSE(checked("all"));
}

// A panel that starts on a list its first lists lack keeps that scope (reading "All lists")
// until the lists change; then, the list still missing, it goes to every list. A rename keeps it.
TEST(CalendarTaskPanel, AScopedListMissingAtTheStartIsKeptUntilTheListsChange)
{
    CalendarTaskPanel::Environment env;
    env.owner = [] { return std::optional<QString>(QStringLiteral("scope")); };
    env.now = [] { return at(cal, 2026, 6, 10, 12); };
    env.calendar = [] { return cal; };
    CalendarTaskDragContext drag;
    CalendarTaskPanel panel(env, &drag);
    QSignalSpy scopes(&panel, &CalendarTaskPanel::scopeChanged);
    panel.setScope({CalendarTaskScope::List{7}});
    const auto list = [](std::int64_t id, const char *name) {
        TaskListOut l;
        l.id = id;
        l.name = QString::fromLatin1(name);
        return l;
    };
    panel.setContent({}, {list(1, "Work")}, {});
    EXPECT_EQ(panel.scope(), CalendarTaskScope{CalendarTaskScope::List{7}}) << "the first lists are no change";
    EXPECT_EQ(panel.summaryText(), QStringLiteral("0 tasks"));
    EXPECT_EQ(panel.findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.lists"))->accessibleDescription(), QStringLiteral("All lists"));
    panel.setContent({}, {list(1, "Office")}, {});
    EXPECT_EQ(panel.scope(), CalendarTaskScope{CalendarTaskScope::All{}});
    panel.setScope({CalendarTaskScope::List{1}});
    scopes.clear();
    panel.setContent({}, {list(1, "Work"), list(2, "Home")}, {});
    EXPECT_EQ(panel.scope(), CalendarTaskScope{CalendarTaskScope::List{1}}) << "a list still there keeps the scope";
    EXPECT_EQ(scopes.count(), 0);
}

TEST(CalendarTaskPanel, SeriesHeaderRefreshesAndLoadingKeepsTheListBlank)
{
    Fixture f;
    f.panel->setFollowUps({}, QStringLiteral("Weekly sync"));
    f.panel->setScope({CalendarTaskScope::Series{QStringLiteral("s1")}});
    int refreshes = 0;
    f.panel->setFollowUpLoading(true, [&] { ++refreshes; });
    auto *header = f.panel->findChild<QWidget *>(QStringLiteral("calendar.tasks.followups"));
    auto *refresh = f.panel->findChild<DetailActionButton *>(QStringLiteral("calendar.tasks.followups.refresh"));
    auto *empty = f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.empty"));
    ASSERT_TRUE(header && refresh && empty);
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.followups.title"))->text(), QStringLiteral("Weekly sync"));
    // The series is named by its own header, with its symbol, between the list button and the
    // search field; the list button names no series.
    auto *symbol = f.panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.followups.icon"));
    ASSERT_TRUE(symbol);
    EXPECT_FALSE(symbol->pixmap().isNull());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(symbol)->state().invisible) << "the title says it";
    EXPECT_EQ(f.panel->findChild<QWidget *>(QStringLiteral("calendar.tasks.lists"))->toolTip(), QStringLiteral("All lists"));
    f.panel->resize(260, 600);
    f.panel->show();
    QCoreApplication::processEvents();
    auto *search = f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search"));
    auto *lists = f.panel->findChild<QWidget *>(QStringLiteral("calendar.tasks.lists"));
    const auto top = [&](QWidget *w) { return w->mapTo(f.panel.get(), QPoint(0, 0)).y(); };
    EXPECT_LT(top(lists), top(header));
    EXPECT_LT(top(header), top(search));
    // Still loading: no task is visible, yet that is not "no tasks".
    EXPECT_TRUE(f.panel->visibleTaskIDs().isEmpty());
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(refresh->isVisible());
    EXPECT_TRUE(refresh->busy());

    f.panel->setFollowUpLoading(false, [&] { ++refreshes; });
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(refresh->busy());
    refresh->click();
    EXPECT_EQ(refreshes, 1);

    // No refresh action: only the close control; it shows every task.
    f.panel->setFollowUpLoading(false, {});
    EXPECT_FALSE(refresh->isVisible());
    f.panel->findChild<DetailActionButton *>(QStringLiteral("calendar.tasks.followups.close"))->click();
    EXPECT_TRUE(std::holds_alternative<CalendarTaskScope::All>(f.panel->scope().value));
    EXPECT_FALSE(header->isVisible());
}

TEST(CalendarTaskPanel, DraggedRowReachesTheDropOwner)
{
    Fixture f;
    std::vector<CalendarTaskTransfer> dropped;
    std::vector<QPointF> droppedAt;
    f.drag.claimDrop(QUuid::createUuid(), [&](const CalendarTaskTransfer &t, QPointF at) {
        dropped.push_back(t);
        droppedAt.push_back(at);
    });
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    const QPoint start = rows->visualItemRect(rows->item(0)).center();
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 30)), rows->viewport()->mapToGlobal(QPointF(start + QPoint(40, 30))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(rows->viewport(), &move);
    ASSERT_TRUE(f.drag.transfer());
    EXPECT_EQ(f.drag.transfer()->taskID, QStringLiteral("a"));
    // Let go a little further on than the last move: the drop is where the button came up.
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, start + QPoint(50, 36));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].taskID, QStringLiteral("a"));
    EXPECT_EQ(droppedAt[0], rows->viewport()->mapToGlobal(QPointF(start + QPoint(50, 36))));
    EXPECT_FALSE(f.drag.transfer());

    // The panel leaving the screen mid-drag gives the drag up; its release drops nothing.
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QApplication::sendEvent(rows->viewport(), &move);
    ASSERT_TRUE(f.drag.transfer());
    f.panel->hide();
    EXPECT_FALSE(f.drag.transfer());
    f.panel->show();
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, start + QPoint(40, 30));
    EXPECT_EQ(dropped.size(), 1u);
    EXPECT_FALSE(f.drag.transfer());

    // Escape cancels: nothing dropped.
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QApplication::sendEvent(rows->viewport(), &move);
    QTest::keyClick(rows->viewport(), Qt::Key_Escape);
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, start + QPoint(40, 30));
    EXPECT_EQ(dropped.size(), 1u);
    EXPECT_FALSE(f.drag.transfer());
}

// A row made for the day review carries its task as the list's rows do: past the threshold a
// drag reaches the drop owner, Escape gives it up, and a press let go without a drag opens it.
TEST(CalendarTaskPanel, AReviewRowIsDraggedToTheDropOwner)
{
    Fixture f;
    std::vector<CalendarTaskTransfer> dropped;
    f.drag.claimDrop(QUuid::createUuid(), [&](const CalendarTaskTransfer &t, QPointF) { dropped.push_back(t); });
    QStringList opened;
    CalendarTaskPanel::RowActions actions;
    actions.onSelect = [&](const QString &id) { opened << id; };
    f.panel->setRowActions(actions);
    TaskOut a = task(QStringLiteral("a"), std::nullopt);
    a.title = QStringLiteral("Write report");
    std::unique_ptr<QWidget> row(f.panel->taskRow(a, nullptr));
    row->resize(280, row->sizeHint().height());
    row->show();
    const QPoint start(120, row->height() / 2);
    const auto moveTo = [&](QPoint to) {
        QMouseEvent move(QEvent::MouseMove, QPointF(to), row->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(row.get(), &move);
    };
    QTest::mousePress(row.get(), Qt::LeftButton, {}, start);
    moveTo(start + QPoint(40, 30));
    ASSERT_TRUE(f.drag.transfer());
    EXPECT_EQ(f.drag.transfer()->taskID, QStringLiteral("a"));
    QTest::mouseRelease(row.get(), Qt::LeftButton, {}, start + QPoint(50, 36));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].taskID, QStringLiteral("a"));
    EXPECT_FALSE(f.drag.transfer());

    QTest::mousePress(row.get(), Qt::LeftButton, {}, start);
    moveTo(start + QPoint(40, 30));
    QTest::keyClick(row.get(), Qt::Key_Escape);
    QTest::mouseRelease(row.get(), Qt::LeftButton, {}, start + QPoint(40, 30));
    EXPECT_EQ(dropped.size(), 1u);
    EXPECT_FALSE(f.drag.transfer());
    QTest::qWait(0);
    EXPECT_TRUE(opened.isEmpty()) << "a drag opens nothing";

    QTest::mouseClick(row.get(), Qt::LeftButton, {}, start);
    QTest::qWait(0);
    EXPECT_EQ(opened, QStringList{QStringLiteral("a")});
}

TEST(CalendarTaskPanel, RowContentFollowsTheTask)
{
    const Date now = at(cal, 2026, 6, 10, 12);
    struct Case {
        const char *name;
        std::optional<Date> due;
        bool done;
        std::optional<Date> deferUntil;
        std::optional<QString> recurrence;
        std::optional<QString> listName;
        std::optional<QString> planned;
        QStringList meta;
        std::optional<int> dueEntry;
        bool overdue;
    };
    const std::vector<Case> cases = {
        {"bare task: only the schedule entry", {}, false, {}, {}, {}, {}, {QStringLiteral("Unscheduled")}, {}, false},
        {"list and planned time", {}, false, {}, {}, QStringLiteral("Work"), QStringLiteral("Tomorrow, 9:00 AM"),
         {QStringLiteral("Work"), QStringLiteral("Scheduled Tomorrow, 9:00 AM")}, {}, false},
        {"overdue, date only", at(cal, 2026, 6, 9, 23, 59), false, {}, {}, {}, {},
         {QStringLiteral("Unscheduled"), QStringLiteral("Due Yesterday")}, 1, true},
        {"past due but done is not overdue", at(cal, 2026, 6, 9, 23, 59), true, {}, {}, {}, {},
         {QStringLiteral("Unscheduled"), QStringLiteral("Due Yesterday")}, 1, false},
        {"due later today with its time", at(cal, 2026, 6, 10, 15), false, {}, {}, {}, {},
         {QStringLiteral("Unscheduled"), QStringLiteral("Due Today, 3:00 PM")}, 1, false},
        {"put off to a later day", {}, false, at(cal, 2026, 6, 12), {}, {}, {},
         {QStringLiteral("Unscheduled"), QStringLiteral("Starts Jun 12")}, {}, false},
        {"put off to later today: no starts entry", {}, false, at(cal, 2026, 6, 10, 18), {}, {}, {},
         {QStringLiteral("Unscheduled")}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskOut t = task(QStringLiteral("t"), c.due, c.done);
        t.title = QStringLiteral("Plan trip");
        t.deferUntil = c.deferUntil;
        t.recurrence = c.recurrence;
        const CalendarTaskRowContent content = calendarTaskRowContent(t, c.listName, c.planned, now, cal);
        EXPECT_EQ(content.title, QStringLiteral("Plan trip"));
        // The locale may put a narrow no-break space before "PM".
        QStringList meta = content.meta;
        for (QString &entry : meta)
            entry.replace(QChar(0x202F), QLatin1Char(' '));
        EXPECT_EQ(meta, c.meta);
        EXPECT_EQ(content.dueEntry, c.dueEntry);
        EXPECT_EQ(content.overdue, c.overdue);
    }
}

TEST(CalendarTaskPanel, RowsShowTitleMetadataAndHover)
{
    Fixture f;
    TaskOut a = task(QStringLiteral("a"), at(cal, 2026, 6, 9, 23, 59));
    a.title = QStringLiteral("Write report");
    a.listID = 1;
    TaskOut b = task(QStringLiteral("b"), std::nullopt);
    b.title = QStringLiteral("Call bank");
    b.listID = 2;
    TaskListOut work, home;
    work.id = 1;
    work.name = QStringLiteral("Work");
    home.id = 2;
    home.name = QStringLiteral("Home");
    f.panel->setContent({a, b}, {work, home},
                        {session(QStringLiteral("s"), QStringLiteral("b"), at(cal, 2026, 6, 11, 9), at(cal, 2026, 6, 11, 10))});
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    // Through the list: rows of an earlier rendering may not be deleted yet.
    auto rowOf = [rows](const QString &id) -> RowPillWidget * {
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->data(Qt::UserRole).toString() == id)
                return qobject_cast<RowPillWidget *>(rows->itemWidget(rows->item(i)));
        return nullptr;
    };
    auto textOf = [&](const QString &id, const char *part) {
        const auto *label = rowOf(id)->findChild<QLabel *>(QLatin1String("calendar.tasks.row.") + QLatin1String(part));
        return label ? label->text() : QString();
    };
    ASSERT_TRUE(rowOf(QStringLiteral("a")));
    ASSERT_TRUE(rowOf(QStringLiteral("b")));
    EXPECT_EQ(textOf(QStringLiteral("a"), "title"), QStringLiteral("Write report"));
    const QString metaA = textOf(QStringLiteral("a"), "meta");
    EXPECT_TRUE(metaA.contains(QStringLiteral("Work"))) << metaA.toStdString();
    EXPECT_TRUE(metaA.contains(QStringLiteral("Unscheduled"))) << metaA.toStdString();
    EXPECT_TRUE(metaA.contains(QStringLiteral("Due Yesterday"))) << metaA.toStdString();
    const QString metaB = textOf(QStringLiteral("b"), "meta");
    EXPECT_TRUE(metaB.contains(QStringLiteral("Home"))) << metaB.toStdString();
    EXPECT_TRUE(metaB.contains(QStringLiteral("Scheduled "))) << metaB.toStdString();
    EXPECT_FALSE(metaB.contains(QStringLiteral("Unscheduled"))) << metaB.toStdString();

    // Scoped to its own list, a row does not name the list.
    f.panel->setScope({CalendarTaskScope::List{2}});
    EXPECT_FALSE(textOf(QStringLiteral("b"), "meta").contains(QStringLiteral("Home")));
    f.panel->setScope({CalendarTaskScope::All{}});

    // The pointer over a row lights its pill; leaving the list puts it out.
    EXPECT_TRUE(rowOf(QStringLiteral("a"))->currentSpec().clearFill);
    QTest::mouseMove(rows->viewport(), rows->visualItemRect(rows->item(1)).center());
    EXPECT_FALSE(rowOf(QStringLiteral("b"))->currentSpec().clearFill);
    EXPECT_TRUE(rowOf(QStringLiteral("a"))->currentSpec().clearFill);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rows->viewport(), &leave);
    EXPECT_TRUE(rowOf(QStringLiteral("b"))->currentSpec().clearFill);
}

// A hidden panel (its drawer closed) still answers for what it lists; the rows it shows once
// opened are those of its latest content, each with its own task's session, and their heights
// follow the width.
TEST(CalendarTaskPanel, HiddenPanelListsAndFillsItsRowsWhenShown)
{
    Fixture f;
    f.panel->hide();
    TaskOut longTitle = task(QStringLiteral("long"), std::nullopt);
    longTitle.title = QStringLiteral("Prepare the quarterly budget review with every department head before the offsite");
    TaskOut planned = task(QStringLiteral("planned"), std::nullopt);
    planned.title = QStringLiteral("Short");
    TaskOut other = task(QStringLiteral("other"), std::nullopt);
    other.title = QStringLiteral("Short");
    const Date start = at(cal, 2026, 6, 11, 9);
    f.panel->setContent({longTitle, planned, other}, {},
                        {session(QStringLiteral("s1"), QStringLiteral("planned"), start, start.addingSeconds(1800))});
    EXPECT_EQ(f.panel->visibleTaskIDs(), (QStringList{QStringLiteral("long"), QStringLiteral("planned"), QStringLiteral("other")}));
    EXPECT_EQ(f.panel->summaryText(), QStringLiteral("3 tasks"));

    f.panel->show();
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_EQ(rows->count(), 3);
    const auto meta = [&](int i) {
        return rows->itemWidget(rows->item(i))->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.meta"))->text();
    };
    EXPECT_EQ(rows->item(1)->data(Qt::UserRole).toString(), QStringLiteral("planned"));
    EXPECT_TRUE(meta(1).contains(QStringLiteral("Scheduled Jun 11, 9:00"))) << meta(1).toStdString();
    EXPECT_FALSE(meta(2).contains(QStringLiteral("Scheduled "))) << meta(2).toStdString();
    // Same texts, same height; a title that wraps to two lines is taller.
    EXPECT_EQ(rows->item(1)->sizeHint().height(), rows->item(2)->sizeHint().height());
    const int wide = rows->item(0)->sizeHint().height();
    EXPECT_GT(wide, rows->item(1)->sizeHint().height());
    f.panel->resize(1200, 500);
    QApplication::processEvents();
    EXPECT_LT(rows->item(0)->sizeHint().height(), wide);
    EXPECT_EQ(rows->item(0)->sizeHint().height(), rows->item(1)->sizeHint().height());
}

// A due date still ahead takes the muted colour of the rest of the line, its transparency kept;
// only an overdue one turns red.
TEST(CalendarTaskPanel, TheDueEntryIsMutedUnlessOverdue)
{
    Fixture f;
    TaskOut later = task(QStringLiteral("later"), at(cal, 2026, 6, 20, 10));
    later.title = QStringLiteral("Later");
    TaskOut late = task(QStringLiteral("late"), at(cal, 2026, 6, 1, 10));
    late.title = QStringLiteral("Late");
    f.panel->setContent({later, late}, {}, {});
    QApplication::processEvents();
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_TRUE(rows);
    const auto dueColor = [&](const QString &id) -> std::optional<std::pair<QColor, QColor>> {
        for (int i = 0; i < rows->count(); ++i) {
            if (rows->item(i)->data(Qt::UserRole).toString() != id)
                continue;
            auto *meta = rows->itemWidget(rows->item(i))->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.meta"));
            if (!meta)
                return std::nullopt;
            QTextDocument doc;
            doc.setHtml(meta->text());
            for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it)
                    if (it.fragment().text().startsWith(QStringLiteral("Due")))
                        return std::pair(it.fragment().charFormat().foreground().color(), meta->palette().color(QPalette::WindowText));
        }
        return std::nullopt;
    };
    const auto ahead = dueColor(QStringLiteral("later"));
    ASSERT_TRUE(ahead);
    EXPECT_LT(ahead->second.alpha(), 255);
    EXPECT_EQ(ahead->first.rgba(), ahead->second.rgba()) << ahead->first.name(QColor::HexArgb).toStdString();
    const auto overdue = dueColor(QStringLiteral("late"));
    ASSERT_TRUE(overdue);
    EXPECT_NE(overdue->first.rgb(), overdue->second.rgb());
    EXPECT_GT(overdue->first.red(), overdue->first.green());
}

// A metadata entry wider than the row's text column (a long list name in a narrow drawer) ends in
// an ellipsis inside the row instead of running past its edge.
TEST(CalendarTaskPanel, AnEntryWiderThanTheRowEndsInAnEllipsis)
{
    Fixture f;
    TaskOut t = task(QStringLiteral("t"), std::nullopt);
    t.title = QStringLiteral("Plan");
    t.listID = 7;
    TaskListOut list;
    list.id = 7;
    list.name = QStringLiteral("Quarterly planning for every department of the northern region offices");
    f.panel->setContent({t}, {list}, {});
    f.panel->resize(300, 500);
    QApplication::processEvents();
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_EQ(rows->count(), 1);
    const auto metaLabel = [&] { return rows->itemWidget(rows->item(0))->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.meta")); };
    QLabel *meta = metaLabel();
    ASSERT_TRUE(meta);
    QTextDocument doc;
    doc.setDefaultFont(meta->font());
    doc.setDocumentMargin(0);
    doc.setHtml(meta->text());
    doc.setTextWidth(meta->width());
    EXPECT_TRUE(doc.toPlainText().contains(QChar(0x2026))) << doc.toPlainText().toStdString();
    EXPECT_LE(doc.idealWidth(), meta->width() + 1) << doc.toPlainText().toStdString();
    // Wide enough, the name is whole again.
    f.panel->resize(1400, 500);
    QApplication::processEvents();
    ASSERT_TRUE(metaLabel());
    EXPECT_TRUE(metaLabel()->text().contains(list.name.toHtmlEscaped())) << metaLabel()->text().toStdString();
}

// At the Calendar page's 260 points the due entry is wider than the text column: it stands whole
// on a line of its own and runs on under the schedule button, inside the row, never cut.
TEST(CalendarTaskPanel, ADueEntryWiderThanTheColumnStaysWholeAtThePanelsNarrowest)
{
    Fixture f;
    TaskOut t = task(QStringLiteral("t"), at(cal, 2026, 3, 10, 11));
    t.title = QStringLiteral("Task 5");
    t.listID = 3;
    TaskListOut list;
    list.id = 3;
    list.name = QStringLiteral("List 3");
    // Enough rows below it that the list shows its scroll bar, as the page's list does.
    std::vector<TaskOut> tasks{t};
    for (int i = 0; i < 30; ++i) {
        TaskOut more = task(QStringLiteral("more%1").arg(i), std::nullopt);
        more.title = QStringLiteral("Task %1").arg(i + 6);
        tasks.push_back(more);
    }
    f.panel->setContent(tasks, {list}, {});
    f.panel->setFixedWidth(260);
    QApplication::processEvents();
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_EQ(rows->count(), 31);
    ASSERT_TRUE(rows->verticalScrollBar()->isVisible());
    QWidget *row = rows->itemWidget(rows->item(0));
    ASSERT_TRUE(row);
    auto *meta = row->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.meta"));
    auto *title = row->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.title"));
    auto *schedule = row->findChild<DetailActionButton *>(QStringLiteral("calendar.task.schedule"));
    ASSERT_TRUE(meta && title && schedule);
    QTextDocument doc;
    doc.setDefaultFont(meta->font());
    doc.setDocumentMargin(0);
    doc.setHtml(meta->text());
    // Line breaks and the locale's narrow spaces read as plain ones.
    QString plain = doc.toPlainText();
    plain.replace(QChar(0x2028), QLatin1Char('\n')).replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    const QStringList lines = plain.split(QLatin1Char('\n'));
    const QString due = QStringLiteral("Due Mar 10, 11:00 AM");
    ASSERT_GT(QFontMetrics(meta->font()).horizontalAdvance(due), title->width()) << "the entry is wider than the column";
    EXPECT_FALSE(doc.toPlainText().contains(QChar(0x2026))) << doc.toPlainText().toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), due) << plain.toStdString();
    // Inside the row, and below the schedule button where it passes the column.
    EXPECT_LE(meta->geometry().right(), row->width());
    EXPECT_LE(int(std::ceil(doc.idealWidth())), meta->width());
    EXPECT_GE(meta->geometry().bottom() - QFontMetrics(meta->font()).lineSpacing(), schedule->geometry().bottom() - 1);
    EXPECT_LE(meta->geometry().bottom(), row->height());
}

// Rows whose metadata runs to a second line (list, schedule, repeat and due) at every width the
// drawer takes: each row is tall enough for every line its metadata label lays out, and no entry
// is left out of the label.
TEST(CalendarTaskPanel, EveryMetadataLineFitsItsRowAtEveryWidth)
{
    Fixture f;
    std::vector<TaskOut> tasks;
    const QString titles[] = {QStringLiteral("Task 20"), QStringLiteral("Task 50"),
                              QStringLiteral("A task title long enough to wrap across the column, number 80"), QStringLiteral("Call Ann")};
    for (int i = 0; i < 4; ++i) {
        TaskOut t = task(QStringLiteral("t%1").arg(i), at(cal, 2026, 6, 8 + 3 * i, 9));
        t.title = titles[i];
        t.listID = 3 + i % 2;
        t.recurrence = QStringLiteral("FREQ=WEEKLY");
        tasks.push_back(t);
    }
    TaskListOut three, four;
    three.id = 3;
    three.name = QStringLiteral("List 3");
    four.id = 4;
    four.name = QStringLiteral("Errands");
    f.panel->setContent(tasks, {three, four}, {});
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_TRUE(rows);
    int wrapped = 0;
    for (int width = 240; width <= 520; ++width) {
        f.panel->resize(width, 700);
        QApplication::processEvents();
        for (int i = 0; i < rows->count(); ++i) {
            QWidget *row = rows->itemWidget(rows->item(i));
            ASSERT_TRUE(row) << width;
            auto *meta = row->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.meta"));
            ASSERT_TRUE(meta);
            QTextDocument doc;
            doc.setDefaultFont(meta->font());
            doc.setDocumentMargin(0);
            doc.setHtml(meta->text());
            const QString plain = doc.toPlainText();
            for (const QString &entry : {QStringLiteral("Unscheduled"), QStringLiteral("weekly"), QStringLiteral("Due ")})
                EXPECT_TRUE(plain.contains(entry)) << width << " " << plain.toStdString();
            const int needed = meta->wordWrap() ? meta->heightForWidth(meta->width()) : meta->sizeHint().height();
            EXPECT_LE(needed, meta->height()) << "width " << width << " row " << i << " label " << meta->width() << " of row "
                                              << row->width() << ": " << plain.toStdString();
            EXPECT_LE(meta->geometry().bottom(), row->height()) << width << " row " << i;
            wrapped += needed > QFontMetrics(meta->font()).lineSpacing() * 3 / 2 ? 1 : 0;
        }
    }
    EXPECT_GT(wrapped, 0) << "some widths wrap the metadata";
}

TEST(CalendarTaskPanel, RowsAreMadeAsTheyScrollIntoView)
{
    Fixture f;
    std::vector<TaskOut> tasks;
    for (int i = 0; i < 300; ++i) {
        TaskOut t = task(QStringLiteral("t%1").arg(i), std::nullopt);
        t.title = QStringLiteral("Task %1").arg(i);
        tasks.push_back(t);
    }
    f.panel->setContent(tasks, {}, {});
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_EQ(rows->count(), 300);
    EXPECT_TRUE(rows->itemWidget(rows->item(0)));
    EXPECT_FALSE(rows->itemWidget(rows->item(299)));
    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    ASSERT_TRUE(rows->itemWidget(rows->item(299)));
    // Each row is as tall as the widget that fills it, so nothing is cut or overlaps.
    EXPECT_EQ(rows->visualItemRect(rows->item(299)).height(), rows->itemWidget(rows->item(299))->height());
    EXPECT_GE(rows->itemWidget(rows->item(299))->height(), rows->itemWidget(rows->item(299))->sizeHint().height());
}

// Each scope, search and filters combination keeps its own place in the list for the session.
TEST(CalendarTaskPanel, EachScopeKeepsItsOwnPlaceInTheList)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("scope")); });
    Fixture f;
    std::vector<TaskOut> tasks;
    for (int i = 0; i < 300; ++i) {
        TaskOut t = task(QStringLiteral("t%1").arg(i), std::nullopt);
        t.title = QStringLiteral("Task %1").arg(i);
        t.listID = i < 150 ? 1 : 2;
        tasks.push_back(t);
    }
    TaskListOut work, home;
    work.id = 1;
    work.name = QStringLiteral("Work");
    home.id = 2;
    home.name = QStringLiteral("Home");
    f.panel->setContent(tasks, {work, home}, {});
    const QString all = f.panel->taskListScrollKey();
    EXPECT_TRUE(all.startsWith(QStringLiteral("calendar:task-list:all::"))) << all.toStdString();
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    QScrollBar *bar = rows->verticalScrollBar();
    // The user scrolls; a key pressed in the list is where the place is taken.
    QTest::qWait(0);
    bar->setValue(bar->maximum() / 2);
    const int kept = bar->value();
    ASSERT_GT(kept, 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, {});
    QApplication::sendEvent(rows, &press);

    f.panel->setScope({CalendarTaskScope::List{2}});
    EXPECT_NE(f.panel->taskListScrollKey(), all);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 2000)) << "another scope starts at the top: " << bar->value();
    f.panel->setScope({CalendarTaskScope::All{}});
    EXPECT_EQ(f.panel->taskListScrollKey(), all);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == kept; }, 2000)) << "every list comes back where it was: " << bar->value();
    CalendarTaskFilters filters = f.panel->filters();
    filters.noUpcomingTime = true;
    f.panel->setFilters(filters);
    EXPECT_NE(f.panel->taskListScrollKey(), all) << "the filters are part of the key";
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}

} // namespace task_panel_test

namespace task_panel_test {

RowPillWidget *panelRow(CalendarTaskPanel &panel, const QString &id)
{
    auto *rows = panel.findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(Qt::UserRole).toString() == id)
            return qobject_cast<RowPillWidget *>(rows->itemWidget(rows->item(i)));
    return nullptr;
}

// Each control of a row reaches the host with its own task: the checkbox completes, the schedule
// button plans, the title (or free space) opens. Without scheduling the button is off and a press
// that moves stays a click.
TEST(CalendarTaskPanel, RowControlsCallTheHostsActionsForTheirTask)
{
    Fixture f;
    QStringList calls;
    CalendarTaskPanel::RowActions actions;
    actions.onSelect = [&](const QString &id) { calls << QStringLiteral("select ") + id; };
    actions.onSchedule = [&](const QString &id) { calls << QStringLiteral("schedule ") + id; };
    actions.onToggle = [&](const QString &id) { calls << QStringLiteral("toggle ") + id; };
    f.panel->setRowActions(actions);
    RowPillWidget *a = panelRow(*f.panel, QStringLiteral("a"));
    RowPillWidget *b = panelRow(*f.panel, QStringLiteral("b"));
    ASSERT_TRUE(a && b);
    auto *checkbox = b->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.row.complete"));
    auto *schedule = a->findChild<DetailActionButton *>(QStringLiteral("calendar.task.schedule"));
    auto *title = a->findChild<QLabel *>(QStringLiteral("calendar.tasks.row.title"));
    ASSERT_TRUE(checkbox && schedule && title);
    EXPECT_EQ(checkbox->accessibleName(), QStringLiteral("Complete Call bank"));
    EXPECT_EQ(schedule->toolTip(), QStringLiteral("Schedule task"));

    QTest::mouseClick(checkbox, Qt::LeftButton);
    QTest::mouseClick(schedule, Qt::LeftButton);
    QTest::mouseClick(title, Qt::LeftButton);
    // Free space of the other row, right of its title.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() - 4));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("toggle b"), QStringLiteral("schedule a"), QStringLiteral("select a"),
                                  QStringLiteral("select b")}));
    EXPECT_FALSE(f.drag.transfer()) << "a click is no drag";

    // A press on a row that is released over another row opens neither.
    calls.clear();
    QTest::mousePress(title, Qt::LeftButton);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() - 4));
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char(',')).toStdString();

    f.panel->setSchedulingEnabled(false);
    EXPECT_FALSE(schedule->isEnabled());
    QTest::mouseClick(schedule, Qt::LeftButton);
    EXPECT_FALSE(calls.contains(QStringLiteral("schedule a")));
    calls.clear();
    const QPoint start = title->mapTo(a, title->rect().center());
    QTest::mousePress(a, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 20)), a->mapToGlobal(QPointF(start + QPoint(30, 20))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(a, &move);
    EXPECT_FALSE(f.drag.transfer()) << "no drag without scheduling";
    QTest::mouseRelease(a, Qt::LeftButton, {}, start);
    EXPECT_EQ(calls, QStringList{QStringLiteral("select a")});
}

// The keyboard opens a row's task with Return, and the list given the keyboard again (its rows
// made anew meanwhile, as they are while the detail shows) is on the row last opened, by the
// keyboard or by a click, not on its first row.
TEST(CalendarTaskPanel, TheListComesBackToTheRowLastOpened)
{
    Fixture f;
    QStringList calls;
    CalendarTaskPanel::RowActions actions;
    actions.onSelect = [&](const QString &id) { calls << id; };
    f.panel->setRowActions(actions);
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    auto *search = f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search"));
    ASSERT_TRUE(rows && search);
    f.panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.panel.get()));
    const auto currentID = [&] { return rows->currentItem() ? rows->currentItem()->data(Qt::UserRole).toString() : QString(); };
    const auto leaveAndComeBack = [&] {
        search->setFocus(Qt::OtherFocusReason);
        // The rows are made anew while the keyboard is away.
        QTest::keyClicks(search, QStringLiteral("x"));
        QTest::keyClick(search, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        rows->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    };

    rows->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(currentID(), QStringLiteral("a"));
    QTest::keyClick(rows, Qt::Key_Down);
    ASSERT_EQ(currentID(), QStringLiteral("b"));
    QTest::keyClick(rows, Qt::Key_Return);
    EXPECT_EQ(calls, QStringList{QStringLiteral("b")});
    leaveAndComeBack();
    EXPECT_EQ(currentID(), QStringLiteral("b"));

    // A click on the first row opens it: the keyboard comes back there.
    RowPillWidget *a = panelRow(*f.panel, QStringLiteral("a"));
    ASSERT_TRUE(a);
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(a->width() / 2, a->height() - 4));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    QTest::keyClick(rows, Qt::Key_Down);
    leaveAndComeBack();
    EXPECT_EQ(currentID(), QStringLiteral("a"));
}

// A row's context menu holds only "Delete", for that row's task; a right press starts no click.
// Escape after a press on a row is the row's own while the list keeps the focus; a press in
// progress takes Escape as the drag's cancel, and after focus moves away the row has none.
TEST(CalendarTaskPanel, RowMenuDeletesItsTaskAndEscapeFollowsThePressedRow)
{
    Fixture f;
    QApplication::setActiveWindow(f.panel.get());
    QStringList calls;
    CalendarTaskPanel::RowActions actions;
    actions.onSelect = [&](const QString &id) { calls << QStringLiteral("select ") + id; };
    actions.onDelete = [&](const QString &id) { calls << QStringLiteral("delete ") + id; };
    actions.onTitleEscape = [&] { calls << QStringLiteral("escape"); };
    f.panel->setRowActions(actions);
    RowPillWidget *b = panelRow(*f.panel, QStringLiteral("b"));
    ASSERT_TRUE(b);

    QStringList menuItems;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                menuItems << action->text();
        if (!menu->actions().isEmpty())
            menu->actions().last()->trigger();
        menu->close();
    });
    const QPoint inside(b->width() / 2, b->height() / 2);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, inside, b->mapToGlobal(inside));
    QApplication::sendEvent(b, &menuEvent);
    EXPECT_EQ(menuItems, QStringList{QStringLiteral("Delete")});
    EXPECT_EQ(calls, QStringList{QStringLiteral("delete b")});

    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    ASSERT_TRUE(rows);
    calls.clear();
    QTest::keyClick(rows, Qt::Key_Escape);
    EXPECT_TRUE(calls.isEmpty()) << "no row pressed yet";

    QTest::mouseClick(b, Qt::LeftButton, {}, inside);
    EXPECT_EQ(rows->window()->focusWidget(), rows) << "the press gives the list the keys";
    QTest::keyClick(rows, Qt::Key_Escape, Qt::ShiftModifier);
    QTest::keyClick(rows, Qt::Key_Escape);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("select b"), QStringLiteral("escape")}));

    // Pressed and carried: Escape cancels the drag and is not the row's.
    calls.clear();
    const QPoint start = inside;
    QTest::mousePress(b, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 20)), b->mapToGlobal(QPointF(start + QPoint(30, 20))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(b, &move);
    ASSERT_TRUE(f.drag.transfer());
    QTest::keyClick(rows->viewport(), Qt::Key_Escape);
    EXPECT_FALSE(f.drag.transfer());
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char(',')).toStdString();

    // The row's task leaves the list: Escape is no longer the row's.
    f.panel->setContent({}, {}, {});
    QTest::keyClick(rows, Qt::Key_Escape);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(QLatin1Char(',')).toStdString();
}

// The open task's row is selected; the carried row is lifted (text background, shadow, 0.9) while
// the drag lasts. Either hides the row's separator, which otherwise runs 68 points in from the
// leading edge to 18 from the trailing one, half a point high.
TEST(CalendarTaskPanel, SelectionAndTheCarriedRowChangeTheRowsLook)
{
    Fixture f;
    RowPillWidget *a = panelRow(*f.panel, QStringLiteral("a"));
    RowPillWidget *b = panelRow(*f.panel, QStringLiteral("b"));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->divider());
    EXPECT_EQ(a->dividerRect(), QRectF(68, a->height() - 0.5, a->width() - 68 - 18, 0.5));

    f.panel->setSelectedTaskID(QStringLiteral("b"));
    EXPECT_TRUE(b->selected());
    EXPECT_FALSE(b->currentSpec().clearFill);
    EXPECT_FALSE(b->divider());
    EXPECT_FALSE(a->selected());
    EXPECT_TRUE(a->divider());
    // Made again for new content, the row keeps the selection.
    f.panel->setContent({task(QStringLiteral("b"), std::nullopt)}, {}, {});
    ASSERT_TRUE(panelRow(*f.panel, QStringLiteral("b")));
    EXPECT_TRUE(panelRow(*f.panel, QStringLiteral("b"))->selected());
    f.panel->setSelectedTaskID(std::nullopt);
    EXPECT_FALSE(panelRow(*f.panel, QStringLiteral("b"))->selected());

    RowPillWidget *row = panelRow(*f.panel, QStringLiteral("b"));
    EXPECT_FALSE(row->graphicsEffect());
    auto *rows = f.panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
    const QPoint start = rows->visualItemRect(rows->item(0)).center();
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(4, 0)), rows->viewport()->mapToGlobal(QPointF(start + QPoint(4, 0))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(rows->viewport(), &move);
    ASSERT_TRUE(f.drag.transfer()) << "4 points start the drag";
    row = panelRow(*f.panel, QStringLiteral("b"));
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(row->graphicsEffect());
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->color().alpha(), int(0.28 * 255));
    EXPECT_EQ(shadow->offset(), QPointF(0, 3));
    EXPECT_FALSE(row->divider());
    const QImage lifted = row->grab().toImage();
    QTest::keyClick(rows->viewport(), Qt::Key_Escape);
    EXPECT_FALSE(f.drag.transfer());
    EXPECT_FALSE(row->graphicsEffect());
    EXPECT_TRUE(row->divider());
    // Lifted, the row lies on the text background; at rest it is clear.
    EXPECT_NE(lifted.pixelColor(2, 2), row->grab().toImage().pixelColor(2, 2));
}

// The card under the pointer: its width follows the page, it stays inside the page near an edge
// and hides outside it, and it is drawn again only for another title, width or appearance.
TEST(CalendarTaskPreviewSurface, TheCardFollowsThePointerInsideThePage)
{
    EXPECT_EQ(CalendarTaskPreviewSurface::cardWidth(1000), 320);
    EXPECT_EQ(CalendarTaskPreviewSurface::cardWidth(200), 176);
    EXPECT_EQ(CalendarTaskPreviewSurface::cardWidth(100), 120);
    const QRect page(0, 0, 600, 400);
    struct Case {
        const char *name;
        QPoint pointer;
        std::optional<QRect> frame;
    };
    const std::vector<Case> cases = {
        {"12 right of and below the pointer", {100, 100}, QRect(112, 112, 320, 44)},
        {"near the right edge", {590, 100}, QRect(280, 112, 320, 44)},
        {"near the bottom edge", {100, 395}, QRect(112, 356, 320, 44)},
        {"outside the page", {700, 100}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalendarTaskPreviewSurface::cardFrame(page, c.pointer), c.frame);
    }

    QWidget host;
    host.resize(600, 400);
    host.show();
    CalendarTaskPreviewSurface surface(&host);
    std::vector<QString> drawn;
    surface.setMakeImage([&](const QString &title, QSize size, const Appearance &appearance) {
        drawn.push_back(title);
        return renderAppearanceImage(title, appearance, size.width(), size.height());
    });
    EXPECT_TRUE(surface.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(surface.geometry(), host.rect());
    surface.setTitle(QStringLiteral("Write report"));
    EXPECT_FALSE(surface.cardVisible()) << "no pointer yet";
    surface.setScreenPoint(host.mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(surface.cardVisible());
    EXPECT_EQ(surface.cardGeometry(), QRect(112, 112, 320, 44));
    // Neither the layer nor its card is read by assistive technology, even while the card shows.
    for (QWidget *w : {static_cast<QWidget *>(&surface), surface.findChild<QWidget *>(QStringLiteral("calendar.tasks.dragCard"))}) {
        ASSERT_TRUE(w);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(a) << w->objectName().toStdString();
        EXPECT_TRUE(a->state().invisible) << w->objectName().toStdString();
    }
    EXPECT_TRUE(surface.imageKey().startsWith(QStringLiteral("Write report|320.0|")));
    surface.setScreenPoint(host.mapToGlobal(QPoint(200, 150)));
    EXPECT_EQ(surface.cardGeometry(), QRect(212, 162, 320, 44));
    EXPECT_EQ(drawn.size(), 1u) << "moving does not draw again";
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    EXPECT_EQ(drawn.size(), 2u) << "another appearance draws once";
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_EQ(drawn.size(), 3u) << "and back";
    host.resize(200, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface.width() == 200; }, 1000));
    surface.setScreenPoint(host.mapToGlobal(QPoint(100, 100)));
    EXPECT_EQ(surface.cardGeometry(), QRect(24, 112, 176, 44));
    EXPECT_EQ(drawn.size(), 4u) << "a narrower page draws once more";
    surface.setScreenPoint(host.mapToGlobal(QPoint(300, 100)));
    EXPECT_FALSE(surface.cardVisible());
    surface.setScreenPoint(std::nullopt);
    EXPECT_FALSE(surface.cardVisible());
}

// The card floats on a shadow black at 0.28, 3 points down, with the design's 6-point blur: on the
// design's platform a blur radius is twice the Gaussian's standard deviation, so the shadow's edge
// fades as a Gaussian of 3 points. Qt's blur radius is the whole reach of its blur instead, so the
// test measures the edge Qt draws with the card's radius rather than reading the number.
TEST(CalendarTaskPreviewSurface, TheCardsShadowFadesAsTheDesignsSixPointBlur)
{
    QWidget host;
    host.resize(600, 400);
    CalendarTaskPreviewSurface surface(&host);
    auto *card = surface.findChild<QWidget *>(QStringLiteral("calendar.tasks.dragCard"));
    ASSERT_TRUE(card);
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(card->graphicsEffect());
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->color(), QColor(0, 0, 0, int(0.28 * 255)));
    EXPECT_EQ(shadow->offset(), QPointF(0, 3));

    // An opaque block under the same blur at full strength and no offset: the edge's profile.
    QGraphicsScene scene;
    QPixmap block(100, 44);
    block.fill(Qt::white);
    QGraphicsPixmapItem *item = scene.addPixmap(block);
    auto *probe = new QGraphicsDropShadowEffect;
    probe->setColor(Qt::black);
    probe->setOffset(0, 0);
    probe->setBlurRadius(shadow->blurRadius());
    item->setGraphicsEffect(probe);
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.render(&painter, QRectF(0, 0, 300, 200), QRectF(-100, -78, 300, 200));
    painter.end();
    std::vector<double> alpha;
    for (int d = 0; d < 40; ++d)
        alpha.push_back(qAlpha(image.pixel(200 + d, 100)) / 255.0);
    // A blurred edge fades as half the complementary error function of the distance over sigma.
    double sigma = 0;
    double least = 1e9;
    for (double s = 0.5; s < 12; s += 0.01) {
        double error = 0;
        for (int d = 0; d < 40; ++d) {
            const double model = 0.5 * std::erfc((d + 0.5) / (s * std::sqrt(2.0)));
            error += (model - alpha[std::size_t(d)]) * (model - alpha[std::size_t(d)]);
        }
        if (error < least) {
            least = error;
            sigma = s;
        }
    }
    EXPECT_NEAR(sigma, 3.0, 0.2) << "blur radius " << shadow->blurRadius();
}

// The filter menu offers a day of the user's choice beside today and this week: the chosen day
// narrows the list to the tasks due on it, and the menu then names that day, marked.
// The active filters stand under the summary as chips, "No upcoming time" first; removing the
// deadline's chip keeps its date, so the date picker opens on it again.
TEST(CalendarTaskPanel, ActiveFiltersShowAsRemovableChips)
{
    Fixture f;
    const auto chips = [&] {
        QStringList titles;
        if (auto *host = f.panel->findChild<QWidget *>(QStringLiteral("calendar.tasks.summary")))
            for (QAbstractButton *chip : host->findChildren<QAbstractButton *>())
                if (chip->accessibleName().startsWith(QStringLiteral("Remove filter: ")))
                    titles << chip->accessibleName();
        return titles;
    };
    EXPECT_TRUE(f.panel->filterTokens().empty());
    EXPECT_TRUE(chips().isEmpty());
    CalendarTaskFilters filters;
    filters.noUpcomingTime = true;
    filters.deadline = CalendarTaskFilters::Deadline::date;
    filters.date = at(cal, 2026, 7, 1, 12);
    f.panel->setFilters(filters);
    const auto tokens = f.panel->filterTokens();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::make_pair(QStringLiteral("schedule"), QStringLiteral("No upcoming time")));
    EXPECT_EQ(tokens[1], std::make_pair(QStringLiteral("deadline"), Strings::App::dueDateText(filters.date)));
    EXPECT_EQ(f.panel->summaryText(), QStringLiteral("0 tasks")) << "the filters stand in their chips";
    ASSERT_EQ(chips().size(), 2) << chips().join(QLatin1Char('|')).toStdString();

    auto *host = f.panel->findChild<SidebarScopeSummary *>(QStringLiteral("calendar.tasks.summary"));
    ASSERT_TRUE(host && host->clearButton()) << "a filter on: the summary offers to clear it";
    QAbstractButton *deadline = nullptr;
    for (QAbstractButton *chip : host->findChildren<QAbstractButton *>())
        if (chip->accessibleName().contains(tokens[1].second))
            deadline = chip;
    ASSERT_TRUE(deadline) << chips().join(QLatin1Char('|')).toStdString();
    deadline->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.panel->filters().deadline, CalendarTaskFilters::Deadline::any);
    EXPECT_EQ(f.panel->filters().date, filters.date) << "the chosen day is kept";
    EXPECT_TRUE(f.panel->filters().noUpcomingTime);
    EXPECT_EQ(f.panel->filterTokens().size(), 1u);

    // "Clear filter" clears every filter.
    host = f.panel->findChild<SidebarScopeSummary *>(QStringLiteral("calendar.tasks.summary"));
    ASSERT_TRUE(host && host->clearButton());
    host->clearButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.panel->filters().noUpcomingTime);
    EXPECT_EQ(f.panel->filters().deadline, CalendarTaskFilters::Deadline::any);
    EXPECT_TRUE(chips().isEmpty());
}

// The header's filter control is the design's menu button (its symbol, its active tone while a
// filter narrows the list, opened by Return), and the search field the sidebars' own.
TEST(CalendarTaskPanel, TheFilterMenuAndSearchAreTheDesignsControls)
{
    Fixture f;
    auto *menu = f.panel->findChild<DetailCommandMenu *>(QStringLiteral("calendar.tasks.filters"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->iconName(), QStringLiteral("line.3.horizontal.decrease"));
    const auto iconColor = [menu] {
        const std::optional<DynamicColor> color = menu->spec().iconColor;
        return color ? color->resolve(Environment::appearance(menu)) : QColor();
    };
    const QColor neutral = iconColor();
    CalendarTaskFilters filters;
    filters.noUpcomingTime = true;
    f.panel->setFilters(filters);
    EXPECT_NE(iconColor(), neutral) << "the active tone while a filter narrows the list";
    f.panel->setFilters(CalendarTaskFilters{});
    EXPECT_EQ(iconColor(), neutral);
    menu->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(menu->openMenu());
    QStringList entries;
    for (QAction *a : menu->openMenu()->actions())
        if (!a->isSeparator() && !a->text().isEmpty())
            entries << a->text();
    EXPECT_TRUE(entries.contains(QStringLiteral("No upcoming time"))) << entries.join(QLatin1Char('|')).toStdString();
    menu->openMenu()->close();

    auto *search = f.panel->findChild<QLineEdit *>(QStringLiteral("calendar.tasks.search"));
    ASSERT_TRUE(search);
    bool inSidebarField = false;
    for (QWidget *w = search->parentWidget(); w; w = w->parentWidget())
        inSidebarField = inSidebarField || qobject_cast<SidebarSearchField *>(w);
    EXPECT_TRUE(inSidebarField);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(search)->text(QAccessible::Name), QStringLiteral("Search tasks"));
}

TEST(CalendarTaskPanel, TheFilterMenuNarrowsToAChosenDay)
{
    Fixture f;
    TaskOut soon = task(QStringLiteral("soon"), at(cal, 2026, 6, 12, 9));
    TaskOut later = task(QStringLiteral("later"), at(cal, 2026, 6, 20, 15));
    f.panel->setContent({soon, later}, {}, {});
    auto *button = f.panel->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.filters"));
    ASSERT_TRUE(button);
    // Answers the menu the button opens with `pick`, after reading its entries.
    const auto chooseFromMenu = [&](const QString &pick) {
        QStringList seen;
        QString checked;
        bool answered = false;
        QTimer::singleShot(0, [&] {
            answered = true;
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction *target = nullptr;
            for (QAction *a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                seen << a->text();
                if (a->isChecked())
                    checked += a->text() + QLatin1Char(';');
                if (a->text() == pick)
                    target = a;
            }
            if (target)
                target->trigger();
            menu->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // The menu stays open after the click; its choice runs once it has closed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 2000));
        QTest::qWait(0);
        return std::make_pair(seen, checked);
    };
    const auto [entries, marked] = chooseFromMenu(QStringLiteral("Choose date\u2026"));
    EXPECT_TRUE(entries.contains(QStringLiteral("Choose date\u2026"))) << entries.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(marked, QStringLiteral("All open tasks;Any date;"));
    const QString chooserName = QStringLiteral("calendar.tasks.filters.date");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindow(chooserName); }, 2000));
    QWidget *chooser = shownWindow(chooserName);
    auto *picker = chooser->findChild<QCalendarWidget *>();
    ASSERT_TRUE(picker);
    // A window a screen reader lists as a dialog named for the deadline, the keyboard on its days.
    ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
    QAccessibleInterface *listed = listedWindow(chooser);
    ASSERT_TRUE(listed) << "among the program's windows";
    EXPECT_EQ(listed->role(), QAccessible::Dialog);
    EXPECT_EQ(listed->text(QAccessible::Name), QStringLiteral("Deadline"));
    EXPECT_TRUE(QApplication::focusWidget() && (QApplication::focusWidget() == picker || picker->isAncestorOf(QApplication::focusWidget())));
    {
        // The chooser stands on the popup surface, over its window's picture.
        test::PopupPictureOn picture;
        chooser->move(f.panel->mapToGlobal(QPoint(4, 4)));
        EXPECT_EQ(test::offPopupSurface(*chooser, 6), QString());
    }
    // Edged as the other popovers, in light and dark.
    for (const bool dark : {false, true}) {
        AppearanceMonitor::shared().setOverride(Appearance::named(dark, false));
        EXPECT_EQ(test::sidesWithoutEdge(*chooser), QString()) << dark;
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    // The whole month shows: the picker is never squeezed below what its days need.
    EXPECT_GE(chooser->width(), 280);
    EXPECT_GE(picker->width(), picker->minimumSizeHint().width());
    // A day picked is only a draft: Cancel leaves the filters as they were.
    picker->setSelectedDate(QDate(2026, 6, 20));
    EXPECT_EQ(f.panel->filters().deadline, CalendarTaskFilters::Deadline::any);
    chooser->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.filters.date.cancel"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownWindow(chooserName); }, 2000));
    EXPECT_EQ(f.panel->filters().deadline, CalendarTaskFilters::Deadline::any);
    EXPECT_EQ(f.panel->visibleTaskIDs(), (QStringList{QStringLiteral("soon"), QStringLiteral("later")}));

    chooseFromMenu(QStringLiteral("Choose date\u2026"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindow(chooserName); }, 2000));
    chooser = shownWindow(chooserName);
    picker = chooser->findChild<QCalendarWidget *>();
    ASSERT_TRUE(picker);
    picker->setSelectedDate(QDate(2026, 6, 20));
    chooser->findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.filters.date.apply"))->click();
    EXPECT_EQ(f.panel->filters().deadline, CalendarTaskFilters::Deadline::date);
    EXPECT_EQ(f.panel->visibleTaskIDs(), QStringList{QStringLiteral("later")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownWindow(chooserName); }, 2000));

    const auto [again, markedAgain] = chooseFromMenu(QStringLiteral("Clear filters"));
    EXPECT_FALSE(again.contains(QStringLiteral("Choose date\u2026")));
    EXPECT_TRUE(markedAgain.contains(Strings::App::dueDateText(at(cal, 2026, 6, 20)))) << markedAgain.toStdString();
    EXPECT_EQ(f.panel->filters().deadline, CalendarTaskFilters::Deadline::any);
    EXPECT_EQ(f.panel->filters().date, at(cal, 2026, 6, 10, 12)) << "cleared filters start from now";
    EXPECT_EQ(f.panel->visibleTaskIDs(), (QStringList{QStringLiteral("soon"), QStringLiteral("later")}));
}

} // namespace task_panel_test
