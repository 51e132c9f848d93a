#pragma once

// The content of the quick-capture panel: a task/note switch, one input (the quick-add field
// with its chips, or a plain note field) and a line of key hints. It only shows the capture
// model and forwards the user's actions to it.

#include "Ostrel/Design/AccentCaretTextEdit.h"
#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Tasks/CaptureModel.h"

#include <QtCore/QPointer>

#include <vector>
#include <QtCore/QTimer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPlainTextEdit>

class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace ostrel {

class AppSegmentedControl;
class QuickAddField;

// A plain text view whose Return, Tab and Escape go to the owner; Shift+Return breaks the line.
// Its insertion point is drawn in the accent colour.
class KeyRoutingTextEdit : public AccentCaretTextEdit {
    Q_OBJECT
public:
    explicit KeyRoutingTextEdit(QWidget *parent = nullptr);

Q_SIGNALS:
    void submitted();
    void tabbed();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyAppearance();

};

class CaptureView : public QFrame {
    Q_OBJECT
public:
    explicit CaptureView(CaptureModel &model, QWidget *parent = nullptr);

    QuickAddField *taskField() const { return m_taskField; }
    KeyRoutingTextEdit *noteField() const { return m_noteField; }
    DuePickerPopover *duePicker() const { return m_duePicker; }
    // The chips' labels in order, as shown.
    QStringList chipLabels() const;
    // The widths of a row's items laid out as one line: the narrowest keep theirs, the room left
    // is shared out evenly among the wider ones.
    static std::vector<int> lineWidths(const std::vector<int> &ideal, int available, int spacing);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildChips(const QuickAddParser::Result &parsed);
    void fitChips();
    void openDuePicker(QWidget *anchor, Date due, const QuickAddParser::Result &parsed);

    CaptureModel &m_model;
    AppSegmentedControl *m_modes = nullptr;
    QStackedWidget *m_inputs = nullptr;
    QuickAddField *m_taskField = nullptr;
    KeyRoutingTextEdit *m_noteField = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QLabel *m_hint = nullptr;
    QPointer<DuePickerPopover> m_duePicker;
    QStringList m_chipLabels;
    bool m_refreshing = false;
};

} // namespace ostrel
