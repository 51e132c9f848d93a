#pragma once

// An asked question in the question dock's conversation: a bubble on the raised surface, with
// an edge in high contrast, where the raised surface is the window's own colour.

#include <QtWidgets/QLabel>

namespace ostrel {

class MeetingDockQuestionBubble : public QLabel {
    Q_OBJECT
public:
    MeetingDockQuestionBubble(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ostrel
