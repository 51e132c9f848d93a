#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/SystemColors.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QScrollBar>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::test {

namespace {

using R = AppSurfaceRole;
using K = AppSurfaces::FillKind;

// Puts the frosted picture back as the program starts (on) when a test that switches it ends.
struct FrostedRestore {
    bool enabled = FrostedSettings::shared().selection().enabled;
    FrostedAppearance::Background background = FrostedSettings::shared().selection().background;
    ~FrostedRestore()
    {
        FrostedSettings::shared().setEnabled(enabled);
        FrostedSettings::shared().setBackground(background);
    }
};

void useAppearance(const Appearance &appearance)
{
    AppearanceMonitor::shared().setOverride(appearance);
    qApp->setPalette(DesignSystem::palette(appearance));
}

QImage shot(QWidget &window)
{
    QTest::qWait(20);
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Channels apart by at most `tolerance` (gradients round per pixel).
bool near(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// Which fill a region gets: the sidebar header never paints; with the picture on and an
// appearance that allows it every other role is frosted; otherwise the rail and the sidebars share
// the window gradient and the other roles paint their own colour.
TEST(AppSurface, FillKindByRoleAppearanceAndPicture)
{
    Appearance reduced = Appearance::light();
    reduced.reduceTransparency = true;
    Appearance contrastOnly = Appearance::darkAppearance();
    contrastOnly.increasedContrast = true;
    struct Case {
        const char *name;
        Appearance appearance;
        bool frosted;
        K rail, navigation, sidebar, header, content, card;
    };
    const Case cases[] = {
        {"light, picture on", Appearance::light(), true, K::frosted, K::frosted, K::frosted, K::clear, K::frosted, K::frosted},
        {"dark, picture on", Appearance::darkAppearance(), true, K::frosted, K::frosted, K::frosted, K::clear, K::frosted, K::frosted},
        {"light, picture off", Appearance::light(), false, K::windowGradient, K::windowGradient, K::windowGradient, K::clear,
         K::roleGradient, K::roleGradient},
        {"dark, picture off", Appearance::darkAppearance(), false, K::windowGradient, K::windowGradient, K::windowGradient, K::clear,
         K::roleGradient, K::roleGradient},
        {"reduce transparency", reduced, true, K::windowGradient, K::windowGradient, K::windowGradient, K::clear, K::roleGradient,
         K::roleGradient},
        {"increased contrast", contrastOnly, true, K::windowGradient, K::windowGradient, K::windowGradient, K::clear, K::roleGradient,
         K::roleGradient},
        {"high contrast", Appearance::named(true, true), true, K::windowGradient, K::windowGradient, K::windowGradient, K::clear,
         K::roleGradient, K::roleGradient},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppSurfaces::fillKind(R::rail, c.frosted, c.appearance), c.rail);
        EXPECT_EQ(AppSurfaces::fillKind(R::navigationSidebar, c.frosted, c.appearance), c.navigation);
        EXPECT_EQ(AppSurfaces::fillKind(R::sidebar, c.frosted, c.appearance), c.sidebar);
        EXPECT_EQ(AppSurfaces::fillKind(R::sidebarHeader, c.frosted, c.appearance), c.header);
        EXPECT_EQ(AppSurfaces::fillKind(R::content, c.frosted, c.appearance), c.content);
        EXPECT_EQ(AppSurfaces::fillKind(R::meetingCard, c.frosted, c.appearance), c.card);
    }
}

// The window gradient runs over the window, not the region: the rail's along the window's
// diagonal wherever the region sits, the sidebars' down the top 200 points of the content, which
// in a main window starts below its tool bar.
TEST(AppSurface, WindowGradientIsMeasuredFromTheWindow)
{
    const AppSurfaces::WindowGeometry window{QRectF(-76, -40, 1000, 700), 10};
    EXPECT_EQ(AppSurfaces::windowGradientLine(R::rail, window), QLineF(-76, -40, 924, 660));
    EXPECT_EQ(AppSurfaces::windowGradientLine(R::navigationSidebar, window), QLineF(-76, 10, -76, 210));
    EXPECT_EQ(AppSurfaces::windowGradientLine(R::sidebar, window), QLineF(-76, 10, -76, 210));

    QMainWindow main;
    main.resize(800, 600);
    auto *bar = main.addToolBar(QStringLiteral("bar"));
    bar->addAction(QStringLiteral("Go"));
    auto *central = new QWidget;
    auto *pane = new QWidget(central);
    pane->setGeometry(100, 30, 200, 200);
    main.setCentralWidget(central);
    main.show();
    QTest::qWait(20);
    const auto geometry = AppSurfaces::windowGeometry(pane);
    ASSERT_TRUE(geometry);
    const QPoint paneInWindow = pane->mapTo(&main, QPoint(0, 0));
    EXPECT_EQ(geometry->frame, QRectF(-paneInWindow.x(), -paneInWindow.y(), 800, 600));
    EXPECT_EQ(geometry->contentTop, -30);
    EXPECT_GT(central->mapTo(&main, QPoint(0, 0)).y(), 0);
}

// With the picture off, two rail regions side by side show one gradient: the pixels either side
// of their seam agree, and the far corners carry the tinted colours of the gradient's ends. A
// sidebar list that painted its base colour now shows the sidebar's surface.
TEST(AppSurface, RegionsPaintTheirRoleAndJoinAcrossTheWindow)
{
    AppearanceRestore restore;
    FrostedRestore frosted;
    FrostedSettings::shared().setEnabled(false);
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        useAppearance(appearance);
        QWidget window;
        window.resize(600, 400);
        Environment::set(&window, Environment::appColorIdentity, int(AppColorIdentity::tasks));
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *left = new QWidget;
        auto *right = new QWidget;
        auto *list = new QListWidget;
        list->setFrameShape(QFrame::NoFrame);
        list->addItem(QStringLiteral("Inbox"));
        left->setFixedWidth(100);
        right->setFixedWidth(100);
        row->addWidget(left);
        row->addWidget(right);
        row->addWidget(list, 1);
        AppSurface::apply(left, R::rail);
        AppSurface::apply(right, R::rail);
        AppSurface::apply(list, R::sidebar);
        window.show();
        const QImage image = shot(window);
        // The gradient as the whole window would show it.
        QImage reference(window.size(), QImage::Format_RGB32);
        {
            QPainter p(&reference);
            QLinearGradient g(QPointF(0, 0), QPointF(window.width(), window.height()));
            for (double stop : {0.0, 0.45, 1.0})
                g.setColorAt(stop, AppSurfaces::tintedSurfaceColor(R::rail, stop).resolve(appearance));
            p.fillRect(reference.rect(), g);
        }
        int apart = 0;
        for (int y = 0; y < 400; y += 3)
            for (int x = 0; x < 200; x += 3)
                if (!near(image.pixelColor(x, y), reference.pixelColor(x, y), 1))
                    ++apart;
        EXPECT_EQ(apart, 0) << "the rail regions do not show the window's gradient";
        EXPECT_NE(image.pixelColor(0, 0), image.pixelColor(199, 399)) << "the rail is flat";
        // The list's empty part, below its rows.
        const QColor listFill = image.pixelColor(400, 390);
        EXPECT_TRUE(near(listFill, AppSurfaces::tintedSurfaceColor(R::sidebar, 1).resolve(appearance)));
        EXPECT_FALSE(near(listFill, SystemColors::color(SystemColor::textBackground, appearance), 0)) << "the list paints its base";
        // A change of role shows at once.
        AppSurface::apply(list, R::content);
        EXPECT_EQ(AppSurface::of(list)->role(), R::content);
    }
}

// Frosted, a list's surface stays put on the window while its rows scroll: the viewport is
// painted anew, not moved.
TEST(AppSurface, FrostedListKeepsThePictureStillWhileScrolling)
{
    AppearanceRestore restore;
    FrostedRestore frosted;
    FrostedSettings::shared().setEnabled(true);
    useAppearance(Appearance::light());
    QWidget window;
    window.resize(400, 300);
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto *list = new QListWidget;
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < 200; ++i) {
        auto *item = new QListWidgetItem;
        item->setSizeHint(QSize(10, 20));
        list->addItem(item);
    }
    row->addWidget(list);
    AppSurface::apply(list, R::sidebar);
    window.show();
    QTest::qWait(50);
    // What the window holds, not a fresh rendering: a moved viewport shows only there.
    const auto onScreen = [&] {
        QTest::qWait(50);
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = onScreen();
    list->verticalScrollBar()->setValue(137);
    const QImage after = onScreen();
    for (const QPoint at : {QPoint(20, 20), QPoint(200, 150), QPoint(380, 280)})
        EXPECT_TRUE(near(before.pixelColor(at), after.pixelColor(at), 1)) << at.x() << "," << at.y();
    EXPECT_FALSE(list->viewport()->autoFillBackground());
}

// A popup and a sheet are windows of their own, yet show the picture of the window they belong
// to exactly where it lies behind them, also after they move. Before, a popup painted the flat
// window colour, and a surface measured the picture from its own window.
TEST(AppSurface, PopupsAndSheetsShowThePictureOfTheirWindow)
{
    AppearanceRestore restore;
    FrostedRestore frosted;
    FrostedSettings::shared().setEnabled(true);
    // A photograph: it changes across the window, so a misplaced picture shows.
    FrostedSettings::shared().setBackground(FrostedAppearance::Background::lake);
    useAppearance(Appearance::light());
    QWidget window;
    window.setGeometry(100, 100, 600, 400);
    // The window's own surface, frosted as a popup is.
    AppSurface::apply(&window, R::content, R::search);
    window.show();
    QTest::qWait(50);
    const QImage main = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_NE(main.pixelColor(10, 10), main.pixelColor(590, 390)) << "the picture is flat: the test could not see a misplacement";
    const auto held = [](QWidget &w) {
        QTest::qWait(50);
        return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // What `piece` shows at `inPiece` against what the window shows at the same place on screen.
    const auto apart = [&](const QImage &image, QWidget &piece, QPoint origin) {
        int count = 0;
        for (int y = 4; y < piece.height() - 4; y += 7)
            for (int x = 4; x < piece.width() - 4; x += 7) {
                const QPoint inWindow = window.mapFromGlobal(piece.mapToGlobal(QPoint(x, y)));
                if (!near(image.pixelColor(origin + QPoint(x, y)), main.pixelColor(inWindow), 2))
                    ++count;
            }
        return count;
    };

    auto *popup = new QFrame(&window, Qt::Tool | Qt::FramelessWindowHint);
    AppSurface::applyPopup(popup);
    EXPECT_EQ(AppSurface::of(popup)->identity(), std::nullopt);
    popup->setGeometry(window.x() + 150, window.y() + 90, 200, 120);
    popup->show();
    EXPECT_EQ(apart(held(*popup), *popup, QPoint()), 0) << "the popup's picture is not the window's";
    popup->move(popup->pos() + QPoint(140, 95));
    EXPECT_EQ(apart(held(*popup), *popup, QPoint()), 0) << "the moved popup kept its old picture";

    QDialog sheet(&window, Qt::Sheet);
    sheet.setGeometry(window.x() + 60, window.y() + 40, 300, 220);
    auto *pane = new QWidget(&sheet);
    pane->setGeometry(20, 30, 240, 150);
    AppSurface::apply(pane, R::content, R::search);
    sheet.show();
    EXPECT_EQ(apart(held(sheet), *pane, QPoint(20, 30)), 0) << "the sheet's surface is not laid over the window's picture";
    sheet.move(sheet.pos() + QPoint(170, 120));
    EXPECT_EQ(apart(held(sheet), *pane, QPoint(20, 30)), 0) << "the moved sheet kept its old picture";
}

// The shell: the tool bar strip shows the rail's surface, one gradient with the rail below it
// (tinted by the section), the content area the content's own colour without a section's tint.
// Before, the strip was the style's tool bar panel.
TEST(AppSurface, ShellStripIsTheRailAndItsContentTheContent)
{
    AppearanceRestore restore;
    FrostedRestore frosted;
    FrostedSettings::shared().setEnabled(false);
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        useAppearance(appearance);
        QMainWindow main;
        main.resize(800, 600);
        auto *bar = main.addToolBar(QStringLiteral("bar"));
        bar->setMovable(false);
        bar->addAction(QStringLiteral("Go"));
        auto *central = new QWidget;
        main.setCentralWidget(central);
        AppSurface::applyShell(&main, AppColorIdentity::tasks);
        main.show();
        const QImage image = shot(main);
        const auto railAt = [&](QPoint at, bool tinted) {
            QLinearGradient g(QPointF(0, 0), QPointF(main.width(), main.height()));
            for (double stop : {0.0, 0.45, 1.0})
                g.setColorAt(stop, (tinted ? AppSurfaces::tintedSurfaceColor(R::rail, stop) : AppSurfaces::neutralColor(R::rail))
                                       .resolve(appearance));
            QImage reference(main.size(), QImage::Format_RGB32);
            QPainter p(&reference);
            p.fillRect(reference.rect(), g);
            return reference.pixelColor(at);
        };
        const QPoint strip = bar->mapTo(&main, QPoint(bar->width() - 20, bar->height() / 2));
        EXPECT_TRUE(near(image.pixelColor(strip), railAt(strip, true), 1)) << "the strip is not the rail's surface";
        const QPoint inContent = central->mapTo(&main, QPoint(400, 300));
        EXPECT_TRUE(near(image.pixelColor(inContent), SystemColors::color(SystemColor::textBackground, appearance), 1));
        // Another section: only the strip's tint follows.
        AppSurface::applyShell(&main, std::nullopt);
        EXPECT_EQ(AppSurface::of(central)->identity(), std::nullopt);
        const QImage untinted = shot(main);
        EXPECT_TRUE(near(untinted.pixelColor(strip), railAt(strip, false), 1));
    }
}

// A detail header tells the surface around it where it ends: the last header shown, in the
// reader's coordinates, with the inset kept below it.
TEST(AppSurface, DetailHeaderExtentIsTheLastHeaderShown)
{
    QWidget reader;
    reader.resize(400, 600);
    auto *first = new QWidget(&reader);
    first->setGeometry(10, 20, 300, 40);
    auto *pane = new QWidget(&reader);
    pane->setGeometry(0, 100, 400, 300);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(12, 16, 12, 0);
    auto *titleBlock = new QVBoxLayout;
    auto *title = new QWidget;
    title->setFixedHeight(30);
    titleBlock->addWidget(title);
    column->addLayout(titleBlock);
    column->addStretch(1);
    reader.show();
    QTest::qWait(20);
    EXPECT_FALSE(AppDetailHeader::extent(&reader)) << "nothing published";
    AppDetailHeader::publish(first);
    AppDetailHeader::publish(pane, titleBlock);
    auto extent = AppDetailHeader::extent(&reader);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->bounds, QRectF(12, 116, 376, 30));
    EXPECT_EQ(extent->bottomInset, 8);
    // A later header not shown leaves the earlier one's extent.
    pane->hide();
    extent = AppDetailHeader::extent(&reader);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->bounds, QRectF(10, 20, 300, 40));
    pane->show();
    first->hide();
    extent = AppDetailHeader::extent(&reader);
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->bounds, QRectF(12, 116, 376, 30));
}

} // namespace ostrel::test
