/*
 * Turns the calendar store's state into a full status, reduces that status to what the rail glyph
 * needs, and builds the small widget that tells it in words. The state becomes a condition first,
 * and the status is made from that condition. The rail form and the widget both start from the
 * full status: one keeps a coarse kind and the attention flag, the other picks icon and message by
 * kind and its button by action. The widget is filled once, in its constructor, so a changed
 * status calls for a new widget.
 */
#include "Ostrel/Shell/UpcomingMeetingStatus.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {
using UpcomingFullStatus = calendar::CalendarSyncStatus;
using UpcomingCondition = UpcomingFullStatus::Condition;
} // namespace

// The result can be empty, so test it before handing it to railCalendarStatus or the widget, which
// both need a real status.
std::optional<UpcomingFullStatus> upcomingCalendarStatus(UpcomingCalendarState state, bool hasCalendars)
{
    // The switch has no default, so a state without a case of its own would be told as loading.
    UpcomingCondition condition = UpcomingCondition::loading;
    switch (state) {
    case UpcomingCalendarState::checking: condition = UpcomingCondition::loading; break;
    case UpcomingCalendarState::noEvents: condition = UpcomingCondition::readyEmpty; break;
    case UpcomingCalendarState::offlineWithData: condition = UpcomingCondition::offlineWithData; break;
    case UpcomingCalendarState::offline: condition = UpcomingCondition::offlineNoData; break;
    case UpcomingCalendarState::failed: condition = UpcomingCondition::loadFailed; break;
    case UpcomingCalendarState::stale: condition = UpcomingCondition::stale; break;
    case UpcomingCalendarState::partial: condition = UpcomingCondition::sourceProblem; break;
    case UpcomingCalendarState::reconnect: condition = UpcomingCondition::needsReconsent; break;
    case UpcomingCalendarState::disconnected: condition = UpcomingCondition::notConnected; break;
    case UpcomingCalendarState::unselected: condition = UpcomingCondition::noneSelected; break;
    case UpcomingCalendarState::syncing: condition = UpcomingCondition::pending; break;
    case UpcomingCalendarState::ready: condition = UpcomingCondition::readyWithEvents; break;
    }
    // Whether there are calendars plays no part in the mapping above; it only counts here, where
    // the status is made or withheld.
    return UpcomingFullStatus::from(condition, hasCalendars);
}

// Narrows the kinds to four. For example, reconnect has no case and comes out as ok, so only the
// attention flag can still tell the rail that something is wrong.
CalendarSyncStatus railCalendarStatus(const UpcomingFullStatus &status)
{
    using Rail = CalendarSyncStatus;
    Rail out;
    switch (status.kind) {
    case UpcomingFullStatus::Kind::failed: out.kind = Rail::Kind::failed; break;
    case UpcomingFullStatus::Kind::offline: out.kind = Rail::Kind::offline; break;
    // The rail makes no difference between a first check and a running sync; both show as loading.
    case UpcomingFullStatus::Kind::checking:
    case UpcomingFullStatus::Kind::syncing: out.kind = Rail::Kind::loading; break;
    default: out.kind = Rail::Kind::ok; break;
    }
    // Copied for each kind, including those reduced to ok, so a reader must look at the flag as
    // well as the kind.
    out.needsAttention = status.needsAttention;
    return out;
}

// Static and free of widget state, so the wording for a kind can be had without building the
// widget.
QString UpcomingMeetingStatus::message(UpcomingFullStatus::Kind kind)
{
    using K = UpcomingFullStatus::Kind;
    // Remains empty only for a kind that has no case below.
    const char *text = "";
    switch (kind) {
    case K::ready: text = "Calendar events are up to date."; break;
    case K::checking: text = "Checking calendar updates…"; break;
    case K::saved: text = "Using saved calendar events."; break;
    case K::offline: text = "Calendar updates are offline."; break;
    case K::failed: text = "Couldn't check calendar updates. Try again when you're connected."; break;
    case K::reconnect: text = "Sign in again in Calendar settings to resume calendar updates."; break;
    case K::disconnected: text = "A calendar account is disconnected."; break;
    case K::partial: text = "Some calendars couldn't update. Review their status in Calendar settings."; break;
    case K::unselected: text = "No calendars are selected. Choose calendars in Calendar settings."; break;
    case K::syncing: text = "Calendar updates are in progress…"; break;
    }
    return Strings::TextLookup::localizedText(text);
}

UpcomingMeetingStatus::UpcomingMeetingStatus(const UpcomingFullStatus &status, bool loading, std::function<void()> retry,
                                             std::function<void()> connections, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ostrel.sync.calendarStatus"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(7);
    const Appearance appearance = AppearanceMonitor::shared().current();
    const bool failed = status.kind == UpcomingFullStatus::Kind::failed;
    QColor tint = SystemColors::color(failed ? SystemColor::red : SystemColor::orange, appearance);
    // Red, and orange in the dark appearance, stay as they are. Otherwise each channel is scaled
    // by 0.6 and the fraction cut off, so 149 becomes 89.
    if (!failed && !appearance.dark) {
        // The warning colour: orange blended 40 percent toward black in the light appearance.
        tint = QColor(int(tint.red() * 0.6), int(tint.green() * 0.6), int(tint.blue() * 0.6));
    }
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ostrel.sync.calendarIcon"));
    // The symbol at 12 points.
    icon->setPixmap(Icons::symbolIcon(failed ? QStringLiteral("exclamationmark.circle") : QStringLiteral("exclamationmark.triangle"), tint)
                        .pixmap(12, 12));
    // The icon carries no spoken name of its own; the name set on the whole widget at the end
    // tells the state.
    icon->setAccessibleName(QString());
    header->addWidget(icon);
    auto *title = new QLabel(Strings::TextLookup::localizedText("Calendars"), this);
    title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    header->addWidget(title);
    header->addStretch(1);
    v->addLayout(header);
    auto *text = new QLabel(message(status.kind), this);
    text->setObjectName(QStringLiteral("ostrel.sync.calendarMessage"));
    text->setWordWrap(true);
    text->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    v->addWidget(text);
    // The button follows the action, not the kind. With any action other than these two there is
    // no button, and actionButton() returns null.
    if (status.action == UpcomingFullStatus::Action::retry) {
        auto *button = new QuietActionButton(Strings::TextLookup::localizedText("Try again"), std::nullopt, ActionTone::neutral, this);
        button->setObjectName(QStringLiteral("ostrel.sync.calendarRetry"));
        // Loading is read once, at construction: nothing here enables the button again when the
        // loading ends.
        button->setActionEnabled(!loading);
        button->setEnabled(!loading);
        // The lambda keeps its own copy of the callback, since the parameter is gone by the time
        // of a click. An empty std::function would throw when called, hence the test.
        connect(button, &QAbstractButton::clicked, this, [retry] {
            if (retry)
                retry();
        });
        v->addWidget(button, 0, Qt::AlignLeft);
        m_action = button;
    } else if (status.action == UpcomingFullStatus::Action::connections) {
        auto *button = new QuietActionButton(Strings::TextLookup::localizedText("Manage calendars"), std::nullopt, ActionTone::neutral, this);
        button->setObjectName(QStringLiteral("ostrel.sync.connections"));
        connect(button, &QAbstractButton::clicked, this, [connections] {
            if (connections)
                connections();
        });
        v->addWidget(button, 0, Qt::AlignLeft);
        m_action = button;
    }
    // Built from the texts already localized above, for example "Calendars: Calendar updates are
    // offline." in English.
    setAccessibleName(title->text() + QStringLiteral(": ") + text->text());
}

} // namespace ostrel

#include "moc_UpcomingMeetingStatus.cpp"
