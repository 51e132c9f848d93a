/*
 * Gathers small views and services that mostly work on their own. The closest link is between
 * ForegroundReadActivity, which turns window state and recent input into one permission, and
 * ForegroundRefreshLoop, which starts and stops its timer when that permission changes. Several
 * classes work through event filters and put follow-up work off to the next turn of the event
 * loop, when window changes have settled. The rules for levels, frames, line counts and note text
 * are plain functions that the widgets or their callers apply.
 */
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/FocusRing.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Tasks/TaskListColor.h"
#include "Platform/Compositor/BlockedWindowPresses.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <algorithm>
#include <cctype>
#include <cmath>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

// ---- input level meter

namespace LevelMeter {

// The square root lifts quiet input: a level of 0.09 fills 0.3 of the meter. Levels above 1 fill
// it. NaN needs its own test, since comparing it with 0 yields false.
double displayFraction(float level, bool enabled)
{
    if (!enabled || std::isnan(level) || level <= 0)
        return 0;
    return std::min(1.0, std::sqrt(double(level)));
}

// Rounds to the nearest segment: 12 segments at 0.3 give 3.6, so 4 are lit.
int litCount(int segments, double fraction) { return int(std::round(segments * fraction)); }

// Colour follows the place in the meter, not the level. Of 20 lit segments, index 12 lies at
// exactly 0.6 and is still green, 13 to 17 are orange, and 18 at 0.9 is the first red one.
SegmentColor segmentColor(int index, int segments, int lit)
{
    if (index >= lit)
        return SegmentColor::unlit;
    const double position = double(index) / segments;
    if (position > 0.85)
        return SegmentColor::red;
    if (position > 0.6)
        return SegmentColor::orange;
    return SegmentColor::green;
}

QString accessibleLabel(const QString &label)
{
    return label.isEmpty() ? Strings::TextLookup::localizedText("Input level") : label + QStringLiteral(" input level");
}

QString accessibleValue(float level)
{
    // The spoken value is the clamped level itself, without the square root: 0.09 reads 9% while
    // the bar stands at 30%.
    const double clamped = std::isnan(level) ? 0 : std::clamp(double(level), 0.0, 1.0);
    // A hair above the product so that 0.42 stored as a float still reads 42.
    return QString::asprintf("%lld", static_cast<long long>(clamped * 100 + 1e-4)) + QStringLiteral("%");
}

} // namespace LevelMeter

// A negative segment count becomes 0, which leaves a meter that draws its label alone.
InputLevelMeter::InputLevelMeter(const QString &label, int segments, double labelWidth, QWidget *parent)
    : QWidget(parent), m_label(label), m_segments(std::max(0, segments)), m_labelWidth(labelWidth)
{
    setAccessibleName(LevelMeter::accessibleLabel(label));
    setAccessibleDescription(LevelMeter::accessibleValue(0));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InputLevelMeter::setLevel(float level)
{
    m_level = level;
    setAccessibleDescription(LevelMeter::accessibleValue(level));
    update();
}

void InputLevelMeter::setMeterEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

// Reckons 8 points a segment, 2 of them for the gap; the expanding policy lets the segments grow
// when there is more room.
QSize InputLevelMeter::sizeHint() const { return QSize(int((m_label.isEmpty() ? 0 : m_labelWidth + 8) + m_segments * 8), 16); }

void InputLevelMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance a = AppearanceMonitor::shared().current();
    double x = 0;
    if (!m_label.isEmpty()) {
        painter.setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
        painter.setPen(compositeOver(SystemAppearance::metadataLabel(a), SystemColors::color(SystemColor::windowBackground, a)));
        painter.drawText(QRectF(0, 0, m_labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
        x = m_labelWidth + 8;
    }
    // Must stay ahead of the width below, which divides by the number of segments.
    if (m_segments == 0)
        return;
    const int lit = LevelMeter::litCount(m_segments, LevelMeter::displayFraction(m_level, m_enabled));
    // There is one gap fewer than segments: 158 points without a label and with 20 segments lose
    // 19 gaps of 2, and the other 120 make segments 6 wide.
    const double segmentWidth = (width() - x - 2.0 * (m_segments - 1)) / m_segments;
    for (int i = 0; i < m_segments; ++i) {
        QColor colour;
        switch (LevelMeter::segmentColor(i, m_segments, lit)) {
        case LevelMeter::SegmentColor::green: colour = SystemAppearance::readableColor(a, DynamicColor::system(SystemColor::green)); break;
        case LevelMeter::SegmentColor::orange: colour = SystemAppearance::readableColor(a, DynamicColor::system(SystemColor::orange)); break;
        case LevelMeter::SegmentColor::red: colour = SystemAppearance::readableColor(a, DynamicColor::system(SystemColor::red)); break;
        case LevelMeter::SegmentColor::unlit:
            colour = SystemColors::color(SystemColor::tertiaryLabel, a);
            colour.setAlphaF(colour.alphaF() * 0.22f);
            break;
        }
        QPainterPath segment;
        segment.addRoundedRect(QRectF(x + i * (segmentWidth + 2), (height() - 12) / 2.0, segmentWidth, 12), 1, 1);
        painter.fillPath(segment, colour);
    }
}

// ---- list colour paint

namespace ListColorPaint {

namespace {
// One table for the whole process, so lists that share a hue share the adjusted result.
QHash<QString, RGB24> &cache()
{
    static QHash<QString, RGB24> map;
    return map;
}

// The surfaces belong to the key because the same hue is adjusted differently against different
// ones. Red on white gives "ff0000,ffffff"; when a surface changes, the key changes with it and no
// old entry has to be removed.
QString key(RGB24 hue, const std::vector<RGB24> &surfaces)
{
    QString k = QString::number(hue, 16);
    for (RGB24 s : surfaces)
        k += QLatin1Char(',') + QString::number(s, 16);
    return k;
}
} // namespace

DynamicColor color(const std::optional<QString> &stored)
{
    const std::optional<RGB24> hue = stored ? TaskListColors::rgb(*stored) : std::nullopt;
    // No stored text and text that is no colour both end here, with the accent.
    if (!hue)
        return AppPrimaryColor::shared().pairColor();
    RGB24 variants[4];
    int i = 0;
    for (const Appearance &a : Appearance::all()) {
        const std::vector<RGB24> surfaces = SystemAppearance::surfaceColors(a.dark, a.highContrast);
        const QString k = key(*hue, surfaces);
        auto it = cache().find(k);
        if (it == cache().end())
            it = cache().insert(k, ColorMath::contrastAdjustedTint(*hue, surfaces, 0.7, 3));
        variants[i++] = *it;
    }
    // The names fix the order in which Appearance::all() has to list its entries: light, dark,
    // then the two high-contrast ones. The array holds four, so a longer list would write past its
    // end.
    const RGB24 light = variants[0], dark = variants[1], hcLight = variants[2], hcDark = variants[3];
    // Captures the four finished values, so resolving is a choice among them and repeats no
    // contrast work.
    return DynamicColor([=](const Appearance &a) {
        if (a.highContrast)
            return ColorMath::colorFromRGB24(a.dark ? hcDark : hcLight);
        return ColorMath::colorFromRGB24(a.dark ? dark : light);
    });
}

int cacheSize() { return int(cache().size()); }

} // namespace ListColorPaint

// ---- foreground read activity

ForegroundReadActivity::ForegroundReadActivity(QObject *parent) : QObject(parent), m_lastInteraction(now())
{
    // The default test can be replaced by the owner. It asks for an active application with at
    // least one window on screen; popups are left out, so an open menu alone does not count.
    foregroundTest = [] {
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            return false;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !w->isMinimized() && w->isWindow() && !w->windowFlags().testFlag(Qt::Popup))
                return true;
        }
        return false;
    };
    // The tick also lets the permission lapse: a minute without input raises no event, so it is
    // noticed here, up to about 5 seconds late.
    m_timer.setInterval(5000);
    connect(&m_timer, &QTimer::timeout, this, &ForegroundReadActivity::runForegroundTest);
}

ForegroundReadActivity &ForegroundReadActivity::shared()
{
    // Created on first use and not deleted, so no destructor of it runs while the application is
    // being torn down.
    static ForegroundReadActivity *instance = new ForegroundReadActivity;
    return *instance;
}

void ForegroundReadActivity::start()
{
    // The running timer marks the service as started; a second call would otherwise connect the
    // state signal twice.
    if (m_timer.isActive())
        return;
    runForegroundTest();
    qApp->installEventFilter(this);
    // The test waits one turn of the event loop, so that it sees the windows as they are after the
    // state change.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { QTimer::singleShot(0, this, [this] { runForegroundTest(); }); });
    m_timer.start();
}

// With no test set, the application counts as being in the foreground.
void ForegroundReadActivity::runForegroundTest() { setForeground(foregroundTest ? foregroundTest() : true); }

void ForegroundReadActivity::setForeground(bool foreground)
{
    // Coming to the front counts as use and is recorded first, so the permission worked out at the
    // end already sees a fresh interaction.
    if (foreground && !m_foreground)
        recordInteraction(now());
    if (foreground != m_foreground) {
        m_foreground = foreground;
        emit foregroundChanged(foreground);
    }
    // Not tied to a change of foreground, because the permission also depends on the time that has
    // passed.
    refreshAllowance();
}

void ForegroundReadActivity::recordInteraction(const QDateTime &at)
{
    if (at == m_lastInteraction)
        return;
    m_lastInteraction = at;
    emit lastInteractionChanged(at);
}

void ForegroundReadActivity::refreshAllowance()
{
    const qint64 elapsed = m_lastInteraction.msecsTo(now());
    // 59,999 ms still allows, 60,000 does not. If the clock is set back the elapsed time turns
    // negative, and refreshing stops until the next interaction or until the clock catches up.
    const bool allows = m_foreground && elapsed >= 0 && elapsed < 60000;
    if (allows != m_allowsRefresh) {
        m_allowsRefresh = allows;
        emit allowsRefreshChanged(allows);
    }
}

// The gate is kept by reference and must outlive the loop. If it already allows refreshing, the
// timer starts here, and the first run comes one interval later.
ForegroundRefreshLoop::ForegroundRefreshLoop(int intervalMs, std::function<void()> run, QObject *parent,
                                             ForegroundReadActivity &gate)
    : QObject(parent), m_gate(gate), m_run(std::move(run))
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ForegroundRefreshLoop::tick);
    connect(&m_gate, &ForegroundReadActivity::allowsRefreshChanged, this, &ForegroundRefreshLoop::restart);
    restart();
}

void ForegroundRefreshLoop::tick()
{
    const bool runs = m_gate.allowsRefresh() && (!shown || shown());
    if (runs && awaitedRun) {
        // An awaited run stops the timer and has it started again when it is done, so the interval
        // counts from the end of the run and a slow one is not overtaken by the next tick. When
        // awaitedRun is set, m_run is not called.
        m_timer.stop();
        runAwaited();
        return;
    }
    if (runs)
        m_run();
}

QCoro::Task<> ForegroundRefreshLoop::runAwaited()
{
    // The loop may be destroyed while the run is awaited, so self is tested before any member is
    // read afterwards.
    QPointer<ForegroundRefreshLoop> self(this);
    const std::uint64_t loop = m_loop;
    co_await awaitedRun();
    // A changed number means restart ran in the meantime and has already set the timer as it
    // should be. If the gate closed and opened during run 5, the timer belongs to loop 6 and run 5
    // leaves it alone.
    if (self && m_loop == loop && m_gate.allowsRefresh() && !m_timer.isActive())
        m_timer.start();
}

void ForegroundRefreshLoop::restart()
{
    // Raised before anything else, so that a run still awaited from the earlier loop cannot start
    // the timer again.
    ++m_loop;
    m_timer.stop();
    if (m_gate.allowsRefresh())
        m_timer.start();
}

bool ForegroundReadActivity::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Left and right presses are use; the middle button and the side buttons are not.
        if (const auto button = static_cast<QMouseEvent *>(event)->button(); button != Qt::LeftButton && button != Qt::RightButton)
            break;
        recordInteraction(now());
        refreshAllowance();
        break;
    // A key a window shortcut takes never arrives as a press, only as its override event.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        recordInteraction(now());
        refreshAllowance();
        break;
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
        // A window minimized, restored, made key, shown or closed: tested again shortly after,
        // once the change has landed, rather than on the next tick of the timer.
        if (const auto *widget = qobject_cast<QWidget *>(watched); widget && widget->isWindow() && !m_testPending) {
            // One test answers a burst of these events, such as a show followed by an activation.
            m_testPending = true;
            QTimer::singleShot(0, this, [this] {
                m_testPending = false;
                runForegroundTest();
            });
        }
        break;
    default:
        break;
    }
    // The filter watches the whole application and consumes nothing itself, so input still reaches
    // its target.
    return QObject::eventFilter(watched, event);
}

// ---- minute clock

MinuteClock::MinuteClock(QObject *parent) : QObject(parent), m_now(Date::now().toQDateTime())
{
    m_timer.setInterval(60000);
    // A coarse timer may be off by 5 %, about 3 seconds in a minute, in return for fewer wake-ups.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { setNow(Date::now().toQDateTime()); });
    m_timer.start();
    // Without an application object the clock runs on its timer alone. With one, coming to the
    // front reads the time at once instead of up to a minute later.
    if (qApp) {
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                setNow(Date::now().toQDateTime());
        });
    }
}

MinuteClock &MinuteClock::shared()
{
    static MinuteClock *instance = new MinuteClock;
    return *instance;
}

void MinuteClock::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    m_now = now;
    emit nowChanged(now);
}

// ---- uniform list card

namespace UniformListCard {

QFont titleFont() { return Typography::font(15.5, QFont::DemiBold); }
double titleLineHeight() { return QFontMetricsF(titleFont()).lineSpacing(); }
double metaLineHeight() { return QFontMetricsF(Typography::font(11)).lineSpacing(); }
// Room for three title lines, 10 points and one meta line: line heights of 19 and 14 give 57 + 10
// + 14 = 81.
double standardHeight() { return std::ceil(3 * titleLineHeight() + 10 + metaLineHeight()); }
double denseHeight() { return std::ceil(titleLineHeight()); }

int titleLineCount(const QString &title, double titleWidth)
{
    // A width this small means there is nothing to wrap in yet, so one line is assumed.
    if (titleWidth <= 1)
        return 1;
    // Counted the way the title draws itself: the font's line height can exceed the fixed line
    // pitch, so a measured height would take two lines for three.
    QTextLayout layout(title, titleFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (; lines < 4; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(titleWidth);
    }
    layout.endLayout();
    // The lower bound gives an empty result one line, and the upper one caps longer titles at the
    // three lines a card has.
    return std::clamp(lines, 1, 3);
}

// Title and preview share three lines: a title of one line leaves two for the preview, a title of
// three leaves none.
int previewLines(const QString &title, double titleWidth) { return std::max(0, 3 - titleLineCount(title, titleWidth)); }

} // namespace UniformListCard

// ---- alerts

QColor alertAccentFill(const Appearance &a)
{
    const RGB24 accent = ColorMath::colorRGB24(AppPrimaryColor::shared().pairColor().resolve(a)).value_or(0x007AFF);
    // Asks for a contrast of 4.5 against white, because styleAppAlert writes the accented title in
    // white.
    return ColorMath::colorFromRGB24(ColorMath::contrastAdjustedColor(accent, {0xFFFFFF}, 4.5));
}

// Styles the buttons present at the time of the call, in the appearance of that moment: call it
// after the buttons and the default one are set, and again if either changes.
void styleAppAlert(QMessageBox &alert)
{
    const Appearance a = AppearanceMonitor::shared().current();
    // `buttons()` lists by role; the order they were added is the order of the button box's children.
    QList<QAbstractButton *> buttons;
    if (const auto *box = alert.findChild<QDialogButtonBox *>())
        for (QObject *child : box->children())
            if (auto *button = qobject_cast<QAbstractButton *>(child); button && alert.buttons().contains(button))
                buttons.append(button);
    if (buttons.isEmpty())
        return;
    // The default button carries the accent; without one, the first added is the default.
    QAbstractButton *accent = alert.defaultButton() ? alert.defaultButton() : buttons.front();
    for (QAbstractButton *button : buttons) {
        // A lone button stays in the neutral look, even when it is the default.
        const bool accented = button == accent && buttons.size() >= 2;
        // The colours go into the style sheet through QColor::name(), which drops the alpha, so
        // translucent ones are flattened over what lies beneath them first.
        const QColor fill = accented ? alertAccentFill(a) : compositeOver(SystemColors::color(SystemColor::control, a),
                                                                         SystemColors::color(SystemColor::windowBackground, a));
        const QColor tint = accented ? QColor(Qt::white) : compositeOver(SystemColors::color(SystemColor::label, a), fill);
        if (auto *push = qobject_cast<QPushButton *>(button))
            push->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
                                             "padding: 0 14px; }")
                                  .arg(fill.name(), tint.name()));
        button->setMinimumSize(80, 36);
    }
}

// ---- window gestures

WindowDragRegion::WindowDragRegion(QWidget *parent) : QWidget(parent)
{
    onDrag = [](QWidget *window) {
        // A widget has no window handle until its native window exists; before that the drag does
        // nothing.
        if (QWindow *handle = window->windowHandle())
            handle->startSystemMove();
    };
}

void WindowDragRegion::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *w = window(); w && event->button() == Qt::LeftButton && onDrag)
        onDrag(w);
}

TitlebarGestures::TitlebarGestures(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(28);
    onMove = [](QWidget *window) {
        if (QWindow *handle = window->windowHandle())
            handle->startSystemMove();
    };
}

TitlebarGestures *TitlebarGestures::layOver(QWidget *content)
{
    auto *strip = new TitlebarGestures(content);
    strip->setObjectName(QStringLiteral("titlebarGestures"));
    strip->setGeometry(0, 0, content->width(), 28);
    strip->raise();
    // The strip is a child outside any layout, so it has to follow the content's width through
    // this filter.
    content->installEventFilter(strip);
    return strip;
}

bool TitlebarGestures::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Resize)
            setGeometry(0, 0, parentWidget()->width(), 28);
        // Children added later would otherwise lie above the strip.
        else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::Show)
            QMetaObject::invokeMethod(this, [this] { raise(); }, Qt::QueuedConnection);
    }
    return false;
}

// A frame more than 60 wider than the compact width shrinks to it, centred; any other fills the
// visible area. With a small minimum and 1920 by 1040 visible, a full frame becomes 1180 by 988 at
// an offset of 370 and 26, and the next call fills the screen again. The 60 keeps a frame near the
// compact size from shrinking by a few points.
QRect TitlebarGestures::toggledFrame(const QRect &frame, const QSize &minimumSize, const QRect &visible)
{
    const int compactWidth = std::max(minimumSize.width(), 1180);
    if (frame.width() > compactWidth + 60) {
        const int height = std::min(visible.height(), std::max(minimumSize.height(), 988));
        return QRect(visible.left() + (visible.width() - compactWidth) / 2, visible.top() + (visible.height() - height) / 2,
                     compactWidth, height);
    }
    return visible;
}

void TitlebarGestures::toggleWindowFrame(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        return;
    // The rule sizes the frame; the window is placed by its content, inside the frame's margins.
    const QRect frame = window->frameGeometry();
    const QRect content = window->geometry();
    const QMargins margins(content.left() - frame.left(), content.top() - frame.top(), frame.right() - content.right(),
                           frame.bottom() - content.bottom());
    // The rule works on the frame but setGeometry takes the content, so the margins come off
    // again: under a title bar of 30 the content starts 30 below the frame's top.
    window->setGeometry(toggledFrame(frame, window->minimumSize(), screen->availableGeometry()).marginsRemoved(margins));
}

void TitlebarGestures::mousePressEvent(QMouseEvent *event)
{
    // The move waits for the pointer to move: handed to the window manager at the press, the
    // pointer would never bring the second click of a double-click back here.
    if (window() && event->button() == Qt::LeftButton)
        m_pressAt = event->globalPosition();
}

void TitlebarGestures::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->globalPosition() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Forgotten before the move starts, so one press hands the window over once.
    m_pressAt.reset();
    if (QWidget *w = window(); w && onMove)
        onMove(w);
}

void TitlebarGestures::mouseReleaseEvent(QMouseEvent *)
{
    m_pressAt.reset();
}

void TitlebarGestures::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a double-click here instead of to mousePressEvent, so no
    // press is remembered and moving the pointer afterwards drags nothing.
    m_pressAt.reset();
    if (window() && event->button() == Qt::LeftButton)
        toggleWindowFrame(window());
}

// Presses outside arrive by two ways: the application filter sees those Qt delivers, and
// BlockedWindowPresses reports those on the window behind a modal sheet. Being a child of the
// sheet, the boundary does not outlive it.
SheetDismissBoundary::SheetDismissBoundary(QWidget *sheet, std::function<void()> onOutside)
    : QObject(sheet), m_sheet(sheet), m_onOutside(std::move(onOutside)),
      m_blockedPresses(std::make_unique<BlockedWindowPresses>([this](std::uint32_t window) { pressedBehindModal(window); }))
{
    qApp->installEventFilter(this);
}

// Defined where BlockedWindowPresses is a complete type, which the unique_ptr needs to delete it.
SheetDismissBoundary::~SheetDismissBoundary() = default;

void SheetDismissBoundary::pressedBehindModal(std::uint32_t window)
{
    if (!m_sheet->isVisible())
        return;
    // A sheet that blocks nothing sees its presses through Qt.
    QWidget *top = m_sheet->window();
    if (!top->isModal() || !top->parentWidget())
        return;
    QWidget *behind = top->parentWidget()->window();
    // internalWinId reads the id without creating a native window, as winId would.
    if (behind->internalWinId() != WId(window))
        return;
    // Out of the window system's event, which goes on to Qt.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Tested again because the sheet may have been hidden between the press and this
            // queued call.
            if (m_sheet->isVisible() && m_onOutside)
                m_onOutside();
        },
        Qt::QueuedConnection);
}

bool SheetDismissBoundary::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !m_sheet->isVisible())
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    // A sheet that is a window of its own lies over its parent's window; one laid over a page
    // lies over the rest of its own window.
    QWidget *behind = m_sheet->isWindow() ? (m_sheet->parentWidget() ? m_sheet->parentWidget()->window() : nullptr) : m_sheet->window();
    if (!target || !behind || target->window() != behind || target == m_sheet || m_sheet->isAncestorOf(target))
        return false;
    // A press a child leaves unaccepted reaches its parents too, which this filter sees again:
    // the place of the press decides, and each press counts once.
    const auto *press = static_cast<QMouseEvent *>(event);
    if (m_sheet->rect().contains(m_sheet->mapFromGlobal(press->globalPosition().toPoint())))
        return false;
    // Later deliveries of the same press are eaten as well, or a parent of the pressed widget
    // would still act on it.
    if (m_lastPress && *m_lastPress == press->timestamp())
        return true;
    // Written before the callback, which may close or delete the sheet; after it no member is
    // touched.
    m_lastPress = press->timestamp();
    if (m_onOutside)
        m_onOutside();
    return true;
}

// ---- popover rows

PopoverRowButton::PopoverRowButton(const QString &title, std::function<void()> action, std::function<void()> onTrigger,
                                   bool destructive, QWidget *parent)
    : StyledButton(parent)
{
    setTitle(title);
    setAccessibleName(title);
    setLook(InlineActionStyle{6, true});
    setDestructiveRole(destructive);
    m_titleInset = 8;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The action runs before onTrigger; menuAction needs another order and so replaces this
    // connection.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action), onTrigger = std::move(onTrigger)] {
        if (action)
            action();
        if (onTrigger)
            onTrigger();
    });
}

PopoverRowButton *PopoverRowButton::menuAction(const QString &title, std::function<void()> action, bool destructive, QWidget *parent)
{
    auto *button = new PopoverRowButton(title, nullptr, nullptr, destructive, parent);
    // Drops every receiver of clicked, including the constructor's handler, which has nothing to
    // call here.
    QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(button, &QAbstractButton::clicked, button, [button, action = std::move(action)] {
        // The menu closes first.
        Environment::dismissAction(button)();
        if (action)
            action();
    });
    return button;
}

QSize PopoverRowButton::sizeHint() const
{
    QSize size = StyledButton::sizeHint();
    // The 10 points are the 5 above and 5 below that paintEvent takes off the text; the width
    // stays that of the base class.
    size.setHeight(int(std::ceil(QFontMetricsF(titleFont()).height() + 10)));
    return size;
}

std::optional<QColor> PopoverRowButton::labelColor(const ButtonSpec &) const
{
    const Appearance a = AppearanceMonitor::shared().current();
    return actionToneColor(destructiveRole() ? ActionTone::destructive : ActionTone::neutral, false, true).resolve(a);
}

void PopoverRowButton::paintEvent(QPaintEvent *event)
{
    // Left-aligned text in the full-width row.
    const ButtonSpec spec = currentSpec();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), spec.cornerRadius, spec.cornerRadius);
    painter.fillPath(shape, spec.fill);
    // Set after the fill, so a dimmed label leaves the background at full strength.
    painter.setOpacity(spec.labelOpacity);
    const QColor label = labelColor(spec).value_or(Qt::black);
    // The mark reports the width it took, and the title starts that much after its 8 point inset.
    const double lead = paintLeadingMark(painter, label);
    painter.setFont(m_titleFont);
    painter.setPen(label);
    painter.drawText(QRectF(rect()).adjusted(8 + lead, 5, -8, -5), Qt::AlignLeft | Qt::AlignVCenter, title());
    // It takes Tab like every styled button, so the keyboard must see where it is.
    FocusRing::paintIfFocused(painter, this, QRectF(rect()), spec.cornerRadius);
    (void)event;
}

// ---- retitle offer

namespace {
// Strips a leading marker, then keeps the text of links, then drops emphasis signs: "- [x] Buy
// **milk**" becomes "Buy milk". The result is just tested for being empty, so losing the
// underscore of snake_case does not matter.
QString plainTextLine(QString line)
{
    static const QRegularExpression marks(QStringLiteral("^(#{1,6}\\s+|>\\s*|[-+*]\\s+(\\[[ xX]\\]\\s*)?|\\d+[.)]\\s+)"));
    line.remove(marks);
    static const QRegularExpression link(QStringLiteral("!?\\[([^\\]]*)\\]\\([^)]*\\)"));
    line.replace(link, QStringLiteral("\\1"));
    static const QRegularExpression emphasis(QStringLiteral("[*_~`]"));
    line.remove(emphasis);
    return line.trimmed();
}

// Whether the plain-text snippet of a note body (after its title line) holds anything.
bool snippetIsBlank(const QString &markdown)
{
    bool inCode = false;
    bool sawTitle = false;
    for (const QString &raw : markdown.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QStringLiteral("```")) || line.startsWith(QStringLiteral("~~~"))) {
            // Fence lines toggle the state and are not content themselves. Between them a line is
            // taken as it is, so a lone # in code counts as text.
            inCode = !inCode;
            continue;
        }
        const QString text = inCode ? line : plainTextLine(line);
        if (text.trimmed().isEmpty())
            continue;
        // The first line that holds anything is taken for the title; it needs a second one for the
        // snippet not to be blank.
        if (!sawTitle) {
            sawTitle = true;
            continue;
        }
        return false;
    }
    return true;
}
} // namespace

// Tells whether the body has text worth a new title. A body of "- [ ]" and "2." holds empty items
// alone and gives false, "- milk" gives true. With dropsLeadingHeading, "# Trip" alone gives
// false, and true without it.
bool retitleText(const QString &body, bool busy, bool dropsLeadingHeading)
{
    if (busy)
        return false;
    QStringList lines = body.split(QLatin1Char('\n'));
    if (dropsLeadingHeading && !lines.isEmpty() && lines.front().trimmed().startsWith(QLatin1Char('#')))
        lines.removeFirst();
    QString text = lines.join(QLatin1Char('\n'));
    static const QRegularExpression emptyItems(QStringLiteral("(?m)^\\s*(?:[-+*]|\\d+[.)])\\s*(?:\\[[ xX]\\])?\\s*$"));
    text.replace(emptyItems, QString());
    // The added heading serves as the title line that snippetIsBlank skips; without it the body's
    // first real line would be skipped instead.
    return !snippetIsBlank(QStringLiteral("# Context\n\n") + text);
}

} // namespace ostrel

#include "moc_SmallViews.cpp"
