#pragma once

#include "Ostrel/Design/DynamicColor.h"

#include <QtCore/QString>
#include <QtGui/QTextDocument>
#include <QtGui/QTextFormat>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

// Markdown to styled text for read-only display: paragraphs, headings, lists, block quotes with
// "Tip:" and "Note:" callouts, code blocks, bold, italic, inline code and links, in a few modes.
namespace MarkdownRenderer {

enum class LinkKind { inApp, article, external };
using LinkClassifier = std::function<std::optional<LinkKind>(const QString &)>;

struct Paragraph {
    double lineSpacing = 0;
    double spacingBefore = 0;
    double spacingAfter = 0;
    double headIndent = 0;
    double firstLineHeadIndent = 0;
    // Negative: the distance kept from the trailing edge.
    double tailIndent = 0;
    friend bool operator==(const Paragraph &, const Paragraph &) = default;
};

struct Attributes {
    double pointSize = 16;
    int weight = 400;
    bool italic = false;
    bool monospaced = false;
    DynamicColor foreground;
    std::optional<DynamicColor> background;
    Paragraph paragraph;
    std::optional<QString> link;
    bool underline = false;
    bool strikethrough = false;
    std::optional<QString> block;   // "h1", "h2", "h3", "li", "oli", "code", "quote"
    std::optional<QString> callout; // "tip" or "note": a help article's callout
};

// Text with attributes per range; a range without attributes (the line feed between blocks)
// has `plain` set.
struct Run {
    QString text;
    Attributes attributes;
    bool plain = false;
};

struct AttributedText {
    std::vector<Run> runs;
    QString string() const;
    bool isEmpty() const { return runs.empty(); }
};

struct Flags {
    bool basic = false;
    bool callouts = false;
    bool reading = false;
    bool help = false;
};

Attributes baseAttributes(bool reading, bool help);
AttributedText render(const QString &markdown, Flags flags, const LinkClassifier &classifier = nullptr);
AttributedText renderChat(const QString &markdown);

// Already parsed inline text: runs with inline marks and links.
struct InlineRun {
    QString text;
    bool strong = false;
    bool emphasized = false;
    bool code = false;
    bool strikethrough = false;
    std::optional<QString> link;
    friend bool operator==(const InlineRun &, const InlineRun &) = default;
};
AttributedText renderInline(const std::vector<InlineRun> &prepared, bool reading, const LinkClassifier &classifier = nullptr);

// "- [x] " and "- [ ] " items become bullet items beginning with a ballot box.
QString replacingTaskCheckboxes(const QString &markdown);

// The character properties `fill` keeps: a run's block kind, and a help callout's kind.
inline constexpr int kBlockProperty = QTextFormat::UserProperty;
inline constexpr int kCalloutProperty = QTextFormat::UserProperty + 1;

// The styled text as a document for an appearance (the view draws and selects it).
void fill(QTextDocument &document, const AttributedText &text, const Appearance &appearance);

} // namespace MarkdownRenderer
} // namespace ostrel
