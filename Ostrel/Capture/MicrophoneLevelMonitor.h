#pragma once

// The model behind a live microphone meter outside a recording: while it runs it keeps a capture
// worker in microphone-meter mode and reads the worker's level every 50 milliseconds. Every start
// and stop takes a new generation; a run whose generation is no longer current only stops its
// own capture.

#include "Ostrel/Capture/PermissionsService.h"
#include "OstrelKit/Base/Uuid.h"

#include <QtCore/QObject>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {
class InputLevelMeter;
}

namespace ostrel::audio {
struct AudioCaptureDiagnostics;
}

namespace ostrel::capture {

class MicrophoneLevelMonitor : public QObject {
    Q_OBJECT
public:
    // Throws when no capture can be made.
    using CaptureFactory = std::function<std::shared_ptr<AudioLevelCapture>()>;

    // By default: allowed when the sound server has a default input; a worker of this program.
    explicit MicrophoneLevelMonitor(std::function<bool()> authorized = {}, CaptureFactory makeCapture = {},
                                    QObject *parent = nullptr);

    float level() const { return m_level; }
    bool failed() const { return m_failed; }
    bool isRunning() const { return m_isRunning; }
    const std::shared_ptr<AudioLevelCapture> &capture() const { return m_capture; }
    const Uuid &generation() const { return m_generation; }

    // Returns when the run it began has ended.
    QCoro::Task<> start();
    void stop();

signals:
    void levelChanged();
    void failedChanged();
    void isRunningChanged();
    void captureChanged();
    void generationChanged();

private:
    void setLevel(float level);
    void setFailed(bool failed);
    void setRunning(bool running);
    void setCapture(std::shared_ptr<AudioLevelCapture> capture);
    void setGeneration(const Uuid &generation);
    void reset();

    float m_level = 0;
    bool m_failed = false;
    bool m_isRunning = false;
    std::function<bool()> m_authorized;
    CaptureFactory m_makeCapture;
    std::shared_ptr<AudioLevelCapture> m_capture;
    Uuid m_generation = Uuid::random();
};

// A live meter of the default microphone: its monitor runs while the panel is shown; a failed
// meter is drawn disabled.
class MicrophoneLevelPanel : public QWidget {
    Q_OBJECT
public:
    explicit MicrophoneLevelPanel(const QString &label, std::unique_ptr<MicrophoneLevelMonitor> monitor = {},
                                  QWidget *parent = nullptr);
    ~MicrophoneLevelPanel() override;
    MicrophoneLevelMonitor &monitor() const { return *m_monitor; }
    InputLevelMeter &meter() const { return *m_meter; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::unique_ptr<MicrophoneLevelMonitor> m_monitor;
    InputLevelMeter *m_meter;
};

// Saves capture diagnostics as a JSON file the user chooses.
namespace AudioDiagnosticsExporter {

struct Presentation {
    // The save panel: the chosen path, none when cancelled. Shows a file dialog by default.
    std::function<std::optional<QString>(const QString &proposedName)> chooseFile;
    // The failure alert. `alertInSheet` by default.
    std::function<void(const QString &message)> alert;
};

// The message in the house sheet with one "OK", over the active window, waited for.
void alertInSheet(const QString &message);

// The record written: the given one, else the latest of this process, else an empty record with
// the current hardware.
audio::AudioCaptureDiagnostics chooseRecord(const audio::AudioCaptureDiagnostics *given);
// Returns whether a file was written.
bool save(const audio::AudioCaptureDiagnostics *given, Presentation presentation = {});

} // namespace AudioDiagnosticsExporter

} // namespace ostrel::capture
