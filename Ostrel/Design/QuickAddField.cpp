#include "Ostrel/Design/QuickAddField.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/ChipRemoveButton.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextCharFormat>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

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

QuickAddField::QuickAddField(const QString &placeholder, QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return isLineBreak(c.unicode()); })) {
            const int caret = cursorPosition();
            setText(withoutLineBreaks(text));
            setCursorPosition(caret);
            return;
        }
        Q_EMIT lineChanged(text);
    });
}

void QuickAddField::setTokenRanges(std::vector<QuickAddParser::Range> ranges)
{
    if (ranges == m_tokens)
        return;
    m_tokens = std::move(ranges);
    paintTokens();
}

void QuickAddField::paintTokens()
{
    // A line edit draws formats handed to it as input-method attributes, relative to the caret.
    const QColor token = AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(this));
    QColor background = token;
    background.setAlphaF(0.12);
    QList<QInputMethodEvent::Attribute> attributes;
    for (const auto &range : m_tokens) {
        if (range.start < 0 || range.end > text().size() || range.end <= range.start)
            continue;
        QTextCharFormat format;
        format.setForeground(token);
        format.setBackground(background);
        attributes.append(QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, int(range.start) - cursorPosition(),
                                                       int(range.end - range.start), format));
    }
    QInputMethodEvent event(QString(), attributes);
    QLineEdit::inputMethodEvent(&event);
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

bool QuickAddField::event(QEvent *event)
{
    // Tab would move the focus before keyPressEvent sees it.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_handlesTab) {
            Q_EMIT tabbed();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void QuickAddField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT submitted();
        return;
    case Qt::Key_Escape:
        if (m_handlesEscape) {
            Q_EMIT cancelled();
            return;
        }
        break;
    case Qt::Key_Backspace:
        if (m_rejectsDates && event->modifiers() == Qt::NoModifier) {
            const int selection = hasSelectedText() ? int(selectedText().size()) : 0;
            const DateHit hit = dateHit(cursorPosition(), selection, m_dateRanges, text());
            if (hit == DateHit::atEnd) {
                Q_EMIT rejectParsedDate();
                return;
            }
            if (hit == DateHit::afterSpace)
                Q_EMIT rejectParsedDate();
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
    paintTokens();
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
    const Appearance appearance = Environment::appearance(this);
    QColor fill = SystemColors::color(SystemColor::label, appearance);
    fill.setAlphaF(0.06);
    QColor border = SystemColors::color(SystemColor::separator, appearance);
    setStyleSheet(QStringLiteral("#quickAddChip { background: %1; border: 1px solid %2; border-radius: 11px; }")
                      .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The icon and the label: with an action, the label of a button that runs it.
    QWidget *content = actionable ? static_cast<QWidget *>(new ChipContentButton(this)) : new QWidget(this);
    content->setObjectName(QStringLiteral("quickAddChip.content"));
    auto *inner = new QHBoxLayout(content);
    inner->setContentsMargins(10, 5, 0, 5);
    inner->setSpacing(5);
    auto *glyph = new QLabel(content);
    glyph->setPixmap(Icons::symbolIcon(icon, iconColor.value_or(SystemAppearance::secondaryTextColor().resolve(appearance))).pixmap(11, 11));
    inner->addWidget(glyph);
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

} // namespace ostrel

#include "moc_QuickAddField.cpp"
