/*
 * Measures, paints and edits sidebar rows from the roles of their index. sizeHint, paint and
 * updateEditorGeometry share the static helpers for the title's place, so a change to titleRect
 * moves the text, the wrapping and the title field together. paint leaves early for rows that hold
 * a widget, for headings and for editor rows, and sizeHint tests the first two in the same order.
 * Two watchers are attached to the view on first need, from paint and from updateEditorGeometry,
 * and a property on the view keeps each from being attached twice.
 */
#include "Ostrel/Design/SidebarRowDelegate.h"

#include <algorithm>

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/RowPointerTrackingView.h"
#include "Ostrel/Design/SidebarColors.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractItemView>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QHoverEvent>
#include <QtWidgets/QAbstractItemView>
#include <cmath>

namespace ostrel {

namespace {

// Set on the title editors this delegate makes, to tell them from the widgets a list sets on rows.
constexpr const char *kTitleEditorProperty = "ostrelSidebarTitleEditor";
constexpr const char *kRefitProperty = "ostrelSidebarRowWidgetsRefit";

// A list places its row widgets before it lays its rows out again after a resize, and not after:
// a narrowed list kept a header as wide as before, its last button cut off. They are placed again
// once the rows are.
class RowWidgetRefit : public QObject {
public:
    // The view is both parent and target, so the filter is deleted with the view it points to.
    explicit RowWidgetRefit(QAbstractItemView *view) : QObject(view), m_view(view) { view->installEventFilter(this); }

    // Called on each layout of a row widget: anything but an item view, and a view already marked,
    // is passed over. The cast is needed because a style option hands out its widget as const.
    static void watch(const QWidget *widget)
    {
        auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(widget));
        if (view && !view->property(kRefitProperty).toBool()) {
            view->setProperty(kRefitProperty, true);
            new RowWidgetRefit(view);
        }
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // However many resizes arrive in one turn of the event loop, one layout follows. The zero
        // timer lets the view finish its own handling of the resize first.
        if (event->type() == QEvent::Resize && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared before the layout, so a resize that the layout itself causes can queue
                // another one.
                m_pending = false;
                m_view->doItemsLayout();
            });
        }
        // The filter just observes; returning true would keep the resize from the view.
        return false;
    }

private:
    QAbstractItemView *m_view;
    bool m_pending = false;
};

constexpr const char *kActivationWatchProperty = "ostrelSidebarRowsActivationWatched";

// The item view keeps its hovered row while its window is not the active one: its rows are drawn
// again when the active window changes, so the hover goes and comes back with the activation.
void repaintOnActivation(const QWidget *widget)
{
    auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(widget));
    if (!view || view->property(kActivationWatchProperty).toBool())
        return;
    view->setProperty(kActivationWatchProperty, true);
    // With the view as context object the connection ends when the view is destroyed, so the
    // lambda cannot run on a dangling pointer.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, view, [view] {
        QWidget *viewport = view->viewport();
        // Back in the active window under a still pointer: the view takes the row there as hovered
        // again (a dialog's modality had sent it a leave).
        const QPoint at = viewport->mapFromGlobal(QCursor::pos());
        if (viewport->isVisible() && viewport->rect().contains(at) && RowHoverCoordinator::showsHoverIn(view->window())) {
            QHoverEvent move(QEvent::HoverMove, QPointF(at), QPointF(QCursor::pos()), QPointF(at));
            QCoreApplication::sendEvent(viewport, &move);
        }
        // Runs wherever the pointer is, because a row that was hovered has to lose that look as
        // well.
        viewport->update();
    });
}

constexpr double kSymbolSide = 15;
constexpr double kSpacing = 8;

// Null arguments describe a resting row. The geometry helpers pass none, as they want just the
// paddings of the card and have no option at hand; paint passes both to get the row's real state.
RowPill::Input pillInput(const QStyleOptionViewItem *option, const Appearance *a)
{
    RowPill::Input in;
    in.compact = true;
    in.organizer = true;
    if (option) {
        in.selected = option->state.testFlag(QStyle::State_Selected);
        in.hovered = option->state.testFlag(QStyle::State_MouseOver)
            && (!option->widget || RowHoverCoordinator::showsHoverIn(option->widget->window()));
        // A page with a colour identity selects in its accent.
        in.hasIdentity = Environment::colorIdentity(option->widget).has_value();
    }
    if (a)
        in.increasedContrast = a->increasedContrast;
    return in;
}

// A navigation text: the interface contrast makes it heavier.
QFont titleFont(bool selected, const QWidget *view = nullptr)
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::body, selected ? QFont::DemiBold : QFont::Medium,
                                                     ContrastRole::navigation, std::nullopt,
                                                     view ? ContrastForeground::effectiveAmount(view) : 0));
}
QFont countFont(const QModelIndex &index)
{
    return index.data(SidebarRowDelegate::countBadgeRole).toBool()
        ? Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal))
        : Typography::font(12);
}

// Digits of one width: Qt here sets no font features, so each character of a badge takes the
// widest digit's cell and a changing count does not move.
double digitCell(const QFont &font)
{
    // Gives the widest advance among 0 to 9. countWidth multiplies it by the number of characters
    // and paint steps by it, so both must use the same font.
    const QFontMetricsF metrics(font);
    double cell = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        cell = std::max(cell, metrics.horizontalAdvance(QLatin1Char(digit)));
    return cell;
}
QFont headingFont() { return Typography::font(11, QFont::DemiBold); }

} // namespace

QColor SidebarRowDelegate::tint(Tint tint, const Appearance &a)
{
    // Blended toward black in light appearances, so the colour reads on a light sidebar.
    const auto darkened = [&a](QColor c, float amount) {
        // Scales the three channels and keeps the alpha: an amount of 0.32 leaves 68 % of red,
        // green and blue. Dark appearances get the colour unchanged.
        return a.dark ? c : QColor::fromRgbF(c.redF() * (1 - amount), c.greenF() * (1 - amount), c.blueF() * (1 - amount), c.alphaF());
    };
    switch (tint) {
    case Tint::allNotesBlue: return darkened(SystemColors::color(SystemColor::blue, a), 0.10f);
    case Tint::todayYellow: return darkened(SystemColors::color(SystemColor::yellow, a), 0.32f);
    case Tint::noteIndicator: return ColorTokens::noteIndicatorColor().resolve(a);
    case Tint::faint: {
        QColor c = SystemColors::color(SystemColor::label, a);
        c.setAlphaF(c.alphaF() * (a.increasedContrast ? 0.85f : 0.65f));
        return c;
    }
    // A number from the model that matches no enumerator also falls out of the switch, and like
    // neutral it gets the secondary label.
    case Tint::neutral: break;
    }
    return SystemAppearance::secondaryLabel().resolve(a);
}

// A symbol takes 15 + 8 = 23 points off the leading side, and a count 20 wide takes 28 off the
// trailing side; without a count its gap goes too. The width stops at 0 in a row too narrow for
// both.
QRectF SidebarRowDelegate::titleRect(const QRectF &row, bool hasSymbol, double countWidth)
{
    const RowPill::Spec spec = RowPill::listRowCard(pillInput(nullptr, nullptr));
    const QRectF content = row.marginsRemoved(spec.contentPadding);
    const double left = content.left() + (hasSymbol ? kSymbolSide + kSpacing : 0);
    const double right = content.right() - (countWidth > 0 ? countWidth + kSpacing : 0);
    return {left, content.top(), std::max(0.0, right - left), content.height()};
}

// Takes the kept space off the bottom: a 60 point row with 20 kept below lays its symbol, title
// and count in the top 40. A missing or negative role counts as 0.
QRectF SidebarRowDelegate::titleBand(const QRectF &row, const QModelIndex &index)
{
    return row.adjusted(0, 0, 0, -std::max(0, index.data(belowTitleRole).toInt()));
}

double SidebarRowDelegate::countWidth(const QModelIndex &index)
{
    const QString count = index.data(countRole).toString();
    if (count.isEmpty())
        return 0;
    const QFont font = countFont(index);
    // A badge such as 128 takes three digit cells, just as paint draws it; a plain count takes its
    // natural advance.
    return index.data(countBadgeRole).toBool() ? digitCell(font) * double(count.size()) : QFontMetricsF(font).horizontalAdvance(count);
}

QMarginsF SidebarRowDelegate::contentPadding() { return RowPill::listRowCard(pillInput(nullptr, nullptr)).contentPadding; }

// Later roles overrule earlier ones: the secondary label gives way to a valid symbolColorRole,
// that to a tintRole other than neutral, and that to listColorRole whenever it is set, even to an
// empty text.
QColor SidebarRowDelegate::symbolColor(const QModelIndex &index, const Appearance &a, bool selected)
{
    const QColor background = SystemColors::color(SystemColor::windowBackground, a);
    const QVariant given = index.data(symbolColorRole);
    QColor colour = given.canConvert<QColor>() && given.value<QColor>().isValid() ? given.value<QColor>() : SystemAppearance::secondaryLabel().resolve(a);
    if (const QVariant named = index.data(tintRole); named.isValid() && Tint(named.toInt()) != Tint::neutral)
        colour = tint(Tint(named.toInt()), a);
    if (const QVariant list = index.data(listColorRole); list.isValid()) {
        const QString text = list.toString();
        colour = ListColorPaint::color(text.isEmpty() ? std::nullopt : std::optional<QString>(text)).resolve(a);
    }
    // The compositing comes last because rowTint recognises the quiet and neutral colours by
    // comparing them with their alpha still in place; flattened first, none would match.
    return compositeOver(SidebarColors::rowTint(colour, selected, a), background);
}

// QTextLayout finds the breaks, but the last permitted line takes the whole rest of the title and
// is then elided. With a limit of 2 and a title that needs three lines, the second line starts
// where the layout broke it and ends in an ellipsis. A limit below 1 counts as 1.
QStringList SidebarRowDelegate::titleLines(const QString &title, const QFont &font, double width, int limit)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    QTextLayout layout(title, font);
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    layout.beginLayout();
    for (int i = 0; i < std::max(1, limit); ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width is what breaks the line, so it must come before textLength is read.
        line.setLineWidth(width);
        if (i == std::max(1, limit) - 1) {
            lines << metrics.elidedText(title.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << title.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = std::max(0, view ? view->viewport()->width() : option.rect.width());
    // A row that holds a widget (a section header with buttons) keeps that widget's height.
    if (const QVariant fixed = index.data(Qt::SizeHintRole); fixed.isValid())
        return {width, fixed.toSize().height()};
    // The 12 above and 4 below are the margins that paint takes off a heading; change them in both
    // places.
    if (index.data(headingRole).toBool())
        return {width, int(std::ceil(12 + QFontMetricsF(headingFont()).lineSpacing() + 4))};
    const RowPill::Spec spec = RowPill::listRowCard(pillInput(nullptr, nullptr));
    double line = std::ceil(QFontMetricsF(titleFont(false)).lineSpacing());
    if (const int limit = index.data(titleLinesRole).toInt(); limit > 1) {
        const QString title = index.data(titleRole).isValid() ? index.data(titleRole).toString() : index.data(Qt::DisplayRole).toString();
        const double countWidth = SidebarRowDelegate::countWidth(index);
        const bool hasSymbol = !index.data(symbolRole).toString().isEmpty() || !index.data(Qt::DecorationRole).value<QIcon>().isNull();
        // The height of 100 has no effect, since just the width of the result is used for
        // wrapping.
        const QRectF text = titleRect(QRectF(0, 0, width, 100), hasSymbol, countWidth);
        // Both the selected and the plain weight, so the row does not jump when picked.
        const auto lines = std::max(titleLines(title, titleFont(false), text.width(), limit).size(),
                                    titleLines(title, titleFont(true), text.width(), limit).size());
        line *= double(lines);
    }
    const int below = std::max(0, index.data(belowTitleRole).toInt());
    // The space below the title is added after the minimum is applied, so it is not swallowed by
    // it. With a minimum of 28, a line of 17 and paddings of 4 and 4, the row is 28 high, and 48
    // with 20 kept below.
    return {width, int(std::ceil(std::max(spec.minimumHeight, line + spec.contentPadding.top() + spec.contentPadding.bottom()))) + below};
}

void SidebarRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Appearance a = Environment::appearance(option.widget);
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row(option.rect);
    const QColor background = SystemColors::color(SystemColor::windowBackground, a);
    const QColor label = SystemColors::color(SystemColor::label, a);
    const QColor muted = compositeOver(SystemAppearance::secondaryLabel().resolve(a), background);
    const QString title = index.data(titleRole).isValid() ? index.data(titleRole).toString() : index.data(Qt::DisplayRole).toString();

    const bool editor = index.data(editorRole).toBool();
    // A fixed size hint marks a row whose widget covers it, so nothing is drawn under it. An
    // editor row may carry a hint too and still needs its pill.
    if (index.data(Qt::SizeHintRole).isValid() && !editor) {
        p.restore();
        return;
    }
    if (index.data(headingRole).toBool()) {
        p.setFont(headingFont());
        p.setPen(muted);
        const QRectF text = row.adjusted(18, 12, -18, -4);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(headingFont()).elidedText(title, Qt::ElideRight, text.width()));
        p.restore();
        return;
    }

    repaintOnActivation(option.widget);
    RowPill::Input input = pillInput(&option, &a);
    const QVariant highlight = index.data(dropHighlightRole);
    // dropHighlightRole decides whenever it is set, even at 0 on a targeted row, which lets an
    // owner fade the look. At 0.5 the wash below has an alpha of 0.07 and the line one of 0.35.
    const double drop = highlight.isValid() ? std::clamp(highlight.toDouble(), 0.0, 1.0) : index.data(dropTargetedRole).toBool() ? 1.0 : 0.0;
    input.dropTargeted = drop > 0;
    const RowPill::Spec spec = RowPill::listRowCard(input);
    const QRectF pill = row.marginsRemoved(spec.pillPadding);
    RowPill::paint(p, pill, spec, a, background);
    if (spec.dropIndicator) {
        // As a row card shows a drop it would take: an accent wash inside an accent line.
        const DynamicColor accent = AppPrimaryColor::shared().pairColor();
        QPainterPath shape;
        shape.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), spec.cornerRadius, spec.cornerRadius);
        p.fillPath(shape, accent.withAlpha(0.14 * drop).resolve(a));
        // The 1 point stroke is centred on its path, so half a point of inset puts its outer edge
        // on the edge of the pill.
        QPainterPath inner;
        inner.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), spec.cornerRadius - 0.5, spec.cornerRadius - 0.5);
        p.strokePath(inner, QPen(accent.withAlpha(0.7 * drop).resolve(a), 1));
    }
    // A background brush from the model is laid over the pill and under the text; a brush of style
    // NoBrush counts as none.
    if (const QVariant drop = index.data(Qt::BackgroundRole); drop.canConvert<QBrush>() && drop.value<QBrush>().style() != Qt::NoBrush) {
        QPainterPath shape;
        shape.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), spec.cornerRadius, spec.cornerRadius);
        p.fillPath(shape, drop.value<QBrush>());
    }
    if (editor) {
        p.restore();
        return;
    }

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QString count = index.data(countRole).toString();
    const double countWidth = SidebarRowDelegate::countWidth(index);
    const QString symbol = index.data(symbolRole).toString();
    const QIcon icon = symbol.isEmpty() ? index.data(Qt::DecorationRole).value<QIcon>() : QIcon();
    const bool hasSymbol = !symbol.isEmpty() || !icon.isNull();
    const QRectF text = titleRect(titleBand(row, index), hasSymbol, countWidth);
    if (hasSymbol) {
        // Counts back from the title: the 23 points that titleRect left free hold the symbol box
        // and then the gap, so hasSymbol must be the same value in both places.
        const QRectF box(text.left() - kSpacing - kSymbolSide, text.center().y() - kSymbolSide / 2, kSymbolSide, kSymbolSide);
        if (!symbol.isEmpty()) {
            const QColor colour = symbolColor(index, a, selected);
            p.drawPixmap(box, Icons::pixmap(symbol, int(kSymbolSide), colour, true, p.device()->devicePixelRatioF()), QRectF());
        } else {
            icon.paint(&p, box.toAlignedRect());
        }
    }
    QColor titleColour = label;
    if (!selected)
        titleColour.setAlphaF(titleColour.alphaF() * 0.85);
    // An item that cannot be selected is muted like a disabled one.
    const bool enabled = (index.flags() & Qt::ItemIsEnabled) && (index.flags() & Qt::ItemIsSelectable);
    const QFont shownTitle = titleFont(selected, option.widget);
    p.setFont(shownTitle);
    p.setPen(enabled ? compositeOver(titleColour, background) : muted);
    const QStringList lines = titleLines(title, shownTitle, text.width(), std::max(1, index.data(titleLinesRole).toInt()));
    // The breaks are already in the text and no wrap flag is passed, so Qt draws just the lines
    // titleLines chose, centred in the band as one block.
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, lines.join(QLatin1Char('\n')));
    if (!count.isEmpty()) {
        const QFont font = countFont(index);
        p.setFont(font);
        const QRectF box(text.right() + kSpacing, text.top(), countWidth + 1, text.height());
        if (index.data(countBadgeRole).toBool()) {
            p.setPen(compositeOver(ContrastForeground::color(option.widget, false), background));
            const double cell = digitCell(font);
            // Every character is centred in a cell of its own: going from 11 to 12 leaves the
            // first digit where it was, though a 1 may be narrower than a 2.
            for (qsizetype i = 0; i < count.size(); ++i)
                p.drawText(QRectF(box.left() + double(i) * cell, box.top(), cell, box.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                           QString(count[i]));
        } else {
            p.setPen(muted);
            p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, count);
        }
    }
    p.restore();
}

QWidget *SidebarRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) {
        // updateEditorGeometry relies on this mark: without it the field would be stretched over
        // the whole row like a widget set by the list.
        editor->setProperty(kTitleEditorProperty, true);
        // The name keeps the row's type while it is edited.
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        editor->setFont(titleFont(view && view->selectionModel() && view->selectionModel()->isSelected(index), option.widget));
        // Runs last, so the owner's hook can still change the font or anything else set above.
        if (prepareTitleEditor)
            prepareTitleEditor(editor, index);
    }
    return editor;
}

void SidebarRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The list lays its row widgets out through here too: those keep the row's rect, a section
    // header between the row cards' edges.
    if (!editor->property(kTitleEditorProperty).toBool()) {
        QRectF row(option.rect);
        if (qobject_cast<OrganizerSectionHeader *>(editor)) {
            const QMarginsF pad = RowPill::listRowCard(pillInput(nullptr, nullptr)).pillPadding;
            row.adjust(pad.left(), 0, -pad.right(), 0);
        }
        editor->setGeometry(row.toAlignedRect());
        // The refit is needed just where rows hold widgets, so the view is first watched when one
        // of them is laid out.
        RowWidgetRefit::watch(option.widget);
        return;
    }
    const bool hasSymbol = !index.data(symbolRole).toString().isEmpty() || !index.data(Qt::DecorationRole).value<QIcon>().isNull();
    // A count width of 0 lets the field run on over the count's place while the name is edited.
    editor->setGeometry(titleRect(titleBand(QRectF(option.rect), index), hasSymbol, 0).adjusted(-3, 0, 3, 0).toAlignedRect());
}

} // namespace ostrel

#include "moc_SidebarRowDelegate.cpp"
