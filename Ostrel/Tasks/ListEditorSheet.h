#pragma once

// The sheet in which a task list is created or edited: its name, one of twelve icons and one of
// six colours. It only edits its draft; Create or Save hands the draft on (name as typed) and
// closes, Cancel or Escape closes and discards it.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Tasks/ListDraft.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace ostrel {

class DialogActionButton;

class ListEditorSheet : public QDialog {
    Q_OBJECT
public:
    // The icon names in grid order; the colours (none first) in row order.
    static const std::vector<QString> &iconChoices();
    static std::vector<std::optional<QString>> colorChoices();
    static bool canSave(const ListDraft &draft);

    explicit ListEditorSheet(ListDraft draft, QWidget *parent = nullptr);

    const ListDraft &draft() const { return m_draft; }
    void setAppearance(const Appearance &appearance);

Q_SIGNALS:
    void saved(const ostrel::ListDraft &draft);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void save();

    ListDraft m_draft;
    Appearance m_appearance;
    QLabel *m_tile = nullptr;
    QLineEdit *m_name = nullptr;
    std::vector<QAbstractButton *> m_icons;
    std::vector<QAbstractButton *> m_colors;
    DialogActionButton *m_save = nullptr;
};

} // namespace ostrel
