#pragma once

// A sync transport whose every call is a fault: tests derive from it and answer the calls they use.

#include "OstrelKit/Server/SyncTransport.h"

#include <stdexcept>

namespace ostrel::test {

class UnusedTransport : public SyncTransport {
public:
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
    QCoro::Task<QString> uploadImage(QByteArray, QString, std::optional<QByteArray>, std::optional<QString>, QString) const override { never(); }
    QCoro::Task<QString> uploadMedia(QByteArray, QString, QString, QString, QString) const override { never(); }
    QCoro::Task<> setUploadText(QString, QString) const override { never(); }
};

} // namespace ostrel::test
