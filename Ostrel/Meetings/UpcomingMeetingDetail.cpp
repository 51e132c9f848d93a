#include "Ostrel/Meetings/UpcomingMeetingDetail.h"

#include "Ostrel/Meetings/UpcomingMeetingRows.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

QString upcomingDetailText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

} // namespace

UpcomingMeetingDetail::UpcomingMeetingDetail(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ostrel.meeting.upcoming"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 20);
    v->setSpacing(8);
    auto *header = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("ostrel.meeting.upcoming.title"));
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.5);
    m_title->setFont(font);
    header->addWidget(m_title, 1);
    m_join = new QPushButton(upcomingDetailText("Join"), this);
    m_join->setObjectName(QStringLiteral("ostrel.meeting.upcoming.join"));
    connect(m_join, &QPushButton::clicked, this, [this] {
        if (m_event && m_actions.join)
            if (const auto url = m_event->joinURL())
                m_actions.join(*url);
    });
    header->addWidget(m_join);
    m_takeNotes = new QPushButton(upcomingDetailText("Take notes"), this);
    m_takeNotes->setObjectName(QStringLiteral("ostrel.meeting.upcoming.take-notes"));
    m_takeNotes->setDefault(true);
    connect(m_takeNotes, &QPushButton::clicked, this, [this] {
        if (m_event && m_actions.takeNotes && (!m_actions.canTakeNotes || m_actions.canTakeNotes()))
            m_actions.takeNotes(*m_event);
    });
    header->addWidget(m_takeNotes);
    v->addLayout(header);
    for (QLabel **label : {&m_when, &m_where, &m_people, &m_saved}) {
        *label = new QLabel(this);
        (*label)->setWordWrap(true);
        (*label)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(*label);
    }
    m_when->setObjectName(QStringLiteral("ostrel.meeting.upcoming.when"));
    m_where->setObjectName(QStringLiteral("ostrel.meeting.upcoming.where"));
    m_people->setObjectName(QStringLiteral("ostrel.meeting.upcoming.people"));
    m_saved->setObjectName(QStringLiteral("ostrel.meeting.upcoming.saved"));
    m_saved->setText(upcomingDetailText("Showing saved event details."));
    v->addStretch(1);
}

void UpcomingMeetingDetail::show(const UpcomingEvent &event, bool saved, Date now)
{
    m_event = event;
    m_title->setText(event.title.trimmed().isEmpty() ? upcomingDetailText("Untitled meeting") : event.title);
    m_when->setText(UpcomingMeetingRows::dayTitle(event.startsAt, now, m_calendar) + QStringLiteral(" · ") +
                    UpcomingMeetingRows::timeRange(event, m_calendar));
    const QString where = event.location.value_or(QString()).trimmed();
    m_where->setText(where);
    m_where->setVisible(!where.isEmpty());
    QStringList people = event.attendees;
    if (event.organizer && !people.contains(*event.organizer))
        people.prepend(*event.organizer);
    m_people->setText(people.join(QStringLiteral(", ")));
    m_people->setVisible(!people.isEmpty());
    m_saved->setVisible(saved);
    m_join->setVisible(event.joinURL().has_value());
    m_takeNotes->setEnabled(!m_actions.canTakeNotes || m_actions.canTakeNotes());
}

} // namespace ostrel
