/*
 * Draws the sync item of the rail and the popover it opens, and runs the periodic connection
 * check. Signals from the hubs, the monitor and the attention record, together with a timer, all
 * lead to one refresh, which reads the sources anew, decides whether the item shows, and passes
 * the result to the button and to an open popover. The popover rebuilds its rows from each set of
 * inputs and hands clicks back through callbacks. A single popover slot is shared by all items, so
 * a frame remembers which item opened it. The check loop runs beside this, resting between one
 * answer and the next check.
 */
#include "Ostrel/Shell/SyncStatusViews.h"

#include <QtGui/QScreen>
#include <algorithm>
#include <memory>

#include "Ostrel/Design/AccessiblePopover.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/RailChrome.h"
#include "Ostrel/Shell/ShellCommand.h"
#include "Ostrel/Shell/UpcomingMeetingStatus.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace ostrel {

using Strings::TextLookup;
using SyncConnectionState = app::BackendConnectionMonitor::State;

namespace {

// Returned by reference so that callers can fill and clear it. The frame deletes itself on
// closing, and QPointer then reads as null instead of dangling.
QPointer<QFrame> &syncPopoverSlot()
{
    static QPointer<QFrame> popover;
    return popover;
}

QLabel *syncLabel(const QString &text, ContrastTextStyle style, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(Typography::contrastFont(style, weight)));
    label->setWordWrap(true);
    return label;
}

// A text in its role's foreground (the label colour for a selected settings role), kept to the
// appearance while the popover shows.
QLabel *withForeground(QLabel *label, std::optional<bool> settingsSelected = std::nullopt)
{
    // Captures by value because it runs again on later appearance changes, long after this
    // function has returned.
    const auto paint = [label, settingsSelected] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ContrastForeground::color(label, false, settingsSelected));
        label->setPalette(palette);
    };
    paint();
    // The label is the context of the connection, so the connection ends with it. The popover
    // replaces its labels on each rebuild, and a lambda outliving its label would paint a deleted
    // widget.
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, paint);
    return label;
}

} // namespace

// ---- glyph ---------------------------------------------------------------------------------

QColor SyncStatusGlyph::tint(SyncStatusPresentation::Tint tint, const Appearance &a)
{
    switch (tint) {
    case SyncStatusPresentation::Tint::warning: {
        const QColor orange = SystemColors::color(SystemColor::orange, a);
        if (a.dark)
            return orange;
        // Darkened toward black in light appearances so that it reads on light surfaces.
        return QColor::fromRgbF(orange.redF() * 0.6, orange.greenF() * 0.6, orange.blueF() * 0.6);
    }
    case SyncStatusPresentation::Tint::error:
        return SystemAppearance::readableColor(a, DynamicColor([](const Appearance &ap) {
            return SystemColors::color(SystemColor::red, ap);
        }));
    case SyncStatusPresentation::Tint::neutral:
        break;
    }
    // Neutral keeps 85 percent of whatever opacity the label colour already has: an alpha of 0.8
    // becomes 0.68.
    QColor label = SystemColors::color(SystemColor::label, a);
    label.setAlphaF(label.alphaF() * 0.85);
    return label;
}

// Centres the state's symbol in the box and, for syncing only, adds the spinner arc. The turn is a
// fraction of a full circle, so 0.25 is a quarter turn.
void SyncStatusGlyph::paint(QPainter &painter, const QRectF &box, const SyncStatusPresentation &presentation, bool rail,
                            const Appearance &appearance, double spinnerTurn, double devicePixelRatio)
{
    const int side = rail ? 16 : 12;
    const QColor color = tint(presentation.tint(), appearance);
    const QPixmap icon = Icons::pixmap(presentation.symbol(), side, color, false, devicePixelRatio);
    // The size is taken in points, with the pixmap's pixel ratio divided out, since the box is in
    // points too. Raw pixels would push the glyph off centre on a high-density screen.
    const QSizeF size = icon.deviceIndependentSize();
    const QPointF topLeft(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2);
    painter.drawPixmap(topLeft, icon);
    if (presentation.state != SyncStatusPresentation::State::syncing)
        return;
    // A small spinner at the lower right of the glyph: a 12-point frame on the glyph's corner,
    // moved out by the shift, holding the spinner scaled to 0.55 about the frame's centre.
    const double shift = rail ? 6 : 4;
    // For a 16-point rail glyph at the origin this gives 16 - 6 + 6 = 16, so the spinner is
    // centred exactly on the glyph's lower right corner. For a 12-point glyph it gives 12 - 6 + 4
    // = 10, just inside the corner.
    const QPointF centre(topLeft.x() + size.width() - 6 + shift, topLeft.y() + size.height() - 6 + shift);
    const double spinnerSide = 12 * 0.55;
    const QRectF spinner(centre.x() - spinnerSide / 2, centre.y() - spinnerSide / 2, spinnerSide, spinnerSide);
    // The painter belongs to the caller, so the render hint and the pen set here must not leak
    // into what it draws next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(SystemColors::color(SystemColor::secondaryLabel, appearance), 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise, hence the minus sign for a
    // clockwise turn. A turn of 0.25 starts the arc at -1440, which is -90 degrees; the span of
    // 270 degrees leaves a quarter open.
    painter.drawArc(spinner, int(-spinnerTurn * 360 * 16), 270 * 16);
    painter.restore();
}

// ---- rail button ---------------------------------------------------------------------------

SyncRailButton::SyncRailButton(QWidget *parent)
    : RailUtilityButton(QStringLiteral("checkmark.circle"), QString(), TextLookup::localizedText("Sync"), parent)
{
    setObjectName(QStringLiteral("ostrel.rail.sync"));
    setMutedAtRest(false);
    // Each beat moves one of twelve steps, 30 degrees, and wraps from 11 to 0 so that the fraction
    // handed to the painter stays below 1.
    m_spin = new SpinnerClock(this, [this] {
        m_spinStep = (m_spinStep + 1) % 12;
        update();
    });
    RailTooltip::attach(this, title(), std::nullopt, RailTooltip::Placement::trailing);
}

void SyncRailButton::setInputs(const SyncPendingSummary &summary, const SyncStatusPresentation &presentation)
{
    m_presentation = presentation;
    setTitle(presentation.title());
    if (RailTooltip *tip = RailTooltip::attached(this))
        tip->setTitle(presentation.title());
    setAccessibleDescription(SyncStatusTexts::accessibilityValue(summary.total()));
    // With reduced motion the clock stands still, but the arc is still painted at its last step,
    // because painting looks only at the state.
    m_spin->setTurning(presentation.state == SyncStatusPresentation::State::syncing &&
                       !AppearanceMonitor::shared().current().reduceMotion);
    update();
}

QPixmap SyncRailButton::iconPixmap(const QColor &) const
{
    // The glyph is drawn in paintOverlay in the state's own tint.
    return {};
}

void SyncRailButton::paintOverlay(QPainter &painter)
{
    const Appearance a = AppearanceMonitor::shared().current();
    // The face's tile: 32 points, centred over the one-line caption.
    const double captionHeight = QFontMetricsF(Typography::font(Typography::contrastFont(ContrastTextStyle::railCaption, QFont::Medium))).height();
    // Tile, a gap of 4 points and one caption line are centred as one block. At a height of 70
    // with a caption of 14 the tile starts at (70 - 50) / 2 = 10.
    const double top = (height() - (32 + 4 + captionHeight)) / 2;
    const QRectF tile(width() / 2.0 - 16, top, 32, 32);
    painter.save();
    // Has to be set before the glyph is painted and inside the save and restore pair, so that the
    // dimming covers the glyph and ends with it.
    if (!isEnabled())
        painter.setOpacity(0.45);
    SyncStatusGlyph::paint(painter, tile, m_presentation, true, a, m_spinStep / 12.0, devicePixelRatioF());
    painter.restore();
}

// ---- popover content -----------------------------------------------------------------------

SyncStatusPopoverContent::SyncStatusPopoverContent(std::function<void()> retry, std::function<void()> connections, QWidget *parent)
    : QWidget(parent), m_retry(std::move(retry)), m_connections(std::move(connections))
{
    setObjectName(QStringLiteral("ostrel.sync.popover"));
    setFixedWidth(kWidth);
    // setInputs casts layout() back to this type without a check, so the widget's layout must
    // remain a QVBoxLayout. The rows themselves are made there, not here.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
}

// Builds the rows anew from the inputs instead of updating them. The call can come from a click on
// the retry button, through the check and the signal it sends, which is why deletion is put off
// with deleteLater: the button has to live until its own handler returns.
void SyncStatusPopoverContent::setInputs(const Inputs &in, Date now)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Rows made while the popover shows would show only a turn of the event loop later, and the
    // popover's size, taken now, would leave them out and squeeze their text.
    const QList<QWidget *> previous = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Widgets on their way out remain children until the event loop deletes them, so the list
    // taken before any new row exists tells old from new and keeps the old ones from being shown
    // again. This has to run after the last row is added, on both ways out of the method.
    const auto settle = [this, &previous] {
        // Before the first showing nothing needs to be done per child, since Qt shows the children
        // together with their parent.
        if (isVisible())
            for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (!previous.contains(child))
                    child->show();
        adjustSize();
    };
    using State = SyncStatusPresentation::State;
    const State state = in.presentation.state;
    const Appearance a = AppearanceMonitor::shared().current();

    auto *title = syncLabel(TextLookup::localizedText("Sync"), ContrastTextStyle::body, QFont::DemiBold, this);
    title->setFont(Typography::font(16, QFont::DemiBold));
    title->setAccessibleName(title->text());
    DesignAccessibility::setRole(title, QAccessible::Heading);
    column->addWidget(title);

    // The status row: glyph and title.
    auto *status = new QWidget(this);
    auto *statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(9);
    auto *glyph = new QLabel(status);
    glyph->setFixedWidth(17);
    // Holds its own copy of the presentation, because the spinner clock calls it after this method
    // has returned and the inputs it was given may be gone.
    const auto drawGlyph = [glyph, presentation = in.presentation, a](double turn) {
        const double ratio = glyph->devicePixelRatioF();
        // The picture is made in device pixels and then told its ratio, so the painter can work in
        // points: at a ratio of 2 it holds 34 by 34 pixels and is still drawn as 17 by 17.
        QPixmap picture(QSize(17, 17) * ratio);
        picture.fill(Qt::transparent);
        picture.setDevicePixelRatio(ratio);
        {
            // The inner block ends the painter before the picture is handed to the label; a pixmap
            // should not be passed on while a painter is still active on it.
            QPainter painter(&picture);
            SyncStatusGlyph::paint(painter, QRectF(0, 0, 17, 17), presentation, false, a, turn, ratio);
        }
        glyph->setPixmap(picture);
    };
    drawGlyph(0);
    // While syncing its small spinner turns, as the rail's does.
    if (state == State::syncing && !a.reduceMotion) {
        // The counter must outlive this method because the clock's callback goes on using it. Each
        // rebuild starts a new one at 0.
        auto step = std::make_shared<int>(0);
        auto *spin = new SpinnerClock(glyph, [drawGlyph, step] {
            *step = (*step + 1) % 12;
            drawGlyph(*step / 12.0);
        });
        spin->setTurning(true);
    }
    // The row's text speaks for it.
    DesignAccessibility::setDecorative(glyph);
    statusRow->addWidget(glyph);
    statusRow->addWidget(syncLabel(in.presentation.title(), ContrastTextStyle::body,
                                   in.presentation.emphasised() ? QFont::DemiBold : QFont::Medium, status),
                         1);
    column->addWidget(status);

    if (state == State::failed)
        column->addWidget(withForeground(syncLabel(TextLookup::localizedText("The connection check failed. Ostrel will retry automatically."),
                                                   ContrastTextStyle::body, QFont::Normal, this),
                                         true));
    else if (state == State::unreachable)
        column->addWidget(withForeground(syncLabel(TextLookup::localizedText("Saved content remains available. Ostrel will retry automatically."),
                                                   ContrastTextStyle::body, QFont::Normal, this),
                                         true));

    if (in.summary.total() < 1) {
        // The titles of checking and synced stand alone. The other states get this line, for
        // example unreachable with a total of 0, where the title alone would leave open whether
        // work is held back.
        if (state != State::checking && state != State::synced)
            column->addWidget(withForeground(syncLabel(TextLookup::localizedText("No changes waiting to sync."),
                                                       ContrastTextStyle::caption, QFont::Normal, this)));
    } else {
        auto *pending = new QWidget(this);
        auto *rows = new QVBoxLayout(pending);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(6);
        // A total of 1 or more means at least one kind has a count of 1 or more, so this loop
        // always adds a row.
        for (const SyncStatusTexts::PendingRow &row : SyncStatusTexts::pendingRows(in.summary)) {
            auto *line = new QWidget(pending);
            auto *h = new QHBoxLayout(line);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(9);
            auto *icon = new QLabel(line);
            icon->setFixedWidth(17);
            followContrastSymbol(icon, row.symbol, 11);
            h->addWidget(icon);
            h->addWidget(withForeground(syncLabel(row.text, ContrastTextStyle::body, QFont::Normal, line)), 1);
            rows->addWidget(line);
        }
        if (state != State::syncing)
            rows->addWidget(withForeground(syncLabel(TextLookup::localizedText("Pending changes are saved on this computer. Ostrel will keep trying to sync."),
                                                     ContrastTextStyle::caption, QFont::Normal, pending),
                                           true));
        column->addWidget(pending);
    }

    // Shown only if the monitor has a time to give. The age is worked out against the time passed
    // in, not against a clock read here.
    if ((state == State::failed || state == State::unreachable) && in.lastConnected) {
        column->addWidget(withForeground(syncLabel(TextLookup::localizedText("Last connected") + QLatin1Char(' ') +
                                                       Strings::CatalogueDates::namedRelative(*in.lastConnected, now),
                                                   ContrastTextStyle::caption, QFont::Normal, this)));
    }

    // Cleared before the condition, since the pointer kept from the last build refers to a widget
    // that is being deleted and this state may not make a new one.
    m_retryButton = nullptr;
    if (state == State::waiting || state == State::unreachable || state == State::failed) {
        auto *retry = new QuietActionButton(TextLookup::localizedText("Try again"), std::nullopt, ActionTone::neutral, this);
        retry->setObjectName(QStringLiteral("ostrel.sync.retry"));
        // Disabled while a check is out. The monitor's change signal leads through the item's
        // refresh back to this method, which makes the button again with the value of that moment.
        retry->setActionEnabled(!in.checking);
        // The callback is tested on each click, because calling an empty std::function would
        // throw.
        connect(retry, &QPushButton::clicked, this, [this] {
            if (m_retry)
                m_retry();
        });
        column->addWidget(retry, 0, Qt::AlignLeft);
        m_retryButton = retry;
    }

    m_connectionsButton = nullptr;
    // The presentation reaches a calendar state only when the connection is not in trouble, so
    // this part never appears beside the connection explanations above.
    if ((state == State::calendarWarning || state == State::calendarFailure) && in.calendar) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        column->addWidget(line);
        // A detailed status brings its own text and button, so it stands in for the plain line and
        // the two buttons further down, and the method ends early after settling the size.
        if (in.calendarDetail) {
            auto *section = new UpcomingMeetingStatus(
                *in.calendarDetail, in.calendarLoading,
                [this] {
                    if (m_retry)
                        m_retry();
                },
                [this] {
                    if (m_connections)
                        m_connections();
                },
                this);
            column->addWidget(section);
            // The section's button counts as the connections button only if that is its action;
            // otherwise the pointer stays null.
            if (in.calendarDetail->action == calendar::CalendarSyncStatus::Action::connections)
                m_connectionsButton = section->actionButton();
            settle();
            return;
        }
        column->addWidget(syncLabel(in.calendarLoading ? TextLookup::localizedText("Updating calendars…")
                                                       : TextLookup::localizedText("Calendar updates need attention."),
                                    ContrastTextStyle::caption, QFont::Normal, this));
        auto *buttons = new QHBoxLayout;
        auto *retry = new QPushButton(TextLookup::localizedText("Try again"), this);
        retry->setObjectName(QStringLiteral("ostrel.sync.calendarRetry"));
        connect(retry, &QPushButton::clicked, this, [this] {
            if (m_retry)
                m_retry();
        });
        auto *connections = new QPushButton(TextLookup::localizedText("Connections"), this);
        connections->setObjectName(QStringLiteral("ostrel.sync.connections"));
        connect(connections, &QPushButton::clicked, this, [this] {
            if (m_connections)
                m_connections();
        });
        buttons->addWidget(retry);
        buttons->addWidget(connections);
        buttons->addStretch(1);
        column->addLayout(buttons);
        m_connectionsButton = connections;
    }
    settle();
}

// Searches the whole tree of children, so texts inside nested rows are found as well. Labels that
// hold only a picture have no text and are left out.
QStringList SyncStatusPopoverContent::texts() const
{
    QStringList out;
    for (const QObject *child : findChildren<QObject *>()) {
        if (const auto *label = qobject_cast<const QLabel *>(child); label && !label->text().isEmpty())
            out << label->text();
        else if (const auto *button = qobject_cast<const QPushButton *>(child))
            out << button->text();
    }
    return out;
}

// ---- rail item -----------------------------------------------------------------------------

SyncStatusRailItem::Sources SyncStatusRailItem::Sources::program(NotificationCenter &center)
{
    // The sources are mostly functions, so each refresh reads the values of that moment. The
    // calendar detail and the calendar reload are not assigned here, and the item tests each
    // function before calling it.
    Sources s;
    s.summary = [] { return SyncPendingSummary::current(); };
    s.scope = [] { return OpHub::currentAccountScope(); };
    s.connection = &app::BackendConnectionMonitor::shared();
    // No calendar service reports its sync state in this build.
    s.calendar = [] { return std::optional<CalendarSyncStatus>(); };
    s.calendarLoading = [] { return false; };
    s.attention = &SyncRailAttention::shared();
    s.foreground = &ForegroundReadActivity::shared();
    s.now = [] { return Date::now(); };
    s.demo = AppIdentity::isDemo();
    s.checkConnection = [] { app::BackendConnectionMonitor::shared().check(AppIdentity::serverURLString()); };
    // Sets all three queues going again: queued operations, unsaved documents and uploads. The
    // upload hub may not exist, so it is tested first.
    s.retry = [] {
        OpHub::shared().startDrain();
        SaveHub::shared().flushAll();
        if (UploadHub *uploads = UploadHub::shared())
            uploads->resume();
    };
    // The centre is captured by reference and has to outlive every copy of these sources.
    s.openConnections = [&center] { center.post(QString::fromLatin1(kOpenConnectionsNotification)); };
    s.observe = [](QObject *context, std::function<void()> changed) {
        OpHub &ops = OpHub::shared();
        // One loop can serve these signals because their member pointers share one type. With the
        // context object given, Qt drops the connections when it is destroyed.
        for (auto signal : {&OpHub::pendingChanged, &OpHub::drainingChanged, &OpHub::inFlightChanged})
            QObject::connect(&ops, signal, context, changed);
        QObject::connect(&SaveHub::shared(), &SaveHub::stateChanged, context, changed);
        // An upload hub that does not exist yet cannot be connected; its counts then come in with
        // the item's regular tick, which asks for the hub anew.
        if (UploadHub *uploads = UploadHub::shared())
            QObject::connect(uploads, &UploadHub::changed, context, changed);
        // This registration does not end with the context object as the Qt connections do, so the
        // guarded pointer turns a notification after its destruction into nothing.
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("ostrel.authChanged"),
                                                        [context = QPointer<QObject>(context), changed](const Notification &) {
                                                            if (context)
                                                                changed();
                                                        });
    };
    return s;
}

SyncStatusRailItem::SyncStatusRailItem(Sources sources, QWidget *parent) : QWidget(parent), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("ostrel.rail.syncItem"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_button = new SyncRailButton(this);
    box->addWidget(m_button);
    // The rail orders Tab by its items: the item stands for its button.
    setFocusProxy(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &SyncStatusRailItem::togglePopover);

    // The five-minute limit is crossed by time alone, with no signal from any source. Without this
    // tick an idle item would stay hidden although its changes are overdue.
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &SyncStatusRailItem::refresh);
    m_tick.start();
    // Single shot, because the next round is timed from the answer of the last one; checkThenRest
    // starts the timer again.
    m_loop.setSingleShot(true);
    m_loop.setInterval(m_sources.checkInterval);
    connect(&m_loop, &QTimer::timeout, this, &SyncStatusRailItem::checkThenRest);
    if (m_sources.connection)
        connect(m_sources.connection, &app::BackendConnectionMonitor::changed, this, &SyncStatusRailItem::refresh);
    if (m_sources.attention)
        connect(m_sources.attention, &SyncRailAttention::changed, this, &SyncStatusRailItem::refresh);
    if (m_sources.observe)
        m_sources.observe(this, [this] { refresh(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &SyncStatusRailItem::restartConnectionLoop);
    if (m_sources.foreground)
        connect(m_sources.foreground, &ForegroundReadActivity::allowsRefreshChanged, this,
                &SyncStatusRailItem::restartConnectionLoop);
    refresh();
    restartConnectionLoop();
}

SyncStatusRailItem::~SyncStatusRailItem() = default;

// Gives the frame only while it is visible, so one that is closed but not yet deleted counts as no
// popover.
QFrame *SyncStatusRailItem::popover()
{
    QFrame *p = syncPopoverSlot();
    return p && p->isVisible() ? p : nullptr;
}

void SyncStatusRailItem::closePopover()
{
    if (QFrame *p = syncPopoverSlot())
        p->close();
    // Deletion after closing waits for the event loop, so the slot is emptied by hand and the next
    // opening does not meet the old frame.
    syncPopoverSlot() = nullptr;
}

// The single place that decides what the rail shows. The order matters: the attention record is
// brought up to date first, then asked whether the work is overdue, and only then are the button
// and an open popover filled.
void SyncStatusRailItem::refresh()
{
    const SyncPendingSummary summary = m_sources.summary ? m_sources.summary() : SyncPendingSummary{};
    const std::optional<QString> scope = m_sources.scope ? m_sources.scope() : std::nullopt;
    const Date now = m_sources.now ? m_sources.now() : Date::now();
    // A change that went out while the service counted as gone shows it answers again: checked
    // now, not at the next round of the loop.
    const std::int64_t waiting = summary.total();
    // A drop from 3 to 2 counts as sent. The first call has nothing to compare with, and one
    // change sent while another is queued leaves the total equal and goes unnoticed.
    const bool sent = m_lastWaiting && waiting < *m_lastWaiting;
    // Stored before the check is started: if the monitor signals at once, this method runs again
    // inside that call and must not see the same drop a second time.
    m_lastWaiting = waiting;
    if (sent && !m_sources.demo && m_sources.connection && m_sources.checkConnection
        && (m_sources.connection->state() == SyncConnectionState::unreachable
            || m_sources.connection->state() == SyncConnectionState::failed))
        m_sources.checkConnection();
    const SyncRailAttention::Input input{summary.total() > 0, scope};
    if (m_sources.attention && input != m_lastInput) {
        // Noted before the update, whose signal calls this method again. The nested call then
        // finds the input unchanged and skips the update.
        m_lastInput = input;
        m_sources.attention->update(input, now);
    }
    // The demo build never talks to the service: its connection always counts as available.
    const SyncConnectionState connection =
        m_sources.demo || !m_sources.connection ? SyncConnectionState::available : m_sources.connection->state();
    const bool overdue = m_sources.attention && m_sources.attention->shouldDrawAttention(scope, now);
    const std::optional<SyncPendingSummary::State> pending = syncRailPendingState(summary, overdue, connection);
    if (!pending) {
        // Takes no room in the rail; hiding also closes its popover.
        setVisible(false);
        return;
    }
    const std::optional<CalendarSyncStatus> calendar = m_sources.calendar ? m_sources.calendar() : std::nullopt;
    // The button gets the state chosen by the rail's rule, which can be waiting while the summary
    // itself says syncing.
    m_button->setInputs(summary, SyncStatusPresentation(*pending, connection, calendar));
    setVisible(true);
    // An open popover follows each refresh, and its frame is resized afterwards because the number
    // of rows may have changed.
    if (QFrame *p = popover()) {
        if (auto *content = p->findChild<SyncStatusPopoverContent *>()) {
            content->setInputs(popoverInputs(), now);
            p->adjustSize();
        }
    }
}

SyncStatusPopoverContent::Inputs SyncStatusRailItem::popoverInputs() const
{
    SyncStatusPopoverContent::Inputs in;
    in.summary = m_sources.summary ? m_sources.summary() : SyncPendingSummary{};
    const SyncConnectionState connection =
        m_sources.demo || !m_sources.connection ? SyncConnectionState::available : m_sources.connection->state();
    in.calendar = m_sources.calendar ? m_sources.calendar() : std::nullopt;
    // The popover tells the plain state: no five-minute rule here.
    in.presentation = SyncStatusPresentation(in.summary.state, connection, in.calendar);
    if (m_sources.connection) {
        in.lastConnected = m_sources.connection->lastConnected();
        in.checking = m_sources.connection->isChecking();
    }
    in.calendarLoading = m_sources.calendarLoading && m_sources.calendarLoading();
    in.calendarDetail = m_sources.calendarDetail ? m_sources.calendarDetail() : std::nullopt;
    return in;
}

// Places the popover to the right of the item, level with its top, and lifts it if it would pass
// the lower edge of the window or screen. With an item top of 700, a height of 300 and a bottom of
// 899, the last line would be 999, so the top moves to 899 - 300 + 1 = 600.
QPoint SyncStatusRailItem::popoverPosition(const QRect &item, const QSize &popover, const QRect &window, const QRect &screen)
{
    // The rail's item sits near the window's foot: a popover level with it would hang below.
    const int bottom = std::min(window.bottom(), screen.bottom());
    const int top = std::max(window.top(), screen.top());
    int y = item.top();
    // QRect::bottom() is the last line inside the rectangle, not the one after it, which is why 1
    // is taken off here and added back below.
    if (y + popover.height() - 1 > bottom)
        y = bottom - popover.height() + 1;
    // The upper edge wins last: a popover taller than the room keeps its head in view.
    return {item.right() + 1, std::max(y, top)};
}

// Opens the popover, or closes the one that is showing, whichever item opened it, since the slot
// is shared.
void SyncStatusRailItem::togglePopover()
{
    if (QFrame *p = syncPopoverSlot(); p && p->isVisible()) {
        closePopover();
        return;
    }
    syncPopoverSlot() = nullptr;
    if (!isVisible() || !window())
        return;
    // A window of the program that a screen reader lists, named, with its content inside (a
    // popup window is left out of the program's windows).
    auto *frame = new AccessiblePopover(window(), TextLookup::localizedText("Sync"));
    frame->setObjectName(QStringLiteral("ostrel.sync.popoverWindow"));
    AppSurface::applyPopup(frame);
    // The content is a child of the frame and goes with it, so nothing here has to delete either
    // of them.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // A click on the item while the popover shows only closes it (the item's own toggle).
    frame->setAnchor(m_button);
    frame->setFrameShape(QFrame::StyledPanel);
    // Records which item opened the frame, for hideEvent to compare. It is stored as a plain
    // QObject pointer because it is read back as that same type.
    frame->setProperty("ostrelSyncOwner", QVariant::fromValue(static_cast<QObject *>(this)));
    auto *box = new QVBoxLayout(frame);
    box->setContentsMargins(0, 0, 0, 0);
    auto *content = new SyncStatusPopoverContent(
        [this] {
            if (m_sources.retry)
                m_sources.retry();
            if (m_sources.checkConnection)
                m_sources.checkConnection();
            // Has to follow the start of the check, as it looks at whether a check is out to
            // decide between reloading now and waiting for the answer.
            reloadCalendarsAfterCheck();
        },
        [this] {
            // Closing first is possible because the frame's deletion is deferred: this callback
            // lives in the popover's content and can still run to its end.
            closePopover();
            if (m_sources.openConnections)
                m_sources.openConnections();
        },
        frame);
    box->addWidget(content);
    // Filled and sized before it is placed, because the position depends on the height.
    content->setInputs(popoverInputs(), m_sources.now ? m_sources.now() : Date::now());
    frame->adjustSize();
    const QRect item(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
    const QRect shell(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    const QScreen *screen = window()->screen();
    // Without a screen the window's own rectangle serves as the limit, so the popover is still
    // fitted.
    const QRect available = screen ? screen->availableGeometry() : shell;
    syncPopoverSlot() = frame;
    frame->popUp(popoverPosition(item, frame->size(), shell, available));
    // Shown, its rows take their final heights: placed again with the size it has.
    frame->move(popoverPosition(item, frame->size(), shell, available));
}

// Runs the reload once: right away if no check is out, otherwise when the monitor reports that the
// check has ended.
void SyncStatusRailItem::reloadCalendarsAfterCheck()
{
    if (!m_sources.reloadCalendars)
        return;
    app::BackendConnectionMonitor *monitor = m_sources.connection;
    if (!monitor || !monitor->isChecking()) {
        m_sources.reloadCalendars();
        return;
    }
    // Read while the check is out, the calendars would still meet the service as it was.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = connect(monitor, &app::BackendConnectionMonitor::changed, this, [this, monitor, waiting] {
        // The monitor can signal a change while the check is still going, so the signal alone is
        // not the answer.
        if (monitor->isChecking())
            return;
        // Ends the wait after one answer; otherwise each later check would reload the calendars
        // again. The handle sits behind a shared pointer because the lambda is made before connect
        // returns it.
        disconnect(*waiting);
        if (m_sources.reloadCalendars)
            m_sources.reloadCalendars();
    });
}

// Starts or stops the check loop to match the application's state. Checks run only while the
// application is active, refreshing is allowed and this is not the demo.
void SyncStatusRailItem::restartConnectionLoop()
{
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    const bool allowed = !m_sources.foreground || m_sources.foreground->allowsRefresh();
    if (!active || !allowed || m_sources.demo) {
        m_loop.stop();
        // Stopping the timer is not enough: if a check is still out, its answer would start the
        // timer again, so the wait for it is dropped as well.
        disconnect(m_checkAnswer);
        m_checkAnswer = {};
        return;
    }
    // Several signals lead here, and a loop already under way continues without an extra check.
    if (connectionLoopRunning())
        return;
    // Coming back to the application checks at once instead of after a full rest.
    checkThenRest();
}

void SyncStatusRailItem::checkThenRest()
{
    if (m_sources.checkConnection)
        m_sources.checkConnection();
    app::BackendConnectionMonitor *monitor = m_sources.connection;
    // Without a monitor, or when no check is under way after the call, there is no answer to wait
    // for, so the rest begins now.
    if (!monitor || !monitor->isChecking()) {
        m_loop.start();
        return;
    }
    // The rest counts from the answer: a slow check is not followed by the next one sooner.
    m_checkAnswer = connect(monitor, &app::BackendConnectionMonitor::changed, this, [this, monitor] {
        if (monitor->isChecking())
            return;
        // The wait is dropped before the rest begins, so later signals cannot restart the timer
        // and put off the next check.
        disconnect(m_checkAnswer);
        m_checkAnswer = {};
        m_loop.start();
    });
}

// Runs when refresh hides the item and also when a parent is hidden with it, so the popover does
// not stay behind alone. The owner is compared because the shared slot may hold a popover that
// another item opened.
void SyncStatusRailItem::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (QFrame *p = syncPopoverSlot(); p && p->property("ostrelSyncOwner").value<QObject *>() == this)
        closePopover();
}

} // namespace ostrel

#include "moc_SyncStatusViews.cpp"
