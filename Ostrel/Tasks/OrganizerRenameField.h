#pragma once

// A sidebar row in rename mode: the row's symbol, the name field and, after a failed save, the
// error under it. Renders an OrganizerRowRename and reports the keys and focus to it.

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QLabel;
class QLineEdit;

namespace ostrel {

class OrganizerRowRename;

class OrganizerRenameField : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        QColor symbolColor;
        bool selected = false;
        QMargins margins;
    };
    OrganizerRenameField(OrganizerRowRename *rename, Look look, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *errorLabel() const { return m_error; }

Q_SIGNALS:
    // The height it needs changed (the error line came or went).
    void heightChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    void paintSymbol();

    QPointer<OrganizerRowRename> m_rename;
    Look m_look;
    QLabel *m_symbol = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_error = nullptr;
    int m_focused = 0;
};

} // namespace ostrel
