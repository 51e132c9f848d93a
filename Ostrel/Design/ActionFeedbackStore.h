#pragma once

#include "Ostrel/Design/NotificationCardContent.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

// The undo of an action could not be done because the item changed after it.
struct WritingChangeError : std::runtime_error {
    enum class Kind { changed, unavailable, invalidTitle };
    Kind kind;
    explicit WritingChangeError(Kind k = Kind::changed) : std::runtime_error(text(k).toStdString()), kind(k) {}
    static QString text(Kind k)
    {
        switch (k) {
        case Kind::changed: return QStringLiteral("This item changed after the action. Your latest changes were kept.");
        case Kind::unavailable: return QStringLiteral("This item is no longer available.");
        case Kind::invalidTitle: return QStringLiteral("Choose a single-line title of 500 characters or fewer.");
        }
        return {};
    }
};

// The transient feedback cards of the window (an action applied, with its Undo; a failure, with
// Try again) and the in-page notice cards published into the window's corner. Every card belongs
// to an owner (the signed-in account and the sync queue's generation when the work started); a
// caller key finds a caller's card again.
class ActionFeedbackStore : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QUuid id;
        QString owner;
        NotificationCardContent content;
        // False for a card that a page publishes (ActionFeedbackRegistration); it runs its own
        // functions below instead of `undo`.
        bool managed = true;
        // A managed card's button: an undo, or the work to try again.
        std::function<QCoro::Task<>()> undo;
        std::optional<int> remaining = std::nullopt;
        std::optional<double> progress = std::nullopt;
        std::optional<QString> accessibilityID = std::nullopt;
        // A published card's own button (by its action identifier) and close button.
        std::function<void(const QString &)> activate = nullptr;
        std::function<void()> onDismiss = nullptr;
    };

    static constexpr std::chrono::seconds kAutoDismiss{5};

    explicit ActionFeedbackStore(QObject *parent = nullptr) : QObject(parent) {}
    ~ActionFeedbackStore() override;

    // Who cards are shown for now (the window's: the signed-in account and the sync queue's
    // generation); none shows nothing. Callers capture it when an action starts.
    std::function<std::optional<QString>()> owner = [] { return std::optional<QString>(); };
    const std::vector<Entry> &entries() const { return m_entries; }
    const Entry *entry(const QUuid &id) const;
    bool ownerMatches(const QString &entryOwner) const;
    // The card's button is at work: a second press waits for it.
    bool isActivating(const QUuid &id) const { return m_activating.contains(id); }

    // Shows a card unless its owner is no longer the current one; a card held under the same key
    // goes first. With a lifetime the card leaves by itself after it.
    void add(Entry entry, const std::optional<QString> &key = std::nullopt,
             std::optional<std::chrono::milliseconds> lifetime = std::nullopt);
    // A page's card, new or again: an unchanged card only takes the new functions, unredrawn.
    void upsert(Entry entry);
    void removeEntry(const QUuid &id);
    void dismissByKey(const QString &key);
    std::optional<QUuid> entryForKey(const QString &key) const;
    void clear();
    // Drops the cards of any owner but the current one (every card when there is none).
    void clearOtherOwners();

    // A card's controls, from the window's stack: its button (by action identifier) and its close.
    void activate(const QUuid &id, const QString &actionID);
    void dismiss(const QUuid &id);
    // A managed card's button: runs its action once at a time; the card stays while it runs and
    // goes when it succeeds; a failure takes its place with the error (and Try again unless the
    // item itself refused); a cancellation leaves the card as it was.
    QCoro::Task<> runAction(QUuid id);

signals:
    void changed();

private:
    std::vector<Entry> m_entries;
    QHash<QString, QUuid> m_keys;
    QHash<QUuid, QTimer *> m_timers;
    QSet<QUuid> m_activating;
};

} // namespace ostrel
