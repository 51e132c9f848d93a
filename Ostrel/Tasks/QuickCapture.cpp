#include "Ostrel/Tasks/QuickCapture.h"

#include "Ostrel/Tasks/CaptureView.h"
#include "Platform/HotKey/GlobalHotKey.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace ostrel {

namespace {
constexpr int kWidth = 560;
constexpr int kHeight = 188;
// Keys held for a panel that never gets the keyboard still go into it, this long after it shows.
constexpr int kHandOverFallbackMs = 1000;
} // namespace

QuickCapture::QuickCapture(CaptureModel::Services services, Hooks hooks, QObject *parent)
    : QObject(parent), m_model(std::make_unique<CaptureModel>(std::move(services))), m_hooks(std::move(hooks))
{
    m_handOverFallback.setSingleShot(true);
    m_handOverFallback.setInterval(kHandOverFallbackMs);
    connect(&m_handOverFallback, &QTimer::timeout, this, &QuickCapture::handOverHeldKeys);
}

QuickCapture::~QuickCapture() = default;

QWidget *QuickCapture::panel() const
{
    return m_panel.get();
}

void QuickCapture::registerHotKey()
{
    if (m_hotKey)
        return;
    m_hotKey = new GlobalHotKey(this);
    // Keys typed right after the hot key are held for the panel it is about to open.
    m_hotKey->setHoldsKeys([this] { return !(m_panel && m_panel->isVisible()) && !(m_hooks.blocksEditing && m_hooks.blocksEditing()); });
    connect(m_hotKey, &GlobalHotKey::activated, this, [this](unsigned long timestamp) {
        if (m_panel && m_panel->isVisible())
            hide();
        else
            present(timestamp);
    });
    m_hotKey->registerKey();
}

void QuickCapture::toggle()
{
    if (m_panel && m_panel->isVisible())
        hide();
    else
        present();
}

void QuickCapture::ensurePanel()
{
    if (m_panel)
        return;
    m_panel = std::make_unique<PopupWindow>(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_panel->setObjectName(QStringLiteral("ostrel.capture.panel"));
    m_panel->setFixedSize(kWidth, kHeight);
    auto *layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new CaptureView(*m_model, m_panel.get());
    layout->addWidget(m_view);
    m_panel->installEventFilter(this);
}

void QuickCapture::present(unsigned long timestamp)
{
    if (m_hooks.blocksEditing && m_hooks.blocksEditing()) {
        if (m_hotKey)
            m_hotKey->dropHeldKeys();
        if (m_hooks.bringMainWindowForward)
            m_hooks.bringMainWindowForward();
        return;
    }
    ensurePanel();
    QPointer<QuickCapture> self(this);
    m_model->setDismiss([self] {
        if (self)
            self->hide();
    });
    m_model->setRefocus([self] {
        if (self && self->m_panel) {
            self->m_panel->raise();
            self->m_panel->activateWindow();
        }
    });
    m_model->prepareForPresentation();
    m_panel->prepareForm(QGuiApplication::primaryScreen());
    // Re-placed at every presentation: centred, its top 22 % of the visible height down.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        const int x = visible.center().x() - kWidth / 2;
        const int y = visible.top() + int(0.22 * visible.height());
        m_panel->setGeometry(x, y, kWidth, kHeight);
    }
    m_presenting = true;
    Q_EMIT presentingChanged(true);
    m_panel->show();
    m_panel->raise();
    if (QWindow *window = m_panel->windowHandle()) {
        window->requestActivate();
        // With the key's own time: Qt's request would be too old after any focus change since.
        GlobalHotKey::activate(window, timestamp);
    }
    m_panel->activateWindow();
    if (m_hotKey && m_hotKey->isHolding()) {
        m_awaitingHeldKeys = true;
        m_handOverFallback.start();
        if (m_panel->isActiveWindow())
            QTimer::singleShot(0, this, &QuickCapture::handOverHeldKeys);
    }
}

void QuickCapture::handOverHeldKeys()
{
    m_handOverFallback.stop();
    if (!m_awaitingHeldKeys || !m_hotKey)
        return;
    m_awaitingHeldKeys = false;
    if (!m_presenting || !m_panel) {
        m_hotKey->dropHeldKeys();
        return;
    }
    QPointer<PopupWindow> panel(m_panel.get());
    m_hotKey->handOverHeldKeys([panel](const GlobalHotKey::HeldKey &held) {
        if (!panel || !panel->isVisible())
            return;
        // As the panel's own keys go: to its field with the focus.
        QWidget *target = panel->focusWidget();
        if (!target)
            target = panel;
        QKeyEvent press(QEvent::KeyPress, held.key, held.modifiers, held.text);
        QCoreApplication::sendEvent(target, &press);
    });
}

void QuickCapture::hide()
{
    // Cleared first: the focus loss that hiding causes must not save or act again.
    m_presenting = false;
    m_awaitingHeldKeys = false;
    m_handOverFallback.stop();
    if (m_hotKey)
        m_hotKey->dropHeldKeys();
    Q_EMIT presentingChanged(false);
    if (m_panel)
        m_panel->hide();
}

bool QuickCapture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel.get() && event->type() == QEvent::WindowActivate && m_awaitingHeldKeys) {
        // After the field's own focus request, which is queued by the same presentation.
        QTimer::singleShot(0, this, &QuickCapture::handOverHeldKeys);
    }
    // Escape that no control of the panel took (the mode switch, a chip) closes it as the fields'
    // own Escape does, keeping nothing; after the key has been handled.
    if (watched == m_panel.get() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_presenting) {
            QPointer<QuickCapture> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->m_presenting)
                    self->hide();
            });
            return true;
        }
    }
    if (watched == m_panel.get() && event->type() == QEvent::WindowDeactivate) {
        // Acted on after the focus change has finished.
        QPointer<QuickCapture> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->keyLost();
        });
    }
    return QObject::eventFilter(watched, event);
}

void QuickCapture::keyLost()
{
    if (!m_presenting || m_model->duePickerHold())
        return;
    if (m_panel && m_panel->isActiveWindow())
        return;
    m_model->saveNoteOnDismiss();
    hide();
}

} // namespace ostrel

#include "moc_QuickCapture.cpp"
