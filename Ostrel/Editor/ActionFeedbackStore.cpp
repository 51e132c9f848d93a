/*
 * Keeps the list of feedback cards beside two tables, one from caller key to card id and one from
 * card id to its running timer. Lifetimes, keyed replacement and Undo all remove a card through
 * dismiss(), which keeps the three in step; clear() empties them together. changed() follows a
 * change to the list, not to the tables alone. Because an Undo runs on after its card has left,
 * the owner is checked again before its failure is shown.
 */
#include "Ostrel/Editor/ActionFeedbackStore.h"

#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>

namespace ostrel {

ActionFeedbackStore::~ActionFeedbackStore()
{
    qDeleteAll(m_timers);
}

bool ActionFeedbackStore::ownerMatches(const QString &entryOwner) const
{
    // With no owner function, or one that returns none, nothing matches, not even an entry whose
    // owner is an empty string.
    const std::optional<QString> current = owner ? owner() : std::nullopt;
    return current && *current == entryOwner;
}

void ActionFeedbackStore::add(Entry entry, const std::optional<QString> &key, std::optional<std::chrono::milliseconds> lifetime)
{
    // A result of another sign-in, or of data replaced since, is dropped.
    if (!ownerMatches(entry.owner))
        return;
    if (key) {
        // Going through dismiss() also ends the old card's timer, and listeners get one changed()
        // for its removal and another for the new card.
        if (const auto held = entryForKey(*key))
            dismiss(*held);
        m_keys.insert(*key, entry.id);
    }
    if (lifetime) {
        // The timer has no parent; m_timers owns it until dismiss(), clear() or the destructor
        // takes it.
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        const QUuid id = entry.id;
        connect(timer, &QTimer::timeout, this, [this, id] { dismiss(id); });
        timer->start(*lifetime);
        m_timers.insert(id, timer);
    }
    m_entries.push_back(std::move(entry));
    emit changed();
}

void ActionFeedbackStore::dismiss(const QUuid &id)
{
    // Deletion is deferred because this may be running inside that timer's own timeout signal.
    if (QTimer *timer = m_timers.take(id))
        timer->deleteLater();
    const auto before = m_entries.size();
    std::erase_if(m_entries, [&](const Entry &e) { return e.id == id; });
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it.value() == id)
            it = m_keys.erase(it);
        else
            ++it;
    }
    if (m_entries.size() != before)
        emit changed();
}

void ActionFeedbackStore::dismissByKey(const QString &key)
{
    if (auto id = entryForKey(key))
        dismiss(*id);
}

void ActionFeedbackStore::clear()
{
    for (QTimer *timer : std::as_const(m_timers)) {
        timer->stop();
        timer->deleteLater();
    }
    m_timers.clear();
    m_keys.clear();
    if (m_entries.empty())
        return;
    m_entries.clear();
    emit changed();
}

std::optional<QUuid> ActionFeedbackStore::entryForKey(const QString &key) const
{
    const auto it = m_keys.constFind(key);
    if (it == m_keys.cend())
        return std::nullopt;
    return it.value();
}

QCoro::Task<> ActionFeedbackStore::activateUndo(QUuid id)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.id == id; });
    if (it == m_entries.end() || !it->undo || !ownerMatches(it->owner))
        co_return;
    // A copy is needed since dismiss() erases the entry behind the iterator, and the function has
    // to live until its task ends. With the card gone first, a second activation finds nothing to
    // undo.
    const Entry entry = *it;
    dismiss(id);
    QPointer<ActionFeedbackStore> self(this);
    std::exception_ptr failure;
    try {
        co_await entry.undo();
    } catch (...) {
        failure = std::current_exception();
    }
    // The store may be destroyed during the await, so self is tested before it is used.
    if (!failure || !self || FriendlyError::isCancellation(failure) || !self->ownerMatches(entry.owner))
        co_return;
    NotificationCardContent card;
    card.symbol = QStringLiteral("exclamationmark.triangle");
    card.tone = ActionTone::destructive;
    try {
        std::rethrow_exception(failure);
    } catch (const WritingChangeError &e) {
        card.headline = WritingChangeError::text(e.kind);
    } catch (...) {
        card.headline = FriendlyError::message(failure);
    }
    self->add(Entry{QUuid::createUuid(), entry.owner, card, true, {}});
}

} // namespace ostrel
