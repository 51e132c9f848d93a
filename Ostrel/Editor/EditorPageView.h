#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QMap>
#include <QtCore/QVariant>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace ostrel {

// Flushes the page answered it would hand back later, once the keys on their way to it are in
// (its "flushed" message, by token). Shared by the view and what outlives it (the web page's
// channel), so a flush asked just before the view goes still reaches its reply. Main thread only.
class EditorHandBacks : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const QVariant &)>;
    ~EditorHandBacks() override;
    // `reply` runs once: with the text handed back, or with an invalid value at `limit`.
    void await(qint64 token, std::chrono::milliseconds limit, Reply reply);
    // False when no flush waits for `token` (answered already, or never asked).
    bool deliver(qint64 token, const QVariant &text);
    // Every waiting flush gets an invalid value now; answers how many waited.
    int endAll();
    bool empty() const { return m_waiting.empty(); }

signals:
    // The last waiting flush has its answer.
    void drained();

private:
    struct Waiting {
        Reply reply;
        QTimer *timer = nullptr;
    };
    std::map<qint64, Waiting> m_waiting;
};

// The view the editor page runs in, as the coordinator sees it: script evaluation and the few
// view properties the bridge sets. The web engine view implements it; tests use a recorder.
class EditorPageView : public QObject {
    Q_OBJECT
public:
    // The script's value; an invalid QVariant when it failed or gave nothing.
    using Reply = std::function<void(const QVariant &)>;

    explicit EditorPageView(QObject *parent = nullptr) : QObject(parent) {}

    virtual void evaluate(const QString &script) = 0;
    // The reply runs on the main thread; it is still delivered when the editor that asked is gone.
    virtual void evaluate(const QString &script, Reply reply) = 0;
    QCoro::Task<QVariant> evaluateAwaited(QString script);
    // Runs `start` with a reply and returns the value it is given (once).
    static QCoro::Task<QVariant> awaitReply(std::function<void(Reply)> start);
    const std::shared_ptr<EditorHandBacks> &handBacks() const { return m_handBacks; }

    virtual bool isInWindow() const { return true; }
    virtual bool highContrastAppearance() const { return false; }
    virtual double viewHeight() const { return 0; }
    // Key releases handed to the page's view so far; the page counts those it has received.
    virtual quint64 keyReleasesSent() const { return 0; }
    // Keyboard focus into the page's view, or out of its window.
    virtual void focusView() {}
    virtual void clearWindowFocus() {}
    virtual void setAlpha(double alpha) { m_alpha = alpha; }
    virtual void invalidateIntrinsicSize() { emit intrinsicSizeChanged(); }
    // Hides the floating menu and the page's popups, then makes the content transparent.
    virtual void coverContent();
    // The page's popups: the floating menu's state as JSON text (none: hide it) and the page's
    // own scrolling popups.
    virtual void applyPopupLayout(const std::optional<QString> &floating, const std::vector<QMap<QString, double>> &regions)
    {
        Q_UNUSED(floating);
        Q_UNUSED(regions);
    }
    virtual bool hasFloatingMenu() const { return false; }
    virtual void focusFloatingToolbar() {}
    virtual void dismissFloatingMenu() {}
    // The floating toolbar's last chosen control, in the view's coordinates (top-left origin).
    virtual std::optional<QPointF> activeControlPoint() const { return std::nullopt; }

    double alpha() const { return m_alpha; }
    // Until the page shows its first document (and again after it reloads) it has nowhere to put
    // keys or a caret: what a person types or presses on the view meanwhile is handed to the
    // editor instead. Typed text comes with "\n" for Return and "\b" for Backspace; `heldText`
    // answers false when the editor cannot take it (the key then goes on as it would).
    bool holdsInput = true;
    std::function<bool(const QString &)> heldText;
    std::function<void(QPointF)> heldPress;
    bool sizesToContent = false;
    double contentHeight = 24;
    bool contentIsCovered = false;
    bool scrollLayoutReady = false;
    // Height the view asks for when it sizes to its content.
    double intrinsicHeight() const;

signals:
    void intrinsicSizeChanged();

private:
    double m_alpha = 1;
    std::shared_ptr<EditorHandBacks> m_handBacks = std::make_shared<EditorHandBacks>();
};

} // namespace ostrel
