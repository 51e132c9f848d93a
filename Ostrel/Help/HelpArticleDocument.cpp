/*
 * Turns a help article into one styled text and notes, while it grows, where headings, callouts
 * and section anchors fall in it. The constructor adds the title, the intro and then the sections
 * in order, and appendParagraph does the adding for all of them, keeping m_length in step with the
 * runs. Positions come from nextLocation, which already counts the line feed still to be added, so
 * a range must be recorded before its piece is appended.
 */
#include "Ostrel/Help/HelpArticleDocument.h"

#include "Ostrel/Design/SystemAppearance.h"
#include "OstrelKit/Help/HelpInventory.h"
#include "OstrelKit/Help/HelpRoute.h"

#include <algorithm>

namespace ostrel {

namespace {

using MarkdownRenderer::AttributedText;
using MarkdownRenderer::Attributes;

AttributedText headingText(const QString &title, double size, int weight, DynamicColor color, double before)
{
    Attributes a;
    a.pointSize = size;
    a.weight = weight;
    a.foreground = std::move(color);
    a.paragraph.spacingBefore = before;
    a.paragraph.spacingAfter = 8;
    a.block = QStringLiteral("h2");
    AttributedText text;
    // An empty title leaves no runs, and appendParagraph then adds neither text nor line feed.
    if (!title.isEmpty())
        text.runs.push_back({title, a, false});
    return text;
}

qsizetype lengthOf(const AttributedText &text)
{
    qsizetype n = 0;
    for (const auto &run : text.runs)
        n += run.text.size();
    return n;
}

} // namespace

// Gives no kind for a target that HelpLinkAction cannot resolve.
std::optional<MarkdownRenderer::LinkKind> HelpArticleDocument::linkKind(const QString &target, const QString &articleID)
{
    const auto action = HelpLinkAction::resolve(target, articleID);
    if (!action)
        return std::nullopt;
    switch (action->kind) {
    case HelpLinkAction::Kind::route: return MarkdownRenderer::LinkKind::inApp;
    case HelpLinkAction::Kind::article: return MarkdownRenderer::LinkKind::article;
    case HelpLinkAction::Kind::external: return MarkdownRenderer::LinkKind::external;
    }
    return std::nullopt;
}

qsizetype HelpArticleDocument::appendParagraph(const AttributedText &piece)
{
    const qsizetype pieceLength = lengthOf(piece);
    if (pieceLength == 0)
        return m_length;
    if (m_length > 0) {
        // The line feed has attributes of its own, so a callout's marking does not spread to the
        // break beside it. With m_length 10 it takes position 10 and the piece starts at 11, as
        // nextLocation foretold.
        text.runs.push_back({QStringLiteral("\n"), Attributes{}, true});
        m_length += 1;
    }
    const qsizetype start = m_length;
    text.runs.insert(text.runs.end(), piece.runs.begin(), piece.runs.end());
    m_length += pieceLength;
    return start;
}

void HelpArticleDocument::appendBlocks(const QString &markdown, const HelpArticle &article)
{
    const QString id = article.id;
    const auto classify = [id](const QString &target) { return linkKind(target, id); };
    for (const HelpBlock &block : HelpLibrary::blocks(markdown)) {
        AttributedText rendered = MarkdownRenderer::render(block.body, {false, true, true, true}, classify);
        // Skipped before the callout is recorded, so no callout gets an empty range.
        if (lengthOf(rendered) == 0)
            continue;
        if (block.kind == HelpBlock::Kind::callout) {
            const QString kind = block.calloutKind == HelpCalloutKind::tip ? QStringLiteral("tip") : QStringLiteral("note");
            for (auto &run : rendered.runs) {
                run.attributes.callout = kind;
                // The view paints the callout's box; the renderer's own quote tint would double it.
                run.attributes.background.reset();
                run.attributes.paragraph.lineSpacing = 4;
                run.attributes.paragraph.spacingBefore = 18;
                run.attributes.paragraph.spacingAfter = 18;
                run.attributes.paragraph.headIndent = 13;
                run.attributes.paragraph.firstLineHeadIndent = 13;
                run.attributes.paragraph.tailIndent = -10;
                run.plain = false;
            }
            // Must come before the append: with m_length 40 and 12 units of text the range is 41
            // and 12, and m_length ends at 53. Afterwards nextLocation would point behind the
            // callout.
            callouts.push_back({block.calloutKind, {nextLocation(), lengthOf(rendered)}});
        }
        appendParagraph(rendered);
    }
}

HelpArticleDocument::HelpArticleDocument(const HelpArticle &article, bool)
{
    const auto &topics = HelpInventory::topicIDs();
    const bool overview = std::find(topics.begin(), topics.end(), article.id) != topics.end();
    const DynamicColor label = DynamicColor::system(SystemColor::label);

    headings.push_back({article.title, {nextLocation(), article.title.size()}});
    appendParagraph(headingText(article.title, 25, 500, label, 0));
    appendBlocks(article.intro, article);

    const QString firstID = article.sections.empty() ? QString() : article.sections.front().id();
    for (const HelpSection &section : article.sections) {
        const bool first = section.id() == firstID;
        const qsizetype start = nextLocation();
        // The title already stands at the top, so a first section that repeats it adds only its
        // body. Articles listed among the topics keep that heading.
        if (!(first && !overview && section.heading == article.title)) {
            double before = section.level == 2 ? 20 : 16;
            if (first && !overview)
                before = 12;
            const bool next = section.heading == QLatin1String("Next");
            const double size = next ? 11 : section.level == 2 ? 16 : 15;
            headings.push_back({section.heading, {nextLocation(), section.heading.size()}});
            appendParagraph(headingText(section.heading, size, 600,
                                        next ? SystemAppearance::secondaryTextColor() : label, before));
        }
        appendBlocks(section.body, article);
        // The first section scrolls to the very top, so the title and intro show too. A section
        // that added nothing has a start past the end: with m_length 100 it is 101, and the anchor
        // becomes 99, the last unit. The inner max keeps an empty document at 0.
        const qsizetype location = first ? 0 : std::min(start, std::max<qsizetype>(m_length - 1, 0));
        // Of two sections with the same anchor, the later one wins.
        anchors.insert(section.anchor, {location, 0});
    }
}

} // namespace ostrel
