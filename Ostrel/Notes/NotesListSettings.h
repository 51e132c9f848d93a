#pragma once

// The notes list's settings kept between runs: its sort, pinned notes first, and previews.
// Owned by the notes page model, which hears of every change. QtCore only, main thread only.

#include "Ostrel/Notes/NotesBackend.h"

#include <QtCore/QString>

#include <functional>

namespace ostrel {

class NotesListSettings {
public:
    struct Host {
        // The sort changed: an order held while a note is edited takes it at once.
        std::function<void()> sortChanged;
        std::function<void()> changed;
    };

    NotesListSettings(const NotesBackend &backend, Host host);

    QString sortRaw() const;
    void setSortRaw(const QString &raw);
    bool pinnedFirst() const;
    void setPinnedFirst(bool on);
    bool showPreview() const;
    void setShowPreview(bool on);

private:
    const NotesBackend &m_backend;
    Host m_host;
};

} // namespace ostrel
