#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ContrastIcon.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Shell/MeetingEndedBanner.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/SidebarFooter.h"
#include "Ostrel/Shell/SidebarRows.h"
#include "Ostrel/Shell/ScopeSummary.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Layouts.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAccessible>
#include <QtGui/QCursor>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::test {

namespace {
std::vector<SidebarCollectionOption> sidebarOptions()
{
    return {
        {QStringLiteral("inbox"), QStringLiteral("Inbox"), QStringLiteral("note.text"), 4},
        {QStringLiteral("mkt"), QStringLiteral("Marketing"), QStringLiteral("list.bullet"), std::nullopt},
        {QStringLiteral("sum"), QStringLiteral("Summary"), QStringLiteral("list.bullet"), 12},
        {QStringLiteral("home"), QStringLiteral("Home"), QStringLiteral("list.bullet"), std::nullopt},
    };
}

QStringList idsOf(const std::vector<SidebarCollectionOption> &options)
{
    QStringList out;
    for (const auto &o : options)
        out << o.id;
    return out;
}

void sidebarKey(QWidget *target, Qt::Key key)
{
    QTest::keyClick(target, key);
}
} // namespace

TEST(SidebarCollectionPicker, FiltersIgnoringCaseAndAccentsInItemOrder)
{
    const auto items = sidebarOptions();
    const struct {
        const char *query;
        QStringList ids;
    } cases[] = {
        {"", {"inbox", "mkt", "sum", "home"}},
        {"mar", {"mkt", "sum"}},
        {"MAR", {"mkt", "sum"}},
        {"m\u00E1r", {"mkt", "sum"}},
        {"zzz", {}},
        {" ", {}},   // used as typed: no title holds a space
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsOf(SidebarCollectionPicker::filter(items, QString::fromUtf8(c.query))), c.ids) << c.query;
}

TEST(SidebarCollectionPicker, KeyboardHighlightReturnAndEmptyResults)
{
    std::vector<QString> chosen;
    SidebarCollectionPicker picker(QStringLiteral("Show list"), sidebarOptions(), QStringLiteral("sum"),
                                   [&](const QString &id) { chosen.push_back(id); });
    picker.show();
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    QLineEdit *input = picker.searchField()->field()->input();
    EXPECT_EQ(picker.highlighted(), QStringLiteral("sum"));
    EXPECT_TRUE(input->hasFocus());
    ASSERT_TRUE(picker.rowFor(QStringLiteral("sum")));
    EXPECT_TRUE(picker.rowFor(QStringLiteral("sum"))->findChild<QLabel *>(QStringLiteral("ostrel.collectionPicker.check")));
    EXPECT_FALSE(picker.rowFor(QStringLiteral("mkt"))->findChild<QLabel *>(QStringLiteral("ostrel.collectionPicker.check")));

    // A query that hides the highlight moves it to the first match; clearing keeps it there.
    picker.setQuery(QStringLiteral("ho"));
    EXPECT_EQ(picker.highlighted(), QStringLiteral("home"));
    picker.setQuery(QString());
    EXPECT_EQ(picker.highlighted(), QStringLiteral("home"));

    // Return in the field chooses the first match whatever is highlighted.
    picker.setQuery(QStringLiteral("mar"));
    sidebarKey(input, Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("mkt")});

    // Down moves into the list; the ends hold; Return chooses the highlighted row.
    sidebarKey(input, Qt::Key_Down);
    EXPECT_TRUE(picker.list()->hasFocus());
    EXPECT_EQ(picker.highlighted(), QStringLiteral("mkt"));
    sidebarKey(picker.list(), Qt::Key_Up);
    EXPECT_EQ(picker.highlighted(), QStringLiteral("mkt"));
    EXPECT_TRUE(picker.list()->hasFocus());
    sidebarKey(picker.list(), Qt::Key_Down);
    sidebarKey(picker.list(), Qt::Key_Down);
    EXPECT_EQ(picker.highlighted(), QStringLiteral("sum"));
    sidebarKey(picker.list(), Qt::Key_Return);
    EXPECT_EQ(chosen.back(), QStringLiteral("sum"));

    // Nothing matches: the empty text; Return does nothing; Down leaves nothing highlighted.
    picker.setQuery(QStringLiteral("zzz"));
    ASSERT_TRUE(picker.emptyLabel());
    EXPECT_EQ(picker.emptyLabel()->text(), QStringLiteral("No matching collections"));
    input->setFocus();
    const std::size_t before = chosen.size();
    sidebarKey(input, Qt::Key_Return);
    sidebarKey(input, Qt::Key_Down);
    EXPECT_EQ(chosen.size(), before);
    EXPECT_FALSE(picker.highlighted());

    // A click chooses without moving the highlight.
    picker.setQuery(QString());
    QTest::mouseClick(picker.rowFor(QStringLiteral("inbox")), Qt::LeftButton);
    EXPECT_EQ(chosen.back(), QStringLiteral("inbox"));
}

TEST(SidebarCollectionPicker, AChoiceThatIsNotListedIsHighlightedButNotChosen)
{
    std::vector<QString> chosen;
    SidebarCollectionPicker picker(QStringLiteral("Show list"), sidebarOptions(), QStringLiteral("gone"),
                                   [&](const QString &id) { chosen.push_back(id); });
    picker.show();
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    EXPECT_EQ(picker.highlighted(), QStringLiteral("gone"));
    picker.list()->setFocus();
    sidebarKey(picker.list(), Qt::Key_Return);
    EXPECT_TRUE(chosen.empty());
    sidebarKey(picker.list(), Qt::Key_Up);   // not listed: Up takes the last
    EXPECT_EQ(picker.highlighted(), QStringLiteral("home"));
}

// The option list keeps the keyboard itself: it reads as a list named by the heading, and the
// highlighted row is its focused child, so a screen reader follows the arrows.
TEST(SidebarCollectionPicker, TheListReadsAsAListWhoseFocusIsTheHighlightedRow)
{
    SidebarCollectionPicker picker(QStringLiteral("Show list"), sidebarOptions(), QStringLiteral("sum"), [](const QString &) {});
    picker.show();
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    QLineEdit *input = picker.searchField()->field()->input();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(picker.list());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Show list"));
    // Tab goes from the field straight to the list: the scroll area around it is no stop.
    sidebarKey(input, Qt::Key_Tab);
    EXPECT_TRUE(picker.list()->hasFocus());
    input->setFocus();
    sidebarKey(input, Qt::Key_Down);
    ASSERT_TRUE(picker.list()->hasFocus());
    const auto focused = [&]() -> QObject * {
        QAccessibleInterface *child = list->focusChild();
        return child ? child->object() : nullptr;
    };
    EXPECT_EQ(focused(), picker.rowFor(QStringLiteral("inbox")));
    sidebarKey(picker.list(), Qt::Key_Down);
    EXPECT_EQ(focused(), picker.rowFor(QStringLiteral("mkt")));
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(picker.rowFor(QStringLiteral("mkt")));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->state().focused);
    EXPECT_TRUE(row->state().selected);
    // The check mark reads too: the current collection, and only it, is checked.
    for (const char *id : {"inbox", "mkt", "sum", "home"}) {
        QAccessibleInterface *option = QAccessible::queryAccessibleInterface(picker.rowFor(QString::fromLatin1(id)));
        ASSERT_TRUE(option);
        EXPECT_EQ(option->state().checked, qstrcmp(id, "sum") == 0) << id;
    }
}

// The count, the empty text and the check mark take the contrast foreground and the contrast
// icon (stronger as the interface contrast rises), and follow a switch of appearance.
TEST(SidebarCollectionPicker, CountsEmptyTextAndCheckTakeTheContrastLooks)
{
    const double before = AppContrast::shared().amount();
    AppContrast::shared().setAmount(1);
    const auto restore = qScopeGuard([before] {
        AppContrast::shared().setAmount(before);
        AppearanceMonitor::shared().setOverride(std::nullopt);
    });
    AppearanceMonitor::shared().setOverride(Appearance::named(false, false));
    SidebarCollectionPicker picker(QStringLiteral("Show list"), sidebarOptions(), QStringLiteral("sum"), [](const QString &) {});
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    const auto expectLooks = [&] {
        auto *count = picker.rowFor(QStringLiteral("sum"))->findChild<QLabel *>(QStringLiteral("ostrel.collectionPicker.count"));
        auto *check = picker.rowFor(QStringLiteral("sum"))->findChild<QLabel *>(QStringLiteral("ostrel.collectionPicker.check"));
        ASSERT_TRUE(count && check);
        EXPECT_EQ(count->palette().color(QPalette::WindowText), ContrastForeground::color(count, false));
        const QColor label = SystemColors::color(SystemColor::label, Environment::appearance(check));
        const QImage drawn = check->pixmap().toImage();
        const QImage expected =
            ContrastIcon::rendered(Icons::pixmap(QStringLiteral("checkmark"), 11, label, false, check->devicePixelRatioF()), check).toImage();
        EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32))
            << drawn.width() << "x" << drawn.height() << " " << expected.width() << "x" << expected.height() << " dark " << Environment::appearance(check).dark;
    };
    expectLooks();
    AppearanceMonitor::shared().setOverride(Appearance::named(true, false));
    QCoreApplication::processEvents();
    expectLooks();

    picker.setQuery(QStringLiteral("zzz"));
    ASSERT_TRUE(picker.emptyLabel());
    EXPECT_EQ(picker.emptyLabel()->palette().color(QPalette::WindowText), ContrastForeground::color(picker.emptyLabel(), false));
}

// A contrast icon gains its halo of copies only with an interface contrast above 0.
TEST(ContrastIcon, RenderedGlyphHasItsHaloOnlyWithContrast)
{
    QPixmap dot(4, 4);
    dot.fill(Qt::black);
    const QImage plain = ContrastIcon::rendered(dot, ContrastRole::navigation, 0).toImage();
    const QImage strong = ContrastIcon::rendered(dot, ContrastRole::navigation, 1).toImage();
    ASSERT_EQ(plain.size(), QSize(6, 6));
    EXPECT_EQ(plain.pixelColor(1, 1).alpha(), 255) << "the glyph sits inside the margin";
    EXPECT_EQ(plain.pixelColor(0, 2).alpha(), 0);
    EXPECT_GT(strong.pixelColor(0, 2).alpha(), 0) << "a copy reaches into the margin";
    EXPECT_EQ(strong.pixelColor(0, 0).alpha(), 0) << "copies move along the axes only";
}

// The summary under a filtered sidebar: chips on the metadata chip's fill, the result line in the
// contrast foreground and a caption-sized "Clear filter" only beside filters; nothing, no height.
TEST(SidebarScopeSummary, ChipsResultAndClearTakeTheirLooks)
{
    const Appearance appearance = AppearanceMonitor::shared().current();
    {
        SidebarScopeSummary empty(QStringLiteral("Inbox"), QStringLiteral("3 tasks"), {}, std::function<void()>([] {}), false);
        EXPECT_EQ(empty.sizeHint().height(), 0);
        SidebarScopeSummary resultOnly(QStringLiteral("Inbox"), QStringLiteral("3 tasks"), {}, std::function<void()>([] {}), true);
        EXPECT_FALSE(resultOnly.clearButton()) << "no filters, no clear button";
        ASSERT_TRUE(resultOnly.resultLabel());
        EXPECT_EQ(resultOnly.resultLabel()->palette().color(QPalette::WindowText), ContrastForeground::color(resultOnly.resultLabel(), false));
        EXPECT_EQ(resultOnly.resultLabel()->accessibleName(), QStringLiteral("Search in Inbox, 3 tasks"));
    }
    int removed = 0;
    SidebarScopeSummary summary(QStringLiteral("Inbox"), QStringLiteral("1 task"), {{QStringLiteral("work"), QStringLiteral("Work"), [&] { ++removed; }}},
                                std::function<void()>([] {}), true);
    summary.resize(320, summary.sizeHint().height());
    summary.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&summary));
    ASSERT_TRUE(summary.clearButton());
    EXPECT_EQ(summary.clearButton()->titleFont(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    auto *chip = summary.findChild<QWidget *>(QStringLiteral("ostrel.filter.work"));
    ASSERT_TRUE(chip);
    const QImage shot = summary.grab().toImage();
    const QImage background = [&] {
        QImage plain(shot.size(), QImage::Format_ARGB32_Premultiplied);
        plain.fill(summary.palette().color(QPalette::Window));
        return plain;
    }();
    // Inside the chip, left of its title: the chip's fill over the summary's background.
    const QPoint inside = chip->mapTo(&summary, QPoint(3, chip->height() / 2));
    QColor expected = metaChipFill(metaChip(false, false), appearance);
    const QColor under = background.pixelColor(inside);
    const double alpha = expected.alphaF();
    const auto mix = [&](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    const QColor seen = shot.pixelColor(inside);
    EXPECT_NEAR(seen.red(), mix(expected.red(), under.red()), 6) << seen.name().toStdString();
    EXPECT_NEAR(seen.green(), mix(expected.green(), under.green()), 6) << seen.name().toStdString();
    EXPECT_NEAR(seen.blue(), mix(expected.blue(), under.blue()), 6) << seen.name().toStdString();
}

TEST(SidebarIconRow, OrganizerEmphasisAndStandardColours)
{
    const Appearance a = AppearanceMonitor::shared().current();
    const QColor label = SystemColors::color(SystemColor::label, a);
    SidebarIconRow::Spec organizer;
    organizer.icon = QStringLiteral("note.text");
    organizer.title = QStringLiteral("Inbox");
    organizer.organizer = true;
    organizer.iconColor = SidebarColors::quietLabel().resolve(a);
    SidebarIconRow row(organizer, nullptr);
    EXPECT_EQ(row.titleLabel()->font().weight(), QFont::Medium);
    EXPECT_NEAR(row.titleColor().alphaF(), label.alphaF() * 0.85, 0.01);
    QColor softened = *organizer.iconColor;
    softened.setAlphaF(softened.alphaF() * 0.9);
    EXPECT_NEAR(row.iconColor().alphaF(), softened.alphaF(), 0.01);
    row.setSelected(true);
    EXPECT_EQ(row.titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(row.titleColor(), label);
    EXPECT_EQ(row.iconColor(), label);   // the quiet colour turns to the label when emphasised

    SidebarIconRow::Spec standard;
    standard.icon = QStringLiteral("note.text");
    standard.title = QStringLiteral("Inbox");
    standard.iconColor = QColor(Qt::red);
    standard.titleColor = QColor(Qt::blue);
    SidebarIconRow plain(standard, nullptr);
    plain.setSelected(true);
    EXPECT_EQ(plain.iconColor(), QColor(Qt::red));
    EXPECT_EQ(plain.titleColor(), QColor(Qt::blue));

    EXPECT_GE(SidebarLineHeights::row(), 13);
}

// A count badge (the notes sidebar's) is set in the caption type with digits of one width, so a
// count that changes neither moves nor squeezes its row's title; a plain count keeps its figures.
TEST(SidebarRowDelegate, ACountBadgeHasCaptionTypeAndDigitsOfOneWidth)
{
    QStandardItemModel model;
    const auto row = [&](const QString &count, bool badge) {
        auto *item = new QStandardItem(QStringLiteral("All notes"));
        item->setData(count, SidebarRowDelegate::countRole);
        item->setData(badge, SidebarRowDelegate::countBadgeRole);
        model.appendRow(item);
        return model.indexFromItem(item);
    };
    const QFontMetricsF caption(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, caption.horizontalAdvance(QLatin1Char(digit)));
    for (const char *count : {"1", "111", "888", "1000"})
        EXPECT_DOUBLE_EQ(SidebarRowDelegate::countWidth(row(QString::fromLatin1(count), true)), widest * double(qstrlen(count))) << count;
    EXPECT_EQ(SidebarRowDelegate::countWidth(row(QString(), true)), 0);
    EXPECT_DOUBLE_EQ(SidebarRowDelegate::countWidth(row(QStringLiteral("111"), false)),
                     QFontMetricsF(Typography::font(12)).horizontalAdvance(QStringLiteral("111")));
}

// The notes and tasks sidebars' organizer rows paint their symbols through the row tint rule: at
// rest the row's colour at 90 %, picked the plain label for a quiet symbol and the own colour else.
TEST(SidebarRowDelegate, SymbolsFollowTheRowTintRule)
{
    QStandardItemModel model;
    const auto row = [&](int role, const QVariant &value) {
        auto *item = new QStandardItem(QStringLiteral("Row"));
        if (value.isValid())
            item->setData(value, role);
        model.appendRow(item);
        return model.indexFromItem(item);
    };
    for (const Appearance &a : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(a.name().toStdString());
        const QColor background = SystemColors::color(SystemColor::windowBackground, a);
        const auto atRest = [&](QColor c) {
            c.setAlphaF(c.alphaF() * 0.9);
            return compositeOver(c, background);
        };
        const QColor quiet = SystemAppearance::secondaryLabel().resolve(a);
        const QColor lemon = ListColorPaint::color(QStringLiteral("#F4EC8A")).resolve(a);
        const QColor today = SidebarRowDelegate::tint(SidebarRowDelegate::Tint::todayYellow, a);
        struct Case {
            const char *name;
            QModelIndex index;
            QColor rest, picked;
        };
        const Case cases[] = {
            {"category", row(SidebarRowDelegate::symbolRole, QStringLiteral("square.stack")), atRest(quiet), compositeOver(SystemColors::color(SystemColor::label, a), background)},
            {"list colour", row(SidebarRowDelegate::listColorRole, QStringLiteral("#F4EC8A")), atRest(lemon), compositeOver(lemon, background)},
            {"smart list", row(SidebarRowDelegate::tintRole, int(SidebarRowDelegate::Tint::todayYellow)), atRest(today), compositeOver(today, background)},
        };
        for (const Case &c : cases) {
            EXPECT_EQ(SidebarRowDelegate::symbolColor(c.index, a, false).name(), c.rest.name()) << c.name;
            EXPECT_EQ(SidebarRowDelegate::symbolColor(c.index, a, true).name(), c.picked.name()) << c.name;
        }
    }
}

// An organizer row shows its hover only while its window is the active one: with another window
// active the row under a still pointer is drawn as at rest, and its hover is back once the window
// is active again.
TEST(SidebarRowDelegate, AHoveredRowShowsItsHoverOnlyWhileItsWindowIsActive)
{
    QWidget window;
    window.resize(240, 120);
    auto *list = new QListWidget(&window);
    list->setGeometry(0, 0, 240, 120);
    list->setItemDelegate(new SidebarRowDelegate(list));
    list->addItem(QStringLiteral("All notes"));
    QWidget other;
    other.resize(120, 80);
    window.show();
    other.show();
    const auto painted = [&](bool hovered) {
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.widget = list;
        option.rect = QRect(0, 0, 240, 36);
        option.state = QStyle::State_Enabled | (hovered ? QStyle::State_MouseOver : QStyle::State_None);
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        list->itemDelegate()->paint(&painter, option, list->model()->index(0, 0));
        return image;
    };
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_NE(painted(true), painted(false)) << "no hover in the active window";
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(painted(true), painted(false)) << "a hover in a window that is not the active one";
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_NE(painted(true), painted(false));

    // The pointer rests on the row while a dialog takes the window's pointer (its leave clears the
    // view's hover); back in the active window, the row is hovered again without a motion.
    QWidget *viewport = list->viewport();
    const QPoint onRow = list->visualItemRect(list->item(0)).center();
    QCursor::setPos(viewport->mapToGlobal(onRow));
    QCoreApplication::processEvents();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport, &leave);
    QHoverEvent hoverLeave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(onRow));
    QCoreApplication::sendEvent(viewport, &hoverLeave);
    const QImage atRest = viewport->grab().toImage();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    EXPECT_NE(viewport->grab().toImage(), atRest) << "the row under the still pointer did not take the hover back";
}

TEST(MeetingEndedBanner, KeepGoingCallsTheProgramEachTimeAndTheOrangeIsLegible)
{
    int kept = 0;
    MeetingEndedBanner banner([&] { ++kept; });
    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
    banner.keepGoingButton()->click();
    banner.keepGoingButton()->click();
    EXPECT_EQ(kept, 2);
    EXPECT_TRUE(banner.findChild<QLabel *>(QStringLiteral("ostrel.meetingEndedBanner.title")));
    EXPECT_EQ(banner.findChild<QLabel *>(QStringLiteral("ostrel.meetingEndedBanner.body"))->text(),
              QStringLiteral("Stopping soon. Your notes are next."));
    // The light and dark oranges differ: each is adjusted for its own backgrounds.
    EXPECT_NE(MeetingEndedBanner::warningColor(Appearance::light()), MeetingEndedBanner::warningColor(Appearance::darkAppearance()));
    // The title reads in the label colour, the explanation in the muted contrast foreground.
    const auto *title = banner.findChild<QLabel *>(QStringLiteral("ostrel.meetingEndedBanner.title"));
    const auto *body = banner.findChild<QLabel *>(QStringLiteral("ostrel.meetingEndedBanner.body"));
    const Appearance a = AppearanceMonitor::shared().current();
    EXPECT_EQ(title->palette().color(QPalette::WindowText), SystemColors::color(SystemColor::label, a));
    EXPECT_EQ(body->palette().color(QPalette::WindowText), ContrastForeground::color(body, false));
    EXPECT_NE(body->palette().color(QPalette::WindowText), title->palette().color(QPalette::WindowText));
    // A raised interface contrast makes both texts heavier while the banner shows.
    const int titleWeight = title->font().weight(), bodyWeight = body->font().weight();
    AppContrast::shared().setAmount(1);
    const auto restore = qScopeGuard([] { AppContrast::shared().setAmount(0); });
    EXPECT_GT(title->font().weight(), titleWeight);
    EXPECT_GT(body->font().weight(), bodyWeight);
}

} // namespace ostrel::test
