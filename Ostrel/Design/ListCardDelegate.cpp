#include "Ostrel/Design/ListCardDelegate.h"

#include "Ostrel/Design/ColorTokens.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QDateTime>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractItemView>
#include <cmath>

namespace ostrel {

namespace {

RowPill::Spec cardSpec(const QStyleOptionViewItem &option, const Appearance &a)
{
    RowPill::Input in;
    in.selected = option.state.testFlag(QStyle::State_Selected);
    in.hovered = option.state.testFlag(QStyle::State_MouseOver);
    in.increasedContrast = a.increasedContrast;
    return RowPill::listRowCard(in);
}

// Wraps the text into at most `lines` lines of `width`, the last one cut with an ellipsis;
// returns the height used.
double drawWrapped(QPainter &p, const QString &text, const QFont &font, const QPointF &origin, double width, int lines)
{
    if (lines <= 0 || text.isEmpty() || width <= 1)
        return 0;
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QList<QTextLine> made;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, i * metrics.lineSpacing()));
        made.append(line);
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    p.setFont(font);
    for (qsizetype i = 0; i < made.size(); ++i) {
        const QTextLine &line = made[i];
        if (i == made.size() - 1 && more) {
            // The rest of the text goes on the last line, cut where it no longer fits.
            const QString rest = text.mid(line.textStart()).simplified();
            p.drawText(QPointF(origin.x(), origin.y() + line.y() + metrics.ascent()), metrics.elidedText(rest, Qt::ElideRight, width));
        } else {
            line.draw(&p, origin);
        }
    }
    return made.size() * metrics.lineSpacing();
}

// The width the marks at the title's trailing end take (as paint lays them out).
double marksWidth(const QModelIndex &index)
{
    double width = 0;
    if (const int backlinks = index.data(ListCardDelegate::backlinksRole).toInt(); backlinks > 0)
        width += QFontMetricsF(Typography::font(10, QFont::DemiBold)).horizontalAdvance(QString::number(backlinks)) + 2 + 17;
    if (index.data(ListCardDelegate::lockRole).isValid())
        width += 17;
    if (index.data(ListCardDelegate::attachmentRole).toBool())
        width += 17;
    if (index.data(ListCardDelegate::unreadRole).toBool())
        width += 13;
    if (index.data(ListCardDelegate::progressRole).toBool() || index.data(ListCardDelegate::warningRole).toBool())
        width += 19;
    return width;
}

} // namespace

int ListCardDelegate::cardRowHeight(bool dense)
{
    RowPill::Input in;
    const RowPill::Spec spec = RowPill::listRowCard(in);
    const double card = dense ? UniformListCard::denseHeight() : UniformListCard::standardHeight();
    return int(std::ceil(card + spec.contentPadding.top() + spec.contentPadding.bottom()));
}

int ListCardDelegate::compactRowHeight(const QString &title, double titleWidth)
{
    RowPill::Input in;
    const RowPill::Spec spec = RowPill::listRowCard(in);
    const int lines = UniformListCard::titleLineCount(title, titleWidth);
    const double secondLine = std::max(14.0, UniformListCard::metaLineHeight());
    const double content = lines * UniformListCard::titleLineHeight() + 3 + secondLine;
    return int(std::ceil(content + spec.contentPadding.top() + spec.contentPadding.bottom()));
}

int ListCardDelegate::headingRowHeight()
{
    return int(std::ceil(12 + QFontMetricsF(Typography::font(11, QFont::DemiBold)).lineSpacing() + 4));
}

QSize ListCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // As wide as the viewport (never wider): the list has no sideways scrolling.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    if (!index.data(headingRole).toString().isEmpty())
        return {std::max(0, width), headingRowHeight()};
    if (index.data(compactRole).toBool()) {
        RowPill::Input in;
        const RowPill::Spec spec = RowPill::listRowCard(in);
        const double content = width - spec.contentPadding.left() - spec.contentPadding.right();
        return {std::max(0, width), compactRowHeight(index.data(titleRole).toString(), content - marksWidth(index))};
    }
    return {std::max(0, width), cardRowHeight(index.data(denseRole).toBool())};
}

void ListCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Appearance a = Environment::appearance(option.widget);
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor label = SystemColors::color(SystemColor::label, a);
    const QColor background = SystemColors::color(SystemColor::textBackground, a);
    const QColor muted = compositeOver(SystemAppearance::secondaryLabel().resolve(a), background);
    const QRectF row(option.rect);

    if (const QString heading = index.data(headingRole).toString(); !heading.isEmpty()) {
        const QFont font = Typography::font(11, QFont::DemiBold);
        p.setFont(font);
        p.setPen(muted);
        const QRectF text = row.adjusted(18, 12, -18, -4);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(heading, Qt::ElideRight, text.width()));
        p.restore();
        return;
    }

    const RowPill::Spec spec = cardSpec(option, a);
    const QRectF pill = row.marginsRemoved(spec.pillPadding);
    RowPill::paint(p, pill, spec, a, background);
    const QRectF content = row.marginsRemoved(spec.contentPadding);
    const bool dense = index.data(denseRole).toBool();
    const QString title = index.data(titleRole).toString();

    // The marks at the title's trailing end, right to left: backlinks, lock, attachment.
    const QFont badgeFont = Typography::font(10, QFont::DemiBold);
    const QFontMetricsF badgeMetrics(badgeFont);
    const QFont footerFont = Typography::font(11);
    const QFontMetricsF footerMetrics(footerFont);
    const QFont titleFont = UniformListCard::titleFont();
    const QFontMetricsF titleMetrics(titleFont);
    const double markTop = content.top() + (titleMetrics.height() - 11) / 2;
    const double dpr = p.device()->devicePixelRatioF();
    double trailing = content.right();
    auto symbol = [&](const QString &name) {
        trailing -= 11;
        p.drawPixmap(QRectF(trailing, markTop, 11, 11), Icons::pixmap(name, 11, muted, false, dpr), QRectF());
        trailing -= 6;
    };
    const int backlinks = index.data(backlinksRole).toInt();
    if (backlinks > 0) {
        const QString count = QString::number(backlinks);
        const double w = badgeMetrics.horizontalAdvance(count);
        p.setFont(badgeFont);
        p.setPen(muted);
        p.drawText(QPointF(trailing - w, content.top() + titleMetrics.ascent()), count);
        trailing -= w + 2;
        symbol(QStringLiteral("arrow.turn.up.left"));
    }
    if (const QVariant lock = index.data(lockRole); lock.isValid())
        symbol(lock.toBool() ? QStringLiteral("lock.open.fill") : QStringLiteral("lock.fill"));
    if (index.data(attachmentRole).toBool())
        symbol(QStringLiteral("paperclip"));
    if (index.data(unreadRole).toBool()) {
        trailing -= 7;
        p.setPen(Qt::NoPen);
        p.setBrush(AppPrimaryColor::shared().pairColor().resolve(a));
        p.drawEllipse(QRectF(trailing, content.top() + (titleMetrics.height() - 7) / 2, 7, 7));
        p.setBrush(Qt::NoBrush);
        trailing -= 6;
    }
    if (index.data(progressRole).toBool()) {
        trailing -= 13;
        DelayedProgressView::paintSpinner(p, QRectF(trailing, content.top() + (titleMetrics.height() - 13) / 2, 13, 13), label,
                                          spinnerPhase());
        trailing -= 6;
    } else if (index.data(warningRole).toBool()) {
        trailing -= 13;
        const QColor red = SystemColors::color(SystemColor::red, a);
        p.drawPixmap(QRectF(trailing, content.top() + (titleMetrics.height() - 13) / 2, 13, 13),
                     Icons::pixmap(QStringLiteral("exclamationmark.triangle"), 13, red, false, dpr), QRectF());
        trailing -= 6;
    }

    const QString footer = index.data(footerRole).toString();
    // The pin mark leads the footer: 9 points in the notes' indicator colour, 6 before the text.
    const bool pin = index.data(pinRole).toBool();
    const double pinWidth = pin ? 9 + 6 : 0;
    const auto drawPin = [&](double left, double centreY) {
        if (!pin)
            return;
        p.drawPixmap(QRectF(left, centreY - 4.5, 9, 9), Icons::pixmap(QStringLiteral("pin"), 9, ColorTokens::noteIndicatorColor().resolve(a), false, dpr),
                     QRectF());
    };
    p.setPen(label);
    if (dense) {
        const double footerWidth = std::min(footerMetrics.horizontalAdvance(footer) + pinWidth, (trailing - content.left()) / 2);
        const double titleWidth = trailing - content.left() - footerWidth - 6;
        drawWrapped(p, title, titleFont, content.topLeft(), titleWidth, 1);
        p.setFont(footerFont);
        p.setPen(muted);
        const double textWidth = std::max(0.0, footerWidth - pinWidth);
        const QString shown = footerMetrics.elidedText(footer, Qt::ElideRight, textWidth);
        drawPin(trailing - footerMetrics.horizontalAdvance(shown) - pinWidth, content.top() + titleMetrics.height() / 2);
        p.drawText(QRectF(trailing - textWidth, content.top(), textWidth, titleMetrics.height()), Qt::AlignRight | Qt::AlignVCenter, shown);
        p.restore();
        return;
    }
    const double titleWidth = trailing - content.left();
    const int titleLines = UniformListCard::titleLineCount(title, titleWidth);
    const double titleHeight = drawWrapped(p, title, titleFont, content.topLeft(), titleWidth, titleLines);
    p.setPen(muted);
    if (index.data(compactRole).toBool()) {
        // Under a day heading: the details line follows the title, 3 points below it.
        const double secondLine = std::max(14.0, footerMetrics.lineSpacing());
        p.setFont(footerFont);
        p.drawText(QRectF(content.left(), content.top() + titleHeight + 3, content.width(), secondLine), Qt::AlignLeft | Qt::AlignVCenter,
                   footerMetrics.elidedText(footer, Qt::ElideRight, content.width()));
        p.restore();
        return;
    }
    const QFont previewFont = Typography::font(12.5);
    const int previewLines = std::max(0, 3 - titleLines);
    // A table's cells come separated by tabs, which would open wide gaps: they read as spaces.
    const QString preview = index.data(previewRole).toString().replace(QLatin1Char('\t'), QLatin1Char(' '));
    drawWrapped(p, preview, previewFont, QPointF(content.left(), content.top() + titleHeight + 3), content.width(), previewLines);
    p.setFont(footerFont);
    const double baseline = content.bottom() - footerMetrics.descent();
    drawPin(content.left(), baseline - footerMetrics.ascent() / 2 + footerMetrics.descent() / 2);
    p.drawText(QPointF(content.left() + pinWidth, baseline), footerMetrics.elidedText(footer, Qt::ElideRight, content.width() - pinWidth));
    p.restore();
}

int ListCardDelegate::spinnerPhase()
{
    return int((QDateTime::currentMSecsSinceEpoch() / 83) % 12);
}

} // namespace ostrel

#include "moc_ListCardDelegate.cpp"
