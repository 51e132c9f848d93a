#pragma once

// Where the task detail edits its notes: the web editor once the program's web module has
// installed it, else a plain text field that follows the same saving rule (widget tests, and a
// detail made before the module was loaded).

#include "Ostrel/CalendarBoard/Tasks/MarkdownDetailField.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

#include <functional>

class QPlainTextEdit;

namespace ostrel {

class TaskNotesEditor : public QWidget {
    Q_OBJECT
public:
    using Maker = std::function<TaskNotesEditor *(QWidget *parent)>;
    using QWidget::QWidget;

    // Called on every change of what the detail shows.
    virtual void setField(const MarkdownDetailField &field) = 0;
    // Hands what was typed to the field's commit now, before the detail moves on.
    virtual void reportNow() = 0;
    // As reportNow, finished once the field's commit has seen the text.
    virtual QCoro::Task<> flush();
    virtual bool editing() const { return hasFocus(); }

    static void setMaker(Maker maker);
    static TaskNotesEditor *make(QWidget *parent);
};

// The plain field: reports its text on every change.
class PlainTaskNotesEditor : public TaskNotesEditor {
    Q_OBJECT
public:
    explicit PlainTaskNotesEditor(QWidget *parent = nullptr);
    void setField(const MarkdownDetailField &field) override;
    void reportNow() override;
    bool editing() const override;
    QWidget *textField() const;

private:
    QPlainTextEdit *m_text = nullptr;
    MarkdownDetailField m_field;
    bool m_loading = false;
};

} // namespace ostrel
