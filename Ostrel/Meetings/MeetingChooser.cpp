#include "Ostrel/Meetings/MeetingChooser.h"

#include "Ostrel/Design/SmallViews.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QLocale>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace ostrel::app::MeetingChooser {

namespace S = ostrel::Strings;

QStringList items(const std::vector<UpcomingEvent> &meetings)
{
    const QString separator = QStringLiteral(" \u00B7 ");
    QStringList entries{S::CaptureSelection::withoutACalendarMeeting()};
    for (const UpcomingEvent &event : meetings) {
        QString entry = event.title + separator
                        + QLocale().toString(event.startsAt.toQDateTime().toLocalTime().time(), QLocale::ShortFormat);
        if (event.localEventID)
            entry += separator + S::CaptureSelection::fromThisMac();
        entries.append(entry);
    }
    return entries;
}

MeetingChoice choose(const std::vector<UpcomingEvent> &meetings, QWidget *parent)
{
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("ostrel.meeting-chooser"));
    box.setText(S::CaptureSelection::chooseAMeeting());
    box.setInformativeText(S::CaptureSelection::moreThanOneMeetingIs());
    QPushButton *take = box.addButton(S::Meeting::takeNotes(), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(take);
    auto *list = new QComboBox(&box);
    list->setObjectName(QStringLiteral("ostrel.meeting-chooser.list"));
    list->setAccessibleName(S::CaptureSelection::chooseAMeeting());
    list->addItems(items(meetings));
    list->setFixedSize(360, 30);
    // The pop-up sits under the texts, in the message box's own grid.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addWidget(list, grid->rowCount(), 0, 1, grid->columnCount());
    styleAppAlert(box);
    box.exec();
    if (box.clickedButton() != take)
        return {MeetingChoice::Kind::cancelled, std::nullopt};
    const int index = list->currentIndex();
    if (index <= 0 || index > int(meetings.size()))
        return {MeetingChoice::Kind::noMeeting, std::nullopt};
    return {MeetingChoice::Kind::chosen, meetings[std::size_t(index - 1)]};
}

} // namespace ostrel::app::MeetingChooser
