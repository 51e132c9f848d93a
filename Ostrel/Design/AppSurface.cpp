#include "Ostrel/Design/AppSurface.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

namespace ostrel {

namespace {
const char *const kSurfaceName = "ostrel.surface";

// A scroll area fills its viewport and the content it holds with a flat colour of their own;
// within a popup, those without a surface of their own let the popup's show through.
void clearScrollFills(QWidget *popup)
{
    for (QScrollArea *area : popup->findChildren<QScrollArea *>()) {
        if (AppSurface::of(area))
            continue;
        area->viewport()->setAutoFillBackground(false);
        if (QWidget *content = area->widget())
            content->setAutoFillBackground(false);
    }
}
} // namespace

AppSurface::AppSurface(QWidget *host, AppSurfaceRole role, std::optional<AppSurfaceRole> frostedRole)
    : QObject(host), m_host(host), m_role(role), m_frostedRole(frostedRole)
{
    setObjectName(QString::fromLatin1(kSurfaceName));
    host->installEventFilter(this);
    connect(&FrostedSettings::shared(), &FrostedSettings::changed, this, &AppSurface::repaint);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &AppSurface::repaint);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, &AppSurface::repaint);
    watchWindow();
}

AppSurface *AppSurface::apply(QWidget *host, AppSurfaceRole role, std::optional<AppSurfaceRole> frostedRole)
{
    // A list draws in its viewport, which would fill itself with the base colour and, being
    // opaque, scroll by moving its pixels: the picture would travel with the rows.
    bool viewport = false;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(host)) {
        host = area->viewport();
        host->setAutoFillBackground(false);
        viewport = true;
    }
    // The region's lists stand on its surface: they paint it themselves, joining it seamlessly.
    for (QAbstractScrollArea *area : host->findChildren<QAbstractScrollArea *>())
        if ((qobject_cast<QAbstractItemView *>(area) || qobject_cast<QScrollArea *>(area)) && !of(area))
            apply(area, role, frostedRole);
    if (AppSurface *surface = of(host)) {
        surface->m_role = role;
        surface->m_frostedRole = frostedRole;
        surface->repaint();
        return surface;
    }
    auto *surface = new AppSurface(host, role, frostedRole);
    surface->m_viewport = viewport;
    return surface;
}

AppSurface *AppSurface::applyPopup(QWidget *popup, PopupPainting painting)
{
    AppSurface *surface = apply(popup, AppSurfaceRole::content, AppSurfaceRole::search);
    surface->m_popup = true;
    surface->m_paintedByHost = painting == PopupPainting::byPopup;
    clearScrollFills(surface->m_host);
    // The popup's lists stand on the same surface, without a section's tint.
    for (AppSurface *inner : popup->findChildren<AppSurface *>(QString::fromLatin1(kSurfaceName)))
        inner->setIdentity(std::optional<AppColorIdentity>());
    return surface;
}

void AppSurface::paintPopup(QPainter &painter, const QPainterPath &shape, const QWidget *popup)
{
    painter.fillPath(shape, SystemColors::color(SystemColor::textBackground, Environment::appearance(popup)));
    AppSurfaces::paintFill(painter, shape, popup, AppSurfaceRole::content, std::nullopt, AppSurfaceRole::search);
}

void AppSurface::applyShell(QMainWindow *window, std::optional<AppColorIdentity> identity)
{
    // Once: the lists of the pages put in later paint their own surfaces.
    if (QWidget *content = window->centralWidget(); content && !of(content))
        apply(content, AppSurfaceRole::content)->setIdentity(std::optional<AppColorIdentity>());
    for (QToolBar *bar : window->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
        apply(bar, AppSurfaceRole::rail)->setIdentity(identity);
}

AppSurface *AppSurface::of(const QWidget *host)
{
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(host))
        host = area->viewport();
    return host ? host->findChild<AppSurface *>(QString::fromLatin1(kSurfaceName), Qt::FindDirectChildrenOnly) : nullptr;
}

void AppSurface::setIdentity(std::optional<std::optional<AppColorIdentity>> identity)
{
    if (m_identity == identity)
        return;
    m_identity = identity;
    repaint();
}

std::optional<AppColorIdentity> AppSurface::identity() const
{
    return m_identity ? *m_identity : Environment::colorIdentity(m_host);
}

void AppSurface::repaint() { m_host->update(); }

void AppSurface::watchWindow()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : FrostedSurface::windowChain(m_host))
        windows.append(window);
    if (windows == m_windows)
        return;
    for (const QPointer<QWidget> &window : std::as_const(m_windows))
        if (window && window != m_host)
            window->removeEventFilter(this);
    m_windows = windows;
    for (const QPointer<QWidget> &window : std::as_const(m_windows))
        if (window && window != m_host)
            window->installEventFilter(this);
}

void AppSurface::paint()
{
    // A viewport filled by the style again would scroll by moving its pixels.
    if (m_viewport && m_host->autoFillBackground())
        m_host->setAutoFillBackground(false);
    if (m_paintedByHost)
        return;
    // Before the host's own painting, which draws over it.
    QPainter painter(m_host);
    QPainterPath shape;
    shape.addRect(QRectF(m_host->rect()));
    if (m_popup)
        paintPopup(painter, shape, m_host);
    else
        AppSurfaces::paintFill(painter, shape, m_host, m_role, identity(), m_frostedRole);
}

bool AppSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        switch (event->type()) {
        case QEvent::Paint:
            paint();
            // A tool bar's own painting is only its panel, which the surface takes the place of.
            if (qobject_cast<QToolBar *>(m_host))
                return true;
            break;
        // The gradient and the picture are laid over the window: where the region sits in it
        // changes what it shows.
        case QEvent::Move: repaint(); break;
        // A region is often made before it is put in its window.
        case QEvent::Show:
            watchWindow();
            // The content is often put in after the popup was given its surface.
            if (m_popup)
                clearScrollFills(m_host);
            break;
        case QEvent::ParentChange:
            watchWindow();
            repaint();
            break;
        default: break;
        }
    } else if (event->type() == QEvent::Resize || (event->type() == QEvent::Move && m_windows.size() > 1)) {
        // Within one window its place on the screen changes nothing; a popup's or sheet's place on
        // the window it belongs to changes where its picture lies.
        repaint();
    }
    return QObject::eventFilter(watched, event);
}

namespace AppDetailHeader {

namespace {
const char *const kDetailHeaderMarkName = "ostrel.detailHeaderExtent";

// What a header published, kept with it.
struct DetailHeaderMark : QObject {
    DetailHeaderMark(QWidget *owner, QLayout *block, double inset) : QObject(owner), block(block), hasBlock(block != nullptr), inset(inset)
    {
        setObjectName(QString::fromLatin1(kDetailHeaderMarkName));
    }
    QPointer<QLayout> block;
    bool hasBlock;
    double inset;
};

std::optional<AppDetailHeaderExtent> publishedExtent(const QWidget *owner, const QWidget *reader)
{
    const auto *mark = static_cast<const DetailHeaderMark *>(owner->findChild<QObject *>(QString::fromLatin1(kDetailHeaderMarkName), Qt::FindDirectChildrenOnly));
    if (!mark || !(owner == reader || owner->isVisibleTo(reader)))
        return std::nullopt;
    // A block that is gone says nothing about where the header ends.
    if (mark->hasBlock && !mark->block)
        return std::nullopt;
    // A layout's geometry is in the widget it lays out.
    const QWidget *from = mark->hasBlock && mark->block->parentWidget() ? mark->block->parentWidget() : owner;
    const QRect bounds = mark->hasBlock ? mark->block->geometry() : owner->rect();
    const QPoint origin = from == reader ? bounds.topLeft() : reader->mapFromGlobal(from->mapToGlobal(bounds.topLeft()));
    return AppDetailHeaderExtent{QRectF(QRect(origin, bounds.size())), mark->inset};
}
} // namespace

void publish(QWidget *owner, QLayout *block, double bottomInset)
{
    delete owner->findChild<QObject *>(QString::fromLatin1(kDetailHeaderMarkName), Qt::FindDirectChildrenOnly);
    new DetailHeaderMark(owner, block, bottomInset);
}

std::optional<AppDetailHeaderExtent> extent(const QWidget *reader)
{
    // A later value replaces the one before; a later absent one leaves it.
    std::optional<AppDetailHeaderExtent> last = publishedExtent(reader, reader);
    for (const QWidget *child : reader->findChildren<QWidget *>())
        if (auto next = publishedExtent(child, reader))
            last = next;
    return last;
}

} // namespace AppDetailHeader

} // namespace ostrel

#include "moc_AppSurface.cpp"
