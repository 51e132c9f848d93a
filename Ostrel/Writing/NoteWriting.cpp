#include "Ostrel/Writing/NoteWriting.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Design/MarkdownRenderer.h"
#include "OstrelKit/Base/TextMeasure.h"

#include <QtCore/QStringList>

namespace ostrel {

namespace {

// A Markdown heading: one to six "#" and then a blank or the line's end. A line like "#work #q3"
// is tags, not a heading, and must survive a retitle and its undo.
bool startsWithHeadingMark(const QString &line)
{
    const QString text = trimmedBlanks(line);
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == u'#')
        ++marks;
    if (marks == 0 || marks > 6)
        return false;
    return marks == text.size() || text[marks] == u' ' || text[marks] == u'\t';
}

} // namespace

QString validatedWritingTitle(const QString &proposed)
{
    // One set trimmed together: `# "Plan"` loses the blank between the mark and the quote too.
    const auto trimmable = [](QChar c) { return c.isSpace() || c == u'#' || c == u'"' || c == u'\''; };
    qsizetype from = 0, to = proposed.size();
    while (from < to && trimmable(proposed[from]))
        ++from;
    while (to > from && trimmable(proposed[to - 1]))
        --to;
    const QString title = proposed.mid(from, to - from);
    if (title.isEmpty() || graphemeCount(title) > 500 || title.contains(u'\n') || title.contains(u'\r'))
        throw WritingChangeError(WritingChangeError::Kind::invalidTitle);
    return title;
}

QString noteBodyFirstLineTitle(const QString &body)
{
    const QString first = body.section(QLatin1Char('\n'), 0, 0);
    return first.startsWith(QLatin1String("# ")) ? first.mid(2) : first;
}

QString noteBodyReplacingTitle(const QString &body, const QString &title)
{
    QStringList lines = body.split(QLatin1Char('\n'));
    const QString heading = QStringLiteral("# ") + title;
    if (startsWithHeadingMark(lines.front()))
        lines.front() = heading;
    else
        lines.prepend(heading);
    return lines.join(QLatin1Char('\n'));
}

QString noteBodyRestoringTitle(const QString &current, const QString &applied, const QString &previous)
{
    QStringList lines = current.split(QLatin1Char('\n'));
    if (lines.front() != QStringLiteral("# ") + applied)
        throw WritingChangeError(WritingChangeError::Kind::changed);
    const QString previousFirst = previous.section(QLatin1Char('\n'), 0, 0);
    if (startsWithHeadingMark(previousFirst))
        lines.front() = previousFirst;
    else
        lines.removeFirst();
    return lines.join(QLatin1Char('\n'));
}

QString markdownWithCheckboxGlyphs(QString markdown)
{
    // The renderer's own rewrite, so every preview shows the same boxes.
    return MarkdownRenderer::replacingTaskCheckboxes(markdown);
}

} // namespace ostrel
