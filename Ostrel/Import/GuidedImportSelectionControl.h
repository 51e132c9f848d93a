#pragma once

// The three-state "select all" box above a list of choices: it shows whether all, some or none of
// the rows it covers are chosen, and a press (click, Space, Return or an assistive tool's toggle)
// asks the host to choose or clear all of them. It keeps no selection: the host sets the state
// after every change.

#include <QtWidgets/QAbstractButton>

namespace ostrel {

class GuidedImportSelectionControl : public QAbstractButton {
    Q_OBJECT
public:
    explicit GuidedImportSelectionControl(QWidget *parent = nullptr);
    // The title the host chose ("Select all", "Deselect results", ...) and what is chosen. All
    // wins over some; nothing to cover disables the box.
    void setSelectionState(const QString &title, bool all, bool some, bool enabled);
    Qt::CheckState checkState() const { return m_all ? Qt::Checked : m_some ? Qt::PartiallyChecked : Qt::Unchecked; }
    // "Selected", "Partially selected" or "Not selected".
    QString stateText() const;
    QSize sizeHint() const override;
    // The width beside the title: the box, the gaps and the padding.
    int textInset() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    bool m_all = false;
    bool m_some = false;
    bool m_hovered = false;
};

} // namespace ostrel
