/*
 * Turns the current meetings into a modal question and the answer into a MeetingChoice. The
 * pop-up's rows come from items(), whose order choose() relies on to map the selected row back to
 * a meeting. An answer counts only when the dialog's action button ran; any other way out is a
 * cancellation.
 */
#include "Ostrel/Meetings/MeetingChooser.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QLocale>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::app::MeetingChooser {

namespace S = ostrel::Strings;

// The entry without a meeting comes first, so row 0 stands for none and row i for meetings[i - 1].
// Adding or sorting rows here means changing the index arithmetic in choose() too.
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
    // The house sheet: "Take notes" is the default and takes Return; Cancel and Escape leave it.
    AppDialogPresentation box(S::CaptureSelection::chooseAMeeting(), true, true, parent);
    box.setObjectName(QStringLiteral("ostrel.meeting-chooser"));
    auto *message = new QWidget;
    auto *column = new QVBoxLayout(message);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *text = new QLabel(S::CaptureSelection::moreThanOneMeetingIs(), message);
    text->setObjectName(QStringLiteral("ostrel.meeting-chooser.message"));
    text->setWordWrap(true);
    QPalette p = text->palette();
    const Appearance a = AppearanceMonitor::shared().current();
    p.setColor(QPalette::WindowText, compositeOver(SystemAppearance::secondaryLabel().resolve(a),
                                                   SystemColors::color(SystemColor::textBackground, a)));
    text->setPalette(p);
    column->addWidget(text);
    auto *list = new QComboBox(message);
    list->setObjectName(QStringLiteral("ostrel.meeting-chooser.list"));
    list->setAccessibleName(S::CaptureSelection::chooseAMeeting());
    list->addItems(items(meetings));
    list->setFixedSize(360, 30);
    column->addWidget(list);
    box.setMessage(message);
    // Set only by the action's callback, which runs inside exec(), so the reference to this local
    // stays valid while it can be used.
    bool take = false;
    box.addAction(S::Meeting::takeNotes(), ButtonRole::none, [&take] { take = true; })
        ->setObjectName(QStringLiteral("ostrel.meeting-chooser.take"));
    styleAppAlert(box);
    box.exec();
    if (!take)
        return {MeetingChoice::Kind::cancelled, std::nullopt};
    const int index = list->currentIndex();
    // Row 0 and the -1 of a combo box without a selection both mean no meeting. With two meetings
    // the rows are 0 to 2, and row 2 gives meetings[1].
    if (index <= 0 || index > int(meetings.size()))
        return {MeetingChoice::Kind::noMeeting, std::nullopt};
    return {MeetingChoice::Kind::chosen, meetings[std::size_t(index - 1)]};
}

} // namespace ostrel::app::MeetingChooser
