#pragma once

// One change the user made to data held by the service, from the moment a page makes it until
// the service has accepted or refused it. A plain value: ops are never changed in place, every
// rewrite below builds new ops.

#include "OstrelKit/Server/ImportMutation.h"
#include "OstrelKit/Server/SyncPayloads.h"

#include <QtCore/QByteArray>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include "OstrelKit/Base/Json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel {

// Changed fields of a record in wire keys; a JSON null goes out as null.
using OpFields = nlohmann::ordered_json;

// The bytes of one compact JSON object; "{}" when `fields` is not an object or cannot be written.
QByteArray encodeFields(const OpFields &fields);
// The members of the JSON object in `bytes`; an empty object for anything else.
OpFields decodeFields(const QByteArray &bytes);

class SyncOp {
public:
    struct ImportAsset {
        QString id;
        QString filename;
        QString kind;
        QString mime;
        std::optional<QString> extractedText;
        // The link imported Markdown uses for the asset until it has been uploaded.
        QString placeholderLink() const { return QStringLiteral("ostrel-import://") + kind + QLatin1Char('-') + id; }
        friend bool operator==(const ImportAsset &, const ImportAsset &) = default;
    };
    struct ImportMutation {
        QString scope;
        QString batchID;
        std::vector<ImportAsset> assets;
        QString operationID;
        QByteArray fields;
        std::optional<QString> assetBatchID;
        // What the transport sends (the assets stay with the op).
        server::ImportMutation wire() const { return {scope, batchID, operationID, fields, assetBatchID}; }
        friend bool operator==(const ImportMutation &, const ImportMutation &) = default;
    };
    using EventMutation = server::EventMutation;
    using SessionMutation = server::SessionMutation;

    struct InvitationEmail { QString scope, code, email, requestID; friend bool operator==(const InvitationEmail &, const InvitationEmail &) = default; };
    struct ContentImport { ImportMutation mutation; friend bool operator==(const ContentImport &, const ContentImport &) = default; };
    struct CalendarEvent { EventMutation mutation; friend bool operator==(const CalendarEvent &, const CalendarEvent &) = default; };
    struct WorkSession { SessionMutation mutation; friend bool operator==(const WorkSession &, const WorkSession &) = default; };
    struct NoteCategoryCreate { QString id, name; friend bool operator==(const NoteCategoryCreate &, const NoteCategoryCreate &) = default; };
    struct NoteCategoryChange { QString id; QByteArray fields; friend bool operator==(const NoteCategoryChange &, const NoteCategoryChange &) = default; };
    struct NoteCategorize {
        QString noteID, categoryID, key;
        bool included = false;
        friend bool operator==(const NoteCategorize &, const NoteCategorize &) = default;
    };
    struct PreparationCreate { QString id, occurrenceID, initialBody; friend bool operator==(const PreparationCreate &, const PreparationCreate &) = default; };
    struct MeetingChange { QString id; QByteArray fields; friend bool operator==(const MeetingChange &, const MeetingChange &) = default; };
    struct NoteCreate { QString id; friend bool operator==(const NoteCreate &, const NoteCreate &) = default; };
    struct NotePatch { QString id; QByteArray fields; friend bool operator==(const NotePatch &, const NotePatch &) = default; };
    struct NoteArchive { QString id; bool archived = false; friend bool operator==(const NoteArchive &, const NoteArchive &) = default; };
    struct NoteRestore { QString id; friend bool operator==(const NoteRestore &, const NoteRestore &) = default; };
    struct NoteDelete { QString id; bool permanent = false; friend bool operator==(const NoteDelete &, const NoteDelete &) = default; };
    struct TaskCreate { QString id; QByteArray fields; friend bool operator==(const TaskCreate &, const TaskCreate &) = default; };
    struct TaskPatch { QString id; QByteArray fields; friend bool operator==(const TaskPatch &, const TaskPatch &) = default; };
    struct TaskTagChange { QString from; std::optional<QString> to; friend bool operator==(const TaskTagChange &, const TaskTagChange &) = default; };
    struct TaskDelete { QString id; friend bool operator==(const TaskDelete &, const TaskDelete &) = default; };
    struct TaskReorder { QStringList ids; bool today = false; friend bool operator==(const TaskReorder &, const TaskReorder &) = default; };
    struct NotePromote {
        QString noteID;
        QStringList titles;
        std::optional<std::int64_t> listID;
        friend bool operator==(const NotePromote &, const NotePromote &) = default;
    };
    struct TaskListCreate {
        std::int64_t tempID = 0;
        QString clientKey, name, icon;
        std::optional<QString> color;
        friend bool operator==(const TaskListCreate &, const TaskListCreate &) = default;
    };
    struct TaskListPatch { std::int64_t id = 0; QByteArray fields; friend bool operator==(const TaskListPatch &, const TaskListPatch &) = default; };
    struct TaskListDelete { std::int64_t id = 0; friend bool operator==(const TaskListDelete &, const TaskListDelete &) = default; };
    struct VocabTermCreate { QString id; QByteArray fields; friend bool operator==(const VocabTermCreate &, const VocabTermCreate &) = default; };
    struct VocabTermPatch { QString id; QByteArray fields; friend bool operator==(const VocabTermPatch &, const VocabTermPatch &) = default; };
    struct VocabTermDelete { QString id; friend bool operator==(const VocabTermDelete &, const VocabTermDelete &) = default; };

    // The cases in declaration order; Kind's values index this variant.
    using Payload = std::variant<InvitationEmail, ContentImport, CalendarEvent, WorkSession, NoteCategoryCreate,
                                 NoteCategoryChange, NoteCategorize, PreparationCreate, MeetingChange, NoteCreate,
                                 NotePatch, NoteArchive, NoteRestore, NoteDelete, TaskCreate, TaskPatch, TaskTagChange,
                                 TaskDelete, TaskReorder, NotePromote, TaskListCreate, TaskListPatch, TaskListDelete,
                                 VocabTermCreate, VocabTermPatch, VocabTermDelete>;
    enum class Kind {
        invitationEmail, contentImport, calendarEvent, workSession, noteCategoryCreate, noteCategoryChange,
        noteCategorize, preparationCreate, meetingChange, noteCreate, notePatch, noteArchive, noteRestore, noteDelete,
        taskCreate, taskPatch, taskTagChange, taskDelete, taskReorder, notePromote, taskListCreate, taskListPatch,
        taskListDelete, vocabTermCreate, vocabTermPatch, vocabTermDelete,
    };
    static constexpr int kKindCount = 26;

    // The result of merging a new op into a pending list (never stored).
    struct CoalesceResult {
        std::vector<SyncOp> queue;
        std::optional<QString> forgetNoteID;
        QStringList forgetTaskIDs;
        friend bool operator==(const CoalesceResult &, const CoalesceResult &) = default;
    };
    // What merging a new op did to the list it was merged into.
    struct Merge {
        enum class Change { appended, replacedLast, rebuilt };
        Change change = Change::appended;
        bool changed = false;   // false when the list holds what it held before
        std::optional<QString> forgetNoteID;
        QStringList forgetTaskIDs;
    };

    template <typename Case>
        requires std::is_constructible_v<Payload, Case>
    SyncOp(Case value) : m_payload(std::move(value)) {}

    Kind kind() const { return Kind(m_payload.index()); }
    // The case name, as the stored form names it ("taskPatch").
    std::string_view caseName() const { return caseName(kind()); }
    static std::string_view caseName(Kind kind);
    static std::optional<Kind> kindFromCaseName(std::string_view name);

    const Payload &payload() const { return m_payload; }
    template <typename Case> const Case *as() const { return std::get_if<Case>(&m_payload); }
    template <typename Case> bool is() const { return std::holds_alternative<Case>(m_payload); }

    const ImportMutation *importMutation() const;
    const EventMutation *eventMutation() const;
    const SessionMutation *sessionMutation() const;
    std::optional<QString> vocabTermID() const;
    // Names the op in log lines: kinds and ids only, never user content.
    QString logDescription() const;

    // The op's stored JSON (SyncOpStorage), made once and shared by copies: an op never changes.
    // Filled on first use by the thread that owns the queue, which writes the outbox.
    const std::string &storedForm() const;

    friend bool operator==(const SyncOp &a, const SyncOp &b) { return a.m_payload == b.m_payload; }

    // Rewrites after the service gave a task list or note category its own identifier.
    static std::vector<SyncOp> remapTaskList(const std::vector<SyncOp> &ops, std::int64_t from, std::int64_t to);
    static std::optional<QByteArray> remapListID(const QByteArray &fields, std::int64_t from, std::int64_t to);
    static std::vector<SyncOp> remapCategory(const std::vector<SyncOp> &ops, const QString &from, const QString &to,
                                             const QString &key);
    // Takes `titles` out of the pending promotions of `noteID`; with keepHead, element 0 stays as it is.
    static std::vector<SyncOp> prunePromotions(const std::vector<SyncOp> &ops, const QString &noteID,
                                               const QSet<QString> &titles, bool keepHead);

    // Merges `op` into `pending` (oldest first); element 0 is never touched in the first scan while
    // `headInFlight`.
    static CoalesceResult coalesce(const SyncOp &op, const std::vector<SyncOp> &pending, bool headInFlight);
    // The same merge done on `queue` itself.
    static Merge coalesceInto(std::vector<SyncOp> &queue, const SyncOp &op, bool headInFlight);

private:
    Payload m_payload;
    mutable std::shared_ptr<const std::string> m_storedForm;
};

} // namespace ostrel
