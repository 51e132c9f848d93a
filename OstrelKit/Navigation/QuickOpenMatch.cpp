#include "OstrelKit/Navigation/QuickOpenMatch.h"

#include <QtCore/QTextBoundaryFinder>

namespace ostrel::QuickOpenMatch {

namespace {

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

inline char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Case-insensitive (ASCII) search of an already lower-cased needle; -1 when absent.
qsizetype asciiFind(QStringView haystack, QStringView needle)
{
    const qsizetype n = needle.size(), h = haystack.size();
    if (n == 0 || n > h)
        return -1;
    const char16_t first = needle[0].unicode();
    const char16_t *hs = reinterpret_cast<const char16_t *>(haystack.data());
    const char16_t *ns = reinterpret_cast<const char16_t *>(needle.data());
    for (qsizetype i = 0; i + n <= h; ++i) {
        if (asciiLower(hs[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < n && asciiLower(hs[i + k]) == ns[k])
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

// Whether `at` falls between two user-perceived characters of `text`: a needle matches whole
// characters only, so "q" is not found in "q\u0303" and one flag is not found inside two.
bool atCharacterBoundary(QStringView text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return true;
    const char16_t before = text[at - 1].unicode(), after = text[at].unicode();
    if (before < 0x80 && after < 0x80)
        return !(before == u'\r' && after == u'\n');
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(at);
    return finder.isAtBoundary();
}

// 0 prefix, 1 contained, -1 neither, matching whole characters of an already compared form.
int wholeCharacterScore(QStringView haystack, QStringView needle)
{
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1)) {
        if (atCharacterBoundary(haystack, at) && atCharacterBoundary(haystack, at + needle.size()))
            return at == 0 ? 0 : 1;
    }
    return -1;
}

} // namespace

QString trimmedQuery(const QString &query)
{
    qsizetype from = 0, to = query.size();
    while (from < to && (query[from] == u' ' || query[from] == u'\t'))
        ++from;
    while (to > from && (query[to - 1] == u' ' || query[to - 1] == u'\t'))
        --to;
    return query.mid(from, to - from);
}

Needle::Needle(const QString &raw)
    : m_text(raw.toLower().normalized(QString::NormalizationForm_C)), m_ascii(isAscii(m_text))
{
}

int Needle::score(const QString &haystack) const
{
    if (m_text.isEmpty())
        return -1;
    if (m_ascii && isAscii(haystack)) {
        const qsizetype at = asciiFind(haystack, m_text);
        return at < 0 ? -1 : (at == 0 ? 0 : 1);
    }
    // Other texts: lower-cased and composed, so that canonically equivalent forms meet.
    const QString lowered = haystack.toLower().normalized(QString::NormalizationForm_C);
    return wholeCharacterScore(lowered, m_text);
}

int Needle::scoreKey(const QString &key) const
{
    if (m_text.isEmpty())
        return -1;
    return wholeCharacterScore(key, m_text);
}

QString key(const QString &text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

bool Needle::containedIn(const QString &haystack) const
{
    return score(haystack) >= 0;
}

} // namespace ostrel::QuickOpenMatch
