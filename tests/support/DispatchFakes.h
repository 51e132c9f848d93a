#pragma once

// An in-memory outbox host and a scripted transport for the drain's tests.

#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/TaskReplies.h"
#include "OstrelKit/Models/VocabTermOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Import/ImportReceipt.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Server/SyncTransport.h"
#include "OstrelKit/Sync/OpDispatchHost.h"
#include "OstrelKit/Sync/OpDispatcher.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QStringList>

#include <functional>
#include <map>

namespace ostrel::test {

// Every call is logged as "name:arg"; `script` may throw to fail it, `answer` fills replies.
class ScriptedTransport : public SyncTransport {
public:
    mutable QStringList calls;
    std::function<void(const QString &call)> script;
    std::function<QByteArray(const QString &call)> answer;   // JSON of the reply, when one is needed
    mutable int holdMs = 0;                                  // delay before answering
    mutable std::vector<server::ImportMutation> sentImports;
    std::optional<QString> receiptID;                        // the import receipt's id; the batch's when unset
    std::function<QByteArray(const QString &call)> taskPatchAnswer;   // the task a patch returns

    QCoro::Task<> step(QString call) const
    {
        calls << call;
        if (holdMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(holdMs));
        if (script)
            script(call);
    }
    template <typename T>
    T reply(const QString &call, T fallback) const
    {
        if (!answer)
            return fallback;
        const QByteArray json = answer(call);
        if (json.isEmpty())
            return fallback;
        const JsonDocument document(json);
        return T::decode(document.root());
    }

    QCoro::Task<ImportReceipt> sendImport(const server::ImportMutation &m) const override
    {
        co_await step("sendImport:" + m.operationID);
        sentImports.push_back(m);
        ImportReceipt receipt;
        receipt.id = receiptID.value_or(m.batchID);
        co_return receipt;
    }
    QCoro::Task<EmailDeliveryOut> emailInvite(QString, QString, QString requestID) const override
    {
        co_await step("emailInvite:" + requestID);
        co_return EmailDeliveryOut{};
    }
    QCoro::Task<QByteArray> sendCalendarEvent(server::EventMutation m) const override
    {
        const QString call = (m.cancelCreate ? "cancelCalendarEvent:" : "sendCalendarEvent:") + m.operationID;
        co_await step(call);
        co_return answer ? answer(call) : QByteArray();
    }
    QCoro::Task<WorkSessionOut> sendWorkSession(server::SessionMutation m) const override
    {
        const QString call = "sendWorkSession:" + m.id;
        co_await step(call);
        co_return ServerClient::decodeWorkSession(answer(call));
    }
    QCoro::Task<NoteCategoryOut> createNoteCategory(QString id, QString) const override
    {
        co_await step("createNoteCategory:" + id);
        NoteCategoryOut out;
        out.id = id;
        co_return reply("createNoteCategory:" + id, out);
    }
    QCoro::Task<NoteCategoryOut> renameNoteCategory(QString id, QString name) const override
    {
        co_await step("renameNoteCategory:" + id + "=" + name);
        co_return NoteCategoryOut{};
    }
    QCoro::Task<> deleteNoteCategory(QString id) const override { co_await step("deleteNoteCategory:" + id); }
    QCoro::Task<NoteCategoryOut> restoreNoteCategory(QString id) const override
    {
        co_await step("restoreNoteCategory:" + id);
        co_return NoteCategoryOut{};
    }
    QCoro::Task<NoteOut> setNoteCategory(QString noteID, QString categoryID, bool) const override
    {
        const QString call = "setNoteCategory:" + noteID + "/" + categoryID;
        co_await step(call);
        co_return reply(call, NoteOut{});
    }
    QCoro::Task<PreparationOut> createPreparation(QString, QString occurrenceID, QString) const override
    {
        co_await step("createPreparation:" + occurrenceID);
        PreparationOut out;
        out.initialVersion = QStringLiteral("v1");
        co_return out;
    }
    QCoro::Task<> sendMeetingChange(QString id, QByteArray) const override { co_await step("sendMeetingChange:" + id); }
    QCoro::Task<NoteOut> createNote(std::optional<QString> id) const override
    {
        co_await step("createNote:" + id.value_or(QString()));
        NoteOut out;
        out.updatedAtRaw = QStringLiteral("n1");
        co_return out;
    }
    QCoro::Task<NoteOut> patchNote(QString id, FieldDictionary fields, std::optional<QString> base) const override
    {
        co_await step("patchNote:" + id + " base=" + base.value_or("none") + " " + QString::fromStdString(fields.dump()));
        NoteOut out;
        out.updatedAtRaw = QStringLiteral("n2");
        co_return out;
    }
    QCoro::Task<NoteOut> setNoteArchived(QString id, bool) const override
    {
        co_await step("setNoteArchived:" + id);
        co_return NoteOut{};
    }
    QCoro::Task<NoteOut> restoreNote(QString id) const override
    {
        co_await step("restoreNote:" + id);
        co_return NoteOut{};
    }
    QCoro::Task<> deleteNote(QString id, bool) const override { co_await step("deleteNote:" + id); }
    QCoro::Task<std::optional<QString>> updateNotes(QString, QString, std::optional<QString>) const override
    {
        co_return std::nullopt;
    }
    QCoro::Task<TaskOut> createTask(QString title, std::int64_t listID, std::optional<Date>, std::optional<Date>,
                                    std::optional<QString>, std::optional<std::int64_t> priority, std::optional<QString>,
                                    std::optional<QStringList>, std::optional<QString> id, std::optional<QString>,
                                    std::optional<QString>) const override
    {
        co_await step(QStringLiteral("createTask:%1 title=%2 list=%3 priority=%4")
                          .arg(id.value_or(QString()), title)
                          .arg(listID)
                          .arg(priority ? QString::number(*priority) : QStringLiteral("none")));
        TaskOut out;
        out.id = id.value_or(QString());
        out.updatedAtRaw = QStringLiteral("t1");
        co_return out;
    }
    QCoro::Task<TaskOut> patchTask(QString id, FieldDictionary fields, std::optional<QString> base) const override
    {
        const QString call = "patchTask:" + id + " base=" + base.value_or("none") + " " + QString::fromStdString(fields.dump());
        co_await step(call);
        if (taskPatchAnswer)
            co_return TaskOut::decode(JsonDocument(taskPatchAnswer(call)).root());
        TaskOut out;
        out.id = id;
        out.updatedAtRaw = QStringLiteral("t2");
        co_return out;
    }
    QCoro::Task<> changeTaskTag(QString from, std::optional<QString>) const override { co_await step("changeTaskTag:" + from); }
    QCoro::Task<> deleteTask(QString id) const override { co_await step("deleteTask:" + id); }
    QCoro::Task<> reorderTasks(QStringList ids, bool) const override { co_await step("reorderTasks:" + ids.join(',')); }
    QCoro::Task<PromoteResult> promoteTasks(QString noteID, std::optional<QStringList>, std::optional<std::int64_t>) const override
    {
        co_await step("promoteTasks:" + noteID);
        co_return PromoteResult{};
    }
    QCoro::Task<TaskListOut> createTaskList(QString name, QString, std::optional<QString>, std::optional<QString>) const override
    {
        co_await step("createTaskList:" + name);
        TaskListOut out;
        out.id = 42;
        co_return out;
    }
    QCoro::Task<> patchTaskList(std::int64_t id, FieldDictionary) const override { co_await step("patchTaskList:" + QString::number(id)); }
    QCoro::Task<> deleteTaskList(std::int64_t id) const override { co_await step("deleteTaskList:" + QString::number(id)); }
    QCoro::Task<VocabTermOut> createVocabTerm(QString id, QString term, QString kind, QString source) const override
    {
        co_await step("createVocabTerm:" + id + " " + term + "/" + kind + "/" + source);
        co_return VocabTermOut{};
    }
    QCoro::Task<VocabTermOut> patchVocabTerm(QString id, FieldDictionary) const override
    {
        co_await step("patchVocabTerm:" + id);
        co_return VocabTermOut{};
    }
    QCoro::Task<> deleteVocabTerm(QString id) const override { co_await step("deleteVocabTerm:" + id); }
    QCoro::Task<QString> uploadImage(QByteArray, QString, std::optional<QByteArray>, std::optional<QString>, QString) const override
    {
        co_return QString();
    }
    QCoro::Task<QString> uploadMedia(QByteArray, QString, QString, QString filename, QString) const override
    {
        co_await step("uploadMedia:" + filename);
        co_return QStringLiteral("ostrel-remote://stored-") + filename;
    }
    QCoro::Task<> setUploadText(QString, QString) const override { co_return; }
};

// The outbox and its neighbours in memory, starting passes the way the hub does.
class FakeHost : public OpDispatchHost {
public:
    std::vector<SyncOp> q, d;
    std::int64_t gen = 1;
    bool drainingFlag = false, inFlight = false, parkedFlag = false, offlineFlag = false;
    int live = 0;
    std::set<QString> reported;
    std::optional<QString> scope = QStringLiteral("scopeA");
    std::shared_ptr<ScriptedTransport> scripted = std::make_shared<ScriptedTransport>();
    std::shared_ptr<SyncTransport> sending;   // the real client against a stand-in, when set
    QStringList notices;
    int persists = 0;
    bool failPersist = false;
    bool failCacheWrites = false;
    std::map<QString, QByteArray> cache;          // "kind/id"
    std::map<QString, QString> bases;             // "kind/id"
    std::set<QString> queuedSaves, preserved, flushed;
    int importRevision = 0, calendarRevision = 0, sessionsChanged = 0;
    OpDispatcher *dispatcher = nullptr;

    static QString key(const QString &kind, const QString &id) { return kind + "/" + id; }
    static QString doc(server::SaveKind kind, const QString &id) { return QString::number(int(kind)) + "/" + id; }

    const std::vector<SyncOp> &queue() const override { return q; }
    const std::vector<SyncOp> &deferred() const override { return d; }
    void setQueue(std::vector<SyncOp> ops) override { q = std::move(ops); }
    void setDeferred(std::vector<SyncOp> ops) override { d = std::move(ops); }
    bool persist() override
    {
        ++persists;
        return !failPersist;
    }
    std::int64_t generation() const override { return gen; }
    void startDrain() override
    {
        if (drainingFlag || live != 0 || (q.empty() && d.empty()))
            return;
        std::vector<SyncOp> all = d;
        all.insert(all.end(), q.begin(), q.end());
        q = all;
        d.clear();
        drainingFlag = true;
        dispatcher->drain(gen);
    }
    bool draining() const override { return drainingFlag; }
    void setDraining(bool value) override { drainingFlag = value; }
    bool inFlightHead() const override { return inFlight; }
    void setInFlightHead(bool value) override { inFlight = value; }
    bool parked() const override { return parkedFlag; }
    void setParked(bool value) override { parkedFlag = value; }
    bool heldOffline() const override { return offlineFlag; }
    void setHeldOffline(bool value) override { offlineFlag = value; }
    bool insertReportedLocalFailure(const QString &k) override { return reported.insert(k).second; }
    void eraseReportedLocalFailure(const QString &k) override { reported.erase(k); }
    std::optional<QString> sessionScope() const override { return scope; }
    std::shared_ptr<SyncTransport> transport() override { return sending ? sending : scripted; }
    void notify(const QString &title, const QString &body) override { notices << title + ": " + body; }
    void advanceImportRevision() override { ++importRevision; }
    void advanceCalendarEventRevision() override { ++calendarRevision; }
    void advanceMutationRevision() override {}
    void workSessionsChanged(const std::set<QString> &) override { ++sessionsChanged; }
    void adoptServerTask(const TaskOut &, const std::optional<QString> &) override {}
    void settlePromotion(const QString &, const PromoteResult &) override {}
    void clearPendingPromotion(const QString &noteID, const std::optional<QStringList> &) override
    {
        notices << "cleared promotion " + noteID;
    }
    void remapTaskListInCache(std::int64_t, std::int64_t) override {}
    void remapNoteCategory(const QString &from, const NoteCategoryOut &to) override { remapped.emplace_back(from, to.id); }
    std::vector<std::pair<QString, QString>> remapped;
    std::optional<QByteArray> cacheData(const QString &kind, const QString &id) const override
    {
        const auto it = cache.find(key(kind, id));
        return it == cache.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }
    void cacheReplace(const QByteArray &bytes, const QString &kind, const QString &id, WriteDurability durability) override
    {
        if (failCacheWrites)
            throw std::runtime_error("disk full");
        cache[key(kind, id)] = bytes;
        durabilities.emplace_back(kind, durability);
    }
    void cacheRemove(const QString &kind, const QString &id) override { cache.erase(key(kind, id)); }
    std::vector<std::pair<QString, WriteDurability>> durabilities;   // kind of each replace, in order
    std::map<QString, QByteArray> staged;   // "batch/asset"
    std::vector<std::pair<QString, QString>> indexed;   // asset id, reference
    QByteArray stagedImportAsset(const QString &batch, const QString &assetID) override
    {
        const auto it = staged.find(batch + "/" + assetID);
        if (it == staged.end())
            throw std::runtime_error("no staged file");
        return it->second;
    }
    void indexImportAsset(const SyncOp::ImportMutation &, const SyncOp::ImportAsset &asset, const QByteArray &,
                          const QString &ref) override
    {
        indexed.emplace_back(asset.id, ref);
    }
    QStringList cacheIDs(const QString &kind) const override
    {
        QStringList ids;
        for (const auto &[k, v] : cache) {
            if (k.startsWith(kind + "/"))
                ids << k.mid(kind.size() + 1);
        }
        return ids;
    }
    bool saveQueued(server::SaveKind kind, const QString &id) const override { return queuedSaves.count(doc(kind, id)); }
    bool savesDeferredEmpty() const override { return true; }
    void flushSave(server::SaveKind kind, const QString &id) override { flushed.insert(doc(kind, id)); }
    void flushAllSaves() override {}
    std::optional<QString> pendingSaveContent(server::SaveKind kind, const QString &id) const override
    {
        return saveQueued(kind, id) ? std::optional<QString>(QStringLiteral("typed")) : std::nullopt;
    }
    QCoro::Task<> waitForSave(server::SaveKind, const QString &, int) override { co_return; }
    std::optional<QString> baseVersion(server::SaveKind kind, const QString &id) const override
    {
        const auto it = bases.find(doc(kind, id));
        return it == bases.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void recordBaseVersion(const std::optional<QString> &version, server::SaveKind kind, const QString &id) override
    {
        if (version && !version->isEmpty())
            bases[doc(kind, id)] = *version;
    }
    bool adoptBaseVersion(const QString &version, server::SaveKind kind, const QString &id) override
    {
        auto &slot = bases[doc(kind, id)];
        const bool changed = slot != version;
        slot = version;
        return changed;
    }
    void persistBases() override {}
    void preserveUnsentDocument(server::SaveKind kind, const QString &id) override { preserved.insert(doc(kind, id)); }
    QCoro::Task<bool> keepConflictedCopy(server::SaveKind, const QString &, const QString &, const QByteArray &) override
    {
        co_return true;
    }
};

} // namespace ostrel::test
