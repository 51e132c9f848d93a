/*
 * Builds a fixed-height label with a day's name and makes assistive technology announce it as a
 * heading. The first header constructed registers an accessibility factory, which then serves the
 * later ones as well.
 */
#include "Ostrel/Meetings/MeetingDayHeader.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/UpcomingMeetingRows.h"

#include <QtWidgets/QAccessibleWidget>

namespace ostrel {

namespace {

// Announced as a heading, named by its day.
class DayHeaderAccessible : public QAccessibleWidget {
public:
    explicit DayHeaderAccessible(QWidget *header) : QAccessibleWidget(header, QAccessible::Heading) {}
    // The name is read from the label at each request, so it follows a later change of text.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// Qt offers the factory class names of other objects too; null leaves those to other factories.
// The name compared includes the namespace, so renaming or moving the class must be matched here.
QAccessibleInterface *dayHeaderAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ostrel::MeetingDayHeader") && object->isWidgetType())
        return new DayHeaderAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

MeetingDayHeader::MeetingDayHeader(Date date, Date now, const GregorianCalendar &calendar, QWidget *parent)
    : QLabel(UpcomingMeetingRows::dayHeader(date, now, calendar), parent)
{
    // A function-local static is initialised once, so the factory is not installed again for each
    // header. The comma expression only supplies a value to store.
    static const bool installed = (QAccessible::installFactory(dayHeaderAccessible), true);
    Q_UNUSED(installed);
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
