#pragma once

// The banner over the open note after a save lost to another device: the note now shows that
// device's version, the words written here wait in a conflicted copy. "Open the copy" and a
// close button; the page decides what each does.

#include <QtWidgets/QWidget>

class QLabel;

namespace ostrel {

class RowActionButton;
class StyledButton;

class NoteConflictBanner : public QWidget {
    Q_OBJECT
public:
    explicit NoteConflictBanner(QWidget *parent = nullptr);

    StyledButton *openCopyButton() const { return m_openCopy; }
    RowActionButton *closeButton() const { return m_close; }
    QLabel *messageLabel() const { return m_message; }

Q_SIGNALS:
    void openCopyRequested();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshColors();

    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    StyledButton *m_openCopy = nullptr;
    RowActionButton *m_close = nullptr;
};

} // namespace ostrel
