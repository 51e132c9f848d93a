#include "Ostrel/CalendarBoard/Tasks/TaskTitleField.h"

#include "Ostrel/Design/PlainTextHeight.h"

#include <QtCore/QMimeData>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextBlock>
#include <QtGui/QTextLayout>
#include <QtGui/QTextDocument>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// A title is one line of text: breaks typed or pasted in become spaces.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

// A file or an image, not words: the detail hands it to the notes.
bool carriesFileOrImage(const QMimeData *mime)
{
    if (!mime)
        return false;
    if (mime->hasImage())
        return true;
    const QList<QUrl> urls = mime->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); }))
        return true;
    const QStringList formats = mime->formats();
    return std::any_of(formats.begin(), formats.end(), [](const QString &f) {
        return f.startsWith(QLatin1String("image/")) || f.startsWith(QLatin1String("audio/")) || f == QLatin1String("application/pdf");
    });
}

} // namespace

TaskTitleField::TaskTitleField(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    // The field stands on the detail's surface; only its text shows.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts and the scroll view keep heights they asked for earlier: the least height at the
    // width the field has is what every one of them honours.
    connect(document(), &QTextDocument::contentsChanged, this, &TaskTitleField::fitHeight);
}

void TaskTitleField::setText(const QString &text)
{
    const QString line = oneLine(text);
    if (line != toPlainText())
        setPlainText(line);
}

void TaskTitleField::moveCursorToStart()
{
    moveCursor(QTextCursor::Start);
    ensureCursorVisible();
}

int TaskTitleField::textHeight(int width) const
{
    // Laid out on the side at the asked width, so asking never reflows what is shown.
    const QMargins m = contentsMargins();
    const qreal room = std::max(1, width - m.left() - m.right() - int(std::ceil(2 * document()->documentMargin())));
    const qreal text = laidOutTextHeight(*this, toPlainText(), room);
    return int(std::ceil(std::max(text, qreal(QFontMetrics(font()).height())))) + m.top() + m.bottom() + 4;
}

int TaskTitleField::heightForWidth(int width) const
{
    // At the width it has, the field's own layout says how many lines it shows.
    return textHeight(width);
}

QSize TaskTitleField::sizeHint() const
{
    const int w = std::max(width(), 120);
    return {w, textHeight(w)};
}

QSize TaskTitleField::minimumSizeHint() const
{
    // A word that does not fit breaks anywhere: the field may become as narrow as a few letters.
    return {fontMetrics().horizontalAdvance(QStringLiteral("WWW")), fontMetrics().lineSpacing() + 2};
}

void TaskTitleField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT returnPressed();
        Q_EMIT editingFinished();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TaskTitleField::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A popup (the context menu) taking the focus for a moment is no end of the edit.
    if (event->reason() != Qt::PopupFocusReason)
        Q_EMIT editingFinished();
}

void TaskTitleField::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText())
        insertPlainText(oneLine(source->text()));
}

void TaskTitleField::dragEnterEvent(QDragEnterEvent *event)
{
    if (carriesFileOrImage(event->mimeData())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void TaskTitleField::dragMoveEvent(QDragMoveEvent *event)
{
    if (carriesFileOrImage(event->mimeData())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void TaskTitleField::dropEvent(QDropEvent *event)
{
    if (carriesFileOrImage(event->mimeData())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

void TaskTitleField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void TaskTitleField::fitHeight()
{
    const int height = textHeight(width());
    if (height == m_lastHeight)
        return;
    m_lastHeight = height;
    setMinimumHeight(height);
    updateGeometry();
}

void TaskTitleField::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_lastHeight = -1;
        fitHeight();
    }
}

} // namespace ostrel

#include "moc_TaskTitleField.cpp"
