#include "Ostrel/Live/MeetingPermissionsSettings.h"

#include <QtCore/QCoreApplication>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::live {
namespace {

QString settingsText(const char *text)
{
    return Strings::TextLookup::localizedText(text);
}

PermissionRowSpec::Icon iconFor(PermissionAccess access)
{
    if (access == PermissionAccess::granted)
        return PermissionRowSpec::Icon::check;
    return access == PermissionAccess::denied ? PermissionRowSpec::Icon::warning : PermissionRowSpec::Icon::none;
}

} // namespace

QString MeetingPermissionsSettings::title() const
{
    return settingsText("Permissions");
}

QString MeetingPermissionsSettings::statusLabel(PermissionAccess access, bool probed, bool optional)
{
    if (optional)
        return access == PermissionAccess::granted ? settingsText("Allowed") : settingsText("Not set up");
    switch (access) {
    case PermissionAccess::granted: return probed ? settingsText("Last check passed") : settingsText("Allowed");
    case PermissionAccess::denied: return probed ? settingsText("Unavailable") : settingsText("Access off");
    case PermissionAccess::notDetermined: return probed ? settingsText("Not checked yet") : settingsText("Not set up yet");
    case PermissionAccess::unknown: return probed ? settingsText("Not checked yet") : settingsText("Couldn’t check access");
    }
    return {};
}

std::vector<PermissionRowSpec> MeetingPermissionsSettings::rows() const
{
    std::vector<PermissionRowSpec> out;

    PermissionRowSpec mic{settingsText("Microphone"), settingsText("Your voice."), statusLabel(microphone, false, false),
                          iconFor(microphone), {}, std::nullopt};
    if (microphone == PermissionAccess::notDetermined)
        mic.button = PermissionRowSpec::Button{settingsText("Allow"), settingsText("Request microphone access"), {}, requestMicrophone};
    else if (microphone == PermissionAccess::denied || microphone == PermissionAccess::unknown)
        mic.button = PermissionRowSpec::Button{settingsText("Open settings"), settingsText("Open sound settings for the microphone"), {},
                                               openMicrophoneSettings};
    out.push_back(std::move(mic));

    PermissionRowSpec system{settingsText("System audio"), settingsText("Sound from your call."), statusLabel(systemAudio, true, false),
                             iconFor(systemAudio), {}, std::nullopt};
    if (systemAudio != PermissionAccess::granted)
        system.button = PermissionRowSpec::Button{settingsText("Open settings"), settingsText("Open sound settings for system audio"),
                                                  {}, openSystemAudioSettings};
    out.push_back(std::move(system));

    const PermissionAccess names = speakerNamesAllowed ? PermissionAccess::granted : PermissionAccess::notDetermined;
    PermissionRowSpec speakers{settingsText("Speaker names"), settingsText("Optional. Uses Accessibility access."),
                               statusLabel(names, false, true), iconFor(names),
                               QStringLiteral("ostrel.settings.speaker-names-status"), std::nullopt};
    if (!speakerNamesAllowed)
        speakers.button = PermissionRowSpec::Button{settingsText("Set up"), settingsText("Set up speaker names"),
                                                    QStringLiteral("ostrel.settings.setup-speaker-names"), setUpSpeakerNames};
    out.push_back(std::move(speakers));
    return out;
}

QString MeetingPermissionsSettings::accessibilityHelp()
{
    return settingsText("Speaker names are read from your call program's window through the desktop's accessibility service. "
                        "Turn on assistive technologies in your desktop's accessibility settings, then restart the call program.");
}

std::optional<QString> MeetingPermissionsSettings::note() const
{
    if (systemAudio == PermissionAccess::notDetermined || systemAudio == PermissionAccess::unknown)
        return settingsText("System audio is checked when you take notes.");
    return std::nullopt;
}

} // namespace ostrel::live
