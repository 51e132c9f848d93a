/*
 * Checks the source picker, its glyphs and the guide link by showing the widgets and reading back
 * their geometry, pixels, accessible interfaces and calls. Layout tests give the picker the height
 * it reports for a width, since that height depends on whether it has one or two columns. Colour
 * tests grab a widget into an image and compare its pixels with the system colours for its own
 * appearance. The icon test redirects the desktop data folders and the link test the https
 * handler, so both put back that process-wide state at their end.
 */
#include "Ostrel/Import/GuidedImportSourcePicker.h"
#include "Ostrel/Import/GuidedImportGuideLink.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

using Source = GuidedImportSource;

const std::vector<Source> allSources = {Source::notes,    Source::reminders, Source::notion,  Source::bear,
                                        Source::obsidian, Source::evernote,  Source::todoist, Source::files};

TEST(GuidedImportSourcePicker, TwoColumnsFromFourHundredFortyAndOneBelow)
{
    GuidedImportSourcePicker picker(allSources, {});
    const std::vector<GuidedImportSourceButton *> &buttons = picker.buttons();
    ASSERT_EQ(buttons.size(), 8u);
    picker.show();

    picker.resize(440, picker.heightForWidth(440));
    EXPECT_FALSE(picker.compact());
    // Side by side, sharing the row, with a line between them.
    EXPECT_EQ(buttons[0]->y(), buttons[1]->y());
    // QRect::right() is x + width - 1, the last column inside the cell: a cell at 0 that is 220
    // wide ends at 219. A strict less-than therefore rules out overlap without demanding a gap.
    EXPECT_LT(buttons[0]->geometry().right(), buttons[1]->x());
    EXPECT_LE(std::abs(buttons[0]->width() - buttons[1]->width()), 1);
    EXPECT_GT(buttons[2]->y(), buttons[0]->geometry().bottom());
    const int wideHeight = picker.height();

    // One less than the width above is enough to change the layout, so both sides of the limit are
    // pinned: 440 still has two columns, 439 has one.
    picker.resize(439, picker.heightForWidth(439));
    EXPECT_TRUE(picker.compact());
    for (std::size_t i = 1; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->x(), 0);
        EXPECT_EQ(buttons[i]->width(), 439);
        EXPECT_GT(buttons[i]->y(), buttons[i - 1]->geometry().bottom());
    }
    EXPECT_GT(picker.height(), wideHeight);
    EXPECT_EQ(buttons.back()->geometry().bottom() + 1, picker.height());
}

// In a page that scrolls, the grid takes the height of the columns its width gives: two columns
// need no scroll bar where they fit, and one column in a narrow page still gets all its rows.
TEST(GuidedImportSourcePicker, AScrollingPageGivesTheGridTheHeightOfItsColumns)
{
    for (int width : {700, 400}) {
        SCOPED_TRACE(width);
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        // The bars are switched off so that they can't take width from the page. The vertical
        // bar's maximum still tells whether the page would need to scroll.
        scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto *picker = new GuidedImportSourcePicker(allSources, {}, page);
        column->addWidget(picker);
        column->addStretch(1);
        scroll.setWidget(page);
        // The 40 is spare height for the stretch below the picker; the frame is added on both
        // sides so that the viewport itself measures width by fits.
        const int fits = picker->heightForWidth(width) + 40;
        scroll.resize(width + 2 * scroll.frameWidth(), fits + 2 * scroll.frameWidth());
        scroll.show();
        QTest::qWait(20);
        ASSERT_EQ(picker->width(), width);
        EXPECT_EQ(picker->compact(), width < 440);
        EXPECT_EQ(picker->height(), picker->heightForWidth(width));
        EXPECT_EQ(scroll.verticalScrollBar()->maximum(), 0) << "the page is " << page->height() << " high in " << fits;
    }
}

TEST(GuidedImportSourcePicker, AnOddLastSourceSpansTheRow)
{
    GuidedImportSourcePicker picker({Source::notes, Source::notion, Source::files}, {});
    picker.resize(600, picker.heightForWidth(600));
    picker.show();
    const auto &buttons = picker.buttons();
    EXPECT_EQ(buttons[2]->x(), 0);
    EXPECT_EQ(buttons[2]->width(), 600);
    EXPECT_LT(buttons[0]->width(), 300);
}

TEST(GuidedImportSourcePicker, CaptionsSayHowEachSourceIsReached)
{
    const QHash<QString, bool> none;
    const QHash<QString, bool> connectable = {{QStringLiteral("notion"), true}, {QStringLiteral("todoist"), false}};
    const struct {
        Source source;
        QHash<QString, bool> availability;
        const char *caption;
    } cases[] = {
        {Source::notes, none, "From this computer"},     {Source::reminders, none, "From this computer"},
        {Source::notion, none, "Export file"},           {Source::notion, connectable, "Connect account"},
        {Source::todoist, connectable, "Export file"},   {Source::bear, none, "TextBundle export"},
        {Source::obsidian, none, "Vault folder"},        {Source::evernote, connectable, "Export file"},
        {Source::files, none, "Export file"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GuidedImportSourcePicker::methodCaption(c.source, c.availability), QString::fromUtf8(c.caption))
            << static_cast<int>(c.source);

    GuidedImportSourcePicker picker({Source::notion}, {});
    picker.setConnectionAvailability(connectable);
    EXPECT_EQ(picker.buttons()[0]->caption(), QStringLiteral("Connect account"));
    EXPECT_EQ(picker.buttons()[0]->accessibleName(), QStringLiteral("Notion, Connect account"));
    EXPECT_EQ(picker.buttons()[0]->objectName(), QStringLiteral("ostrel.import.source.notion"));
}

TEST(GuidedImportSourcePicker, APressChoosesItsSourceOnceAndSetupRowsAreLower)
{
    std::vector<Source> chosen;
    GuidedImportSourcePicker picker(allSources, [&](Source s) { chosen.push_back(s); });
    picker.resize(600, picker.heightForWidth(600));
    picker.show();
    QTest::mouseClick(picker.buttons()[6], Qt::LeftButton);
    EXPECT_EQ(chosen, std::vector<Source>{Source::todoist});

    // At least 86 high in settings and 68 in the first-run setup, however short the texts.
    const int wide = 600;
    EXPECT_GE(picker.buttons()[0]->heightForWidth(wide), 86);
    picker.setOnboarding(true);
    EXPECT_GE(picker.buttons()[0]->heightForWidth(wide), 68);
    EXPECT_LT(picker.buttons()[0]->heightForWidth(wide), 86);
    // A narrow cell wraps the caption onto more lines rather than cutting it.
    EXPECT_GT(picker.buttons()[0]->heightForWidth(150), picker.buttons()[0]->heightForWidth(wide)) << "From this computer";
}

// The title is in the body style at medium weight and the caption in the caption style (11.5), the
// sizes the rest of the application's cards use.
TEST(GuidedImportSourcePicker, TitleAndCaptionTakeTheBodyAndCaptionStyles)
{
    EXPECT_DOUBLE_EQ(GuidedImportSourceButton::titleFont().pointSizeF(), Typography::font(13, QFont::Medium).pointSizeF());
    EXPECT_EQ(GuidedImportSourceButton::titleFont().weight(), QFont::Medium);
    EXPECT_DOUBLE_EQ(GuidedImportSourceButton::captionFont().pointSizeF(), Typography::font(11.5).pointSizeF());
    EXPECT_EQ(GuidedImportSourceButton::captionFont().weight(), QFont::Normal);
}

// Adds up the differences of red, green and blue and ignores alpha. Differences of 4, 4 and 4 make
// 12 and pass; 5, 4 and 4 make 13 and fail.
bool near(const QColor &a, const QColor &b) { return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 12; }

// The focus ring and hover fill of a cell follow the group's rounded corners where the cell meets
// them, and stay square inside the group.
TEST(GuidedImportSourcePicker, TheFocusRingFollowsTheGroupsRoundedCorners)
{
    GuidedImportSourcePicker picker(allSources, {});
    picker.resize(600, picker.heightForWidth(600));
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    picker.activateWindow();
    // A widget reports focus only while its window is active, so without this wait the hasFocus
    // check below could fail for a reason unrelated to the picker.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    const auto &buttons = picker.buttons();
    // Which corners of the group each cell touches. 2 starts the second row: it lies on the
    // group's left side but in none of its corners, so its ring must be square throughout.
    const struct {
        std::size_t index;
        bool topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {{0, true, false, false, false}, {1, false, true, false, false}, {2, false, false, false, false},
                 {6, false, false, true, false}, {7, false, false, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        GuidedImportSourceButton *button = buttons[c.index];
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
        const QImage image = button->grab().toImage();
        const QColor accent = SystemColors::color(SystemColor::controlAccent, Environment::appearance(button));
        const int w = image.width(), h = image.height();
        // The straight edges carry the ring everywhere.
        EXPECT_TRUE(near(image.pixelColor(w / 2, 0), accent));
        EXPECT_TRUE(near(image.pixelColor(0, h / 2), accent));
        // The sample lies one pixel in from each corner. A square ring covers it, while a rounded
        // one curves past it and leaves another colour there.
        const struct {
            QPoint corner;
            bool rounded;
        } corners[] = {{{1, 1}, c.topLeft}, {{w - 2, 1}, c.topRight}, {{1, h - 2}, c.bottomLeft}, {{w - 2, h - 2}, c.bottomRight}};
        for (const auto &corner : corners)
            EXPECT_EQ(!near(image.pixelColor(corner.corner), accent), corner.rounded) << corner.corner.x() << "," << corner.corner.y();
    }
}

// The picture beside a source's name is not read out: a screen reader hears the name once.
TEST(GuidedImportSourceGlyph, IsHiddenFromAssistiveTechnology)
{
    QWidget holder;
    auto *glyph = new GuidedImportSourceGlyph(Source::bear, &holder);
    holder.show();
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(glyph);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->state().invisible);
    EXPECT_FALSE(read->state().focusable);
    EXPECT_TRUE(read->text(QAccessible::Name).isEmpty());
}

// A source's picture is its installed application's icon, fitted into 24 points for Todoist, 40 for
// Evernote and 32 for the rest; each source is looked up once per run, found or not.
TEST(GuidedImportSourceGlyph, AnInstalledApplicationsIconIsLookedUpOnceAndFittedToItsSource)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME"), oldDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    // The second variable names a folder that doesn't exist, so the applications installed on the
    // machine running the test can't be found.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(home.filePath(QStringLiteral("none"))));
    const QString applications = home.filePath(QStringLiteral("applications"));
    ASSERT_TRUE(QDir().mkpath(applications));
    QImage square(64, 64, QImage::Format_ARGB32);
    square.fill(Qt::red);
    const QString png = home.filePath(QStringLiteral("app.png"));
    ASSERT_TRUE(square.save(png));
    // The entry gives its icon as an absolute path. The second group has an Icon line too, which
    // must not replace the one under Desktop Entry.
    auto install = [&](const char *id) {
        QFile entry(applications + QLatin1Char('/') + QLatin1String(id) + QStringLiteral(".desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=App\nIcon=" + QFile::encodeName(png) + "\n[Desktop Action New]\nIcon=other\n");
    };
    install("md.obsidian.Obsidian");
    install("com.todoist.Todoist");
    install("evernote");

    GuidedImportAppIcons icons;
    // This miss is remembered by icons, which the check after notion-app is installed relies on.
    EXPECT_FALSE(icons.icon(GuidedImportSource::notion)) << "nothing installed";
    EXPECT_FALSE(icons.icon(GuidedImportSource::files));
    for (const auto &[source, side] : {std::pair{GuidedImportSource::obsidian, 32}, std::pair{GuidedImportSource::todoist, 24},
                                       std::pair{GuidedImportSource::evernote, 40}}) {
        SCOPED_TRACE(side);
        ASSERT_TRUE(icons.icon(source));
        QImage canvas(48, 48, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        {
            QPainter p(&canvas);
            GuidedImportSourceGlyph::paint(p, canvas.rect(), source, Qt::black, 1, icons);
        }
        // The box starts inside out, so the first icon pixel sets all four sides. If none is found
        // the width is -1 - 48 + 1 = -48, which fails the check.
        int left = 48, right = -1, top = 48, bottom = -1;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                if (canvas.pixelColor(x, y).alpha() > 128 && canvas.pixelColor(x, y).red() > 200) {
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_EQ(right - left + 1, side) << "drawn in its own colours, fitted to its square";
        EXPECT_EQ(bottom - top + 1, side);
        // Centred in 48, a side of 24 starts at 12, 32 at 8 and 40 at 4.
        EXPECT_EQ(left, (48 - side) / 2) << "centred";
    }

    // Remembered for the run: a removed application still shows, one installed later does not.
    QFile::remove(applications + QStringLiteral("/md.obsidian.Obsidian.desktop"));
    install("notion-app");
    EXPECT_TRUE(icons.icon(GuidedImportSource::obsidian));
    EXPECT_FALSE(icons.icon(GuidedImportSource::notion));
    EXPECT_TRUE(GuidedImportAppIcons().icon(GuidedImportSource::notion)) << "a fresh run finds it";

    qputenv("XDG_DATA_HOME", oldHome);
    qputenv("XDG_DATA_DIRS", oldDirs);
    // qgetenv returns an empty array for a variable that isn't set, so an empty old value is taken
    // as unset and the variable removed, not left as an empty string.
    if (oldHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    if (oldDirs.isEmpty())
        qunsetenv("XDG_DATA_DIRS");
}

// Receives the addresses the guide link hands to the browser.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this by the name passed to setUrlHandler, so it must remain a slot
    // called open that takes one QUrl.
    void open(const QUrl &url) { urls << url; }
};

// The guide link is a link in the link colour: the arrow leads the title, 6 points above and below
// take the click, and the keyboard opens it as a press does.
TEST(GuidedImportGuideLink, ALinkLedByItsArrowThatTheKeyboardOpens)
{
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *link = new GuidedImportGuideLink(&window);
    column->addWidget(link, 0, Qt::AlignLeft);
    link->setSource(Source::reminders);
    window.show();
    EXPECT_FALSE(link->isVisible()) << "no guide for a source of this computer";
    link->setSource(Source::bear);
    ASSERT_TRUE(link->isVisible());
    window.adjustSize();
    EXPECT_EQ(link->text(), QStringLiteral("View Bear\u2019s guide"));
    EXPECT_GE(link->height(), QFontMetrics(link->font()).height() + 2 * 6);

    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(link);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Link);
    EXPECT_EQ(read->text(QAccessible::Name), link->text());
    EXPECT_TRUE(link->focusPolicy() & Qt::TabFocus);

    // Link-coloured ink: first the arrow alone, then a label's gap, then the title.
    const QImage picture = link->grab().toImage();
    const QColor ink = SystemColors::color(SystemColor::link, Environment::appearance(link));
    std::vector<bool> inked(std::size_t(picture.width()), false);
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y) {
            const QColor c = picture.pixelColor(x, y);
            // A grey pixel has a saturation of 0 and a dark one a low value; both are left out, as
            // their hue says nothing about the ink.
            if (std::abs(c.hue() - ink.hue()) < 15 && c.saturation() > 60 && c.value() > 60)
                inked[std::size_t(x)] = true;
        }
    // Gives the first column at or after from whose flag equals value, or the size when there is
    // none. Flags 0 0 1 1 1 0 0 1 give an arrow from 2 to 5 and a title at 7; if the last flag
    // were 0, the search would end at 8, the size, which ASSERT_LT refuses.
    const auto next = [&](std::size_t from, bool value) {
        while (from < inked.size() && inked[from] != value)
            ++from;
        return from;
    };
    // The picture is in device pixels while the limits are in points: at a ratio of 2, 14 becomes
    // 28 and 5 becomes 10.
    const double ratio = picture.devicePixelRatio();
    const std::size_t arrowStart = next(0, true), arrowEnd = next(arrowStart, false), titleStart = next(arrowEnd, true);
    ASSERT_LT(titleStart, inked.size());
    EXPECT_LE(double(arrowEnd - arrowStart), 14 * ratio) << "the first mark is the arrow, not a word";
    EXPECT_GE(double(titleStart - arrowEnd), 5 * ratio) << "a label's gap between the arrow and its title";

    link->setFocus();
    QTest::keyClick(link, Qt::Key_Space);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], *GuidedImportGuideLink::address(Source::bear));
    // The handler points to opened, a local of this test, so it must be taken out before that
    // object goes.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

} // namespace
} // namespace ostrel

#include "GuidedImportSourcePickerTest.moc"
