#include "Ostrel/Capture/MeetingCompletionCard.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/PopupWindow.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackRegistration.h"
#include "Ostrel/Design/NotificationCard.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include "OstrelKit/Strings/TextLookup.h"
#include "Platform/Compositor/DesktopTaskbar.h"

namespace ostrel::capture {

namespace S = ostrel::Strings;

double completionProgress(Date shownAt, Date now)
{
    const double seconds = MeetingCompletionCenter::kNoticeMilliseconds / 1000.0;
    return std::max(0.0, 1.0 - now.secondsSince(shownAt) / seconds);
}

NotificationCardContent completionCardContent(const MeetingCompletionCenter::Notice &notice)
{
    NotificationCardContent content;
    content.headline = S::App::yourNotesAreReady();
    content.context = notice.title;
    content.primaryLabel = S::App::openNotes();
    content.symbol = QStringLiteral("checkmark.circle");
    content.tone = ActionTone::success;
    return content;
}

MeetingCompletionCard::MeetingCompletionCard(MeetingCompletionCenter &center, MeetingCompletionCenter::Notice notice,
                                             bool screenLevel, QWidget *parent)
    : QWidget(parent), m_center(&center), m_notice(std::move(notice))
{
    setObjectName(QStringLiteral("ostrel.meeting.completion.card"));
    auto *column = new QVBoxLayout(this);
    // In the panel the card keeps room for its shadow; the overlay pads it itself.
    const int margin = screenLevel ? 24 : 0;
    column->setContentsMargins(margin, margin, margin, margin);
    m_card = new NotificationCard(completionCardContent(m_notice),
                                  screenLevel ? NotificationCardPresentation::screenLevel : NotificationCardPresentation::inApp,
                                  QIcon::fromTheme(QStringLiteral("ostrel")), this);
    m_card->setObjectName(QStringLiteral("ostrel.meeting.completion.notice"));
    connect(m_card, &NotificationCard::activated, this, [this](const QString &) { activate(); });
    connect(m_card, &NotificationCard::closeRequested, this, &MeetingCompletionCard::close);
    column->addWidget(m_card);
    connect(&m_ticker, &QTimer::timeout, this, &MeetingCompletionCard::refresh);
    connect(&center, &MeetingCompletionCenter::changed, this, &MeetingCompletionCard::refresh);
    m_ticker.start(100);
    refresh();
}

void MeetingCompletionCard::refresh()
{
    const bool current = m_center && m_center->isCurrent(m_notice);
    setVisible(current);
    if (!current) {
        m_ticker.stop();
        return;
    }
    m_card->setCountdown(std::nullopt, completionProgress(m_notice.shownAt, m_center->now()));
}

void MeetingCompletionCard::activate()
{
    if (m_center)
        m_center->open(m_notice);
}

void MeetingCompletionCard::close()
{
    if (m_center)
        m_center->dismiss(m_notice.id);
}

void installCompletionPanel(MeetingCompletionCenter &center)
{
    auto panel = std::make_shared<QPointer<QWidget>>();
    center.closePanel = [panel] {
        if (*panel)
            (*panel)->deleteLater();
        *panel = nullptr;
    };
    QPointer<MeetingCompletionCenter> owner(&center);
    center.presentPanel = [panel, owner](const MeetingCompletionCenter::Notice &notice) {
        if (!owner)
            return;
        if (*panel)
            (*panel)->deleteLater();
        auto *window = new PopupWindow(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::WindowDoesNotAcceptFocus);
        window->setObjectName(QStringLiteral("ostrel.meeting.completion.panel"));
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen && !QGuiApplication::screens().isEmpty())
            screen = QGuiApplication::screens().constFirst();
        const bool translucent = window->prepareForm(screen);
        auto *card = new MeetingCompletionCard(*owner, notice, true, window);
        // Room for the card's shadow only where the panel's clear parts are blended away.
        if (translucent) {
            auto *shadow = new QGraphicsDropShadowEffect(card->card());
            shadow->setColor(QColor(0, 0, 0, 31));
            shadow->setBlurRadius(16);
            shadow->setOffset(0, 3);
            card->card()->setGraphicsEffect(shadow);
        } else {
            card->layout()->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(card);
        window->adjustSize();
        const QSize size = window->sizeHint();
        if (screen) {
            const QRect visible = screen->availableGeometry();
            window->setGeometry(visible.right() + 1 - size.width() - 16, visible.top() + 16, size.width(), size.height());
        } else {
            window->resize(size);
        }
        window->winId();
        DesktopTaskbar::keepOff(window->windowHandle());
        window->show();
        *panel = window;
    };
}

MeetingCompletionOverlay::MeetingCompletionOverlay(MeetingCompletionCenter &center, QWidget *host)
    : QWidget(host), m_center(&center)
{
    setObjectName(QStringLiteral("ostrel.meeting.completion.in-app"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    host->installEventFilter(this);
    connect(&center, &MeetingCompletionCenter::changed, this, &MeetingCompletionOverlay::refresh);
    connect(&m_ticker, &QTimer::timeout, this, &MeetingCompletionOverlay::publish);
    refresh();
}

MeetingCompletionOverlay::~MeetingCompletionOverlay() = default;

void MeetingCompletionOverlay::publish()
{
    const auto &current = m_center ? m_center->current() : std::optional<MeetingCompletionCenter::Notice>();
    if (!m_registration || !current)
        return;
    ActionFeedbackRegistration::Card card;
    card.content = completionCardContent(*current);
    card.progress = completionProgress(current->shownAt, m_center->now());
    card.accessibilityID = QStringLiteral("ostrel.meeting.completion.notice");
    QPointer<MeetingCompletionCenter> center = m_center;
    const MeetingCompletionCenter::Notice notice = *current;
    card.activate = [center, notice](const QString &) {
        if (center)
            center->open(notice);
    };
    card.dismiss = [center, id = notice.id] {
        if (center)
            center->dismiss(id);
    };
    m_registration->update(std::move(card));
}

void MeetingCompletionOverlay::refresh()
{
    const auto &current = m_center ? m_center->current() : std::optional<MeetingCompletionCenter::Notice>();
    const bool shows = current && current->inApp;
    const std::optional<Uuid> id = shows ? std::optional<Uuid>(current->id) : std::nullopt;
    if (id != m_shown) {
        // Ended from the card's own buttons: it goes once their click has returned.
        if (m_card) {
            m_card->hide();
            m_card->deleteLater();
        }
        m_shown = id;
        m_registration.reset();
        m_ticker.stop();
        ActionFeedbackStore *store = ActionFeedbackHost::storeFor(parentWidget());
        // Signed out, the stack shows nothing: the card then draws itself.
        if (shows && store && store->owner && store->owner()) {
            // One registration per notice: a new notice is a new card in the stack.
            m_registration = std::make_unique<ActionFeedbackRegistration>(*store);
            m_ticker.start(100);
            publish();
        } else if (shows) {
            m_card = new MeetingCompletionCard(*m_center, *current, false, this);
            layout()->addWidget(m_card);
        }
    }
    if (m_registration) {
        hide();
        return;
    }
    setVisible(shows);
    if (shows) {
        place();
        raise();
    }
}

void MeetingCompletionOverlay::place()
{
    adjustSize();
    const QWidget *host = parentWidget();
    move(host->width() - width(), host->height() - height());
}

bool MeetingCompletionOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

MeetingCompletionObservers::MeetingCompletionObservers(MeetingCompletionCenter &center,
                                                       std::function<void(const QString &)> onReveal, QObject *parent)
    : QObject(parent), m_center(&center), m_onReveal(std::move(onReveal)), m_revision(center.revision())
{
    connect(&center, &MeetingCompletionCenter::changed, this, [this] {
        if (!m_center || m_center->revision() == m_revision)
            return;
        m_revision = m_center->revision();
        markOpenNotesRead();
    });
    connect(static_cast<QGuiApplication *>(QCoreApplication::instance()), &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            markOpenNotesRead();
    });
}

void MeetingCompletionObservers::appear()
{
    if (m_revealID && m_onReveal)
        m_onReveal(*m_revealID);
    if (m_center)
        m_center->syncScope();
    markOpenNotesRead();
}

void MeetingCompletionObservers::setOpenNotesID(const std::optional<QString> &id)
{
    if (id == m_openNotesID)
        return;
    m_openNotesID = id;
    markOpenNotesRead();
}

void MeetingCompletionObservers::setOwner(const std::optional<QString> &owner)
{
    if (owner == m_owner)
        return;
    m_owner = owner;
    if (m_center)
        m_center->syncScope();
}

void MeetingCompletionObservers::setSignedIn(bool signedIn)
{
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    if (m_center)
        m_center->syncScope();
}

void MeetingCompletionObservers::setRevealID(const std::optional<QString> &id)
{
    if (id == m_revealID)
        return;
    m_revealID = id;
    if (id && m_onReveal)
        m_onReveal(*id);
}

void MeetingCompletionObservers::markOpenNotesRead()
{
    if (m_center && m_openNotesID && m_center->foreground())
        m_center->markRead(*m_openNotesID);
}

} // namespace ostrel::capture

#include "moc_MeetingCompletionCard.cpp"
