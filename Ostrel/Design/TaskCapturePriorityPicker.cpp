#include "Ostrel/Design/TaskCapturePriorityPicker.h"

#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/TaskDateColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>

namespace ostrel {

namespace {

// One 56 x 50 tile: the flag over the priority's name, on the accent at 0.12 when current.
class PriorityTile : public QAbstractButton {
public:
    PriorityTile(TaskPriority level, bool current, QWidget *parent) : QAbstractButton(parent), m_level(level)
    {
        setFixedSize(56, 50);
        setText(ostrel::title(level));
        setAccessibleName(text());
        // The current tile reads as selected.
        setCheckable(true);
        setChecked(current);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Environment::appearance(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        if (isChecked()) {
            QColor fill = AppPrimaryColor::shared().accentColor().resolve(a);
            fill.setAlphaF(0.12f);
            painter.fillPath(shape, fill);
        } else if (underMouse()) {
            painter.fillPath(shape, SystemColors::color(SystemColor::separator, a));
        }
        const QColor muted = SystemAppearance::secondaryTextColor().resolve(a);
        const std::optional<DynamicColor> flag = taskPriorityColor(m_level);
        const QIcon icon = Icons::symbolIcon(m_level == TaskPriority::none ? QStringLiteral("flag") : QStringLiteral("flag.fill"),
                                             flag ? flag->resolve(a) : muted);
        const int glyph = 18;
        icon.paint(&painter, QRect((width() - glyph) / 2, 7, glyph, glyph));
        QFont font = Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, isChecked() ? QFont::DemiBold : QFont::Normal));
        painter.setFont(font);
        painter.setPen(isChecked() ? SystemColors::color(SystemColor::label, a) : muted);
        painter.drawText(QRect(0, 7 + glyph + 5, width(), height() - 7 - glyph - 5), Qt::AlignHCenter | Qt::AlignTop, text());
    }

    // A click on the current tile reports it again rather than unchecking it.
    void nextCheckState() override {}

private:
    TaskPriority m_level;
};

} // namespace

TaskCapturePriorityPicker::TaskCapturePriorityPicker(TaskPriority current, std::function<void(TaskPriority)> onSet, QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("tasks.capture.priority.picker"));
    AppSurface::applyPopup(this);
    setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    for (TaskPriority level : {TaskPriority::none, TaskPriority::low, TaskPriority::medium, TaskPriority::high}) {
        auto *tile = new PriorityTile(level, level == current, this);
        tile->setObjectName(QStringLiteral("tasks.capture.priority.%1").arg(std::int64_t(level)));
        connect(tile, &QAbstractButton::clicked, this, [onSet, level] {
            if (onSet)
                onSet(level);
        });
        row->addWidget(tile);
        m_tiles.push_back(tile);
    }
}

void TaskCapturePriorityPicker::popup(QWidget *anchor)
{
    if (anchor)
        move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    show();
}

} // namespace ostrel
