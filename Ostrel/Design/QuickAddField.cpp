#include "Ostrel/Design/QuickAddField.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ChipRemoveButton.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextCharFormat>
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

QuickAddChipView::QuickAddChipView(const QString &icon, const std::optional<QColor> &iconColor, const QString &label, bool actionable, QWidget *parent)
    : QFrame(parent), m_actionable(actionable)
{
    setObjectName(QStringLiteral("quickAddChip"));
    const Appearance appearance = Environment::appearance(this);
    QColor fill = SystemColors::color(SystemColor::label, appearance);
    fill.setAlphaF(0.06);
    QColor border = SystemColors::color(SystemColor::separator, appearance);
    setStyleSheet(QStringLiteral("#quickAddChip { background: %1; border: 1px solid %2; border-radius: 11px; }")
                      .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 0, 5);
    row->setSpacing(5);
    auto *glyph = new QLabel(this);
    glyph->setPixmap(Icons::symbolIcon(icon, iconColor.value_or(SystemAppearance::secondaryTextColor().resolve(appearance))).pixmap(11, 11));
    row->addWidget(glyph);
    auto *text = new ChipLabel(label, this);
    QFont font = text->font();
    font.setWeight(QFont::Medium);
    text->setFont(font);
    row->addWidget(text);
    auto *remove = new ChipRemoveButton(Strings::Tasks::keepAsPlainText(), QMargins(5, 5, 10, 5), this);
    connect(remove, &QAbstractButton::clicked, this, &QuickAddChipView::removed);
    row->addWidget(remove);
    setAccessibleName(label);
    if (actionable)
        setCursor(Qt::PointingHandCursor);
}

void QuickAddChipView::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (m_actionable)
        Q_EMIT activated();
}

} // namespace ostrel

#include "moc_QuickAddField.cpp"
