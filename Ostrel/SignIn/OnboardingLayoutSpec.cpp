/*
 * Picks the hero's two-line title and subtitle by step, and works out the hero's width, the side
 * margin and the navigation's top padding from the window's size alone.
 */
#include "Ostrel/SignIn/OnboardingLayoutSpec.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

OnboardingLayoutSpec OnboardingLayoutSpec::make(int step, QSize window)
{
    struct Texts {
        const char *first;
        const char *second;
        const char *subtitle;
    };
    static const Texts texts[] = {
        {"Notes, tasks,", "meetings and calendar.", "Together in one app."},
        {"Bring your content", "to Ostrel.", "Copy notes and tasks from the apps you already use."},
        {"See your", "upcoming meetings.", "Keep your calendar alongside your notes and tasks."},
        {"Meeting notes,", "without a bot.", "Capture your voice and call audio from your computer."},
        {"Try Ostrel", "during beta.", "Free during beta. No payment details needed."},
        {"Your setup", "is complete.", "Start using Ostrel."},
    };
    const Texts &t = texts[step >= 0 && step <= 5 ? step : 0];
    OnboardingLayoutSpec s;
    // Both sides must be large enough: a window 1200 wide and 700 high gets no hero.
    s.spacious = window.width() >= 940 && window.height() >= 780;
    // A window 940 wide gives 404 (404.2 rounded down), and the cap of 480 is reached at 1117.
    s.heroWidth = s.spacious ? int(std::min(std::floor(0.43 * window.width()), 480.0)) : 0;
    s.sideMargin = window.width() < 760 ? 28 : 62;
    s.navigationTop = s.spacious ? 63 : 44;
    s.title = QString::fromUtf8(t.first) + QLatin1Char('\n') + QString::fromUtf8(t.second);
    s.subtitle = QString::fromUtf8(t.subtitle);
    return s;
}

} // namespace ostrel
