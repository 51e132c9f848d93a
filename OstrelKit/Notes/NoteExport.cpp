/*
 * Converts note Markdown for export, either keeping it as Markdown with tags and wiki links or
 * reducing it to plain text, and builds file names for the results. Both conversions go line by
 * line and carry a flag for code fences, so that code is not rewritten. The plain-text path runs a
 * fixed sequence of patterns over each line, and their order matters because each one works on
 * what the previous ones left. File names are cleaned, cut to a length in bytes and then made
 * unique against a set that the caller keeps for the whole export.
 */
#include "OstrelKit/Notes/NoteExport.h"

#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QHash>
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
    // Needs at least two of the same mark, with spaces allowed between them: "--" and "- - -"
    // match, while "-" and "-*-" do not.
    QRegularExpression thematicBreak = compiled("^\\s*([-*_\u2014\u2013\u2015\u2500])( *\\1)+\\s*$");
    QRegularExpression tableRule = compiled(R"(^\|[\s\-:|]+\|$)");
    // The space after the hashes is required, so "#tag" is left alone while "  ## Plan" becomes "
    // Plan" with its indentation kept.
    QRegularExpression heading = compiled(R"(^(\s*)#{1,6}\s+)");
    // The repeated group takes nested quotes in one match: "> > text" becomes "text".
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
    // Matches only ASCII punctuation after the backslash. setEscapesAside relies on this, since it
    // adds the character's code to the start of a block of 128.
    QRegularExpression escape = compiled(R"(\\([!"#$%&'()*+,\-./:;<=>?@\[\\\]^_`{|}~]))");
};

const Patterns &patterns()
{
    // Compiled on first use and then shared by later calls, as compiling the patterns for each
    // line would be costly.
    static const Patterns compiledOnce;
    return compiledOnce;
}

bool isFenceMarker(const QString &line)
{
    const QString trimmed = trimmedBlanks(line);
    // Only the start of the line counts, so an opening fence with a language name after it is
    // recognized as well.
    return trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"));
}

bool forbiddenInFileName(char32_t c)
{
    switch (c) {
    case U'/': case U'\\': case U':': case U'*': case U'?': case U'"': case U'<': case U'>': case U'|':
    // The line and paragraph separators have Unicode categories of their own, so the
    // control-character test below would miss them.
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
    // Whole graphemes are added while they fit. With 200 bytes and characters of 3 bytes each, 66
    // are kept (198 bytes), as a 67th would make 201. The finder returns -1 at the end, which
    // stops the loop.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (text.left(next).toUtf8().size() > bytes)
            break;
        end = next;
    }
    return text.left(end);
}


// Escaped marks are set aside as private-use characters (from a block the line does not use)
// while the patterns run, so that none of them takes an escaped bracket or star for markup.
constexpr char16_t kFirstPrivate = 0xE000;
// 6400 private-use code units in blocks of 128 give 50 blocks, each with one place for every ASCII
// code.
constexpr int kPrivateBlocks = (0xF900 - 0xE000) / 128;

std::optional<char16_t> unusedPrivateBlock(const QString &text)
{
    bool used[kPrivateBlocks] = {};
    for (const QChar c : text)
        if (c.unicode() >= kFirstPrivate && c.unicode() < kFirstPrivate + kPrivateBlocks * 128)
            used[(c.unicode() - kFirstPrivate) / 128] = true;
    // Takes the first block with no character in the text. Without that, bringEscapesBack would
    // turn the note's own private-use characters into ASCII.
    for (int block = 0; block < kPrivateBlocks; ++block)
        if (!used[block])
            return char16_t(kFirstPrivate + block * 128);
    return std::nullopt;
}

QString setEscapesAside(const QString &text, const QRegularExpression &escape, char16_t base)
{
    QString out;
    qsizetype at = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        // The backslash is dropped here and the mark is shifted: "*" is 0x2A, so with base 0xE000
        // it becomes 0xE02A, and bringEscapesBack subtracts the base again.
        out += QChar(char16_t(base + m.captured(1).front().unicode()));
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

QString bringEscapesBack(QString text, char16_t base)
{
    for (QChar &c : text)
        if (c.unicode() >= base && c.unicode() < base + 128)
            c = QChar(char16_t(c.unicode() - base));
    return text;
}

// The character references Markdown shows as the characters they name.
QString decodedEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const QRegularExpression reference(QStringLiteral("&(#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|nbsp|lt|gt|quot|apos|amp);"));
    QString out;
    qsizetype at = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        QString shown;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            const uint value = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogates and values past the Unicode range name no character. Skipping
            // without moving `at` leaves the reference in the output as it was written. The digit
            // limits in the pattern keep the number within a uint.
            if (!ok || value == 0 || value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF))
                continue;
            const char32_t scalar = char32_t(value);
            shown = QString::fromUcs4(&scalar, 1);
        } else {
            static const QHash<QString, QString> named = {
                {QStringLiteral("nbsp"), QStringLiteral("\u00A0")}, {QStringLiteral("lt"), QStringLiteral("<")},
                {QStringLiteral("gt"), QStringLiteral(">")},        {QStringLiteral("quot"), QStringLiteral("\"")},
                {QStringLiteral("apos"), QStringLiteral("'")},      {QStringLiteral("amp"), QStringLiteral("&")}};
            shown = named.value(name);
        }
        // The output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += shown;
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace

QString frontMatter(const std::vector<QString> &tags)
{
    // Without tags there is no block at all, so the export begins directly with the body.
    if (tags.empty())
        return {};
    QStringList lines;
    // Tags "work" and "home" give the lines "  - work" and "  - home" under "tags:".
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
        // Only the link text survives: a note link with the text Plan becomes [[Plan]]. Lines
        // inside a fence keep their links, and a fence that is never closed runs to the end of the
        // note.
        if (!inFence)
            line.replace(patterns().noteLink, QStringLiteral("[[\\1]]"));
    }
    return lines.join(QLatin1Char('\n'));
}

QString markdown(const QString &body, const std::vector<QString> &tags)
{
    return frontMatter(tags) + wikiLinks(body);
}

QString exportBody(const QString &body)
{
    return wikiLinks(body);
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
        // Code lines skip the reduction, as their stars, brackets and hashes are content there.
        kept << (inFence ? line : plainTextLine(line, trimmedBlanks(line)));
    }
    return kept.join(QLatin1Char('\n'));
}

QString plainTextLine(const QString &line, const QString &trimmed)
{
    const Patterns &p = patterns();
    // Each pattern needs a character of its own; the replacements only take characters away, so
    // a pattern whose character the line lacks is not run (most lines are plain words).
    const auto holdsAny = [](const QString &text, QStringView characters) {
        for (const QChar c : text) {
            if (characters.contains(c))
                return true;
        }
        return false;
    };
    if (holdsAny(trimmed, u"-*_\u2014\u2013\u2015\u2500") && p.thematicBreak.match(trimmed).hasMatch())
        return {};
    // The length test keeps a lone "|" from counting as both the start and the end of a row.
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
        // "| a | b |" becomes "a" and "b" with a tab between them.
        return cells.join(QLatin1Char('\t'));
    }
    const bool escapes = line.contains(QLatin1Char('\\'));
    // 0 for none (no private block starts there): an optional here draws GCC's false
    // maybe-uninitialized warning.
    const char16_t aside = escapes ? unusedPrivateBlock(line).value_or(u'\0') : u'\0';
    // From here on the full line is used instead of the trimmed one, so indentation survives.
    QString text = aside ? setEscapesAside(line, p.escape, aside) : line;
    const auto replace = [&](QLatin1Char needed, const QRegularExpression &pattern, const QString &with) {
        if (text.contains(needed))
            text.replace(pattern, with);
    };
    replace(QLatin1Char('#'), p.heading, QStringLiteral("\\1"));
    replace(QLatin1Char('>'), p.quote, QStringLiteral("\\1"));
    // Must run before the link pattern, which would also match inside an image and leave its "!"
    // behind.
    replace(QLatin1Char('!'), p.image, QStringLiteral("\\1"));
    // Must run before the plain wiki pattern: that one would turn [[Plan|my plan]] into "Plan|my
    // plan", while this gives "my plan".
    replace(QLatin1Char('['), p.wikiAlias, QStringLiteral("\\2"));
    replace(QLatin1Char('['), p.wiki, QStringLiteral("\\1"));
    replace(QLatin1Char('['), p.link, QStringLiteral("\\1"));
    // Bold goes before italic. The italic pattern run first on "**x**" would match "**x*" and
    // leave "*x*".
    replace(QLatin1Char('*'), p.bold, QStringLiteral("\\1"));
    replace(QLatin1Char('*'), p.italic, QStringLiteral("\\1"));
    replace(QLatin1Char('='), p.highlight, QStringLiteral("\\1"));
    replace(QLatin1Char('~'), p.strike, QStringLiteral("\\1"));
    replace(QLatin1Char('`'), p.code, QStringLiteral("\\1"));
    // Reached with escapes only when all 50 blocks are in use. The backslashes are then removed
    // after the markup patterns, which have seen the escaped marks as ordinary ones.
    if (!aside)
        replace(QLatin1Char('\\'), p.escape, QStringLiteral("\\1"));
    // Runs while escapes are still set aside, so an escaped "&" does not start a reference:
    // "\&amp;" comes out as "&amp;".
    text = decodedEntities(text);
    return aside ? bringEscapesBack(std::move(text), aside) : text;
}

QString fileStem(const QString &title)
{
    QString stem;
    for (const char32_t c : leadingGraphemes(title, 100).toUcs4())
        stem += forbiddenInFileName(c) ? QStringLiteral("-") : QString::fromUcs4(&c, 1);
    // Trimmed twice because the byte cut can expose a new space or dot at the end. For example,
    // "a/b: c." becomes "a-b- c".
    stem = trimDotsAndSpaces(withinBytes(trimDotsAndSpaces(stem), kMaxStemBytes));
    return stem.isEmpty() ? Strings::Notes::untitled() : stem;
}

QString uniqueFileName(const QString &title, const QString &extension, QSet<QString> &used)
{
    const QString stem = fileStem(title);
    QString name = stem + QLatin1Char('.') + extension;
    // Names are compared in lower case because some file systems treat "Plan" and "plan" as one
    // file. With both titles and the extension md, the results are "Plan.md" and "plan 2.md".
    for (int n = 2; used.contains(name.toLower()); ++n)
        name = stem + QLatin1Char(' ') + QString::number(n) + QLatin1Char('.') + extension;
    used.insert(name.toLower());
    return name;
}

} // namespace ostrel::NoteExport
