// The service's tie of a calendar event to a meeting: only an exact "resolved" links, and a
// series is known only together with its occurrence.

#include "OstrelKit/Calendar/CalendarMeetingIdentity.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

const QUuid kOccurrence(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
const QUuid kSeries(QStringLiteral("6fa459ea-ee8a-3ca4-894e-db77e160355e"));

} // namespace

TEST(CalendarMeetingIdentity, ServiceFieldsLinkOnlyWhenResolved)
{
    using R = CalendarMeetingIdentity::Resolution;
    // The first three values after the name are what the service sends; the last three are what
    // the identity must report. The linked ids are kept apart from the received ones because an
    // identity holds on to ids it does not link.
    struct Case {
        const char *name;
        std::optional<QUuid> occurrence;
        std::optional<QUuid> series;
        std::optional<QString> word;
        R resolution;
        std::optional<QUuid> linkedOccurrence;
        std::optional<QUuid> linkedSeries;
    };
    // The word is compared without trimming or case folding, so "Resolved" and " resolved" both
    // become unknown. With the occurrence missing, the resolution still reads resolved but neither
    // id is linked; with only the series missing, the occurrence links alone.
    const Case cases[] = {
        {"resolved", kOccurrence, kSeries, QStringLiteral("resolved"), R::resolved, kOccurrence, kSeries},
        {"capitalised", kOccurrence, kSeries, QStringLiteral("Resolved"), R::unknown, {}, {}},
        {"blank around", kOccurrence, kSeries, QStringLiteral(" resolved"), R::unknown, {}, {}},
        {"empty word", kOccurrence, kSeries, QString(), R::unknown, {}, {}},
        {"missing word", kOccurrence, kSeries, std::nullopt, R::unknown, {}, {}},
        {"conflict", kOccurrence, kSeries, QStringLiteral("conflict"), R::conflict, {}, {}},
        {"provisional", kOccurrence, kSeries, QStringLiteral("provisional"), R::provisional, {}, {}},
        {"resolved without occurrence", std::nullopt, kSeries, QStringLiteral("resolved"), R::resolved, {}, {}},
        {"resolved without series", kOccurrence, std::nullopt, QStringLiteral("resolved"), R::resolved, kOccurrence, {}},
    };
    for (const Case &c : cases) {
        const CalendarMeetingIdentity identity = CalendarMeetingIdentity::fromService(c.occurrence, c.series, c.word);
        EXPECT_EQ(identity.resolution, c.resolution) << c.name;
        // The received ids must survive even when the word is refused, so only the resolved
        // accessors may be used to decide on a link.
        EXPECT_EQ(identity.occurrenceID, c.occurrence) << c.name << ": ids are kept as received";
        EXPECT_EQ(identity.seriesID, c.series) << c.name;
        EXPECT_EQ(identity.resolvedOccurrenceID(), c.linkedOccurrence) << c.name;
        EXPECT_EQ(identity.resolvedSeriesID(), c.linkedSeries) << c.name;
    }
}

TEST(CalendarMeetingIdentity, WordsRoundTripAndIdentitiesDifferByResolution)
{
    using R = CalendarMeetingIdentity::Resolution;
    // Covers unresolved as well, which the table above leaves out. A resolution whose raw word
    // were misspelt on one side would come back as unknown and fail here.
    for (R r : {R::resolved, R::provisional, R::unresolved, R::conflict, R::unknown})
        EXPECT_EQ(CalendarMeetingIdentity::resolutionFromRaw(CalendarMeetingIdentity::rawValue(r)), r);
    const CalendarMeetingIdentity a{kOccurrence, kSeries, R::resolved};
    // Same ids as a, so only the resolution can make the two unequal.
    const CalendarMeetingIdentity b{kOccurrence, kSeries, R::provisional};
    EXPECT_NE(a, b);
    EXPECT_EQ(a, (CalendarMeetingIdentity{kOccurrence, kSeries, R::resolved}));
}
