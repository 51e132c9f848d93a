#pragma once

// HTML (and Evernote's ENML) to the Markdown notes are stored in: one pass over tokens, a fixed
// set of elements, everything else dropped with its text kept. Never fetches anything: images
// become whatever the caller's resolver answers.

#include "OstrelKit/Base/Cancellation.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace ostrel::ImportHTML {

struct Result {
    QString markdown;
    QStringList warnings;
    friend bool operator==(const Result &, const Result &) = default;
};

// (source or ENML hash, alt text) -> the Markdown that shows the image, or none.
using ImageResolver = std::function<std::optional<QString>(const QString &source, const std::optional<QString> &alt)>;

// Throws CancelledError once `cancel` is cancelled.
Result convert(const QString &html, const ImageResolver &resolver, const CancellationToken &cancel = {});
QString decodeEntities(const QString &text);
// A document's text as Markdown that shows it as it is: no link, emphasis, code or raw HTML is
// made of it.
QString escapedMarkdown(const QString &text);
// The text unchanged when it may stand as a Markdown link target (http, https, mailto; no
// parentheses or line breaks), else none.
std::optional<QString> safeLinkTarget(const QString &text);

} // namespace ostrel::ImportHTML
