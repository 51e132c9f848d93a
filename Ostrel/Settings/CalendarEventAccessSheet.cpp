/*
 * Works out the texts and the single next step for one account and an optional calendar, then
 * builds the dialog from that result. The constructor calls describe before it makes a widget and
 * keeps the answer in m_content. The layout code reads just that copy, so a sheet shows the state
 * from when it was made, and changed data needs a new sheet. Buttons and the Escape key end in
 * callbacks held in m_actions. Each callback is tested for emptiness when it is used, so an owner
 * may leave some unset.
 */
#include "Ostrel/Settings/CalendarEventAccessSheet.h"

#include "OstrelKit/Calendar/CalendarEventAccessStatus.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::settings {

namespace {

// The match is exact and case-sensitive. Both the consent step and the button that opens the
// calendar site depend on it.
bool accessSheetIsGoogle(const ConnectionOut &connection) { return connection.provider.rawValue() == QLatin1String("google"); }

// Wrapping matters because the sheet's width is fixed: 480 less two margins of 24 leaves 432 for
// text, and longer texts grow downwards.
QLabel *accessSheetLabel(const QString &text, ContrastTextStyle style, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(style, weight)));
    return label;
}

} // namespace

// Tells whether sending the user to the consent page makes sense. Every condition must hold: the
// caller permits it, the account is Google's, the calendar's access record is known, consent is
// what is lacking, and the user may write to that calendar.
bool CalendarEventAccessContent::canRequestAccess(const ConnectionOut &connection, const std::optional<CalendarSourceOut> &source,
                                                  bool allowRequest)
{
    // The tests on source and eventAccess must come before the dereference that follows.
    if (!allowRequest || !accessSheetIsGoogle(connection) || !source || !source->eventAccess)
        return false;
    const CalendarEventAccessOut &access = *source->eventAccess;
    // An absent role counts as no permission. With state "consent_required", the role "writer"
    // gives true and "reader" gives false.
    return access.state == QLatin1String("consent_required") && access.calendarRole
        && (*access.calendarRole == QLatin1String("owner") || *access.calendarRole == QLatin1String("writer"));
}

// Pure mapping from account state to content: it touches no widget, so the choice of texts and
// step can be checked without building a sheet.
CalendarEventAccessContent CalendarEventAccessContent::describe(const ConnectionOut &connection, const std::optional<CalendarSourceOut> &source,
                                                                bool allowRequest)
{
    CalendarEventAccessContent c;
    c.email = connection.email;
    c.calendar = source ? source->name : Strings::App::calendarsThisAccountCanEdit();
    const bool manages = connection.canManageEvents();
    const bool canRequest = canRequestAccess(connection, source, allowRequest);
    c.status = manages ? Strings::App::eventAccessIsEnabled() : Strings::App::eventAccessIsOff();
    // The explanation stays empty when access is off and the account must reconnect or consent
    // cannot be requested. The sheet then shows the status without it.
    if (manages)
        c.explanation = Strings::App::turningThisOffStopsEvent();
    else if (!connection.needsReconsent() && canRequest)
        c.explanation = Strings::App::allowOstrelToCreateEdit();
    if (source) {
        // The comparison is between displayed texts, so it relies on both sides using the same
        // wording for the "off" state.
        const QString line = calendar::eventAccessStatusText(source->eventAccess);
        // "Event access is off" would only repeat the status above it.
        if (line != Strings::App::eventAccessIsOff())
            c.calendarLine = line;
    }
    c.opensGoogleCalendar = accessSheetIsGoogle(connection);
    // The first match wins, so the order sets the priority. An account that needs new consent and
    // has no calendar chosen gets reconnect, not checkAccess. A known calendar that needs no check
    // and cannot be requested matches nothing, and action keeps its default, none.
    if (manages)
        c.action = Action::turnOff;
    else if (connection.needsReconsent())
        c.action = Action::reconnect;
    else if (!source || calendar::eventAccessNeedsCheck(source->eventAccess))
        c.action = Action::checkAccess;
    else if (canRequest)
        c.action = Action::continueToGoogle;
    return c;
}

const QUrl &CalendarEventAccessSheet::googleCalendarURL()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QUrl url(QStringLiteral("https://calendar.google.com/"));
    return url;
}

CalendarEventAccessSheet::CalendarEventAccessSheet(const ConnectionOut &connection, const std::optional<CalendarSourceOut> &source,
                                                   bool allowRequest, Actions actions, QWidget *parent)
    : QWidget(parent), m_content(CalendarEventAccessContent::describe(connection, source, allowRequest)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("calendar.eventAccess.sheet"));
    setFixedWidth(480);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto *title = new QLabel(Strings::App::eventAccess(), this);
    title->setFont(Typography::font(16, QFont::DemiBold));
    column->addWidget(title);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(12);
    // Adds a caption with its value beneath. The captures are by reference, which is fine because
    // the lambda is used just while the constructor runs.
    const auto labelled = [&](const QString &label, const QString &value, const QString &name) {
        auto *pair = new QVBoxLayout;
        pair->setSpacing(3);
        QLabel *caption = accessSheetLabel(label, ContrastTextStyle::caption, QFont::Normal, this);
        pair->addWidget(caption);
        QLabel *shown = accessSheetLabel(value, ContrastTextStyle::body, QFont::Medium, this);
        shown->setObjectName(name);
        // Lets the user select and copy the address or the calendar name.
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pair->addWidget(shown);
        rows->addLayout(pair);
    };
    labelled(Strings::App::googleAccount(), m_content.email, QStringLiteral("calendar.eventAccess.account"));
    labelled(Strings::App::calendar(), m_content.calendar, QStringLiteral("calendar.eventAccess.calendar"));
    column->addLayout(rows);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    QLabel *status = accessSheetLabel(m_content.status, ContrastTextStyle::body, QFont::Medium, this);
    status->setObjectName(QStringLiteral("calendar.eventAccess.status"));
    texts->addWidget(status);
    // An absent text gets no label at all, so the column's spacing of 8 leaves no gap for it.
    if (m_content.explanation) {
        QLabel *explanation = accessSheetLabel(*m_content.explanation, ContrastTextStyle::body, QFont::Normal, this);
        explanation->setObjectName(QStringLiteral("calendar.eventAccess.explanation"));
        texts->addWidget(explanation);
    }
    if (m_content.calendarLine) {
        QLabel *line = accessSheetLabel(*m_content.calendarLine, ContrastTextStyle::body, QFont::Normal, this);
        line->setObjectName(QStringLiteral("calendar.eventAccess.calendarLine"));
        texts->addWidget(line);
    }
    column->addLayout(texts);

    if (m_content.opensGoogleCalendar) {
        auto *open = new QuietActionButton(Strings::App::openGoogleCalendar(), std::nullopt, ActionTone::neutral, this);
        open->setObjectName(QStringLiteral("calendar.eventAccess.openGoogle"));
        connect(open, &QPushButton::clicked, this, [this] {
            if (m_actions.openURL)
                m_actions.openURL(googleCalendarURL());
        });
        column->addWidget(open, 0, Qt::AlignLeft);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancel = new DialogActionButton(Strings::Common::cancel(), ButtonRole::cancel, this);
    cancel->setObjectName(QStringLiteral("calendar.eventAccess.cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_actions.dismiss)
            m_actions.dismiss();
    });
    buttons->addWidget(cancel);
    // The stretch keeps Cancel at the left edge and pushes the step's button to the right.
    buttons->addStretch(1);
    using Action = CalendarEventAccessContent::Action;
    // Takes a pointer to a member of Actions, so one lambda serves three steps that differ in text
    // and callback.
    const auto primary = [&](const QString &text, std::function<void()> CalendarEventAccessSheet::Actions::*slot) {
        auto *button = new DialogActionButton(text, ButtonRole::none, this);
        button->setPrimary(true);
        button->setObjectName(QStringLiteral("calendar.eventAccess.action"));
        // This inner lambda outlives the constructor, so it copies slot and reads the callback
        // through m_actions at the click.
        connect(button, &QPushButton::clicked, this, [this, slot] {
            if (m_actions.*slot)
                (m_actions.*slot)();
        });
        buttons->addWidget(button);
    };
    // At most one step button is made, and both kinds carry the same object name, so a lookup need
    // not know the step. With none, Cancel stands alone.
    switch (m_content.action) {
    case Action::turnOff: {
        auto *off = new QuietActionButton(Strings::App::turnOffEventAccess(), std::nullopt, ActionTone::neutral, this);
        off->setObjectName(QStringLiteral("calendar.eventAccess.action"));
        connect(off, &QPushButton::clicked, this, [this] {
            if (m_actions.onDisable)
                m_actions.onDisable();
        });
        buttons->addWidget(off);
        break;
    }
    case Action::reconnect:
        primary(Strings::Accounts::reconnect(), &Actions::onReconnect);
        break;
    case Action::checkAccess:
        primary(Strings::App::checkCalendarAccess(), &Actions::onRefresh);
        break;
    case Action::continueToGoogle:
        primary(Strings::App::continueToGoogle(), &Actions::onContinue);
        break;
    case Action::none:
        break;
    }
    column->addLayout(buttons);
}

void CalendarEventAccessSheet::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Period closes the sheet as Escape does. The event is accepted even when dismiss is
    // empty, so the key does not travel on to the parent widget.
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Period && event->modifiers().testFlag(Qt::ControlModifier))) {
        if (m_actions.dismiss)
            m_actions.dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ostrel::settings

#include "moc_CalendarEventAccessSheet.cpp"
