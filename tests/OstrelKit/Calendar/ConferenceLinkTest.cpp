/*
 * Checks the path from calendar text to a call link, and from a draft message to a mail program.
 * GoogleMeetURL judges one address text, MeetingLink accepts addresses of several conference
 * services and finds them in invitation texts, and its Cache remembers the answers. ComposeLink
 * turns recipients, subject and body into a link, or leaves the body to the pasteboard. The last
 * test covers the labels and topic groups of a meeting list.
 */
#include "OstrelKit/Calendar/ComposeLink.h"
#include "OstrelKit/Calendar/GoogleMeetURL.h"
#include "OstrelKit/Calendar/MeetingLink.h"
#include "OstrelKit/Calendar/MeetingListSection.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(GoogleMeetURL, Table)
{
    // A room is an address with a meeting code, a link is anything that leads to a meeting; in
    // these rows each room is also a link, while named meetings are links only.
    struct Row {
        const char *text;
        bool room, link;
    };
    // A code needs its three groups of ASCII letters, in either case: "abc-d3fg-hij" fails for the
    // digit and "abc--hij" for the empty group. One trailing slash is accepted, two are not. A
    // "/u/0" prefix needs a number, and an 11-digit one is refused. The text is judged as written,
    // so a leading blank, a trailing line break, an escaped hyphen or a backslash makes it fail
    // instead of being tidied away.
    const Row rows[] = {
        {"https://meet.google.com/abc-defg-hij", true, true},
        {"HTTPS://MEET.GOOGLE.COM/abc-defg-hij", true, true},
        {"http://meet.google.com/abc-defg-hij", false, false},
        {"https://meet.google.com:443/abc-defg-hij", true, true},
        {"https://meet.google.com:8443/abc-defg-hij", false, false},
        {"https://meet.google.com/abc-defg-hij?authuser=1#x", true, true},
        {"https://meet.google.com/abc-defg-hij/", true, true},
        {"https://meet.google.com/abc-defg-hij//", false, false},
        {"https://meet.google.com", false, false},
        {"https://meet.google.com/", false, false},
        {"https://meet.google.com/abc-defg", false, false},
        {"https://meet.google.com/a-b-c-d", false, false},
        {"https://meet.google.com/abc--hij", false, false},
        {"https://meet.google.com/abc-d3fg-hij", false, false},
        {"https://meet.google.com/abc-défg-hij", false, false},
        {"https://meet.google.com/ABC-defg-HIJ", true, true},
        {"https://meet.google.com/meet/abc-defg-hij", true, true},
        {"https://meet.google.com/meet/lookup/team", false, false},
        {"https://meet.google.com/lookup/team-standup_2~x.y", false, true},
        {"https://meet.google.com/Lookup/team", false, false},
        {"https://meet.google.com/u/0/abc-defg-hij", true, true},
        {"https://meet.google.com/u/abc-defg-hij", false, false},
        {"https://meet.google.com/u/12345678901/abc-defg-hij", false, false},
        {"https://meet.google.com/u/1a/abc-defg-hij", false, false},
        {"https://meet.google.com/lookup/..", false, false},
        {"https://meet.google.com/lookup/a+b", false, false},
        {"https://g.co/meet/standup", false, true},
        {"https://g.co/u/0/meet/standup", false, false},
        {"https://g.co/abc-defg-hij", false, false},
        {"https://user@meet.google.com/abc-defg-hij", false, false},
        {"https://meet.google.com./abc-defg-hij", false, false},
        {" https://meet.google.com/abc-defg-hij", false, false},
        {"https://meet.google.com/abc-defg-hij\n", false, false},
        {"https://meet.google.com/abc%2Ddefg-hij", false, false},
        {"https://meet.google.com/abc-defg-hij\\", false, false},
    };
    for (const Row &r : rows) {
        // Read as UTF-8 because one row holds a non-ASCII letter, which must arrive as a letter to
        // test the code check.
        const auto c = GoogleMeetURL::classify(QString::fromUtf8(r.text));
        EXPECT_EQ(c.isMeetingRoom, r.room) << r.text;
        EXPECT_EQ(c.isMeetingLink, r.link) << r.text;
    }
    // The room code is good and a short query is accepted in the table, so it is the length that
    // gets this text refused.
    EXPECT_FALSE(GoogleMeetURL::isMeetingLink(QStringLiteral("https://meet.google.com/abc-defg-hij?") + QString(2049, QLatin1Char('a'))));
    // A name may have at most 128 characters.
    EXPECT_FALSE(GoogleMeetURL::isValidName(QString(129, QLatin1Char('a'))));
    EXPECT_TRUE(GoogleMeetURL::isValidName(QString(128, QLatin1Char('a'))));
}

TEST(MeetingLink, UrlsTable)
{
    // Encoding the inner address keeps its own ? and = from being read as part of the outer query.
    const QString inner = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("https://zoom.us/j/123?pwd=x")));
    const QString safe = QStringLiteral("https://eur01.safelinks.protection.outlook.com/?url=") + inner;
    struct Row {
        QString url;
        bool accepted;
    };
    // Hosts match whole or as subdomains, so acme.zoom.us passes and notzoom.us does not.
    // teams.microsoft.com also needs a meeting path, which its subdomains do not. A Safe Links
    // address is judged by the one it wraps and must carry exactly one url parameter: two are
    // refused, and so is a wrapper inside a wrapper. User details in front of the host and ports
    // other than 443 are refused.
    const Row rows[] = {
        {QStringLiteral("https://zoom.us/j/123"), true},
        {QStringLiteral("https://acme.zoom.us/"), true},
        {QStringLiteral("http://zoom.us/j/123"), false},
        {QStringLiteral("HTTPS://ZOOM.US/j/1"), true},
        {QStringLiteral("https://webex.com"), true},
        {QStringLiteral("https://teams.microsoft.com/l/meetup-join/19%3ameeting"), true},
        {QStringLiteral("https://teams.microsoft.com/MEET/123"), true},
        {QStringLiteral("https://teams.microsoft.com/settings"), false},
        {QStringLiteral("https://eu.teams.microsoft.com/anything"), true},
        {QStringLiteral("https://teams.live.com/meet/9"), true},
        {QStringLiteral("https://bob:pw@zoom.us/j/1"), false},
        {QStringLiteral("https://meet.google.com/abc-defg-hij"), true},
        {QStringLiteral("https://meet.google.com/landing"), false},
        {QStringLiteral("https://notzoom.us/j/1"), false},
        {safe, true},
        {QStringLiteral("https://eur01.safelinks.protection.outlook.com:443/?url=") + inner, true},
        {QStringLiteral("https://eur01.safelinks.protection.outlook.com:8443/?url=") + inner, false},
        {safe + QStringLiteral("&url=") + inner, false},
        {QStringLiteral("https://eur01.safelinks.protection.outlook.com/?url=") +
             QString::fromLatin1(QUrl::toPercentEncoding(safe)), false},
        {QStringLiteral("https://eur01.safelinks.protection.outlook.com/?other=1"), false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(MeetingLink::conferenceURL(QUrl(r.url)), r.accepted) << r.url.toStdString();
}

TEST(MeetingLink, InvitationTexts)
{
    // Invitation bodies as calendar services write them.
    const QString zoom = QStringLiteral(
        "Hi team,\n\nJoin Zoom Meeting\nhttps://acme.zoom.us/j/85412345678?pwd=aBcD&amp;from=addon\n\n"
        "Meeting ID: 854 1234 5678\nPasscode: 424242\n");
    // The body holds the HTML form &amp;, which must become a plain & or the from parameter would
    // get a wrong name.
    EXPECT_EQ(MeetingLink::conferenceURL(zoom)->toString(), QStringLiteral("https://acme.zoom.us/j/85412345678?pwd=aBcD&from=addon"));

    const QString teams = QStringLiteral(
        "________________________________________________________________________________\n"
        "Microsoft Teams meeting\nJoin on your computer, mobile app or room device\n"
        "Click here to join the meeting<https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc%40thread.v2/0?context=%7b%7d>\n"
        "Learn More<https://aka.ms/JoinTeamsMeeting> | Meeting options<https://teams.microsoft.com/meetingOptions/?x=1>\n");
    // path() decodes the escapes, so %3a and %40 show as : and @. The closing > has to end the
    // link, as it touches the address with no blank between.
    EXPECT_EQ(MeetingLink::conferenceURL(teams)->path(), QStringLiteral("/l/meetup-join/19:meeting_abc@thread.v2/0"));

    const QString firstNotConference = QStringLiteral("Agenda: https://docs.example.com/agenda. Call: https://meet.google.com/abc-defg-hij (dial-in below)");
    // The agenda link comes first but belongs to no conference service, so the search has to go on
    // past it.
    EXPECT_EQ(MeetingLink::conferenceURL(firstNotConference), QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij")));
    EXPECT_EQ(MeetingLink::conferenceURL(QStringLiteral("a https://zoom.us/j/1 b https://zoom.us/j/2")), QUrl(QStringLiteral("https://zoom.us/j/1")));
    // An address without a scheme gets https, and the full stop that ends the sentence is not part
    // of it.
    EXPECT_EQ(MeetingLink::conferenceURL(QStringLiteral("Bare link: acme.zoom.us/j/99.")), QUrl(QStringLiteral("https://acme.zoom.us/j/99")));

    const QString inner = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("https://zoom.us/j/7")));
    // The extra data parameter does no harm, since only url has to be unique.
    const QString safe = QStringLiteral("https://nam02.safelinks.protection.outlook.com/?url=") + inner + QStringLiteral("&data=05");
    // The wrapped address decides whether the link counts, but the wrapper itself is what comes
    // back.
    EXPECT_EQ(MeetingLink::conferenceURL(QStringLiteral("Join: <") + safe + QStringLiteral(">")), QUrl(safe));
    EXPECT_EQ(MeetingLink::conferenceURL(QStringLiteral("Join: \u2068") + safe + QStringLiteral("\u2069 now")), QUrl(safe));

    EXPECT_FALSE(MeetingLink::conferenceURL(QString()));
    // An explicit http link is not raised to https, unlike the bare address above.
    EXPECT_FALSE(MeetingLink::conferenceURL(QStringLiteral("Room 4B, http://zoom.us/j/1")));
    // Texts are tried in order; a missing one and one without a link are passed over.
    EXPECT_EQ(MeetingLink::firstConferenceURL({std::nullopt, QStringLiteral("Room 12"), QStringLiteral("https://teams.live.com/meet/93")}),
              QUrl(QStringLiteral("https://teams.live.com/meet/93")));
}

TEST(MeetingLinkCache, RemembersByAgeOfStoringAndSkipsHugeTexts)
{
    int calls = 0;
    // The detector is wrapped to count its runs, so each expected value of calls below tells
    // whether an answer came from the store or was worked out.
    MeetingLink::Cache cache([&](const MeetingLink::Cache::Texts &texts) {
        ++calls;
        return MeetingLink::firstConferenceURL(texts);
    });
    const auto texts = [](int i) { return MeetingLink::Cache::Texts{std::nullopt, QStringLiteral("Room %1").arg(i), std::nullopt}; };

    // No link is an answer too: asked again, it is not worked out again.
    EXPECT_FALSE(cache.link(texts(0)));
    EXPECT_FALSE(cache.link(texts(0)));
    EXPECT_EQ(calls, 1);

    const MeetingLink::Cache::Texts zoom{QStringLiteral("https://zoom.us/j/123456789"), std::nullopt, std::nullopt};
    EXPECT_EQ(cache.link(zoom), QUrl(QStringLiteral("https://zoom.us/j/123456789")));
    EXPECT_EQ(calls, 2);

    // 126 more fill the 128; a hit on the first does not keep it, the 129th evicts it.
    for (int i = 1; i <= 126; ++i)
        cache.link(texts(i));
    // The 2 runs so far and 126 new texts make 128, and nothing has been evicted yet.
    EXPECT_EQ(calls, 128);
    cache.link(texts(0));
    EXPECT_EQ(calls, 128);
    // This is the 129th stored answer. It pushes out texts(0), although that was asked for just
    // before, because age counts from storing and not from the last use.
    cache.link(texts(127));
    EXPECT_EQ(calls, 129);
    // The second oldest is still there, so just one entry was evicted.
    cache.link(zoom);
    EXPECT_EQ(calls, 129);
    // Worked out again, which shows that it was the one to go; the earlier hit did not save it.
    cache.link(texts(0));
    EXPECT_EQ(calls, 130);

    // Over 64 KiB in total: detected every time, never stored (and evicts nothing).
    const MeetingLink::Cache::Texts huge{QString(65537, QLatin1Char('a')), std::nullopt, std::nullopt};
    // Exactly 65536 characters is still within the limit, so the second request for this text is
    // answered from the store and adds no run.
    const MeetingLink::Cache::Texts edge{QString(65536, QLatin1Char('b')), std::nullopt, std::nullopt};
    cache.link(huge);
    cache.link(huge);
    // Two requests for the huge text add two runs, 130 + 2 = 132.
    EXPECT_EQ(calls, 132);
    cache.link(edge);
    cache.link(edge);
    EXPECT_EQ(calls, 133);
}

TEST(ComposeLink, HandoffsAndChecks)
{
    using namespace ComposeLink;
    // Addresses are trimmed and compared without regard to case, and the first spelling is the one
    // kept.
    EXPECT_EQ(normalizedRecipients({QStringLiteral("  Ana@Example.com "), QStringLiteral("ana@example.com"), QStringLiteral("bo@x.org")}),
              (std::vector<QString>{QStringLiteral("Ana@Example.com"), QStringLiteral("bo@x.org")}));
    for (const char *bad : {"Ana <ana@x.org>", "ana@example", "ana@.example.com", "ana@example.com.", "@x.org", "a@b@c.org"})
        EXPECT_FALSE(isValidAddress(QString::fromLatin1(bad))) << bad;
    // Plain in form but 243 + 12 = 255 characters long, which is refused.
    EXPECT_FALSE(isValidAddress(QString(243, QLatin1Char('a')) + QStringLiteral("@example.com")));
    // The question mark and the line break each become a blank, so two blanks stay in the middle,
    // while the one at the end is trimmed. A subject made only of such characters ends up empty,
    // as the next check shows.
    EXPECT_EQ(sanitizedSubject(QStringLiteral("Plan?\nnext ")), QStringLiteral("Plan  next"));
    EXPECT_EQ(sanitizedSubject(QStringLiteral(" ?;& ")), QString());

    const auto mail = handoff({{QStringLiteral("a@x.org")}, QStringLiteral("Notes"), QStringLiteral("one\r\ntwo")}, Target::mail);
    ASSERT_TRUE(mail);
    EXPECT_FALSE(mail->bodyOnPasteboard);
    // The \r\n pair becomes a single line feed, %0A, and the @ of the recipient stays unescaped in
    // a mailto link.
    EXPECT_EQ(mail->url.toString(QUrl::FullyEncoded), QStringLiteral("mailto:a@x.org?subject=Notes&body=one%0Atwo"));
    // Empty parts leave no parameters behind, not even the question mark.
    EXPECT_EQ(handoff({{}, QString(), QString()}, Target::mail)->url.toString(QUrl::FullyEncoded), QStringLiteral("mailto:"));

    // The body fits while the whole link has at most 1800 characters.
    const QString prefix = QStringLiteral("mailto:a@x.org?body=");
    // The letter b needs no escaping, so each one adds exactly one character and the finished link
    // has 1800.
    const QString fits(1800 - prefix.size(), QLatin1Char('b'));
    EXPECT_FALSE(handoff({{QStringLiteral("a@x.org")}, QString(), fits}, Target::mail)->bodyOnPasteboard);
    const auto tooLong = handoff({{QStringLiteral("a@x.org")}, QString(), fits + QLatin1Char('b')}, Target::mail);
    // At 1801 characters the body is not cut short: it leaves the link entirely and goes to the
    // pasteboard, while the recipient stays.
    EXPECT_TRUE(tooLong->bodyOnPasteboard);
    EXPECT_EQ(tooLong->url.toString(QUrl::FullyEncoded), QStringLiteral("mailto:a@x.org"));

    const auto gmail = handoff({{QStringLiteral("a@x.org"), QStringLiteral("b@y.org")}, QStringLiteral("Hi"), QStringLiteral("body")}, Target::gmail);
    // For this target even a four-letter body goes to the pasteboard and does not appear in the
    // link.
    EXPECT_TRUE(gmail->bodyOnPasteboard);
    // The recipients share one parameter, joined by a comma that is escaped as %2C.
    EXPECT_EQ(gmail->url.toString(QUrl::FullyEncoded), QStringLiteral("https://mail.google.com/mail/?view=cm&fs=1&to=a%40x.org%2Cb%40y.org&su=Hi"));
    const auto outlook = handoff({{}, QString(), QString()}, Target::outlook);
    // Unlike the bare mailto link, the question mark stays here when there is nothing to add.
    EXPECT_EQ(outlook->url.toString(QUrl::FullyEncoded), QStringLiteral("https://outlook.office.com/mail/deeplink/compose?"));
    // Without recipients the subject has to come first, with no empty recipient parameter ahead of
    // it.
    EXPECT_TRUE(handoff({{}, QStringLiteral("S"), QString()}, Target::outlook)->url.query().startsWith(QStringLiteral("subject=")));

    EXPECT_TRUE(isAllowed(QUrl(QStringLiteral("MAILTO:a@x.org"))));
    EXPECT_TRUE(isAllowed(QUrl(QStringLiteral("https://Outlook.Live.com/x"))));
    // The host alone is not enough: plain http is refused even for a mail service that is handed
    // links.
    EXPECT_FALSE(isAllowed(QUrl(QStringLiteral("http://mail.google.com/"))));
    EXPECT_FALSE(isAllowed(QUrl(QStringLiteral("https://evil.example/mail"))));
}

TEST(MeetingListSection, DurationsAndTopics)
{
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    // Seconds are rounded first and then cut down to whole minutes: 59.5 becomes 60 and gives
    // "1m", while 3599 stays "59m". Zero minutes are left out, so 3659 is "1h", and 7505 is 2
    // hours, 5 minutes and 5 seconds. A negative length reads like an empty one.
    const std::pair<double, const char *> durations[] = {{0, "<1m"},  {59.4, "<1m"},   {59.5, "1m"},    {3599, "59m"}, {3600, "1h"},
                                                         {3659, "1h"}, {3660, "1h 1m"}, {7505, "2h 5m"}, {-120, "<1m"}};
    for (const auto &[seconds, label] : durations)
        EXPECT_EQ(MeetingDuration::text(seconds), QString::fromLatin1(label)) << seconds;

    // A null pointer leaves the field unset, which differs from setting an empty text.
    const auto task = [](const char *id, const char *parent, const char *topic) {
        TaskOut t;
        t.id = QString::fromLatin1(id);
        if (parent)
            t.parentID = QString::fromLatin1(parent);
        if (topic)
            t.meetingTopic = QString::fromLatin1(topic);
        return t;
    };
    // "c" has a topic of its own that differs from its parent's, "o" names a parent that is not in
    // the list, and "n" has neither parent nor topic.
    const std::vector<TaskOut> tasks{task("p", nullptr, "Budget"), task("c", "p", "Hiring"), task("o", "gone", "Hiring"),
                                     task("x", "y", nullptr),       task("y", "x", "Loop"),   task("n", nullptr, nullptr)};
    std::vector<VisibleRow> rows;
    for (const TaskOut &t : tasks)
        rows.push_back({t, 0});
    // The headings set the order, so Hiring comes before Budget although the first task is about
    // Budget. A heading without tasks, such as Missing, gives no group, and the repeated Hiring
    // gives no second one.
    const auto groups = MeetingTaskTopics::groups(rows, tasks, QStringLiteral("## Hiring\n##Budget\n  ## Budget\n## Missing\n## Hiring"));
    QStringList order;
    // Each group is written as topic and row count, with "-" for the group without a topic.
    for (const auto &g : groups)
        order << QStringLiteral("%1:%2").arg(g.topic.value_or(QStringLiteral("-"))).arg(g.rows.size());
    // "c" lands in its parent's topic; "x" and "y" name each other and stop.
    EXPECT_EQ(order, (QStringList{QStringLiteral("Hiring:1"), QStringLiteral("Budget:2"), QStringLiteral("Loop:1"), QStringLiteral("-:2")}));
    // Only checks that some text comes out, as the exact wording depends on the locale data.
    EXPECT_FALSE(MeetingTimeRange::text(*cal.date(2026, 6, 11, 9), *cal.date(2026, 6, 11, 10, 30), cal, QStringLiteral("en_US")).isEmpty());
}
