#include "OstrelKit/Base/NotificationCenter.h"

#include <algorithm>
#include <utility>

namespace ostrel {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, Callback callback,
                                                          const void *object)
{
    std::lock_guard lock(m_mutex);
    const Token token = m_nextToken++;
    m_entries.push_back(std::make_shared<Entry>(Entry{token, name, object, std::move(callback)}));
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [token](const auto &e) { return e->token == token; });
    if (it == m_entries.end())
        return;
    (*it)->removed = true;
    m_entries.erase(it);
}

void NotificationCenter::post(const QString &name, const void *object, const QVariantMap &userInfo)
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification &notification)
{
    // Deliver from a snapshot so callbacks can add and remove observers freely.
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &e : m_entries) {
            if (e->name == notification.name && (!e->object || e->object == notification.object))
                targets.push_back(e);
        }
    }
    for (const auto &e : targets) {
        {
            std::lock_guard lock(m_mutex);
            if (e->removed)
                continue;
        }
        e->callback(notification);
    }
}

ScopedObserver::ScopedObserver(NotificationCenter &center, const QString &name,
                               NotificationCenter::Callback callback, const void *object)
    : m_center(&center), m_token(center.addObserver(name, std::move(callback), object))
{
}

ScopedObserver::ScopedObserver(ScopedObserver &&other) noexcept
    : m_center(std::exchange(other.m_center, nullptr)), m_token(std::exchange(other.m_token, 0))
{
}

ScopedObserver &ScopedObserver::operator=(ScopedObserver &&other) noexcept
{
    if (this != &other) {
        reset();
        m_center = std::exchange(other.m_center, nullptr);
        m_token = std::exchange(other.m_token, 0);
    }
    return *this;
}

ScopedObserver::~ScopedObserver()
{
    reset();
}

void ScopedObserver::reset()
{
    if (m_center)
        m_center->removeObserver(m_token);
    m_center = nullptr;
    m_token = 0;
}

} // namespace ostrel
