/*
 * Carries a page's card into the feedback store through queued calls. An update keeps the latest
 * card and queues a publish, which builds an entry under one fixed id, so the store replaces it
 * instead of adding another. The destructor queues the removal and clears a flag that silences the
 * published functions.
 */
#include "Ostrel/Design/ActionFeedbackRegistration.h"

namespace ostrel {

ActionFeedbackRegistration::ActionFeedbackRegistration(ActionFeedbackStore &store, QObject *parent)
    : QObject(parent)
    , m_store(&store)
    , m_context(store.owner ? store.owner() : std::nullopt)
{
}

ActionFeedbackRegistration::~ActionFeedbackRegistration()
{
    *m_active = false;
    if (!m_store)
        return;
    // A publish still queued dies with this object; the removal waits for the same turn.
    QMetaObject::invokeMethod(
        m_store.data(), [store = m_store, id = m_id] {
            if (store)
                store->removeEntry(id);
        },
        Qt::QueuedConnection);
}

void ActionFeedbackRegistration::update(Card card)
{
    // Three updates in one turn raise this to 3: the publishes queued with 1 and 2 no longer match
    // and return.
    ++m_revision;
    m_card = std::move(card);
    if (!m_context)
        return;
    QMetaObject::invokeMethod(this, [this, revision = m_revision] { publish(revision); }, Qt::QueuedConnection);
}

void ActionFeedbackRegistration::publish(int revision)
{
    if (!*m_active || revision != m_revision || !m_store || !m_context)
        return;
    ActionFeedbackStore::Entry entry;
    entry.id = m_id;
    entry.owner = *m_context;
    entry.content = m_card.content;
    entry.managed = false;
    entry.remaining = m_card.remaining;
    entry.progress = m_card.progress;
    entry.accessibilityID = m_card.accessibilityID;
    // Captures the flag and the function, not `this`, because the store's entry can outlive the
    // registration.
    entry.activate = [active = m_active, activate = m_card.activate](const QString &actionID) {
        if (*active && activate)
            activate(actionID);
    };
    entry.onDismiss = [active = m_active, dismiss = m_card.dismiss] {
        if (*active && dismiss)
            dismiss();
    };
    m_store->upsert(std::move(entry));
}

} // namespace ostrel

#include "moc_ActionFeedbackRegistration.cpp"
