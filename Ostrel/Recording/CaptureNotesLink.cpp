/*
 * Hands the notes of a completed capture to the document saver, once per changed text. The job is
 * checked, the meeting's content is fetched, and job and notes are then read again before anything
 * is saved. Captures without a selection are merged into the meeting notes; those with one replace
 * the personal notes. The text handed over is kept in the job's linkedCaptureNotes, which later
 * calls compare with and merge against.
 */
#include "Ostrel/Recording/CaptureNotesLink.h"

#include "OstrelKit/Meetings/CaptureNotesMerge.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QPointer>

namespace ostrel::app {

QCoro::Task<> CaptureNotesLink::linkPersonalNotes(QString jobID)
{
    // The object can be destroyed while the content is fetched; this pointer then turns null and
    // the members are left alone.
    QPointer<CaptureNotesLink> self(this);
    if (!m_jobs || !m_meetings || !m_saves)
        co_return;
    auto job = m_jobs->load(jobID);
    if (!job || job->discardRequested == true || job->outcome != CaptureOutcome::complete || !job->serverMeetingID)
        co_return;
    QString notes = m_jobs->loadCaptureNotes(jobID);
    if (!job->captureSelection && notes.isEmpty())
        co_return;
    // An unset value equals no string, so a capture that was not linked before gets past this test
    // even with empty notes.
    if (job->linkedCaptureNotes == notes)
        co_return;
    // Nothing written during the capture must not wipe the personal notes of the meeting the
    // user attached it to.
    if (job->captureSelection && notes.trimmed().isEmpty() && job->linkedCaptureNotes.value_or(QString()).isEmpty())
        co_return;
    const QString meetingID = *job->serverMeetingID;
    MeetingService::Content content;
    try {
        content = co_await m_meetings->content(meetingID);
    } catch (const std::exception &e) {
        qCCritical(Log::app()) << "personal notes linking failed:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    // Both may have changed during the fetch. Saving writes the whole job, so the earlier copy
    // would undo changes made meanwhile.
    job = m_jobs->load(jobID);
    if (!job)
        co_return;
    notes = m_jobs->loadCaptureNotes(jobID);
    auto meetings = m_meetings;
    if (!job->captureSelection) {
        if (content.notesUpdatedAt)
            m_saves->setBaseVersion(*content.notesUpdatedAt, DocumentSaves::Kind::meetingNotes, meetingID);
        // Edits still waiting to be sent take precedence over the fetched text; merging into the
        // latter would drop them.
        const QString current = m_saves->pendingContent(DocumentSaves::Kind::meetingNotes, meetingID).value_or(content.notes);
        const QString merged = mergeCaptureNotes(notes, job->linkedCaptureNotes, current);
        m_saves->save(merged, DocumentSaves::Kind::meetingNotes, meetingID,
                      [meetings, meetingID](QString text, std::optional<QString> base) -> QCoro::Task<QString> {
                          co_return co_await meetings->saveMeetingNotes(meetingID, text, base);
                      });
    } else {
        // Returning here leaves linkedCaptureNotes as it was, so a later call tries again.
        if (!job->personalNotesBaseVersion) {
            qCCritical(Log::app()) << "personal notes linking failed: the meeting's personal notes have no base version";
            co_return;
        }
        m_saves->setConfirmedBase(*job->personalNotesBaseVersion, DocumentSaves::Kind::meetingPersonalNotes, meetingID);
        auto jobs = m_jobs;
        m_saves->save(notes, DocumentSaves::Kind::meetingPersonalNotes, meetingID,
                      [meetings, jobs, meetingID, jobID](QString text, std::optional<QString> base) -> QCoro::Task<QString> {
                          const QString version = co_await meetings->savePersonalNotes(meetingID, text, base);
                          // The job is loaded afresh because the send may finish long after this
                          // method. Its new version becomes the base of the next link; if the job
                          // is gone, the version is still returned to the saver.
                          if (auto stored = jobs->load(jobID)) {
                              stored->personalNotesBaseVersion = version;
                              jobs->save(*stored);
                          }
                          co_return version;
                      });
    }
    // Marks the text as handed over, not as received by the service: the save is not awaited here.
    job->linkedCaptureNotes = notes;
    try {
        m_jobs->save(*job);
    } catch (const std::exception &e) {
        // If the job cannot be written, the old linked text stays on disk and the next call hands
        // the notes over again.
        qCCritical(Log::app()) << "personal notes linking failed:" << e.what();
    }
}

} // namespace ostrel::app
