#pragma once

// The illustration under the hero pane's title: a small scene of tilted miniature cards (tasks,
// a note, calendar pages, capture tiles, a beta badge, the brand mark) that slide, turn and fade
// into place when shown. Decorative only: hidden from assistive technology.

#include <QtCore/QElapsedTimer>
#include <QtCore/QRectF>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <optional>
#include <vector>

namespace ostrel {

// How an item arrives: from its starting scale, offset, turn and opacity to rest, along one curve.
struct ArtEntrance {
    double duration = 0;
    double delay = 0;
    double scale = 1;
    double x = 0;
    double y = 0;
    double angle = 0;
    double startingOpacity = 1;

    struct State {
        double opacity = 1;
        double scale = 1;
        double angle = 0;
        double dx = 0;
        double dy = 0;
        friend bool operator==(const State &, const State &) = default;
    };
    // The item `elapsed` seconds after it came on screen; at rest throughout with reduced motion.
    State at(double elapsed, bool reduceMotion) const;
    double end() const { return delay + duration; }
};

struct OnboardingArtItem {
    enum class Kind { tasks, notes, date, agenda, eventRow, voice, speaker, badge, caption, beta, brand };
    Kind kind;
    // Placed at rest on the canvas, before its own turn; a zero height is the content's own.
    QRectF frame;
    double rotation = 0;
    std::optional<QColor> fill;
    double radius = 0;
    bool shadow = false;
    std::optional<ArtEntrance> entrance;
};

// Where the date card of the collage sets its three rows, in the card's own 140 x 126 frame.
struct OnboardingDateCardRows {
    QRectF weekday, day, strip;
};
OnboardingDateCardRows onboardingDateCardRows();

// The items of a step's scene on a canvas `width` wide, in drawing order. Steps other than 2-5
// show the tasks-and-notes collage.
std::vector<OnboardingArtItem> onboardingHeroScene(int step, double width);

class OnboardingHero : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingHero(int step, QWidget *parent = nullptr);
    // A new step is a new scene: its items enter again.
    void setStep(int step);
    int step() const { return m_step; }
    // Seconds since the scene came on screen, as its items are drawn.
    double elapsed() const;
    bool resting() const;
    // Room drawn around the canvas on every side, for turned cards and shadows that reach past it.
    static constexpr int bleed = 40;
    QRect canvas() const { return rect().adjusted(bleed, bleed, -bleed, -bleed); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void restart();
    bool reduceMotion() const;

    int m_step;
    QElapsedTimer m_clock;
    QTimer m_frames;
};

} // namespace ostrel
