#pragma once

#include "Ostrel/Design/Motion.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <array>

class QPushButton;

namespace ostrel {

// The bar over the setup pages: "Back" from step 1 on, and five capsules of progress (signing up
// is the first). The owner passes the step and what Back does.
class OnboardingNavigation : public QWidget {
    Q_OBJECT
public:
    struct Capsule {
        double width = 6;
        QColor fill;
    };

    explicit OnboardingNavigation(QWidget *parent = nullptr);
    // Back is drawn this far towards the leading edge of the page's column without moving anything
    // else; the bar reaches as far past the column's leading edge so the button is not cut off.
    static constexpr int kBackShift = 6;
    static QRect frameFor(const QRect &column, Qt::LayoutDirection direction);
    void setState(int step, bool backEnabled, bool showsProgress);
    QPushButton *backButton() const { return m_back; }
    // The five capsules of a step, in the light or dark scheme.
    static std::array<Capsule, 5> capsules(int step, bool dark, const QColor &separator);
    // The capsules part way (`t` from 0 to 1) from one step's look to another's.
    static std::array<Capsule, 5> capsulesBetween(int from, int to, double t, bool dark, const QColor &separator);
    static QString progressValue(int step);
    // How the capsules follow a change of step (none with reduce motion).
    static Motion::Timing capsuleTiming();
    // The five dots: one element for assistive technology, "Setup progress" with its value.
    QWidget *progress() const { return m_progress; }
    const MotionProgress &capsuleMotion() const { return *m_capsuleMotion; }

Q_SIGNALS:
    void backRequested();

private:
    friend class OnboardingProgressDots;
    QPushButton *m_back;
    QWidget *m_progress;
    MotionProgress *m_capsuleMotion;
    int m_step = 0;
    int m_fromStep = 0;
    bool m_showsProgress = false;
};

// The bar's strip above a sign-in or reset page: the bar at most 520 wide, centred, the page's side
// margin either side, 44 above it (63 in a large window) and 12 below.
class OnboardingNavigationStrip : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingNavigationStrip(QWidget *parent = nullptr);
    OnboardingNavigation *navigation() const { return m_navigation; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    OnboardingNavigation *m_navigation;
    QObject *m_watched = nullptr;
};

} // namespace ostrel
