#pragma once

// The detail column for one upcoming calendar event: the way back to the calendar it was opened
// from, the meeting document header (title, time line, attendees), "Take notes" (which joins the call and starts a
// capture for this event) with the consent reminder, a note when the details come from a saved
// copy, and the preparation notes written before it. It keeps its scroll place per event. A thin widget over an
// UpcomingEvent value and the notes section's model.

#include "Ostrel/Meetings/UpcomingPreparationNotes.h"
#include "Ostrel/Window/MeetingNotesEditor.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Meetings/MeetingHistoryStore.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QAbstractButton;
class QVBoxLayout;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace ostrel {

class DetailActionButton;
class MeetingDocumentHeader;
class MeetingReviewLayout;
class SessionScrollMarker;
class LoadMoreRow;

class UpcomingMeetingDetail : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const UpcomingEvent &)> takeNotes;
        // Capture can start now (nothing running, capture possible, allowed by the policy).
        std::function<bool()> canTakeNotes;
        // The way back to the calendar page, offered for the events `openedFromCalendar` names.
        std::function<void()> returnToCalendar;
        std::function<bool(const UpcomingEvent &)> openedFromCalendar;
        // The event's preparation draft; none for an event that can hold no notes.
        std::function<std::shared_ptr<MeetingPreparationDraft>(const UpcomingEvent &)> preparationDraft;
        std::function<std::optional<QString>()> accountUserID;
        std::function<Date()> now;
        // The meetings recorded for the event's occurrence; none leaves them out.
        std::optional<MeetingHistoryStore::Environment> history;
        std::function<void(const MeetingOut &)> openMeeting;
        // The service meeting of a recording already made for the event, if any: the button
        // opens it instead of starting a second recording of the same meeting.
        std::function<std::optional<QString>(const UpcomingEvent &)> recordedMeeting;
        std::function<void(const QString &meetingID)> openRecordedMeeting;
        // The same asked of the service, for `owner`, when no capture stored here knows the
        // event (they are gone after a sign-out); none asks nothing.
        std::function<QCoro::Task<std::optional<QString>>(UpcomingEvent event, QString owner)> serviceRecordedMeeting;
        // The rich editor of the notes; without it (or when it makes none) a plain text field.
        MeetingNotesEditor::Factory notesEditor;
    };
    explicit UpcomingMeetingDetail(Actions actions, QWidget *parent = nullptr);

    // `saved`: the event was not confirmed by the service since it was restored. The time is
    // no longer read: the header says the date, and the notes ask their own clock.
    void show(const UpcomingEvent &event, bool saved, Date now);
    // A capture started or ended: the header's button says again what it can do for the event.
    void refreshTakeNotes() { render(); }
    const std::optional<UpcomingEvent> &event() const { return m_event; }
    UpcomingPreparationNotes &notes() { return *m_notes; }
    // The plain text field, shown only when there is no rich editor.
    QPlainTextEdit *notesEditor() const { return m_editor; }
    MeetingNotesEditor *richNotesEditor() const { return m_rich; }
    MeetingHistoryStore *history() const { return m_history.get(); }
    // The rows of "Notes from this event", one button per meeting, in the store's order.
    QList<QAbstractButton *> historyRows() const;
    LoadMoreRow *historyMore() const { return m_historyMore; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // "meetings:occurrence:" and the event's identity: where its scroll place is kept.
    static QString scrollKey(const UpcomingEvent &event);

private:
    void render();
    void setTakeNotes(const QString &icon, const QString &title, bool enabled);
    void applyAgendaInsert();
    void renderRichEditor();
    void renderHistory();
    void renderScroll();
    // The account, the event, and whether captures stored here know it: a service answer stands
    // while these stay the same.
    QString serviceLookupKey(const UpcomingEvent &event, bool knownHere) const;
    void lookUpRecordedMeeting(const UpcomingEvent &event, const std::optional<QString> &owner);
    static QCoro::Task<> awaitRecordedMeeting(QPointer<UpcomingMeetingDetail> self, QString key,
                                              QCoro::Task<std::optional<QString>> lookup);

    Actions m_actions;
    GregorianCalendar m_calendar = GregorianCalendar::current();
    std::optional<UpcomingEvent> m_event;
    std::unique_ptr<UpcomingPreparationNotes> m_notes;
    MeetingReviewLayout *m_review = nullptr;
    MeetingDocumentHeader *m_header = nullptr;
    QLabel *m_saved = nullptr;
    DetailActionButton *m_takeNotes = nullptr;
    std::optional<QString> m_recordedMeeting;
    // What the service said for the event and owner of `m_serviceLookupKey`.
    QString m_serviceLookupKey;
    std::optional<QString> m_serviceRecordedMeeting;
    QWidget *m_back = nullptr;
    QScrollArea *m_scroll = nullptr;
    SessionScrollMarker *m_scrollMarker = nullptr;
    QWidget *m_notesSection = nullptr;
    QAbstractButton *m_agenda = nullptr;
    QProgressBar *m_loading = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    // Made the first time a draft shows (the web engine is not started for a page never used).
    MeetingNotesEditor *m_rich = nullptr;
    bool m_richAsked = false;
    QWidget *m_loadFailure = nullptr;
    QWidget *m_saveFailure = nullptr;
    std::unique_ptr<MeetingHistoryStore> m_history;
    QString m_historyKey;
    QWidget *m_historySection = nullptr;
    QVBoxLayout *m_historyRows = nullptr;
    QWidget *m_historyFailure = nullptr;
    LoadMoreRow *m_historyMore = nullptr;
    QUuid m_appliedInsert;
    bool m_rendering = false;
};

} // namespace ostrel
