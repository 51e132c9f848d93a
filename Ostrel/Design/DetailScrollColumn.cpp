#include "Ostrel/Design/DetailScrollColumn.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {

// The column at most its maximum width, centred in the room it is given: the room beside it is
// shared out evenly, in the same pass that places it.
class CentredColumnLayout final : public QLayout {
public:
    explicit CentredColumnLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~CentredColumnLayout() override { delete m_item; }
    void addItem(QLayoutItem *item) override
    {
        delete m_item;
        m_item = item;
    }
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem *itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem *takeAt(int index) override
    {
        if (index != 0)
            return nullptr;
        return std::exchange(m_item, nullptr);
    }
    QSize sizeHint() const override { return m_item ? m_item->sizeHint() : QSize(); }
    // The content's height follows its width: its least height is the one at the width it is
    // given, not the taller one it would need at its narrowest (a footer that stacks its row there).
    QSize minimumSize() const override { return m_item ? QSize(m_item->minimumSize().width(), 0) : QSize(); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    bool hasHeightForWidth() const override { return m_item && m_item->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return m_item ? m_item->heightForWidth(shown(width)) : -1; }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_item)
            return;
        const int width = shown(rect.width());
        m_item->setGeometry(QRect(rect.x() + (rect.width() - width) / 2, rect.y(), width, rect.height()));
    }

private:
    int shown(int room) const { return std::max(0, std::min(room, m_item->maximumSize().width())); }
    QLayoutItem *m_item = nullptr;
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
    auto *host = new QWidget(this);
    host->setObjectName(QStringLiteral("ostrel.detailColumn.host"));
    auto *centre = new CentredColumnLayout(host);
    m_column = new QWidget(host);
    m_column->setObjectName(QStringLiteral("ostrel.detailColumn.content"));
    if (spec.maxWidth > 0)
        m_column->setMaximumWidth(spec.maxWidth + 2 * spec.horizontalPadding);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(spec.horizontalPadding, spec.topPadding, spec.horizontalPadding, spec.bottomPadding);
    m_layout->setSpacing(0);
    centre->addWidget(m_column);
    setWidget(host);
    // setWidget turns the background filling on; the page's surface shows through.
    if (!spec.paintsBackground)
        host->setAutoFillBackground(false);
    m_marker = new SessionScrollMarker(this, SessionScrollMemory::shared());
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &DetailScrollColumn::applyPendingTop);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        m_pendingWidget = nullptr;
        m_pendingRestore.reset();
    });
}

DetailScrollColumn::~DetailScrollColumn()
{
    m_marker->save();
}

void DetailScrollColumn::setScrollContext(const SessionScrollContext &context)
{
    m_marker->update(context);
    // The content may reach its height only after a few passes (a text fitted to its width): the
    // remembered place is taken again as the range grows, until it is reached or the reader scrolls.
    m_pendingRestore.reset();
    if (context.restore && context.ready)
        if (const auto key = SessionScrollMemory::shared().key(context.key))
            if (const auto position = SessionScrollMemory::shared().position(*key))
                m_pendingRestore = int(position->offset.y());
    applyPendingTop();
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
    m_pendingRestore.reset();
    m_pendingWidget = widget;
    m_pendingRect = rect;
    applyPendingTop();
}

void DetailScrollColumn::applyPendingTop()
{
    QScrollBar *bar = verticalScrollBar();
    if (m_pendingRestore) {
        bar->setValue(std::clamp(*m_pendingRestore, bar->minimum(), bar->maximum()));
        if (*m_pendingRestore <= bar->maximum() && isVisible())
            m_pendingRestore.reset();
    }
    if (!m_pendingWidget)
        return;
    const int top = m_pendingWidget->mapTo(widget(), m_pendingRect.topLeft()).y();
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
