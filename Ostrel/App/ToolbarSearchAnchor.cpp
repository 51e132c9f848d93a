#include "Ostrel/App/ToolbarSearchAnchor.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsDropShadowEffect>

#include <algorithm>

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <algorithm>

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
// The panel's silhouette, lying under the panel: only its drop shadow shows around it.
class PanelShadow : public QWidget {
public:
    explicit PanelShadow(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ostrel.search.shadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The blur radius is twice the shadow's radius, as for the house's other shadows.
        m_effect = new QGraphicsDropShadowEffect(this);
        m_effect->setBlurRadius(60);
        m_effect->setOffset(0, 12);
        setGraphicsEffect(m_effect);
    }
    void setLook(double radius, double opacity)
    {
        m_radius = radius;
        m_effect->setColor(QColor::fromRgbF(0, 0, 0, float(std::clamp(opacity, 0.0, 1.0))));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_radius, m_radius);
        painter.fillPath(shape, Qt::black);
    }

private:
    QGraphicsDropShadowEffect *m_effect = nullptr;
    double m_radius = 8;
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
    static_cast<PanelShadow *>(m_shadow.data())->setLook(look.cornerRadius, look.shadowOpacity);
    m_shadow->setGeometry(panelInWindow);
    m_shadow->show();
    m_shadow->stackUnder(m_host);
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
    if (!focused || (m_host && m_host->isAncestorOf(focused)))
        return;
    m_previous = focused;
    if (auto *edit = qobject_cast<QLineEdit *>(focused); edit && edit->hasSelectedText())
        m_selection = std::pair<int, int>{edit->selectionStart(), edit->selectionLength()};
}

void ToolbarSearchAnchor::restoreFocus()
{
    QPointer<QWidget> target = m_previous;
    const auto selection = m_selection;
    m_previous = nullptr;
    m_selection.reset();
    QTimer::singleShot(0, this, [this, target, selection] {
        if (m_presented || !target || target->window() != window())
            return;
        target->setFocus(Qt::OtherFocusReason);
        if (auto *edit = qobject_cast<QLineEdit *>(target.data()); edit && selection) {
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

} // namespace ostrel::app

#include "moc_ToolbarSearchAnchor.cpp"
