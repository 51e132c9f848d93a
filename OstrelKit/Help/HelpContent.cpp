/*
 * Reads help articles from the Qt resources and keeps them in two lists for the rest of the run.
 * The overloads without arguments own those lists as function statics, built on first use by the
 * overloads that take a loader or a list. HelpInventory decides which ids are loaded and in what
 * order, and the topic list is picked out of the article list without reading a file again.
 */
#include "OstrelKit/Help/HelpContent.h"

#include "OstrelKit/Help/HelpInventory.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QFile>

namespace ostrel::HelpContent {

std::optional<HelpArticle> load(const QString &id)
{
    QFile file(QStringLiteral(":/help/") + id + QStringLiteral(".md"));
    if (file.open(QIODevice::ReadOnly))
        return HelpLibrary::article(id, QString::fromUtf8(file.readAll()));
    FailureScope::shared().report(FailureOperation::helpRead);
    qCCritical(Log::app, "Help article missing from the bundle: %s", qPrintable(id));
    return std::nullopt;
}

std::vector<HelpArticle> articles(const std::function<std::optional<HelpArticle>(const QString &)> &loader)
{
    std::vector<HelpArticle> result;
    // An id the loader can't supply is skipped, so a missing file shortens the list and the other
    // articles still load.
    for (const QString &id : HelpInventory::allIDs())
        if (auto article = loader(id))
            result.push_back(std::move(*article));
    return result;
}

std::vector<HelpArticle> topics(const std::vector<HelpArticle> &articles)
{
    std::vector<HelpArticle> result;
    for (const QString &topic : HelpInventory::topicIDs())
        for (const HelpArticle &article : articles)
            if (article.id == topic) {
                // Topics follow the inventory's order, whatever order the articles came in; one
                // without an article is left out.
                result.push_back(article);
                break;
            }
    return result;
}

const std::vector<HelpArticle> &articles()
{
    static const std::vector<HelpArticle> shipped = articles(&load);
    return shipped;
}

const std::vector<HelpArticle> &topics()
{
    static const std::vector<HelpArticle> shipped = topics(articles());
    return shipped;
}

std::optional<HelpArticle> article(const QString &id)
{
    for (const HelpArticle &article : articles())
        if (article.id == id)
            return article;
    return std::nullopt;
}

QString symbol(const QString &topicOrArticleID)
{
    static const QHash<QString, QString> symbols{
        {QStringLiteral("getting-started"), QStringLiteral("flag")},
        {QStringLiteral("meetings"), QStringLiteral("waveform")},
        {QStringLiteral("notes"), QStringLiteral("note.text")},
        {QStringLiteral("tasks"), QStringLiteral("checklist")},
        {QStringLiteral("calendar"), QStringLiteral("calendar")},
        {QStringLiteral("quick-capture"), QStringLiteral("bolt")},
        {QStringLiteral("search"), QStringLiteral("magnifyingglass")},
        {QStringLiteral("appearance"), QStringLiteral("paintpalette")},
        {QStringLiteral("shortcuts"), QStringLiteral("keyboard")},
    };
    // An article takes its topic's symbol: pause-meeting resolves to meetings, hence waveform. A
    // topic id comes back unchanged, so tasks gives checklist, while accounts has no entry and
    // gets the question mark.
    return symbols.value(HelpInventory::topic(topicOrArticleID), QStringLiteral("questionmark.circle"));
}

} // namespace ostrel::HelpContent
