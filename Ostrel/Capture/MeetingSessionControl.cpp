#include "Ostrel/Capture/MeetingSessionControl.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QFrame>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace ostrel::capture {

namespace S = ostrel::Strings;
using Kind = MeetingSessionStatus::Kind;

namespace SessionLook {

QString stateSymbol(const MeetingSessionStatus &status)
{
    if (status.warning)
        return QStringLiteral("exclamationmark.triangle");
    switch (status.kind) {
    case Kind::starting:
    case Kind::preparation:
        return QStringLiteral("arrow.trianglehead.2.clockwise.rotate.90");
    case Kind::capture:
        return status.paused ? QStringLiteral("pause") : QStringLiteral("waveform");
    case Kind::ready:
        return QStringLiteral("checkmark");
    case Kind::discarded:
        return QStringLiteral("info.circle");
    case Kind::failure:
    case Kind::noConversation:
        break;
    }
    return QStringLiteral("exclamationmark.triangle");
}

DynamicColor tint(const MeetingSessionStatus &status)
{
    if (status.kind == Kind::capture && !status.paused)
        return DynamicColor::system(SystemColor::red);
    if (status.warning)
        return ColorTokens::readableMutedColor(DynamicColor::system(SystemColor::orange));
    return DynamicColor([](const Appearance &a) {
        QColor c = SystemColors::color(SystemColor::label, a);
        c.setAlphaF(c.alphaF() * (a.highContrast ? 0.85 : 0.65));
        return c;
    });
}

QString accessibilityValue(const MeetingSessionStatus &status)
{
    return status.elapsed ? status.label + QStringLiteral(" · ") + *status.elapsed : status.label;
}

} // namespace SessionLook

namespace {
constexpr double kIconSide = 12;
}

MeetingSessionControl::MeetingSessionControl(Placement placement, QWidget *parent) : QAbstractButton(parent), m_placement(placement)
{
    setObjectName(placement == Placement::toolbar ? QStringLiteral("ostrel.meeting.status")
                                                  : QStringLiteral("ostrel.meeting.sidebar.controls"));
    setToolTip(S::App::meetingStatusAndControls());
    setAccessibleName(S::App::meetingStatusAndControls());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(placement == Placement::toolbar ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { requestPresented(!m_presented); });
}

void MeetingSessionControl::setStatus(const MeetingSessionStatus &status)
{
    if (m_status == status)
        return;
    m_status = status;
    setAccessibleDescription(SessionLook::accessibilityValue(status));
    if (m_popover)
        m_popover->setStatus(status);
    updateGeometry();
    update();
}

QString MeetingSessionControl::stateText() const { return m_status ? m_status->label : QString(); }

QSize MeetingSessionControl::sizeHint() const
{
    if (m_placement == Placement::sidebar) {
        const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium));
        const double width = 12 + kIconSide + 8 + QFontMetricsF(body).horizontalAdvance(stateText()) + 4 + 8 + 11 + 12;
        return QSize(int(std::ceil(width)), 38);
    }
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    const QFontMetricsF fm(caption);
    double width = 8 + kIconSide + 7 + fm.horizontalAdvance(stateText());
    if (m_status && m_status->elapsed)
        width += 7 + QFontMetricsF(Typography::monospaced(caption.pointSizeF())).horizontalAdvance(*m_status->elapsed);
    width += 7 + 9 + 8;
    return QSize(int(std::ceil(width)), 32);
}

void MeetingSessionControl::paintEvent(QPaintEvent *)
{
    if (!m_status)
        return;
    const Appearance appearance = Environment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    const QColor muted = ColorTokens::mutedForeground().resolve(appearance);
    const QRectF bounds(rect());
    ButtonState state;
    state.enabled = isEnabled();
    state.pressed = isDown();
    state.hovered = underMouse();
    state.appearance = appearance;
    if (m_placement == Placement::sidebar) {
        const ButtonSpec spec = ButtonStyles::subtleSolid(SubtleSolidButtonStyle{false, false, false, m_presented, false}, state);
        QPainterPath shape;
        shape.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), spec.cornerRadius, spec.cornerRadius);
        painter.fillPath(shape, spec.fill);
        if (spec.darkening.alpha() > 0)
            painter.fillPath(shape, spec.darkening);
        if (spec.border && spec.borderWidth > 0)
            painter.strokePath(shape, QPen(*spec.border, spec.borderWidth));
        if (hasFocus())
            FocusRing::paint(painter, this, bounds, spec.cornerRadius);
    } else {
        if (underMouse() || isDown()) {
            QColor fill = label;
            fill.setAlphaF(isDown() ? 0.1 : 0.06);
            QPainterPath shape;
            shape.addRoundedRect(bounds, 6, 6);
            painter.fillPath(shape, fill);
        }
        if (hasFocus())
            FocusRing::paint(painter, this, bounds, 6);
    }
    const double padding = m_placement == Placement::toolbar ? 8 : 12;
    const double spacing = m_placement == Placement::toolbar ? 7 : 8;
    double x = padding;
    const double mid = bounds.center().y();
    const qreal dpr = devicePixelRatioF();
    const QColor tint = SessionLook::tint(*m_status).resolve(appearance);
    painter.drawPixmap(QRectF(x, mid - kIconSide / 2, kIconSide, kIconSide),
                       Icons::pixmap(SessionLook::stateSymbol(*m_status), int(kIconSide), tint, false, dpr), QRectF());
    x += kIconSide + spacing;
    const QFont font = m_placement == Placement::toolbar
                           ? Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal))
                           : Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium));
    const double chevron = m_placement == Placement::toolbar ? 9 : 11;
    const double textRight = bounds.width() - padding - chevron - spacing;
    auto drawText = [&](const QString &text, const QFont &f) {
        painter.setFont(f);
        painter.setPen(label);
        const QFontMetricsF fm(f);
        const QString shown = fm.elidedText(text, Qt::ElideRight, std::max(0.0, textRight - x));
        painter.drawText(QRectF(x, 0, std::max(0.0, textRight - x), bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += fm.horizontalAdvance(shown) + spacing;
    };
    drawText(m_status->label, font);
    if (m_placement == Placement::toolbar && m_status->elapsed)
        drawText(*m_status->elapsed, Typography::monospaced(font.pointSizeF()));
    const QString arrow = m_placement == Placement::toolbar ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    const double arrowX = m_placement == Placement::toolbar ? std::min(x, bounds.width() - padding - chevron) : bounds.width() - padding - chevron;
    painter.drawPixmap(QRectF(arrowX, mid - chevron / 2, chevron, chevron), Icons::pixmap(arrow, int(chevron), muted, false, dpr), QRectF());
}

void MeetingSessionControl::keyPressEvent(QKeyEvent *event)
{
    if (clickOnReturn(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void MeetingSessionControl::requestPresented(bool presented)
{
    if (presented == m_presented)
        return;
    setPresented(presented);
    Q_EMIT presentedChanged(presented);
}

void MeetingSessionControl::setPresented(bool presented)
{
    if (presented == m_presented && (presented == bool(m_window)))
        return;
    m_presented = presented;
    if (presented && m_status)
        showPopover();
    else
        hidePopover();
    update();
}

void MeetingSessionControl::showPopover()
{
    if (m_window)
        return;
    // Framed like the sync popover: without a frame it had no edge against the window under it.
    auto *window = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    window->setFrameShape(QFrame::StyledPanel);
    window->setObjectName(QStringLiteral("ostrel.meeting.status.popover-window"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A click on the control while open only closes the popover (it is not replayed to reopen it).
    window->setAttribute(Qt::WA_NoMouseReplay);
    window->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(window);
    const int edge = window->frameWidth();
    layout->setContentsMargins(edge, edge, edge, edge);
    QPointer<MeetingSessionControl> self(this);
    auto closeThen = [self](std::function<void()> MeetingSessionActions::*member) {
        return [self, member] {
            if (!self)
                return;
            const auto action = self->m_actions.*member;
            self->requestPresented(false);
            if (action)
                action();
        };
    };
    MeetingSessionActions actions = m_actions;
    actions.onOpen = closeThen(&MeetingSessionActions::onOpen);
    actions.onSettings = closeThen(&MeetingSessionActions::onSettings);
    actions.onDismiss = closeThen(&MeetingSessionActions::onDismiss);
    m_popover = new MeetingSessionPopover(*m_status, std::move(actions), [self] {
        if (self)
            self->requestPresented(false);
    }, m_defaults, {}, window);
    layout->addWidget(m_popover);
    window->installEventFilter(this);
    // Its whole height: adjustSize() would cap it at part of a small screen.
    window->resize(window->sizeHint());
    // Below the toolbar control, beside the sidebar row; kept on the screen.
    QPoint at = m_placement == Placement::toolbar ? mapToGlobal(QPoint(width() / 2 - window->width() / 2, height() + 4))
                                                  : mapToGlobal(QPoint(width() + 4, 0));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - window->width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - window->height())));
    }
    window->move(at);
    m_window = window;
    window->show();
}

void MeetingSessionControl::hidePopover()
{
    if (QWidget *window = m_window) {
        m_window = nullptr;
        window->removeEventFilter(this);
        window->close();
    }
}

bool MeetingSessionControl::eventFilter(QObject *watched, QEvent *event)
{
    // Closed from outside (a click elsewhere): the flag follows.
    if (watched == m_window && event->type() == QEvent::Hide) {
        m_window = nullptr;
        if (m_presented) {
            m_presented = false;
            update();
            Q_EMIT presentedChanged(false);
        }
    }
    return QAbstractButton::eventFilter(watched, event);
}

} // namespace ostrel::capture

#include "moc_MeetingSessionControl.cpp"
