/*
 * Lays out, paints and toggles the rows of a list of import choices. The item's roles are gathered
 * into a Content, lines turns that and a width into wrapped text with a height, and both sizeHint
 * and paint go through lines so that the reserved and the drawn height agree. The choice itself
 * lives in the model's check state: paint reads it, and editorEvent flips it through setData.
 */
#include "Ostrel/Import/GuidedImportChoiceRowDelegate.h"

#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractItemView>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {
constexpr int kChoiceMinimumHeight = 40;
constexpr double kChoiceGap = 12, kChoiceTextGap = 4, kChoiceIconSide = 13;

// The row's pill: the standard, not compact one, without a gutter; its padding places the content.
RowPill::Spec choicePill(bool hovered, bool selected, bool increasedContrast)
{
    // The pill's selected look stands for a checked row here, not for the view's own selection.
    RowPill::Input input;
    input.hovered = hovered;
    input.selected = selected;
    input.increasedContrast = increasedContrast;
    return RowPill::rowPill(input);
}
// The check before the imported label and its gap.
constexpr double kChoiceImportedIcon = 11, kChoiceImportedIconGap = 4;
// Wrapping, not cut: more lines than a label ever needs at the list's width.
constexpr int kChoiceWrapLimit = 6;
} // namespace

QFont GuidedImportChoiceRowDelegate::titleFont()
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium));
}

QFont GuidedImportChoiceRowDelegate::captionFont()
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
}

// Every measure that affects the height belongs here; one added in paint alone would draw past the
// space sizeHint reserved.
GuidedImportChoiceRowDelegate::Lines GuidedImportChoiceRowDelegate::lines(const Content &content, int width)
{
    Lines out;
    // Taken from the idle pill, since the layout knows nothing of hover or choice. The padding has
    // to be the same in each state, or paint, which uses the current pill's padding, would no
    // longer match this height.
    const QMarginsF pad = choicePill(false, false, false).contentPadding;
    // The box and its gap take 13 + 12 = 25; a task's list symbol takes another 25, so its text
    // starts 50 past the padding.
    out.textLeft = pad.left() + kChoiceIconSide + kChoiceGap + (content.task ? kChoiceIconSide + kChoiceGap : 0);
    // The count is kept clear for the whole height of the row, not just the first line, so wrapped
    // lines never run under it.
    double right = width - pad.right();
    if (!content.count.isEmpty())
        right -= QFontMetricsF(captionFont()).horizontalAdvance(content.count) + kChoiceGap;
    // At least 1, so a list squeezed narrower than its fixed parts does not hand a zero or
    // negative width to the text fitting.
    out.textWidth = std::max(1.0, right - out.textLeft);
    // An empty title still gets one blank line, which keeps the context below it in its usual
    // place.
    out.title = ListCardDelegate::fittedLines(content.title, titleFont(), out.textWidth, 2);
    if (out.title.isEmpty())
        out.title << QString();
    // The context is cut with an ellipsis to a single line, while the imported label wraps within
    // a width that is 15 smaller, for its check symbol and gap.
    const QFontMetricsF caption(captionFont());
    if (!content.context.isEmpty())
        out.context = caption.elidedText(content.context, Qt::ElideRight, out.textWidth);
    if (!content.imported.isEmpty())
        out.imported = ListCardDelegate::fittedLines(content.imported, captionFont(),
                                                     std::max(1.0, out.textWidth - kChoiceImportedIcon - kChoiceImportedIconGap), kChoiceWrapLimit);
    // With a title line spacing of 17 and a caption spacing of 14, a one-line title with a context
    // needs the vertical padding plus 17 + 4 + 14 = 35.
    double height = pad.top() + pad.bottom() + out.title.size() * QFontMetricsF(titleFont()).lineSpacing();
    if (!out.context.isEmpty())
        height += kChoiceTextGap + caption.lineSpacing();
    if (!out.imported.isEmpty())
        height += kChoiceTextGap + out.imported.size() * caption.lineSpacing();
    // Rounded up, so a fractional line spacing cannot cut off the last line; short rows still get
    // 40.
    out.height = std::max(kChoiceMinimumHeight, int(std::ceil(height)));
    return out;
}

// A role the item does not set reads as an empty string or false, so a row with a title alone
// needs nothing more.
GuidedImportChoiceRowDelegate::Content GuidedImportChoiceRowDelegate::content(const QModelIndex &index)
{
    Content c;
    c.title = index.data(Qt::DisplayRole).toString();
    c.context = index.data(kContextRole).toString();
    c.imported = index.data(kImportedRole).toString();
    c.count = index.data(kCountRole).toString();
    c.task = index.data(kTaskRole).toBool();
    return c;
}

int GuidedImportChoiceRowDelegate::rowWidth(const QStyleOptionViewItem &option) const
{
    // The list's width, not the option's: a row wraps to what the list gives it.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return std::max(1, view->viewport()->width());
    return std::max(1, option.rect.width());
}

QSize GuidedImportChoiceRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The same width must reach lines here and in paint, where it comes from the row's rectangle;
    // different widths could wrap to different line counts.
    const int width = rowWidth(option);
    return {width, lines(content(index), width).height};
}

void GuidedImportChoiceRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const Appearance a = view ? Environment::appearance(view) : AppearanceMonitor::shared().current();
    // An item that cannot be checked is drawn as disabled even in an enabled list, and then shows
    // no hover either.
    const bool enabled = index.flags().testFlag(Qt::ItemIsUserCheckable) && option.state.testFlag(QStyle::State_Enabled);
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const Content c = content(index);
    // Opacity, pen, font and render hint all change below; the restore at the end keeps them from
    // leaking into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF body(option.rect);
    // Hover and selection draw the rows' shared pill (with its outline in increased contrast).
    const RowPill::Spec pill = choicePill(option.state.testFlag(QStyle::State_MouseOver) && enabled, on, a.increasedContrast || a.highContrast);
    const QRectF pillRect = body.marginsRemoved(pill.pillPadding);
    RowPill::paint(*painter, pillRect, pill, a, AppSurfaces::neutralColor(AppSurfaceRole::settingsGroup).resolve(a));
    // The keyboard focus outline, shown on the current row only while the list has focus. It is
    // stroked before the opacity drops, so it stays at full strength on a disabled row.
    if (view && view->hasFocus() && view->currentIndex() == index) {
        QPainterPath shape;
        shape.addRoundedRect(pillRect, pill.cornerRadius, pill.cornerRadius);
        painter->strokePath(shape, QPen(SystemAppearance::secondaryLabel().resolve(a), 2));
    }
    // Set after the pill and the outline, so only the icons and text fade.
    if (!enabled)
        painter->setOpacity(0.5);
    const QColor label = SystemColors::color(SystemColor::label, a);
    // Icons and captions in the contrast foreground of the list's appearance.
    const QColor iconInk = view ? ContrastForeground::color(view, true) : SystemAppearance::secondaryLabel().resolve(a);
    const QColor muted = view ? ContrastForeground::color(view, false) : SystemAppearance::secondaryLabel().resolve(a);
    // Icons are rendered for the device's pixel ratio, then drawn into a rectangle in logical
    // units, so they stay sharp on scaled screens.
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    const Lines laid = lines(c, int(body.width()));
    const QMarginsF pad = pill.contentPadding;
    const double top = body.top() + pad.top();
    double x = body.left() + pad.left();
    const auto icon = [&](const QString &symbol, const QColor &color, double side, double left, double y) {
        const QPixmap pixmap = Icons::pixmap(symbol, int(side), color, false, dpr);
        painter->drawPixmap(QRectF(left, y, side, side), pixmap, QRectF(pixmap.rect()));
    };
    icon(on ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"), iconInk, kChoiceIconSide, x, top + 2);
    x += kChoiceIconSide + kChoiceGap;
    if (c.task)
        icon(QStringLiteral("checklist"), iconInk, kChoiceIconSide, x, top);
    // Comes from the layout rather than from x, so the text starts where its wrapping width was
    // measured from.
    const double left = body.left() + laid.textLeft;
    // How many items a group holds, at the trailing edge.
    if (!c.count.isEmpty()) {
        const QFontMetricsF metrics(captionFont());
        const double countWidth = metrics.horizontalAdvance(c.count);
        painter->setFont(captionFont());
        painter->setPen(muted);
        painter->drawText(QRectF(body.right() - pad.right() - countWidth, top + 2, countWidth, metrics.lineSpacing()), Qt::AlignRight | Qt::AlignVCenter,
                          c.count);
    }
    painter->setPen(label);
    // paintLines returns the height it used, so y moves to the bottom of the title, however many
    // lines that took.
    double y = top + ListCardDelegate::paintLines(*painter, laid.title, titleFont(), QPointF(left, top));
    const QFontMetricsF caption(captionFont());
    painter->setPen(muted);
    if (!laid.context.isEmpty()) {
        y += kChoiceTextGap;
        y += ListCardDelegate::paintLines(*painter, {laid.context}, captionFont(), QPointF(left, y));
    }
    if (!laid.imported.isEmpty()) {
        y += kChoiceTextGap;
        // Centred on the first line of the label, not on the whole block: with a line spacing of
        // 15 the symbol sits (15 - 11) / 2 = 2 below the line's top.
        icon(QStringLiteral("checkmark.circle"), muted, kChoiceImportedIcon, left, y + (caption.lineSpacing() - kChoiceImportedIcon) / 2);
        ListCardDelegate::paintLines(*painter, laid.imported, captionFont(), QPointF(left + kChoiceImportedIcon + kChoiceImportedIconGap, y));
    }
    painter->restore();
}

bool GuidedImportChoiceRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                                const QModelIndex &index)
{
    // The same two flags decide for mouse and keyboard, so a row that cannot be imported ignores
    // both.
    if (!index.flags().testFlag(Qt::ItemIsUserCheckable) || !index.flags().testFlag(Qt::ItemIsEnabled))
        return false;
    bool flip = false;
    // The flip waits for the release, and only a left button let go inside the row counts;
    // dragging off the row first leaves the choice alone.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        flip = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true;   // a second press, not an edit
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        flip = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!flip)
        return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The result is the model's own answer, so a change it refuses is not reported as handled.
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace ostrel
