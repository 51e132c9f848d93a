#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace ostrel {

class DialogActionButton;

// Shown in place of the list while the chosen category holds no notes: a heading, a line that
// says what to do, and "Create a note", off while a note is being made.
class NoteCategoryEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit NoteCategoryEmptyState(QWidget *parent = nullptr);

    void setCreating(bool creating);
    bool creating() const { return m_creating; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }
    DialogActionButton *createButton() const { return m_create; }

signals:
    void createRequested();

private:
    QLabel *m_title = nullptr;
    QLabel *m_body = nullptr;
    DialogActionButton *m_create = nullptr;
    bool m_creating = false;
};

} // namespace ostrel
