#pragma once

// The notes page's commands on categories: opening, creating, renaming and deleting one (with
// its undo), filing dropped, selected and new notes into one, and the open note's categories.
// Owned by the notes page model, which lends it the place, the open note, its notices and the
// reload after a change. QtCore only, main thread only.

#include "Ostrel/Notes/NoteListRules.h"
#include "Ostrel/Notes/NotesBackend.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class NotesPageCategories : public QObject {
    Q_OBJECT
public:
    // What the commands touch of the page that owns them.
    struct Host {
        std::function<const NoteScope &()> scope;
        // Shows a place afresh, with all its notes.
        std::function<void(const NoteScope &)> showPlace;
        std::function<const std::optional<QString> &()> selection;
        std::function<const std::optional<NoteOut> &()> currentNote;
        // A loaded note of the list; none when it is not loaded.
        std::function<const NoteOut *(const QString &id)> findNote;
        std::function<bool(const QString &noteID)> isNoteLocked;
        std::function<void(DetailNotice)> showNotice;
        // Takes the notice away, without a word, when it still says this.
        std::function<void(const QString &message)> dropNotice;
        // The categories changed: the list and the open note are read again from the cache.
        std::function<void()> reload;
    };

    NotesPageCategories(const NotesBackend &backend, Host host, QObject *parent = nullptr);

    std::vector<NoteCategoryOut> categories() const;
    // The category list holds one, deleted ones counting too.
    bool holdsAnyCategory() const;
    std::optional<NoteCategoryOut> activeCategory() const;
    // Shows a place; a category may be named by key, name or id.
    void openScope(const NoteScope &scope);
    // Throws the store's error; on success opens the new category's place.
    QCoro::Task<> createCategory(QString name);
    // Throws NoteCategoryStore::CategoryError for an invalid or taken name.
    void renameCategory(const NoteCategoryOut &category, const QString &name);
    void deleteCategory(const NoteCategoryOut &category);
    const std::optional<NoteCategoryOut> &undoDeletedCategory() const { return m_undoDeletedCategory; }
    // Brings the deleted category back, with its name and key; its notes show it again.
    void undoCategoryDeletion();
    // Files dropped notes into a category: all or nothing; false when refused.
    bool acceptDroppedNotes(const QStringList &ids, const NoteCategoryOut &category);
    void categorizeNotes(const std::vector<NoteOut> &notes, const NoteCategoryOut &category);
    // A new note made in a category place joins that category.
    void fileIntoActiveCategory(NoteOut &note);
    // The open note's categories: a tag equal to a category's key reads as its name.
    QString categoryDisplayName(const QString &tag) const;
    std::vector<QString> noteTagTitles() const;
    void toggleCategory(const NoteCategoryOut &category, const QString &noteID);
    // Adds or removes one category of a note; a thirteenth is refused with a notice.
    void setCategory(const NoteCategoryOut &category, const QString &noteID, bool included);
    // The editor's chip removal: the tag names a category by name, else by key.
    void removeCategory(const QString &tag, const QString &noteID);
    // A category made here got the service's id: `follow` rewrites one in place, says whether it did.
    bool followCategoryIDs(const std::function<bool(QString &)> &follow);

private:
    const NotesBackend &m_backend;
    Host m_host;
    std::optional<NoteCategoryOut> m_undoDeletedCategory;
};

} // namespace ostrel
