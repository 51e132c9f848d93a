/*
 * Reads rich text into formatted runs and turns those runs into Markdown. Parser walks the bytes
 * once, keeping a State per open group, and adds text to the last run or starts a new one when the
 * formatting or link changes; embedded pictures and named attachments become runs of their own.
 * markdown then escapes the text of a run, adds markers and links, and hands attachment bytes to
 * the caller's stage function. Unreadable input and too many runs are reported as
 * ImportCSV::Failure.
 */
#include "OstrelKit/Import/ImportRTF.h"

#include "OstrelKit/Import/ImportCSV.h"
#include "OstrelKit/Import/ImportHTML.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>
#include <cctype>

namespace ostrel::ImportRTF {

namespace {

// Groups nest this deep at most; deeper input is refused rather than followed.
constexpr int maximumDepth = 256;

// Windows-1252 over 0x80-0x9F; the rest of the upper half is Latin-1.
constexpr char16_t cp1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Bytes outside 0x80-0x9F equal their Unicode code point, so 0xE9 becomes U+00E9, while 0x80 takes
// entry 0 of the table, U+20AC.
QChar fromCodePage(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(cp1252[byte - 0x80]);
    return QChar(char16_t(byte));
}

[[noreturn]] void unreadable()
{
    throw ImportCSV::Failure(QStringLiteral("This rich text file can't be read."));
}

// Where the characters of the current group go. Only text reaches the words of a run;
// fieldInstruction and nextGraphic gather strings, picture takes hex digits from the main loop,
// and skip drops what it gets.
enum class Destination { text, skip, fieldInstruction, picture, nextGraphic };

// Settings that belong to a group: parse copies them at an inner opening brace and restores them
// at the closing one, so bold switched on inside a group ends with it. Anything that must outlive
// a group belongs in Parser's members instead.
struct State {
    bool bold = false, italic = false, strike = false;
    int unicodeSkip = 1;
    Destination destination = Destination::text;
    bool inFieldResult = false;
    int fieldIndex = -1; // the field this group belongs to
    bool fieldGroup = false;
};

// The instruction text is gathered first and the link is worked out from it when \fldrslt arrives,
// so the instruction has to come before the result.
struct Field {
    QString instruction;
    std::optional<QString> link;
};

// The hex digits stay as text until the group closes. An empty extension means that no supported
// format was named, and closeGroup then adds no run.
struct Picture {
    QByteArray hex;
    QString extension;
};

// One pass over one document: parse moves the runs out at its end, so an instance is good for a
// single call.
class Parser {
public:
    Parser(const QByteArray &rtf, const CancellationToken &cancel) : m_data(rtf), m_cancel(cancel) {}

    std::vector<Run> parse()
    {
        if (!m_data.startsWith("{\\rtf"))
            unreadable();
        // The outermost group is not pushed, so an empty stack at a closing brace means the
        // document has ended; bytes after it are not read.
        std::vector<State> stack;
        State state;
        bool first = true;
        qsizetype nextCheck = 0;
        while (m_pos < m_data.size()) {
            if (m_pos >= nextCheck) {
                m_cancel.throwIfCancelled();
                nextCheck = m_pos + 65536;
            }
            const char c = m_data[m_pos];
            if (c == '{') {
                ++m_pos;
                if (!first)
                    stack.push_back(state);
                first = false;
                if (int(stack.size()) > maximumDepth)
                    unreadable();
                state.fieldGroup = false;
                // "{\*\dest ...}": a destination this reader does not know is skipped whole.
                if (m_data.mid(m_pos, 2) == "\\*") {
                    m_pos += 2;
                    const QByteArray word = peekWord();
                    // peekWord did not move the position, so the next turn reads this word as an
                    // ordinary control word. These two carry wanted content, a field's instruction
                    // and a picture, despite the star.
                    if (word == "fldinst" || word == "shppict")
                        continue;
                    state.destination = Destination::skip;
                }
                continue;
            }
            if (c == '}') {
                ++m_pos;
                // Must run before the restore: closeGroup decides by the destination of the group
                // that is ending.
                closeGroup(state);
                if (stack.empty())
                    return std::move(m_runs);
                state = stack.back();
                stack.pop_back();
                continue;
            }
            if (c == '\\') {
                controlWord(state);
                continue;
            }
            if (c == '\r' || c == '\n') {
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (state.destination == Destination::picture) {
                if (std::isxdigit(static_cast<unsigned char>(c)))
                    m_picture.hex.append(c);
                continue;
            }
            const auto byte = static_cast<unsigned char>(c);
            text(state, byte < 0x80 ? QChar(char16_t(byte)) : fromCodePage(byte));
        }
        // Unbalanced groups: keep what was read.
        return std::move(m_runs);
    }

private:
    QByteArray peekWord() const
    {
        qsizetype at = m_pos;
        if (at < m_data.size() && m_data[at] == '\\')
            ++at;
        const qsizetype start = at;
        while (at < m_data.size() && std::isalpha(static_cast<unsigned char>(m_data[at])))
            ++at;
        return m_data.mid(start, at - start);
    }

    void controlWord(State &state)
    {
        ++m_pos; // the backslash
        if (m_pos >= m_data.size())
            return;
        const char c = m_data[m_pos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            switch (c) {
            case '\\': case '{': case '}': text(state, QChar(char16_t(c))); break;
            case '~': text(state, QChar(0x00A0)); break;
            case '_': text(state, QChar(0x2011)); break;
            // A backslash before a line feed is a paragraph mark, as \par is.
            case '\r': case '\n': text(state, QChar(u'\n')); text(state, QChar(u'\n'), false); break;
            case '\'': {
                const QByteArray hex = m_data.mid(m_pos, 2);
                m_pos += std::min<qsizetype>(2, m_data.size() - m_pos);
                bool ok = false;
                const unsigned value = hex.toUInt(&ok, 16);
                if (!ok)
                    break;
                if (m_skipChars > 0) {
                    --m_skipChars;
                    break;
                }
                text(state, fromCodePage(static_cast<unsigned char>(value)), true);
                break;
            }
            default: break;
            }
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_data.size() && std::isalpha(static_cast<unsigned char>(m_data[m_pos])) && m_pos - start < 32)
            ++m_pos;
        const QByteArray word = m_data.mid(start, m_pos - start);
        std::optional<int> parameter;
        const qsizetype numberStart = m_pos;
        if (m_pos < m_data.size() && m_data[m_pos] == '-')
            ++m_pos;
        while (m_pos < m_data.size() && std::isdigit(static_cast<unsigned char>(m_data[m_pos])) && m_pos - numberStart < 10)
            ++m_pos;
        if (m_pos > numberStart) {
            bool ok = false;
            const int value = m_data.mid(numberStart, m_pos - numberStart).toInt(&ok);
            if (ok)
                parameter = value;
        }
        if (m_pos < m_data.size() && m_data[m_pos] == ' ')
            ++m_pos;
        apply(state, word, parameter);
    }

    void apply(State &state, const QByteArray &word, std::optional<int> parameter)
    {
        // The destination lasts until the group closes, and nested groups inherit it because they
        // start from a copy. nonshppict holds another form of the picture in shppict, so reading
        // both would show it twice.
        static const QSet<QByteArray> skipped = {"fonttbl", "colortbl", "stylesheet", "info", "listtable", "listoverridetable",
                                                 "header", "footer", "headerl", "headerr", "footerl", "footerr", "xmlnstbl",
                                                 "rsidtbl", "themedata", "colorschememapping", "latentstyles", "datastore",
                                                 "generator", "pgdsctbl", "filetbl", "revtbl", "object", "footnote", "nonshppict"};
        const bool on = !parameter || *parameter != 0;
        if (skipped.contains(word)) {
            state.destination = Destination::skip;
        } else if (word == "b") {
            state.bold = on;
        } else if (word == "i") {
            state.italic = on;
        } else if (word == "strike" || word == "striked") {
            state.strike = on;
        } else if (word == "plain") {
            state.bold = state.italic = state.strike = false;
        } else if (word == "par" || word == "sect" || word == "page") {
            // A paragraph of its own in Markdown; one line feed would join it to the last.
            text(state, QChar(u'\n'));
            text(state, QChar(u'\n'), false);
        } else if (word == "line") {
            text(state, QChar(u'\n'));
        } else if (word == "tab") {
            text(state, QChar(u'\t'));
        } else if (word == "emdash") {
            text(state, QChar(0x2014));
        } else if (word == "endash") {
            text(state, QChar(0x2013));
        } else if (word == "bullet") {
            text(state, QChar(0x2022));
        } else if (word == "lquote") {
            text(state, QChar(0x2018));
        } else if (word == "rquote") {
            text(state, QChar(0x2019));
        } else if (word == "ldblquote") {
            text(state, QChar(0x201C));
        } else if (word == "rdblquote") {
            text(state, QChar(0x201D));
        } else if (word == "uc" && parameter) {
            state.unicodeSkip = std::clamp(*parameter, 0, 8);
        } else if (word == "u" && parameter) {
            const int unit = *parameter < 0 ? *parameter + 65536 : *parameter;
            text(state, QChar(char16_t(unit & 0xFFFF)), false);
            m_skipChars = state.unicodeSkip;
            // Returns before the reset at the end, which would clear the count just set.
            return;
        } else if (word == "field") {
            // The state keeps an index, not a pointer, because m_fields may move its elements as
            // it grows. A nested field gets its own index, and the outer one comes back when the
            // nested group closes.
            m_fields.push_back({});
            state.fieldIndex = int(m_fields.size()) - 1;
            state.fieldGroup = true;
        } else if (word == "fldinst") {
            state.destination = Destination::fieldInstruction;
        } else if (word == "fldrslt") {
            state.inFieldResult = true;
            if (state.fieldIndex >= 0)
                m_fields[std::size_t(state.fieldIndex)].link = hyperlink(m_fields[std::size_t(state.fieldIndex)].instruction);
        } else if (word == "pict") {
            state.destination = Destination::picture;
            m_picture = {};
        } else if (word == "pngblip") {
            m_picture.extension = QStringLiteral("png");
        } else if (word == "jpegblip") {
            m_picture.extension = QStringLiteral("jpg");
        } else if (word == "NeXTGraphic") {
            // An RTFD package's attachment: its file name follows up to the next control word.
            state.destination = Destination::nextGraphic;
            m_graphicName.clear();
        }
        // Other control words end the fallback, so a leftover count cannot eat later text.
        if (state.destination != Destination::text || word != "u")
            m_skipChars = 0;
    }

    // Takes the quoted target right after HYPERLINK. A switch in between, as in HYPERLINK \l "x",
    // does not match, and the field's result gets no link.
    static std::optional<QString> hyperlink(const QString &instruction)
    {
        static const QRegularExpression pattern(QStringLiteral(R"re(^\s*HYPERLINK\s+"([^"]*)")re"));
        const auto match = pattern.match(instruction);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1);
    }

    void closeGroup(const State &state)
    {
        if (state.destination == Destination::picture && !m_picture.extension.isEmpty()) {
            QByteArray bytes = QByteArray::fromHex(m_picture.hex);
            m_picture = {};
            if (!bytes.isEmpty()) {
                Run run;
                run.attachment = Run::Attachment{QStringLiteral("image.png"), std::move(bytes)};
                addRun(std::move(run));
            }
        } else if (state.destination == Destination::nextGraphic) {
            const QString name = m_graphicName.trimmed();
            m_graphicName.clear();
            // Set even when the name is blank, because the mark after the group still has to be
            // dropped.
            m_afterGraphic = true;
            if (!name.isEmpty()) {
                Run run;
                // The bytes stay empty here; markdown asks its lookup for them by name.
                run.attachment = Run::Attachment{name, {}};
                addRun(std::move(run));
            }
        }
    }

    void text(const State &state, QChar ch, bool countsAsSkipped = true)
    {
        if (countsAsSkipped && m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        switch (state.destination) {
        case Destination::skip:
        case Destination::picture:
            return;
        case Destination::fieldInstruction:
            // Instructions stop growing at 4096 characters and graphic names at 1024, which bounds
            // the memory a broken file can take through them; the excess is dropped.
            if (state.fieldIndex >= 0 && m_fields[std::size_t(state.fieldIndex)].instruction.size() < 4096)
                m_fields[std::size_t(state.fieldIndex)].instruction.append(ch);
            return;
        case Destination::nextGraphic:
            if (m_graphicName.size() < 1024)
                m_graphicName.append(ch);
            return;
        case Destination::text:
            break;
        }
        // A package's attachment stands in its text as one "¬" after the graphic's group: the
        // attachment is its run, so the mark is no text of the note.
        if (m_afterGraphic) {
            // Cleared by the first text character whatever it is, so a later "¬" in the note is
            // kept.
            m_afterGraphic = false;
            if (ch == QChar(0x00AC))
                return;
        }
        std::optional<QString> link;
        if (state.inFieldResult && state.fieldIndex >= 0)
            link = m_fields[std::size_t(state.fieldIndex)].link;
        // An attachment run never takes text. Neighbouring characters with equal formatting and
        // link share one run, even when they come from different groups.
        if (m_runs.empty() || m_runs.back().attachment || m_runs.back().bold != state.bold || m_runs.back().italic != state.italic ||
            m_runs.back().strike != state.strike || m_runs.back().link != link) {
            Run run;
            run.bold = state.bold;
            run.italic = state.italic;
            run.strike = state.strike;
            run.link = std::move(link);
            addRun(std::move(run));
        }
        m_runs.back().text.append(ch);
    }

    // A run per change of format: a file that changes it at every character would make millions.
    void addRun(Run run)
    {
        if (m_runs.size() >= maximumRuns)
            throw ImportCSV::Failure(Strings::App::thisRichTextChangesFormattingTooOften());
        m_runs.push_back(std::move(run));
    }

    const QByteArray &m_data;
    CancellationToken m_cancel;
    qsizetype m_pos = 0;
    int m_skipChars = 0;
    std::vector<Run> m_runs;
    std::vector<Field> m_fields;
    Picture m_picture;
    QString m_graphicName;
    bool m_afterGraphic = false;
};

// Markers around each line's words: emphasis neither spans a paragraph break nor opens on a blank.
QString marked(const QString &text, const QString &marker)
{
    // The text " a\n\nb " with the marker ** becomes " **a**\n\n**b** ": blank lines get no
    // marker, and outer spaces stay outside the markers.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        qsizetype from = 0, to = line.size();
        while (from < to && line[from].isSpace())
            ++from;
        while (to > from && line[to - 1].isSpace())
            --to;
        if (from < to)
            line = line.left(from) + marker + line.mid(from, to - from) + marker + line.mid(to);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

std::vector<Run> runs(const QByteArray &rtf, const CancellationToken &cancel)
{
    std::vector<Run> out = Parser(rtf, cancel).parse();
    // Runs that hold nothing (formatting switched on and off) are dropped.
    std::erase_if(out, [](const Run &run) { return !run.attachment && run.text.isEmpty(); });
    return out;
}

QString markdown(const std::vector<Run> &runs, const Stage &stage,
                 const std::function<std::optional<QByteArray>(const QString &name)> &lookup)
{
    QString out;
    std::optional<ImportCSV::Failure> failure;
    for (const Run &run : runs) {
        if (run.attachment) {
            QByteArray bytes = run.attachment->bytes;
            // Attachments from \NeXTGraphic carry a name only; one the lookup cannot supply is
            // left out without a failure.
            if (bytes.isEmpty() && lookup) {
                if (auto found = lookup(run.attachment->name))
                    bytes = *found;
            }
            if (bytes.isEmpty())
                continue;
            try {
                out += stage(bytes, run.attachment->name.isEmpty() ? QStringLiteral("image.png") : run.attachment->name);
            } catch (const ImportCSV::Failure &error) {
                // Held while the loop goes on, so the remaining attachments are still staged. A
                // later failure replaces it, and it is thrown at the end in place of the Markdown.
                failure = error;
            }
            continue;
        }
        // Escaped before the markers are added, or the markers themselves would be escaped. With
        // all three styles on, "a" becomes "~~***a***~~".
        QString text = ImportHTML::escapedMarkdown(run.text);
        if (run.bold)
            text = marked(text, QStringLiteral("**"));
        if (run.italic)
            text = marked(text, QStringLiteral("*"));
        if (run.strike)
            text = marked(text, QStringLiteral("~~"));
        if (run.link) {
            if (const auto target = ImportHTML::safeLinkTarget(*run.link))
                text = QLatin1Char('[') + text + QStringLiteral("](") + *target + QLatin1Char(')');
        }
        out += text;
    }
    if (failure)
        throw *failure;
    return out;
}

} // namespace ostrel::ImportRTF
