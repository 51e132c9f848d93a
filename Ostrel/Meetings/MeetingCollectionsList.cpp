/*
 * Lets a series row be dragged onto another and hands the requested order to the dropSeries
 * callback, without moving rows itself. A press stores the row's id, startDrag packs it with the
 * list's order key, and the move handler marks where the row would land. The drop clears that
 * mark, checks the payload and asks dropSeries, whose answer decides whether the event is
 * accepted.
 */
#include "Ostrel/Meetings/MeetingCollectionsList.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QPainter>

namespace ostrel {

namespace {

// Private to this program: rows of its organizer lists.
const QString kSeriesRowFormat = QStringLiteral("application/x-ostrel-organizer-row");

} // namespace

MeetingCollectionsList::MeetingCollectionsList(QWidget *parent) : QListWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// Gives null over empty space and over rows whose kItemRole text is empty, so neither can be a
// drop target.
QListWidgetItem *MeetingCollectionsList::seriesAt(const QDropEvent *event) const
{
    QListWidgetItem *item = itemAt(event->position().toPoint());
    return item && !item->data(kItemRole).toString().isEmpty() ? item : nullptr;
}

void MeetingCollectionsList::mousePressEvent(QMouseEvent *event)
{
    const QListWidgetItem *item = itemAt(event->position().toPoint());
    m_pressed = item ? item->data(kItemRole).toString() : QString();
    QListWidget::mousePressEvent(event);
}

void MeetingCollectionsList::startDrag(Qt::DropActions)
{
    // Only a series row is dragged, and only to be ordered.
    if (m_pressed.isEmpty() || !orderKey)
        return;
    auto *data = new QMimeData;
    // The payload is the order key, a newline and the row id. dropEvent demands exactly two parts,
    // so a newline inside either one makes the drop fail.
    data->setData(kSeriesRowFormat, (orderKey() + QLatin1Char('\n') + m_pressed).toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

void MeetingCollectionsList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(kSeriesRowFormat))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MeetingCollectionsList::dragMoveEvent(QDragMoveEvent *event)
{
    QListWidgetItem *row = event->mimeData()->hasFormat(kSeriesRowFormat) ? seriesAt(event) : nullptr;
    setInsertion(row, row && dropsAfter(visualItemRect(row), int(event->position().y())));
    if (row)
        event->acceptProposedAction();
    else
        event->ignore();
}

void MeetingCollectionsList::dragLeaveEvent(QDragLeaveEvent *event)
{
    setInsertion(nullptr, false);
    QListWidget::dragLeaveEvent(event);
}

void MeetingCollectionsList::dropEvent(QDropEvent *event)
{
    setInsertion(nullptr, false);
    QListWidgetItem *row = event->mimeData()->hasFormat(kSeriesRowFormat) ? seriesAt(event) : nullptr;
    // Without this format the data is empty and splits into a single part, which the size check
    // below refuses.
    const QStringList parts = QString::fromUtf8(event->mimeData()->data(kSeriesRowFormat)).split(QLatin1Char('\n'));
    const bool taken = row && parts.size() == 2 && dropSeries &&
                       dropSeries(parts[0], parts[1], row->data(kItemRole).toString(),
                                  dropsAfter(visualItemRect(row), int(event->position().y())));
    // The order shows the move; the list itself never moves its rows.
    if (taken) {
        // Reporting a copy tells the drag's source that it has no row to remove. accept() is used
        // because acceptProposedAction() would put the proposed action back.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MeetingCollectionsList::paintEvent(QPaintEvent *event)
{
    // The rows are painted first so that the insertion line lies on top of them.
    QListWidget::paintEvent(event);
    if (const auto line = insertionLine()) {
        QPainter painter(viewport());
        painter.fillRect(*line, ColorTokens::mutedForeground().resolve(AppearanceMonitor::shared().current()));
    }
}

std::optional<QRect> MeetingCollectionsList::insertionLine() const
{
    if (!m_insertionRow.isValid())
        return std::nullopt;
    const QRect rect = visualRect(m_insertionRow);
    // The line is two pixels high and stays inside the row. For a row from 40 to 69, it covers 40
    // and 41 before the row, or 68 and 69 after it.
    return QRect(rect.left(), m_insertionAfter ? rect.bottom() - 1 : rect.top(), rect.width(), 2);
}

void MeetingCollectionsList::setInsertion(QListWidgetItem *row, bool after)
{
    // A persistent index follows its row when others are inserted or removed and turns invalid
    // when the row goes, which also ends the line.
    const QPersistentModelIndex index = row ? QPersistentModelIndex(indexFromItem(row)) : QPersistentModelIndex();
    if (index == m_insertionRow && after == m_insertionAfter)
        return;
    m_insertionRow = index;
    m_insertionAfter = after;
    viewport()->update();
}

} // namespace ostrel
