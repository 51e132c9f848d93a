/*
 * Measures and paints list rows from the model's roles: three kinds of heading, compact two-line
 * rows, dense one-line cards and full cards. sizeHint picks the height for a row's kind, and paint
 * draws within it using the same fonts, insets and wrapping, so a change to one side needs the
 * same change on the other. In paint the trailing marks come before the title, because they decide
 * how much width it has left. attachmentMarkRect repeats part of that walk to find the paperclip
 * for its tooltip. Spinners take their frame from the clock, and spinnerRegion tells which part of
 * a view shows them.
 */
#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/ContrastForeground.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QDateTime>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QListView>
#include <QtWidgets/QToolTip>
#include <cmath>

namespace ostrel {

namespace {

// Used by both paint and attachmentMarkRect, so the drawn marks and the tooltip's rectangle start
// from the same content padding.
RowPill::Spec cardSpec(const QStyleOptionViewItem &option, const Appearance &a)
{
    RowPill::Input in;
    in.selected = option.state.testFlag(QStyle::State_Selected);
    in.hovered = option.state.testFlag(QStyle::State_MouseOver);
    in.increasedContrast = a.increasedContrast;
    // A page with a colour identity (notes, meetings) selects in its accent.
    in.hasIdentity = Environment::colorIdentity(option.widget).has_value();
    return RowPill::listRowCard(in);
}

// Returns the height the lines took, 0 when none were drawn; the full card places its preview
// below the title by it.
double drawWrapped(QPainter &p, const QString &text, const QFont &font, const QPointF &origin, double width, int lines)
{
    return ListCardDelegate::paintLines(p, ListCardDelegate::fittedLines(text, font, width, lines), font, origin);
}

QFont compactTitleFont()
{
    return Typography::font(15.5, QFont::DemiBold);
}

QFont compactDetailFont()
{
    return Typography::font(11);
}

// Counts lines with the same wrap mode as fittedLines, so the room measured for a title matches
// the lines later drawn. The count stops at the limit: a title needing four lines under a limit of
// two gives 2.
int wrappedLineCount(const QString &text, const QFont &font, double width, int limit)
{
    // Empty text still counts as one line, so a row without a title keeps its height.
    if (text.isEmpty() || width <= 1)
        return 1;
    QTextLayout layout(text, font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    layout.beginLayout();
    int count = 0;
    while (count < limit) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the next createLine, which carries on from where this line
        // ended.
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    return std::max(1, count);
}

} // namespace

// Asks for the padding with a default Input, so the height does not change as a row is hovered or
// selected. Rounding up keeps the last fraction of a point: a card of 60.2 with 4 above and below
// gives 69.
int ListCardDelegate::cardRowHeight(bool dense)
{
    RowPill::Input in;
    const RowPill::Spec spec = RowPill::listRowCard(in);
    const double card = dense ? UniformListCard::denseHeight() : UniformListCard::standardHeight();
    return int(std::ceil(card + spec.contentPadding.top() + spec.contentPadding.bottom()));
}

// Places the parts of a compact row relative to the content's top left corner; callers add that
// origin themselves. sizeHint, paint and attachmentMarkRect all go through here, which keeps
// height, drawing and tooltip in agreement.
ListCardDelegate::CompactLayout ListCardDelegate::compactLayout(const QString &title, const QString &time, double contentWidth)
{
    const QFontMetricsF titleMetrics(compactTitleFont());
    const QFontMetricsF detailMetrics(compactDetailFont());
    // The time keeps its whole width; the title gives way.
    const double timeWidth = time.isEmpty() ? 0 : std::ceil(detailMetrics.horizontalAdvance(time));
    // With 300 of content and a time 40 wide, the title gets 300 - 40 - 12 = 248 and the time
    // starts at 260. Without a time no gap is taken, and the floor of 1 keeps the width positive
    // in a very narrow list.
    const double titleWidth = std::max(1.0, contentWidth - (timeWidth > 0 ? timeWidth + 12 : 0));
    CompactLayout out;
    out.titleLines = wrappedLineCount(title, compactTitleFont(), titleWidth, kCompactTitleLineLimit);
    out.title = QRectF(0, 0, titleWidth, out.titleLines * titleMetrics.lineSpacing());
    // On the title's first baseline.
    out.time = QRectF(contentWidth - timeWidth, titleMetrics.ascent() - detailMetrics.ascent(), timeWidth, detailMetrics.height());
    // Starts 3 below the last title line, so a title that wraps pushes the second line down and
    // makes the row taller.
    out.secondLine = QRectF(0, out.title.bottom() + 3, contentWidth, std::max(14.0, detailMetrics.lineSpacing()));
    out.height = out.secondLine.bottom();
    return out;
}

// contentWidth is the row's width less the card's side padding. The height depends on it, because
// a narrower title may wrap onto more lines.
int ListCardDelegate::compactRowHeight(const QString &title, const QString &time, double contentWidth)
{
    RowPill::Input in;
    const RowPill::Spec spec = RowPill::listRowCard(in);
    const double content = compactLayout(title, time, contentWidth).height;
    return int(std::ceil(content + spec.contentPadding.top() + spec.contentPadding.bottom()));
}

// The 12 above and 4 below are the insets paint hands to drawHeading for this font; they have to
// change together.
int ListCardDelegate::headingRowHeight()
{
    return int(std::ceil(12 + QFontMetricsF(Typography::font(11, QFont::DemiBold)).lineSpacing() + 4));
}

// The same pairing with paint, here with 10 above and 2 below.
int ListCardDelegate::listHeadingRowHeight()
{
    return int(std::ceil(10 + QFontMetricsF(Typography::font(11.5, QFont::Medium)).lineSpacing() + 2));
}

QSize ListCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // As wide as a row is drawn (never wider): the viewport less a list's spacing on both sides.
    // Measured wider, a title that wraps where it is drawn would not have room for its lines.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    int width = view ? view->viewport()->width() : option.rect.width();
    // QListView keeps its spacing around each item: a viewport of 320 with a spacing of 4 leaves
    // 312. The result can fall below zero in a tiny view, hence the clamps in the returns.
    if (const auto *list = qobject_cast<const QListView *>(view))
        width -= 2 * list->spacing();
    // A height given by the model wins over the row's kind, headings included.
    if (const QVariant height = index.data(rowHeightRole); height.isValid())
        return {std::max(0, width), height.toInt()};
    if (!index.data(dayHeadingRole).toString().isEmpty())
        return {std::max(0, width), kDayHeadingHeight};
    if (!index.data(headingRole).toString().isEmpty())
        return {std::max(0, width), headingRowHeight()};
    if (!index.data(listHeadingRole).toString().isEmpty())
        return {std::max(0, width), listHeadingRowHeight()};
    if (index.data(compactRole).toBool()) {
        RowPill::Input in;
        const RowPill::Spec spec = RowPill::listRowCard(in);
        // The same content width paint arrives at by removing the padding from the row; a
        // different one could wrap the title into another number of lines.
        const double content = width - spec.contentPadding.left() - spec.contentPadding.right();
        return {std::max(0, width), compactRowHeight(index.data(titleRole).toString(), index.data(timeRole).toString(), content)};
    }
    return {std::max(0, width), cardRowHeight(index.data(denseRole).toBool())};
}

// Gives the paperclip's rectangle in the coordinates of option.rect, or nothing when the row draws
// no paperclip.
std::optional<QRectF> ListCardDelegate::attachmentMarkRect(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // paint returns after drawing a heading, before it reaches the marks, so a heading has no
    // paperclip even with the role set.
    if (!index.data(attachmentRole).toBool() || !index.data(headingRole).toString().isEmpty() ||
        !index.data(dayHeadingRole).toString().isEmpty() || !index.data(listHeadingRole).toString().isEmpty())
        return std::nullopt;
    // The same walk from the trailing end as paint's: backlinks badge and symbol, lock, paperclip.
    const RowPill::Spec spec = cardSpec(option, Environment::appearance(option.widget));
    const QRectF content = QRectF(option.rect).marginsRemoved(spec.contentPadding);
    const bool compact = index.data(compactRole).toBool();
    const double markCentre = compact
        ? content.top() + compactLayout(index.data(titleRole).toString(), index.data(timeRole).toString(), content.width()).secondLine.center().y()
        : content.top() + QFontMetricsF(UniformListCard::titleFont()).height() / 2;
    // With content ending at 300 and neither backlinks nor lock, the paperclip spans 289 to 300. A
    // backlinks count takes its digits' width, 2, the symbol's side and a gap of 6 first. The
    // unread dot, spinner and warning are left out because paint draws them further left.
    double trailing = content.right();
    if (const int backlinks = index.data(backlinksRole).toInt(); backlinks > 0)
        trailing -= QFontMetricsF(Typography::font(10, QFont::DemiBold)).horizontalAdvance(QString::number(backlinks)) + 2 + kNoteMarkSide + 6;
    if (index.data(lockRole).isValid())
        trailing -= kNoteMarkSide + 6;
    trailing -= 11;
    // Rounded just as paint's symbol lambda rounds, so the rectangle covers the pixels drawn.
    return QRectF(std::round(trailing), std::round(markCentre - 11.0 / 2), 11, 11);
}

bool ListCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && view && event->type() == QEvent::ToolTip) {
        // The event's position and the row's rectangle are both in viewport coordinates. Passing
        // the clip to showText makes Qt hide the tooltip once the pointer leaves the mark;
        // elsewhere on the row the base class answers.
        if (const auto clip = attachmentMarkRect(option, index); clip && clip->contains(event->pos())) {
            QToolTip::showText(event->globalPos(), Strings::Common::hasAttachments(), view->viewport(), clip->toAlignedRect());
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Works in a fixed order: headings return early, then come the pill, the marks from the trailing
// end, and last the text in the width the marks have left.
void ListCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Appearance a = Environment::appearance(option.widget);
    QPainter &p = *painter;
    // Each way out below restores the painter once; the heading paths do so inside drawHeading. A
    // new early return needs its own restore, or its pen, font and brush would carry over into the
    // next row.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor label = SystemColors::color(SystemColor::label, a);
    const QColor background = SystemColors::color(SystemColor::textBackground, a);
    const QColor muted = compositeOver(SystemAppearance::secondaryLabel().resolve(a), background);
    const QRectF row(option.rect);

    // A section heading and a day heading: one line of muted text, apart in font and top inset.
    const auto drawHeading = [&](const QString &heading, const QFont &font, double top, double bottom = 4) {
        p.setFont(font);
        p.setPen(muted);
        // top and bottom are the insets counted in the heading's height, so the text is centred in
        // exactly its own line.
        QRectF text = row.adjusted(18, top, -18, -bottom);
        // The pinned group's heading leads with the pin mark of its cards, 6 before the title.
        if (index.data(pinRole).toBool()) {
            const double dpr = p.device()->devicePixelRatioF();
            p.drawPixmap(QRectF(text.left(), text.center().y() - 4.5, 9, 9),
                         Icons::pixmap(QStringLiteral("pin"), 9, ColorTokens::noteIndicatorColor().resolve(a), false, dpr), QRectF());
            text.setLeft(text.left() + 9 + 6);
        }
        // Elided to what is left after the pin, as a heading has a single line and does not wrap.
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(heading, Qt::ElideRight, text.width()));
        p.restore();
    };
    if (const QString heading = index.data(headingRole).toString(); !heading.isEmpty())
        return drawHeading(heading, Typography::font(11, QFont::DemiBold), 12);
    if (const QString heading = index.data(dayHeadingRole).toString(); !heading.isEmpty())
        return drawHeading(heading, Typography::font(11.5, QFont::Medium), 14);
    if (const QString heading = index.data(listHeadingRole).toString(); !heading.isEmpty())
        return drawHeading(heading, Typography::font(11.5, QFont::Medium), 10, 2);

    const RowPill::Spec spec = cardSpec(option, a);
    // The pill and the content are inset from the row by separate paddings of the same spec; the
    // pill goes down first because everything else lies on it.
    const QRectF pill = row.marginsRemoved(spec.pillPadding);
    RowPill::paint(p, pill, spec, a, background);
    if (index.data(dividerRole).toBool())
        p.fillRect(QRectF(row.left() + 18, row.bottom() + 1 - 1, std::max(0.0, row.width() - 36), 1),
                   SystemColors::color(SystemColor::separator, a));
    const QRectF content = row.marginsRemoved(spec.contentPadding);
    const bool dense = index.data(denseRole).toBool();

    // The marks at the title's trailing end, right to left: backlinks, lock, attachment.
    const QFont badgeFont = Typography::font(10, QFont::DemiBold);
    const QFontMetricsF badgeMetrics(badgeFont);
    const QFont footerFont = Typography::font(11);
    const QFontMetricsF footerMetrics(footerFont);
    const QFont titleFont = UniformListCard::titleFont();
    const QFontMetricsF titleMetrics(titleFont);
    // A compact row keeps its marks at the trailing end of its second line, a card beside its title.
    const bool compact = index.data(compactRole).toBool();
    const QString title = index.data(titleRole).toString();
    const QString time = index.data(timeRole).toString();
    const CompactLayout compactParts = compactLayout(title, time, content.width());
    const double markCentre = compact ? content.top() + compactParts.secondLine.center().y() : content.top() + titleMetrics.height() / 2;
    const double dpr = p.device()->devicePixelRatioF();
    // The edge still free for the next mark. Each mark subtracts its own width, draws there, then
    // leaves a gap of 6: from 300 a paperclip sits at 289 and leaves 283, and an unread dot after
    // it sits at 276 and leaves 270. Reordering the marks up to the paperclip, or resizing them,
    // also moves the rectangle attachmentMarkRect must return.
    double trailing = content.right();
    // A note's lock and backlinks marks are 9-point symbols.
    auto symbol = [&](const QString &name, double side = 11, const QColor &ink = QColor()) {
        trailing -= side;
        // On whole pixels: a symbol drawn between rows would blur into the next one.
        p.drawPixmap(QRectF(std::round(trailing), std::round(markCentre - side / 2), side, side),
                     Icons::pixmap(name, int(side), ink.isValid() ? ink : muted, false, dpr), QRectF());
        trailing -= 6;
    };
    // A note's lock and backlinks marks take the icons' contrast foreground, not the muted text.
    const QColor noteMarkInk = ContrastForeground::color(ContrastForeground::Input{true, std::nullopt, std::nullopt}, a,
                                                         ContrastForeground::effectiveAmount(option.widget));
    // A missing role reads as 0, so such a row shows no badge.
    const int backlinks = index.data(backlinksRole).toInt();
    if (backlinks > 0) {
        const QString count = QString::number(backlinks);
        const double w = badgeMetrics.horizontalAdvance(count);
        p.setFont(badgeFont);
        p.setPen(noteMarkInk);
        p.drawText(QPointF(trailing - w, content.top() + titleMetrics.ascent()), count);
        // The count is right of its arrow, so the digits are drawn first and the arrow follows 2
        // further left.
        trailing -= w + 2;
        symbol(QStringLiteral("arrow.turn.up.left"), kNoteMarkSide, noteMarkInk);
    }
    // Three cases: no value draws no lock, true draws the open lock and false the closed one.
    if (const QVariant lock = index.data(lockRole); lock.isValid())
        symbol(lock.toBool() ? QStringLiteral("lock.open.fill") : QStringLiteral("lock.fill"), kNoteMarkSide, noteMarkInk);
    if (index.data(attachmentRole).toBool())
        symbol(QStringLiteral("paperclip"));
    if (index.data(unreadRole).toBool()) {
        trailing -= 7;
        p.setPen(Qt::NoPen);
        p.setBrush(AppPrimaryColor::shared().pairColor().resolve(a));
        p.drawEllipse(QRectF(trailing, markCentre - 7.0 / 2, 7, 7));
        p.setBrush(Qt::NoBrush);
        trailing -= 6;
    }
    // Progress and warning share one 13-point place; while a row is in progress its warning is not
    // shown.
    if (index.data(progressRole).toBool()) {
        trailing -= 13;
        DelayedProgressView::paintSpinner(p, QRectF(trailing, markCentre - 13.0 / 2, 13, 13), label,
                                          spinnerPhase());
        trailing -= 6;
    } else if (index.data(warningRole).toBool()) {
        trailing -= 13;
        const QColor red = SystemColors::color(SystemColor::red, a);
        p.drawPixmap(QRectF(trailing, markCentre - 13.0 / 2, 13, 13),
                     Icons::pixmap(QStringLiteral("exclamationmark.triangle"), 13, red, false, dpr), QRectF());
        trailing -= 6;
    }

    // The marks sit on the second line here, so they narrow the duration and not the title, whose
    // width comes from compactLayout.
    if (compact) {
        const QPointF origin = content.topLeft();
        p.setPen(label);
        drawWrapped(p, title, compactTitleFont(), origin + compactParts.title.topLeft(), compactParts.title.width(), compactParts.titleLines);
        const QFont detail = compactDetailFont();
        const QFontMetricsF detailMetrics(detail);
        p.setFont(detail);
        p.setPen(SystemAppearance::metadataLabel(a));
        if (!time.isEmpty())
            p.drawText(QPointF(origin.x() + compactParts.time.left(), origin.y() + compactParts.time.top() + detailMetrics.ascent()), time);
        if (const QString duration = index.data(durationRole).toString(); !duration.isEmpty()) {
            const QRectF second = compactParts.secondLine.translated(origin);
            // The duration ends 6 before the free edge, on top of the gap the last mark already
            // left, and is elided to that. The floor of 0 covers a row whose marks leave no room.
            const double width = std::max(0.0, trailing - second.left() - 6);
            p.drawText(QRectF(second.left(), second.top(), width, second.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       detailMetrics.elidedText(duration, Qt::ElideRight, width));
        }
        p.restore();
        return;
    }

    const QString footer = index.data(footerRole).toString();
    // The pin mark leads the footer: 9 points in the notes' indicator colour, 6 before the text.
    const bool pin = index.data(pinRole).toBool();
    // 15 with a pin and 0 without, so the footer's position and width need no separate case.
    const double pinWidth = pin ? 9 + 6 : 0;
    const auto drawPin = [&](double left, double centreY) {
        if (!pin)
            return;
        p.drawPixmap(QRectF(left, centreY - 4.5, 9, 9), Icons::pixmap(QStringLiteral("pin"), 9, ColorTokens::noteIndicatorColor().resolve(a), false, dpr),
                     QRectF());
    };
    p.setPen(label);
    if (dense) {
        // The footer may take at most half of the free width. With 280 free, a footer wanting 200
        // is cut to 140 and the title gets 280 - 140 - 6 = 134; a footer of 60 leaves the title
        // 214.
        const double footerWidth = std::min(footerMetrics.horizontalAdvance(footer) + pinWidth, (trailing - content.left()) / 2);
        const double titleWidth = trailing - content.left() - footerWidth - 6;
        drawWrapped(p, title, titleFont, content.topLeft(), titleWidth, 1);
        p.setFont(footerFont);
        p.setPen(muted);
        const double textWidth = std::max(0.0, footerWidth - pinWidth);
        const QString shown = footerMetrics.elidedText(footer, Qt::ElideRight, textWidth);
        // The elided text can be narrower than textWidth and is right-aligned, so the pin is
        // placed from the width really shown and stays next to the words.
        drawPin(trailing - footerMetrics.horizontalAdvance(shown) - pinWidth, content.top() + titleMetrics.height() / 2);
        p.drawText(QRectF(trailing - textWidth, content.top(), textWidth, titleMetrics.height()), Qt::AlignRight | Qt::AlignVCenter, shown);
        p.restore();
        return;
    }
    // A leading symbol takes the title's first place; the title keeps to the room after it.
    const QString titleSymbol = index.data(titleSymbolRole).toString();
    const double symbolWidth = titleSymbol.isEmpty() ? 0 : kTitleSymbolSize + 6;
    if (!titleSymbol.isEmpty())
        p.drawPixmap(QRectF(content.left(), content.top() + (titleMetrics.height() - kTitleSymbolSize) / 2, kTitleSymbolSize, kTitleSymbolSize),
                     Icons::pixmap(titleSymbol, kTitleSymbolSize, label, false, dpr), QRectF());
    const double titleWidth = trailing - content.left() - symbolWidth;
    // The count uses the width left by marks and symbol, so a row with more marks may wrap its
    // title sooner.
    const int titleLines = UniformListCard::titleLineCount(title, titleWidth);
    const double titleHeight =
        drawWrapped(p, title, titleFont, content.topLeft() + QPointF(symbolWidth, 0), titleWidth, titleLines);
    p.setPen(muted);
    const QFont previewFont = Typography::font(12.5);
    // Title and preview share three lines: a one-line title leaves two for the preview, a two-line
    // title one. At 0 fittedLines returns nothing and no preview is drawn.
    const int previewLines = std::max(0, 3 - titleLines);
    // A table's cells come separated by tabs, which would open wide gaps: they read as spaces.
    const QString preview = index.data(previewRole).toString().replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Below the title the marks no longer matter, so the preview runs over the whole content
    // width.
    drawWrapped(p, preview, previewFont, QPointF(content.left(), content.top() + titleHeight + 3), content.width(), previewLines);
    p.setFont(footerFont);
    // Measured up from the content's bottom edge, so the footer stays in place however many lines
    // the title and preview fill.
    const double baseline = content.bottom() - footerMetrics.descent();
    // A details line takes the place of the whole footer, its pin included.
    if (const std::vector<DetailsItem> details = detailsItems(index); !details.empty()) {
        paintDetails(p, details, content.left(), content.right(), baseline, footerMetrics, muted, a);
        p.restore();
        return;
    }
    // The middle of the text's height, not the baseline: with an ascent of 10 and a descent of 3
    // the pin is centred 3.5 above the baseline.
    drawPin(content.left(), baseline - footerMetrics.ascent() / 2 + footerMetrics.descent() / 2);
    p.drawText(QPointF(content.left() + pinWidth, baseline), footerMetrics.elidedText(footer, Qt::ElideRight, content.width() - pinWidth));
    p.restore();
}

// Lists the parts of the details line in reading order, the spacer parting the leading date from
// the trailing items. The date decides: without one the list is empty and paint falls back to the
// footer.
std::vector<ListCardDelegate::DetailsItem> ListCardDelegate::detailsItems(const QModelIndex &index)
{
    using K = DetailsItem::Kind;
    std::vector<DetailsItem> out;
    const QString date = index.data(detailsDateRole).toString();
    if (date.isEmpty())
        return out;
    out.push_back({K::symbol, QStringLiteral("calendar"), 11, false});
    out.push_back({K::text, date, 11, false});
    out.push_back({K::spacer, QString(), 4, false});
    if (index.data(detailsNotesRole).toBool())
        out.push_back({K::symbol, QStringLiteral("note.text"), 10, false});
    if (index.data(detailsTranscriptRole).toBool())
        out.push_back({K::symbol, QStringLiteral("text.quote"), 10, false});
    if (const QString match = index.data(detailsMatchRole).toString(); !match.isEmpty())
        out.push_back({K::text, match, 11, true, true});
    if (const QString duration = index.data(detailsDurationRole).toString(); !duration.isEmpty())
        out.push_back({K::text, duration, 11, false});
    return out;
}

// Lays out in two passes: the items after the spacer from the right edge inwards, then those
// before it from the left in the room that remains.
void ListCardDelegate::paintDetails(QPainter &p, const std::vector<DetailsItem> &items, double left, double right, double baseline,
                                    const QFontMetricsF &metrics, const QColor &muted, const Appearance &a)
{
    using K = DetailsItem::Kind;
    constexpr double kSpacing = 6;
    constexpr double kLabelGap = 4;
    const double dpr = p.device()->devicePixelRatioF();
    const double middle = baseline - metrics.ascent() / 2 + metrics.descent() / 2;
    const QColor accent = AppPrimaryColor::shared().pairColor().resolve(a);
    const auto width = [&](const DetailsItem &item) {
        if (item.kind == K::symbol)
            return item.size;
        // Tabular digits advance differently from the font's normal ones, so measuring must follow
        // the way draw will paint the item.
        return item.tabularDigits ? Typography::tabularAdvance(item.content, metrics) : metrics.horizontalAdvance(item.content);
    };
    const auto draw = [&](const DetailsItem &item, double x, double room) {
        if (item.kind == K::symbol) {
            p.drawPixmap(QRectF(x, middle - item.size / 2, item.size, item.size), Icons::pixmap(item.content, int(item.size), muted, false, dpr),
                         QRectF());
            return;
        }
        p.setPen(item.accent ? accent : muted);
        // Tabular drawing has no eliding, so text that does not fit falls back to the ordinary,
        // elided drawing.
        if (item.tabularDigits && room >= width(item))
            Typography::drawTabular(p, QPointF(x, baseline), item.content, metrics);
        else
            p.drawText(QPointF(x, baseline), metrics.elidedText(item.content, Qt::ElideRight, room));
    };
    // The trailing items keep their size; the date gives way.
    const auto spacer = std::find_if(items.begin(), items.end(), [](const DetailsItem &i) { return i.kind == K::spacer; });
    double x = right;
    for (auto it = items.end(); it != spacer && it != items.begin();) {
        --it;
        if (it->kind == K::spacer)
            break;
        // With the right edge at 300, a duration 40 wide is drawn at 260 and x moves on to 254.
        x -= width(*it);
        draw(*it, x, width(*it));
        x -= kSpacing;
    }
    // Undoes the gap after the last trailing item: 254 + 6 = 260, where that item begins.
    const double trailingStart = spacer == items.end() ? right : x + kSpacing;
    double at = left;
    for (auto it = items.begin(); it != spacer; ++it) {
        // Continuing with 260, the spacer of 4 and its gap of 6 leave 250. From a left edge of 0
        // the calendar takes 11 and a gap of 4, so the date starts at 15 and is elided to 235.
        const double room = std::max(0.0, trailingStart - (spacer == items.end() ? 0 : spacer->size + kSpacing) - at);
        draw(*it, at, room);
        // Moves on by the room used, not the room wanted, since an elided text ends at its limit;
        // a symbol stands closer to what follows than a text does.
        at += std::min(width(*it), room) + (it->kind == K::symbol ? kLabelGap : kSpacing);
    }
}

// Breaks text into at most limit lines and elides the last one if more would follow. Returns an
// empty list for a limit of 0, for empty text and for a width of 1 or less.
QStringList ListCardDelegate::fittedLines(const QString &text, const QFont &font, double width, int limit)
{
    QStringList out;
    if (limit <= 0 || text.isEmpty() || width <= 1)
        return out;
    QTextLayout layout(text, font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    layout.beginLayout();
    int lastStart = 0;
    for (int i = 0; i < limit; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        out << text.mid(line.textStart(), line.textLength());
        // Kept because an overfull last line is built again from its start.
        lastStart = line.textStart();
    }
    // Asks for one line beyond the limit just to learn whether text is left over.
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (more && !out.isEmpty())
        out.back() = QFontMetricsF(font).elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, width);
    return out;
}

// origin is the top left corner of the first line. drawText takes a baseline, hence the added
// ascent. The height returned counts full line spacing: two lines spaced at 18 give 36.
double ListCardDelegate::paintLines(QPainter &painter, const QStringList &lines, const QFont &font, const QPointF &origin)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(origin.x(), origin.y() + i * metrics.lineSpacing() + metrics.ascent()), lines[i]);
    return lines.size() * metrics.lineSpacing();
}

// A step lasts 83 ms and twelve make a turn of 996 ms: at 500 ms the phase is 6, at 1000 ms it is
// 0 again. Taken from the clock, it keeps all spinners in step and needs no state per row, but a
// spinner moves on only when its row is repainted.
int ListCardDelegate::spinnerPhase()
{
    return int((QDateTime::currentMSecsSinceEpoch() / 83) % 12);
}

// Joins the visible parts of the rows in progress, in viewport coordinates. The result is empty
// when there is no model, the view is hidden or no such row is in sight.
QRegion ListCardDelegate::spinnerRegion(const QAbstractItemView &view)
{
    QRegion region;
    const QAbstractItemModel *model = view.model();
    if (!model || !view.isVisible())
        return region;
    const QRect sight = view.viewport()->rect();
    // Looks one pixel inside the corner for the first row in sight; if no item lies there, the
    // walk starts at row 0 and passes over the rows above.
    const QModelIndex top = view.indexAt(sight.topLeft() + QPoint(1, 1));
    // Only the rows in sight are asked: a long list costs nothing for the rows scrolled away.
    for (int row = top.isValid() ? top.row() : 0; row < model->rowCount(view.rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view.rootIndex());
        const QRect rect = view.visualRect(index);
        if (rect.isEmpty())
            continue; // hidden row
        // Rows are taken to run downwards, so the first one starting below the viewport ends the
        // walk.
        if (rect.top() > sight.bottom())
            break;
        if (rect.intersects(sight) && index.data(progressRole).toBool())
            region += rect & sight;
    }
    return region;
}

} // namespace ostrel

#include "moc_ListCardDelegate.cpp"
