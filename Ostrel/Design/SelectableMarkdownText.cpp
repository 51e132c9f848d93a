/*
 * Renders Markdown into the browser's own document and reports a height that fits all of it, so
 * the scroll bars can stay off. The setters for the text and the prepared runs store their value
 * and call update(), which also runs on each appearance change and renders only if one of these
 * three inputs differs from the last render. Flags, chat mode and link classifier are just stored,
 * so they must be set before the text to count in its render.
 */
#include "Ostrel/Design/SelectableMarkdownText.h"

#include "Ostrel/Design/AppearanceMonitor.h"

#include <QtGui/QDesktopServices>
#include <QtGui/QTextDocument>
#include <cmath>

namespace ostrel {

SelectableMarkdownText::SelectableMarkdownText(QWidget *parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    // QTextBrowser would otherwise load a clicked link as its own source and replace the rendered
    // text; anchorClicked is still emitted and handled below.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse |
                            Qt::LinksAccessibleByKeyboard);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        const QString link = url.toString();
        if (link.isEmpty())
            return;
        if (m_onLink)
            m_onLink(link);
        else
            QDesktopServices::openUrl(url);
    });
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] { update(); });
}

void SelectableMarkdownText::setMarkdown(const QString &markdown)
{
    m_markdown = markdown;
    update();
}

void SelectableMarkdownText::setPreparedInlineText(std::optional<std::vector<MarkdownRenderer::InlineRun>> prepared)
{
    m_prepared = std::move(prepared);
    update();
}

// Hides QWidget::update(): a call here renders the text instead of scheduling a repaint.
void SelectableMarkdownText::update()
{
    const QString appearance = AppearanceMonitor::shared().current().name();
    // The remembered values start as empty optionals, so the first call renders even an empty
    // string.
    if (m_lastMarkdown == m_markdown && m_lastPrepared == m_prepared && m_lastAppearance == appearance)
        return;
    m_lastMarkdown = m_markdown;
    m_lastPrepared = m_prepared;
    m_lastAppearance = appearance;
    MarkdownRenderer::AttributedText text;
    // Prepared runs win over the Markdown string; chat mode counts only without them.
    if (m_prepared)
        text = MarkdownRenderer::renderInline(*m_prepared, m_flags.reading, m_classifier);
    else if (m_chat)
        text = MarkdownRenderer::renderChat(m_markdown);
    else
        text = MarkdownRenderer::render(m_markdown, m_flags, m_classifier);
    MarkdownRenderer::fill(*document(), text, AppearanceMonitor::shared().current());
    ++m_renders;
    updateGeometry();
}

int SelectableMarkdownText::heightForWidth(int width) const
{
    // Measured at the asked width, then laid out again at the view's own: a layout asking about
    // another width (a popover opening, a narrower pass) must not leave the shown text wrapped there.
    QTextDocument *doc = document();
    const qreal shown = doc->textWidth();
    if (shown == width)
        return std::max(24, int(std::ceil(doc->size().height())));
    doc->setTextWidth(width);
    // Rounded up so the last line isn't cut, and at least 24: 17.2 gives 24, 30.1 gives 31.
    const int height = std::max(24, int(std::ceil(doc->size().height())));
    doc->setTextWidth(shown);
    return height;
}

QSize SelectableMarkdownText::sizeHint() const
{
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

} // namespace ostrel

#include "moc_SelectableMarkdownText.cpp"
