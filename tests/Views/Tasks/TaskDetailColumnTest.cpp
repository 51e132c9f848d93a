// Where the task detail's content sits and how it holds up: the centred column and its paddings
// in each form, the stack of its sections, a title that is never cut however narrow the detail,
// the background it paints and hands to the notes editor, and inks that follow the appearance
// while the detail is on screen.

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SessionScroll.h"
#include "OstrelKit/Strings/Strings.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/TaskDateColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Calendar/TaskCalendarDrawer.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/CalendarBoard/Tasks/TaskNotesEditor.h"
#include "Ostrel/CalendarBoard/Tasks/TaskTitleField.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "TasksFakeWorkspace.h"

#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtCore/QUrl>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QClipboard>
#include <QtGui/QDropEvent>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace ostrel;
using namespace ostrel::test;

namespace {

void settleColumn()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// The lowest edge of a row's widgets: the row is as tall as its tallest item.
int rowBottom(std::initializer_list<const QWidget *> row)
{
    int bottom = 0;
    for (const QWidget *w : row)
        bottom = std::max(bottom, w->geometry().bottom() + 1);
    return bottom;
}

// Pins an appearance for the test and gives the application its palette, as the program does
// on a change; both are put back when it ends.
struct AppearancePin {
    explicit AppearancePin(const Appearance &appearance) { set(appearance); }
    ~AppearancePin()
    {
        AppearanceMonitor::shared().setOverride(std::nullopt);
        qApp->setPalette(DesignSystem::palette(AppearanceMonitor::shared().current()));
    }
    static void set(const Appearance &appearance)
    {
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
    }
};

struct DetailBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    std::unique_ptr<TasksPageModel> model;

    explicit DetailBed(const QString &title = QStringLiteral("Alpha"))
    {
        service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox"))};
        TaskOut due = task("a", title);
        // Three days before the real clock: overdue, in the red of an overdue date.
        due.dueAt = Date::now().addingSeconds(-3 * 86400.0);
        due.priority = 3;
        due.meetingID = QStringLiteral("m1");
        service.rows[QStringLiteral("1")] = {due};
        service.rows[QStringLiteral("all")] = {due};
        model = std::make_unique<TasksPageModel>(service.workspace(), &defaults);
        model->select(TasksPageModel::ListSelection::list(1));
        runTask(model->reads().reloadAll(true));
        model->setSelectedTaskID(QStringLiteral("a"));
    }
};

// The colour of the most opaque pixel of an icon as a button draws it, opacity aside.
// The ink of the most opaque pixel the button draws at rest.
QColor iconInk(QAbstractButton *button)
{
    QImage image(button->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button->render(&image, {}, {}, QWidget::DrawChildren);
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha())
                best = image.pixelColor(x, y);
    best.setAlpha(255);
    return best;
}

// What the pane's fill gives at a point, painted independently of the pane's own sampling.
QColor paintedFillAt(const TaskDetailPane &pane, QPoint point)
{
    QImage image(pane.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QPainterPath shape;
        shape.addRect(QRectF(pane.rect()));
        AppSurfaces::paintFill(p, shape, &pane, AppSurfaceRole::content, Environment::colorIdentity(&pane));
    }
    QColor color = image.pixelColor(point);
    color.setAlpha(255);
    return color;
}

// The middle of what shows of a widget in the pane: the column scrolls, so part of it may not.
QPoint shownCentre(const QWidget &pane, const QWidget *widget)
{
    return QRect(widget->mapTo(&pane, QPoint(0, 0)), widget->size()).intersected(pane.rect()).center();
}

// The title shows every line of its text: none scrolled away or cut off below, and the field
// inside the detail.
void expectTitleWhole(const TaskDetailPane &pane, const std::string &what)
{
    auto *title = pane.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title && title->isVisible()) << what;
    const std::string where = what + " (pane " + std::to_string(pane.width()) + ", title " + std::to_string(title->width()) + "x"
                              + std::to_string(title->height()) + ")";
    const QRect inPane(title->mapTo(&pane, QPoint(0, 0)), title->size());
    EXPECT_TRUE(pane.rect().contains(inPane)) << where << ": the title reaches out of the detail";
    EXPECT_GT(title->width(), title->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) - 1) << where;
    // The plain layout counts a document's height in lines.
    const int lines = int(title->document()->documentLayout()->documentSize().height());
    EXPECT_GE(lines, 1) << where;
    EXPECT_LE(lines * title->fontMetrics().lineSpacing(), title->viewport()->height()) << where << ": lines are cut off below";
    EXPECT_EQ(title->verticalScrollBar()->maximum(), 0) << where << ": part of the title is scrolled away";
}

// The title, its schedule line and the notes under them stand one under the other: a title of
// several lines pushes the rest down instead of running over it.
void expectRowsApart(const TaskDetailPane &pane, const std::string &what)
{
    QStringList order;
    std::vector<QRect> frames;
    auto *content = pane.findChild<QWidget *>(QStringLiteral("tasks.detail.content"));
    ASSERT_TRUE(content) << what;
    for (const char *name : {"tasks.detail.title", "ostrel.task.schedule.summary", "tasks.detail.notes"}) {
        auto *w = pane.findChild<QWidget *>(QString::fromLatin1(name));
        if (!w || !w->isVisibleTo(&pane))
            continue;
        order << QString::fromLatin1(name);
        frames.emplace_back(w->mapTo(content, QPoint(0, 0)), w->size());
    }
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_LE(frames[i - 1].bottom(), frames[i].top()) << what << ": " << order[int(i - 1)].toStdString() << " runs over "
                                                           << order[int(i)].toStdString();
}

// A short title wraps between its words, never inside one.
void expectWordsWhole(const TaskDetailPane &pane, const std::string &what)
{
    auto *title = pane.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
    ASSERT_TRUE(title) << what;
    for (const QString &word : title->text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (title->fontMetrics().horizontalAdvance(word) <= title->viewport()->width())
            continue;
        ADD_FAILURE() << what << " (title " << title->viewport()->width() << " wide): the word '" << word.toStdString() << "' is wider than the field";
    }
}

} // namespace

// The content is at most 660 wide and centred; it keeps 32 above and 40 beside it, or in the
// compact form its own top padding and 18 beside it, and 96 below either way. Given less than the
// content needs with its paddings, the paddings give way and the content stays whole.
TEST(TaskDetailColumn, TheContentSitsInACentredColumnWithTheFormsPaddings)
{
    struct Case {
        const char *what;
        TaskDetailPane::Form form;
        int paneWidth;
        int left, top, width;
    };
    const Case cases[] = {
        {"wide: 660 in the middle", {}, 1000, 170, 32, 660},
        {"narrow: 40 each side", {}, 500, 40, 32, 420},
        {"not compact: its top padding unused", {false, 12, true}, 500, 40, 32, 420},
        {"compact beside the week", {true, 46, true}, 500, 18, 46, 464},
        {"compact and wide", {true, 46, true}, 1000, 170, 46, 660},
        {"in the drawer", {true, 12, false}, 420, 18, 12, 384},
    };
    DetailBed bed;
    for (const Case &c : cases) {
        TaskDetailPane pane(bed.model.get());
        pane.setForm(c.form);
        pane.resize(c.paneWidth, 900);
        pane.show();
        pane.render();
        settleColumn();
        auto *content = pane.findChild<QWidget *>(QStringLiteral("tasks.detail.content"));
        ASSERT_TRUE(content && content->isVisible()) << c.what;
        const QRect r = content->geometry();
        EXPECT_EQ(r.left(), c.left) << c.what;
        EXPECT_EQ(r.top(), c.top) << c.what;
        EXPECT_EQ(r.width(), c.width) << c.what;
        EXPECT_EQ(pane.height() - (r.bottom() + 1), 96) << c.what;
        const int least = content->minimumSizeHint().width();
        EXPECT_EQ(pane.minimumSizeHint().width(), std::max(TaskDetailPane::kMinimumWidth, least)) << c.what;
        pane.resize(least + 10, 900);
        settleColumn();
        EXPECT_EQ(content->width(), least) << c.what;
        EXPECT_EQ(content->x(), 5) << c.what;
    }
}

// Header row, title block and notes are 16 apart; the schedule line is 6 under the title row, in
// the metadata letters; the schedule line, the notes and the links under them start 32 in, under
// the title text.
TEST(TaskDetailColumn, SectionsStackWithTheirSpacingAndTheNotesIndent)
{
    DetailBed bed;
    TaskDetailPane pane(bed.model.get());
    pane.resize(700, 900);
    pane.show();
    pane.render();
    settleColumn();
    const auto child = [&](const char *name) { return pane.findChild<QWidget *>(QString::fromLatin1(name)); };
    QWidget *insert = child("tasks.detail.insert");
    QWidget *ai = child("tasks.detail.ai");
    QWidget *actions = child("tasks.detail.actions");
    QWidget *done = child("tasks.detail.done");
    QWidget *title = child("tasks.detail.title");
    QWidget *date = child("ostrel.task.date.button");
    QWidget *priority = child("tasks.detail.priority");
    QWidget *summary = child("ostrel.task.schedule.summary");
    QWidget *notes = pane.notesEditor();
    QWidget *footer = child("ostrel.task.context.footer");
    ASSERT_TRUE(insert && ai && actions && done && title && date && priority && summary && notes && footer);
    ASSERT_TRUE(summary->isVisible()) << "the task has a due date";
    const int headerBottom = rowBottom({insert, ai, actions});
    const int titleTop = std::min({done->y(), title->y(), date->y(), priority->y()});
    EXPECT_EQ(titleTop - headerBottom, 16);
    EXPECT_EQ(summary->y() - rowBottom({done, title, date, priority}), 6);
    EXPECT_EQ(done->x(), 0) << "the checkbox starts the title row at the column's edge";
    EXPECT_EQ(done->y() - title->y(), 5) << "the checkbox sits level with the title's first line";
    EXPECT_EQ(title->x(), 32) << "the title text starts behind the checkbox";
    EXPECT_EQ(summary->x(), 32);
    const QFont metadata = Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal));
    EXPECT_EQ(summary->font().family(), metadata.family());
    EXPECT_EQ(summary->font().pointSizeF(), metadata.pointSizeF());
    EXPECT_EQ(summary->font().weight(), metadata.weight());
    EXPECT_EQ(notes->x(), 32);
    ASSERT_TRUE(footer->isVisible()) << "the task came from a meeting";
    EXPECT_EQ(footer->x(), 32);
}

// The title wraps at every width the detail is given: beside the list in a window at its least
// width, in the calendar drawer, at the pane's own least width and wide; a short title and one
// long enough to need several lines.
// "Insert" keeps its title while the header row has room for it, and shows its symbol only once
// the pane is too narrow; the titled button is never cut.
// A file or picture dragged over the title goes on to the detail, whose drop target hands it to the
// notes; dragged words still go into the title.
TEST(TaskDetailColumn, FilesDroppedOnTheTitleGoToTheDetailNotIntoTheTitle)
{
    struct Seen : QObject {
        int enters = 0;
        int drops = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            enters += event->type() == QEvent::DragEnter;
            drops += event->type() == QEvent::Drop;
            return false;
        }
    };
    struct Case {
        const char *what;
        std::function<void(QMimeData &)> fill;
        bool reachesDetail;
    };
    const Case cases[] = {
        {"a PDF from the file manager",
         [](QMimeData &m) {
             m.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});
             m.setText(QStringLiteral("file:///tmp/report.pdf"));
         },
         true},
        {"a picture", [](QMimeData &m) { m.setImageData(QImage(4, 4, QImage::Format_RGB32)); m.setText(QStringLiteral("pic")); }, true},
        {"a recording", [](QMimeData &m) { m.setData(QStringLiteral("audio/mp4"), "x"); m.setText(QStringLiteral("memo")); }, true},
        {"words", [](QMimeData &m) { m.setText(QStringLiteral(" and more")); }, false},
    };
    DetailBed bed;
    for (const Case &c : cases) {
        TaskDetailPane pane(bed.model.get());
        pane.resize(700, 900);
        pane.show();
        pane.render();
        settleColumn();
        auto *title = pane.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
        auto *content = pane.findChild<QWidget *>(QStringLiteral("tasks.detail.content"));
        ASSERT_TRUE(title && content) << c.what;
        ASSERT_EQ(title->text(), QStringLiteral("Alpha")) << c.what;
        Seen seen;
        content->installEventFilter(&seen);
        QMimeData mime;
        c.fill(mime);
        const QPoint at = title->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(title->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted()) << c.what;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(title->viewport(), &drop);
        settleColumn();
        content->removeEventFilter(&seen);
        if (c.reachesDetail) {
            EXPECT_EQ(title->text(), QStringLiteral("Alpha")) << c.what;
            EXPECT_EQ(seen.enters, 1) << c.what;
            EXPECT_EQ(seen.drops, 1) << c.what;
        } else {
            EXPECT_NE(title->text(), QStringLiteral("Alpha")) << c.what;
            EXPECT_EQ(seen.enters + seen.drops, 0) << c.what;
        }
    }
}

TEST(TaskDetailColumn, TheInsertMenuDropsItsTitleOnlyWhenTheRowIsTooNarrow)
{
    DetailBed bed;
    TaskDetailPane pane(bed.model.get());
    pane.show();
    pane.render();
    settleColumn();
    auto *insert = pane.findChild<DetailCommandMenu *>(QStringLiteral("tasks.detail.insert"));
    auto *header = pane.findChild<QWidget *>(QStringLiteral("tasks.detail.header"));
    ASSERT_TRUE(insert && header);
    const auto titledWidth = [insert] {
        const QString shown = insert->title();
        insert->setTitle(Strings::Notes::insert());
        const int width = insert->sizeHint().width();
        insert->setTitle(shown);
        return width;
    };
    for (const int width : {1000, 0, 700}) {
        pane.resize(width ? width : pane.minimumSizeHint().width(), 800);
        settleColumn();
        const std::string at = "at " + std::to_string(pane.width());
        EXPECT_LE(insert->geometry().right(), header->width()) << at;
        // Even at the pane's least width the row has room for the title.
        EXPECT_EQ(insert->title(), Strings::Notes::insert()) << at;
        EXPECT_GE(insert->width(), titledWidth()) << at;
    }
    // A row narrower than the titled buttons: the symbol only, and the title again once it fits.
    const QSize roomy = header->size();
    header->resize(titledWidth() + 40, roomy.height());
    EXPECT_EQ(insert->title(), QString());
    EXPECT_EQ(insert->toolTip(), Strings::Notes::insert()) << "its help stays";
    header->resize(roomy);
    EXPECT_EQ(insert->title(), Strings::Notes::insert());
}

// Tab and Shift+Tab go through the header's menus in the order the row shows them.
TEST(TaskDetailColumn, TabFollowsTheHeaderMenusInTheirRowOrder)
{
    DetailBed bed;
    TaskDetailPane pane(bed.model.get());
    pane.resize(700, 900);
    pane.show();
    pane.render();
    settleColumn();
    QApplication::setActiveWindow(&pane);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    QWidget *insert = pane.findChild<DetailCommandMenu *>(QStringLiteral("tasks.detail.insert"));
    QWidget *writing = pane.findChild<WritingToolsMenu *>();
    QWidget *actions = pane.findChild<DetailCommandMenu *>(QStringLiteral("tasks.detail.actions"));
    ASSERT_TRUE(insert && writing && actions);
    insert->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), insert);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), writing);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), actions);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), writing);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), insert);
}

// The header's three menus are the house's command menus: "Insert" (subtle, the plus), the
// writing tools (the sparkles in the accent) and the task actions (subtle, the ellipsis, never
// titled); a command chosen in the open menu runs once the menu has closed.
TEST(TaskDetailColumn, TheHeaderMenusAreTheHouseCommandMenus)
{
    DetailBed bed;
    TaskDetailPane pane(bed.model.get());
    pane.resize(700, 900);
    pane.show();
    pane.render();
    settleColumn();
    auto *insert = pane.findChild<DetailCommandMenu *>(QStringLiteral("tasks.detail.insert"));
    auto *actions = pane.findChild<DetailCommandMenu *>(QStringLiteral("tasks.detail.actions"));
    auto *writing = pane.findChild<WritingToolsMenu *>();
    ASSERT_TRUE(insert && actions && writing);
    struct Case {
        DetailCommandMenu *menu;
        const char *icon;
        QString help;
        QString title;
        HeaderActionStyle style;
    };
    const Case cases[] = {
        {insert, "plus", Strings::Notes::insert(), Strings::Notes::insert(), HeaderActionStyle::subtleSolid},
        {writing, "sparkles", QStringLiteral("Writing tools"), QString(), HeaderActionStyle::appPrimary},
        {actions, "ellipsis", Strings::App::taskActions(), QString(), HeaderActionStyle::subtleSolid},
    };
    int left = -1;
    for (const Case &c : cases) {
        EXPECT_EQ(c.menu->iconName(), QString::fromLatin1(c.icon));
        EXPECT_EQ(c.menu->toolTip(), c.help) << c.icon;
        EXPECT_EQ(c.menu->title(), c.title) << c.icon;
        const auto *style = std::get_if<HeaderActionStyle>(&c.menu->look());
        ASSERT_TRUE(style) << c.icon;
        EXPECT_EQ(*style, c.style) << c.icon;
        EXPECT_FALSE(c.menu->destructiveRole()) << c.icon;
        // In the row's order, 6 apart, at its trailing end.
        const int x = c.menu->mapTo(&pane, QPoint(0, 0)).x();
        if (left >= 0)
            EXPECT_EQ(x - left, 6) << c.icon;
        left = x + c.menu->width();
    }
    auto *header = pane.findChild<QWidget *>(QStringLiteral("tasks.detail.header"));
    ASSERT_TRUE(header);
    EXPECT_EQ(actions->mapTo(header, QPoint(actions->width(), 0)).x(), header->width());
    // The actions menu opened as a person opens it, "Delete" chosen there.
    QTest::mouseClick(actions, Qt::LeftButton);
    QMenu *open = actions->openMenu();
    ASSERT_TRUE(open);
    QStringList shown;
    QAction *remove = nullptr;
    for (QAction *action : open->actions()) {
        shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->text() == Strings::App::deleteText())
            remove = action;
    }
    EXPECT_EQ(shown, QStringList({Strings::App::repeatTask(), QStringLiteral("-"), Strings::App::deleteText()}));
    ASSERT_TRUE(remove);
    EXPECT_TRUE(open->actions().front()->menu()) << "the repeat presets are its submenu";
    remove->trigger();
    open->hide();
    settleColumn();
    EXPECT_EQ(bed.model->commands().toast() ? bed.model->commands().toast()->text : QString(), QStringLiteral("Task deleted"));
}

// While an action runs the header keeps its writing tools menu (a note's busy face does not take
// its place), and a second choice meanwhile starts nothing.
TEST(TaskDetailColumn, TheWritingToolsMenuStaysWhileAnActionRuns)
{
    DetailBed bed;
    TaskDetailPane pane(bed.model.get());
    pane.resize(700, 900);
    pane.show();
    pane.render();
    settleColumn();
    auto *ai = pane.findChild<AIActionsButton *>(QStringLiteral("tasks.detail.ai"));
    ASSERT_TRUE(ai);
    auto runs = std::make_shared<int>(0);
    AIActionsModel::Inputs in = ai->model().inputs();
    in.runTransform = [runs](QString, QString text) -> QCoro::Task<QString> {
        ++*runs;
        co_await QCoro::sleepFor(std::chrono::milliseconds(150));
        co_return text;
    };
    ai->model().setInputs(in);
    // A task's writing tools show no subtitles as tool tips.
    for (const Command &c : ai->menu()->commands())
        EXPECT_FALSE(c.help) << c.id.toStdString();
    const auto choose = [&] {
        const std::vector<Command> commands = ai->menu()->commands();
        const auto elaborate = std::find_if(commands.begin(), commands.end(), [](const Command &c) { return c.id == QLatin1String("elaborate"); });
        ASSERT_NE(elaborate, commands.end());
        elaborate->action();
    };
    choose();
    ASSERT_TRUE(ai->model().busy());
    EXPECT_TRUE(ai->menu()->isVisible());
    EXPECT_FALSE(ai->busyButton()->isVisible());
    choose();
    EXPECT_EQ(*runs, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ai->model().busy(); }));
    EXPECT_TRUE(ai->menu()->isVisible());
}

TEST(TaskDetailColumn, TheTitleWrapsAndIsNeverCut)
{
    const QString titles[] = {QStringLiteral("Post the letter"),
                              QStringLiteral("Write the quarterly report for the board with the numbers from every region")};
    for (const QString &text : titles) {
        DetailBed bed(text);
        struct Case {
            const char *what;
            TaskDetailPane::Form form;
            int width;
        };
        const Case cases[] = {
            {"its least width", {}, 0},
            {"beside the list, narrow", {}, 300},
            {"beside the week", {true, 46, true}, 320},
            {"in the drawer", {true, 12, false}, 340},
            {"wide", {}, 1000},
        };
        for (const Case &c : cases) {
            TaskDetailPane pane(bed.model.get());
            pane.setForm(c.form);
            pane.show();
            pane.render();
            settleColumn();
            pane.resize(c.width ? c.width : pane.minimumSizeHint().width(), 800);
            settleColumn();
            expectTitleWhole(pane, std::string(c.what) + " / " + text.toStdString());
            expectRowsApart(pane, std::string(c.what) + " / " + text.toStdString());
            if (text == titles[0])
                expectWordsWhole(pane, c.what);
        }
        // The page at the size a window at its 920-point minimum gives it (the rail takes the rest).
        TasksPage page(bed.service.workspace(), &bed.defaults);
        page.resize(850, 640);
        page.show();
        page.model().select(TasksPageModel::ListSelection::list(1));
        runTask(page.model().reads().reloadAll(true));
        // Chosen once the page shows no task: the detail's content is shown then.
        page.model().setSelectedTaskID(std::nullopt);
        QTest::qWait(50);
        page.model().setSelectedTaskID(QStringLiteral("a"));
        QTest::qWait(50);
        auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
        ASSERT_TRUE(detail && detail->isVisible());
        expectTitleWhole(*detail, "the page at its least width / " + text.toStdString());
        expectRowsApart(*detail, "the page at its least width / " + text.toStdString());
        if (text == titles[0])
            expectWordsWhole(*detail, "the page at its least width");
        EXPECT_LE(detail->mapTo(&page, QPoint(detail->width(), 0)).x(), page.width()) << "the detail fits the page";
        // The drawer at its least width.
        CalendarPageState::Environment environment;
        environment.defaults = &bed.defaults;
        CalendarPageState state(std::move(environment));
        TaskCalendarDrawer drawer(bed.model.get(), &state);
        drawer.show();
        drawer.showTask(QStringLiteral("a"));
        settleColumn();
        drawer.resize(drawer.minimumSizeHint().width(), 700);
        settleColumn();
        expectTitleWhole(*drawer.detail(), "the drawer at its least width / " + text.toStdString());
        if (text == titles[0])
            expectWordsWhole(*drawer.detail(), "the drawer at its least width");
    }
}

// The content of a shown task can grow after it shows (rows filled in by later reads): the page's
// split then gives the pane its content's least width instead of cutting the content at its edge.
TEST(TaskDetailColumn, ThePagesDetailGrowsWithItsContent)
{
    DetailBed bed(QStringLiteral("Post the letter"));
    for (const int width : {850, 900}) {
        TasksPage page(bed.service.workspace(), &bed.defaults);
        page.resize(width, 700);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.model().select(TasksPageModel::ListSelection::list(1));
        runTask(page.model().reads().reloadAll(true));
        page.model().setSelectedTaskID(QStringLiteral("a"));
        settleColumn();
        auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
        ASSERT_TRUE(detail);
        const int before = detail->minimumSizeHint().width();
        // A notes field that needs more room stands in for wider rows arriving.
        auto *notes = detail->findChild<QWidget *>(QStringLiteral("tasks.detail.notes"));
        ASSERT_TRUE(notes);
        notes->setMinimumWidth(detail->width() + 40);
        settleColumn();
        QTest::qWait(50);
        ASSERT_GT(detail->minimumSizeHint().width(), std::max(before, detail->width() - 1)) << "the content grew past the pane";
        EXPECT_GE(detail->width(), detail->minimumSizeHint().width()) << "the content is cut at " << width;
    }
}

// Return ends the title: no line break goes into it; breaks in pasted text become spaces.
TEST(TaskDetailColumn, TheTitleStaysOneParagraph)
{
    TaskTitleField field;
    field.show();
    field.setText(QStringLiteral("Post\nthe letter"));
    EXPECT_EQ(field.text(), QStringLiteral("Post the letter"));
    QSignalSpy returns(&field, &TaskTitleField::returnPressed);
    field.setFocus();
    field.moveCursorToStart();
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(returns.count(), 1);
    EXPECT_EQ(field.text(), QStringLiteral("Post the letter"));
    field.setPlainText(QString());
    QApplication::clipboard()->setText(QStringLiteral("Buy\r\nstamps\n"));
    field.paste();
    EXPECT_EQ(field.text(), QStringLiteral("Buy stamps "));
}

// The page's column paints the content surface, and the notes editor, which shows one colour of
// its own, gets the colour painted where it sits: flat or the section's tinted gradient, and again
// when the pane is resized. In the drawer the editor keeps its host's colours.
TEST(TaskDetailColumn, TheNotesEditorShowsTheSurfaceItSitsOn)
{
    DetailBed bed;
    // A flat fill, the tinted gradient, the frosted picture.
    enum class Fill { flat, tinted, frosted };
    const auto named = [](Fill f) { return f == Fill::flat ? "flat" : f == Fill::tinted ? "tinted" : "frosted"; };
    FrostedSettings &frosted = FrostedSettings::shared();
    const FrostedAppearance::Selection before = frosted.selection();
    for (const Fill kind : {Fill::flat, Fill::tinted, Fill::frosted}) {
        const bool identity = kind == Fill::tinted;
        frosted.setEnabled(kind == Fill::frosted);
        if (kind == Fill::frosted)
            frosted.setBackground(FrostedAppearance::Background::lake);
        QWidget host;
        if (identity)
            Environment::set(&host, Environment::appColorIdentity, int(AppColorIdentity::tasks));
        auto *pane = new TaskDetailPane(bed.model.get(), &host);
        host.resize(600, 800);
        pane->resize(600, 800);
        host.show();
        pane->render();
        settleColumn();
        QWidget *notes = pane->notesEditor();
        ASSERT_TRUE(notes && notes->isVisible());
        const QPoint centre = shownCentre(*pane, notes);
        const QColor fill = paintedFillAt(*pane, centre);
        ASSERT_NE(fill, QApplication::palette().color(QPalette::Window))
            << "the window colour must differ from the surface, or the test could not see a box";
        EXPECT_EQ(notes->palette().color(QPalette::Window), fill) << named(kind);
        EXPECT_EQ(notes->palette().color(QPalette::Base), fill) << named(kind);
        // Over a fill of more than one colour the editor is handed the very picture behind it,
        // not one colour of it.
        const QBrush brush = notes->palette().brush(QPalette::Window);
        if (kind == Fill::flat) {
            EXPECT_EQ(brush.style(), Qt::SolidPattern);
        } else {
            ASSERT_EQ(brush.style(), Qt::TexturePattern) << named(kind);
            const QImage behind = brush.textureImage();
            ASSERT_EQ(behind.deviceIndependentSize().toSize(), notes->size()) << named(kind);
            const QPoint at = notes->mapTo(pane, QPoint(0, 0));
            const QRect shown = QRect(at, notes->size()).intersected(pane->rect()).translated(-at);
            for (const QPoint p : {shown.topLeft(), shown.topRight(), shown.bottomLeft(), shown.bottomRight(), shown.center()}) {
                QColor seen = behind.pixelColor(p);
                seen.setAlpha(255);
                EXPECT_EQ(seen, paintedFillAt(*pane, at + p)) << named(kind) << " at " << p.x() << "," << p.y();
            }
            if (kind == Fill::frosted)
                EXPECT_NE(behind.pixelColor(shown.topLeft()), behind.pixelColor(shown.bottomRight())) << "the picture is not one colour";
        }
        // The pane paints that very fill around the editor.
        const QImage shot = pane->grab().toImage();
        EXPECT_EQ(shot.pixelColor(4, 4), paintedFillAt(*pane, QPoint(4, 4)));
        pane->resize(1200, 500);
        settleColumn();
        EXPECT_EQ(notes->palette().color(QPalette::Window), paintedFillAt(*pane, shownCentre(*pane, notes))) << "after a resize, " << named(kind);
        // Too short for the content: the column scrolls and the editor runs past the pane's foot.
        pane->resize(600, 260);
        settleColumn();
        ASSERT_GT(notes->mapTo(pane, QPoint(0, notes->height())).y(), pane->height()) << "the editor must run out of sight";
        EXPECT_EQ(notes->palette().color(QPalette::Window), paintedFillAt(*pane, shownCentre(*pane, notes))) << "partly scrolled away, " << named(kind);
        if (kind != Fill::flat) {
            // Scrolled, the picture follows the editor's new place on the pane.
            const QPoint at = notes->mapTo(pane, QPoint(0, 0));
            const QImage behind = notes->palette().brush(QPalette::Window).textureImage();
            const QPoint p = QRect(at, notes->size()).intersected(pane->rect()).translated(-at).center();
            QColor seen = behind.pixelColor(p);
            seen.setAlpha(255);
            EXPECT_EQ(seen, paintedFillAt(*pane, at + p)) << named(kind) << " partly scrolled away";
        }
    }
    frosted.setEnabled(before.enabled);
    frosted.setBackground(before.background);
    TaskDetailPane drawer(bed.model.get());
    drawer.setForm({true, 12, false});
    drawer.resize(400, 700);
    drawer.show();
    drawer.render();
    settleColumn();
    EXPECT_FALSE(drawer.notesEditor()->testAttribute(Qt::WA_SetPalette));
    EXPECT_EQ(drawer.notesEditor()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    EXPECT_EQ(drawer.grab().toImage().pixelColor(4, 4), QApplication::palette().color(QPalette::Window))
        << "the drawer's surface shows through";
}

// Each change of what lies behind the editor, the pane staying as it is, gives the editor the
// fill painted there at the next render: another accent under the tinted fill, the frosted
// picture, another picture, another glass, the window grown around the pane.
TEST(TaskDetailColumn, TheNotesEditorFollowsEachChangeBehindIt)
{
    DetailBed bed;
    FrostedSettings &frosted = FrostedSettings::shared();
    AppPrimaryColor &accent = AppPrimaryColor::shared();
    const FrostedAppearance::Selection before = frosted.selection();
    const AppPrimaryColor::Choice accentBefore = accent.selection();
    const auto restore = qScopeGuard([&] {
        frosted.setEnabled(before.enabled);
        frosted.setBackground(before.background);
        frosted.setOpacity(before.opacity);
        accent.setSelection(accentBefore);
    });
    frosted.setEnabled(false);
    accent.setSelection(AppPrimaryColor::Choice::blue);
    QWidget host;
    Environment::set(&host, Environment::appColorIdentity, int(AppColorIdentity::tasks));
    auto *pane = new TaskDetailPane(bed.model.get(), &host);
    host.resize(600, 800);
    pane->resize(600, 800);
    host.show();
    pane->render();
    settleColumn();
    QWidget *notes = pane->notesEditor();
    ASSERT_TRUE(notes && notes->isVisible());
    const struct {
        const char *what;
        std::function<void()> change;
    } changes[] = {
        {"another accent", [&] { accent.setSelection(AppPrimaryColor::Choice::rose); }},
        {"the frosted picture", [&] {
             frosted.setBackground(FrostedAppearance::Background::lake);
             frosted.setEnabled(true);
         }},
        {"another picture", [&] { frosted.setBackground(FrostedAppearance::Background::dunes); }},
        {"another glass", [&] { frosted.setOpacity(0.95); }},
        {"the window grown", [&] { host.resize(1100, 900); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        const QImage was = notes->palette().brush(QPalette::Window).textureImage();
        const QColor wasColour = notes->palette().color(QPalette::Window);
        c.change();
        settleColumn();
        pane->render();
        settleColumn();
        ASSERT_EQ(pane->size(), QSize(600, 800));
        const QPoint centre = shownCentre(*pane, notes);
        EXPECT_EQ(notes->palette().color(QPalette::Window), paintedFillAt(*pane, centre));
        const QImage behind = notes->palette().brush(QPalette::Window).textureImage();
        ASSERT_FALSE(behind.isNull()) << "the fills here are not one colour";
        const QPoint at = notes->mapTo(pane, QPoint(0, 0));
        const QRect shown = QRect(at, notes->size()).intersected(pane->rect()).translated(-at);
        for (const QPoint p : {shown.topLeft(), shown.bottomRight(), shown.center()}) {
            QColor seen = behind.pixelColor(p);
            seen.setAlpha(255);
            EXPECT_EQ(seen, paintedFillAt(*pane, at + p)) << "at " << p.x() << "," << p.y();
        }
        EXPECT_TRUE(behind != was || notes->palette().color(QPalette::Window) != wasColour) << "the change showed nothing new";
    }
}

// Switched while the detail is on screen, from each appearance to each other one: the schedule
// line, the date and priority buttons, the painted surface and the editor's colour all take the
// new appearance's inks.
TEST(TaskDetailColumn, EveryInkFollowsAnAppearanceSwitchOnScreen)
{
    DetailBed bed;
    AppearancePin pin(Appearance::light());
    for (const Appearance &from : Appearance::all()) {
        for (const Appearance &to : Appearance::all()) {
            if (from == to)
                continue;
            const std::string what = from.name().toStdString() + " to " + to.name().toStdString();
            AppearancePin::set(from);
            TaskDetailPane pane(bed.model.get());
            pane.resize(600, 800);
            pane.show();
            pane.render();
            settleColumn();
            AppearancePin::set(to);
            settleColumn();
            const std::optional<TaskOut> shown = bed.model->commands().loadedTask(QStringLiteral("a"));
            ASSERT_TRUE(shown && shown->dueAt);
            auto *summary = pane.findChild<QLabel *>(QStringLiteral("ostrel.task.schedule.summary"));
            auto *date = pane.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.button"));
            auto *priority = pane.findChild<QAbstractButton *>(QStringLiteral("tasks.detail.priority"));
            ASSERT_TRUE(summary && date && priority);
            EXPECT_EQ(summary->palette().color(QPalette::WindowText), dueDateColor(*shown->dueAt, false, Date::now()).resolve(to)) << what;
            const auto opaque = [](QColor c) {
                c = c.toRgb();
                c.setAlpha(255);
                return c;
            };
            EXPECT_EQ(iconInk(date), opaque(SystemAppearance::secondaryTextColor().resolve(to))) << what;
            EXPECT_EQ(iconInk(priority), opaque(taskPriorityColor(TaskPriority::high)->resolve(to))) << what;
            QWidget *notes = pane.notesEditor();
            EXPECT_EQ(notes->palette().color(QPalette::Window), paintedFillAt(pane, shownCentre(pane, notes))) << what;
            EXPECT_EQ(pane.grab().toImage().pixelColor(4, 4), paintedFillAt(pane, QPoint(4, 4))) << what;
        }
    }
}

// The page makes the detail compact beside the week, with 46 above; the calendar drawer's is
// compact with 12 above, on the drawer's surface.
TEST(TaskDetailColumn, ThePageAndTheDrawerGiveTheirForms)
{
    DetailBed bed;
    TasksPage page(bed.service.workspace(), &bed.defaults);
    page.resize(1400, 800);
    page.show();
    page.model().select(TasksPageModel::ListSelection::list(1));
    runTask(page.model().reads().reloadAll(true));
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settleColumn();
    auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->form(), (TaskDetailPane::Form{false, 46, true}));
    page.model().select(TaskViewSelection{TaskViewSelection::Kind::calendar, 0, {}});
    page.model().setSelectedTaskID(QStringLiteral("a"));
    settleColumn();
    EXPECT_EQ(detail->form(), (TaskDetailPane::Form{true, 46, true}));
    page.model().select(TasksPageModel::ListSelection::list(1));
    settleColumn();
    EXPECT_FALSE(detail->form().compact);

    CalendarPageState::Environment environment;
    environment.defaults = &bed.defaults;
    CalendarPageState state(std::move(environment));
    TaskCalendarDrawer drawer(bed.model.get(), &state);
    EXPECT_EQ(drawer.detail()->form(), (TaskDetailPane::Form{true, 12, false, true}));
}

// The planning form leaves out the header row (insert menu, AI menu, task actions) and the date
// and priority buttons, and sets the title smaller; a page that plans gives a schedule button in
// the buttons' place, in either form, enabled only while planning is possible and the task open.
TEST(TaskDetailColumn, ThePlanningFormAndTheScheduleButton)
{
    struct Case {
        const char *what;
        bool planning;
        bool schedules;
        bool canSchedule;
        bool done;
    };
    const Case cases[] = {
        {"the detail beside the list", false, false, false, false},
        {"the planning form without planning", true, false, false, false},
        {"the planning form that plans", true, true, true, false},
        {"the planning form, planning unavailable", true, true, false, false},
        {"the planning form, the task done", true, true, true, true},
        {"the list's detail given planning", false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DetailBed bed;
        if (c.done) {
            TaskOut shown = *bed.model->commands().loadedTask(QStringLiteral("a"));
            shown.done = true;
            bed.service.rows[QStringLiteral("1")] = {shown};
            bed.service.rows[QStringLiteral("all")] = {shown};
            runTask(bed.model->reads().reloadAll(true));
            bed.model->setSelectedTaskID(QStringLiteral("a"));
        }
        TaskDetailPane pane(bed.model.get());
        pane.resize(700, 900);
        pane.show();
        QStringList planned;
        pane.setForm({true, 12, false, c.planning});
        if (c.schedules)
            pane.setScheduling([&](const QString &id) { planned << id; }, [&] { return c.canSchedule; });
        pane.render();
        settleColumn();
        const auto shown = [&](const char *name) {
            auto *w = pane.findChild<QWidget *>(QString::fromLatin1(name));
            return w && w->isVisibleTo(&pane);
        };
        for (const char *name : {"tasks.detail.header", "tasks.detail.insert", "tasks.detail.ai", "tasks.detail.actions"})
            EXPECT_EQ(shown(name), !c.planning) << name;
        EXPECT_EQ(shown("ostrel.task.date.button"), !c.planning && !c.schedules);
        EXPECT_EQ(shown("tasks.detail.priority"), !c.planning && !c.schedules);
        EXPECT_EQ(shown("ostrel.task.schedule.summary"), true) << "the task has a due date";
        auto *title = pane.findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->font().pixelSize(), c.planning ? 19 : 25);
        if (c.planning)
            EXPECT_EQ(title->mapTo(pane.findChild<QWidget *>(QStringLiteral("tasks.detail.content")), QPoint(0, 0)).y(), 0)
                << "with no header row the title starts the content";
        auto *schedule = pane.findChild<QAbstractButton *>(QStringLiteral("calendar.task.schedule"));
        ASSERT_TRUE(schedule);
        EXPECT_EQ(schedule->isVisibleTo(&pane), c.schedules);
        if (!c.schedules)
            continue;
        EXPECT_EQ(schedule->toolTip(), Strings::App::scheduleTask());
        const bool enabled = c.canSchedule && !c.done;
        EXPECT_EQ(schedule->isEnabled(), enabled);
        QTest::mouseClick(schedule, Qt::LeftButton);
        EXPECT_EQ(planned, enabled ? QStringList{QStringLiteral("a")} : QStringList{});
    }
}

// Each task's detail keeps its own scroll position, apart in the drawer: another task starts at
// the top, and coming back finds the place scrolled to.
TEST(TaskDetailColumn, EachTaskKeepsItsScrollPosition)
{
    EXPECT_EQ(TaskDetailPane::scrollKey(QStringLiteral("a"), {}), QStringLiteral("tasks:document:a:detail"));
    EXPECT_EQ(TaskDetailPane::scrollKey(QStringLiteral("a"), {true, 12, false, true}), QStringLiteral("tasks:document:a:drawer"));

    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("scope")); });
    DetailBed bed;
    TaskOut a = *bed.model->commands().loadedTask(QStringLiteral("a"));
    a.detailMD = QStringList(QStringList(60, QStringLiteral("a line of notes"))).join(QLatin1Char('\n'));
    TaskOut b = task("b", QStringLiteral("Beta"));
    b.detailMD = a.detailMD;
    bed.service.rows[QStringLiteral("1")] = {a, b};
    bed.service.rows[QStringLiteral("all")] = {a, b};
    runTask(bed.model->reads().reloadAll(true));
    bed.model->setSelectedTaskID(QStringLiteral("a"));
    TaskDetailPane pane(bed.model.get());
    pane.resize(600, 300);
    pane.show();
    pane.render();
    settleColumn();
    QScrollBar *bar = pane.findChild<QScrollArea *>(QStringLiteral("tasks.detail.scroll"))->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100) << "the notes make the column scroll";
    // Scrolled as a person would: the bar's own action.
    bar->setSliderPosition(100);
    bar->triggerAction(QAbstractSlider::SliderMove);
    settleColumn();
    ASSERT_EQ(bar->value(), 100);
    bed.model->setSelectedTaskID(QStringLiteral("b"));
    pane.render();
    settleColumn();
    EXPECT_EQ(bar->value(), 0) << "another task starts at the top";
    bed.model->setSelectedTaskID(QStringLiteral("a"));
    pane.render();
    settleColumn();
    EXPECT_EQ(bar->value(), 100) << "the task's place is found again";
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}
