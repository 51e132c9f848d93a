#pragma once

// The search field of sidebars and pickers: a magnifying glass, the query, and a clear button
// while there is a query. The caller owns the query; Return submits it.

#include <QtCore/QMargins>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

class QAbstractButton;
class QAction;
class QLineEdit;

namespace ostrel {

class AppTextField;
class RowActionButton;

class AppSearchField : public QWidget {
    Q_OBJECT
public:
    AppSearchField(QString prompt, QString identifier, QFont font, std::function<void()> onSubmit, QWidget *parent = nullptr);

    QLineEdit *input() const;
    QAction *clearAction() const { return m_clear; }
    QAbstractButton *clearButton() const;
    // The colour the glass is drawn in, for the appearance now.
    QColor iconColor() const { return m_iconColor; }
    QString text() const;
    void setText(const QString &text);
    // Puts the keyboard focus in the input.
    void focusInput();

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    void paintIcons();

    AppTextField *m_field = nullptr;
    QAction *m_clear = nullptr;
    RowActionButton *m_clearButton = nullptr;
    QColor m_iconColor;
};

// The search field at the top of a sidebar, padded by `insets`.
class SidebarSearchField : public QWidget {
    Q_OBJECT
public:
    SidebarSearchField(QString prompt, QMargins insets, std::function<void()> onSubmit, QWidget *parent = nullptr);
    AppSearchField *field() const { return m_field; }

private:
    AppSearchField *m_field = nullptr;
};

} // namespace ostrel
