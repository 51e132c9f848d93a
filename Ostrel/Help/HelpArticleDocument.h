#pragma once

// One help article as styled text for the article view, with the places the view needs: the
// headings (heading navigation for assistive technology), the callouts (whose tinted boxes the
// view paints behind the text) and the section anchors (where the view scrolls).

#include "Ostrel/Design/MarkdownRenderer.h"
#include "OstrelKit/Help/HelpLibrary.h"

#include <QtCore/QHash>

#include <optional>
#include <vector>

namespace ostrel {

struct HelpTextRange {
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const HelpTextRange &, const HelpTextRange &) = default;
};

struct HelpArticleDocument {
    struct Heading {
        QString title;
        HelpTextRange range;
        friend bool operator==(const Heading &, const Heading &) = default;
    };
    struct Callout {
        HelpCalloutKind kind = HelpCalloutKind::tip;
        HelpTextRange range;
        friend bool operator==(const Callout &, const Callout &) = default;
    };

    MarkdownRenderer::AttributedText text;
    std::vector<Heading> headings;
    std::vector<Callout> callouts;
    QHash<QString, HelpTextRange> anchors;

    HelpArticleDocument(const HelpArticle &article, bool workspace);

    static std::optional<MarkdownRenderer::LinkKind> linkKind(const QString &target, const QString &articleID);
    // Text length in UTF-16 units, the unit of every range.
    qsizetype length() const { return m_length; }
    QString string() const { return text.string(); }

private:
    // Appends a piece after a plain line feed when text precedes it; an empty piece adds nothing.
    // Returns where the piece starts.
    qsizetype appendParagraph(const MarkdownRenderer::AttributedText &piece);
    qsizetype nextLocation() const { return m_length == 0 ? 0 : m_length + 1; }
    void appendBlocks(const QString &markdown, const HelpArticle &article);

    qsizetype m_length = 0;
};

} // namespace ostrel
