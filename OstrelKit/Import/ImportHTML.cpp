/*
 * Turns HTML, including ENML, the note markup of Evernote exports, into Markdown in one forward
 * scan. run cuts the input into text and tags; text decodes and escapes, and tag chooses what each
 * element writes to the single output string m_out. Formats, table cells and list markers are
 * remembered as offsets into m_out, and formats and cells are rewritten when they close, so code
 * that shortens the output must first close the formats opened beyond that point. Stray, crossed
 * and unclosed tags are tolerated, and run closes what is still open at the end.
 */
#include "OstrelKit/Import/ImportHTML.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <algorithm>
#include <limits>
#include <vector>

namespace ostrel::ImportHTML {

QString decodeEntities(const QString &text)
{
    static const QRegularExpression numeric(QStringLiteral("&#(x[0-9a-fA-F]+|[0-9]+);"));
    QString out = text;
    std::vector<QRegularExpressionMatch> matches;
    for (auto it = numeric.globalMatch(text); it.hasNext();)
        matches.push_back(it.next());
    // Going from the last match to the first keeps the offsets of the earlier ones valid while the
    // text shrinks. "&#65;&#x42;" becomes "AB".
    for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
        const QString digits = m->captured(1);
        bool ok = false;
        const bool hex = digits.startsWith(QLatin1Char('x'));
        const qulonglong value = hex ? digits.mid(1).toULongLong(&ok, 16) : digits.toULongLong(&ok, 10);
        // Numbers that overflow, lie beyond Unicode or fall in the surrogate range are no
        // characters; their reference stays in the text as written, as with "&#xD800;".
        if (!ok || value > 0xFFFFFFFFull || value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF))
            continue;
        const char32_t scalar = char32_t(value);
        out.replace(m->capturedStart(), m->capturedLength(), QString::fromUcs4(&scalar, 1));
    }
    out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // Must come last: "&amp;lt;" stands for the text "&lt;" and would turn into "<" if the
    // ampersand were decoded before.
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

// Returns the target unchanged, or none when it cannot stand in a Markdown link or its scheme is
// not http, https or mailto. Relative addresses have no scheme and so give none.
std::optional<QString> safeLinkTarget(const QString &text)
{
    // A line break or parenthesis could end the "](...)" that link writes too early.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('(') || c == QLatin1Char(')'))
            return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return std::nullopt;
    return text;
}

// "a*b<c" becomes "a\*b&lt;c". The text is read once, so the added backslashes are not escaped
// again. The bar | is not in the set; the table code escapes it itself.
QString escapedMarkdown(const QString &text)
{
    static const QString special = QStringLiteral("\\`*_[]~");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'<')
            out += QLatin1String("&lt;");
        else if (special.contains(c))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

namespace {

struct FormatEntry {
    QString name;
    // None when an outer element already writes this marker; pop then writes nothing.
    std::optional<QString> marker;
    qsizetype start;
};

bool isBlankText(QStringView text)
{
    return text.trimmed().isEmpty();
}

// Serves one run: the members carry its state and nothing resets them for a second.
class Converter {
public:
    explicit Converter(const ImageResolver &resolver) : m_resolver(resolver) {}

    Result run(const QString &html, const CancellationToken &cancel)
    {
        // A hand-written scan: each character is looked at a bounded number of times, whatever
        // the nesting, and nothing recurses.
        const qsizetype n = html.size();
        qsizetype i = 0;
        int sinceCheck = 0;
        while (i < n) {
            if (++sinceCheck == 4096) {
                sinceCheck = 0;
                cancel.throwIfCancelled();
            }
            if (html[i] != u'<') {
                qsizetype end = html.indexOf(u'<', i);
                if (end < 0)
                    end = n;
                text(html.mid(i, end - i));
                i = end;
                continue;
            }
            // As HTML parses it: a "<" that starts no tag, end tag, comment or declaration is text.
            if (!opensMarkup(html, i)) {
                text(QStringLiteral("<"));
                ++i;
                continue;
            }
            if (QStringView(html).sliced(i).startsWith(u"<!--")) {
                // A comment that never closes falls through and ends at a later ">" like a tag; it
                // has no name, so tag writes nothing for it.
                const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
                if (close >= 0) {
                    i = close + 3;
                    continue;
                }
            }
            const qsizetype end = tagEnd(html, i);
            if (end < 0) {
                // No later "<" can close either: the rest is text.
                text(html.mid(i));
                break;
            }
            const QString token = html.mid(i, end + 1 - i);
            if (token.size() > 1)
                tag(token);
            else
                text(token);
            i = end + 1;
        }
        // The table goes first: endTable cuts the output back and writes the rows anew, so formats
        // opened inside it have to close there and not in the loop below.
        if (m_table)
            endTable();
        while (!m_formats.empty())
            pop();
        // Headings and lists add breaks without looking at what came before; the surplus, also at
        // both ends, is removed here.
        Result result{collapseBlankLines(m_out).trimmed(), {}};
        if (m_missingImage)
            result.warnings.append(QStringLiteral("Some images are missing or remote. They were not downloaded."));
        return result;
    }

    static bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

    static bool opensMarkup(const QString &html, qsizetype at)
    {
        if (at + 1 >= html.size())
            return false;
        const QChar next = html[at + 1];
        if (isAsciiLetter(next) || next == u'!' || next == u'?')
            return true;
        return next == u'/' && at + 2 < html.size() && isAsciiLetter(html[at + 2]);
    }

    // The index of the ">" that closes the tag opened at `from` (quoted values may hold ">"),
    // or -1 when the text ends first. A quote that never closes is an ordinary character.
    qsizetype tagEnd(const QString &html, qsizetype from)
    {
        // For a tag with title="x > y" the > inside the quotes is jumped over and the one after
        // them is returned.
        for (qsizetype j = from + 1; j < html.size(); ++j) {
            const QChar c = html[j];
            if (c == u'>')
                return j;
            if (c == u'"' || c == u'\'') {
                qsizetype &none = c == u'"' ? m_noDoubleQuoteFrom : m_noSingleQuoteFrom;
                if (j + 1 >= none)
                    continue;
                const qsizetype close = html.indexOf(c, j + 1);
                if (close < 0) {
                    none = j + 1;
                    continue;
                }
                j = close;
            }
        }
        return -1;
    }

    // Runs of three or more line breaks become two, in one pass.
    static QString collapseBlankLines(const QString &text)
    {
        QString out;
        out.reserve(text.size());
        int breaks = 0;
        for (const QChar c : text) {
            // "a\n\n\n\nb" becomes "a\n\nb"; any other character, a space too, starts the count
            // anew.
            breaks = c == u'\n' ? breaks + 1 : 0;
            if (breaks <= 2)
                out.append(c);
        }
        return out;
    }

private:
    void append(const QString &s) { m_out += s; }

    void blockBreak()
    {
        // A block that opens an item or a quote (ENML writes <li><div>…</div></li>) is its text:
        // a break there would leave the marker empty and the text outside the list.
        if (m_out.size() == m_markerEnd)
            return;
        // The end of one paragraph and the start of the next thus leave one blank line, not two. A
        // break at the very start is still written, and run trims it.
        if (!m_out.endsWith(QLatin1String("\n\n")))
            append(QStringLiteral("\n\n"));
    }

    void text(const QString &token)
    {
        if (!m_skip.empty())
            return;
        // The order matters: "&#42;" decodes to "*" and is then escaped to "\*", so a coded
        // character does not become Markdown markup.
        append(escapedMarkdown(decodeEntities(token)));
    }

    void tag(const QString &token)
    {
        // Lower case is for the name only; attributes are read from token itself, so that their
        // values keep their case.
        const QString lower = token.toLower();
        const bool closing = lower.startsWith(QLatin1String("</"));
        QString name;
        // Reads up to the first character that cannot be in a name: "<br/>" gives "br",
        // "</en-note>" gives "en-note", and "<!DOCTYPE" gives an empty name that matches nothing
        // below.
        for (qsizetype i = closing ? 2 : 1; i < lower.size(); ++i) {
            const QChar c = lower[i];
            if (!(c.isLetterOrNumber() || c == QLatin1Char('-')))
                break;
            name.append(c);
        }
        static const QSet<QString> skipped = {"script", "style", "iframe", "object", "noscript", "head"};
        if (skipped.contains(name)) {
            if (closing) {
                // Only the end tag of the innermost skipped element ends it; another one is
                // ignored.
                if (!m_skip.empty() && m_skip.back() == name)
                    m_skip.pop_back();
            } else if (!token.endsWith(QLatin1String("/>"))) {
                // A self-closing one is not pushed: with no end tag to pop it, the text after it
                // would be dropped.
                m_skip.push_back(name);
            }
            return;
        }
        // Tags inside a skipped element write nothing and must not touch the open formats, lists
        // or tables.
        if (!m_skip.empty())
            return;
        readAttributes(token);
        const bool selfClosing = token.endsWith(QLatin1String("/>"));

        if (name == QLatin1String("br")) {
            append(QStringLiteral("\n"));
        } else if (name == QLatin1String("p") || name == QLatin1String("div") || name == QLatin1String("section") ||
                   name == QLatin1String("article") || name == QLatin1String("en-note")) {
            blockBreak();
        } else if (name.size() == 2 && name[0] == QLatin1Char('h') && name[1] >= QLatin1Char('1') && name[1] <= QLatin1Char('6')) {
            // Opening and closing tag both write a break: an h2 holding "T" gives "\n\n## T\n\n".
            append(QStringLiteral("\n\n"));
            if (!closing)
                append(QString(name[1].digitValue(), QLatin1Char('#')) + QLatin1Char(' '));
        } else if (name == QLatin1String("strong") || name == QLatin1String("b")) {
            format(name, closing, selfClosing, QStringLiteral("**"));
        } else if (name == QLatin1String("em") || name == QLatin1String("i")) {
            format(name, closing, selfClosing, QStringLiteral("*"));
        } else if (name == QLatin1String("del") || name == QLatin1String("s")) {
            format(name, closing, selfClosing, QStringLiteral("~~"));
        } else if (name == QLatin1String("blockquote")) {
            if (!closing)
                marker(QStringLiteral("\n> "));
        } else if (name == QLatin1String("li")) {
            if (closing) {
                append(QStringLiteral("\n"));
            } else if (!m_lists.empty() && m_lists.back().ordered) {
                // Each list counts for itself: with start 3 the items get "3. " and "4. ", and a
                // nested list does not disturb the outer number.
                marker(QLatin1Char('\n') + QString::number(m_lists.back().next++) + QStringLiteral(". "));
            } else {
                marker(QStringLiteral("\n- "));
            }
        } else if (name == QLatin1String("ul") || name == QLatin1String("ol")) {
            append(QStringLiteral("\n"));
            if (closing) {
                if (!m_lists.empty())
                    m_lists.pop_back();
            } else if (!selfClosing) {
                bool ok = false;
                // A missing, unreadable or negative start counts as 1.
                const int start = m_attributes.value(QStringLiteral("start")).toInt(&ok);
                m_lists.push_back({name == QLatin1String("ol"), ok && start >= 0 ? start : 1});
            }
        } else if (name == QLatin1String("table")) {
            // Only the outermost table is built. With one table nested in another, depth 0 to 1
            // begins the table, 1 to 2 and 2 to 1 write a space, and 1 to 0 ends it.
            if (!closing && !selfClosing && m_tableDepth++ == 0)
                beginTable();
            else if (closing && m_tableDepth > 0 && --m_tableDepth == 0)
                endTable();
            else if (m_table)
                append(QStringLiteral(" "));
        } else if (name == QLatin1String("tr")) {
            if (m_table && m_tableDepth == 1) {
                // HTML allows the end tags of rows and cells to be left out, so an opening tag
                // also closes the row before it, and likewise the cell below.
                endRow();
                if (!closing)
                    startRow();
            } else {
                append(m_table ? QStringLiteral(" ") : QStringLiteral("\n"));
            }
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            if (m_table && m_tableDepth == 1) {
                endCell();
                if (!closing) {
                    if (!m_table->rowOpen)
                        startRow();
                    m_table->cellStart = m_out.size();
                }
            } else if (closing) {
                append(m_table ? QStringLiteral(" ") : QStringLiteral(" | "));
            }
        } else if (name == QLatin1String("a")) {
            link(closing);
        } else if (name == QLatin1String("img") && !closing) {
            image();
        } else if (name == QLatin1String("en-media") && !closing) {
            // ENML writes <en-media ...></en-media>: the closing tag names no resource of its own.
            media();
        } else if (name == QLatin1String("en-todo")) {
            // Only the opening tag writes a box: a closing tag is not a second item.
            if (!closing)
                append(m_attributes.value(QStringLiteral("checked")) == QLatin1String("true") ? QStringLiteral("- [x] ")
                                                                                             : QStringLiteral("- [ ] "));
        }
    }

    // A list item's or quote's marker: a block opening right after it joins it.
    void marker(const QString &text)
    {
        append(text);
        // blockBreak compares this with the output size: the two are equal as long as nothing has
        // been added after the marker.
        m_markerEnd = m_out.size();
    }

    // Tables become Markdown tables (the first row heads them): each cell's text is taken out of
    // the output as it closes, and the rows are written where the table began once it ends.
    void beginTable()
    {
        // Also right after an item's marker: a table cannot stand on the marker's line.
        if (!m_out.endsWith(QLatin1String("\n\n")))
            append(QStringLiteral("\n\n"));
        // The offset is taken after the break, so that endTable, which cuts back to here, leaves
        // the blank line standing.
        m_table = Table{m_out.size(), {}, false, std::nullopt};
    }

    void endCell()
    {
        if (!m_table || !m_table->cellStart)
            return;
        const qsizetype start = *m_table->cellStart;
        m_table->cellStart.reset();
        // Formats opened in the cell must be closed while its text is still in m_out; later their
        // offsets would point past the cut. A format opened before the cell stays open.
        while (!m_formats.empty() && m_formats.back().start >= start)
            pop();
        QString cell = m_out.mid(start);
        m_out.truncate(start);
        // One line per row: the cell's breaks and runs of white space become one space.
        static const QRegularExpression space(QStringLiteral("\\s+"));
        cell.replace(space, QStringLiteral(" "));
        cell = cell.trimmed();
        cell.replace(QLatin1Char('|'), QStringLiteral("\\|"));
        if (!m_table->rowOpen)
            startRow();
        m_table->rows.back().append(cell);
    }

    void startRow()
    {
        m_table->rows.emplace_back();
        m_table->rowOpen = true;
    }

    void endRow()
    {
        if (!m_table)
            return;
        // Has to run before the row is marked closed, or the cell would start a row of its own.
        endCell();
        m_table->rowOpen = false;
    }

    void endTable()
    {
        // Callers make sure that m_table is set. A last row or cell left open still counts.
        endRow();
        // Formatting opened inside the table but not closed there cannot span the rewritten rows.
        while (!m_formats.empty() && m_formats.back().start >= m_table->start)
            pop();
        Table table = std::move(*m_table);
        m_table.reset();
        // run can call this with nested tables still open, so the depth is set to 0 and not
        // counted down.
        m_tableDepth = 0;
        // A row tag without cells leaves an empty row, which would print as blank columns or even
        // head the table.
        std::erase_if(table.rows, [](const QStringList &row) { return row.isEmpty(); });
        // The cell texts are already in rows; what is cut here was written between the cells, such
        // as the white space between tags.
        m_out.truncate(table.start);
        if (table.rows.empty())
            return;
        qsizetype columns = 0;
        for (const QStringList &row : table.rows)
            columns = std::max(columns, row.size());
        // Takes the row by value, because short rows are filled with empty cells: with 3 columns,
        // a row holding only x prints as "| x |  |  |".
        const auto line = [columns](QStringList cells) {
            while (cells.size() < columns)
                cells.append(QString());
            return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
        };
        QString out = line(table.rows.front());
        out += line(QStringList(columns, QStringLiteral("---")));
        for (std::size_t i = 1; i < table.rows.size(); ++i)
            out += line(table.rows[i]);
        append(out + QLatin1Char('\n'));
    }

    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'-'; }

    // name = "value" | 'value' | value, anywhere in the tag; a scan, so a long name or value
    // costs its length once.
    void readAttributes(const QString &token)
    {
        m_attributes.clear();
        const qsizetype n = token.size();
        qsizetype i = 1;
        while (i < n) {
            if (!isNameChar(token[i])) {
                ++i;
                continue;
            }
            const qsizetype nameStart = i;
            while (i < n && isNameChar(token[i]))
                ++i;
            const qsizetype nameEnd = i;
            qsizetype j = i;
            while (j < n && token[j].isSpace())
                ++j;
            // The tag's own name and attributes without a value end here, as no "=" follows. The
            // scan goes on right after the name.
            if (j >= n || token[j] != u'=')
                continue;
            ++j;
            while (j < n && token[j].isSpace())
                ++j;
            if (j >= n)
                break;
            QString value;
            if (token[j] == u'"' || token[j] == u'\'') {
                const qsizetype close = token.indexOf(token[j], j + 1);
                if (close < 0) {
                    i = j + 1;
                    continue;
                }
                value = token.mid(j + 1, close - j - 1);
                i = close + 1;
            } else {
                qsizetype k = j;
                while (k < n && !token[k].isSpace() && token[k] != u'>')
                    ++k;
                if (k == j) {
                    i = j;
                    continue;
                }
                value = token.mid(j, k - j);
                i = k;
            }
            // With a name given twice the last value wins. Names are stored in lower case, so
            // lookups must use lower case. The value "A &amp; B" is stored as "A & B".
            m_attributes.insert(token.mid(nameStart, nameEnd - nameStart).toLower(), decodeEntities(value));
        }
    }

    std::optional<QString> attribute(const char *name) const
    {
        const auto found = m_attributes.constFind(QString::fromLatin1(name));
        if (found == m_attributes.cend())
            return std::nullopt;
        return *found;
    }

    void format(const QString &name, bool closing, bool selfClosing, const QString &marker)
    {
        if (!closing) {
            if (selfClosing)
                return;
            // Counts, not a walk of the open formats: deep nesting stays linear.
            int &markerOpen = m_openMarkers[marker];
            // A b holding a strong writes one pair of "**": the inner entry has no marker, but is
            // still pushed so that its end tag finds it.
            std::optional<QString> own;
            if (markerOpen == 0)
                own = marker;
            if (own)
                ++markerOpen;
            ++m_openNames[name];
            m_formats.push_back({name, own, m_out.size()});
            return;
        }
        if (m_openNames.value(name) == 0)
            return;
        auto found = std::find_if(m_formats.rbegin(), m_formats.rend(), [&](const FormatEntry &e) { return e.name == name; });
        if (found == m_formats.rend())
            return;
        // Index of the innermost entry with this name. Crossed tags close everything above it: b,
        // then i, text x, then the end of b gives "***x***", and the later end of i is ignored by
        // the count above.
        const size_t depth = size_t(std::distance(m_formats.begin(), found.base()) - 1);
        while (m_formats.size() > depth)
            pop();
    }

    // Closes the newest format and needs at least one. Newest first matters: adding markers moves
    // the text behind start, and older entries begin at or before it.
    void pop()
    {
        const FormatEntry entry = m_formats.back();
        m_formats.pop_back();
        --m_openNames[entry.name];
        if (!entry.marker)
            return;
        --m_openMarkers[*entry.marker];
        const QString inner = m_out.mid(entry.start);
        if (isBlankText(inner))
            return;
        qsizetype lead = 0;
        while (lead < inner.size() && inner[lead].isSpace())
            ++lead;
        qsizetype trail = inner.size();
        while (trail > lead && inner[trail - 1].isSpace())
            --trail;
        m_out.truncate(entry.start);
        // Markers must touch the words to work as emphasis in Markdown, so a bold " x " gives "
        // **x** ".
        m_out += inner.left(lead) + *entry.marker + inner.mid(lead, trail - lead) + *entry.marker + inner.mid(trail);
    }

    void link(bool closing)
    {
        if (!closing) {
            const auto href = attribute("href");
            const std::optional<QString> target = href ? safeLinkTarget(*href) : std::nullopt;
            // A refused or missing target is pushed too, so that the end tag pairs with its own
            // opening; the link's text then stands without brackets.
            m_links.push_back(target);
            if (target)
                append(QStringLiteral("["));
            return;
        }
        if (m_links.empty())
            return;
        const std::optional<QString> target = m_links.back();
        m_links.pop_back();
        if (target)
            append(QStringLiteral("](") + *target + QLatin1Char(')'));
    }

    void image()
    {
        const auto source = attribute("src");
        const auto alt = attribute("alt");
        if (source) {
            if (const auto shown = m_resolver ? m_resolver(*source, alt) : std::nullopt) {
                append(*shown);
                return;
            }
        }
        // The alternative text stands in for the picture and is escaped, whereas the resolver's
        // answer is Markdown already.
        if (alt)
            append(escapedMarkdown(*alt));
        m_missingImage = true;
    }

    void media()
    {
        // The resolver receives the hash where image passes the source address. When it finds
        // nothing, no text is written in place of the picture.
        if (const auto hash = attribute("hash")) {
            if (const auto shown = m_resolver ? m_resolver(*hash, attribute("alt")) : std::nullopt) {
                append(*shown);
                return;
            }
        }
        m_missingImage = true;
    }

    struct List {
        bool ordered;
        int next;
    };
    struct Table {
        qsizetype start;
        std::vector<QStringList> rows;
        bool rowOpen;
        std::optional<qsizetype> cellStart;
    };

    const ImageResolver &m_resolver;
    QString m_out;
    // -1 equals no size, so blockBreak suppresses nothing before the first marker.
    qsizetype m_markerEnd = -1;
    std::vector<List> m_lists;
    std::optional<Table> m_table;
    int m_tableDepth = 0;
    std::vector<QString> m_skip;
    std::vector<FormatEntry> m_formats;
    QHash<QString, int> m_openMarkers;
    // Where the text holds no further quote of each kind (a search from there failed).
    qsizetype m_noDoubleQuoteFrom = std::numeric_limits<qsizetype>::max();
    qsizetype m_noSingleQuoteFrom = std::numeric_limits<qsizetype>::max();
    QHash<QString, int> m_openNames;
    std::vector<std::optional<QString>> m_links;
    QHash<QString, QString> m_attributes;
    bool m_missingImage = false;
};

} // namespace

Result convert(const QString &html, const ImageResolver &resolver, const CancellationToken &cancel)
{
    return Converter(resolver).run(html, cancel);
}

} // namespace ostrel::ImportHTML
