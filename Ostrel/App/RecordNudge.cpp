/*
 * Shows one small card at a time in the corner of the screen, with a headline, buttons and an
 * optional countdown, without taking the focus from the program in use. Each showing ends the one
 * before it, restarts or clears the clock, and rebuilds the card inside a panel that is kept and
 * reused. The clock drives the countdown bar through its change signal, and pointing at the card
 * holds both the clock and whoever asked for the nudge. A button press closes the card first and
 * then runs the matching callback.
 */
#include "Ostrel/App/RecordNudge.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ostrel::app {

RecordNudgeClock::RecordNudgeClock()
{
    // Four ticks a second. The time left is computed from elapsed time and not from the number of
    // ticks, so a late tick does not slow the countdown.
    m_ticker.setInterval(250);
    connect(&m_ticker, &QTimer::timeout, this, &RecordNudgeClock::tick);
}

void RecordNudgeClock::reset()
{
    m_ticker.stop();
    m_remaining.reset();
    m_progress.reset();
    m_total = 0;
    m_elapsedBeforeHold = 0;
    m_held = false;
    emit changed();
}

void RecordNudgeClock::start(int seconds, bool paused)
{
    // Clears an earlier countdown and its hold, and emits changed once with no time remaining. A
    // paused start ends in that state, which the card shows as having no countdown.
    reset();
    if (paused)
        return;
    m_total = std::max(seconds, 0);
    m_remaining = m_total;
    m_progress = 0.0;
    m_since.start();
    // A countdown of nothing shows no running clock.
    if (m_total > 0)
        m_ticker.start();
    emit changed();
}

void RecordNudgeClock::setHeld(bool held)
{
    // Without a countdown there is nothing to hold. The check for an equal value matters as well:
    // a second hold in a row would add the same elapsed time twice.
    if (held == m_held || !m_remaining)
        return;
    m_held = held;
    if (held) {
        // Banks the time run so far; on release m_since starts again from zero. Held after 2.5 s
        // of 10, the clock has 2500 ms banked, and one second after the release it counts 3500 ms
        // and shows 7 s left.
        m_elapsedBeforeHold += m_since.elapsed();
        m_ticker.stop();
    } else {
        m_since.start();
        if (m_total > 0 && *m_remaining > 0)
            m_ticker.start();
    }
    emit changed();
}

void RecordNudgeClock::tick()
{
    const qint64 elapsed = m_elapsedBeforeHold + m_since.elapsed();
    const double gone = std::min(1.0, elapsed / (m_total * 1000.0));
    // Rounded up, so a second is shown until it has fully passed: 2.5 s into a countdown of 10,
    // ceil(7.5) gives 8 and the progress is 0.25. The division above needs m_total over 0, which
    // holds because the ticker is started only then.
    m_remaining = std::max(0, int(std::ceil(m_total - elapsed / 1000.0)));
    m_progress = gone;
    if (*m_remaining == 0)
        m_ticker.stop();
    emit changed();
}

namespace {

// The card: a rounded plate; pointing at it holds the countdown.
class NudgeCard : public QWidget {
public:
    explicit NudgeCard(RecordNudge &nudge) : m_nudge(&nudge)
    {
        setObjectName(QStringLiteral("recordNudgeCard"));
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        // Half a pixel in on each side, so that the one-pixel outline lies inside the widget and
        // on pixel centres instead of blurring over two rows.
        plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        const Appearance a = Environment::appearance(this);
        painter.fillPath(plate, SystemColors::color(SystemColor::windowBackground, a));
        painter.setPen(QPen(compositeOver(SystemColors::color(SystemColor::separator, a),
                                          SystemColors::color(SystemColor::windowBackground, a)), 1));
        painter.drawPath(plate);
    }
    void enterEvent(QEnterEvent *) override
    {
        if (m_nudge)
            m_nudge->hold(true);
    }
    void leaveEvent(QEvent *) override
    {
        if (m_nudge)
            m_nudge->hold(false);
    }

private:
    // A replaced card lives on until its deferred deletion, so it watches the nudge through a
    // pointer that turns null.
    QPointer<RecordNudge> m_nudge;
};

} // namespace

RecordNudge::RecordNudge() = default;

RecordNudge::~RecordNudge()
{
    delete m_panel;
}

RecordNudge &RecordNudge::shared()
{
    // Never deleted, so the panel is not destroyed along with static objects at exit, when
    // QApplication may already be gone.
    static RecordNudge *nudge = new RecordNudge;
    return *nudge;
}

void RecordNudge::dismiss()
{
    // The callback is taken out before it is called, so a nested dismiss finds none and it is told
    // of the end just once. It also means that a leave event from the hidden card reports nothing
    // more. The release is sent whether or not the card was being held.
    if (auto hold = std::exchange(m_onHoldChange, nullptr))
        hold(false);
    m_clock.reset();
    if (m_panel)
        m_panel->hide();
}

void RecordNudge::show(const NotificationCardContent &notice, std::function<void()> primary, std::function<void()> secondary,
                       std::function<void(bool)> onHoldChange, std::optional<int> countdown)
{
    // Comes before the new callbacks are stored, so that the release goes to whoever asked for the
    // previous nudge.
    dismiss();
    m_onHoldChange = std::move(onHoldChange);
    m_primary = std::move(primary);
    m_secondary = std::move(secondary);
    m_notice = notice;
    if (!m_panel) {
        // The flags and attributes together keep the focus where it is while the card appears on
        // top. Where the window manager is bypassed, the position set below is not rearranged by
        // it.
        m_panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                           | Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint);
        m_panel->setObjectName(QStringLiteral("recordNudge"));
        m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
        m_panel->setAttribute(Qt::WA_TranslucentBackground);
        m_panel->setFocusPolicy(Qt::NoFocus);
        new QVBoxLayout(m_panel);
        m_panel->layout()->setContentsMargins(0, 0, 0, 0);
    }
    // Has to precede buildCard, which adds the countdown bar only if the clock has a remaining
    // time.
    if (countdown)
        m_clock.start(*countdown, false);
    else
        m_clock.reset();
    buildCard();
    m_panel->adjustSize();
    const QSize size = m_panel->sizeHint();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();
    if (screen) {
        const QRect visible = screen->availableGeometry();
        // QRect::right() is the last column inside the rectangle, hence the +1. On an area 1920
        // wide starting at 0, a card 340 wide gets its left edge at 1580 less the inset.
        m_panel->setGeometry(visible.right() + 1 - size.width() - kScreenInset, visible.top() + kScreenInset, size.width(),
                             size.height());
    } else {
        m_panel->resize(size);
    }
    m_panel->show();
}

void RecordNudge::activate(const QString &label)
{
    // Copied before dismissing, because a callback may show another nudge, which replaces these
    // members while the old one is still running.
    std::function<void()> primary = m_primary;
    std::function<void()> secondary = m_secondary;
    const std::optional<QString> primaryLabel = m_notice ? m_notice->primaryLabel : std::nullopt;
    dismiss();
    // Only the primary label is matched. Every other label runs the one secondary callback, so
    // that callback cannot tell several secondary buttons apart.
    if (primaryLabel && *primaryLabel == label) {
        if (primary)
            primary();
    } else if (secondary) {
        secondary();
    }
}

void RecordNudge::hold(bool held)
{
    // The clock ignores this when there is no countdown, but the callback is still told, so a
    // nudge without a bar can be held too.
    m_clock.setHeld(held);
    if (m_onHoldChange)
        m_onHoldChange(held);
}

void RecordNudge::buildCard()
{
    QLayout *layout = m_panel->layout();
    // takeAt hands over the layout item, and deleting the item does not delete its widget, so the
    // two are disposed of separately.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the panel at once (a button of it may still be on the stack), freed later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const NotificationCardContent &n = *m_notice;
    auto *card = new NudgeCard(*this);
    card->setFixedWidth(340);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    const Appearance a = Environment::appearance(card);
    // Blended onto the background first, because QColor::name() at the end of this method writes
    // no alpha and a translucent label colour would come out too strong.
    const QColor label = compositeOver(SystemColors::color(SystemColor::label, a), SystemColors::color(SystemColor::windowBackground, a));

    auto *top = new QHBoxLayout;
    auto *symbol = new QLabel(card);
    symbol->setObjectName(QStringLiteral("recordNudgeSymbol"));
    symbol->setPixmap(Icons::pixmap(n.symbol, 20, AppPrimaryColor::shared().pairColor().resolve(a), false, card->devicePixelRatioF()));
    top->addWidget(symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *headline = new QLabel(n.headline, card);
    headline->setObjectName(QStringLiteral("recordNudgeHeadline"));
    headline->setFont(Typography::font(13, QFont::DemiBold));
    auto *context = new QLabel(n.context, card);
    context->setObjectName(QStringLiteral("recordNudgeContext"));
    context->setWordWrap(true);
    texts->addWidget(headline);
    texts->addWidget(context);
    if (n.timing) {
        auto *timing = new QLabel(*n.timing, card);
        timing->setObjectName(QStringLiteral("recordNudgeTiming"));
        texts->addWidget(timing);
    }
    if (n.detail) {
        auto *detail = new QLabel(*n.detail, card);
        detail->setObjectName(QStringLiteral("recordNudgeDetail"));
        detail->setFont(Typography::font(11));
        texts->addWidget(detail);
    }
    top->addLayout(texts, 1);
    auto *close = new RowActionButton(QStringLiteral("xmark"), tr("Dismiss"), card);
    close->setObjectName(QStringLiteral("recordNudgeClose"));
    connect(close, &QAbstractButton::clicked, this, &RecordNudge::dismiss);
    top->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(top);

    if (m_clock.remaining()) {
        auto *bar = new QProgressBar(card);
        bar->setObjectName(QStringLiteral("recordNudgeCountdown"));
        bar->setRange(0, 1000);
        bar->setTextVisible(true);
        bar->setFixedHeight(14);
        // Full at the start and emptying: at progress 0.25 of 10 s the bar stands at 750 and reads
        // "8 s". The fallbacks cover a clock reset while this card still exists.
        auto show = [bar, this] {
            bar->setValue(int(1000 * (1 - m_clock.progress().value_or(0))));
            bar->setFormat(tr("%1 s").arg(m_clock.remaining().value_or(0)));
        };
        show();
        // With the bar as context, the connection ends when the bar is deleted, so the clock does
        // not update cards that are gone.
        connect(&m_clock, &RecordNudgeClock::changed, bar, show);
        column->addWidget(bar);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Added before the primary button and after a stretch, so the row sits at the right with the
    // primary button last.
    for (const QString &text : n.secondary) {
        auto *b = new StyledButton(card);
        b->setTitle(text);
        b->setAccessibleName(text);
        b->setLook(SubtleSolidButtonStyle{});
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QAbstractButton::clicked, this, [this, text] { activate(text); });
        buttons->addWidget(b);
    }
    if (n.primaryLabel) {
        auto *b = new StyledButton(card);
        b->setObjectName(QStringLiteral("recordNudgePrimary"));
        b->setTitle(*n.primaryLabel);
        b->setAccessibleName(*n.primaryLabel);
        SubtleSolidButtonStyle look;
        look.primary = true;
        b->setLook(look);
        b->setFocusPolicy(Qt::NoFocus);
        const QString text = *n.primaryLabel;
        connect(b, &QAbstractButton::clicked, this, [this, text] { activate(text); });
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    // Reaches each label made above, nested layouts included, since all of them are children of
    // the card. The colour is fixed at this point and is taken anew when the next card is built.
    for (QLabel *l : card->findChildren<QLabel *>())
        l->setStyleSheet(QStringLiteral("color: %1;").arg(label.name()));
    layout->addWidget(card);
}

} // namespace ostrel::app
