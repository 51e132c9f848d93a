/*
 * Draws a help search result as a rounded card with a title of up to four lines and, when there is
 * one, a snippet below it. Both sizeHint() and paint() get their geometry from layout(), which
 * wraps the two texts to the width inside the card's padding, so the height reserved for a row
 * matches what is drawn in it.
 */
#include "Ostrel/Help/HelpResultRowDelegate.h"

#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractItemView>

#include <cmath>

namespace ostrel {

namespace {

constexpr int kTitleLineLimit = 4;

RowPill::Spec cardSpec(bool selected, bool hovered, bool increasedContrast)
{
    RowPill::Input in;
    in.selected = selected;
    in.hovered = hovered;
    in.increasedContrast = increasedContrast;
    return RowPill::listRowCard(in);
}

} // namespace

QFont HelpResultRowDelegate::titleFont()
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
}

QFont HelpResultRowDelegate::snippetFont()
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
}

// The rectangles are relative to the row's own top left corner, and paint() adds the row's
// position. With 12 of padding on either side, a width of 300 leaves 276 for the text, and two
// title lines of 18 take 36.
HelpResultRowDelegate::Layout HelpResultRowDelegate::layout(const QString &title, const QString &snippet, double width)
{
    // Measured with the plain card, so a row keeps its size when it is hovered or selected.
    const RowPill::Spec spec = cardSpec(false, false, false);
    // At least 1, so a view not yet given a width still wraps to a positive one.
    const double content = std::max(1.0, width - spec.contentPadding.left() - spec.contentPadding.right());
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF snippetMetrics(snippetFont());
    Layout out;
    // An empty title still takes one line.
    out.titleLines = int(std::max<qsizetype>(1, ListCardDelegate::fittedLines(title, titleFont(), content, kTitleLineLimit).size()));
    out.title = QRectF(spec.contentPadding.left(), spec.contentPadding.top(), content, out.titleLines * titleMetrics.lineSpacing());
    double bottom = out.title.bottom();
    // Without a snippet neither its lines nor the spacing above it add to the height.
    if (!snippet.isEmpty()) {
        out.snippetLines = int(ListCardDelegate::fittedLines(snippet, snippetFont(), content, kSnippetLineLimit).size());
        out.snippet = QRectF(out.title.left(), out.title.bottom() + kSpacing, content, out.snippetLines * snippetMetrics.lineSpacing());
        bottom = out.snippet.bottom();
    }
    // Rounded up because sizeHint() cuts the height to an integer: 61.2 becomes 62 instead of
    // losing part of the bottom padding.
    out.height = std::ceil(bottom + spec.contentPadding.bottom());
    return out;
}

QSize HelpResultRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // As wide as the row is drawn, so the lines measured are the lines painted.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    const Layout l = layout(index.data(Qt::DisplayRole).toString(), index.data(snippetRole).toString(), width);
    return {std::max(0, width), int(l.height)};
}

void HelpResultRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Appearance a = Environment::appearance(option.widget);
    QPainter &p = *painter;
    // The view uses one painter for its rows, so pen and render hints must not carry over to the
    // next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row(option.rect);
    const RowPill::Spec spec = cardSpec(option.state.testFlag(QStyle::State_Selected), option.state.testFlag(QStyle::State_MouseOver),
                                        a.increasedContrast);
    const QRectF pill = row.marginsRemoved(spec.pillPadding);
    QPainterPath shape;
    shape.addRoundedRect(pill, spec.cornerRadius, spec.cornerRadius);
    if (!spec.clearFill)
        p.fillPath(shape, spec.fill.resolve(a));
    if (spec.outline) {
        QColor c = spec.outline->resolve(a);
        // The outline's opacity scales the alpha the colour already has: 0.5 at an opacity of 0.4
        // gives 0.2.
        c.setAlphaF(c.alphaF() * float(spec.outlineOpacity));
        QPainterPath inner;
        // A stroke is centred on its path, so half a point of inset keeps the 1 point line inside
        // the card, and the radius shrinks by the same half to stay parallel with the edge.
        inner.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), spec.cornerRadius - 0.5, spec.cornerRadius - 0.5);
        p.strokePath(inner, QPen(c, 1));
    }
    // The keyboard's row, while the list has the keyboard.
    if (option.state.testFlag(QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
        QPainterPath ring;
        // An inset of 1 puts the outer edge of the 2 point ring on the card's edge.
        ring.addRoundedRect(pill.adjusted(1, 1, -1, -1), spec.cornerRadius, spec.cornerRadius);
        p.strokePath(ring, QPen(SystemAppearance::secondaryLabel().resolve(a), 2));
    }
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString snippet = index.data(snippetRole).toString();
    const Layout l = layout(title, snippet, row.width());
    p.setPen(SystemColors::color(SystemColor::label, a));
    // Wrapped again at the width layout() used, so the line breaks are the ones that were counted.
    ListCardDelegate::paintLines(p, ListCardDelegate::fittedLines(title, titleFont(), l.title.width(), kTitleLineLimit), titleFont(),
                                 row.topLeft() + l.title.topLeft());
    if (l.snippetLines > 0) {
        p.setPen(ContrastForeground::color(option.widget, false));
        ListCardDelegate::paintLines(p, ListCardDelegate::fittedLines(snippet, snippetFont(), l.snippet.width(), kSnippetLineLimit),
                                     snippetFont(), row.topLeft() + l.snippet.topLeft());
    }
    p.restore();
}

} // namespace ostrel

#include "moc_HelpResultRowDelegate.cpp"
