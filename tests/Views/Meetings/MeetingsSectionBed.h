#pragma once

#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/support/TempFolder.h"

#include <functional>
#include <memory>

namespace ostrel::test {

// A meetings section over a window state of its own, signed in or out, for a test of one of the
// page's parts; `adjust` adds to the section's services.
struct MeetingsSectionBed {
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    NotificationCenter center;
    std::unique_ptr<WindowState> state;
    std::unique_ptr<MeetingsSection> section;

    explicit MeetingsSectionBed(bool signedIn, const std::function<void(MeetingsSection::Services &)> &adjust = {})
    {
        WindowState::Environment env;
        env.signedIn = [signedIn] { return signedIn; };
        env.defaults = &defaults;
        state = std::make_unique<WindowState>(env);
        state->contentShown();
        section = std::make_unique<MeetingsSection>(*state, center);
        MeetingsSection::Services s;
        s.signedIn = [signedIn] { return signedIn; };
        if (adjust)
            adjust(s);
        section->setServices(s);
    }
};

} // namespace ostrel::test
