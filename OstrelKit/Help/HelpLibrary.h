#pragma once

// Help articles in their small Markdown dialect: "# " title, "## "/"### " sections with stable
// anchors, quote callouts that open with "Tip:" or "Note:", image placeholders removed. Also
// the topic groups an overview article forms from its links, and loading the shipped articles.

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace ostrel {

struct HelpSection {
    QString articleID;
    QString anchor;
    QString heading;
    std::int64_t level = 2;
    QString body;

    QString id() const { return articleID + QLatin1Char('#') + anchor; }
    friend bool operator==(const HelpSection &, const HelpSection &) = default;
};

struct HelpArticle {
    QString id;
    QString title;
    QString intro;
    std::vector<HelpSection> sections;
    QString markdown;
    friend bool operator==(const HelpArticle &, const HelpArticle &) = default;
};

enum class HelpCalloutKind { tip, note };

struct HelpBlock {
    enum class Kind { prose, callout } kind = Kind::prose;
    HelpCalloutKind calloutKind = HelpCalloutKind::tip;  // for a callout
    QString body;
    friend bool operator==(const HelpBlock &, const HelpBlock &) = default;
};

struct HelpTopicGroup {
    QString id;
    QString title;
    std::vector<QString> articles;
    friend bool operator==(const HelpTopicGroup &, const HelpTopicGroup &) = default;
};

namespace HelpLibrary {
HelpArticle article(const QString &id, const QString &markdown);
QString removingImagePlaceholders(const QString &markdown);
QString plainText(const QString &line);
QString anchor(const QString &heading);
std::vector<HelpBlock> blocks(const QString &body);
QString titleFromID(const QString &id);

bool hasTopicGroups(const QString &articleID);
std::vector<HelpTopicGroup> topicGroups(const HelpArticle &article);

// The shipped articles of the inventory, in its order; ids without a file are skipped (logged).
std::vector<HelpArticle> loadShipped();
} // namespace HelpLibrary

} // namespace ostrel
