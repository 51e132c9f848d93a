#pragma once

// The tags the user pinned in the notes list, in the order they were pinned, kept in the user
// defaults under "notePinnedTags"; a sign-out purge empties it. Main thread only.

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include "OstrelKit/Base/NotificationCenter.h"

namespace ostrel {

class UserDefaults;

class PinnedTagsStore : public QObject {
    Q_OBJECT
public:
    static constexpr auto defaultsKey = "notePinnedTags";

    // Reads the stored list once; anything but a list of texts reads as empty.
    explicit PinnedTagsStore(UserDefaults &defaults, QObject *parent = nullptr);
    // The store on the program's own defaults, made on first use.
    static PinnedTagsStore &shared();

    const QStringList &tags() const { return m_tags; }
    bool isPinned(const QString &tag) const { return m_tags.contains(tag); }
    // Appended and stored, unless already pinned (then nothing is written).
    void pin(const QString &tag);
    // Every equal entry removed and the whole list stored again, also when none was there.
    void unpin(const QString &tag);

Q_SIGNALS:
    void tagsChanged();

private:
    void store();
    // After a sign-out purge removed the key: the held list follows what is stored.
    void reload();

    UserDefaults &m_defaults;
    QStringList m_tags;
    ScopedObserver m_purged;
};

} // namespace ostrel
