#pragma once

#include "Ostrel/CalendarBoard/Tasks/TaskNotesEditor.h"

namespace ostrel {

class VeskEditor;

// A task's notes in the web editor, inline.
class WebTaskNotesEditor : public TaskNotesEditor {
    Q_OBJECT
public:
    explicit WebTaskNotesEditor(QWidget *parent = nullptr);
    ~WebTaskNotesEditor() override;
    void setField(const MarkdownDetailField &field) override;
    void reportNow() override;
    QCoro::Task<> flush() override;
    bool editing() const override;
    VeskEditor *editor() const { return m_editor; }

    // Makes every task detail from now on edit its notes here.
    static void install();

private:
    VeskEditor *m_editor = nullptr;
};

} // namespace ostrel
