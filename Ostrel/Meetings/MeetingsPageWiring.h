#pragma once

// The program's parts behind the meetings page: the read cache, the save queue, the sync queue
// and the service for the selected meeting, the capture start and the clipboard.

#include "Ostrel/Meetings/MeetingsPage.h"

namespace ostrel {
class MeetingsSection;
}

namespace ostrel::capture {
class MeetingCompletionCenter;
class PermissionsService;
}

namespace ostrel::app {

class AppState;
class WindowRequests;

MeetingDetailModel::Services meetingDetailServices();
MeetingCaptureDocument::Services meetingCaptureServices(AppState *state, WindowRequests *requests);
// `permissions` is the program's shared one when none.
MeetingsPage::Services meetingsPageServices(AppState *state, WindowRequests *requests,
                                            capture::PermissionsService *permissions = nullptr);
// The meetings page over the window's meetings section.
// `calendarAppEnabled` tells whether the Calendar page is on, where a series' follow-ups are planned;
// `completions` marks the rows of meetings whose completion notice is unread.
QWidget *makeMeetingsPage(MeetingsSection &section, AppState *state, WindowRequests *requests,
                          std::function<bool()> calendarAppEnabled = {},
                          capture::MeetingCompletionCenter *completions = nullptr);

} // namespace ostrel::app
