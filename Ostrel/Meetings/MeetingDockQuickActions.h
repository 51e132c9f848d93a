#pragma once

// The question dock's two quick actions side by side while they fit the width, else one above
// the other. Placed by hand: a layout's own height would stand in for the height this width needs.

#include <QtWidgets/QWidget>

#include <vector>

class QAbstractButton;

namespace ostrel {

class MeetingDockQuickActions : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAcross = 10;
    static constexpr int kDown = 8;

    explicit MeetingDockQuickActions(QWidget *parent = nullptr);
    void add(QAbstractButton *button);
    // Whether the buttons fit side by side in `width`.
    bool fits(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::vector<QAbstractButton *> m_buttons;
};

} // namespace ostrel
