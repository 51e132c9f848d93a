/*
 * Turns a desktop note's XML into Markdown and builds an import candidate from it, with metadata
 * and warnings. candidate() calls markdown() and catches its failure, so a note that can't be read
 * still yields a candidate with an empty body. notebook() works apart from them and takes a
 * notebook's name from a note's tags.
 */
#include "OstrelKit/Import/DesktopNoteConversion.h"
#include "OstrelKit/Base/TextMeasure.h"

#include "OstrelKit/Import/ImportCSV.h"
#include "OstrelKit/Import/ImportCandidateLimits.h"
#include "OstrelKit/Import/ImportHTML.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QXmlStreamReader>

namespace ostrel::DesktopNoteConversion {

using Strings::TextLookup;

namespace {

const QString notebookPrefix = QStringLiteral("system:notebook:");
const QString untitledNote = QStringLiteral("Untitled note");

QString isoDate(const QDateTime &date)
{
    // Converted to UTC first, so the text ends in "Z" and does not depend on the computer's time
    // zone.
    return date.toUTC().toString(Qt::ISODate);
}

} // namespace

QString notebook(const QStringList &tags)
{
    // The first matching tag wins: "system:notebook:Work" gives "Work". Without one the result is
    // empty.
    for (const QString &tag : tags)
        if (tag.startsWith(notebookPrefix))
            return tag.mid(notebookPrefix.size());
    return {};
}

// Reads the XML once from start to end, writing marks as elements open and close. Throws
// ImportCSV::Failure on a document type declaration or malformed XML, so callers must be ready to
// catch it. Elements not named here add no marks, but their text is kept.
QString markdown(const QString &xml)
{
    QXmlStreamReader reader(xml);
    QString out;
    QStringList wrappers; // closing marks, innermost last
    QString linkText;
    // Serves only as a flag: set, though empty, for "link:url" and unset for the other kinds. The
    // target itself comes from the link's text.
    std::optional<QString> link;
    bool inLink = false;
    int listDepth = 0;
    // Marks of the note's own formatting go out as they are; its text is escaped, so characters
    // typed in the note (an asterisk, a bracket) stay text and do not become Markdown.
    auto append = [&](const QString &mark) {
        // Marks inside a link are left out, because its text is gathered in linkText and written
        // at the closing tag. The wrappers list is still kept up, so later closing marks match.
        if (!inLink)
            out += mark;
    };
    auto appendText = [&](const QString &text) {
        if (inLink)
            linkText += text;
        else if (wrappers.contains(QStringLiteral("`")))
            out += text; // a code span shows backslashes: its text goes as typed
        else
            out += ImportHTML::escapedMarkdown(text);
    };
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            throw ImportCSV::Failure(QStringLiteral("This note can't be read."));
        if (token == QXmlStreamReader::StartElement) {
            const QString name = reader.qualifiedName().toString();
            if (name == QLatin1String("bold")) {
                append(QStringLiteral("**"));
                wrappers << QStringLiteral("**");
            } else if (name == QLatin1String("italic")) {
                append(QStringLiteral("*"));
                wrappers << QStringLiteral("*");
            } else if (name == QLatin1String("strikethrough")) {
                append(QStringLiteral("~~"));
                wrappers << QStringLiteral("~~");
            } else if (name == QLatin1String("monospace")) {
                append(QStringLiteral("`"));
                wrappers << QStringLiteral("`");
            } else if (name == QLatin1String("link:url") || name == QLatin1String("link:internal") ||
                       name == QLatin1String("link:broken")) {
                inLink = true;
                linkText.clear();
                link = name == QLatin1String("link:url") ? std::optional<QString>(QString()) : std::nullopt;
            } else if (name == QLatin1String("list")) {
                ++listDepth;
            } else if (name == QLatin1String("list-item")) {
                // Starts the item on a line of its own, which also replaces the break chopped from
                // the item before it.
                if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
                    out += QLatin1Char('\n');
                // Two spaces for each level below the first: depth 1 gives "- ", depth 3 gives
                // four spaces and "- ". The floor of 0 covers an item outside a list.
                out += QString(std::max(0, listDepth - 1) * 2, QLatin1Char(' ')) + QStringLiteral("- ");
            }
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            const QString name = reader.qualifiedName().toString();
            if (name == QLatin1String("bold") || name == QLatin1String("italic") || name == QLatin1String("strikethrough") ||
                name == QLatin1String("monospace")) {
                // The mark comes from the list rather than the element's name. That works because
                // well-formed XML closes elements in the reverse of the order they were opened.
                if (!wrappers.isEmpty())
                    append(wrappers.takeLast());
            } else if (name.startsWith(QLatin1String("link:")) && inLink) {
                inLink = false;
                // The target is trimmed but the shown text keeps its spaces. An internal or broken
                // link, or one whose target is not accepted, goes out as plain escaped text.
                const auto target = link ? ImportHTML::safeLinkTarget(linkText.trimmed()) : std::nullopt;
                const QString shown = ImportHTML::escapedMarkdown(linkText);
                out += target ? QLatin1Char('[') + shown + QStringLiteral("](") + *target + QLatin1Char(')') : shown;
            } else if (name == QLatin1String("list")) {
                listDepth = std::max(0, listDepth - 1);
            }
            continue;
        }
        if (token == QXmlStreamReader::Characters) {
            QString text = reader.text().toString();
            // A list item's own line break ends the item; the list adds its own.
            if (listDepth > 0 && text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            appendText(text);
        }
    }
    // The reader also reports its end on an error, so the loop can stop halfway; throwing here
    // discards the partial text.
    if (reader.hasError())
        throw ImportCSV::Failure(QStringLiteral("This note can't be read."));
    // The first line is the note's title.
    const qsizetype firstBreak = out.indexOf(QLatin1Char('\n'));
    // "Title\nText" leaves "Text". A note without a line break is all title, so its body is empty.
    out = firstBreak < 0 ? QString() : out.mid(firstBreak + 1);
    return out.trimmed();
}

// Builds a candidate even for an unreadable note, recording what was lost as metadata and warnings
// instead of failing.
ImportCandidate candidate(const DesktopNoteSnapshot &note, const DesktopNotebook &notebook)
{
    const QString title = notebook.title;
    const QString category = leadingGraphemes(title, 40);
    QString body;
    QStringList warnings;
    // Empty XML counts as unreadable, so it is never handed to markdown().
    bool unreadable = note.unreadable || note.xml.isEmpty();
    if (!unreadable) {
        try {
            body = markdown(note.xml);
        } catch (const ImportCSV::Failure &) {
            // The throw comes before the assignment, so body is still empty here.
            unreadable = true;
        }
    }
    ImportItem item = ImportItem::make(QStringLiteral("gnote:") + note.id, QStringLiteral("note"),
                                       note.title.isEmpty() ? untitledNote : note.title, body);
    item.tags = {category};
    item.sourceMetadata[QStringLiteral("source")] = QStringLiteral("gnote");
    item.sourceMetadata[QStringLiteral("source_id")] = note.id;
    item.sourceMetadata[QStringLiteral("folder")] = title;
    item.sourceMetadata[QStringLiteral("container_id")] = notebook.id;
    item.sourceMetadata[QStringLiteral("category")] = category;
    if (note.created)
        item.sourceMetadata[QStringLiteral("created")] = isoDate(*note.created);
    if (note.updated)
        item.sourceMetadata[QStringLiteral("updated")] = isoDate(*note.updated);
    // Both sizes are in UTF-16 units, so comparing them with each other, not with 40, is what
    // shows a cut: a title of 40 emoji can take 80 units and still fit.
    if (category.size() < title.size())
        warnings << TextLookup::localizedText(
            "This folder name exceeds the 40-character category limit. Check its shortened category name before importing.");
    if (unreadable) {
        item.sourceMetadata[QStringLiteral("content_status")] = QStringLiteral("title_only");
        warnings << TextLookup::localizedText("Title only. The original content couldn\u2019t be read.");
    } else {
        // The checks use the XML because the Markdown no longer tells an internal link from plain
        // text. A "<" typed in the note is escaped in XML text, so typing "<list" does not set off
        // the warning.
        const QString lower = note.xml.toLower();
        if (lower.contains(QLatin1String("<list")))
            warnings << TextLookup::localizedText("Check lists, checkboxes and tables. Their formatting may change during import.");
        if (lower.contains(QLatin1String("<link:internal")))
            warnings << TextLookup::localizedText("Links to other notes aren\u2019t imported.");
    }
    // A title alone is enough to go on with, and so is readable content without a title; only a
    // note lacking both is blocked.
    const bool blocked = note.title.isEmpty() && unreadable;
    return importCandidateWithSourceStatus(std::move(item), warnings, blocked);
}

} // namespace ostrel::DesktopNoteConversion
