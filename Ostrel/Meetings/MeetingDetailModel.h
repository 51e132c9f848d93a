#pragma once

// The selected meeting's content in the meetings section: the cached copy at once with the
// person's unsaved edits laid over it, then the service's copy; the meeting's action items; the
// edits of the summary, the person's own notes and the transcript; and the pieces of text the
// detail shows (duration, copy text, retry label). Every service is a function, so the model runs
// without a window or a service. QtCore only, main thread only.

#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Sync/SyncOp.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ostrel {

class MeetingDetailModel : public QObject {
    Q_OBJECT
public:
    enum class Pane { notes, transcript };
    using Kind = server::SaveKind;
    using Reply = std::function<void(std::exception_ptr error)>;

    struct Services {
        std::function<std::optional<MeetingContent>(const QString &id)> cachedContent;
        // The person's edit of a document that has not reached the service yet.
        std::function<std::optional<QString>(Kind, const QString &id)> pendingText;
        // Waits (at most two seconds) for a notes save still being sent.
        std::function<void(const QString &id, std::function<void()> done)> waitForSave;
        std::function<void(const QString &id, std::function<void(std::optional<MeetingContent>, std::exception_ptr)>)>
            fetchContent;
        std::function<void(const std::optional<QString> &version, Kind, const QString &id)> setBaseVersion;
        std::function<std::vector<TaskOut>(const QString &meetingID)> cachedTasks;
        // The meeting's tasks as the service lists them (and caches them); none for a failed read.
        std::function<void(const QString &meetingID, std::function<void(std::optional<std::vector<TaskOut>>)>)> fetchTasks;
        // Keeps a document durable and sends it; false when it could not be kept.
        std::function<bool(Kind, const QString &id, const QString &text)> saveDocument;
        std::function<void(const QString &id, const QString &markdown, Reply)> saveTranscript;
        std::function<void(const TaskOut &task, bool done, Reply)> setTaskDone;
        // A new action item after `insertAfter`, in `listID` (none: the meetings' own list).
        std::function<void(const QString &meetingID, const QString &title, std::optional<Date> due, std::int64_t priority,
                           std::optional<QString> insertAfter, std::optional<std::int64_t> listID, Reply)>
            addTask;
        std::function<void(const TaskOut &task, Reply)> deleteTask;
        // A partial change of one task: wire keys and their values; the answer is the task as
        // the queue or the service holds it after the change, when it gives one.
        std::function<void(const TaskOut &task, const OpFields &fields, std::function<void(std::optional<TaskOut>, std::exception_ptr)>)>
            patchTask;
        // The person's order of the meeting's action items, by their ids.
        std::function<void(const QStringList &taskIDs, Reply)> reorderTasks;
        // Runs a failed processing stage of a meeting again.
        std::function<void(const QString &meetingID, const QString &stage, Reply)> retryStage;
    };

    explicit MeetingDetailModel(Services services, QObject *parent = nullptr);

    // Selects a meeting (none clears the detail) and loads its content.
    void select(const std::optional<QString> &meetingID);
    void reload();
    // A save of a document ended in a conflicted copy: the selected meeting's notes are read again.
    void documentConflicted(const QString &kind, const QString &id);

    const std::optional<QString> &selection() const { return m_selection; }
    // Counts the meetings opened; a reload keeps it. An add made before it changed is not heard back.
    int opened() const { return m_opened; }
    const std::optional<MeetingContent> &content() const { return m_content; }
    bool loading() const { return m_loading; }
    bool contentOffline() const { return m_offline; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    const std::optional<QString> &freshContentMeetingID() const { return m_freshID; }
    const std::vector<TaskOut> &meetingTasks() const { return m_tasks; }
    int notesRevision() const { return m_notesRevision; }
    const std::optional<QString> &transcriptError() const { return m_transcriptError; }
    void clearTranscriptError();
    const std::optional<QString> &actionError() const { return m_actionError; }
    void clearActionError();

    Pane pane() const { return m_pane; }
    void setPane(Pane pane);

    // Whether the meeting has service-written notes: a notes model, an enhanced meeting, or notes
    // with visible text.
    static bool hasSummary(const MeetingContent &content, const std::optional<MeetingOut> &meeting);
    // Whether the meeting has a transcript to read: one with a character that is not white space.
    static bool hasTranscript(const MeetingContent &content);
    // The text the detail copies: the transcript on its pane, else the summary when there is one,
    // else the person's notes; none when that is empty.
    std::optional<QString> activeText(const std::optional<MeetingOut> &meeting) const;

    // Edits of the selected meeting; each is kept at once and sent through the save queue.
    bool saveNotes(const QString &markdown);
    bool savePersonalNotes(const QString &markdown);
    // An edit of a meeting's document by its id: the shown meeting's goes through the edits
    // above, another's (an editor hands back the one it showed before) is kept and sent as is.
    bool saveDocumentFor(Kind kind, const QString &meetingID, const QString &markdown);
    void saveTranscript(const QString &markdown);
    // A rewrite of the shown meeting's document from outside the editors (AI writing and its
    // undo): kept and sent like an edit, and the editors take it.
    bool rewriteDocument(Kind kind, const QString &markdown);
    // A new title reached the service: the shown content takes it while it still reads `expected`.
    void applyTitle(const QString &meetingID, const QString &expected, const QString &title);
    void toggleTask(const QString &taskID);
    // False when nothing was sent. `done` hears whether the add took, for the shown meeting only.
    bool addTask(const QString &title, std::optional<Date> due = std::nullopt, std::int64_t priority = 0,
                 std::function<void(bool ok)> done = {});
    void deleteTask(const QString &taskID);
    // Renames, dates or prioritises an item: shown at once, put back when the send fails.
    void patchTask(const QString &taskID, const OpFields &fields);
    // Puts the named tasks, in this order, into the places they hold; an id that repeats or names
    // no task changes and sends nothing. A failed send puts back the kept order.
    void reorderTasks(const QStringList &taskIDs);

    // "59 sec", "1 min", "1 hr 30 min".
    static QString durationText(std::int64_t seconds);
    // The retry button's label for a failed stage.
    static QString retryLabel(const std::optional<QString> &failedStage);
    // Runs the failed stage again; `done` follows a success (the list and content are read
    // again there). One retry at a time; a failure becomes the action error.
    void retry(const MeetingOut &meeting, std::function<void()> done);
    bool retrying() const { return m_retrying; }

Q_SIGNALS:
    void changed();

private:
    void load(int generation, QString id);
    bool saveDocument(Kind kind, const QString &markdown);
    bool current(int generation, const QString &id) const { return generation == m_generation && m_selection == id; }
    // Replaces the tasks with the service's list while the meeting stays selected; a failed read
    // changes nothing.
    void refreshTasks();
    // A transcript saved here that a read of the service may not hold yet.
    struct TranscriptSave {
        QString text;
        int sending = 0;
        // The content read that was the last to begin before the newest save was answered.
        int answeredBeforeRead = 0;
    };
    // Lays the shown meeting's unanswered or just answered transcript save over a read of it.
    void keepSavedTranscript(MeetingContent &content, std::optional<int> read);

    Services m_services;
    std::optional<QString> m_selection;
    std::optional<MeetingContent> m_content;
    bool m_loading = false;
    bool m_offline = false;
    std::optional<QString> m_loadError;
    std::optional<QString> m_freshID;
    std::vector<TaskOut> m_tasks;
    int m_notesRevision = 0;
    int m_generation = 0;
    // Counts the meetings opened; a reload of the open meeting keeps it, so an add's answer still
    // lands on the meeting it was made in.
    int m_opened = 0;
    std::optional<QString> m_transcriptError;
    std::optional<QString> m_actionError;
    Pane m_pane = Pane::notes;
    bool m_retrying = false;
    std::map<QString, TranscriptSave> m_transcriptSaves;
    int m_contentReads = 0;
};

} // namespace ostrel
