/*
 * Writes the window's last place as a JSON object and reads it back. Writing leaves out optionals
 * that hold nothing, and reading ignores keys it does not know. One wrongly typed value rejects
 * the whole location, so a half-read one is never returned. The key names appear in both
 * directions and must stay the same in each.
 */
#include "OstrelKit/Navigation/LastLocation.h"

#include <algorithm>
#include "OstrelKit/Base/Json.h"

namespace ostrel {

namespace {

// Thrown by the type checks during reading and caught in fromJson, so it does not reach callers.
struct Invalid {};

void readText(const nlohmann::json &j, const char *key, std::optional<QString> &out)
{
    const auto it = j.find(key);
    // Returning without touching `out` is what leaves the field at its default.
    if (it == j.end() || it->is_null())
        return;
    if (!it->is_string())
        throw Invalid{};
    out = QString::fromStdString(it->get<std::string>());
}

} // namespace

QByteArray LastLocation::toJson() const
{
    // The ordered variant writes keys in the order they are set here, not alphabetically.
    nlohmann::ordered_json j;
    j["section"] = section.toStdString();
    const auto put = [&](const char *key, const std::optional<QString> &value) {
        if (value)
            j[key] = value->toStdString();
    };
    put("meeting", meeting);
    j["meetingArchived"] = meetingArchived;
    put("meetingPane", meetingPane);
    put("meetingCollection", meetingCollection);
    put("upcomingMeeting", upcomingMeeting);
    put("calendarMeetingOrigin", calendarMeetingOrigin);
    put("calendarTaskSourceID", calendarTaskSourceID);
    put("tasksList", tasksList);
    put("task", task);
    put("note", note);
    j["collapsedSidebars"] = nlohmann::ordered_json::array();
    for (const QString &s : collapsedSidebars)
        j["collapsedSidebars"].push_back(s.toStdString());
    if (windowFrame)
        j["windowFrame"] = *windowFrame;
    return QByteArray::fromStdString(j.dump());
}

std::optional<LastLocation> LastLocation::fromJson(const QByteArray &json)
{
    // With exceptions turned off, malformed or empty text gives a discarded value, which is not an
    // object and so ends in the return below.
    const auto j = nlohmann::json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    if (!j.is_object())
        return std::nullopt;
    try {
        LastLocation l;
        // The field itself is not optional, so the text goes through a local and "meetings" stays
        // when the key is missing.
        std::optional<QString> section;
        readText(j, "section", section);
        if (section)
            l.section = *section;
        readText(j, "meeting", l.meeting);
        if (const auto it = j.find("meetingArchived"); it != j.end() && !it->is_null()) {
            if (!it->is_boolean())
                throw Invalid{};
            l.meetingArchived = it->get<bool>();
        }
        readText(j, "meetingPane", l.meetingPane);
        readText(j, "meetingCollection", l.meetingCollection);
        readText(j, "upcomingMeeting", l.upcomingMeeting);
        readText(j, "calendarMeetingOrigin", l.calendarMeetingOrigin);
        readText(j, "calendarTaskSourceID", l.calendarTaskSourceID);
        readText(j, "tasksList", l.tasksList);
        readText(j, "task", l.task);
        readText(j, "note", l.note);
        if (const auto it = j.find("collapsedSidebars"); it != j.end() && !it->is_null()) {
            if (!it->is_array())
                throw Invalid{};
            for (const auto &s : *it) {
                if (!s.is_string())
                    throw Invalid{};
                l.collapsedSidebars.push_back(QString::fromStdString(s.get<std::string>()));
            }
        }
        if (const auto it = j.find("windowFrame"); it != j.end() && !it->is_null()) {
            if (!it->is_array())
                throw Invalid{};
            std::vector<double> frame;
            for (const auto &n : *it) {
                // Integers pass as well: 100 is read as 100.0. An empty array gives a frame that
                // is present but empty, not an absent one.
                if (!n.is_number())
                    throw Invalid{};
                frame.push_back(n.get<double>());
            }
            l.windowFrame = frame;
        }
        return l;
    } catch (const Invalid &) {
        return std::nullopt;
    }
}

} // namespace ostrel
