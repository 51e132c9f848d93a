#include "Ostrel/EditorWeb/EditorWebView.h"

#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/RebuildFocus.h"

#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/EditorWeb/EditorFloatingMenu.h"
#include "Ostrel/EditorWeb/EditorProfile.h"
#include "Ostrel/EditorWeb/EditorWebAccessible.h"
#include "Ostrel/EditorWeb/SteadyNativeCaret.h"
#include "OstrelKit/Base/OffThread.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QFocusEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWebChannel/QWebChannel>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineScript>
#include <QtWebEngineCore/QWebEngineScriptCollection>
#include <QtWidgets/QMenu>
#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// The engine's own caret blink would redraw the window twice a second for as long as the editor
// has focus: the page's native caret is made steady instead, and the page blinks it itself for a
// while after each input, then leaves it on, as the desktop's text fields do.
int &caretBlinkTimeoutMs()
{
    static int milliseconds = 10000;
    return milliseconds;
}

// The page may show only our own page: links and form posts never navigate it (the page sends
// "openLink" instead), and it opens no windows.
class EditorWebPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        return isMainFrame && url.scheme() == QLatin1String("qrc") && url.path() == EditorWebView::pageURL().path();
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
};

// window.webkit.messageHandlers.vesk.postMessage over the web channel. Messages posted before
// the channel is up wait, in order.
QString channelShim()
{
    QString script = EditorProfile::webChannelScript();
    script += QStringLiteral(R"JS(
;(function () {
  var queue = [], endpoint = null;
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = window.webkit.messageHandlers || {};
  window.webkit.messageHandlers.vesk = {
    postMessage: function (body) { if (endpoint) endpoint.post(body); else queue.push(body); }
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    endpoint = channel.objects.vesk;
    queue.splice(0).forEach(function (body) { endpoint.post(body); });
  });
})();
)JS");
    return script;
}

} // namespace

// Lives with the channel, not the view: the page outlives a closed view and may still finish
// loading and ask the channel for its objects, or post, after the view is gone.
class EditorWebView::Endpoint : public QObject {
    Q_OBJECT
public:
    Endpoint(EditorWebView *view, QObject *channel) : QObject(channel), m_view(view) {}
    Q_INVOKABLE void post(const QJsonValue &body)
    {
        if (m_view) {
            emit m_view->messagePosted(body);
            return;
        }
        // The view is gone: a flush asked as it went (the editor's last) still gets its text.
        const QJsonObject message = body.toObject();
        if (!handBacks || message.value(QStringLiteral("type")).toString() != QLatin1String("flushed"))
            return;
        const QJsonValue text = message.value(QStringLiteral("markdown"));
        QMetaObject::invokeMethod(
            this, [backs = handBacks, token = qint64(message.value(QStringLiteral("token")).toDouble(-1)), text] {
                backs->deliver(token, text.isString() ? QVariant(text.toString()) : QVariant());
            }, Qt::QueuedConnection);
    }
    std::shared_ptr<EditorHandBacks> handBacks;

private:
    QPointer<EditorWebView> m_view;
};

class EditorWebView::PageView : public EditorPageView {
public:
    PageView(EditorWebView *view, QWebEnginePage *page) : EditorPageView(view), m_view(view), m_page(page) {}

    void evaluate(const QString &script) override
    {
        if (m_page)
            m_page->runJavaScript(script, QWebEngineScript::MainWorld);
    }
    void evaluate(const QString &script, Reply reply) override
    {
        if (!m_page) {
            reply(QVariant());
            return;
        }
        m_page->runJavaScript(script, QWebEngineScript::MainWorld, [reply](const QVariant &value) { reply(value); });
    }
    bool isInWindow() const override { return m_view && m_view->window() && m_view->isVisible(); }
    bool highContrastAppearance() const override { return m_view && m_view->property("ostrelHighContrast").toBool(); }
    double viewHeight() const override { return m_view ? m_view->height() : 0; }
    quint64 keyReleasesSent() const override { return m_view ? m_view->m_keyReleases : 0; }
    void focusView() override
    {
        if (m_view)
            m_view->setFocus(Qt::OtherFocusReason);
    }
    void clearWindowFocus() override
    {
        if (m_view && m_view->window() && m_view->window()->focusWidget())
            m_view->window()->focusWidget()->clearFocus();
    }
    void setAlpha(double alpha) override
    {
        EditorPageView::setAlpha(alpha);
        if (m_view)
            m_view->setUpdatesEnabled(alpha > 0);
    }
    void invalidateIntrinsicSize() override
    {
        if (m_view)
            m_view->updateGeometry();
        EditorPageView::invalidateIntrinsicSize();
    }
    void applyPopupLayout(const std::optional<QString> &floating, const std::vector<QMap<QString, double>> &regions) override
    {
        if (m_view)
            m_view->applyPopupLayout(floating, regions);
    }
    bool hasFloatingMenu() const override { return m_view && m_view->m_popupPresenter; }
    void focusFloatingToolbar() override
    {
        if (hasFloatingMenu())
            m_view->m_popupPresenter->focusToolbar();
    }
    void dismissFloatingMenu() override
    {
        if (hasFloatingMenu())
            m_view->m_popupPresenter->hide();
    }
    std::optional<QPointF> activeControlPoint() const override
    {
        if (!hasFloatingMenu() || !m_view->m_popupPresenter->activeControlScreenRect || !m_view->window())
            return std::nullopt;
        const QRect control = *m_view->m_popupPresenter->activeControlScreenRect;
        // 4 points below the control's lower edge (QRect::bottom() is its last row, one above it).
        return QPointF(m_view->mapFromGlobal(QPoint(control.left(), control.top() + control.height() + 4)));
    }
    void coverContent() override
    {
        if (hasFloatingMenu())
            m_view->m_popupPresenter->hide();
        EditorPageView::coverContent();
    }

    QPointer<EditorWebView> m_view;
    QPointer<QWebEnginePage> m_page;
};

EditorWebView::EditorWebView(QWidget *parent) : QWebEngineView(parent)
{
    EditorWebAccessible::install();
    const int caretFlashTime = QGuiApplication::styleHints()->cursorFlashTime();
    const SteadyNativeCaret steadyCaret;
    // The page outlives the view until its last reply (the final flush) has come back.
    m_page = new EditorWebPage(EditorProfile::shared(), nullptr);
    EditorProfile::endBeforeTheProfile(m_page);
    m_channel = new QWebChannel(m_page);
    m_endpoint = new Endpoint(this, m_channel);
    m_channel->registerObject(QStringLiteral("vesk"), m_endpoint);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
    QWebEngineScript shim;
    shim.setName(QStringLiteral("ostrel-vesk-channel"));
    shim.setSourceCode(channelShim());
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setRunsOnSubFrames(false);
    m_page->scripts().insert(shim);
    QWebEngineScript popupHost;
    popupHost.setName(QStringLiteral("ostrel-native-popups"));
    // The page's popups are shown natively, in the floating menu.
    popupHost.setSourceCode(QStringLiteral("window.veskNativePopupHost = true;"));
    popupHost.setInjectionPoint(QWebEngineScript::DocumentCreation);
    popupHost.setWorldId(QWebEngineScript::MainWorld);
    m_page->scripts().insert(popupHost);
    QWebEngineScript caretBlink;
    caretBlink.setName(QStringLiteral("ostrel-caret-blink"));
    caretBlink.setSourceCode(QStringLiteral("window.veskCaretBlink = { halfPeriodMs: %1, timeoutMs: %2 };")
                                 .arg(caretFlashTime / 2)
                                 .arg(caretBlinkTimeoutMs()));
    caretBlink.setInjectionPoint(QWebEngineScript::DocumentCreation);
    caretBlink.setWorldId(QWebEngineScript::MainWorld);
    m_page->scripts().insert(caretBlink);
    setPage(m_page);
    // The page's contents are made by its first script or load, whichever comes first (a script
    // asked for before the page loads is common): made now, while the caret is steady.
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::MainWorld);
    m_surfaceHost = parent;
    if (m_surfaceHost)
        m_surfaceHost->installEventFilter(this);
    matchSurface();
    m_pageView = new PageView(this, m_page);
    m_endpoint->handBacks = m_pageView->handBacks();
    // A new document has none of the background the old one was given.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
        showSurfacePicture();
        if (m_documentTop)
            m_pageView->evaluate(EditorScript::optionalCall(QStringLiteral("showFrom"), {QString::number(*m_documentTop)}));
    });
    setAcceptDrops(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent"));
}

namespace {
int &lastReplyLimit()
{
    static int milliseconds = 3000;
    return milliseconds;
}

} // namespace

EditorWebView::~EditorWebView()
{
    QWebEnginePage *page = m_page;
    if (!page)
        return;
    // Replies are delivered in order: once this one arrives, every earlier one (the final
    // flush) has been handled; a flush still waiting for keys keeps the page until it hands its
    // text back (bounded, as the limit below is).
    const std::shared_ptr<EditorHandBacks> handBacks = m_pageView ? m_pageView->handBacks() : nullptr;
    page->runJavaScript(QStringLiteral("0"), QWebEngineScript::MainWorld, [page, handBacks](const QVariant &) {
        if (!handBacks || handBacks->empty())
            page->deleteLater();
        else
            QObject::connect(handBacks.get(), &EditorHandBacks::drained, page, &QObject::deleteLater);
    });
    QTimer::singleShot(lastReplyLimit(), page, [page] { page->deleteLater(); });
}

void EditorWebView::setCaretBlinkTimeout(int milliseconds)
{
    caretBlinkTimeoutMs() = milliseconds;
}

void EditorWebView::setLastReplyLimit(int milliseconds)
{
    lastReplyLimit() = milliseconds;
}

EditorPageView *EditorWebView::pageView() const
{
    return m_pageView;
}

EditorFloatingMenu *EditorWebView::popupPresenter() const
{
    return m_popupPresenter;
}

QUrl EditorWebView::pageURL()
{
    return QUrl(QStringLiteral("qrc:/editor/editor.html"));
}

void EditorWebView::loadEditorPage()
{
    if (QFile::exists(QStringLiteral(":/editor/editor.html"))) {
        const SteadyNativeCaret steadyCaret;
        m_page->load(pageURL());
    }
}

std::optional<QRectF> EditorWebView::popupScrollRegion(const QMap<QString, double> &region)
{
    for (const char *key : {"x", "y", "width", "height"}) {
        if (!region.contains(QLatin1String(key)) || !std::isfinite(region.value(QLatin1String(key))))
            return std::nullopt;
    }
    const QRectF rect(region.value(QStringLiteral("x")), region.value(QStringLiteral("y")), region.value(QStringLiteral("width")),
                      region.value(QStringLiteral("height")));
    if (rect.width() <= 0 || rect.height() <= 0)
        return std::nullopt;
    return rect;
}

bool EditorWebView::isOverPopupScrollRegion(QPointF point) const
{
    for (const QRectF &r : popupScrollRegions) {
        if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom())
            return true;
    }
    return false;
}

void EditorWebView::applyPopupLayout(const std::optional<QString> &floating, const std::vector<QMap<QString, double>> &regions)
{
    std::optional<EditorFloatingMenu::State> state;
    if (floating) {
        const QJsonDocument document = QJsonDocument::fromJson(floating->toUtf8());
        if (document.isObject())
            state = EditorFloatingMenu::State::decode(document.object());
    }
    if (state) {
        if (!m_popupPresenter)
            m_popupPresenter = new EditorFloatingMenu(this);
        m_popupPresenter->show(*state);
    } else if (m_popupPresenter) {
        m_popupPresenter->hide();
    }
    popupScrollRegions.clear();
    for (const auto &region : regions) {
        if (auto rect = popupScrollRegion(region))
            popupScrollRegions.push_back(*rect);
    }
}

QSize EditorWebView::sizeHint() const
{
    if (!m_pageView || !m_pageView->sizesToContent)
        return QWebEngineView::sizeHint();
    return QSize(QWebEngineView::sizeHint().width(), static_cast<int>(std::ceil(m_pageView->intrinsicHeight())));
}

void EditorWebView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // A child of this view would take its see-through style sheet: without a compositor the menu
    // and its hovered row come out black. The window's palette is the program's.
    menu->setParent(window(), menu->windowFlags());
    for (QAction *action : menu->actions()) {
        if (action == pageAction(QWebEnginePage::Reload) || action == pageAction(QWebEnginePage::ViewSource)
            || action == pageAction(QWebEnginePage::Back) || action == pageAction(QWebEnginePage::Forward)
            || action == pageAction(QWebEnginePage::SavePage)
            // The page opens its links itself (a click); the engine's tabs, windows and downloads
            // of a link go nowhere here.
            || action == pageAction(QWebEnginePage::OpenLinkInThisWindow) || action == pageAction(QWebEnginePage::OpenLinkInNewWindow)
            || action == pageAction(QWebEnginePage::OpenLinkInNewTab) || action == pageAction(QWebEnginePage::OpenLinkInNewBackgroundTab)
            || action == pageAction(QWebEnginePage::DownloadLinkToDisk))
            menu->removeAction(action);
    }
    // The engine's own Select All selects the page's text nodes, not the editor's document
    // (a leading or trailing picture or divider is left out): the page selects instead.
    if (QAction *engine = pageAction(QWebEnginePage::SelectAll); menu->actions().contains(engine)) {
        auto *selectAll = new QAction(engine->text(), menu);
        selectAll->setEnabled(engine->isEnabled());
        connect(selectAll, &QAction::triggered, this, [this] { runEditCommand(EditCommand::selectAll); });
        menu->insertAction(engine, selectAll);
        menu->removeAction(engine);
    }
    DesignSystem::styleContextMenu(menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

namespace {
QWebEnginePage::WebAction webAction(EditCommand command)
{
    switch (command) {
    case EditCommand::undo: return QWebEnginePage::Undo;
    case EditCommand::redo: return QWebEnginePage::Redo;
    case EditCommand::cut: return QWebEnginePage::Cut;
    case EditCommand::copy: return QWebEnginePage::Copy;
    case EditCommand::paste: return QWebEnginePage::Paste;
    case EditCommand::selectAll: return QWebEnginePage::SelectAll;
    }
    return QWebEnginePage::NoWebAction;
}
} // namespace

bool EditorWebView::editCommandEnabled(EditCommand command) const
{
    // The page's history is its editor's own, which the engine does not know of: its steps and the
    // clipboard are the page's to judge. Cut and Copy need words selected.
    if (command == EditCommand::cut || command == EditCommand::copy)
        return hasSelection();
    return m_page != nullptr;
}

void EditorWebView::runEditCommand(EditCommand command)
{
    const auto page = [&](const char *function) { m_pageView->evaluate(EditorScript::optionalCall(QString::fromLatin1(function))); };
    switch (command) {
    case EditCommand::selectAll: page("selectAll"); return;
    case EditCommand::undo: page("undo"); return;
    case EditCommand::redo: page("redo"); return;
    default: break;
    }
    if (m_page)
        m_page->triggerAction(webAction(command));
}

bool EditorWebView::handleSelectAllShortcut(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods != Qt::ControlModifier || event->key() != Qt::Key_A)
        return false;
    m_pageView->evaluate(EditorScript::optionalCall(QStringLiteral("selectAll")));
    return true;
}

void EditorWebView::matchSurface()
{
    // A hidden view's page is left as it is until the view shows again: a new background given
    // to a hidden page can keep the engine's compositor drawing frames for it sixty times a
    // second, for as long as the view lives.
    if (!isVisible()) {
        m_surfaceStale = true;
        return;
    }
    m_surfaceStale = false;
    // The page shows the surface it sits on in its own colour: a see-through page makes the web
    // engine draw this view above every widget of the window (quick open, toasts, sheets).
    // The view's own palette is see-through (its style sheet): the colour is its host's.
    const QPalette host = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QColor surface = host.color(QPalette::Window);
    surface.setAlpha(255);
    if (m_page && m_page->backgroundColor() != surface)
        m_page->setBackgroundColor(surface);
    // A host over a fill of more than one colour (the frosted picture) gives the picture behind
    // it as its window brush, laid out from the widget that holds that palette: the page draws it
    // as its background, as a see-through page would show it.
    QImage picture;
    QPoint offset;
    const QBrush brush = host.brush(QPalette::Window);
    // The host stays watched: its next palette change is this view's next surface.
    for (const QPointer<QWidget> &mover : std::as_const(m_surfaceMovers))
        if (mover && mover != m_surfaceHost)
            mover->removeEventFilter(this);
    m_surfaceMovers.clear();
    m_surfaceOwner = nullptr;
    if (brush.style() == Qt::TexturePattern && parentWidget()) {
        picture = brush.textureImage();
        // The picture is laid out from the widget it was handed to: the highest one that holds
        // it (a palette of its own between, for a text colour, keeps the picture it inherits).
        QWidget *owner = parentWidget();
        while (owner->parentWidget() && !owner->isWindow() && owner->parentWidget()->palette().brush(QPalette::Window) == brush)
            owner = owner->parentWidget();
        m_surfaceOwner = owner;
        // What lies between may move over the picture (a scrolled column): the view follows it.
        for (QWidget *w = parentWidget(); w && w != owner; w = w->parentWidget()) {
            w->installEventFilter(this);
            m_surfaceMovers.append(w);
        }
        offset = mapTo(owner, QPoint(0, 0));
    }
    if (picture == m_surfacePicture && offset == m_surfaceOffset)
        return;
    const bool moved = picture.cacheKey() == m_surfacePicture.cacheKey() && !picture.isNull();
    m_surfacePicture = picture;
    m_surfaceOffset = offset;
    if (moved)
        showSurfaceOffset();
    else
        showSurfacePicture();
}

void EditorWebView::followSurface()
{
    if (m_surfaceStale)
        return;
    if (m_surfacePicture.isNull() || !m_surfaceOwner)
        return;
    const QPoint offset = mapTo(m_surfaceOwner, QPoint(0, 0));
    if (offset == m_surfaceOffset)
        return;
    m_surfaceOffset = offset;
    showSurfaceOffset();
}

void EditorWebView::showSurfaceOffset()
{
    // Only the place changed: the picture the page holds moves, nothing is encoded again.
    if (m_page)
        m_page->runJavaScript(QStringLiteral("document.documentElement.style.backgroundPosition = '%1px %2px';")
                                  .arg(-m_surfaceOffset.x())
                                  .arg(-m_surfaceOffset.y()),
                              QWebEngineScript::MainWorld);
}

void EditorWebView::showSurfacePicture()
{
    if (!m_page)
        return;
    const quint64 generation = ++m_surfaceGeneration;
    if (m_surfacePicture.isNull()) {
        setSurfaceBackground(QString());
        return;
    }
    encodeSurfacePicture(m_surfacePicture, generation);
}

QCoro::Task<> EditorWebView::encodeSurfacePicture(QImage picture, quint64 generation)
{
    // Encoded away from the window: a task opened or quick-added paints without waiting for it.
    QPointer<EditorWebView> self(this);
    const QSizeF size = picture.deviceIndependentSize();
    // Named before the await: GCC 12 destroys a closure made inside a co_await expression twice.
    auto encode = [picture = std::move(picture)] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG", 92);
        return bytes.toBase64();
    };
    const QByteArray encoded = co_await offThread(std::move(encode));
    // Only the newest picture asked for is drawn, where the view lies on it now.
    if (!self || generation != m_surfaceGeneration || !m_page)
        co_return;
    setSurfaceBackground(QStringLiteral("url(\"data:image/jpeg;base64,%1\") %2px %3px / %4px %5px no-repeat")
                             .arg(QString::fromLatin1(encoded))
                             .arg(-m_surfaceOffset.x())
                             .arg(-m_surfaceOffset.y())
                             .arg(size.width())
                             .arg(size.height()));
}

void EditorWebView::setSurfaceBackground(const QString &background)
{
    m_page->runJavaScript(QStringLiteral("document.documentElement.style.background = %1;")
                              .arg(QString::fromUtf8(QJsonDocument(QJsonArray{background}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)),
                          QWebEngineScript::MainWorld);
}

bool EditorWebView::holdEarlyInput(QWidget *receiver, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease)
        return m_heldKeys.remove(static_cast<QKeyEvent *>(event)->key());
    if (!m_pageView || !m_pageView->holdsInput)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton && m_pageView->heldPress)
            m_pageView->heldPress(receiver == this ? press->position() : QPointF(receiver->mapTo(this, press->position().toPoint())));
        // The press goes on: the view takes the keyboard as it would.
        return false;
    }
    if (event->type() == QEvent::InputMethod) {
        // An input method's finished text is typed as keys are; its composing text goes on.
        const QString commit = static_cast<QInputMethodEvent *>(event)->commitString();
        const QList<uint> points = commit.toUcs4();
        if (commit.isEmpty() || !m_pageView->heldText || !std::all_of(points.begin(), points.end(), [](uint c) { return QChar::isPrint(char32_t(c)); }))
            return false;
        return m_pageView->heldText(commit);
    }
    if (event->type() != QEvent::KeyPress || !m_pageView->heldText)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    QString text;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        text = QStringLiteral("\n");
    else if (key->key() == Qt::Key_Backspace)
        text = QStringLiteral("\b");
    else if (const QString typed = key->text(); !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); }))
        text = typed;
    if (text.isEmpty() || !m_pageView->heldText(text))
        return false;
    m_heldKeys.insert(key->key());
    return true;
}

bool EditorWebView::event(QEvent *event)
{
    // Before the engine's input widget exists the view itself gets the keys and presses.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonPress
         || event->type() == QEvent::InputMethod)
        && holdEarlyInput(this, event))
        return true;
    if (event->type() == QEvent::Move)
        followSurface();
    if (event->type() == QEvent::ParentChange) {
        // The host's palette changes reach this view's own (style-sheet) palette only in part.
        if (m_surfaceHost)
            m_surfaceHost->removeEventFilter(this);
        m_surfaceHost = parentWidget();
        if (m_surfaceHost)
            m_surfaceHost->installEventFilter(this);
        matchSurface();
    }
    if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildAdded) {
        // The web engine renders into a child widget that receives the input events.
        if (QWidget *proxy = focusProxy(); proxy && proxy != m_focusProxy) {
            m_focusProxy = proxy;
            proxy->installEventFilter(this);
            takeFocusProxy(proxy);
        }
    }
    return QWebEngineView::event(event);
}

void EditorWebView::setEditorName(const QString &name)
{
    setAccessibleName(name);
    if (m_focusProxy)
        m_focusProxy->setAccessibleName(name);
}

void EditorWebView::takeFocusProxy(QWidget *proxy)
{
    // Read by the view's name, not as a nameless filler, when it takes the keyboard.
    proxy->setAccessibleName(accessibleName());
    // Made as the page loads, it joined the window's Tab order at its end; Tab stops at the view
    // (it hands its focus on) and goes on from the proxy's place: the proxy goes right after it.
    if (isAncestorOf(proxy) && window() == proxy->window())
        placeInTabOrder(this, {proxy});
}

bool EditorWebView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_surfaceHost && event->type() == QEvent::PaletteChange)
        matchSurface();
    else if (event->type() == QEvent::Move && m_surfaceMovers.contains(qobject_cast<QWidget *>(watched)))
        followSurface();
    if (watched == m_focusProxy && holdEarlyInput(m_focusProxy, event))
        return true;
    if (watched == m_focusProxy && (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn))
        followKeyboard(static_cast<QFocusEvent *>(event));
    if (watched == m_focusProxy) {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The web engine claims the desktop's Ctrl+K (delete to the end of the line) before
            // the window sees it, deleting a selection; the key belongs to the window's Quick Open.
            if (event->type() == QEvent::ShortcutOverride && key->matches(QKeySequence::DeleteEndOfLine)) {
                event->ignore();
                return true;
            }
            if (event->type() == QEvent::KeyPress && handleSelectAllShortcut(key))
                return true;
            // Ctrl+Tab and Ctrl+Shift+Tab take the keyboard out of the page from anywhere in it, as
            // this desktop's text views do: Tab itself nests a list item or goes to the next cell.
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (tab && key->modifiers().testFlag(Qt::ControlModifier) && !key->modifiers().testFlag(Qt::AltModifier)) {
                if (event->type() == QEvent::ShortcutOverride) {
                    event->accept();
                    return true;
                }
                focusNextPrevChild(key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier));
                return true;
            }
        } else if (event->type() == QEvent::KeyRelease) {
            // The engine gives the page no release of a key's autorepeat: counted, they would
            // hold every later flush and swap for keys that never come.
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                ++m_keyReleases;
        } else if (event->type() == QEvent::DragEnter && dragEntered) {
            dragEntered(static_cast<QDragEnterEvent *>(event)->mimeData());
        } else if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            if (dragEntered)
                dragEntered(drop->mimeData());
            if (mediaDropHandler && mediaDropHandler(drop->mimeData(), drop->position())) {
                drop->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Wheel && m_pageView->sizesToContent) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            if (!isOverPopupScrollRegion(wheel->position())) {
                // An inline editor lets the surrounding scroll area scroll. A forwarded event
                // stops at the widget it is sent to, so each widget around is offered its own
                // copy until one takes it. When none does (the editor's height is capped), the
                // page scrolls itself.
                for (QWidget *outer = parentWidget(); outer; outer = outer->isWindow() ? nullptr : outer->parentWidget()) {
                    QWheelEvent forwarded(outer->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                                          wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                                          wheel->source());
                    QCoreApplication::sendEvent(outer, &forwarded);
                    if (forwarded.isAccepted())
                        return true;
                }
            }
        }
    }
    return QWebEngineView::eventFilter(watched, event);
}

// The engine keeps its text focused when the keyboard goes to another control of the window, and
// a screen reader then reads both as focused: the page lets its text go, keeping the caret, and
// takes it back where it was when the keyboard comes back by Tab. A menu, a popup or another
// window taking the keys for a moment changes nothing.
void EditorWebView::followKeyboard(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if (event->type() == QEvent::FocusOut) {
        QWidget *next = QApplication::focusWidget();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || !next || next->window() != window()
            || isAncestorOf(next))
            return;
        m_pageLetGo = true;
        // At once, not at the page's next frame: a press that brings the keyboard straight back
        // places its caret after this.
        m_pageView->evaluate(QStringLiteral("document.activeElement && document.activeElement.blur()"));
        return;
    }
    // A press, and the host's own calls, place the caret themselves.
    if (std::exchange(m_pageLetGo, false) && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
        m_pageView->evaluate(EditorScript::optionalCall(QStringLiteral("resumeSectionFocus")));
}

void EditorWebView::suspendSectionFocus()
{
    if (m_popupPresenter)
        m_popupPresenter->hide();
    m_pageView->evaluate(EditorScript::optionalCall(QStringLiteral("dismissPopupMenus")));
    m_pageView->evaluate(EditorScript::optionalCall(QStringLiteral("suspendSectionFocus")));
}

void EditorWebView::resumeSectionFocus()
{
    m_pageView->evaluate(EditorScript::optionalCall(QStringLiteral("resumeSectionFocus")));
}

bool EditorWebView::sessionScrollLayoutReady() const
{
    return m_pageView->scrollLayoutReady;
}

void EditorWebView::showDocumentFrom(int top)
{
    if (m_documentTop == top)
        return;
    m_documentTop = top;
    m_pageView->evaluate(EditorScript::optionalCall(QStringLiteral("showFrom"), {QString::number(top)}));
}

void EditorWebView::showEvent(QShowEvent *event)
{
    QWebEngineView::showEvent(event);
    if (m_surfaceStale)
        matchSurface();
}

void EditorWebView::hideEvent(QHideEvent *event)
{
    if (m_popupPresenter)
        m_popupPresenter->hide();
    m_pageView->evaluate(EditorScript::optionalCall(QStringLiteral("dismissPopupMenus")));
    QWebEngineView::hideEvent(event);
}

} // namespace ostrel

#include "EditorWebView.moc"

#include "moc_EditorWebView.cpp"
