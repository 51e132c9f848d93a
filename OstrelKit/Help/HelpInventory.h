#pragma once

// The fixed set of help articles: topics in order, the articles of each topic, every id the
// help centre loads, and the links of the old long topic pages sent to the articles that
// replaced their sections.

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

struct HelpDestination {
    QString article;
    std::optional<QString> anchor;
    friend bool operator==(const HelpDestination &, const HelpDestination &) = default;
};

namespace HelpInventory {
const std::vector<QString> &topicIDs();
const QHash<QString, std::vector<QString>> &articlesByTopic();
const std::vector<QString> &allIDs();
bool contains(const QString &id);
QString topic(const QString &containing);
const QHash<QString, QString> &legacyRedirects();
HelpDestination destination(const QString &article, const std::optional<QString> &anchor);
} // namespace HelpInventory

} // namespace ostrel
