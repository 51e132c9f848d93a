#include "Ostrel/Design/QuickAddField.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/ChipRemoveButton.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Layouts.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/PlainTextHeight.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QMimeData>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QTextBlock>
#include <QtGui/QTextLayout>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QStyleHints>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextCharFormat>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

bool isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

QuickAddField::DateHit QuickAddField::dateHit(int caret, int selectionLength, const std::vector<QuickAddParser::Range> &ranges,
                                              const QString &text)
{
    if (selectionLength != 0 || caret <= 0 || caret > text.size())
        return DateHit::none;
    for (const auto &range : ranges) {
        if (range.end <= range.start || range.start < 0)
            continue;
        const qsizetype end = range.end;
        if (caret == end)
            return DateHit::atEnd;
        if (caret == end + 1 && end < text.size() && text.at(end).isSpace())
            return DateHit::afterSpace;
    }
    return DateHit::none;
}

QString QuickAddField::withoutLineBreaks(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (isLineBreak(c.unicode()))
            c = QLatin1Char(' ');
    }
    return out;
}

QuickAddField::QuickAddField(const QString &placeholder, QWidget *parent) : AccentCaretTextEdit(parent)
{
    // The task is one line of text, however it wraps.
    DesignAccessibility::setSingleLine(this);
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab the field does not take moves the focus on, as in a line edit.
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    setWraps(false);
    connect(this, &QPlainTextEdit::textChanged, this, &QuickAddField::contentChanged);
    applyAppearance();
    // The token ink and the caret are the accent of the appearance on screen.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        applyAppearance();
        paintTokens();
    });
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, &QuickAddField::paintTokens);
}

void QuickAddField::applyAppearance()
{
    // Text in the label colour, the placeholder in the secondary text colour; the owner's other
    // colours (its transparent base) stay.
    const Appearance appearance = Environment::appearance(this);
    const QColor placeholder = SystemAppearance::secondaryTextColor().resolve(appearance);
    QPalette p = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Text, SystemColors::color(SystemColor::label, appearance));
        p.setColor(group, QPalette::PlaceholderText, placeholder);
    }
    setPalette(p);
    viewport()->update();
}

void QuickAddField::setWraps(bool wraps)
{
    m_wraps = wraps;
    setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setWordWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!wraps) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    placeLine();
    fitHeight();
    updateGeometry();
}

void QuickAddField::setLeastHeight(int height)
{
    m_leastHeight = height;
    fitHeight();
}

void QuickAddField::fitHeight()
{
    if (!m_wraps)
        return;
    const int height = std::max(heightForWidth(width() > 0 ? width() : sizeHint().width()), m_leastHeight);
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

void QuickAddField::setText(const QString &text)
{
    const QString line = withoutLineBreaks(text);
    if (line == toPlainText())
        return;
    setPlainText(line);
    moveCursor(QTextCursor::End);
    // A new text holds the owner's tokens again at their places.
    paintTokens();
}

void QuickAddField::setCursorPosition(int position)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(position, 0, int(toPlainText().size())));
    setTextCursor(cursor);
}

void QuickAddField::contentChanged()
{
    if (m_rewriting)
        return;
    const QString current = toPlainText();
    // A break that came in some other way than a paste (a drop, an input method) goes too.
    if (std::any_of(current.begin(), current.end(), [](QChar c) { return isLineBreak(c.unicode()); })) {
        const int caret = cursorPosition();
        {
            const QScopedValueRollback guard(m_rewriting, true);
            QTextCursor all(document());
            all.select(QTextCursor::Document);
            all.insertText(withoutLineBreaks(current));
        }
        setCursorPosition(caret);
    }
    fitHeight();
    restartBlink();
    Q_EMIT lineChanged(toPlainText());
}

void QuickAddField::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText())
        insertPlainText(withoutLineBreaks(source->text()));
}

void QuickAddField::setTokenRanges(std::vector<QuickAddParser::Range> ranges)
{
    m_tokens = std::move(ranges);
    paintTokens();
}

void QuickAddField::paintTokens()
{
    // Painted over the text, never into it: the document and its undo history stay the typed
    // text. Each token's cursor keeps its end when text is typed right after it, so that what is
    // typed there stays plain until the owner reports its range.
    const QColor token = AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(this));
    QColor background = token;
    background.setAlphaF(0.12);
    const int length = int(toPlainText().size());
    QList<QTextEdit::ExtraSelection> selections;
    for (const auto &range : m_tokens) {
        if (range.start < 0 || range.end > length || range.end <= range.start)
            continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(int(range.start));
        selection.cursor.setPosition(int(range.end), QTextCursor::KeepAnchor);
        selection.cursor.setKeepPositionOnInsert(true);
        selection.format.setForeground(token);
        selection.format.setBackground(background);
        selections.append(selection);
    }
    setExtraSelections(selections);
}

void QuickAddField::requestFocus()
{
    QPointer<QuickAddField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isEnabled()) {
            self->activateWindow();
            self->setFocus(Qt::OtherFocusReason);
        }
    });
}

int QuickAddField::lineHeight() const
{
    return QFontMetrics(font()).height();
}

int QuickAddField::heightForWidth(int width) const
{
    if (!m_wraps)
        return QPlainTextEdit::heightForWidth(width);
    // Laid out on the side at the asked width, so asking never reflows what is shown; an empty
    // text measures as one line.
    const QMargins m = contentsMargins();
    const qreal room = std::max(1, width - m.left() - m.right());
    const qreal text = laidOutTextHeight(*this, toPlainText().isEmpty() ? QStringLiteral(" ") : toPlainText(), room);
    return int(std::ceil(std::max(text, qreal(lineHeight())))) + m.top() + m.bottom() + 2;
}

QSize QuickAddField::sizeHint() const
{
    const int w = width() > 0 ? width() : fontMetrics().horizontalAdvance(QLatin1Char('x')) * 17;
    return {w, m_wraps ? heightForWidth(w) : lineHeight() + 6};
}

QSize QuickAddField::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("WWW")), m_wraps ? lineHeight() + 2 : lineHeight() + 6};
}

void QuickAddField::placeLine()
{
    // A single line stands in the middle of the height the owner gives it, as in a line edit;
    // wrapped lines start at the top, level with the owner's glyph.
    int top = 0;
    if (!m_wraps)
        top = std::max(0, (height() - lineHeight()) / 2);
    else
        top = 1;
    if (viewportMargins().top() != top)
        setViewportMargins(0, top, 0, 0);
}

void QuickAddField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    placeLine();
    if (m_wraps && event->oldSize().width() != width())
        fitHeight();
    // The whole text shows: nothing scrolls off the top of a field as tall as its lines.
    if (m_wraps && verticalScrollBar()->value() != 0)
        verticalScrollBar()->setValue(0);
}

void QuickAddField::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        placeLine();
        fitHeight();
        updateGeometry();
    }
}

bool QuickAddField::event(QEvent *event)
{
    // Tab would move the focus before keyPressEvent sees it. Shift+Tab is no Tab: it keeps its
    // way back to the control before.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier) && m_handlesTab) {
            Q_EMIT tabbed();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void QuickAddField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Never a new line: the task is one line of text.
        Q_EMIT submitted();
        return;
    case Qt::Key_Escape:
        if (m_handlesEscape) {
            Q_EMIT cancelled();
            return;
        }
        event->ignore();
        return;
    case Qt::Key_Backspace: {
        const QTextLayout *layout = textCursor().block().layout();
        const bool composing = layout && !layout->preeditAreaText().isEmpty();
        if (m_rejectsDates && event->modifiers() == Qt::NoModifier && !composing) {
            const QTextCursor cursor = textCursor();
            const int selection = int(std::abs(cursor.position() - cursor.anchor()));
            const DateHit hit = dateHit(cursor.position(), selection, m_dateRanges, text());
            if (hit == DateHit::atEnd) {
                Q_EMIT rejectParsedDate();
                return;
            }
            if (hit == DateHit::afterSpace)
                Q_EMIT rejectParsedDate();
        }
        break;
    }
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

namespace {

// A chip's label: its whole text when the row has room, else cut with an ellipsis, never mid-letter.
class ChipLabel final : public QLabel {
public:
    ChipLabel(const QString &text, QWidget *parent) : QLabel(text, parent), m_text(text)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")), QLabel::minimumSizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        p.drawText(rect(), int(Qt::AlignLeft | Qt::AlignVCenter), fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
};

} // namespace

namespace {

// The content of a chip with an action: a button in the inline look (radius 6, hover shown) that
// takes the focus, shows its ring and runs on a click, Return or Space.
class ChipContentButton final : public QAbstractButton {
public:
    explicit ChipContentButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QAbstractButton::minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const InlineActionStyle style{6, true};
        ButtonState state;
        state.enabled = isEnabled();
        state.pressed = isDown();
        state.hovered = underMouse();
        state.appearance = Environment::appearance(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), style.cornerRadius, style.cornerRadius);
        p.fillPath(shape, ButtonStyles::inlineAction(style, state).fill);
        if (hasFocus())
            FocusRing::paint(p, this, QRectF(rect()), style.cornerRadius);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (clickOnReturn(*this, event))
            return;
        QAbstractButton::keyPressEvent(event);
    }
};

} // namespace

QuickAddChipView::QuickAddChipView(const QString &icon, const std::optional<QColor> &iconColor, const QString &label, bool actionable, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("quickAddChip"));
    m_icon = icon;
    m_iconColor = iconColor;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The icon and the label: with an action, the label of a button that runs it.
    QWidget *content = actionable ? static_cast<QWidget *>(new ChipContentButton(this)) : new QWidget(this);
    content->setObjectName(QStringLiteral("quickAddChip.content"));
    auto *inner = new QHBoxLayout(content);
    inner->setContentsMargins(10, 5, 0, 5);
    inner->setSpacing(5);
    m_glyph = new QLabel(content);
    inner->addWidget(m_glyph);
    tint();
    // Chips stay while their words do: a switch of appearance repaints them in place.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        tint();
        update();
    });
    auto *text = new ChipLabel(label, content);
    text->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    inner->addWidget(text);
    row->addWidget(content, 1);
    auto *remove = new ChipRemoveButton(Strings::Tasks::keepAsPlainText(), QMargins(5, 5, 10, 5), this);
    connect(remove, &QAbstractButton::clicked, this, &QuickAddChipView::removed);
    row->addWidget(remove);
    setAccessibleName(label);
    if (auto *button = qobject_cast<QAbstractButton *>(content)) {
        button->setAccessibleName(label);
        connect(button, &QAbstractButton::clicked, this, &QuickAddChipView::activated);
    }
}

void QuickAddChipView::tint()
{
    const Appearance appearance = Environment::appearance(this);
    m_glyph->setPixmap(Icons::symbolIcon(m_icon, m_iconColor.value_or(SystemAppearance::secondaryTextColor().resolve(appearance))).pixmap(11, 11));
}

void QuickAddChipView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Neither glass nor quiet: the control fill with its hairline outline.
    paintMetaChip(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metaChip(false, false), Environment::appearance(this));
}

} // namespace ostrel

#include "moc_QuickAddField.cpp"
