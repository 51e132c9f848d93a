/*
 * Paints and measures a disclosure button by hand, with no child widgets. layoutFor() is the
 * single source of geometry: sizeHint() and heightForWidth() take the height from it and
 * paintEvent() draws into its rectangles, so measured and drawn text agree as long as both use the
 * same fonts and flags. The row does not open itself: the arrow keys emit expansionRequested(),
 * clicks go out through the button's own signal, and setExpanded() brings the result back and
 * redraws the chevron. HistoryRowAccessible reads the same members to describe the row to
 * assistive technology.
 */
#include "Ostrel/Import/GuidedImportHistoryRow.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Import/GuidedImportSourcePicker.h"
#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAccessibleWidget>

namespace ostrel {

// Names of their own: the folder is compiled as one unit.
namespace {

constexpr int kRowTextSpacing = 4;
constexpr int kRowChevron = 11;
constexpr int kRowTitleLines = 2;
// Shared by the measuring in layoutFor() and the drawing in paintEvent(); if the two differed, the
// summary could wrap to more lines than its rectangle holds.
constexpr int kRowSummaryFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QFont rowTitleFont() { return Typography::font(Typography::pointSize(ContrastTextStyle::body), QFont::Medium); }
QFont rowCaptionFont() { return Typography::font(Typography::pointSize(ContrastTextStyle::caption), QFont::Normal); }

// The title wrapped to at most two lines, the second cut with an ellipsis when more is left.
QStringList titleLines(const QString &title, int width)
{
    QStringList lines;
    if (width <= 0)
        return lines;
    QTextLayout layout(title, rowTitleFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < kRowTitleLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all the text from its start, not just what fits, so that
        // eliding can tell whether something is left over. A title that fits on one line does not
        // get here, as createLine() then returns an invalid line on the second pass.
        if (lines.size() == kRowTitleLines - 1) {
            const QString rest = title.mid(line.textStart());
            lines << QFontMetrics(rowTitleFont()).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// A button read as a disclosure: its name, "Expanded" or "Collapsed" as its value, and the
// expandable state itself.
class HistoryRowAccessible : public QAccessibleWidget {
public:
    explicit HistoryRowAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}
    GuidedImportHistoryRow *row() const { return static_cast<GuidedImportHistoryRow *>(widget()); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = row()->expanded();
        s.collapsed = !row()->expanded();
        if (row()->isDown())
            s.pressed = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return row()->spokenLabel();
        if (t == QAccessible::Value)
            return row()->stateText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        // The action goes through click(), so assistive technology ends in the same signal as
        // mouse and keyboard; on a disabled row it is swallowed.
        if (action == pressAction()) {
            if (widget()->isEnabled())
                row()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *rowFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ostrel::GuidedImportHistoryRow"))
        if (auto *w = qobject_cast<QWidget *>(object))
            return new HistoryRowAccessible(w);
    return nullptr;
}

} // namespace

GuidedImportHistoryRow::GuidedImportHistoryRow(Content content, QWidget *parent) : QAbstractButton(parent), m_content(std::move(content))
{
    // A static local is initialised once, so the factory is installed with the first row and not
    // again for each further one; the comma expression only supplies a value to store.
    static const bool installed = (QAccessible::installFactory(rowFactory), true);
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setText(m_content.title);
}

void GuidedImportHistoryRow::setContent(Content content)
{
    if (content == m_content)
        return;
    m_content = std::move(content);
    setText(m_content.title);
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    updateGeometry();
    update();
}

void GuidedImportHistoryRow::setExpanded(bool expanded)
{
    // exchange() stores the new value and returns the old one, so an unchanged state ends here
    // without events. The owner can therefore push its state in as often as it likes.
    if (std::exchange(m_expanded, expanded) == expanded)
        return;
    // These flags name which states changed, not their values; the current ones come from state()
    // and stateText(), which is why m_expanded is set first.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent stateEvent(this, changed);
    QAccessible::updateAccessibility(&stateEvent);
    QAccessibleValueChangeEvent valueEvent(this, stateText());
    QAccessible::updateAccessibility(&valueEvent);
    update();
}

QString GuidedImportHistoryRow::spokenLabel() const
{
    QStringList parts{m_content.title, m_content.summary};
    if (m_content.date)
        parts << Strings::CatalogueDates::abbreviatedDate(*m_content.date);
    return parts.join(QStringLiteral(", "));
}

QString GuidedImportHistoryRow::stateText() const
{
    return Strings::TextLookup::localizedText(m_expanded ? "Expanded" : "Collapsed");
}

// Works from the outside in: chevron and date claim the right edge, the glyph the left, and the
// text gets the rest. At width 420 without a date the chevron starts at 393, the text runs from 76
// to 381, and its width is 305. A date 70 wide would cut that to 223.
GuidedImportHistoryRow::Layout GuidedImportHistoryRow::layoutFor(int width) const
{
    Layout out;
    const QFontMetrics caption(rowCaptionFont());
    const QFontMetrics title(rowTitleFont());
    const int right = width - kPadding;
    out.chevron = QRect(right - kRowChevron, 0, kRowChevron, kRowChevron);
    int textRight = out.chevron.left() - kSpacing;
    if (m_content.date) {
        out.dateText = Strings::CatalogueDates::abbreviatedDate(*m_content.date);
        // At its ideal size: never wrapped or cut.
        const QSize date(caption.horizontalAdvance(out.dateText), caption.height());
        out.date = QRect(QPoint(textRight - date.width(), 0), date);
        textRight = out.date.left() - kSpacing;
    }
    out.glyph = QRect(kPadding, 0, kGlyph, kGlyph);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1; bottom() is handled
    // likewise below.
    const int textLeft = out.glyph.right() + 1 + kSpacing;
    const int textWidth = std::max(1, textRight - textLeft);
    out.titleLines = titleLines(m_content.title, textWidth);
    const int titleHeight = int(std::max<qsizetype>(1, out.titleLines.size())) * title.lineSpacing();
    // The height of 100000 is no real limit: boundingRect() returns what the wrapped summary needs
    // at this width. An empty summary takes neither height nor the gap above it.
    const int summaryHeight =
        m_content.summary.isEmpty() ? 0 : caption.boundingRect(QRect(0, 0, textWidth, 100000), kRowSummaryFlags, m_content.summary).height();
    const int textHeight = titleHeight + (summaryHeight > 0 ? kRowTextSpacing + summaryHeight : 0);
    // The tallest of glyph, text and date sets the height, and all pieces are centred on one line.
    // With text and date no higher than 48 the row is 80 high and its middle at 40, so the glyph
    // starts at 16 and the chevron at 35.
    const int content = std::max({kGlyph, textHeight, out.date.height()});
    out.height = kPadding + content + kPadding;
    const int middle = kPadding + content / 2;
    out.glyph.moveTop(middle - kGlyph / 2);
    out.title = QRect(textLeft, middle - textHeight / 2, textWidth, titleHeight);
    out.summary = QRect(textLeft, out.title.bottom() + 1 + kRowTextSpacing, textWidth, summaryHeight);
    out.date.moveTop(middle - out.date.height() / 2);
    out.chevron.moveTop(middle - kRowChevron / 2);
    return out;
}

QSize GuidedImportHistoryRow::sizeHint() const
{
    // A row narrower than 420 is still measured at 420, so the hint does not grow tall from
    // wrapping at a passing small width; heightForWidth() answers for the width it is asked about.
    const int width = std::max(this->width(), 420);
    return {width, layoutFor(width).height};
}

QSize GuidedImportHistoryRow::minimumSizeHint() const { return {kPadding * 2 + kGlyph + kSpacing * 2 + kRowChevron + 80, kPadding * 2 + kGlyph}; }

int GuidedImportHistoryRow::heightForWidth(int width) const { return layoutFor(width).height; }

void GuidedImportHistoryRow::keyPressEvent(QKeyEvent *event)
{
    // Enter on the number pad arrives with KeypadModifier, so both cases are let in; with other
    // modifiers the key goes to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // As Space does.
            if (!event->isAutoRepeat())
                click();
            event->accept();
            return;
        case Qt::Key_Right:
        case Qt::Key_Left:
            // Right opens, Left closes; nothing when it is so already.
            if ((event->key() == Qt::Key_Right) != m_expanded)
                emit expansionRequested(event->key() == Qt::Key_Right);
            event->accept();
            return;
        case Qt::Key_Down:
        case Qt::Key_Up:
            // On to the next or previous control of the history.
            focusNextPrevChild(event->key() == Qt::Key_Down);
            event->accept();
            return;
        default:
            break;
        }
    }
    QAbstractButton::keyPressEvent(event);
}

bool GuidedImportHistoryRow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter: m_hovered = true; update(); break;
    case QEvent::HoverLeave: m_hovered = false; update(); break;
    default: break;
    }
    return QAbstractButton::event(event);
}

void GuidedImportHistoryRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Environment::appearance(this);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (const QColor fill = hoverHighlightFill(m_hovered || isDown(), isEnabled(), std::nullopt, appearance); fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(bounds, kHoverRadius, kHoverRadius);
    }
    if (hasFocus())
        FocusRing::paint(p, this, bounds.adjusted(1, 1, -1, -1), kHoverRadius);
    // Laid out anew for each paint from the current width, so no stored rectangles can go stale
    // after a resize or setContent().
    const Layout layout = layoutFor(width());
    const double dpr = devicePixelRatioF();
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    const QColor muted = SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), appearance);
    // The source's own glyph, as the source picker draws it.
    const QPixmap glyph = Icons::pixmap(GuidedImportSourceGlyph::symbol(m_content.source), 28, muted, false, dpr);
    const QSizeF glyphSize = glyph.deviceIndependentSize();
    p.drawPixmap(QPointF(layout.glyph.center().x() + 0.5 - glyphSize.width() / 2, layout.glyph.center().y() + 0.5 - glyphSize.height() / 2),
                 glyph);
    p.setPen(label);
    p.setFont(rowTitleFont());
    const int lineSpacing = QFontMetrics(rowTitleFont()).lineSpacing();
    // Each line was already cut to the width and is drawn on its own, so the breaks are the ones
    // the height was computed from.
    for (int i = 0; i < layout.titleLines.size(); ++i)
        p.drawText(QRect(layout.title.left(), layout.title.top() + i * lineSpacing, layout.title.width(), lineSpacing),
                   Qt::AlignLeft | Qt::AlignVCenter, layout.titleLines[i]);
    p.setPen(muted);
    p.setFont(rowCaptionFont());
    if (!m_content.summary.isEmpty())
        p.drawText(layout.summary, kRowSummaryFlags, m_content.summary);
    if (!layout.dateText.isEmpty())
        p.drawText(layout.date, Qt::AlignLeft | Qt::AlignVCenter, layout.dateText);
    const QPixmap chevron =
        Icons::pixmap(m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), kRowChevron, muted, false, dpr);
    p.drawPixmap(layout.chevron, chevron);
}

} // namespace ostrel

#include "moc_GuidedImportHistoryRow.cpp"
