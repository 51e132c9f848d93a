/*
 * Turns Markdown into styled runs and writes such runs into a text document. render() lets md4c
 * walk the source, and its callbacks fill one Parser whose runs each remember the blocks around
 * them; a second pass turns those chains into fonts, colours, spacing, list markers and line
 * feeds. Callouts are then found by the block names left on the finished runs, so that step has to
 * come last. Colours stay dynamic until fill() resolves them for one appearance, so the same
 * styled text can be filled again when the appearance changes.
 */
#include "Ostrel/Design/MarkdownRenderer.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <md4c.h>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::MarkdownRenderer {

namespace {

// The table parts (head, body, row, cell) share one kind; their identities still keep them apart.
enum class LevelKind { paragraph, header, orderedList, unorderedList, listItem, codeBlock, blockQuote, thematicBreak, table, other };

// An open block. The identity is unique within one parse, so equal chains of identities mean the
// same block; the kind alone could not tell two neighbouring paragraphs apart.
struct Level {
    LevelKind kind;
    int identity;
    int headerLevel = 0;
    int ordinal = 0;          // list items
    int nextOrdinal = 1;      // ordered lists
};

// Depth counters rather than flags, because spans nest: leaving an inner emphasis must not end the
// outer one. Links are a stack for the same reason, the innermost giving a run its target.
struct InlineIntents {
    int strong = 0;
    int emphasized = 0;
    int code = 0;
    int strikethrough = 0;
    std::vector<QString> links;
};

// A stretch of text with its marks and a copy of its block chain, taken when the text arrived;
// blocks opened or closed later do not alter it.
struct ParsedRun {
    QString text;
    std::vector<Level> chain;   // innermost first
    bool strong = false, emphasized = false, code = false, strikethrough = false;
    std::optional<QString> link;
};

// Turns md4c's callbacks into runs carrying their block chain, like an attributed-string parser.
struct Parser {
    std::vector<Level> stack;   // outermost first
    InlineIntents intents;
    std::vector<ParsedRun> runs;
    int nextIdentity = 1;
    // Text straight inside a tight list item belongs to a paragraph of its own.
    std::vector<int> implicitParagraph;

    // Reverses the stack and, for text straight in a list item, puts the item's implicit paragraph
    // in front. For "- a" the list is 1, the item 2 and the paragraph 3, giving the chain 3, 2, 1.
    std::vector<Level> chain() const
    {
        std::vector<Level> out(stack.rbegin(), stack.rend());
        if (!stack.empty() && stack.back().kind == LevelKind::listItem && !implicitParagraph.empty() && implicitParagraph.back() > 0)
            out.insert(out.begin(), Level{LevelKind::paragraph, implicitParagraph.back()});
        return out;
    }

    // Takes one piece of text from md4c under the blocks and spans open now. Empty text is dropped
    // before it can use up an identity or start a run.
    void text(const QString &t)
    {
        if (t.isEmpty())
            return;
        // The first direct text of an item allots its paragraph's identity; later pieces find it
        // above zero and share it. This has to precede chain(), which reads it.
        if (!stack.empty() && stack.back().kind == LevelKind::listItem && !implicitParagraph.empty() && implicitParagraph.back() == 0)
            implicitParagraph.back() = nextIdentity++;
        ParsedRun run;
        run.text = t;
        run.chain = chain();
        run.strong = intents.strong > 0;
        run.emphasized = intents.emphasized > 0;
        run.code = intents.code > 0;
        run.strikethrough = intents.strikethrough > 0;
        if (!intents.links.empty())
            run.link = intents.links.back();
        // Adjacent text with the same marks joins one run.
        if (!runs.empty()) {
            ParsedRun &last = runs.back();
            auto ids = [](const std::vector<Level> &c) {
                std::vector<int> v;
                for (const Level &l : c)
                    v.push_back(l.identity);
                return v;
            };
            // Chains are compared by identity, so text never joins across a block border even when
            // every mark is equal. Within a paragraph "a", a soft break and "b" become the one run
            // "a b".
            if (ids(last.chain) == ids(run.chain) && last.strong == run.strong && last.emphasized == run.emphasized &&
                last.code == run.code && last.strikethrough == run.strikethrough && last.link == run.link) {
                last.text += t;
                return;
            }
        }
        runs.push_back(std::move(run));
    }
};

// md4c's strings carry a length and need not end in a null, so the size has to be passed on.
QString attributeText(const MD_ATTRIBUTE &a) { return QString::fromUtf8(a.text, int(a.size)); }

// Resolves the entity text md4c hands over with its "&" and ";" still on. A name not in the table,
// or a number that is zero, malformed or above 0x10FFFF, comes back as it was written.
QString decodeEntity(const QString &entity)
{
    static const QHash<QString, QString> named = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                                  {"&apos;", "'"}, {"&nbsp;", QString(QChar(0xA0))}, {"&copy;", QString(QChar(0xA9))}};
    if (named.contains(entity))
        return named.value(entity);
    if (entity.startsWith(QStringLiteral("&#"))) {
        bool ok = false;
        // Drops the leading "&#" and the closing ";": "&#65;" leaves "65", read as decimal, and
        // "&#x2014;" leaves "x2014", read as hexadecimal after the "x".
        const QString digits = entity.mid(2, entity.size() - 3);
        const uint code = digits.startsWith(QLatin1Char('x'), Qt::CaseInsensitive) ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
    }
    return entity;
}

// md4c callback for an opening block; like the other callbacks it returns 0, since any other value
// would abort the parse. The document itself gets no level, and leaveBlock() skips it likewise, so
// pushes and pops stay paired.
int enterBlock(MD_BLOCKTYPE type, void *detail, void *user)
{
    auto *p = static_cast<Parser *>(user);
    if (type == MD_BLOCK_DOC)
        return 0;
    if (!p->stack.empty() && p->stack.back().kind == LevelKind::listItem && !p->implicitParagraph.empty())
        p->implicitParagraph.back() = -1;   // a block inside the item: no implicit paragraph any more
    Level level{LevelKind::other, p->nextIdentity++};
    switch (type) {
    case MD_BLOCK_QUOTE: level.kind = LevelKind::blockQuote; break;
    case MD_BLOCK_UL: level.kind = LevelKind::unorderedList; break;
    case MD_BLOCK_OL:
        level.kind = LevelKind::orderedList;
        // Numbering starts where the source says: a list beginning with "3." gives its items 3,
        // then 4.
        level.nextOrdinal = int(static_cast<MD_BLOCK_OL_DETAIL *>(detail)->start);
        break;
    case MD_BLOCK_LI:
        level.kind = LevelKind::listItem;
        // The item takes its number from the enclosing list and advances it, so this must run
        // while the list is still the top of the stack, before the item is pushed.
        if (!p->stack.empty() && p->stack.back().kind == LevelKind::orderedList)
            level.ordinal = p->stack.back().nextOrdinal++;
        else if (!p->stack.empty())
            level.ordinal = p->stack.back().nextOrdinal++;
        break;
    case MD_BLOCK_HR: level.kind = LevelKind::thematicBreak; break;
    case MD_BLOCK_H:
        level.kind = LevelKind::header;
        level.headerLevel = int(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level);
        break;
    case MD_BLOCK_CODE: level.kind = LevelKind::codeBlock; break;
    case MD_BLOCK_P: level.kind = LevelKind::paragraph; break;
    case MD_BLOCK_TABLE:
    case MD_BLOCK_THEAD:
    case MD_BLOCK_TBODY:
    case MD_BLOCK_TR:
    case MD_BLOCK_TH:
    case MD_BLOCK_TD: level.kind = LevelKind::table; break;
    default: level.kind = LevelKind::paragraph; break;
    }
    p->stack.push_back(level);
    // Kept in step with the stack, one entry per level: 0 is an item with no direct text so far, a
    // positive number is its implicit paragraph's identity, and -1 means there is none.
    p->implicitParagraph.push_back(level.kind == LevelKind::listItem ? 0 : -1);
    return 0;
}

int leaveBlock(MD_BLOCKTYPE type, void *, void *user)
{
    auto *p = static_cast<Parser *>(user);
    if (type == MD_BLOCK_DOC || p->stack.empty())
        return 0;
    // A code block's last line break ends the block, not a line of it.
    if (p->stack.back().kind == LevelKind::codeBlock && !p->runs.empty() && p->runs.back().text.endsWith(QChar::LineSeparator))
        p->runs.back().text.chop(1);
    p->stack.pop_back();
    p->implicitParagraph.pop_back();
    return 0;
}

// Opens a mark for the text that follows. Spans without a case here, images among them, add no
// mark, but the text inside them still arrives through onText().
int enterSpan(MD_SPANTYPE type, void *detail, void *user)
{
    auto *p = static_cast<Parser *>(user);
    switch (type) {
    case MD_SPAN_EM: ++p->intents.emphasized; break;
    case MD_SPAN_STRONG: ++p->intents.strong; break;
    case MD_SPAN_CODE: ++p->intents.code; break;
    case MD_SPAN_DEL: ++p->intents.strikethrough; break;
    case MD_SPAN_A: {
        const auto *a = static_cast<MD_SPAN_A_DETAIL *>(detail);
        p->intents.links.push_back(attributeText(a->href));
        break;
    }
    default: break;
    }
    return 0;
}

// Undoes what enterSpan() did for the same type; a type handled in one must be handled in the
// other, or the mark would spill over the rest of the text.
int leaveSpan(MD_SPANTYPE type, void *, void *user)
{
    auto *p = static_cast<Parser *>(user);
    switch (type) {
    case MD_SPAN_EM: --p->intents.emphasized; break;
    case MD_SPAN_STRONG: --p->intents.strong; break;
    case MD_SPAN_CODE: --p->intents.code; break;
    case MD_SPAN_DEL: --p->intents.strikethrough; break;
    case MD_SPAN_A:
        if (!p->intents.links.empty())
            p->intents.links.pop_back();
        break;
    default: break;
    }
    return 0;
}

// Maps each kind of text to what a run should hold. Kinds without a case, raw HTML among them, go
// in as literal text.
int onText(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *user)
{
    auto *p = static_cast<Parser *>(user);
    const QString t = QString::fromUtf8(text, int(size));
    switch (type) {
    // A hard break is a line separator, not a line feed, because QTextCursor::insertText() would
    // start a new block at a line feed; the lines have to stay in one paragraph.
    case MD_TEXT_BR: p->text(QString(QChar::LineSeparator)); break;
    case MD_TEXT_SOFTBR: p->text(QStringLiteral(" ")); break;
    case MD_TEXT_ENTITY: p->text(decodeEntity(t)); break;
    case MD_TEXT_NULLCHAR: p->text(QString(QChar(0xFFFD))); break;
    case MD_TEXT_CODE:
        // Inside a code block line feeds become line separators, so the whole block stays one
        // paragraph with one format. In a code span a lone line feed is just a space.
        if (!p->stack.empty() && p->stack.back().kind == LevelKind::codeBlock)
            p->text(QString(t).replace(QLatin1Char('\n'), QChar::LineSeparator));
        else
            p->text(t == QStringLiteral("\n") ? QStringLiteral(" ") : t);
        break;
    default: p->text(t); break;
    }
    return 0;
}

DynamicColor sys(SystemColor n) { return DynamicColor::system(n); }

// Folds a block chain into one set of attributes on top of the base. The chain runs innermost
// first, so an outer block overwrites what an inner one set: a heading inside a quote keeps its
// size of 24 but takes the quote's colour, spacing and block name.
Attributes blockAttributes(const std::vector<Level> &chain, Flags f)
{
    Attributes a = baseAttributes(f.reading, f.help);
    // Line spacing and space after for list items; help takes precedence over reading when both
    // flags are set.
    double L = 4, A = 5;
    if (f.help) {
        L = 4;
        A = 6;
    } else if (f.reading) {
        L = 6;
        A = 11;
    }
    const bool ordered = std::any_of(chain.begin(), chain.end(), [](const Level &l) { return l.kind == LevelKind::orderedList; });
    for (const Level &level : chain) {
        switch (level.kind) {
        case LevelKind::header:
            // In basic mode headings, code blocks and quotes keep the base look and get no block
            // name, while list items are still laid out as such.
            if (f.basic)
                break;
            if (level.headerLevel <= 1) {
                a.pointSize = 24;
                a.weight = 700;
                a.block = QStringLiteral("h1");
            } else if (level.headerLevel == 2) {
                a.pointSize = 19;
                a.weight = 600;
                a.block = QStringLiteral("h2");
            } else {
                // Levels 3 to 6 share one look.
                a.pointSize = 16;
                a.weight = 600;
                a.block = QStringLiteral("h3");
            }
            a.paragraph = Paragraph{3, 16, 6, 0, 0, 0};
            break;
        case LevelKind::listItem:
            a.paragraph = Paragraph{L, 0, A, 18, 0, 0};
            a.block = ordered ? QStringLiteral("oli") : QStringLiteral("li");
            break;
        case LevelKind::codeBlock:
            if (f.basic)
                break;
            a.pointSize = 13.5;
            a.weight = 400;
            a.monospaced = true;
            a.paragraph = Paragraph{2, 0, 10, 12, 12, 0};
            a.block = QStringLiteral("code");
            break;
        case LevelKind::blockQuote:
            if (f.basic)
                break;
            a.paragraph = Paragraph{4, 0, 10, 16, 16, 0};
            a.foreground = SystemAppearance::secondaryTextColor();
            a.block = QStringLiteral("quote");
            break;
        default: break;
        }
    }
    return a;
}

// Makes a run a link if the classifier accepts its target. Without a classifier, or when it
// returns nothing, the run remains ordinary text with no address attached. Links of the kind inApp
// get the colour but no underline.
void applyLink(Run &run, const std::optional<QString> &link, const LinkClassifier &classifier, bool arrow)
{
    if (!classifier || !link)
        return;
    const std::optional<LinkKind> kind = classifier(*link);
    if (!kind)
        return;
    run.attributes.link = *link;
    run.attributes.foreground = sys(SystemColor::link);
    if (*kind != LinkKind::inApp)
        run.attributes.underline = true;
    // The arrow becomes part of the run's text, so it is clickable and styled like the link.
    if (*kind == LinkKind::external && arrow)
        run.text += QStringLiteral(" \u2197");
}

// Recolours quotes that open with the localized "Tip:" or "Note:" as callouts; other quotes are
// left alone. In basic mode no run is named "quote", so nothing is found.
void applyCallouts(AttributedText &text)
{
    // Maximal "quote" ranges: consecutive runs (line feeds between them excluded) marked "quote".
    size_t i = 0;
    while (i < text.runs.size()) {
        if (text.runs[i].plain || text.runs[i].attributes.block != QStringLiteral("quote")) {
            ++i;
            continue;
        }
        size_t end = i;
        // A plain run, the line feed between blocks, ends the range, so each paragraph of a quote
        // is judged by itself.
        while (end + 1 < text.runs.size() && !text.runs[end + 1].plain && text.runs[end + 1].attributes.block == QStringLiteral("quote"))
            ++end;
        QString whole;
        for (size_t k = i; k <= end; ++k)
            whole += text.runs[k].text;
        // The words are matched on trimmed text, but the split works on the untrimmed runs, so the
        // leading white space is counted into the prefix.
        int leading = 0;
        while (leading < whole.size() && whole.at(leading).isSpace())
            ++leading;
        const QString trimmed = whole.trimmed();
        std::optional<DynamicColor> tint, label;
        int prefix = 0;
        const QString tip = Strings::TextLookup::localizedText("Tip:"), note = Strings::TextLookup::localizedText("Note:");
        if (trimmed.startsWith(tip)) {
            tint = AppPrimaryColor::shared().pairColor();
            label = sys(SystemColor::link);
            prefix = leading + int(tip.size());
        } else if (trimmed.startsWith(note)) {
            tint = SystemAppearance::secondaryTextColor();
            label = SystemAppearance::secondaryTextColor();
            prefix = leading + int(note.size());
        }
        if (tint) {
            // Split runs at the prefix so its characters take the label colour.
            std::vector<Run> rebuilt(text.runs.begin(), text.runs.begin() + long(i));
            int consumed = 0;
            for (size_t k = i; k <= end; ++k) {
                Run run = text.runs[k];
                run.attributes.background = tint->withAlpha(0.1);
                run.attributes.foreground = sys(SystemColor::label);
                run.attributes.paragraph = Paragraph{4, 6, 12, 12, 12, 0};
                // How much of the prefix falls into this run. With "Tip: Use " followed by a bold
                // "x", the prefix is 4: the first run splits into "Tip:" and " Use ", then
                // consumed is 9 and the second run gets clamp(4 - 9, 0, 1) = 0.
                const int inPrefix = std::clamp(prefix - consumed, 0, int(run.text.size()));
                consumed += int(run.text.size());
                if (inPrefix > 0) {
                    Run head = run;
                    head.text = run.text.left(inPrefix);
                    head.attributes.foreground = *label;
                    rebuilt.push_back(head);
                    run.text = run.text.mid(inPrefix);
                }
                if (!run.text.isEmpty())
                    rebuilt.push_back(run);
            }
            // Taken before the tail is appended, so the scan goes on behind the callout. Splitting
            // may have added runs, which makes the old end index useless here.
            const size_t next = rebuilt.size();
            rebuilt.insert(rebuilt.end(), text.runs.begin() + long(end) + 1, text.runs.end());
            text.runs = std::move(rebuilt);
            i = next;
        } else {
            i = end + 1;
        }
    }
}

} // namespace

QString AttributedText::string() const
{
    QString out;
    for (const Run &r : runs)
        out += r.text;
    return out;
}

// The look of text before any block or mark changes it. Help decides size and spacing even when
// reading is set as well; reading then still picks the text colour.
Attributes baseAttributes(bool reading, bool help)
{
    Attributes a;
    a.weight = 400;
    if (help) {
        a.pointSize = 14;
        a.paragraph = Paragraph{4, 0, 10, 0, 0, 0};
        a.foreground = reading ? sys(SystemColor::text) : sys(SystemColor::label);
    } else if (reading) {
        a.pointSize = 16;
        a.paragraph = Paragraph{7.5, 0, 17, 0, 0, 0};
        a.foreground = sys(SystemColor::text);
    } else {
        a.pointSize = 16;
        a.paragraph = Paragraph{4.5, 0, 12, 0, 0, 0};
        a.foreground = sys(SystemColor::label);
    }
    return a;
}

// Parses, then styles run by run. Block attributes come first, inline marks next and the link
// last, so that a link's colour wins over the one strong text gets while reading.
AttributedText render(const QString &markdown, Flags flags, const LinkClassifier &classifier)
{
    Parser parser;
    MD_PARSER md{};
    md.abi_version = 0;
    md.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;
    md.enter_block = enterBlock;
    md.leave_block = leaveBlock;
    md.enter_span = enterSpan;
    md.leave_span = leaveSpan;
    md.text = onText;
    const QByteArray utf8 = markdown.toUtf8();
    AttributedText out;
    // If md4c gives up, the source is shown unparsed in the base look rather than nothing at all.
    if (md_parse(utf8.constData(), MD_SIZE(utf8.size()), &md, &parser) != 0) {
        out.runs.push_back(Run{markdown, baseAttributes(flags.reading, flags.help)});
        return out;
    }
    std::vector<int> previous;
    bool first = true;
    for (const ParsedRun &pr : parser.runs) {
        std::vector<int> ids;
        for (const Level &l : pr.chain)
            ids.push_back(l.identity);
        Attributes attrs = blockAttributes(pr.chain, flags);
        // A changed chain means a new block. The line feed goes in as a plain run, which fill()
        // turns into a new block; the very first block gets none, so the text does not open with
        // an empty line.
        if (first || ids != previous) {
            if (!out.runs.empty() && !out.string().isEmpty())
                out.runs.push_back(Run{QStringLiteral("\n"), {}, true});
            const bool ordered = std::any_of(pr.chain.begin(), pr.chain.end(), [](const Level &l) { return l.kind == LevelKind::orderedList; });
            for (const Level &l : pr.chain) {
                if (l.kind == LevelKind::listItem)
                    out.runs.push_back(Run{ordered ? QString::number(l.ordinal) + QStringLiteral(".  ") : QStringLiteral("\u2022  "), attrs});
            }
        }
        first = false;
        Run run{pr.text, attrs};
        if (pr.strong) {
            run.attributes.weight = 700;
            if (flags.reading)
                run.attributes.foreground = sys(SystemColor::label);
        }
        if (pr.emphasized)
            run.attributes.italic = true;
        // Applied after strong and emphasized on purpose: code resets weight and italics, and
        // shrinks relative to its block, from 16 to 14.5 for instance.
        if (pr.code) {
            run.attributes.monospaced = true;
            run.attributes.pointSize -= 1.5;
            run.attributes.weight = 400;
            run.attributes.italic = false;
        }
        applyLink(run, pr.link, classifier, true);
        out.runs.push_back(std::move(run));
        previous = ids;
    }
    if (flags.callouts)
        applyCallouts(out);
    return out;
}

// Scales every size by 14/16 after rendering, so the proportions hold: 16 becomes 14 and a
// first-level heading's 24 becomes 21. Plain runs are mere line feeds and need no size.
AttributedText renderChat(const QString &markdown)
{
    AttributedText text = render(markdown, Flags{});
    for (Run &run : text.runs) {
        if (!run.plain)
            run.attributes.pointSize = run.attributes.pointSize * 14 / 16;
    }
    return text;
}

// Styles runs whose marks are already known, so nothing is parsed and no block look or line feed
// is added. Links get no arrow here, which leaves the given text unchanged.
AttributedText renderInline(const std::vector<InlineRun> &prepared, bool reading, const LinkClassifier &classifier)
{
    AttributedText out;
    for (const InlineRun &in : prepared) {
        Run run{in.text, {}};
        run.attributes.pointSize = reading ? 16 : 13;
        run.attributes.foreground = reading ? sys(SystemColor::text) : sys(SystemColor::label);
        run.attributes.paragraph = Paragraph{};
        if (in.strong)
            run.attributes.weight = 700;
        if (in.emphasized)
            run.attributes.italic = true;
        if (in.code) {
            run.attributes.monospaced = true;
            run.attributes.pointSize -= 1.5;
            run.attributes.weight = 400;
            run.attributes.italic = false;
        }
        run.attributes.strikethrough = in.strikethrough;
        applyLink(run, in.link, classifier, false);
        out.runs.push_back(std::move(run));
    }
    return out;
}

QString replacingTaskCheckboxes(const QString &markdown)
{
    QString out = markdown;
    static const QRegularExpression done(QStringLiteral("(?m)^(\\s*)- \\[[xX]\\] "));
    static const QRegularExpression open(QStringLiteral("(?m)^(\\s*)- \\[ \\] "));
    out.replace(done, QStringLiteral("\\1- \u2611 "));
    out.replace(open, QStringLiteral("\\1- \u2610 "));
    return out;
}

// Replaces the document's content with the runs, with colours fixed for this appearance; a change
// of appearance needs another call.
void fill(QTextDocument &document, const AttributedText &text, const Appearance &appearance)
{
    document.clear();
    QTextCursor cursor(&document);
    bool firstBlock = true;
    for (const Run &run : text.runs) {
        const Attributes &a = run.attributes;
        if (run.plain) {
            // A plain run stands for the block border itself, so its line feed is not inserted as
            // text.
            cursor.insertBlock();
            firstBlock = false;
            continue;
        }
        QTextBlockFormat block;
        block.setTopMargin(a.paragraph.spacingBefore);
        block.setBottomMargin(a.paragraph.spacingAfter);
        block.setLeftMargin(a.paragraph.headIndent);
        // The text indent counts from the left margin, so the head indent is subtracted: a head
        // indent of 18 with a first-line indent of 0 gives -18, a hanging first line.
        block.setTextIndent(a.paragraph.firstLineHeadIndent - a.paragraph.headIndent);
        if (a.paragraph.tailIndent < 0)
            block.setRightMargin(-a.paragraph.tailIndent);
        block.setLineHeight(a.paragraph.lineSpacing, QTextBlockFormat::LineDistanceHeight);
        if (a.background)
            block.setBackground(a.background->resolve(appearance));
        // The first run of a block sets its format; later runs of the block find text there and
        // leave it as it is. In a list that first run is the marker.
        if (cursor.block().text().isEmpty())
            cursor.setBlockFormat(block);
        (void)firstBlock;
        QTextCharFormat format;
        QFont font = a.monospaced ? Typography::monospaced(a.pointSize) : Typography::font(Typography::FontSpec{a.pointSize, a.weight, false});
        font.setItalic(a.italic);
        font.setUnderline(a.underline);
        font.setStrikeOut(a.strikethrough);
        format.setFont(font);
        // Translucent colours are blended with the text background first, so the document receives
        // the finished colour.
        format.setForeground(compositeOver(a.foreground.resolve(appearance), SystemColors::color(SystemColor::textBackground, appearance)));
        if (a.link) {
            format.setAnchor(true);
            format.setAnchorHref(*a.link);
        }
        if (a.block)
            format.setProperty(kBlockProperty, *a.block);
        if (a.callout)
            format.setProperty(kCalloutProperty, *a.callout);
        cursor.insertText(run.text, format);
    }
}

} // namespace ostrel::MarkdownRenderer
