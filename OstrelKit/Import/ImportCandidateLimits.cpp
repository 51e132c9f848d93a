/*
 * Applies the size limits to one item and builds its candidate, keeping a block the caller has
 * already set.
 */
#include "OstrelKit/Import/ImportCandidateLimits.h"

#include "OstrelKit/Strings/AppTexts.h"

namespace ostrel {

ImportCandidate importCandidateWithSourceStatus(ImportItem item, QStringList warnings, bool blocked)
{
    // Limits count UTF-8 bytes, not characters, so "é" takes two. A value exactly at its limit
    // passes.
    auto bytes = [](const QString &text) { return text.toUtf8().size(); };
    const bool tooLarge = bytes(item.key) > 1024 || bytes(item.title) > 4096 || (item.list && bytes(*item.list) > 200) ||
                          std::any_of(item.tags.cbegin(), item.tags.cend(), [&](const QString &tag) { return bytes(tag) > 256; });
    if (bytes(item.body) > 2'000'000) {
        item.body.clear();
        item.sourceMetadata[QStringLiteral("content_status")] = QStringLiteral("title_only");
        warnings.prepend(Strings::App::titleOnlyTheContentIs());
    }
    if (tooLarge)
        warnings.append(Strings::App::thisItemIsTooLarge());
    // Joined before the list is moved into the result, and after both size checks, so their
    // warnings are included.
    if (!warnings.isEmpty())
        item.sourceMetadata[QStringLiteral("warnings")] = warnings.join(QLatin1Char(' '));
    return {std::move(item), std::move(warnings), blocked || tooLarge};
}

} // namespace ostrel
