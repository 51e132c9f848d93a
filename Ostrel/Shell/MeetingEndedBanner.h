#pragma once

// The orange notice a meeting page shows while a recording is about to stop on its own: what
// happened, what comes next, and one button to keep recording.

#include "Ostrel/Design/Appearance.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

namespace ostrel {

class StyledButton;

class MeetingEndedBanner : public QWidget {
    Q_OBJECT
public:
    // `keepRecording` is the program's; it disarms the automatic stop.
    explicit MeetingEndedBanner(std::function<void()> keepRecording, QWidget *parent = nullptr);

    static QColor warningColor(const Appearance &appearance);
    StyledButton *keepGoingButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshColors();

    std::function<void()> m_keepRecording;
    StyledButton *m_button = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_body = nullptr;
    QLabel *m_title = nullptr;
};

} // namespace ostrel
