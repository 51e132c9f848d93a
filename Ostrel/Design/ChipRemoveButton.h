#pragma once

// The small remove button at the end of a chip: a bold "xmark" in a 14-point frame padded by the
// given insets, in the inline look (radius 6, a fill under the pointer); its help text is its
// tooltip and accessible name.

#include <QtCore/QMargins>
#include <QtWidgets/QAbstractButton>

#include <functional>

namespace ostrel {

class ChipRemoveButton : public QAbstractButton {
    Q_OBJECT
public:
    ChipRemoveButton(const QString &help, QMargins insets, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QMargins m_insets;
};

// Makes clicks on a container's empty area focus a field inside it (the row around an input).
class InputFocusTarget : public QObject {
    Q_OBJECT
public:
    InputFocusTarget(QWidget *container, std::function<void()> focus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_focus;
    bool m_pressed = false;
};

} // namespace ostrel
