#include "Ostrel/App/ToolbarSearchAnchor.h"

#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsPathItem>

#include <algorithm>
#include <cmath>

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <cmath>

namespace ostrel::app {

std::optional<QRect> ToolbarSearchAnchor::placement(const QRect &anchor, const QSize &window)
{
    if (anchor.width() <= 0)
        return std::nullopt;
    const int top = anchor.top() - 4;
    const int roomBelow = window.height() - top;
    const int width = std::min(window.width() - 24, anchor.width() + 40);
    const int height = std::min(roomBelow - 12, 420);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(window.width() / 2 - width / 2, top, width, height);
}

QRect ToolbarSearchAnchor::panelRect(const QSize &host, const QSize &content, bool resting)
{
    const int height = resting ? std::min(content.height(), 32) : content.height();
    return QRect((host.width() - content.width()) / 2, 4, content.width(), height);
}

std::pair<int, int> ToolbarSearchAnchor::clampSelection(int start, int length, int n)
{
    const int s = std::min(start, n);
    return {s, std::min(length, n - s)};
}

ToolbarSearchAnchor::ToolbarSearchAnchor(Content content, QWidget *parent) : ToolbarSearchAnchor(std::move(content), nullptr, parent) {}

ToolbarSearchAnchor::ToolbarSearchAnchor(Content content, Resize resize, QWidget *parent)
    : QWidget(parent), m_content(std::move(content)), m_resize(std::move(resize))
{
    setMinimumHeight(32);
    qApp->installEventFilter(this);
    // A click or Tab into the search field moves the keyboard there before the panel opens: the
    // control it came from is the one Escape gives it back to.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now->window() == window() && !(m_host && m_host->isAncestorOf(now)))
            m_lastOutside = now;
    });
}

ToolbarSearchAnchor::~ToolbarSearchAnchor()
{
    qApp->removeEventFilter(this);
    if (m_host)
        m_host->deleteLater();
    if (m_shadow)
        m_shadow->deleteLater();
}

namespace {
// The panel's drop shadow, lying under the panel: its silhouette and the blurred shadow around it.
// The blurred picture is made once for a corner radius and then painted as it is: a blur on every
// paint under the panel cost each letter typed in it a blur of the panel's whole area.
class PanelShadow : public QWidget {
public:
    explicit PanelShadow(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ostrel.search.shadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The blur radius is twice the shadow's radius, as for the house's other shadows.
    static constexpr double kBlurRadius = 60;
    static constexpr double kOffsetY = 12;

    // How far the shadow reaches past the panel on each side.
    static QMargins reach()
    {
        static const QMargins margins = [] {
            QGraphicsDropShadowEffect effect;
            effect.setBlurRadius(kBlurRadius);
            effect.setOffset(0, kOffsetY);
            const QRectF panel(0, 0, 100, 100);
            const QRect outer = effect.boundingRectFor(panel).toAlignedRect();
            return QMargins(-outer.left(), -outer.top(), outer.right() - 99, outer.bottom() - 99);
        }();
        return margins;
    }

    void setLook(const QRect &panelInParent, double radius, double opacity, bool opaque)
    {
        m_opaquePanel = opaque;
        // A look that stays the same paints nothing: each letter typed in the panel asks again.
        const QRect outer = panelInParent.marginsAdded(reach());
        if (geometry() != outer)
            setGeometry(outer);
        if (radius != m_radius || opacity != m_opacity) {
            m_radius = radius;
            m_opacity = opacity;
            update();
        }
    }
    int picturesMade() const { return m_picturesMade; }
    int draws() const { return m_draws; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QRect panel = rect().marginsRemoved(reach());
        QRegion region = event->region();
        if (m_opaquePanel) {
            // Under an opaque panel only its rounded corners and its anti-aliased edge show what
            // lies beneath: the rest is covered, so nothing is drawn there.
            region -= covered(panel);
            if (region.isEmpty())
                return;
        }
        const qreal ratio = devicePixelRatioF();
        // A panel at least the template's size takes the template's corners and edges, its
        // middle row and column stretched: the shadow there is the same along each edge, so the
        // picture is made once whatever height the rows give the panel.
        const bool stretched = panel.width() >= kTemplate && panel.height() >= kTemplate;
        const QSize made = stretched ? QSize(kTemplate, kTemplate) : panel.size();
        if (m_picture.isNull() || m_pictureSize != made || m_pictureRadius != m_radius || m_picture.devicePixelRatio() != ratio) {
            m_picture = picture(made, m_radius, ratio);
            m_pictureSize = made;
            m_pictureRadius = m_radius;
            ++m_picturesMade;
        }
        ++m_draws;
        QPainter painter(this);
        painter.setClipRegion(region);
        painter.setOpacity(std::clamp(m_opacity, 0.0, 1.0));
        if (stretched)
            drawStretched(painter, rect(), made);
        else
            painter.drawImage(QPoint(0, 0), m_picture);
        // The silhouette itself stays black under the panel, as the shadow's source.
        painter.setOpacity(1);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(silhouette(panel, m_radius), Qt::black);
    }

private:
    // What an opaque panel covers for certain: its rounded rectangle 2 pixels in, as a polygon
    // inside the curves (made again only when the panel's size or radius changes).
    const QRegion &covered(const QRect &panel)
    {
        if (m_coveredFor != std::pair(panel, m_radius)) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(panel).adjusted(2, 2, -2, -2), m_radius, m_radius);
            m_covered = QRegion(shape.toFillPolygon().toPolygon());
            m_coveredFor = {panel, m_radius};
        }
        return m_covered;
    }

    static QPainterPath silhouette(const QRect &panel, double radius)
    {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(panel).adjusted(1, 1, -1, -1), radius, radius);
        return shape;
    }

    // The template's side: its middle row and column lie farther from each rounded corner than the
    // blur reaches (the toolkit's blur fades to under a hundredth of its weight in 100 pixels).
    static constexpr int kTemplate = 2 * (16 + 100) + 1;

    // The picture of a template-sized panel drawn over `target`: the parts before and after the
    // middle row and column as they are, those two stretched along the edges.
    void drawStretched(QPainter &painter, const QRect &target, const QSize &made) const
    {
        const QMargins margins = reach();
        const int middle = kTemplate / 2;
        const int xs[] = {0, margins.left() + middle, margins.left() + middle + 1, made.width() + margins.left() + margins.right()};
        const int ys[] = {0, margins.top() + middle, margins.top() + middle + 1, made.height() + margins.top() + margins.bottom()};
        const int txs[] = {0, xs[1], target.width() - (xs[3] - xs[2]), target.width()};
        const int tys[] = {0, ys[1], target.height() - (ys[3] - ys[2]), target.height()};
        const qreal ratio = m_picture.devicePixelRatio();
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // The middle lies inside the silhouette, which is painted over it.
                if (row == 1 && column == 1)
                    continue;
                const QRectF to(txs[column], tys[row], txs[column + 1] - txs[column], tys[row + 1] - tys[row]);
                const QRectF from(xs[column] * ratio, ys[row] * ratio, (xs[column + 1] - xs[column]) * ratio,
                                  (ys[row + 1] - ys[row]) * ratio);
                if (!to.isEmpty())
                    painter.drawImage(to, m_picture, from);
            }
        }
    }

    // The shadow of a panel of `size`, opaque black, placed as in the widget (the panel at the
    // reach's top left), drawn by the toolkit's own drop shadow.
    static QImage picture(const QSize &size, double radius, qreal ratio)
    {
        const QMargins margins = reach();
        const QSize outer = size.grownBy(margins);
        QImage image(outer * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QGraphicsScene scene;
        auto *shape = scene.addPath(silhouette(QRect(QPoint(0, 0), size), radius), Qt::NoPen, Qt::black);
        auto *effect = new QGraphicsDropShadowEffect;
        effect->setBlurRadius(kBlurRadius);
        effect->setOffset(0, kOffsetY);
        effect->setColor(Qt::black);
        shape->setGraphicsEffect(effect);
        QPainter painter(&image);
        const QRectF source(-margins.left(), -margins.top(), outer.width(), outer.height());
        scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(outer)), source, Qt::IgnoreAspectRatio);
        return image;
    }

    double m_radius = 8;
    double m_opacity = 0;
    bool m_opaquePanel = false;
    QRegion m_covered;
    std::pair<QRect, double> m_coveredFor;
    QImage m_picture;
    QSize m_pictureSize;
    double m_pictureRadius = 0;
    int m_picturesMade = 0;
    int m_draws = 0;
};
} // namespace

void ToolbarSearchAnchor::placeShadow(const QRect &panelInWindow, const ContentLook &look)
{
    const bool casts = look.shadowOpacity > 0 && m_host && m_host->isVisible() && !panelInWindow.isEmpty();
    if (!casts) {
        if (m_shadow)
            m_shadow->hide();
        return;
    }
    if (!m_shadow)
        m_shadow = new PanelShadow(m_host->parentWidget());
    static_cast<PanelShadow *>(m_shadow.data())->setLook(panelInWindow, look.cornerRadius, look.shadowOpacity, look.opaque);
    m_shadow->show();
    m_shadow->stackUnder(m_host);
}

int ToolbarSearchAnchor::shadowDraws() const
{
    return m_shadow ? static_cast<const PanelShadow *>(m_shadow.data())->draws() : 0;
}

int ToolbarSearchAnchor::shadowPicturesMade() const
{
    return m_shadow ? static_cast<const PanelShadow *>(m_shadow.data())->picturesMade() : 0;
}

void ToolbarSearchAnchor::setPresented(bool presented)
{
    if (m_presented == presented)
        return;
    if (presented)
        rememberFocus();
    m_presented = presented;
    sync();
    Q_EMIT presentedChanged(presented);
}

void ToolbarSearchAnchor::setSearchHidden(bool hidden)
{
    m_hidden = hidden;
    sync();
}

void ToolbarSearchAnchor::rememberFocus()
{
    QWidget *focused = QApplication::focusWidget();
    m_selection.reset();
    m_previous = nullptr;
    m_previousAncestors.clear();
    if (!focused || (m_host && m_host->isAncestorOf(focused)))
        focused = m_lastOutside;
    if (!focused || focused->window() != window())
        return;
    m_previous = focused;
    for (QWidget *up = focused->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget())
        m_previousAncestors.append(up);
    if (auto *edit = qobject_cast<QLineEdit *>(focused); edit && edit->hasSelectedText())
        m_selection = std::pair<int, int>{edit->selectionStart(), edit->selectionLength()};
}

namespace {
bool takesFocus(const QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}
} // namespace

QWidget *ToolbarSearchAnchor::firstControlNearPrevious() const
{
    // The nearest container of the control that is still shown, and its first control in Tab's order.
    for (const QPointer<QWidget> &container : m_previousAncestors) {
        if (!container || !container->isVisible())
            continue;
        QWidget *candidate = container;
        for (int steps = 0; steps < 10000; ++steps) {
            candidate = candidate->nextInFocusChain();
            if (!candidate || candidate == container)
                break;
            if (container->isAncestorOf(candidate) && takesFocus(candidate) && !(m_host && m_host->isAncestorOf(candidate)))
                return candidate;
        }
    }
    return nullptr;
}

void ToolbarSearchAnchor::restoreFocus()
{
    QPointer<QWidget> target = m_previous;
    const auto selection = m_selection;
    m_previous = nullptr;
    m_selection.reset();
    QTimer::singleShot(0, this, [this, target, selection] {
        if (m_presented)
            return;
        // The control that had the keyboard, or the first control of its page when a redraw
        // took it away meanwhile.
        QWidget *to = target && target->window() == window() && target->isVisible() && target->isEnabled() ? target.data()
                                                                                                 : firstControlNearPrevious();
        m_previousAncestors.clear();
        if (!to)
            return;
        // The keyboard put it back: it shows its ring as after Tab.
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        to->setFocus(Qt::OtherFocusReason);
        if (auto *edit = qobject_cast<QLineEdit *>(to); edit && to == target && selection) {
            const auto [s, l] = clampSelection(selection->first, selection->second, int(edit->text().size()));
            edit->setSelection(s, l);
        }
    });
}

void ToolbarSearchAnchor::sync()
{
    QWidget *win = window();
    const auto place = win && win != this ? placement(QRect(mapTo(win, QPoint(0, 0)), size()), win->size()) : std::nullopt;
    if (!place || !isVisible()) {
        if (m_host)
            m_host->hide();
        if (m_shadow)
            m_shadow->hide();
        return;
    }
    const std::array<int, 3> sizes{width(), place->width(), place->height()};
    if (!m_host) {
        m_host = new QWidget(win);
        m_host->setObjectName(QStringLiteral("ostrel.search.host"));
        m_contentWidget = m_content ? m_content(sizes[0], sizes[1], sizes[2]) : nullptr;
        if (m_contentWidget)
            m_contentWidget->setParent(m_host);
        m_sizes = sizes;
    } else if (sizes != m_sizes && m_contentWidget && m_resize) {
        // Made for a wider slot, the resting field ran past its slot and was cut at the host's edge.
        m_sizes = sizes;
        m_resize(m_contentWidget, sizes[0], sizes[1], sizes[2]);
    }
    m_host->setGeometry(*place);
    // The overlay is the window's child, not the slot's: the slot's enabled state is handed on.
    m_host->setEnabled(isEnabled());
    m_host->setVisible(!m_hidden);
    m_host->raise();
    if (m_contentWidget) {
        const ContentLook look = m_look ? m_look(m_contentWidget) : ContentLook{};
        const QSize content = m_contentWidget->sizeHint().boundedTo(place->size() - QSize(0, 4));
        const QRect panel = panelRect(place->size(), content, !m_presented && !look.moving);
        m_contentWidget->setGeometry(QRect(panel.topLeft(), content));
        // Everything of the overlay outside the panel is transparent to the mouse.
        m_host->setMask(QRegion(panel));
        placeShadow(panel.translated(place->topLeft()), look);
    }
}

bool ToolbarSearchAnchor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && m_presented && m_host) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == window() && !(widget == m_host || m_host->isAncestorOf(widget))) {
            // The click goes on to its own target; the panel only closes.
            setPresented(false);
        }
    }
    if (watched == window() && (event->type() == QEvent::Resize))
        sync();
    return false;
}

void ToolbarSearchAnchor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sync();
}

void ToolbarSearchAnchor::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    sync();
}

void ToolbarSearchAnchor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    sync();
}

void ToolbarSearchAnchor::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    sync();
}

void ToolbarSearchAnchor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        sync();
}

} // namespace ostrel::app

#include "moc_ToolbarSearchAnchor.cpp"
