/*
 * Builds the header's three trailing controls inside one container widget, laid out in a row and
 * handed to the base header as a single trailing item. The base header starts with an empty title.
 * Labels are looked up once, during construction, and the accessors then hand out the widgets made
 * here.
 */
#include "Ostrel/Meetings/MeetingsListHeader.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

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
    // A layout without explicit margins takes the style's defaults, which would push the controls
    // in from the header's edge.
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
    // Fixed in both directions holds the group at its size hint, so the header's layout can
    // neither squeeze nor stretch the buttons.
    m_controls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addTrailing(m_controls);
}

// Read from the live layout, not from the constant, so it reports the gap really in use.
int MeetingsListHeader::controlsSpacing() const { return m_controlsRow->spacing(); }

} // namespace ostrel

#include "moc_MeetingsListHeader.cpp"
