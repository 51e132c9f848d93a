#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <functional>
#include <optional>
#include <variant>

class QAbstractScrollArea;
class QPropertyAnimation;

namespace ostrel {

// One order to scroll a view: to a vertical offset from the top of the content, or to the end.
// Each order has its own id and is carried out once; a positive duration animates.
struct AppScrollRequest {
    struct Offset {
        double y = 0;
        friend bool operator==(const Offset &, const Offset &) = default;
    };
    struct Bottom {
        friend bool operator==(const Bottom &, const Bottom &) = default;
    };
    using Destination = std::variant<Offset, Bottom>;

    QUuid id = QUuid::createUuid();
    Destination destination = Bottom{};
    double duration = 0;

    static AppScrollRequest toOffset(double y, double duration = 0) { return {QUuid::createUuid(), Offset{y}, duration}; }
    static AppScrollRequest toBottom(double duration = 0) { return {QUuid::createUuid(), Bottom{}, duration}; }
    friend bool operator==(const AppScrollRequest &, const AppScrollRequest &) = default;
};

// What a scroll view shows, in the units of its vertical scroll bar (pixels for pixel-scrolled
// views): the distance left to the end is contentHeight - visibleBottom.
struct ScrollViewport {
    double contentHeight = 0;
    double visibleBottom = 0;
    double offset = 0;
    double viewportHeight = 0;
    friend bool operator==(const ScrollViewport &, const ScrollViewport &) = default;
};

// Watches one scroll area: reports its geometry when it changes (with whether the user's own
// scrolling moved it), reports the start and end of the user's scrolling (wheel, scroll bar drag,
// scrolling keys with the focus inside it), and carries out scroll requests. Geometry is sampled
// once per turn of the event loop however many changes arrive.
class NativeScrollObserver : public QObject {
    Q_OBJECT
public:
    using Geometry = std::function<void(const ScrollViewport &previous, const ScrollViewport &current, bool byUser)>;
    using Scrolling = std::function<void(bool scrolling)>;

    struct Configuration {
        bool active = true;
        std::optional<QString> identity;
        std::optional<AppScrollRequest> request;
        Geometry geometry = [](const ScrollViewport &, const ScrollViewport &, bool) {};
        Scrolling scrolling = [](bool) {};
    };

    explicit NativeScrollObserver(QAbstractScrollArea *area);
    ~NativeScrollObserver() override;

    void updateConfiguration(Configuration configuration);
    const Configuration &configuration() const { return m_configuration; }
    bool userScrolling() const { return m_userScrolling; }
    bool animating() const { return m_animatingRequest.has_value(); }
    static constexpr int kSettleMs = 150;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleSample();
    void takeSample();
    void applyScrollRequest();
    void emitViewport();
    void beginUserScroll();
    void finishUserScroll();
    ScrollViewport viewport() const;
    // The area while it is whole: none once it is gone or being torn down.
    QAbstractScrollArea *area() const;

    QPointer<QWidget> m_widget;
    Configuration m_configuration;
    std::optional<ScrollViewport> m_lastGeometry;
    std::optional<QUuid> m_appliedRequest;
    std::optional<QUuid> m_animatingRequest;
    bool m_userScrolling = false;
    bool m_samplePending = false;
    QTimer m_settled;
    QPointer<QPropertyAnimation> m_animation;
};

// Observation for a page: the observer's reports, plus one "stopped scrolling" when observation
// is turned off or the page goes away during the user's scrolling.
class AppScrollObservation : public QObject {
    Q_OBJECT
public:
    AppScrollObservation(QAbstractScrollArea *area, NativeScrollObserver::Geometry geometry,
                         NativeScrollObserver::Scrolling scrolling);
    ~AppScrollObservation() override;

    void setActive(bool active);
    void setIdentity(std::optional<QString> identity);
    NativeScrollObserver *observer() const { return m_observer; }

private:
    void apply();

    NativeScrollObserver *m_observer;
    bool m_active = true;
    std::optional<QString> m_identity;
    NativeScrollObserver::Geometry m_geometry;
    NativeScrollObserver::Scrolling m_scrolling;
    bool m_userScrolling = false;
};

} // namespace ostrel
