#pragma once

// The line of a quick add while a time picked on the calendar is being captured: that time with
// its clock, the length of the new task's block and a way out of the capture. Main thread only.

#include "OstrelKit/Base/Date.h"

#include <QtWidgets/QWidget>

#include <optional>

class QComboBox;
class QLabel;

namespace ostrel {

class RowActionButton;

class TaskCaptureBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurations[] = {15, 30, 45, 60, 90, 120};

    // Its parts are named `names` followed by ".clock", ".date", ".minutes" and ".cancel".
    explicit TaskCaptureBar(const QString &names, QWidget *parent = nullptr);

    // Shown while a time is set; the picker shows `minutes`.
    void setCapture(std::optional<Date> date, int minutes);
    QLabel *timeLabel() const { return m_time; }
    QLabel *clock() const { return m_clock; }
    QComboBox *durations() const { return m_minutes; }
    RowActionButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void minutesChosen(int minutes);
    void cancelled();

private:
    void tint();

    QLabel *m_clock = nullptr;
    QLabel *m_time = nullptr;
    QComboBox *m_minutes = nullptr;
    RowActionButton *m_cancel = nullptr;
    bool m_setting = false;
};

} // namespace ostrel
