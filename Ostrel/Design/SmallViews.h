#pragma once

#include "Ostrel/Design/ActionButtons.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMessageBox;

namespace ostrel {

class BlockedWindowPresses;

// The live level of an audio input as segments lighting left to right: green, orange, red.
namespace LevelMeter {
double displayFraction(float level, bool enabled);
int litCount(int segments, double fraction);
enum class SegmentColor { green, orange, red, unlit };
SegmentColor segmentColor(int index, int segments, int lit);
QString accessibleLabel(const QString &label);
// The raw level (not its square root), clamped, as a whole percentage.
QString accessibleValue(float level);
} // namespace LevelMeter

class InputLevelMeter : public QWidget {
    Q_OBJECT
public:
    InputLevelMeter(const QString &label = {}, int segments = 22, double labelWidth = 0, QWidget *parent = nullptr);
    void setLevel(float level);
    void setMeterEnabled(bool enabled);
    float level() const { return m_level; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    float m_level = 0;
    bool m_enabled = true;
    int m_segments;
    double m_labelWidth;
};

// A list's stored colour (read by TaskListColors::rgb) adjusted to reach 3:1 against each
// appearance's surfaces; lists without a readable colour take the accent colour.
namespace ListColorPaint {
DynamicColor color(const std::optional<QString> &stored);
// How many adjustments the process-wide cache holds (a colour seen before costs nothing).
int cacheSize();
} // namespace ListColorPaint

// Whether periodic re-reads from the service may run now: the program is in the foreground and
// the user touched it within the last minute. Re-checked every 5 seconds.
class ForegroundReadActivity : public QObject {
    Q_OBJECT
public:
    explicit ForegroundReadActivity(QObject *parent = nullptr);
    static ForegroundReadActivity &shared();

    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    // The foreground test; by default: the application is active and one of its windows is shown.
    std::function<bool()> foregroundTest;

    bool allowsRefresh() const { return m_allowsRefresh; }
    bool foreground() const { return m_foreground; }
    QDateTime lastInteraction() const { return m_lastInteraction; }

    void start();
    bool started() const { return m_timer.isActive(); }
    void setForeground(bool foreground);
    void recordInteraction(const QDateTime &at);
    void refreshAllowance();

signals:
    void allowsRefreshChanged(bool allows);
    // Each told only on a real change.
    void foregroundChanged(bool foreground);
    void lastInteractionChanged(const QDateTime &at);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runForegroundTest();

    bool m_allowsRefresh = true;
    bool m_foreground = true;
    QDateTime m_lastInteraction;
    QTimer m_timer;
    bool m_testPending = false;
};

// A periodic re-read from the service that runs only while the gate allows re-reads: stopped when
// it closes, started again (a new loop, its first run one interval later) when it opens. `run` is
// called every interval while the gate is open and `shown` (when given) holds.
class ForegroundRefreshLoop : public QObject {
    Q_OBJECT
public:
    ForegroundRefreshLoop(int intervalMs, std::function<void()> run, QObject *parent,
                          ForegroundReadActivity &gate = ForegroundReadActivity::shared());
    std::function<bool()> shown;
    // A re-read that takes time: while set, it is run in place of `run` and the next interval
    // starts only once it has finished.
    std::function<QCoro::Task<>()> awaitedRun;
    bool running() const { return m_timer.isActive(); }
    // One turn of the loop, as its timer runs it.
    void tick();

private:
    void restart();
    QCoro::Task<> runAwaited();

    ForegroundReadActivity &m_gate;
    std::function<void()> m_run;
    QTimer m_timer;
    // Counts restarts: a re-read of an earlier loop does not start the next interval.
    std::uint64_t m_loop = 0;
};

// The current time for views that show times relative to now: refreshed once a minute and when
// the program becomes active; `nowChanged` fires only on a real change.
class MinuteClock : public QObject {
    Q_OBJECT
public:
    explicit MinuteClock(QObject *parent = nullptr);
    static MinuteClock &shared();
    QDateTime now() const { return m_now; }
    void setNow(const QDateTime &now);

signals:
    void nowChanged(const QDateTime &now);

private:
    QDateTime m_now;
    QTimer m_timer;
};

// A card of a meetings or notes list: title, preview and footer always take one fixed height.
namespace UniformListCard {
double titleLineHeight();
double metaLineHeight();
double standardHeight();
double denseHeight();
QFont titleFont();
// 1 to 3: a slot of at most 1 point (not measured yet) counts as one line.
int titleLineCount(const QString &title, double titleWidth);
// The lines left for the preview: 3 minus the title's lines.
int previewLines(const QString &title, double titleWidth);
} // namespace UniformListCard

// Alerts look like the rest of the program: flat rounded buttons, the default one (else the first
// added) of two or more filled with the accent (adjusted so white text reaches 4.5:1), at least 80 x 36.
void styleAppAlert(QMessageBox &alert);
QColor alertAccentFill(const Appearance &appearance);

// A press-and-drag area that moves the window, also from an inactive window.
class WindowDragRegion : public QWidget {
    Q_OBJECT
public:
    explicit WindowDragRegion(QWidget *parent = nullptr);
    std::function<void(QWidget *window)> onDrag;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// A strip with the titlebar's gestures: a press drags the window, a double-click switches it
// between a compact centred frame and the whole available screen.
class TitlebarGestures : public QWidget {
    Q_OBJECT
public:
    explicit TitlebarGestures(QWidget *parent = nullptr);
    // A strip laid over the top edge of `content`, above its children, following its width.
    static TitlebarGestures *layOver(QWidget *content);
    // The frame a double-click gives a window of `frame` with `minimumSize` on a screen whose
    // available area is `visible`.
    static QRect toggledFrame(const QRect &frame, const QSize &minimumSize, const QRect &visible);
    static void toggleWindowFrame(QWidget *window);
    // Starts the window manager's move of the window; the default asks the window system.
    std::function<void(QWidget *window)> onMove;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::optional<QPointF> m_pressAt;
};

// In a sheet: a press in the window behind the sheet (its parent's window for a sheet that is a
// window, else the rest of its own window) calls onOutside and is swallowed. A modal sheet's
// window blocks its parent's, whose presses Qt drops: those are read from the window system.
class SheetDismissBoundary : public QObject {
    Q_OBJECT
public:
    SheetDismissBoundary(QWidget *sheet, std::function<void()> onOutside);
    ~SheetDismissBoundary() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pressedBehindModal(std::uint32_t window);

    QWidget *m_sheet;
    std::function<void()> m_onOutside;
    std::optional<quint64> m_lastPress;
    std::unique_ptr<BlockedWindowPresses> m_blockedPresses;
};

// A full-width, left-aligned row of a popover menu: hover background, the action then onTrigger.
class PopoverRowButton : public StyledButton {
    Q_OBJECT
public:
    PopoverRowButton(const QString &title, std::function<void()> action, std::function<void()> onTrigger,
                     bool destructive = false, QWidget *parent = nullptr);
    // A menu action button: closes the enclosing menu first, then runs its action.
    static PopoverRowButton *menuAction(const QString &title, std::function<void()> action, bool destructive = false,
                                        QWidget *parent = nullptr);
    // The title with 5 points above and below.
    QSize sizeHint() const override;

protected:
    std::optional<QColor> labelColor(const ButtonSpec &spec) const override;
    void paintEvent(QPaintEvent *event) override;
    // A mark drawn before the title in the label's colour; returns how far it moves the title.
    virtual double paintLeadingMark(QPainter &, const QColor &) { return 0; }
};

// Whether a document's body has text to derive a title from (never while busy).
bool retitleText(const QString &body, bool busy, bool dropsLeadingHeading);

} // namespace ostrel
