#pragma once

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel::app {

// What the main window's toolbar shows, from the window's state: the navigation buttons, the
// search field's width, the meeting status item and the help button. Pure.
struct TopBarButtonSpec {
    QString id;
    QString icon;
    QString help;
    bool enabled = true;
    int glyphPoints = 14;
    bool bold = true;  // otherwise semibold
    bool growsOnHover = true;
    bool tooltipAtTrailingEdge = false;
    friend bool operator==(const TopBarButtonSpec &, const TopBarButtonSpec &) = default;
};

enum class MeetingStatusKind { starting, capture, preparation, failure, ready, noConversation, discarded };

struct WindowToolbarInput {
    double windowWidth = 0;
    bool sidebarCollapsed = false;
    bool sidebarAvailable = true;
    bool mediaPreviewOpen = false;
    bool helpVisible = false;
    bool canGoBack = false;
    bool canGoForward = false;
    // The status of the current capture, when there is one to show.
    std::optional<MeetingStatusKind> meetingStatus;
};

struct WindowToolbarSpec {
    std::vector<TopBarButtonSpec> navigation;
    bool searchHidden = false;
    bool searchEnabled = true;
    int searchWidth = 520;
    bool showsMeetingStatus = false;
    int meetingControlWidth = 260;
    std::optional<TopBarButtonSpec> help;
};

// True while a capture is starting or recording.
bool meetingStatusShown(const std::optional<MeetingStatusKind> &kind);
int toolbarSearchWidth(double windowWidth, bool meetingStatus);
WindowToolbarSpec windowToolbarSpec(const WindowToolbarInput &input);

// Top-bar button look for a hover state: scale, plate and shadow opacities.
struct TopBarIconLook {
    double scale = 1.0;
    double plateOpacity = 0;
    double shadowOpacity = 0;
    double iconOpacity = 0.7;
    bool tooltip = false;
};
TopBarIconLook topBarIconLook(bool hovered, bool enabled, bool inheritedEnabled, bool growsOnHover, bool reduceMotion,
                              bool increasedContrast);
// The look a fraction `progress` of the way from `from` to `to`; the bubble is the target's.
TopBarIconLook mix(const TopBarIconLook &from, const TopBarIconLook &to, double progress);

} // namespace ostrel::app
