#include "Ostrel/Window/WindowToolbarSpec.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::app {
namespace {

TEST(WindowToolbarSpec, SearchWidthFollowsTheWindowAndTheMeetingStatus)
{
    struct Case {
        double width;
        bool status;
        int expected;
    };
    for (const auto &c : std::vector<Case>{{1180, false, 520}, {1180, true, 468}, {900, false, 388}, {900, true, 188},
                                           {800, false, 320}, {800, true, 180}, {700, false, 320}, {0, false, 520},
                                           {std::numeric_limits<double>::quiet_NaN(), true, 520}})
        EXPECT_EQ(toolbarSearchWidth(c.width, c.status), c.expected) << c.width << " " << c.status;
}

TEST(WindowToolbarSpec, WhatTheToolbarHolds)
{
    WindowToolbarInput in;
    in.windowWidth = 799;
    in.canGoBack = true;
    in.meetingStatus = MeetingStatusKind::capture;
    auto spec = windowToolbarSpec(in);
    ASSERT_EQ(spec.navigation.size(), 3u);
    EXPECT_EQ(spec.navigation[0].help, QStringLiteral("Hide sidebar (F9)"));
    EXPECT_TRUE(spec.navigation[1].enabled);
    EXPECT_FALSE(spec.navigation[2].enabled);
    EXPECT_TRUE(spec.showsMeetingStatus);
    EXPECT_EQ(spec.meetingControlWidth, 190);
    ASSERT_TRUE(spec.help.has_value());
    EXPECT_TRUE(spec.help->tooltipAtTrailingEdge);

    in.mediaPreviewOpen = true;
    spec = windowToolbarSpec(in);
    for (const auto &b : spec.navigation)
        EXPECT_FALSE(b.enabled) << b.id.toStdString();
    EXPECT_TRUE(spec.searchHidden);
    EXPECT_FALSE(spec.showsMeetingStatus);
    EXPECT_FALSE(spec.help.has_value());

    in.mediaPreviewOpen = false;
    in.helpVisible = true;
    in.meetingStatus = MeetingStatusKind::preparation;
    in.windowWidth = 800;
    spec = windowToolbarSpec(in);
    EXPECT_FALSE(spec.help.has_value());
    EXPECT_FALSE(spec.showsMeetingStatus);
    EXPECT_EQ(spec.searchWidth, 320);
    EXPECT_EQ(spec.meetingControlWidth, 260);
}

TEST(WindowToolbarSpec, TopBarIconHover)
{
    const auto disabled = topBarIconLook(true, false, true, true, false, false);
    EXPECT_EQ(disabled.plateOpacity, 0);
    EXPECT_FALSE(disabled.tooltip);
    EXPECT_EQ(disabled.scale, 1.0);
    const auto hovered = topBarIconLook(true, true, true, true, false, false);
    EXPECT_EQ(hovered.scale, 1.03);
    EXPECT_EQ(hovered.plateOpacity, 0.08);
    EXPECT_EQ(hovered.shadowOpacity, 0.18);
    const auto contrast = topBarIconLook(true, true, true, true, true, true);
    EXPECT_EQ(contrast.scale, 1.0);
    EXPECT_EQ(contrast.plateOpacity, 0.12);
    EXPECT_EQ(contrast.shadowOpacity, 0);
    EXPECT_EQ(topBarIconLook(false, true, true, true, false, true).iconOpacity, 1.0);
}

} // namespace
} // namespace ostrel::app

#include "Ostrel/App/ToolbarSearchAnchor.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QPushButton>
#include <QtTest/QTest>
#include <QtGui/QKeyEvent>

#include <algorithm>
#include <cstdlib>

namespace ostrel::app {
namespace {

TEST(ToolbarSearchAnchor, PlacementPanelAndFocusSelection)
{
    // Width: the window less 24, or the anchor plus 40, whichever is smaller; centred on the window.
    auto p = ToolbarSearchAnchor::placement(QRect(10, 14, 380, 32), QSize(400, 800));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width(), 376);
    EXPECT_EQ(p->x(), 200 - 188);
    EXPECT_EQ(p->y(), 10);
    p = ToolbarSearchAnchor::placement(QRect(100, 14, 400, 32), QSize(1200, 800));
    EXPECT_EQ(p->width(), 440);
    EXPECT_EQ(p->x(), 600 - 220);
    // Height: the room below the top edge less 12, at most 420.
    EXPECT_EQ(ToolbarSearchAnchor::placement(QRect(0, 4, 300, 32), QSize(1200, 300))->height(), 288);
    EXPECT_EQ(ToolbarSearchAnchor::placement(QRect(0, 4, 300, 32), QSize(1200, 1000))->height(), 420);
    EXPECT_FALSE(ToolbarSearchAnchor::placement(QRect(0, 4, 0, 32), QSize(1200, 1000)));

    EXPECT_EQ(ToolbarSearchAnchor::panelRect(QSize(440, 420), QSize(300, 200), true), QRect(70, 4, 300, 32));
    EXPECT_EQ(ToolbarSearchAnchor::panelRect(QSize(440, 420), QSize(300, 200), false), QRect(70, 4, 300, 200));
    EXPECT_EQ(ToolbarSearchAnchor::clampSelection(3, 4, 5), (std::pair<int, int>{3, 2}));
    EXPECT_EQ(ToolbarSearchAnchor::clampSelection(9, 4, 5), (std::pair<int, int>{5, 0}));
}

// The resting field takes the slot's width each time the slot changes: made while the slot was
// 520 wide, it stayed 520 when a capture's status narrowed the slot and was cut at the edge of
// the overlay (a window 900 wide gives 388 without the status and 188 with it).
// A resting field like the quick-open view's: as large as its fixed size.
class RestingField : public QLineEdit {
public:
    QSize sizeHint() const override { return minimumSize(); }
};

TEST(ToolbarSearchAnchor, TheRestingFieldFollowsTheSlotsWidth)
{
    QWidget window;
    window.resize(900, 400);
    QLineEdit *field = nullptr;
    auto *anchor = new ToolbarSearchAnchor(
        [&field](int resting, int, int) {
            field = new RestingField;
            field->setFixedSize(resting, 32);
            return field;
        },
        [](QWidget *content, int resting, int, int) { content->setFixedSize(resting, 32); }, &window);
    anchor->setGeometry(190, 10, 520, 32);
    window.show();
    QApplication::processEvents();
    ASSERT_TRUE(field && anchor->host());
    const struct {
        int slot;
        const char *what;
    } cases[] = {{388, "no capture"}, {188, "a capture's status showing"}, {520, "the status gone at a wide window"}, {180, "a window 800 wide"}};
    for (const auto &c : cases) {
        anchor->setGeometry((900 - c.slot) / 2, 10, c.slot, 32);
        QApplication::processEvents();
        EXPECT_EQ(field->width(), c.slot) << c.what;
        // The whole field lies inside the overlay, centred on the window.
        const QRect shown(field->mapTo(&window, QPoint(0, 0)), field->size());
        EXPECT_TRUE(anchor->host()->geometry().contains(shown)) << c.what;
        EXPECT_EQ(shown.center().x(), 449) << c.what;
    }
}

// The overlay is no child of its toolbar slot, so what the slot is told must reach it: a disabled
// slot disables the search, and a hidden slot (a media preview over the window) hides it and
// leaves nothing of it to click.
TEST(ToolbarSearchAnchor, TheOverlayFollowsItsSlotsEnabledAndShownStates)
{
    QWidget window;
    window.resize(900, 400);
    QLineEdit *field = nullptr;
    auto *anchor = new ToolbarSearchAnchor(
        [&field](int resting, int, int) {
            field = new RestingField;
            field->setFixedSize(resting, 32);
            return field;
        },
        &window);
    anchor->setGeometry(190, 10, 520, 32);
    window.show();
    QApplication::processEvents();
    ASSERT_TRUE(field && anchor->host());
    ASSERT_TRUE(field->isEnabled() && anchor->host()->isVisible());

    anchor->setEnabled(false);
    QApplication::processEvents();
    EXPECT_FALSE(field->isEnabled()) << "a disabled slot disables the search";
    anchor->setEnabled(true);
    QApplication::processEvents();
    EXPECT_TRUE(field->isEnabled());

    anchor->hide();
    QApplication::processEvents();
    EXPECT_FALSE(anchor->host()->isVisible()) << "a hidden slot hides the search";
    anchor->show();
    QApplication::processEvents();
    EXPECT_TRUE(anchor->host()->isVisible());
}

// A search field like the palette's: taking the keyboard opens the panel, Escape closes it and
// asks for the focus back.
class EscapingField : public QLineEdit {
public:
    ToolbarSearchAnchor *anchor = nullptr;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        if (anchor)
            anchor->setPresented(true);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Escape || !anchor) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        anchor->setPresented(false);
        clearFocus();
        anchor->restoreFocus();
    }
};

// Escape from the search gives the keyboard back to the control that had it, however the search
// was opened (by a command, a click or Tab into its field); when a redraw took that control away
// meanwhile, the first control of its page takes it.
TEST(ToolbarSearchAnchor, EscapeGivesTheKeyboardBack)
{
    enum class Opened { byCommand, byFocusingTheField };
    struct Case {
        const char *what;
        Opened opened;
        bool previousGone;
        const char *expected;
    };
    const Case cases[] = {
        {"a command", Opened::byCommand, false, "second"},
        {"focusing the field", Opened::byFocusingTheField, false, "second"},
        {"a command, the control redrawn away", Opened::byCommand, true, "first"},
        {"focusing the field, the control redrawn away", Opened::byFocusingTheField, true, "first"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(900, 400);
        auto *rail = new QPushButton(QStringLiteral("rail"), &window);
        rail->setGeometry(0, 60, 80, 30);
        auto *page = new QWidget(&window);
        page->setGeometry(100, 60, 700, 300);
        auto *first = new QPushButton(QStringLiteral("first"), page);
        first->setObjectName(QStringLiteral("first"));
        first->setGeometry(0, 0, 100, 30);
        auto *row = new QWidget(page);
        row->setGeometry(0, 40, 300, 40);
        auto *second = new QPushButton(QStringLiteral("second"), row);
        second->setObjectName(QStringLiteral("second"));
        second->setGeometry(0, 0, 100, 30);
        EscapingField *field = nullptr;
        auto *anchor = new ToolbarSearchAnchor([&field](int resting, int, int) {
            field = new EscapingField;
            field->setFixedSize(resting, 32);
            return field;
        }, &window);
        anchor->setGeometry(250, 10, 400, 32);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(field);
        field->anchor = anchor;
        second->setFocus(Qt::TabFocusReason);
        if (c.opened == Opened::byCommand) {
            anchor->setPresented(true);
            field->setFocus(Qt::ShortcutFocusReason);
        } else {
            field->setFocus(Qt::TabFocusReason);
        }
        ASSERT_TRUE(anchor->isPresented());
        ASSERT_TRUE(field->hasFocus());
        if (c.previousGone)
            delete row;
        QTest::keyClick(field, Qt::Key_Escape);
        ASSERT_FALSE(anchor->isPresented());
        if (!QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 1000)) {
            ADD_FAILURE() << "nothing has the keyboard";
            continue;
        }
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.expected));
        EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << "its ring shows";
    }
}

// The open panel casts its shadow from a silhouette under it that takes no clicks: a press
// beside the panel still reaches what lies there. It looks as the toolkit's drop shadow (black,
// blur 60, 12 down) cast by the panel's silhouette, pixel for pixel, for a short panel and for a
// tall one (whose picture is stretched from a smaller one). No shadow is left once the look has none.
TEST(ToolbarSearchAnchor, ThePanelsShadowLiesUnderItAndTakesNoClicks)
{
  for (const QSize size : {QSize(400, 120), QSize(400, 300)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    QWidget window;
    window.resize(900, 500);
    auto *below = new QPushButton(QStringLiteral("below"), &window);
    below->setGeometry(0, 100, 900, 400);
    // It takes no focus: a focused button carries the ring the reference's would not.
    below->setFocusPolicy(Qt::NoFocus);
    QWidget *panel = nullptr;
    auto *anchor = new ToolbarSearchAnchor([&panel, size](int, int, int) {
        panel = new RestingField;
        panel->setFixedSize(size);
        return panel;
    }, &window);
    ToolbarSearchAnchor::ContentLook look{12, 0.45, false};
    anchor->setContentLook([&look](QWidget *) { return look; });
    anchor->setGeometry(250, 10, 400, 32);
    window.show();
    anchor->setPresented(true);
    QApplication::processEvents();
    ASSERT_TRUE(panel && anchor->shadow());
    QWidget *shadow = anchor->shadow();
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRect panelInWindow(panel->mapTo(&window, QPoint(0, 0)), panel->size());
    EXPECT_TRUE(shadow->geometry().contains(panelInWindow.adjusted(-40, -20, 40, 60))) << "reaches past the panel";
    const QList<QWidget *> stack = window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_LT(stack.indexOf(shadow), stack.indexOf(anchor->host())) << "under the panel";
    const QPoint beside = panel->mapTo(&window, QPoint(panel->width() / 2, panel->height() + 10));
    EXPECT_EQ(window.childAt(beside), below);

    // The same window with the toolkit's shadow effect on a silhouette of the panel's place.
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QWidget reference;
    reference.resize(window.size());
    auto *referenceBelow = new QPushButton(QStringLiteral("below"), &reference);
    referenceBelow->setGeometry(below->geometry());
    referenceBelow->setFocusPolicy(Qt::NoFocus);
    class Silhouette : public QWidget {
    public:
        using QWidget::QWidget;
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
            painter.fillPath(shape, Qt::black);
        }
    };
    auto *silhouette = new Silhouette(&reference);
    silhouette->setGeometry(panelInWindow);
    auto *effect = new QGraphicsDropShadowEffect(silhouette);
    effect->setBlurRadius(60);
    effect->setOffset(0, 12);
    effect->setColor(QColor::fromRgbF(0, 0, 0, 0.45f));
    silhouette->setGraphicsEffect(effect);
    const QImage expected = reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), expected.size());
    int worst = 0, darkened = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (panelInWindow.contains(x, y))
                continue;
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (qGray(b) + 8 < qGray(expected.pixel(450, 480)))
                ++darkened;
        }
    }
    EXPECT_GT(darkened, 1000) << "the reference casts a shadow";
    EXPECT_LE(worst, 2);

    look = {8, 0, false};
    anchor->refreshContent();
    EXPECT_FALSE(shadow->isVisible());
  }
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *watched) { watched->installEventFilter(this); }
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

// Under a panel that fills its rounded frame opaquely, the shadow is hidden but for the corners
// and the edge: a paint of the panel's middle (its rows) draws no shadow, one at a corner does, and
// the window looks the same as with the shadow drawn under all of it.
TEST(ToolbarSearchAnchor, AnOpaquePanelsMiddleDrawsNoShadowUnderIt)
{
    class OpaquePanel : public QWidget {
    public:
        using QWidget::QWidget;
        QSize sizeHint() const override { return minimumSize(); }
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
            painter.fillPath(shape, QColor(250, 250, 250));
        }
    };
    const auto shown = [](bool opaque, int *middleDraws, int *cornerDraws) {
        QWidget window;
        window.resize(900, 500);
        auto *page = new QPushButton(QStringLiteral("below"), &window);
        page->setGeometry(0, 40, 900, 460);
        QWidget *panel = nullptr;
        auto *anchor = new ToolbarSearchAnchor([&panel](int, int, int) {
            panel = new OpaquePanel;
            panel->setFixedSize(400, 300);
            return panel;
        }, &window);
        ToolbarSearchAnchor::ContentLook look{12, 0.45, false, opaque};
        anchor->setContentLook([&look](QWidget *) { return look; });
        anchor->setGeometry(250, 10, 400, 32);
        window.show();
        anchor->setPresented(true);
        QApplication::processEvents();
        int before = anchor->shadowDraws();
        panel->repaint(QRect(20, 60, 360, 44));
        *middleDraws = anchor->shadowDraws() - before;
        before = anchor->shadowDraws();
        panel->repaint(QRect(0, 0, 6, 6));
        *cornerDraws = anchor->shadowDraws() - before;
        return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    int middle = 0, corner = 0;
    const QImage drawnUnder = shown(false, &middle, &corner);
    EXPECT_EQ(middle, 1) << "a panel that is not opaque shows the shadow through";
    const QImage opaque = shown(true, &middle, &corner);
    EXPECT_EQ(middle, 0);
    EXPECT_EQ(corner, 1);
    EXPECT_TRUE(opaque == drawnUnder) << "the same pixels";
}

// Every letter typed in the open panel asks the overlay to follow its content: with the look and
// the size the same, the shadow is not painted again, and a repaint of the panel's rows reuses
// the blurred picture. A new look repaints it; only a new size makes the picture again.
TEST(ToolbarSearchAnchor, ALetterInThePanelLeavesItsShadowAsItWas)
{
    QWidget window;
    window.resize(900, 500);
    QWidget *panel = nullptr;
    auto *anchor = new ToolbarSearchAnchor([&panel](int, int, int) {
        panel = new RestingField;
        panel->setFixedSize(400, 120);
        return panel;
    }, &window);
    ToolbarSearchAnchor::ContentLook look{12, 0.45, false};
    anchor->setContentLook([&look](QWidget *) { return look; });
    anchor->setGeometry(250, 10, 400, 32);
    window.show();
    anchor->setPresented(true);
    QApplication::processEvents();
    ASSERT_TRUE(panel && anchor->shadow());
    PaintCounter counter(anchor->shadow());
    for (int letter = 0; letter < 5; ++letter) {
        anchor->refreshContent();
        QApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);
    panel->update();
    QApplication::processEvents();
    const QRect underPanel = QRect(panel->mapTo(&window, QPoint(0, 0)), panel->size()).translated(-anchor->shadow()->pos());
    EXPECT_TRUE(counter.painted.subtracted(QRegion(underPanel)).isEmpty()) << "only under the panel";
    EXPECT_EQ(anchor->shadowPicturesMade(), 1);

    look = {12, 0.3, false};
    anchor->refreshContent();
    QApplication::processEvents();
    EXPECT_EQ(counter.painted.boundingRect(), anchor->shadow()->visibleRegion().boundingRect());
    EXPECT_EQ(anchor->shadowPicturesMade(), 1);
    panel->setFixedSize(400, 200);
    anchor->refreshContent();
    QApplication::processEvents();
    EXPECT_EQ(anchor->shadowPicturesMade(), 2);
    // Tall enough for the stretched picture: made once for every such height.
    for (const int height : {300, 340, 260}) {
        panel->setFixedSize(400, height);
        anchor->refreshContent();
        QApplication::processEvents();
    }
    EXPECT_EQ(anchor->shadowPicturesMade(), 3);
}

} // namespace
} // namespace ostrel::app

#include "Ostrel/Design/AppFocusAppearance.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::app {
namespace {

TEST(AccentColorName, EveryChoiceHasItsOwnName)
{
    EXPECT_EQ(accentColorName(QStringLiteral("forest")), QStringLiteral("Forest green"));
    QSet<QString> names;
    for (const char *c : {"blue", "forest", "plum", "amber", "rose"})
        names.insert(accentColorName(QString::fromLatin1(c)));
    EXPECT_EQ(names, (QSet<QString>{"Blue", "Forest green", "Plum", "Amber", "Rose"}));
}

// The menu bar's extension button asks the style for its icon as the bar is made: the program's
// style answers with the design's symbols, drawn when shown, not with the base style's PNG.
TEST(AppFocusAppearance, ExtensionButtonIconsAreTheDesignsSymbols)
{
    AppFocusAppearance::install();
    const std::pair<QStyle::StandardPixmap, const char *> cases[] = {
        {QStyle::SP_ToolBarHorizontalExtensionButton, "chevron.right"},
        {QStyle::SP_ToolBarVerticalExtensionButton, "chevron.down"},
    };
    for (const auto &[which, symbol] : cases) {
        const QIcon icon = QApplication::style()->standardIcon(which);
        EXPECT_EQ(icon.name(), QString::fromLatin1(symbol));
        EXPECT_FALSE(icon.pixmap(QSize(16, 16)).isNull()) << symbol;
    }
}

bool imageFormatPluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// A line edit's clear button takes the base style's icon only when the button is first drawn
// (reading that PNG loads every image format plugin), and draws exactly the base style's picture.
TEST(AppFocusAppearance, TheClearButtonIconIsTheBaseStylesReadWhenDrawn)
{
    QApplication::setStyle(DesignSystem::makeStyle());
    AppFocusAppearance::install();
    const bool loadedBefore = imageFormatPluginLoaded();
    QLineEdit field;
    field.setClearButtonEnabled(true);
    field.resize(240, 32);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    if (!loadedBefore)
        EXPECT_FALSE(imageFormatPluginLoaded());
    const auto *program = qobject_cast<const QProxyStyle *>(QApplication::style());
    ASSERT_NE(program, nullptr);
    const QIcon base = program->baseStyle()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, &field);
    const QIcon given = QApplication::style()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, &field);
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
        for (const int side : {16, 32})
            EXPECT_EQ(given.pixmap(QSize(side, side), mode).toImage(), base.pixmap(QSize(side, side), mode).toImage()) << side;
    EXPECT_EQ(given.actualSize(QSize(16, 16)), base.actualSize(QSize(16, 16)));
}

// Installed over the design system's style, the program keeps that style's drawing under it: a
// dark menu keeps the edge that sets it off from the sidebar (a fresh base style drew it all but
// black).
TEST(AppFocusAppearance, TheDesignSystemsStyleStaysUnderIt)
{
    QApplication::setStyle(DesignSystem::makeStyle());
    AppFocusAppearance::install();
    EXPECT_EQ(QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).name(), QStringLiteral("chevron.right"));
    const Appearance dark = Appearance::darkAppearance();
    QMenu menu;
    menu.addAction(QStringLiteral("Rename"));
    menu.addAction(QStringLiteral("Delete list…"));
    menu.setPalette(DesignSystem::palette(dark));
    menu.resize(menu.sizeHint());
    const QImage image = menu.grab().toImage();
    const QColor sidebar = compositeOver(ColorTokens::sidebarSurface().resolve(dark), SystemColors::color(SystemColor::windowBackground, dark));
    const QColor edge = image.pixelColor(0, image.height() / 2);
    EXPECT_GE(std::abs(edge.lightness() - sidebar.lightness()), 40) << edge.name().toStdString() << " on " << sidebar.name().toStdString();
}

// A focused field looks exactly like an unfocused one, pixel for pixel: the search fields and the
// invitation field show no focus outline of the base style (buttons and pop-up combo boxes carry
// the design's ring instead).
TEST(AppFocusAppearance, AFocusedControlLooksLikeAnUnfocusedOne)
{
    AppFocusAppearance::install();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Before"));
    auto *edit = new QLineEdit;   // empty: a tab into it selects no text
    edit->setReadOnly(true);     // no text cursor, which blinks
    auto *button = new QPushButton(QStringLiteral("Invite"));
    auto *combo = new QComboBox;
    combo->addItem(QStringLiteral("Week"));
    for (QWidget *w : std::initializer_list<QWidget *>{before, edit, button, combo})
        layout->addWidget(w);
    window.resize(240, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    before->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (QWidget *control : std::initializer_list<QWidget *>{edit}) {
        before->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage unfocused = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(control->hasFocus()) << control->metaObject()->className();
        EXPECT_TRUE(control->grab().toImage() == unfocused) << control->metaObject()->className();
    }
}

} // namespace
} // namespace ostrel::app
