#include "Ostrel/Window/PaneSplitter.h"

#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <algorithm>

namespace ostrel::app {

namespace PaneDividers {

bool isResizable(const std::vector<Pane> &panes, int divider)
{
    if (divider < 0 || divider + 1 >= int(panes.size()))
        return false;
    const Pane &left = panes[std::size_t(divider)];
    const Pane &right = panes[std::size_t(divider) + 1];
    return left.expanded && right.expanded && left.minimumWidth != left.maximumWidth && right.minimumWidth != right.maximumWidth;
}

QRect clippedBelowTopInset(const QRect &rect, const QRect &bounds, int inset)
{
    if (inset <= 0)
        return rect;
    const int h = std::min(inset, bounds.height());
    return rect.intersected(bounds.adjusted(0, h, 0, 0));
}

} // namespace PaneDividers

PaneSplitterHandle::PaneSplitterHandle(Qt::Orientation orientation, QSplitter *parent) : QSplitterHandle(orientation, parent) {}

int PaneSplitterHandle::dividerIndex() const
{
    // Handle i+1 sits before widget i+1, so it is divider i.
    for (int i = 1; i < splitter()->count(); ++i) {
        if (splitter()->handle(i) == this)
            return i - 1;
    }
    return -1;
}

bool PaneSplitterHandle::resizable() const
{
    const auto *owner = qobject_cast<const PaneSplitter *>(splitter());
    // Dividers in front of hidden panes are skipped by the splitter; compare visible neighbours.
    return owner && PaneDividers::isResizable(owner->panes(), dividerIndex());
}

void PaneSplitterHandle::refresh()
{
    setCursor(resizable() ? Qt::SplitHCursor : Qt::ArrowCursor);
    const auto *owner = qobject_cast<const PaneSplitter *>(splitter());
    const int inset = owner ? owner->dividerTopInset() : 0;
    // The strip above the inset belongs to whatever lies beneath.
    const QRect allowed = PaneDividers::clippedBelowTopInset(rect(), QRect(QPoint(0, 0), QSize(width(), splitter()->height())), inset);
    // An empty mask would mean no mask: a region outside the handle masks all of it.
    const QRegion clip = inset > 0 ? (allowed.isEmpty() ? QRegion(-2, -2, 1, 1) : QRegion(allowed)) : QRegion();
    // Every layout pass of the panes asks again (a label's new text, each key typed in a note):
    // drawn again only when the clip changed; a resize draws by itself.
    if (clip == mask())
        return;
    if (clip.isEmpty())
        clearMask();
    else
        setMask(clip);
    update();
}

void PaneSplitterHandle::resizeEvent(QResizeEvent *event)
{
    QSplitterHandle::resizeEvent(event);
    refresh();
}

void PaneSplitterHandle::paintEvent(QPaintEvent *)
{
    const auto *owner = qobject_cast<const PaneSplitter *>(splitter());
    const int inset = owner ? owner->dividerTopInset() : 0;
    const QRect line(width() / 2, 0, 1, height());
    const QRect drawn = PaneDividers::clippedBelowTopInset(line, rect(), inset);
    if (drawn.isEmpty())
        return;
    QPainter painter(this);
    const Appearance a = AppearanceMonitor::shared().current();
    painter.fillRect(drawn, compositeOver(SystemColors::color(SystemColor::separator, a), SystemColors::color(SystemColor::windowBackground, a)));
}

void PaneSplitterHandle::mousePressEvent(QMouseEvent *event)
{
    if (!resizable()) {
        event->ignore();
        return;
    }
    if (auto *owner = qobject_cast<PaneSplitter *>(splitter()))
        owner->notePress();
    QSplitterHandle::mousePressEvent(event);
}

void PaneSplitterHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!resizable()) {
        event->ignore();
        return;
    }
    QSplitterHandle::mouseMoveEvent(event);
}

PaneSplitter::PaneSplitter(QWidget *parent) : QSplitter(Qt::Horizontal, parent)
{
    setHandleWidth(kGrabBand);
}

QSplitterHandle *PaneSplitter::createHandle()
{
    // The grab band between two panes shows a pane's surface, not the window behind.
    auto *handle = new PaneSplitterHandle(orientation(), this);
    AppSurface::apply(handle, AppSurfaceRole::sidebar);
    // A pointer-only grab band: Qt reads it as a grip, which assistive tools show as an unknown
    // object; the panes beside it say all there is.
    DesignAccessibility::setDecorative(handle);
    return handle;
}

std::vector<PaneDividers::Pane> PaneSplitter::panes() const
{
    std::vector<PaneDividers::Pane> result;
    const QList<int> widths = sizes();
    for (int i = 0; i < count(); ++i) {
        const QWidget *w = widget(i);
        PaneDividers::Pane pane;
        pane.expanded = !w->isHidden() && widths.value(i) > 0;
        pane.minimumWidth = w->minimumWidth();
        pane.maximumWidth = w->maximumWidth();
        result.push_back(pane);
    }
    return result;
}

void PaneSplitter::setDividerTopInset(int inset)
{
    if (inset == m_topInset)
        return;
    m_topInset = inset;
    refreshDividers();
}

void PaneSplitter::refreshDividers()
{
    for (int i = 1; i < count(); ++i) {
        if (auto *h = qobject_cast<PaneSplitterHandle *>(handle(i)))
            h->refresh();
    }
}

bool PaneSplitter::event(QEvent *event)
{
    const bool result = QSplitter::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded
        || event->type() == QEvent::ChildRemoved)
        refreshDividers();
    return result;
}

} // namespace ostrel::app

#include "moc_PaneSplitter.cpp"
