/*
 * Measures, draws and hit-tests the review's rows, and turns clicks and keys into signals without
 * touching the model. sizeHint() and paint() both take their texts from layout(), while paint(),
 * editorEvent() and helpEvent() share geometry(), so a change to either moves drawing and hit
 * areas together. An index for which m_rowAt gives no row is a heading and takes a path of its
 * own. Measured heights are kept by key for one viewport width, until the width changes or
 * forgetSizes() is called. One hidden button, m_stamp, supplies both the preview button's size and
 * its picture.
 */
#include "Ostrel/Import/GuidedImportReviewRowDelegate.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QToolTip>

#include <cmath>

namespace ostrel {

namespace {

constexpr double rowSpacing = Spacing::small;  // between the body and the preview button
// The row's own measures, off the spacing scale: 10 between checkbox, kind icon and texts, and
// 10 above and below them.
constexpr double contentSpacing = 10;
// Stands above each caption, counted in layout() and stepped over again in paint(); the two must
// agree or the last caption leaves the row.
constexpr double textSpacing = Spacing::xxSmall;
constexpr double paddingH = Spacing::xSmall;
constexpr double paddingV = 10;
constexpr double minimumBodyHeight = 36;
// Also enters the row's height in sizeHint(), so that the button fits into a row of little text.
constexpr double previewTop = Spacing::xxSmall;
constexpr double previewTrailing = Spacing::xSmall;
constexpr double iconSide = 16; // a 13-point symbol
constexpr double iconTop = Spacing::hairline;

// Made once: a review of thousands of rows measures every one of them.
const QFont &titleFont()
{
    static const QFont font = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium));
    return font;
}
const QFont &captionFont()
{
    static const QFont font = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium));
    return font;
}
const QFontMetricsF &titleMetrics()
{
    static const QFontMetricsF metrics(titleFont());
    return metrics;
}
const QFontMetricsF &captionMetrics()
{
    static const QFontMetricsF metrics(captionFont());
    return metrics;
}

// The lines under the title, in drawing order: context, the two notes, then the warnings. An empty
// context is left out; warnings are taken as they come, so an empty one would still take a line.
QStringList captionTexts(const GuidedImportReviewRow &row)
{
    QStringList out;
    if (!row.context.isEmpty())
        out << row.context;
    if (row.titleOnly)
        out << Strings::App::titleOnly();
    if (row.cannotImport)
        out << Strings::App::cannotImport();
    out << row.warnings;
    return out;
}

// At most two lines, the second cut with an ellipsis when the title goes on.
QStringList titleLines(const QString &title, const QFont &font, double width)
{
    // Most titles fit on one line; only the others are laid out.
    if (title.isEmpty() || titleMetrics().horizontalAdvance(title) <= width)
        return {title};
    // The quick test above measures with titleMetrics(), so `font` has to be titleFont() for both
    // paths to agree. The wrap mode breaks inside a word too long for a line.
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // A line knows its start and length only once its width is set, so the width comes before the
    // text is cut out.
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    // Trimming drops the space left at the break.
    QStringList lines{title.mid(first.textStart(), first.textLength()).trimmed()};
    QTextLine second = layout.createLine();
    if (second.isValid()) {
        second.setLineWidth(width);
        // Takes everything after the first line, not just what the second line holds, so that the
        // elision sees the whole remainder. A title 250 wide in a width of 100 leaves about 150
        // here and ends in an ellipsis; a remainder that fits stays whole.
        const QString rest = title.mid(second.textStart());
        lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    }
    layout.endLayout();
    return lines;
}

// The height a caption takes when wrapped to `width`. The alignment and wrap flags are those
// paint() draws with; different ones could break the text into more lines than were measured.
double captionHeight(const QString &text, const QFontMetricsF &fm, double width)
{
    if (fm.horizontalAdvance(text) <= width)
        return fm.height();
    // The rectangle's height of 1e6 only leaves the wrapped text room to grow.
    return fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text).height();
}

} // namespace

// A row's texts, cut and measured for one width. textHeight is the title lines plus, for each
// caption, textSpacing and its height; paint() walks the same sum downwards.
struct GuidedImportReviewRowDelegate::Layout {
    double textWidth = 0;
    QStringList title;
    std::vector<std::pair<QString, double>> captions; // text, height
    double textHeight = 0;
};

GuidedImportReviewRowDelegate::GuidedImportReviewRowDelegate(QAbstractItemView *view, RowAt rowAt, Presented presented, SizeKey sizeKey)
    : QStyledItemDelegate(view), m_view(view), m_rowAt(std::move(rowAt)), m_presented(std::move(presented)), m_sizeKey(std::move(sizeKey))
{
    // A child of the viewport, which owns it. It stays hidden and takes neither focus nor mouse,
    // as paint() only grabs its picture and previewSize() only asks its size.
    m_stamp = new DetailActionButton(QStringLiteral("eye"), QString(), view->viewport());
    m_stamp->setObjectName(QStringLiteral("import.review.preview-stamp"));
    m_stamp->setTone(ActionTone::neutral);
    m_stamp->setStyle(HeaderActionStyle::subtleSolid);
    m_stamp->setIconPointSize(13.5);
    m_stamp->setTitleInset(9);
    m_stamp->setFocusPolicy(Qt::NoFocus);
    m_stamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stamp->hide();
    m_stamp->resize(m_stamp->sizeHint());
    // Without tracking, the view hears of pointer moves only while a button is held; WA_Hover
    // brings the HoverMove events that eventFilter() waits for.
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->viewport()->installEventFilter(this);
}

bool GuidedImportReviewRowDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The pointer moving between a row's checkbox and its preview button changes what is hovered
    // within one row, which the list does not redraw by itself.
    if (m_view && watched == m_view->viewport() && (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverLeave))
        m_view->viewport()->update();
    // The event is never swallowed here for the repaint's sake; the view still needs it for its
    // own hover handling.
    return QStyledItemDelegate::eventFilter(watched, event);
}

QSize GuidedImportReviewRowDelegate::previewSize() const { return m_stamp->sizeHint(); }

// Drops the heights only; the view is not told to lay its rows out again.
void GuidedImportReviewRowDelegate::forgetSizes()
{
    m_heights.clear();
    // No viewport is -1 wide, so the next lookup by key starts a fresh table.
    m_heightsWidth = -1;
}

// Works in the coordinates of `rowRect`, which are the viewport's when it is an item's
// option.rect. The indent moves only the body; the preview buttons stay in one column.
GuidedImportReviewRowDelegate::Geometry GuidedImportReviewRowDelegate::geometry(const QRect &rowRect, const GuidedImportReviewRow &row) const
{
    const QRectF r(rowRect);
    const QSizeF eye(previewSize());
    Geometry g;
    g.preview = QRectF(r.right() + 1 - previewTrailing - eye.width(), r.top() + previewTop, eye.width(), eye.height());
    const double left = r.left() + row.indent;
    // In a row too narrow for both, the body shrinks to width 0 rather than going negative, and
    // then contains no point, so it takes neither hover nor clicks.
    g.body = QRectF(left, r.top(), std::max(0.0, g.preview.left() - rowSpacing - left), r.height());
    return g;
}

// Breaks and measures the texts for a row `width` wide. What is subtracted mirrors geometry() and
// the steps of x in paint(), so a new element in the row has to be added in all of them.
GuidedImportReviewRowDelegate::Layout GuidedImportReviewRowDelegate::layout(const GuidedImportReviewRow &row, double width) const
{
    Layout out;
    double used = row.indent + rowSpacing + previewSize().width() + previewTrailing + 2 * paddingH;
    // Each symbol present takes 16 + 10 = 26, so a row with both loses 52 of text width.
    if (row.checkboxSymbol)
        used += iconSide + contentSpacing;
    if (row.kindSymbol)
        used += iconSide + contentSpacing;
    // The floor of 40 keeps a deeply indented row in a narrow list from wrapping to almost
    // nothing.
    out.textWidth = std::max(40.0, width - used);
    out.title = titleLines(row.title, titleFont(), out.textWidth);
    // An empty title still counts as one line, because titleLines() returns one string for it.
    out.textHeight = out.title.size() * titleMetrics().lineSpacing();
    const QFontMetricsF &caption = captionMetrics();
    for (const QString &text : captionTexts(row)) {
        const double height = captionHeight(text, caption, out.textWidth);
        out.captions.emplace_back(text, height);
        out.textHeight += textSpacing + height;
    }
    return out;
}

QSize GuidedImportReviewRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const double width = m_view ? m_view->viewport()->width() : option.rect.width();
    // Asked before the row is made, so a remembered height costs no call of m_rowAt.
    const QString key = m_sizeKey ? m_sizeKey(index) : QString();
    if (!key.isEmpty()) {
        // Wrapping depends on the width, so a list going from 400 to 380 wide empties the table.
        if (m_heightsWidth != int(width)) {
            m_heights.clear();
            m_heightsWidth = int(width);
        }
        if (const auto known = m_heights.constFind(key); known != m_heights.cend())
            return QSize(int(width), *known);
    }
    const std::optional<GuidedImportReviewRow> row = m_rowAt(index);
    if (!row) {
        // A heading that holds its own control is as tall as that control asks.
        if (const QSize own = index.data(Qt::SizeHintRole).toSize(); own.height() > 0)
            return QSize(int(width), own.height());
        // The first row has nothing above it to stand apart from. paintHeading() skips the same
        // gap.
        const double gap = index.row() > 0 ? headingGap : 0;
        return QSize(int(width), int(std::ceil(gap + captionMetrics().lineSpacing() + 2 * paddingV)));
    }
    // Measured at the viewport's width, while paint() lays out at option.rect.width(); the two
    // must match for the wrapping to fit the height.
    const Layout l = layout(*row, width);
    // Where the text is the taller part, 30 of text gives 30 + 2 * 10 = 50.
    double height = std::max(l.textHeight, iconTop + iconSide) + 2 * paddingV;
    if (row->interactive)
        height = std::max(height, minimumBodyHeight);
    height = std::max(height, previewTop + previewSize().height());
    // Rounded up, as 50.2 cut to 50 would clip the last line.
    const QSize size(int(width), int(std::ceil(height)));
    // The first row measured answers for all others of its key, so the key has to cover whatever
    // changes the height: texts, indent and which symbols are present. Headings return earlier and
    // are not stored.
    if (!key.isEmpty())
        m_heights.insert(key, size.height());
    return size;
}

void GuidedImportReviewRowDelegate::paintHeading(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // A widget set on the heading draws itself; a caption here would show beneath it.
    if (m_view && m_view->indexWidget(index))
        return;
    const Appearance a = Environment::appearance(m_view);
    QRectF r(rect);
    if (index.row() > 0)
        r.setTop(r.top() + headingGap);
    painter->setFont(captionFont());
    painter->setPen(SystemAppearance::secondaryLabel().resolve(a));
    painter->drawText(r.adjusted(paddingH, 0, -paddingH, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
}

void GuidedImportReviewRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<GuidedImportReviewRow> row = m_rowAt(index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!row) {
        paintHeading(painter, option.rect, index);
        painter->restore();
        return;
    }
    const Appearance a = Environment::appearance(m_view);
    const Geometry g = geometry(option.rect, *row);
    // The option tells only that the mouse is over the row, so the part under it is found from the
    // cursor's position. Without a view the point (-1, -1) stands in for it.
    const QPointF pointer = m_view ? QPointF(m_view->viewport()->mapFromGlobal(QCursor::pos())) : QPointF(-1, -1);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool bodyHovered = hovered && g.body.contains(pointer);
    const bool previewHovered = hovered && g.preview.contains(pointer);

    if (row->interactive) {
        QPainterPath shape;
        shape.addRoundedRect(g.body, 8, 8);
        if (const QColor fill = hoverHighlightFill(bodyHovered, row->enabled, std::nullopt, a); fill.alpha() > 0)
            painter->fillPath(shape, fill);
        // The checkbox's keyboard focus: the list's, on its current row.
        if (m_view && m_view->hasFocus() && m_view->currentIndex() == index) {
            QPainterPath ring;
            ring.addRoundedRect(g.body.adjusted(1, 1, -1, -1), 8, 8);
            painter->strokePath(ring, QPen(SystemAppearance::secondaryLabel().resolve(a), 2));
        }
    }

    // A second save, so that the half opacity covers icons and texts but not the preview picture,
    // which is drawn after the restore.
    painter->save();
    if (row->interactive && !row->enabled)
        painter->setOpacity(0.5);
    const Layout l = layout(*row, option.rect.width());
    double x = g.body.left() + paddingH;
    const double top = g.body.top() + paddingV;
    const QColor label = SystemColors::color(SystemColor::label, a);
    // The kind icon and the lines under the title follow the interface contrast as the list does.
    const QColor muted = m_view ? ContrastForeground::color(m_view, false) : SystemAppearance::secondaryLabel().resolve(a);
    const QColor iconInk = m_view ? ContrastForeground::color(m_view, true) : ContrastForeground::neutralIconColor().resolve(a);
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    // Draws at x and then moves x on by 26, so the order of the calls is the order on screen and
    // the texts start after the last icon drawn.
    const auto icon = [&](const QString &symbol, const QColor &color) {
        const QPixmap pixmap = Icons::pixmap(symbol, int(iconSide), color, false, dpr);
        painter->drawPixmap(QRectF(x, top + iconTop, iconSide, iconSide), pixmap, QRectF(pixmap.rect()));
        x += iconSide + contentSpacing;
    };
    if (row->checkboxSymbol) {
        QColor off = label;
        off.setAlphaF(off.alphaF() * 0.85f);
        icon(*row->checkboxSymbol, row->included ? AppPrimaryColor::shared().pairColor().resolve(a) : off);
    }
    if (row->kindSymbol)
        icon(*row->kindSymbol, iconInk);
    double y = top;
    painter->setFont(titleFont());
    painter->setPen(label);
    for (const QString &line : l.title) {
        painter->drawText(QRectF(x, y, l.textWidth, titleMetrics().lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics().lineSpacing();
    }
    painter->setFont(captionFont());
    painter->setPen(muted);
    for (const auto &[text, height] : l.captions) {
        y += textSpacing;
        painter->drawText(QRectF(x, y, l.textWidth, height), Qt::TextWordWrap | Qt::AlignLeft, text);
        y += height;
    }
    painter->restore();

    // The real button stands on the current row; every other row shows its picture.
    if (!m_view || m_view->currentIndex() != index) {
        // One stamp serves all rows, so its presented state, hover and size are set anew before
        // each picture.
        m_stamp->setPresented(m_presented && m_presented(index));
        // The hidden stamp gets no mouse events; this attribute, which underMouse() reads, gives
        // it the hovered look.
        m_stamp->setAttribute(Qt::WA_UnderMouse, previewHovered);
        m_stamp->resize(g.preview.size().toSize());
        // Drawn into a picture of its own: the list's painter is busy with the list.
        const QPixmap picture = m_stamp->grab();
        // Cleared at once, so that the hover does not outlast this picture.
        m_stamp->setAttribute(Qt::WA_UnderMouse, false);
        painter->drawPixmap(g.preview.topLeft(), picture);
    }
    painter->restore();
}

// Returns true for what it has handled. Nothing is changed here: the receiver of the signals has
// to update the row.
bool GuidedImportReviewRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                                const QModelIndex &index)
{
    const std::optional<GuidedImportReviewRow> row = m_rowAt(index);
    if (!row)
        return false;
    const Geometry g = geometry(option.rect, *row);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Does not ask for row->enabled, so a preview opens even while the choice is locked.
        if (g.preview.contains(mouse->position())) {
            emit previewRequested(index);
            return true;
        }
        // Only `enabled` is asked, not `interactive`, so a row that cannot be chosen has to come
        // with enabled false.
        if (g.body.contains(mouse->position()) && row->enabled) {
            emit toggleRequested(index);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        // A second click is a second press of the checkbox, not an edit.
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Claims the event without a signal; the release that follows sends it, so two quick
        // clicks on the body toggle twice.
        return g.body.contains(mouse->position()) || g.preview.contains(mouse->position());
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Select) || key->modifiers() != Qt::NoModifier)
            return false;
        // On a disabled row the key is still taken, which keeps the view from using Space for
        // something of its own.
        if (row->enabled)
            emit toggleRequested(index);
        return true;
    }
    default:
        return false;
    }
}

// The tip belongs to the preview button alone. Over the rest of a row an open tip is hidden and
// the event counts as handled; headings and other kinds of help go to the base class.
bool GuidedImportReviewRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                              const QModelIndex &index)
{
    const std::optional<GuidedImportReviewRow> row = m_rowAt(index);
    if (!row || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (geometry(option.rect, *row).preview.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), row->previewHelp, view);
        return true;
    }
    QToolTip::hideText();
    return true;
}

} // namespace ostrel

#include "moc_GuidedImportReviewRowDelegate.cpp"
