#pragma once

// What the notes page reads and changes outside itself, and the small values its parts hand to
// the views: one header, so that the page model and the types it owns share them.

#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class NoteCategoryStore;
class PinnedTagsStore;
class ReadCache;
class UserDefaults;

struct NotesListQuery {
    std::optional<QString> query;
    bool archived = false;
    bool deleted = false;
    std::optional<ServerClient::NoteCursor> before;
    std::optional<QString> categoryID;
    bool uncategorized = false;
};

// What the page reads and changes outside itself; `live()` is the program's own.
struct NotesBackend {
    std::function<QCoro::Task<std::vector<NoteOut>>(NotesListQuery)> listNotes;
    std::function<QCoro::Task<NoteOut>(QString id)> fetchNote;
    // The body writer's send: fields against a base version.
    std::function<QCoro::Task<NoteOut>(QString id, OpFields fields, std::optional<QString> base)> updateNote;
    std::function<QCoro::Task<NoteOut>()> createNote;
    // The focused editor hands its newest text to its host (none: no editor is focused).
    std::function<QCoro::Task<>()> flushEditor;
    std::function<QCoro::Task<std::optional<NoteOut>>(QString id, OpFields fields)> patchNote;
    std::function<QCoro::Task<>(QString id, bool archived)> archiveNote;
    std::function<QCoro::Task<>(QString id)> restoreNote;
    std::function<QCoro::Task<>(QString id, bool permanent)> deleteNote;
    std::function<std::vector<NoteCategoryOut>()> categories;
    std::function<bool(const QString &noteID)> isUnlocked;
    std::function<void(const QString &noteID)> renewUnlock;
    std::function<void(const QString &noteID)> lockNow;
    // Asked before a note is locked: none to go ahead; else why not (empty: the owner declined).
    std::function<QCoro::Task<std::optional<QString>>(QString noteID)> confirmLock;
    std::function<void()> noteViewed;
    // Forgets a note's media still waiting to upload (the note is being locked).
    std::function<void(const QString &noteID)> dropUploads;
    // The account scope key and outbox generation a deletion belongs to; none while signed out.
    std::function<std::optional<QString>()> deletionScope;
    // Whether a note counts as one of today: imported today and not changed since does not. None:
    // updated since the start of the day. `observeImportActivity` calls `changed` whenever the
    // import times change.
    std::function<bool(const QString &noteID, Date updatedAt, Date now)> countsAsToday;
    std::function<void(QObject *receiver, std::function<void()> changed)> observeImportActivity;
    // The account the page's reads belong to; none while signed out.
    std::function<std::optional<QString>()> accountScope;
    // The wait of the undo window (tests shorten it).
    std::function<QCoro::Task<>(double seconds)> sleep;
    // The outbox generation: a selection action stops quietly when it changes (sign-out).
    std::function<std::int64_t()> outboxGeneration;
    // Calls `changed` (in `receiver`'s thread) whenever the outbox generation changes.
    std::function<void(QObject *receiver, std::function<void()> changed)> observeOutboxGeneration;
    // A sign-in or sign-out began another session.
    std::function<void(QObject *receiver, std::function<void()> changed)> observeSessions;
    // The id the service gave a category made here (identity when none), and a call of
    // `changed` (in `receiver`'s thread) whenever such an id is recorded.
    std::function<QString(const QString &)> currentCategoryID;
    std::function<void(QObject *receiver, std::function<void()> changed)> observeCategoryRemaps;
    // A selection's Markdown: onto the clipboard, or offered as a file with a proposed name.
    std::function<void(const QString &text)> copyText;
    std::function<void(const QString &text, const QString &fileName)> saveMarkdownFile;
    SaveHub *saves = nullptr;
    ReadCache *cache = nullptr;
    UserDefaults *defaults = nullptr;
    // The tags the user pinned; none: the filter offers no pins.
    PinnedTagsStore *pinnedTags = nullptr;
    // The page's categories; the commands on categories need it. `categories` reads it when unset.
    NoteCategoryStore *categoryStore = nullptr;

    static NotesBackend live();
};

struct DetailNotice {
    enum class Tone { status, failure };
    Tone tone = Tone::status;
    QString message;
    std::optional<QString> detail;
    friend bool operator==(const DetailNotice &, const DetailNotice &) = default;
};

// A command of the multi-selection summary; a separator has no title and no action.
struct NoteSelectionCommand {
    QString id;
    QString title;
    QString icon;
    bool enabled = true;
    bool separator = false;
    std::vector<NoteSelectionCommand> children;
    std::function<void()> run;
};

// The single action of a row's trailing swipe.
struct NoteRowSwipe {
    enum class Tint { accent, orange };
    QString id;
    QString title;
    QString symbol;
    Tint tint = Tint::orange;
    friend bool operator==(const NoteRowSwipe &, const NoteRowSwipe &) = default;
};

// What the open note's actions menu hands back to the page that shows it.
struct NoteActionHooks {
    std::function<void()> showHistory;
    std::function<void(bool plainText)> exportNote;
};

struct NoteConflict {
    QString copyID;
    QString title;
};

} // namespace ostrel
