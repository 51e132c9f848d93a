/*
 * Converts the parts of a Word package to Markdown in one forward pass over the XML. convert looks
 * up the parts, relationships maps image ids to package paths, and Reader turns start and end tags
 * into text. Text climbs through buffers: a run's text joins the open segment, segments of one
 * format join the paragraph, and the paragraph goes to the table cell or straight to the output.
 * Two flags collect what cannot be shown, and result turns them into a warning, so parse has to
 * run first.
 */
#include "OstrelKit/Import/ImportDOCX.h"

#include "OstrelKit/Import/ImportCSV.h"
#include "OstrelKit/Import/ImportHTML.h"

#include <QtCore/QXmlStreamReader>

#include <vector>

namespace ostrel::ImportDOCX {

namespace {

const QString lossesWarning = QStringLiteral("Some Word layout or links may differ. The original file is kept.");
const QString notConvertedWarning =
    QStringLiteral("This document contains tracked changes or embedded objects. Only the original file will be imported.");

// With namespace processing off, qualifiedName gives the prefix as the file writes it, and the
// code compares whole names such as "w:p" and "r:embed".
void prepare(QXmlStreamReader &xml)
{
    xml.setNamespaceProcessing(false);
}

// Example: Id "rId5" with Target "media/image1.png" becomes "rId5" -> "word/media/image1.png", a
// path from the package root like the keys of convert's entries. A repeated Id keeps the last
// target. Broken XML ends the loop without an error and leaves the targets read so far.
std::map<QString, QString> relationships(const QByteArray &part)
{
    std::map<QString, QString> targets;
    QXmlStreamReader xml(part);
    prepare(xml);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // A document type could declare entities that expand without bound: read no further.
        if (token == QXmlStreamReader::DTD)
            break;
        if (token != QXmlStreamReader::StartElement || xml.qualifiedName() != QLatin1String("Relationship"))
            continue;
        const auto attributes = xml.attributes();
        if (!attributes.hasAttribute(QStringLiteral("Id")) || !attributes.hasAttribute(QStringLiteral("Target")))
            continue;
        // Linked images live outside the package. Leaving them out makes blip find no target and
        // mark the document as complex.
        if (attributes.value(QStringLiteral("TargetMode")) == QLatin1String("External"))
            continue;
        targets[attributes.value(QStringLiteral("Id")).toString()] =
            QStringLiteral("word/") + attributes.value(QStringLiteral("Target")).toString();
    }
    return targets;
}

// Holds the state of one document: nothing resets the output or the flags, so each document needs
// its own Reader.
class Reader {
public:
    // The resolver is kept by reference and must outlive the Reader, while the relations are
    // owned.
    Reader(std::map<QString, QString> relations, const AssetResolver &asset) : m_relations(std::move(relations)), m_asset(asset) {}

    // False when the document is not well-formed (or declares a document type).
    bool parse(const QByteArray &document)
    {
        QXmlStreamReader xml(document);
        prepare(xml);
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::DTD:
                // Word never writes one; internal entities could expand a small part into gigabytes.
                return false;
            case QXmlStreamReader::StartElement:
                start(xml.qualifiedName().toString(), xml.attributes());
                break;
            case QXmlStreamReader::EndElement:
                end(xml.qualifiedName().toString());
                break;
            case QXmlStreamReader::Characters:
                // White space between tags and text outside w:t, such as field codes, is not note
                // text and is dropped.
                if (m_collecting)
                    sink() += ImportHTML::escapedMarkdown(xml.text().toString());
                break;
            default:
                break;
            }
        }
        // atEnd is also true after an error, so the loop ends the same way for complete and for
        // broken XML; only hasError tells them apart.
        return !xml.hasError();
    }

    Result result() const
    {
        if (m_attachmentOnly)
            return {QString(), {notConvertedWarning}};
        Result out{m_output.trimmed(), {}};
        if (m_complex)
            out.warnings.append(lossesWarning);
        return out;
    }

private:
    void start(const QString &name, const QXmlStreamAttributes &attributes)
    {
        if (name == QLatin1String("w:p")) {
            m_paragraph.clear();
            m_segment.clear();
            m_segmentFormat = {};
            m_heading = 0;
            m_list = false;
            m_numbered = false;
        } else if (name == QLatin1String("w:r")) {
            // While this is off, w:b and its like are ignored: inside paragraph properties they
            // format the paragraph mark, not any text.
            m_inRun = true;
            m_runFormat = {};
            m_runText.clear();
        } else if (m_inRun && (name == QLatin1String("w:b") || name == QLatin1String("w:i") || name == QLatin1String("w:strike"))) {
            // <w:b/> switches on; w:val "0", "false" or "off" switches off.
            const QString value = attributes.value(QStringLiteral("w:val")).toString().toLower();
            const bool on = value != QLatin1String("0") && value != QLatin1String("false") && value != QLatin1String("off");
            (name == QLatin1String("w:b") ? m_runFormat.bold : name == QLatin1String("w:i") ? m_runFormat.italic : m_runFormat.strike) = on;
        } else if (m_inRun && name == QLatin1String("w:rStyle")) {
            const QString value = attributes.value(QStringLiteral("w:val")).toString().toLower();
            if (value == QLatin1String("strong"))
                m_runFormat.bold = true;
            else if (value == QLatin1String("emphasis"))
                m_runFormat.italic = true;
        } else if (name == QLatin1String("w:t")) {
            m_collecting = true;
        } else if (name == QLatin1String("w:tabs")) {
            m_inTabStops = true;
        } else if (name == QLatin1String("w:tab")) {
            // Inside w:tabs it only defines a tab stop; a leading tab would make a code block.
            if (!m_inTabStops)
                sink() += QLatin1Char('\t');
        } else if (name == QLatin1String("w:br")) {
            sink() += QLatin1Char('\n');
        } else if (name == QLatin1String("w:pStyle")) {
            const QString value = attributes.value(QStringLiteral("w:val")).toString().toLower();
            if (value.startsWith(QLatin1String("heading")) && !value.isEmpty()) {
                // "Heading2" gives 2, while "Heading9" leaves m_heading at 0 and so writes no #
                // marks.
                const QChar last = value.back();
                if (last >= QLatin1Char('1') && last <= QLatin1Char('6'))
                    m_heading = last.digitValue();
            }
            // Lists made by a list style carry no numbering of their own in the paragraph.
            const QString compact = QString(value).remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
            if (compact.startsWith(QLatin1String("listbullet")))
                m_list = true;
            else if (compact.startsWith(QLatin1String("listnumber")))
                m_list = m_numbered = true;
        } else if (name == QLatin1String("w:numPr")) {
            // w:numPr marks a list item but does not say here which kind, so the item gets "- "
            // unless the paragraph's style has set m_numbered.
            m_list = true;
        } else if (name == QLatin1String("w:tbl")) {
            // Only the outermost table gets rows. Text of a nested table gathers in the outer
            // cell, because cells and rows close at depth 1 only.
            ++m_tableDepth;
            if (m_tableDepth == 1) {
                m_table = true;
                m_cell.clear();
                m_row.clear();
                m_rows.clear();
            } else {
                m_complex = true;
            }
        } else if (name == QLatin1String("a:blip")) {
            blip(attributes);
        } else if (name == QLatin1String("w:ins") || name == QLatin1String("w:del") || name == QLatin1String("w:object") ||
                   name == QLatin1String("w:altChunk") || name == QLatin1String("w:txbxContent")) {
            // Parsing still goes on to the end, so broken XML further down makes convert throw all
            // the same.
            m_attachmentOnly = true;
        } else if (name == QLatin1String("w:hyperlink") || name == QLatin1String("w:gridSpan") ||
                   name == QLatin1String("w:vMerge")) {
            // The text inside these is kept; the link's address and the merging of cells are lost,
            // hence the warning.
            m_complex = true;
        }
    }

    // Each way to miss the picture, be it no r:embed, an unknown id, or a resolver that is unset
    // or returns none, leaves the text as it is and sets m_complex.
    void blip(const QXmlStreamAttributes &attributes)
    {
        if (!attributes.hasAttribute(QStringLiteral("r:embed"))) {
            m_complex = true;
            return;
        }
        const auto target = m_relations.find(attributes.value(QStringLiteral("r:embed")).toString());
        if (target == m_relations.end()) {
            m_complex = true;
            return;
        }
        // Calling an empty std::function throws, so it is tested first. What the resolver returns
        // is Markdown already and is not escaped.
        const std::optional<QString> shown = m_asset ? m_asset(target->second) : std::nullopt;
        if (shown)
            sink() += *shown;
        else
            m_complex = true;
    }

    void end(const QString &name)
    {
        if (name == QLatin1String("w:t")) {
            m_collecting = false;
        } else if (name == QLatin1String("w:r")) {
            m_inRun = false;
            // The pending segment must be written in its own format before this run's text joins.
            // Two bold runs "Hel" and "lo" have equal formats, skip the flush and come out as
            // "**Hello**", not "**Hel****lo**".
            if (!(m_runFormat == m_segmentFormat))
                flushSegment();
            m_segmentFormat = m_runFormat;
            m_segment += m_runText;
            m_runText.clear();
        } else if (name == QLatin1String("w:tabs")) {
            m_inTabStops = false;
        } else if (name == QLatin1String("w:p")) {
            // The last runs are still in m_segment and would be lost without this, as the next w:p
            // clears it.
            flushSegment();
            // A Markdown table row is one line, so the paragraphs of a cell are joined by a space,
            // and heading and list marks are left out.
            if (m_table) {
                if (!m_cell.isEmpty())
                    m_cell += QLatin1Char(' ');
                m_cell += m_paragraph;
            } else {
                QString prefix;
                // A heading wins over a list mark. Numbered items all get "1. "; Markdown
                // renderers count up from the first number.
                if (m_heading >= 1)
                    prefix = QString(m_heading, QLatin1Char('#')) + QLatin1Char(' ');
                else if (m_list)
                    prefix = m_numbered ? QStringLiteral("1. ") : QStringLiteral("- ");
                // The items of one list follow each other line by line.
                const bool item = m_heading < 1 && m_list;
                // Turns the blank line after the previous item into a plain line end: "- a\n\n"
                // plus item b gives "- a\n- b\n\n".
                if (item && m_lastWasItem && m_output.endsWith(QLatin1String("\n\n")))
                    m_output.chop(1);
                m_lastWasItem = item;
                m_output += prefix + m_paragraph + QStringLiteral("\n\n");
            }
        } else if (name == QLatin1String("w:tc")) {
            if (m_tableDepth == 1) {
                m_row.append(m_cell.trimmed());
                m_cell.clear();
            }
        } else if (name == QLatin1String("w:tr")) {
            if (m_tableDepth == 1) {
                m_rows.push_back(m_row);
                m_row.clear();
            }
        } else if (name == QLatin1String("w:tbl")) {
            const int was = m_tableDepth;
            m_tableDepth = std::max(0, m_tableDepth - 1);
            if (was == 1) {
                m_table = false;
                writeTable();
            }
        }
    }

    // Rows {a, b, c} and {d} give width 3, so the second is filled up to "| d |  |  |". The first
    // row becomes the header, followed by the "---" line that Markdown tables require.
    void writeTable()
    {
        qsizetype width = 0;
        for (const QStringList &row : m_rows)
            width = std::max(width, row.size());
        bool first = true;
        for (QStringList row : m_rows) {
            while (row.size() < width)
                row.append(QString());
            for (QString &cell : row)
                cell.replace(QLatin1String("|"), QLatin1String("\\|"));
            m_output += QStringLiteral("| ") + row.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
            if (first) {
                QStringList rule;
                for (qsizetype i = 0; i < width; ++i)
                    rule.append(QStringLiteral("---"));
                m_output += QStringLiteral("| ") + rule.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
                first = false;
            }
        }
        m_output += QLatin1Char('\n');
        m_rows.clear();
    }

    struct Format {
        bool bold = false;
        bool italic = false;
        bool strike = false;
        friend bool operator==(const Format &, const Format &) = default;
    };

    // Where text goes: the open run's, or the paragraph's when no run is open.
    QString &sink() { return m_inRun ? m_runText : m_paragraph; }

    // Runs of one format are written as one: Word splits a bold phrase into many runs. Markers
    // go around the words, never around the blanks at either end.
    void flushSegment()
    {
        // Example: " word " in bold and italic becomes " **word** " and then " ***word*** ". A
        // blank segment gets no markers, because from runs up to to.
        QString text = m_segment;
        m_segment.clear();
        for (const auto &[on, marker] : {std::pair{m_segmentFormat.bold, "**"}, std::pair{m_segmentFormat.italic, "*"},
                                         std::pair{m_segmentFormat.strike, "~~"}}) {
            if (!on)
                continue;
            qsizetype from = 0, to = text.size();
            while (from < to && text[from].isSpace())
                ++from;
            while (to > from && text[to - 1].isSpace())
                --to;
            if (from < to)
                text = text.left(from) + QLatin1String(marker) + text.mid(from, to - from) + QLatin1String(marker) + text.mid(to);
        }
        m_paragraph += text;
        m_segmentFormat = {};
    }

    QString m_output;
    QString m_paragraph;
    QString m_segment;
    QString m_runText;
    Format m_segmentFormat;
    Format m_runFormat;
    bool m_inRun = false;
    bool m_numbered = false;
    bool m_lastWasItem = false;
    bool m_collecting = false;
    bool m_inTabStops = false;
    int m_heading = 0;
    bool m_list = false;
    bool m_table = false;
    bool m_complex = false;
    bool m_attachmentOnly = false;
    int m_tableDepth = 0;
    QString m_cell;
    QStringList m_row;
    std::vector<QStringList> m_rows;
    std::map<QString, QString> m_relations;
    const AssetResolver &m_asset;
};

} // namespace

Result convert(const std::map<QString, QByteArray> &entries, const AssetResolver &asset)
{
    const auto document = entries.find(QStringLiteral("word/document.xml"));
    if (document == entries.end() || !entries.count(QStringLiteral("[Content_Types].xml")))
        throw ImportCSV::Failure(QStringLiteral("This is not a Word document."));
    // The relationships part is optional. Without it the map is empty and each embedded picture
    // counts as lost.
    std::map<QString, QString> targets;
    if (const auto rels = entries.find(QStringLiteral("word/_rels/document.xml.rels")); rels != entries.end())
        targets = relationships(rels->second);
    Reader reader(std::move(targets), asset);
    if (!reader.parse(document->second))
        throw ImportCSV::Failure(QStringLiteral("The Word document contains invalid XML."));
    return reader.result();
}

} // namespace ostrel::ImportDOCX
