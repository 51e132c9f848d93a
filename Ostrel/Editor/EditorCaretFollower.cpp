#include "Ostrel/Editor/EditorCaretFollower.h"

#include <QtCore/QEvent>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <algorithm>
#include <cmath>

namespace ostrel {

EditorCaretFollower::EditorCaretFollower(QScrollArea *area, QWidget *editorView) : QObject(area), m_area(area), m_view(editorView)
{
    QScrollBar *bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] { reveal(); });
    // The user's own scrolling ends the follow: the text stays where they put it.
    connect(bar, &QScrollBar::actionTriggered, this, [this] {
        if (!m_scrolling)
            stop();
    });
    area->viewport()->installEventFilter(this);
}

void EditorCaretFollower::follow(const QRectF &caret)
{
    if (!std::isfinite(caret.y()) || !std::isfinite(caret.height()))
        return;
    m_caret = caret;
    reveal();
}

void EditorCaretFollower::stop()
{
    m_caret.reset();
}

bool EditorCaretFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == (m_area ? m_area->viewport() : nullptr) && event->type() == QEvent::Wheel)
        stop();
    return QObject::eventFilter(watched, event);
}

void EditorCaretFollower::reveal()
{
    if (!m_caret || !m_area || !m_view || !m_area->widget())
        return;
    QScrollBar *bar = m_area->verticalScrollBar();
    const int viewport = m_area->viewport()->height();
    if (viewport <= 0)
        return;
    const int top = m_view->mapTo(m_area->widget(), QPoint(0, int(std::floor(m_caret->top())))).y();
    const int bottom = top + int(std::ceil(m_caret->height()));
    // A viewport too low for both margins keeps the caret's line itself in view.
    const int margin = std::min(kMargin, std::max(0, (viewport - (bottom - top)) / 2));
    int value = bar->value();
    if (bottom + margin > value + viewport)
        value = bottom + margin - viewport;
    if (top - margin < value)
        value = top - margin;
    value = std::clamp(value, bar->minimum(), bar->maximum());
    // Once the caret is in view the request is served; a caret below the text the area holds so
    // far waits for the area to grow.
    if (top >= value && bottom <= value + viewport)
        m_caret.reset();
    if (value == bar->value())
        return;
    m_scrolling = true;
    bar->setValue(value);
    m_scrolling = false;
    if (scrolled)
        scrolled();
}

} // namespace ostrel

#include "moc_EditorCaretFollower.cpp"
