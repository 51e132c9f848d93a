#pragma once

#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Server/ServerError.h"

#include <QtCore/QStringList>
#include <map>

namespace ostrel::test {

// A transport whose uploads the test scripts: the first `failures` calls fail, then each upload
// gets "ostrel-remote://images/<n>/0a.<subtype>".
class FakeUploadTransport : public SyncTransport {
public:
    struct Upload {
        QByteArray data;
        QString mime;
        QString kind;
        QString filename;
        std::optional<QString> originalMime;
        QString idempotencyKey;
    };
    // Successful uploads only; calls counts the failed ones too. The members are mutable because
    // the overridden methods are const.
    mutable std::vector<Upload> uploads;
    mutable std::vector<std::pair<QString, QString>> texts;
    mutable int failures = 0;
    // Separate from failures, so a failing text uses up no upload failure. Texts do not enter
    // calls either.
    mutable int textFailures = 0;
    mutable int calls = 0;
    mutable QStringList keys;   // the idempotency key of every call, failed ones too

    QCoro::Task<QString> uploadImage(QByteArray data, QString mime, std::optional<QByteArray>,
                                     std::optional<QString> originalMime, QString key) const override
    {
        return answer(Upload{data, mime, QStringLiteral("image"), {}, originalMime, key});
    }
    QCoro::Task<QString> uploadMedia(QByteArray data, QString mime, QString kind, QString filename, QString key) const override
    {
        return answer(Upload{data, mime, kind, filename, std::nullopt, key});
    }
    QCoro::Task<> setUploadText(QString ref, QString text) const override
    {
        if (textFailures > 0) {
            --textFailures;
            // Thrown inside a coroutine, the error is kept in the task and reaches the caller at
            // its co_await.
            throw ServerError::http(503, QStringLiteral("unavailable"));
        }
        texts.emplace_back(ref, text);
        co_return;
    }

    // The overrides below are plain functions, not coroutines, so this error leaves the call
    // itself, before there is a task to await. As never does not return, they need no return
    // value.
    [[noreturn]] static void never() { throw std::logic_error("not used"); }
    QCoro::Task<NoteOut> createNote(std::optional<QString>) const override { never(); }
    QCoro::Task<NoteOut> patchNote(QString, FieldDictionary, std::optional<QString>) const override { never(); }
    QCoro::Task<NoteOut> setNoteArchived(QString, bool) const override { never(); }
    QCoro::Task<NoteOut> restoreNote(QString) const override { never(); }
    QCoro::Task<> deleteNote(QString, bool) const override { never(); }
    QCoro::Task<std::optional<QString>> updateNotes(QString, QString, std::optional<QString>) const override { never(); }
    QCoro::Task<TaskOut> createTask(QString, std::int64_t, std::optional<Date>, std::optional<Date>, std::optional<QString>,
                                    std::optional<std::int64_t>, std::optional<QString>, std::optional<QStringList>,
                                    std::optional<QString>, std::optional<QString>, std::optional<QString>) const override { never(); }
    QCoro::Task<TaskOut> patchTask(QString, FieldDictionary, std::optional<QString>) const override { never(); }
    QCoro::Task<> changeTaskTag(QString, std::optional<QString>) const override { never(); }
    QCoro::Task<> deleteTask(QString) const override { never(); }
    QCoro::Task<> reorderTasks(QStringList, bool) const override { never(); }
    QCoro::Task<PromoteResult> promoteTasks(QString, std::optional<QStringList>, std::optional<std::int64_t>) const override { never(); }
    QCoro::Task<TaskListOut> createTaskList(QString, QString, std::optional<QString>, std::optional<QString>) const override { never(); }
    QCoro::Task<> patchTaskList(std::int64_t, FieldDictionary) const override { never(); }
    QCoro::Task<> deleteTaskList(std::int64_t) const override { never(); }
    QCoro::Task<VocabTermOut> createVocabTerm(QString, QString, QString, QString) const override { never(); }
    QCoro::Task<VocabTermOut> patchVocabTerm(QString, FieldDictionary) const override { never(); }
    QCoro::Task<> deleteVocabTerm(QString) const override { never(); }

private:
    // Takes the upload by value, so the coroutine's own frame holds the data.
    QCoro::Task<QString> answer(Upload upload) const
    {
        ++calls;
        // Noted before the failure check, so a test can compare the keys of all attempts at a
        // file.
        keys.append(upload.idempotencyKey);
        if (failures > 0) {
            --failures;
            throw ServerError::http(503, QStringLiteral("unavailable"));
        }
        uploads.push_back(upload);
        co_return QStringLiteral("ostrel-remote://images/%1/0a.%2")
            .arg(uploads.size())
            .arg(upload.mime.section(QLatin1Char('/'), -1));
    }
};

// Documents held in memory by (kind, id).
class FakeDocuments : public UploadDocuments {
public:
    // The kind is part of the key: a note and a task detail with the same id are two documents.
    std::map<std::pair<server::SaveKind, QString>, QString> bodies;
    int calls = 0;
    bool replaceReference(server::SaveKind kind, const QString &id, const QString &from, const QString &to) override
    {
        ++calls;
        auto it = bodies.find({kind, id});
        // A missing document and one without the reference both answer false and change nothing.
        // find is used because operator[] would create an empty document.
        if (it == bodies.end() || !it->second.contains(from))
            return false;
        // Replaces each occurrence in the body, not just the first.
        it->second.replace(from, to);
        return true;
    }
};

} // namespace ostrel::test
