#pragma once

// The vertical scroll view of the live transcript pane, driven by the scroll follower: it keeps
// the newest words in sight while the reader follows, lets go when the reader scrolls up, and
// shows the round "latest speech" button that brings them back.

#include "Ostrel/Transcript/LiveTranscriptScrollFollower.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QScrollArea>

class QVariantAnimation;

namespace ostrel::transcript {

class LiveTranscriptState;

// A 36-point circle with a downward arrow; the arrow drops 3 points into place once shown.
class LiveTranscriptLatestButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LiveTranscriptLatestButton(QWidget *parent = nullptr);
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }
    double arrowOffset() const { return m_arrowOffset; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool m_reduceMotion = false;
    double m_arrowOffset = 0;
    QVariantAnimation *m_settle = nullptr;
};

class LiveTranscriptScrollView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kButtonLift = 88;
    static constexpr int kWheelSettleMs = 150;

    explicit LiveTranscriptScrollView(QWidget *parent = nullptr);

    // Follows `state` (its display revision, and active while its presentation is ongoing) for
    // the capture `contextID`; null stops following.
    void follow(LiveTranscriptState *state, const std::optional<QString> &contextID);
    void setReduceMotion(bool reduceMotion);

    LiveTranscriptScrollFollower &follower() { return m_follower; }
    LiveTranscriptLatestButton *latestButton() const { return m_latest; }
    // Whether the view is within a pixel of the end of its content.
    bool isAtEnd() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sample();
    void scrollToEnd(double seconds);
    void setUserScrolling(bool scrolling);
    void placeButton();
    void followState();

    LiveTranscriptScrollFollower m_follower;
    QPointer<LiveTranscriptState> m_state;
    QMetaObject::Connection m_stateConnection;
    ScrollGeometry m_geometry;
    LiveTranscriptLatestButton *m_latest = nullptr;
    QVariantAnimation *m_animation = nullptr;
    bool m_active = false;
    bool m_programmatic = false;
    bool m_userScrolling = false;
    bool m_sliderDown = false;
    QTimer m_wheelSettle;
};

} // namespace ostrel::transcript
