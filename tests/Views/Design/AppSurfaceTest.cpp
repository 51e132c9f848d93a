#include "Ostrel/CalendarBoard/Events/CalendarEventCancellation.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventChanges.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventTimeReview.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Meetings/MeetingContextPopover.h"
#include "Ostrel/Meetings/MeetingDockPopover.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Notes/NoteCategoryPicker.h"
#include "Ostrel/QuickOpen/QuickOpenTypePicker.h"
#include "Ostrel/Shell/NoteTagPicker.h"
#include "Ostrel/Shell/RailAccountDropdown.h"
#include "OstrelKit/Models/APIDate.h"
#include "Platform/Compositor/DesktopCompositor.h"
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
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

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

// The card and action-item colours: the text background a little toward the label, opaque; the
// card then takes 6 % of the raw accent, except in high contrast; the action items keep their blend
// in high contrast too.
TEST(AppSurface, CardAndActionItemColours)
{
    const auto blend = [](QColor a, QColor b, double f) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
                                float(a.blueF() + (b.blueF() - a.blueF()) * f));
    };
    const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
    for (const Appearance &a : Appearance::all()) {
        SCOPED_TRACE(a.name().toStdString());
        const QColor text = SystemColors::color(SystemColor::textBackground, a);
        const QColor label = SystemColors::color(SystemColor::label, a);
        const QColor card = blend(text, label, 0.05);
        const QColor wantedCard = a.highContrast ? card : blend(card, ColorMath::colorFromRGB24(a.dark ? pair.dark : pair.light), 0.06);
        const QColor shownCard = AppSurfaces::neutralColor(R::meetingCard).resolve(a);
        EXPECT_EQ(shownCard.alpha(), 255);
        EXPECT_TRUE(near(shownCard, wantedCard, 1)) << shownCard.name().toStdString() << " for " << wantedCard.name().toStdString();
        const QColor items = AppSurfaces::neutralColor(R::actionItems).resolve(a);
        EXPECT_EQ(items.alpha(), 255);
        EXPECT_TRUE(near(items, blend(text, label, a.dark ? 0.06 : 0.04), 1)) << items.name().toStdString();
    }
}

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

namespace {

// A window standing on the popup surface's own fill, so that a popup laid over it must show,
// wherever its content leaves it bare, exactly what the window shows at that place on screen.
struct PictureWindow {
    FrostedRestore frosted;
    QWidget window;
    QImage shown;
    PictureWindow()
    {
        FrostedSettings::shared().setEnabled(true);
        // A photograph: it changes across the window, so a flat fill or a misplaced picture shows.
        FrostedSettings::shared().setBackground(FrostedAppearance::Background::lake);
        window.setGeometry(100, 100, 800, 650);
        AppSurface::apply(&window, R::content, R::search);
        window.show();
        QTest::qWait(50);
        shown = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // The points of `image` (what `piece` shows, at `origin` in it) that differ from the window
    // behind them.
    QString apart(const QImage &image, const QWidget &piece, const QList<QPoint> &points, QPoint origin = QPoint()) const
    {
        QStringList off;
        for (const QPoint at : points) {
            const QPoint inWindow = window.mapFromGlobal(piece.mapToGlobal(at));
            if (!near(image.pixelColor(origin + at), shown.pixelColor(inWindow), 2))
                off << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
        }
        return off.isEmpty() ? QString() : QStringLiteral("%1 of %2 points, first at %3").arg(off.size()).arg(points.size()).arg(off.first());
    }
};

// Points along the inner edge of `rect`, `inset` inside it, every 9 points.
QList<QPoint> ring(const QRect &rect, int inset)
{
    const QRect r = rect.adjusted(inset, inset, -inset, -inset);
    QList<QPoint> points;
    for (int x = r.left(); x <= r.right(); x += 9)
        points << QPoint(x, r.top()) << QPoint(x, r.bottom());
    for (int y = r.top() + 9; y < r.bottom(); y += 9)
        points << QPoint(r.left(), y) << QPoint(r.right(), y);
    return points;
}

QImage heldImage(QWidget &w)
{
    QTest::qWait(50);
    return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Every popover the window opens stands on the popup surface: in its padding it shows the
// window's picture where it lies behind it. Before, these painted the flat window colour.
TEST(AppSurface, EveryPopoverShowsThePictureOfItsWindowAroundItsContent)
{
    AppearanceRestore restore;
    DesktopCompositor::overrideForTesting(false);
    struct Case {
        const char *name;
        // The popover, made for `window`; the widget that holds the surface, when not the popover.
        std::function<QWidget *(QWidget &window, QWidget **surface)> make;
        int padding;
    };
    const Case cases[] = {
        {"meeting context",
         [](QWidget &window, QWidget **) -> QWidget * {
             MeetingContextPopover::Ask ask = [](QString, QString) -> QCoro::Task<MeetingChatResult> { throw std::runtime_error("offline"); };
             auto *popover = new MeetingContextPopover({QUuid::createUuid(), QStringLiteral("M1"), QStringLiteral("Ship it")}, QString(),
                                                       ask, [] {}, [](std::int64_t) {}, &window);
             popover->setWindowFlag(Qt::Popup);
             return popover;
         },
         18},
        {"quick-open types",
         [](QWidget &window, QWidget **) -> QWidget * {
             return new QuickOpenTypePicker([] { return QuickOpenTypeFilter(); }, [](const QuickOpenTypeFilter &) {}, &window);
         },
         16},
        {"note categories",
         [](QWidget &window, QWidget **) -> QWidget * {
             auto *picker = new NoteCategoryPicker({}, &window);
             picker->setWindowFlags(Qt::Popup);
             return picker;
         },
         16},
        {"calendar changes",
         [](QWidget &window, QWidget **) -> QWidget * {
             calendar::CalendarEventChangesModel::Inputs inputs;
             inputs.read = []() -> QCoro::Task<std::vector<CalendarEventWrite>> { co_return std::vector<CalendarEventWrite>{}; };
             inputs.localMutationsOverride = std::vector<SyncOp::EventMutation>{};
             calendar::CalendarEventChangesModel::Services services;
             services.accountScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
             auto *changes = new calendar::CalendarEventChanges(std::move(inputs), services, &window);
             changes->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
             return changes;
         },
         20},
        {"dragged event's time review",
         [](QWidget &window, QWidget **surface) -> QWidget * {
             const DateInterval range{*APIDate::parse(QStringLiteral("2025-03-07T07:00:00Z")),
                                      *APIDate::parse(QStringLiteral("2025-03-07T08:00:00Z"))};
             // No event on the service: the review stays its message panel.
             auto *review = new calendar::CalendarEventTimeReview(calendar::TaskCalendarEvent(), range, [] {}, {}, &window);
             review->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
             // The panel inside it that stands on a surface, if one does.
             for (QWidget *inner : review->findChildren<QWidget *>())
                 if (AppSurface::of(inner) && !*surface)
                     *surface = inner;
             return review;
         },
         20},
        {"note tags",
         [](QWidget &window, QWidget **) -> QWidget * {
             NoteTagPicker::Input input;
             input.tags = {QStringLiteral("home")};
             return NoteTagPicker::popUp(&window, QStringLiteral("tags"), input, {})->window();
         },
         16},
        {"event cancellation",
         [](QWidget &window, QWidget **) -> QWidget * {
             auto *sheet = new calendar::CalendarEventCancellation({}, {}, &window);
             sheet->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
             return sheet;
         },
         24},
        {"meeting attendees past the line",
         [](QWidget &window, QWidget **) -> QWidget * {
             // The header stays with the window; the list it opens is the popover.
             auto *header = new MeetingDocumentHeader(&window);
             header->resize(260, 80);
             MeetingDocumentHeader::Content content;
             content.title = QStringLiteral("Planning");
             for (int i = 1; i <= 7; ++i)
                 content.attendees << QStringLiteral("Person %1").arg(i);
             header->setContent(content);
             header->show();
             header->moreButton()->click();
             // Hidden, it draws nothing once the test has taken its list away.
             header->hide();
             return header->overflowList();
         },
         12},
        {"question dock's quote card",
         [](QWidget &window, QWidget **) -> QWidget * {
             auto *card = new QFrame;
             card->setFixedSize(320, 140);
             auto *popover = new MeetingDockPopover(card, &window);
             popover->usePopupSurface();
             popover->prepareForm();
             return popover;
         },
         4},
    };
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        useAppearance(appearance);
        PictureWindow bed;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (appearance.dark ? " dark" : " light"));
            QWidget *surface = nullptr;
            std::unique_ptr<QWidget> popover(c.make(bed.window, &surface));
            if (!surface)
                surface = popover.get();
            popover->adjustSize();
            popover->move(bed.window.pos() + QPoint(100, 50));
            popover->show();
            const QPoint origin = surface->mapTo(popover.get(), QPoint(0, 0));
            QList<QPoint> around = ring(surface->rect(), std::min(6, c.padding / 2));
            // A list inside stands on the same surface: the bottom of an empty or short one is bare.
            for (const QScrollArea *list : surface->findChildren<QScrollArea *>()) {
                const QWidget *viewport = list->viewport();
                for (const QPoint at : {QPoint(4, viewport->height() - 4), QPoint(viewport->width() / 2, viewport->height() - 4)})
                    around << viewport->mapTo(surface, at);
            }
            EXPECT_EQ(bed.apart(heldImage(*popover), *surface, around, origin), QString());
            // Moved over another part of the window, it shows that part.
            popover->move(popover->pos() + QPoint(150, 40));
            ASSERT_TRUE(bed.window.geometry().contains(popover->geometry())) << "the popover leaves the window";
            EXPECT_EQ(bed.apart(heldImage(*popover), *surface, around, origin), QString()) << "after a move";
        }
    }
    DesktopCompositor::overrideForTesting(std::nullopt);
}

// The rail's account panel draws its own card: rounded within a shadow where a compositor blends
// it, square and edge to edge otherwise. The surface fills the card alone, after the shadow:
// outside the rounded card only the faint shadow shows. Before, the card was the flat colour.
TEST(AppSurface, TheAccountPanelsCardAloneShowsThePictureInBothForms)
{
    AppearanceRestore restore;
    useAppearance(Appearance::light());
    PictureWindow bed;
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "rounded" : "square");
        DesktopCompositor::overrideForTesting(composited);
        ProfileAvatarModel::Services avatar;
        avatar.serverURL = [] { return QString(); };
        avatar.sessionGeneration = [] { return QString(); };
        avatar.fetch = [](QString, CancellationToken) -> QCoro::Task<QByteArray> { throw std::runtime_error("no photos"); };
        avatar.decodeThumbnail = [](const QByteArray &) { return QVariant(); };
        RailAccountDropdown panel({}, avatar, &bed.window);
        panel.setAccount(QStringLiteral("Ana"), QStringLiteral("ana@example.com"));
        ASSERT_EQ(panel.prepareForm(), composited);
        panel.adjustSize();
        panel.move(bed.window.pos() + QPoint(200, 150));
        panel.show();
        QTest::qWait(50);
        const QImage image = panel.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect card(panel.mapFromGlobal(panel.cardGeometry().topLeft()), panel.cardGeometry().size());
        // Inside the card's inset, around its rows, clear of the rounded corners; the one-point
        // hairline is left out.
        QList<QPoint> inside;
        for (const QPoint at : ring(card, 3))
            if (std::min(at.x() - card.left(), card.right() - at.x()) >= 9 || std::min(at.y() - card.top(), card.bottom() - at.y()) >= 9)
                inside << at;
        EXPECT_EQ(bed.apart(image, panel, inside), QString());
        if (composited) {
            for (const QPoint outside : {card.topLeft(), card.topRight(), card.bottomLeft(), card.bottomRight(),
                                         QPoint(card.left() - 4, card.center().y()), QPoint(card.center().x(), card.top() - 4)})
                EXPECT_LT(image.pixelColor(outside).alpha(), 128) << outside.x() << "," << outside.y();
        } else {
            EXPECT_EQ(card, panel.rect());
            EXPECT_EQ(bed.apart(image, panel, {QPoint(1, 1), QPoint(card.right() - 1, card.bottom() - 1)}), QString());
        }
        // Moved with its window's picture behind it, it shows the new part.
        panel.move(panel.pos() + QPoint(120, 90));
        QTest::qWait(50);
        EXPECT_EQ(bed.apart(panel.grab().toImage().convertToFormat(QImage::Format_ARGB32), panel, inside), QString())
            << "after a move";
    }
    DesktopCompositor::overrideForTesting(std::nullopt);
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
