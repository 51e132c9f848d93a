/*
 * Lays out, measures, paints and hit-tests the task list's rows: tasks, section headers and the
 * focus ring of the row that loads more. The static rectangle functions decide where each part of
 * a row sits, and sizeHint, paint, editorEvent, updateEditorGeometry and the accessible interfaces
 * share them, so moving a part in one place moves its drawing and its target together. sizeHint
 * and paint must also wrap text alike, which they do by calling the same functions with the same
 * widths; otherwise text would run out of its row. Text measures are kept in function-local
 * statics, reset when the font or screen resolution changes.
 */
#include "Ostrel/Tasks/TaskRowDelegate.h"

#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/TaskDateColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/SidebarRows.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TaskRowList.h"
#include "OstrelKit/Tasks/TaskColumnRow.h"

#include <QtCore/QHash>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractItemView>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace ostrel {

namespace {

// A subtask at depth 2 starts 44 further right than a task at depth 0.
constexpr double kIndentPerLevel = 22;
constexpr double kCheckboxSide = 16;
constexpr double kSpacing = 10;
constexpr double kFlagSide = 11;
constexpr double kClipSide = 11;
// A section header's chevron, a meeting group's symbol and its "Open meeting" button.
constexpr double kHeaderChevronSide = 9;
constexpr double kHeaderMeetingIconSide = 11;
constexpr double kOpenMeetingIconSide = 12;
constexpr double kOpenMeetingSide = 30;

// Geometry is taken from a pill that is neither selected nor hovered, so a row's parts do not move
// when its state changes.
RowPill::Spec restingSpec()
{
    RowPill::Input in;
    in.leadingGutter = 8;
    return RowPill::rowPill(in);
}

// For painting alone: selection, hover and contrast go in here. The leading gutter has to stay the
// same 8 as in restingSpec, or the pill and the content would be laid out from different gutters.
RowPill::Spec pillSpec(const QStyleOptionViewItem &option, const Appearance &a)
{
    RowPill::Input in;
    in.selected = option.state.testFlag(QStyle::State_Selected);
    in.hovered = option.state.testFlag(QStyle::State_MouseOver);
    in.leadingGutter = 8;
    in.increasedContrast = a.increasedContrast;
    return RowPill::rowPill(in);
}

// The content area: the pill's padding, the row's own 16 and the subtask indent.
QRectF contentRect(const QRectF &row, int depth)
{
    const RowPill::Spec spec = restingSpec();
    // Depth 1 moves the left edge by 22; a negative depth is taken as 0. The right edge stays put,
    // so a deeper row has a narrower title.
    const double indent = kIndentPerLevel * std::max(0, depth);
    return row.adjusted(indent + spec.contentPadding.left() + 16, spec.contentPadding.top(), -spec.contentPadding.right(),
                        -spec.contentPadding.bottom());
}

// The row title's letters (the house's row title uses the same).
QFont titleFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Normal)); }

// A header's insets: 18 at the sides, 12 above and 4 below its title.
constexpr double kHeaderSide = 18;
constexpr double kHeaderTop = 12;
constexpr double kHeaderBottom = 4;

QFont headerFont(const TaskRowDelegate::HeaderLook &look) { return Typography::font(look.pointSize, look.weight); }

// The title's lines as shown `width` wide: wrapped at words, at most `lines`, the last one elided.
QStringList headerLines(const QString &title, const QFont &font, double width, int lines)
{
    QStringList out;
    // Without any room nothing can be wrapped or elided, so the title comes back whole as one
    // line.
    if (width <= 0)
        return {title};
    QTextLayout layout(title, font);
    layout.beginLayout();
    for (;;) {
        // createLine gives an invalid line once the text is used up, which ends the loop.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last line allowed takes all the text that is left, elided if too wide. With two
        // lines, the first pass adds a wrapped line and the second adds the rest and stops; with
        // one line, the first pass does this to the whole title.
        if (out.size() == lines - 1) {
            out << QFontMetricsF(font).elidedText(title.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // Trimmed because a line broken at a word still carries the space at the break.
        out << title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // At least one entry comes back even for an empty title, so a header's height counts one line.
    return out.isEmpty() ? QStringList{QString()} : out;
}

// The room the title has beside the chevron, the meeting's symbol and its button.
double headerTitleWidth(const QModelIndex &index, double rowWidth)
{
    // A foldable meeting header with a button, 300 wide: 300 - 36 for the sides is 264, less 17
    // for the chevron is 247, less 19 for the symbol is 228, less 36 for the button is 192. The
    // allowances of 8 match the step paint takes after each symbol.
    double width = rowWidth - 2 * kHeaderSide;
    if (index.data(TaskRowDelegate::headerExpandedRole).isValid())
        width -= kHeaderChevronSide + 8;
    const int meeting = index.data(TaskRowDelegate::headerMeetingRole).toInt();
    if (meeting > 0)
        width -= kHeaderMeetingIconSide + 8;
    if (meeting == 2)
        width -= kOpenMeetingSide + 6;
    // An unset role reads as an invalid size and takes nothing off.
    if (const QSize accessory = index.data(TaskRowDelegate::headerAccessoryRole).toSize(); accessory.isValid())
        width -= accessory.width() + 6;
    return std::max(0.0, width);
}
QFont metaFont() { return TaskRowDelegate::metadataFont(); }

// Measures of the rows' texts in one font at the primary screen's resolution, each made once:
// every layout of the list measures every row, and a row added lays the whole list out again
// (main thread only). All are forgotten when the font or the resolution changes.
template <typename Key> class TextMeasures {
public:
    // To be called before value, each time, as this is where stale measures are dropped. At 20000
    // entries the whole map is emptied rather than trimmed, which bounds its memory at the price
    // of measuring again.
    void use(const QFont &font)
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const double dpi = screen ? screen->logicalDotsPerInchY() : 0;
        if (dpi != m_dpi || font != m_font || m_values.size() >= 20000) {
            m_values.clear();
            m_font = font;
            m_dpi = dpi;
        }
    }
    // The measure runs only when the key is new. The key must hold all that the result depends on
    // besides the font and resolution, such as the width for wrapped text, or one text's measure
    // would be returned for another.
    template <typename Measure> double value(const Key &key, Measure measure)
    {
        if (const auto it = m_values.constFind(key); it != m_values.constEnd())
            return *it;
        const double measured = measure();
        m_values.insert(key, measured);
        return measured;
    }

private:
    QFont m_font;
    double m_dpi = -1;
    QHash<Key, double> m_values;
};

// An upper bound of a text's advance on one line, summed from its letters' own advances (each
// measured once) rather than shaped: a first showing of a long list measures every row's title.
// None for a text with a letter past Latin, a control or one the font lacks: shaping may draw
// those wider or from another font.
class LetterAdvances {
public:
    // m_dpi starts at -1, which no resolution read here equals, so the first call always fills the
    // table. Without that, its initial zeros would pass for measured advances of 0.
    void use(const QFont &font)
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const double dpi = screen ? screen->logicalDotsPerInchY() : 0;
        if (dpi != m_dpi || font != m_font) {
            m_advances.fill(kUnmeasured);
            m_font = font;
            m_dpi = dpi;
        }
    }
    std::optional<double> bound(const QString &text, const QFontMetricsF &metrics)
    {
        // Twenty letters of 8 each in a font 18 high give 160 + 0.1 * 18 * 20 + 1 = 197. The bound
        // may be too wide, which costs the caller an exact measure, but must not be too narrow, or
        // a title that needs two lines would get the height of one.
        double sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // The table has a slot for each code unit below 0x250; anything beyond that, or a
            // control below 0x20, ends the attempt.
            if (u < 0x20 || u >= m_advances.size())
                return std::nullopt;
            // A reference, so that the advance measured below is stored in the table for the next
            // text.
            double &advance = m_advances[u];
            if (advance == kUnmeasured)
                advance = metrics.inFont(c) ? metrics.horizontalAdvance(c) : kNotDrawn;
            if (advance == kNotDrawn)
                return std::nullopt;
            sum += advance;
        }
        // Kerning may set a pair a little further apart than their advances.
        return sum + 0.1 * metrics.height() * double(text.size()) + 1;
    }

private:
    // Negative marks, so that a letter with a measured advance of 0 is not taken for either of
    // them.
    static constexpr double kUnmeasured = -1, kNotDrawn = -2;
    QFont m_font;
    double m_dpi = -1;
    std::array<double, 0x250> m_advances{};
};

// The repeat symbol before its entry, and the room between them.
constexpr double kRepeatSide = 10;
constexpr double kRepeatGap = 4;
constexpr double kMetaSpacing = 8;
constexpr double kMetaLineSpacing = 4;

} // namespace

QFont TaskRowDelegate::metadataFont()
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal));
}

// Flows the entries from left to right and gives one rectangle per entry, in the same order,
// relative to a corner at 0, 0. A width of 0 or less means no limit: all entries stay on one line.
// No entries give an empty vector, so callers must test before they use back().
std::vector<QRectF> TaskRowDelegate::metadataEntryRects(const QStringList &entries, int repeatEntry, double width)
{
    // The same few entries ("Due Today", a list's name) come back row after row.
    static TextMeasures<QString> advances;
    const QFont font = metaFont();
    advances.use(font);
    const QFontMetricsF metrics(font);
    const double line = metrics.lineSpacing();
    std::vector<QRectF> rects;
    double x = 0, y = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const double advance = advances.value(entries[i], [&] { return metrics.horizontalAdvance(entries[i]); });
        // The repeating entry's rectangle includes its symbol and gap, 14 in all, so the two wrap
        // together.
        double w = advance + (i == repeatEntry ? kRepeatSide + kRepeatGap : 0);
        // An entry wider than the column is cut to the column's width; paint then elides its text.
        if (width > 0)
            w = std::min(w, width);
        // x > 0 keeps an entry that starts a line from being moved to yet another. In a width of
        // 200, entries of 120 and 90 take two lines, since 120 + 8 + 90 = 218; with 70 for the
        // second, 198 fits on one.
        if (x > 0 && width > 0 && x + w > width) {
            x = 0;
            y += line + kMetaLineSpacing;
        }
        rects.emplace_back(x, y, w, line);
        x += w + kMetaSpacing;
    }
    return rects;
}

QRectF TaskRowDelegate::checkboxRect(const QRectF &row, int depth)
{
    const QRectF content = contentRect(row, depth);
    // 2 down from the content's top, which sizeHint allows for in its least height.
    return {content.left(), content.top() + 2, kCheckboxSide, kCheckboxSide};
}

TaskRowDelegate::InfoMarks TaskRowDelegate::infoMarks(const QModelIndex &index)
{
    return {index.data(priorityRole).toLongLong() > 0, index.data(attachmentRole).toBool()};
}

namespace {

double infoWidth(TaskRowDelegate::InfoMarks info)
{
    // One mark is 11 wide; both are 11 + 11 with 10 between them, 32.
    return (info.flag ? kFlagSide : 0) + (info.attachment ? kClipSide : 0) + (info.flag && info.attachment ? kSpacing : 0);
}

} // namespace

// Height is one line whatever the text; callers that need the wrapped title set the height from
// titleHeight afterwards. Both marks take 32 + 10 = 42 off the right end, and the left end does
// not depend on them.
QRectF TaskRowDelegate::titleRect(const QRectF &row, int depth, InfoMarks info)
{
    const QRectF content = contentRect(row, depth);
    const double left = content.left() + kCheckboxSide + kSpacing;
    const double right = content.right() - (info.any() ? infoWidth(info) + kSpacing : 0);
    return {left, content.top(), std::max(0.0, right - left), QFontMetricsF(titleFont()).lineSpacing()};
}

QRectF TaskRowDelegate::infoRect(const QRectF &row, int depth, InfoMarks info)
{
    if (!info.any())
        return {};
    const QRectF content = contentRect(row, depth);
    const QRectF line = titleRect(row, depth, info);
    const double side = std::max(info.flag ? kFlagSide : 0.0, info.attachment ? kClipSide : 0.0);
    const double width = infoWidth(info);
    // Ends at the content's right edge and is centred on the title's first line, so it stays there
    // when the title wraps.
    return {content.right() - width, line.top() + (line.height() - side) / 2, width, side};
}

QRectF TaskRowDelegate::flagRect(const QRectF &row, int depth, InfoMarks info)
{
    if (!info.flag)
        return {};
    const QRectF button = infoRect(row, depth, info);
    // The flag sits at the button's left end and the clip at its right end; when there is just
    // one, the button is exactly as wide as that mark.
    return {button.left(), button.center().y() - kFlagSide / 2, kFlagSide, kFlagSide};
}

QRectF TaskRowDelegate::attachmentRect(const QRectF &row, int depth, InfoMarks info)
{
    if (!info.attachment)
        return {};
    const QRectF button = infoRect(row, depth, info);
    return {button.right() - kClipSide, button.center().y() - kClipSide / 2, kClipSide, kClipSide};
}

// Height of a title wrapped to the width, one line at the least. sizeHint, paint and the editor's
// geometry get it through titleHeight, so they agree on where the metadata begins.
double TaskRowDelegate::titleTextHeight(const QString &text, double width)
{
    // A title is measured once per width.
    static TextMeasures<std::pair<QString, double>> heights;
    static LetterAdvances letters;
    const QFont font = titleFont();
    // Both caches are told the font before the lookup; the other way round, a changed font would
    // return heights measured in the old one.
    heights.use(font);
    letters.use(font);
    // The width is part of the key, so each new width during a resize adds entries, until the
    // limit in use clears them.
    return heights.value({text, width}, [&] {
        const QFontMetricsF metrics(font);
        // Most titles fit on one line: no layout is made for them, and most are not shaped.
        if (width <= 0)
            return metrics.lineSpacing();
        // The tests run from cheap to dear: summed letters, then the shaped advance, then a
        // wrapped layout. A bound above the width proves nothing, so such a title goes on to the
        // exact measure.
        if (const std::optional<double> bound = letters.bound(text, metrics); bound && *bound <= width)
            return metrics.lineSpacing();
        return metrics.horizontalAdvance(text) <= width
            ? metrics.lineSpacing()
            : std::max(metrics.lineSpacing(), metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height());
    });
}

double TaskRowDelegate::titleHeight(const QModelIndex &index, double width) const
{
    // A height held for a title being edited goes before the stored text's own. The width is
    // floored here and in paint alike, so both ask with the same number.
    if (const std::optional<int> edited = editedTitleHeight(index, int(std::floor(width))))
        return *edited;
    return titleTextHeight(index.data(rowTitleRole).toString(), width);
}

QSize TaskRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Wrapping depends on the width, so it is taken from the viewport; the option's rectangle
    // serves when there is no view.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = std::max(0, view ? view->viewport()->width() : option.rect.width());
    if (index.data(headerRole).toBool()) {
        const HeaderLook look = headerLook(index, Environment::appearance(option.widget));
        const double accessory = index.data(headerAccessoryRole).toSize().height();
        // Insets of 12 and 4 around the taller of title and trailing widget: a title of 22 beside
        // a widget of 28 gives 44. With no widget the invalid size has height -1, which cannot
        // win.
        return {width, int(std::ceil(kHeaderTop + std::max(headerTextHeight(index, look, width), accessory) + kHeaderBottom))};
    }
    const RowPill::Spec spec = restingSpec();
    // The height of 0 does no harm, as the title's left edge and width come from the row's width
    // alone.
    const QRectF title = titleRect(QRectF(0, 0, width, 0), index.data(rowDepthRole).toInt(), infoMarks(index));
    double height = titleHeight(index, title.width());
    const QStringList meta = index.data(metaRole).toStringList();
    // The last entry lies on the lowest line, so its bottom is the height of them all. The 4 above
    // them is the gap paint leaves under the title.
    if (!meta.isEmpty())
        height += 4 + metadataEntryRects(meta, index.data(repeatEntryRole).toInt(), title.width()).back().bottom();
    // Room for the check box, 16 high and set 2 down, whatever the font's line height.
    height = std::max(height, kCheckboxSide + 2);
    // Rounded up, since rounding down would cut a fraction off the last line.
    return {width, int(std::ceil(height + spec.contentPadding.top() + spec.contentPadding.bottom()))};
}

QRectF TaskRowDelegate::gripRect(const QRectF &row, int depth)
{
    // Measured from the row's own edge and not from its content: at depth 0 the grip spans 0 to
    // 18, and the chevron below starts at 22, so their areas do not overlap.
    return {row.left() + kIndentPerLevel * std::max(0, depth), row.top() + 5, 18, 30};
}

QRectF TaskRowDelegate::disclosureRect(const QRectF &row, int depth)
{
    return {row.left() + kIndentPerLevel * std::max(0, depth) + kIndentPerLevel, row.top() + 10, 20, 20};
}

QRectF TaskRowDelegate::dropOutlineRect(const QRectF &row, int depth)
{
    return row.adjusted(kIndentPerLevel * std::max(0, depth), 0, 0, 0).marginsRemoved(restingSpec().pillPadding);
}

// Font size, colour and line count for a header. Meeting headers are tested first, so one that is
// also overdue keeps the meeting look. Size and line count do not depend on the appearance, which
// lets the measuring callers pass a default one.
TaskRowDelegate::HeaderLook TaskRowDelegate::headerLook(const QModelIndex &index, const Appearance &a)
{
    HeaderLook look;
    // The sidebar's shared whole-point line heights, so a header lines up with the sidebar rows.
    const double mediumLine = SidebarLineHeights::title();
    if (index.data(headerMeetingRole).toInt() > 0) {
        look.pointSize = 14.5;
        look.color = SystemColors::color(SystemColor::label, a);
        look.lines = 2;
        look.minimumLineHeight = mediumLine;
    } else if (index.data(overdueRole).toBool()) {
        look.pointSize = 11.5;
        look.color = SystemAppearance::readableColor(a, DynamicColor::system(SystemColor::red));
        look.minimumLineHeight = SidebarLineHeights::caption();
    } else {
        look.pointSize = 11.5;
        look.color = SystemAppearance::resolvedColor(SystemAppearance::secondaryLabel(), a);
        look.minimumLineHeight = mediumLine;
    }
    return look;
}

QStringList TaskRowDelegate::headerTitleLines(const QModelIndex &index, double rowWidth)
{
    // The default Appearance affects the colour alone, and the colour is not used here.
    const HeaderLook look = headerLook(index, Appearance{});
    return headerLines(index.data(Qt::DisplayRole).toString(), headerFont(look), headerTitleWidth(index, rowWidth), look.lines);
}

double TaskRowDelegate::headerAccessoryRoom(const QModelIndex &index, double rowWidth)
{
    // What the title has with no trailing widget, less its first line's own width and the 6
    // between them.
    const QString title = index.data(Qt::DisplayRole).toString();
    // Measured unwrapped, so a long title leaves less room, down to 0, rather than being wrapped
    // to make some.
    const double titleLine = std::ceil(QFontMetricsF(headerFont(headerLook(index, Appearance{}))).horizontalAdvance(title));
    // A title 120 wide in a row of 300 leaves 300 - 36 - 120 - 6 = 138, and 121 if the header also
    // has a chevron.
    double room = rowWidth - 2 * kHeaderSide - titleLine - 6;
    if (index.data(headerExpandedRole).isValid())
        room -= kHeaderChevronSide + 8;
    const int meeting = index.data(headerMeetingRole).toInt();
    if (meeting > 0)
        room -= kHeaderMeetingIconSide + 8;
    return std::max(0.0, room);
}

double TaskRowDelegate::headerTextHeight(const QModelIndex &index, const HeaderLook &look, double width)
{
    const QFont font = headerFont(look);
    const int lines = int(headerLines(index.data(Qt::DisplayRole).toString(), font, headerTitleWidth(index, width), look.lines).size());
    // The minimum line height applies to the title as a whole: with a minimum of 22, one line of
    // 18 gives 22 and two give 36.
    return std::max(look.minimumLineHeight, lines * QFontMetricsF(font).lineSpacing());
}

QRectF TaskRowDelegate::headerAccessoryRect(const QRectF &row, const QSizeF &size)
{
    // The widget is centred between the header's insets. sizeHint makes that space at least as
    // high as the widget, so at that height it does not rise into the top inset.
    const double box = row.height() - kHeaderTop - kHeaderBottom;
    return {row.right() - kHeaderSide - size.width(), row.top() + kHeaderTop + (box - size.height()) / 2, size.width(), size.height()};
}

// The 14.5 repeats the meeting header's size in headerLook, as there is no index here to ask;
// change the two together. The painted arrow is centred in this rectangle, and the accessible
// button reports it.
QRectF TaskRowDelegate::openMeetingRect(const QRectF &row)
{
    // 30 by 30, centred on the title's first line and ending at the header's trailing inset.
    const double line = QFontMetricsF(Typography::font(14.5, QFont::Medium)).lineSpacing();
    const double centre = row.top() + kHeaderTop + line / 2;
    return {row.right() - kHeaderSide - kOpenMeetingSide, centre - kOpenMeetingSide / 2, kOpenMeetingSide, kOpenMeetingSide};
}

void TaskRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Appearance a = Environment::appearance(option.widget);
    QPainter &p = *painter;
    // Each way out below restores the painter, so the opacity, font and pen set for one row do not
    // carry over to the next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A row coming in with an unfolded section or parent fades in.
    if (const auto *list = dynamic_cast<const TaskRowList *>(option.widget))
        p.setOpacity(p.opacity() * list->rowOpacity(index));
    const QRectF row(option.rect);
    const QColor background = SystemColors::color(SystemColor::textBackground, a);
    const QColor label = SystemColors::color(SystemColor::label, a);
    const QColor muted = compositeOver(SystemAppearance::secondaryLabel().resolve(a), background);

    // "Load more" is the shared row's own widget, laid over the item; only its ring is drawn here.
    if (index.data(TaskItemRole::kind).toInt() == int(TaskColumnRow::Kind::loadMore)) {
        if (option.state.testFlag(QStyle::State_HasFocus))
            FocusRing::paint(p, option.widget, row.adjusted(8, 2, -8, -1), 6);
        p.restore();
        return;
    }
    if (index.data(headerRole).toBool()) {
        const HeaderLook look = headerLook(index, a);
        const QFont font = headerFont(look);
        const QFontMetricsF metrics(font);
        p.setFont(font);
        // The title and symbols keep inside these insets, the same ones sizeHint adds to the
        // height.
        const QRectF text = row.adjusted(kHeaderSide, kHeaderTop, -kHeaderSide, -kHeaderBottom);
        // Chevron, symbol and button sit on the first line; one line is centred in its line box.
        const QStringList lines = headerLines(index.data(Qt::DisplayRole).toString(), font, headerTitleWidth(index, row.width()), look.lines);
        // A single line is centred in its line box, as tall as the trailing widget when that is taller.
        const double firstLine = lines.size() > 1 ? metrics.lineSpacing()
                                                  : std::max({look.minimumLineHeight, metrics.lineSpacing(),
                                                              double(index.data(headerAccessoryRole).toSize().height())});
        // For one line, a minimum of 22, a font line of 18 and a widget 28 high give a first line
        // of 28 and a centre 14 below the inset; the text then starts 5 below it.
        const double lineCentre = text.top() + firstLine / 2;
        const double dpr = p.device()->devicePixelRatioF();
        double x = text.left();
        // Draws at x and moves x on by the side plus 8, so the calls must come in left to right
        // order, and x ends where the title begins. The origin moves to the box's centre before
        // turning, so the symbol turns in place.
        const auto symbol = [&](const QString &name, double side, double angle) {
            const QRectF box(x, lineCentre - side / 2, side, side);
            p.save();
            p.translate(box.center());
            p.rotate(angle);
            p.drawPixmap(QRectF(-side / 2, -side / 2, side, side), Icons::pixmap(name, int(side), muted, false, dpr), QRectF());
            p.restore();
            x += side + 8;
        };
        // A foldable section's chevron points down while its rows show.
        const bool foldable = index.data(headerExpandedRole).isValid();
        if (foldable)
            symbol(QStringLiteral("chevron.right"), kHeaderChevronSide, index.data(headerExpandedRole).toBool() ? 90 : 0);
        const int meeting = index.data(headerMeetingRole).toInt();
        if (meeting > 0)
            symbol(QStringLiteral("waveform"), kHeaderMeetingIconSide, 0);
        // Not drawn through symbol, because the button sits at the trailing end and must not push
        // the title along.
        if (meeting == 2) {
            const QRectF open = openMeetingRect(row);
            p.drawPixmap(QRectF(open.center().x() - kOpenMeetingIconSide / 2, open.center().y() - kOpenMeetingIconSide / 2,
                                kOpenMeetingIconSide, kOpenMeetingIconSide),
                         Icons::pixmap(QStringLiteral("arrow.up.right"), int(kOpenMeetingIconSide), muted, false, dpr), QRectF());
        }
        p.setPen(compositeOver(look.color, background));
        // Wrapped lines start at the inset; a single line is centred on the same height as the
        // symbols.
        double top = lines.size() > 1 ? text.top() : lineCentre - metrics.lineSpacing() / 2;
        for (const QString &line : lines) {
            p.drawText(QRectF(x, top, headerTitleWidth(index, row.width()), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            top += metrics.lineSpacing();
        }
        // A header the keyboard can fold rings while it is the list's current row.
        if (option.state.testFlag(QStyle::State_HasFocus) && foldable)
            FocusRing::paint(p, option.widget, row.adjusted(8, 6, -8, -1), 6);
        p.restore();
        return;
    }

    const int depth = index.data(rowDepthRole).toInt();
    const double indent = kIndentPerLevel * std::max(0, depth);
    const RowPill::Spec spec = pillSpec(option, a);
    // The pill may have no fill of its own, so a row painted for dragging gets a solid ground
    // first, from its indent to its right edge.
    if (m_paintsDragged)
        p.fillRect(row.adjusted(indent, 0, 0, 0), background);
    const QRectF pill = row.adjusted(indent, 0, 0, 0).marginsRemoved(spec.pillPadding);
    QPainterPath shape;
    shape.addRoundedRect(pill, spec.cornerRadius, spec.cornerRadius);
    if (!spec.clearFill)
        p.fillPath(shape, compositeOver(spec.fill.resolve(a), background));
    if (spec.outline) {
        p.setPen(QPen(spec.outline->resolve(a), 1));
        p.drawPath(shape);
    }
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // toInt gives 0 both for row 0 and for a property that is not set; known tells them apart.
    bool known = false;
    const int hoveredRow = option.widget ? option.widget->property(kHoveredRowProperty).toInt(&known) : -1;
    // The line lies along this row's bottom edge, next to the pill below, so hovering row 4 hides
    // the lines of rows 3 and 4.
    const bool nextHovered = known && hoveredRow >= 0 && hoveredRow == index.row() + 1;
    if (index.data(separatorRole).toBool() && !selected && !hovered && !nextHovered && !m_paintsDragged) {
        // Under the title, not the check box; the thinnest line the screen draws.
        const double left = contentRect(row, depth).left() + kCheckboxSide + kSpacing;
        // One device pixel, but no less than 0.5: 1 at a ratio of 1, 0.5 at 2, and still 0.5 at 3.
        const double thickness = std::max(0.5, 1 / p.device()->devicePixelRatioF());
        p.fillRect(QRectF(left, row.bottom() + 1 - thickness, row.right() - spec.contentPadding.right() - left, thickness),
                   compositeOver(SystemColors::color(SystemColor::separator, a), background));
    }
    // The grip and the chevron are contrast-aware icons: the icon ink the interface contrast
    // strengthens, not the metadata's muted text colour.
    const QColor iconInk = compositeOver(
        ContrastForeground::color(ContrastForeground::Input{true, std::nullopt, option.widget ? Environment::role(option.widget) : std::nullopt},
                                  a, ContrastForeground::effectiveAmount(option.widget)),
        background);
    // A dragged row shows its grip even when the hover state is not set.
    if (index.data(draggableRole).toBool() && (hovered || m_paintsDragged)) {
        const QRectF box = gripRect(row, depth);
        const double side = 10;
        p.drawPixmap(QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                     Icons::pixmap(QStringLiteral("line.3.horizontal"), int(side), iconInk, true, p.device()->devicePixelRatioF()), QRectF());
    }
    // An unset role means no chevron; a value of false still draws one, pointing right.
    if (const QVariant shown = index.data(subtasksShownRole); shown.isValid()) {
        // The chevron turns a quarter down while the subtasks show.
        const QRectF box = disclosureRect(row, depth);
        const double side = 11;
        p.save();
        p.translate(box.center());
        p.rotate(shown.toBool() ? 90 : 0);
        p.drawPixmap(QRectF(-side / 2, -side / 2, side, side),
                     Icons::pixmap(QStringLiteral("chevron.right"), int(side), iconInk, false, p.device()->devicePixelRatioF()), QRectF());
        p.restore();
    }

    // The check box, in the outline colour that reads on every surface.
    const bool done = index.data(doneRole).toBool();
    const auto look = QuietControls::taskCheckbox(done, kCheckboxSide);
    const QRectF box = checkboxRect(row, depth);
    const QColor stroke = compositeOver(SystemAppearance::outlineLabel().resolve(a), background);
    if (look.filled) {
        // No pen, as a stroke would spread half its width beyond the box.
        p.setPen(Qt::NoPen);
        p.setBrush(stroke);
        p.drawRoundedRect(box, look.cornerRadius, look.cornerRadius);
        // Pixmaps are asked for in whole sizes, so the checkmark's size is rounded up, and the
        // same whole side is used to centre it.
        const int side = int(std::ceil(look.checkmarkPointSize));
        p.drawPixmap(QRectF(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side),
                     Icons::pixmap(QStringLiteral("checkmark"), side, background, false, p.device()->devicePixelRatioF()), QRectF());
    } else {
        p.setPen(QPen(stroke, look.strokeWidth));
        p.setBrush(Qt::NoBrush);
        // A stroke is drawn half on each side of its path; moving the path in by half the stroke
        // keeps the outline within the 16 square that a filled box covers.
        const double inset = look.strokeWidth / 2;
        p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), look.cornerRadius, look.cornerRadius);
    }

    const std::int64_t priority = index.data(priorityRole).toLongLong();
    const InfoMarks info = infoMarks(index);
    const QRectF firstLine = titleRect(row, depth, info);
    // The title wraps, as its editor does: the info button stays beside its first line.
    QRectF title = firstLine;
    // Only the height changes: firstLine already left room for the marks, and the wrapped lines
    // keep that narrower width.
    title.setHeight(titleHeight(index, title.width()));
    const double dpr = p.device()->devicePixelRatioF();
    if (info.flag) {
        // A priority above 0 that matches no level still gets a flag, hollow and muted; a level
        // without a colour of its own gets a filled muted one.
        const auto level = taskPriority(priority);
        const std::optional<DynamicColor> tint = level ? taskPriorityColor(*level) : std::nullopt;
        const QColor flagColor = tint ? compositeOver(tint->resolve(a), background) : muted;
        const QString symbol = level ? QStringLiteral("flag.fill") : QStringLiteral("flag");
        p.drawPixmap(flagRect(row, depth, info), Icons::pixmap(symbol, int(kFlagSide), flagColor, false, dpr), QRectF());
    }
    if (info.attachment)
        p.drawPixmap(attachmentRect(row, depth, info), Icons::pixmap(QStringLiteral("paperclip"), int(kClipSide), muted, false, dpr), QRectF());

    const QFont font = titleFont();
    p.setFont(font);
    p.setPen(done ? muted : label);
    // While its title is edited the editor over it shows the text.
    if (m_drawsEditedTitles || !editedTitleHeight(index, int(std::floor(title.width())))) {
        const QString text = index.data(rowTitleRole).toString();
        // A one-line title is drawn without the wrap flag, so a rounding difference between
        // measuring and drawing cannot send its last word to a second line.
        if (title.height() > QFontMetricsF(font).lineSpacing())
            p.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        else
            p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    const QStringList meta = index.data(metaRole).toStringList();
    if (!meta.isEmpty()) {
        const QFont small = metaFont();
        const QFontMetricsF metrics(small);
        // In the muted colour, wrapping as the column allows; only the due entry turns red when overdue.
        const int repeatEntry = index.data(repeatEntryRole).toInt();
        const int dueEntry = index.data(dueEntryRole).toInt();
        const QColor red = compositeOver(SystemColors::color(SystemColor::red, a), background);
        // A finished task's due entry is not red, however late it was.
        const bool overdue = index.data(overdueRole).toBool() && !done;
        const QPointF origin(title.left(), title.bottom() + 4);
        // Same entries, repeat entry and title width as in sizeHint, so the lines fill the height
        // it reserved.
        const std::vector<QRectF> rects = metadataEntryRects(meta, repeatEntry, title.width());
        p.setFont(small);
        for (int i = 0; i < meta.size(); ++i) {
            QRectF room = rects[std::size_t(i)].translated(origin);
            if (i == repeatEntry) {
                p.drawPixmap(QRectF(room.left(), room.top() + (room.height() - kRepeatSide) / 2, kRepeatSide, kRepeatSide),
                             Icons::pixmap(QStringLiteral("repeat"), int(kRepeatSide), muted, false, dpr), QRectF());
                // Takes back the 14 that metadataEntryRects added for the symbol. What is left
                // matches the text's advance but for rounding, which the 0.01 below absorbs, so a
                // text that just fits is not elided.
                room.setLeft(room.left() + kRepeatSide + kRepeatGap);
            }
            p.setPen(i == dueEntry && overdue ? red : muted);
            // Only an entry wider than the whole column is cut short.
            if (metrics.horizontalAdvance(meta[i]) > room.width() + 0.01)
                p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(meta[i], Qt::ElideRight, std::max(0.0, room.width())));
            else
                p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, meta[i]);
        }
    }
    p.restore();
}

// Toggles a task from a click on its check box. True tells the view that the event was handled
// here; false leaves a click elsewhere in the row to the view.
bool TaskRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.data(headerRole).toBool() || !(index.flags() & Qt::ItemIsUserCheckable))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // 4 more on each side makes the target 24 square around the 16 box.
        const QRectF box = checkboxRect(QRectF(option.rect), index.data(rowDepthRole).toInt()).adjusted(-4, -4, 4, 4);
        if (mouse->button() != Qt::LeftButton || !box.contains(mouse->position()))
            return false;
        // Press and double click in the box are claimed without a change, and the toggle waits for
        // the release, so one click flips the state once.
        if (event->type() != QEvent::MouseButtonRelease)
            return true;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Written through the model, so a list widget emits itemChanged for it, just as when the
        // accessible circle is toggled. Anything but fully checked becomes checked.
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    // Other events go to the base class, which toggles a checkable row on Space.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void TaskRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QRectF title = titleRect(QRectF(option.rect), index.data(rowDepthRole).toInt(), infoMarks(index));
    // The height follows the title being edited, so calling this again after a line is added lets
    // the editor grow with it.
    title.setHeight(titleHeight(index, title.width()));
    // 3 wider at each side and 2 taller above and below than the painted title, then grown to
    // whole pixels so that no part of it is cut off.
    editor->setGeometry(title.adjusted(-3, -2, 3, 2).toAlignedRect());
}

} // namespace ostrel

#include "moc_TaskRowDelegate.cpp"
