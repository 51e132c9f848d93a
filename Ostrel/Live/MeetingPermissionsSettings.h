#pragma once

// The "Permissions" section of the meeting settings: microphone, system audio and speaker names,
// each with its state and the one action that can fix a missing permission. A plain value the
// settings window renders; it keeps no state and calls out through its four actions.

#include <QtCore/QString>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel::live {

enum class PermissionAccess { granted, denied, notDetermined, unknown };

struct PermissionRowSpec {
    QString title;
    QString description;
    QString status;
    enum class Icon { none, check, warning } icon = Icon::none;
    QString statusIdentifier;
    struct Button {
        QString title;
        QString accessibilityLabel;
        QString identifier;
        std::function<void()> action;
    };
    std::optional<Button> button;
};

struct MeetingPermissionsSettings {
    PermissionAccess microphone = PermissionAccess::unknown;
    PermissionAccess systemAudio = PermissionAccess::unknown;
    bool speakerNamesAllowed = false;
    std::function<void()> requestMicrophone;
    std::function<void()> openMicrophoneSettings;
    std::function<void()> openSystemAudioSettings;
    std::function<void()> setUpSpeakerNames;

    QString title() const;
    std::vector<PermissionRowSpec> rows() const;
    // The accessibility help under the rows, while speaker names are not set up.
    bool showsAccessibilityHelp() const { return !speakerNamesAllowed; }
    // That help: where this desktop turns on what speaker names need.
    static QString accessibilityHelp();
    std::optional<QString> note() const;

    static QString statusLabel(PermissionAccess access, bool probed, bool optional);
};

} // namespace ostrel::live
