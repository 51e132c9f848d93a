/*
 * Reads Markdown line by line with a few patterns instead of a full parser. importedFile cuts the
 * front matter off, gathers raw tags from it, from the remaining text and from the folder, and
 * cleans them all in one last pass. frontMatterFields reads the same kind of block for its
 * one-line values, while noteLinks rewrites wiki links and so needs the ids of the imported notes
 * beforehand. Nothing is kept between calls but the compiled patterns.
 */
#include "OstrelKit/Import/ImportedMarkdown.h"

#include "OstrelKit/Saves/NoteText.h"

#include <QtCore/QRegularExpression>

namespace ostrel::NoteExport {

// Other white space stays, unlike with QString::trimmed(). For a text of blanks only, start meets
// end and the result is empty.
QString trimBlanks(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
        --end;
    return text.mid(start, end - start);
}

namespace {

// Looks only at the first three characters after the blanks, so indented fences and fences with a
// language name count too. Callers flip their fenced flag at each such line and skip the line
// itself.
bool isFence(const QString &line)
{
    const QString trimmed = trimBlanks(line);
    return trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"));
}

// Expects just the lines between the two front-matter markers. The pieces come back raw, with
// quotes, "#" and duplicates still in them; importedFile cleans them.
QStringList frontMatterTags(const QStringList &lines)
{
    static const QRegularExpression tagKey(QStringLiteral("^tags?:"), QRegularExpression::CaseInsensitiveOption);
    QStringList tags;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = trimBlanks(lines[i]);
        const auto m = tagKey.match(line);
        if (!m.hasMatch())
            continue;
        // "Tags: [work, home]" leaves "[work, home]" here; the brackets go, and the split below
        // gives "work" and "home".
        QString value = trimBlanks(line.mid(m.capturedLength()));
        if (value.startsWith(QLatin1Char('[')) && value.endsWith(QLatin1Char(']')) && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        if (value.isEmpty()) {
            // A key without a value may have its tags on "- work" lines below it. Moving i along
            // consumes them, so the outer loop resumes after the list, which ends at the first
            // line without a dash.
            while (i + 1 < lines.size() && trimBlanks(lines[i + 1]).startsWith(QLatin1Char('-'))) {
                ++i;
                tags.append(trimBlanks(trimBlanks(lines[i]).mid(1)));
            }
            continue;
        }
        for (const QString &piece : value.split(QRegularExpression(QStringLiteral("[, ]")), Qt::SkipEmptyParts))
            tags.append(piece);
    }
    return tags;
}

} // namespace

ImportedFile importedFile(const QString &markdown, const QString &title, const std::optional<QString> &folderTag)
{
    // The "#" must open the line or follow white space or "(", and the name must hold at least one
    // letter: "#2024" is no tag, "#2024-plan" is one, "page#part" is none, and neither is the
    // heading "# Plan".
    static const QRegularExpression hashtag(QStringLiteral("(?:^|[\\s(])#([\\p{L}\\p{N}_/\\-]*\\p{L}[\\p{L}\\p{N}_/\\-]*)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    QStringList raw;
    QString body = markdown;
    if (!lines.isEmpty() && trimBlanks(lines[0]) == QLatin1String("---")) {
        for (qsizetype close = 1; close < lines.size(); ++close) {
            const QString line = trimBlanks(lines[close]);
            if (line == QLatin1String("---") || line == QLatin1String("...")) {
                raw = frontMatterTags(lines.mid(1, close - 1));
                body = lines.mid(close + 1).join(QLatin1Char('\n'));
                while (body.startsWith(QLatin1Char('\n')))
                    body.remove(0, 1);
                break;
            }
        }
    }
    // Hashtags are looked for outside code fences only, and before a heading is put in front of
    // the body, so a "#" within the title adds no tag.
    bool fenced = false;
    for (const QString &line : body.split(QLatin1Char('\n'))) {
        if (isFence(line)) {
            fenced = !fenced;
            continue;
        }
        if (fenced || !line.contains(QLatin1Char('#')))
            continue;
        for (auto it = hashtag.globalMatch(line); it.hasNext();)
            raw.append(it.next().captured(1));
    }
    if (folderTag)
        raw.append(*folderTag);
    // The file's title becomes a heading only when the body yields no title of its own. A body of
    // white space alone is replaced by the heading.
    if (NoteTitle::from(body).isEmpty() && !trimBlanks(title).isEmpty()) {
        const QString heading = QStringLiteral("# ") + trimBlanks(title);
        body = containsNonWhitespace(body) ? heading + QStringLiteral("\n\n") + body : heading + QLatin1Char('\n');
    }
    ImportedFile out{body, {}};
    for (QString tag : raw) {
        // Quotes have to go before the "#": the front-matter piece "#Work" in quotes becomes
        // #Work, then Work, then "work". Lower-casing precedes the duplicate test, so "Work" and
        // "work" count as one tag and the first position wins.
        tag = trimBlanks(tag);
        while (!tag.isEmpty() && (tag.front() == QLatin1Char('"') || tag.front() == QLatin1Char('\'')))
            tag.remove(0, 1);
        while (!tag.isEmpty() && (tag.back() == QLatin1Char('"') || tag.back() == QLatin1Char('\'')))
            tag.chop(1);
        while (tag.startsWith(QLatin1Char('#')))
            tag.remove(0, 1);
        tag = tag.toLower();
        if (!tag.isEmpty() && !out.tags.contains(tag))
            out.tags.append(tag);
    }
    return out;
}

std::map<QString, QString> frontMatterFields(const QString &markdown)
{
    // The key cannot contain a colon, so the line splits at its first one: "Title: Plan: B" gives
    // "title" and "Plan: B".
    static const QRegularExpression field(QStringLiteral("^([A-Za-z][A-Za-z0-9_ \\-]*):(.*)$"));
    std::map<QString, QString> fields;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    if (lines.isEmpty() || trimBlanks(lines[0]) != QLatin1String("---"))
        return fields;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = trimBlanks(lines[i]);
        if (line == QLatin1String("---") || line == QLatin1String("..."))
            return fields;
        // Indented lines belong to the list or map of the key above.
        if (lines[i].startsWith(QLatin1Char(' ')) || lines[i].startsWith(QLatin1Char('\t')))
            continue;
        const auto m = field.match(line);
        if (!m.hasMatch())
            continue;
        QString value = trimBlanks(m.captured(2));
        // Quotes are taken off only as a matching pair, which needs at least two characters; a
        // lone quote stays.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        const QString key = trimBlanks(m.captured(1)).toLower();
        // The first non-empty value of a key wins. An empty one is not recorded, so a later line
        // with the same key can still supply it.
        if (!value.isEmpty() && !fields.count(key))
            fields[key] = value;
    }
    // No closing line: no front matter.
    return {};
}

QString noteLinks(const QString &markdown, const std::map<QString, QString> &targets)
{
    static const QRegularExpression wiki(QStringLiteral("\\[\\[([^\\[\\]|]+)(?:\\|([^\\[\\]]+))?\\]\\]"));
    QStringList lines = markdown.split(QLatin1Char('\n'));
    bool fenced = false;
    for (QString &line : lines) {
        if (isFence(line)) {
            fenced = !fenced;
            continue;
        }
        if (fenced)
            continue;
        QString out;
        qsizetype last = 0;
        for (auto it = wiki.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            out += line.mid(last, m.capturedStart() - last);
            last = m.capturedEnd();
            const QString target = trimBlanks(m.captured(1));
            const QString alias = m.capturedStart(2) >= 0 ? trimBlanks(m.captured(2)) : QString();
            // The full name is tried first, then its last path piece, so an entry for "plans/trip"
            // wins over one for "trip". Both are lower-cased because the keys of targets are.
            const auto lookUp = [&](const QString &name) {
                auto found = targets.find(name.toLower());
                if (found == targets.end()) {
                    const QStringList pieces = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
                    if (!pieces.isEmpty())
                        found = targets.find(trimBlanks(pieces.last()).toLower());
                }
                return found;
            };
            const auto found = lookUp(target);
            // A link to an unknown note is put back exactly as written, brackets and alias
            // included.
            if (found == targets.end())
                out += m.captured(0);
            else
                out += QLatin1Char('[') + (alias.isEmpty() ? target : alias) + QStringLiteral("](ostrel://note/") + found->second + QLatin1Char(')');
        }
        out += line.mid(last);
        line = out;
    }
    return lines.join(QLatin1Char('\n'));
}

// Each folder name is reduced to characters the hashtag pattern also accepts: "My Notes/2024
// (old)" gives "my-notes/2024-old". None when no piece has a usable character left.
std::optional<QString> pathComponent(const QString &path)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression other(QStringLiteral("[^\\p{L}\\p{N}_\\-]"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList kept;
    for (QString piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Blanks must become "-" before the other characters are removed, or the words would run
        // together.
        piece = piece.toLower().replace(blanks, QStringLiteral("-")).remove(other);
        if (!piece.isEmpty())
            kept.append(piece);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char('/'));
}

} // namespace ostrel::NoteExport
