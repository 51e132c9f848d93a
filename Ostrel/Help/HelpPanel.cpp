/*
 * Lays out one help article as a column that scrolls as a whole, and keeps its text in step with
 * the article, the appearance and the width. HelpArticleView hands the article and an anchor to
 * the text view's update(), which refills the document when something changed and queues a scroll
 * to the anchor. Changes in the document's size then set the view's height and move the heading
 * markers, while callout boxes are worked out from text positions at paint time. The footer
 * arranges itself through its own layout and opens the contact sheet.
 */
#include "Ostrel/Help/HelpPanel.h"
#include "Ostrel/Help/HelpDocumentAccessible.h"
#include "Ostrel/Design/MnemonicText.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/ContactSupportSheet.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DetailScrollColumn.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Help/HelpHeadingMarker.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>
#include <algorithm>
#include <cmath>
#include <QtCore/QTimer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

namespace ostrel {

HelpDocumentTextView::HelpDocumentTextView(QWidget *parent) : QTextBrowser(parent)
{
    installHelpDocumentAccessible();
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With links left open to QTextBrowser, a click would navigate the view and replace the
    // article; instead it arrives as anchorClicked below.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setViewportMargins(0, 0, 0, 0);
    // The text never scrolls itself: it is as tall as its lines, and the article's column scrolls
    // it together with the outline menu and the footer.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical policy is fixed because fitHeight sets the height from the document.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A new width rewraps the text and so changes the document's size, which is how the height
    // follows the width. The signal belongs to the layout of the present document, so articles are
    // filled into it; swapping in another document would cut both this connection and the
    // markers'.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &HelpDocumentTextView::fitHeight);
    // A link reached with Tab comes into view in the column.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        // update() also moves the caret when it fills an article. Without the focus check that
        // move would scroll the column while the reader is somewhere else.
        if (hasFocus())
            if (DetailScrollColumn *column = DetailScrollColumn::enclosing(this))
                column->keepVisible(viewport(), cursorRect());
    });
    setObjectName(QStringLiteral("ostrel.help.document"));
    // The bars are hidden but can still hold a value, and the markers are placed relative to it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HelpDocumentTextView::placeMarkers);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &HelpDocumentTextView::placeMarkers);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, &HelpDocumentTextView::placeMarkers);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // The renderer marks only resolvable targets as links; what they open is the host's.
        if (m_onLink)
            m_onLink(url.toString());
    });
}

bool HelpDocumentTextView::update(const HelpArticle &article, bool workspace, const std::optional<QString> &anchor,
                                  std::int64_t anchorRevision)
{
    const Appearance appearance = Environment::appearance(this);
    bool rebuilt = false;
    // An empty m_article equals no article, so the first call rebuilds, and so does the call
    // changeEvent makes after resetting it.
    if (!(m_article == article && m_appearance == appearance && m_workspace == workspace)) {
        HelpArticleDocument document(article, workspace);
        m_article = article;
        // Read by its title, as a person names the article.
        if (accessibleName() != article.title)
            setAccessibleName(article.title);
        m_appearance = appearance;
        m_workspace = workspace;
        MarkdownRenderer::fill(*this->document(), document.text, appearance);
        // Filling carried the caret to the end; there it would pull the view down on the first key
        // or focus. An article opens at its title.
        setTextCursor(QTextCursor(this->document()));
        m_anchors = document.anchors;
        m_headings = document.headings;
        m_callouts = document.callouts;
        // Marker positions are read from the blocks of the filled document, so this comes after
        // the fill and after m_headings is replaced.
        rebuildMarkers();
        updateGeometry();
        ++m_rebuilds;
        rebuilt = true;
    }
    // The key names one scroll request. Article "shortcuts" with anchor "editing" and revision 2
    // gives "shortcuts|editing|2": a second call with the same three values does not scroll again,
    // while revision 3 does. No anchor leaves the middle part empty, as in "shortcuts||0".
    const QString key = article.id + QLatin1Char('|') + anchor.value_or(QString()) + QLatin1Char('|') +
                        QString::number(anchorRevision);
    if (m_scrollRequest == key)
        return rebuilt;
    // Stored even when there is no anchor, so that a scroll still waiting for an earlier key finds
    // a different one and gives up.
    m_scrollRequest = key;
    if (anchor) {
        // After the new text is laid out; a later request supersedes this one.
        QPointer<HelpDocumentTextView> self(this);
        // The key and the anchor are captured by value, because the caller's optional may have
        // changed or gone by the time the event loop runs this.
        QTimer::singleShot(0, this, [self, key, a = *anchor] {
            if (self)
                self->scrollToAnchor(key, a);
        });
    }
    return rebuilt;
}

// Runs from the event loop after update(). It takes the block holding the anchor's text position
// and asks the enclosing column to bring that block to its top, since this view has no scrolling
// of its own to use.
void HelpDocumentTextView::scrollToAnchor(const QString &key, const QString &anchor)
{
    if (m_scrollRequest != key)
        return;
    const HelpTextRange range = m_anchors.value(anchor, HelpTextRange{});
    const QTextBlock block = document()->findBlock(int(range.location));
    const QRect rect = document()->documentLayout()->blockBoundingRect(block).toAlignedRect();
    if (DetailScrollColumn *column = DetailScrollColumn::enclosing(this))
        column->scrollToTop(viewport(), rect);
    ++m_scrolls;
}

void HelpDocumentTextView::fitHeight()
{
    // Rounded up, so a document 412.3 high gets 413 and its last line is not clipped.
    const int height = int(std::ceil(document()->size().height()));
    // The minimum is compared too, because a view that merely happens to have the right height is
    // not yet fixed at it. Skipping the call when both agree avoids a needless new layout pass.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

void HelpDocumentTextView::keyPressEvent(QKeyEvent *event)
{
    // The keys that scroll a text scroll the column it stands in.
    DetailScrollColumn *column = DetailScrollColumn::enclosing(this);
    // Arrow and page keys on the keypad carry KeypadModifier; left in, it would stop them counting
    // as plain.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    // Stays empty for other keys and for modified ones such as Shift+Down, which then go to
    // QTextBrowser.
    std::optional<QAbstractSlider::SliderAction> action;
    switch (event->key()) {
    case Qt::Key_Down: if (plain) action = QAbstractSlider::SliderSingleStepAdd; break;
    case Qt::Key_Up: if (plain) action = QAbstractSlider::SliderSingleStepSub; break;
    case Qt::Key_PageDown: if (plain) action = QAbstractSlider::SliderPageStepAdd; break;
    case Qt::Key_PageUp: if (plain) action = QAbstractSlider::SliderPageStepSub; break;
    case Qt::Key_Space:
        // Space pages down and Shift+Space pages up; with any other modifier it is left alone.
        if (plain || mods == Qt::ShiftModifier)
            action = plain ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_Home: if (plain || mods == Qt::ControlModifier) action = QAbstractSlider::SliderToMinimum; break;
    case Qt::Key_End: if (plain || mods == Qt::ControlModifier) action = QAbstractSlider::SliderToMaximum; break;
    default: break;
    }
    // Outside a column there is nothing to drive, so even the plain keys fall through to the base
    // class.
    if (column && action) {
        column->verticalScrollBar()->triggerAction(*action);
        event->accept();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

// Replaces the markers with one for each entry of m_headings, in the same order. placeMarkers
// relies on that order, pairing the two lists by index.
void HelpDocumentTextView::rebuildMarkers()
{
    for (HelpHeadingMarker *marker : m_markers)
        delete marker;
    m_markers.clear();
    for (const auto &heading : m_headings) {
        auto *marker = new HelpHeadingMarker(heading.title, viewport());
        // A child added to a parent that is already visible stays hidden until it is shown.
        marker->show();
        m_markers.push_back(marker);
    }
    placeMarkers();
}

// Lays each marker over its heading's block across the full width of the viewport. Block
// rectangles are in document coordinates, so the scroll offset is taken off: a block at 300 with
// the bar at 40 is placed at 260.
void HelpDocumentTextView::placeMarkers()
{
    auto *layout = document()->documentLayout();
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // Stopping at the shorter list keeps a call in bounds while the two differ in length.
    for (std::size_t i = 0; i < m_markers.size() && i < m_headings.size(); ++i) {
        const QTextBlock block = document()->findBlock(int(m_headings[i].range.location));
        const QRect line = layout->blockBoundingRect(block).toAlignedRect().translated(-offset);
        m_markers[i]->setGeometry(QRect(0, line.top(), viewport()->width(), line.height()));
    }
}

void HelpDocumentTextView::resizeEvent(QResizeEvent *event)
{
    // The base class rewraps the text at the new width first, so the block rectangles read next
    // are current. Placing here also covers a resize that leaves the document's size as it was,
    // where the markers' width still has to change.
    QTextBrowser::resizeEvent(event);
    placeMarkers();
}

QRectF HelpDocumentTextView::calloutBox(const HelpArticleDocument::Callout &callout) const
{
    auto *layout = document()->documentLayout();
    const QTextBlock first = document()->findBlock(int(callout.range.location));
    // The last character is at location + length - 1: a range at 120 with length 40 ends at 159,
    // while 160 could already lie in the next block. The max keeps an empty range on its own
    // location.
    const QTextBlock last = document()->findBlock(int(callout.range.location + std::max<qsizetype>(callout.range.length - 1, 0)));
    // The empty rectangle makes paintEvent skip the callout.
    if (!first.isValid() || !last.isValid())
        return {};
    // The box keeps 8 points around the callout's lines.
    const QRectF top = layout->blockBoundingRect(first);
    const QRectF bottom = layout->blockBoundingRect(last);
    const qreal y = top.top();
    const qreal end = bottom.bottom();
    // Lines from 100 to 160 give a box from 92 to 168: the top moves up by 8 and the height is 60
    // + 16 = 76.
    return QRectF(0, y - 8 - verticalScrollBar()->value(), viewport()->width(), end - y + 16);
}

void HelpDocumentTextView::paintEvent(QPaintEvent *event)
{
    {
        // This painter lives in a block of its own so that it has ended before QTextBrowser opens
        // another on the same viewport. The boxes are drawn first so that the text lands on top of
        // them.
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = Environment::appearance(this);
        for (const auto &callout : m_callouts) {
            const QRectF box = calloutBox(callout);
            if (box.isEmpty() || !box.intersects(event->rect()))
                continue;
            const DynamicColor tint = callout.kind == HelpCalloutKind::tip ? AppPrimaryColor::shared().accentColor()
                                                                          : SystemAppearance::secondaryTextColor();
            const QColor color = tint.resolve(appearance);
            QColor fill = color;
            // A tenth of the tint's own alpha, so a tint at 0.5 fills at 0.05.
            fill.setAlphaF(float(color.alphaF() * 0.1));
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(box, 9, 9);
            p.setBrush(color);
            // The bar at the left edge is 3 wide and stops 6 short of the box at both ends, so a
            // box 76 high gets a bar of 64. The max keeps the height from going negative in a very
            // low box.
            p.drawRoundedRect(QRectF(0, box.top() + 6, 3, std::max<qreal>(box.height() - 12, 0)), 1.5, 1.5);
        }
    }
    QTextBrowser::paintEvent(event);
}

void HelpDocumentTextView::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    // The colours are baked into the document when it is filled, so a new palette or style needs a
    // refill. Before the first article there is nothing to redo.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_article) {
        // A copy, because update() takes a reference and the reset on the next line destroys the
        // stored article.
        const HelpArticle article = *m_article;
        m_article.reset();
        // update() without an anchor overwrites the request with an empty-anchor key. Putting the
        // old one back lets a scroll that is still waiting go ahead, and keeps the next ordinary
        // update() from taking the same request for a new one and moving the reader.
        const auto request = m_scrollRequest;
        update(article, m_workspace, std::nullopt, 0);
        m_scrollRequest = request;
    }
}

// Relies on m_headings being in text order and does not wrap around. With headings at 0, 120 and
// 300 and current at 120, next gives 300 and previous gives 0; from 300, next gives nothing.
// Without a current position the search starts at the first match, or at the last one when going
// back.
std::optional<HelpArticleDocument::Heading> HelpDocumentTextView::headingResult(const QString &filter,
                                                                                std::optional<qsizetype> current,
                                                                                bool next) const
{
    std::vector<HelpArticleDocument::Heading> candidates;
    for (const auto &heading : m_headings)
        if (filter.isEmpty() || heading.title.contains(filter, Qt::CaseInsensitive))
            candidates.push_back(heading);
    if (candidates.empty())
        return std::nullopt;
    if (!current)
        return next ? candidates.front() : candidates.back();
    if (next) {
        for (const auto &heading : candidates)
            if (heading.range.location > *current)
                return heading;
    } else {
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
            if (it->range.location < *current)
                return *it;
    }
    return std::nullopt;
}

// Footer

// The row decides between side by side and stacked from the width it is given when it places its
// two widgets, so no choice is made from a width that is not yet the footer's.
void HelpFooterRow::addItem(QLayoutItem *item)
{
    m_items.push_back(item);
}

QLayoutItem *HelpFooterRow::itemAt(int index) const
{
    // Qt walks a layout by index until it gets null, so an index past the end has to answer with
    // null.
    return index >= 0 && index < int(m_items.size()) ? m_items[size_t(index)] : nullptr;
}

QLayoutItem *HelpFooterRow::takeAt(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return nullptr;
    // The item leaves the list and belongs to the caller from here on. The destructor uses this to
    // delete the items one by one until null comes back.
    QLayoutItem *item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

// With a text 200 wide and a button of 100, the row stacks below 312 and stays side by side from
// 312 up.
bool HelpFooterRow::stacksAt(int width) const
{
    if (m_items.size() < 2)
        return false;
    // Side by side when both fit with at least 12 points between them.
    return width < m_items[0]->sizeHint().width() + kBesideGap + m_items[1]->sizeHint().width();
}

// For a text 40 high and a button of 32 this gives 40 side by side and 40 + 12 + 32 = 84 stacked.
// It uses the same test as setGeometry, so the height reserved matches the arrangement placed.
int HelpFooterRow::heightForWidth(int width) const
{
    if (m_items.size() < 2)
        return m_items.empty() ? 0 : m_items[0]->sizeHint().height();
    const int text = m_items[0]->sizeHint().height();
    const int button = m_items[1]->sizeHint().height();
    return stacksAt(width) ? text + kStackedGap + button : std::max(text, button);
}

QSize HelpFooterRow::sizeHint() const
{
    int width = 0;
    for (QLayoutItem *item : m_items)
        width += item->sizeHint().width();
    // The preferred width leaves 20 between the two, more than the 12 at which they still fit.
    // Widths of 200 and 100 therefore ask for 320 but stack only below 312.
    width += m_items.size() > 1 ? kBesideSpacing : 0;
    return {width, heightForWidth(width)};
}

QSize HelpFooterRow::minimumSize() const
{
    // Any width: below the row's it stacks.
    return {0, heightForWidth(0)};
}

void HelpFooterRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (m_items.size() < 2)
        return;
    // Kept for stacked(), which reports the arrangement last placed.
    m_stacked = stacksAt(rect.width());
    const QSize text = m_items[0]->sizeHint().boundedTo(rect.size());
    const QSize button = m_items[1]->sizeHint().boundedTo(rect.size());
    if (m_stacked) {
        m_items[0]->setGeometry(QRect(rect.topLeft(), text));
        m_items[1]->setGeometry(QRect(QPoint(rect.left(), rect.top() + text.height() + kStackedGap), button));
        return;
    }
    const int height = std::max(text.height(), button.height());
    // Each item is centred in the taller one's height: beside a text of 40, a button of 32 starts
    // 4 lower.
    m_items[0]->setGeometry(QRect(QPoint(rect.left(), rect.top() + (height - text.height()) / 2), text));
    // QRect::right() is the last pixel inside, one short of the edge. In a row from 0 that is 400
    // wide it is 399, so a button of 100 starts at 300 and ends flush.
    m_items[1]->setGeometry(
        QRect(QPoint(rect.right() + 1 - button.width(), rect.top() + (height - button.height()) / 2), button));
}


namespace {

// Looks its colour up at paint time, so a plain update() is enough to follow a change of
// appearance.
class FooterDivider final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), SystemColors::color(SystemColor::separator, Environment::appearance(this)));
    }
};

} // namespace

HelpContactFooter::HelpContactFooter(QString articleTitle, OpenEmail openEmail, QWidget *parent)
    : QWidget(parent), m_articleTitle(std::move(articleTitle)), m_openEmail(std::move(openEmail))
{
    setObjectName(QStringLiteral("ostrel.help.footer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(24);
    // The footer takes the column's width and picks its layout from it, so the row's width is
    // no minimum of its own.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumWidth(1);
    // A rule in the separator colour of the appearance shown now, repainted when it changes.
    auto *divider = new FooterDivider(this);
    divider->setObjectName(QStringLiteral("ostrel.help.footerDivider"));
    divider->setFixedHeight(1);
    // Having the divider as the receiver ends the connection when it is destroyed, although the
    // shared monitor lives on.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, divider, qOverload<>(&QWidget::update));
    column->addWidget(divider);

    m_text = new QWidget(this);
    auto *text = new QVBoxLayout(m_text);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(4);
    auto *question = new QLabel(Strings::TextLookup::localizedText("Still have questions?"), m_text);
    question->setObjectName(QStringLiteral("ostrel.help.question"));
    followContrastTypography(question, ContrastTextStyle::body, QFont::Medium);
    m_address = new QLabel(supportEmailAddress(), m_text);
    m_address->setObjectName(QStringLiteral("ostrel.help.address"));
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    followContrastTypography(m_address, ContrastTextStyle::caption, QFont::Normal);
    followContrastForeground(m_address);
    text->addWidget(question);
    text->addWidget(m_address);

    m_contact = new QuietActionButton(Strings::TextLookup::localizedText("Contact us"), QStringLiteral("envelope"),
                                      ActionTone::neutral, this);
    m_contact->setObjectName(QStringLiteral("ostrel.help.contact"));
    connect(m_contact, &QAbstractButton::clicked, this, &HelpContactFooter::showContact);
    m_row = new HelpFooterRow;
    // The order matters: HelpFooterRow takes its first item as the text and its second as the
    // button.
    m_row->addWidget(m_text);
    m_row->addWidget(m_contact);
    column->addLayout(m_row);
}

bool HelpContactFooter::stacked() const
{
    return m_row->stacked();
}

void HelpContactFooter::showContact()
{
    // One sheet at a time; further clicks do nothing while it exists.
    if (m_sheet)
        return;
    // A sheet over the window: the article waits under it until it is closed.
    m_sheet = presentContactSupport(window(), m_articleTitle, m_openEmail);
    // m_sheet is a plain pointer, so it is cleared here; left as it was, it would dangle and the
    // check above would block the next opening.
    connect(m_sheet, &QObject::destroyed, this, [this] { m_sheet = nullptr; });
}

// Article view

HelpArticleView::HelpArticleView(HelpArticle article, std::optional<QString> anchor,
                                 std::function<void(const QString &)> onLink, QWidget *parent)
    : QWidget(parent), m_article(std::move(article)), m_anchor(std::move(anchor))
{
    setObjectName(QStringLiteral("ostrel.help.article-view"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The outline, the text and the footer scroll as one, in the centred column.
    m_column = new DetailScrollColumn({750, 24, 40, 32, false, false}, this);
    outer->addWidget(m_column);
    QVBoxLayout *column = m_column->contentLayout();
    // Other articles get no outline, and outlineMenu() returns null for them.
    if (m_article.id == QLatin1String("shortcuts")) {
        const QString onThisPage = Strings::TextLookup::localizedText("On this page");
        m_outline = new DetailCommandMenu(QStringLiteral("list.bullet"), onThisPage, m_column->column());
        m_outline->setObjectName(QStringLiteral("ostrel.help.outline"));
        m_outline->setTitle(onThisPage);
        m_outline->setTone(ActionTone::neutral);
        m_outline->setStyle(HeaderActionStyle::subtleSolid);
        std::vector<Command> commands;
        for (const HelpSection &section : m_article.sections) {
            // Only second-level sections are listed.
            if (section.level != 2)
                continue;
            Command command;
            command.title = section.heading;
            command.id = section.id();
            // The anchor is copied into the action, which runs long after the loop's section
            // reference has ended.
            command.action = [this, anchor = section.anchor] { chooseOutline(anchor); };
            commands.push_back(std::move(command));
        }
        m_outline->setCommands(std::move(commands));
        column->addWidget(m_outline, 0, Qt::AlignLeft);
        column->addSpacing(12);
    }
    m_text = new HelpDocumentTextView(m_column->column());
    m_text->setOnLink(std::move(onLink));
    column->addWidget(m_text);
    m_footer = new HelpContactFooter(m_article.title, {}, m_column->column());
    column->addWidget(m_footer);
    column->addStretch(1);
    // The visit's own anchor goes in with revision 0. Outline choices start at 1, so picking that
    // same section from the menu still scrolls.
    m_text->update(m_article, true, m_anchor, m_outlineRevision);
    // A second visit in the same run comes back to where the reader was, unless it asks for a section.
    m_column->setScrollContext(SessionScrollContext{scrollMemoryKey(m_article.id), true, !m_anchor.has_value(), QPointF(0, 0)});
}

HelpArticleView::~HelpArticleView() = default;

void HelpArticleView::chooseOutline(const QString &anchor)
{
    m_anchor = anchor;
    ++m_outlineRevision;
    // A chosen section takes precedence over the remembered position, just as an anchor passed to
    // the constructor does.
    m_column->setScrollContext(SessionScrollContext{scrollMemoryKey(m_article.id), true, false, QPointF(0, 0)});
    m_text->update(m_article, true, m_anchor, m_outlineRevision);
}

} // namespace ostrel

#include "moc_HelpPanel.cpp"
