#pragma once

// A suggested question of the question dock: its text in the link colour, wrapped, at the
// leading edge of the full width, padded 12 x 6, with a fill under the pointer.

#include <QtWidgets/QPushButton>

namespace ostrel {

class MeetingDockSuggestion : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kPadX = 12;
    static constexpr int kPadY = 6;

    MeetingDockSuggestion(const QString &text, QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ostrel
