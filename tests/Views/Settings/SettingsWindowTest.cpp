#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include <QtGui/QAccessible>
#include <QtGui/QShortcut>
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/CustomBackgroundStore.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Platform/Autostart/LoginItem.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Settings/AudioTestWindow.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Settings/GeneralSettingsForm.h"
#include "Ostrel/Settings/MeetingsSettingsForm.h"
#include "Ostrel/Capture/PermissionsService.h"
#include "Ostrel/Settings/SettingsSection.h"
#include "OstrelKit/Support/SettingsStore.h"
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QComboBox>
#include "Ostrel/Design/SettingsAnchor.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/SystemAppearance.h"
#include <stdexcept>
#include "tests/support/accessibility/AccessibilityBus.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Settings/SettingsSidebar.h"
#include "Ostrel/Settings/SettingsWindow.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtGui/QTextDocumentFragment>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include "Ostrel/Notifications/NotificationAccessSettings.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "Ostrel/Design/MiddleTruncatedLabel.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Motion.h"
#include <QtGui/QAccessible>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <iostream>

namespace ostrel::test {
namespace {

using C = SettingsCategory;
using D = SettingsDestination;

struct WindowFixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    bool collapsed = false;
    std::unique_ptr<SettingsWindow> window;

    explicit WindowFixture(bool collapsedSidebar = false) : collapsed(collapsedSidebar)
    {
        SettingsWindow::Options options;
        options.defaults = &defaults;
        options.sidebarCollapsed = {[this] { return collapsed; }, [this](bool value) { collapsed = value; }};
        window = std::make_unique<SettingsWindow>(std::move(options));
        window->resize(1000, 700);
        window->show();
        QTest::qWait(20);
    }
};

// A page with a tall spacer and one anchored row far down, and nothing else.
QWidget *meetingsPage(const SettingsPageContext &)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *spacer = new QWidget(page);
    spacer->setFixedHeight(1500);
    layout->addWidget(spacer);
    auto *row = new QLabel(QStringLiteral("cooldown"), page);
    row->setObjectName(QStringLiteral("cooldown-row"));
    layout->addWidget(row);
    SettingsAnchor::mark(row, D::callCooldown, true, 0);
    return page;
}

// A page whose anchored row holds a switch, with one more control after it.
QWidget *rowWithControlPage(const SettingsPageContext &)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *before = new QPushButton(QStringLiteral("Before"), page);
    before->setObjectName(QStringLiteral("before"));
    layout->addWidget(before);
    auto *spacer = new QWidget(page);
    spacer->setFixedHeight(1500);
    layout->addWidget(spacer);
    auto *row = new QWidget(page);
    auto *line = new QHBoxLayout(row);
    line->addWidget(new QLabel(QStringLiteral("Time between call reminders"), row));
    auto *control = new QCheckBox(row);
    control->setObjectName(QStringLiteral("cooldown-control"));
    line->addWidget(control);
    layout->addWidget(row);
    auto *after = new QPushButton(QStringLiteral("After"), page);
    after->setObjectName(QStringLiteral("after"));
    layout->addWidget(after);
    SettingsAnchor::mark(row, D::callCooldown, true, 0);
    return page;
}

// A reveal from elsewhere (quick open closed behind it) leaves the keyboard on what it shows:
// the row's control, or for a page the sidebar on its row, so Tab goes on from there.
TEST(SettingsWindow, TheKeyboardGoesToTheRevealedRowsControl)
{
    SettingsPages::registerPage(C::meetings, rowWithControlPage);
    WindowFixture f;
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    // As after quick open has closed: the keyboard is nowhere.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    f.window->model().applyRevealRequest(SettingsRevealRequest::make(D::callCooldown));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QStringLiteral("cooldown-control"); }, 2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("nowhere"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("after"));

    f.window->model().applyRevealRequest(SettingsRevealRequest::make(D::appearance));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.window->sidebar(); }, 2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("nowhere"));
    SettingsPages::unregisterPage(C::meetings);
}

// A row is heard by its title and caption; the picture beside them is not read out.
TEST(SettingsGroupRow, ItsIconIsNotHeard)
{
    auto *control = new QPushButton(QStringLiteral("Change"));
    SettingsGroupRow row(QStringLiteral("Password"), QStringLiteral("Set 2 days ago"), QStringLiteral("key"), control);
    row.resize(420, 58);
    row.show();
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&row);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->text(QAccessible::Name), QStringLiteral("Password"));
    QStringList heard;
    int pictures = 0;
    for (int i = 0; i < made->childCount(); ++i) {
        QAccessibleInterface *child = made->child(i);
        if (!child || child->state().invisible)
            continue;
        if (child->role() == QAccessible::Graphic || child->role() == QAccessible::NoRole)
            ++pictures;
        else
            heard << child->text(QAccessible::Name);
    }
    EXPECT_EQ(pictures, 0);
    EXPECT_EQ(heard, (QStringList{QStringLiteral("Password"), QStringLiteral("Set 2 days ago"), QStringLiteral("Change")}));
}

TEST(SettingsSidebar, KeyboardOrderSkipsHeadingsAndDoesNotWrap)
{
    struct Case {
        std::optional<C> from;
        bool down;
        C to;
    };
    const Case cases[] = {
        {std::nullopt, true, C::general}, {std::nullopt, false, C::profile}, {C::accounts, true, C::general},
        {C::general, false, C::general},  {C::profile, true, C::profile},    {C::appearance, true, C::meetings},
        {C::imports, true, C::profile},   {C::meetings, false, C::appearance},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsSidebar::step(c.from, c.down), c.to) << int(c.from.value_or(C(99))) << c.down;
}

TEST(SettingsWindow, StartsAtGeneralAndTakesCategoryRequests)
{
    WindowFixture f;
    EXPECT_EQ(f.window->model().category(), C::general);
    EXPECT_EQ(f.window->pageTitle()->text(), QStringLiteral("General"));
    EXPECT_EQ(f.window->model().scrollKey(), QStringLiteral("settings:category:general"));
    f.window->model().takeCategoryRequest(C::accounts);
    EXPECT_EQ(f.window->model().category(), C::calendars);
    EXPECT_EQ(f.window->model().scrollKey(), QStringLiteral("settings:category:calendars"));
    // Clicking a sidebar row selects its page.
    RowPillWidget *row = f.window->sidebar()->row(C::appearance);
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(f.window->model().category(), C::appearance);
    EXPECT_TRUE(f.window->sidebar()->row(C::appearance)->selected());
}

// Another section shown in its place ends the page: shown again, it starts at General. The
// window going away and coming back (to the tray and out) keeps the page where it was.
TEST(SettingsWindow, LeavingTheSectionStartsTheNextShowingAtGeneral)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    SettingsWindow::Options options;
    options.defaults = &defaults;
    QStackedWidget sections;
    auto *settings = new SettingsWindow(std::move(options));
    auto *notes = new QWidget;
    sections.addWidget(settings);
    sections.addWidget(notes);
    sections.resize(1000, 700);
    sections.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sections));
    settings->model().select(C::appearance);

    sections.hide();
    sections.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sections));
    EXPECT_EQ(settings->model().category(), C::appearance);

    sections.setCurrentWidget(notes);
    sections.setCurrentWidget(settings);
    EXPECT_EQ(settings->model().category(), C::general);
    EXPECT_EQ(settings->pageTitle()->text(), QStringLiteral("General"));
    EXPECT_TRUE(settings->sidebar()->row(C::general)->selected());
}

// A category's glyph is the opaque muted grey until it is chosen, then the label colour as it is.
TEST(SettingsSidebar, TheChosenCategorysGlyphAloneTakesTheLabelColour)
{
    AppearanceRestore restore;
    WindowFixture f;
    const auto inkOf = [&](C category) {
        const QPixmap shown = f.window->sidebar()->row(category)->findChild<QLabel *>(QStringLiteral("glyph"))->pixmap();
        const QImage image = shown.toImage().convertToFormat(QImage::Format_ARGB32);
        QColor most(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > most.alpha())
                    most = c;
        return std::tuple{most.red(), most.green(), most.blue(), most.alpha()};
    };
    struct Case {
        Appearance appearance;
        std::tuple<int, int, int, int> muted;
    };
    for (const Case &c : {Case{Appearance::light(), {116, 116, 113, 255}}, Case{Appearance::darkAppearance(), {176, 176, 178, 255}}}) {
        AppearanceMonitor::shared().setOverride(c.appearance);
        QTest::qWait(5);
        EXPECT_EQ(inkOf(C::appearance), c.muted) << c.appearance.name().toStdString();
        const QColor label = SystemColors::color(SystemColor::label, c.appearance);
        EXPECT_EQ(inkOf(C::general), std::tuple(label.red(), label.green(), label.blue(), label.alpha())) << c.appearance.name().toStdString();
    }
}

// The calendars page's subtitle lines stand 3 points further apart than the font's; the
// vocabulary page's keep the font's own spacing.
TEST(SettingsWindow, TheCalendarsSubtitleSpacesItsLines)
{
    WindowFixture f;
    const auto subtitle = [&] { return f.window->findChild<QLabel *>(QStringLiteral("ostrel.settings.page-subtitle")); };
    const auto extra = [&](int width) {
        QLabel *shown = subtitle();
        QLabel plain;
        plain.setWordWrap(true);
        plain.setFont(shown->font());
        plain.setTextFormat(Qt::PlainText);
        plain.setText(QTextDocumentFragment::fromHtml(shown->text()).toPlainText());
        const int lines = plain.heightForWidth(width) / plain.fontMetrics().lineSpacing();
        const QMargins room = shown->contentsMargins();
        return std::pair{shown->heightForWidth(width) - room.top() - room.bottom() - plain.heightForWidth(width), lines};
    };
    f.window->model().takeCategoryRequest(C::calendars);
    QTest::qWait(20);
    ASSERT_TRUE(subtitle() && subtitle()->isVisible());
    const auto [calendarsExtra, lines] = extra(160);
    ASSERT_GE(lines, 2) << "narrow enough to wrap";
    EXPECT_GE(calendarsExtra, 3 * (lines - 1));
    EXPECT_LE(calendarsExtra, 3 * lines);
    f.window->model().takeCategoryRequest(C::vocabulary);
    QTest::qWait(20);
    ASSERT_TRUE(subtitle()->isVisible());
    EXPECT_EQ(extra(160).first, 0);
}

// A page's subtitle is a secondary text in the contrast ink: stronger with the contrast setting,
// and repainted when the appearance switches while the page stays on screen.
TEST(SettingsWindow, ThePageSubtitleTakesTheContrastInkAndFollowsTheAppearance)
{
    WindowFixture f;
    f.window->model().takeCategoryRequest(C::vocabulary);
    QTest::qWait(20);
    auto *subtitle = f.window->findChild<QLabel *>(QStringLiteral("ostrel.settings.page-subtitle"));
    ASSERT_TRUE(subtitle && subtitle->isVisible());
    const double before = AppContrast::shared().amount();
    std::vector<QColor> seen;
    for (const double amount : {0.0, 1.0})
        for (const bool dark : {false, true}) {
            AppContrast::shared().setAmount(amount);
            AppearanceMonitor::shared().setOverride(Appearance::named(dark, false));
            QTest::qWait(5);
            seen.push_back(subtitle->palette().color(QPalette::WindowText));
            EXPECT_EQ(seen.back(), ContrastForeground::color(subtitle, false)) << amount << (dark ? " dark" : " light");
        }
    AppContrast::shared().setAmount(before);
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[0], seen[2]);
}

TEST(SettingsWindow, RevealScrollsHighlightsAndEndsAfterTheHighlight)
{
    SettingsPages::registerPage(C::meetings, meetingsPage);
    WindowFixture f(true);
    SettingsWindowModel &model = f.window->model();
    model.applyRevealRequest(SettingsRevealRequest::make(D::callCooldown));
    EXPECT_EQ(model.category(), C::meetings);
    EXPECT_TRUE(f.collapsed);   // a row reveal leaves the sidebar as it was
    EXPECT_FALSE(f.window->sidebar()->isVisible());
    QScrollBar *bar = f.window->detail()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 1000; }, 2000));
    SettingsAnchor *anchor = f.window->findChild<SettingsAnchor *>(QStringLiteral("ostrel.settings.anchor.callCooldown"));
    ASSERT_TRUE(anchor);
    EXPECT_TRUE(anchor->highlighted());
    EXPECT_FALSE(model.restoresScroll());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.reveal(); }, 3000));
    EXPECT_FALSE(anchor->highlighted());

    // A page reveal expands the sidebar and lights the page's row.
    model.applyRevealRequest(SettingsRevealRequest::make(D::appearance));
    EXPECT_FALSE(f.collapsed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.window->sidebar()->isVisible(); }, 2000)) << "the folded sidebar opens";
    EXPECT_EQ(model.category(), C::appearance);
    SettingsPages::unregisterPage(C::meetings);
}

// The highlight shows at once, fades over 0.6 s on the house's ease-out when the reveal ends, and
// vanishes at once with reduce motion; an anchor the reveal does not name never lights or fades.
TEST(SettingsAnchor, TheHighlightShowsAtOnceAndFadesOutOnTheEaseOutCurve)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *named = new QLabel(QStringLiteral("cooldown"), &page);
    auto *other = new QLabel(QStringLiteral("reminders"), &page);
    column->addWidget(named);
    column->addWidget(other);
    SettingsAnchor *anchor = SettingsAnchor::mark(named, D::callCooldown, true, 0);
    SettingsAnchor *neighbour = SettingsAnchor::mark(other, D::meetingReminders, true, 0);
    page.show();
    QTest::qWait(10);
    for (const bool reduceMotion : {false, true}) {
        const auto request = SettingsRevealRequest::make(D::callCooldown);
        anchor->applyReveal(request, reduceMotion);
        neighbour->applyReveal(request, reduceMotion);
        EXPECT_EQ(anchor->highlightOpacity(), 1.0);
        EXPECT_EQ(neighbour->highlightOpacity(), 0.0);
        anchor->applyReveal(std::nullopt, reduceMotion);
        neighbour->applyReveal(std::nullopt, reduceMotion);
        EXPECT_NE(neighbour->fade().state(), QAbstractAnimation::Running);
        if (reduceMotion) {
            EXPECT_NE(anchor->fade().state(), QAbstractAnimation::Running);
            EXPECT_EQ(anchor->highlightOpacity(), 0.0);
            continue;
        }
        ASSERT_EQ(anchor->fade().state(), QAbstractAnimation::Running);
        EXPECT_EQ(anchor->fade().duration(), 600);
        for (const double t : {0.25, 0.5, 0.75})
            EXPECT_NEAR(anchor->fade().easingCurve().valueForProgress(t), Motion::easeOut().valueForProgress(t), 1e-6) << t;
        ASSERT_TRUE(QTest::qWaitFor([&] { return anchor->highlightOpacity() == 0.0; }, 2000));
    }
}

// The fill lies under the anchored view and only the border over it: the view's own pixels keep
// their colour, the 12-point margin is tinted, and a click on the view reaches the view.
TEST(SettingsAnchor, TheFillLiesBehindTheViewAndTheMarginIsTinted)
{
    struct Solid : QWidget {
        using QWidget::QWidget;
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::black); }
    };
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    page.resize(200, 120);
    auto *view = new Solid(&page);
    view->setGeometry(50, 30, 100, 60);
    SettingsAnchor *anchor = SettingsAnchor::mark(view, D::troubleshooting, true, 12);
    page.show();
    QTest::qWait(10);
    anchor->applyReveal(SettingsRevealRequest::make(D::troubleshooting), false);
    const QImage shot = page.grab().toImage();
    EXPECT_EQ(shot.pixelColor(100, 60), QColor(Qt::black));
    const QColor margin = shot.pixelColor(50 - 6, 60);
    EXPECT_NE(margin, QColor(Qt::white));
    EXPECT_EQ(view->geometry(), QRect(50, 30, 100, 60));
    EXPECT_EQ(page.childAt(100, 60), view);
}

// A view as wide as its parent (a section of a form without margins) shows its highlight all
// round: the 12 points beyond it are not cut off at the parent's edge, the highlight goes with
// the view when the parent moves, and clicks still reach the view.
TEST(SettingsAnchor, AHighlightBeyondATightParentIsNotCutOff)
{
    struct Solid : QWidget {
        using QWidget::QWidget;
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::black); }
    };
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    page.resize(240, 160);
    auto *form = new QWidget(&page);
    form->setGeometry(40, 40, 160, 80);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    auto *view = new Solid(form);
    column->addWidget(view);
    SettingsAnchor *anchor = SettingsAnchor::mark(view, D::troubleshooting, true, 12);
    page.show();
    QTest::qWait(10);
    anchor->applyReveal(SettingsRevealRequest::make(D::troubleshooting), false);
    const auto tintedAround = [&](QRect shown) {
        const QImage shot = page.grab().toImage();
        const QPoint centre = shown.center();
        const QPoint outside[] = {{shown.left() - 6, centre.y()}, {shown.right() + 6, centre.y()}, {centre.x(), shown.top() - 6}, {centre.x(), shown.bottom() + 6}};
        for (const QPoint &p : outside)
            EXPECT_NE(shot.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();
        EXPECT_EQ(shot.pixelColor(centre), QColor(Qt::black));
        EXPECT_EQ(page.childAt(centre), view);
    };
    tintedAround(QRect(40, 40, 160, 80));
    form->move(20, 30);
    QTest::qWait(10);
    tintedAround(QRect(20, 30, 160, 80));
    EXPECT_EQ(page.grab().toImage().pixelColor(200 + 6, 70), QColor(Qt::white)) << "left where the view was";
}

// A row as wide as its card (no padding) keeps its fill over the card, under the row's words.
TEST(SettingsAnchor, ARowAsWideAsItsCardIsTintedOnTheCard)
{
    QWidget page;
    page.resize(240, 160);
    auto *card = new QWidget(&page);
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, Qt::gray);
    card->setPalette(palette);
    card->setGeometry(20, 20, 200, 120);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QWidget(card);
    column->addWidget(row);
    SettingsAnchor *anchor = SettingsAnchor::mark(row, D::callCooldown, true, 0);
    page.show();
    QTest::qWait(10);
    anchor->applyReveal(SettingsRevealRequest::make(D::callCooldown), false);
    const QImage shot = page.grab().toImage();
    EXPECT_NE(shot.pixelColor(120, 80), QColor(Qt::gray)) << "the fill lies under the card";
}

TEST(SettingsWindow, AScreenReadersFocusGoesOnceToTheRevealedRow)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("SettingsWindow.AScreenReadersFocusGoesOnceToTheRevealedRow");
    ASSERT_TRUE(waitForAccessibilityBridge());
    SettingsPages::registerPage(C::meetings, meetingsPage);
    WindowFixture f;
    FocusAnnouncements heard;
    const auto objects = [&] {
        QStringList names;
        for (const FocusAnnouncements::Heard &h : heard.heard())
            names << (h.object ? h.object->objectName() + QLatin1Char('/') + QString::fromLatin1(h.object->metaObject()->className()) : QStringLiteral("gone"));
        return names;
    };
    // A page's reveal: its sidebar row, not also the page's title.
    f.window->model().applyRevealRequest(SettingsRevealRequest::make(D::appearance));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.heard().empty(); }, 2000));
    QTest::qWait(100);
    ASSERT_EQ(heard.heard().size(), 1u) << objects().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(heard.heard()[0].object, f.window->sidebar()->row(C::appearance));

    heard.clear();
    f.window->model().applyRevealRequest(SettingsRevealRequest::make(D::callCooldown));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.heard().empty(); }, 2000));
    QTest::qWait(100);
    ASSERT_EQ(heard.heard().size(), 1u) << objects().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(heard.heard()[0].object, f.window->findChild<QWidget *>(QStringLiteral("cooldown-row")));
    SettingsPages::unregisterPage(C::meetings);
}

TEST(SettingsWindow, TheSidebarKeepsTheWidthItWasDraggedTo)
{
    WindowFixture f;
    QSplitter *split = f.window->navigation()->sections()->splitter();
    const int before = split->sizes().at(0);
    QSplitterHandle *handle = split->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(60, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(60, 0));
    const int dragged = split->sizes().at(0);
    ASSERT_GT(dragged, before);

    SettingsWindow::Options options;
    options.defaults = &f.defaults;
    SettingsWindow again(std::move(options));
    again.resize(1000, 700);
    again.show();
    QTest::qWait(20);
    EXPECT_EQ(again.navigation()->sections()->splitter()->sizes().at(0), dragged);
}

// The section's sidebar folds with the window's flag for Settings (the window's Hide Sidebar),
// and folding it with the divider sets that flag.
TEST(SettingsSection, TheSidebarFollowsTheWindowsFlagForTheSection)
{
    WindowState::Environment env;
    env.signedIn = [] { return true; };
    WindowState state(env);
    std::unique_ptr<SettingsWindow> page(SettingsSectionInstall::makeSectionPage(nullptr, nullptr, &state));
    page->resize(1000, 700);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    app::AppSections *row = page->navigation()->sections();
    const auto settle = [&] { return QTest::qWaitFor([&] { return row->presentationAnimations() == 0; }, 2000); };
    EXPECT_TRUE(page->sidebar()->isVisible());
    state.setSectionSidebarCollapsed(AppSection::settings, true);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(page->sidebar()->isVisible());
    state.setSectionSidebarCollapsed(AppSection::settings, false);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(page->sidebar()->isVisible());
    struct Divider : QSplitter {
        using QSplitter::moveSplitter;
    };
    static_cast<Divider *>(row->splitter())->moveSplitter(0, 1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::settings));
}

TEST(SettingsWindow, RevealOfARowThePageDoesNotShowEnds)
{
    // The general page without a configured updater has no "Updates" rows.
    SettingsPages::registerPage(C::general, [](const SettingsPageContext &context) -> QWidget * {
        GeneralSettingsForm::Options options;
        options.defaults = context.defaults;
        return new GeneralSettingsForm(std::move(options));
    });
    WindowFixture f;
    f.window->model().select(C::appearance);
    f.window->model().applyRevealRequest(SettingsRevealRequest::make(D::automaticChecks));
    EXPECT_EQ(f.window->model().category(), C::general);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.window->model().reveal(); }, 1000));
    EXPECT_TRUE(f.window->model().restoresScroll());
    SettingsPages::unregisterPage(C::general);
}

TEST(SettingsWindow, SwitchingAwayDropsAPendingRevealAndToastsKeepFailures)
{
    WindowFixture f;
    SettingsWindowModel &model = f.window->model();
    model.applyRevealRequest(SettingsRevealRequest::make(D::name));
    model.select(C::profile);
    EXPECT_TRUE(model.reveal());
    model.select(C::notes);
    EXPECT_FALSE(model.reveal());

    model.showConnectionFailed(QStringLiteral("x"));
    model.showCalendarSynced(QStringLiteral("y"), true);
    ASSERT_TRUE(model.toast());
    EXPECT_EQ(model.toast()->content.tone, ActionTone::destructive);
    model.showConnectionFailed(QStringLiteral("z"));
    EXPECT_EQ(model.toast()->content.context, QStringLiteral("z"));
    model.select(C::general);
    EXPECT_FALSE(model.toast());
}

TEST(SettingsWindow, ToastsAreDrawnInTheDetailCornerAndCloseFromTheCard)
{
    WindowFixture f;
    SettingsWindowModel &model = f.window->model();
    struct Case {
        std::function<void()> show;
        QString headline;
        ActionTone tone;
    };
    const Case cases[] = {
        {[&] { model.showConnectionFailed(QStringLiteral("Work")); }, QStringLiteral("Couldn\u2019t connect calendar"), ActionTone::destructive},
        {[&] { model.showCalendarSynced(QStringLiteral("Home"), false); }, QStringLiteral("Calendar synced"), ActionTone::success},
    };
    for (const Case &c : cases) {
        c.show();
        NotificationCard *card = f.window->toastCard();
        ASSERT_TRUE(card) << c.headline.toStdString();
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(card->content().headline, c.headline);
        EXPECT_EQ(card->content().tone, c.tone);
        EXPECT_EQ(card->content().timingSymbol, QStringLiteral("clock"));
        // It comes in from below the detail's edge; at rest it is inset 20 from the trailing edge
        // and 18 from the bottom of the detail.
        const QWidget *detail = card->parentWidget();
        ASSERT_TRUE(f.window->toastMotion());
        if (f.window->toastMotion()->isRunning()) {
            EXPECT_GE(card->geometry().top(), detail->height());
            f.window->toastMotion()->finish();
        }
        EXPECT_EQ(detail->width() - card->geometry().right() - 1, 20);
        EXPECT_EQ(detail->height() - card->geometry().bottom() - 1, 18);
        EXPECT_TRUE(detail->isAncestorOf(f.window->detail()));
        emit card->closeRequested();
        EXPECT_FALSE(model.toast());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(f.window->toastCard());
    }
}

// A toast comes in fading and rising from the bottom edge (ease-out, 0.2 seconds) and, when its
// time is up, goes the same way (ease-in, 0.25); a dismissal or a new page clears it at once, and
// a success pushed over a failure changes nothing. With reduce motion it comes and goes at once.
TEST(SettingsWindow, ToastsComeAndGoWithTheirAnimations)
{
    AppearanceRestore restore;
    forEachMotion([&](bool reduce) {
        WindowFixture f;
        SettingsWindowModel &model = f.window->model();
        NotificationCardContent synced;
        synced.headline = QStringLiteral("Calendar synced");
        model.presentToast(synced, 1);
        NotificationCard *card = f.window->toastCard();
        ASSERT_TRUE(card);
        MotionProgress *motion = f.window->toastMotion();
        ASSERT_TRUE(motion);
        if (reduce) {
            EXPECT_FALSE(motion->isRunning());
            EXPECT_FALSE(card->graphicsEffect());
        } else {
            ASSERT_TRUE(motion->isRunning());
            EXPECT_EQ(motion->animation().duration(), SettingsWindow::kToastInMs);
            EXPECT_EQ(SettingsWindow::kToastInMs, 200);
            EXPECT_EQ(motion->animation().easingCurve(), Motion::easeOut());
            EXPECT_EQ(Motion::opacity(card), 0.0);
            motion->finish();
            EXPECT_FALSE(card->graphicsEffect()) << "at rest the card is drawn as before";
        }
        const QWidget *detail = card->parentWidget();
        EXPECT_EQ(detail->height() - card->geometry().bottom() - 1, 18);

        // Its second runs out: it goes with the ease-in, and is gone once it has.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.toast(); }, 3000));
        if (reduce) {
            EXPECT_FALSE(f.window->toastCard());
        } else {
            ASSERT_TRUE(f.window->toastCard());
            ASSERT_TRUE(motion->isRunning());
            EXPECT_EQ(motion->animation().duration(), SettingsWindow::kToastOutMs);
            EXPECT_EQ(SettingsWindow::kToastOutMs, 250);
            EXPECT_EQ(motion->animation().easingCurve(), Motion::easeIn());
            motion->finish();
            EXPECT_FALSE(f.window->toastCard());
        }

        // Dismissed, it goes at once.
        model.showConnectionFailed(QStringLiteral("Work"));
        ASSERT_TRUE(f.window->toastCard());
        model.dismissToast();
        EXPECT_FALSE(f.window->toastCard());
        EXPECT_FALSE(model.toastChangeAnimated());

        // The window closing while one comes in leaves it whole.
        model.showConnectionFailed(QStringLiteral("Work"));
        card = f.window->toastCard();
        ASSERT_TRUE(card);
        motion = f.window->toastMotion();
        f.window->window()->hide();
        EXPECT_FALSE(motion->isRunning());
        EXPECT_EQ(motion->value(), 1.0);
    });
}

TEST(GeneralSettings, StartAtLoginWritesAndRemovesTheAutostartEntry)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    const QString autostart = dir.filePath(QStringLiteral("autostart"));
    LoginItemRegistration login(defaults, LoginItemRegistration::autostartService(autostart, QStringLiteral("/usr/bin/ostrel")));
    GeneralSettingsForm::Options options;
    options.defaults = &defaults;
    options.loginItem = &login;
    GeneralSettingsForm form(std::move(options));
    form.resize(600, 600);
    form.show();
    SettingsSwitch *startup = form.startupSwitch();
    ASSERT_FALSE(startup->isOn());
    QTest::mouseClick(startup, Qt::LeftButton, {}, startup->rect().center());
    EXPECT_TRUE(startup->isOn());
    const QStringList entries = QDir(autostart).entryList(QDir::Files);
    ASSERT_EQ(entries.size(), 1);
    QTest::mouseClick(startup, Qt::LeftButton, {}, startup->rect().center());
    EXPECT_FALSE(startup->isOn());
    EXPECT_TRUE(QDir(autostart).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(form.startupFailure()->isHidden());

    // Usage analytics are off until the person turns them on.
    SettingsSwitch *analytics = form.analyticsSwitch();
    EXPECT_FALSE(analytics->isOn());
    QTest::mouseClick(analytics, Qt::LeftButton, {}, analytics->rect().center());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("productTelemetryOptOut")), false);
    QTest::mouseClick(analytics, Qt::LeftButton, {}, analytics->rect().center());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("productTelemetryOptOut")), true);
}

// A change of the login item that did not take shows its message in the caption style, in the
// red readable on each appearance, and follows a change of appearance while shown.
TEST(GeneralSettings, AStartupFailureReadsInTheCaptionStyleAndReadableRed)
{
    AppearanceRestore restore;
    AppearanceMonitor::shared().setOverride(Appearance::light());
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    LoginItemRegistration login(defaults, {[] { return LoginItemRegistration::Status::enabled; }, [] {},
                                           [] { throw std::runtime_error("refused"); }});
    GeneralSettingsForm::Options options;
    options.defaults = &defaults;
    options.loginItem = &login;
    GeneralSettingsForm form(std::move(options));
    form.resize(600, 600);
    form.show();
    // Active first: becoming active reads the login item again and clears a message.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    SettingsSwitch *startup = form.startupSwitch();
    ASSERT_TRUE(startup->isOn());
    QTest::mouseClick(startup, Qt::LeftButton, {}, startup->rect().center());
    EXPECT_TRUE(startup->isOn()) << "the switch shows the system's status";
    QLabel *failure = form.startupFailure();
    ASSERT_FALSE(failure->isHidden());
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    EXPECT_DOUBLE_EQ(failure->font().pointSizeF(), caption.pointSizeF());
    const auto red = [](const Appearance &a) { return SystemAppearance::readableColor(a, DynamicColor::system(SystemColor::red)); };
    EXPECT_EQ(failure->palette().color(QPalette::WindowText), red(Appearance::light()));
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    QCoreApplication::processEvents();
    ASSERT_NE(red(Appearance::darkAppearance()), red(Appearance::light()));
    ASSERT_FALSE(failure->isHidden());
    EXPECT_EQ(failure->palette().color(QPalette::WindowText), red(Appearance::darkAppearance()));
}

TEST(GeneralSettings, TheUpdateSwitchesReachTheRunningUpdater)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    std::vector<std::pair<QString, bool>> told;
    GeneralSettingsForm::Options options;
    options.defaults = &defaults;
    options.updaterConfigured = true;
    options.automaticChecksChanged = [&](bool on) { told.emplace_back(QStringLiteral("checks"), on); };
    options.automaticDownloadsChanged = [&](bool on) { told.emplace_back(QStringLiteral("downloads"), on); };
    GeneralSettingsForm form(std::move(options));
    form.resize(600, 800);
    form.show();
    auto *checks = form.findChild<SettingsSwitch *>(QStringLiteral("ostrel.settings.automatic-checks"));
    auto *downloads = form.findChild<SettingsSwitch *>(QStringLiteral("ostrel.settings.automatic-downloads"));
    ASSERT_TRUE(checks && downloads);
    EXPECT_TRUE(checks->isOn() && downloads->isOn());
    QTest::mouseClick(downloads, Qt::LeftButton, {}, downloads->rect().center());
    QTest::mouseClick(checks, Qt::LeftButton, {}, checks->rect().center());
    EXPECT_FALSE(downloads->isEnabled());
    QTest::mouseClick(checks, Qt::LeftButton, {}, checks->rect().center());
    const std::vector<std::pair<QString, bool>> expected{{"downloads", false}, {"checks", false}, {"checks", true}};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(defaults.boolValue(QString::fromLatin1(GeneralSettingsForm::kAutomaticDownloadsKey)), false);
    EXPECT_TRUE(downloads->isEnabled());
}

TEST(GeneralSettings, ManageOpensTheDesktopsNotificationSettingsAndSaysSoOnlyWhereUnknown)
{
    // A stand-in control centre on the path records how it was started.
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("started"));
    const QString program = bin.filePath(QStringLiteral("gnome-control-center"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    SettingsSectionInstall::registerBuiltInPages();

    for (const bool known : {true, false}) {
        qputenv("XDG_CURRENT_DESKTOP", known ? "GNOME" : "openbox");
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        SettingsPageContext context;
        context.defaults = &defaults;
        std::unique_ptr<QWidget> page(SettingsPages::make(C::general, context));
        ASSERT_TRUE(page);
        page->resize(600, 600);
        page->show();
        auto *manage = page->findChild<QPushButton *>(QStringLiteral("ostrel.settings.notifications.manage"));
        auto *note = page->findChild<QLabel *>(QStringLiteral("ostrel.settings.notifications.note"));
        ASSERT_TRUE(manage && note);
        // Under the rows: the permission's own row, which asks for it and shows a failure to ask.
        EXPECT_TRUE(page->findChild<NotificationAccessSettings *>(QStringLiteral("ostrel.settings.notifications.access")));
        QTest::mouseClick(manage, Qt::LeftButton, {}, manage->rect().center());
        EXPECT_EQ(note->isVisible(), !known) << known;
        if (known) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 5000));
            QFile started(record);
            ASSERT_TRUE(started.open(QIODevice::ReadOnly));
            EXPECT_EQ(started.readAll().trimmed(), "notifications");
        }
    }
    qputenv("PATH", path);
    qputenv("XDG_CURRENT_DESKTOP", desktop);
}

TEST(AppSurfaces, TintCurvesAndGlassOpacity)
{
    const std::array<double, 3> rail{0.07, 0.05, 0.04};
    EXPECT_DOUBLE_EQ(AppSurfaces::tintCurveValue(rail, 0), 0.07);
    EXPECT_DOUBLE_EQ(AppSurfaces::tintCurveValue(rail, 0.45), 0.05);
    EXPECT_DOUBLE_EQ(AppSurfaces::tintCurveValue(rail, 1), 0.04);
    EXPECT_NEAR(AppSurfaces::tintCurveValue(rail, 0.225), 0.06, 1e-12);
    EXPECT_DOUBLE_EQ(AppSurfaces::tintCurveValue(rail, -3), 0.07);
    EXPECT_DOUBLE_EQ(AppSurfaces::tintCurveValue(rail, std::nan("")), 0.07);
    // High contrast shows the plain role colour whatever the accent.
    const Appearance hcDark = Appearance::named(true, true);
    EXPECT_EQ(AppSurfaces::tintedSurfaceColor(AppSurfaceRole::rail, 0.45).resolve(hcDark),
              AppSurfaces::neutralColor(AppSurfaceRole::rail).resolve(hcDark));

    using R = AppSurfaceRole;
    struct Case {
        R role;
        double stored;
        double glass;
    };
    const Case cases[] = {{R::content, 0.5, 0.64}, {R::rail, 0.64, 0.44}, {R::rail, 0.5, 0.32}, {R::settingsGroup, 0.9, 0.95},
                          {R::settingsGroup, 0.5, 0.8}, {R::navigationSidebar, 0.5, 0.44}, {R::sidebar, 0.5, 0.42}, {R::input, 0.5, 0.5}};
    for (const Case &c : cases)
        EXPECT_NEAR(FrostedSurface::roleOpacity(c.role, c.stored), c.glass, 1e-9) << AppSurfaces::name(c.role).toStdString();
}

TEST(FrostedAppearance, StoredSelectionAndPicturePlacement)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    defaults.set(QString::fromLatin1(FrostedAppearance::kSceneKey), QStringLiteral("rainy"));
    FrostedAppearance::registerDefaults(defaults);
    EXPECT_EQ(defaults.string(QString::fromLatin1(FrostedAppearance::kBackgroundKey)), QStringLiteral("rainy"));
    struct Case {
        double stored;
        double read;
    };
    for (const Case c : {Case{0.2, 0.5}, Case{0.99, 0.95}, Case{std::numeric_limits<double>::infinity(), 0.64}, Case{std::nan(""), 0.64}}) {
        defaults.set(QString::fromLatin1(FrostedAppearance::kOpacityKey), c.stored);
        EXPECT_DOUBLE_EQ(FrostedAppearance::storedSelection(defaults).opacity, c.read) << c.stored;
    }
    defaults.set(QString::fromLatin1(FrostedAppearance::kBackgroundKey), QStringLiteral("meadow"));
    EXPECT_EQ(FrostedAppearance::storedSelection(defaults).background, FrostedAppearance::Background::rainy);
    defaults.set(QString::fromLatin1(FrostedAppearance::kCustomImageKey), QStringLiteral("kept"));
    FrostedAppearance::restoreDefaults(defaults);
    EXPECT_EQ(defaults.string(QString::fromLatin1(FrostedAppearance::kCustomImageKey)), QStringLiteral("kept"));
    EXPECT_EQ(FrostedAppearance::storedSelection(defaults).background, FrostedAppearance::Background::lake);
    EXPECT_EQ(FrostedAppearance::pictureRect(2000, 1000, QRectF(0, 0, 500, 500)), QRectF(-500, 0, 1000, 500));
    EXPECT_EQ(FrostedAppearance::pictureRect(0, 1000, QRectF(0, 0, 500, 500)), QRectF());
}

// A built-in picture drawn at a tile's size is the whole picture made small, not a corner of it.
TEST(FrostedAppearance, ABuiltInPictureDrawnSmallIsTheWholePictureMadeSmall)
{
    using B = FrostedAppearance::Background;
    for (B b : {B::sunny, B::rainy, B::nighttime, B::lake, B::dunes, B::forest, B::arches, B::facade, B::concrete}) {
        const QImage small = FrostedSurface::builtInPicture(b, QSize(160, 100));
        ASSERT_EQ(small.size(), QSize(160, 100));
        const QImage made = FrostedSurface::builtInPicture(b).scaled(160, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                const QRgb a = small.pixel(x, y), c = made.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(c)) + std::abs(qGreen(a) - qGreen(c)) + std::abs(qBlue(a) - qBlue(c));
            }
        EXPECT_LT(difference / (160 * 100 * 3), 6.0) << int(b);
    }
}

// The window-sized copy of the frosted picture is let go a while after the last paint, and the
// next paint draws the same pixels from a fresh copy.
TEST(FrostedAppearance, TheScaledPictureIsLetGoAfterPaintsAndDrawnAgainTheSame)
{
    const auto draw = [](FrostedAppearance::Background background) {
        FrostedAppearance::Selection selection;
        selection.background = background;
        QImage image(QSize(640, 420), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        FrostedSurface::paintPicture(painter, selection, QRectF(-30, -10, 700, 440));
        return image;
    };
    using B = FrostedAppearance::Background;
    const QImage first = draw(B::lake);
    EXPECT_GT(FrostedSurface::scaledPictureBytes(), 0);
    const QImage other = draw(B::dunes);
    EXPECT_NE(other, first);
    // Each paint holds the copies a while longer: past the first paint's while, they are held.
    QTest::qWait(FrostedSurface::kScaledPictureHoldMs * 6 / 10);
    EXPECT_EQ(draw(B::lake), first);
    QTest::qWait(FrostedSurface::kScaledPictureHoldMs * 6 / 10);
    EXPECT_GT(FrostedSurface::scaledPictureBytes(), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return FrostedSurface::scaledPictureBytes() == 0; }, FrostedSurface::kScaledPictureHoldMs * 2));
    EXPECT_EQ(draw(B::lake), first);
    EXPECT_EQ(draw(B::dunes), other);
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return out;
}

// A PNG of 1 x 1 pixels whose header says 40,000 x 40,000 (the header's checksum fixed up).
QByteArray pngDeclaringHugeSize()
{
    QByteArray png = encoded(QImage(1, 1, QImage::Format_RGB32), "png");
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, 40000);
    put32(20, 40000);
    // The IHDR checksum is a CRC-32 over type and data.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, crc ^ 0xFFFFFFFFu);
    return png;
}

TEST(CustomBackgroundStore, HostilePicturesAreRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Backgrounds"));
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QByteArray jpeg = encoded(photo, "jpeg");
    const auto write = [&](const QString &name, const QByteArray &data) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    };
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    QByteArray big(int(CustomBackgroundStore::kMaximumFileBytes + 1), 'x');
    big.replace(0, jpeg.size(), jpeg);
    using K = CustomBackgroundStore::ImportError::Kind;
    struct Case {
        const char *name;
        QString path;
        K kind;
    };
    const Case cases[] = {
        {"truncated JPEG", write(QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 2)), K::unreadable},
        {"30 MiB plus one byte", write(QStringLiteral("big.jpg"), big), K::tooLarge},
        {"huge declared PNG", write(QStringLiteral("huge.png"), pngDeclaringHugeSize()), K::unreadable},
        {"FIFO", fifo, K::unreadable},
        {"folder", dir.filePath(QStringLiteral("folder")), K::unreadable},
        {"text file", write(QStringLiteral("notes.txt"), "just words\n"), K::unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CustomBackgroundStore::prepare(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const CustomBackgroundStore::ImportError &error) {
            EXPECT_EQ(error.kind, c.kind) << error.detail.toStdString();
        }
    }
    EXPECT_FALSE(QDir(root).exists());

    // Exactly the limit is fine as far as size goes (the content then decides).
    QByteArray limit = big.left(int(CustomBackgroundStore::kMaximumFileBytes));
    try {
        CustomBackgroundStore::prepare(write(QStringLiteral("limit.jpg"), limit));
    } catch (const CustomBackgroundStore::ImportError &error) {
        EXPECT_NE(error.kind, K::tooLarge);
    }

    CustomBackgroundStore::remove(QStringLiteral("../x"), root);
    EXPECT_TRUE(QDir(dir.path()).exists(QStringLiteral("folder")));
}

TEST(CustomBackgroundStore, ALargePhotographGivesThreeScaledPictures)
{
    QTemporaryDir dir;
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(QColor(200, 120, 40));
    QFile file(dir.filePath(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded(photo, "jpeg"));
    file.close();
    const auto prepared = CustomBackgroundStore::prepare(file.fileName());
    const QString root = dir.filePath(QStringLiteral("Backgrounds"));
    const QString id = CustomBackgroundStore::store(prepared, root);
    EXPECT_TRUE(CustomBackgroundStore::isIdentifier(id));
    EXPECT_EQ(id, id.toUpper());
    const QSize sharp = QImage(root + QLatin1Char('/') + id + QStringLiteral("/image.jpg")).size();
    EXPECT_EQ(sharp.width(), 2560);
    EXPECT_NEAR(sharp.height(), 2560 * 4000 / 6000, 1);
    EXPECT_EQ(QImage(root + QLatin1Char('/') + id + QStringLiteral("/frosted.jpg")).size(), sharp);
    EXPECT_EQ(QImage(root + QLatin1Char('/') + id + QStringLiteral("/thumbnail.jpg")).size(), QSize(480, 320));
    EXPECT_NE(CustomBackgroundStore::store(prepared, root), id);
    CustomBackgroundStore::remove(id, root);
    EXPECT_FALSE(QDir(root + QLatin1Char('/') + id).exists());
}

} // namespace
} // namespace ostrel::test

namespace ostrel::test {
namespace {

// The page takes the window's requests itself: one made before it was shown at its first
// appearance, later ones as they come; each is cleared once taken, the open flag left to the window.
TEST(SettingsWindowModel, TakesThePageAndRowTheWindowIsAskedFor)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    app::WindowRequests requests;
    requests.openSettings(SettingsDestination::troubleshooting);
    const QUuid early = requests.settingsRevealRequest()->id;
    app::SettingsPageState state(&requests, defaults);
    SettingsWindowModel window(state);
    EXPECT_EQ(window.category(), SettingsCategory::general);
    window.appeared();
    EXPECT_EQ(window.category(), SettingsCategory::meetings);
    ASSERT_TRUE(window.reveal());
    EXPECT_EQ(window.reveal()->id, early);
    EXPECT_FALSE(requests.settingsRevealRequest());
    EXPECT_FALSE(requests.settingsCategory());
    EXPECT_TRUE(requests.showSettings());

    requests.openSettingsPage(SettingsCategory::imports);
    EXPECT_EQ(window.category(), SettingsCategory::imports);
    EXPECT_FALSE(window.reveal());
    EXPECT_FALSE(requests.settingsCategory());

    requests.openSettings(SettingsDestination::general);
    EXPECT_EQ(window.category(), SettingsCategory::general);
    ASSERT_TRUE(window.reveal());
    EXPECT_EQ(window.reveal()->destination, SettingsDestination::general);
    EXPECT_NE(window.reveal()->id, early);
    EXPECT_FALSE(requests.settingsRevealRequest());
    EXPECT_FALSE(requests.settingsCategory());
}

TEST(MeetingsSettings, RemindersCooldownAndTroubleshooting)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("callNudgeCooldownMinutes"), std::int64_t(7));
    SettingsStore store(defaults);
    app::SettingsPageState state(nullptr, defaults);
    SettingsWindowModel window(state);
    MeetingsSettingsForm::Options options;
    options.settings = &store;
    options.window = &window;
    MeetingsSettingsForm form(std::move(options));
    // A stored value outside the choices is kept and shows no choice.
    EXPECT_EQ(form.cooldownPicker()->currentIndex(), -1);
    EXPECT_EQ(store.callNudgeCooldownMinutes(), 7);
    EXPECT_TRUE(form.cooldownPicker()->isEnabled());
    auto *calls = form.findChild<SettingsSwitch *>(QStringLiteral("ostrel.settings.call-detection"));
    ASSERT_TRUE(calls);
    form.resize(600, 900);
    form.show();
    QTest::mouseClick(calls, Qt::LeftButton, {}, calls->rect().center());
    EXPECT_FALSE(store.callDetectionEnabled());
    EXPECT_FALSE(form.cooldownPicker()->isEnabled());
    EXPECT_EQ(form.cooldownRow()->captionLabel()->text(), QStringLiteral("Turn on call detection to change the time between reminders."));
    EXPECT_EQ(store.callNudgeCooldownMinutes(), 7);

    EXPECT_FALSE(form.troubleshootingExpanded());
    // Collapsed, the troubleshooting card is its header and nothing below it.
    auto *trouble = form.findChild<AppDisclosureGroup *>();
    ASSERT_TRUE(trouble);
    QApplication::processEvents();
    EXPECT_EQ(trouble->sizeHint().height(), trouble->header()->sizeHint().height());
    window.applyRevealRequest(SettingsRevealRequest::make(SettingsDestination::autoStop));
    EXPECT_FALSE(form.troubleshootingExpanded());
    window.applyRevealRequest(SettingsRevealRequest::make(SettingsDestination::troubleshooting));
    EXPECT_TRUE(form.troubleshootingExpanded());
    QApplication::processEvents();
    EXPECT_GE(trouble->sizeHint().height(), trouble->header()->sizeHint().height() + trouble->content()->sizeHint().height() + 16);
    // Space on its header shuts and opens it, as Return does.
    QTest::keyClick(trouble->header(), Qt::Key_Space);
    EXPECT_FALSE(form.troubleshootingExpanded());
    QTest::keyClick(trouble->header(), Qt::Key_Space);
    EXPECT_TRUE(form.troubleshootingExpanded());
    EXPECT_FALSE(form.busyNote()->isVisible());
    EXPECT_TRUE(form.testAudioButton()->isEnabled());
    // Its two texts are captions.
    for (QLabel *text : {form.findChild<QLabel *>(QStringLiteral("ostrel.settings.troubleshooting-text")), form.busyNote()}) {
        ASSERT_TRUE(text);
        EXPECT_DOUBLE_EQ(text->font().pointSizeF(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)).pointSizeF())
            << text->text().toStdString();
        EXPECT_EQ(text->palette().color(QPalette::WindowText),
                  SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), Environment::appearance(text)));
    }
}

// Each control of a row is known by the row's title: by its own name, or (a picker, which this
// desktop names by its choice) by the title as its label.
TEST(MeetingsSettings, EachRowsControlIsKnownByTheRowsTitle)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    SettingsStore store(defaults);
    MeetingsSettingsForm::Options options;
    options.settings = &store;
    MeetingsSettingsForm form(std::move(options));
    form.resize(600, 900);
    form.show();
    QApplication::processEvents();
    int rows = 0;
    for (SettingsGroupRow *row : form.findChildren<SettingsGroupRow *>()) {
        // The permission rows hold a state and a button of their own, named for what they fix.
        if (!row->control() || row->control()->focusPolicy() == Qt::NoFocus)
            continue;
        ++rows;
        const QString title = row->titleLabel()->text();
        SCOPED_TRACE(title.toStdString());
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(row->control());
        ASSERT_TRUE(control);
        QStringList labels;
        for (const auto &[label, relation] : control->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        EXPECT_TRUE(control->text(QAccessible::Name) == title || labels.contains(title))
            << "named " << control->text(QAccessible::Name).toStdString() << ", labelled " << labels.join(u',').toStdString();
    }
    EXPECT_EQ(rows, 4) << "the two reminder switches, the picker and automatic stopping";
}

// The quick-open rows switch the same settings while the page is open: the page shows each change.
TEST(MeetingsSettings, ThePageFollowsSettingsSwitchedElsewhere)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    SettingsStore store(defaults);
    MeetingsSettingsForm::Options options;
    options.settings = &store;
    MeetingsSettingsForm form(std::move(options));
    auto *reminders = form.findChild<SettingsSwitch *>(QStringLiteral("ostrel.settings.meeting-reminders"));
    auto *calls = form.findChild<SettingsSwitch *>(QStringLiteral("ostrel.settings.call-detection"));
    auto *autoStop = form.findChild<SettingsSwitch *>(QStringLiteral("ostrel.settings.auto-stop"));
    ASSERT_TRUE(reminders && calls && autoStop);
    EXPECT_TRUE(reminders->isOn() && calls->isOn() && autoStop->isOn());
    EXPECT_EQ(form.cooldownPicker()->currentText(), QStringLiteral("No delay"));

    store.setMeetingNudgeEnabled(false);
    store.setCallDetectionEnabled(false);
    store.setAutoStopEnabled(false);
    EXPECT_FALSE(reminders->isOn());
    EXPECT_FALSE(calls->isOn());
    EXPECT_FALSE(autoStop->isOn());
    EXPECT_FALSE(form.cooldownPicker()->isEnabled());
    EXPECT_EQ(form.cooldownRow()->captionLabel()->text(), QStringLiteral("Turn on call detection to change the time between reminders."));

    store.setCallDetectionEnabled(true);
    store.setCallNudgeCooldownMinutes(10);
    EXPECT_TRUE(calls->isOn());
    EXPECT_TRUE(form.cooldownPicker()->isEnabled());
    EXPECT_EQ(form.cooldownPicker()->currentData().toInt(), 10);
    // Flipped on the page, the store and the switch agree.
    form.resize(600, 900);
    form.show();
    QTest::mouseClick(reminders, Qt::LeftButton, {}, reminders->rect().center());
    EXPECT_TRUE(store.meetingNudgeEnabled());
    EXPECT_TRUE(reminders->isOn());
}

// Speaker names switched on in the desktop's settings while the page is open: coming back to the
// program shows it, without reopening the page; the page shown again reads it too.
TEST(MeetingsSettings, ThePermissionRowsFollowWhatChangedWhileTheProgramWasAway)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    SettingsStore store(defaults);
    bool accessibility = false;
    capture::PermissionsService::System system;
    system.microphoneAccess = [] { return capture::PermissionsService::Access::granted; };
    system.accessibilityAllowed = [&accessibility] { return accessibility; };
    capture::PermissionsService permissions({}, {}, &defaults, system);
    MeetingsSettingsForm::Options options;
    options.settings = &store;
    options.permissions = &permissions;
    MeetingsSettingsForm form(std::move(options));
    form.resize(600, 900);
    form.show();
    const auto settingUp = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.findChild<QPushButton *>(QStringLiteral("ostrel.settings.setup-speaker-names")) != nullptr;
    };
    EXPECT_TRUE(settingUp());
    accessibility = true;
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(permissions.speakerNamesAllowed());
    EXPECT_FALSE(settingUp());
    const auto *status = form.findChild<QWidget *>(QStringLiteral("ostrel.settings.speaker-names-status"));
    ASSERT_TRUE(status);
    EXPECT_NE(status->accessibleName(), QStringLiteral("Not set up"));

    accessibility = false;
    form.hide();
    form.show();
    EXPECT_FALSE(permissions.speakerNamesAllowed());
    EXPECT_TRUE(settingUp());
}

// Each permission row shows its state and, after it, the one button that can fix it; the
// speaker-names help stays under the rows until speaker names work.
TEST(MeetingsSettings, PermissionRowsShowTheirStateBesideTheButtonThatFixesIt)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    SettingsStore store(defaults);
    app::SettingsPageState state(nullptr, defaults);
    SettingsWindowModel window(state);
    auto mic = capture::PermissionsService::Access::notDetermined;
    bool accessibility = false;
    int accessibilityOpened = 0, soundOpened = 0;
    capture::PermissionsService::System system;
    system.microphoneAccess = [&] { return mic; };
    system.accessibilityAllowed = [&] { return accessibility; };
    system.openAccessibilitySettings = [&] { ++accessibilityOpened; };
    capture::PermissionsService permissions([] { return std::shared_ptr<capture::AudioLevelCapture>(); }, {}, &defaults, system);
    MeetingsSettingsForm::Options options;
    options.settings = &store;
    options.window = &window;
    options.permissions = &permissions;
    options.openSoundSettings = [&] { ++soundOpened; };
    MeetingsSettingsForm form(std::move(options));
    form.resize(600, 1200);
    form.show();
    const auto button = [&](const QString &title) -> QPushButton * {
        for (QPushButton *b : form.findChildren<QPushButton *>())
            if (b->text() == title && b->isVisible())
                return b;
        return nullptr;
    };
    // The rows are made again on a change; the old ones go once their clicks are over.
    const auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    const auto label = [&](const QString &text) {
        for (QLabel *l : form.findChildren<QLabel *>())
            if (l->text() == text && l->isVisible())
                return true;
        return false;
    };

    EXPECT_TRUE(label(QStringLiteral("Not set up yet"))) << "the microphone's state stands beside its button";
    QPushButton *allow = button(QStringLiteral("Allow"));
    ASSERT_TRUE(allow);
    EXPECT_EQ(allow->accessibleName(), QStringLiteral("Request microphone access"));
    EXPECT_TRUE(label(QStringLiteral("Not checked yet")));
    EXPECT_TRUE(label(QStringLiteral("Not set up")));
    auto *speakers = form.findChild<QWidget *>(QStringLiteral("ostrel.settings.speaker-names-status"));
    ASSERT_TRUE(speakers);
    EXPECT_EQ(speakers->accessibleName(), QStringLiteral("Not set up"));
    auto *help = form.findChild<QLabel *>(QStringLiteral("ostrel.settings.speaker-names-help"));
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    // The help keeps inside its group's padding, whole: no line drawn over the rounded edge.
    QWidget *helpGroup = help->parentWidget();
    while (helpGroup && !qobject_cast<SettingsGroup *>(helpGroup))
        helpGroup = helpGroup->parentWidget();
    ASSERT_TRUE(helpGroup);
    const QRect inGroup(help->mapTo(helpGroup, QPoint(0, 0)), help->size());
    EXPECT_TRUE(helpGroup->rect().adjusted(16, 16, -16, -16).contains(inGroup))
        << "help at " << inGroup.x() << "," << inGroup.y() << " " << inGroup.width() << "x" << inGroup.height() << " in a group of "
        << helpGroup->width() << "x" << helpGroup->height();
    EXPECT_GE(help->height(), help->heightForWidth(help->width()));
    ASSERT_TRUE(form.findChild<QLabel *>(QStringLiteral("ostrel.settings.permissions-note")));

    // Allowed: the microphone's state changes and its button goes; set up: the help goes.
    mic = capture::PermissionsService::Access::granted;
    allow->click();
    settle();
    EXPECT_TRUE(label(QStringLiteral("Allowed")));
    EXPECT_FALSE(button(QStringLiteral("Allow")));
    EXPECT_EQ(soundOpened, 0);
    QPushButton *setUp = form.findChild<QPushButton *>(QStringLiteral("ostrel.settings.setup-speaker-names"));
    ASSERT_TRUE(setUp);
    setUp->click();
    EXPECT_EQ(accessibilityOpened, 1) << "still missing: the desktop's settings open";
    accessibility = true;
    form.findChild<QPushButton *>(QStringLiteral("ostrel.settings.setup-speaker-names"))->click();
    settle();
    EXPECT_FALSE(help->isVisible());
    EXPECT_FALSE(form.findChild<QPushButton *>(QStringLiteral("ostrel.settings.setup-speaker-names")));
    EXPECT_EQ(form.findChildren<QLabel *>(QStringLiteral("checkmark.circle")).size(), 2);
}

// The checks answer after the page shows: at no step of the event loop after the answer are the
// rows narrower or lower than where they settle, or shown twice (old ones beside new ones).
TEST(MeetingsSettings, TheChecksAnswerNeverShowsTheRowsSqueezed)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    SettingsStore store(defaults);
    auto mic = capture::PermissionsService::Access::notDetermined;
    bool accessibility = false;
    capture::PermissionsService::System system;
    system.microphoneAccess = [&] { return mic; };
    system.accessibilityAllowed = [&] { return accessibility; };
    capture::PermissionsService permissions([] { return std::shared_ptr<capture::AudioLevelCapture>(); }, {}, &defaults, system);
    MeetingsSettingsForm::Options options;
    options.settings = &store;
    options.permissions = &permissions;
    MeetingsSettingsForm form(std::move(options));
    form.resize(600, 1200);
    form.show();
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    };
    settle();
    const QStringList titles{QStringLiteral("Microphone"), QStringLiteral("System audio"), QStringLiteral("Speaker names")};
    const auto shownRows = [&] {
        std::map<QString, std::vector<QRect>> rows;
        for (SettingsGroupRow *row : form.findChildren<SettingsGroupRow *>())
            if (row->isVisible() && titles.contains(row->titleLabel()->text()))
                rows[row->titleLabel()->text()].push_back(QRect(row->mapTo(&form, QPoint(0, 0)), row->size()));
        return rows;
    };
    const auto settled = shownRows();
    ASSERT_EQ(settled.size(), 3u);
    const int width = settled.at(titles[0]).front().width();
    EXPECT_GT(width, 400);

    mic = capture::PermissionsService::Access::granted;
    accessibility = true;
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(permissions.speakerNamesAllowed());
    // One pass over the posted events stands for one turn of the loop (a frame may be drawn after it).
    for (int step = 0; step < 6; ++step) {
        const auto rows = shownRows();
        EXPECT_EQ(rows.size(), 3u) << "step " << step;
        for (const auto &[title, at] : rows) {
            ASSERT_EQ(at.size(), 1u) << title.toStdString() << " shown " << at.size() << " times at step " << step;
            EXPECT_EQ(at.front().width(), width) << title.toStdString() << " at step " << step;
            EXPECT_GE(at.front().height(), 58) << title.toStdString() << " at step " << step;
        }
        QCoreApplication::sendPostedEvents();
    }
    settle();
    const auto after = shownRows();
    ASSERT_EQ(after.size(), 3u);
    for (const auto &[title, at] : after)
        EXPECT_EQ(at.front().width(), width) << title.toStdString();
}

TEST(AudioTestWindow, PlacementBesideTheKeyWindow)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(320, 300);
    struct Case {
        std::optional<QRect> key;
        QPoint at;
    };
    const Case cases[] = {
        {QRect(100, 200, 800, 600), QPoint(912, 200)},                  // 12 right of it, tops level
        {QRect(1000, 200, 900, 600), QPoint(1920 - 320 - 8, 200)},      // pulled back inside the right margin
        {QRect(100, 0, 800, 600), QPoint(912, 8)},                      // never closer than 8 to the top
        {std::nullopt, QPoint(1920 - 320 - 24, 24)},                    // top right corner, 24 in
        {QRect(100, 900, 800, 600), QPoint(912, 1080 - 300 - 8)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AudioTestWindow::place(panel, c.key, screen), c.at);
}

} // namespace
} // namespace ostrel::test

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Settings/AppearanceSettingsForm.h"
#include "Ostrel/Settings/FrostedAppearanceSettings.h"
#include "Ostrel/Design/Icons.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QSlider>

namespace ostrel::test {
namespace {

// The appearance page works on the program's one store (the frosted settings and the accent
// colour are shared): put it back to its defaults around each test.
struct AppearanceFixture {
    UserDefaults &defaults = UserDefaults::standard();
    AppearanceFixture() { reset(); }
    ~AppearanceFixture() { reset(); }
    void reset()
    {
        FrostedSettings::shared().restoreDefaults();
        FrostedSettings::shared().setCustomImage(QString(), QString());
        AppPrimaryColor::shared().select(AppPrimaryColor::Choice::blue);
        SystemAppearance::select(SystemAppearance::Mode::system, defaults);
        AppearanceMonitor::shared().setMode(SystemAppearance::Mode::system);
    }
};

// The tiles' miniature windows, read back as pixels: a rail carrying the accent's three marks
// below a title bar, in the tile's own appearance; the System tile light left and dark right.
TEST(AppearanceSettings, SchemeTilesDrawTheirMiniatureWindows)
{
    AppearanceFixture fixture;
    AppearanceSettingsForm form(fixture.defaults);
    form.resize(660, 900);
    form.show();
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    };
    const Appearance light = Appearance::named(false, false);
    const Appearance dark = Appearance::named(true, false);
    const auto accent = [](const Appearance &a) {
        const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
        return ColorMath::colorFromRGB24(a.dark ? pair.dark : pair.light);
    };
    // The preview starts 10 inside the tile's 1-point inset; the rail's first mark is 5 square,
    // centred in the 14-wide rail, 7 below the 13-high title bar.
    const QPoint firstMark(11 + 7, 11 + 13 + 7 + 2);
    for (const char *mode : {"light", "dark"}) {
        SCOPED_TRACE(mode);
        QWidget *tile = form.schemeTile(QString::fromLatin1(mode));
        ASSERT_TRUE(tile);
        const QImage image = tile->grab().toImage();
        const Appearance &a = QByteArray(mode) == "dark" ? dark : light;
        EXPECT_TRUE(near(image.pixelColor(firstMark), accent(a))) << image.pixelColor(firstMark).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(firstMark + QPoint(0, 11)), accent(a)));
        EXPECT_TRUE(near(image.pixelColor(firstMark + QPoint(0, 22)), accent(a)));
        // Between two marks: the rail's own surface.
        EXPECT_TRUE(near(image.pixelColor(firstMark + QPoint(0, 6)), ColorTokens::railSurface().resolve(a)));
    }
    QWidget *system = form.schemeTile(QStringLiteral("system"));
    const QImage image = system->grab().toImage();
    // Low in the page column, below its bars: the page's background, light left and dark right.
    const int y = 11 + 50;
    EXPECT_TRUE(near(image.pixelColor(11 + 45, y), SystemColors::color(SystemColor::textBackground, light)));
    EXPECT_TRUE(near(image.pixelColor(system->width() - 20, y), SystemColors::color(SystemColor::textBackground, dark)));
}

// A scheme tile that has the keyboard rings its miniature window, apart from the chosen tile's
// accent edge: the focused tile shows it whether chosen or not.
TEST(AppearanceSettings, AFocusedSchemeTileShowsTheRing)
{
    AppearanceFixture fixture;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *form = new AppearanceSettingsForm(fixture.defaults);
    layout->addWidget(form);
    window.resize(660, 900);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QColor ring = SystemColors::color(SystemColor::controlAccent, Environment::appearance(form));
    for (const char *mode : {"system", "dark"}) {
        SCOPED_TRACE(mode);
        QWidget *tile = form->schemeTile(QString::fromLatin1(mode));
        ASSERT_TRUE(tile);
        // Just outside the miniature (10 inside the tile's 1-point inset), halfway down it.
        const QPoint beside(11 - 2, 11 + 26);
        tile->clearFocus();
        EXPECT_NE(tile->grab().toImage().pixelColor(beside), ring) << "unfocused";
        tile->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(tile->grab().toImage().pixelColor(beside), ring) << "focused";
    }
}

// A tile's mode title is body text at medium weight that strengthens with the interface
// contrast, as the page's other titles do; at no contrast it stays medium.
TEST(AppearanceSettings, SchemeTileTitlesFollowTheInterfaceContrast)
{
    AppearanceFixture fixture;
    AppearanceSettingsForm form(fixture.defaults);
    form.show();
    QWidget *tile = form.schemeTile(QStringLiteral("light"));
    ASSERT_TRUE(tile);
    const double before = AppContrast::shared().amount();
    AppContrast::shared().setAmount(0);
    const QFont plain = AppearanceSettingsForm::schemeCaptionFont(tile);
    AppContrast::shared().setAmount(1);
    const QFont strong = AppearanceSettingsForm::schemeCaptionFont(tile);
    AppContrast::shared().setAmount(before);
    EXPECT_EQ(plain.weight(), QFont::Medium);
    EXPECT_GT(strong.weight(), plain.weight());
    EXPECT_DOUBLE_EQ(plain.pointSizeF(), Typography::font(Typography::FontSpec{Typography::pointSize(ContrastTextStyle::body)}).pointSizeF());
}

// A scheme tile as an assistive tool reads it: one of three, selected or not, never a toggle.
bool readSelected(QWidget *tile)
{
    DesignAccessibility::install();
    const QAccessible::State state = QAccessible::queryAccessibleInterface(tile)->state();
    EXPECT_FALSE(state.checkable) << tile->objectName().toStdString();
    EXPECT_TRUE(state.selectable) << tile->objectName().toStdString();
    return state.selected;
}

// For assistive tools the button says its colour, the chosen swatch reads selected, and the colour
// the arrow keys ring is told as the one the keyboard is on.
TEST(AppearanceSettings, TheAccentPaletteIsHeardAsItIsUsed)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("AppearanceSettings.TheAccentPaletteIsHeardAsItIsUsed");
    ASSERT_TRUE(waitForAccessibilityBridge());
    AppPrimaryColor::shared().setSelection(AppPrimaryColor::Choice::blue);
    QWidget host;
    auto *accent = new AccentColorDropdown(AppPrimaryColor::shared(), &host);
    accent->setGeometry(20, 20, 64, 34);
    host.resize(300, 200);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    EXPECT_EQ(accent->accessibleDescription(), QStringLiteral("Blue"));
    QTest::mouseClick(accent, Qt::LeftButton);
    ASSERT_TRUE(accent->showing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return accent->palette()->hasFocus(); }, 2000));
    const auto swatch = [&](const char *raw) {
        return accent->palette()->findChild<AccentSwatchButton *>(QStringLiteral("ostrel.settings.accent.") + QLatin1String(raw));
    };
    ASSERT_TRUE(swatch("blue") && swatch("forest"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(swatch("blue"))->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(swatch("forest"))->state().selected);
    FocusAnnouncements heard;
    QTest::keyClick(accent->palette(), Qt::Key_Right);
    ASSERT_FALSE(heard.heard().empty()) << "the ringed colour was not told";
    EXPECT_EQ(heard.heard().back().object, swatch("forest"));
    QTest::keyClick(accent->palette(), Qt::Key_Return);
    EXPECT_EQ(accent->accessibleDescription(), QStringLiteral("Forest green"));
    AppPrimaryColor::shared().setSelection(AppPrimaryColor::Choice::blue);
}

// The accent button wears the settings buttons' surface and focus ring: at rest, pressed and
// focused, its edge beside the swatch reads as a settings button's of the same size does.
TEST(AppearanceSettings, TheAccentButtonIsASettingsButton)
{
    QWidget host;
    auto *accent = new AccentColorDropdown(AppPrimaryColor::shared(), &host);
    auto *button = new SettingsButton(QString(), false, 64, &host);
    accent->setGeometry(20, 20, 64, 34);
    button->setGeometry(20, 80, 64, 34);
    auto *elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &host);
    elsewhere->setGeometry(100, 20, 90, 30);
    host.resize(200, 160);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    elsewhere->setFocus(Qt::OtherFocusReason);
    ASSERT_FALSE(accent->hasFocus());
    // Left of the swatch (it starts 11 points in), the whole height.
    const auto edge = [&host](QWidget *w) {
        const QImage image = host.grab(w->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
        const qreal dpr = image.devicePixelRatio();
        return image.copy(0, 0, int(8 * dpr), image.height());
    };
    const auto same = [](const QImage &a, const QImage &b) {
        if (a.size() != b.size())
            return false;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                for (int shift : {0, 8, 16, 24})
                    if (std::abs(int((a.pixel(x, y) >> shift) & 0xFF) - int((b.pixel(x, y) >> shift) & 0xFF)) > 1)
                        return false;
        return true;
    };
    EXPECT_TRUE(same(edge(accent), edge(button))) << "at rest";
    accent->setDown(true);
    button->setDown(true);
    EXPECT_TRUE(same(edge(accent), edge(button))) << "pressed";
    accent->setDown(false);
    button->setDown(false);
    accent->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(accent->hasFocus());
    const QImage focusedAccent = edge(accent);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(same(focusedAccent, edge(button))) << "focused";
}

// A press on another control while the palette is open closes the palette and still works that
// control, as a press beside a menu does; the colour stays as it was.
TEST(AppearanceSettings, APressBesideTheAccentPaletteReachesItsControl)
{
    AppPrimaryColor::shared().setSelection(AppPrimaryColor::Choice::blue);
    QWidget host;
    auto *accent = new AccentColorDropdown(AppPrimaryColor::shared(), &host);
    accent->setGeometry(20, 20, 64, 34);
    auto *other = new QPushButton(QStringLiteral("Other"), &host);
    other->setGeometry(20, 150, 120, 30);
    int pressed = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++pressed; });
    host.resize(300, 220);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTest::mouseClick(accent, Qt::LeftButton);
    ASSERT_TRUE(accent->showing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return accent->palette()->hasFocus(); }, 2000));

    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !accent->showing(); }, 2000));
    EXPECT_EQ(pressed, 1) << "the press reached the other control";
    EXPECT_EQ(AppPrimaryColor::shared().selection(), AppPrimaryColor::Choice::blue);

    // The button itself still closes the open palette, and opens it again after.
    QTest::mouseClick(accent, Qt::LeftButton);
    ASSERT_TRUE(accent->showing());
    QTest::mouseClick(accent, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !accent->showing(); }, 2000));
    QTest::mouseClick(accent, Qt::LeftButton);
    EXPECT_TRUE(accent->showing());
    QTest::keyClick(accent->palette(), Qt::Key_Escape);
    EXPECT_FALSE(accent->showing());
}

// The selected swatch carries a 9-point checkmark in the ink that contrasts with it: white on all five
// colours in the light appearance, black in the dark one. The drawn check covers as much of the
// swatch as the 9-point symbol itself does (a 10-point one covers about a quarter more).
TEST(AppearanceSettings, TheSelectedSwatchCarriesANinePointCheckInItsInk)
{
    AppearanceRestore restore;
    for (const bool dark : {false, true}) {
        const Appearance appearance = Appearance::named(dark, false);
        AppearanceMonitor::shared().setOverride(appearance);
        const QColor ink = dark ? QColor(Qt::black) : QColor(Qt::white);
        const QImage symbol = Icons::pixmap(QStringLiteral("checkmark"), 9, ink, false, 1.0).toImage();
        double symbolCover = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                symbolCover += symbol.pixelColor(x, y).alphaF();
        ASSERT_GT(symbolCover, 5);
        for (AppPrimaryColor::Choice choice : AppPrimaryColor::allChoices()) {
            SCOPED_TRACE(testing::Message() << AppPrimaryColor::rawValue(choice).toStdString() << (dark ? " dark" : " light"));
            AccentSwatchButton swatch(choice);
            swatch.setSelected(true);
            const QImage drawn = swatch.grab().toImage();
            const QColor fill = drawn.pixelColor(18, 8);   // inside the colour, above the check
            // How far each pixel inside the colour has gone from the swatch's colour to the ink.
            const auto channel = [](const QColor &c, int i) { return i == 0 ? c.redF() : i == 1 ? c.greenF() : c.blueF(); };
            int widest = 0;
            for (int i = 1; i < 3; ++i)
                if (std::abs(channel(ink, i) - channel(fill, i)) > std::abs(channel(ink, widest) - channel(fill, widest)))
                    widest = i;
            ASSERT_GT(std::abs(channel(ink, widest) - channel(fill, widest)), 0.3) << "the ink does not stand out from the swatch";
            double cover = 0;
            for (int y = 8; y < 28; ++y)
                for (int x = 8; x < 28; ++x)
                    if (std::hypot(x + 0.5 - 18, y + 0.5 - 18) < 10)
                        cover += std::clamp<double>((channel(drawn.pixelColor(x, y), widest) - channel(fill, widest))
                                                / (channel(ink, widest) - channel(fill, widest)), 0.0, 1.0);
            EXPECT_NEAR(cover / symbolCover, 1.0, 0.1) << "the check covers " << cover << " where the 9-point symbol covers " << symbolCover;
        }
    }
}

// A background tile reads selected while it is the background and shows the ring while focused.
TEST(AppearanceSettings, ABackgroundTileReadsItsChoiceAndShowsItsFocus)
{
    QWidget host;
    auto *lake = new BackgroundChoiceButton(FrostedAppearance::Background::lake, false, &host);
    auto *other = new BackgroundChoiceButton(FrostedAppearance::Background::sage, true, &host);
    lake->setGeometry(10, 10, 140, lake->sizeHint().height());
    other->setGeometry(10, 120, 140, other->sizeHint().height());
    host.resize(200, 200);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    lake->setSelected(false);
    EXPECT_FALSE(readSelected(lake));
    lake->setSelected(true);
    EXPECT_TRUE(readSelected(lake));
    other->setFocus(Qt::TabFocusReason);
    const QImage rest = lake->grab().toImage();
    lake->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(lake->hasFocus());
    const QImage focused = lake->grab().toImage();
    EXPECT_NE(focused.pixelColor(lake->width() / 2, 0), rest.pixelColor(lake->width() / 2, 0)) << "no focus ring";
}

TEST(AppearanceSettings, SchemeTilesAccentPaletteAndRestoreDefaults)
{
    AppearanceFixture fixture;
    AppearanceSettingsForm form(fixture.defaults);
    form.resize(660, 900);
    form.show();
    auto *system = qobject_cast<QPushButton *>(form.schemeTile(QStringLiteral("system")));
    auto *dark = qobject_cast<QPushButton *>(form.schemeTile(QStringLiteral("dark")));
    ASSERT_TRUE(system && dark);
    EXPECT_TRUE(readSelected(system));
    // The page's one action is the quiet neutral text button.
    EXPECT_TRUE(qobject_cast<QuietActionButton *>(form.restoreButton()));
    EXPECT_FALSE(form.restoreButton()->isEnabled());

    QTest::mouseClick(dark, Qt::LeftButton);
    EXPECT_EQ(fixture.defaults.string(QStringLiteral("macAppearanceMode")), QStringLiteral("dark"));
    EXPECT_TRUE(readSelected(dark));
    EXPECT_FALSE(readSelected(system));
    EXPECT_TRUE(form.restoreButton()->isEnabled());

    // The palette: the ring starts hidden on the current colour, arrows move it with wrap-around,
    // Return chooses the ringed colour and closes.
    AccentColorDropdown *accent = form.frostedPane()->accentDropdown();
    QTest::mouseClick(accent, Qt::LeftButton);
    ASSERT_TRUE(accent->showing());
    EXPECT_FALSE(accent->keyboardNavigating());
    QTest::keyClick(accent->palette(), Qt::Key_Left);
    EXPECT_EQ(accent->highlightedChoice(), AppPrimaryColor::Choice::rose);
    EXPECT_TRUE(accent->keyboardNavigating());
    QTest::keyClick(accent->palette(), Qt::Key_Right);
    QTest::keyClick(accent->palette(), Qt::Key_Down);
    EXPECT_EQ(accent->highlightedChoice(), AppPrimaryColor::Choice::forest);
    // Arrows with Control held are not the palette's.
    QTest::keyClick(accent->palette(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(accent->highlightedChoice(), AppPrimaryColor::Choice::forest);
    QTest::keyClick(accent->palette(), Qt::Key_Return);
    EXPECT_FALSE(accent->showing());
    EXPECT_EQ(AppPrimaryColor::shared().selection(), AppPrimaryColor::Choice::forest);
    EXPECT_EQ(fixture.defaults.string(QStringLiteral("macPrimaryColor")), QStringLiteral("forest"));

    // Return at once keeps the colour; Escape closes without choosing.
    QTest::mouseClick(accent, Qt::LeftButton);
    QTest::keyClick(accent->palette(), Qt::Key_Right);
    QTest::keyClick(accent->palette(), Qt::Key_Escape);
    EXPECT_FALSE(accent->showing());
    EXPECT_EQ(AppPrimaryColor::shared().selection(), AppPrimaryColor::Choice::forest);

    // The scene alone is not part of the defaults test; the opacity is, by 0.001 or more.
    FrostedSettings::shared().setScene(FrostedAppearance::Scene::rainy);
    QTest::mouseClick(form.restoreButton(), Qt::LeftButton);
    EXPECT_TRUE(readSelected(system));
    EXPECT_EQ(AppPrimaryColor::shared().selection(), AppPrimaryColor::Choice::blue);
    EXPECT_EQ(FrostedSettings::shared().selection().scene, FrostedAppearance::Scene::sunny);
    EXPECT_FALSE(form.restoreButton()->isEnabled());
    FrostedSettings::shared().setScene(FrostedAppearance::Scene::nighttime);
    EXPECT_FALSE(form.restoreButton()->isEnabled());
    form.frostedPane()->opacitySlider()->setValue(70);
    EXPECT_DOUBLE_EQ(FrostedSettings::shared().selection().opacity, 0.70);
    EXPECT_TRUE(form.restoreButton()->isEnabled());

    // Switching the picture off hides the chooser row and the visibility slider.
    auto *enabled = form.findChild<SettingsSwitch *>(QStringLiteral("ostrel.settings.frosted.enabled"));
    ASSERT_TRUE(enabled);
    QTest::mouseClick(enabled, Qt::LeftButton, {}, enabled->rect().center());
    EXPECT_FALSE(FrostedSettings::shared().selection().enabled);
    EXPECT_FALSE(form.frostedPane()->opacitySlider()->isVisible());
    EXPECT_TRUE(accent->isVisible());
}

// The visibility slider stores each movement at once, in the middle of a drag as from the
// keys: the setting read back holds it with no pause, and the file ends with the last one.
TEST(AppearanceSettings, TheVisibilitySliderStoresEachMovementAtOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("defaults.json"));
    const QString key = QString::fromLatin1(FrostedAppearance::kOpacityKey);
    auto defaults = std::make_unique<UserDefaults>(file);
    FrostedSettings settings(*defaults);
    FrostedAppearanceSettings pane(settings);
    pane.resize(600, 700);
    pane.show();
    QSlider *slider = pane.opacitySlider();
    ASSERT_TRUE(slider && slider->isVisible());
    ASSERT_TRUE(slider->hasTracking());
    int changes = 0;
    QObject::connect(&settings, &FrostedSettings::changed, [&changes] { ++changes; });

    slider->setSliderDown(true);   // a drag under way
    for (const int position : {60, 61, 75, 94}) {
        slider->setSliderPosition(position);
        EXPECT_EQ(defaults->doubleValue(key), position / 100.0) << "stored only later: " << position;
        EXPECT_DOUBLE_EQ(settings.selection().opacity, position / 100.0);
    }
    EXPECT_EQ(changes, 4);
    slider->setSliderDown(false);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(defaults->doubleValue(key), 0.95);
    QTest::keyClick(slider, Qt::Key_Right);   // at the end: no movement, nothing new
    EXPECT_EQ(changes, 5);

    defaults->waitForWrites();
    UserDefaults reread(file);
    EXPECT_EQ(reread.doubleValue(key), 0.95);
}

// Waits for the pane's import to settle.
void importAndWait(FrostedAppearanceSettings &pane, const QString &path)
{
    QEventLoop loop;
    bool settled = false;
    pane.importImage(path, [&] {
        settled = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!settled)
        loop.exec();
    ASSERT_TRUE(settled);
}

// A long picture name keeps its start and extension, cut in the middle: on one line in the
// current-background row, on at most two under "Your image"; the row's thumbnail is not read.
TEST(AppearanceSettings, ALongPictureNameIsCutInTheMiddleAndTheThumbnailIsNotRead)
{
    AppearanceFixture fixture;
    FrostedSettings &frosted = FrostedSettings::shared();
    AppearanceSettingsForm form(fixture.defaults);
    form.resize(660, 900);
    form.show();
    FrostedAppearanceSettings &pane = *form.frostedPane();
    QLabel *thumb = nullptr;
    for (QLabel *label : pane.findChildren<QLabel *>())
        if (label->size() == QSize(64, 42))
            thumb = label;
    ASSERT_TRUE(thumb && thumb->isVisible()) << "the lake's thumbnail";
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(thumb)->state().invisible);

    const QString name = QStringLiteral("Summer holiday at the lake with the whole family and the dog, a very long afternoon, "
                                        "taken from the far pier just before the storm came in over the hills and the boats all came back "
                                        "to the harbour one by one 2026-08-14.jpg");
    frosted.setCustomImage(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), name);
    frosted.setBackground(FrostedAppearance::Background::custom);
    QTest::qWait(10);
    MiddleTruncatedLabel *current = pane.currentName();
    EXPECT_LE(form.frostedPane()->width(), 660) << "the row did not grow with the name";
    const QString shown = current->text();
    EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Summer"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("14.jpg"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(current->fontMetrics().horizontalAdvance(shown), current->contentsRect().width());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(current)->text(QAccessible::Name), name);

    pane.openChooser();
    QTest::qWait(10);
    MiddleTruncatedLabel *caption = pane.customCaption();
    ASSERT_TRUE(caption->isVisible());
    const QStringList lines = caption->text().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 2) << caption->text().toStdString();
    EXPECT_TRUE(lines.constFirst().startsWith(QStringLiteral("Summer")));
    EXPECT_TRUE(lines.constLast().endsWith(QStringLiteral("14.jpg")));
    EXPECT_TRUE(caption->text().contains(QChar(0x2026)));
    for (const QString &line : lines)
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(line), caption->contentsRect().width());
    // A short name stands whole.
    frosted.setCustomImage(frosted.selection().customImage, QStringLiteral("dog.png"));
    QTest::qWait(10);
    EXPECT_EQ(caption->text(), QStringLiteral("dog.png"));
    EXPECT_EQ(current->text(), QStringLiteral("dog.png"));
    pane.chooser()->reject();
}

TEST(AppearanceSettings, HostilePicturesShowAMessageWriteNothingAndKeepTheOldBackground)
{
    AppearanceFixture fixture;
    FrostedSettings &frosted = FrostedSettings::shared();
    AppearanceSettingsForm form(fixture.defaults);
    form.resize(660, 900);
    form.show();
    FrostedAppearanceSettings &pane = *form.frostedPane();
    pane.openChooser();
    QDialog *chooser = pane.chooser();
    ASSERT_TRUE(chooser && chooser->isVisible());

    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &data) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    };
    QImage photo(1200, 800, QImage::Format_RGB32);
    photo.fill(QColor(40, 90, 160));
    const QByteArray jpeg = encoded(photo, "jpeg");
    importAndWait(pane, write(QStringLiteral("holiday.jpg"), jpeg));
    const QString kept = frosted.selection().customImage;
    ASSERT_TRUE(CustomBackgroundStore::isIdentifier(kept));
    EXPECT_EQ(frosted.selection().background, FrostedAppearance::Background::custom);
    EXPECT_EQ(pane.currentName()->text(), QStringLiteral("holiday.jpg"));
    const QDir root(CustomBackgroundStore::folderPath());
    EXPECT_EQ(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{kept});

    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    QByteArray big(int(CustomBackgroundStore::kMaximumFileBytes + 1), 'x');
    big.replace(0, jpeg.size(), jpeg);
    const QString tooLarge = QStringLiteral("This image is too large. Choose one smaller than 30 MB.");
    const QString unreadable = QStringLiteral("This image couldn't be added. Try another JPEG, PNG, HEIC, TIFF or WebP image.");
    struct Case {
        const char *name;
        QString path;
        QString message;
    };
    const Case cases[] = {
        {"truncated JPEG", write(QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 2)), unreadable},
        {"30 MiB plus one byte", write(QStringLiteral("big.jpg"), big), tooLarge},
        {"PNG declaring 40000 x 40000", write(QStringLiteral("huge.png"), pngDeclaringHugeSize()), unreadable},
        {"FIFO", fifo, unreadable},
        {"folder", dir.filePath(QStringLiteral("folder")), unreadable},
        {"text file", write(QStringLiteral("notes.txt"), "just words\n"), unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        importAndWait(pane, c.path);
        EXPECT_FALSE(pane.importing());
        EXPECT_TRUE(pane.failureText()->isVisible());
        EXPECT_EQ(pane.failureText()->text(), c.message);
        EXPECT_EQ(frosted.selection().customImage, kept);
        EXPECT_EQ(frosted.selection().background, FrostedAppearance::Background::custom);
        EXPECT_EQ(frosted.customName(), QStringLiteral("holiday.jpg"));
        EXPECT_EQ(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{kept});
    }

    // Pressing "Choose image…" clears the message; a cancelled panel changes nothing.
    pane.setImagePicker([](QWidget *) { return QString(); });
    auto *choose = chooser->findChild<QAbstractButton *>(QStringLiteral("ostrel.settings.backgrounds.choose"));
    ASSERT_TRUE(choose);
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_FALSE(pane.failureText()->isVisible());
    EXPECT_EQ(frosted.selection().customImage, kept);

    // A scene is stored under both keys; a photograph leaves the stored scene alone.
    auto *rainy = chooser->findChild<BackgroundChoiceButton *>(QStringLiteral("ostrel.settings.background.rainy"));
    ASSERT_TRUE(rainy);
    QTest::mouseClick(rainy, Qt::LeftButton);
    EXPECT_EQ(fixture.defaults.string(QString::fromLatin1(FrostedAppearance::kBackgroundKey)), QStringLiteral("rainy"));
    EXPECT_EQ(fixture.defaults.string(QString::fromLatin1(FrostedAppearance::kSceneKey)), QStringLiteral("rainy"));
    EXPECT_TRUE(rainy->selected());
    pane.chooseBackground(FrostedAppearance::Background::forest);
    EXPECT_EQ(fixture.defaults.string(QString::fromLatin1(FrostedAppearance::kBackgroundKey)), QStringLiteral("forest"));
    EXPECT_EQ(fixture.defaults.string(QString::fromLatin1(FrostedAppearance::kSceneKey)), QStringLiteral("rainy"));
    EXPECT_FALSE(rainy->selected());

    // A second import replaces the first and deletes its folder; removing the picture while it is
    // the background goes back to the sunny scene.
    importAndWait(pane, write(QStringLiteral("second.jpg"), jpeg));
    const QString second = frosted.selection().customImage;
    EXPECT_NE(second, kept);
    EXPECT_EQ(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{second});
    pane.removeCustomImage();
    EXPECT_EQ(frosted.selection().background, FrostedAppearance::Background::sunny);
    EXPECT_EQ(frosted.selection().scene, FrostedAppearance::Scene::sunny);
    EXPECT_TRUE(frosted.selection().customImage.isEmpty());
    EXPECT_TRUE(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// The settings window closed while a picture is prepared: the picture still becomes the background.
TEST(AppearanceSettings, AnImportOutlivesThePaneThatStartedIt)
{
    AppearanceFixture fixture;
    FrostedSettings &frosted = FrostedSettings::shared();
    QTemporaryDir dir;
    QImage photo(1200, 800, QImage::Format_RGB32);
    photo.fill(QColor(200, 120, 40));
    const QString path = dir.filePath(QStringLiteral("evening.png"));
    ASSERT_TRUE(photo.save(path, "PNG"));
    bool settled = false;
    {
        AppearanceSettingsForm form(fixture.defaults);
        form.frostedPane()->importImage(path, [&] { settled = true; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }, 30000));
    const QString stored = frosted.selection().customImage;
    EXPECT_TRUE(CustomBackgroundStore::isIdentifier(stored)) << stored.toStdString();
    EXPECT_EQ(frosted.selection().background, FrostedAppearance::Background::custom);
    EXPECT_EQ(frosted.customName(), QStringLiteral("evening.png"));
    EXPECT_EQ(QDir(CustomBackgroundStore::folderPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{stored});
    CustomBackgroundStore::remove(stored, CustomBackgroundStore::folderPath());
}

} // namespace
} // namespace ostrel::test

#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Settings/CalendarSettingsSource.h"

namespace ostrel::test {
namespace {

TEST(AppDisclosureGroup, ClicksArrowsAndADisabledGroupPassesKeysOn)
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    auto *content = new QLabel(QStringLiteral("inside"));
    auto *group = new AppDisclosureGroup(QStringLiteral("Settings.title.key"), content, DisclosureHoverTreatment::settings, 0, &host);
    column->addWidget(group);
    host.resize(400, 300);
    host.show();
    QSignalSpy changes(group, &AppDisclosureGroup::expandedChanged);
    // The title is shown as given, never looked up.
    EXPECT_EQ(group->header()->text(), QStringLiteral("Settings.title.key"));
    EXPECT_FALSE(content->isVisible());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(group->header())->state().expanded);
    QTest::mouseClick(group->header(), Qt::LeftButton);
    EXPECT_TRUE(group->expanded());
    EXPECT_TRUE(content->isVisible());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(group->header())->state().expanded);
    // The settings card pads its content 16 left, right and bottom.
    EXPECT_EQ(content->geometry().left(), 16);
    group->header()->setFocus();
    QTest::keyClick(group->header(), Qt::Key_Right);
    EXPECT_TRUE(group->expanded());
    QTest::keyClick(group->header(), Qt::Key_Left);
    EXPECT_FALSE(group->expanded());
    EXPECT_EQ(changes.count(), 2);
    // Return flips it, as it presses every other button.
    QTest::keyClick(group->header(), Qt::Key_Return);
    EXPECT_TRUE(group->expanded());
    QTest::keyClick(group->header(), Qt::Key_Return);
    EXPECT_FALSE(group->expanded());
    EXPECT_EQ(changes.count(), 4);

    // Space flips it as Return does; with a selection action it runs that instead.
    int selected = 0;
    QTest::keyClick(group->header(), Qt::Key_Space);
    EXPECT_TRUE(group->expanded());
    QTest::keyClick(group->header(), Qt::Key_Space);
    EXPECT_FALSE(group->expanded());
    group->setSelectionAction([&] { ++selected; });
    QTest::keyClick(group->header(), Qt::Key_Space);
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(group->expanded());

    // Disabled, the arrows reach the parent unhandled.
    group->setEnabled(false);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(group->header(), &right);
    EXPECT_FALSE(right.isAccepted());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(group->header(), &space);
    EXPECT_FALSE(space.isAccepted());
    EXPECT_FALSE(group->expanded());
    EXPECT_EQ(selected, 1);
}

} // namespace
} // namespace ostrel::test

namespace ostrel {
void PrintTo(const DisclosureHeader::Wash &w, std::ostream *out)
{
    *out << "{" << w.area.x() << "," << w.area.y() << " " << w.area.width() << "x" << w.area.height() << " r" << w.radius << "}";
}
} // namespace ostrel

namespace ostrel::test {
namespace {

// The hover highlight keeps each layout's radius inside the inset; the focus background covers the
// whole button, square for the full-width row and 9 round for the others; both are 6 % washes that
// add up, and neither shows on a disabled header.
TEST(AppDisclosureGroup, HoverAndFocusWashesOfEachLayout)
{
    using W = DisclosureHeader::Wash;
    using T = DisclosureHoverTreatment;
    const QSizeF size(200, 40);
    const QRectF whole(0, 0, 200, 40);
    const QRectF inset(12, 0, 176, 40);
    struct Case {
        T treatment;
        bool hovered, focused, enabled;
        std::vector<W> washes;
    };
    const Case cases[] = {
        {T::row, true, false, true, {W{inset, 9}}},
        {T::row, false, true, true, {W{whole, 9}}},
        {T::label, true, true, true, {W{inset, 6}, W{whole, 9}}},
        {T::settings, false, true, true, {W{whole, 9}}},
        {T::settings, true, false, true, {W{inset, 10}}},
        {T::fullWidthRow, true, true, true, {W{whole, 0}, W{whole, 0}}},
        {T::selection, true, true, true, {W{whole, 9}}},   // focus shows as the ring instead
        {T::row, true, true, false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DisclosureHeader::washes(c.treatment, 12, size, c.hovered, c.focused, c.enabled), c.washes)
            << int(c.treatment) << c.hovered << c.focused << c.enabled;
}

TEST(CalendarSettingsSource, MarksStatusLineExpansionAndCompactBody)
{
    using K = CalendarProviderMark::Kind;
    struct MarkCase {
        const char *provider;
        K kind;
    };
    for (const MarkCase c : {MarkCase{"google", K::google}, MarkCase{"microsoft", K::microsoft}, MarkCase{"link", K::link},
                             MarkCase{"Google", K::calendar}, MarkCase{"calendar", K::calendar}, MarkCase{"", K::calendar}})
        EXPECT_EQ(CalendarProviderMark::kind(QString::fromLatin1(c.provider)), c.kind) << c.provider;

    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("On"), actions);
    actionRow->addWidget(caption);
    auto *toggle = new SettingsSwitch(true, actions);
    actionRow->addWidget(toggle);
    auto *body = new QLabel(QStringLiteral("Work · Personal"));
    CalendarSettingsSource::Content content{QStringLiteral("ana@example.com"), QStringLiteral("Google Calendar"), QStringLiteral("google"), false,
                                            std::nullopt};
    auto *card = new CalendarSettingsSource(content, actions, body, &host);
    column->addWidget(card);
    column->addStretch(1);
    bool expanded = false;
    QObject::connect(card, &CalendarSettingsSource::expansionRequested, card, [&](bool e) {
        expanded = e;
        card->setExpanded(e);
    });
    host.resize(600, 400);
    host.show();
    QTest::qWait(10);
    EXPECT_FALSE(card->statusLabel()->isVisible());

    // A click on the header toggles; a click on the switch among the controls only flips it.
    QTest::mouseClick(card->header(), Qt::LeftButton, {}, QPoint(100, card->header()->height() / 2));
    EXPECT_TRUE(expanded);
    EXPECT_TRUE(body->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    EXPECT_FALSE(toggle->isOn());
    EXPECT_TRUE(expanded);
    // Nor does a click the controls let through: their caption, a switch that is disabled.
    QTest::mouseClick(caption, Qt::LeftButton, {}, caption->rect().center());
    EXPECT_TRUE(expanded);
    toggle->setEnabled(false);
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    EXPECT_TRUE(expanded);
    toggle->setEnabled(true);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(card->header())->state().expanded);
    // The mark and the chevron are not read: the header's name and state say it all.
    for (QWidget *picture : {static_cast<QWidget *>(card->findChild<CalendarProviderMark *>()),
                             card->findChild<QWidget *>(QStringLiteral("ostrel.settings.calendar-source.chevron"))}) {
        ASSERT_TRUE(picture);
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(picture);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->state().invisible) << picture->metaObject()->className();
    }
    EXPECT_EQ(body->mapTo(card, QPoint(0, 0)).x(), 16 + 44);
    host.resize(439, 400);
    QTest::qWait(10);
    ASSERT_EQ(card->width(), 439);
    EXPECT_TRUE(card->compact());
    EXPECT_EQ(body->mapTo(card, QPoint(0, 0)).x(), 16);
    host.resize(440, 400);
    QTest::qWait(10);
    EXPECT_FALSE(card->compact());

    // Right on an expanded card is still taken; Left collapses.
    card->header()->setFocus();
    QTest::keyClick(card->header(), Qt::Key_Right);
    EXPECT_TRUE(expanded);
    QTest::keyClick(card->header(), Qt::Key_Left);
    EXPECT_FALSE(expanded);
    EXPECT_FALSE(body->isVisible());

    // Space, Return and keypad Enter press the header as a click does, before a window shortcut
    // on Return (the setup's next step); the focused header shows the ring.
    int shortcutRuns = 0;
    auto *next = new QShortcut(QKeySequence(Qt::Key_Return), &host);
    QObject::connect(next, &QShortcut::activated, &host, [&shortcutRuns] { ++shortcutRuns; });
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    card->header()->setFocus(Qt::TabFocusReason);
    const QImage focused = card->header()->grab().toImage();
    const QColor accent = SystemColors::color(SystemColor::controlAccent, Environment::appearance(card));
    EXPECT_EQ(focused.pixelColor(card->header()->width() / 2, 0), accent);
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Space, Qt::KeyboardModifiers()}, std::pair{Qt::Key_Return, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        const bool before = expanded;
        QTest::keyClick(card->header(), key, modifiers);
        EXPECT_NE(expanded, before) << key;
    }
    EXPECT_EQ(shortcutRuns, 0);
    card->setExpanded(false);
    expanded = false;
    delete next;

    // A failed status reads in a red readable on the card; a plain one in the muted label colour.
    content.status = QStringLiteral("Reconnect to keep syncing");
    content.failed = true;
    card->setContent(content);
    EXPECT_TRUE(card->statusLabel()->isVisible());
    const QColor failed = card->statusLabel()->palette().color(QPalette::WindowText);
    content.failed = false;
    card->setContent(content);
    const QColor plain = card->statusLabel()->palette().color(QPalette::WindowText);
    EXPECT_GT(failed.red(), failed.green() + 40);
    EXPECT_NE(failed, plain);

    // The loading card cannot be clicked open and speaks only its loading text.
    CalendarSettingsSource *loading = makeCalendarSettingsSourceSkeleton(&host);
    column->addWidget(loading);
    bool asked = false;
    QObject::connect(loading, &CalendarSettingsSource::expansionRequested, loading, [&] { asked = true; });
    QTest::mouseClick(loading->header(), Qt::LeftButton);
    QTest::keyClick(loading->header(), Qt::Key_Right);
    EXPECT_FALSE(asked);
    EXPECT_EQ(loading->accessibleName(), QStringLiteral("Loading calendars on this computer"));
    // One element: nothing inside it is read, neither its header button nor its blank lines.
    QTest::qWait(10);
    ASSERT_TRUE(loading->isVisible());
    QStringList readInside;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        for (int c = 0; node && c < node->childCount(); ++c) {
            QAccessibleInterface *child = node->child(c);
            if (child && !child->state().invisible)
                readInside << QString::fromLatin1(child->object()->metaObject()->className()) + QLatin1Char(' ') + child->text(QAccessible::Name);
            walk(child);
        }
    };
    QAccessibleInterface *loadingRead = QAccessible::queryAccessibleInterface(loading);
    ASSERT_TRUE(loadingRead);
    EXPECT_EQ(loadingRead->text(QAccessible::Name), QStringLiteral("Loading calendars on this computer"));
    walk(loadingRead);
    EXPECT_TRUE(readInside.isEmpty()) << readInside.join(QStringLiteral("; ")).toStdString();
}

} // namespace
} // namespace ostrel::test

#include "Ostrel/Design/FrostedReadability.h"

namespace ostrel::test {
namespace {

// What must stay readable on each glass: the label, the neutral icon colour (label at 0.85, 3.1),
// secondary and faint text, the four readable system colours; the action items' text on their
// surface; the muted icon grey on the sidebars.
TEST(FrostedReadability, TheForegroundsOfEachRole)
{
    using F = FrostedReadability::Foreground;
    using R = AppSurfaceRole;
    const auto of = [](const QColor &c, double minimum) {
        return F{(RGB24(c.red()) << 16) | (RGB24(c.green()) << 8) | RGB24(c.blue()), c.alphaF(), minimum};
    };
    for (const Appearance &a : Appearance::all()) {
        SCOPED_TRACE(a.name().toStdString());
        QColor label = SystemColors::color(SystemColor::label, a);
        const auto content = FrostedReadability::foregrounds(R::content, a);
        ASSERT_TRUE(content);
        ASSERT_EQ(content->size(), 8u);
        EXPECT_EQ((*content)[0], of(label, 4.6));
        QColor icon = label;
        icon.setAlphaF(0.85f);
        EXPECT_EQ((*content)[1], of(icon, 3.1));
        EXPECT_EQ((*content)[2], of(SystemAppearance::secondaryTextColor().resolve(a), 4.6));
        QColor faint = label;
        faint.setAlphaF(0.6f);
        EXPECT_EQ((*content)[3], of(faint, 4.6));
        for (R role : {R::navigationSidebar, R::sidebar, R::sidebarHeader}) {
            const auto listed = FrostedReadability::foregrounds(role, a);
            ASSERT_TRUE(listed && listed->size() == 9u);
            EXPECT_EQ(listed->back(), of(ColorTokens::mutedForeground().resolve(a), 3.1)) << AppSurfaces::name(role).toStdString();
        }
        const auto actions = FrostedReadability::foregrounds(R::actionItems, a);
        ASSERT_TRUE(actions && actions->size() == 9u);
        QColor actionText = label;
        actionText.setAlphaF(a.highContrast ? 0.9f : a.dark ? 0.85f : 0.75f);
        EXPECT_EQ(actions->back(), of(actionText, 4.6));
    }
}

TEST(FrostedReadability, PassesAndMinimumOpacity)
{
    using F = FrostedReadability::Foreground;
    // No surfaces: nothing can fail.
    EXPECT_TRUE(FrostedReadability::passes({}, {F{0x000000, 1, 4.6}}, 0.0));
    // Black text on white glass: opaque passes, bare black backdrop fails.
    EXPECT_TRUE(FrostedReadability::passes({0xFFFFFF}, {F{0x000000, 1, 4.6}}, 1.0));
    EXPECT_FALSE(FrostedReadability::passes({0xFFFFFF}, {F{0x000000, 1, 4.6}}, 0.0));
    // A foreground that never reaches its minimum fails even on opaque glass.
    EXPECT_FALSE(FrostedReadability::passes({0x808080}, {F{0x7F7F7F, 1, 4.6}}, 1.0));

    using R = AppSurfaceRole;
    for (const Appearance &a : Appearance::all()) {
        for (R role : {R::rail, R::navigationSidebar, R::sidebar, R::content, R::settingsGroup, R::actionItems}) {
            const double m = FrostedReadability::minimumOpacity(role, a);
            SCOPED_TRACE(a.name().toStdString() + " " + AppSurfaces::name(role).toStdString());
            EXPECT_GE(m, 0.01);
            EXPECT_LE(m, 1.0);
            // Hundredths, and the same answer the second time (cached).
            EXPECT_NEAR(m * 100, std::round(m * 100), 1e-9);
            EXPECT_EQ(FrostedReadability::minimumOpacity(role, a), m);
            // The colours of this program are readable on glass thinner than opaque: the picture
            // shows behind every surface.
            EXPECT_LT(m, 1.0);
        }
    }
}

} // namespace
} // namespace ostrel::test

namespace ostrel::test {
namespace {

TEST(SettingsWindow, TheFrostedPictureShowsThroughTheSidebarAndTheDetail)
{
    AppearanceFixture appearance;
    WindowFixture f;
    SettingsWindow &window = *f.window;
    // Points of the whole window (a grab of one column would leave out what its parent paints).
    const QPoint sidebarFoot = window.sidebar()->mapTo(&window, QPoint(window.sidebar()->width() / 2, window.sidebar()->height() - 12));
    const QPoint detailFoot = window.detail()->mapTo(&window, QPoint(window.detail()->width() / 2, window.detail()->height() - 12));
    const auto sample = [&] {
        QTest::qWait(20);
        const QImage shot = window.grab().toImage();
        return std::pair{shot.pixelColor(sidebarFoot), shot.pixelColor(detailFoot)};
    };
    FrostedSettings::shared().setEnabled(false);
    const auto plain = sample();
    FrostedSettings::shared().setEnabled(true);
    // Charcoal behind light glass: both columns darken.
    FrostedSettings::shared().setBackground(FrostedAppearance::Background::charcoal);
    const auto frosted = sample();
    EXPECT_LT(frosted.first.lightness(), plain.first.lightness() - 8) << plain.first.name().toStdString() << frosted.first.name().toStdString();
    EXPECT_LT(frosted.second.lightness(), plain.second.lightness() - 8) << plain.second.name().toStdString() << frosted.second.name().toStdString();
}

// Between the sidebar and the detail there is nothing of a third fill: the divider's grab band
// carries the sidebar's surface on to the detail's, with only the one-point divider line drawn in
// its middle (in high-contrast light the two fills are both white).
TEST(SettingsWindow, NoStripOfAnotherFillBetweenTheColumns)
{
    AppearanceFixture fixture;
    FrostedSettings::shared().setEnabled(false);
    for (const Appearance &appearance : Appearance::all()) {
        AppearanceMonitor::shared().setOverride(appearance);
        WindowFixture f;
        SettingsWindow &window = *f.window;
        const int y = window.height() - 12;
        const int sidebarRight = window.sidebar()->mapTo(&window, QPoint(window.sidebar()->width() - 1, 0)).x();
        const int detailLeft = window.detail()->mapTo(&window, QPoint(0, 0)).x();
        ASSERT_GT(detailLeft, sidebarRight);
        const QImage shot = window.grab().toImage();
        const QColor sidebar = shot.pixelColor(sidebarRight - 20, y);
        const QColor detail = shot.pixelColor(detailLeft + 20, y);
        std::vector<int> other;
        for (int x = sidebarRight + 1; x < detailLeft; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c != sidebar && c != detail)
                other.push_back(x);
        }
        const int line = sidebarRight + 1 + (detailLeft - sidebarRight - 1) / 2;
        EXPECT_TRUE(other.empty() || other == std::vector<int>{line}) << appearance.name().toStdString() << " " << other.size();
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The input's name is the sound server's description: drawn as written, never as markup.
TEST(AudioTestPanel, TheInputsDescriptionIsPlainText)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    capture::PermissionsService::System system;
    system.microphoneAccess = [] { return capture::PermissionsService::Access::granted; };
    system.accessibilityAllowed = [] { return false; };
    system.defaultInputName = [] { return QStringLiteral("<b>USB</b> <i>mic</i>"); };
    capture::PermissionsService permissions({}, {}, &defaults, system);
    auto *panel = new AudioTestPanel(permissions, {});
    panel->show();
    QLabel *device = nullptr;
    for (QLabel *label : panel->findChildren<QLabel *>())
        if (label->text().contains(QStringLiteral("USB")))
            device = label;
    ASSERT_TRUE(device);
    EXPECT_EQ(device->text(), QStringLiteral("<b>USB</b> <i>mic</i>"));
    EXPECT_EQ(device->textFormat(), Qt::PlainText);
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A floating utility panel: title and close button only, read as a window.
TEST(AudioTestPanel, IsAPanelWindowWithOnlyAClose)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    capture::PermissionsService::System system;
    system.microphoneAccess = [] { return capture::PermissionsService::Access::granted; };
    system.accessibilityAllowed = [] { return false; };
    capture::PermissionsService permissions({}, {}, &defaults, system);
    auto *panel = new AudioTestPanel(permissions, {});
    panel->show();
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "the window manager's default buttons are not asked for";
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(panel);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::Window);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Testing audio"));
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The panel's meters draw no label; their accessible names still tell the two sources apart.
TEST(AudioTestPanel, EachMeterIsNamedByItsSource)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    capture::PermissionsService::System system;
    system.microphoneAccess = [] { return capture::PermissionsService::Access::granted; };
    system.accessibilityAllowed = [] { return false; };
    system.defaultInputName = [] { return QStringLiteral("Built-in microphone"); };
    capture::PermissionsService permissions({}, {}, &defaults, system);
    auto *panel = new AudioTestPanel(permissions, {});
    panel->show();
    const auto name = [](QWidget *w) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(name(panel->microphoneMeter()), QStringLiteral("Microphone input level"));
    EXPECT_EQ(name(panel->systemMeter()), QStringLiteral("System audio input level"));
    // Read in order: a source's name, its detail, its meter.
    QStringList order;
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(panel);
    for (int i = 0; root && i < root->childCount(); ++i)
        order << root->child(i)->text(QAccessible::Name);
    const auto at = [&](const char *text) { return order.indexOf(QString::fromUtf8(text)); };
    EXPECT_LT(at("Microphone"), at("Built-in microphone")) << order.join(QStringLiteral(" | ")).toStdString();
    EXPECT_LT(at("Built-in microphone"), at("Microphone input level"));
    EXPECT_LT(at("System audio"), at("Unavailable"));
    EXPECT_LT(at("Unavailable"), at("System audio input level"));
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The input's name takes the room its row leaves: whole while it fits, cut in the middle on one
// line once it does not, and read whole by a screen reader.
TEST(AudioTestPanel, TheInputsNameIsCutInTheMiddleOnlyWhenItDoesNotFit)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    QString name = QStringLiteral("Studio");
    capture::PermissionsService::System system;
    system.microphoneAccess = [] { return capture::PermissionsService::Access::granted; };
    system.accessibilityAllowed = [] { return false; };
    system.defaultInputName = [&] { return name; };
    capture::PermissionsService permissions({}, {}, &defaults, system);
    const auto shown = [&] {
        auto *panel = new AudioTestPanel(permissions, {});
        panel->show();
        QCoreApplication::processEvents();
        panel->tick();
        const QLabel *detail = panel->microphoneDetail();
        const auto out = std::tuple(detail->text(), detail->accessibleName(), detail->width(), detail->height(),
                                    QFontMetricsF(detail->font()));
        panel->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return out;
    };
    const auto [shortText, shortName, room, lineHeight, metrics] = shown();
    EXPECT_EQ(shortText, name);
    // A name wider than a fixed cut would allow, still within the row's room.
    ASSERT_GT(room, 200);
    name = QStringLiteral("USB");
    while (metrics.horizontalAdvance(name + QStringLiteral(" x")) < room - 12)
        name += QStringLiteral(" x");
    EXPECT_EQ(std::get<0>(shown()), name);
    name = QStringLiteral("Front ") + QString(QStringLiteral("long ")).repeated(30) + QStringLiteral("microphone 2");
    const auto [longText, longName, longRoom, longHeight, longMetrics] = shown();
    EXPECT_NE(longText, name);
    EXPECT_TRUE(longText.startsWith(QStringLiteral("Front ")));
    EXPECT_TRUE(longText.endsWith(QStringLiteral("phone 2")));
    EXPECT_TRUE(longText.contains(QChar(0x2026)));
    EXPECT_FALSE(longText.contains(QLatin1Char('\n')));
    EXPECT_EQ(longHeight, lineHeight);
    EXPECT_EQ(longName, name);
}

// The "Test audio" button opens the panel and closes it again; the panel is not resizable.
TEST(AudioTestWindow, TogglesAFixedSizePanel)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    capture::PermissionsService::System system;
    system.microphoneAccess = [] { return capture::PermissionsService::Access::granted; };
    system.accessibilityAllowed = [] { return false; };
    system.defaultInputName = [] { return QStringLiteral("Built-in microphone"); };
    capture::PermissionsService permissions({}, {}, &defaults, system);
    AudioTestWindow::toggle(permissions, {});
    QPointer<AudioTestPanel> panel = AudioTestWindow::panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->minimumSize(), panel->maximumSize());
    AudioTestWindow::toggle(permissions, {});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
    EXPECT_EQ(AudioTestWindow::panel(), nullptr);
}

// The sound settings button is a dialog button the keyboard reaches; the texts are captions.
TEST(AudioTestPanel, TheSoundSettingsButtonTakesTheKeyboardAndTheTextsAreCaptions)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    capture::PermissionsService::System system;
    system.microphoneAccess = [] { return capture::PermissionsService::Access::granted; };
    system.accessibilityAllowed = [] { return false; };
    system.defaultInputName = [] { return QStringLiteral("Built-in microphone"); };
    capture::PermissionsService permissions({}, {}, &defaults, system);
    int opened = 0;
    auto *panel = new AudioTestPanel(permissions, [&] { ++opened; });
    panel->show();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    auto *open = panel->findChild<DialogActionButton *>(QStringLiteral("ostrel.settings.audio-test.open-sound-settings"));
    ASSERT_TRUE(open);
    for (int i = 0; i < 4 && !open->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel, Qt::Key_Tab);
    ASSERT_TRUE(open->hasFocus());
    QTest::keyClick(open, Qt::Key_Space);
    EXPECT_EQ(opened, 1);
    const double caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)).pointSizeF();
    for (QLabel *label : panel->findChildren<QLabel *>()) {
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), caption) << label->text().toStdString();
        EXPECT_EQ(label->palette().color(QPalette::WindowText),
                  SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), Environment::appearance(label)));
    }
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace ostrel::test
