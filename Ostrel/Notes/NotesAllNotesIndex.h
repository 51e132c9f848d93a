#pragma once

// The index of every active note of the account, read page after page without bodies or
// previews, for the sidebar's and the tags' counts and the pickers; the last walk is kept in the
// read cache and stands in after a restart until this run's walk answers. Owned by the notes page
// model, which lends it the loaded rows, the place and the account. QtCore only, main thread only.

#include "Ostrel/Notes/NoteListRules.h"
#include "Ostrel/Notes/NotesBackend.h"
#include "OstrelKit/Base/Revised.h"
#include "OstrelKit/Base/Uuid.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ostrel {

// Whether two lists hold the same notes, field for field, in the same order.
bool sameNoteRows(const std::vector<NoteOut> &a, const std::vector<NoteOut> &b);

class NotesAllNotesIndex : public QObject {
    Q_OBJECT
public:
    // What the index reads of the page that owns it.
    struct Host {
        std::function<const NoteScope &()> scope;
        // The list's loaded rows, fresher than the index.
        std::function<const std::vector<NoteOut> &()> loaded;
        // Ids of pending deletions (the undo window).
        std::function<const QSet<QString> &()> hidden;
        std::function<std::function<bool(const NoteOut &, Date)>()> todayRule;
        // The list shown may have further pages.
        std::function<bool()> canLoadMore;
        std::function<std::optional<QString>()> accountScope;
        // The cached rows of all notes.
        std::function<std::optional<std::vector<NoteOut>>()> cachedAll;
        std::function<void()> changed;
    };

    NotesAllNotesIndex(const NotesBackend &backend, Host host, QObject *parent = nullptr);

    // The index of all active notes; the loaded rows are fresher.
    const std::vector<NoteOut> &notes() const { return m_index; }
    const Revised<std::vector<NoteOut>> &revised() const { return m_index; }
    // Reads every active note of the account, page after page, and keeps them without their bodies;
    // a later refresh, or one whose account changed meanwhile, wins. A failure keeps the index
    // (filled from the cache when empty).
    // `firstPage`: the first page of all notes, when just read.
    QCoro::Task<> refresh(std::optional<std::vector<NoteOut>> firstPage = std::nullopt);
    // The index with the loaded rows laid over it (in the archive and Recently Deleted the index
    // alone), in no particular order: what the sidebar and the tag pickers count. The pointers
    // hold until the rows or the index change.
    std::vector<const NoteOut *> tagIndexNotes() const;
    // Notes per category key over the unlocked notes of the tag index.
    std::map<QString, int> tagCounts() const;

    // The sidebar's counts over the active notes of the tag index. Not `known` while the notes
    // counted may be only the first page of a longer list (the sidebar shows them meanwhile).
    struct SidebarCounts {
        int all = 0;
        int pinned = 0;
        int today = 0;
        int uncategorized = 0;
        bool known = true;
    };
    SidebarCounts sidebarCounts(Date now = Date::now()) const;

    // The last walked index, kept in the read cache with only what is counted, stands in for the
    // pages not read yet until this run's walk answers.
    void readKept();
    // Trashed or archived here: out of the index at once, whether or not the service answers.
    void drop(const QSet<QString> &ids);
    // A note just made here heads the index.
    void putFirst(const NoteOut &note);
    // A change of what notes carry, laid over the index (and the kept one) at once, as the read
    // cache takes it: the walk that would bring it comes only later.
    void noteCategorized(const QString &noteID, const NoteCategoryOut &category, bool included);
    void categoryRemoved(const NoteCategoryOut &category);
    void categoryRestored(const NoteCategoryOut &category);
    void categoryRenamed(const QString &categoryID, const QString &previousKey, const QString &key);

private:
    void keep() const;
    // Edits the rows (of the index and the kept one) that `touches` names.
    void relabel(const std::function<bool(const NoteOut &)> &touches, const std::function<void(NoteOut &)> &edit);

    const NotesBackend &m_backend;
    Host m_host;
    Revised<std::vector<NoteOut>> m_index;
    Uuid m_generation = Uuid::random();
    bool m_walked = false;
    std::optional<std::vector<NoteOut>> m_kept;
    // Per deleted category, the notes its deletion took it off: an undo puts it back on those.
    std::map<QString, QSet<QString>> m_removedFrom;
};

} // namespace ostrel
