/*
 * Holds the state of the meeting on show and keeps it in step with the service through the
 * callbacks in Services. A selection first shows cached content and tasks, then a read replaces
 * them, with pending texts and saved transcripts laid over what arrives. Edits to tasks and
 * transcripts appear at once and are corrected or reported when the answer comes. Replies arrive
 * late, so they are matched against counters and ids before they touch the state. Views learn of
 * changes through changed().
 */
#include "Ostrel/Meetings/MeetingDetailModel.h"

#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"

#include <QtCore/QDateTime>
#include "OstrelKit/Meetings/MeetingContextRequest.h"

#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Tasks/TaskTree.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace ostrel {

namespace {

QString detailText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

} // namespace

// Each service is optional: the methods test the callback before calling it, so an empty one
// switches off that feature.
MeetingDetailModel::MeetingDetailModel(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
}

// The generation test lets the very first call through even when it selects nothing, so that views
// still get their first changed().
void MeetingDetailModel::select(const std::optional<QString> &meetingID)
{
    // The same meeting again is read again only when asked (reload).
    if (meetingID == m_selection && m_generation > 0)
        return;
    m_selection = meetingID;
    // Counts selections, while m_generation also rises with each reload. addTask() compares this
    // one, so its answer survives a reload of the same meeting.
    ++m_opened;
    // Nothing of the meeting before stays on show.
    m_content.reset();
    m_tasks.clear();
    m_transcriptError.reset();
    m_actionError.reset();
    reload();
}

// Raising the generation makes replies to earlier reads stale. The cached state is announced
// first, and the tasks are refreshed separately from the content, which may have to wait for a
// save.
void MeetingDetailModel::reload()
{
    const int generation = ++m_generation;
    m_freshID.reset();
    if (!m_selection) {
        m_content.reset();
        m_tasks.clear();
        m_loading = false;
        m_loadError.reset();
        m_offline = false;
        Q_EMIT changed();
        return;
    }
    const QString id = *m_selection;
    m_loadError.reset();
    m_offline = false;
    std::optional<MeetingContent> cached = m_services.cachedContent ? m_services.cachedContent(id) : std::nullopt;
    if (cached) {
        // Pending text takes precedence over the cached copy, so that an edit does not seem to
        // vanish when the meeting is opened again.
        if (m_services.pendingText) {
            if (auto notes = m_services.pendingText(Kind::meetingNotes, id))
                cached->notes = *notes;
            if (auto personal = m_services.pendingText(Kind::meetingPersonalNotes, id))
                cached->personalNotes = *personal;
        }
        // A cached copy has no read number and so cannot prove that it includes the saves; the
        // kept transcript is laid over it and remains kept.
        keepSavedTranscript(*cached, std::nullopt);
        m_content = std::move(cached);
    }
    if (m_services.cachedTasks)
        m_tasks = m_services.cachedTasks(id);
    // Loading is reported only when there is nothing to show; with content present the read goes
    // on quietly.
    m_loading = !m_content;
    Q_EMIT changed();
    refreshTasks();
    if (!m_services.waitForSave) {
        load(generation, id);
        return;
    }
    // The selection may change or the model may go away before the save is through, so both are
    // checked before the read begins.
    QPointer<MeetingDetailModel> self(this);
    m_services.waitForSave(id, [self, generation, id] {
        if (self && self->current(generation, id))
            self->load(generation, id);
    });
}

void MeetingDetailModel::load(int generation, QString id)
{
    if (!m_services.fetchContent) {
        m_loading = false;
        Q_EMIT changed();
        return;
    }
    // Taken before the request, because it tells the error handling whether this read began with
    // content on show.
    const bool hadContent = m_content.has_value();
    // Reads are numbered when they start, not when they answer. keepSavedTranscript() compares
    // this number to learn whether the read began after the last save's answer.
    const int read = ++m_contentReads;
    QPointer<MeetingDetailModel> self(this);
    m_services.fetchContent(id, [self, generation, id, hadContent, read](std::optional<MeetingContent> content, std::exception_ptr error) {
        if (!self || !self->current(generation, id))
            return;
        auto &s = self->m_services;
        if (!error && content) {
            // The base versions are the service's own timestamps, recorded for the text as it was
            // fetched, before pending edits are laid over it.
            if (s.setBaseVersion) {
                s.setBaseVersion(content->notesUpdatedAt, Kind::meetingNotes, id);
                s.setBaseVersion(content->personalNotesUpdatedAt, Kind::meetingPersonalNotes, id);
            }
            if (s.pendingText) {
                if (auto personal = s.pendingText(Kind::meetingPersonalNotes, id))
                    content->personalNotes = *personal;
                if (auto notes = s.pendingText(Kind::meetingNotes, id))
                    content->notes = *notes;
            }
            self->keepSavedTranscript(*content, read);
            // Compared before the move below, which empties the new content. The revision rises
            // only when either text differs or there was no content, so a read that brings the
            // same notes leaves it alone.
            const bool notesChanged = !self->m_content || self->m_content->notes != content->notes
                                      || self->m_content->personalNotes != content->personalNotes;
            self->m_content = std::move(content);
            self->m_freshID = id;
            self->m_loadError.reset();
            if (notesChanged)
                ++self->m_notesRevision;
        } else if (error && !FriendlyError::isCancellation(error) && !shouldKeepCachedContent(error, hadContent)) {
            // A cancelled read, or an error for which the cached content should be kept, changes
            // neither content nor error; it only ends the loading state. Any other error replaces
            // the content with a message.
            self->m_content.reset();
            self->m_offline = FriendlyError::isConnectivityFailure(error);
            self->m_loadError = FriendlyError::message(error);
        }
        self->m_loading = false;
        if (s.cachedTasks)
            self->m_tasks = s.cachedTasks(id);
        Q_EMIT self->changed();
    });
}

void MeetingDetailModel::documentConflicted(const QString &kind, const QString &id)
{
    if (kind != QLatin1String("meetingNotes") || !m_selection || *m_selection != id)
        return;
    // Raised here because the reload raises it only if the text differs from the one on show.
    ++m_notesRevision;
    reload();
}

void MeetingDetailModel::clearTranscriptError()
{
    if (!m_transcriptError)
        return;
    m_transcriptError.reset();
    Q_EMIT changed();
}

void MeetingDetailModel::clearActionError()
{
    if (!m_actionError)
        return;
    m_actionError.reset();
    Q_EMIT changed();
}

void MeetingDetailModel::setPane(Pane pane)
{
    if (pane == m_pane)
        return;
    m_pane = pane;
    // Leaving the notes for the transcript ends the notes' editing: their last text is saved
    // and the keyboard leaves them.
    if (pane == Pane::transcript)
        VeskEditorCoordinator::flushFocusedMeetingNotes();
    Q_EMIT changed();
}

// One sign is enough: a named model, the meeting's enhanced flag or notes that are not blank. A
// meeting can therefore count as summarised while its notes are empty.
bool MeetingDetailModel::hasSummary(const MeetingContent &content, const std::optional<MeetingOut> &meeting)
{
    if (content.enhanceModel && !content.enhanceModel->isEmpty())
        return true;
    if (meeting && meeting->enhanced)
        return true;
    return !content.notes.trimmed().isEmpty();
}

// A missing transcript and one made only of white space both count as none.
bool MeetingDetailModel::hasTranscript(const MeetingContent &content)
{
    const QString text = content.transcript.value_or(QString());
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
}

// Blank text gives nullopt, but other text is returned untrimmed. The notes pane falls back to the
// personal notes when there is no summary.
std::optional<QString> MeetingDetailModel::activeText(const std::optional<MeetingOut> &meeting) const
{
    if (!m_content)
        return std::nullopt;
    QString out;
    if (m_pane == Pane::transcript)
        out = m_content->transcript.value_or(QString());
    else
        out = hasSummary(*m_content, meeting) ? m_content->notes : m_content->personalNotes;
    if (out.trimmed().isEmpty())
        return std::nullopt;
    return out;
}

// Unchanged text succeeds without a call to the service. Otherwise the content is updated only
// after the service accepts the text, so a false return leaves the old text in place. The revision
// stays as it is.
bool MeetingDetailModel::saveDocument(Kind kind, const QString &markdown)
{
    if (!m_content || !m_services.saveDocument)
        return false;
    QString &slot = kind == Kind::meetingNotes ? m_content->notes : m_content->personalNotes;
    if (slot == markdown)
        return true;
    if (!m_services.saveDocument(kind, m_content->id, markdown))
        return false;
    slot = markdown;
    Q_EMIT changed();
    return true;
}

// Also raises the revision, unlike saveDocument(), and does so even if the text was the same. When
// the text differs, changed() fires twice, the first time with the old revision.
bool MeetingDetailModel::rewriteDocument(Kind kind, const QString &markdown)
{
    if (!saveDocument(kind, markdown))
        return false;
    ++m_notesRevision;
    Q_EMIT changed();
    return true;
}

bool MeetingDetailModel::saveNotes(const QString &markdown)
{
    return saveDocument(Kind::meetingNotes, markdown);
}

bool MeetingDetailModel::savePersonalNotes(const QString &markdown)
{
    return saveDocument(Kind::meetingPersonalNotes, markdown);
}

void MeetingDetailModel::saveTranscript(const QString &markdown)
{
    if (!m_content || !m_services.saveTranscript)
        return;
    const QString id = m_content->id;
    const std::optional<QString> before = m_content->transcript;
    // Shown at once; a failed save puts the earlier text back and says so.
    m_content->transcript = markdown;
    // Kept by meeting id, so the entry outlives a change of selection. It holds the newest text
    // sent and the number of saves still unanswered: two quick saves give sending 2, and each
    // answer takes one off.
    TranscriptSave &save = m_transcriptSaves[id];
    save.text = markdown;
    ++save.sending;
    Q_EMIT changed();
    QPointer<MeetingDetailModel> self(this);
    m_services.saveTranscript(id, markdown, [self, id, before, markdown](std::exception_ptr error) {
        if (!self)
            return;
        if (const auto it = self->m_transcriptSaves.find(id); it != self->m_transcriptSaves.end()) {
            TranscriptSave &kept = it->second;
            --kept.sending;
            // Reads numbered up to this one began before the answer and may carry the older text.
            // If read 3 is the latest when the save is answered, its reply still gets the saved
            // text, while read 4 is believed.
            kept.answeredBeforeRead = self->m_contentReads;
            // A refused text is not the service's: reads show the service's again.
            if (error && kept.text == markdown && kept.sending <= 0)
                self->m_transcriptSaves.erase(it);
        }
        if (!error)
            return;
        // The earlier text returns only if the refused one is still on show, so a newer edit or
        // another meeting is left alone.
        if (self->m_content && self->m_content->id == id && self->m_content->transcript == markdown)
            self->m_content->transcript = before;
        if (!FriendlyError::isCancellation(error))
            self->m_transcriptError = FriendlyError::message(error);
        Q_EMIT self->changed();
    });
}

// Lays the last saved transcript over content from the cache or from a read that may predate the
// save. The entry is dropped once a read proves newer than the last answer with no save
// outstanding.
void MeetingDetailModel::keepSavedTranscript(MeetingContent &content, std::optional<int> read)
{
    const auto it = m_transcriptSaves.find(content.id);
    if (it == m_transcriptSaves.end())
        return;
    // A read that began after every save was answered holds the service's text, the saves included.
    if (read && it->second.sending <= 0 && *read > it->second.answeredBeforeRead) {
        m_transcriptSaves.erase(it);
        return;
    }
    content.transcript = it->second.text;
}

// Shows the new state at once and then asks the service. An unknown id is ignored, for example
// when the task has gone from the list meanwhile.
void MeetingDetailModel::toggleTask(const QString &taskID)
{
    const auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == taskID; });
    if (it == m_tasks.end() || !m_services.setTaskDone)
        return;
    const bool done = !it->done;
    it->done = done;
    // Copied before the partition, which moves items under the iterator. Ticking a in [a, b, c],
    // all open, gives [b, c, a], and the iterator would then point at b.
    const TaskOut task = *it;
    // Open items first, then the done ones, each in its order.
    std::stable_partition(m_tasks.begin(), m_tasks.end(), [](const TaskOut &t) { return !t.done; });
    Q_EMIT changed();
    QPointer<MeetingDetailModel> self(this);
    const int generation = m_generation;
    m_services.setTaskDone(task, done, [self, generation, taskID, done](std::exception_ptr error) {
        if (!self || generation != self->m_generation)
            return;
        // The service decides where a ticked item goes.
        self->refreshTasks();
        if (!error)
            return;
        // The tick is undone only where the item still has the state this call set; a list that
        // already shows the old state is not flipped.
        for (TaskOut &t : self->m_tasks)
            if (t.id == taskID && t.done == done)
                t.done = !done;
        std::stable_partition(self->m_tasks.begin(), self->m_tasks.end(), [](const TaskOut &t) { return !t.done; });
        self->m_actionError = FriendlyError::message(error);
        Q_EMIT self->changed();
    });
}

// True means only that the request was handed over; success or failure comes later through `done`.
// A blank title, no selection or no service gives false, and then `done` is not called.
bool MeetingDetailModel::addTask(const QString &title, std::optional<Date> due, std::int64_t priority, std::function<void(bool ok)> done)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() || !m_selection || !m_services.addTask)
        return false;
    QPointer<MeetingDetailModel> self(this);
    const int opened = m_opened;
    const QString id = *m_selection;
    // After the last item, in the list the meeting's items already live in.
    const std::optional<QString> after = m_tasks.empty() ? std::nullopt : std::optional<QString>(m_tasks.back().id);
    const std::optional<std::int64_t> list = m_tasks.empty() ? std::nullopt : std::optional<std::int64_t>(m_tasks.front().listID);
    m_services.addTask(id, trimmed, due, priority, after, list, [self, opened, id, done = std::move(done)](std::exception_ptr error) {
        // A reload of the meeting meanwhile does not lose the answer; another meeting opened does.
        if (!self || self->m_opened != opened || self->m_selection != id)
            return;
        // The entry row shows its own message when it asked; the alert is for adds from elsewhere.
        if (error && !done)
            self->m_actionError = FriendlyError::message(error);
        // The list is read from the cache after a failure as well, so it shows what the cache
        // holds rather than a guess.
        if (self->m_services.cachedTasks)
            self->m_tasks = self->m_services.cachedTasks(id);
        Q_EMIT self->changed();
        if (done)
            done(!error);
    });
    return true;
}

// A failed deletion is reported but the item is not put back; it can return only when the list is
// next read.
void MeetingDetailModel::deleteTask(const QString &taskID)
{
    const auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == taskID; });
    if (it == m_tasks.end() || !m_services.deleteTask || !m_selection)
        return;
    // Copied because the erase below destroys the item and invalidates the iterator.
    const TaskOut task = *it;
    m_tasks.erase(it);
    Q_EMIT changed();
    QPointer<MeetingDetailModel> self(this);
    const int generation = m_generation;
    const QString id = *m_selection;
    // Gone at once; what the queue makes of it later is not read back (an item listed only in
    // the queue would vanish with a re-read of the cache).
    m_services.deleteTask(task, [self, generation, id](std::exception_ptr error) {
        if (!self || !self->current(generation, id) || !error)
            return;
        self->m_actionError = FriendlyError::message(error);
        Q_EMIT self->changed();
    });
}

namespace {

// The fields of a task patch that the card shows, on the task itself.
void applyTaskFields(TaskOut &task, const OpFields &fields)
{
    // Keys that are absent leave their field alone, and a title or priority of the wrong type is
    // ignored.
    for (const auto &[key, value] : fields.items()) {
        if (key == "title" && value.is_string()) {
            task.title = QString::fromStdString(value.get<std::string>());
        } else if (key == "due_at") {
            // The due date differs from the other fields: null, another type or an unreadable date
            // clears it, so a patch removes the date by sending null.
            const QDateTime at = value.is_string() ? QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODate)
                                                   : QDateTime();
            task.dueAt = at.isValid() ? std::optional<Date>(Date::fromQDateTime(at)) : std::nullopt;
        } else if (key == "priority" && value.is_number_integer()) {
            task.priority = value.get<std::int64_t>();
        }
    }
}

} // namespace

void MeetingDetailModel::patchTask(const QString &taskID, const OpFields &fields)
{
    const auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == taskID; });
    if (it == m_tasks.end() || !m_services.patchTask || !m_selection || !fields.is_object())
        return;
    // The state before the change serves twice: the service receives it with the patch, and a
    // refusal restores it.
    const TaskOut before = *it;
    applyTaskFields(*it, fields);
    Q_EMIT changed();
    QPointer<MeetingDetailModel> self(this);
    const int generation = m_generation;
    const QString id = *m_selection;
    m_services.patchTask(before, fields, [self, generation, id, before, fields](std::optional<TaskOut> answer, std::exception_ptr error) {
        // An answer with neither task nor error leaves the change as it is already shown.
        if (!self || !self->current(generation, id) || (!error && !answer))
            return;
        // The answer replaces the item (with this change on it: a queued change answers with the
        // task as cached before it); a refusal puts it back as it was.
        for (TaskOut &t : self->m_tasks) {
            if (t.id != before.id)
                continue;
            // The dereference relies on the test above: without an error there is an answer.
            t = error ? before : *answer;
            if (!error)
                applyTaskFields(t, fields);
        }
        if (error)
            self->m_actionError = FriendlyError::message(error);
        Q_EMIT self->changed();
    });
}

// Runs one retry at a time, whichever meeting it is for. The reply is not tied to the selection,
// so its error is shown even if another meeting has been opened since.
void MeetingDetailModel::retry(const MeetingOut &meeting, std::function<void()> done)
{
    const auto stage = meeting.failedStage();
    if (!stage || m_retrying || !m_services.retryStage)
        return;
    m_retrying = true;
    Q_EMIT changed();
    QPointer<MeetingDetailModel> self(this);
    m_services.retryStage(meeting.id, *stage, [self, done](std::exception_ptr error) {
        if (!self)
            return;
        // Cleared before `done` runs, so that the callback sees the retry as finished and may
        // start another. `done` is called only on success.
        self->m_retrying = false;
        if (error && !FriendlyError::isCancellation(error))
            self->m_actionError = FriendlyError::message(error);
        Q_EMIT self->changed();
        if (!error && done)
            done();
    });
}

// Below a minute the seconds are written as they are; from 60 on, the time is rounded to the
// nearest minute.
QString MeetingDetailModel::durationText(std::int64_t seconds)
{
    if (seconds <= 59)
        return QString::number(seconds) + QStringLiteral(" sec");
    // Adding half a minute makes the divisions round: 89 gives 119 and "1 min", 90 gives 120 and
    // "2 min". 3570 becomes 3600, so it reads "1 hr 0 min" and not "60 min".
    const std::int64_t m = seconds + 30;
    if (m >= 3600)
        return QString::number(m / 3600) + QStringLiteral(" hr ") + QString::number((m / 60) % 60) + QStringLiteral(" min");
    return QString::number(m / 60) + QStringLiteral(" min");
}

// No stage or an unknown one gives the general label. The stage's word is looked up on its own and
// then inserted, so "enhance" gives "Retry from writing notes" in English.
QString MeetingDetailModel::retryLabel(const std::optional<QString> &failedStage)
{
    const char *word = nullptr;
    if (failedStage == QLatin1String("transcribe"))
        word = "transcribing";
    else if (failedStage == QLatin1String("enhance"))
        word = "writing notes";
    else if (failedStage == QLatin1String("write"))
        word = "finalizing";
    if (!word)
        return detailText("Try again");
    return detailText("Retry from %1").arg(detailText(word));
}

} // namespace ostrel

namespace ostrel {

// Changes the title on show only if it is still the expected one, so a late result cannot
// overwrite a newer title. Nothing is sent to the service.
void MeetingDetailModel::applyTitle(const QString &meetingID, const QString &expected, const QString &title)
{
    if (!m_content || m_content->id != meetingID || m_content->title != expected)
        return;
    m_content->title = title;
    Q_EMIT changed();
}

} // namespace ostrel

namespace ostrel {

// For the meeting on show the save goes through saveDocument(), which also updates the content and
// announces it. For another meeting the text goes straight to the service and nothing on show
// changes.
bool MeetingDetailModel::saveDocumentFor(Kind kind, const QString &meetingID, const QString &markdown)
{
    if (m_content && m_content->id == meetingID)
        return saveDocument(kind, markdown);
    return m_services.saveDocument && m_services.saveDocument(kind, meetingID, markdown);
}

} // namespace ostrel

namespace ostrel {

void MeetingDetailModel::reorderTasks(const QStringList &taskIDs)
{
    if (!m_selection || !m_services.reorderTasks)
        return;
    // An empty result means that no new order could be made from these ids; the list stays as it
    // is and nothing is sent.
    auto next = TaskTree::reorderedInPlace(m_tasks, std::vector<QString>(taskIDs.begin(), taskIDs.end()));
    if (!next)
        return;
    // Only ids are compared, and lists of different length count as different. Dropping an item
    // where it was thus causes neither a signal nor a request.
    const bool same = std::equal(next->begin(), next->end(), m_tasks.begin(), m_tasks.end(),
                                 [](const TaskOut &a, const TaskOut &b) { return a.id == b.id; });
    if (same)
        return;
    m_tasks = std::move(*next);
    Q_EMIT changed();
    QPointer<MeetingDetailModel> self(this);
    const int generation = m_generation;
    const QString id = *m_selection;
    m_services.reorderTasks(taskIDs, [self, generation, id](std::exception_ptr error) {
        if (!self || !self->current(generation, id))
            return;
        if (!error) {
            self->refreshTasks();
            return;
        }
        self->m_actionError = FriendlyError::message(error);
        // The cached order replaces the refused one at once, while the refresh below is still
        // under way.
        if (self->m_services.cachedTasks)
            self->m_tasks = self->m_services.cachedTasks(id);
        Q_EMIT self->changed();
        // The service's list repairs the order it refused.
        self->refreshTasks();
    });
}

// Replaces the whole list when the fetch answers for the current generation and meeting. Without a
// list in the answer, the tasks on show stay.
void MeetingDetailModel::refreshTasks()
{
    if (!m_selection || !m_services.fetchTasks)
        return;
    QPointer<MeetingDetailModel> self(this);
    const int generation = m_generation;
    const QString id = *m_selection;
    m_services.fetchTasks(id, [self, generation, id](std::optional<std::vector<TaskOut>> tasks) {
        if (!self || !tasks || !self->current(generation, id))
            return;
        self->m_tasks = std::move(*tasks);
        Q_EMIT self->changed();
    });
}

} // namespace ostrel

#include "moc_MeetingDetailModel.cpp"
