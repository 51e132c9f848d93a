#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Notes/NoteExport.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTextBoundaryFinder>

#include <utility>

namespace ostrel {

namespace {

// A line of "=" (or of two or more "-") under a line of text underlines it as a heading: it is
// the heading's mark, not text of its own.
bool isHeadingUnderline(const QString &trimmed)
{
    static const QRegularExpression underline(QStringLiteral("^(?:=+|-{2,})\r?$"));
    return underline.match(trimmed).hasMatch();
}

// The non-empty plain-text lines of a body, fences kept literally; at most `limit` of them.
QStringList plainLines(const QString &markdown, qsizetype limit = -1)
{
    QStringList out;
    bool fenced = false;
    bool underText = false;
    for (const QStringView line : QStringView(markdown).tokenize(QLatin1Char('\n'))) {
        const QString whole = line.toString();
        const QString trimmed = trimSpacesAndTabs(whole);
        const bool afterText = std::exchange(underText, !fenced && !trimmed.trimmed().isEmpty());
        if (trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"))) {
            fenced = !fenced;
            underText = false;
            continue;
        }
        if (!fenced && afterText && isHeadingUnderline(trimmed)) {
            underText = false;
            continue;
        }
        const QString text = trimSpacesAndTabs(fenced ? whole : NoteExport::plainTextLine(whole, trimmed));
        if (!text.isEmpty()) {
            out.append(text);
            if (out.size() == limit)
                break;
        }
    }
    return out;
}

} // namespace

QString trimSpacesAndTabs(const QString &text)
{
    auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool containsNonWhitespace(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return true;
    }
    return false;
}

QString NoteTitle::from(const QString &markdown)
{
    // Only the first line counts: a long body is not converted for its title.
    const QStringList lines = plainLines(markdown, 1);
    return lines.isEmpty() ? QString() : leadingGraphemes(lines.first(), 120);
}

QString NoteTitle::writtenInto(const QString &title, const QString &body)
{
    QString line;
    for (const QString &candidate : title.split(QLatin1Char('\n'))) {
        line = trimSpacesAndTabs(candidate).trimmed();
        if (!line.isEmpty())
            break;
    }
    if (line.isEmpty())
        return body;
    const QString heading = QStringLiteral("# ") + line;
    const QString wanted = from(heading);
    if (wanted.isEmpty() || from(body) == wanted)
        return body;
    return containsNonWhitespace(body) ? heading + QStringLiteral("\n\n") + body : heading + QLatin1Char('\n');
}

QString NoteSnippet::from(const QString &markdown)
{
    const QStringList lines = plainLines(markdown);
    QStringList parts;
    int total = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        parts.append(lines[i]);
        total += graphemeCount(lines[i]) + 1;
        if (total > 239)
            break;
    }
    return leadingGraphemes(parts.join(QLatin1Char(' ')), maxLength);
}

} // namespace ostrel
