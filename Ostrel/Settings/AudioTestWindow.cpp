#include "Ostrel/Settings/AudioTestWindow.h"
#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Capture/PermissionsService.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/MiddleTruncatedLabel.h"
#include "Ostrel/Design/SmallViews.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "Platform/Compositor/DesktopTaskbar.h"

#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

using Strings::TextLookup;

namespace {

QLabel *panelText(const QString &text, QWidget *parent, bool medium = false)
{
    auto *label = new QLabel(text, parent);
    // A device's description comes from the sound server and is never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(!medium);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, medium ? QFont::Medium : QFont::Normal)));
    paintContrastForegroundText(label);
    return label;
}

QPointer<AudioTestPanel> &current()
{
    static QPointer<AudioTestPanel> panel;
    return panel;
}

} // namespace

AudioTestPanel::AudioTestPanel(capture::PermissionsService &service, std::function<void()> openSoundSettings, QWidget *parent)
    // A floating utility panel: a title and a close button, nothing to minimise or maximise.
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_service(service)
{
    setObjectName(QStringLiteral("ostrel.settings.audio-test"));
    setWindowTitle(TextLookup::localizedText("Testing audio"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(320);
    // Read as the panel window it is, named by its title.
    DesignAccessibility::setRole(this, QAccessible::Window);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);
    stack->addWidget(panelText(TextLookup::localizedText("Speak or play audio to see the levels move."), this));
    // Made in reading order: each source's name, then its detail, then its meter.
    const auto block = [&](const QString &name, const std::function<QLabel *()> &makeDetail, InputLevelMeter *&meter) {
        auto *column = new QVBoxLayout;
        column->setSpacing(6);
        auto *header = new QHBoxLayout;
        header->addWidget(panelText(name, this, true));
        QLabel *detail = makeDetail();
        // The detail takes the rest of the row, drawn at its trailing edge.
        detail->setWordWrap(false);
        detail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        header->addWidget(detail, 1);
        column->addLayout(header);
        meter = new InputLevelMeter(QString(), 22, 44, this);
        // The meter draws no label here; a screen reader still has to tell the two apart.
        meter->setAccessibleName(LevelMeter::accessibleLabel(name));
        column->addWidget(meter);
        stack->addLayout(column);
    };
    block(TextLookup::localizedText("Microphone"), [this] {
        // A long device name is cut in the middle to the room the row leaves, on one line.
        m_micDetail = new MiddleTruncatedLabel(1, this);
        m_micDetail->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        paintContrastForegroundText(m_micDetail);
        return static_cast<QLabel *>(m_micDetail);
    }, m_mic);
    block(TextLookup::localizedText("System audio"), [this] { return m_systemDetail = panelText(QString(), this); }, m_system);
    m_mic->setObjectName(QStringLiteral("ostrel.settings.audio-test.microphone"));
    m_system->setObjectName(QStringLiteral("ostrel.settings.audio-test.system"));
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    stack->addWidget(line);
    auto *open = new DialogActionButton(TextLookup::localizedText("Open Sound Settings \u2192"), ButtonRole::none, this);
    open->setObjectName(QStringLiteral("ostrel.settings.audio-test.open-sound-settings"));
    connect(open, &QAbstractButton::clicked, this, [openSoundSettings] {
        if (openSoundSettings)
            openSoundSettings();
    });
    stack->addWidget(open, 0, Qt::AlignLeft);
    stack->addWidget(panelText(TextLookup::localizedText("Change your input in Sound settings. Levels update live."), this));
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &AudioTestPanel::tick);
}

AudioTestPanel::~AudioTestPanel()
{
    // Stops only the probe this panel started; one started by someone else keeps running.
    if (m_probeID)
        m_service.stopLiveProbe(*m_probeID);
}

void AudioTestPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_probeStarted)
        return;
    m_probeStarted = true;
    const QPointer<AudioTestPanel> self(this);
    [](QPointer<AudioTestPanel> panel, capture::PermissionsService *service) -> QCoro::Task<> {
        // A named local: GCC 12 destroys a closure made inside the awaited expression twice,
        // which here let go of the panel's guard while the panel lived.
        std::function<void(Uuid)> onProbeID = [panel](Uuid id) {
            if (panel)
                panel->m_probeID = id;
        };
        co_await service->startLiveProbe(false, std::move(onProbeID));
    }(self, &m_service);
    tick();
    m_timer.start();
}

void AudioTestPanel::tick()
{
    // The device name changes rarely; it is read once a second, the levels twenty times.
    if (m_ticks++ % 20 == 0)
        m_micDetail->setFullText(m_service.defaultInputDeviceName());
    const bool micGranted = m_service.mic() == capture::PermissionsService::Access::granted;
    m_mic->setMeterEnabled(micGranted);
    m_mic->setLevel(m_service.liveMicLevel());
    const bool captures = m_service.liveCapturesSystemAudio();
    m_system->setMeterEnabled(captures);
    m_system->setLevel(m_service.liveSystemLevel());
    m_systemDetail->setText(!captures ? TextLookup::localizedText("Unavailable")
                            : m_service.liveSystemAudioFlowing() ? TextLookup::localizedText("Receiving")
                                                                 : TextLookup::localizedText("Waiting for sound\u2026"));
}

namespace AudioTestWindow {

AudioTestPanel *panel()
{
    return current();
}

QPoint place(const QSize &size, const std::optional<QRect> &key, const QRect &v)
{
    const int w = size.width();
    const int h = size.height();
    int x, y;
    if (key) {
        x = std::min(key->right() + 1 + 12, v.right() + 1 - w - 8);
        y = key->top();
    } else {
        x = v.right() + 1 - w - 24;
        y = v.top() + 24;
    }
    x = std::max(x, v.left() + 8);
    y = std::min(std::max(y, v.top() + 8), v.bottom() + 1 - h - 8);
    return {x, y};
}

void toggle(capture::PermissionsService &service, std::function<void()> openSoundSettings)
{
    if (current()) {
        current()->close();
        return;
    }
    auto *panel = new AudioTestPanel(service, std::move(openSoundSettings));
    current() = panel;
    panel->adjustSize();
    // Not resizable: as tall as its content, which keeps one line per detail.
    panel->setFixedHeight(panel->height());
    QWidget *key = QApplication::activeWindow();
    QScreen *screen = key ? key->screen() : QGuiApplication::primaryScreen();
    // Placed by us on X11; a Wayland compositor places windows itself.
    if (screen && QGuiApplication::platformName() != QLatin1String("wayland"))
        panel->move(place(panel->size(), key ? std::optional<QRect>(key->frameGeometry()) : std::nullopt, screen->availableGeometry()));
    // On every desktop, as it stays above every window. Its native window is made after the move,
    // so that the move still places the frame, not the panel inside it.
    panel->winId();
    DesktopTaskbar::onAllDesktops(panel->windowHandle());
    panel->show();
}

} // namespace AudioTestWindow
} // namespace ostrel

#include "moc_AudioTestWindow.cpp"
