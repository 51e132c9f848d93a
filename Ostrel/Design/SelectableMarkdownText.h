#pragma once

#include "Ostrel/Design/MarkdownRenderer.h"

#include <QtWidgets/QTextBrowser>

namespace ostrel {

// Rendered Markdown that can be selected and copied, with clickable links, growing to its full
// height inside the page's own scroll view. Renders again only when the text or the appearance
// changes (a flag alone keeps what was rendered).
class SelectableMarkdownText : public QTextBrowser {
    Q_OBJECT
public:
    explicit SelectableMarkdownText(QWidget *parent = nullptr);

    void setMarkdown(const QString &markdown);
    void setPreparedInlineText(std::optional<std::vector<MarkdownRenderer::InlineRun>> prepared);
    void setFlags(MarkdownRenderer::Flags flags) { m_flags = flags; }
    void setChat(bool chat) { m_chat = chat; }
    void setLinkKind(MarkdownRenderer::LinkClassifier classifier) { m_classifier = std::move(classifier); }
    // Without an onLink the link opens through the desktop.
    void setOnLink(std::function<void(const QString &)> onLink) { m_onLink = std::move(onLink); }

    int renderCount() const { return m_renders; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    void update();

    QString m_markdown;
    std::optional<std::vector<MarkdownRenderer::InlineRun>> m_prepared;
    MarkdownRenderer::Flags m_flags;
    bool m_chat = false;
    MarkdownRenderer::LinkClassifier m_classifier;
    std::function<void(const QString &)> m_onLink;
    std::optional<QString> m_lastMarkdown;
    std::optional<std::vector<MarkdownRenderer::InlineRun>> m_lastPrepared;
    std::optional<QString> m_lastAppearance;
    int m_renders = 0;
};

} // namespace ostrel
