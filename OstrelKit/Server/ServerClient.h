#pragma once

// The client of the service's HTTPS JSON API. A ServerClient value holds no state of its own
// beyond the caller's cancellation token: every operation builds its request through the one
// pipeline (authedRequest -> perform -> check -> decodeResponse), so any number may run at once.
//
// Keep the value alive while awaiting: `co_await ServerClient(token).listMeetings(...)` is fine.
// Each coroutine copies the value before its first suspension.
//
// The endpoint families are implemented in ServerClient<Family>.cpp files; a family adds its
// operations to its own section below and uses only the pipeline section.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Server/ServerRequest.h"
#include "OstrelKit/Server/ImportMutation.h"
#include "OstrelKit/Server/SyncPayloads.h"
#include "OstrelKit/Server/SyncTransport.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include "OstrelKit/Base/Json.h"

#include <cstdint>
#include <map>
#include <optional>
#include "OstrelKit/Base/SourceLocation.h"
#include <utility>
#include <vector>

namespace ostrel {

class JsonNode;
struct CalendarEventAccessOut;
struct CalendarEventEditContext;
struct CalendarEventWrite;
struct CalendarSourceOut;
struct ConnectionOut;
struct FollowupDraft;
struct LinkPreviewOut;
struct MeetingContent;
struct MeetingOut;
struct MeetingSourceResolution;
struct NoteCategoryOut;
struct NoteOut;
struct PreparationOut;
struct PromoteResult;
struct WorkSessionOut;
struct AccountOverview;
struct MeetingChatHistoryItem;
struct MeetingChatResult;
struct SeriesAnswer;
struct SeriesSource;
enum class MeetingAskMode;
struct BacklinkOut;
struct EmailDeliveryOut;
struct ImportHistory;
struct ImportProvenance;
struct ImportReceipt;
struct ImportSourceContainer;
struct ImportSourceContainers;
struct ImportSourceContent;
struct ImportSourceStart;
struct InviteOut;
struct RevisionOut;
struct TaskListOut;
struct TaskOut;
struct VocabTermOut;

using QueryItems = QList<std::pair<QString, QString>>;

class ServerClient : public SyncTransport {
public:
    using ServerError = ostrel::ServerError;

    // The two process-wide transfer sessions: the standard one, and one that waits for
    // connectivity (up to 90 seconds) that only retryable reads use.
    enum class Session { standard, waiting };

    ServerClient() = default;
    explicit ServerClient(CancellationToken cancellation) : m_cancellation(std::move(cancellation)) {}
    const CancellationToken &cancellation() const { return m_cancellation; }

    // ---- Request pipeline -------------------------------------------------------------------

    // GET request to the configured server with the bearer token; `path` is an encoded service
    // path from APIRoutes, its identifiers checked with pathSegment() or pathKey() first.
    // Throws the sign-in client's error, ServerError::badURL, URLError(badURL) for a path that
    // could leave its route, or CancelledError when the session changed meanwhile.
    QCoro::Task<ServerRequest> authedRequest(QString path, QueryItems queryItems = {}) const;
    // authedRequest with method, "Content-Type: application/json" and the object as body
    // (absent values already JSON null).
    QCoro::Task<ServerRequest> jsonRequest(QString path, QByteArray method, nlohmann::ordered_json body) const;
    // The same with a body already written as JSON (bytes that must go out exactly as they are).
    QCoro::Task<ServerRequest> jsonRequest(QString path, QByteArray method, QByteArray body) const;
    // Sends the request; returns whatever status the service answered with.
    QCoro::Task<TransferReply> perform(ServerRequest request, std::optional<QByteArray> uploading, Session session,
                                       bool retryable) const;
    QCoro::Task<TransferReply> perform(ServerRequest request, std::optional<QByteArray> uploading = std::nullopt) const;
    // Throws CancelledError when cancelled or when `generation` is no longer the session's.
    void ensureAuthGenerationCurrent(const std::optional<QString> &generation) const;
    // The configured server; throws ServerError::badURL (logged).
    static QUrl baseURL();
    static QString responseFormat(const TransferReply &reply);
    static HttpTransfer &session(Session which = Session::standard);
    // The sessions' request time-out (60 seconds); endpoints that need another set their own.
    static std::chrono::milliseconds requestTimeout();
    static void setRequestTimeout(std::chrono::milliseconds timeout);
    // The most one answer of the service may hold (a large account's lists run to tens of MB).
    static constexpr qint64 kMaxAnswerBytes = qint64(256) << 20;
    // The most an uploaded file fetched from its address may hold: above the service's upload limit.
    static constexpr qint64 kMaxUploadFileBytes = qint64(128) << 20;

    // Throws ServerError (conflict for a 409 naming "stale_base", else http), logged, unless the
    // status is 200-299.
    static void check(const TransferReply &reply);
    static void check(int status, const QByteArray &body);
    static QString bodyText(const QByteArray &body);

    // An identifier from outside, checked before APIRoutes puts it in a path: refused (URLError
    // badURL) when empty, "." or "..", or when it holds "/", "\" or NUL. Keys that may hold "/"
    // use pathKey(), which refuses empty, "." and ".." pieces, "\" and NUL.
    static QString pathSegment(const QString &id);
    static QString pathKey(const QString &key);

    // A ceiling on every request's time-out, for runs that must see a time-out without waiting a
    // minute (end-to-end tests); none by default.
    static void setTimeoutCeiling(std::optional<std::chrono::milliseconds> ceiling);
    static std::chrono::milliseconds cappedTimeout(std::chrono::milliseconds timeout);

    // ---- Wire encodings ---------------------------------------------------------------------

    struct JSONArrayOrIgnored {
        std::optional<QStringList> strings;
        static constexpr bool acceptsNull = true;
        static JSONArrayOrIgnored decode(const JsonNode &node);   // never throws
    };
    struct Start {
        QString authorizeURL;
        QString state;
        static Start decode(const JsonNode &node);   // both keys required texts
    };
    // application/x-www-form-urlencoded body, pairs in the given order.
    static QByteArray formEncoded(const QList<std::pair<QString, QString>> &pairs);
    static QByteArray workSessionBody(const server::SessionMutation &mutation);
    // 64 lower-case hex digits; throws std::runtime_error when the file cannot be opened.
    static QString sha256(const QString &filePath);

    // ---- Note categories --------------------------------------------------------------------

    QCoro::Task<std::vector<NoteCategoryOut>> listNoteCategories() const;
    QCoro::Task<NoteCategoryOut> createNoteCategory(QString id, QString name) const override;
    QCoro::Task<NoteCategoryOut> renameNoteCategory(QString id, QString name) const override;
    QCoro::Task<NoteCategoryOut> restoreNoteCategory(QString id) const override;
    QCoro::Task<> deleteNoteCategory(QString id) const override;
    QCoro::Task<NoteOut> setNoteCategory(QString noteID, QString categoryID, bool included) const override;

    // ---- Personal notes ---------------------------------------------------------------------

    QCoro::Task<std::optional<QString>> updatePersonalNotes(QString meetingID, QString markdown,
                                                            std::optional<QString> baseVersion) const override;

    // ---- Meetings ---------------------------------------------------------------------------

    struct MeetingCursor {
        QString at;
        QString id;
    };
    QCoro::Task<std::vector<MeetingOut>> listMeetings(std::optional<QString> query, bool archived,
                                                      std::optional<MeetingCursor> before,
                                                      std::optional<QString> seriesID,
                                                      std::optional<QString> occurrenceID) const;
    QCoro::Task<QByteArray> meetingListData(std::optional<QString> query, bool archived,
                                            std::optional<MeetingCursor> before, std::optional<QString> seriesID,
                                            std::optional<QString> occurrenceID) const;
    QCoro::Task<MeetingOut> fetchStatus(QString meetingID) const;
    QCoro::Task<QByteArray> meetingSummaryData(QString meetingID) const;
    QCoro::Task<MeetingContent> fetchContent(QString meetingID) const;
    QCoro::Task<std::optional<QString>> updateNotes(QString meetingID, QString markdown,
                                                    std::optional<QString> baseVersion) const override;
    QCoro::Task<> updateTranscript(QString meetingID, QString markdown) const;
    QCoro::Task<MeetingOut> linkMeetingSeries(QString meetingID, std::optional<QString> seriesID,
                                              std::int64_t baseVersion) const;
    QCoro::Task<> renameMeetingTitle(QString meetingID, QString title, QString expectedTitle) const;
    QCoro::Task<bool> supportsMeetingRetitle() const;
    QCoro::Task<> retryStage(QString meetingID, QString stage) const;
    QCoro::Task<> setArchived(QString meetingID, bool archived) const;
    QCoro::Task<QByteArray> meetingSeriesChoicesData() const;
    QCoro::Task<QByteArray> seriesTasksData(QString seriesID, std::optional<QString> afterID) const;
    // Sends a built request whose answer is one meeting; failures become ServerError.
    QCoro::Task<MeetingOut> send(ServerRequest request) const;
    // Whether a cited live source still stands, and at which turn.
    QCoro::Task<MeetingSourceResolution> resolveLiveSource(QString meetingID, QString snapshotID,
                                                           QString sourceID) const;

    // ---- Uploads and link previews ----------------------------------------------------------

    struct UploadPart {
        QString name;
        QString filename;
        QString mime;
        QByteArray data;
    };
    struct FetchedUpload {
        QByteArray data;
        QString mime;
    };
    QCoro::Task<QString> upload(QByteArray data, QString mime, QString kind, QString filename,
                                std::optional<QByteArray> originalData, std::optional<QString> originalMime,
                                QString idempotencyKey) const;
    QCoro::Task<QString> uploadImage(QByteArray data, QString mime, std::optional<QByteArray> originalData,
                                     std::optional<QString> originalMime, QString idempotencyKey) const override;
    QCoro::Task<QString> uploadMedia(QByteArray data, QString mime, QString kind, QString filename,
                                     QString idempotencyKey) const override;
    QCoro::Task<> setUploadText(QString ref, QString text) const override;
    QCoro::Task<FetchedUpload> fetchUpload(QString key) const;
    QCoro::Task<LinkPreviewOut> fetchLinkPreview(QString url) const;
    static QByteArray multipartBody(const std::vector<UploadPart> &parts, const QString &boundary);
    static QString mimeSubtype(const QString &mime);

    // ---- Meeting follow-up and task promotion -----------------------------------------------

    QCoro::Task<FollowupDraft> followUpDraft(QString meetingID, QString tone) const;
    QCoro::Task<PromoteResult> promoteTasks(QString noteID, std::optional<QStringList> titles,
                                            std::optional<std::int64_t> listID) const override;

    // ---- Calendar sources, events and search ------------------------------------------------

    struct CalendarSyncOutcome {
        enum class Kind { synced, queued };
        Kind kind = Kind::synced;
        std::int64_t events = 0;   // synced only
        friend bool operator==(const CalendarSyncOutcome &, const CalendarSyncOutcome &) = default;
    };
    QCoro::Task<std::vector<CalendarSourceOut>> listCalendarSources() const;
    QCoro::Task<> setCalendarSourceEnabled(std::int64_t id, bool enabled) const;
    QCoro::Task<CalendarSyncOutcome> syncCalendarSource(std::int64_t id) const;
    // The user message of the subscription's first sync.
    QCoro::Task<QString> addCalendarSource(QString name, QString icsURL) const;
    QCoro::Task<> deleteCalendarSource(std::int64_t id) const;
    QCoro::Task<CalendarEventAccessOut> calendarEventAccess(std::int64_t eventID) const;
    QCoro::Task<QByteArray> searchCalendarData(QString query) const;

    // ---- Connections ------------------------------------------------------------------------

    QCoro::Task<std::vector<ConnectionOut>> listConnections() const;
    // (authorize URL, state)
    QCoro::Task<std::pair<QString, QString>> beginConnect(QString provider, QStringList capabilities,
                                                          std::optional<std::int64_t> connectionID,
                                                          bool signInOnly) const;
    QCoro::Task<> refreshConnectionCalendars(std::int64_t connectionID) const;
    QCoro::Task<> disableEventAccess(std::int64_t connectionID) const;
    QCoro::Task<> disconnect(std::int64_t connectionID) const;

    // ---- Preparation, work sessions and features --------------------------------------------

    struct PlanningCapability {
        bool supported = false;
        bool enabled = false;
    };
    QCoro::Task<QByteArray> preparationData(QString occurrenceID, double timeoutSeconds) const;
    QCoro::Task<PreparationOut> createPreparation(QString id, QString occurrenceID, QString body) const override;
    QCoro::Task<PreparationOut> patchPreparation(QString occurrenceID, QString body, QString baseVersion) const override;
    QCoro::Task<QByteArray> workSessionData(Date start, Date end) const;
    QCoro::Task<WorkSessionOut> sendWorkSession(server::SessionMutation mutation) const override;
    QCoro::Task<PlanningCapability> workPlanningCapability() const;
    static QByteArray preparationCacheData(const PreparationOut &preparation);
    static WorkSessionOut decodeWorkSession(const QByteArray &bytes,
                                            ostrel::SourceLocation where = ostrel::SourceLocation::current());
    static std::vector<WorkSessionOut> decodeWorkSessions(const QByteArray &bytes);
    static std::optional<Date> parseServerDate(const std::optional<QString> &text);

    // ---- Queued changes that only the sync transport sends ----------------------------------

    // {"action": "title" | "archive" | "series" | "delete", ...}
    QCoro::Task<> sendMeetingChange(QString id, QByteArray fields) const override;
    // Refused (WorkSessionFailure) when the account changes between queueing and the answer, or
    // when the answer names another operation.
    QCoro::Task<QByteArray> sendCalendarEvent(server::EventMutation mutation) const override;
    // Calendar event writes: reads and the recovery are made for the account signed in when they
    // start, and refused (WorkSessionFailure) when it changed before their answer.
    QCoro::Task<QByteArray> calendarEventGet(QString path, QueryItems query) const;
    // scope: "single", "occurrence" or "series"; none asks for the service's default.
    QCoro::Task<CalendarEventEditContext> calendarEventEditContext(std::int64_t eventID, std::optional<QString> scope) const;
    QCoro::Task<std::vector<CalendarEventWrite>> calendarEventWrites() const;
    QCoro::Task<CalendarEventWrite> recoverCalendarEventWrite(CalendarEventWrite write, QString action) const;

    // ---- Task lists ---------------------------------------------------------------------------

    // Folded with the pending outbox and cached under ("task-lists", "all") once it decodes.
    QCoro::Task<std::vector<TaskListOut>> listTaskLists() const;
    QCoro::Task<TaskListOut> createTaskList(QString name, QString icon, std::optional<QString> color,
                                            std::optional<QString> clientKey) const override;
    // `fields`: a JSON object under the caller's wire keys (null for an absent value).
    QCoro::Task<> patchTaskList(std::int64_t id, nlohmann::ordered_json fields) const override;
    QCoro::Task<> deleteTaskList(std::int64_t id) const override;

    // ---- Tasks --------------------------------------------------------------------------------

    // The completed-task cursor: the raw done_at text and the id of the earliest task held.
    struct TaskCursor {
        QString at;
        QString id;
    };
    QCoro::Task<std::vector<TaskOut>> listTasks(std::optional<QString> listID, std::optional<QString> meetingID,
                                                std::optional<QString> query, std::optional<TaskCursor> doneBefore,
                                                bool backgroundRefresh) const;
    QCoro::Task<TaskOut> createTask(QString title, std::int64_t listID, std::optional<Date> dueAt,
                                    std::optional<Date> deferUntil, std::optional<QString> parentID,
                                    std::optional<std::int64_t> priority, std::optional<QString> recurrence,
                                    std::optional<QStringList> tags, std::optional<QString> id,
                                    std::optional<QString> insertAfter, std::optional<QString> meetingID) const override;
    QCoro::Task<TaskOut> patchTask(QString id, nlohmann::ordered_json fields, std::optional<QString> baseVersion) const override;
    QCoro::Task<> deleteTask(QString id) const override;
    QCoro::Task<> reorderTasks(QStringList ids, bool today) const override;
    QCoro::Task<> changeTaskTag(QString from, std::optional<QString> to) const override;
    // A task answer with its "work_session_changes" read into workSessionChanges.
    static TaskOut decodeTask(const QByteArray &body, ostrel::SourceLocation where = ostrel::SourceLocation::current());
    // Throws CancelledError when the account scope or either outbox counter moved.
    static void ensureTaskReadCurrent(const std::optional<QString> &scope, std::int64_t generation,
                                      std::int64_t revision);

    // ---- Notes --------------------------------------------------------------------------------

    enum class BacklinkTarget { note, meeting };
    static QString backlinksPath(BacklinkTarget kind, const QString &id);
    struct NoteCursor {
        QString at;
        QString id;
    };
    QCoro::Task<std::vector<NoteOut>> listNotes(std::optional<QString> query, bool archived, bool deleted,
                                                std::optional<NoteCursor> before, std::optional<QString> categoryID,
                                                bool uncategorized) const;
    QCoro::Task<NoteOut> fetchNote(QString id) const;
    QCoro::Task<NoteOut> createNote(std::optional<QString> id) const override;
    QCoro::Task<NoteOut> patchNote(QString id, nlohmann::ordered_json fields, std::optional<QString> baseVersion) const override;
    QCoro::Task<NoteOut> setNoteArchived(QString id, bool archived) const override;
    QCoro::Task<NoteOut> restoreNote(QString id) const override;
    QCoro::Task<> deleteNote(QString id, bool permanent) const override;
    QCoro::Task<std::vector<BacklinkOut>> fetchBacklinks(BacklinkTarget kind, QString id) const;
    QCoro::Task<std::vector<RevisionOut>> listRevisions(QString noteID) const;
    QCoro::Task<RevisionOut> fetchRevision(QString noteID, std::int64_t revisionID) const;
    QCoro::Task<> restoreRevision(QString noteID, std::int64_t revisionID) const;

    // ---- Meeting chat and series sources ------------------------------------------------------

    // Answers pass the chat checks or fail with URLError(cannotParseResponse).
    QCoro::Task<MeetingChatResult> askMeeting(QString id, QString question, std::vector<MeetingChatHistoryItem> history,
                                              MeetingAskMode mode) const;
    // `id` must be a UUID text; it goes into the path as written.
    QCoro::Task<SeriesAnswer> askSeries(QString id, QString question, std::vector<MeetingChatHistoryItem> history) const;
    QCoro::Task<SeriesSource> resolveSeriesSource(QString seriesID, SeriesSource source) const;

    // ---- AI transform, task elaboration and preferences -------------------------------------

    QCoro::Task<QString> aiTransform(QString action, QString text, std::optional<QString> noteID) const;
    QCoro::Task<QString> elaborateTask(QString id) const;
    // The "app_order" preference; none when it is missing or not a list of texts.
    QCoro::Task<std::optional<QStringList>> fetchAppOrder() const;
    QCoro::Task<> saveAppOrder(QStringList order) const;
    QCoro::Task<> saveTimeZone(QString identifier) const;

    // ---- Vocabulary and invitations -----------------------------------------------------------

    QCoro::Task<std::vector<InviteOut>> listInvites() const;
    QCoro::Task<InviteOut> createInvite() const;
    QCoro::Task<EmailDeliveryOut> emailInvite(QString code, QString email, QString requestID) const override;
    // Folded with the pending outbox and cached under ("vocabulary", "all") once it decodes.
    QCoro::Task<std::vector<VocabTermOut>> listVocabulary() const;
    QCoro::Task<VocabTermOut> createVocabTerm(QString id, QString term, QString kind, QString source) const override;
    QCoro::Task<VocabTermOut> patchVocabTerm(QString id, nlohmann::ordered_json fields) const override;
    QCoro::Task<> deleteVocabTerm(QString id) const override;

    // ---- Account ------------------------------------------------------------------------------

    // The server address, "|" and the sign-in session generation: concurrent reads of one key share
    // one request (AccountOverviewReads).
    static QString accountOverviewKey();
    QCoro::Task<AccountOverview> accountOverview() const;
    QCoro::Task<AccountOverview> fetchAccountOverview() const;
    QCoro::Task<> revokeSession(QString id) const;
    QCoro::Task<> removeGoogleSignIn() const;
    // Nothing is sent once `generation` is no longer the session's; the body is not re-encoded.
    QCoro::Task<> uploadAvatar(QByteArray jpegData, QString generation) const;
    QCoro::Task<> removeAvatar(QString generation) const;

    // ---- Imports and import sources -----------------------------------------------------------

    using ImportHistory = ostrel::ImportHistory;
    using ImportProvenance = ostrel::ImportProvenance;
    using ImportSourceStart = ostrel::ImportSourceStart;
    using ImportSourceContainer = ostrel::ImportSourceContainer;
    using Containers = ostrel::ImportSourceContainers;
    using ImportSourceContent = ostrel::ImportSourceContent;
    QCoro::Task<ImportHistory> importHistory() const;
    QCoro::Task<ImportReceipt> importReport(QString id) const;
    QCoro::Task<ImportProvenance> importProvenance() const;
    QCoro::Task<ImportReceipt> sendImport(const server::ImportMutation &mutation) const override;

    QCoro::Task<std::map<QString, bool>> importSourcesAvailable() const;
    QCoro::Task<ImportSourceStart> connectImportSource(QString id) const;
    QCoro::Task<std::vector<ImportSourceContainer>> importSourceContainers(QString id) const;
    QCoro::Task<ImportSourceContent> previewImportSource(QString id, QSet<QString> selected) const;
    QCoro::Task<> disconnectImportSource(QString id) const;

private:
    QCoro::Task<NoteCategoryOut> sendNoteCategoryRequest(QString path, QByteArray method,
                                                         nlohmann::ordered_json body) const;
    // Sends, checks and returns nothing: the operations whose answer body is not read.
    QCoro::Task<> sendExpectingNoBody(ServerRequest request) const;
    QCoro::Task<> sendAvatarChange(ServerRequest request, QString generation) const;

    CancellationToken m_cancellation;
};

} // namespace ostrel
