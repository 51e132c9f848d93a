#include "Ostrel/Meetings/MeetingsListHeader.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace ostrel {

namespace {
QString headerText(const char *key) { return Strings::TextLookup::localizedText(key); }
} // namespace

MeetingsListHeader::MeetingsListHeader(QWidget *parent)
    : AppSidebarHeader(QString(), SidebarHeaderRole::collection, false, {}, QString(), HeaderActionStyle::subtleSolid, parent)
{
    setObjectName(QStringLiteral("meetings.list.header"));
    titleLabel()->setObjectName(QStringLiteral("meetings.list.title"));
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("meetings.list.header.controls"));
    m_controlsRow = new QHBoxLayout(m_controls);
    m_controlsRow->setContentsMargins(0, 0, 0, 0);
    m_controlsRow->setSpacing(kControlsSpacing);
    // The list's order, kept between runs: newest or oldest day first, or by title.
    m_sort = new DetailCommandMenu(QStringLiteral("slider.horizontal.3"), headerText("Sort"), m_controls);
    m_sort->setAccessibilityID(QStringLiteral("meetings.list.sort"));
    m_controlsRow->addWidget(m_sort);
    m_filter = new DetailCommandMenu(QStringLiteral("line.3.horizontal.decrease"), headerText("Meeting filters"), m_controls);
    m_filter->setObjectName(QStringLiteral("meetings.list.filter"));
    m_controlsRow->addWidget(m_filter);
    // An icon in the primary look: a title would push the list's title out of a narrow column.
    m_takeNotes = new DetailActionButton(QStringLiteral("square.and.pencil"), headerText("Take notes"), m_controls);
    m_takeNotes->setStyle(HeaderActionStyle::appPrimary);
    m_takeNotes->setObjectName(QStringLiteral("meetings.takeNotes"));
    m_controlsRow->addWidget(m_takeNotes);
    m_controls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addTrailing(m_controls);
    m_controls->installEventFilter(this);
}

int MeetingsListHeader::controlsSpacing() const { return m_controlsRow->spacing(); }

int MeetingsListHeader::spacingFor(int room, int titleWidth, int controlsWidth, int controls)
{
    if (controls < 2)
        return kControlsSpacing;
    const int gaps = controls - 1;
    // The title sits one gap of the header's own row before the controls.
    const int left = room - titleWidth - kControlsSpacing - controlsWidth;
    return std::clamp(left / gaps, kNarrowestControlsSpacing, int(kControlsSpacing));
}

bool MeetingsListHeader::event(QEvent *event)
{
    const bool handled = AppSidebarHeader::event(event);
    // A new width, a new title or a control shown or hidden: the gaps are measured again.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        fitControls();
    return handled;
}

bool MeetingsListHeader::eventFilter(QObject *watched, QEvent *event)
{
    // A control shown or hidden lays out the controls first: measured then, the title never
    // waits a pass for its room.
    if (watched == m_controls && event->type() == QEvent::LayoutRequest)
        fitControls();
    return AppSidebarHeader::eventFilter(watched, event);
}

void MeetingsListHeader::fitControls()
{
    int controls = 0;
    int controlsWidth = 0;
    for (QWidget *control : {static_cast<QWidget *>(m_sort), static_cast<QWidget *>(m_filter), static_cast<QWidget *>(m_takeNotes)}) {
        if (control->isHidden())
            continue;
        ++controls;
        controlsWidth += control->sizeHint().width();
    }
    const QMargins padding = contentsMargins() + layout()->contentsMargins();
    const int room = width() - padding.left() - padding.right();
    const int title = titleLabel()->text().isEmpty() ? 0 : titleLabel()->sizeHint().width();
    const int spacing = spacingFor(room, title, controlsWidth, controls);
    if (spacing == m_controlsRow->spacing())
        return;
    m_controlsRow->setSpacing(spacing);
    // Laid out again now, so the title never shows cut for the one pass in between.
    m_controls->updateGeometry();
    layout()->invalidate();
    layout()->activate();
}

} // namespace ostrel

#include "moc_MeetingsListHeader.cpp"
