#include "OstrelKit/Import/ImportCandidateLimits.h"

namespace ostrel {

ImportCandidate importCandidateWithSourceStatus(ImportItem item, QStringList warnings, bool blocked)
{
    auto bytes = [](const QString &text) { return text.toUtf8().size(); };
    const bool tooLarge = bytes(item.key) > 1024 || bytes(item.title) > 4096 || (item.list && bytes(*item.list) > 200) ||
                          std::any_of(item.tags.cbegin(), item.tags.cend(), [&](const QString &tag) { return bytes(tag) > 256; });
    if (bytes(item.body) > 2'000'000) {
        item.body.clear();
        item.sourceMetadata[QStringLiteral("content_status")] = QStringLiteral("title_only");
        warnings.prepend(QStringLiteral("Title only. The content is too large to copy as one note."));
    }
    if (tooLarge)
        warnings.append(QStringLiteral("This item is too large to import. Export it as a file and import it separately."));
    if (!warnings.isEmpty())
        item.sourceMetadata[QStringLiteral("warnings")] = warnings.join(QLatin1Char(' '));
    return {std::move(item), std::move(warnings), blocked || tooLarge};
}

} // namespace ostrel
