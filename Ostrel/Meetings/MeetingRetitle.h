#pragma once

// A meeting's title proposed by the writing service and sent through the operation queue. The
// change is refused while another is being sent, for another meeting than the one shown, while
// the meeting is still processed, and when the shown title moved away from the one it replaces;
// a change that ends after the session changed touches nothing. Its undo sends the old title
// back with the same guards, only for the account and outbox of the change. Main thread.

#include "Ostrel/Editor/WritingUndoGuard.h"
#include "Ostrel/Writing/NoteWriting.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

class MeetingRetitle : public QObject {
    Q_OBJECT
public:
    struct Ports {
        std::function<std::optional<MeetingContent>()> content;
        // Writes a new title into the shown content and the listed meeting of that id, each only
        // while it still reads `expected`.
        std::function<void(const QString &id, const QString &expected, const QString &title)> applyTitle;
        std::function<std::optional<MeetingOut>(const QString &id)> meetingOut;
        std::function<bool()> supported;
        std::function<std::int64_t()> authEpoch;
        std::function<QCoro::Task<>(QString id, OpFields fields)> changeMeeting;
        AccountScopeProbe probe;
    };
    struct Base {
        QString id;
        QString title;
        friend bool operator==(const Base &, const Base &) = default;
    };

    explicit MeetingRetitle(Ports ports, QObject *parent = nullptr);

    // Remembers the meeting and title the retitle starts from and asks the host for a title.
    void begin(const MeetingContent &content);
    const std::optional<QString> &trigger() const { return m_trigger; }
    void consumeTrigger();
    // The list's state was reset (another account, a fresh list): nothing is remembered.
    void reset();
    const std::optional<Base> &base() const { return m_base; }
    bool pending() const { return m_pending; }

    // What the writing service titles: "# title", a blank line, then the summary or own notes.
    static QString noteBody(const MeetingContent &content, bool hasSummary);

    struct Proposal {
        // Ends with the change; what the queue or the service threw is thrown on.
        QCoro::Task<> sent;
        WritingUndo undo;
    };
    // The host's proposal for the meeting it was made for. Throws WritingChangeError for a
    // refused change; otherwise the change is on its way, with its undo.
    Proposal propose(const QString &hostMeetingID, const QString &proposed);
    // The proposal as the host waits for it: the undo only once the change went through.
    QCoro::Task<WritingUndo> proposeAndSend(QString hostMeetingID, QString proposed);
    // One title change with its checks; throws what refused it or what the queue threw.
    QCoro::Task<> change(QString title, QString meetingID, QString expected);

Q_SIGNALS:
    void changed();

private:
    // The checks before a change is sent; throws WritingChangeError.
    void check(const QString &meetingID, const QString &expected) const;
    QCoro::Task<> send(QString title, QString meetingID, QString expected);
    void setPending(bool pending);

    Ports m_ports;
    std::optional<QString> m_trigger;
    std::optional<Base> m_base;
    bool m_pending = false;
};

} // namespace ostrel
