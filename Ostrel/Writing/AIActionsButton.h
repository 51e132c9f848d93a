#pragma once

// The AI writing menu beside an item's text: the writing-tools menu, or a busy button while an
// action runs or its result is written; a finished result opens the review sheet.

#include "Ostrel/Writing/AIActions.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

namespace ostrel {

class DetailActionButton;
class DialogActionButton;
class WritingToolsMenu;

// The result beside the text it would replace (or alone, for an appended section).
class AIPreviewSheet : public QDialog {
    Q_OBJECT
public:
    AIPreviewSheet(const AIPreviewPayload &payload, std::function<void(const QString &)> onApply, QWidget *parent = nullptr);
    DialogActionButton *confirmButton() const { return m_confirm; }

private:
    DialogActionButton *m_confirm = nullptr;
};

class AIActionsButton : public QWidget {
    Q_OBJECT
public:
    explicit AIActionsButton(AIActionsModel::Services services = AIActionsModel::Services::live(), QWidget *parent = nullptr);
    ~AIActionsButton() override;

    AIActionsModel &model() { return *m_model; }
    WritingToolsMenu *menu() const { return m_menu; }
    DetailActionButton *busyButton() const { return m_busy; }
    AIPreviewSheet *sheet() const { return m_sheet; }
    // A task's header keeps its writing tools menu while an action runs: no busy face there.
    void setShowsBusyFace(bool shows);

private:
    void render();
    void presentPreview();

    AIActionsModel *m_model;
    WritingToolsMenu *m_menu;
    DetailActionButton *m_busy;
    QPointer<AIPreviewSheet> m_sheet;
    bool m_showsBusyFace = true;
};

} // namespace ostrel
