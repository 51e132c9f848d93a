#include "Ostrel/CalendarBoard/Board/CalendarDrawer.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/CalendarBoard/Board/CalendarDrawerGeometry.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskDragContext.h"
#include "Ostrel/CalendarBoard/Board/CalendarDrawerResizeGrip.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QAccessible>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace ostrel::calendar;

TEST(CalendarDrawerGeometryTest, WidthsFollowTheWindow)
{
    EXPECT_EQ(clampDrawerWidth(std::numeric_limits<double>::quiet_NaN()), 420);
    EXPECT_EQ(clampDrawerWidth(std::numeric_limits<double>::infinity()), 420);
    EXPECT_EQ(clampDrawerWidth(100), 360);
    EXPECT_EQ(clampDrawerWidth(900), 480);
    EXPECT_EQ(clampDrawerWidth(400), 400);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double width;
        bool presented, sidebar, revealing;
        CalendarWorkspaceGeometry expected;
        bool attached, transparent, sidebarFits;
        double requested = 420;
    };
    const Case cases[] = {
        {1000, false, true, false, {220, 780, 0}, false, false, true},     // closed: sidebar when 840 fit
        {800, false, true, false, {0, 800, 0}, false, false, false},
        {1300, true, true, false, {220, 660, 420}, true, false, true},     // open beside the board
        {1100, true, true, false, {0, 680, 420}, true, false, false},      // 680 left: no inline sidebar
        {1000, true, true, false, {0, 0, 1000}, true, false, false},       // too narrow: covers the board
        {1000, true, true, true, {220, 780, 0}, true, true, true},         // a drag reveals the board
        {-5, true, false, false, {0, 0, 0}, false, false, false},
        // The bounds: 600 beside the panel, 840 beside the sidebar.
        {1020, true, false, false, {0, 600, 420}, true, false, false},
        {1019, true, false, false, {0, 0, 1019}, true, false, false},
        {1260, true, true, false, {220, 620, 420}, true, false, true},
        {1259, true, true, false, {0, 839, 420}, true, false, false},
        {1259, true, false, false, {0, 839, 420}, true, false, false},
        {1400, true, false, false, {0, 1000, 400}, true, false, true, 400},
        // Requested widths outside the bounds or not finite.
        {1300, true, false, false, {0, 940, 360}, true, false, true, 300},
        {1300, true, false, false, {0, 820, 480}, true, false, false, 900},
        {1300, true, false, false, {0, 880, 420}, true, false, true, nan},
        {1300, true, false, false, {0, 880, 420}, true, false, true, inf},
        // A drag changes nothing while board and panel fit side by side.
        {1300, true, true, true, {220, 660, 420}, true, false, true},
        {0, true, true, false, {0, 0, 0}, false, false, false},
        {0, false, true, false, {0, 0, 0}, false, false, false},
    };
    for (const Case &c : cases) {
        const CalendarDrawerLayout layout = calendarDrawerLayout(c.width, c.presented, c.requested, c.sidebar, c.revealing);
        EXPECT_EQ(layout.geometry, c.expected) << c.width << " " << c.presented << c.revealing;
        EXPECT_EQ(layout.panelAttached, c.attached) << c.width;
        EXPECT_EQ(layout.panelTransparent, c.transparent) << c.width;
        EXPECT_EQ(layout.sidebarFits, c.sidebarFits) << c.width;
    }
    EXPECT_EQ(calendarDrawerLayout(1000, true, 420, false, true).panelWidth, 420) << "transparent at its own width";
}

// The grip: dragged towards the leading edge it widens the panel, within the drawer's bounds; a
// new drag starts from the width of that moment; the accessibility actions step by 20.
TEST(CalendarDrawerResizeGripTest, DragAndAccessibleStepsStayInBounds)
{
    QWidget panel;
    panel.resize(420, 300);
    auto *grip = new CalendarDrawerResizeGrip(&panel);
    grip->setGeometry(0, 0, CalendarDrawerResizeGrip::kWidth, 300);
    panel.show();
    QTest::qWait(0);
    std::vector<double> widths;
    QObject::connect(grip, &CalendarDrawerResizeGrip::widthChanged, [&](double width) { widths.push_back(width); });
    grip->setWidth(420);

    const auto drag = [&](int dx) {
        const QPoint from(6, 150);
        QTest::mousePress(grip, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)), grip->mapToGlobal(QPointF(from + QPoint(dx, 0))), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(grip, &move);
        QTest::mouseRelease(grip, Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    drag(-30);
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_EQ(widths.back(), 450);
    drag(-200);
    EXPECT_EQ(grip->width(), 480) << "no wider than the drawer's widest";
    drag(40);
    EXPECT_EQ(grip->width(), 440) << "the second drag starts from 480";

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(grip);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Resize task drawer"));
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_TRUE(actions);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(grip->width(), 460);
    for (int i = 0; i < 10; ++i)
        actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(grip->width(), 360) << "no narrower than the drawer's narrowest";
    ASSERT_TRUE(accessible->valueInterface());
    EXPECT_EQ(accessible->valueInterface()->currentValue().toDouble(), 360);
}

// Reached with Tab the grip shows the focus ring in the accent, gone again when the focus leaves.
TEST(CalendarDrawerResizeGripTest, TheGripShowsTheFocusRingWhileItHasTheKeyboard)
{
    QWidget panel;
    panel.resize(420, 300);
    auto *grip = new CalendarDrawerResizeGrip(&panel);
    grip->setGeometry(0, 0, CalendarDrawerResizeGrip::kWidth, 300);
    auto *other = new QLineEdit(&panel);
    other->setGeometry(100, 10, 100, 24);
    panel.show();
    QTest::qWait(0);
    const QColor accent = SystemColors::color(SystemColor::controlAccent, AppearanceMonitor::shared().current());
    const auto accentPixels = [&] {
        const QImage image = grip->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) + std::abs(c.blue() - accent.blue()) < 60;
            }
        return count;
    };
    grip->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(grip->hasFocus());
    EXPECT_GT(accentPixels(), 100) << "no ring with the keyboard on the grip";
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(accentPixels(), 0);
}

namespace {

struct DrawerFixture : ::testing::Test {
    QWidget window;
    CalendarDrawer *drawer = new CalendarDrawer(&window);
    QPushButton *boardButton = new QPushButton(QStringLiteral("Board"));
    QScrollArea *list = new QScrollArea;
    QLineEdit *reviewField = new QLineEdit;
    QPushButton *detailButton = new QPushButton(QStringLiteral("Detail"));
    std::vector<bool> boardReports, sidebarReports;
    int exits = 0;

    void SetUp() override
    {
        auto *board = new QWidget;
        (new QVBoxLayout(board))->addWidget(boardButton);
        drawer->setBoard(board);
        auto *tall = new QWidget;
        tall->setMinimumSize(200, 3000);
        list->setWidget(tall);
        drawer->setPage(CalendarDrawer::Page::tasks, list);
        auto *review = new QWidget;
        auto *disabled = new QPushButton(QStringLiteral("Off"));
        disabled->setEnabled(false);
        auto *column = new QVBoxLayout(review);
        column->addWidget(disabled);
        column->addWidget(reviewField);
        drawer->setPage(CalendarDrawer::Page::review, review);
        drawer->setPage(CalendarDrawer::Page::detail, detailButton);
        drawer->setSidebar(new QWidget);
        drawer->onBoardVisibilityChange = [this](bool v) { boardReports.push_back(v); };
        drawer->onSidebarInlineAvailabilityChange = [this](bool v) { sidebarReports.push_back(v); };
        drawer->onExit = [this] { ++exits; };
        window.resize(1300, 600);
        drawer->resize(1300, 600);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void open(CalendarDrawer::State state)
    {
        state.hasSidebar = true;
        drawer->update(state);
        QTest::qWait(0);
    }
};

} // namespace

// Widths and what is attached follow the window; reports come later, once per change, and the
// first one tells both.
TEST_F(DrawerFixture, RegionsFollowTheWidthAndReportOncePerChange)
{
    open({});
    EXPECT_EQ(drawer->allocation(), (CalendarWorkspaceGeometry{220, 1080, 0}));
    EXPECT_FALSE(drawer->panelView()->isVisible());
    EXPECT_EQ(boardReports, std::vector<bool>{true});
    EXPECT_EQ(sidebarReports, std::vector<bool>{true});

    CalendarDrawer::State review;
    review.presented = review.reviewPresented = true;
    open(review);
    EXPECT_EQ(drawer->allocation(), (CalendarWorkspaceGeometry{220, 660, 420}));
    EXPECT_EQ(drawer->panelView()->geometry(), QRect(880, 0, 420, 600));
    EXPECT_TRUE(drawer->grip()->isVisible());
    EXPECT_EQ(boardReports.size(), 1u) << "nothing changed that the owner is told";

    // Two passes before the loop turns: one report, of the latest values.
    drawer->resize(1259, 600);
    drawer->resize(1000, 600);
    QTest::qWait(0);
    EXPECT_EQ(boardReports, (std::vector<bool>{true, false}));
    EXPECT_EQ(sidebarReports, (std::vector<bool>{true, false}));
    EXPECT_FALSE(drawer->board()->isVisible()) << "the panel covers the window";
    EXPECT_EQ(drawer->panelView()->width(), 1000);
    EXPECT_FALSE(drawer->grip()->isVisible()) << "nothing to resize over the whole window";

    // A task dragged out of the panel reveals the board; the panel stays, transparent, at its width.
    CalendarTaskDragContext drag;
    drawer->setTaskDrag(&drag);
    EXPECT_EQ(drag.occludingView, drawer->panelView());
    drag.update(CalendarTaskTransfer{QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("a")}, QPointF(-50, -50));
    ASSERT_TRUE(drag.revealsBoard());
    QTest::qWait(0);
    EXPECT_TRUE(drawer->board()->isVisible());
    EXPECT_TRUE(drawer->panelView()->isVisible());
    EXPECT_EQ(drawer->panelView()->width(), 420);
    EXPECT_TRUE(drawer->panelView()->graphicsEffect());
    drag.finishDrag();
    QTest::qWait(0);
    EXPECT_FALSE(drawer->board()->isVisible());
    EXPECT_FALSE(drawer->panelView()->graphicsEffect());
}

// A page keeps its content and scroll offsets while another is shown; focus moves into a page as
// it opens and back to the board's control when the panel closes; the detail page focuses the
// panel itself, where Tab enters the page, Shift-Tab its last view, Escape leaves.
TEST_F(DrawerFixture, PagesKeepTheirScrollAndFocusMovesInAndBack)
{
    boardButton->setFocus();
    ASSERT_TRUE(boardButton->hasFocus());
    CalendarDrawer::State tasks;
    tasks.presented = true;
    open(tasks);
    EXPECT_EQ(drawer->selectedPage(), CalendarDrawer::Page::tasks);
    list->verticalScrollBar()->setValue(700);

    CalendarDrawer::State review = tasks;
    review.reviewPresented = true;
    open(review);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(reviewField->hasFocus()) << "the first enabled focusable view";
    list->verticalScrollBar()->setValue(0);   // as a relayout of the hidden page would

    open(tasks);
    EXPECT_EQ(list->verticalScrollBar()->value(), 700);

    CalendarDrawer::State detail = tasks;
    detail.detailPresented = true;
    detail.eventPresented = false;
    open(detail);
    EXPECT_EQ(drawer->selectedPage(), CalendarDrawer::Page::detail);
    EXPECT_TRUE(drawer->panelView()->hasFocus());
    QTest::keyClick(drawer->panelView(), Qt::Key_Tab);
    EXPECT_TRUE(detailButton->hasFocus());
    drawer->panelView()->setFocus();
    QTest::keyClick(drawer->panelView(), Qt::Key_Escape);
    EXPECT_EQ(exits, 1);

    open({});
    EXPECT_TRUE(boardButton->hasFocus()) << "the board's control has its focus back";

    // Event before detail: the event page shows, the detail keeps its content.
    CalendarDrawer::State both = detail;
    both.eventPresented = true;
    EXPECT_EQ(CalendarDrawer::chosenPage(both), CalendarDrawer::Page::event);
    EXPECT_EQ(detailButton->parentWidget(), drawer->page(CalendarDrawer::Page::detail));

    QWidget column;
    auto *first = new QPushButton(&column);
    auto *hidden = new QPushButton(&column);
    auto *last = new QLineEdit(&column);
    hidden->hide();
    auto *off = new QLineEdit(&column);
    off->setEnabled(false);
    column.show();
    EXPECT_EQ(CalendarDrawer::firstFocusableView(&column, false), first);
    EXPECT_EQ(CalendarDrawer::firstFocusableView(&column, true), last) << "disabled and hidden views are skipped";

    // Views made after the ones drawn below them (a header a page takes in later) are found in
    // the order they are drawn.
    QWidget page;
    auto *rows = new QLineEdit(&page);
    auto *header = new QPushButton(QStringLiteral("Add task"), &page);
    auto *close = new QPushButton(QStringLiteral("Close"), &page);
    header->setGeometry(0, 0, 80, 24);
    close->setGeometry(100, 0, 80, 24);
    rows->setGeometry(0, 40, 200, 24);
    // A row of a check box and a taller button beside it: the button, drawn last, is last.
    auto *row = new QWidget(&page);
    row->setGeometry(0, 80, 300, 40);
    auto *schedule = new QPushButton(QStringLiteral("Schedule"), row);
    auto *check = new QPushButton(QStringLiteral("Complete"), row);
    check->setGeometry(0, 12, 20, 16);
    schedule->setGeometry(260, 4, 32, 32);
    page.show();
    EXPECT_EQ(CalendarDrawer::firstFocusableView(&page, false), header);
    EXPECT_EQ(CalendarDrawer::firstFocusableView(&page, true), schedule);
    EXPECT_EQ(CalendarDrawer::firstFocusableView(row, false), check);
}

// The detail page's panel holds the keyboard heard as a panel named by what the page shows; back
// on the task page inside the open panel, the keyboard is where it was (the row that opened the
// detail), and a panel opened afresh starts at the page's first control.
TEST_F(DrawerFixture, TheDetailIsHeardByItsPageAndTheTaskPageGetsItsKeyboardBack)
{
    auto *tasksPage = new QWidget;
    auto *first = new QPushButton(QStringLiteral("First"), tasksPage);
    auto *row = new QPushButton(QStringLiteral("Row"), tasksPage);
    auto *rows = new QVBoxLayout(tasksPage);
    rows->addWidget(first);
    rows->addWidget(row);
    drawer->setPage(CalendarDrawer::Page::tasks, tasksPage);
    detailButton->setAccessibleName(QStringLiteral("Write report"));
    CalendarDrawer::State tasks;
    tasks.presented = true;
    CalendarDrawer::State detail = tasks;
    detail.detailPresented = true;

    open(tasks);
    ASSERT_TRUE(first->hasFocus());
    row->setFocus(Qt::MouseFocusReason);
    open(detail);
    ASSERT_TRUE(drawer->panelView()->hasFocus());
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(drawer->panelView());
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Write report"));
    EXPECT_EQ(heard->role(), QAccessible::Pane);

    open(tasks);
    EXPECT_TRUE(row->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");

    open({});
    open(tasks);
    EXPECT_TRUE(first->hasFocus()) << "a panel opened afresh starts at the first control";
}

// Shift-Tab from a page's first control stays in the drawer: the panel itself takes the keyboard,
// and Shift-Tab there goes on to the page's last control; Tab from the panel back to the first.
TEST_F(DrawerFixture, ShiftTabFromThePagesFirstControlStaysInTheDrawer)
{
    auto *before = new QPushButton(QStringLiteral("Calendars"), &window);
    before->setGeometry(0, 0, 80, 24);
    before->show();
    auto *page = new QWidget;
    page->setProperty(CalendarDrawer::kPageName, QStringLiteral("Day summary"));
    auto *back = new QPushButton(QStringLiteral("Back to tasks"), page);
    auto *title = new QLineEdit(page);
    auto *rows = new QVBoxLayout(page);
    rows->addWidget(back);
    rows->addWidget(title);
    drawer->setPage(CalendarDrawer::Page::review, page);
    QWidget::setTabOrder(before, back);
    QWidget::setTabOrder(back, title);
    CalendarDrawer::State review;
    review.presented = review.reviewPresented = true;
    open(review);
    ASSERT_TRUE(back->hasFocus());

    // Heard by what the page shows, not by the detail it showed before.
    detailButton->setAccessibleName(QStringLiteral("Write report"));
    CalendarDrawer::State detail = review;
    detail.detailPresented = true;
    open(detail);
    open(review);
    ASSERT_TRUE(back->hasFocus());
    QTest::keyClick(back, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(drawer->panelView()->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(drawer->panelView());
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Day summary"));
    QTest::keyClick(drawer->panelView(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(title->hasFocus()) << "the page's last control";
    QTest::keyClick(title, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(back->hasFocus()) << "inside the page Shift-Tab goes as the toolkit's order says";
    drawer->panelView()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(drawer->panelView(), Qt::Key_Tab);
    EXPECT_TRUE(back->hasFocus());
}

// A control beside the drawer that opened the panel (the page header's "New event") has the
// keyboard back when the panel closes, not the window's next control.
TEST_F(DrawerFixture, TheOpenerBesideTheDrawerGetsTheKeyboardBack)
{
    auto *opener = new QPushButton(QStringLiteral("New event"), &window);
    opener->show();
    opener->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(opener->hasFocus());
    CalendarDrawer::State review;
    review.presented = review.reviewPresented = true;
    open(review);
    ASSERT_TRUE(reviewField->hasFocus());
    open({});
    EXPECT_TRUE(opener->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
}

// Only the page the open panel shows reads the app as active, whichever pages are wanted; an
// inactive app around the drawer stays inactive inside the shown page too.
TEST_F(DrawerFixture, OnlyTheShownPageIsActive)
{
    using Page = CalendarDrawer::Page;
    struct Case {
        bool presented, detail, review, event;
        std::optional<Page> active;
    };
    const Case cases[] = {
        {false, true, true, true, std::nullopt},
        {true, false, false, false, Page::tasks},
        {true, true, false, false, Page::detail},
        {true, true, true, false, Page::detail},
        {true, false, true, false, Page::review},
        {true, true, true, true, Page::event},
        {true, false, false, true, Page::event},
    };
    for (const Case &c : cases) {
        CalendarDrawer::State state;
        state.presented = c.presented;
        state.detailPresented = c.detail;
        state.reviewPresented = c.review;
        state.eventPresented = c.event;
        open(state);
        for (Page page : {Page::tasks, Page::detail, Page::review, Page::event}) {
            EXPECT_EQ(drawer->isPageActive(page), c.active == page) << int(page) << " with " << c.presented << c.detail << c.review << c.event;
            // What a control inside the page reads.
            EXPECT_EQ(ostrel::Environment::flag(drawer->page(page), ostrel::Environment::appActive, true), c.active == page);
        }
    }
    ostrel::Environment::set(&window, ostrel::Environment::appActive, false);
    CalendarDrawer::State tasks;
    tasks.presented = true;
    open(tasks);
    EXPECT_FALSE(drawer->isPageActive(Page::tasks));
    EXPECT_FALSE(ostrel::Environment::flag(list, ostrel::Environment::appActive, true));
    ostrel::Environment::clear(&window, ostrel::Environment::appActive);
    EXPECT_TRUE(drawer->isPageActive(Page::tasks));
}

// What the panel's task panel, task detail and day summary hold takes the tasks' colours; the
// event page does not.
TEST_F(DrawerFixture, TheTaskPagesTakeTheTasksIdentity)
{
    auto *event = new QPushButton(QStringLiteral("Event"));
    drawer->setPage(CalendarDrawer::Page::event, event);
    CalendarDrawer::State detail;
    detail.presented = detail.detailPresented = true;
    open(detail);
    for (QWidget *inside : {static_cast<QWidget *>(detailButton), static_cast<QWidget *>(reviewField), static_cast<QWidget *>(list)})
        EXPECT_EQ(ostrel::Environment::colorIdentity(inside), ostrel::AppColorIdentity::tasks) << inside->metaObject()->className();
    EXPECT_FALSE(ostrel::Environment::colorIdentity(event).has_value());

    // The panel's own fill is the content surface without identity, whatever the page's is.
    ostrel::Environment::set(&window, ostrel::Environment::appColorIdentity, int(ostrel::AppColorIdentity::calendar));
    auto *panel = drawer->findChild<QWidget *>(QStringLiteral("calendar.drawer.panel"));
    ASSERT_TRUE(panel);
    const ostrel::AppSurface *surface = ostrel::AppSurface::of(panel);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->role(), ostrel::AppSurfaceRole::content);
    EXPECT_FALSE(surface->identity().has_value());
}

// Closing the panel gives the keyboard back to the control that opened it; with that control gone
// meanwhile, to the board, never to nothing.
TEST(CalendarDrawerFocus, ClosingGivesTheKeyboardToItsOpenerOrElseTheBoard)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *drawer = new CalendarDrawer(&window);
    column->addWidget(drawer, 1);
    auto *board = new QWidget;
    auto *boardButton = new QPushButton(QStringLiteral("Board"), board);
    boardButton->setObjectName(QStringLiteral("board.button"));
    drawer->setBoard(board);
    auto *page = new QWidget;
    new QPushButton(QStringLiteral("Back"), page);
    drawer->setPage(CalendarDrawer::Page::review, page);
    window.resize(1400, 700);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    CalendarDrawer::State open;
    open.presented = true;
    open.reviewPresented = true;
    for (const bool openerGone : {false, true}) {
        SCOPED_TRACE(openerGone ? "the opener gone" : "the opener there");
        auto *opener = new QPushButton(QStringLiteral("Opener"), &window);
        column->addWidget(opener);
        opener->show();
        opener->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), opener);
        drawer->update(open);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget()); }, 2000));
        if (openerGone)
            delete opener;
        drawer->update(CalendarDrawer::State{});
        QWidget *expected = openerGone ? static_cast<QWidget *>(boardButton) : opener;
        EXPECT_EQ(QApplication::focusWidget(), expected);
        if (!openerGone)
            delete opener;
    }
}
