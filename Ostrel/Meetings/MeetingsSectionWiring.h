#pragma once

// The program's parts behind the window's meetings section: the account, the read cache, the
// service, the capture and the foreground gate as its services, and the app state's changes as
// its reactions.

#include "Ostrel/Meetings/MeetingsSection.h"

namespace ostrel {
class MeetingChatArchive;
class NotificationCenter;
class OpHub;
class ReadCache;
}

namespace ostrel::capture {
class MeetingCompletionObservers;
}

namespace ostrel::app {

class AppState;
class WindowRequests;

struct MeetingsSectionSources {
    std::function<bool()> signedIn;
    std::function<std::optional<QString>()> accountUserID;
    std::function<void(MeetingsSection::Done)> validAccessToken;
    // The signed-in account's sync scope.
    std::function<std::optional<QString>()> scope;
    ReadCache *cache = nullptr;
    // Where changes of meetings go; none leaves the section without them.
    OpHub *hub = nullptr;
    // The meeting chat's per-meeting choices.
    MeetingChatArchive *chats = nullptr;
    // The capture; none in a window without one.
    AppState *state = nullptr;
    // The window's requests: a meeting to reveal, taken by the section.
    WindowRequests *requests = nullptr;
    // Where a discarded meeting is announced.
    NotificationCenter *center = nullptr;
    // The ids of the captures on disk that need recovery, leaving out the running one.
    std::function<QStringList(std::optional<QString> excluding)> recoveryJobs;

    // The sign-in client, the shared read cache, the sync queue's scope, the default centre.
    static MeetingsSectionSources program(AppState *state, WindowRequests *requests);
};

MeetingsSection::Services meetingsSectionServices(MeetingsSectionSources sources);

// Hands the section its services and feeds it the window's reveal requests and the app state's
// changes: the end of a capture start, a capture turning busy, phase changes, the session status
// and discarded meetings ("ostrel.meetingDiscarded").
void connectMeetingsSection(MeetingsSection &section, const QWidget &view, AppState &state, WindowRequests &requests, MeetingsSectionSources sources);

// The completion notices count the finished meeting whose fresh notes the section shows as seen.
void followOpenMeetingNotes(capture::MeetingCompletionObservers &observers, MeetingsSection &section, WindowState &window);

} // namespace ostrel::app
