#include "OstrelKit/Notes/NoteExport.h"

#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTextBoundaryFinder>

namespace ostrel::NoteExport {

namespace {

// Unicode properties, so `\s` is any Unicode space: an address holding a no-break space is no
// note link, and a break line padded with one is still a break.
QRegularExpression compiled(const char *pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

struct Patterns {
    QRegularExpression noteLink = compiled(R"(\[([^\[\]]+)\]\(ostrel://note/[^)\s]+\))");
    QRegularExpression thematicBreak = compiled("^\\s*([-*_\u2014\u2013\u2015\u2500])( *\\1)+\\s*$");
    QRegularExpression tableRule = compiled(R"(^\|[\s\-:|]+\|$)");
    QRegularExpression heading = compiled(R"(^(\s*)#{1,6}\s+)");
    QRegularExpression quote = compiled(R"(^(\s*)(?:>\s?)+)");
    QRegularExpression image = compiled(R"(!\[([^\]]*)\]\(([^)]*)\))");
    QRegularExpression wikiAlias = compiled(R"(\[\[([^\[\]|]+)\|([^\[\]]+)\]\])");
    QRegularExpression wiki = compiled(R"(\[\[([^\[\]]+)\]\])");
    QRegularExpression link = compiled(R"(\[([^\]]+)\]\(([^)]*)\))");
    QRegularExpression bold = compiled(R"(\*\*(.+?)\*\*)");
    QRegularExpression italic = compiled(R"(\*(.+?)\*)");
    QRegularExpression highlight = compiled(R"(==(.+?)==)");
    QRegularExpression strike = compiled(R"(~~(.+?)~~)");
    QRegularExpression code = compiled(R"(`([^`]+)`)");
    QRegularExpression escape = compiled(R"(\\([!"#$%&'()*+,\-./:;<=>?@\[\\\]^_`{|}~]))");
};

const Patterns &patterns()
{
    static const Patterns compiledOnce;
    return compiledOnce;
}

bool isFenceMarker(const QString &line)
{
    const QString trimmed = trimmedBlanks(line);
    return trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"));
}

bool forbiddenInFileName(char32_t c)
{
    switch (c) {
    case U'/': case U'\\': case U':': case U'*': case U'?': case U'"': case U'<': case U'>': case U'|':
    case 0x2028: case 0x2029:
        return true;
    default:
        return QChar::category(c) == QChar::Other_Control;
    }
}

QString trimDotsAndSpaces(QString text)
{
    const auto outer = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(' '); };
    qsizetype from = 0, to = text.size();
    while (from < to && outer(text[from]))
        ++from;
    while (to > from && outer(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// A hundred wide characters can pass the file system's 255 bytes per name: keep whole
// characters within a budget that leaves room for " n" and the extension.
constexpr qsizetype kMaxStemBytes = 200;

QString withinBytes(const QString &text, qsizetype bytes)
{
    if (text.toUtf8().size() <= bytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (text.left(next).toUtf8().size() > bytes)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

QString frontMatter(const std::vector<QString> &tags)
{
    if (tags.empty())
        return {};
    QStringList lines;
    for (const QString &tag : tags)
        lines << QStringLiteral("  - ") + tag;
    return QStringLiteral("---\ntags:\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n---\n\n");
}

QString wikiLinks(const QString &markdown)
{
    QStringList lines = markdown.split(QLatin1Char('\n'));
    bool inFence = false;
    for (QString &line : lines) {
        if (isFenceMarker(line)) {
            inFence = !inFence;
            continue;
        }
        if (!inFence)
            line.replace(patterns().noteLink, QStringLiteral("[[\\1]]"));
    }
    return lines.join(QLatin1Char('\n'));
}

QString markdown(const QString &body, const std::vector<QString> &tags)
{
    return frontMatter(tags) + wikiLinks(body);
}

QString plainText(const QString &markdown)
{
    QStringList kept;
    bool inFence = false;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        if (isFenceMarker(line)) {
            inFence = !inFence;
            continue;
        }
        kept << (inFence ? line : plainTextLine(line, trimmedBlanks(line)));
    }
    return kept.join(QLatin1Char('\n'));
}

QString plainTextLine(const QString &line, const QString &trimmed)
{
    const Patterns &p = patterns();
    if (p.thematicBreak.match(trimmed).hasMatch())
        return {};
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('|')) && trimmed.endsWith(QLatin1Char('|'))) {
        if (p.tableRule.match(trimmed).hasMatch())
            return {};
        qsizetype from = 0, to = trimmed.size();
        while (from < to && trimmed[from] == QLatin1Char('|'))
            ++from;
        while (to > from && trimmed[to - 1] == QLatin1Char('|'))
            --to;
        QStringList cells = trimmed.mid(from, to - from).split(QLatin1Char('|'));
        for (QString &cell : cells)
            cell = trimmedBlanks(cell);
        return cells.join(QLatin1Char('\t'));
    }
    QString text = line;
    text.replace(p.heading, QStringLiteral("\\1"));
    text.replace(p.quote, QStringLiteral("\\1"));
    text.replace(p.image, QStringLiteral("\\1"));
    text.replace(p.wikiAlias, QStringLiteral("\\2"));
    text.replace(p.wiki, QStringLiteral("\\1"));
    text.replace(p.link, QStringLiteral("\\1"));
    text.replace(p.bold, QStringLiteral("\\1"));
    text.replace(p.italic, QStringLiteral("\\1"));
    text.replace(p.highlight, QStringLiteral("\\1"));
    text.replace(p.strike, QStringLiteral("\\1"));
    text.replace(p.code, QStringLiteral("\\1"));
    text.replace(p.escape, QStringLiteral("\\1"));
    return text;
}

QString fileStem(const QString &title)
{
    QString stem;
    for (const char32_t c : leadingGraphemes(title, 100).toUcs4())
        stem += forbiddenInFileName(c) ? QStringLiteral("-") : QString::fromUcs4(&c, 1);
    stem = trimDotsAndSpaces(withinBytes(trimDotsAndSpaces(stem), kMaxStemBytes));
    return stem.isEmpty() ? Strings::Notes::untitled() : stem;
}

QString uniqueFileName(const QString &title, const QString &extension, QSet<QString> &used)
{
    const QString stem = fileStem(title);
    QString name = stem + QLatin1Char('.') + extension;
    for (int n = 2; used.contains(name.toLower()); ++n)
        name = stem + QLatin1Char(' ') + QString::number(n) + QLatin1Char('.') + extension;
    used.insert(name.toLower());
    return name;
}

} // namespace ostrel::NoteExport
