#include "Ostrel/Meetings/MeetingDayHeader.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/UpcomingMeetingRows.h"

namespace ostrel {

MeetingDayHeader::MeetingDayHeader(Date date, Date now, const GregorianCalendar &calendar, QWidget *parent)
    : QLabel(UpcomingMeetingRows::dayHeader(date, now, calendar), parent)
{
    setFont(Typography::font(kPointSize, QFont::Medium));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText,
                     SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), Environment::appearance(parent)));
    setPalette(palette);
    setContentsMargins(18, 14, 18, 4);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAccessibleName(text());
}

} // namespace ostrel

#include "moc_MeetingDayHeader.cpp"
