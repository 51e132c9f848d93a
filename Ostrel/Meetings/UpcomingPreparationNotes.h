#pragma once

// The "My notes" section of an upcoming meeting and its take-notes button: what the user typed
// reaches the draft and is saved before a capture starts or an agenda is inserted, and a press
// while notes are unsaved, or after the account changed, does nothing. Main thread; QtCore only.

#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Meetings/MeetingPreparationDraft.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class UpcomingPreparationNotes : public QObject {
    Q_OBJECT
public:
    struct Ports {
        // The editor hands over what it shows; empty while no editor is on screen.
        std::function<QCoro::Task<bool>()> flushEditor;
        std::function<std::optional<QString>()> accountUserID;
        std::function<bool()> captureBusy;
        std::function<bool()> captureAvailable;
        // Capture and editing are both allowed by the client policy.
        std::function<bool()> policyAllows;
        std::function<Date()> now;
        std::function<void(const UpcomingEvent &)> takeNotes;
    };
    struct Insert {
        QUuid id;
        QString markdown;
    };

    static const QString &agendaMarkdown();

    explicit UpcomingPreparationNotes(Ports ports, QObject *parent = nullptr);

    // A new event: `owner` is the account signed in when the page showed it.
    void show(const UpcomingEvent &event, std::shared_ptr<MeetingPreparationDraft> draft, std::optional<QString> owner);
    const std::optional<UpcomingEvent> &event() const { return m_event; }
    const std::shared_ptr<MeetingPreparationDraft> &draft() const { return m_draft; }

    bool actionPending() const { return m_actionPending; }
    bool flushFailed() const { return m_flushFailed; }
    const std::optional<Insert> &agendaInsert() const { return m_agendaInsert; }

    bool liesAhead() const;
    bool takeNotesEnabled() const;
    bool agendaEnabled() const;
    bool showsLoadFailure() const;
    bool showsSaveFailure() const;
    QString placeholder() const;
    QString takeNotesTitle() const;
    QString takeNotesIcon() const;

    // The editor's commit: taken only for the draft's own document.
    void commit(const QString &documentID, const QString &markdown);

    QCoro::Task<bool> flushPreparation();
    QCoro::Task<void> beginTakingNotes();
    QCoro::Task<void> insertAgenda();
    QCoro::Task<void> retryLoad();
    QCoro::Task<void> retrySave();

signals:
    void changed();

private:
    void setPending(bool pending);
    void setFlushFailed(bool failed);
    bool ownerMatches() const;

    Ports m_ports;
    std::optional<UpcomingEvent> m_event;
    std::shared_ptr<MeetingPreparationDraft> m_draft;
    QMetaObject::Connection m_draftChanged;
    std::optional<QString> m_owner;
    bool m_actionPending = false;
    bool m_flushFailed = false;
    std::optional<Insert> m_agendaInsert;
};

} // namespace ostrel
