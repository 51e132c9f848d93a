/*
 * Builds an expandable section from a clickable header and the content widget beneath it. The
 * header never changes its own state: clicks and keys emit expansionRequested, and the group
 * answers by pushing the new state into the header and showing or hiding the content. The group
 * then emits expandedChanged if the state really differed. Sizing, painting and label placement
 * all start from labelPadding(), which depends on the treatment, the inset and the trailing
 * accessory, so a change to it moves the chevron, title and custom label together.
 */
#include "Ostrel/Design/AppDisclosureGroup.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace ostrel {

using T = DisclosureHoverTreatment;

DisclosureHeader::DisclosureHeader(const QString &title, DisclosureHoverTreatment treatment, double inset, QWidget *parent)
    : QAbstractButton(parent), m_treatment(treatment), m_inset(inset)
{
    setText(title);
    setAccessibleName(title);
    // Published here because setExpanded() returns early when the state is equal: the first
    // setExpanded(false) from the group would tell accessibility nothing.
    DesignAccessibility::setExpanded(this, false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The label treatment takes no more width than its hint, so its hover wash and click area hug
    // the title; the others stretch across the row.
    setSizePolicy(treatment == T::label ? QSizePolicy::Maximum : QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A click asks for the opposite state and leaves m_expanded alone, so without a listener that
    // calls setExpanded() nothing opens.
    connect(this, &QAbstractButton::clicked, this, [this] { emit expansionRequested(!m_expanded); });
}

void DisclosureHeader::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    DesignAccessibility::setExpanded(this, expanded);
    update();
}

void DisclosureHeader::setLabelIcon(const QString &icon, bool prominent)
{
    m_icon = icon;
    m_prominent = prominent;
    // The weight changes the title's width, so the size hint has to be asked for again below. An
    // empty icon name goes back to the normal weight.
    QFont f = font();
    f.setWeight(icon.isEmpty() ? QFont::Normal : QFont::DemiBold);
    setFont(f);
    updateGeometry();
    update();
}

void DisclosureHeader::setCustomLabel(QWidget *label)
{
    // The header owns its custom label: a new one destroys the last, and null brings the painted
    // title back.
    delete m_customLabel;
    m_customLabel = label;
    if (label) {
        label->setParent(this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setFocusPolicy(Qt::NoFocus);
        // No layout manages the label. Whatever changes its rectangle must place it again, as
        // resizeEvent() and setAccessories() do.
        label->setGeometry(customLabelRect());
        label->show();
    }
    updateGeometry();
    update();
}

QRect DisclosureHeader::customLabelRect() const
{
    // The left edge skips the 9 wide chevron and the 8 gap after it. The base vertical padding of
    // 6 is taken off, so the label may use that space itself. A settings header of 300 by 64 with
    // no inset gives left 33, top 16, width 251 and height 32.
    const QMargins m = labelPadding();
    const int left = m.left() + 9 + 8;
    return QRect(left, m.top() - 6, std::max(0, width() - left - m.right()), std::max(0, height() - (m.top() - 6) - (m.bottom() - 6)));
}

void DisclosureHeader::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_customLabel)
        m_customLabel->setGeometry(customLabelRect());
}

void DisclosureHeader::setBackground(std::optional<DynamicColor> color)
{
    m_background = std::move(color);
    update();
}

QMargins DisclosureHeader::labelPadding() const
{
    // Vertical 6 everywhere; the settings card adds 16 on every side; the label treatment 8 across.
    const int inset = int(m_inset);
    switch (m_treatment) {
    case T::settings: return {16 + inset, 22, 16 + inset, 22};
    case T::label: return {8 + inset, 6, 8 + inset, 6};
    case T::fullWidthRow: return {inset, 6, inset, 6};
    case T::row: {
        // A trailing accessory pads both sides, so the chevron and title move 8 to the right as
        // well.
        const int across = inset + (m_trailing ? 8 : 0);
        return {across, 6, across, 6};
    }
    case T::selection: return {inset, 6, inset, 6};
    }
    return {};
}

void DisclosureHeader::setAccessories(bool leading, bool trailing)
{
    m_leading = leading;
    m_trailing = trailing;
    // The flags can move the label while the header keeps its size, in which case no resize event
    // would place it.
    if (m_customLabel)
        m_customLabel->setGeometry(customLabelRect());
    updateGeometry();
    update();
}

QRectF DisclosureHeader::chevronRect() const
{
    const QMargins m = labelPadding();
    const QRectF inner = QRectF(rect()).adjusted(m.left(), m.top() - 6, -m.right(), -(m.bottom() - 6));
    // Beside a leading view the chevron keeps a fixed distance from the top, however tall the
    // header grows; otherwise it is centred, 4.5 being half its side. A plain row 32 high puts it
    // at 11.5, or at 16 with a leading view.
    return QRectF(inner.left(), m_leading ? m.top() + 10 : inner.center().y() - 4.5, 9, 9);
}

QSize DisclosureHeader::sizeHint() const
{
    const QMargins m = labelPadding();
    if (m_customLabel) {
        // Some widgets report a minimum hint larger than their size hint; the larger of the two
        // keeps them from being squeezed.
        const QSize label = m_customLabel->sizeHint().expandedTo(m_customLabel->minimumSizeHint());
        return {m.left() + 9 + 8 + label.width() + m.right(),
                std::max(label.height(), m_customLabel->minimumHeight()) + (m.top() - 6) + (m.bottom() - 6)};
    }
    const QFontMetrics fm(font());
    // The 32 already includes the base padding of 6 above and below, so just the padding beyond
    // those 12 is added. With a 16 high font a row is 32 and a settings header 32 + 32 = 64.
    const int height = std::max(32, fm.height() + 12) + (m.top() + m.bottom() - 12);
    const int icon = m_icon.isEmpty() ? 0 : 12 + 6;
    // The title's exact width rounded up: the rounded whole-pixel advance can fall short of it,
    // and the title would then be cut with an ellipsis at this very size.
    const int title = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    return {m.left() + 9 + 8 + icon + title + m.right(), height};
}

QSize DisclosureHeader::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // The title elides, so the header may shrink until about 24 pixels remain for it. The height
    // does not give way.
    return {labelPadding().left() + 9 + 8 + 24, hint.height()};
}

std::vector<DisclosureHeader::Wash> DisclosureHeader::washes(DisclosureHoverTreatment treatment, double inset, QSizeF size, bool hovered,
                                                             bool focused, bool enabled)
{
    // The result depends on the arguments alone, so the washes can be worked out without a widget.
    // A disabled header has none, even if the pointer is still over it.
    std::vector<Wash> out;
    if (!enabled)
        return out;
    const QRectF whole(QPointF(0, 0), size);
    if (hovered) {
        // Edge to edge for the full-width row; inside the inset for the others.
        const double radius = treatment == T::fullWidthRow ? 0 : treatment == T::label ? 6 : treatment == T::settings ? 10 : 9;
        // Selection spans the full width like the full-width row but keeps the radius of 9. For a
        // plain row 200 wide with an inset of 10, the wash runs from 10 to 190.
        const bool inside = treatment != T::fullWidthRow && treatment != T::selection;
        out.push_back({inside ? whole.adjusted(inset, 0, -inset, 0) : whole, radius});
    }
    // The focus wash ignores the inset and covers the whole button. Selection is left out because
    // paintEvent() draws a ring for it instead.
    if (focused && treatment != T::selection)
        out.push_back({whole, treatment == T::fullWidthRow ? 0.0 : 9.0});
    return out;
}

void DisclosureHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Environment::appearance(this);
    const QColor label = SystemColors::color(SystemColor::label, a);
    const bool enabled = isEnabled();
    if (m_background && m_treatment != T::selection)
        p.fillRect(rect(), m_background->resolve(a));
    QColor wash = label;
    wash.setAlphaF(0.06f);
    p.setPen(Qt::NoPen);
    p.setBrush(wash);
    // Hover and focus washes are separate translucent layers: where both lie, the tint adds up to
    // about 11.6 %.
    for (const Wash &w : washes(m_treatment, m_inset, size(), m_hovered, hasFocus(), enabled))
        p.drawRoundedRect(w.area, w.radius, w.radius);
    if (m_treatment == T::selection && hasFocus()) {
        QColor ring = label;
        ring.setAlphaF(0.85f);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ring, 1));
        // Half a pixel inwards keeps the 1 wide stroke wholly inside the widget, where it would
        // otherwise be clipped along the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    }
    const QMargins m = labelPadding();
    const QRectF inner = QRectF(rect()).adjusted(m.left(), m.top() - 6, -m.right(), -(m.bottom() - 6));
    QColor chevron = label;
    chevron.setAlphaF(enabled ? 0.85f : 0.4f);
    const QPixmap icon = Icons::pixmap(m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 9, chevron, false,
                                       devicePixelRatioF());
    // The source rectangle is the entire pixmap, so the chevron fills its 9 by 9 place whatever
    // the pixmap's pixel size.
    p.drawPixmap(chevronRect(), icon, QRectF(icon.rect()));
    // The custom label is a child widget and paints itself over the header; the icon and title
    // below would show through it.
    if (m_customLabel)
        return;
    QColor ink = label;
    if (!m_prominent)
        ink.setAlphaF(a.increasedContrast ? 0.85f : 0.65f);
    if (!enabled)
        ink.setAlphaF(ink.alphaF() * 0.5f);
    double textLeft = inner.left() + 9 + 8;
    if (!m_icon.isEmpty()) {
        const QPixmap glyph = Icons::pixmap(m_icon, 12, ink, false, devicePixelRatioF());
        p.drawPixmap(QRectF(textLeft, inner.center().y() - 6, 12, 12), glyph, QRectF(glyph.rect()));
        textLeft += 12 + 6;
    }
    p.setPen(ink);
    p.setFont(font());
    const QRectF textRect(textLeft, inner.top(), inner.right() - textLeft, inner.height());
    // With a leading view the text starts at the top padding instead of being centred, so it stays
    // level with the top of a tall accessory.
    p.drawText(m_leading ? textRect.adjusted(0, 6, 0, 0) : textRect, Qt::AlignLeft | (m_leading ? Qt::AlignTop : Qt::AlignVCenter), fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
}

void DisclosureHeader::keyPressEvent(QKeyEvent *event)
{
    // Right and Left set the state (handled even when it is already so); Space runs the selection
    // action when there is one, else flips it as Return does: Space and Return press what has the
    // keyboard (passed on, a list holding the header would flip its current row). Disabled, the
    // keys go on to the parent.
    if (isEnabled() && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            emit expansionRequested(!m_expanded);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) {
            emit expansionRequested(event->key() == Qt::Key_Right);
            event->accept();
            return;
        }
        // Space acts on the press and never reaches the base class, which would hold the button
        // down and click on release.
        if (event->key() == Qt::Key_Space) {
            if (m_selectionAction)
                m_selectionAction();
            else
                emit expansionRequested(!m_expanded);
            event->accept();
            return;
        }
    }
    // Reached when disabled or with a modifier held. The base class has its own uses for these
    // keys, pressing the button or moving the focus, so they are ignored here to reach the parent.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) {
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool DisclosureHeader::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        // Recorded even while disabled; washes() does the filtering, so the highlight is right as
        // soon as the header is enabled under the pointer.
        m_hovered = true;
        update();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        m_hovered = false;
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

AppDisclosureGroup::AppDisclosureGroup(const QString &title, QWidget *content, DisclosureHoverTreatment treatment, double headerInset,
                                       QWidget *parent)
    : QWidget(parent), m_header(new DisclosureHeader(title, treatment, headerInset, this)), m_content(content)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_headerRow = new QHBoxLayout;
    m_headerRow->setContentsMargins(0, 0, 0, 0);
    m_headerRow->setSpacing(0);
    // The label header gets no stretch and the spacer after it takes the spare width, which also
    // pushes a trailing view to the far edge.
    m_headerRow->addWidget(m_header, treatment == T::label ? 0 : 1);
    if (treatment == T::label)
        m_headerRow->addStretch(1);
    column->addLayout(m_headerRow);
    m_content->setParent(this);
    // The settings content sits in a layout of its own, so its padding can be cleared on collapse
    // without touching the header row.
    if (treatment == T::settings) {
        m_padded = new QVBoxLayout;
        m_padded->addWidget(m_content);
        column->addLayout(m_padded);
    } else {
        column->addWidget(m_content);
    }
    // Must follow the branch above, since it also sets the margins of m_padded.
    setExpanded(false);
    connect(m_header, &DisclosureHeader::expansionRequested, this, [this](bool expanded) {
        // Compared before setExpanded() overwrites the old state. Pressing Right on an open group
        // applies the state again but emits nothing.
        const bool changed = expanded != m_header->expanded();
        setExpanded(expanded);
        if (changed)
            emit expandedChanged(expanded);
    });
}

void AppDisclosureGroup::setExpanded(bool expanded)
{
    m_header->setExpanded(expanded);
    m_content->setVisible(expanded);
    // The content's padding goes with it: a collapsed card is only its header.
    if (m_padded) {
        m_padded->setContentsMargins(expanded ? QMargins(16, 0, 16, 16) : QMargins());
        // Lays out at once, so the group's geometry does not wait for a later layout event with
        // the old padding.
        layout()->activate();
    }
}

void AppDisclosureGroup::setHeaderMargins(const QMargins &margins)
{
    // Leading and trailing views share this row, so the margins surround them too.
    m_headerRow->setContentsMargins(margins);
}

void AppDisclosureGroup::setLeading(QWidget *view)
{
    // The group owns its accessories: replacing one destroys it, and null removes it.
    delete m_leading;
    m_leading = view;
    if (view) {
        view->setParent(this);
        m_headerRow->insertWidget(0, view, 0, Qt::AlignTop);
    }
    // Both are aligned to the top so that a tall leading view does not centre the header; without
    // one the header fills its cell again.
    m_headerRow->setAlignment(m_header, m_leading ? Qt::AlignTop : Qt::Alignment());
    m_header->setAccessories(m_leading != nullptr, m_trailing != nullptr);
}

void AppDisclosureGroup::setTrailing(QWidget *view)
{
    delete m_trailing;
    m_trailing = view;
    if (view) {
        view->setParent(this);
        // The spacing applies to the whole row, so a leading view is also set 8 apart from the
        // header.
        m_headerRow->setSpacing(8);
        m_headerRow->addWidget(view, 0);
    }
    m_header->setAccessories(m_leading != nullptr, m_trailing != nullptr);
}

} // namespace ostrel

#include "moc_AppDisclosureGroup.cpp"
