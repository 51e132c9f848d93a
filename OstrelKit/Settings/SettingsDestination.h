#pragma once

namespace ostrel {

// The addressable rows of the settings window, in their declared order.
enum class SettingsDestination {
    general,
    appearance,
    automaticChecks,
    automaticDownloads,
    analytics,
    startup,
    notifications,
    meetings,
    microphone,
    systemAudio,
    speakerNames,
    meetingReminders,
    callDetection,
    callCooldown,
    autoStop,
    troubleshooting,
    calendars,
    notes,
    vocabulary,
    vocabularyImport,
    imports,
    profile,
    email,
    name,
    password,
    googleSignIn,
    usage,
    devices,
    signOut,
};

} // namespace ostrel
