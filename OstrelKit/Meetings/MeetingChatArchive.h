#pragma once

// The meeting chat on disk: per conversation key (a meeting id, or a series scope key) its
// threads of questions and answers, each thread's unsent draft, the thread shown, whether the
// meeting's chat asks about its series, and the way back to a series question. One file per
// archive scope (server address and account e-mail), named by the scope's SHA-256; only the
// current scope's file is loaded. Beside it, never stored: the threads with a request in
// flight, each thread's last failure text and how to stop each request. Main thread only.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/MeetingChatRequest.h"
#include "OstrelKit/Models/MeetingChatResult.h"
#include "OstrelKit/Models/SeriesAnswer.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

// One question of a chat thread and its answer (the chat store's message record).
struct MeetingChatMessage {
    Uuid id;
    QString question;
    std::optional<MeetingChatResult> result;
    std::optional<SeriesAnswer> seriesResult;
};

class MeetingChatArchive : public QObject {
    Q_OBJECT
public:
    struct SourceReturn {
        std::optional<QString> meetingID;
        QString seriesID;
        QString title;
        QString pane;  // "Transcript" or "Notes"
        friend bool operator==(const SourceReturn &, const SourceReturn &) = default;
    };
    struct Thread {
        Uuid id;
        Date createdAt;
        QString draft;
        std::vector<MeetingChatMessage> messages;
        // The question of the last request while no answer to it is stored.
        std::optional<QString> failedQuestion;
        std::optional<MeetingAskMode> failedMode;
        bool deleted = false;
    };
    struct Meeting {
        std::optional<SourceReturn> sourceReturn;
        std::optional<bool> seriesScope;
        std::optional<Uuid> active;
        std::vector<Thread> threads;
    };
    // Stops a request in flight; the flag asks to discard the run.
    using Cancellation = std::function<void(bool discard)>;

    static constexpr int kVersion = 1;

    // `directory` may be empty (nothing read or written); `scope` yields the current archive
    // scope, none while signed out.
    MeetingChatArchive(QString directory, std::function<std::optional<QString>()> scope, QObject *parent = nullptr);
    ~MeetingChatArchive() override;

    // The program's archive: "meeting-chat" in the support folder, scoped to the signed-in account.
    static MeetingChatArchive &shared();
    // The server address, a line feed and the account's e-mail in lower case; none when signed out
    // or without an e-mail.
    static std::optional<QString> scopeFor(bool signedIn, const QString &serverURL, const std::optional<QString> &email);
    // The archive file's name for a scope: 64 lower-case hex digits of its SHA-256, ".json".
    static QString fileName(const QString &scope);

    Meeting meeting(const QString &key);
    void setMeeting(const QString &key, Meeting meeting);
    // Stops every request in flight and forgets what is loaded; nothing on disk changes.
    void reset();

    bool storageFailed() const { return m_storageFailed; }
    // A view may take the warning down; that does not make a file that would not read writable.
    void setStorageFailed(bool failed);
    const std::set<Uuid> &busyThreads() const { return m_busy; }
    void setBusyThreads(std::set<Uuid> threads);
    const std::map<Uuid, QString> &failures() const { return m_failures; }
    void setFailures(std::map<Uuid, QString> failures);
    std::map<Uuid, Cancellation> &cancellations() { return m_cancellations; }

    // The loaded scope's file; empty when none.
    const QString &file() const { return m_file; }

    // The file's text and reading, public for tests and tools.
    static QByteArray encode(const std::map<QString, Meeting> &meetings);
    // Throws JsonError on anything but a version 1 document of the right layout.
    static std::map<QString, Meeting> decode(const QByteArray &bytes);

Q_SIGNALS:
    void meetingsChanged();
    void storageFailedChanged();
    void busyThreadsChanged();
    void failuresChanged();

private:
    void loadIfNeeded();
    void save();
    void stopAll();
    void clearTransient();

    QString m_directory;
    std::function<std::optional<QString>()> m_scope;
    std::map<QString, Meeting> m_meetings;
    bool m_storageFailed = false;
    std::set<Uuid> m_busy;
    std::map<Uuid, QString> m_failures;
    std::map<Uuid, Cancellation> m_cancellations;
    std::optional<QString> m_loadedScope;
    bool m_canWrite = true;
    QString m_file;
};

} // namespace ostrel
