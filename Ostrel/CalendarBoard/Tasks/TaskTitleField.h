#pragma once

// The task detail's title: one paragraph that wraps onto as many lines as the width needs, so a
// narrow detail never cuts it. Return ends the edit instead of starting a new line.

#include <QtWidgets/QPlainTextEdit>

namespace ostrel {

class TaskTitleField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TaskTitleField(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString &text);
    // The caret at the text's start, where a long title reads from.
    void moveCursorToStart();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The least height follows the width: all lines of the title show.

Q_SIGNALS:
    void returnPressed();
    // Return, or the focus leaving the field.
    void editingFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    // Files and images dragged over the title are left to the detail around it (its notes).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int textHeight(int width) const;
    void fitHeight();
    int m_lastHeight = -1;
};

} // namespace ostrel
