/*
 * Shows the permission rows of the setup page (microphone, system audio, accessibility,
 * notifications) and, below them, two switches for this computer. Changes in the services lead to
 * render(), which gathers their state, turns it into row specs through rows() and has build() make
 * the widgets anew when a shown value differs. The rows' buttons act on the services, whose change
 * signals bring the next render. While the page can use it, updateMonitoring() runs the
 * microphone's level meter; runAudioTest() plays a chime under a live probe. Hiding or destroying
 * the page goes through tearDown(), which stops the meter, the chime and the probe.
 */
#include "Ostrel/SignIn/OnboardingPermissions.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/RebuildFocus.h"

#include "Ostrel/Capture/MicrophoneLevelMonitor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastIcon.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Notifications/NotificationPermissionModel.h"
#include "Platform/DesktopSettings/NotificationSettings.h"
#include "Platform/DesktopSettings/SoundSettings.h"
#include "Ostrel/SignIn/AuthenticationControls.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/ProductTelemetry.h"
#include "Platform/Autostart/LoginItem.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>

#include <pulse/simple.h>

#include <QtCore/QLibrary>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrel {

namespace {

// A hairline in the separator colour of the appearance it is painted in: the style's plain line
// drew a heavy black rule between the rows.
class PermissionDivider : public QWidget {
public:
    explicit PermissionDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), SystemColors::color(SystemColor::separator, Environment::appearance(this)));
    }
};

} // namespace

using Strings::TextLookup;
using Access = capture::PermissionsService::Access;

namespace {

QString permissionText(const char *key) { return TextLookup::localizedText(key); }

constexpr int kChimeRate = 44100;

} // namespace

// Provisional permission counts as allowed, so its row shows the check mark and offers no button.
bool OnboardingPermissions::notificationsAllowed(int status)
{
    return status == NotificationPermissionModel::kAuthorized || status == NotificationPermissionModel::kProvisional;
}

// Works from its input alone, without touching a service or a widget. The order of the rows is
// part of the contract: build() connects each button by its index, so a row moved or inserted here
// needs the same change there.
std::vector<PermissionRowSpec> OnboardingPermissions::rows(const PermissionsInput &in)
{
    std::vector<PermissionRowSpec> out;
    // A notification request under way disables the buttons of all four rows, not just its own.
    const bool buttons = !in.notificationBusy;

    PermissionRowSpec mic;
    mic.symbol = QStringLiteral("mic");
    mic.title = permissionText("Microphone");
    mic.status = in.mic == Access::granted ? permissionText("Allowed") : in.mic == Access::denied ? permissionText("Off") : permissionText("Not set up");
    // A failed microphone comes first, even when access is granted. Next comes the purpose while
    // access is missing, and the input device's name is shown just when access is granted and
    // nothing failed.
    mic.purpose = in.microphoneFailed ? permissionText("Check your microphone in Sound settings.")
                  : in.mic != Access::granted ? permissionText("Your voice in the meeting.")
                                              : in.inputDeviceName;
    mic.control = in.mic == Access::granted ? PermissionRowSpec::Control::check : PermissionRowSpec::Control::button;
    // The label must match what microphoneAction() does: a denied microphone leads to the
    // settings, any other state to the request.
    mic.buttonLabel = in.mic == Access::denied ? permissionText("Open settings") : permissionText("Continue");
    mic.buttonEnabled = buttons;
    mic.meter = in.mic == Access::granted;
    out.push_back(mic);

    PermissionRowSpec system;
    system.symbol = QStringLiteral("speaker.wave.2");
    system.title = permissionText("System audio");
    // The wording differs from the microphone's "Allowed", and the control is left at the spec's
    // default whatever the access is, where the other rows choose between a check mark and a
    // button.
    system.status = in.systemAudio == Access::granted  ? permissionText("Previously allowed")
                    : in.systemAudio == Access::denied ? permissionText("Off")
                                                       : permissionText("Not set up");
    system.purpose = in.liveProbeFailed ? permissionText("Audio access couldn\u2019t be checked. Try again in Settings.") : permissionText("Everyone else on the call.");
    system.buttonLabel = in.testingAudio ? permissionText("Playing\u2026") : permissionText("Test audio");
    system.buttonEnabled = buttons;
    // A running test makes the button inert instead of disabling it; `buttonEnabled` still follows
    // the notification request alone.
    system.buttonInert = in.testingAudio;
    out.push_back(system);

    PermissionRowSpec access;
    access.symbol = QStringLiteral("person.crop.circle");
    access.title = permissionText("Accessibility");
    access.status = in.speakerNamesAllowed ? permissionText("Allowed") : permissionText("Off");
    access.purpose = permissionText("Speaker names in supported calls.");
    access.control = in.speakerNamesAllowed ? PermissionRowSpec::Control::check : PermissionRowSpec::Control::button;
    access.buttonLabel = permissionText("Set up");
    access.buttonEnabled = buttons;
    out.push_back(access);

    PermissionRowSpec notes;
    const bool allowed = notificationsAllowed(in.notificationStatus);
    notes.symbol = QStringLiteral("bell");
    notes.title = permissionText("Notifications");
    // Three outcomes from one number: authorized or provisional is allowed, denied is off, and any
    // other status counts as not set up.
    notes.status = allowed ? permissionText("Allowed") : in.notificationStatus == NotificationPermissionModel::kDenied ? permissionText("Off") : permissionText("Not set up");
    notes.purpose = permissionText("Reminders and notes-ready alerts.");
    notes.control = allowed ? PermissionRowSpec::Control::check : PermissionRowSpec::Control::button;
    notes.buttonLabel = in.notificationStatus == NotificationPermissionModel::kDenied ? permissionText("Open settings") : permissionText("Continue");
    notes.buttonEnabled = buttons;
    out.push_back(notes);
    return out;
}

std::vector<std::int16_t> OnboardingPermissions::chimeSamples()
{
    // Two bell-like notes (E6, then A6), each fading out.
    const double notes[] = {1318.51, 1760.0};
    const int noteLength = kChimeRate * 2 / 5;
    std::vector<std::int16_t> out;
    out.reserve(size_t(noteLength) * 2);
    for (double frequency : notes)
        for (int i = 0; i < noteLength; ++i) {
            const double t = double(i) / kChimeRate;
            // Rises from 0 to full over the first 5 milliseconds, about 220 samples; a note that
            // began at full strength would click.
            const double attack = std::min(1.0, t / 0.005);
            // At the end of a note the decay has reached exp(-2.8), about 6 percent of the start,
            // so the cut to the next note is hardly heard.
            const double envelope = attack * std::exp(-t * 7.0);
            const double wave = std::sin(2 * std::numbers::pi * frequency * t) + 0.3 * std::sin(4 * std::numbers::pi * frequency * t);
            // The two sines reach at most 1 + 0.3, so dividing by 1.3 keeps the wave within -1 and
            // 1. The peak is then 0.35 * 32767, about 11468, which fits 16 bits without overflow.
            out.push_back(std::int16_t(std::lround(wave / 1.3 * envelope * 0.35 * 32767.0)));
        }
    return out;
}

QCoro::Task<bool> OnboardingPermissions::playChimeThroughServer(std::shared_ptr<std::atomic_bool> stop)
{
    // The simple API blocks: it runs on a worker thread and writes in slices so that a stop lands soon.
    // Named before the await: GCC 12 destroys a closure made inside a co_await expression twice.
    auto play = [stop] {
        // The sound server's client is loaded only when the chime plays: the program itself does
        // not link it (the audio module does).
        QLibrary library(QStringLiteral("pulse-simple"), 0);
        using New = pa_simple *(*)(const char *, const char *, pa_stream_direction_t, const char *, const char *,
                                   const pa_sample_spec *, const pa_channel_map *, const pa_buffer_attr *, int *);
        using Write = int (*)(pa_simple *, const void *, size_t, int *);
        using Finish = int (*)(pa_simple *, int *);
        using Free = void (*)(pa_simple *);
        // resolve() loads the library on first use and gives null when the library or the symbol
        // is missing. Any null ends the attempt with false, and runAudioTest() then beeps instead.
        const auto open = reinterpret_cast<New>(library.resolve("pa_simple_new"));
        const auto write = reinterpret_cast<Write>(library.resolve("pa_simple_write"));
        const auto drain = reinterpret_cast<Finish>(library.resolve("pa_simple_drain"));
        const auto flush = reinterpret_cast<Finish>(library.resolve("pa_simple_flush"));
        const auto release = reinterpret_cast<Free>(library.resolve("pa_simple_free"));
        if (!open || !write || !drain || !flush || !release)
            return false;
        // Must agree with chimeSamples(): signed 16-bit samples, the same rate and one channel.
        // Another rate here would change the pitch and the length.
        const pa_sample_spec spec{PA_SAMPLE_S16LE, kChimeRate, 1};
        int error = 0;
        // The null server and device names ask for the user's default server and output.
        pa_simple *stream = open(nullptr, "Ostrel", PA_STREAM_PLAYBACK, nullptr, "Test audio", &spec, nullptr, nullptr, &error);
        if (!stream)
            return false;
        const std::vector<std::int16_t> samples = chimeSamples();
        // 2205 samples, or 50 milliseconds. The chime goes out in 16 slices, and the stop flag is
        // read before each one.
        const size_t slice = kChimeRate / 20;
        bool ok = true;
        for (size_t at = 0; at < samples.size() && ok && !stop->load(); at += slice) {
            const size_t count = std::min(slice, samples.size() - at);
            // The write takes a length in bytes, so the count of samples is multiplied by their
            // size; `at` and `slice` stay in samples.
            ok = write(stream, samples.data() + at, count * sizeof(std::int16_t), &error) == 0;
        }
        // Draining blocks until the queued sound has been heard. A stopped or failed chime is
        // flushed instead, which drops what is still queued so that it falls silent at once.
        if (ok && !stop->load())
            drain(stream, &error);
        else
            flush(stream, &error);
        release(stream);
        // True for a chime that was stopped as well: false means the sound could not be played,
        // not that it was cut short.
        return ok;
    };
    // The closure is moved to the worker and holds its own share of the stop flag, so the flag
    // lives as long as the worker needs it, whatever happens to the page.
    co_return co_await QtConcurrent::run(std::move(play));
}

// Fills each service the caller left empty with the application's own and keeps those that were
// given. The microphone monitor, the connections and the first render use these services, so they
// come after this block.
OnboardingPermissions::OnboardingPermissions(Services services, QWidget *parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("onboarding.permissions"));
    // Settled before the monitor's factory below, which captures this pointer by value.
    if (!m_services.permissions)
        m_services.permissions = &capture::PermissionsService::shared();
    if (!m_services.notifications)
        m_services.notifications = &NotificationPermissionModel::shared();
    if (!m_services.makeMonitor)
        m_services.makeMonitor = [permissions = m_services.permissions] {
            // The monitor asks for the access through this function each time, so a permission
            // that changes later is seen without making a new monitor.
            return std::make_unique<capture::MicrophoneLevelMonitor>([permissions] { return permissions->mic() == Access::granted; });
        };
    if (!m_services.playChime)
        m_services.playChime = playChimeThroughServer;
    if (!m_services.openSoundSettings)
        m_services.openSoundSettings = platform::openSoundSettings;
    if (!m_services.openNotificationSettings)
        m_services.openNotificationSettings = [] { platform::openNotificationSettings(); };
    if (!m_services.appActive)
        m_services.appActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    if (!m_services.startsAtLogin)
        m_services.startsAtLogin = [] { return LoginItemRegistration::shared().status() == LoginItemRegistration::Status::enabled; };
    if (!m_services.setStartAtLogin)
        m_services.setStartAtLogin = [](bool on) { return LoginItemRegistration::shared().setEnabled(on); };
    if (!m_services.sharesUsage)
        m_services.sharesUsage = ProductTelemetry::isEnabledByUser;
    if (!m_services.setSharesUsage)
        m_services.setSharesUsage = ProductTelemetry::setEnabled;
    m_microphone = m_services.makeMonitor();
    m_appActive = m_services.appActive();
    m_inputDeviceName = m_services.permissions->defaultInputDeviceName();
    // Needed before render(): build() puts the rows into this layout.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_services.permissions, &capture::PermissionsService::changed, this, &OnboardingPermissions::render);
    connect(m_services.notifications, &NotificationPermissionModel::changed, this, &OnboardingPermissions::render);
    connect(m_microphone.get(), &capture::MicrophoneLevelMonitor::failedChanged, this, &OnboardingPermissions::render);
    // Levels go straight to the meter without a render, since they change no row. There is no
    // meter while microphone access is missing, hence the check.
    connect(m_microphone.get(), &capture::MicrophoneLevelMonitor::levelChanged, this, [this] {
        if (m_meter)
            m_meter->setLevel(m_microphone->level());
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A hidden page ignores the change; showEvent() reads the services again when it returns.
        if (!isVisible())
            return;
        if (state == Qt::ApplicationActive) {
            m_services.permissions->refreshMicrophoneStatus();
            // Set before the refresh, whose render decides from it whether the meter may run.
            m_appActive = true;
            // The pointer is passed as a parameter because the coroutine's frame keeps its
            // parameters, whereas a lambda's captures would go with the temporary closure at the
            // first suspension.
            [](QPointer<OnboardingPermissions> self) -> QCoro::Task<void> {
                if (self)
                    co_await self->refresh();
            }(this);
        } else {
            m_appActive = false;
            m_microphone->stop();
            // Kept in step with the stop above, so that updateMonitoring() starts the monitor
            // again when the application returns to the front.
            m_monitoring = false;
        }
        updateMonitoring();
    });
    // The symbols are drawn in the appearance's colours: a desktop turning dark redraws them.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        // Calls build() directly: the rows' values are the same in either appearance, so render()
        // would find no difference and keep the old colours.
        if (m_content)
            build();
    });
    // The first render always builds, as there is no content yet. The choices are then appended
    // below, and later builds put the new rows back at the top of the layout.
    render();
    buildChoices();
}

// Runs once, from the constructor, so the switches survive the rebuilding of the rows above them.
// Their starting positions are read here and not again by render().
void OnboardingPermissions::buildChoices()
{
    auto *choices = new QWidget(this);
    choices->setObjectName(QStringLiteral("onboarding.choices"));
    auto *column = new QVBoxLayout(choices);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(12);
    auto *heading = new QLabel(permissionText("On this computer"), choices);
    heading->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::DemiBold)));
    column->addWidget(heading);
    // Makes one row and returns its switch for the caller to connect. The title and the detail are
    // shown as labels and also become the switch's accessible name and description, so a screen
    // reader hears them on the control itself.
    const auto addChoice = [&](const char *name, const char *title, const char *detail, bool on) {
        auto *row = new QWidget(choices);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 8, 0, 8);
        h->setSpacing(14);
        auto *texts = new QWidget(row);
        auto *v = new QVBoxLayout(texts);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(5);
        auto *titleLabel = new QLabel(permissionText(title), texts);
        titleLabel->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
        v->addWidget(titleLabel);
        auto *detailLabel = new QLabel(permissionText(detail), texts);
        detailLabel->setWordWrap(true);
        v->addWidget(detailLabel);
        h->addWidget(texts, 1);
        auto *toggle = new SettingsSwitch(on, row);
        toggle->setObjectName(QString::fromLatin1(name));
        toggle->setAccessibleName(permissionText(title));
        toggle->setAccessibleDescription(permissionText(detail));
        titleLabel->setBuddy(toggle);
        h->addWidget(toggle, 0, Qt::AlignVCenter);
        column->addWidget(row);
        return toggle;
    };
    SettingsSwitch *startup = addChoice("onboarding.choice.startup", "Start Ostrel at login",
                                        "Quick capture (Ctrl+Alt+Space) and meeting detection only work while Ostrel is running.",
                                        m_services.startsAtLogin());
    column->addWidget(new PermissionDivider(choices));
    SettingsSwitch *usage = addChoice("onboarding.choice.analytics", "Usage analytics and crash reports",
                                      "Share app usage and crash reports from this device to help improve Ostrel. Notes, meeting content and audio are excluded.",
                                      m_services.sharesUsage());
    connect(startup, &SettingsSwitch::toggled, this, [this, startup](bool on) {
        // The switch shows what the desktop now holds, a refused change included.
        startup->setOn(m_services.setStartAtLogin(on));
    });
    connect(usage, &SettingsSwitch::toggled, this, [this](bool on) { m_services.setSharesUsage(on); });
    static_cast<QVBoxLayout *>(layout())->addWidget(choices);
}

// A page destroyed while shown gets no hideEvent() of its own class, so the meter, the chime and
// the probe are ended here too.
OnboardingPermissions::~OnboardingPermissions()
{
    tearDown();
}

void OnboardingPermissions::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    [](QPointer<OnboardingPermissions> self) -> QCoro::Task<void> {
        if (self)
            co_await self->refresh();
    }(this);
}

void OnboardingPermissions::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    tearDown();
}

// Shows what can be read at once, then waits for the notification status; a change in that arrives
// through the model's signal and renders again.
QCoro::Task<void> OnboardingPermissions::refresh()
{
    QPointer<NotificationPermissionModel> notifications = m_services.notifications;
    m_services.permissions->refreshMicrophoneStatus();
    // Turned on in the desktop's settings meanwhile: read again, without asking.
    m_services.permissions->refreshSpeakerNames();
    // Read here and in the constructor, not on every render, so the name shown is the one from the
    // last refresh.
    m_inputDeviceName = m_services.permissions->defaultInputDeviceName();
    render();
    if (notifications)
        co_await notifications->refresh();
}

// Starts or stops the microphone monitor to match the present state. It needs a visible page,
// granted access and an active application, and a live probe must either be absent or cover system
// audio alone.
void OnboardingPermissions::updateMonitoring()
{
    const auto *p = m_services.permissions;
    const bool should = isVisible() && p->mic() == Access::granted && m_appActive && (!p->isLiveProbing() || p->liveProbeSystemOnly());
    // Every render ends here, so the monitor is touched just when the answer changes.
    if (should == m_monitoring)
        return;
    // Recorded before the start is awaited, so a render that comes meanwhile does not start the
    // monitor a second time.
    m_monitoring = should;
    if (!should) {
        m_microphone->stop();
        return;
    }
    [](QPointer<OnboardingPermissions> self) -> QCoro::Task<void> {
        if (self)
            co_await self->m_microphone->start();
    }(this);
}

// The one place where the services' state becomes rows. It can be called at any time: equal rows
// keep their widgets, and with them the keyboard focus and the meter.
void OnboardingPermissions::render()
{
    // Set while runAudioTest() stops its probe; the render after that picks up everything skipped
    // here.
    if (m_holdingRows)
        return;
    PermissionsInput in;
    in.mic = m_services.permissions->mic();
    in.systemAudio = m_services.permissions->systemAudio();
    in.speakerNamesAllowed = m_services.permissions->speakerNamesAllowed();
    in.liveProbeFailed = m_services.permissions->liveProbeFailed();
    in.notificationStatus = m_services.notifications->status();
    in.notificationBusy = m_services.notifications->busy();
    in.microphoneFailed = m_microphone->failed();
    in.inputDeviceName = m_inputDeviceName;
    in.testingAudio = m_testingAudio;
    std::vector<PermissionRowSpec> rows = OnboardingPermissions::rows(in);
    const bool changed = rows.size() != m_rows.size()
        || !std::equal(rows.begin(), rows.end(), m_rows.begin(), [](const PermissionRowSpec &a, const PermissionRowSpec &b) {
               // The symbol and the title are left out because rows() gives them the same value
               // for a given row each time. A new field in the spec that can vary must be added
               // here, or its change will not be drawn.
               return a.status == b.status && a.purpose == b.purpose && a.control == b.control && a.buttonLabel == b.buttonLabel
                   && a.buttonEnabled == b.buttonEnabled && a.buttonInert == b.buttonInert && a.meter == b.meter;
           });
    m_rows = std::move(rows);
    if (changed || !m_content)
        build();
    // Called even when no row changed: whether the page is visible and the application active is
    // not part of the rows.
    updateMonitoring();
}

// Makes every row anew from m_rows and then replaces the old content. The old widgets stay until
// the new ones are in place, so that the focus can pass directly from one to the other.
void OnboardingPermissions::build()
{
    // The keyboard stays on the row's button it was on (a test's "Test audio" makes the rows anew).
    QWidget *old = m_content;
    const RebuildFocus focus = RebuildFocus::take(old);
    if (old)
        layout()->removeWidget(old);
    // The old meter goes with the old content. Unless a row below makes a new one, the pointer
    // must be null for the level signal to skip it.
    m_meter = nullptr;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *heading = new QLabel(permissionText("Audio access"), m_content);
    heading->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::DemiBold)));
    column->addWidget(heading);
    const Appearance appearance = Environment::appearance(this);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const PermissionRowSpec &spec = m_rows[i];
        if (i > 0) {
            column->addWidget(new PermissionDivider(m_content));
        }
        auto *row = new QWidget(m_content);
        row->setObjectName(QStringLiteral("onboarding.permission"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 8, 0, 8);
        h->setSpacing(14);
        auto *icon = new QLabel(row);
        icon->setObjectName(QStringLiteral("onboarding.permission.symbol"));
        icon->setFixedWidth(24);
        icon->setPixmap(ContrastIcon::rendered(Icons::pixmap(spec.symbol, 15, SystemColors::color(SystemColor::label, appearance), false, devicePixelRatioF()), icon));
        // The row's title names it; its symbol says nothing more.
        DesignAccessibility::setDecorative(icon);
        h->addWidget(icon);
        auto *texts = new QWidget(row);
        auto *v = new QVBoxLayout(texts);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(5);
        auto *titleLine = new QWidget(texts);
        auto *t = new QHBoxLayout(titleLine);
        t->setContentsMargins(0, 0, 0, 0);
        t->setSpacing(8);
        auto *title = new QLabel(spec.title, titleLine);
        title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
        t->addWidget(title);
        auto *status = new QLabel(spec.status, titleLine);
        status->setObjectName(QStringLiteral("onboarding.permission.status"));
        t->addWidget(status);
        t->addStretch(1);
        v->addWidget(titleLine);
        auto *purpose = new QLabel(spec.purpose, texts);
        // The microphone's line is the device's own description, never markup.
        purpose->setTextFormat(Qt::PlainText);
        purpose->setObjectName(QStringLiteral("onboarding.permission.purpose"));
        purpose->setWordWrap(true);
        v->addWidget(purpose);
        if (spec.meter) {
            m_meter = new InputLevelMeter(QString(), 22, 44, texts);
            m_meter->setMaximumWidth(180);
            m_meter->setAccessibleName(permissionText("Microphone input level"));
            m_meter->setMeterEnabled(true);
            // Starts at the monitor's present level, so a rebuild while someone speaks does not
            // show an empty meter until the next signal.
            m_meter->setLevel(m_microphone->level());
            v->addWidget(m_meter);
        }
        h->addWidget(texts, 1);
        if (spec.control == PermissionRowSpec::Control::check) {
            auto *check = new QLabel(row);
            // As wide as the row's button, 112, so the texts keep their width when a button gives
            // way to the check mark.
            check->setFixedSize(112, 44);
            check->setAlignment(Qt::AlignCenter);
            check->setPixmap(ContrastIcon::rendered(Icons::pixmap(QStringLiteral("checkmark"), 15, SystemColors::color(SystemColor::green, appearance), false, devicePixelRatioF()), check));
            check->setAccessibleName(permissionText("Allowed"));
            h->addWidget(check);
        } else {
            auto *button = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::secondary, row);
            button->setText(spec.buttonLabel);
            // Two rows can both offer "Continue", so the title goes first: "Microphone: Continue"
            // tells them apart when read alone.
            button->setAccessibleName(spec.title + QStringLiteral(": ") + spec.buttonLabel);
            button->setFixedWidth(112);
            button->setEnabled(spec.buttonEnabled);
            button->setInert(spec.buttonInert);
            button->setObjectName(QStringLiteral("onboarding.permission.button.%1").arg(i));
            h->addWidget(button);
            // The index follows the order in rows(): microphone, system audio, accessibility,
            // notifications.
            switch (i) {
            case 0:
                connect(button, &QAbstractButton::clicked, this, &OnboardingPermissions::microphoneAction);
                break;
            case 1:
                connect(button, &QAbstractButton::clicked, this, &OnboardingPermissions::startAudioTest);
                break;
            case 2:
                connect(button, &QAbstractButton::clicked, this, &OnboardingPermissions::accessibilityAction);
                break;
            default:
                connect(button, &QAbstractButton::clicked, this, &OnboardingPermissions::notificationAction);
                break;
            }
        }
        column->addWidget(row);
    }
    if (const std::optional<QString> error = m_services.notifications->error()) {
        auto *feedback = new AuthenticationFeedback(m_content);
        feedback->setContent(permissionText("Notifications"), *error, true, false);
        column->addWidget(feedback);
    }
    // Above the choices of this computer, which are built once.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_content);
    // First among the children too: a screen reader reads them in that order, not the layout's.
    m_content->lower();
    m_content->show();
    // The rows made anew keep their place before those choices in Tab order. The keyboard moves
    // to them before the old rows hide: hidden with it, they handed it on to the next control
    // (heard there) before it came back.
    focus.restore(old, m_content);
    keepLayoutTabOrder(this);
    if (old)
        old->hide();
    delete old;
}

// A denied microphone is not requested again; the sound settings open instead, as the button's
// "Open settings" says.
void OnboardingPermissions::microphoneAction()
{
    if (m_services.permissions->mic() == Access::denied) {
        m_services.openSoundSettings();
        return;
    }
    [](QPointer<capture::PermissionsService> permissions) -> QCoro::Task<void> {
        if (permissions)
            co_await permissions->requestMicrophone();
    }(m_services.permissions);
}

void OnboardingPermissions::accessibilityAction()
{
    m_services.permissions->requestAccessibility();
}

// Follows the same rule as the microphone: denied opens the settings, any other status asks for
// permission.
void OnboardingPermissions::notificationAction()
{
    if (m_services.notifications->status() == NotificationPermissionModel::kDenied) {
        m_services.openNotificationSettings();
        return;
    }
    [](QPointer<NotificationPermissionModel> model) -> QCoro::Task<void> {
        if (model)
            co_await model->requestAuthorization();
    }(m_services.notifications);
}

void OnboardingPermissions::startAudioTest()
{
    if (m_testingAudio)
        return;
    m_testingAudio = true;
    render();
    [](QPointer<OnboardingPermissions> self) -> QCoro::Task<void> {
        if (self)
            co_await self->runAudioTest();
    }(this);
}

// Starts a live probe, plays the chime while it listens, then stops the probe and draws the rows
// once. Without a probe it ends early and restores the button.
QCoro::Task<void> OnboardingPermissions::runAudioTest()
{
    QPointer<OnboardingPermissions> self(this);
    QPointer<capture::PermissionsService> permissions = m_services.permissions;
    // A new flag for each test, so the stop of an earlier one does not carry over. It is atomic
    // because tearDown() sets it on this thread while the chime's worker reads it.
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stopChime = stop;
    // Keeps the probe's id where tearDown() can find it. It comes through a callback, not just as
    // the result, so it can be known while the start is still awaited.
    auto noteProbe = [self](Uuid id) {
        if (self)
            self->m_audioTestProbeID = id;
    };
    const std::optional<Uuid> probe = co_await permissions->startLiveProbe(true, std::move(noteProbe));
    // The page may have been destroyed during the wait; its members must not be read before this
    // check.
    if (!self)
        co_return;
    if (!probe) {
        m_testingAudio = false;
        m_audioTestProbeID.reset();
        // The settings open for a probe that failed, not for a test ended by hiding the page.
        if (!stop->load() && permissions && permissions->liveProbeFailed())
            m_services.openSoundSettings();
        render();
        co_return;
    }
    // A page hidden while the probe started skips the chime, but the probe still has to be stopped
    // below.
    if (!stop->load() && permissions && !permissions->liveProbeFailed()) {
        const auto started = std::chrono::steady_clock::now();
        const bool played = co_await m_services.playChime(stop);
        // A stopped chime reports true, so leaving the page in the middle of a test makes no beep.
        if (!played)
            QApplication::beep();
        // At least one second of listening.
        const auto elapsed = std::chrono::steady_clock::now() - started;
        // The chime itself lasts 0.8 seconds, which leaves about 0.2 to wait. If the sound server
        // could not be opened, nearly the whole second is waited here.
        if (!stop->load() && elapsed < std::chrono::seconds(1)) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(1) - elapsed));
            co_await timer;
        }
    }
    // The probe's fields change one at a time as it stops: the rows are drawn once, after. Drawn
    // at each change, rows made for one took the keyboard and went at once (heard as gone objects).
    m_audioTestProbeID.reset();
    m_testingAudio = false;
    m_holdingRows = true;
    if (permissions)
        permissions->stopLiveProbe(*probe);
    if (!self)
        co_return;
    m_holdingRows = false;
    render();
}

// May run twice, on hiding and again on destruction: the probe's id is cleared once used, and
// stopping the chime just sets its flag again.
void OnboardingPermissions::tearDown()
{
    if (m_microphone)
        m_microphone->stop();
    // Without this, updateMonitoring() would take the monitor for running when the page is shown
    // again and would not start it.
    m_monitoring = false;
    if (m_stopChime)
        m_stopChime->store(true);
    if (m_audioTestProbeID && m_services.permissions) {
        m_services.permissions->stopLiveProbe(*m_audioTestProbeID);
        m_audioTestProbeID.reset();
    }
}

} // namespace ostrel

#include "moc_OnboardingPermissions.cpp"
