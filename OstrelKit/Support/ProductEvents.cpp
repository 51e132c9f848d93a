/*
 * Maps request URLs and product events to the closed vocabulary that telemetry uses. A path is
 * split into segments and tried against the templates in table order; the first fit is returned
 * with its placeholders written as {id}, so the text comes from the table and not from the
 * request. eventFor() expects a route in that reduced form. The split templates, the route set and
 * the event list are built on first use and then shared.
 */
#include "OstrelKit/Support/ProductEvents.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Support/ClientIdentity.h"

#include <QtCore/QStringList>

namespace ostrel {
namespace {

// Indexed by the enum's value, so the names must stand in the order of the ProductEvent cases:
// note_created is entry 7, as noteCreated is case 7.
const char *const kWireNames[] = {
    "app_opened", "section_viewed", "signed_in", "signed_out", "signup_completed", "meeting_created",
    "meeting_viewed", "note_created", "note_viewed", "task_created", "tasks_promoted", "ai_transform_completed",
    "meeting_question_answered", "capture_started", "capture_stopped", "request_failed",
};
// Catches a missing or surplus name, but not two names that have changed places. It counts up to
// requestFailed, so that case has to stay last in the enum.
static_assert(std::size(kWireNames) == std::size_t(ProductEvent::requestFailed) + 1);

// The service's path templates, in the order that decides which one wins.
const char *const kTemplates[] = {
    "/api/admin/architecture", "/api/admin/client-policy", "/api/admin/features", "/api/admin/me",
    "/api/admin/overview", "/api/admin/system", "/api/admin/usage/ai", "/api/admin/usage/by-user",
    "/api/admin/usage/reconciliation", "/api/admin/usage/sync", "/api/admin/users", "/api/ai/transform",
    "/api/audio/capabilities", "/api/auth/account", "/api/auth/admin/login", "/api/auth/admin/logout",
    "/api/auth/admin/refresh", "/api/auth/avatar", "/api/auth/email/change", "/api/auth/email/confirm",
    "/api/auth/invites", "/api/auth/login", "/api/auth/logout", "/api/auth/logout-all", "/api/auth/me",
    "/api/auth/oauth/handoff", "/api/auth/oauth/providers", "/api/auth/password/forgot",
    "/api/auth/password/reset", "/api/auth/refresh", "/api/auth/sessions", "/api/auth/signup",
    "/api/auth/verify/resend", "/api/calendar/browse", "/api/calendar/event-writes",
    "/api/calendar/event-writes/cancel", "/api/calendar/events", "/api/calendar/search",
    "/api/calendar/sources", "/api/calendar/upcoming", "/api/client-policy", "/api/connections",
    "/api/features", "/api/import-sources", "/api/imports", "/api/imports/provenance", "/api/links/preview",
    "/api/meetings", "/api/meetings/series", "/api/note-categories", "/api/notes", "/api/orgs",
    "/api/orgs/current", "/api/orgs/current/members", "/api/planning/day", "/api/preferences",
    "/api/task-lists", "/api/task-tags/change", "/api/tasks", "/api/tasks/reorder", "/api/teams",
    "/api/vocabulary", "/api/work-sessions",
    "/api/admin/features/{value}", "/api/admin/features/{value}/targets", "/api/admin/users/{uuid}",
    "/api/admin/users/{uuid}/disable", "/api/admin/users/{uuid}/enable", "/api/admin/users/{uuid}/features",
    "/api/admin/users/{uuid}/logout-all", "/api/admin/users/{uuid}/send-reset",
    "/api/admin/users/{uuid}/verify-email", "/api/auth/invites/{value}/email", "/api/auth/methods/{value}",
    "/api/auth/oauth/{value}/callback", "/api/auth/oauth/{value}/complete-signup", "/api/auth/oauth/{value}/start",
    "/api/auth/sessions/{value}", "/api/calendar/event-writes/{integer}/recovery",
    "/api/calendar/events/{integer}/access", "/api/calendar/events/{integer}/edit",
    "/api/calendar/events/{integer}/manage", "/api/calendar/occurrences/{uuid}/preparation",
    "/api/calendar/sources/{integer}", "/api/calendar/sources/{integer}/sync", "/api/connections/{integer}",
    "/api/connections/{integer}/calendars/refresh", "/api/connections/{integer}/event-access",
    "/api/import-sources/{value}", "/api/import-sources/{value}/callback", "/api/import-sources/{value}/connect",
    "/api/import-sources/{value}/containers", "/api/import-sources/{value}/preview", "/api/imports/{uuid}",
    "/api/meetings/series/{uuid}/chat", "/api/meetings/series/{uuid}/source", "/api/meetings/{uuid}",
    "/api/meetings/{uuid}/archive", "/api/meetings/{uuid}/backlinks", "/api/meetings/{uuid}/chat",
    "/api/meetings/{uuid}/content", "/api/meetings/{uuid}/followup", "/api/meetings/{uuid}/live",
    "/api/meetings/{uuid}/live/control", "/api/meetings/{uuid}/live/epochs", "/api/meetings/{uuid}/live/speakers",
    "/api/meetings/{uuid}/live/start", "/api/meetings/{uuid}/notes", "/api/meetings/{uuid}/regenerate",
    "/api/meetings/{uuid}/series", "/api/meetings/{uuid}/speakers", "/api/meetings/{uuid}/speakers/suggestions",
    "/api/meetings/{uuid}/title", "/api/meetings/{uuid}/transcript", "/api/meetings/{uuid}/unarchive",
    "/api/meetings/{value}/personal-notes", "/api/note-categories/{uuid}", "/api/note-categories/{uuid}/restore",
    "/api/notes/{uuid}", "/api/notes/{uuid}/archive", "/api/notes/{uuid}/backlinks",
    "/api/notes/{uuid}/promote-tasks", "/api/notes/{uuid}/restore", "/api/notes/{uuid}/revisions",
    "/api/notes/{uuid}/unarchive", "/api/orgs/current/members/{uuid}", "/api/task-lists/{integer}",
    "/api/tasks/{uuid}", "/api/tasks/{uuid}/elaborate", "/api/teams/{uuid}", "/api/teams/{uuid}/members",
    "/api/uploads/meta/{path}", "/api/uploads/text/{path}", "/api/uploads/{path}", "/api/uploads/{value}",
    "/api/vocabulary/{uuid}", "/api/work-sessions/{uuid}", "/api/work-sessions/{uuid}/calendar-preview",
    "/api/admin/features/{value}/targets/{integer}", "/api/meetings/{uuid}/artifacts/{value}",
    "/api/meetings/{uuid}/stages/{value}/retry", "/api/notes/{uuid}/categories/{uuid}",
    "/api/notes/{uuid}/revisions/{integer}", "/api/notes/{uuid}/revisions/{integer}/restore",
    "/api/teams/{uuid}/members/{uuid}", "/api/meetings/{uuid}/live/sources/{uuid}/{uuid}",
};

// Splits the templates once, so a lookup splits nothing but the requested path. The leading slash
// leaves no empty segment: "/api/notes/{uuid}" becomes api, notes, {uuid}.
const std::vector<QStringList> &splitTable()
{
    static const std::vector<QStringList> table = [] {
        std::vector<QStringList> t;
        for (const char *tpl : kTemplates)
            t.push_back(QString::fromLatin1(tpl).split(u'/', Qt::SkipEmptyParts));
        return t;
    }();
    return table;
}

// Joins the segments again with a leading slash and drops the placeholder's kind:
// "/api/notes/{uuid}/revisions/{integer}" becomes "/api/notes/{id}/revisions/{id}".
QString idForm(const QStringList &segments)
{
    QString out;
    for (const QString &s : segments)
        out += u'/' + (s.startsWith(u'{') ? QStringLiteral("{id}") : s);
    return out;
}

// Typed placeholders accept what their parsers accept, so a change to ClientIdentity::parseBuild
// also changes which paths fit {integer}. Literal segments are compared exactly, including case. A
// new kind of placeholder needs a branch here, or it would be compared as literal text.
bool segmentMatches(const QString &tpl, const QString &segment)
{
    if (tpl == QLatin1String("{uuid}"))
        return Uuid::parse(segment).has_value();
    if (tpl == QLatin1String("{integer}"))
        return ClientIdentity::parseBuild(segment).has_value();
    if (tpl == QLatin1String("{value}") || tpl == QLatin1String("{path}"))
        return !segment.isEmpty();
    return tpl == segment;
}

} // namespace

const std::vector<ProductEvent> &allProductEvents()
{
    static const std::vector<ProductEvent> all = [] {
        std::vector<ProductEvent> v;
        // Relies on the cases being numbered from 0 without gaps.
        for (int i = 0; i <= int(ProductEvent::requestFailed); ++i)
            v.push_back(ProductEvent(i));
        return v;
    }();
    return all;
}

QString productEventWireName(ProductEvent event)
{
    return QString::fromLatin1(kWireNames[int(event)]);
}

std::optional<ProductEvent> productEventFromWireName(QStringView text)
{
    // The match is exact, so "Note_Created" gives nullopt.
    for (ProductEvent e : allProductEvents())
        if (text == productEventWireName(e))
            return e;
    return std::nullopt;
}

namespace RouteTemplates {

std::size_t templateCount() { return std::size(kTemplates); }

const std::set<QString> &knownRoutes()
{
    static const std::set<QString> routes = [] {
        std::set<QString> s;
        // Templates that differ only in the kind of placeholder fall together:
        // "/api/uploads/{path}" and "/api/uploads/{value}" both become "/api/uploads/{id}". The
        // set is therefore smaller than templateCount().
        for (const QStringList &segments : splitTable())
            s.insert(idForm(segments));
        return s;
    }();
    return routes;
}

// Expects the reduced form: "/api/notes/{id}" is known, while "/api/notes/{uuid}" and a path with
// a real identifier are not.
bool isKnownRoute(const QString &route)
{
    return knownRoutes().count(route) > 0;
}

std::optional<QString> routeTemplateForPath(const QString &decodedPath)
{
    // Empty parts are skipped, so doubled and trailing slashes make no difference: "/api//notes/"
    // fits "/api/notes".
    const QStringList pieces = decodedPath.split(u'/', Qt::SkipEmptyParts);
    const qsizetype n = pieces.size();
    for (const QStringList &tpl : splitTable()) {
        const qsizetype d = tpl.size();
        // A closing {path} stands for one or more segments, so the request may be longer than the
        // template. Other templates need exactly the same number of segments.
        const bool swallows = d > 0 && tpl.last() == QLatin1String("{path}");
        if (swallows ? n < d : n != d)
            continue;
        bool all = true;
        // The loop runs over the template's segments, so whatever follows the first piece of a
        // {path} is accepted unseen. "/api/uploads/meta/a/b" has five pieces; it fits the four
        // segments of "/api/uploads/meta/{path}" and gives "/api/uploads/meta/{id}". The shorter
        // "/api/uploads/{path}" would fit too, which is why it stands later in the table.
        for (qsizetype i = 0; i < d && all; ++i)
            all = segmentMatches(tpl[i], pieces[i]);
        if (all)
            return idForm(tpl);
    }
    return std::nullopt;
}

std::optional<QString> routeTemplate(const std::optional<QUrl> &url)
{
    if (!url)
        return std::nullopt;
    // Takes the path alone, without host or query, and decodes it so that percent-encoded letters
    // still equal the template's literals.
    return routeTemplateForPath(url->path(QUrl::FullyDecoded));
}

// Judges by method and route alone; whether the request succeeded is for the caller to know. The
// method must be in upper case. The comparison covers the whole route, so a chat on a series,
// "/api/meetings/series/{id}/chat", gives no event although a chat on a single meeting does.
std::optional<ProductEvent> eventFor(const QString &method, const QString &route)
{
    if (method != QLatin1String("POST"))
        return std::nullopt;
    static const std::pair<const char *, ProductEvent> table[] = {
        {"/api/meetings", ProductEvent::meetingCreated},
        {"/api/notes", ProductEvent::noteCreated},
        {"/api/tasks", ProductEvent::taskCreated},
        {"/api/notes/{id}/promote-tasks", ProductEvent::tasksPromoted},
        {"/api/ai/transform", ProductEvent::aiTransformCompleted},
        {"/api/meetings/{id}/chat", ProductEvent::meetingQuestionAnswered},
    };
    for (const auto &[r, e] : table)
        if (route == QLatin1String(r))
            return e;
    return std::nullopt;
}

} // namespace RouteTemplates
} // namespace ostrel
