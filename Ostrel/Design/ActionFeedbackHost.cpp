#include "Ostrel/Design/ActionFeedbackHost.h"

#include <optional>

#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/ActionFeedbackStore.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

constexpr char kCoverable[] = "ostrel.feedbackMayCover";

// Inside an area a card may cover, below `host`: the nearest widget that says decides.
bool insideCoverable(const QWidget *button, const QWidget *host)
{
    for (const QWidget *w = button; w && w != host; w = w->parentWidget()) {
        const QVariant says = w->property(kCoverable);
        if (says.isValid())
            return says.toBool();
    }
    return false;
}

} // namespace

void ActionFeedbackHost::letCardsCover(QWidget *area, bool cover)
{
    area->setProperty(kCoverable, cover);
}

ActionFeedbackHost::ActionFeedbackHost(QWidget *host, ActionFeedbackStore &store) : QWidget(host), m_store(store)
{
    setObjectName(QStringLiteral("actionFeedbackHost"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    host->installEventFilter(this);
    connect(&store, &ActionFeedbackStore::changed, this, &ActionFeedbackHost::rebuild);
    m_owner = store.owner ? store.owner() : std::nullopt;
    rebuild();
    adoptShownCards();
}

void ActionFeedbackHost::adoptShownCards()
{
    // The stack's own cards are hosted and stay; a nearer stack below the host keeps its cards.
    for (NotificationCard *card : parentWidget()->findChildren<NotificationCard *>())
        if (!isAncestorOf(card) && storeFor(card->parentWidget()) == &m_store)
            card->handOffIfShown();
}

void ActionFeedbackHost::followOwner()
{
    std::optional<QString> owner = m_store.owner ? m_store.owner() : std::nullopt;
    if (owner == m_owner)
        return;
    m_owner = std::move(owner);
    // The owner may have come before this is heard of (a sign-in learns its account after its
    // new session): the cards shown for it since stay.
    m_store.clearOtherOwners();
    if (m_owner)
        adoptShownCards();
}

ActionFeedbackStore *ActionFeedbackHost::storeFor(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *host = w->findChild<ActionFeedbackHost *>(QString(), Qt::FindDirectChildrenOnly))
            return &host->store();
    }
    return nullptr;
}

bool ActionFeedbackHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return false;
}

bool ActionFeedbackHost::updateInPlace()
{
    const std::vector<ActionFeedbackStore::Entry> &entries = m_store.entries();
    if (entries.size() != m_shown.size() || entries.empty())
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Shown &shown = m_shown[i];
        if (shown.id != entries[i].id || shown.content != entries[i].content ||
            shown.activating != m_store.isActivating(entries[i].id))
            return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].remaining || entries[i].progress)
            m_shown[i].card->setCountdown(entries[i].remaining, entries[i].progress);
    return true;
}

void ActionFeedbackHost::rebuild()
{
    if (updateInPlace())
        return;
    m_shown.clear();
    auto *column = static_cast<QVBoxLayout *>(layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A button of the card may still be on the stack: out of sight now, freed later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    QPointer<ActionFeedbackStore> store(&m_store);
    for (const ActionFeedbackStore::Entry &entry : m_store.entries()) {
        auto *card = new NotificationCard(entry.content, this);
        card->setHosted(true);
        if (entry.accessibilityID)
            card->setObjectName(*entry.accessibilityID);
        if (entry.remaining || entry.progress)
            card->setCountdown(entry.remaining, entry.progress);
        // A card at work on its button shows it cannot be pressed again.
        card->setEnabled(!m_store.isActivating(entry.id));
        const QUuid id = entry.id;
        connect(card, &NotificationCard::closeRequested, this, [store, id] {
            if (store)
                store->dismiss(id);
        });
        const NotificationCardContent content = entry.content;
        connect(card, &NotificationCard::activated, this, [store, id, content](const QString &label) {
            if (!store)
                return;
            // The card names its buttons; the page that published it knows them by identifier.
            const QString actionID = label == content.primaryLabel ? content.primaryActionID.value_or(label)
                                                                    : content.secondaryActionIDs.value(label, label);
            store->activate(id, actionID);
        });
        column->addWidget(card, 0, Qt::AlignRight);
        card->show();
        m_shown.push_back({id, entry.content, m_store.isActivating(id), card});
    }
    setVisible(!m_store.entries().empty());
    place();
}

void ActionFeedbackHost::place()
{
    QWidget *host = parentWidget();
    if (!host || m_store.entries().empty())
        return;
    const QSize size = sizeHint().boundedTo(host->size());
    const int x = host->width() - kTrailingInset - size.width();
    const QRect bottom(x, host->height() - kEdgeInset - size.height(), size.width(), size.height());
    const QRect top(x, kEdgeInset, size.width(), size.height());
    // A card over a page's buttons keeps them out of reach for its seconds (the sign-in column's
    // lower links, a question dock's bar): it goes to the top edge then, and with buttons there
    // too, just above the buttons it would cover at the bottom.
    const auto covered = [&](const QRect &area) {
        std::optional<int> highest;
        for (QAbstractButton *button : host->findChildren<QAbstractButton *>()) {
            if (isAncestorOf(button) || !button->isVisible() || insideCoverable(button, host))
                continue;
            const QRect at(button->mapTo(host, QPoint(0, 0)), button->size());
            if (at.intersects(area))
                highest = std::min(highest.value_or(at.top()), at.top());
        }
        return highest;
    };
    QRect chosen = bottom;
    if (covered(bottom)) {
        chosen = top;
        if (covered(top)) {
            chosen = bottom;
            QRect above = bottom;
            while (const std::optional<int> buttonTop = covered(above)) {
                above.moveBottom(*buttonTop - kEdgeInset / 2);
                if (above.top() < kEdgeInset)
                    break;
            }
            if (above.top() >= kEdgeInset)
                chosen = above;
        }
    }
    setGeometry(chosen);
    raise();
}

} // namespace ostrel

#include "moc_ActionFeedbackHost.cpp"
