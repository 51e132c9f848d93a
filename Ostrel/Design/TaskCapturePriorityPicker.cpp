/*
 * Shows a popup of priority tiles and hands the clicked tile's priority to the caller's function.
 * Each tile is told at construction whether it is the current one and nothing updates that later,
 * so a changed priority needs a new picker. The constructor fills the tile list and remembers the
 * current tile; popup then places and shows the window, and the show event moves the focus to that
 * tile. A click does not close the popup here: that is left to the code that opened it.
 */
#include "Ostrel/Design/TaskCapturePriorityPicker.h"

#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/DesignAccessibility.h"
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

// One 56 x 50 tile: the flag over the priority's name, on the accent at 0.12 when current; the
// design's inline action look gives its hover, press and contrast outline.
class PriorityTile : public StyledButton {
public:
    PriorityTile(TaskPriority level, bool current, QWidget *parent) : StyledButton(parent), m_level(level)
    {
        setLook(InlineActionStyle{7, true});
        setFixedSize(56, 50);
        setText(ostrel::title(level));
        setAccessibleName(text());
        setFocusPolicy(Qt::StrongFocus);
        // Kept as a dynamic property because this class is local to the file and callers hold the
        // tiles as plain buttons; the picker's static isCurrent reads it back without a cast.
        setProperty(kCurrentProperty, current);
        // A button; the current tile reads as the selected one.
        DesignAccessibility::setSelected(this, current);
        setCursor(Qt::PointingHandCursor);
    }

    static constexpr const char *kCurrentProperty = "ostrel.currentPriority";
    bool isCurrent() const { return property(kCurrentProperty).toBool(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Environment::appearance(this);
        if (isCurrent()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            QColor fill = AppPrimaryColor::shared().accentColor().resolve(a);
            fill.setAlphaF(0.12f);
            painter.fillPath(shape, fill);
        }
        // The chrome goes over the accent fill, and the label opacity is set after both, so it
        // dims the flag and the name alone.
        const ButtonSpec spec = currentSpec();
        paintChrome(painter, spec);
        painter.setOpacity(spec.labelOpacity);
        const QColor muted = SystemAppearance::secondaryTextColor().resolve(a);
        const std::optional<DynamicColor> flag = taskPriorityColor(m_level);
        const QIcon icon = Icons::symbolIcon(m_level == TaskPriority::none ? QStringLiteral("flag") : QStringLiteral("flag.fill"),
                                             flag ? flag->resolve(a) : muted);
        const int glyph = 18;
        // The flag covers 7 to 25 from the top and the name starts at 7 + 18 + 5 = 30, which
        // leaves it 20 of the tile's 50 pixels.
        icon.paint(&painter, QRect((width() - glyph) / 2, 7, glyph, glyph));
        QFont font = Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, isCurrent() ? QFont::DemiBold : QFont::Normal));
        painter.setFont(font);
        painter.setPen(isCurrent() ? SystemColors::color(SystemColor::label, a) : muted);
        painter.drawText(QRect(0, 7 + glyph + 5, width(), height() - 7 - glyph - 5), Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    TaskPriority m_level;
};

} // namespace

TaskCapturePriorityPicker::TaskCapturePriorityPicker(TaskPriority current, std::function<void(TaskPriority)> onSet, QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("tasks.capture.priority.picker"));
    // The popup's name, as the button that opens it reads.
    setAccessibleName(Strings::IOS::priority());
    AppSurface::applyPopup(this);
    setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    for (TaskPriority level : {TaskPriority::none, TaskPriority::low, TaskPriority::medium, TaskPriority::high}) {
        auto *tile = new PriorityTile(level, level == current, this);
        tile->setObjectName(QStringLiteral("tasks.capture.priority.%1").arg(std::int64_t(level)));
        // Each tile keeps its own copy of the function. It may be empty: the inline capture passes
        // none and connects to the tiles itself.
        connect(tile, &QAbstractButton::clicked, this, [onSet, level] {
            if (onSet)
                onSet(level);
        });
        row->addWidget(tile);
        m_tiles.push_back(tile);
        if (level == current)
            m_current = tile;
    }
}

bool TaskCapturePriorityPicker::isCurrent(const QAbstractButton *tile)
{
    // A null tile gives false, and so does a button that never had the property, since an unset
    // property converts to false.
    return tile && tile->property(PriorityTile::kCurrentProperty).toBool();
}

void TaskCapturePriorityPicker::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // The keys start on the current tile, however the picker was opened.
    if (m_current)
        m_current->setFocus(Qt::PopupFocusReason);
}

void TaskCapturePriorityPicker::popup(QWidget *anchor)
{
    // A popup is a window of its own and is placed in screen coordinates, hence the mapping. With
    // an anchor 28 high its top edge lands 32 below the anchor's top, a gap of 4. Without an
    // anchor the position is left as it is.
    if (anchor)
        move(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    show();
}

} // namespace ostrel
