#pragma once

// The "Permissions" section of the meeting settings: one row per permission with its state and
// the one button that can fix it, the speaker-names help while that is not set up, and the note
// about the system-audio check. Rebuilt from a new value whenever a permission changes.

#include "Ostrel/Live/MeetingPermissionsSettings.h"

#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace ostrel::transcript {

class MeetingPermissionsSection : public QWidget {
    Q_OBJECT
public:
    explicit MeetingPermissionsSection(QWidget *parent = nullptr);
    void setSettings(live::MeetingPermissionsSettings settings);

    // The help shown while speaker names are not set up.
    static QString speakerNamesHelp();

private:
    void rebuild();

    live::MeetingPermissionsSettings m_settings;
    QLabel *m_title = nullptr;
    QWidget *m_group = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace ostrel::transcript
