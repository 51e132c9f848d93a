#include "Ostrel/Capture/CallDetector.h"

#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/Log.h"
#include "audio/OstrelAudio/AudioModule.h"
#include "audio/OstrelAudioCore/MonotonicClock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include <atomic>

#include <unistd.h>

namespace ostrel::capture {

namespace {

const QString kLastCallNudge = QStringLiteral("lastCallNudge");

struct CallApplication {
    const char *prefix;
    const char *name;
};

// Application ids (flatpak and portal ids, and the reverse-domain ids some programs set), tried
// in order by prefix.
constexpr CallApplication kCallApplicationIDs[] = {
    {"us.zoom", "Zoom"},
    {"zoom.us", "Zoom"},
    {"com.microsoft.teams", "Microsoft Teams"},
    {"com.microsoft.Teams", "Microsoft Teams"},
    {"com.github.IsmaelMartinez.teams_for_linux", "Microsoft Teams"},
    {"com.cisco.webex", "Webex"},
    {"com.tinyspeck.slackmacgap", "Slack"},
    {"com.slack.Slack", "Slack"},
    {"com.hnc.Discord", "Discord"},
    {"com.discordapp.Discord", "Discord"},
    {"com.google.Chrome", "Chrome"},
    {"org.mozilla.firefox", "Firefox"},
    {"com.microsoft.edgemac", "Edge"},
    {"com.microsoft.Edge", "Edge"},
    {"com.brave.Browser", "Brave"},
    {"company.thebrowser.Browser", "Arc"},
    {"org.chromium.Chromium", "Chromium"},
};

// Process names of the same programs as Linux installs them.
constexpr CallApplication kCallBinaries[] = {
    {"zoom", "Zoom"},
    {"ZoomWebinar", "Zoom"},
    {"teams", "Microsoft Teams"},
    {"teams-for-linux", "Microsoft Teams"},
    {"webex", "Webex"},
    {"CiscoCollabHost", "Webex"},
    {"slack", "Slack"},
    {"Discord", "Discord"},
    {"discord", "Discord"},
    {"chrome", "Chrome"},
    {"google-chrome", "Chrome"},
    {"google-chrome-stable", "Chrome"},
    {"firefox", "Firefox"},
    {"firefox-esr", "Firefox"},
    {"firefox-bin", "Firefox"},
    {"msedge", "Edge"},
    {"microsoft-edge", "Edge"},
    {"brave", "Brave"},
    {"brave-browser", "Brave"},
    {"chromium", "Chromium"},
    {"chromium-browser", "Chromium"},
};

class PulseInputWatch final : public AudioInputWatch, public std::enable_shared_from_this<PulseInputWatch> {
public:
    void start() override
    {
        if (m_activity)
            return;
        m_activity = audio::AudioModule::inputActivity();
        if (!m_activity)
            return;
        std::weak_ptr<PulseInputWatch> weak = weak_from_this();
        // Server events come in bursts on the server's thread: one queued delivery at a time.
        m_activity->start([weak] {
            const auto self = weak.lock();
            if (!self || self->m_queued.exchange(true))
                return;
            QMetaObject::invokeMethod(qApp, [weak] {
                if (const auto self = weak.lock()) {
                    self->m_queued = false;
                    if (self->onChanged)
                        self->onChanged();
                }
            }, Qt::QueuedConnection);
        });
    }
    QString defaultInputName() override
    {
        return m_activity ? QString::fromStdString(m_activity->defaultInputName()) : QString();
    }
    bool isInputRunning() override { return m_activity && m_activity->isInputRunning(); }
    std::vector<audio::InputRecorder> inputRecorders() override
    {
        return m_activity ? m_activity->inputRecorders() : std::vector<audio::InputRecorder>{};
    }

private:
    std::unique_ptr<audio::InputActivity> m_activity;
    std::atomic<bool> m_queued{false};
};

} // namespace

std::shared_ptr<AudioInputWatch> makePulseInputWatch() { return std::make_shared<PulseInputWatch>(); }

std::optional<QString> CallDetector::callApplicationName(const audio::InputRecorder &recorder)
{
    for (const auto &row : kCallApplicationIDs)
        if (recorder.applicationID.rfind(row.prefix, 0) == 0)
            return QString::fromLatin1(row.name);
    for (const auto &row : kCallBinaries)
        if (recorder.binary == row.prefix)
            return QString::fromLatin1(row.name);
    return std::nullopt;
}

CallDetector::CallDetector(std::shared_ptr<AudioInputWatch> input, UserDefaults *defaults, QObject *parent)
    : QObject(parent), m_input(std::move(input)), m_defaults(defaults ? defaults : &UserDefaults::standard())
{
    monotonicNow = [] { return audio::monotonicSeconds(); };
    autoStop.config = {5.0, 0.0, 120.0};
    m_debounceTimer.setSingleShot(true);
    connect(&m_debounceTimer, &QTimer::timeout, this, &CallDetector::evaluateCall);
    connect(&m_pollTimer, &QTimer::timeout, this, &CallDetector::pollAutoStop);
}

CallDetector::~CallDetector()
{
    if (m_input)
        m_input->onChanged = nullptr;
}

void CallDetector::start()
{
    if (!m_input)
        return;
    QPointer<CallDetector> self(this);
    m_input->onChanged = [self] {
        if (self)
            self->inputChanged();
    };
    m_input->start();
    attachToDefaultInput();
}

void CallDetector::attachToDefaultInput()
{
    m_device = m_input->defaultInputName();
    m_attached = true;
    // A microphone already in use when we attach is not nudged for; its next use is.
    m_promptedThisSession = m_input->isInputRunning();
}

void CallDetector::inputChanged()
{
    if (m_input->defaultInputName() != m_device) {
        attachToDefaultInput();
        return;
    }
    inputRunningChanged();
}

void CallDetector::inputRunningChanged()
{
    if (m_input->isInputRunning()) {
        if (m_promptedThisSession || m_debounceTimer.isActive())
            return;
        m_debounceTimer.start(debounce);
        return;
    }
    m_debounceTimer.stop();
    m_promptedThisSession = false;
}

Date CallDetector::lastCallNudgeDate() const { return m_defaults->date(kLastCallNudge).value_or(Date::distantPast()); }

void CallDetector::evaluateCall()
{
    if (!m_input->isInputRunning())
        return;
    if (!isEnabledProvider() || isRecordingProvider())
        return;
    if (now().secondsSince(lastCallNudgeDate()) < cooldownProvider())
        return;
    const auto name = activeCallApplication();
    if (!name) {
        qCInfo(Log::app()) << "mic active without call software — no nudge";
        return;
    }
    const Date nudgedAt = now();
    const bool covered = calendarNudgedRecently(nudgedAt);
    m_promptedThisSession = true;
    if (covered) {
        qCInfo(Log::app()).noquote() << QStringLiteral("mic call in %1 already covered by a calendar nudge — no nudge").arg(*name);
        return;
    }
    m_defaults->set(kLastCallNudge, nudgedAt);
    recordCallNudge(nudgedAt);
    qCInfo(Log::app()).noquote() << QStringLiteral("call detected in %1 — prompting to record").arg(*name);
    if (onCallDetected)
        onCallDetected(*name);
}

std::optional<QString> CallDetector::activeCallApplication()
{
    if (!m_input)
        return std::nullopt;
    const pid_t self = ::getpid();
    for (const auto &recorder : m_input->inputRecorders()) {
        if (recorder.pid == self)
            continue;
        if (auto name = callApplicationName(recorder))
            return name;
    }
    return std::nullopt;
}

void CallDetector::beginAutoStopMonitoring(bool manualStart)
{
    autoStop = audio::AutoStopMachine{};
    const bool enabled = autoStopEnabledProvider();
    const bool callAtStart = activeCallApplication().has_value();
    autoStop.begin(enabled, callAtStart, manualStart);
    qCInfo(Log::app()).noquote() << QStringLiteral("auto-stop monitoring began: call-at-start=%1, call-or-calendar-origin=%2, enabled=%3")
                                        .arg(callAtStart)
                                        .arg(!manualStart)
                                        .arg(autoStop.enabled);
    m_pollTimer.start(stopPollInterval);
}

void CallDetector::endAutoStopMonitoring()
{
    m_pollTimer.stop();
    autoStop.reset();
}

void CallDetector::pollAutoStop()
{
    autoStop.enabled = autoStopEnabledProvider();
    const double at = monotonicNow();
    const bool callActive = activeCallApplication().has_value();
    const bool calendarEnded = calendarEndedProvider();
    const double silence = micSilenceSecondsProvider();
    handleAutoStopEffect(autoStop.observe(at, callActive, calendarEnded, silence));
}

void CallDetector::handleAutoStopEffect(const audio::AutoStopMachine::Effects &effects)
{
    using Effect = audio::AutoStopMachine::Effect;
    for (const auto effect : effects) {
        switch (effect) {
        case Effect::armVeto:
            qCInfo(Log::app()) << "meeting ended — arming auto-stop veto";
            if (onArmAutoStop)
                onArmAutoStop();
            break;
        case Effect::cancelVeto:
            if (onCancelAutoStop)
                onCancelAutoStop();
            break;
        case Effect::stop:
            qCInfo(Log::app()) << "auto-stop firing — meeting end confirmed";
            if (onAutoStop)
                onAutoStop();
            break;
        case Effect::promptMicOnly:
            qCInfo(Log::app()) << "in-person prompt — still recording after calendar end + silence";
            if (onMicOnlyPrompt)
                onMicOnlyPrompt();
            break;
        }
    }
}

} // namespace ostrel::capture

#include "moc_CallDetector.cpp"
