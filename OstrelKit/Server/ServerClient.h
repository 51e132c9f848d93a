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
#include "OstrelKit/Server/SyncPayloads.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <source_location>
#include <utility>
#include <vector>

namespace ostrel {

class JsonNode;
struct CalendarEventAccessOut;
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

using QueryItems = QList<std::pair<QString, QString>>;

class ServerClient {
public:
    using ServerError = ostrel::ServerError;

    // The two process-wide transfer sessions: the standard one, and one that waits for
    // connectivity (up to 90 seconds) that only retryable reads use.
    enum class Session { standard, waiting };

    ServerClient() = default;
    explicit ServerClient(CancellationToken cancellation) : m_cancellation(std::move(cancellation)) {}
    const CancellationToken &cancellation() const { return m_cancellation; }

    // ---- Request pipeline -------------------------------------------------------------------

    // GET request to the configured server with the bearer token; `path` begins "/api/".
    // Throws the sign-in client's error, ServerError::badURL, URLError(badURL) for a path that
    // could leave its route, or CancelledError when the session changed meanwhile.
    QCoro::Task<ServerRequest> authedRequest(QString path, QueryItems queryItems = {}) const;
    // authedRequest with method, "Content-Type: application/json" and the object as body
    // (absent values already JSON null).
    QCoro::Task<ServerRequest> jsonRequest(QString path, QByteArray method, nlohmann::ordered_json body) const;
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

    // Throws ServerError (conflict for a 409 naming "stale_base", else http), logged, unless the
    // status is 200-299.
    static void check(const TransferReply &reply);
    static void check(int status, const QByteArray &body);
    static QString bodyText(const QByteArray &body);

    // A path segment from outside: refused (URLError badURL) when empty, "." or "..", or when it
    // holds "/", "\" or NUL. Keys that may hold "/" use pathKey().
    static QString pathSegment(const QString &id);
    static QString pathKey(const QString &key);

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
    QCoro::Task<NoteCategoryOut> createNoteCategory(QString id, QString name) const;
    QCoro::Task<NoteCategoryOut> renameNoteCategory(QString id, QString name) const;
    QCoro::Task<NoteCategoryOut> restoreNoteCategory(QString id) const;
    QCoro::Task<> deleteNoteCategory(QString id) const;
    QCoro::Task<NoteOut> setNoteCategory(QString noteID, QString categoryID, bool included) const;

    // ---- Personal notes ---------------------------------------------------------------------

    QCoro::Task<std::optional<QString>> updatePersonalNotes(QString meetingID, QString markdown,
                                                            std::optional<QString> baseVersion) const;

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
                                                    std::optional<QString> baseVersion) const;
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
                                std::optional<QByteArray> originalData, std::optional<QString> originalMime) const;
    QCoro::Task<QString> uploadImage(QByteArray data, QString mime, std::optional<QByteArray> originalData,
                                     std::optional<QString> originalMime) const;
    QCoro::Task<QString> uploadMedia(QByteArray data, QString mime, QString kind, QString filename) const;
    QCoro::Task<> setUploadText(QString ref, QString text) const;
    QCoro::Task<FetchedUpload> fetchUpload(QString key) const;
    QCoro::Task<LinkPreviewOut> fetchLinkPreview(QString url) const;
    static QByteArray multipartBody(const std::vector<UploadPart> &parts, const QString &boundary);
    static QString mimeSubtype(const QString &mime);

    // ---- Meeting follow-up and task promotion -----------------------------------------------

    QCoro::Task<FollowupDraft> followUpDraft(QString meetingID, QString tone) const;
    QCoro::Task<PromoteResult> promoteTasks(QString noteID, std::optional<QStringList> titles,
                                            std::optional<std::int64_t> listID) const;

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
    QCoro::Task<PreparationOut> createPreparation(QString id, QString occurrenceID, QString body) const;
    QCoro::Task<PreparationOut> patchPreparation(QString occurrenceID, QString body, QString baseVersion) const;
    QCoro::Task<QByteArray> workSessionData(Date start, Date end) const;
    QCoro::Task<WorkSessionOut> sendWorkSession(server::SessionMutation mutation) const;
    QCoro::Task<PlanningCapability> workPlanningCapability() const;
    static QByteArray preparationCacheData(const PreparationOut &preparation);
    static WorkSessionOut decodeWorkSession(const QByteArray &bytes,
                                            std::source_location where = std::source_location::current());
    static std::vector<WorkSessionOut> decodeWorkSessions(const QByteArray &bytes);
    static std::optional<Date> parseServerDate(const std::optional<QString> &text);

    // ---- Queued changes that only the sync transport sends ----------------------------------

    // {"action": "title" | "archive" | "series" | "delete", ...}
    QCoro::Task<> sendMeetingChange(QString id, QByteArray fields) const;
    QCoro::Task<QByteArray> sendCalendarEvent(server::EventMutation mutation) const;

    // ---- Task lists ---------------------------------------------------------------------------
    // ---- Tasks --------------------------------------------------------------------------------
    // ---- Notes --------------------------------------------------------------------------------
    // ---- Meeting chat and series sources ------------------------------------------------------
    // ---- AI transform, task elaboration and preferences -------------------------------------
    // ---- Vocabulary and invitations -----------------------------------------------------------
    // ---- Account ------------------------------------------------------------------------------
    // ---- Imports and import sources -----------------------------------------------------------

private:
    QCoro::Task<NoteCategoryOut> sendNoteCategoryRequest(QString path, QByteArray method,
                                                         nlohmann::ordered_json body) const;
    // Sends, checks and returns nothing: the operations whose answer body is not read.
    QCoro::Task<> sendExpectingNoBody(ServerRequest request) const;

    CancellationToken m_cancellation;
};

} // namespace ostrel
