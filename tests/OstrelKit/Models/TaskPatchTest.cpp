/*
 * Checks the JSON bodies that TaskPatch builds, each changing one field of a task. The rows hold a
 * finished patch beside its expected text, and the loop compares the dumped text, so key names,
 * date format and escaping all have to match exactly.
 */
#include "OstrelKit/Models/TaskPatch.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>

namespace ostrel {
namespace {

// Takes the time as UTC, so results don't depend on the machine's time zone. The fraction is added
// to the whole seconds afterwards, because the QTime here is built without milliseconds.
Date utc(int year, int month, int day, int hour, int minute, int second, double fraction = 0)
{
    const QDateTime at(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
    return Date::fromUnixSeconds(double(at.toSecsSinceEpoch()) + fraction);
}

// The exact bodies the service has been sent for each value; a change here changes the wire.
TEST(TaskPatch, WritesEachValueAsSent)
{
    struct Case {
        const char *what;
        nlohmann::ordered_json patch;
        const char *body;
    };
    // Clearing a field is an explicit null and clearing tags is an empty list; neither leaves the
    // key out, which would say nothing about the field. Rounding 23:59:59.999 would move the
    // deadline into the next year, so the fraction is cut. The 1969 row covers negative seconds
    // since 1970.
    const Case cases[] = {
        {"deadline", TaskPatch::due(utc(2024, 5, 1, 10, 0, 0)), R"({"due_at":"2024-05-01T10:00:00Z"})"},
        {"fraction cut, not rounded", TaskPatch::due(utc(2024, 12, 31, 23, 59, 59, 0.999)),
         R"({"due_at":"2024-12-31T23:59:59Z"})"},
        {"the reference date", TaskPatch::due(utc(2001, 1, 1, 0, 0, 0)), R"({"due_at":"2001-01-01T00:00:00Z"})"},
        {"leap day", TaskPatch::due(utc(2028, 2, 29, 7, 5, 3)), R"({"due_at":"2028-02-29T07:05:03Z"})"},
        {"before 1970", TaskPatch::due(utc(1969, 7, 20, 20, 17, 40)), R"({"due_at":"1969-07-20T20:17:40Z"})"},
        {"no deadline", TaskPatch::due(std::nullopt), R"({"due_at":null})"},
        {"done", TaskPatch::done(true), R"({"done":true})"},
        {"reopened", TaskPatch::done(false), R"({"done":false})"},
        {"deferred", TaskPatch::deferUntil(utc(2025, 1, 2, 8, 30, 0, 0.5)), R"({"defer_until":"2025-01-02T08:30:00Z"})"},
        {"no deferral", TaskPatch::deferUntil(std::nullopt), R"({"defer_until":null})"},
        {"title, UTF-8", TaskPatch::title(QStringLiteral("Caf\u00e9 \"plan\"")), R"({"title":"Café \"plan\""})"},
        {"priority", TaskPatch::priority(3), R"({"priority":3})"},
        {"tags in order", TaskPatch::tags({QStringLiteral("b"), QStringLiteral("a")}), R"({"tags":["b","a"]})"},
        {"no tags", TaskPatch::tags({}), R"({"tags":[]})"},
        {"recurrence", TaskPatch::recurrence(QStringLiteral("FREQ=WEEKLY")), R"({"recurrence":"FREQ=WEEKLY"})"},
        {"no recurrence", TaskPatch::recurrence(std::nullopt), R"({"recurrence":null})"},
        {"list, 64-bit", TaskPatch::list(9007199254740993), R"({"list_id":9007199254740993})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.patch.dump(), c.body) << c.what;
}

} // namespace
} // namespace ostrel
