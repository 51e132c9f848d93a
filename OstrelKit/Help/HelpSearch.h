#pragma once

// Search over the loaded help articles: sections ranked by where each query term is found
// (article title, section heading, section text), at most one section per article.

#include "OstrelKit/Help/HelpLibrary.h"

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace ostrel {

struct HelpSearchResult {
    QString articleID;
    QString articleTitle;
    QString anchor;
    QString heading;
    QString snippet;
    std::int64_t score = 0;

    QString id() const { return articleID + QLatin1Char('#') + anchor; }
    friend bool operator==(const HelpSearchResult &, const HelpSearchResult &) = default;
};

namespace HelpSearch {
std::vector<HelpSearchResult> search(const QString &query, const std::vector<HelpArticle> &articles, std::int64_t limit);
std::vector<QString> terms(const QString &query);
QString snippet(const std::vector<QString> &terms, const QString &body);
} // namespace HelpSearch

} // namespace ostrel
