#include "Ostrel/Capture/MeetingDiscard.h"

#include "OstrelKit/Cache/ReadCache.h"

#include "OstrelKit/Base/Json.h"

namespace ostrel::capture::MeetingDiscard {

bool removeMeeting(const QString &meetingID, nlohmann::ordered_json &list)
{
    if (!list.is_array())
        return false;
    for (const auto &item : list)
        if (!item.is_object())
            return false;
    const std::string wanted = meetingID.toLower().toStdString();
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    bool dropped = false;
    for (auto &item : list) {
        const auto id = item.find("id");
        if (id != item.end() && id->is_string() &&
            QString::fromStdString(id->get<std::string>()).toLower().toStdString() == wanted) {
            dropped = true;
            continue;
        }
        kept.push_back(std::move(item));
    }
    if (dropped)
        list = std::move(kept);
    return dropped;
}

void purgeCachedMeeting(const QString &meetingID, ReadCache &cache)
{
    cache.remove(ReadCache::Kind::meetingContent, meetingID);
    for (const QString &key : cache.ids(ReadCache::Kind::meetings))
        cache.updateJSON(ReadCache::Kind::meetings, key,
                         [&](nlohmann::ordered_json &value) { return removeMeeting(meetingID, value); });
    for (const QString &key : cache.ids(ReadCache::Kind::meetingHistory))
        cache.remove(ReadCache::Kind::meetingHistory, key);
}

} // namespace ostrel::capture::MeetingDiscard
