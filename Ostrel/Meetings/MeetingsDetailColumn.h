#pragma once

// The meetings section's detail column: the detail it shows (a stack of pages) with the question
// dock laid over it, so the same dock serves a meeting's detail and a series' own page. The dock
// takes the whole column as its space and sits at its bottom centre.

#include <QtWidgets/QWidget>

namespace ostrel {

class MeetingQuestionDock;

class MeetingsDetailColumn : public QWidget {
    Q_OBJECT
public:
    MeetingsDetailColumn(QWidget *detail, MeetingQuestionDock *dock, QWidget *parent = nullptr);

    MeetingQuestionDock *dock() const { return m_dock; }
    // Puts the dock where its size rules say for the column's size.
    void placeDock();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_detail;
    MeetingQuestionDock *m_dock;
};

} // namespace ostrel
