/*
 * Keeps the list of categories in step with the read cache and turns each edit into a queued
 * operation. An edit is checked first, then handed to the backend, then the list is reloaded from
 * the cache, and only then is its signal sent, so listeners find the new state in place. Creating
 * and refreshing are coroutines that may outlive the store; they hold the backend by shared
 * pointer and check a guarded pointer before touching members again.
 */
#include "OstrelKit/Notes/NoteCategoryStore.h"

#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Notes/NoteCategoryName.h"
#include "OstrelKit/Notes/NoteCategoryQueueBackend.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskDraft.h"

#include <QtCore/QCollator>
#include <QtCore/QPointer>

#include <algorithm>
#include "OstrelKit/Base/Json.h"

namespace ostrel {

QString NoteCategoryStore::CategoryError::errorDescription() const
{
    return m_kind == invalidName ? Strings::Categories::enterACategoryNameWith() : Strings::Categories::aCategoryWithThisName();
}

const char *NoteCategoryStore::CategoryError::what() const noexcept
{
    return m_kind == invalidName ? "invalid category name" : "duplicate category name";
}

NoteCategoryStore::NoteCategoryStore(std::shared_ptr<Backend> backend, std::function<Date()> now, QObject *parent)
    : QObject(parent), m_backend(backend ? std::move(backend) : NoteCategoryQueueBackend::shared()), m_now(std::move(now))
{
    reloadFromCache();
}

void NoteCategoryStore::setCategories(std::vector<NoteCategoryOut> listed)
{
    // Taken before deleted entries are dropped: a list with a single deleted category leaves
    // m_categories empty but m_holdsAny true.
    const bool holdsAny = !listed.empty();
    listed.erase(std::remove_if(listed.begin(), listed.end(), [](const NoteCategoryOut &c) { return c.deleted; }), listed.end());
    // Both values are compared, since going from no entries to deleted ones only changes the flag
    // and not the visible list. An unchanged list sends no signal.
    if (listed == m_categories && holdsAny == m_holdsAny)
        return;
    m_categories = std::move(listed);
    m_holdsAny = holdsAny;
    Q_EMIT categoriesChanged();
}

void NoteCategoryStore::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void NoteCategoryStore::reloadFromCache()
{
    std::vector<NoteCategoryOut> list;
    if (const auto bytes = m_backend->cachedList()) {
        try {
            list = decodeWireList<NoteCategoryOut>(*bytes);
        } catch (const std::exception &) {
            // A cached list that cannot be decoded counts as an empty one, so a damaged cache does
            // not stop the store from being built.
            list.clear();
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable, so names that compare equal keep their cached order.
    std::stable_sort(list.begin(), list.end(),
                     [&](const NoteCategoryOut &a, const NoteCategoryOut &b) { return collator.compare(a.name, b.name) < 0; });
    setCategories(std::move(list));
}

QCoro::Task<> NoteCategoryStore::refresh()
{
    // Shows the cached list at once; if the fetch then fails, that list stays visible beside the
    // error.
    reloadFromCache();
    QPointer<NoteCategoryStore> self(this);
    // Keeps the backend alive across the wait even if the store is destroyed meanwhile.
    std::shared_ptr<Backend> backend = m_backend;
    try {
        std::vector<NoteCategoryOut> list = co_await backend->fetch();
        if (!self)
            co_return;
        setCategories(std::move(list));
        setError(std::nullopt);
    } catch (const std::exception &error) {
        // A cancelled fetch is not reported, and an earlier error stays as it was.
        if (!self || FriendlyError::isCancellation(error))
            co_return;
        setError(FriendlyError::localizedDescription(error));
    }
}

QCoro::Task<NoteCategoryOut> NoteCategoryStore::create(QString rawName)
{
    const QString name = NoteCategoryName::normalized(rawName);
    if (!NoteCategoryName::isValid(name))
        throw CategoryError(CategoryError::invalidName);
    const QString key = NoteCategoryName::key(name);
    // Compares with visible categories only, so the name of a deleted category can be used again.
    // Both checks run before anything is sent, and a refusal leaves the list and cache unchanged.
    if (std::any_of(m_categories.begin(), m_categories.end(), [&](const NoteCategoryOut &c) { return c.key == key; }))
        throw CategoryError(CategoryError::duplicate);
    QPointer<NoteCategoryStore> self(this);
    std::shared_ptr<Backend> backend = m_backend;
    // If this throws, the cache code below does not run and the exception reaches the caller.
    const NoteCategoryOut category = co_await backend->createCategory(name);

    QByteArray cached = backend->cachedList().value_or(QByteArray());
    auto json = nlohmann::ordered_json::parse(cached.constData(), cached.constData() + cached.size(), nullptr, false);
    // Parsing reports bad input as a discarded value instead of throwing. A missing cache is read
    // as empty bytes, which are discarded too, so both cases start again from an empty array.
    if (json.is_discarded()) {
        cached = QByteArray("[]");
        backend->writeCachedList(cached);
        json = nlohmann::ordered_json::array();
    }
    // JSON that parses but is not an array of objects is left untouched; the new category is then
    // not written here.
    if (json.is_array() && std::all_of(json.begin(), json.end(), [](const auto &v) { return v.is_object(); })) {
        const std::string id = category.id.toStdString();
        nlohmann::ordered_json kept = nlohmann::ordered_json::array();
        for (auto &entry : json) {
            const auto it = entry.find("id");
            // Drops an entry that already has the new id, so appending below replaces it: A, B
            // with a new B gives A, B and not A, B, B.
            if (!(it != entry.end() && it->is_string() && it->template get<std::string>() == id))
                kept.push_back(std::move(entry));
        }
        // The clock belongs to the store, so once the store is gone the system time is used. The
        // cache is still updated in that case.
        const std::string stamp = TaskDraft::internetTimestamp(self ? m_now() : Date::now()).toStdString();
        kept.push_back({{"id", id},
                        {"name", category.name.toStdString()},
                        {"key", category.key.toStdString()},
                        {"note_count", category.noteCount},
                        {"deleted", false},
                        {"created_at", stamp},
                        {"updated_at", stamp}});
        backend->writeCachedList(QByteArray::fromStdString(kept.dump()));
    }
    if (self)
        reloadFromCache();
    co_return category;
}

void NoteCategoryStore::queueChange(const NoteCategoryOut &category, const QByteArray &fields)
{
    m_backend->queueChange(category.id, fields);
    reloadFromCache();
}

void NoteCategoryStore::rename(const NoteCategoryOut &category, const QString &rawName)
{
    const QString name = NoteCategoryName::normalized(rawName);
    if (!NoteCategoryName::isValid(name))
        throw CategoryError(CategoryError::invalidName);
    const QString key = NoteCategoryName::key(name);
    // The category's own entry is skipped, so changing only the case, "work" to "Work", is allowed
    // although the key stays the same.
    if (std::any_of(m_categories.begin(), m_categories.end(),
                    [&](const NoteCategoryOut &c) { return c.id != category.id && c.key == key; }))
        throw CategoryError(CategoryError::duplicate);
    // The old key goes along with the new one, because after the change the category itself no
    // longer tells which key it had.
    const nlohmann::ordered_json fields{{"name", name.toStdString()}, {"key", key.toStdString()}, {"previous_key", category.key.toStdString()}};
    queueChange(category, QByteArray::fromStdString(fields.dump()));
    Q_EMIT categoryRenamed(category.id, category.key, key);
}

void NoteCategoryStore::remove(const NoteCategoryOut &category)
{
    const nlohmann::ordered_json fields{{"deleted", true}, {"name", category.name.toStdString()}, {"key", category.key.toStdString()}};
    queueChange(category, QByteArray::fromStdString(fields.dump()));
    Q_EMIT categoryRemoved(category);
}

void NoteCategoryStore::restore(const NoteCategoryOut &category)
{
    // A deleted category is absent from m_categories, so name and key come from the caller's copy.
    const nlohmann::ordered_json fields{{"deleted", false}, {"name", category.name.toStdString()}, {"key", category.key.toStdString()}};
    queueChange(category, QByteArray::fromStdString(fields.dump()));
    Q_EMIT categoryRestored(category);
}

void NoteCategoryStore::categorize(const QString &noteID, const NoteCategoryOut &category, bool included)
{
    m_backend->queueCategorize(noteID, category.id, category.key, included);
    // The backend applies the change to the cache as it queues it, so this reload picks up
    // whatever it altered in the list.
    reloadFromCache();
    Q_EMIT noteCategorized(noteID, category, included);
}

} // namespace ostrel

#include "moc_NoteCategoryStore.cpp"
