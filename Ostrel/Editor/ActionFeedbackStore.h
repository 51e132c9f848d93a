#pragma once

#include "Ostrel/Design/NotificationCardContent.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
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

// The transient feedback cards of the window (an action applied, with its Undo; a failure).
// Cards belong to an owner (the page that showed them); a caller key finds a caller's card again.
class ActionFeedbackStore : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QUuid id;
        QString owner;
        NotificationCardContent content;
        bool managed = true;
        // The card's Undo, when it has one.
        std::function<QCoro::Task<>()> undo;
    };

    explicit ActionFeedbackStore(QObject *parent = nullptr) : QObject(parent) {}
    ~ActionFeedbackStore() override;

    // Who cards are shown for now (the window's: the signed-in account and the sync queue's
    // generation); none shows nothing. Callers capture it when an action starts.
    std::function<std::optional<QString>()> owner = [] { return std::optional<QString>(); };
    const std::vector<Entry> &entries() const { return m_entries; }
    bool ownerMatches(const QString &entryOwner) const;

    // Shows a card unless its owner is no longer the current one; a card held under the same key
    // goes first. With a lifetime the card leaves by itself after it.
    void add(Entry entry, const std::optional<QString> &key = std::nullopt,
             std::optional<std::chrono::milliseconds> lifetime = std::nullopt);
    void dismiss(const QUuid &id);
    void dismissByKey(const QString &key);
    std::optional<QUuid> entryForKey(const QString &key) const;
    void clear();
    // The card's primary button: runs its Undo when the owner still matches; a failure shows a
    // card of its own.
    QCoro::Task<> activateUndo(QUuid id);

signals:
    void changed();

private:
    std::vector<Entry> m_entries;
    QHash<QString, QUuid> m_keys;
    QHash<QUuid, QTimer *> m_timers;
};

} // namespace ostrel
