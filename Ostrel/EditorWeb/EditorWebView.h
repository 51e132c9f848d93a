#pragma once

#include "Ostrel/Design/EditCommandTarget.h"
#include "Ostrel/Design/SectionFocusRestoring.h"
#include "Ostrel/Editor/EditorPageView.h"

#include <QtCore/QJsonValue>
#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtGui/QImage>
#include <QtWebEngineWidgets/QWebEngineView>
#include <functional>
#include <optional>
#include <vector>

class QFocusEvent;
class QMimeData;
class QWebChannel;
class QWebEnginePage;

namespace ostrel {

class EditorFloatingMenu;

// The web view the editor page runs in: its own profile, the page from our resources, page
// messages through a web channel posing as the page's "vesk" message handler, calls into the
// page through script evaluation.
class EditorWebView : public QWebEngineView, public SectionFocusRestoring, public EditCommandTarget {
    Q_OBJECT
public:
    explicit EditorWebView(QWidget *parent = nullptr);
    ~EditorWebView() override;

    // The page resource, "qrc:/editor/editor.html".
    static QUrl pageURL();
    // How long a closed view's page may wait for its last replies (the final flush) before it is
    // freed anyway, for a page that never answers: 3 s; tests under heavy load allow more.
    static void setLastReplyLimit(int milliseconds);
    // How long the page blinks its caret after an input before holding it on, for views made
    // from now on: 10 s.
    static void setCaretBlinkTimeout(int milliseconds);
    void loadEditorPage();
    // The name assistive technology reads for the editor, on the view and on the engine's input
    // widget inside it (the one that takes the keyboard).
    void setEditorName(const QString &name);

    EditorPageView *pageView() const;

    // Asked first about a drop; true when it took the drop (the page then never sees it).
    std::function<bool(const QMimeData *, QPointF)> mediaDropHandler;
    // Told what a drag over the view carries, before the page sees its drop.
    std::function<void(const QMimeData *)> dragEntered;

    // Page rectangles (top-left origin) whose popups scroll by themselves.
    std::vector<QRectF> popupScrollRegions;
    static std::optional<QRectF> popupScrollRegion(const QMap<QString, double> &region);
    bool isOverPopupScrollRegion(QPointF point) const;

    EditorFloatingMenu *popupPresenter() const;
    void applyPopupLayout(const std::optional<QString> &floating, const std::vector<QMap<QString, double>> &regions);

    QSize sizeHint() const override;

    // The section holding the editor's focus is left, or entered again.
    void suspendSectionFocus() override;
    void resumeSectionFocus() override;
    // The window's Edit menu: the engine's own editing commands; Select All selects the page's text.
    bool editCommandEnabled(EditCommand command) const override;
    void runEditCommand(EditCommand command) override;
    // Whether a remembered scroll position may be applied now.
    bool sessionScrollLayoutReady() const;
    // The view shows the document from `top` down (a view smaller than a tall document shows
    // only its visible part); kept across page loads.
    void showDocumentFrom(int top);
    std::optional<int> documentTop() const { return m_documentTop; }

signals:
    void messagePosted(const QJsonValue &body);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class PageView;
    class Endpoint;
    friend class PageView;

    bool handleSelectAllShortcut(QKeyEvent *event);
    // True when the page could not take the event yet and the editor was handed it instead.
    bool holdEarlyInput(QWidget *receiver, QEvent *event);
    void followKeyboard(QFocusEvent *event);
    void matchSurface();
    // Draws the picture behind the view (or none) as the page's own background.
    void showSurfacePicture();
    QCoro::Task<> encodeSurfacePicture(QImage picture, quint64 generation);
    void setSurfaceBackground(const QString &background);
    // The view or what holds it moved over the picture: the picture's place is set again.
    void followSurface();
    void showSurfaceOffset();

    QWebEnginePage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    Endpoint *m_endpoint = nullptr;
    PageView *m_pageView = nullptr;
    QPointer<EditorFloatingMenu> m_popupPresenter;
    QPointer<QWidget> m_focusProxy;
    void takeFocusProxy(QWidget *proxy);
    quint64 m_keyReleases = 0;
    // The page let its text go when the keyboard went to another control.
    bool m_pageLetGo = false;
    // Keys whose press was handed to the editor: their releases are not the page's either.
    QSet<int> m_heldKeys;
    QPointer<QWidget> m_surfaceHost;
    // The picture of the surface behind the view, handed over by its host, and where the view's
    // top-left lies on it.
    QImage m_surfacePicture;
    QPoint m_surfaceOffset;
    // Moves with each picture asked for: an encoding that finishes after a newer one is dropped.
    quint64 m_surfaceGeneration = 0;
    QPointer<QWidget> m_surfaceOwner;
    // The surface changed while the view was hidden: matched when it shows.
    bool m_surfaceStale = true;
    QList<QPointer<QWidget>> m_surfaceMovers;
    std::optional<int> m_documentTop;
};

} // namespace ostrel
