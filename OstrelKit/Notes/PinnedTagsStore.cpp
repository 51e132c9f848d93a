/*
 * Holds the list in memory for readers and writes it back whole on a pin or unpin. The purge
 * observer runs the other way, from the defaults to the held list. In each path tagsChanged goes
 * out after the list has changed, so a slot that reads tags() sees the new one.
 */
#include "OstrelKit/Notes/PinnedTagsStore.h"

#include "OstrelKit/Auth/PurgeExecutor.h"
#include "OstrelKit/Base/UserDefaults.h"

namespace ostrel {

namespace {

QString key() { return QString::fromLatin1(PinnedTagsStore::defaultsKey); }

} // namespace

PinnedTagsStore::PinnedTagsStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_tags(defaults.texts(key()).value_or(QStringList())),
      m_purged(NotificationCenter::defaultCenter(), PurgeExecutor::kDefaultsPurged, [this](const Notification &) { reload(); },
               &defaults)
{
}

void PinnedTagsStore::reload()
{
    QStringList stored = m_defaults.texts(key()).value_or(QStringList());
    if (stored == m_tags)
        return;
    m_tags = std::move(stored);
    Q_EMIT tagsChanged();
}

PinnedTagsStore &PinnedTagsStore::shared()
{
    // Never deleted, so a reference handed out stays valid until the process ends.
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
    m_defaults.setInBackground(key(), textArray(m_tags));
}

} // namespace ostrel

#include "moc_PinnedTagsStore.cpp"
