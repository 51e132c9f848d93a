#pragma once

// The model behind the question dock: per conversation key (a meeting id, or "series:<uuid>")
// the threads of questions and answers kept in the chat archive, one answer in flight per
// thread with a short history of earlier answers, the failure text of a failed answer, and the
// open docks and the undo of the last deleted thread. Main thread only.

#include "OstrelKit/Meetings/MeetingChatArchive.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class MeetingChatStore : public QObject {
    Q_OBJECT
public:
    using Thread = MeetingChatArchive::Thread;
    using History = std::vector<MeetingChatHistoryItem>;
    // The answer runs; each reports once through its callback and returns how to cancel it.
    using Cancel = std::function<void()>;
    template <typename T> using Reply = std::function<void(std::optional<T>, std::exception_ptr)>;
    struct Runs {
        std::function<Cancel(QString key, QString question, History, MeetingAskMode, Reply<MeetingChatResult>)> meeting;
        std::function<Cancel(QString seriesID, QString question, History, Reply<SeriesAnswer>)> series;
    };

    struct Conversation {
        QString draft;
        std::vector<MeetingChatMessage> messages;
        bool isPresented = false;
        bool busy = false;
        std::optional<QString> error;
        std::optional<Uuid> request;
    };

    static constexpr int kMaxQuestionLength = 2000;
    static constexpr int kHistoryMessages = 6;
    static constexpr int kHistoryBudget = 24000;

    // `runs` empty: the service's meeting and series questions.
    explicit MeetingChatStore(MeetingChatArchive &archive, Runs runs = {}, QObject *parent = nullptr);
    ~MeetingChatStore() override;

    MeetingChatArchive &archive() { return m_archive; }

    Conversation conversation(const QString &key);
    std::optional<Thread> activeThread(const QString &key);
    std::vector<Thread> visibleThreads(const QString &key);
    std::vector<Thread> deletedThreads(const QString &key);
    bool isPresented(const QString &key) const { return m_presented.contains(key); }

    void present(const QString &key);
    void dismiss(const QString &key);
    void startNewThread(const QString &key);
    void openThread(const Uuid &thread, const QString &key);
    void restoreThread(const Uuid &thread, const QString &key);
    void deleteActiveThread(const QString &key);
    void undoDelete(const QString &key);
    bool canUndoDelete(const QString &key) const { return m_lastDeleted.count(key) > 0; }
    void setDraft(const QString &text, const QString &key, std::optional<Uuid> thread = std::nullopt);
    void ask(const QString &key, const QString &question, bool clearDraft, MeetingAskMode mode);
    void retry(const QString &key);
    void stop(const QString &key);
    void resetAll();

    static QString seriesScopeKey(const QString &identifier);
    static QString failureText(const std::exception_ptr &error);
    // The user-perceived characters of a question.
    static int questionLength(const QString &question);
    // The history sent with a question: the newest answered pairs of the last six messages that
    // fit the budget of Unicode scalars, oldest first.
    static History history(const std::vector<MeetingChatMessage> &messages);

Q_SIGNALS:
    void changed();

private:
    void updateThread(const QString &key, std::optional<Uuid> thread, const std::function<void(Thread &)> &change);
    void stopRun(const QString &key, const Uuid &thread, bool discard);
    void finishRun(const Uuid &thread);
    void answered(const QString &key, const Uuid &thread, const Uuid &request, Uuid generation, std::optional<MeetingChatResult> result,
                  std::optional<SeriesAnswer> series, std::exception_ptr error);

    MeetingChatArchive &m_archive;
    Runs m_runs;
    QSet<QString> m_presented;
    std::map<QString, Uuid> m_lastDeleted;
    std::map<Uuid, Cancel> m_tasks;
    Uuid m_generation = Uuid::random();
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace ostrel
