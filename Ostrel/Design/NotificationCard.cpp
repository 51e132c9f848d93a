#include "Ostrel/Design/NotificationCard.h"

#include <QtCore/QTimer>
#include <QtGui/QWheelEvent>

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

NotificationCard::NotificationCard(const NotificationCardContent &content, QWidget *parent)
    : QWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("notificationCard"));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    const Appearance a = Environment::appearance(this);
    const QColor label = compositeOver(SystemColors::color(SystemColor::label, a), SystemColors::color(SystemColor::windowBackground, a));

    auto *top = new QHBoxLayout;
    if (!content.symbol.isEmpty()) {
        auto *symbol = new QLabel(this);
        symbol->setObjectName(QStringLiteral("notificationCardSymbol"));
        const DynamicColor tint = content.tone == ActionTone::neutral ? AppPrimaryColor::shared().pairColor()
                                                                      : actionToneColor(content.tone, true, false);
        symbol->setPixmap(Icons::pixmap(content.symbol, 20, tint.resolve(a), false, devicePixelRatioF()));
        top->addWidget(symbol, 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *headline = new QLabel(content.headline, this);
    headline->setObjectName(QStringLiteral("notificationCardHeadline"));
    headline->setFont(Typography::font(13, QFont::DemiBold));
    headline->setWordWrap(true);
    texts->addWidget(headline);
    if (!content.context.isEmpty()) {
        auto *context = new QLabel(content.context, this);
        context->setObjectName(QStringLiteral("notificationCardContext"));
        context->setWordWrap(true);
        texts->addWidget(context);
    }
    if (content.timing) {
        auto *timing = new QLabel(*content.timing, this);
        timing->setObjectName(QStringLiteral("notificationCardTiming"));
        texts->addWidget(timing);
    }
    if (content.detail) {
        auto *detail = new QLabel(*content.detail, this);
        detail->setObjectName(QStringLiteral("notificationCardDetail"));
        detail->setFont(Typography::font(11));
        detail->setWordWrap(true);
        texts->addWidget(detail);
    }
    top->addLayout(texts, 1);
    auto *close = new RowActionButton(QStringLiteral("xmark"), Strings::TextLookup::localizedText("Dismiss"), this);
    close->setObjectName(QStringLiteral("notificationCardClose"));
    connect(close, &QAbstractButton::clicked, this, &NotificationCard::closeRequested);
    top->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(top);

    m_countdown = new QProgressBar(this);
    m_countdown->setObjectName(QStringLiteral("notificationCardCountdown"));
    m_countdown->setRange(0, 1000);
    m_countdown->setTextVisible(true);
    m_countdown->setFixedHeight(14);
    m_countdown->hide();
    column->addWidget(m_countdown);

    if (content.primaryLabel || !content.secondary.isEmpty()) {
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        const auto addButton = [&](const QString &text, bool primary) {
            auto *b = new StyledButton(this);
            b->setTitle(text);
            b->setAccessibleName(text);
            SubtleSolidButtonStyle look;
            look.primary = primary;
            b->setLook(look);
            b->setFocusPolicy(Qt::NoFocus);
            if (primary)
                b->setObjectName(QStringLiteral("notificationCardPrimary"));
            connect(b, &QAbstractButton::clicked, this, [this, text] { Q_EMIT activated(text); });
            buttons->addWidget(b);
        };
        for (const QString &text : content.secondary)
            addButton(text, false);
        if (content.primaryLabel)
            addButton(*content.primaryLabel, true);
        column->addLayout(buttons);
    }
    for (QLabel *l : findChildren<QLabel *>())
        l->setStyleSheet(QStringLiteral("color: %1;").arg(label.name()));
}

void NotificationCard::setCountdown(std::optional<int> remaining, std::optional<double> progress)
{
    m_countdown->setVisible(remaining.has_value());
    if (!remaining)
        return;
    m_countdown->setValue(int(1000 * (1 - progress.value_or(0))));
    m_countdown->setFormat(Strings::TextLookup::localizedText("%1 s").arg(*remaining));
}

void NotificationCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const Appearance a = Environment::appearance(this);
    painter.fillPath(plate, SystemColors::color(SystemColor::windowBackground, a));
    painter.setPen(QPen(compositeOver(SystemColors::color(SystemColor::separator, a), SystemColors::color(SystemColor::windowBackground, a)), 1));
    painter.drawPath(plate);
}

void NotificationCard::enterEvent(QEnterEvent *)
{
    Q_EMIT hovered(true);
}

void NotificationCard::leaveEvent(QEvent *)
{
    Q_EMIT hovered(false);
}

void NotificationCard::applySwipe(NotificationSwipeDismissGesture::Answer answer)
{
    using Kind = NotificationSwipeDismissGesture::Answer::Kind;
    if (answer.kind == Kind::ignore)
        return;
    if (!m_restingPos)
        m_restingPos = pos();
    m_swipeOffset = answer.kind == Kind::follow ? answer.offset : 0;
    move(*m_restingPos + QPoint(int(m_swipeOffset), 0));
    if (answer.kind != Kind::follow)
        m_restingPos.reset();
    if (answer.kind == Kind::dismiss)
        Q_EMIT closeRequested();
}

void NotificationCard::wheelEvent(QWheelEvent *event)
{
    using Phase = NotificationSwipeDismissGesture::Phase;
    const bool precise = !event->pixelDelta().isNull() || event->phase() != Qt::NoScrollPhase;
    const double dx = -event->pixelDelta().x();
    const double dy = -event->pixelDelta().y();
    NotificationSwipeDismissGesture::Answer answer;
    switch (event->phase()) {
    case Qt::ScrollBegin: answer = m_swipe.update(Phase::began, precise, false, dx, dy); break;
    case Qt::ScrollUpdate: answer = m_swipe.update(Phase::changed, precise, false, dx, dy); break;
    case Qt::ScrollEnd: answer = m_swipe.update(Phase::ended, precise, false, dx, dy); break;
    case Qt::ScrollMomentum: answer = m_swipe.update(Phase::changed, precise, true, dx, dy); break;
    case Qt::NoScrollPhase:
        // X11 sends no phases: a swipe begins with its first event and ends after a pause.
        if (!m_swipePause) {
            m_swipePause = new QTimer(this);
            m_swipePause->setSingleShot(true);
            m_swipePause->setInterval(150);
            connect(m_swipePause, &QTimer::timeout, this,
                    [this] { applySwipe(m_swipe.update(Phase::ended, true, false, 0, 0)); });
        }
        answer = m_swipe.update(m_swipe.tracking ? Phase::changed : Phase::began, precise, false, dx, dy);
        if (m_swipe.tracking)
            m_swipePause->start();
        break;
    }
    if (answer.kind == NotificationSwipeDismissGesture::Answer::Kind::ignore && !m_swipe.horizontal) {
        event->ignore();   // not the card's: the views under it scroll as usual
        return;
    }
    event->accept();
    applySwipe(answer);
}

} // namespace ostrel
