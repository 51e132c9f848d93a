/*
 * Shows one imported note in a popup of fixed size, built whole in the constructor and not updated
 * afterwards. The title, up to three captions and then either a notice or the rendered text stand
 * in a scrolling column, while the close button floats over it. The button, Escape and a press
 * outside the popup all hide the window and so end in hideEvent(), which tells the owner that it
 * has closed.
 */
#include "Ostrel/Import/GuidedImportNotePreviewPanel.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

using Strings::TextLookup;

GuidedImportNotePreviewPanel::GuidedImportNotePreviewPanel(const GuidedImportNotePreview &preview, std::function<void()> closed,
                                                           QWidget *parent)
    : QFrame(parent, Qt::Popup), m_closed(std::move(closed))
{
    setObjectName(QStringLiteral("import.review.preview"));
    setFrameShape(QFrame::StyledPanel);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedSize(560, 540);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(Spacing::xxLarge, Spacing::xxLarge, Spacing::xxLarge, Spacing::xxxLarge);
    column->setSpacing(Spacing::xxLarge);
    auto *header = new QVBoxLayout;
    header->setSpacing(Spacing::small);
    // Room on the trailing side for the close button in the corner, a measure off the spacing scale.
    constexpr int closeRoom = 36;
    header->setContentsMargins(Spacing::none, Spacing::none, closeRoom, Spacing::none);
    auto *title = new QLabel(preview.title, content);
    title->setObjectName(QStringLiteral("import.review.preview.title"));
    // What the imported file said, as written: never markup that draws or loads anything.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title->setFont(Typography::font(19, QFont::Bold));
    header->addWidget(title);
    // The lines under the title, and the notices, in the muted foreground.
    QPalette muted = palette();
    muted.setColor(QPalette::WindowText, SystemAppearance::secondaryLabel().resolve(Environment::appearance(this)));
    // Adds a caption only when its text is present, so a missing one leaves no empty line or
    // spacing in the header.
    const auto caption = [&](const std::optional<QString> &text, const char *name) {
        if (!text)
            return;
        auto *line = new QLabel(*text, content);
        line->setObjectName(QString::fromLatin1(name));
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
        line->setPalette(muted);
        header->addWidget(line);
    };
    caption(preview.created, "import.review.preview.created");
    caption(preview.subtaskOf, "import.review.preview.parent");
    caption(preview.taskLine, "import.review.preview.task");
    column->addLayout(header);
    // A notice stands in place of the text: with one set, preview.text is not shown at all.
    if (preview.notice) {
        auto *notice = new QLabel(*preview.notice, content);
        notice->setObjectName(QStringLiteral("import.review.preview.notice"));
        notice->setTextFormat(Qt::PlainText);
        notice->setWordWrap(true);
        notice->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
        notice->setPalette(muted);
        column->addWidget(notice);
    } else {
        auto *text = new SelectableMarkdownText(content);
        text->setObjectName(QStringLiteral("import.review.preview.text"));
        text->setFlags({.basic = false, .callouts = false, .reading = true, .help = false});
        // Checklist items show their boxes, not their brackets.
        text->setMarkdown(MarkdownRenderer::replacingTaskCheckboxes(preview.text));
        column->addWidget(text);
    }
    // Takes up the spare height, so a short note stays at the top instead of being spread over the
    // panel.
    column->addStretch(1);
    scroll->setWidget(content);
    // A child of the panel and in no layout, so it keeps its corner while the content scrolls; its
    // size and place are therefore set by hand below.
    auto *close = new DetailActionButton(QStringLiteral("xmark"), TextLookup::localizedText("Close"), this);
    close->setObjectName(QStringLiteral("import.review.preview.close"));
    close->setTone(ActionTone::neutral);
    close->setStyle(HeaderActionStyle::subtleSolid);
    close->setIconPointSize(13.5);
    close->setTitleInset(9);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::flush);
    layout->addWidget(scroll);
    // The width must be settled before move(), which puts the button's right edge Spacing::medium
    // short of 560. raise() puts it above the scroll area, which covers the same corner.
    close->adjustSize();
    close->move(560 - Spacing::medium - close->width(), Spacing::medium);
    close->raise();
}

void GuidedImportNotePreviewPanel::keyPressEvent(QKeyEvent *event)
{
    // Catches Escape when it arrives as a key press and not through the button's shortcut;
    // modifiers are not looked at.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void GuidedImportNotePreviewPanel::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Emptying m_closed before the call makes the callback run at most once, even if the panel is
    // hidden again or the callback itself hides it. An empty function tests false and is not
    // called.
    if (auto closed = std::exchange(m_closed, nullptr))
        closed();
}

} // namespace ostrel
