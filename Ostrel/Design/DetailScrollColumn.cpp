#include "Ostrel/Design/DetailScrollColumn.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace ostrel {

namespace {

// The content's height follows its width: its least height is the one at the width it is given,
// not the taller one it would need at its narrowest (a footer that stacks its row there).
// The column is centred: the room beside it at its widest is shared out evenly.
class ColumnHost final : public QWidget {
public:
    using QWidget::QWidget;
    QWidget *column = nullptr;

    QSize minimumSizeHint() const override
    {
        const QSize least = QWidget::minimumSizeHint();
        return layout() && layout()->hasHeightForWidth() ? QSize(least.width(), 0) : least;
    }
    int heightForWidth(int width) const override
    {
        return column ? column->heightForWidth(std::min(width, column->maximumWidth())) : QWidget::heightForWidth(width);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        if (column && layout()) {
            const int room = std::max(0, width() - column->maximumWidth());
            layout()->setContentsMargins(room / 2, 0, room - room / 2, 0);
        }
        QWidget::resizeEvent(event);
    }
};

} // namespace

DetailScrollColumn::DetailScrollColumn(const Spec &spec, QWidget *parent) : QScrollArea(parent), m_spec(spec)
{
    setObjectName(QStringLiteral("ostrel.detailColumn"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(spec.stabilizesWidth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    // The column is no Tab stop of its own: its controls are.
    setFocusPolicy(Qt::NoFocus);
    if (!spec.paintsBackground) {
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
    }
    auto *host = new ColumnHost(this);
    host->setObjectName(QStringLiteral("ostrel.detailColumn.host"));
    auto *centre = new QHBoxLayout(host);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    m_column = new QWidget(host);
    m_column->setObjectName(QStringLiteral("ostrel.detailColumn.content"));
    if (spec.maxWidth > 0)
        m_column->setMaximumWidth(spec.maxWidth + 2 * spec.horizontalPadding);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(spec.horizontalPadding, spec.topPadding, spec.horizontalPadding, spec.bottomPadding);
    m_layout->setSpacing(0);
    centre->addWidget(m_column);
    host->column = m_column;
    setWidget(host);
    // setWidget turns the background filling on; the page's surface shows through.
    if (!spec.paintsBackground)
        host->setAutoFillBackground(false);
    m_marker = new SessionScrollMarker(this, SessionScrollMemory::shared());
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &DetailScrollColumn::applyPendingTop);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_pendingWidget = nullptr; });
}

DetailScrollColumn::~DetailScrollColumn()
{
    m_marker->save();
}

void DetailScrollColumn::setScrollContext(const SessionScrollContext &context)
{
    m_marker->update(context);
}

void DetailScrollColumn::saveScroll()
{
    m_marker->save();
}

void DetailScrollColumn::hideEvent(QHideEvent *event)
{
    m_marker->save();
    QScrollArea::hideEvent(event);
}

void DetailScrollColumn::scrollToTop(QWidget *widget, const QRect &rect)
{
    if (!widget || !this->widget() || !this->widget()->isAncestorOf(widget))
        return;
    m_pendingWidget = widget;
    m_pendingRect = rect;
    applyPendingTop();
}

void DetailScrollColumn::applyPendingTop()
{
    if (!m_pendingWidget)
        return;
    const int top = m_pendingWidget->mapTo(widget(), m_pendingRect.topLeft()).y();
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(std::clamp(top, bar->minimum(), bar->maximum()));
    if (top <= bar->maximum() && isVisible())
        m_pendingWidget = nullptr;
}

void DetailScrollColumn::keepVisible(QWidget *widget, const QRect &rect)
{
    if (!widget || !this->widget() || !this->widget()->isAncestorOf(widget))
        return;
    const QRect inContent(widget->mapTo(this->widget(), rect.topLeft()), rect.size());
    ensureVisible(inContent.center().x(), inContent.center().y(), 0, std::max(12, rect.height() / 2 + 12));
}

DetailScrollColumn *DetailScrollColumn::enclosing(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *column = qobject_cast<DetailScrollColumn *>(w))
            return column;
    return nullptr;
}

} // namespace ostrel

#include "moc_DetailScrollColumn.cpp"
