#include "OstrelKit/Notes/NoteExport.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace ostrel::NoteExport {

namespace {

// Unicode space separators and the tab.
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QString trimmedBlanks(const QString &line)
{
    qsizetype from = 0, to = line.size();
    while (from < to && isBlank(line[from]))
        ++from;
    while (to > from && isBlank(line[to - 1]))
        --to;
    return line.mid(from, to - from);
}

const QRegularExpression &noteLink()
{
    static const QRegularExpression expression(QStringLiteral("\\[([^\\[\\]]+)\\]\\(ostrel://note/[^)\\s]+\\)"));
    return expression;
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
        const QString test = trimmedBlanks(line);
        if (test.startsWith(QLatin1String("```")) || test.startsWith(QLatin1String("~~~"))) {
            inFence = !inFence;
            continue;
        }
        if (!inFence)
            line.replace(noteLink(), QStringLiteral("[[\\1]]"));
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

} // namespace ostrel::NoteExport
