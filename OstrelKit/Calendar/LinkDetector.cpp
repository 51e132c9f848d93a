/*
 * Scans text with one regular expression, trims each match from its end and turns what remains
 * into a URL. Links come out in text order without overlapping, and matches that give no usable
 * URL are skipped.
 */
#include "OstrelKit/Calendar/LinkDetector.h"

#include <QtCore/QRegularExpression>

namespace ostrel::LinkDetector {

std::vector<Link> links(const QString &text)
{
    // The capture groups tell the three kinds apart later. The lookbehind keeps a match from
    // starting inside a word or after "@", so a mail address's domain is not taken for a link.
    static const QRegularExpression pattern(
        QStringLiteral("(?<![\\w@.])(?:(https?://)|(www\\.)|((?:[a-z0-9-]+\\.)*(?:zoom\\.us|meet\\.google\\.com|teams\\.microsoft\\.com|"
                       "teams\\.live\\.com|webex\\.com|safelinks\\.protection\\.outlook\\.com)(?=[/:?#]|$|[\\s<>\"])))"
                       "[^\\s<>\"\\x{2066}-\\x{2069}]*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    std::vector<Link> out;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        qsizetype start = m.capturedStart(0), end = m.capturedEnd(0);
        // Sentence punctuation after a link is not part of it; a ")" only when it closes a "(" inside.
        while (end > start) {
            const QChar last = text[end - 1];
            if (QStringLiteral(".,;:!?'").contains(last)) {
                --end;
                continue;
            }
            if (last == u')' || last == u']') {
                const QChar open = last == u')' ? u'(' : u'[';
                const QStringView body(text.constData() + start, end - start);
                // Counted anew on each pass, since end moves. For a tail of "x_(y))." the dot
                // goes, then one bracket (one open, two closed), and the next stays because the
                // counts are equal.
                if (body.count(open) < body.count(last)) {
                    --end;
                    continue;
                }
            }
            break;
        }
        QString raw = text.mid(start, end - start);
        if (!m.captured(1).isEmpty() && raw.size() <= m.captured(1).size())
            continue;  // a scheme with nothing after it
        if (!m.captured(2).isEmpty())
            raw.prepend(QStringLiteral("http://"));
        else if (!m.captured(3).isEmpty())
            raw.prepend(QStringLiteral("https://"));
        const QUrl url(raw, QUrl::TolerantMode);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        // start and end refer to the original text, end exclusive, and do not cover an added
        // scheme.
        out.push_back({start, end, url});
    }
    return out;
}

} // namespace ostrel::LinkDetector
