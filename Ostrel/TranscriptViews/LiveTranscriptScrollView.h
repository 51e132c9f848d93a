#pragma once

// The vertical scroll view of the live transcript pane, driven by the scroll follower: it keeps
// the newest words in sight while the reader follows, lets go when the reader scrolls up, and
// shows the round "latest speech" button that brings them back.

#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/ScrollObservation.h"
#include "Ostrel/Transcript/LiveTranscriptScrollFollower.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QScrollArea>

class QVariantAnimation;

namespace ostrel::transcript {

class LiveTranscriptState;

// A 36-point circle with a downward arrow; the arrow drops 3 points into place once shown. It
// fades in and out over 0.12 seconds (ease-out), at once with reduce motion.
class LiveTranscriptLatestButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 120;
    explicit LiveTranscriptLatestButton(QWidget *parent = nullptr);
    void setReduceMotion(bool reduceMotion) { m_reduceMotion = reduceMotion; }
    double arrowOffset() const { return m_arrowOffset; }
    // Fades the button in (shown at once, taking clicks) or out (hidden once faded, taking none).
    void setShown(bool shown);
    bool isShown() const { return m_fade->target() > 0; }
    MotionProgress &fade() { return *m_fade; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool m_reduceMotion = false;
    double m_arrowOffset = 0;
    QVariantAnimation *m_settle = nullptr;
    MotionProgress *m_fade = nullptr;
};

class LiveTranscriptScrollView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kButtonLift = 88;
    static constexpr int kWheelSettleMs = NativeScrollObserver::kSettleMs;

    explicit LiveTranscriptScrollView(QWidget *parent = nullptr);

    // QScrollArea's, then the pane is set to the page's surface (see matchSurface).
    void setWidget(QWidget *widget);

    // Follows `state` (its display revision, and active while its presentation is ongoing) for
    // the capture `contextID`; null stops following.
    void follow(LiveTranscriptState *state, const std::optional<QString> &contextID);
    // Replaces the desktop's reduce-motion setting, which the view follows otherwise.
    void setReduceMotion(bool reduceMotion);

    LiveTranscriptScrollFollower &follower() { return m_follower; }
    LiveTranscriptLatestButton *latestButton() const { return m_latest; }
    // Whether the view is within a pixel of the end of its content.
    bool isAtEnd() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Who paints the page's surface under the text: the pane itself for a plain colour, the
    // viewport for a picture (fixed where the page has it), or nobody when it is see-through.
    void matchSurface();
    // Where the viewport lies on the picture: the picture is laid out from the highest widget
    // that holds it.
    QPoint pictureOffset() const;
    void scrollToEnd(double seconds);
    void placeButton();
    void followState();
    // Hands the observer the follower's activity, the capture as its identity and the request.
    void configureObserver();
    void applyReduceMotion(bool reduceMotion);

    LiveTranscriptScrollFollower m_follower;
    QPointer<LiveTranscriptState> m_state;
    QMetaObject::Connection m_stateConnection;
    LiveTranscriptLatestButton *m_latest = nullptr;
    NativeScrollObserver *m_observer = nullptr;
    std::optional<QString> m_contextID;
    std::optional<AppScrollRequest> m_request;
    bool m_active = false;
    std::optional<bool> m_reduceMotionOverride;
    // The page's picture without an alpha channel (null unless the page hands an opaque one).
    QImage m_picture;
    qint64 m_givenPicture = 0;
};

} // namespace ostrel::transcript
