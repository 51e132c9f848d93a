/*
 * Models a queued change as a closed set of small payload structs held in one variant, so an op is
 * exactly one of these cases and carries that case's data by value. Callers build a case struct
 * and let it convert to an op, then read it back by visiting the payload or by asking for one case
 * by type. Equality is built from the defaulted comparisons of the cases up to the op, so a new
 * case needs its own comparison and a place in the variant.
 */
#pragma once

// One queued change, from the moment a page makes it until the service has accepted or refused
// it. A plain value: copied freely, compared case and payload alike, never changed in place.

#include "OstrelKit/Server/ImportMutation.h"
#include "OstrelKit/Server/SyncPayloads.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace ostrel {

struct SyncOp {
    using SessionMutation = server::SessionMutation;
    using EventMutation = server::EventMutation;

    // Without extracted text the optional is empty, which is not equal to an asset whose extracted
    // text is an empty string.
    struct ImportAsset {
        QString id;
        QString filename;
        QString kind;
        QString mime;
        std::optional<QString> extractedText;
        friend bool operator==(const ImportAsset &, const ImportAsset &) = default;
    };
    // Owns its assets, so copying the op copies the whole list. Two mutations are equal only if
    // their assets match in the same order.
    struct ImportMutation {
        QString scope;
        QString batchID;
        std::vector<ImportAsset> assets;
        QString operationID;
        // Held as raw bytes and compared byte for byte: two JSON texts with the same members in a
        // different order count as different.
        QByteArray fields;
        std::optional<QString> assetBatchID;
        friend bool operator==(const ImportMutation &, const ImportMutation &) = default;
    };

    struct InvitationEmail { QString scope, code, email, requestID; friend bool operator==(const InvitationEmail &, const InvitationEmail &) = default; };
    struct ContentImport { ImportMutation mutation; friend bool operator==(const ContentImport &, const ContentImport &) = default; };
    // The wrapper gives the server type a case of its own. Its defaulted comparison uses the one
    // of the wrapped mutation.
    struct CalendarEvent { EventMutation mutation; friend bool operator==(const CalendarEvent &, const CalendarEvent &) = default; };
    struct WorkSession { SessionMutation mutation; friend bool operator==(const WorkSession &, const WorkSession &) = default; };
    struct NoteCategoryCreate { QString id, name; friend bool operator==(const NoteCategoryCreate &, const NoteCategoryCreate &) = default; };
    struct NoteCategoryChange { QString id; QByteArray fields; friend bool operator==(const NoteCategoryChange &, const NoteCategoryChange &) = default; };
    struct NoteCategorize { QString noteID, categoryID, key; bool included = false; friend bool operator==(const NoteCategorize &, const NoteCategorize &) = default; };
    struct PreparationCreate { QString id, occurrenceID, initialBody; friend bool operator==(const PreparationCreate &, const PreparationCreate &) = default; };
    struct MeetingChange { QString id; QByteArray fields; friend bool operator==(const MeetingChange &, const MeetingChange &) = default; };
    struct NoteCreate { QString id; friend bool operator==(const NoteCreate &, const NoteCreate &) = default; };
    // Several cases share this shape of id and fields but stay separate types, because the type is
    // what tells them apart: a NotePatch and a TaskPatch with equal members are still different
    // ops.
    struct NotePatch { QString id; QByteArray fields; friend bool operator==(const NotePatch &, const NotePatch &) = default; };
    struct NoteArchive { QString id; bool archived = false; friend bool operator==(const NoteArchive &, const NoteArchive &) = default; };
    struct NoteRestore { QString id; friend bool operator==(const NoteRestore &, const NoteRestore &) = default; };
    struct NoteDelete { QString id; bool permanent = false; friend bool operator==(const NoteDelete &, const NoteDelete &) = default; };
    struct TaskCreate { QString id; QByteArray fields; friend bool operator==(const TaskCreate &, const TaskCreate &) = default; };
    struct TaskPatch { QString id; QByteArray fields; friend bool operator==(const TaskPatch &, const TaskPatch &) = default; };
    struct TaskTagChange { QString from; std::optional<QString> to; friend bool operator==(const TaskTagChange &, const TaskTagChange &) = default; };
    struct TaskDelete { QString id; friend bool operator==(const TaskDelete &, const TaskDelete &) = default; };
    // The order of the ids is the content of this change, so ["a","b"] and ["b","a"] are unequal.
    struct TaskReorder { QStringList ids; bool today = false; friend bool operator==(const TaskReorder &, const TaskReorder &) = default; };
    // An empty listID means no list was given; it is not the same as list 0.
    struct NotePromote { QString noteID; QStringList titles; std::optional<std::int64_t> listID; friend bool operator==(const NotePromote &, const NotePromote &) = default; };
    struct TaskListCreate { std::int64_t tempID = 0; QString clientKey, name, icon; std::optional<QString> color; friend bool operator==(const TaskListCreate &, const TaskListCreate &) = default; };
    struct TaskListPatch { std::int64_t id = 0; QByteArray fields; friend bool operator==(const TaskListPatch &, const TaskListPatch &) = default; };
    struct TaskListDelete { std::int64_t id = 0; friend bool operator==(const TaskListDelete &, const TaskListDelete &) = default; };
    struct VocabTermCreate { QString id; QByteArray fields; friend bool operator==(const VocabTermCreate &, const VocabTermCreate &) = default; };
    struct VocabTermPatch { QString id; QByteArray fields; friend bool operator==(const VocabTermPatch &, const VocabTermPatch &) = default; };
    struct VocabTermDelete { QString id; friend bool operator==(const VocabTermDelete &, const VocabTermDelete &) = default; };

    using Payload = std::variant<InvitationEmail, ContentImport, CalendarEvent, WorkSession, NoteCategoryCreate,
                              NoteCategoryChange, NoteCategorize, PreparationCreate, MeetingChange, NoteCreate,
                              NotePatch, NoteArchive, NoteRestore, NoteDelete, TaskCreate, TaskPatch, TaskTagChange,
                              TaskDelete, TaskReorder, NotePromote, TaskListCreate, TaskListPatch, TaskListDelete,
                              VocabTermCreate, VocabTermPatch, VocabTermDelete>;
    // Not explicit, so a function returning an op can simply return a case struct. As it is the
    // only constructor declared, there is no default one, and an op can't be made without a case.
    template <typename T>
        requires std::is_constructible_v<Payload, T>
    SyncOp(T value) : m_payload(std::move(value)) {}

    const Payload &payload() const { return m_payload; }
    // Gives null when the op holds another case. The pointer leads into this op, so it must not be
    // kept after the op is destroyed or assigned to.
    template <typename T>
    const T *as() const { return std::get_if<T>(&m_payload); }
    template <typename T>
    bool is() const { return std::holds_alternative<T>(m_payload); }

    // The case is tested before the pointer is followed, so an op of another case gives null
    // rather than a null dereference. The same holds for the two accessors below.
    const SessionMutation *sessionMutation() const { return is<WorkSession>() ? &as<WorkSession>()->mutation : nullptr; }
    const EventMutation *eventMutation() const { return is<CalendarEvent>() ? &as<CalendarEvent>()->mutation : nullptr; }
    const ImportMutation *importMutation() const { return is<ContentImport>() ? &as<ContentImport>()->mutation : nullptr; }

    // Compares the variants: the held case first, then the members of that case.
    friend bool operator==(const SyncOp &, const SyncOp &) = default;

private:
    Payload m_payload;
};

} // namespace ostrel
