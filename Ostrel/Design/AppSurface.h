#pragma once

// The background of a region of the window, painted as one surface role: under everything the
// region draws itself, over its whole area, following its size and place in the window, the
// window's size, the appearance, the accent and the frosted settings. A page gives a pane its
// surface with one call.

#include "Ostrel/Design/AppSurfaces.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>

#include <optional>

class QLayout;
class QMainWindow;
class QPainter;
class QPainterPath;
class QWidget;

namespace ostrel {

class AppSurface : public QObject {
    Q_OBJECT
public:
    // Paints `host` as `role` (a second call changes the role); a list or scroll area is painted
    // in its viewport, and the lists and scroll areas already inside `host` paint it too. The
    // colour identity is the one of the host's environment unless
    // setIdentity fixes one.
    static AppSurface *apply(QWidget *host, AppSurfaceRole role, std::optional<AppSurfaceRole> frostedRole = std::nullopt);
    // Who paints a popup's surface: the surface, over the popup's whole rectangle, or the popup
    // itself, into the shape it draws (a rounded card within its shadow) with paintPopup. Either
    // way the surface repaints the popup when it or its windows move or resize, and when the
    // appearance, the accent or the picture settings change.
    enum class PopupPainting { whole, byPopup };
    // A popup's or sheet's own background: the content fill without identity, frosted like a
    // search surface, over the text background colour. A popup is a window of its own: its
    // picture is laid over the window it was opened from.
    static AppSurface *applyPopup(QWidget *popup, PopupPainting painting = PopupPainting::whole);
    // The popup surface of `popup` into `shape`, in the popup's coordinates.
    static void paintPopup(QPainter &painter, const QPainterPath &shape, const QWidget *popup);
    // A main window's shell: its content area as `content` without identity, and its tool bar
    // strip (the band above the content) as the rail with `identity`, so the rail's surface runs
    // up to the window's top. Again with another identity, only the strip changes.
    static void applyShell(QMainWindow *window, std::optional<AppColorIdentity> identity);
    // The surface applied to `host`, if any.
    static AppSurface *of(const QWidget *host);

    AppSurfaceRole role() const { return m_role; }
    std::optional<AppSurfaceRole> frostedRole() const { return m_frostedRole; }
    // A fixed identity in place of the environment's, or back to the environment's (nullopt).
    void setIdentity(std::optional<std::optional<AppColorIdentity>> identity);
    std::optional<AppColorIdentity> identity() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppSurface(QWidget *host, AppSurfaceRole role, std::optional<AppSurfaceRole> frostedRole);
    void watchWindow();
    void repaint();
    void paint();

    QWidget *m_host;
    AppSurfaceRole m_role;
    std::optional<AppSurfaceRole> m_frostedRole;
    std::optional<std::optional<AppColorIdentity>> m_identity;
    // The host's window, then each one it belongs to: their sizes and places set the picture's.
    QList<QPointer<QWidget>> m_windows;
    bool m_viewport = false;
    bool m_popup = false;
    bool m_paintedByHost = false;
};

// A detail header tells the surface around it where it ends: the rectangle of its block and the
// inset kept below it. The page standing around it reads the extent.
struct AppDetailHeaderExtent {
    QRectF bounds;
    double bottomInset = 8;
};

namespace AppDetailHeader {
// `owner` publishes the extent of `block`, one of its layouts, or of itself without one.
void publish(QWidget *owner, QLayout *block = nullptr, double bottomInset = 8);
// Of the extents published within `reader` (itself first, then in the order of its children),
// the last one present, in `reader`'s coordinates; a header not shown publishes none.
std::optional<AppDetailHeaderExtent> extent(const QWidget *reader);
} // namespace AppDetailHeader

} // namespace ostrel
