/*
 * Draws the sign-in button by hand, with its busy spinner, and floats a small badge over its top
 * edge. State changes only set fields and ask for a repaint; paintEvent then reduces them to one
 * interaction, has the style turn that into colours, and paints chrome, spinner or icon, and text.
 * The badge is a separate widget living in an ancestor of the button, so it follows the button
 * through event filters and the button deletes it explicitly.
 */
#include "Ostrel/Design/AuthenticationButton.h"
#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>
#include <QtCore/QTimerEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace ostrel {

namespace {

// Read anew at each paint and not stored, so an update() is enough to take over a changed
// appearance or accent.
Appearance authAppearance() { return AppearanceMonitor::shared().current(); }

QColor authAccent(const Appearance &appearance) { return AppPrimaryColor::shared().pairColor().resolve(appearance); }

// A provider's logo before the label.
constexpr int kLeadIconSize = 20;

// Used both to measure the badge and to paint it; the two must agree or the text no longer fits
// its box.
QFont badgeFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)); }

// Where the badge is drawn: the page that scrolls, or the window, holding the button; it stands
// over the button's top edge, so the button itself cannot draw it.
QWidget *badgeHost(QWidget *button)
{
    // Climbs until the next parent up is a scroll area's viewport, or until the window is reached.
    // For a button in a form in a scrolled page the result is the page, so the badge scrolls along
    // and is clipped with it. A button without a parent gives null.
    QWidget *w = button->parentWidget();
    while (w && !w->isWindow() && w->parentWidget()) {
        QWidget *up = w->parentWidget();
        auto *area = qobject_cast<QAbstractScrollArea *>(up->parentWidget());
        if (area && area->viewport() == up)
            break;
        w = up;
    }
    return w;
}

} // namespace

// --- "Last used" badge ----------------------------------------------------------------------------

class AuthenticationLastUsedBadge final : public QWidget {
public:
    explicit AuthenticationLastUsedBadge(QWidget *button) : m_button(button)
    {
        setObjectName(QStringLiteral("ostrel.auth.lastUsed"));
        // The badge covers part of the button's top corner; clicks there must go to what lies
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
        connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, qOverload<>(&QWidget::update));
        // This filter stays for the badge's whole life, so a button that gets its first parent
        // later still triggers follow().
        button->installEventFilter(this);
    }

    // Placed again whenever the button or a widget between it and the host moves or shows.
    void follow()
    {
        QWidget *host = badgeHost(m_button);
        if (!host) {
            hide();
            return;
        }
        if (parentWidget() != host) {
            setParent(host);
            // The button's value says it; the picture is not read.
            DesignAccessibility::setDecorative(this);
        }
        // Drops the filters on the previous ancestors first, since the button may have moved to
        // another container; those already deleted read as null and are skipped.
        for (const QPointer<QWidget> &w : std::exchange(m_watched, {}))
            if (w)
                w->removeEventFilter(this);
        // The host itself is not watched: the badge is its child and moves with it.
        for (QWidget *w = m_button->parentWidget(); w && w != host; w = w->parentWidget()) {
            w->installEventFilter(this);
            m_watched.emplace_back(w);
        }
        const QFontMetrics metrics(badgeFont());
        const QString text = Strings::TextLookup::localizedText("Last used");
        // Leaves 8 on the left and right of the text and 2 above and below.
        const QSize size(metrics.horizontalAdvance(text) + 16, metrics.height() + 4);
        resize(size);
        // In the top trailing corner, 8 to the left and 8 up.
        move(m_button->mapTo(host, QPoint(m_button->width() - size.width() - 8, -8)));
        // Asks about visibility relative to the host, so a badge placed before the window is shown
        // appears together with it.
        setVisible(m_button->isVisibleTo(host));
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            follow();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const Appearance appearance = authAppearance();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        // The base colour goes first; the 12% accent alone would let the button's edge show
        // through the badge.
        p.fillPath(shape, SystemColors::color(SystemColor::textBackground, appearance));
        p.fillPath(shape, ColorMath::fadedBy(authAccent(appearance), 0.12));
        p.setFont(badgeFont());
        p.setPen(SystemColors::color(SystemColor::label, appearance));
        p.drawText(rect(), Qt::AlignCenter, Strings::TextLookup::localizedText("Last used"));
    }

private:
    // A plain pointer is enough because the button's destructor deletes the badge.
    QWidget *m_button;
    std::vector<QPointer<QWidget>> m_watched;
};

// --- button --------------------------------------------------------------------------------------

AuthenticationButtonStyle::Interaction AuthenticationButtonStyle::interaction(bool enabled, bool windowActive, bool pressed, bool hovered)
{
    // The order is the priority: a pressed button in an inactive window is reported as inactive,
    // and a pressed one under the pointer as pressed.
    if (!enabled)
        return Interaction::disabled;
    if (!windowActive)
        return Interaction::inactive;
    if (pressed)
        return Interaction::pressed;
    if (hovered)
        return Interaction::hovered;
    return Interaction::idle;
}

QColor AuthenticationButtonStyle::accentFillColor(const Appearance &appearance)
{
    QColor resolved = authAccent(appearance);
    if (!resolved.isValid())
        resolved = QColor(0x00, 0x7A, 0xFF);
    const RGB24 rgb = (RGB24(resolved.red()) << 16) | (RGB24(resolved.green()) << 8) | RGB24(resolved.blue());
    // The default primary label is white, so the accent is adjusted for a contrast of 4.5 against
    // white. A tint given through setColors bypasses this and is used as it is.
    return ColorMath::colorFromRGB24(ColorMath::contrastAdjustedColor(rgb, {0xFFFFFF}, 4.5));
}

// Takes the raw pressed and hovered flags beside the interaction because they are used separately:
// the secondary fill and the primary's pressed border follow the flags, while the primary's shade
// follows the interaction. A primary button held down in an inactive window thus gets the border
// but no shade.
AuthenticationButtonStyle::Spec AuthenticationButtonStyle::spec(Interaction interaction, bool pressed, bool hovered,
                                                                const Appearance &appearance) const
{
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    Spec s;
    s.border = Qt::transparent;
    s.shade = Qt::transparent;
    s.shadeStroke = Qt::transparent;
    const bool disabled = interaction == Interaction::disabled;
    if (disabled)
        s.label = ColorMath::fadedBy(label, appearance.highContrast ? 0.85 : 0.65);
    else if (emphasis == Emphasis::primary)
        s.label = labelColor.value_or(QColor(Qt::white));
    else
        s.label = label;

    if (disabled)
        s.fill = ColorMath::fadedBy(label, 0.08);
    else if (emphasis == Emphasis::primary)
        s.fill = tint.value_or(accentFillColor(appearance));
    else
        s.fill = ColorMath::fadedBy(label, pressed ? 0.10 : hovered ? 0.06 : 0.025);

    // A secondary button keeps its outline when disabled; a primary one has a border only while
    // pressed.
    if (emphasis == Emphasis::secondary) {
        s.border = SystemColors::color(SystemColor::separator, appearance);
        s.borderWidth = appearance.increasedContrast ? 1.5 : 1;
    } else if (!disabled && pressed) {
        s.border = ColorMath::fadedBy(QColor(Qt::white), 0.4);
        s.borderWidth = 2;
    }
    if (emphasis == Emphasis::primary && !disabled) {
        if (interaction == Interaction::pressed)
            s.shade = ColorMath::fadedBy(QColor(Qt::black), 0.12);
        else if (interaction == Interaction::hovered) {
            s.shade = ColorMath::fadedBy(QColor(Qt::black), 0.06);
            s.shadeStroke = ColorMath::fadedBy(labelColor.value_or(QColor(Qt::white)), 0.2);
        }
    }
    return s;
}

// Paints from the bottom up: fill, shade, shade outline, border, focus ring. The painter must come
// without a brush, since drawPath would otherwise fill the shape again over the layers below.
void AuthenticationButtonStyle::paintChrome(QPainter &p, QWidget *button, const Spec &s)
{
    // The half-point inset puts a one-point line on pixel centres, so it stays sharp and inside
    // the widget.
    const QRectF r = QRectF(button->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, s.cornerRadius, s.cornerRadius);
    p.fillPath(shape, s.fill);
    if (s.shade.alpha())
        p.fillPath(shape, s.shade);
    if (s.shadeStroke.alpha()) {
        p.setPen(QPen(s.shadeStroke, 1));
        p.drawPath(shape);
    }
    if (s.border.alpha() && s.borderWidth > 0) {
        // A pen straddles its path, so the path moves in by half the width: a border of 2 runs 1
        // inside the edge and covers 0 to 2. The radius shrinks by the same amount to keep the
        // corners parallel.
        const double inset = s.borderWidth / 2;
        QPainterPath inner;
        inner.addRoundedRect(r.adjusted(inset, inset, -inset, -inset), s.cornerRadius - inset, s.cornerRadius - inset);
        p.setPen(QPen(s.border, s.borderWidth));
        p.drawPath(inner);
    }
    if (button->hasFocus())
        FocusRing::paint(p, button, r, s.cornerRadius);
}

AuthenticationButton::AuthenticationButton(AuthenticationButtonStyle::Emphasis emphasis, QWidget *parent) : QPushButton(parent)
{
    m_style.emphasis = emphasis;
    setCursor(Qt::PointingHandCursor);
    setFont(Typography::font(13, QFont::Medium));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, qOverload<>(&QWidget::update));
}

void AuthenticationButton::setColors(std::optional<QColor> tint, std::optional<QColor> label)
{
    m_style.tint = std::move(tint);
    m_style.labelColor = std::move(label);
    update();
}

// Changes only the picture; presses are held back by setInert. The early return also keeps a
// repeated call from starting a second timer whose id would replace the first.
void AuthenticationButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy)
        m_spinTimer = startTimer(80);
    else if (m_spinTimer)
        killTimer(std::exchange(m_spinTimer, 0));
    update();
}

// Blocks presses in the mouse and key handlers while the button stays enabled for Qt; paintEvent
// treats it as disabled.
void AuthenticationButton::setInert(bool inert)
{
    if (m_inert == inert)
        return;
    m_inert = inert;
    // Kept enabled so the keyboard stays on it; assistive technology hears it as unavailable.
    DesignAccessibility::setUnavailable(this, inert);
    // Ends the down state of a press that is under way at the switch.
    setDown(false);
    update();
}

void AuthenticationButton::mousePressEvent(QMouseEvent *event)
{
    if (m_inert) {
        // Accepted without reaching QPushButton: the button does not go down, and the press does
        // not travel on to the parent.
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void AuthenticationButton::keyPressEvent(QKeyEvent *event)
{
    // Only the keys that could activate the button are swallowed when inert; Tab and the rest
    // pass, so focus can still move away. Accepting them also keeps Return from reaching a
    // dialog's default button.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        if (m_inert) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QPushButton::keyPressEvent(event);
}

AuthenticationButton::~AuthenticationButton()
{
    // The badge belongs to its host, so it would outlive the button and keep a dangling pointer to
    // it. If the host went first, m_badge already reads null and the delete does nothing.
    delete m_badge.data();
}

void AuthenticationButton::setLastUsed(bool lastUsed)
{
    if (m_lastUsed == lastUsed)
        return;
    m_lastUsed = lastUsed;
    // The badge is marked decorative, so assistive technology learns of it through this
    // description.
    setAccessibleDescription(lastUsed ? Strings::TextLookup::localizedText("Last used") : QString());
    if (lastUsed) {
        auto *badge = static_cast<AuthenticationLastUsedBadge *>(m_badge.data());
        if (!badge)
            m_badge = badge = new AuthenticationLastUsedBadge(this);
        // A new badge has no parent yet; follow() gives it one, or keeps it hidden until the
        // button has a parent.
        badge->follow();
    } else {
        delete m_badge.data();
    }
}

QSize AuthenticationButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The 60 covers the icon with its gap (28) and 16 on both sides: a text 120 wide asks for 180.
    return {fm.horizontalAdvance(text()) + 60, 44};
}

QSize AuthenticationButton::minimumSizeHint() const { return {80, 44}; }

void AuthenticationButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    m_hovered = true;
    update();
}

void AuthenticationButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    m_hovered = false;
    update();
}

void AuthenticationButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_spinTimer) {
        m_spinPhase = (m_spinPhase + 1) % 12;
        update();
        return;
    }
    // QAbstractButton runs timers of its own, for auto-repeat and animated clicks, so foreign ids
    // must be passed on.
    QPushButton::timerEvent(event);
}

void AuthenticationButton::paintEvent(QPaintEvent *)
{
    const Appearance appearance = authAppearance();
    const bool pressed = isDown();
    // A window that is not visible counts as active, so a button rendered off screen gets its
    // normal look.
    const auto interaction = AuthenticationButtonStyle::interaction(isEnabled() && !m_inert, isActiveWindow() || !window()->isVisible(), pressed, m_hovered);
    const auto s = m_style.spec(interaction, pressed, m_hovered, appearance);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    AuthenticationButtonStyle::paintChrome(p, this, s);
    // The label row: spinner or icon, 8 points, then the text; centred.
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const bool hasLead = m_busy || !icon().isNull();
    const int lead = m_busy ? 16 + 8 : hasLead ? kLeadIconSize + 8 : 0;
    // Centres lead and text as one block: at width 300 with a text of 100, the spinner (lead 24)
    // starts at 88 and the text at 112. The spinner takes the icon's place while busy.
    int x = (width() - textWidth - lead) / 2;
    const int cy = height() / 2;
    if (m_busy) {
        const QColor spin = ColorMath::fadedBy(s.label, 1.0);
        for (int i = 0; i < 8; ++i) {
            const double angle = (i + m_spinPhase) * M_PI / 4;
            // The strokes fade in around the circle, from 0.25 opacity for the first to 1.0 for
            // the eighth. They reach 7 from the centre, which with the pen's half width of 1 just
            // fills the 16-wide box.
            p.setPen(QPen(ColorMath::fadedBy(spin, 0.25 + 0.75 * i / 7.0), 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(x + 8 + 4 * std::cos(angle), cy + 4 * std::sin(angle)),
                       QPointF(x + 8 + 7 * std::cos(angle), cy + 7 * std::sin(angle)));
        }
        x += lead;
    } else if (!icon().isNull()) {
        icon().paint(&p, QRect(x, cy - kLeadIconSize / 2, kLeadIconSize, kLeadIconSize));
        x += lead;
    }
    p.setPen(s.label);
    p.setFont(font());
    // The 2 extra points keep the last glyph from being clipped at the measured width.
    p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace ostrel

#include "moc_AuthenticationButton.cpp"
