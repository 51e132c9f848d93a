#include "Ostrel/Window/AppNavigation.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SplitViewAutosave.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "tests/support/TempFolder.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QSplitterHandle>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

struct Divider : QSplitter {
    using QSplitter::moveSplitter;   // what a drag of the divider runs
};

void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A page holding the two panes, with its own flag for the sidebar.
struct Page {
    QWidget window;
    bool collapsed = false;
    int writes = 0;
    QWidget *sidebar = new QWidget;
    QWidget *detail = new QWidget;
    app::AppNavigation *navigation = nullptr;

    explicit Page(bool startCollapsed = false) : collapsed(startCollapsed)
    {
        navigation = new app::AppNavigation({[this] { return collapsed; },
                                             [this](bool value) {
                                                 collapsed = value;
                                                 ++writes;
                                             }},
                                            sidebar, detail, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigation);
        window.resize(1000, 600);
    }
    void show()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    QSplitter *splitter() const { return navigation->sections()->splitter(); }
    int sidebarWidth() const { return splitter()->sizes().at(0); }
    void drag(int position)
    {
        static_cast<Divider *>(splitter())->moveSplitter(position, 1);
        settle();
    }
};

struct StillMotion {
    AppearanceRestore restore;
    StillMotion()
    {
        Appearance still = Appearance::light();
        still.reduceMotion = true;
        AppearanceMonitor::shared().setOverride(still);
    }
};

TEST(AppNavigation, ThePagesFlagAndTheDividerFoldTheSidebarBothWays)
{
    StillMotion still;
    Page page;
    page.show();
    EXPECT_EQ(page.sidebarWidth(), 260) << "a first appearance opens at the preferred width";
    EXPECT_TRUE(page.navigation->sections()->sidebarShown());
    EXPECT_FALSE(page.navigation->sections()->inspectorShown());

    page.collapsed = true;
    page.navigation->refresh();
    settle();
    EXPECT_FALSE(page.sidebar->isVisible());
    EXPECT_EQ(page.detail->width(), page.navigation->width());
    page.collapsed = false;
    page.navigation->refresh();
    settle();
    EXPECT_TRUE(page.sidebar->isVisible());
    EXPECT_EQ(page.sidebarWidth(), 260);
    EXPECT_EQ(page.writes, 0) << "the page's own changes are not written back";

    // Dragged shut, the sidebar writes the page's flag once; the page's next layout keeps it shut.
    page.drag(0);
    EXPECT_TRUE(page.collapsed);
    EXPECT_EQ(page.writes, 1);
    page.navigation->refresh();
    settle();
    EXPECT_EQ(page.sidebarWidth(), 0);
    EXPECT_EQ(page.writes, 1);
    // Opened again by the page, at the width it had.
    page.collapsed = false;
    page.navigation->refresh();
    settle();
    EXPECT_EQ(page.sidebarWidth(), 260);

    // A page that starts collapsed shows no sidebar until it opens it, then at the first width.
    Page folded(true);
    folded.show();
    EXPECT_FALSE(folded.sidebar->isVisible());
    folded.collapsed = false;
    folded.navigation->refresh();
    settle();
    EXPECT_EQ(folded.sidebarWidth(), 260);
}

// Dragged shut by the person, the sidebar folds as the page's flag would fold it: no divider is
// left at the edge, and it opens again at the width it had before the drag.
TEST(AppNavigation, ASidebarDraggedShutLeavesNoDividerAndReturnsAtItsWidth)
{
    StillMotion still;
    Page page;
    page.show();
    page.drag(340);
    QSplitterHandle *divider = page.splitter()->handle(1);
    ASSERT_TRUE(divider->isVisible());
    const QPoint grip = divider->rect().center();
    QTest::mousePress(divider, Qt::LeftButton, {}, grip);
    QTest::mouseMove(divider, grip - QPoint(400, 0));
    QTest::mouseRelease(divider, Qt::LeftButton, {}, grip - QPoint(400, 0));
    settle();
    EXPECT_TRUE(page.collapsed);
    EXPECT_FALSE(page.sidebar->isVisible());
    EXPECT_FALSE(divider->isVisible()) << "no divider stays behind at the window's edge";
    EXPECT_EQ(page.detail->width(), page.navigation->width());
    page.navigation->refresh();
    page.collapsed = false;
    page.navigation->refresh();
    settle();
    EXPECT_EQ(page.sidebarWidth(), 340);
    EXPECT_TRUE(divider->isVisible());
}

TEST(AppNavigation, PanesKeepTheirWidthBoundsAndNoWidthsAreSaved)
{
    StillMotion still;
    const std::vector<QString> keysBefore = UserDefaults::standard().keys();
    Page page;
    page.show();
    struct Case {
        int dragTo;
        int sidebar;
    };
    // Below half its least width the sidebar folds (the flag says so); above it, it stops at 220.
    for (const Case c : {Case{150, 220}, Case{400, 400}, Case{700, 500}}) {
        page.drag(c.dragTo);
        EXPECT_EQ(page.sidebarWidth(), c.sidebar) << "dragged to " << c.dragTo;
        EXPECT_FALSE(page.collapsed);
    }
    page.window.resize(640, 600);
    settle();
    EXPECT_GE(page.detail->width(), 360);
    EXPECT_GE(page.sidebarWidth(), 220);
    EXPECT_EQ(UserDefaults::standard().keys(), keysBefore);
}

// A page that names the split for its widths finds them again in a later showing, and its
// sidebar still folds with the divider.
TEST(AppNavigation, APageNamingTheSplitKeepsItsWidthsAndTheFold)
{
    StillMotion still;
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    {
        // Widths left by the plain splitter such a page had before.
        QSplitter earlier;
        earlier.addWidget(new QWidget);
        earlier.addWidget(new QWidget);
        earlier.resize(1000, 600);
        earlier.setSizes({300, 700});
        defaults.set(SplitViewAutosave::keyFor(QStringLiteral("named")), earlier.saveState());
    }
    int dragged = 0;
    {
        Page page;
        (new SplitViewAutosave(page.sidebar, defaults))->apply(QStringLiteral("named"));
        page.show();
        EXPECT_EQ(page.sidebarWidth(), 300);
        EXPECT_EQ(page.splitter()->handleWidth(), 12) << "the earlier splitter's divider width is not taken";
        page.drag(340);
        dragged = page.sidebarWidth();
        EXPECT_EQ(dragged, 340);
        EXPECT_EQ(page.splitter()->handleWidth(), 12);
    }
    ASSERT_TRUE(defaults.data(SplitViewAutosave::keyFor(QStringLiteral("named"))));
    Page again;
    (new SplitViewAutosave(again.sidebar, defaults))->apply(QStringLiteral("named"));
    again.show();
    EXPECT_EQ(again.sidebarWidth(), dragged);
    EXPECT_EQ(again.splitter()->handleWidth(), 12);
    again.drag(0);
    EXPECT_TRUE(again.collapsed) << "the named split still lets the sidebar fold";
}

} // namespace
} // namespace ostrel::test
