#pragma once

// Lays a sign-in or first-run page beside the tinted hero pane (wordmark, the step's two-line
// title and subtitle, its illustration) while the window is large enough; below that size the
// page has the window to itself.

#include "Ostrel/SignIn/OnboardingLayoutSpec.h"

#include <QtWidgets/QWidget>

class QLabel;

namespace ostrel {

class OnboardingHero;

class OnboardingLayout : public QWidget {
    Q_OBJECT
public:
    OnboardingLayout(int step, QWidget *content, QWidget *parent = nullptr);

    // The page beside the hero; made with the layout as its parent where its constructor needs one.
    void setContent(QWidget *content);
    void setStep(int step);
    int step() const { return m_step; }
    QWidget *hero() const { return m_hero; }
    OnboardingHero *art() const { return m_art; }
    const OnboardingLayoutSpec &shownSpec() const { return m_spec; }
    QLabel *heroTitle() const { return m_title; }
    QLabel *heroSubtitle() const { return m_subtitle; }
    // Points between the lines of the hero's title and subtitle.
    static constexpr int kTitleLineSpacing = -3;
    static constexpr int kSubtitleLineSpacing = 5;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    void recolour();

    int m_step;
    int m_appliedStep = -1;
    OnboardingLayoutSpec m_spec;
    QWidget *m_hero;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_artSlot;
    OnboardingHero *m_art;
};

} // namespace ostrel
