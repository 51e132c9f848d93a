/*
 * Pins down the paths that the route builders produce, character for character. Arguments are
 * percent-encoded as they are put into a path, and those that could point at a different resource
 * raise RouteArgumentError instead. Upload keys are the exception to one argument, one segment:
 * their slashes stay, and the pieces between them are encoded and checked singly. The last test
 * joins built paths to a base URL to show that they come through QUrl unchanged.
 */
#include "OstrelKit/Routes/APIRoutes.h"

#include <QtCore/QUrl>
#include <gtest/gtest.h>

#include <limits>

using namespace ostrel;

namespace {

// Upper-case hex digits, so that a builder which lower-cased its IDs would be caught.
const QString kId = QStringLiteral("6F1C2D4E-0000-4000-8000-00000000000A");

} // namespace

TEST(APIRoutesTest, ConstantsAndBuildersFollowTheirTemplates)
{
    struct Case {
        QString built;
        const char *expected;
    };
    // Numeric IDs are written in plain decimal without a range check: zero, negative numbers and
    // the smallest 64-bit value all pass. The last row shows an upload key keeping its slashes.
    const Case cases[] = {
        {APIRoutes::tasks, "/api/tasks"},
        {APIRoutes::healthz, "/healthz"},
        {APIRoutes::liveRelay, "/internal/live/relay"},
        {APIRoutes::adminUsageByUser, "/api/admin/usage/by-user"},
        {APIRoutes::meetingsSeries, "/api/meetings/series"},
        {APIRoutes::note(kId), "/api/notes/6F1C2D4E-0000-4000-8000-00000000000A"},  // case kept
        {APIRoutes::noteArchive(QStringLiteral("n1")), "/api/notes/n1/archive"},
        {APIRoutes::taskList(-7), "/api/task-lists/-7"},
        {APIRoutes::taskList(0), "/api/task-lists/0"},
        {APIRoutes::calendarEventWriteRecovery(42), "/api/calendar/event-writes/42/recovery"},
        {APIRoutes::calendarSource(std::numeric_limits<std::int64_t>::min()),
         "/api/calendar/sources/-9223372036854775808"},
        {APIRoutes::noteRevisionRestore(QStringLiteral("n1"), 3), "/api/notes/n1/revisions/3/restore"},
        {APIRoutes::meetingStageRetry(QStringLiteral("m1"), QStringLiteral("transcribe")),
         "/api/meetings/m1/stages/transcribe/retry"},
        {APIRoutes::meetingLiveSource(QStringLiteral("m"), QStringLiteral("snap"), QStringLiteral("src")),
         "/api/meetings/m/live/sources/snap/src"},
        {APIRoutes::adminFeatureTarget(QStringLiteral("beta"), 9), "/api/admin/features/beta/targets/9"},
        {APIRoutes::teamMember(QStringLiteral("t"), QStringLiteral("u")), "/api/teams/t/members/u"},
        {APIRoutes::noteCategoryLink(QStringLiteral("n"), QStringLiteral("c")), "/api/notes/n/categories/c"},
        {APIRoutes::authOAuthStart(QStringLiteral("google")), "/api/auth/oauth/google/start"},
        {APIRoutes::meetingPersonalNotes(QStringLiteral("local-1")), "/api/meetings/local-1/personal-notes"},
        {APIRoutes::webAdminPage(QStringLiteral("users")), "/admin/users"},
        {APIRoutes::webInvite(QStringLiteral("ABC-123")), "/invite/ABC-123"},
        {APIRoutes::upload(QStringLiteral("u-1")), "/api/uploads/u-1"},
        {APIRoutes::upload(QStringLiteral("users/7/a.png")), "/api/uploads/users/7/a.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.built.toStdString(), c.expected);
}

// An id is one path segment whatever it holds: separators, query and fragment marks, "%" and
// NUL cannot move the request to another resource or add a query.
TEST(APIRoutesTest, IdsAreEncodedAsOneSegment)
{
    struct Case {
        QString built;
        const char *expected;
    };
    // Dots are not encoded, yet "../admin/users" is harmless to the path's structure: its slashes
    // become %2F, so the dots are part of a longer segment. A "%" turns into %25, which makes
    // "%2e%2e" into "%252e%252e" and keeps it from being decoded to "..". Text outside ASCII is
    // encoded by its UTF-8 bytes, two for "é".
    const Case cases[] = {
        {APIRoutes::note(QStringLiteral("../admin/users")), "/api/notes/..%2Fadmin%2Fusers"},
        {APIRoutes::task(QStringLiteral("a?b=1#c")), "/api/tasks/a%3Fb%3D1%23c"},
        {APIRoutes::task(QStringLiteral("a b")), "/api/tasks/a%20b"},
        {APIRoutes::task(QStringLiteral("%2e%2e")), "/api/tasks/%252e%252e"},
        {APIRoutes::task(QString(QChar(u'\0'))), "/api/tasks/%00"},
        {APIRoutes::task(QStringLiteral("...")), "/api/tasks/..."},
        {APIRoutes::task(QString::fromUtf8("é")), "/api/tasks/%C3%A9"},
        {APIRoutes::meetingArtifact(QStringLiteral("m"), QStringLiteral("x/../../y")),
         "/api/meetings/m/artifacts/x%2F..%2F..%2Fy"},
        {APIRoutes::uploadMeta(QStringLiteral("a/b c.png")), "/api/uploads/meta/a/b%20c.png"},
        {APIRoutes::uploadText(QStringLiteral("a/b?x#y")), "/api/uploads/text/a/b%3Fx%23y"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.built.toStdString(), c.expected);
}

// Encoding cannot help with these values. An empty ID leaves an empty segment, and "." and ".."
// are unreserved characters that URL normalization resolves as steps in the path.
TEST(APIRoutesTest, IdsThatNameAnotherResourceAreRefused)
{
    for (const char *id : {"", ".", ".."}) {
        EXPECT_THROW(APIRoutes::note(QString::fromUtf8(id)), RouteArgumentError) << id;
        EXPECT_THROW(APIRoutes::noteArchive(QString::fromUtf8(id)), RouteArgumentError) << id;
        // The last of several arguments is checked like a single one.
        EXPECT_THROW(APIRoutes::meetingLiveSource(QStringLiteral("m"), QStringLiteral("s"), QString::fromUtf8(id)),
                     RouteArgumentError)
            << id;
        EXPECT_THROW(APIRoutes::webInvite(QString::fromUtf8(id)), RouteArgumentError) << id;
    }
    // A key is judged piece by piece: "/a", "a/" and "a//b" each contain an empty piece, and
    // "a/../b" a dot piece in the middle.
    for (const char *key : {"", "/a", "a/", "a//b", "a/./b", "a/../b", "..", "."})
        EXPECT_THROW(APIRoutes::upload(QString::fromUtf8(key)), RouteArgumentError) << key;
    // NUL is refused in an upload key, whereas in a task ID it is encoded as %00.
    EXPECT_THROW(APIRoutes::uploadMeta(QStringLiteral("a/b") + QChar(u'\0')), RouteArgumentError);

    // A try block is used because the test needs the exception object itself: it must carry the
    // refused value, so a caller can tell which argument was at fault.
    try {
        APIRoutes::noteRevision(QStringLiteral(".."), 1);
        FAIL() << "no error";
    } catch (const RouteArgumentError &e) {
        EXPECT_EQ(e.argument, QStringLiteral(".."));
    }
}

// The paths are already encoded: joined in QUrl's tolerant mode they go on the wire as built,
// with no second encoding and no decoding of the escaped separators.
TEST(APIRoutesTest, BuiltPathsSurviveJoiningToTheBaseUrl)
{
    QUrl url(QStringLiteral("https://service.example/base"));
    // The base path is taken in encoded form, since the two halves must be in the same form before
    // they are joined. QUrl's default mode would treat "%" as a literal character and turn %20
    // into %2520. The "..x" at the end is an ordinary name, not a step upwards.
    url.setPath(url.path(QUrl::FullyEncoded) + APIRoutes::uploadMeta(QStringLiteral("a/b c%/..x")), QUrl::TolerantMode);
    EXPECT_EQ(url.toEncoded().toStdString(), "https://service.example/base/api/uploads/meta/a/b%20c%25/..x");

    // setPath replaces the entire path, so the base has to be supplied again. The escaped slashes
    // stay %2F, and "/base/api/notes/" remains in front.
    url.setPath(QStringLiteral("/base") + APIRoutes::note(QStringLiteral("x/../../admin")), QUrl::TolerantMode);
    EXPECT_EQ(url.toEncoded().toStdString(), "https://service.example/base/api/notes/x%2F..%2F..%2Fadmin");
}
