#include "Ostrel/Design/OrganizerDrag.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/RowTitle.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaObject>
#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyledItemDelegate>

#include <cmath>

namespace ostrel {

namespace {

QString rowType() { return QString::fromLatin1(organizerRowPasteboardType); }

} // namespace

QByteArray OrganizerRowReference::encoded() const
{
    QJsonObject object;
    object.insert(QStringLiteral("scope"), scope);
    object.insert(QStringLiteral("section"), section);
    object.insert(QStringLiteral("id"), id);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<OrganizerRowReference> OrganizerRowReference::decoded(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue scope = object.value(QStringLiteral("scope"));
    const QJsonValue section = object.value(QStringLiteral("section"));
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (!scope.isString() || !section.isString() || !id.isString())
        return std::nullopt;
    return OrganizerRowReference{scope.toString(), section.toString(), id.toString()};
}

bool draggingOffersOrganizerRow(const QMimeData *data)
{
    return data && data->hasFormat(rowType());
}

namespace {

// Rows that ask for no width of their own are laid out as wide as the viewport, whether or not
// the vertical scroll bar shows.
class FittingRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(0, QStyledItemDelegate::sizeHint(option, index).height());
    }
};

// Calls back once, on the next turn of the event loop, after widgets were added to the viewport.
class RowWidgetWatcher : public QObject {
public:
    RowWidgetWatcher(QWidget *viewport, std::function<void()> added) : QObject(viewport), m_added(std::move(added))
    {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child()->isWidgetType() && !m_pending) {
            m_pending = true;
            QMetaObject::invokeMethod(this, [this] {
                m_pending = false;
                m_added();
            }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_added;
    bool m_pending = false;
};

} // namespace

void OrganizerDragList::fitRowsToWidth()
{
    setItemDelegate(new FittingRowDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
}

OrganizerDragList::OrganizerDragList(QWidget *parent) : FocusGuardedList(parent)
{
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    new RowWidgetWatcher(viewport(), [this] { orderRowWidgets(); });
}

void OrganizerDragList::orderRowWidgets()
{
    QWidget *previous = this;
    for (int row = 0; row < count(); ++row) {
        QWidget *rowWidget = itemWidget(item(row));
        if (!rowWidget)
            continue;
        QList<QWidget *> stops{rowWidget};
        stops += rowWidget->findChildren<QWidget *>();
        for (QWidget *stop : stops) {
            if (!(stop->focusPolicy() & Qt::TabFocus))
                continue;
            QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

std::optional<OrganizerRowReference> OrganizerDragList::draggedReference(const QMimeData *data, QListWidgetItem *target) const
{
    const auto configuration = target && organizerRow ? organizerRow(target) : std::nullopt;
    if (!configuration || !draggingOffersOrganizerRow(data))
        return std::nullopt;
    auto reference = OrganizerRowReference::decoded(data->data(rowType()));
    if (!reference || reference->scope != configuration->scope || reference->section != configuration->section
        || reference->id == configuration->id)
        return std::nullopt;
    return reference;
}

void OrganizerDragList::mousePressEvent(QMouseEvent *event)
{
    m_down.reset();
    QListWidgetItem *item = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && item && organizerRow) {
        if (const auto configuration = organizerRow(item))
            m_down = Press{configuration->section, configuration->id, event->position().toPoint(),
                           event->position().toPoint() - visualItemRect(item).topLeft()};
    }
    QListWidget::mousePressEvent(event);
}

void OrganizerDragList::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_down || !(event->buttons() & Qt::LeftButton)) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // Short of the threshold the press stays pending (a release still clicks the row).
    const QPoint now = event->position().toPoint();
    const QPointF travel = QPointF(now - m_down->at);
    if (std::hypot(travel.x(), travel.y()) < kDragThreshold)
        return;
    const Press press = *m_down;
    m_down.reset();
    // The lists are drawn again on their own (a reload every 30 seconds): the row pressed is
    // found again by what it stands for, never by its place.
    for (int i = 0; organizerRow && i < count(); ++i) {
        QListWidgetItem *row = item(i);
        const auto configuration = organizerRow(row);
        if (configuration && configuration->section == press.section && configuration->id == press.id) {
            const QRect rect = visualItemRect(row);
            beginDrag(*configuration, rect, rect.topLeft() + press.inRow);
            return;
        }
    }
}

void OrganizerDragList::mouseReleaseEvent(QMouseEvent *event)
{
    m_down.reset();
    QListWidget::mouseReleaseEvent(event);
}

void OrganizerDragList::beginDrag(const OrganizerDragConfiguration &configuration, const QRect &row, QPoint pressedAt)
{
    auto *data = new QMimeData;
    data->setData(rowType(), OrganizerRowReference{configuration.scope, configuration.section, configuration.id}.encoded());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The image sits where the row would be had it followed the pointer from the press.
    drag->setPixmap(QPixmap::fromImage(
        renderAppearanceImage(configuration.title, AppearanceMonitor::shared().current(), row.width(), row.height())));
    drag->setHotSpot(pressedAt - row.topLeft());
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    setInsertion(nullptr, false);
}

bool OrganizerDragList::ownRowDrag(const QDropEvent *event) const
{
    return event->source() == this && draggingOffersOrganizerRow(event->mimeData());
}

void OrganizerDragList::dragEnterEvent(QDragEnterEvent *event)
{
    // Rows are judged over each row as the pointer moves; here only whether to follow the drag.
    if (ownRowDrag(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (takesOtherDrag(event)) {
        event->accept();
    } else {
        event->ignore();
    }
}

void OrganizerDragList::dragMoveEvent(QDragMoveEvent *event)
{
    if (!draggingOffersOrganizerRow(event->mimeData())) {
        setInsertion(nullptr, false);
        if (takesOtherDrag(event))
            event->accept();
        else
            event->ignore();
        return;
    }
    QListWidgetItem *row = itemAt(event->position().toPoint());
    if (!ownRowDrag(event) || !draggedReference(event->mimeData(), row)) {
        setInsertion(nullptr, false);
        event->ignore(visualItemRect(row));
        return;
    }
    setInsertion(row, dropsAfter(visualItemRect(row), event->position().y()));
    startAutoScroll();
    // Modifier keys never make the move a copy.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void OrganizerDragList::dragLeaveEvent(QDragLeaveEvent *event)
{
    setInsertion(nullptr, false);
    stopAutoScroll();
    event->accept();
}

void OrganizerDragList::dropEvent(QDropEvent *event)
{
    setInsertion(nullptr, false);
    stopAutoScroll();
    if (!draggingOffersOrganizerRow(event->mimeData())) {
        if (dropOther(event))
            event->accept();
        else
            event->ignore();
        return;
    }
    QListWidgetItem *row = itemAt(event->position().toPoint());
    const auto reference = ownRowDrag(event) ? draggedReference(event->mimeData(), row) : std::nullopt;
    const auto configuration = reference ? organizerRow(row) : std::nullopt;
    if (!configuration || !configuration->move) {
        event->ignore();
        return;
    }
    const bool after = dropsAfter(visualItemRect(row), event->position().y());
    // The order shows the move; the list never moves its own rows.
    configuration->move(reference->id, after);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void OrganizerDragList::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    if (const auto line = insertionLine()) {
        QPainter painter(viewport());
        painter.fillRect(*line, ColorTokens::mutedForeground().resolve(AppearanceMonitor::shared().current()));
    }
}

std::optional<QRect> OrganizerDragList::insertionLine() const
{
    if (!m_insertionRow.isValid())
        return std::nullopt;
    const QRect rect = visualRect(m_insertionRow);
    return QRect(rect.left(), m_insertionAfter ? rect.bottom() - 1 : rect.top(), rect.width(), 2);
}

void OrganizerDragList::setInsertion(QListWidgetItem *row, bool after)
{
    const QPersistentModelIndex index = row ? QPersistentModelIndex(indexFromItem(row)) : QPersistentModelIndex();
    if (index == m_insertionRow && (!index.isValid() || after == m_insertionAfter))
        return;
    m_insertionRow = index;
    m_insertionAfter = after;
    viewport()->update();
}

} // namespace ostrel

#include "moc_OrganizerDrag.cpp"
