#include "OstrelKit/Help/ImportNotePreview.h"

#include "OstrelKit/Base/HTMLEntities.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <md4c.h>

#include <optional>

namespace ostrel {

namespace {

bool horizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The line without horizontal white space at its ends (never line breaks).
QString trimmed(const QString &line)
{
    qsizetype start = 0, end = line.size();
    while (start < end && horizontalSpace(line[start]))
        ++start;
    while (end > start && horizontalSpace(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

bool indentedCode(const QString &line)
{
    return line.startsWith(QLatin1String("    ")) || line.startsWith(QLatin1Char('\t'));
}

// The desktop's notes app names its own items "gnote" before a plan marks them "notes"; its
// empty bold or italic spans come out as the same lone markers.
bool fromNotesApplication(const ImportItem &item)
{
    const auto source = item.sourceMetadata.find(QStringLiteral("source"));
    const auto app = item.sourceMetadata.find(QStringLiteral("import_app"));
    return (source != item.sourceMetadata.end()
            && (source->second == QLatin1String("apple-notes") || source->second == QLatin1String("gnote")))
           || (app != item.sourceMetadata.end() && app->second == QLatin1String("notes"));
}

// Drops the markers the Notes application leaves around nothing; fenced code stays as it is.
QStringList withoutEmptyEmphasis(const QStringList &lines)
{
    static const QRegularExpression emptyEmphasis(QStringLiteral("^(\\*{1,2}|_{1,2}|~~)\\s+\\1$"));
    static const QStringList loneMarkers{QStringLiteral("*"), QStringLiteral("**"), QStringLiteral("_"),
                                         QStringLiteral("__"), QStringLiteral("~~")};
    QStringList out;
    // The open fence's character and length; a length of 0 means no fence is open.
    QChar fenceChar;
    qsizetype fenceRun = 0;
    bool markerOpen = false;
    qsizetype markerAt = -1;
    for (const QString &line : lines) {
        if (indentedCode(line)) {
            out << line;
            markerOpen = false;
            continue;
        }
        const QString t = trimmed(line);
        qsizetype run = 0;
        while (run < t.size() && (t[run] == QLatin1Char('`') || t[run] == QLatin1Char('~')))
            ++run;
        if (fenceRun > 0) {
            out << line;
            markerOpen = false;
            if (run > 0 && t[0] == fenceChar && run >= fenceRun) {
                bool onlyBlanks = true;
                for (qsizetype i = run; i < t.size(); ++i)
                    onlyBlanks = onlyBlanks && (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char('\t'));
                if (onlyBlanks)
                    fenceRun = 0;
            }
            continue;
        }
        if (run >= 3) {
            fenceChar = t[0];
            fenceRun = run;
            out << line;
            continue;
        }
        if (emptyEmphasis.match(t).hasMatch())
            continue;
        if (loneMarkers.contains(t)) {
            if (markerOpen && markerAt >= 0 && markerAt < out.size() && trimmed(out[markerAt]) == t) {
                out.removeAt(markerAt);
                markerOpen = false;
            } else {
                out << line;
                markerAt = out.size() - 1;
                markerOpen = true;
            }
            continue;
        }
        out << line;
        if (!t.isEmpty())
            markerOpen = false;
    }
    return out;
}

// What a line shows when read as Markdown, and the same with its character references as
// written; nullopt when it cannot be read.
struct ShownText {
    QString decoded;
    QString written;
};

std::optional<ShownText> shownText(const QString &line)
{
    struct Reader {
        QByteArray text;
        QByteArray written;
    } reader;
    MD_PARSER md{};
    md.abi_version = 0;
    md.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;
    md.enter_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
    md.leave_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
    md.enter_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    md.leave_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    md.text = [](MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *data) {
        auto *r = static_cast<Reader *>(data);
        switch (type) {
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
            r->text += ' ';
            r->written += ' ';
            break;
        case MD_TEXT_NULLCHAR:
            r->text += "\xEF\xBF\xBD";
            r->written += "\xEF\xBF\xBD";
            break;
        case MD_TEXT_HTML:
            break;
        case MD_TEXT_ENTITY: {
            // "&amp;" shows as "&".
            const QString reference = QString::fromUtf8(text, qsizetype(size));
            r->text += HTMLEntities::decode(reference).value_or(reference).toUtf8();
            r->written.append(text, qsizetype(size));
            break;
        }
        default:
            r->text.append(text, qsizetype(size));
            r->written.append(text, qsizetype(size));
            break;
        }
        return 0;
    };
    const QByteArray utf8 = line.toUtf8();
    if (md_parse(utf8.constData(), MD_SIZE(utf8.size()), &md, &reader) != 0)
        return std::nullopt;
    return ShownText{QString::fromUtf8(reader.text), QString::fromUtf8(reader.written)};
}

QString normalised(QString text)
{
    text.remove(QChar(0xFEFF));
    text.remove(QChar(0x200B));
    return text.simplified().normalized(QString::NormalizationForm_C);
}

} // namespace

QString importNotePreviewMarkdown(const ImportItem &item)
{
    QString body = item.body;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = body.split(QLatin1Char('\n'));
    if (fromNotesApplication(item))
        lines = withoutEmptyEmphasis(lines);

    // A first line that is only the title again goes, with the underline of a heading written so.
    qsizetype first = 0;
    while (first < lines.size() && trimmed(lines[first]).isEmpty())
        ++first;
    if (first < lines.size() && !indentedCode(lines[first])) {
        const QString line = lines[first];
        // A title taken from the same line by the file reader keeps its references as written, so
        // either reading of the line is the title.
        const ShownText shown = shownText(line).value_or(ShownText{line, line});
        const QString title = normalised(item.title);
        if (normalised(shown.decoded) == title || normalised(shown.written) == title) {
            lines.erase(lines.begin(), lines.begin() + first + 1);
            static const QRegularExpression underline(QStringLiteral("^\\s*(?:=+|-+)\\s*$"));
            if (!trimmed(line).startsWith(QLatin1Char('#')) && !lines.isEmpty() && underline.match(trimmed(lines.first())).hasMatch())
                lines.removeFirst();
        }
    }

    while (!lines.isEmpty() && trimmed(lines.first()).isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && trimmed(lines.last()).isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

} // namespace ostrel
