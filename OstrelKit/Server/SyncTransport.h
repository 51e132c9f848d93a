#pragma once

// The one way the kit's write queues reach the service: the operation queue, the document saves
// and the upload queue each hold a function that returns a transport. ServerClient is the
// implementation; a transport never retries (the calling queue decides what a failure means).
// Thirteen requirements have defaults that fail at once without touching the network.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Server/SyncPayloads.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include "OstrelKit/Base/Json.h"

#include <cstdint>
#include <optional>

namespace ostrel {

struct EmailDeliveryOut;
struct ImportReceipt;
struct NoteCategoryOut;
struct NoteOut;
struct PreparationOut;
struct PromoteResult;
struct TaskListOut;
struct TaskOut;
struct VocabTermOut;
struct WorkSessionOut;

// Changed fields of a record in wire keys; a JSON null goes out as null.
using FieldDictionary = nlohmann::ordered_json;

class SyncTransport {
public:
    virtual ~SyncTransport() = default;

    // 0-11: defaults throw ServerError http 501 (sendMeetingChange: URLError unsupportedURL).
    // By reference while the import record is only declared here; keep it alive until done.
    virtual QCoro::Task<ImportReceipt> sendImport(const server::ImportMutation &mutation) const;
    virtual QCoro::Task<EmailDeliveryOut> emailInvite(QString code, QString email, QString requestID) const;
    virtual QCoro::Task<QByteArray> sendCalendarEvent(server::EventMutation mutation) const;
    virtual QCoro::Task<WorkSessionOut> sendWorkSession(server::SessionMutation mutation) const;
    virtual QCoro::Task<NoteCategoryOut> createNoteCategory(QString id, QString name) const;
    virtual QCoro::Task<NoteCategoryOut> renameNoteCategory(QString id, QString name) const;
    virtual QCoro::Task<> deleteNoteCategory(QString id) const;
    virtual QCoro::Task<NoteCategoryOut> restoreNoteCategory(QString id) const;
    virtual QCoro::Task<NoteOut> setNoteCategory(QString noteID, QString categoryID, bool included) const;
    virtual QCoro::Task<PreparationOut> createPreparation(QString id, QString occurrenceID, QString body) const;
    virtual QCoro::Task<PreparationOut> patchPreparation(QString occurrenceID, QString body, QString baseVersion) const;
    virtual QCoro::Task<> sendMeetingChange(QString id, QByteArray fields) const;

    // 12-33: every transport implements these.
    virtual QCoro::Task<NoteOut> createNote(std::optional<QString> id) const = 0;
    virtual QCoro::Task<NoteOut> patchNote(QString id, FieldDictionary fields, std::optional<QString> baseVersion) const = 0;
    virtual QCoro::Task<NoteOut> setNoteArchived(QString id, bool archived) const = 0;
    virtual QCoro::Task<NoteOut> restoreNote(QString id) const = 0;
    virtual QCoro::Task<> deleteNote(QString id, bool permanent) const = 0;
    // Default: ServerError http 501 "Personal notes transport unavailable".
    virtual QCoro::Task<std::optional<QString>> updatePersonalNotes(QString meetingID, QString markdown,
                                                                    std::optional<QString> baseVersion) const;
    virtual QCoro::Task<std::optional<QString>> updateNotes(QString meetingID, QString markdown,
                                                            std::optional<QString> baseVersion) const = 0;
    virtual QCoro::Task<TaskOut> createTask(QString title, std::int64_t listID, std::optional<Date> dueAt,
                                            std::optional<Date> deferUntil, std::optional<QString> parentID,
                                            std::optional<std::int64_t> priority, std::optional<QString> recurrence,
                                            std::optional<QStringList> tags, std::optional<QString> id,
                                            std::optional<QString> insertAfter, std::optional<QString> meetingID) const = 0;
    virtual QCoro::Task<TaskOut> patchTask(QString id, FieldDictionary fields, std::optional<QString> baseVersion) const = 0;
    virtual QCoro::Task<> changeTaskTag(QString from, std::optional<QString> to) const = 0;
    virtual QCoro::Task<> deleteTask(QString id) const = 0;
    virtual QCoro::Task<> reorderTasks(QStringList ids, bool today) const = 0;
    virtual QCoro::Task<PromoteResult> promoteTasks(QString noteID, std::optional<QStringList> titles,
                                                    std::optional<std::int64_t> listID) const = 0;
    virtual QCoro::Task<TaskListOut> createTaskList(QString name, QString icon, std::optional<QString> color,
                                                    std::optional<QString> clientKey) const = 0;
    virtual QCoro::Task<> patchTaskList(std::int64_t id, FieldDictionary fields) const = 0;
    virtual QCoro::Task<> deleteTaskList(std::int64_t id) const = 0;
    virtual QCoro::Task<VocabTermOut> createVocabTerm(QString id, QString term, QString kind, QString source) const = 0;
    virtual QCoro::Task<VocabTermOut> patchVocabTerm(QString id, FieldDictionary fields) const = 0;
    virtual QCoro::Task<> deleteVocabTerm(QString id) const = 0;
    // `idempotencyKey` names the file for good: sent again under the same key (the answer was
    // lost, the program ended), the service keeps one upload and answers with its reference.
    // Empty: a key of its own for this call.
    virtual QCoro::Task<QString> uploadImage(QByteArray data, QString mime, std::optional<QByteArray> originalData,
                                             std::optional<QString> originalMime, QString idempotencyKey) const = 0;
    virtual QCoro::Task<QString> uploadMedia(QByteArray data, QString mime, QString kind, QString filename,
                                             QString idempotencyKey) const = 0;
    virtual QCoro::Task<> setUploadText(QString ref, QString text) const = 0;
};

} // namespace ostrel
