/*
 * Builds the request paths of the service, plus two web page paths, by joining fixed text with
 * encoded arguments. Text goes through segment, numbers through decimal, and upload keys through
 * keyPath, which splits them and hands each piece to segment. The results start with "/" and carry
 * no host or query. An argument that cannot stand as a path segment throws RouteArgumentError, so
 * callers of the text routes must expect that instead of a path. Nothing is kept between calls.
 */
#include "OstrelKit/Routes/APIRoutes.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace ostrel::APIRoutes {

namespace {

// Dots belong to the unreserved set, so percent-encoding would leave these two pieces as they are;
// they have to be refused instead.
bool isDotSegment(const QString &piece)
{
    return piece == QLatin1String(".") || piece == QLatin1String("..");
}

// One path segment: every byte outside the unreserved set is percent-encoded, so "/", "?", "#",
// "%" and NUL cannot change where the path leads.
QString segment(const QString &id)
{
    // An empty ID would turn the path of one item into that of its collection, "/api/notes/". With
    // "..", "/api/notes/../archive" could be resolved to "/api/archive" on the way. Longer names
    // such as "..." or ".a" pass.
    if (id.isEmpty() || isDotSegment(id))
        throw RouteArgumentError(id);
    // The text is encoded as UTF-8 first, so "é" becomes "%C3%A9" and the result is plain ASCII,
    // which fromLatin1 reads without loss. Callers pass the raw ID: one that is already encoded
    // would be encoded again, "a%20b" turning into "a%2520b".
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// An upload key keeps its "/" separators; each piece is a segment of its own.
QString keyPath(const QString &key)
{
    // Stricter than segment, which would encode a NUL as "%00": a key that holds one is refused
    // whole.
    if (key.contains(QChar(u'\0')))
        throw RouteArgumentError(key);
    // Empty pieces are kept by the split, so a leading, trailing or doubled "/" reaches segment as
    // an empty text and throws, as does an empty key. The error then carries the piece, not the
    // whole key. "a/b c.txt" gives "a/b%20c.txt".
    QStringList pieces = key.split(QLatin1Char('/'));
    for (QString &piece : pieces)
        piece = segment(piece);
    return pieces.join(QLatin1Char('/'));
}

// Plain digits, with a leading "-" for a negative number, need no encoding, so numbers skip
// segment and these routes cannot throw RouteArgumentError over them. The range is not checked
// here.
QString decimal(std::int64_t number)
{
    return QString::number(static_cast<qlonglong>(number));
}

} // namespace

QString adminFeature(const QString &value)
{
    return QStringLiteral("/api/admin/features/") + segment(value);
}

QString adminFeatureTargets(const QString &value)
{
    return QStringLiteral("/api/admin/features/") + segment(value) + QStringLiteral("/targets");
}

// The feature is text and the target a number: ("dark mode", 42) gives
// "/api/admin/features/dark%20mode/targets/42".
QString adminFeatureTarget(const QString &feature, std::int64_t targetID)
{
    return QStringLiteral("/api/admin/features/") + segment(feature) + QStringLiteral("/targets/") + decimal(targetID);
}

// The ID cannot reach into the action routes below: "7/disable" gives
// "/api/admin/users/7%2Fdisable", still one segment, and not the path that adminUserDisable makes
// for "7".
QString adminUser(const QString &id)
{
    return QStringLiteral("/api/admin/users/") + segment(id);
}

QString adminUserDisable(const QString &id)
{
    return QStringLiteral("/api/admin/users/") + segment(id) + QStringLiteral("/disable");
}

QString adminUserEnable(const QString &id)
{
    return QStringLiteral("/api/admin/users/") + segment(id) + QStringLiteral("/enable");
}

QString adminUserFeatures(const QString &id)
{
    return QStringLiteral("/api/admin/users/") + segment(id) + QStringLiteral("/features");
}

QString adminUserLogoutAll(const QString &id)
{
    return QStringLiteral("/api/admin/users/") + segment(id) + QStringLiteral("/logout-all");
}

QString adminUserSendReset(const QString &id)
{
    return QStringLiteral("/api/admin/users/") + segment(id) + QStringLiteral("/send-reset");
}

QString adminUserVerifyEmail(const QString &id)
{
    return QStringLiteral("/api/admin/users/") + segment(id) + QStringLiteral("/verify-email");
}

// The value is encoded like an ID, so characters common in Base64 text survive: "ab+/=" becomes
// "ab%2B%2F%3D".
QString authInviteEmail(const QString &value)
{
    return QStringLiteral("/api/auth/invites/") + segment(value) + QStringLiteral("/email");
}

QString authMethod(const QString &value)
{
    return QStringLiteral("/api/auth/methods/") + segment(value);
}

// The callback, complete-signup and start routes share one prefix and differ in the last segment,
// so the same value must be passed to all three to stay with one provider entry.
QString authOAuthCallback(const QString &value)
{
    return QStringLiteral("/api/auth/oauth/") + segment(value) + QStringLiteral("/callback");
}

QString authOAuthCompleteSignup(const QString &value)
{
    return QStringLiteral("/api/auth/oauth/") + segment(value) + QStringLiteral("/complete-signup");
}

QString authOAuthStart(const QString &value)
{
    return QStringLiteral("/api/auth/oauth/") + segment(value) + QStringLiteral("/start");
}

QString authSession(const QString &value)
{
    return QStringLiteral("/api/auth/sessions/") + segment(value);
}

// The number is placed under "event-writes", not "events": 7 here and 7 in calendarEventAccess
// lead to unrelated paths, and the compiler cannot tell the two kinds of number apart.
QString calendarEventWriteRecovery(std::int64_t number)
{
    return QStringLiteral("/api/calendar/event-writes/") + decimal(number) + QStringLiteral("/recovery");
}

QString calendarEventAccess(std::int64_t number)
{
    return QStringLiteral("/api/calendar/events/") + decimal(number) + QStringLiteral("/access");
}

QString calendarEventEdit(std::int64_t number)
{
    return QStringLiteral("/api/calendar/events/") + decimal(number) + QStringLiteral("/edit");
}

QString calendarEventManage(std::int64_t number)
{
    return QStringLiteral("/api/calendar/events/") + decimal(number) + QStringLiteral("/manage");
}

// Occurrences take a text ID where events and sources take a number. A colon in it is encoded, so
// "12:3" becomes "12%3A3".
QString calendarOccurrencePreparation(const QString &id)
{
    return QStringLiteral("/api/calendar/occurrences/") + segment(id) + QStringLiteral("/preparation");
}

QString calendarSource(std::int64_t number)
{
    return QStringLiteral("/api/calendar/sources/") + decimal(number);
}

QString calendarSourceSync(std::int64_t number)
{
    return QStringLiteral("/api/calendar/sources/") + decimal(number) + QStringLiteral("/sync");
}

QString connection(std::int64_t number)
{
    return QStringLiteral("/api/connections/") + decimal(number);
}

// The "/" inside "calendars/refresh" is fixed text and stays a separator; just the arguments are
// encoded.
QString connectionCalendarsRefresh(std::int64_t number)
{
    return QStringLiteral("/api/connections/") + decimal(number) + QStringLiteral("/calendars/refresh");
}

QString connectionEventAccess(std::int64_t number)
{
    return QStringLiteral("/api/connections/") + decimal(number) + QStringLiteral("/event-access");
}

QString importSource(const QString &value)
{
    return QStringLiteral("/api/import-sources/") + segment(value);
}

QString importSourceCallback(const QString &value)
{
    return QStringLiteral("/api/import-sources/") + segment(value) + QStringLiteral("/callback");
}

QString importSourceConnect(const QString &value)
{
    return QStringLiteral("/api/import-sources/") + segment(value) + QStringLiteral("/connect");
}

QString importSourceContainers(const QString &value)
{
    return QStringLiteral("/api/import-sources/") + segment(value) + QStringLiteral("/containers");
}

QString importSourcePreview(const QString &value)
{
    return QStringLiteral("/api/import-sources/") + segment(value) + QStringLiteral("/preview");
}

// A run sits under "/api/imports/", apart from the "/api/import-sources/" routes above, and its ID
// is not a source value.
QString importRun(const QString &id)
{
    return QStringLiteral("/api/imports/") + segment(id);
}

// Here the ID names a series and follows the word "series": "s1" gives
// "/api/meetings/series/s1/chat". In meetingSeries the ID names a meeting and comes before it:
// "m1" gives "/api/meetings/m1/series".
QString meetingSeriesChat(const QString &id)
{
    return QStringLiteral("/api/meetings/series/") + segment(id) + QStringLiteral("/chat");
}

QString meetingSeriesSource(const QString &id)
{
    return QStringLiteral("/api/meetings/series/") + segment(id) + QStringLiteral("/source");
}

QString meeting(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id);
}

QString meetingArchive(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/archive");
}

// The artifact is a single segment, unlike an upload key: "audio/raw" becomes "audio%2Fraw".
QString meetingArtifact(const QString &meetingID, const QString &artifact)
{
    return QStringLiteral("/api/meetings/") + segment(meetingID) + QStringLiteral("/artifacts/") + segment(artifact);
}

QString meetingBacklinks(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/backlinks");
}

QString meetingChat(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/chat");
}

QString meetingContent(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/content");
}

QString meetingFollowup(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/followup");
}

QString meetingLive(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/live");
}

QString meetingLiveControl(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/live/control");
}

QString meetingLiveEpochs(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/live/epochs");
}

// The order is meeting, snapshot, source. All three are texts, so swapped arguments compile and
// give a wrong path. One refused argument makes the whole call throw.
QString meetingLiveSource(const QString &meetingID, const QString &snapshotID, const QString &sourceID)
{
    return QStringLiteral("/api/meetings/") + segment(meetingID) + QStringLiteral("/live/sources/") + segment(snapshotID) + QStringLiteral("/") + segment(sourceID);
}

QString meetingLiveSpeakers(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/live/speakers");
}

QString meetingLiveStart(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/live/start");
}

QString meetingNotes(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/notes");
}

// A path of its own beside "/notes", so the two routes must not be interchanged.
QString meetingPersonalNotes(const QString &value)
{
    return QStringLiteral("/api/meetings/") + segment(value) + QStringLiteral("/personal-notes");
}

QString meetingRegenerate(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/regenerate");
}

QString meetingSeries(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/series");
}

QString meetingSpeakers(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/speakers");
}

QString meetingSpeakerSuggestions(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/speakers/suggestions");
}

// A stage name is encoded but not checked against a list of known stages.
QString meetingStageRetry(const QString &meetingID, const QString &stage)
{
    return QStringLiteral("/api/meetings/") + segment(meetingID) + QStringLiteral("/stages/") + segment(stage) + QStringLiteral("/retry");
}

QString meetingTitle(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/title");
}

QString meetingTranscript(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/transcript");
}

QString meetingUnarchive(const QString &id)
{
    return QStringLiteral("/api/meetings/") + segment(id) + QStringLiteral("/unarchive");
}

// Addresses the category itself, under its own top-level prefix; noteCategoryLink addresses its
// tie to one note.
QString noteCategory(const QString &id)
{
    return QStringLiteral("/api/note-categories/") + segment(id);
}

QString noteCategoryRestore(const QString &id)
{
    return QStringLiteral("/api/note-categories/") + segment(id) + QStringLiteral("/restore");
}

QString note(const QString &id)
{
    return QStringLiteral("/api/notes/") + segment(id);
}

QString noteArchive(const QString &id)
{
    return QStringLiteral("/api/notes/") + segment(id) + QStringLiteral("/archive");
}

QString noteBacklinks(const QString &id)
{
    return QStringLiteral("/api/notes/") + segment(id) + QStringLiteral("/backlinks");
}

// Note first, category second; both are texts, so the compiler does not catch a swap. ("n1", "c2")
// gives "/api/notes/n1/categories/c2".
QString noteCategoryLink(const QString &noteID, const QString &categoryID)
{
    return QStringLiteral("/api/notes/") + segment(noteID) + QStringLiteral("/categories/") + segment(categoryID);
}

QString notePromoteTasks(const QString &id)
{
    return QStringLiteral("/api/notes/") + segment(id) + QStringLiteral("/promote-tasks");
}

QString noteRestore(const QString &id)
{
    return QStringLiteral("/api/notes/") + segment(id) + QStringLiteral("/restore");
}

QString noteRevisions(const QString &id)
{
    return QStringLiteral("/api/notes/") + segment(id) + QStringLiteral("/revisions");
}

QString noteRevision(const QString &noteID, std::int64_t revision)
{
    return QStringLiteral("/api/notes/") + segment(noteID) + QStringLiteral("/revisions/") + decimal(revision);
}

// Goes back to one numbered revision, as in "/api/notes/n1/revisions/3/restore", while noteRestore
// acts on the note and takes no revision.
QString noteRevisionRestore(const QString &noteID, std::int64_t revision)
{
    return QStringLiteral("/api/notes/") + segment(noteID) + QStringLiteral("/revisions/") + decimal(revision) + QStringLiteral("/restore");
}

QString noteUnarchive(const QString &id)
{
    return QStringLiteral("/api/notes/") + segment(id) + QStringLiteral("/unarchive");
}

// The organisation is the fixed word "current", so the path does not say which one is meant; the
// ID names just the member.
QString orgMember(const QString &id)
{
    return QStringLiteral("/api/orgs/current/members/") + segment(id);
}

QString team(const QString &id)
{
    return QStringLiteral("/api/teams/") + segment(id);
}

QString teamMembers(const QString &id)
{
    return QStringLiteral("/api/teams/") + segment(id) + QStringLiteral("/members");
}

QString teamMember(const QString &teamID, const QString &memberID)
{
    return QStringLiteral("/api/teams/") + segment(teamID) + QStringLiteral("/members/") + segment(memberID);
}

QString taskList(std::int64_t number)
{
    return QStringLiteral("/api/task-lists/") + decimal(number);
}

// Tasks have text IDs and task lists numbers, matching taskID and listID in the promotion ledger.
// A placeholder such as "pending:ab" is accepted too and gives "/api/tasks/pending%3Aab", so the
// caller has to tell it from a real ID.
QString task(const QString &id)
{
    return QStringLiteral("/api/tasks/") + segment(id);
}

QString taskElaborate(const QString &id)
{
    return QStringLiteral("/api/tasks/") + segment(id) + QStringLiteral("/elaborate");
}

// The key's own separators stay in the path: "2024/a b.pdf" gives "/api/uploads/2024/a%20b.pdf".
// The meta and text routes take the same key and put their word before it.
QString upload(const QString &key)
{
    return QStringLiteral("/api/uploads/") + keyPath(key);
}

QString uploadMeta(const QString &key)
{
    return QStringLiteral("/api/uploads/meta/") + keyPath(key);
}

QString uploadText(const QString &key)
{
    return QStringLiteral("/api/uploads/text/") + keyPath(key);
}

QString vocabularyTerm(const QString &id)
{
    return QStringLiteral("/api/vocabulary/") + segment(id);
}

QString workSession(const QString &id)
{
    return QStringLiteral("/api/work-sessions/") + segment(id);
}

QString workSessionCalendarPreview(const QString &id)
{
    return QStringLiteral("/api/work-sessions/") + segment(id) + QStringLiteral("/calendar-preview");
}

// This and webInvite lie outside "/api", but their values are encoded and refused by the same
// rules.
QString webAdminPage(const QString &value)
{
    return QStringLiteral("/admin/") + segment(value);
}

QString webInvite(const QString &value)
{
    return QStringLiteral("/invite/") + segment(value);
}

} // namespace ostrel::APIRoutes
