#pragma once

// The hub's entry points for notes and note categories, and for the meetings and preparations
// whose notes the service keeps. Owned by the hub and sharing its lifetime; every change goes
// through the hub's queue and live path.

#include "OstrelKit/Sync/SyncOp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace ostrel {

class OpHub;
struct NoteCategoryOut;
struct NoteOut;
struct PreparationOut;

class NoteChanges {
public:
    explicit NoteChanges(OpHub &hub) : m_hub(hub) {}
    NoteChanges(const NoteChanges &) = delete;
    NoteChanges &operator=(const NoteChanges &) = delete;

    QCoro::Task<NoteCategoryOut> createNoteCategory(QString name);
    void changeNoteCategory(const QString &id, const OpFields &fields);
    void categorize(const QString &noteID, const QString &categoryID, const QString &key, bool included);

    QCoro::Task<NoteOut> createNote();
    // A note made in the outbox only; throws FileWriteError when the outbox cannot be written.
    NoteOut createQueuedNote();
    QCoro::Task<std::optional<NoteOut>> patchNote(QString id, OpFields fields);
    QCoro::Task<> archiveNote(QString id, bool archived);
    QCoro::Task<> restoreNote(QString id);
    QCoro::Task<> deleteNote(QString id, bool permanent);

    QCoro::Task<> changeMeeting(QString id, OpFields fields);
    // A meeting's deletion also forgets its notes documents and cached content.
    void dropMeetingDocuments(const QString &id, const OpFields &fields);
    void createPreparation(const QString &occurrenceID, const QString &initialBody);
    std::optional<PreparationOut> pendingPreparation(const QString &occurrenceID) const;

private:
    OpHub &m_hub;
};

} // namespace ostrel
