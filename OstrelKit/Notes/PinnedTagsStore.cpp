#include "OstrelKit/Notes/PinnedTagsStore.h"

#include "OstrelKit/Base/UserDefaults.h"

namespace ostrel {

namespace {

QString key() { return QString::fromLatin1(PinnedTagsStore::defaultsKey); }

} // namespace

PinnedTagsStore::PinnedTagsStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_tags(defaults.texts(key()).value_or(QStringList()))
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
    m_defaults.setInBackground(key(), textArray(m_tags));
}

} // namespace ostrel

#include "moc_PinnedTagsStore.cpp"
