#pragma once

// The small floating "Testing audio" panel: a live level meter for the microphone and one for
// the sound of other programs, from an isolated live probe that runs while the panel is open.
// One panel at a time; it stays on top without taking the focus and outlives the settings page.

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include "Ostrel/Design/MiddleTruncatedLabel.h"
#include "OstrelKit/Base/Uuid.h"

#include <functional>
#include <optional>

class QLabel;

namespace ostrel {

class InputLevelMeter;
namespace capture {
class PermissionsService;
}

class AudioTestPanel : public QWidget {
    Q_OBJECT
public:
    explicit AudioTestPanel(capture::PermissionsService &service, std::function<void()> openSoundSettings, QWidget *parent = nullptr);
    ~AudioTestPanel() override;

    InputLevelMeter *microphoneMeter() const { return m_mic; }
    InputLevelMeter *systemMeter() const { return m_system; }
    QLabel *systemDetail() const { return m_systemDetail; }
    MiddleTruncatedLabel *microphoneDetail() const { return m_micDetail; }
    void tick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    capture::PermissionsService &m_service;
    InputLevelMeter *m_mic;
    InputLevelMeter *m_system;
    MiddleTruncatedLabel *m_micDetail;
    QLabel *m_systemDetail;
    QTimer m_timer;
    int m_ticks = 0;
    std::optional<Uuid> m_probeID;
    bool m_probeStarted = false;
};

namespace AudioTestWindow {

// Opens the panel, or closes it when it is open.
void toggle(capture::PermissionsService &service, std::function<void()> openSoundSettings);
AudioTestPanel *panel();
// Where a w x h panel goes: 12 points right of the key window, tops level, kept 8 points inside
// the available area; 24 points in from the top right without a key window. Top-left origin.
QPoint place(const QSize &panel, const std::optional<QRect> &keyWindow, const QRect &available);

} // namespace AudioTestWindow
} // namespace ostrel
