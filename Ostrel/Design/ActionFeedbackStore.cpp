/*
 * Keeps the ordered list of cards, with side tables by id or key for timers, caller keys and
 * running actions. Cards enter through add() or upsert(), which refuse an owner that is not
 * current, and leave through removeEntry() or clear(), which keep the side tables in step. A press
 * goes through activate(), either to the page's function or to the runAction() coroutine.
 * Listeners redraw on changed().
 */
#include "Ostrel/Design/ActionFeedbackStore.h"

#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>

namespace ostrel {

ActionFeedbackStore::~ActionFeedbackStore()
{
    // The timers are created without a parent, so the store has to free them itself.
    qDeleteAll(m_timers);
}

bool ActionFeedbackStore::ownerMatches(const QString &entryOwner) const
{
    // With no current owner nothing matches, so add() and upsert() drop the card and activate()
    // does nothing.
    const std::optional<QString> current = owner ? owner() : std::nullopt;
    return current && *current == entryOwner;
}

const ActionFeedbackStore::Entry *ActionFeedbackStore::entry(const QUuid &id) const
{
    // The pointer returned leads into the vector: it holds only until entries are next added or
    // removed.
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

void ActionFeedbackStore::add(Entry entry, const std::optional<QString> &key, std::optional<std::chrono::milliseconds> lifetime)
{
    // A result of another sign-in, or of data replaced since, is dropped.
    if (!ownerMatches(entry.owner))
        return;
    // The old card goes before the new one is appended, so a replacement moves to the end of the
    // list, and the key is free to point at the new id.
    if (key)
        dismissByKey(*key);
    const QUuid id = entry.id;
    const QString entryOwner = entry.owner;
    m_entries.push_back(std::move(entry));
    if (key)
        m_keys.insert(*key, id);
    if (lifetime) {
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, id, entryOwner] {
            // The owner may have moved on while the timer ran: the host clears those cards.
            if (ownerMatches(entryOwner))
                removeEntry(id);
        });
        timer->start(*lifetime);
        m_timers.insert(id, timer);
    }
    emit changed();
}

void ActionFeedbackStore::upsert(Entry entry)
{
    if (!ownerMatches(entry.owner))
        return;
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.id == entry.id; });
    if (it == m_entries.end()) {
        m_entries.push_back(std::move(entry));
        emit changed();
        return;
    }
    // A page publishes its card on every update: the same card must not redraw the stack.
    if (it->content == entry.content && it->progress == entry.progress && it->remaining == entry.remaining) {
        // The new functions are taken even without a redraw, as they may capture newer page state
        // than the old ones.
        it->activate = std::move(entry.activate);
        it->onDismiss = std::move(entry.onDismiss);
        return;
    }
    *it = std::move(entry);
    emit changed();
}

void ActionFeedbackStore::removeEntry(const QUuid &id)
{
    if (QTimer *timer = m_timers.take(id)) {
        timer->stop();
        // Freed later, not here: this can run inside the timer's own timeout handler.
        timer->deleteLater();
    }
    const auto before = m_entries.size();
    std::erase_if(m_entries, [&](const Entry &e) { return e.id == id; });
    m_activating.remove(id);
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it.value() == id)
            it = m_keys.erase(it);
        else
            ++it;
    }
    // An id already gone stays silent, so a late or repeated removal causes no redraw.
    if (m_entries.size() != before)
        emit changed();
}

void ActionFeedbackStore::dismissByKey(const QString &key)
{
    if (auto id = entryForKey(key))
        removeEntry(*id);
}

void ActionFeedbackStore::clear()
{
    for (QTimer *timer : std::as_const(m_timers)) {
        timer->stop();
        timer->deleteLater();
    }
    m_timers.clear();
    m_keys.clear();
    m_activating.clear();
    if (m_entries.empty())
        return;
    m_entries.clear();
    emit changed();
}

void ActionFeedbackStore::clearOtherOwners()
{
    // Ids are collected first because removeEntry() erases from the vector this loop walks.
    std::vector<QUuid> others;
    for (const Entry &entry : m_entries)
        if (!ownerMatches(entry.owner))
            others.push_back(entry.id);
    for (const QUuid &id : others)
        removeEntry(id);
}

std::optional<QUuid> ActionFeedbackStore::entryForKey(const QString &key) const
{
    const auto it = m_keys.constFind(key);
    if (it == m_keys.cend())
        return std::nullopt;
    return it.value();
}

void ActionFeedbackStore::activate(const QUuid &id, const QString &actionID)
{
    const Entry *found = entry(id);
    if (!found || !ownerMatches(found->owner))
        return;
    if (found->managed) {
        // The returned task is not kept: a QCoro task starts at once and runs on without its
        // handle.
        runAction(id);
        return;
    }
    // A copy: the page's function may publish again and replace the entry under it.
    const auto pageActivate = found->activate;
    if (pageActivate)
        pageActivate(actionID);
}

void ActionFeedbackStore::dismiss(const QUuid &id)
{
    const Entry *found = entry(id);
    if (!found)
        return;
    if (ownerMatches(found->owner) && found->onDismiss) {
        // Copied before the call, since the page's function may remove the entry that holds it.
        // The card goes afterwards either way; with another owner the page is just not told.
        const auto pageDismiss = found->onDismiss;
        pageDismiss();
    }
    removeEntry(id);
}

// The id is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<> ActionFeedbackStore::runAction(QUuid id)
{
    const Entry *found = entry(id);
    if (!found || !found->undo || !ownerMatches(found->owner) || m_activating.contains(id))
        co_return;
    // A full copy: the entry may move or vanish during the wait, and both the undo function and
    // the labels are needed after it.
    const Entry started = *found;
    // Looked up now, because removeEntry() forgets the key before the failure card is added under
    // it.
    std::optional<QString> key;
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
        if (it.value() == id)
            key = it.key();
    m_activating.insert(id);
    // Once pressed, the card stays until its action is done, whatever its timer said.
    if (QTimer *timer = m_timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
    emit changed();
    QPointer<ActionFeedbackStore> self(this);
    std::exception_ptr failure;
    try {
        co_await started.undo();
    } catch (...) {
        failure = std::current_exception();
    }
    // The store may have been destroyed during the wait; no member can be touched before this
    // check.
    if (!self)
        co_return;
    const bool current = ownerMatches(started.owner);
    const bool shown = entry(id) != nullptr;
    if (!failure) {
        if (current && shown)
            removeEntry(id);
        m_activating.remove(id);
        emit changed();
        co_return;
    }
    // If the card was closed or the owner changed meanwhile, the error has nowhere to go and is
    // dropped.
    if (!current || !shown || FriendlyError::isCancellation(failure)) {
        m_activating.remove(id);
        emit changed();
        co_return;
    }
    std::optional<WritingChangeError::Kind> refused;
    try {
        // An exception_ptr reveals its type only by being thrown again.
        std::rethrow_exception(failure);
    } catch (const WritingChangeError &e) {
        refused = e.kind;
    } catch (...) {
        // any other failure gets the friendly message below
    }
    removeEntry(id);
    NotificationCardContent card;
    card.headline = refused ? WritingChangeError::text(*refused) : FriendlyError::message(failure);
    card.symbol = QStringLiteral("exclamationmark.triangle");
    card.tone = ActionTone::destructive;
    Entry replacement{QUuid::createUuid(), started.owner, card, true, {}};
    // The item refusing is final; anything else may go through on another try.
    if (!refused) {
        replacement.content.primaryLabel = started.content.primaryLabel;
        replacement.undo = started.undo;
    }
    // Added without a lifetime, so an error does not time out as the first card might have.
    add(std::move(replacement), key);
}

} // namespace ostrel

#include "moc_ActionFeedbackStore.cpp"
