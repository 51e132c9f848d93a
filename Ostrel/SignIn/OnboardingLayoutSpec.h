#pragma once

// The frame of the sign-in and first-run pages as plain values: whether the window is large
// enough for the tinted hero pane on the left, its width, the page's margins, and the hero's
// texts for each step (shown as they stand, not translated).

#include <QtCore/QSize>
#include <QtCore/QString>

namespace ostrel {

struct OnboardingLayoutSpec {
    bool spacious = false;
    int heroWidth = 0;
    int sideMargin = 28;
    int navigationTop = 44;
    // Two lines joined by one line break.
    QString title;
    QString subtitle;

    // Steps outside 0-5 take the sign-in texts.
    static OnboardingLayoutSpec make(int step, QSize window);
};

} // namespace ostrel
