#pragma once

// A card's pausable countdown, and the recogniser that turns horizontal two-finger scrolling
// over a card into following, sliding back or dismissing it.

#include <QtCore/QDateTime>

#include <optional>

namespace ostrel {

struct NotificationCountdown {
    double duration = 0;
    double elapsed = 0;
    std::optional<QDateTime> resumedAt;
    bool finished = false;

    static NotificationCountdown start(double seconds, const QDateTime &now);
    void setHeld(bool held, const QDateTime &now);
    double remaining(const QDateTime &now) const;
    int remainingSeconds(const QDateTime &now) const;   // rounded up, never below 0
    double progress(const QDateTime &now) const;        // remaining over duration; 0 for none
};

struct NotificationSwipeDismissGesture {
    static constexpr double kDecideDistance = 8;
    static constexpr double kDismissDistance = 72;

    enum class Phase { began, changed, ended, cancelled };
    struct Answer {
        enum class Kind { ignore, follow, cancel, dismiss } kind = Kind::ignore;
        double offset = 0;
        friend bool operator==(const Answer &, const Answer &) = default;
    };

    bool tracking = false;
    bool horizontal = false;
    bool rejected = false;
    double x = 0;
    double y = 0;

    Answer update(Phase phase, bool precise, bool momentum, double dx, double dy);

private:
    void reset() { *this = {}; }
    Answer decide(Phase phase);
    Answer release();
};

} // namespace ostrel
