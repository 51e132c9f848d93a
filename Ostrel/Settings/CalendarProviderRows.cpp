/*
 * Builds the small calendar widgets and the two onboarding rows, and passes the user's clicks back
 * to the owner. A provider row keeps its flag, switch and detail text in step through one setter,
 * used by owner and switch alike, and reports user changes with a signal. The buttons take a
 * callback instead and skip it when it is empty. The sync button can be given new state and a new
 * action during its life, while the text button and the onboarding rows keep the callback they
 * were made with.
 */
#include "Ostrel/Settings/CalendarProviderRows.h"

#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Settings/CalendarSetupRow.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace ostrel {

using Strings::TextLookup;

CalendarColorDot::CalendarColorDot(std::optional<QColor> color, QWidget *parent) : QWidget(parent), m_color(std::move(color))
{
    setFixedSize(8, 8);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoration: the row's name speaks for it.
    DesignAccessibility::setDecorative(this);
}

// An absent colour and an invalid one are treated alike, so a colour string that failed to parse
// still gives a visible dot.
QColor CalendarColorDot::fill(const std::optional<QColor> &color, const Appearance &appearance)
{
    if (color && color->isValid())
        return *color;
    return SystemAppearance::resolvedColor(SystemAppearance::secondaryLabel(), appearance);
}

void CalendarColorDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Environment::appearance(this);
    p.setPen(Qt::NoPen);
    p.setBrush(fill(m_color, a));
    p.drawEllipse(QRectF(0, 0, 8, 8));
    p.setBrush(Qt::NoBrush);
    // The half-point pen is centred on its path, so the ring is inset by 0.25: its outer edge
    // falls on 0 and 8 and is not clipped by the widget.
    p.setPen(QPen(SystemColors::color(SystemColor::separator, a), 0.5));
    p.drawEllipse(QRectF(0.25, 0.25, 7.5, 7.5));
}

// A detail that is present wins even when it is an empty string. The on/off wording is for an
// absent detail.
QString CalendarProviderRow::detailText(bool enabled, const std::optional<QString> &detail)
{
    if (detail)
        return *detail;
    return enabled ? Strings::App::syncOn() : Strings::App::syncOff();
}

CalendarProviderRow::CalendarProviderRow(const QString &name, std::optional<QColor> color, bool enabled, bool disabled,
                                         std::optional<QString> detail, QWidget *parent)
    : QWidget(parent), m_enabled(enabled), m_detailText(std::move(detail))
{
    setMinimumHeight(41);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 7, 0, 7);
    row->setSpacing(10);
    row->addWidget(new CalendarColorDot(std::move(color), this), 0, Qt::AlignVCenter);
    auto *title = new QLabel(name, this);
    title->setObjectName(QStringLiteral("name"));
    title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    row->addWidget(title, 1);
    // Reads the member, because the detail parameter was moved from in the initializer list.
    m_detail = new QLabel(detailText(enabled, m_detailText), this);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    followContrastForeground(m_detail);
    row->addWidget(m_detail);
    m_switch = new SettingsSwitch(enabled, this);
    m_switch->setObjectName(QStringLiteral("toggle"));
    // The visible name is a separate label, so the switch needs the calendar's name of its own for
    // screen readers.
    m_switch->setAccessibleName(name);
    m_switch->setEnabled(!disabled);
    // The row updates itself before the signal goes out, so a receiver that reads enabledValue()
    // or the detail text sees the new state.
    connect(m_switch, &SettingsSwitch::toggled, this, [this](bool on) {
        setEnabledValue(on);
        Q_EMIT enabledEdited(on);
    });
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
}

// Does not emit enabledEdited itself. The text changes just for rows without a detail of their
// own.
void CalendarProviderRow::setEnabledValue(bool enabled)
{
    m_enabled = enabled;
    m_switch->setOn(enabled);
    m_detail->setText(detailText(enabled, m_detailText));
}

CalendarSyncAction::CalendarSyncAction(const QString &title, std::optional<QString> accessibilityTitle, bool busy, bool disabled,
                                       std::function<void()> action, QWidget *parent)
    : SettingsButton(busy ? Strings::Settings::syncing() : title, false, 0, parent), m_busy(busy)
{
    setLeadingSymbol(QStringLiteral("arrow.clockwise"));
    // Also stores m_action, which the click handler reads at each press. Later calls to setState
    // therefore need no new connection.
    setState(title, std::move(accessibilityTitle), busy, disabled, std::move(action));
    connect(this, &QPushButton::clicked, this, [this] {
        // A copy: the redraw it causes may hand this button its next action meanwhile.
        if (const std::function<void()> action = m_action; !m_busy && action)
            action();
    });
}

// Replaces the whole state, the action included, so passing an empty function leaves a button that
// does nothing. Busy does not disable the button: the click handler ignores the press instead. The
// accessible name keeps the title while the visible text says that syncing runs, and the
// description carries that news.
void CalendarSyncAction::setState(const QString &title, std::optional<QString> accessibilityTitle, bool busy, bool disabled,
                                  std::function<void()> action)
{
    m_busy = busy;
    m_action = std::move(action);
    setText(busy ? Strings::Settings::syncing() : title);
    setEnabled(!disabled);
    setAccessibleName(accessibilityTitle.value_or(title));
    setAccessibleDescription(busy ? Strings::Settings::syncing() : QString());
}

CalendarTextAction::CalendarTextAction(const QString &title, std::function<void()> action, QWidget *parent) : QPushButton(title, parent)
{
    setFlat(true);
    setAccessibleName(title);
    setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    setCursor(Qt::ArrowCursor);
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    // Its words strengthen with the interface contrast, as the other secondary texts do.
    m_contrastObserver = ScopedObserver(NotificationCenter::defaultCenter(), QStringLiteral("ostrelInterfaceContrastChanged"),
                                        [this](const Notification &) { update(); });
}

QSize CalendarTextAction::sizeHint() const
{
    const QFontMetrics fm(font());
    // The added 32 and 16 are twice the insets of 16 and 8 used in painting, so change them
    // together. A font height of 17 gives 33, raised to 36; a height of 24 gives 40.
    return {fm.horizontalAdvance(text()) + 32, std::max(36, fm.height() + 16)};
}

// Draws the whole button without the base class, so the pressed, disabled and focused looks all
// come from this method.
void CalendarTextAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Appearance a = Environment::appearance(this);
    QColor ink = ContrastForeground::color(this, false);
    // Disabled is tested first and halves the ink's own opacity, for example 0.6 to 0.3. A pressed
    // button takes the full label colour.
    if (!isEnabled())
        ink.setAlphaF(ink.alphaF() * 0.5);
    else if (isDown())
        ink = SystemColors::color(SystemColor::label, a);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect().adjusted(16, 8, -16, -8), Qt::AlignCenter, text());
    FocusRing::paintIfFocused(p, this, QRectF(rect()), 6);
}

// Surrounding blanks are dropped, so "  Ana " gives "Ana". A name that is empty or all blanks
// falls back to the Google title.
QString onboardingGoogleAccountTitle(const QString &displayName)
{
    const QString trimmed = displayName.trimmed();
    return trimmed.isEmpty() ? Strings::App::google() : trimmed;
}

// The button cannot be pressed while a connection attempt runs or when the caller disables it.
// Just the first case changes its text.
CalendarSetupRow *makeOnboardingGoogleCalendarAccount(const QString &displayName, const QString &email, bool connecting, bool disabled,
                                                      std::function<void()> connect, QWidget *parent)
{
    auto *button = new SettingsButton(connecting ? Strings::App::connecting() : Strings::App::allowPermission(), false,
                                      CalendarSetupRow::kControlMinimumWidth);
    button->setObjectName(QStringLiteral("onboarding.calendar.connectGoogle"));
    button->setToolTip(Strings::App::connectYourGoogleCalendarAccount());
    button->setEnabled(!connecting && !disabled);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The connect parameter hides the usual function name, hence the qualified call. With the
    // button as context, the connection and the stored callback go when the button does.
    QObject::connect(button, &QPushButton::clicked, button, [connect = std::move(connect)] {
        if (connect)
            connect();
    });
    return new CalendarSetupRow(onboardingGoogleAccountTitle(displayName), email, QStringLiteral("google"), true, true, button, parent);
}

CalendarSetupRow *makeOnboardingAddGoogleAccount(bool disabled, std::function<void()> add, QWidget *parent)
{
    auto *button = new SettingsButton(Strings::App::addAnotherAccount(), false, CalendarSetupRow::kControlMinimumWidth);
    button->setObjectName(QStringLiteral("onboarding.calendar.addGoogleAccount"));
    // Says "Google" in full for screen readers, as the shorter visible text leaves the provider to
    // the row's title.
    button->setAccessibleName(Strings::App::addAnotherGoogleAccount());
    button->setEnabled(!disabled);
    QObject::connect(button, &QPushButton::clicked, button, [add = std::move(add)] {
        if (add)
            add();
    });
    return new CalendarSetupRow(Strings::App::google(), Strings::App::connectCalendarsFromADifferent(), QStringLiteral("google"), true, true,
                                button, parent);
}

} // namespace ostrel

#include "moc_CalendarProviderRows.cpp"
