#pragma once

#include "OstrelKit/Settings/SettingsCatalog.h"

#include <vector>

namespace ostrel::SettingsSearch {

struct Match {
    SettingsDestination destination;
    int score = 0;   // 0 best ... 4
    friend bool operator==(const Match &, const Match &) = default;
};

// Case- and accent-insensitive, whitespace collapsed to single spaces.
QString normalized(const QString &text);

// The destinations matching a quick-open query, best first, at most `limit`. The two update rows
// take part only when `updatesAvailable`. Pure: nothing is cached, so a language change counts at
// the next call.
std::vector<Match> matches(const QString &query, bool updatesAvailable, int limit);

} // namespace ostrel::SettingsSearch
