/*
 * Brings a finished import's notice to the user, as a card in the window's feedback stack when one
 * can be used, else as a card of its own in the host's corner. refresh() decides between them and
 * runs when the store changes or setSectionsShown() gets a new value; both cards lead back to
 * activate() or to the store's dismissNotice(). The free functions at the end keep the store
 * current by calling its refresh().
 */
#include "Ostrel/Import/ImportCompletionOverlay.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackRegistration.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Import/ImportNavigation.h"
#include "OstrelKit/Strings/Catalogue.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

// The destination's kind picks the label alone. The action ID is the same for each, and the
// callbacks in refresh() ignore it, since openNotice() gives the destination.
NotificationCardContent ImportCompletionOverlay::content(const ImportActivityStore::Notice &notice)
{
    NotificationCardContent content;
    content.headline = notice.headline;
    if (std::holds_alternative<ImportActivityStore::CategoryDestination>(notice.destination))
        content.primaryLabel = Strings::App::openCategory();
    else if (std::holds_alternative<ImportActivityStore::TaskListDestination>(notice.destination))
        content.primaryLabel = Strings::App::openTaskList();
    else if (std::holds_alternative<ImportActivityStore::NotesDestination>(notice.destination))
        content.primaryLabel = Strings::App::openNotes();
    else
        content.primaryLabel = Strings::App::reviewImport();
    content.primaryActionID = QStringLiteral("review-import");
    content.symbol = QStringLiteral("checkmark.circle");
    content.tone = ActionTone::success;
    return content;
}

ImportCompletionOverlay::ImportCompletionOverlay(ImportActivityStore &store, QWidget *host, Open open)
    : QWidget(host), m_store(&store), m_open(open ? std::move(open) : Open(ImportNavigation::postDestination))
{
    setObjectName(QStringLiteral("import.completion"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::insets(Spacing::xLarge, Spacing::xLarge));
    host->installEventFilter(this);
    connect(&store, &ImportActivityStore::changed, this, &ImportCompletionOverlay::refresh);
    refresh();
}

NotificationCard *ImportCompletionOverlay::card() const
{
    return m_card;
}

// Defined here, where ActionFeedbackRegistration is complete, as the unique_ptr to it needs for
// deletion; the header only declares that class.
ImportCompletionOverlay::~ImportCompletionOverlay() = default;

void ImportCompletionOverlay::activate()
{
    if (!m_store)
        return;
    // Copied first: should openNotice() make the store emit changed, refresh() would replace
    // m_shown before its scope was read.
    const std::optional<QString> scope = m_shown ? std::optional<QString>(m_shown->scope) : std::nullopt;
    const std::optional<ImportActivityStore::Destination> destination = m_store->openNotice();
    if (destination && scope && m_open)
        m_open(*scope, *destination);
}

void ImportCompletionOverlay::setSectionsShown(bool shown)
{
    if (shown == m_sectionsShown)
        return;
    m_sectionsShown = shown;
    refresh();
}

void ImportCompletionOverlay::refresh()
{
    const std::optional<ImportActivityStore::Notice> notice = m_store && m_sectionsShown ? m_store->notice() : std::nullopt;
    // An unchanged notice keeps its card and the way it is shown, so signing in while it stands
    // does not move it to the stack.
    if (notice != m_shown) {
        if (m_card) {
            // Ended from the card's own button: it goes once the click has returned.
            m_card->hide();
            m_card->deleteLater();
        }
        m_shown = notice;
        m_registration.reset();
        ActionFeedbackStore *stack = ActionFeedbackHost::storeFor(parentWidget());
        // Signed out, the stack shows nothing: the card then draws itself.
        if (notice && stack && stack->owner && stack->owner()) {
            // One registration per notice: the next notice is a new card in the stack.
            m_registration = std::make_unique<ActionFeedbackRegistration>(*stack);
            ActionFeedbackRegistration::Card card;
            card.content = content(*notice);
            card.accessibilityID = QStringLiteral("import.completion.notice");
            // The callbacks are handed to the registration and could be called after this widget
            // is gone, hence the guarded pointer.
            QPointer<ImportCompletionOverlay> self(this);
            card.activate = [self](const QString &) {
                if (self)
                    self->activate();
            };
            card.dismiss = [self] {
                if (self && self->m_store)
                    self->m_store->dismissNotice();
            };
            m_registration->update(std::move(card));
        } else if (notice) {
            m_card = new NotificationCard(content(*notice), this);
            m_card->setObjectName(QStringLiteral("import.completion.card"));
            layout()->addWidget(m_card);
            connect(m_card, &NotificationCard::activated, this, [this](const QString &) { activate(); });
            connect(m_card, &NotificationCard::closeRequested, this, [this] {
                if (m_store)
                    m_store->dismissNotice();
            });
        }
    }
    if (m_registration) {
        hide();
        return;
    }
    setVisible(notice.has_value());
    if (notice) {
        place();
        raise();
    }
}

// Sized first, because the corner is reckoned from the overlay's own size: a host of 1000 by 700
// and an overlay of 360 by 120 give the position 640, 580. The layout's margins hold the card off
// the edges.
void ImportCompletionOverlay::place()
{
    adjustSize();
    const QWidget *host = parentWidget();
    move(host->width() - width(), host->height() - height());
}

bool ImportCompletionOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden overlay is skipped, since refresh() places it when it shows again.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void refreshImportActivityWhenActive(ImportActivityStore &store)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, &store, [target = &store](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            target->refresh();
    });
}

void refreshImportActivityOnKeyChange(ImportActivityStore &store, std::function<QString()> key)
{
    // The lambda is copied for each trigger, so last sits behind a shared pointer; copies with a
    // value of their own would each read again for the same key. Key "a:3" reads once, a second
    // "a:3" does nothing, "a:4" reads again. last starts unset, so the first call reads even when
    // the key is empty.
    auto refresh = [target = QPointer<ImportActivityStore>(&store), key = std::move(key), last = std::make_shared<std::optional<QString>>()] {
        if (!target)
            return;
        QString now = key();
        if (*last == now)
            return;
        *last = std::move(now);
        target->refresh();
    };
    QObject::connect(&OpHub::shared(), &OpHub::revisionsChanged, &store, refresh);
    // Signing in to another account moves no revision of the outbox.
    const NotificationCenter::Token token =
        NotificationCenter::defaultCenter().addObserver(AuthClient::kAuthChanged, [refresh](const Notification &) { refresh(); });
    // The signal connection above ends with the store, its context object; the observer has no
    // such tie and is removed by its token when the store is destroyed.
    QObject::connect(&store, &QObject::destroyed, [token] { NotificationCenter::defaultCenter().removeObserver(token); });
    refresh();
}

} // namespace ostrel

#include "moc_ImportCompletionOverlay.cpp"
