#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ostrel {

struct Notification {
    QString name;
    const void *object = nullptr;   // the sender, compared by identity only
    QVariantMap userInfo;
};

// Observers by name, delivered synchronously on the posting thread. Observers may be added or
// removed from inside a callback: a removed observer is never called again, even later in the
// same delivery.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification &)>;
    using Token = std::uint64_t;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    static NotificationCenter &defaultCenter();

    // `object` filters by sender when not null.
    Token addObserver(const QString &name, Callback callback, const void *object = nullptr);
    void removeObserver(Token token);

    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {});
    void post(const Notification &notification);

private:
    struct Entry {
        Token token;
        QString name;
        const void *object;
        Callback callback;
        bool removed = false;
    };

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Entry>> m_entries;
    Token m_nextToken = 1;
};

// Removes its observer when it goes away.
class ScopedObserver {
public:
    ScopedObserver() = default;
    ScopedObserver(NotificationCenter &center, const QString &name, NotificationCenter::Callback callback,
                   const void *object = nullptr);
    ScopedObserver(ScopedObserver &&other) noexcept;
    ScopedObserver &operator=(ScopedObserver &&other) noexcept;
    ~ScopedObserver();
    void reset();

private:
    NotificationCenter *m_center = nullptr;
    NotificationCenter::Token m_token = 0;
};

} // namespace ostrel
