#pragma once

#include "Ostrel/Design/PopupWindow.h"

#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtWidgets/QWidget>
#include <optional>
#include <vector>

class QWebEngineView;
class QWebEnginePage;

namespace ostrel {

class EditorWebView;
class FloatingMenuTooltip;

// One popup of the editor page (selection toolbar, link list, highlight colours...) shown in a
// small frameless panel over the editor's window, so it may reach past the editor's bounds. The
// page describes it ("popupLayout"); the menu page inside the panel reports the user's gestures,
// which are relayed to the editor page.
class EditorFloatingMenu : public QObject {
    Q_OBJECT
public:
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
        QRectF toRect() const { return QRectF(x, y, width, height); }
    };
    struct State {
        QString id;
        std::optional<QString> label;
        qint64 gen = 0;
        QString html;
        QString css;
        QString variables;
        Rect rect;
        Rect anchor;
        double scrollTop = 0;
        qint64 scrollRevision = 0;
        std::optional<double> toolbarOffset;
        std::vector<State> companions;

        static std::optional<State> decode(const QJsonObject &object);
    };

    explicit EditorFloatingMenu(EditorWebView *owner, EditorFloatingMenu *parentMenu = nullptr);
    ~EditorFloatingMenu() override;

    void show(const State &state);
    void hide();
    void reposition();
    void focusToolbar();
    // A companion opened from the focused toolbar takes the keyboard (at once, or once shown).
    void takeFocus();
    bool isShown() const { return m_state.has_value(); }
    const std::optional<State> &state() const { return m_state; }
    QWidget *panel() const { return m_panel; }
    EditorFloatingMenu *companion() const { return m_companion; }
    // The control tooltip's panel, once one was asked for.
    FloatingMenuTooltip *tooltip() const { return m_tooltip; }
    bool isMenuWindow(const QWidget *window) const;
    // The screen rectangle of the toolbar control chosen last (the native menus open under it).
    std::optional<QRect> activeControlScreenRect;

    // A message of the menu page; stale ones (another menu, generation or scroll revision) are
    // dropped.
    void handleInteraction(const QJsonObject &message);
    // The toolbar's frame in screen coordinates (y down) for an anchor, a size and the area it
    // must stay in; none when it fits neither above nor below.
    static std::optional<QRect> toolbarFrame(const QRect &anchor, const QSize &size, const QRect &visible);

    // Room around the menu and the toolbar for their shadows; none in the opaque form.
    static constexpr int kMenuMargin = 16;
    static constexpr int kToolbarMargin = 4;
    int menuMargin() const { return m_panel->translucentForm() ? kMenuMargin : 0; }
    int toolbarMargin() const { return m_panel->translucentForm() ? kToolbarMargin : 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void dismissInPage();
    QRect screenArea() const;
    void evaluateInOwner(const QString &script);
    void showTooltip(const QString &text, const QRect &control);
    void hideTooltip();
    void allowFocus();
    void withdrawFocus();

    QPointer<EditorWebView> m_owner;
    QPointer<EditorFloatingMenu> m_parentMenu;
    EditorFloatingMenu *m_companion = nullptr;
    PopupWindow *m_panel = nullptr;
    FloatingMenuTooltip *m_tooltip = nullptr;
    QWebEngineView *m_view = nullptr;
    QWebEnginePage *m_page = nullptr;
    std::optional<State> m_state;
    bool m_loaded = false;
    bool m_toolbarHasFocus = false;
    bool m_focusWhenShown = false;
    bool m_filtering = false;
};

} // namespace ostrel
