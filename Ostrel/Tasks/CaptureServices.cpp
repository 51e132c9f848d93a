// The capture model's and the share intake's links to the program: the service, the read cache,
// the outbox, the saver, the image store, the upload queue and the notification centre.

#include "Ostrel/Tasks/CaptureModel.h"
#include "Ostrel/Tasks/ShareIntake.h"

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QTimeZone>

namespace ostrel {

// Each function looks up its shared service when it is called, not when this struct is built. The
// zone is left empty, which stands for the system's.
CaptureModel::Services CaptureModel::Services::live()
{
    Services s;
    // The wait is inside the lambda so that the temporary client lives until the answer is there;
    // returning its task directly would destroy the client first.
    s.fetchLists = []() -> QCoro::Task<std::vector<TaskListOut>> { co_return co_await ServerClient().listTaskLists(); };
    // Gives an empty optional if the cache has no such entry, and the model then keeps the lists
    // it has.
    s.cachedLists = [] { return ReadCache::shared().readList<TaskListOut>(ReadCache::Kind::taskLists, QStringLiteral("all")); };
    s.createList = [](QString name) -> QCoro::Task<TaskListOut> {
        co_return co_await OpHub::shared().taskChanges().createTaskList(name, QStringLiteral("list.bullet"), std::nullopt);
    };
    s.createTask = [](NewTask task) -> QCoro::Task<TaskOut> {
        // The model's id goes along with the fields. The empty optionals are arguments the capture
        // has no value for.
        co_return co_await OpHub::shared().taskChanges().createTask(task.title, task.listID, task.due, std::nullopt, std::nullopt, task.priority,
                                                      task.recurrence, task.tags, std::nullopt, task.id, std::nullopt);
    };
    s.postNotice = [](const QString &title, const QString &body) { OpHub::postNotice(title, body); };
    s.taskCreated = [](const TaskOut &task) {
        // Observers find the task by the keys "id" and "task", so both names and the
        // notification's name are a contract with them.
        NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.taskCreated"), nullptr,
                                                 {{QStringLiteral("id"), task.id}, {QStringLiteral("task"), QVariant::fromValue(task)}});
    };
    s.now = [] { return Date::now(); };
    return s;
}

// The two callbacks are the caller's, as showing a note and posting a notice depend on who runs
// the intake; the rest is wired to the shared services here.
ShareIntake::Services ShareIntake::Services::live(std::function<void(const QString &noteID)> revealNote,
                                                  std::function<void(const QString &title, const QString &body)> postNotice)
{
    Services s;
    // Read once, when the services are made; a later change of the path is not seen.
    s.inboxFolder = Paths::sharedInboxFolder();
    s.createLocalNote = [] { return OpHub::shared().noteChanges().createQueuedNote(); };
    s.saveBody = [](const QString &noteID, const QString &markdown) {
        // Sends the body against the note's base version; the saver retries and settles conflicts.
        SaveHub::Writer writer = [noteID](QString body, std::optional<QString> base) -> QCoro::Task<std::optional<QString>> {
            OpFields fields = OpFields::object();
            fields["body_md"] = body.toStdString();
            // Taken from the same body that is being sent, so title and text change in one patch.
            fields["title"] = NoteTitle::from(body).toStdString();
            const NoteOut note = co_await ServerClient().patchNote(noteID, std::move(fields), base);
            // Hands the saver the note's new version as the server wrote it.
            co_return note.updatedAtRaw;
        };
        // The writer owns its copy of the note's id, because the saver may call it after this
        // function has returned.
        return SaveHub::shared().save(markdown, SaveHub::Kind::note, noteID, std::nullopt, std::move(writer));
    };
    s.isImage = [](const QByteArray &data) { return ImageStore::isImage(data); };
    s.storeImage = [](const QByteArray &data) { return ImageStore::save(data); };
    s.dropImage = [](const ImageStore::Saved &image) {
        try {
            ImageStore::remove(image.id, image.ext);
        } catch (const std::exception &) {
            // a leftover image file only takes disk space; no note refers to it
        }
    };
    s.enqueueUpload = [](const ImageStore::Saved &image, const QString &noteID) {
        // Without an upload hub nothing is queued and the call ends quietly.
        if (UploadHub *uploads = UploadHub::shared())
            uploads->enqueue(image.id, image.ext, SaveHub::Kind::note, noteID, std::nullopt, false);
    };
    s.noteCreated = [](const NoteOut &note) {
        NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.noteCreated"), nullptr,
                                                 {{QStringLiteral("id"), note.id}, {QStringLiteral("note"), QVariant::fromValue(note)}});
    };
    // Moved in last; the parameters are empty from here on.
    s.revealNote = std::move(revealNote);
    s.postNotice = std::move(postNotice);
    return s;
}

} // namespace ostrel
