#pragma once

// The driver of the crash and write-fault harnesses: a deterministic script of mixed changes
// (notes, note titles, tasks, task titles, note categories, task lists, note bodies, meeting
// titles), made
// through the operation queue and the document saves exactly as pages make them, and the end
// check of the stand-in against the changes that were reported as accepted.
//
// To extend it (the drain side): replace `drainAll` by the real drain, or add kinds to `Kind`
// with their `apply`, `present` and `check` cases.

#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel::test {

class SyncScript {
public:
    enum class Kind { noteCreate, noteTitle, taskCreate, taskTitle, categoryCreate, listCreate, noteBody, meetingTitle };
    static constexpr int kKinds = 8;

    // `prefix` keeps the names of one run apart from other runs on the same service.
    SyncScript(std::uint64_t seed, int total, std::int64_t listID, QString prefix);

    int total() const { return m_total; }
    // The meeting whose title the script changes; the harness puts it on the service first, with
    // the start title.
    QString meetingID() const { return id("meeting", 0); }
    static QString meetingStartTitle() { return QStringLiteral("meeting before the script"); }
    Kind kind(int index) const { return Kind(index % kKinds); }

    // The hub and saves of one process life over `folder`, their files restored.
    struct Stores {
        // Declared first so that it outlives the hubs that send through it.
        std::shared_ptr<ServerClient> transport;
        std::unique_ptr<ReadCache> cache;
        std::unique_ptr<OpHub> hub;
        std::unique_ptr<SaveHub> saves;
        // The real drain, when installed: every queued change then starts a pass.
        std::unique_ptr<OpHubDispatch> dispatch;
    };
    static Stores open(const QString &folder);

    // Makes change `index`; throws when it was not accepted (nothing of it is then kept).
    void apply(int index, Stores &stores);
    // Whether change `index` is already kept on disk (made before a kill that came before its report).
    bool present(int index, const Stores &stores) const;
    void markAccepted(int index) { m_accepted[std::size_t(index)] = true; }
    bool accepted(int index) const { return m_accepted[std::size_t(index)]; }

    // Sends everything pending to the service (the queue in order, then the saved bodies).
    static QCoro::Task<> drainAll(Stores &stores);
    // The same through the real drain; a parked pass is retried at once, not after its back-off.
    static QCoro::Task<> drainThroughDispatcher(Stores &stores);

    // Compares the service with the accepted changes; empty when they agree, else what differs.
    QCoro::Task<QStringList> check() const;

private:
    QString id(const char *what, int index) const;
    // The latest accepted create of a kind before `index` (the target of an edit), or -1.
    int target(Kind create, int index) const;
    QString noteTitle(int index) const { return m_prefix + QStringLiteral("note-title-%1").arg(index); }
    QString taskTitle(int index) const { return m_prefix + QStringLiteral("task-title-%1").arg(index); }
    QString body(int index) const { return m_prefix + QStringLiteral("body-%1").arg(index); }
    QString meetingTitle(int index) const { return m_prefix + QStringLiteral("meeting-title-%1").arg(index); }
    // The title the meeting holds once the accepted changes before `index` are on the service.
    QString meetingTitleBefore(int index) const;
    // Change `index` of the meeting: a rename that names the title it replaces.
    SyncOp meetingChange(int index) const;
    QString name(const char *what, int index) const { return m_prefix + QString::fromLatin1(what) + QString::number(index); }

    std::uint64_t m_seed;
    int m_total;
    std::int64_t m_listID;
    QString m_prefix;
    std::vector<bool> m_accepted;
};

} // namespace ostrel::test
