/*
 * Ranks the settings rows against what the user types in quick open. The query and the catalogue
 * texts pass through the same normalisation, so plain string comparison is enough afterwards.
 * matches() strips a leading word for the settings window, scores each eligible destination, then
 * sorts and cuts the list; a lower score is better.
 */
#include "OstrelKit/Settings/SettingsSearch.h"

#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace ostrel::SettingsSearch {

QString normalized(const QString &text)
{
    // Decomposition has to come first: it splits an accented letter into a base letter and a mark,
    // and only the separate mark can be dropped below. "  Café\tMENU " ends as "cafe menu".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing)
            continue;
        stripped.append(c);
    }
    // Compiled once: quick open calls this for every destination on every keystroke.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return stripped.toCaseFolded().split(whitespace, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

namespace {

// The catalogue's titles and keywords normalised once per text: keyed by the text itself, so a
// change of language reads the new texts at the next call.
const QString &normalizedText(const QString &text)
{
    // One cache per thread, so no lock is needed. Entries are never removed, so pass catalogue
    // texts here and not queries.
    thread_local QHash<QString, QString> cache;
    auto found = cache.find(text);
    if (found == cache.end())
        found = cache.insert(text, normalized(text));
    return *found;
}

// Words may match in any order and inside longer words.
bool wordsCover(const QString &query, const QString &haystack)
{
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::all_of(words.begin(), words.end(), [&](const QString &w) { return haystack.contains(w); });
}

std::optional<int> score(SettingsDestination destination, const QString &query, bool namedScope)
{
    if (query.isEmpty())
        return 0;
    // Copied, not bound by reference: the next normalizedText() call may insert into the cache and
    // move its entries.
    const QString title = normalizedText(SettingsCatalog::title(destination));
    const QString keywords = normalizedText(Strings::App::searchKeywords(destination));
    if (title == query)
        return 0;
    if (title.startsWith(query))
        return 1;
    if (keywords.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(query))
        return 1;
    if (title.contains(query))
        return 2;
    // Lets a query span both texts: "names import" reaches the title "Import names" here with
    // score 3.
    if (wordsCover(query, title + QLatin1Char(' ') + keywords))
        return 3;
    // Only after a scope word does the page title count, so "settings meetings" can also list rows
    // that merely sit on the meetings page.
    if (namedScope && normalizedText(SettingsCatalog::title(SettingsCatalog::category(destination))).contains(query))
        return 4;
    return std::nullopt;
}

} // namespace

std::vector<Match> matches(const QString &rawQuery, bool updatesAvailable, int limit)
{
    QString query = normalized(rawQuery);
    // The length is tested before the scope word is removed, so "settings m" still searches for
    // "m".
    if (query.size() < 2 || query.startsWith(QLatin1Char('#')) || limit <= 0)
        return {};
    bool namedScope = false;
    const QString scopes[] = {normalized(Strings::TextLookup::localizedText("Settings")), QStringLiteral("settings"),
                              QStringLiteral("preferences")};
    for (const QString &scope : scopes) {
        // The scope must be a whole word. "settings" alone leaves an empty query, which gives
        // every eligible row score 0.
        if (query == scope || query.startsWith(scope + QLatin1Char(' '))) {
            namedScope = true;
            query = query.mid(scope.size()).trimmed();
            break;
        }
    }
    std::vector<Match> found;
    for (SettingsDestination d : SettingsCatalog::allDestinations()) {
        if (!updatesAvailable && (d == SettingsDestination::automaticChecks || d == SettingsDestination::automaticDownloads))
            continue;
        // Tests whether a score exists, not its value; 0 is the best match.
        if (const auto s = score(d, query, namedScope))
            found.push_back({d, *s});
    }
    // Stability keeps the declared order among equal scores, and sorting before the cut keeps the
    // best rows.
    std::stable_sort(found.begin(), found.end(), [](const Match &a, const Match &b) { return a.score < b.score; });
    if (int(found.size()) > limit)
        found.resize(std::size_t(limit));
    return found;
}

} // namespace ostrel::SettingsSearch
