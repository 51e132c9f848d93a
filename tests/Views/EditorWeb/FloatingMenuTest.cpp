#include "Ostrel/EditorWeb/EditorFloatingMenu.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/FloatingMenuTooltip.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <memory>

namespace ostrel::test {
namespace {

TEST(FloatingMenu, ToolbarSitsAboveTheSelectionElseBelowElseNowhere)
{
    const QRect visible(0, 0, 1000, 800);
    const QSize size(300, 32);
    // Room above: 8 points above the anchor.
    EXPECT_EQ(EditorFloatingMenu::toolbarFrame(QRect(400, 300, 100, 20), size, visible), QRect(300, 300 - 8 - 32, 300, 32));
    // Near the top: below it.
    EXPECT_EQ(EditorFloatingMenu::toolbarFrame(QRect(400, 10, 100, 20), size, visible), QRect(300, 10 + 20 + 8, 300, 32));
    // Near the right edge: moved left so that it stays inside.
    EXPECT_EQ(EditorFloatingMenu::toolbarFrame(QRect(950, 300, 40, 20), size, visible)->right(), visible.right());
    // Neither fits, or wider than the area: none.
    EXPECT_FALSE(EditorFloatingMenu::toolbarFrame(QRect(400, 30, 100, 750), size, visible));
    EXPECT_FALSE(EditorFloatingMenu::toolbarFrame(QRect(400, 300, 100, 20), QSize(1200, 32), visible));
}

// A control's tooltip stands above the whole menu, centred on the control and kept 4 points inside
// the screen; where the screen has no room above, it goes 4 points below the menu.
TEST(FloatingMenu, ControlTooltipSitsAboveTheMenuElseBelow)
{
    const QRect area(0, 0, 1000, 800);
    const QSize size(80, 20);
    const QRect panel(300, 400, 300, 48);
    struct Case {
        QRect control;
        QRect panel;
        QRect expected;
    };
    const Case cases[] = {
        {QRect(340, 410, 20, 20), panel, QRect(310, 400 - 4 - 20, 80, 20)},
        // Near the left and right edges: held 4 points inside.
        {QRect(0, 410, 20, 20), QRect(0, 400, 300, 48), QRect(4, 376, 80, 20)},
        {QRect(990, 410, 10, 20), QRect(700, 400, 300, 48), QRect(1000 - 4 - 80, 376, 80, 20)},
        // At the top of the screen: below the menu.
        {QRect(340, 10, 20, 20), QRect(300, 10, 300, 48), QRect(310, 10 + 48 + 4, 80, 20)},
        // Exactly room for it above.
        {QRect(340, 30, 20, 20), QRect(300, 28, 300, 48), QRect(310, 4, 80, 20)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatingMenuTooltip::frame(c.control, size, c.panel, area), c.expected) << c.control.x() << "," << c.control.y();

    FloatingMenuTooltip tip;
    tip.showText(QStringLiteral("Bold"), QRect(340, 410, 20, 20), panel, area);
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.text(), QStringLiteral("Bold"));
    EXPECT_TRUE(tip.testAttribute(Qt::WA_TransparentForMouseEvents)) << "the pointer passes through to the menu";
    EXPECT_LT(tip.geometry().bottom(), panel.top());
}

TEST(FloatingMenu, StatesNeedEveryRequiredKey)
{
    const char *good = R"({"id":"sel-toolbar","gen":2,"html":"<button>B</button>","css":"","variables":"",
        "rect":{"x":0,"y":0,"width":120,"height":30},"anchor":{"x":10,"y":40,"width":50,"height":18},"scrollTop":0,"scrollRevision":0,
        "companions":[{"id":"highlight-menu","gen":1,"html":"","css":"","variables":"","rect":{"x":0,"y":0,"width":80,"height":60},
        "anchor":{"x":0,"y":0,"width":1,"height":1},"scrollTop":0,"scrollRevision":0,"toolbarOffset":12}]})";
    auto state = EditorFloatingMenu::State::decode(QJsonDocument::fromJson(good).object());
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->label);
    ASSERT_EQ(state->companions.size(), 1u);
    EXPECT_EQ(state->companions[0].toolbarOffset, 12);
    EXPECT_FALSE(EditorFloatingMenu::State::decode(QJsonDocument::fromJson(R"({"id":"x","gen":1,"html":"","css":"","variables":""})").object()));
}

// The page's popups shown natively: what the menu page reports reaches the editor page only for
// the menu on show.
TEST(FloatingMenu, StaleGesturesAreDroppedAndFreshOnesRelayed)
{
    EditorWebView owner;
    owner.resize(600, 400);
    owner.show();
    QTest::qWait(50);
    const char *json = R"({"id":"link-search","gen":3,"html":"<div class=\"item\">A</div>","css":"","variables":"",
        "rect":{"x":10,"y":60,"width":200,"height":40},"anchor":{"x":10,"y":30,"width":40,"height":18},"scrollTop":0,"scrollRevision":1})";
    owner.applyPopupLayout(QString::fromUtf8(json), {});
    ASSERT_NE(owner.popupPresenter(), nullptr);
    EditorFloatingMenu &menu = *owner.popupPresenter();
    EXPECT_TRUE(menu.isShown());
    menu.handleInteraction(QJsonObject{{"id", "link-search"}, {"gen", 3}, {"scrollRevision", 0}, {"action", "dismiss"}});
    EXPECT_TRUE(menu.isShown()) << "an older scroll revision is dropped, dismissal included";
    menu.handleInteraction(QJsonObject{{"id", "link-search"}, {"gen", "3"}, {"scrollRevision", 1}, {"action", "dismiss"}});
    EXPECT_TRUE(menu.isShown()) << "a generation that is not a number counts as -1";
    menu.handleInteraction(QJsonObject{{"id", "link-search"}, {"gen", 3}, {"scrollRevision", 1}, {"action", "dismiss"}});
    EXPECT_FALSE(menu.isShown());
    // A text that is not a state hides the menu; no regions empties the scroll regions.
    owner.applyPopupLayout(QString::fromUtf8(json), {{{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}}, {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 5}}});
    EXPECT_TRUE(menu.isShown());
    EXPECT_EQ(owner.popupScrollRegions.size(), 1u) << "a region without a size is dropped";
    EXPECT_TRUE(owner.isOverPopupScrollRegion(QPointF(0, 0)));
    EXPECT_FALSE(owner.isOverPopupScrollRegion(QPointF(10, 10))) << "the far edges are outside";
    owner.applyPopupLayout(QStringLiteral("{not json"), {});
    EXPECT_FALSE(menu.isShown());
    EXPECT_TRUE(owner.popupScrollRegions.empty());
}

// The rewrite menu asked for while a control of the floating menu is active opens 4 points below
// that control's lower edge, at its leading edge.
TEST(FloatingMenu, AMenuForTheActiveControlOpensFourPointsBelowIt)
{
    EditorWebView owner;
    owner.resize(600, 400);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const char *json = R"({"id":"link-search","gen":3,"html":"<div class=\"item\">A</div>","css":"","variables":"",
        "rect":{"x":10,"y":60,"width":200,"height":40},"anchor":{"x":10,"y":30,"width":40,"height":18},"scrollTop":0,"scrollRevision":1})";
    owner.applyPopupLayout(QString::fromUtf8(json), {});
    ASSERT_NE(owner.popupPresenter(), nullptr);
    EXPECT_FALSE(owner.pageView()->activeControlPoint()) << "no control active: the page's anchor is used";
    const QRect control(owner.mapToGlobal(QPoint(40, 50)), QSize(30, 20));
    owner.popupPresenter()->activeControlScreenRect = control;
    EXPECT_EQ(owner.pageView()->activeControlPoint(), QPointF(40, 50 + 20 + 4));
}

// An inline editor inside a scroll area: scrolling moves the text under an open menu, so the menu
// follows it, and closes once its text has scrolled out of sight.
TEST(FloatingMenu, FollowsAScrolledInlineEditorAndClosesWhenItsTextLeavesTheView)
{
    QScrollArea area;
    area.resize(600, 300);
    auto *content = new QWidget;
    content->setFixedSize(560, 1200);
    auto *owner = new EditorWebView(content);
    owner->setGeometry(0, 100, 560, 400);
    area.setWidget(content);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const char *json = R"({"id":"link-search","gen":1,"html":"<div class=\"item\">A</div>","css":"","variables":"",
        "rect":{"x":10,"y":60,"width":200,"height":40},"anchor":{"x":10,"y":30,"width":40,"height":18},"scrollTop":0,"scrollRevision":0})";
    owner->applyPopupLayout(QString::fromUtf8(json), {});
    ASSERT_NE(owner->popupPresenter(), nullptr);
    EditorFloatingMenu &menu = *owner->popupPresenter();
    // Placed at once, before the menu page has loaded. No event is processed below: the scroll
    // moves the editor's content widget synchronously.
    ASSERT_TRUE(menu.isShown());
    const QPoint before = menu.panel()->geometry().topLeft();

    area.verticalScrollBar()->setValue(50);
    EXPECT_TRUE(menu.isShown());
    EXPECT_EQ(menu.panel()->geometry().topLeft(), before - QPoint(0, 50)) << "the menu stayed where the text was";

    // The anchor (30 points into the editor, 100 down the content) is now above the viewport.
    area.verticalScrollBar()->setValue(200);
    EXPECT_FALSE(menu.isShown()) << "a menu whose text is out of sight stays open";
    EXPECT_FALSE(menu.panel()->isVisible());
}

// The keyboard's way through the toolbar: colours opened from the focused toolbar may take the
// keyboard, colours opened by the pointer may not, and a hidden menu never takes it from a
// pointer again. (The test platform activates every window it shows, so what is read here is
// each panel's permission to take the keyboard.)
TEST(FloatingMenu, ColoursOpenedFromTheFocusedToolbarTakeTheKeyboard)
{
    EditorWebView owner;
    owner.resize(700, 500);
    owner.move(0, 0);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // Kept inactive: the test platform's activating the panel would otherwise read as the owner's
    // window losing the keyboard, which closes the menu.
    QWidget elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    const QString toolbar = QStringLiteral(R"({"id":"sel-toolbar","gen":1,"html":"<div id=\"sel-toolbar\"><button>B</button></div>","css":"",
        "variables":"","rect":{"x":0,"y":0,"width":160,"height":32},"anchor":{"x":100,"y":200,"width":60,"height":18},
        "scrollTop":0,"scrollRevision":0%1})");
    const QString colours = QStringLiteral(R"(,"companions":[{"id":"highlight-menu","gen":1,"html":"<div>Yellow</div>","css":"",
        "variables":"","rect":{"x":0,"y":0,"width":120,"height":80},"anchor":{"x":100,"y":200,"width":60,"height":18},
        "scrollTop":0,"scrollRevision":0,"toolbarOffset":20}])");
    const auto mayTakeKeyboard = [](QWidget *panel) {
        return !panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) && !panel->testAttribute(Qt::WA_ShowWithoutActivating);
    };
    owner.applyPopupLayout(toolbar.arg(QString()), {});
    ASSERT_NE(owner.popupPresenter(), nullptr);
    EditorFloatingMenu &menu = *owner.popupPresenter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.panel()->isVisible(); }, 60000)) << "the menu page loaded";

    // Opened by the pointer: the colours leave the keyboard where it is.
    owner.applyPopupLayout(toolbar.arg(colours), {});
    ASSERT_NE(menu.companion(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.companion()->panel()->isVisible(); }, 60000));
    EXPECT_FALSE(mayTakeKeyboard(menu.companion()->panel()));
    owner.applyPopupLayout(toolbar.arg(QString()), {});
    ASSERT_EQ(menu.companion(), nullptr);

    menu.focusToolbar();
    ASSERT_TRUE(mayTakeKeyboard(menu.panel()));
    owner.applyPopupLayout(toolbar.arg(colours), {});
    ASSERT_NE(menu.companion(), nullptr);
    QWidget *colourPanel = menu.companion()->panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return colourPanel->isVisible(); }, 60000));
    EXPECT_TRUE(mayTakeKeyboard(colourPanel)) << "opened from the focused toolbar, the colours take the keyboard";
    EXPECT_TRUE(menu.isShown()) << "the toolbar stays while its colours hold the keyboard";

    menu.hide();
    EXPECT_TRUE(menu.panel()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) << "hidden, the toolbar takes no keyboard from a pointer";
    EXPECT_TRUE(menu.panel()->testAttribute(Qt::WA_ShowWithoutActivating));

}

// The page's controls carry their names as titles; the menu page turns the titles into its own
// tooltips and keeps them as the controls' accessible names.
TEST(FloatingMenu, ControlsKeepTheirNamesWhenTheirTitlesBecomeTooltips)
{
    EditorWebView owner;
    owner.resize(700, 500);
    owner.move(0, 0);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QWidget elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    owner.applyPopupLayout(QStringLiteral(R"({"id":"sel-toolbar","gen":1,"css":"","variables":"",
        "html":"<button type=\"button\" title=\"Bold\">B</button><button type=\"button\" title=\"Code\" aria-label=\"Inline code\">C</button>",
        "rect":{"x":0,"y":0,"width":160,"height":32},"anchor":{"x":100,"y":200,"width":60,"height":18},"scrollTop":0,"scrollRevision":0})"),
                           {});
    ASSERT_NE(owner.popupPresenter(), nullptr);
    EditorFloatingMenu &menu = *owner.popupPresenter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.panel()->isVisible(); }, 60000)) << "the menu page loaded";
    auto *view = menu.panel()->findChild<QWebEngineView *>();
    ASSERT_TRUE(view);
    auto read = std::make_shared<QString>();
    const QString script = QStringLiteral(
        "Array.prototype.map.call(document.querySelectorAll('button'), function (b) {"
        " return [b.getAttribute('aria-label'), b.getAttribute('data-tooltip'), b.hasAttribute('title')].join('|'); }).join(';')");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto done = std::make_shared<bool>(false);
        view->page()->runJavaScript(script, [read, done](const QVariant &v) {
            *read = v.toString();
            *done = true;
        });
        if (!QTest::qWaitFor([done] { return *done; }, 5000))
            return false;
        return read->count(QLatin1Char(';')) == 1;
    }, 30000)) << read->toStdString();
    EXPECT_EQ(*read, QStringLiteral("Bold|Bold|false;Inline code|Code|false"));
}

} // namespace
} // namespace ostrel::test
