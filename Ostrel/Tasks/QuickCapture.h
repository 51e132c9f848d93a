#pragma once

// The floating quick-capture panel and its hot key: a frameless window kept on top that drops
// over whatever program has the keyboard, toggled by Ctrl+Alt+Space, the tray menu and the main
// window's command. It closes when it loses the keyboard, except while the due picker holds it;
// a note being typed is kept then. One per program, owned by the composition root.

#include "Ostrel/Design/PopupWindow.h"
#include "Ostrel/Tasks/CaptureModel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace ostrel {

class CaptureView;
class GlobalHotKey;

class QuickCapture : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // True while the client policy blocks editing: the main window comes forward instead.
        std::function<bool()> blocksEditing;
        std::function<void()> bringMainWindowForward;
    };

    QuickCapture(CaptureModel::Services services, Hooks hooks, QObject *parent = nullptr);
    ~QuickCapture() override;

    CaptureModel &model() { return *m_model; }
    bool isPresenting() const { return m_presenting; }
    QWidget *panel() const;

    // Grabs the hot key once; a refused grab is not reported.
    void registerHotKey();
    void toggle();
    void present(unsigned long timestamp = 0);
    // Hides the panel without keeping anything.
    void hide();

Q_SIGNALS:
    void presentingChanged(bool presenting);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensurePanel();
    void keyLost();
    // The keys typed between the hot key and the panel's having the keyboard go into its field.
    void handOverHeldKeys();

    std::unique_ptr<CaptureModel> m_model;
    Hooks m_hooks;
    std::unique_ptr<PopupWindow> m_panel;
    CaptureView *m_view = nullptr;
    GlobalHotKey *m_hotKey = nullptr;
    bool m_presenting = false;
    bool m_awaitingHeldKeys = false;
    QTimer m_handOverFallback;
};

} // namespace ostrel
