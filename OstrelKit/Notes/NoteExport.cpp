#include "OstrelKit/Notes/NoteExport.h"

#include "OstrelKit/Base/TextMeasure.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace ostrel::NoteExport {

namespace {

const QRegularExpression &noteLink()
{
    // Unicode properties: an address holding a no-break or another Unicode space is no note link.
    static const QRegularExpression expression(QStringLiteral("\\[([^\\[\\]]+)\\]\\(ostrel://note/[^)\\s]+\\)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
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
