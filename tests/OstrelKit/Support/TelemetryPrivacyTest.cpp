/*
 * Checks the filter that telemetry events pass through. TelemetryPrivacy::sanitize drops an
 * unknown event whole, and for a known one it returns a new map with the properties whose key and
 * value both pass their rule. It also adds or overwrites some properties itself, such as
 * $geoip_disable. Exceptions have further rules, covering size limits, replaced messages and a
 * fingerprint.
 */
#include "OstrelKit/Support/TelemetryPrivacy.h"

#include <QtCore/QVariantList>
#include <gtest/gtest.h>
#include <limits>

using namespace ostrel;

namespace {

// Records a failure if the event was dropped but returns an empty map, so the calling test can go
// on without reading an empty optional.
QVariantMap sanitized(const QString &event, const QVariantMap &in)
{
    auto out = TelemetryPrivacy::sanitize(event, in);
    EXPECT_TRUE(out.has_value()) << event.toStdString();
    return out.value_or(QVariantMap());
}

} // namespace

TEST(TelemetryPrivacy, UnknownEventsAreDroppedWhole)
{
    EXPECT_FALSE(TelemetryPrivacy::sanitize("$screen", {}).has_value());
    EXPECT_FALSE(TelemetryPrivacy::sanitize("made_up", {}).has_value());
    const QVariantMap out = sanitized("$identify", {{"$anon_distinct_id", "abc"}, {"email", "a@b.c"}});
    // Comparing the whole map shows that the email is gone and that $geoip_disable was added
    // without being in the input.
    EXPECT_EQ(out, (QVariantMap{{"$geoip_disable", true}, {"$anon_distinct_id", "abc"}}));
}

TEST(TelemetryPrivacy, PropertyForms)
{
    const QString uuid = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    struct Case { QString key; QVariant value; bool kept; };
    // Each row sends one property and says whether it survives. Numbers must be finite and in
    // range: 1000000 is the last source_line accepted, and a status_code of 0 passes where -1 does
    // not. A source_file is "OstrelKit/" plus one plain file name, so deeper folders, a leading
    // slash or a space are refused. A route must already be a template, and a request_id needs its
    // dashes. Flag names and flag values are checked separately.
    const Case cases[] = {
        {"$geoip_disable", false, false},   // replaced by true below
        {"platform", QString(101, 'x'), false},
        {"environment", QString(), true},
        {"status_code", -1, false},
        {"status_code", 0, true},
        {"status_code", QStringLiteral("200"), false},
        {"duration_ms", std::numeric_limits<double>::infinity(), false},
        {"duration_ms", std::numeric_limits<double>::quiet_NaN(), false},
        {"duration_ms", 12.5, true},
        {"source_line", 1000000, true},
        {"source_line", 1000001, false},
        {"native_error_code", -1000000, true},
        {"source_file", QStringLiteral("OstrelKit/Support.cpp"), true},
        {"source_file", QStringLiteral("OstrelKit/Support/X.cpp"), false},
        {"source_file", QStringLiteral("/OstrelKit/X.cpp"), false},
        {"source_file", QStringLiteral("OstrelKit/A B.cpp"), false},
        {"source_file", QStringLiteral("Other/X.cpp"), false},
        {"request_id", uuid, true},
        {"request_id", QStringLiteral("3F2504E04F8911D39A0C0305E82C3301"), false},
        {"route", QStringLiteral("/api/notes/{id}"), true},
        {"route", QStringLiteral("/api/notes/123"), false},
        {"method", QStringLiteral("post"), false},
        {"failure_operation", QStringLiteral("cacheWrite"), true},
        {"failure_operation", QStringLiteral("CacheWrite"), false},
        {"failure_code", QStringLiteral("network_tls"), true},
        {"failure_code", QStringLiteral("anything"), false},
        {"section", QStringLiteral("search"), true},
        {"section", QStringLiteral("secrets"), false},
        {"$is_identified", QStringLiteral("true"), false},
        {"email", QStringLiteral("a@b.c"), false},
        {"$feature/new-editor", true, true},
        {"$feature/new editor", true, false},
        {"$feature/" + QString(101, 'f'), true, false},
        {"$feature/flag", QStringLiteral("a/b"), false},
        {"$feature/flag", QStringLiteral("variant-1"), true},
    };
    for (const Case &c : cases) {
        const QVariantMap out = sanitized("note_viewed", {{c.key, c.value}});
        // $geoip_disable is in every result, so finding it says nothing about the input; its row
        // counts as not kept, and the next line checks that true replaced the false that was sent.
        EXPECT_EQ(out.contains(c.key) && c.key != "$geoip_disable", c.kept) << c.key.toStdString();
        EXPECT_EQ(out.value("$geoip_disable"), QVariant(true));
    }
}

TEST(TelemetryPrivacy, GroupsAndFlagCalls)
{
    const QString org = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    QVariantMap out = sanitized("note_viewed", {{"$groups", QVariantMap{{"organization", org}, {"team", "x"}}}});
    EXPECT_EQ(out.value("$groups"), QVariant(QVariantMap{{"organization", org}}));
    // An organization that is not a UUID is removed, and with no group left the whole $groups
    // property goes too.
    out = sanitized("note_viewed", {{"$groups", QVariantMap{{"organization", "acme"}}}});
    EXPECT_FALSE(out.contains("$groups"));

    // A response is kept only alongside a valid flag name: "bad flag" contains a space, so its
    // response is dropped as well.
    out = sanitized("$feature_flag_called", {{"$feature_flag", "bad flag"}, {"$feature_flag_response", true}});
    EXPECT_FALSE(out.contains("$feature_flag_response"));
    out = sanitized("$feature_flag_called", {{"$feature_flag", "good"}, {"$feature_flag_response", "on"}});
    EXPECT_EQ(out.value("$feature_flag_response"), QVariant("on"));
}

TEST(TelemetryPrivacy, ExceptionRules)
{
    // Even an empty exception event comes out with a list and a level.
    QVariantMap out = sanitized("$exception", {});
    EXPECT_EQ(out.value("$exception_list"), QVariant(QVariantList()));
    EXPECT_EQ(out.value("$exception_level"), QVariant("error"));

    QVariantList frames;
    // The function name carries the index, so the frames that survive the cut can be identified.
    for (int i = 0; i < 150; ++i)
        frames.push_back(QVariantMap{{"function", QString::number(i)}, {"filename", "/home/alice/x.cpp"}});
    QVariantList list;
    // Seven entries are sent to exceed the limit of five; the first has a type with characters
    // that are not accepted.
    for (int i = 0; i < 7; ++i)
        list.push_back(QVariantMap{{"type", i == 0 ? QVariant("Bad Type!") : QVariant("Fine")},
                                   {"value", "secret message"},
                                   {"stacktrace", QVariantMap{{"frames", frames}}}});
    out = sanitized("$exception", {{"$exception_list", list}, {"$exception_level", "fatal"},
                                   {"$session_id", "s1"}, {"$debug_images", QVariantList{QVariantMap{{"code_file", "/home/alice/lib/libx.so"}, {"arch", "x86_64"}, {"path", "p"}}}}});
    const QVariantList kept = out.value("$exception_list").toList();
    ASSERT_EQ(kept.size(), 5);
    const QVariantMap first = kept[0].toMap();
    EXPECT_EQ(first.value("type"), QVariant("OstrelError"));
    // The original message is replaced by a fixed sentence, since free text could contain
    // anything.
    EXPECT_EQ(first.value("value"), QVariant("Ostrel operation failed"));
    const QVariantList keptFrames = first.value("stacktrace").toMap().value("frames").toList();
    ASSERT_EQ(keptFrames.size(), 100);
    // Of 150 frames the last 100 stay, so the first one kept is number 50.
    EXPECT_EQ(keptFrames.front().toMap().value("function"), QVariant("50"));
    EXPECT_FALSE(keptFrames.front().toMap().contains("filename"));
    EXPECT_EQ(out.value("$exception_level"), QVariant("fatal"));
    EXPECT_EQ(out.value("$session_id"), QVariant("s1"));   // a crash keeps its session
    // The library path is cut down to its file name, and the unlisted "path" member is dropped.
    EXPECT_EQ(out.value("$debug_images").toList().value(0).toMap(),
              (QVariantMap{{"code_file", "libx.so"}, {"arch", "x86_64"}}));

    // An operation failure: fingerprinted, never tied to a person or session.
    out = sanitized("$exception", {{"failure_operation", "cacheWrite"}, {"failure_code", "storage_failed"},
                                   {"$session_id", "s1"}, {"$exception_list", QVariantList{QVariantMap{}}}});
    // The input names just the operation and the code; the remaining two parts come out as empty
    // and 0.
    EXPECT_EQ(out.value("$exception_fingerprint"), QVariant("operation:cacheWrite:storage_failed::0"));
    EXPECT_FALSE(out.contains("$session_id"));
    EXPECT_EQ(out.value("$is_identified"), QVariant(false));
    // The list entry was empty, so this text is built from the operation and the code.
    EXPECT_EQ(out.value("$exception_list").toList().value(0).toMap().value("value"), QVariant("cacheWrite: storage_failed"));

    out = sanitized("$exception", {{"failure_operation", "cacheWrite"}, {"failure_code", "http_server"},
                                   {"route", "/api/notes"}, {"status_code", 502}});
    // With a route and a status the fingerprint is made from those two. The operation does not
    // appear in it, so different operations failing on the same request are grouped together.
    EXPECT_EQ(out.value("$exception_fingerprint"), QVariant("request:/api/notes:502"));
}
