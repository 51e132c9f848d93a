/*
 * Answers whether Markdown holds a media reference that would really be rendered, in three passes.
 * The text is first split into lines and fenced blocks are dropped, then inline code spans are cut
 * from what remains, and only then are the image and attachment patterns searched. The order
 * matters, because example syntax inside code would otherwise count as an attachment.
 */
#include "OstrelKit/Media/MediaAttachments.h"

#include <QtCore/QStringList>
#include <unicode/regex.h>

#include <memory>

namespace ostrel::MediaAttachments {
namespace {

// ICU patterns (look-behind, lazy quantifier and back-reference), compiled once and shared; each
// use makes its own matcher, so calls from several threads do not meet.
const icu::RegexPattern *compile(const char16_t *pattern)
{
    // The caller owns the returned pattern. The patterns are literals in this file, so a failure
    // is a programming mistake and ends the process.
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    icu::RegexPattern *compiled = icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, parseError, status);
    if (U_FAILURE(status))
        qFatal("MediaAttachments: pattern does not compile");
    return compiled;
}

// Matches ![alt](target "title") with an optional title. The look-behind skips an escaped
// \![a](x.png), while an escaped bracket inside the alt text does not end it.
const icu::RegexPattern &imagePattern()
{
    static const std::unique_ptr<const icu::RegexPattern> pattern(compile(
        uR"((?<!\\)!\[(?:\\.|[^\]\\])*\]\(\s*(?:<[^<>\n]+>|[^\s)]+)(?:\s+["'][^"'\n]*["'])?\s*\))"));
    return *pattern;
}

const icu::RegexPattern &attachmentPattern()
{
    static const std::unique_ptr<const icu::RegexPattern> pattern(compile(
        uR"((?<![!\\])\[(?:\\.|[^\]\\])*\]\(\s*(?:<[^<>\n]+>|[^\s)]+)\s+["']ostrel:(?:pdf|audio|source)["']\s*\))"));
    return *pattern;
}

// The back-reference ends a span at a backtick run as long as the opening one.
const icu::RegexPattern &codeSpanPattern()
{
    static const std::unique_ptr<const icu::RegexPattern> pattern(compile(uR"((`+)[\s\S]*?\1)"));
    return *pattern;
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QStringView trimmed(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isSpaceOrTab(line[start]))
        ++start;
    while (end > start && isSpaceOrTab(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

bool found(const icu::RegexPattern &pattern, const icu::UnicodeString &text)
{
    // The matcher refers to the text without copying it, so it must not outlive it. An ICU error
    // counts as no match.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status))
        return false;
    const bool hit = matcher->find(status);
    return U_SUCCESS(status) && hit;
}

} // namespace

bool hasAttachments(const QString &markdown)
{
    QStringList kept;
    bool fenceOpen = false;
    QChar fenceChar;
    qsizetype fenceLength = 0;
    for (const QStringView line : QStringView(markdown).split(QLatin1Char('\n'))) {
        const QStringView t = trimmed(line);
        const QChar f = t.isEmpty() ? QChar() : t[0];
        qsizetype n = 0;
        while (n < t.size() && t[n] == f)
            ++n;
        if (fenceOpen) {
            // A fence closes on the same character, in a run at least as long, with nothing after
            // it: a block opened with four backticks is not closed by three. A fence that is never
            // closed hides the rest of the text.
            if (!t.isEmpty() && f == fenceChar && n >= fenceLength && trimmed(t.mid(n)).isEmpty())
                fenceOpen = false;
            continue;
        }
        if ((f == QLatin1Char('`') || f == QLatin1Char('~')) && n >= 3) {
            fenceOpen = true;
            fenceChar = f;
            fenceLength = n;
            continue;
        }
        kept.append(line.toString());
    }
    const QString joined = kept.join(QLatin1Char('\n'));
    icu::UnicodeString text(reinterpret_cast<const char16_t *>(joined.utf16()), int32_t(joined.size()));

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> spans(codeSpanPattern().matcher(text, status));
    if (U_FAILURE(status))
        return false;
    const icu::UnicodeString withoutCode = spans->replaceAll(icu::UnicodeString(), status);
    if (U_FAILURE(status))
        return false;
    return found(imagePattern(), withoutCode) || found(attachmentPattern(), withoutCode);
}

} // namespace ostrel::MediaAttachments
