/*
 * Buttons, check boxes and choice rows that paint themselves from small look values. The functions
 * in QuietControls turn state such as busy, done or selected into colours and measures; the
 * widgets hold that state, and their setters change it and ask for a repaint. Colours are resolved
 * while painting, for the appearance in force around the widget. In the choice row, measuring and
 * painting share the same line breaking and mark width, so a change to one side has to suit the
 * other.
 */
#include "Ostrel/Design/QuietControls.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QStyleOptionToolButton>
#include <QtWidgets/QStylePainter>

namespace ostrel {

namespace QuietControls {

// Busy and disabled both block the button, but busy also hides the label and shows the spinner. A
// disabled parent takes away only the tint: with enabled true, busy false and inheritedEnabled
// false, the result is untinted yet not marked disabled, so the button's own enabled flag stays
// set and it comes back by itself when the parent is enabled again.
QuietLook quietLook(ActionTone tone, bool busy, bool enabled, bool inheritedEnabled)
{
    QuietLook look;
    look.tinted = inheritedEnabled && enabled && !busy;
    look.disabled = busy || !enabled;
    look.labelOpacity = busy ? 0 : 1;
    look.spinner = busy;
    look.title = actionToneColor(tone, false, look.tinted);
    look.icon = actionToneColor(tone, true, look.tinted);
    return look;
}

TaskCheckboxLook taskCheckbox(bool done, double size)
{
    // The measures scale with the box: at size 20 the corner radius is 6 and the checkmark 14. A
    // done box is filled and needs no outline, so its stroke is 0.
    return {size * 0.3, size * 0.7, done, done ? 0 : 1.5};
}

ChoiceMarkLook choiceMark(bool selected, const Appearance &appearance)
{
    ChoiceMarkLook look;
    look.filled = selected;
    const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
    look.fill = ColorMath::colorFromRGB24(appearance.dark ? pair.dark : pair.light);
    const RGB24 fill = appearance.dark ? pair.dark : pair.light;
    // The mark on the fill is white or black, whichever contrasts more with the accent; on a tie
    // it is white. This keeps the checkmark legible on a pale accent as well as on a dark one.
    look.ink = ColorMath::contrastRatioOf(fill, 0xFFFFFF) >= ColorMath::contrastRatioOf(fill, 0x000000) ? QColor(Qt::white) : QColor(Qt::black);
    if (!selected)
        look.ink = SystemAppearance::outlineLabel().resolve(appearance);
    // Only the ink depends on the selection here; the fill is the accent either way, so callers
    // must look at filled before painting with it.
    return look;
}

} // namespace QuietControls

QuietActionButton::QuietActionButton(const QString &title, const std::optional<QString> &icon, ActionTone tone, QWidget *parent)
    : StyledButton(parent), m_tone(tone)
{
    // Named by its text alone, which follows each new title: a name set beside it is said twice
    // and stays behind when the title changes.
    setTitle(title);
    if (icon)
        setIconName(*icon);
    setLook(SubtleSolidButtonStyle{});
    setDestructiveRole(tone == ActionTone::destructive);
    m_titleInset = 16;
    m_iconPointSize = 13;
    m_fixedHeight = 36;
    m_spinner = new DelayedProgressView(std::chrono::milliseconds(0), true, this);
    m_spinner->hide();
    // The button says it is busy; the spinner inside is for show.
    DesignAccessibility::setDecorative(m_spinner);
    // Comes last, since refresh uses the spinner and needs the tone and the flags in place.
    refresh();
}

// Built from the stored flags rather than from isEnabled(), which refresh itself sets from this
// result: reading it back would keep the button disabled after its busy time ends. Without a
// parent the surroundings count as enabled.
QuietControls::QuietLook QuietActionButton::look() const
{
    const QWidget *parent = parentWidget();
    return QuietControls::quietLook(m_tone, m_busy, m_enabled, !parent || parent->isEnabled());
}

void QuietActionButton::setTone(ActionTone tone)
{
    m_tone = tone;
    setDestructiveRole(tone == ActionTone::destructive);
    refresh();
}

// Busy leaves m_enabled untouched, so ending it returns the button to whatever setActionEnabled
// last asked for, even if that changed in the meantime.
void QuietActionButton::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void QuietActionButton::setActionEnabled(bool enabled)
{
    m_enabled = enabled;
    refresh();
}

void QuietActionButton::refresh()
{
    const auto l = look();
    setEnabled(!l.disabled);
    m_spinner->setVisible(l.spinner);
    // Centres a square of 16: in a button 120 by 36 the spinner goes to 52, 10. resizeEvent
    // repeats this, because the size here may still change in layout.
    m_spinner->move(width() / 2 - 8, height() / 2 - 8);
    update();
}

std::optional<QColor> QuietActionButton::labelColor(const ButtonSpec &) const
{
    // Worked out anew at each call, so a change of tone, busy state or appearance needs a repaint
    // and no stored colour to update.
    return look().title.resolve(Environment::appearance(this));
}

std::optional<QColor> QuietActionButton::iconColor(const ButtonSpec &) const
{
    return look().icon.resolve(Environment::appearance(this));
}

void QuietActionButton::paintEvent(QPaintEvent *event)
{
    if (!m_busy) {
        StyledButton::paintEvent(event);
        return;
    }
    // Busy: the surface without the label, which keeps its room.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ButtonSpec spec = currentSpec();
    // Without a border in the spec the outline must be switched off explicitly, since a new
    // painter starts with a thin black pen.
    p.setPen(spec.border ? QPen(*spec.border, spec.borderWidth) : Qt::NoPen);
    p.setBrush(spec.fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), spec.cornerRadius, spec.cornerRadius);
}

void QuietActionButton::changeEvent(QEvent *event)
{
    StyledButton::changeEvent(event);
    // The parent's enabled state is part of the look, so a move to another parent can change the
    // tint.
    if (event->type() == QEvent::ParentChange)
        refresh();
}

void QuietActionButton::resizeEvent(QResizeEvent *event)
{
    StyledButton::resizeEvent(event);
    m_spinner->move(width() / 2 - 8, height() / 2 - 8);
}

PopupActionButton::PopupActionButton(const QString &title, QWidget *parent) : StyledButton(parent)
{
    setTitle(title);
    setAccessibleName(title);
    setLook(SubtleSolidButtonStyle{});
    m_titleInset = 12;
    m_fixedHeight = 30;
}

TaskCheckbox::TaskCheckbox(double size, QWidget *parent) : QAbstractButton(parent), m_size(size)
{
    // A click does not toggle the box by itself. It shows m_done, which setDone changes, so the
    // owner decides whether a click takes effect.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(Strings::TextLookup::localizedText("Done"));
    setDone(false);
}

void TaskCheckbox::setDone(bool done)
{
    m_done = done;
    setAccessibleDescription(Strings::TextLookup::localizedText(done ? "Reopens this task" : "Marks this task complete"));
    // Read as a check box, checked while done, as the task rows' boxes are.
    DesignAccessibility::setRole(this, QAccessible::CheckBox);
    DesignAccessibility::setChecked(this, done);
    update();
}

bool TaskCheckbox::event(QEvent *event)
{
    // These events arrive because the constructor sets WA_Hover. They are noted here for the wash
    // and still passed on to the base class.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(event);
}

QSize TaskCheckbox::sizeHint() const
{
    // Rounded up so that a fractional box is not cut off: size 17.5 asks for 18 by 18, while
    // painting still uses 17.5.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void TaskCheckbox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Environment::appearance(this);
    const auto look = QuietControls::taskCheckbox(m_done, m_size);
    const QRectF box(0, 0, m_size, m_size);
    const QColor stroke = SystemAppearance::outlineLabel().resolve(a);
    // The inline action look: the label colour at 12 % while pressed, 6 % while hovered.
    if (isEnabled() && (isDown() || m_hovered)) {
        QColor wash = SystemColors::color(SystemColor::label, a);
        wash.setAlphaF(isDown() ? 0.12f : 0.06f);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(box, look.cornerRadius, look.cornerRadius);
    }
    if (look.filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(stroke);
        p.drawRoundedRect(box, look.cornerRadius, look.cornerRadius);
        // The checkmark is rounded up to whole units and centred: in a box of 20 it is 14 wide and
        // starts at 3.
        const int side = int(std::ceil(look.checkmarkPointSize));
        p.drawPixmap(QRectF(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side).toRect(),
                     Icons::pixmap(QStringLiteral("checkmark"), side, SystemColors::color(SystemColor::textBackground, a), false, devicePixelRatioF()));
    } else {
        p.setPen(QPen(stroke, look.strokeWidth));
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the outline moves in by half its width: a stroke of 1.5 is
        // inset by 0.75 and stays inside the box instead of being clipped at the widget's edge.
        const double inset = look.strokeWidth / 2;
        p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), look.cornerRadius, look.cornerRadius);
    }
    FocusRing::paintIfFocused(p, this, box, look.cornerRadius + 1);
}

CheckboxChoiceRow::CheckboxChoiceRow(const QString &label, double minimumHeight, double horizontalInset, QWidget *parent)
    : QAbstractButton(parent), m_minimumHeight(minimumHeight), m_inset(horizontalInset)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
}

namespace {
// The checkbox and its gap before the label.
constexpr int kChoiceMarkRoom = 30;
// A label dot and its gap.
constexpr int kLabelDotRoom = 16;
// A label symbol's frame and its gap.
constexpr int kLabelIconFrame = 20;
constexpr int kLabelIconRoom = kLabelIconFrame + 8;
} // namespace

// The width taken before the label, shared by the size hints and the line breaking. With both a
// dot and a symbol it is 30 + 16 + 28 = 74. Whatever paintEvent draws ahead of the label has to
// fit in it.
int CheckboxChoiceRow::markRoom() const
{
    return kChoiceMarkRoom + (m_dot ? kLabelDotRoom : 0) + (m_icon.isEmpty() ? 0 : kLabelIconRoom);
}

void CheckboxChoiceRow::setLabelIcon(const QString &symbol)
{
    // An unchanged symbol returns early and spares the surrounding layout a new pass; a changed
    // one alters markRoom and with it the size hints.
    if (symbol == m_icon)
        return;
    m_icon = symbol;
    updateGeometry();
    update();
}

void CheckboxChoiceRow::setLabelDot(std::optional<QColor> color)
{
    if (color == m_dot)
        return;
    m_dot = color;
    updateGeometry();
    update();
}

void CheckboxChoiceRow::setMaximumLines(int lines)
{
    // Zero and negative limits become 1, so the row has at least one line and lines() can rely on
    // it.
    m_maximumLines = std::max(1, lines);
    // A layout may then make it narrower than its label.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(m_maximumLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Minimum);
    // With several lines the height hint is a lower bound the row may grow past, and the layout
    // asks heightForWidth; with one line the height stays fixed at the hint.
    policy.setVerticalPolicy(m_maximumLines > 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maximumLines > 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

QSize CheckboxChoiceRow::sizeHint() const
{
    // Wide enough for the whole label on one line, even when wrapping is allowed; wrapping starts
    // only once a layout gives less.
    return {int(fontMetrics().horizontalAdvance(text()) + markRoom() + 2 * m_inset), int(std::max<double>(m_minimumHeight, fontMetrics().height() + 8))};
}

QSize CheckboxChoiceRow::minimumSizeHint() const
{
    if (m_maximumLines == 1)
        return sizeHint();
    // A wrapping row may shrink until one letter and an ellipsis fit beside the marks, while a
    // one-line row above keeps its full width as the minimum.
    return {int(markRoom() + 2 * m_inset + fontMetrics().horizontalAdvance(QStringLiteral("M\u2026"))), sizeHint().height()};
}

bool CheckboxChoiceRow::hasHeightForWidth() const { return m_maximumLines > 1; }

int CheckboxChoiceRow::heightForWidth(int width) const
{
    // Counts the same lines that paintEvent draws, so the height matches the text. With a line
    // spacing of 16, two lines need 2 * 16 + 8 = 40, unless m_minimumHeight is larger.
    const qsizetype count = std::max<qsizetype>(1, lines(width).size());
    return int(std::max<double>(m_minimumHeight, fontMetrics().lineSpacing() * count + 8));
}

QStringList CheckboxChoiceRow::lines(int width) const
{
    // What the marks and both insets leave for text: width 200 with inset 8 and no dot or symbol
    // gives 200 - 30 - 16 = 154. At least 1 is kept, so a very narrow row still has a positive
    // line width.
    const int room = std::max(1, int(width - markRoom() - 2 * m_inset));
    const QFontMetrics metrics = fontMetrics();
    // A one-line row returns its label whole, however narrow it is; eliding happens only in rows
    // that may wrap. An empty label also leaves here, as a single empty line.
    if (m_maximumLines == 1 || metrics.horizontalAdvance(text()) <= room)
        return {text()};
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    // Ends when the label runs out or the limit is reached. For a label that would wrap onto three
    // lines with a limit of two, the first is kept as broken and the second holds everything after
    // it, elided to the room.
    while (out.size() < m_maximumLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(room);
        // The last line takes the rest of the label, cut short.
        if (out.size() == m_maximumLines - 1)
            out << metrics.elidedText(text().mid(line.textStart()).trimmed(), Qt::ElideRight, room);
        else
            out << text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

bool CheckboxChoiceRow::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(event);
}

void CheckboxChoiceRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Environment::appearance(this);
    // With a colour identity in the environment the row paints its own accent box and hover;
    // without one it uses the desktop style's check box and a neutral hover.
    const bool identity = Environment::colorIdentity(this).has_value();
    if (m_hovered && isEnabled()) {
        QColor hover = identity ? QuietControls::choiceMark(true, a).fill : SystemColors::color(SystemColor::label, a);
        hover.setAlphaF(identity ? 0.1f : 0.06f);
        p.setPen(Qt::NoPen);
        p.setBrush(hover);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const auto mark = QuietControls::choiceMark(isChecked(), a);
    QRectF box(m_inset, height() / 2.0 - 7, 14, 14);
    if (!identity) {
        // This desktop's own check box, as the style draws it for a check box.
        QStyleOptionButton option;
        option.initFrom(this);
        // Focus and hover are shown for the whole row, by the ring and the wash, so the style must
        // not draw them again on the box.
        option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
        if (isDown())
            option.state |= QStyle::State_Sunken;
        const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
        const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
        option.rect = QRect(int(m_inset), (height() - h) / 2, w, h);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, this);
        // The style decides the indicator's size, so the label's start below must follow the
        // rectangle really used, not the 14 by 14 default.
        box = QRectF(option.rect);
    } else if (mark.filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(mark.fill);
        p.drawRoundedRect(box, 3, 3);
        p.drawPixmap(box.adjusted(2, 2, -2, -2).toRect(), Icons::pixmap(QStringLiteral("checkmark"), 10, mark.ink, false, devicePixelRatioF()));
    } else {
        p.setPen(QPen(SystemAppearance::outlineLabel().resolve(a), 1));
        p.setBrush(Qt::NoBrush);
        // Half a unit inwards puts the 1 wide outline wholly inside the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    double textLeft = box.right() + 8;
    if (m_dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(*m_dot);
        p.drawEllipse(QRectF(textLeft, height() / 2.0 - 4, 8, 8));
        textLeft += kLabelDotRoom;
    }
    if (!m_icon.isEmpty()) {
        // Painted by the contrast foreground as an icon: the label colour at 85 %.
        QColor ink = SystemColors::color(SystemColor::label, a);
        ink.setAlphaF(0.85f);
        constexpr int side = 13;
        const QPixmap icon = Icons::pixmap(m_icon, side, ink, false, devicePixelRatioF());
        // The symbol of 13 stands in the middle of its frame of 20, so 3.5 after textLeft. The
        // source rectangle is the whole pixmap in its own pixels, which fits it to the target at a
        // higher pixel ratio too.
        p.drawPixmap(QRectF(textLeft + (kLabelIconFrame - side) / 2.0, height() / 2.0 - side / 2.0, side, side), icon, QRectF(icon.rect()));
        textLeft += kLabelIconRoom;
    }
    p.setPen(SystemColors::color(SystemColor::label, a));
    // Explicit line breaks carry over the division from lines(), so the painter draws the lines
    // that were measured instead of wrapping again.
    p.drawText(QRectF(textLeft, 0, width() - textLeft - m_inset, height()), Qt::AlignLeft | Qt::AlignVCenter,
               m_maximumLines == 1 ? text() : lines(width()).join(QLatin1Char('\n')));
    FocusRing::paintIfFocused(p, this, QRectF(rect()), 6);
}

MenuToolButton::MenuToolButton(QWidget *parent)
    : QToolButton(parent)
{
    // A press opens the menu at once, with no separate arrow part to aim for.
    setPopupMode(QToolButton::InstantPopup);
}

void MenuToolButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Taking the menu features out of the option keeps the style from drawing its arrow. Only this
    // painted copy changes; the button still has its menu and opens it.
    option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace ostrel

#include "moc_QuietControls.cpp"
