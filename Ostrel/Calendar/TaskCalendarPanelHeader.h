#pragma once

// The rows above the Calendar page's task panel: the "Plan tasks" title with "Add task", the
// "More planning actions" menu and Close, then the capture row while it is open (the quick-add
// box and, for a chosen time, its label and the "Schedule at this time" checkbox shown only when
// that time collides). Every intent goes to the page's state and its panel model.

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace ostrel {

namespace calendar {
class CalendarPage;
}

class CalendarPageState;
class TaskCaptureBar;
class TaskInlineCapture;
class TaskPanelModel;

class TaskCalendarPanelHeader : public QWidget {
    Q_OBJECT
public:
    TaskCalendarPanelHeader(TaskPanelModel *model, CalendarPageState *state, calendar::CalendarPage *board, QWidget *parent = nullptr);

    void render();
    TaskInlineCapture *capture() const { return m_capture; }
    QCheckBox *acceptConflicts() const { return m_accept; }
    QLabel *captureDateLabel() const;
    QComboBox *captureMinutes() const;
    QAbstractButton *cancelCapture() const;
    QWidget *followUpBanner() const { return m_followUpBanner; }
    // The quick-add box with its time row, which the task panel places over its list.
    QWidget *captureRow() const { return m_captureRow; }
    QLabel *loadErrorLine() const { return m_loadError; }

private:
    // The load-error line in the contrast-aware foreground of where it stands.
    void tintLoadError();
    QSet<QString> conflicts() const;

    TaskPanelModel *m_model;
    CalendarPageState *m_state;
    QPointer<calendar::CalendarPage> m_board;
    QAbstractButton *m_add = nullptr;
    QAbstractButton *m_more = nullptr;
    QAbstractButton *m_close = nullptr;
    TaskInlineCapture *m_capture = nullptr;
    QWidget *m_captureRow = nullptr;
    QCheckBox *m_accept = nullptr;
    TaskCaptureBar *m_captureBar = nullptr;
    QWidget *m_followUpBanner = nullptr;
    QAbstractButton *m_followUpRetry = nullptr;
    QLabel *m_loadError = nullptr;
    QSet<QString> m_shownConflicts;
    bool m_rendering = false;
};

} // namespace ostrel
