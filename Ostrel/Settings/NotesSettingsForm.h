#pragma once

// The Notes page: export every note as Markdown or plain-text files.

#include "Ostrel/Design/SettingsControls.h"

#include <functional>

namespace ostrel {

class NotesSettingsForm : public SettingsForm {
    Q_OBJECT
public:
    // Starts an export (asks for the folder, writes, reports); `plainText` false is Markdown.
    using Export = std::function<void(bool plainText, QWidget *window)>;
    explicit NotesSettingsForm(Export exportNotes, QWidget *parent = nullptr);

    QPushButton *markdownButton() const { return m_markdown; }
    QPushButton *plainTextButton() const { return m_plain; }

private:
    Export m_export;
    QPushButton *m_markdown = nullptr;
    QPushButton *m_plain = nullptr;
};

} // namespace ostrel
