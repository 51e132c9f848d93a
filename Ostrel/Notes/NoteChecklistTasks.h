#pragma once

// Checklist items turned into tasks, and kept in step with them: checking an item marks its task
// done, editing one item's text renames its task, deleting the line deletes the task, and a new
// open item in a linked checklist becomes a task in the same list. The links live in the
// promotion ledger (user defaults); task changes go through the outbox, so offline counts as done.
// Main thread only.

#include "Ostrel/Notes/NotesPageModel.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

class UserDefaults;

class NoteChecklistTasks : public QObject {
    Q_OBJECT
public:
    // How a request to create tasks went: answered at once, or waiting in the outbox.
    struct Outcome {
        bool landed = false;
        std::int64_t created = 0;   // landed
        QStringList titles;         // queued
    };
    struct Backend {
        // Reserves pending links, sends or queues the creation; throws when the service refuses.
        std::function<QCoro::Task<Outcome>(QString noteID, QStringList titles, std::optional<std::int64_t> listID)> promote;
        std::function<QCoro::Task<>(QString taskID)> deleteTask;
        std::function<QCoro::Task<>(QString taskID, QString title)> renameTask;
        std::function<QCoro::Task<>(QString taskID, bool done)> setTaskDone;
        // Leaves the titles out of a waiting creation; tasks made for them meanwhile are deleted.
        std::function<void(QString noteID, QStringList titles)> cancelPending;
        std::function<QCoro::Task<>(double seconds)> sleep;
        UserDefaults *defaults = nullptr;

        // Over the shared outbox and the standard user defaults.
        static Backend live();
    };

    NoteChecklistTasks(NotesPageModel &page, Backend backend, QObject *parent = nullptr);

    // Raised after every change of a note's links; the editor reads the titles again.
    int undoTick() const { return m_undoTick; }
    // The outbox was sent while the program is in front: waiting promotions may have become tasks.
    void outboxDrained() { bumpUndoTick(); }
    QStringList linkedTitles(const QString &noteID) const;
    QStringList pendingTitles(const QString &noteID) const;

    QCoro::Task<> promoteChecklist(QString noteID, QStringList titles, std::optional<std::int64_t> listID);
    QCoro::Task<> undoPromotion(QString noteID, QStringList titles);
    QCoro::Task<> removeTaskLinks(QString noteID, QStringList titles);
    // After a save of a note's body: one pass 2.5 s after the last of several saves.
    void scheduleChecklistSync(const QString &noteID, const QString &markdown);
    QCoro::Task<> syncLinkedChecklist(QString noteID, QString markdown);

Q_SIGNALS:
    void linksChanged();

private:
    void bumpUndoTick();

    NotesPageModel &m_page;
    Backend m_backend;
    int m_undoTick = 0;
    int m_syncGeneration = 0;
};

} // namespace ostrel
