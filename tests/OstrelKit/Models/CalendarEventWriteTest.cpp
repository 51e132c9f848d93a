/*
 * Checks what a stored calendar write can tell from its state, its projection flag and the raw
 * JSON of its request. awaitsProjection weighs the flag against the state, while requestedDraft
 * and displayStart each read their own object, fields or display, out of the request. When the
 * bytes do not hold what they need, both answer with nothing.
 */
#include "OstrelKit/Models/CalendarEventWrite.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// The request is kept as plain bytes and is not parsed here, so even text that is no JSON can be
// stored and handed to the readers.
CalendarEventWrite withRequest(const char *request, QString state = QStringLiteral("pending"))
{
    CalendarEventWrite write;
    write.id = 1;
    write.operationID = QStringLiteral("6F1C2E3A-1111-4222-8333-944455556666");
    write.sourceID = 2;
    write.objectID = QStringLiteral("7F1C2E3A-1111-4222-8333-944455556666");
    write.state = std::move(state);
    write.request = QByteArray(request);
    return write;
}

} // namespace

TEST(CalendarEventWriteTest, AwaitsProjectionOnlyWhenSynced)
{
    struct Case {
        const char *state;
        std::optional<bool> flag;
        std::optional<bool> expected;
    };
    // For "synced" the flag is passed on as it is, and an unset flag gives no answer. For the
    // other states the answer is false whatever the flag says, even when it is unset.
    const Case cases[] = {
        {"synced", true, true},   {"synced", std::nullopt, std::nullopt}, {"synced", false, false},
        {"pending", true, false}, {"failed", std::nullopt, false},         {"deleted", true, false},
    };
    for (const Case &c : cases) {
        CalendarEventWrite write = withRequest("{}", QString::fromLatin1(c.state));
        write.projectionPending = c.flag;
        EXPECT_EQ(write.awaitsProjection(), c.expected) << c.state;
    }
}

TEST(CalendarEventWriteTest, RequestedDraftReadsTheFieldsObjectOnly)
{
    const char *fields = R"({"action":"update","fields":{"title":"Plan","location":"","description":"","guests":["a@b.example"],
        "availability":"busy","visibility":"default","conference":"keep","starts_at":"2025-03-01T10:00:00Z",
        "ends_at":"2025-03-01T11:00:00Z","time_zone":"Europe/Berlin","is_all_day":false}})";
    const std::optional<CalendarEventDraft> draft = withRequest(fields).requestedDraft();
    // Has to stop the test on failure, since the lines below read through the optional.
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->title, "Plan");
    EXPECT_EQ(draft->guests, std::vector<QString>{QStringLiteral("a@b.example")});
    EXPECT_EQ(draft->timeZone, "Europe/Berlin");

    // Fields as text, no fields, fields with only a title, no JSON, and JSON that is no object: a
    // partial draft is refused as a whole, not filled with defaults.
    for (const char *request : {R"({"fields":"Plan"})", R"({"action":"create"})", R"({"fields":{"title":"x"}})", "not json", "[]"})
        EXPECT_FALSE(withRequest(request).requestedDraft()) << request;
}

TEST(CalendarEventWriteTest, DisplayStartPrefersTheDayAndRefusesImpossibleDays)
{
    struct Case {
        const char *request;
        std::optional<QString> expected;
    };
    // A start_date wins over starts_at and is shown without a time. An instant is shown in the
    // given zone: Berlin is one hour ahead of UTC in early March, so 09:30Z reads 10:30, with a
    // narrow no-break space (U+202F) before AM.
    const Case cases[] = {
        {R"({"display":{"start_date":"2024-03-05"}})", QStringLiteral("Mar 5, 2024")},
        {R"({"display":{"start_date":"2024-03-05","starts_at":"2024-03-05T09:30:00Z"}})", QStringLiteral("Mar 5, 2024")},
        {R"({"display":{"starts_at":"2024-03-05T09:30:00Z"}})", QStringLiteral("Mar 5, 2024, 10:30\u202FAM")},
        // No such day, and the instant beside it does not stand in.
        {R"({"display":{"start_date":"2024-02-30","starts_at":"2024-03-05T09:30:00Z"}})", std::nullopt},
        {R"({"display":{"start_date":"2024-03-05x"}})", std::nullopt},
        {R"({"display":{"starts_at":"yesterday"}})", std::nullopt},
        {R"({"display":"2024-03-05"})", std::nullopt},
        {R"({"action":"create"})", std::nullopt},
    };
    for (const Case &c : cases) {
        // Zone and locale are passed in, so the expected texts do not depend on the machine's
        // settings.
        const std::optional<QString> text = withRequest(c.request).displayStart(QStringLiteral("Europe/Berlin"), QStringLiteral("en_US"));
        EXPECT_EQ(text, c.expected) << c.request << " gave " << text.value_or(QStringLiteral("(none)")).toStdString();
    }
}
