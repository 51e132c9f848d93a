/*
 * Runs a capture for its input level alone, feeds that level to a meter widget, and separately
 * exports audio diagnostics. start() is a coroutine that holds a random generation token and
 * compares it with the current one after each wait; stop() replaces the generation, so the older
 * run drops out at its next check and touches only its own capture. The panel ties start and stop
 * to being shown and hidden. The exporter shares no state with the meter: it picks a record, asks
 * for a path and writes JSON, with both dialogs replaceable by the caller.
 */
#include "Ostrel/Capture/MicrophoneLevelMonitor.h"

#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SmallViews.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/Log.h"
#include "audio/OstrelAudio/AudioDiagnosticsStore.h"
#include "audio/OstrelAudio/AudioModule.h"
#include "audio/OstrelAudioCore/AudioCaptureDiagnostics.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::capture {

namespace S = ostrel::Strings;

MicrophoneLevelMonitor::MicrophoneLevelMonitor(std::function<bool()> authorized, CaptureFactory makeCapture, QObject *parent)
    : QObject(parent), m_authorized(std::move(authorized)), m_makeCapture(std::move(makeCapture))
{
    // Only granted passes, so a sound server that does not answer (unknown) keeps the meter off
    // just as denied does.
    if (!m_authorized)
        m_authorized = [] { return PermissionsService::linuxSystem().microphoneAccess() == PermissionsService::Access::granted; };
    if (!m_makeCapture)
        m_makeCapture = [] { return makeWorkerLevelCapture(); };
}

// Called about twenty times a second while running; an unchanged level, such as steady silence,
// sends no signal.
void MicrophoneLevelMonitor::setLevel(float level)
{
    if (level == m_level)
        return;
    m_level = level;
    Q_EMIT levelChanged();
}

void MicrophoneLevelMonitor::setFailed(bool failed)
{
    if (failed == m_failed)
        return;
    m_failed = failed;
    Q_EMIT failedChanged();
}

void MicrophoneLevelMonitor::setRunning(bool running)
{
    if (running == m_isRunning)
        return;
    m_isRunning = running;
    Q_EMIT isRunningChanged();
}

void MicrophoneLevelMonitor::setCapture(std::shared_ptr<AudioLevelCapture> capture)
{
    // Published on every assignment.
    m_capture = std::move(capture);
    Q_EMIT captureChanged();
}

void MicrophoneLevelMonitor::setGeneration(const Uuid &generation)
{
    if (generation == m_generation)
        return;
    m_generation = generation;
    Q_EMIT generationChanged();
}

// Leaves the failed mark and the generation alone: a failed meter stays marked until the next
// start() clears it.
void MicrophoneLevelMonitor::reset()
{
    setCapture(nullptr);
    setLevel(0);
    setRunning(false);
}

// The token and the capture live in the coroutine's frame, so the run can still stop its capture
// after the monitor is destroyed. When access is not granted it returns before changing anything,
// the current generation included.
QCoro::Task<> MicrophoneLevelMonitor::start()
{
    if (!m_authorized())
        co_return;
    const Uuid token = Uuid::random();
    // From here on an earlier run is out of date and ends itself at its next check.
    setGeneration(token);
    setFailed(false);
    QPointer<MicrophoneLevelMonitor> self(this);

    std::shared_ptr<AudioLevelCapture> capture;
    try {
        capture = m_makeCapture();
    } catch (const std::exception &error) {
        qCWarning(Log::audio()) << "microphone meter: no capture:" << error.what();
    }
    // A factory that throws and one that returns null end the same way. The token is compared even
    // though nothing was awaited, because a slot on the signals above may have called stop().
    if (!capture) {
        if (m_generation == token) {
            setFailed(true);
            reset();
        }
        co_return;
    }
    setCapture(capture);
    // Notices arrive on the worker client's thread.
    capture->onNotice = [self, token](audio::AudioWorkerNotice notice) {
        if (notice != audio::AudioWorkerNotice::captureFailure)
            return;
        // Queued to the application object, which does not depend on the monitor being alive. The
        // pointer and the token are checked only on arrival, since the monitor may have been
        // stopped or destroyed in between.
        QMetaObject::invokeMethod(qApp, [self, token] {
            if (self && self->m_generation == token) {
                self->setFailed(true);
                self->stop();
            }
        }, Qt::QueuedConnection);
    };

    audio::AudioWorkerStart request;
    request.sessionID = Uuid::random().uuidString().toStdString();
    request.configuration.version = 2;
    request.mode = audio::AudioWorkerMode::microphoneMeter;
    // A co_await is not allowed inside a catch handler, so the failure is noted here and the
    // capture is stopped after the block.
    bool started = true;
    try {
        co_await capture->start(request, 15);
    } catch (const std::exception &error) {
        started = false;
        qCWarning(Log::audio()) << "microphone meter did not start:" << error.what();
    }
    if (!started) {
        if (self && self->m_generation == token) {
            self->setFailed(true);
            self->reset();
        }
        co_await capture->stop();
        co_return;
    }
    if (self && self->m_generation == token)
        self->setRunning(true);
    // Sleeping 50 milliseconds between readings gives about 20 a second, and a stopped run notices
    // within about one sleep. The monitor is checked before every use because it can vanish during
    // the sleep.
    while (self && self->m_generation == token) {
        self->setLevel(capture->latestSnapshot().micLevel);
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    }
    if (self && self->m_generation == token)
        self->reset();
    // When stop() ended the run it has already asked this capture to stop, so a capture must
    // accept a second stop.
    co_await capture->stop();
}

void MicrophoneLevelMonitor::stop()
{
    // The generation changes before anything else, so a run that wakes later cannot write its
    // level over the zero set here.
    setGeneration(Uuid::random());
    std::shared_ptr<AudioLevelCapture> capture = m_capture;
    setCapture(nullptr);
    setLevel(0);
    setRunning(false);
    // The capture is passed as an argument, not captured: the closure dies at the end of this
    // statement, while the coroutine's frame keeps its own copy of the parameter until the stop is
    // done.
    if (capture)
        [](std::shared_ptr<AudioLevelCapture> c) -> QCoro::Task<> { co_await c->stop(); }(capture);
}

MicrophoneLevelPanel::MicrophoneLevelPanel(const QString &label, std::unique_ptr<MicrophoneLevelMonitor> monitor, QWidget *parent)
    : QWidget(parent), m_monitor(monitor ? std::move(monitor) : std::make_unique<MicrophoneLevelMonitor>())
{
    setObjectName(QStringLiteral("ostrel.microphone.level"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_meter = new InputLevelMeter(label, 22, 0, this);
    layout->addWidget(m_meter);
    connect(m_monitor.get(), &MicrophoneLevelMonitor::levelChanged, this, [this] { m_meter->setLevel(m_monitor->level()); });
    connect(m_monitor.get(), &MicrophoneLevelMonitor::failedChanged, this, [this] { m_meter->setMeterEnabled(!m_monitor->failed()); });
}

// Stopping still signals the meter, which exists until the QWidget base class deletes its
// children.
MicrophoneLevelPanel::~MicrophoneLevelPanel() { m_monitor->stop(); }

void MicrophoneLevelPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // During a launch the capture is set while isRunning is still false, so both are tested to
    // avoid a second start. After a failure both are clear, and showing the panel again retries.
    if (!m_monitor->isRunning() && !m_monitor->capture())
        m_monitor->start();
}

void MicrophoneLevelPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_monitor->stop();
}

namespace AudioDiagnosticsExporter {

audio::AudioCaptureDiagnostics chooseRecord(const audio::AudioCaptureDiagnostics *given)
{
    if (given)
        return *given;
    if (auto latest = audio::AudioDiagnosticsStore::shared().latest())
        return *latest;
    audio::AudioCaptureDiagnostics fresh;
    fresh.hardware = audio::AudioModule::hardwareSnapshot();
    return fresh;
}

namespace {

std::optional<QString> chooseWithDialog(const QString &proposedName)
{
    QFileDialog dialog(nullptr, S::App::saveAudioDiagnostics());
    // Our own dialog, so the privacy sentence can stand in it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(Strings::App::jsonJson());
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.setLabelText(QFileDialog::Accept, S::App::save());
    dialog.selectFile(proposedName);
    // Depends on Qt's own dialog using a grid layout; with another layout the sentence is left out
    // and the dialog still works.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        auto *message = new QLabel(S::App::thisReportContainsAudioLevels(), &dialog);
        message->setWordWrap(true);
        // A new row below the last one, across all columns.
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace

void alertInSheet(const QString &message)
{
    // The active window may still be a dismissed sheet waiting to be deleted; an alert over it
    // would go with it, unseen.
    QWidget *owner = QApplication::activeWindow();
    if (owner && !owner->isVisible())
        owner = nullptr;
    AppDialogPresentation *alert = appAlert(message, QString(), owner);
    styleAppAlert(*alert);
    alert->exec();
}

// False covers both a cancelled dialog, which shows no alert, and a failed write, which does.
bool save(const audio::AudioCaptureDiagnostics *given, Presentation presentation)
{
    if (!presentation.chooseFile)
        presentation.chooseFile = chooseWithDialog;
    if (!presentation.alert)
        presentation.alert = alertInSheet;
    // Chosen before the dialog opens, so a capture that ends while the user picks a name does not
    // change what is written.
    const audio::AudioCaptureDiagnostics record = chooseRecord(given);
    const std::optional<QString> path = presentation.chooseFile(QStringLiteral("Ostrel-audio-diagnostics.json"));
    if (!path || path->isEmpty())
        return false;
    try {
        // Mode 0600 lets only the file's owner read and write it. A failure while producing the
        // JSON is handled like a failed write.
        writeFileAtomically(*path, QByteArray::fromStdString(record.exportJSON()), 0600);
        return true;
    } catch (const std::exception &error) {
        qCWarning(Log::audio()) << "audio diagnostics not saved:" << error.what();
    }
    presentation.alert(S::App::audioDiagnosticsCouldNotBe());
    return false;
}

} // namespace AudioDiagnosticsExporter

} // namespace ostrel::capture

#include "moc_MicrophoneLevelMonitor.cpp"
