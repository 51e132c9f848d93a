/*
 * Shows an editor page's popup menus in a frameless window of their own, where a second web page
 * draws the markup. show() keeps the state, places the panel and renders it; clicks return over a
 * web channel to handleInteraction(), which drops stale ones and passes the rest to the owner's
 * page. The second page loads asynchronously, so until m_loaded is set a state is merely kept, and
 * the load handler draws it. A state's first companion is shown by another object of this class.
 * While a menu is up, an application-wide event filter closes or moves it.
 */
#include "Ostrel/EditorWeb/EditorFloatingMenu.h"

#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/EditorWeb/EditorProfile.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/FloatingMenuPage.h"
#include "Ostrel/EditorWeb/FloatingMenuTooltip.h"
#include "Ostrel/EditorWeb/SteadyNativeCaret.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWebChannel/QWebChannel>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineScript>
#include <QtWebEngineCore/QWebEngineScriptCollection>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

namespace ostrel {

namespace {

// All four numbers must be present or there is no rectangle. Their range is not checked here, so a
// width of 0 passes.
std::optional<EditorFloatingMenu::Rect> menuRect(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    for (const char *key : {"x", "y", "width", "height"}) {
        if (!o.value(QLatin1String(key)).isDouble())
            return std::nullopt;
    }
    return EditorFloatingMenu::Rect{o.value("x").toDouble(), o.value("y").toDouble(), o.value("width").toDouble(), o.value("height").toDouble()};
}

// Receives the menu page's messages ("popup").
class PopupEndpoint : public QObject {
    Q_OBJECT
public:
    explicit PopupEndpoint(EditorFloatingMenu *menu) : QObject(menu), m_menu(menu) {}
    Q_INVOKABLE void post(const QJsonValue &body)
    {
        if (!body.isObject())
            return;
        QPointer<EditorFloatingMenu> menu(m_menu);
        const QJsonObject message = body.toObject();
        // Queued, so post() returns to the channel before the message is acted on. The menu may be
        // deleted in between, as show() and hide() delete a companion, hence the guarded pointer.
        QMetaObject::invokeMethod(m_menu, [menu, message] {
            if (menu)
                menu->handleInteraction(message);
        }, Qt::QueuedConnection);
    }

private:
    EditorFloatingMenu *m_menu;
};

QString popupShim()
{
    // This text has to come first, since the appended code uses QWebChannel at once. That code
    // then retries every 5 ms until the page has defined __setPopupHandler.
    QString script = EditorProfile::webChannelScript();
    script += QStringLiteral(R"JS(
;new QWebChannel(qt.webChannelTransport, function (channel) {
  var endpoint = channel.objects.popup;
  var install = function () {
    if (window.__setPopupHandler) window.__setPopupHandler({ postMessage: function (b) { endpoint.post(b); } });
    else setTimeout(install, 5);
  };
  install();
});
)JS");
    return script;
}

// The part of a widget its ancestors do not clip away (a scroll area's viewport, say), in its own
// coordinates.
QRect visibleRect(const QWidget *widget)
{
    // Worked in window coordinates and shifted back at the end. A 400x600 widget scrolled to y =
    // -100 under a 400x300 viewport at the origin is cut to (0, 0, 400, 300), which is (0, 100,
    // 400, 300) in the widget.
    const QWidget *window = widget->window();
    const QPoint origin = widget->mapTo(window, QPoint(0, 0));
    QRect visible(origin, widget->size());
    for (const QWidget *w = widget->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        visible &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return visible.translated(-origin);
}

} // namespace

// A missing or mistyped required field rejects the whole state, while label and toolbarOffset may
// be absent. Companions go through this same function, and a bad one is left out without rejecting
// its parent.
std::optional<EditorFloatingMenu::State> EditorFloatingMenu::State::decode(const QJsonObject &o)
{
    State s;
    const QJsonValue id = o.value("id"), gen = o.value("gen"), html = o.value("html"), css = o.value("css"), variables = o.value("variables");
    const QJsonValue scrollTop = o.value("scrollTop"), scrollRevision = o.value("scrollRevision");
    const auto rect = menuRect(o.value("rect"));
    const auto anchor = menuRect(o.value("anchor"));
    if (!id.isString() || !gen.isDouble() || !html.isString() || !css.isString() || !variables.isString() || !rect || !anchor
        || !scrollTop.isDouble() || !scrollRevision.isDouble())
        return std::nullopt;
    s.id = id.toString();
    s.gen = static_cast<qint64>(gen.toDouble());
    s.html = html.toString();
    s.css = css.toString();
    s.variables = variables.toString();
    s.rect = *rect;
    s.anchor = *anchor;
    s.scrollTop = scrollTop.toDouble();
    s.scrollRevision = static_cast<qint64>(scrollRevision.toDouble());
    if (o.value("label").isString())
        s.label = o.value("label").toString();
    if (o.value("toolbarOffset").isDouble())
        s.toolbarOffset = o.value("toolbarOffset").toDouble();
    for (const QJsonValue &companion : o.value("companions").toArray()) {
        if (auto decoded = decode(companion.toObject()))
            s.companions.push_back(*decoded);
    }
    return s;
}

EditorFloatingMenu::EditorFloatingMenu(EditorWebView *owner, EditorFloatingMenu *parentMenu)
    : QObject(owner), m_owner(owner), m_parentMenu(parentMenu)
{
    // A panel that never takes the focus while the user only points at it.
    m_panel = new PopupWindow(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // Its contents are made below (setHtml): a blinking caret rate there would hold for the
    // editor pages that share its process.
    const SteadyNativeCaret steadyCaret;
    m_page = new QWebEnginePage(EditorProfile::shared(), this);
    EditorProfile::endBeforeTheProfile(m_page);
    m_page->setBackgroundColor(Qt::transparent);
    auto *channel = new QWebChannel(m_page);
    channel->registerObject(QStringLiteral("popup"), new PopupEndpoint(this));
    m_page->setWebChannel(channel, QWebEngineScript::MainWorld);
    QWebEngineScript shim;
    shim.setSourceCode(popupShim());
    shim.setInjectionPoint(QWebEngineScript::DocumentReady);
    shim.setWorldId(QWebEngineScript::MainWorld);
    // Channel and shim must both be in place before setHtml() below, or the page would load
    // without its way back to post().
    m_page->scripts().insert(shim);
    m_view = new QWebEngineView(m_panel);
    m_view->setPage(m_page);
    layout->addWidget(m_view);
    // m_loaded goes first because reposition() shows the panel and render() draws only when it is
    // set. Placing precedes drawing since render() reads the panel's geometry, and takeFocus()
    // needs the panel visible by then.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) {
        m_loaded = true;
        reposition();
        render();
        if (m_focusWhenShown)
            takeFocus();
    });
    m_page->setHtml(FloatingMenuPage::html());
}

EditorFloatingMenu::~EditorFloatingMenu()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
    // Panel and tooltip were created without a parent, so they are deleted by hand. The view goes
    // before the panel that is its parent, which avoids a second delete. m_page, a child of this
    // object, outlives both.
    delete m_companion;
    delete m_tooltip;
    delete m_view;
    delete m_panel;
}

void EditorFloatingMenu::evaluateInOwner(const QString &script)
{
    if (m_owner && m_owner->pageView())
        m_owner->pageView()->evaluate(script);
}

// hide() takes down the native side alone. Where a click, key or window change closes the menu,
// this call follows so that the page drops its own menus too.
void EditorFloatingMenu::dismissInPage()
{
    evaluateInOwner(EditorScript::optionalCall(QStringLiteral("dismissPopupMenus")));
}

// Toolbar and companion count each other's panels as menu windows, so a click in one does not
// close the other.
bool EditorFloatingMenu::isMenuWindow(const QWidget *window) const
{
    return window && (window == m_panel || (m_companion && window == m_companion->m_panel) || (m_parentMenu && window == m_parentMenu->m_panel));
}

void EditorFloatingMenu::show(const State &state)
{
    m_state = state;
    if (!m_owner || !m_owner->window())
        return;
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    reposition();
    render();
    if (!state.companions.empty()) {
        hideTooltip();
        m_page->runJavaScript(QStringLiteral("window.pointerExited && window.pointerExited()"));
        // One companion object is reused for later states; a state without companions deletes it
        // below.
        if (!m_companion)
            m_companion = new EditorFloatingMenu(m_owner, this);
        m_companion->show(state.companions.front());
        // Opened from the focused toolbar, the colours take the keyboard over.
        if (m_toolbarHasFocus)
            m_companion->takeFocus();
    } else if (m_companion) {
        m_companion->hide();
        delete m_companion;
        m_companion = nullptr;
    }
}

// Can be called when already hidden. Page and panel are kept, so the next show() need not load
// again. Clearing m_state and m_focusWhenShown also keeps a load that finishes later from showing
// the panel or taking the focus.
void EditorFloatingMenu::hide()
{
    if (m_companion) {
        m_companion->hide();
        delete m_companion;
        m_companion = nullptr;
    }
    hideTooltip();
    if (m_loaded)
        m_page->runJavaScript(QStringLiteral("window.pointerExited && window.pointerExited()"));
    m_toolbarHasFocus = false;
    m_focusWhenShown = false;
    m_state.reset();
    activeControlScreenRect.reset();
    m_panel->hide();
    // Hidden first: the panel never takes the focus again while the user only points at it.
    withdrawFocus();
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
}

QRect EditorFloatingMenu::screenArea() const
{
    QScreen *screen = m_owner && m_owner->window() ? m_owner->window()->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

// Centres the toolbar on the anchor, 8 pixels above or else 8 below, and gives nullopt when
// neither fits. With a 60x20 anchor at (100, 50), a 200x36 toolbar and a 784x584 area from (8, 8),
// x is 100 + 30 - 100 = 30. Above would start at 50 - 8 - 36 = 6, outside the area, so it goes
// below at 70 + 8 = 78. The + 1 is there because QRect::right() and bottom() name the last pixel
// inside.
std::optional<QRect> EditorFloatingMenu::toolbarFrame(const QRect &anchor, const QSize &size, const QRect &visible)
{
    if (size.width() > visible.width() || size.height() > visible.height())
        return std::nullopt;
    const int x = std::min(visible.right() + 1 - size.width(), std::max(visible.left(), anchor.left() + anchor.width() / 2 - size.width() / 2));
    const QRect above(x, anchor.top() - 8 - size.height(), size.width(), size.height());
    if (visible.contains(above))
        return above;
    const QRect below(x, anchor.bottom() + 1 + 8, size.width(), size.height());
    if (visible.contains(below))
        return below;
    return std::nullopt;
}

void EditorFloatingMenu::reposition()
{
    if (!m_owner || !m_state || !m_owner->window() || !m_owner->window()->isVisible() || m_owner->window()->isMinimized())
        return;
    const State &s = *m_state;
    // Each side is at least one pixel, as an anchor of zero width, or one truncated from 0.6,
    // would leave no box to intersect.
    const QRect anchorInOwner(static_cast<int>(s.anchor.x), static_cast<int>(s.anchor.y), std::max(1, static_cast<int>(s.anchor.width)),
                              std::max(1, static_cast<int>(s.anchor.height)));
    if (!visibleRect(m_owner).intersects(anchorInOwner) || !m_owner->isVisible()) {
        hide();
        dismissInPage();
        return;
    }
    const QRect area = screenArea();
    // render() tells the page whether the panel is opaque, so a change of form needs a new render.
    const bool wasTranslucent = m_panel->translucentForm();
    if (m_panel->prepareForm(m_owner->window()->screen()) != wasTranslucent)
        render();
    const QRect anchor(m_owner->mapToGlobal(anchorInOwner.topLeft()), anchorInOwner.size());
    QRect frame;
    if (s.id == QLatin1String("sel-toolbar")) {
        QWidget *window = m_owner->window();
        const QRect content(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect visible = content.intersected(area).adjusted(8, 8, -8, -8);
        const auto toolbar = toolbarFrame(anchor, QSize(static_cast<int>(std::ceil(s.rect.width)), static_cast<int>(std::ceil(s.rect.height))), visible);
        // No room hides the panel but keeps m_state, so a later move or resize can bring it back
        // through the show() at the end.
        if (!toolbar) {
            m_panel->hide();
            return;
        }
        frame = toolbar->adjusted(-toolbarMargin(), -toolbarMargin(), toolbarMargin(), toolbarMargin());
    } else {
        // Capped to the area less 16 pixels, which leaves the 8 on each side that the clamp
        // further down asks for.
        const int w = std::min(static_cast<int>(s.rect.width) + 2 * menuMargin(), area.width() - 16);
        const int h = std::min(static_cast<int>(s.rect.height) + 2 * menuMargin(), area.height() - 16);
        int x = 0;
        int y = 0;
        if (s.id == QLatin1String("highlight-menu") && m_parentMenu) {
            const QRect parent = m_parentMenu->m_panel->geometry();
            // 8 pixels between the toolbar and the menu, whichever margins the two windows have.
            const int parentMargin = m_parentMenu->toolbarMargin();
            // Each window is larger than what it draws by its margin, so the parent's is taken off
            // and the menu's added back. Were the parent 320x60 at (100, 200) with margin 10, the
            // menu's margin 12 and the offset 40, x would be 100 + 10 + 40 - 12 = 138 and y 260 -
            // 10 + 8 - 12 = 246. The drawn menu then starts at 258, 8 below the toolbar's drawn
            // edge at 250.
            x = parent.left() + parentMargin + static_cast<int>(s.toolbarOffset.value_or(0)) - menuMargin();
            y = parent.bottom() + 1 - parentMargin + 8 - menuMargin();
            if (y + h > area.bottom() + 1 - 8)
                y = parent.top() + parentMargin - 8 - h + menuMargin();
        } else {
            const QPoint p = m_owner->mapToGlobal(QPoint(static_cast<int>(s.rect.x), static_cast<int>(s.rect.y)));
            x = p.x() - menuMargin();
            y = p.y() - menuMargin();
            // Below the bottom of the screen: above the anchor instead.
            if (y + h > area.bottom() + 1 - 8)
                y = anchor.top() - 6 - h + menuMargin();
        }
        x = std::min(area.right() + 1 - w - 8, std::max(x, area.left() + 8));
        y = std::min(area.bottom() + 1 - h - 8, std::max(y, area.top() + 8));
        frame = QRect(x, y, w, h);
    }
    if (m_panel->geometry() != frame) {
        // The tooltip was placed against the toolbar's old position, so a move takes it down.
        if (s.id == QLatin1String("sel-toolbar"))
            hideTooltip();
        m_panel->setGeometry(frame);
    }
    if (m_loaded && !m_panel->isVisible())
        m_panel->show();
}

void EditorFloatingMenu::render()
{
    // Nothing is drawn before the load or after hide(). id, gen and scrollRevision are sent along
    // because handleInteraction() matches the page's messages against them.
    if (!m_loaded || !m_state)
        return;
    const State &s = *m_state;
    QJsonObject state{{"id", s.id}, {"gen", s.gen}, {"html", s.html}, {"css", s.css}, {"variables", s.variables},
                      {"scrollTop", s.scrollTop}, {"scrollRevision", s.scrollRevision}, {"tooltipBelow", m_panel->geometry().top() < screenArea().top()},
                      {"opaque", !m_panel->translucentForm()}};
    if (s.label)
        state.insert("label", *s.label);
    m_page->runJavaScript(QStringLiteral("window.renderMenu(") + EditorScript::json(state, QStringLiteral("{}")) + QLatin1Char(')'));
}

void EditorFloatingMenu::showTooltip(const QString &text, const QRect &control)
{
    if (!m_tooltip)
        m_tooltip = new FloatingMenuTooltip;
    // The control's box, from the menu page to the screen.
    const QRect onScreen(m_view->mapToGlobal(control.topLeft()), control.size());
    QScreen *screen = m_panel->screen();
    const QRect area = screen ? screen->availableGeometry() : m_panel->geometry();
    m_tooltip->showText(text, onScreen, m_panel->geometry(), area);
}

void EditorFloatingMenu::hideTooltip()
{
    if (m_tooltip)
        m_tooltip->hide();
}

void EditorFloatingMenu::allowFocus()
{
    // Qt hides a visible window when its flags change, which is why focusToolbar() calls show()
    // again after this.
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating, false);
    m_panel->setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
}

void EditorFloatingMenu::withdrawFocus()
{
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (!m_panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        m_panel->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
}

void EditorFloatingMenu::focusToolbar()
{
    if (!m_state || m_state->id != QLatin1String("sel-toolbar") || !m_panel->isVisible())
        return;
    // Set before the panel is activated: activation takes it from the editor's window, and
    // eventFilter() would otherwise treat that deactivation as a reason to close the menu.
    m_toolbarHasFocus = true;
    allowFocus();
    m_panel->show();
    m_panel->activateWindow();
    m_view->setFocus();
    m_page->runJavaScript(QStringLiteral("document.querySelector('#sel-toolbar button:not(:disabled)')?.focus()"));
}

void EditorFloatingMenu::takeFocus()
{
    if (!m_state)
        return;
    allowFocus();
    // The panel shows once its page has loaded; the focus follows then.
    m_focusWhenShown = !m_panel->isVisible();
    if (m_focusWhenShown)
        return;
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    m_view->setFocus();
}

void EditorFloatingMenu::handleInteraction(const QJsonObject &message)
{
    const QJsonValue idValue = message.value("id"), actionValue = message.value("action");
    if (!idValue.isString() || !actionValue.isString())
        return;
    const auto integer = [&](const char *key) {
        const QJsonValue v = message.value(QLatin1String(key));
        return v.isDouble() ? static_cast<qint64>(v.toDouble()) : qint64(-1);
    };
    const QString id = idValue.toString(), action = actionValue.toString();
    const qint64 gen = integer("gen"), revision = integer("scrollRevision"), index = integer("index");
    const double scrollTop = message.value("scrollTop").isDouble() ? message.value("scrollTop").toDouble() : 0;
    const auto rect = menuRect(message.value("rect"));
    const bool rectUsable = rect && rect->width > 0 && rect->height > 0;
    if (action == QLatin1String("tooltip") && message.value("text").isString() && rectUsable) {
        if (m_state && m_state->id == id && m_state->gen == gen && m_panel->isVisible() && !message.value("text").toString().isEmpty())
            showTooltip(message.value("text").toString(), rect->toRect().toAlignedRect());
        return;
    }
    // The page may report a click on markup that has since been replaced. With the state at gen 7,
    // a message from gen 6 is dropped.
    if (!m_state || m_state->id != id || m_state->gen != gen || m_state->scrollRevision != revision)
        return;
    // Recorded before the choice is forwarded, so it is set by the time the editor page reacts;
    // hide() clears it.
    if (action == QLatin1String("choose") && id == QLatin1String("sel-toolbar") && rectUsable)
        activeControlScreenRect = QRect(m_view->mapToGlobal(rect->toRect().topLeft().toPoint()), rect->toRect().size().toSize());
    if (action == QLatin1String("hideTooltip")) {
        hideTooltip();
        return;
    }
    if (action == QLatin1String("dismiss")) {
        hide();
        dismissInPage();
        return;
    }
    // Rebuilt from the decoded values, so fields not named here do not travel on, and a missing
    // index arrives as -1.
    const QJsonObject interaction{{"id", id}, {"gen", gen}, {"scrollRevision", revision}, {"action", action}, {"index", index}, {"scrollTop", scrollTop}};
    evaluateInOwner(EditorScript::optionalCall(QStringLiteral("popupInteraction"), {EditorScript::json(interaction, QStringLiteral("{}"))}));
}

// Returning false lets an event go on to its target, so a click that closes the menu still does
// its work; true is kept for an Escape handled here.
bool EditorFloatingMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_state)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // A press is also delivered to the QWindow, which is no QWidget; that one is ignored and
        // the widget's press decides.
        if (widget && !isMenuWindow(widget->window())) {
            hide();
            dismissInPage();
        }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !(widget->window() == m_panel || (m_owner && widget->window() == m_owner->window())))
            return false;
        // Qt runs the filter installed last first, so the companion sees Escape before the toolbar
        // does. It closes the colours alone and gives the keyboard back to the toolbar, and true
        // keeps the toolbar's own filter from closing everything.
        if (m_parentMenu) {
            evaluateInOwner(EditorScript::optionalCall(QStringLiteral("closeHighlightColors")));
            m_parentMenu->focusToolbar();
            return true;
        }
        // Read now because hide() clears it. The focus then goes back in steps: window, web view,
        // text editor inside the page.
        const bool hadFocus = m_toolbarHasFocus;
        hide();
        dismissInPage();
        if (hadFocus && m_owner) {
            m_owner->window()->activateWindow();
            m_owner->setFocus();
            evaluateInOwner(QStringLiteral("document.querySelector('.ProseMirror')?.editor?.view?.focus()"));
        }
        return true;
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_owner && watched->isWidgetType()
               && (watched == m_owner || static_cast<QWidget *>(watched)->isAncestorOf(m_owner))) {
        // The window, or a scroll area around an inline editor, moved the text under the menu.
        reposition();
    } else if ((event->type() == QEvent::WindowDeactivate && !m_toolbarHasFocus) || event->type() == QEvent::Close) {
        // Deactivation gets here only while the toolbar lacks the focus, since its own panel being
        // activated also deactivates this window. A close counts either way.
        if (m_owner && watched == m_owner->window()) {
            hide();
            dismissInPage();
        }
    }
    return false;
}

} // namespace ostrel

#include "EditorFloatingMenu.moc"

#include "moc_EditorFloatingMenu.cpp"
