#include "OstrelKit/Notes/PinnedTagsStore.h"

#include "OstrelKit/Base/UserDefaults.h"

namespace ostrel {

namespace {

QString key() { return QString::fromLatin1(PinnedTagsStore::defaultsKey); }

QStringList storedTags(const UserDefaults &defaults)
{
    const std::optional<DefaultsArray> stored = defaults.array(key());
    if (!stored)
        return {};
    QStringList tags;
    for (const DefaultsValue &value : *stored) {
        const QString *text = value.get<QString>();
        if (!text)
            return {};
        tags << *text;
    }
    return tags;
}

} // namespace

PinnedTagsStore::PinnedTagsStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_tags(storedTags(defaults))
{
}

PinnedTagsStore &PinnedTagsStore::shared()
{
    static PinnedTagsStore *store = new PinnedTagsStore(UserDefaults::standard());
    return *store;
}

void PinnedTagsStore::pin(const QString &tag)
{
    if (m_tags.contains(tag))
        return;
    m_tags << tag;
    store();
    Q_EMIT tagsChanged();
}

void PinnedTagsStore::unpin(const QString &tag)
{
    const bool removed = m_tags.removeAll(tag) > 0;
    store();
    if (removed)
        Q_EMIT tagsChanged();
}

void PinnedTagsStore::store()
{
    DefaultsArray values;
    values.reserve(std::size_t(m_tags.size()));
    for (const QString &tag : m_tags)
        values.emplace_back(tag);
    m_defaults.setInBackground(key(), DefaultsValue(std::move(values)));
}

} // namespace ostrel

#include "moc_PinnedTagsStore.cpp"
