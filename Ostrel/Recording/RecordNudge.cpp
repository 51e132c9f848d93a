/*
 * Shows one floating notice at the top right of the screen, with an optional countdown. show()
 * dismisses the previous notice, stores the new callbacks, starts the clock and then builds the
 * card, which follows the clock through its changed signal. Pointing at the card holds the clock
 * and tells the caller; a pressed button dismisses the card first and runs its action after. A
 * countdown that ends only stops the clock: the card stays until dismiss() or the next show().
 */
#include "Ostrel/Recording/RecordNudge.h"

#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/PopupWindow.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ostrel::app {

RecordNudgeClock::RecordNudgeClock()
{
    m_ticker.setInterval(100);
    connect(&m_ticker, &QTimer::timeout, this, &RecordNudgeClock::tick);
}

void RecordNudgeClock::reset()
{
    m_ticker.stop();
    m_remaining.reset();
    m_progress.reset();
    m_countdown = {};
    m_held = false;
    emit changed();
}

// A paused start leaves the clock empty, as after reset(), so remaining() has no value and a card
// built then shows no countdown.
void RecordNudgeClock::start(int seconds, bool paused)
{
    reset();
    if (paused)
        return;
    // One reading of the time serves both the start and the first refresh, so no time passes
    // between them.
    const QDateTime now = m_now();
    m_countdown = NotificationCountdown::start(seconds, now);
    refresh(now);
    // A countdown of nothing shows no running clock.
    if (m_countdown.duration > 0)
        m_ticker.start();
    else
        m_countdown.finished = true;
    emit changed();
}

// Repeated calls with the same value and calls on an empty clock change nothing and emit nothing.
void RecordNudgeClock::setHeld(bool held)
{
    if (held == m_held || !m_remaining)
        return;
    m_held = held;
    const QDateTime now = m_now();
    m_countdown.setHeld(held, now);
    refresh(now);
    if (held)
        m_ticker.stop();
    else if (!m_countdown.finished)
        m_ticker.start();
    emit changed();
}

void RecordNudgeClock::refresh(const QDateTime &now)
{
    m_remaining = m_countdown.remainingSeconds(now);
    m_progress = m_countdown.progress(now);
}

void RecordNudgeClock::tick()
{
    const QDateTime now = m_now();
    refresh(now);
    // The values are refreshed before this test, so the last changed signal carries the final
    // reading.
    if (m_countdown.remaining(now) <= 0) {
        m_countdown.finished = true;
        m_ticker.stop();
    }
    emit changed();
}

RecordNudge::RecordNudge() = default;

RecordNudge::~RecordNudge()
{
    // The pointer is null if the panel has already been destroyed, and deleting null does nothing.
    delete m_panel;
}

RecordNudge &RecordNudge::shared()
{
    // Made at first use and not deleted, so its destructor, which deletes a widget, does not run
    // at exit when the application object may be gone.
    static RecordNudge *nudge = new RecordNudge;
    return *nudge;
}

void RecordNudge::dismiss()
{
    // The handler is taken out before it is called: if it calls dismiss() again, that call finds
    // none and does not loop. It hears false even when the card was not held.
    if (auto hold = std::exchange(m_onHoldChange, nullptr))
        hold(false);
    m_clock.reset();
    if (m_panel)
        m_panel->hide();
}

void RecordNudge::show(const NotificationCardContent &notice, std::function<void()> primary, std::function<void()> secondary,
                       std::function<void(bool)> onHoldChange, std::optional<int> countdown)
{
    // Comes before the new handlers are stored, so the release of the hold goes to the owner of
    // the old notice.
    dismiss();
    m_onHoldChange = std::move(onHoldChange);
    m_primary = std::move(primary);
    m_secondary = std::move(secondary);
    m_notice = notice;
    if (!m_panel) {
        m_panel = new PopupWindow(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                                  | Qt::BypassWindowManagerHint);
        m_panel->setObjectName(QStringLiteral("recordNudge"));
        m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
        m_panel->setFocusPolicy(Qt::NoFocus);
        new QVBoxLayout(m_panel);
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    // Room for the card's shadow inside the transparent panel; none where nothing blends it.
    if (m_panel->prepareForm(screen))
        m_panel->layout()->setContentsMargins(24, 24, 24, 24);
    else
        m_panel->layout()->setContentsMargins(0, 0, 0, 0);
    // Must come before buildCard(), which connects a countdown only if the clock already has a
    // value.
    if (countdown)
        m_clock.start(*countdown, false);
    else
        m_clock.reset();
    buildCard();
    m_panel->adjustSize();
    const QSize size = m_panel->sizeHint();
    if (screen) {
        const QRect visible = screen->availableGeometry();
        // QRect::right() is the last column inside, hence the 1. On a screen 1920 wide from 0 a
        // card 360 wide starts at 1919 + 1 - 360 - 16 = 1544.
        m_panel->setGeometry(visible.right() + 1 - size.width() - kScreenInset, visible.top() + kScreenInset, size.width(),
                             size.height());
    } else {
        m_panel->resize(size);
    }
    m_panel->show();
}

void RecordNudge::activate(const QString &label)
{
    // Copies, because the action may call show() and replace both members while it is still
    // running.
    std::function<void()> primary = m_primary;
    std::function<void()> secondary = m_secondary;
    const std::optional<QString> primaryLabel = m_notice ? m_notice->primaryLabel : std::nullopt;
    dismiss();
    // Any label other than the primary one runs the secondary action, also when the notice has no
    // primary label.
    if (primaryLabel && *primaryLabel == label) {
        if (primary)
            primary();
    } else if (secondary) {
        secondary();
    }
}

void RecordNudge::hold(bool held)
{
    m_clock.setHeld(held);
    if (m_onHoldChange)
        m_onHoldChange(held);
}

void RecordNudge::buildCard()
{
    QLayout *layout = m_panel->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the panel at once (a button of it may still be on the stack), freed later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // The program's icon from the desktop's theme, where it is installed; else the card's symbol.
    auto *card = new NotificationCard(*m_notice, NotificationCardPresentation::screenLevel, QIcon::fromTheme(QStringLiteral("ostrel")));
    if (m_panel->translucentForm()) {
        auto *shadow = new QGraphicsDropShadowEffect(card);
        shadow->setColor(QColor(0, 0, 0, 31));
        shadow->setBlurRadius(16);
        shadow->setOffset(0, 3);
        card->setGraphicsEffect(shadow);
    }
    // Pointing at the card holds the countdown.
    connect(card, &NotificationCard::hovered, this, &RecordNudge::hold);
    connect(card, &NotificationCard::closeRequested, this, &RecordNudge::dismiss);
    connect(card, &NotificationCard::activated, this, &RecordNudge::activate);
    if (m_clock.remaining()) {
        auto show = [card, this] { card->setCountdown(m_clock.remaining().value_or(0), m_clock.progress()); };
        show();
        // The card is the connection's context, so the connection ends with the card and the
        // captured pointer is not used after it.
        connect(&m_clock, &RecordNudgeClock::changed, card, show);
    }
    layout->addWidget(card);
}

} // namespace ostrel::app

#include "moc_RecordNudge.cpp"
