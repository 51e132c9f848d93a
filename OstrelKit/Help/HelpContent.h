#pragma once

// The help library shipped with the program: every article of the inventory loaded once, the
// topic overview articles that head the topic list, lookups by id and each topic's symbol.

#include "OstrelKit/Help/HelpLibrary.h"

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

namespace HelpContent {
// One article from the shipped resources, or none when its file is missing (reported, logged).
std::optional<HelpArticle> load(const QString &id);
const std::vector<HelpArticle> &articles();
const std::vector<HelpArticle> &topics();
std::optional<HelpArticle> article(const QString &id);
QString symbol(const QString &topicOrArticleID);

// Builds the lists from a loader; the shipped lists use `load`.
std::vector<HelpArticle> articles(const std::function<std::optional<HelpArticle>(const QString &)> &loader);
std::vector<HelpArticle> topics(const std::vector<HelpArticle> &articles);
} // namespace HelpContent


} // namespace ostrel
