/*
 * Loads one account's display choices from the user defaults, writes them back together after a
 * change, and keeps a calendar model on the choices of the current account. Loading uses the same
 * value setters as the pages do: each puts the value in memory, reports a difference through
 * changed() and calls save(), which does nothing during a load. forAccount() hands the holders of
 * one account the same object, so a change made by one reaches the others. follow() moves the
 * model to another object when the account changes.
 */
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspacePreferenceStore.h"

#include "OstrelKit/Auth/AuthClient.h"

#include <map>

namespace ostrel::calendar {

std::shared_ptr<CalendarWorkspacePreferenceStore> CalendarWorkspacePreferenceStore::forAccount(UserDefaults &defaults,
                                                                                               const std::optional<QString> &scope)
{
    if (!scope)
        return std::make_shared<CalendarWorkspacePreferenceStore>(defaults, std::nullopt);
    // The weak pointers keep no object alive: once the last holder lets go, the next request finds
    // an expired entry and loads a new object from the defaults.
    static std::map<std::pair<const UserDefaults *, QString>, std::weak_ptr<CalendarWorkspacePreferenceStore>> shared;
    const auto key = std::make_pair(&defaults, *scope);
    if (auto existing = shared[key].lock())
        return existing;
    auto made = std::make_shared<CalendarWorkspacePreferenceStore>(defaults, scope);
    shared[key] = made;
    return made;
}

CalendarWorkspacePreferenceStore::CalendarWorkspacePreferenceStore(UserDefaults &defaults, std::optional<QString> scope)
    : m_defaults(defaults), m_scope(std::move(scope))
{
    load();
}

void CalendarWorkspacePreferenceStore::load()
{
    m_loading = true;
    // Without an account there is no key: the load starts from an empty dictionary and save()
    // returns early.
    m_owner = m_scope ? std::optional(storageKey(*m_scope)) : std::nullopt;
    const DefaultsMap stored = m_owner ? m_defaults.dictionary(*m_owner).value_or(DefaultsMap{}) : DefaultsMap{};
    QSet<QString> hidden;
    if (const auto found = stored.find(QStringLiteral("hidden")); found != stored.end())
        if (const auto *array = found->second.get<DefaultsArray>()) {
            for (const DefaultsValue &item : *array) {
                const auto *text = item.get<QString>();
                // One item that is not a string drops the whole list: "a", 3, "b" hides nothing.
                if (!text) {
                    hidden.clear();
                    break;
                }
                hidden.insert(*text);
            }
        }
    const auto flag = [&](const char *key) {
        const auto found = stored.find(QString::fromLatin1(key));
        const bool *value = found == stored.end() ? nullptr : found->second.get<bool>();
        // A missing key or a value of another type counts as shown.
        return value ? *value : true;
    };
    // m_loading holds back the save() in each setter; the first would otherwise store the new
    // hidden list beside the old flags.
    setHiddenSources(hidden);
    setShowsPlannedTasks(flag("planned"));
    setShowsDeadlines(flag("deadlines"));
    m_loading = false;
}

void CalendarWorkspacePreferenceStore::save()
{
    if (m_loading || !m_owner)
        return;
    DefaultsArray hidden;
    for (const QString &id : m_values.hiddenSources)
        hidden.emplace_back(id);
    m_defaults.set(*m_owner, DefaultsMap{{QStringLiteral("hidden"), std::move(hidden)},
                                         {QStringLiteral("planned"), m_values.showsPlannedTasks},
                                         {QStringLiteral("deadlines"), m_values.showsDeadlines}});
}

void CalendarWorkspacePreferenceStore::setHiddenSources(const QSet<QString> &hidden)
{
    const bool differs = hidden != m_values.hiddenSources;
    m_values.hiddenSources = hidden;
    // The value is in place before the signal, because listeners read it back through values().
    if (differs)
        Q_EMIT changed();
    save();
}

void CalendarWorkspacePreferenceStore::setShowsPlannedTasks(bool shows)
{
    const bool differs = shows != m_values.showsPlannedTasks;
    m_values.showsPlannedTasks = shows;
    if (differs)
        Q_EMIT changed();
    save();
}

void CalendarWorkspacePreferenceStore::setShowsDeadlines(bool shows)
{
    const bool differs = shows != m_values.showsDeadlines;
    m_values.showsDeadlines = shows;
    if (differs)
        Q_EMIT changed();
    save();
}

void CalendarWorkspacePreferenceStore::setSourceVisible(const QString &sourceID, bool visible)
{
    if (visible)
        m_values.hiddenSources.remove(sourceID);
    else
        m_values.hiddenSources.insert(sourceID);
    save();
    Q_EMIT changed();
}

CalendarWorkspacePreferenceFollower::CalendarWorkspacePreferenceFollower(TasksCalendarModel *model, UserDefaults &defaults,
                                                                         std::function<std::optional<QString>()> scope, QObject *parent)
    : QObject(parent), m_model(model), m_defaults(defaults), m_scope(std::move(scope))
{
    m_authObserver = ScopedObserver(NotificationCenter::defaultCenter(), AuthClient::kAuthChanged, [this](const Notification &) { follow(); });
    follow();
}

void CalendarWorkspacePreferenceFollower::follow()
{
    std::shared_ptr<CalendarWorkspacePreferenceStore> store = CalendarWorkspacePreferenceStore::forAccount(m_defaults, m_scope());
    // The same account gives the same object, and nothing is replaced. Signed out, forAccount()
    // makes a new object each time, so this never matches.
    if (store == m_store)
        return;
    // The old object may live on with another holder, so its connections to this follower go
    // before the pointer is replaced.
    if (m_store)
        disconnect(m_store.get(), nullptr, this, nullptr);
    m_store = std::move(store);
    // The connection brings later changes only, so the current values are handed over first.
    m_model->setPreferences(m_store->values());
    connect(m_store.get(), &CalendarWorkspacePreferenceStore::changed, this, [this] { m_model->setPreferences(m_store->values()); });
    Q_EMIT storeReplaced();
}

} // namespace ostrel::calendar

#include "moc_CalendarWorkspacePreferenceStore.cpp"
