// The list cards of the notes and meetings lists.

#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/Typography.h"

#include <iterator>
#include <map>

#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolTip>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// A note's snippet holds a table's cells separated by tabs; the card reads them as words
// separated by spaces, not spread over tab stops.
TEST(ListCardDelegate, APreviewsTabsReadAsSpaces)
{
    QListWidget list;
    list.setItemDelegate(new ListCardDelegate(&list));
    list.resize(320, 400);
    for (const char *preview : {"Item\tCost Train\t120 Hotel\t300", "Item Cost Train 120 Hotel 300"}) {
        auto *item = new QListWidgetItem(&list);
        item->setData(ListCardDelegate::titleRole, QStringLiteral("Trip budget"));
        item->setData(ListCardDelegate::previewRole, QString::fromLatin1(preview));
        item->setData(ListCardDelegate::footerRole, QStringLiteral("Yesterday"));
    }
    list.show();
    QTest::qWait(20);
    const QImage shot = list.viewport()->grab().toImage();
    const QRect first = list.visualItemRect(list.item(0));
    const QRect second = list.visualItemRect(list.item(1));
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(shot.copy(first), shot.copy(second));
}

// The pinned group's heading leads with the pin mark in the notes' indicator colour; the other
// group's heading has none.
TEST(ListCardDelegate, ThePinnedHeadingLeadsWithThePinMark)
{
    QListWidget list;
    list.setItemDelegate(new ListCardDelegate(&list));
    list.resize(320, 200);
    for (const bool pinned : {true, false}) {
        auto *item = new QListWidgetItem(&list);
        item->setFlags(Qt::NoItemFlags);
        item->setData(ListCardDelegate::headingRole, pinned ? QStringLiteral("Pinned") : QStringLiteral("Notes"));
        item->setData(ListCardDelegate::pinRole, pinned);
    }
    list.show();
    QTest::qWait(20);
    const QImage shot = list.viewport()->grab().toImage();
    const QColor indicator = ColorTokens::noteIndicatorColor().resolve(Environment::appearance(&list));
    // Pixels of the indicator's hue, warm and saturated, in the first 9 points after the inset.
    const auto warmPixels = [&](int row) {
        const QRect rect = list.visualItemRect(list.item(row));
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left() + 18; x < rect.left() + 27; ++x) {
                const QColor c = shot.pixelColor(x * shot.devicePixelRatio(), y * shot.devicePixelRatio());
                if (c.hsvSaturation() > 60 && std::abs(c.hsvHue() - indicator.hsvHue()) < 20)
                    ++count;
            }
        return count;
    };
    EXPECT_GT(warmPixels(0), 4);
    EXPECT_EQ(warmPixels(1), 0);
}

// A locked note's lock mark and a backlinks badge are drawn in the icons' contrast foreground
// (the label colour at 0.85), as strong as the card's other marks, not in the muted footer text.
TEST(ListCardDelegate, TheLockAndBacklinksMarksTakeTheIconForeground)
{
    QListWidget list;
    list.setItemDelegate(new ListCardDelegate(&list));
    list.resize(320, 300);
    for (int kind = 0; kind < 2; ++kind) {
        auto *item = new QListWidgetItem(&list);
        item->setData(ListCardDelegate::titleRole, QStringLiteral("Plan"));
        item->setData(ListCardDelegate::footerRole, QStringLiteral("Updated now"));
        if (kind == 0)
            item->setData(ListCardDelegate::lockRole, false);
        else
            item->setData(ListCardDelegate::backlinksRole, 12);
    }
    list.show();
    QTest::qWait(20);
    const QImage shot = list.viewport()->grab().toImage();
    const Appearance a = Environment::appearance(&list);
    const QColor ink = ContrastForeground::color(ContrastForeground::Input{true, std::nullopt, std::nullopt}, a, 0);
    const QColor background = SystemColors::color(SystemColor::textBackground, a);
    const auto over = [&](const QColor &c) {
        const double t = c.alphaF();
        return QColor::fromRgbF(float(c.redF() * t + background.redF() * (1 - t)), float(c.greenF() * t + background.greenF() * (1 - t)),
                                float(c.blueF() * t + background.blueF() * (1 - t)));
    };
    const int expected = over(ink).lightness();
    const int mutedLightness = over(SystemAppearance::secondaryLabel().resolve(a)).lightness();
    ASSERT_GT(std::abs(mutedLightness - expected), 40);
    // The lock is a 9-point glyph with few solid pixels: its own darkest pixel in each colour.
    const auto glyphLightness = [&](const QColor &color) {
        QImage glyph(QSize(9, 9) * int(shot.devicePixelRatio()), QImage::Format_ARGB32);
        glyph.fill(background);
        QPainter painter(&glyph);
        painter.drawPixmap(QRect(QPoint(), glyph.size()), Icons::pixmap(QStringLiteral("lock.fill"), 9, color, false, shot.devicePixelRatio()));
        painter.end();
        int most = background.lightness();
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                most = a.dark ? std::max(most, glyph.pixelColor(x, y).lightness()) : std::min(most, glyph.pixelColor(x, y).lightness());
        return most;
    };
    const int lockExpected = glyphLightness(ink);
    ASSERT_GT(std::abs(glyphLightness(SystemAppearance::secondaryLabel().resolve(a)) - lockExpected), 15);
    for (int row = 0; row < 2; ++row) {
        // The marks sit at the trailing end of the title line, in the top half of the card.
        const QRect rect = list.visualItemRect(list.item(row));
        int strongest = background.lightness();
        const double dpr = shot.devicePixelRatio();
        for (int y = rect.top(); y < rect.top() + rect.height() / 2; ++y)
            for (int x = rect.right() - 60; x <= rect.right(); ++x) {
                const int l = shot.pixelColor(int(x * dpr), int(y * dpr)).lightness();
                strongest = a.dark ? std::max(strongest, l) : std::min(strongest, l);
            }
        const int want = row == 0 ? lockExpected : expected;
        EXPECT_LE(std::abs(strongest - want), 8) << "row " << row << ": " << strongest << " for " << want;
    }
}

// A card's paperclip says "Has attachments" when hovered: where it is drawn (after the backlinks
// and lock marks, or alone), not over the rest of the card.
TEST(ListCardDelegate, ThePaperclipTellsWhatItMeansOnHover)
{
    QListWidget list;
    list.setItemDelegate(new ListCardDelegate(&list));
    list.resize(320, 300);
    for (int kind = 0; kind < 2; ++kind) {
        auto *item = new QListWidgetItem(&list);
        item->setData(ListCardDelegate::titleRole, QStringLiteral("Plan"));
        item->setData(ListCardDelegate::footerRole, QStringLiteral("Updated now"));
        item->setData(ListCardDelegate::attachmentRole, true);
        if (kind == 1) {
            item->setData(ListCardDelegate::lockRole, false);
            item->setData(ListCardDelegate::backlinksRole, 12);
        }
    }
    list.show();
    QTest::qWait(20);
    const auto optionFor = [&](QListWidgetItem *item) {
        QStyleOptionViewItem option;
        option.initFrom(list.viewport());
        option.widget = &list;
        option.rect = list.visualItemRect(item);
        return option;
    };
    const auto tipAt = [&](const QPoint &at) {
        // Hiding takes a moment: the last tip is gone before the next question.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        QHelpEvent event(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list.viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    std::optional<QRectF> clips[2];
    for (int row = 0; row < 2; ++row) {
        QListWidgetItem *item = list.item(row);
        const QStyleOptionViewItem option = optionFor(item);
        clips[row] = ListCardDelegate::attachmentMarkRect(option, list.model()->index(row, 0));
        ASSERT_TRUE(clips[row]) << "row " << row;
        // The place is where the paperclip is painted: without it only pixels inside it change.
        const QImage with = list.viewport()->grab(option.rect).toImage();
        item->setData(ListCardDelegate::attachmentRole, false);
        const QImage without = list.viewport()->grab(option.rect).toImage();
        item->setData(ListCardDelegate::attachmentRole, true);
        const double dpr = with.devicePixelRatio();
        const QRectF local = clips[row]->translated(-option.rect.topLeft()).adjusted(-1, -1, 1, 1);
        int inside = 0, outside = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    ++(local.contains(QPointF(x / dpr, y / dpr)) ? inside : outside);
        EXPECT_GT(inside, 0) << "row " << row;
        EXPECT_EQ(outside, 0) << "row " << row;
        EXPECT_EQ(tipAt(clips[row]->center().toPoint()), QStringLiteral("Has attachments")) << "row " << row;
        EXPECT_EQ(tipAt(option.rect.topLeft() + QPoint(30, option.rect.height() / 2)), QString()) << "row " << row;
    }
    // The marks before it push it toward the title.
    EXPECT_LT(clips[1]->right(), clips[0]->left());
    // A row without the mark has no place for it.
    list.item(0)->setData(ListCardDelegate::attachmentRole, false);
    EXPECT_FALSE(ListCardDelegate::attachmentMarkRect(optionFor(list.item(0)), list.model()->index(0, 0)));
    EXPECT_EQ(tipAt(clips[0]->center().toPoint()), QString());
}

// A compact row (a meeting under a day heading) is the timeline's two-line text: as tall as its
// title's lines, the 3-point gap and a second line of at least 14 points. A card keeps its fixed
// height whatever its title.
TEST(ListCardDelegate, ACompactRowIsAsTallAsItsTitleAndSecondLine)
{
    QListWidget list;
    list.setItemDelegate(new ListCardDelegate(&list));
    list.resize(320, 600);
    const struct {
        const char *title;
        bool compact;
    } cases[] = {
        {"Weekly sync", true},
        {"Quarterly cross-team planning and roadmap alignment review with every department lead and all of their "
         "deputies, assistants and the whole of the finance office",
         true},
        {"Weekly sync", false},
        {"Quarterly cross-team planning and roadmap alignment review with every department lead", false},
    };
    for (const auto &c : cases) {
        auto *item = new QListWidgetItem(&list);
        item->setData(ListCardDelegate::titleRole, QString::fromLatin1(c.title));
        item->setData(ListCardDelegate::timeRole, QStringLiteral("6:13 AM"));
        item->setData(ListCardDelegate::compactRole, c.compact);
    }
    list.show();
    QTest::qWait(20);
    const int card = ListCardDelegate::cardRowHeight(false);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        const int height = list.visualItemRect(list.item(i)).height();
        if (!cases[i].compact) {
            EXPECT_EQ(height, card);
        }
    }
    const int oneLine = list.visualItemRect(list.item(0)).height();
    const int limited = list.visualItemRect(list.item(1)).height();
    const double titleLine = QFontMetricsF(Typography::font(15.5, QFont::DemiBold)).lineSpacing();
    // A long title wraps to three lines at most, then is cut.
    EXPECT_NEAR(limited - oneLine, 2 * titleLine, 1.0);
    const ListCardDelegate::CompactLayout one = ListCardDelegate::compactLayout(QStringLiteral("Weekly sync"), QStringLiteral("6:13 AM"), 280);
    EXPECT_NEAR(one.secondLine.top() - one.title.bottom(), 3, 0.01);
    EXPECT_GE(one.secondLine.height(), 14);
}

// The time sits beside the title on the first line, at the trailing end and never cut; the
// duration and the marks share the second line.
TEST(ListCardDelegate, ACompactRowPutsItsTimeBesideTheTitle)
{
    const QString time = QStringLiteral("10:45 AM");
    const ListCardDelegate::CompactLayout layout = ListCardDelegate::compactLayout(
        QStringLiteral("A title long enough to wrap onto a second and a third line of the row"), time, 240);
    EXPECT_EQ(layout.time.right(), 240);
    EXPECT_GE(layout.time.width(), QFontMetricsF(Typography::font(11)).horizontalAdvance(time));
    EXPECT_LE(layout.title.right() + 12, layout.time.left() + 0.01);
    EXPECT_LT(layout.time.top(), layout.title.top() + QFontMetricsF(Typography::font(15.5, QFont::DemiBold)).lineSpacing());
    EXPECT_GT(layout.titleLines, 1);

    // Drawn: ink in the first line's trailing band (the time) and in the second line's leading
    // band (the duration), none in the second line's middle.
    QListWidget list;
    list.setItemDelegate(new ListCardDelegate(&list));
    list.resize(320, 200);
    auto *item = new QListWidgetItem(&list);
    item->setData(ListCardDelegate::titleRole, QStringLiteral("Sync"));
    item->setData(ListCardDelegate::timeRole, time);
    item->setData(ListCardDelegate::durationRole, QStringLiteral("30m"));
    item->setData(ListCardDelegate::footerRole, QStringLiteral("May 9, 10:45 AM · Notes available · 30m"));
    item->setData(ListCardDelegate::compactRole, true);
    list.show();
    QTest::qWait(20);
    const QImage shot = list.viewport()->grab().toImage();
    const QRect rect = list.visualItemRect(item);
    const double scale = shot.devicePixelRatioF();
    // Inside the pill, above the content.
    const QColor background = shot.pixelColor(int(rect.center().x() * scale), int((rect.top() + 5) * scale));
    const auto inked = [&](const QRect &band) {
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (shot.pixelColor(x, y) != background)
                    return true;
        return false;
    };
    const auto band = [&](const QRectF &r, double left, double right) {
        return QRect(QPoint(int((rect.left() + left) * scale), int((rect.top() + r.top()) * scale)),
                     QPoint(int((rect.left() + right) * scale), int((rect.top() + r.bottom()) * scale)));
    };
    RowPill::Input in;
    const QMarginsF padding = RowPill::listRowCard(in).contentPadding;
    const ListCardDelegate::CompactLayout drawn =
        ListCardDelegate::compactLayout(QStringLiteral("Sync"), time, rect.width() - padding.left() - padding.right());
    const double contentTop = padding.top();
    const QRectF firstLine(0, contentTop, 0, drawn.title.height());
    const QRectF secondLine(0, contentTop + drawn.secondLine.top(), 0, drawn.secondLine.height());
    EXPECT_TRUE(inked(band(firstLine, rect.width() - padding.right() - 30, rect.width() - padding.right()))) << "the time on the first line";
    EXPECT_TRUE(inked(band(secondLine, padding.left(), padding.left() + 20))) << "the duration on the second line";
    EXPECT_FALSE(inked(band(secondLine, 80, rect.width() - 80))) << "no details line on the second line";
}

// The widths the rows were drawn at, by row.
class DrawnWidths : public ListCardDelegate {
public:
    using ListCardDelegate::ListCardDelegate;
    mutable std::map<int, int> widths;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        widths[index.row()] = option.rect.width();
        ListCardDelegate::paint(painter, option, index);
    }
};

// A compact row is measured at the width it is drawn at: inside the list's spacing on both sides,
// so a title that wraps where it is drawn has the room for its lines, at every width of the list.
TEST(ListCardDelegate, ACompactRowHasRoomForTheLinesItsTitleIsDrawnOn)
{
    QListWidget list;
    auto *delegate = new DrawnWidths(&list);
    list.setItemDelegate(delegate);
    // As the meetings list lays its rows out.
    list.setSpacing(4);
    list.setResizeMode(QListView::Adjust);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const char *titles[] = {"backlog draft backlog", "design travel backlog", "report demo research", "notes hiring migration",
                            "travel launch hiring",  "launch sprint notes",   "invoice call retro",   "meeting notes travel"};
    for (const char *title : titles) {
        auto *item = new QListWidgetItem(&list);
        item->setData(ListCardDelegate::titleRole, QString::fromLatin1(title));
        item->setData(ListCardDelegate::timeRole, QStringLiteral("11:46 AM"));
        item->setData(ListCardDelegate::compactRole, true);
    }
    list.resize(300, 900);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QMarginsF padding = RowPill::listRowCard({}).contentPadding;
    int mismatched = 0;
    int wrapsChanged = 0;
    std::map<int, int> lines;
    for (int width = 220; width <= 320; width += 4) {
        list.resize(width, 900);
        QTest::qWait(120);
        delegate->widths.clear();
        list.viewport()->repaint();
        for (int row = 0; row < list.count(); ++row) {
            SCOPED_TRACE(std::string(titles[row]) + " at " + std::to_string(width));
            ASSERT_TRUE(delegate->widths.count(row));
            const QString title = QString::fromLatin1(titles[row]);
            const double drawn = delegate->widths[row] - padding.left() - padding.right();
            const int height = list.visualItemRect(list.item(row)).height();
            mismatched += height != ListCardDelegate::compactRowHeight(title, QStringLiteral("11:46 AM"), drawn);
            const int now = ListCardDelegate::compactLayout(title, QStringLiteral("11:46 AM"), drawn).titleLines;
            wrapsChanged += lines.count(row) && lines[row] != now;
            lines[row] = now;
        }
    }
    EXPECT_GT(wrapsChanged, 0) << "the widths tried wrap some titles differently";
    EXPECT_EQ(mismatched, 0) << "rows not as tall as the title drawn in them";
}

// A spinner's tick repaints the spinning rows in sight, not the whole list: a long list with one
// meeting being processed must not be drawn again twelve times a second.
TEST(ListCardDelegate, ASpinnerTickRepaintsOnlyTheSpinningRowsInSight)
{
    QListWidget list;
    list.setItemDelegate(new ListCardDelegate(&list));
    list.resize(320, 300);
    for (int i = 0; i < 40; ++i) {
        auto *item = new QListWidgetItem(&list);
        item->setData(ListCardDelegate::titleRole, QStringLiteral("Meeting %1").arg(i));
        item->setData(ListCardDelegate::footerRole, QStringLiteral("Yesterday"));
        item->setData(ListCardDelegate::progressRole, i == 1 || i == 2 || i == 38);
    }
    list.setRowHidden(2, true);
    EXPECT_TRUE(ListCardDelegate::spinnerRegion(list).isEmpty()) << "a hidden list draws nothing";
    list.show();
    QTest::qWait(20);
    const QRect sight = list.viewport()->rect();
    ASSERT_FALSE(list.visualItemRect(list.item(1)).isEmpty());
    EXPECT_EQ(ListCardDelegate::spinnerRegion(list), QRegion(list.visualItemRect(list.item(1)) & sight));

    list.scrollToBottom();
    QTest::qWait(20);
    EXPECT_EQ(ListCardDelegate::spinnerRegion(list), QRegion(list.visualItemRect(list.item(38)) & sight));

    list.item(38)->setData(ListCardDelegate::progressRole, false);
    EXPECT_TRUE(ListCardDelegate::spinnerRegion(list).isEmpty()) << "no spinner in sight";
}

// A meeting card's details line: the date after the calendar symbol at the leading edge; the
// notes and transcript symbols, the hit's time in the accent colour and the duration at the
// trailing edge, each only when present.
TEST(ListCardDelegate, AMeetingCardsDetailsLineShowsItsSymbolsAndTexts)
{
    using D = ListCardDelegate::DetailsItem;
    using K = D::Kind;
    QListWidget list;
    list.setItemDelegate(new ListCardDelegate(&list));
    list.resize(320, 200);
    auto *item = new QListWidgetItem(&list);
    item->setData(ListCardDelegate::titleRole, QStringLiteral("Sync"));
    item->setData(ListCardDelegate::footerRole, QStringLiteral("May 9"));
    EXPECT_TRUE(ListCardDelegate::detailsItems(list.model()->index(0, 0)).empty()) << "other cards keep their footer";

    item->setData(ListCardDelegate::detailsDateRole, QStringLiteral("May 9"));
    item->setData(ListCardDelegate::detailsDurationRole, QStringLiteral("30m"));
    EXPECT_EQ(ListCardDelegate::detailsItems(list.model()->index(0, 0)),
              (std::vector<D>{{K::symbol, "calendar", 11, false}, {K::text, "May 9", 11, false}, {K::spacer, "", 4, false},
                              {K::text, "30m", 11, false}}));
    item->setData(ListCardDelegate::detailsNotesRole, true);
    item->setData(ListCardDelegate::detailsTranscriptRole, true);
    item->setData(ListCardDelegate::detailsMatchRole, QStringLiteral("12:04"));
    EXPECT_EQ(ListCardDelegate::detailsItems(list.model()->index(0, 0)),
              (std::vector<D>{{K::symbol, "calendar", 11, false}, {K::text, "May 9", 11, false}, {K::spacer, "", 4, false},
                              {K::symbol, "note.text", 10, false}, {K::symbol, "text.quote", 10, false}, {K::text, "12:04", 11, true, true},
                              {K::text, "30m", 11, false}}));

    // Drawn: the duration ends the line at the card's trailing edge.
    list.show();
    QTest::qWait(20);
    const QImage shot = list.viewport()->grab().toImage();
    const QRect rect = list.visualItemRect(item);
    const double scale = shot.devicePixelRatioF();
    const QColor background = shot.pixelColor(int(rect.center().x() * scale), int((rect.top() + 5) * scale));
    const QMarginsF padding = RowPill::listRowCard(RowPill::Input{}).contentPadding;
    const int right = int((rect.right() - padding.right()) * scale);
    const int bottom = int((rect.bottom() - padding.bottom()) * scale);
    bool inked = false;
    for (int y = bottom - int(12 * scale); y <= bottom && !inked; ++y)
        for (int x = right - int(16 * scale); x <= right && !inked; ++x)
            inked = shot.pixelColor(x, y) != background;
    EXPECT_TRUE(inked);
}

// The hit's time keeps its place as its digits change: each digit sits in a cell of the widest.
TEST(ListCardDelegate, TheHitTimesDigitsAreAllOneWidth)
{
    const QFont font = Typography::font(40);
    const QFontMetricsF metrics(font);
    ASSERT_NE(metrics.horizontalAdvance(QStringLiteral("1111")), metrics.horizontalAdvance(QStringLiteral("0000")))
        << "the house font's own digits are proportional";
    EXPECT_EQ(Typography::tabularAdvance(QStringLiteral("1111"), metrics), Typography::tabularAdvance(QStringLiteral("0000"), metrics));
    EXPECT_EQ(Typography::tabularAdvance(QStringLiteral("11:11"), metrics), Typography::tabularAdvance(QStringLiteral("08:40"), metrics));
    EXPECT_EQ(Typography::tabularAdvance(QStringLiteral("at 1"), metrics),
              metrics.horizontalAdvance(QStringLiteral("at ")) + Typography::tabularAdvance(QStringLiteral("1"), metrics))
        << "other characters keep their own advance";
    EXPECT_EQ(Typography::tabularAdvance(QString(), metrics), 0);

    // Drawn: the ink of "1111" and of "0000" is centred on the same four cells.
    const auto inkCentre = [&](const QString &text) {
        QImage image(400, 80, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        Typography::drawTabular(p, QPointF(10, 60), text, metrics);
        p.end();
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GE(right, left) << text.toStdString() << " drew nothing";
        return (left + right) / 2.0;
    };
    EXPECT_NEAR(inkCentre(QStringLiteral("1111")), inkCentre(QStringLiteral("0000")), 3);
    EXPECT_NEAR(inkCentre(QStringLiteral("1111")), 10 + Typography::tabularAdvance(QStringLiteral("1111"), metrics) / 2, 3);
}

// A selected row on a page with a colour identity (the notes and meetings lists and sidebars) is
// filled with the accent at 0.11; without an identity (the archive, settings) with the label at
// 0.12 (of the label's own alpha). Read at the pill's leading edge, left of any text.
TEST(ListCardDelegate, ASelectedRowTakesTheAccentOnAPageWithAnIdentity)
{
    for (const bool sidebar : {false, true}) {
        for (const bool identity : {false, true}) {
            SCOPED_TRACE((sidebar ? "sidebar row, " : "list card, ") + std::string(identity ? "identity" : "no identity"));
            QWidget page;
            if (identity)
                Environment::set(&page, Environment::appColorIdentity, int(AppColorIdentity::notes));
            auto *list = new QListWidget(&page);
            list->resize(320, 200);
            page.resize(320, 200);
            if (sidebar)
                list->setItemDelegate(new SidebarRowDelegate(list));
            else
                list->setItemDelegate(new ListCardDelegate(list));
            auto *item = new QListWidgetItem(list);
            item->setData(sidebar ? int(SidebarRowDelegate::titleRole) : int(ListCardDelegate::titleRole), QStringLiteral("Trip"));
            item->setSelected(true);
            page.show();
            QTest::qWait(20);
            const QImage shot = list->viewport()->grab().toImage();
            const QRect rect = list->visualItemRect(item);
            const QColor seen = shot.pixelColor(int((rect.left() + 15) * shot.devicePixelRatio()), int(rect.center().y() * shot.devicePixelRatio()));

            const Appearance a = Environment::appearance(list);
            const QColor surface = SystemColors::color(sidebar ? SystemColor::windowBackground : SystemColor::textBackground, a);
            QColor fill = identity ? AppPrimaryColor::shared().pairColor().resolve(a) : SystemColors::color(SystemColor::label, a);
            // Of the colour's own alpha: the label colour is translucent.
            fill.setAlphaF(fill.alphaF() * float(identity ? 0.11 : 0.12));
            const QColor expected = compositeOver(fill, surface);
            EXPECT_NEAR(seen.red(), expected.red(), 3);
            EXPECT_NEAR(seen.green(), expected.green(), 3);
            EXPECT_NEAR(seen.blue(), expected.blue(), 3);
        }
    }
}

} // namespace
} // namespace ostrel::test
