#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/PopupWindow.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>

#include <algorithm>
#include <QtGui/QWheelEvent>

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackRegistration.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

QString NotificationCardContent::shownTitle(const QString &title, std::optional<int> remaining) const
{
    if (!isTimedDefault || !primaryLabel || title != *primaryLabel)
        return title;
    return title + QStringLiteral(" \u00B7 ") + QString::number(remaining.value_or(defaultSeconds.value_or(0))) + QLatin1Char('s');
}

std::vector<NotificationCardContent::Button> NotificationCardContent::buttons() const
{
    std::vector<Button> out;
    for (const QString &title : secondary)
        out.push_back({title, primaryLabel && title == *primaryLabel});
    if (primaryLabel)
        out.push_back({*primaryLabel, true});
    return out;
}

namespace {

// The thin bar of a card's countdown: a faint track, the accent filling it from the leading edge.
class CardProgressBar : public QWidget {
public:
    explicit CardProgressBar(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("notification.progress"));
        setFixedHeight(2);
        setAccessibleName(QString());
    }
    void setFraction(double fraction)
    {
        m_fraction = std::clamp(fraction, 0.0, 1.0);
        update();
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const Appearance a = Environment::appearance(this);
        QColor track = SystemColors::color(SystemColor::label, a);
        track.setAlphaF(0.055f);
        p.fillRect(rect(), track);
        p.fillRect(QRectF(0, 0, width() * m_fraction, height()), SystemAppearance::readableColor(a, AppPrimaryColor::shared().pairColor()));
    }

private:
    double m_fraction = 0;
};

QLabel *cardLine(const QString &text, const QString &name, QWidget *parent)
{
    auto *line = new QLabel(text, parent);
    line->setObjectName(name);
    line->setWordWrap(true);
    line->setFont(Typography::font(13));
    return line;
}

// A line led by its symbol (the timing and repeat lines); the caller colours both.
QWidget *symbolLine(const QString &text, const QString &name, QWidget *parent, QLabel **words, QLabel **symbol)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    *symbol = new QLabel(row);
    (*symbol)->setObjectName(name + QStringLiteral("Symbol"));
    // The text says it all; the symbol is not read out.
    DesignAccessibility::setConcealed(*symbol, true);
    layout->addWidget(*symbol, 0, Qt::AlignVCenter);
    *words = cardLine(text, name, row);
    (*words)->setWordWrap(false);
    layout->addWidget(*words, 1);
    return row;
}

} // namespace

NotificationCard::NotificationCard(const NotificationCardContent &content, QWidget *parent)
    : NotificationCard(content, NotificationCardPresentation::inApp, QIcon(), parent)
{
}

NotificationCard::NotificationCard(const NotificationCardContent &content, NotificationCardPresentation presentation,
                                   const QIcon &icon, QWidget *parent)
    : QWidget(parent), m_content(content), m_presentation(presentation)
{
    const bool screenLevel = presentation == NotificationCardPresentation::screenLevel;
    // A floating panel is never the key window; its buttons still look ready to take a click.
    if (screenLevel)
        Environment::set(this, Environment::controlAlwaysActive, true);
    setObjectName(QStringLiteral("notification.card"));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // The timing and repeat lines: their text and symbol take the contrast foreground.
    struct SymbolLine {
        QLabel *words;
        QLabel *symbol;
        QString name;
    };
    std::vector<SymbolLine> symbolLines;
    QLabel *symbol = nullptr;
    // The in-app symbol, drawn in its tone's colour for the appearance of the moment.
    QLabel *inkedSymbol = nullptr;
    const QIcon picture = icon.isNull() ? QGuiApplication::windowIcon() : icon;
    if (screenLevel && !picture.isNull()) {
        symbol = new QLabel(this);
        symbol->setObjectName(QStringLiteral("notification.icon"));
        symbol->setFixedSize(32, 32);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setPixmap(picture.pixmap(QSize(32, 32), devicePixelRatioF()));
    } else if (!content.symbol.isEmpty()) {
        symbol = new QLabel(this);
        symbol->setObjectName(QStringLiteral("notification.icon"));
        symbol->setFixedSize(30, 30);
        symbol->setAlignment(Qt::AlignCenter);
        // The tone's own colour: green for success, red for failure, the accent for active, the
        // neutral icon colour otherwise.
        inkedSymbol = symbol;
    }
    auto *headline = new QLabel(content.headline, this);
    headline->setObjectName(QStringLiteral("notification.headline"));
    headline->setFont(Typography::font(13, QFont::Medium));
    auto *close = new RowActionButton(QStringLiteral("xmark"), Strings::TextLookup::localizedText("Dismiss notification"), this);
    close->setObjectName(QStringLiteral("notification.dismiss"));
    connect(close, &QAbstractButton::clicked, this, &NotificationCard::closeRequested);

    for (const NotificationCardContent::Button &button : content.buttons()) {
        const QString shown = content.shownTitle(button.title, std::nullopt);
        StyledButton *b = nullptr;
        if (button.primary) {
            b = new StyledButton(this);
            b->setTitle(shown);
            b->setLook(AppPrimaryButtonStyle{true});
            // The primary look pads its title a little more, as in an empty state.
            Environment::set(b, Environment::quietStateAction, true);
            b->setObjectName(QStringLiteral("notification.primary"));
        } else {
            b = new QuietActionButton(shown, std::nullopt, ActionTone::neutral, this);
            b->setObjectName(QStringLiteral("notification.secondary"));
        }
        b->setAccessibleName(shown);
        // In the window Tab reaches the buttons, but a click leaves the keyboard on the page; a
        // floating panel is never the key window.
        b->setFocusPolicy(screenLevel ? Qt::NoFocus : Qt::TabFocus);
        b->setProperty("notificationTitle", button.title);
        const QString title = button.title;
        connect(b, &QAbstractButton::clicked, this, [this, title] {
            if (!m_staticPreview)
                Q_EMIT activated(title);
        });
        m_buttons.push_back(b);
    }

    // A headline alone goes on one row with its action when that fits; anything more, or a
    // headline too long for the row, takes the expanded layout.
    const int inner = kWidth - 24;
    int rowWidth = (symbol ? symbol->width() + 8 : 0) + QFontMetrics(headline->font()).horizontalAdvance(content.headline) + 8 + 22;
    for (StyledButton *b : m_buttons)
        rowWidth += 8 + b->sizeHint().width();
    m_singleRow = content.compact() && rowWidth <= inner;
    if (m_singleRow) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        if (symbol)
            row->addWidget(symbol, 0, Qt::AlignVCenter);
        row->addWidget(headline, 0, Qt::AlignVCenter);
        row->addStretch(1);
        for (StyledButton *b : m_buttons)
            row->addWidget(b, 0, Qt::AlignVCenter);
        row->addWidget(close, 0, Qt::AlignVCenter);
        column->addLayout(row);
    } else {
        headline->setWordWrap(true);
        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        if (symbol)
            top->addWidget(symbol, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(headline);
        const NotificationCardContent::Lines lines = content.lines();
        if (lines.context)
            texts->addWidget(cardLine(content.context, QStringLiteral("notification.context"), this));
        if (lines.timing) {
            SymbolLine line{nullptr, nullptr, content.timingSymbol};
            texts->addWidget(symbolLine(*content.timing, QStringLiteral("notification.timing"), this, &line.words, &line.symbol));
            symbolLines.push_back(line);
        }
        if (lines.repeating) {
            SymbolLine line{nullptr, nullptr, QStringLiteral("repeat")};
            texts->addWidget(symbolLine(Strings::TextLookup::localizedText("Repeats until done"), QStringLiteral("notification.repeats"), this,
                                        &line.words, &line.symbol));
            symbolLines.push_back(line);
        }
        if (lines.detail)
            texts->addWidget(cardLine(*content.detail, QStringLiteral("notification.detail"), this));
        top->addLayout(texts, 1);
        top->addWidget(close, 0, Qt::AlignTop);
        column->addLayout(top);
        if (!m_buttons.empty()) {
            int wanted = -8;
            for (StyledButton *b : m_buttons)
                wanted += 8 + b->sizeHint().width();
            // Actions too wide for one row stand one under the other rather than being squeezed.
            if (wanted <= inner) {
                auto *buttons = new QHBoxLayout;
                buttons->setSpacing(8);
                buttons->addStretch(1);
                for (StyledButton *b : m_buttons)
                    buttons->addWidget(b);
                column->addLayout(buttons);
            } else {
                auto *buttons = new QVBoxLayout;
                buttons->setSpacing(8);
                for (StyledButton *b : m_buttons)
                    buttons->addWidget(b, 0, Qt::AlignRight);
                column->addLayout(buttons);
            }
        }
    }
    // Tab reads the card as drawn: in one row its buttons come before the close button, which
    // otherwise stands above them.
    QWidget *previous = m_singleRow ? nullptr : close;
    for (StyledButton *b : m_buttons) {
        if (previous)
            QWidget::setTabOrder(previous, b);
        previous = b;
    }
    if (m_singleRow && previous)
        QWidget::setTabOrder(previous, close);
    m_progress = new CardProgressBar(this);
    m_progress->hide();
    column->addWidget(m_progress);

    // The texts' colours by palette, set again at an appearance switch (a style sheet would keep
    // the first appearance's).
    const auto recolour = [this, headline, symbol, inkedSymbol, symbolLines] {
        const Appearance now = Environment::appearance(this);
        if (inkedSymbol) {
            // The tone's own colour: green for success, red for failure, the accent for active,
            // the neutral icon colour otherwise.
            const QColor tint = actionToneColor(m_content.tone, true, true).resolve(now);
            inkedSymbol->setPixmap(Icons::pixmap(m_content.symbol, 16, tint, false, devicePixelRatioF()));
        }
        const QColor background = SystemColors::color(SystemColor::windowBackground, now);
        const QColor label = compositeOver(SystemColors::color(SystemColor::label, now), background);
        QColor muted = SystemColors::color(SystemColor::label, now);
        muted.setAlphaF(muted.alphaF() * 0.84f);
        muted = compositeOver(muted, background);
        for (const SymbolLine &line : symbolLines) {
            line.symbol->setPixmap(Icons::pixmap(line.name, 12, ContrastForeground::color(line.symbol, true), false, devicePixelRatioF()));
            QPalette p = line.words->palette();
            p.setColor(QPalette::WindowText, ContrastForeground::color(line.words, false));
            line.words->setPalette(p);
        }
        const auto contrastLine = [&symbolLines](const QLabel *l) {
            return std::any_of(symbolLines.begin(), symbolLines.end(),
                               [l](const SymbolLine &line) { return line.words == l || line.symbol == l; });
        };
        for (QLabel *l : findChildren<QLabel *>()) {
            if (l == symbol || contrastLine(l))
                continue;
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, l == headline ? label : muted);
            l->setPalette(p);
        }
        update();
    };
    recolour();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, recolour);
}

void NotificationCard::setCountdown(std::optional<int> remaining, std::optional<double> progress)
{
    m_remaining = remaining;
    m_progressValue = progress;
    if (m_registration)
        publish();
    for (StyledButton *b : m_buttons) {
        const QString shown = m_content.shownTitle(b->property("notificationTitle").toString(), remaining);
        b->setTitle(shown);
        b->setAccessibleName(shown);
    }
    m_progress->setVisible(progress.has_value());
    if (progress)
        static_cast<CardProgressBar *>(m_progress)->setFraction(*progress);
}

double NotificationCard::progressFraction() const
{
    return m_progress->isVisible() ? static_cast<CardProgressBar *>(m_progress)->fraction() : -1;
}

void NotificationCard::setStaticPreview(bool preview)
{
    m_staticPreview = preview;
    for (StyledButton *b : m_buttons) {
        b->setAttribute(Qt::WA_TransparentForMouseEvents, preview);
        if (b->look().index() == 3)
            b->setLook(AppPrimaryButtonStyle{!preview});
    }
}

void NotificationCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    handOff();
}

void NotificationCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Its page went out of sight (another section): the notice leaves the stack with it, and
    // comes back, published afresh, when the page shows again. A minimized window keeps it.
    if (m_registration && !event->spontaneous()) {
        delete m_registration;
        m_registration = nullptr;
    }
}

void NotificationCard::handOffIfShown()
{
    if (isVisible())
        handOff();
}

void NotificationCard::handOff()
{
    if (m_registration || m_hosted || m_staticPreview || m_presentation != NotificationCardPresentation::inApp)
        return;
    ActionFeedbackStore *store = ActionFeedbackHost::storeFor(parentWidget());
    // Signed out the stack shows nothing: the card then stays where it is.
    if (!store || !store->owner || !store->owner())
        return;
    // A child: the notice leaves the stack when this card goes.
    m_registration = new ActionFeedbackRegistration(*store, this);
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->hide();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    publish();
}

void NotificationCard::publish()
{
    ActionFeedbackRegistration::Card card;
    card.content = m_content;
    card.remaining = m_remaining;
    card.progress = m_progressValue;
    card.accessibilityID = objectName().isEmpty() ? QStringLiteral("notification.card") : objectName();
    // The stack answers with action identifiers; this card's signals carry the button titles.
    QPointer<NotificationCard> self(this);
    card.activate = [self](const QString &actionID) {
        if (!self)
            return;
        const NotificationCardContent &c = self->m_content;
        QString title = actionID;
        if (c.primaryLabel && c.primaryActionID.value_or(*c.primaryLabel) == actionID) {
            title = *c.primaryLabel;
        } else {
            for (const QString &secondary : c.secondary)
                if (c.secondaryActionIDs.value(secondary, secondary) == actionID) {
                    title = secondary;
                    break;
                }
        }
        Q_EMIT self->activated(title);
    };
    card.dismiss = [self] {
        if (self)
            Q_EMIT self->closeRequested();
    };
    m_registration->update(std::move(card));
}

void NotificationCard::paintEvent(QPaintEvent *)
{
    if (m_registration)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // Square in an opaque popup: its corners would show what no compositor blends in.
    const qreal radius = PopupWindow::inOpaqueForm(this) ? 0 : cornerRadius();
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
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

QWidget *NotificationCard::swipeTarget()
{
    if (m_presentation == NotificationCardPresentation::screenLevel && window() != this)
        return window();
    return this;
}

void NotificationCard::placeAt(double offset)
{
    if (m_restingPos)
        swipeTarget()->move(*m_restingPos + QPoint(int(offset), 0));
}

void NotificationCard::applySwipe(NotificationSwipeDismissGesture::Answer answer)
{
    using Kind = NotificationSwipeDismissGesture::Answer::Kind;
    if (answer.kind == Kind::ignore)
        return;
    const bool reduceMotion = AppearanceMonitor::shared().current().reduceMotion;
    if (m_slideBack)
        m_slideBack->stop();
    if (!m_restingPos)
        m_restingPos = swipeTarget()->pos();
    switch (answer.kind) {
    case Kind::follow:
        m_swipeOffset = answer.offset;
        // With reduced motion the card stays put while the fingers move; the outcome is the same.
        if (!reduceMotion)
            placeAt(m_swipeOffset);
        return;
    case Kind::cancel: {
        const double from = m_swipeOffset;
        m_swipeOffset = 0;
        if (reduceMotion || from == 0) {
            placeAt(0);
            m_restingPos.reset();
            return;
        }
        if (!m_slideBack) {
            m_slideBack = new QVariantAnimation(this);
            m_slideBack->setDuration(160);
            m_slideBack->setEasingCurve(QEasingCurve::OutCubic);
            connect(m_slideBack, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { placeAt(v.toDouble()); });
            connect(m_slideBack, &QVariantAnimation::finished, this, [this] {
                placeAt(0);
                m_restingPos.reset();
            });
        }
        m_slideBack->setStartValue(from);
        m_slideBack->setEndValue(0.0);
        m_slideBack->start();
        return;
    }
    case Kind::dismiss:
        // Left where the swipe ended; the host removes the card.
        m_restingPos.reset();
        Q_EMIT closeRequested();
        return;
    case Kind::ignore:
        return;
    }
}

void NotificationCard::wheelEvent(QWheelEvent *event)
{
    if (m_staticPreview) {
        event->ignore();
        return;
    }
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
                    [this] {
                        applySwipe(m_swipe.update(Phase::ended, true, false, 0, 0));
                        followSwipeEverywhere();
                    });
        }
        answer = m_swipe.update(m_swipe.tracking ? Phase::changed : Phase::began, precise, false, dx, dy);
        if (m_swipe.tracking)
            m_swipePause->start();
        break;
    }
    followSwipeEverywhere();
    if (answer.kind == NotificationSwipeDismissGesture::Answer::Kind::ignore && !m_swipe.horizontal) {
        event->ignore();   // not the card's: the views under it scroll as usual
        return;
    }
    event->accept();
    applySwipe(answer);
}

void NotificationCard::followSwipeEverywhere()
{
    if (m_swipe.tracking == m_filtering || !qApp)
        return;
    m_filtering = m_swipe.tracking;
    if (m_filtering)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool NotificationCard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !m_swipe.tracking || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    // The card's own children hand their scrolling up to it as usual; other windows keep theirs.
    if (target == this || isAncestorOf(target) || target->window() != window() || !isVisible())
        return false;
    wheelEvent(static_cast<QWheelEvent *>(event));
    return event->isAccepted();
}

} // namespace ostrel

#include "moc_NotificationCard.cpp"
