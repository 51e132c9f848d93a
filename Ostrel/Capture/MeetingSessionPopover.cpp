/*
 * Turns a meeting status into the buttons, texts and consent reminder of a small panel. The panel
 * is not updated piecemeal: a changed status, a successful copy and a dismissed reminder all end
 * in rebuild(), which drops the old content widget and lays out a new one from the stored members.
 * Button presses go to the caller's callbacks, and closing is requested through another callback,
 * so the panel does not hide itself. The two reminder flags live in the user defaults and
 * therefore outlast the panel. Discarding takes a detour through a confirmation dialog.
 */
#include "Ostrel/Capture/MeetingSessionPopover.h"

#include "Ostrel/Capture/MeetingConsentSheet.h"
#include "Ostrel/Capture/MeetingSessionButtons.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::capture {

namespace S = ostrel::Strings;
using Kind = MeetingSessionStatus::Kind;
using ActionId = SessionPopoverAction::Id;

// The order of the pushes is the order on screen, and rebuild() depends on pause coming before
// stop. A capture with a warning yields pause, stop, discard, settings; a retryable failure with a
// warning yields retry, settings, dismiss; a preparation with neither a warning nor the retry flag
// yields an empty list.
std::vector<SessionPopoverAction> sessionPopoverActions(const MeetingSessionStatus &status)
{
    std::vector<SessionPopoverAction> actions;
    if (status.kind == Kind::starting) {
        actions.push_back({ActionId::cancel, S::App::cancel(), QStringLiteral("xmark"), QStringLiteral("ostrel.meeting.status.cancel")});
    } else if (status.kind == Kind::capture) {
        // Resume keeps the id and object name of pause; only the title and symbol follow the
        // paused flag, so both states run the same callback.
        actions.push_back({ActionId::pause, status.paused ? S::App::resume() : S::App::pause(),
                           status.paused ? QStringLiteral("play") : QStringLiteral("pause"), QStringLiteral("ostrel.meeting.status.pause")});
        actions.push_back({ActionId::stop, S::Meeting::stopAndSummarize(), QStringLiteral("stop"), QStringLiteral("ostrel.meeting.status.stop")});
        actions.push_back({ActionId::discard, S::App::discardMeeting(), QStringLiteral("trash"), QStringLiteral("ostrel.meeting.status.discard")});
    } else if (status.retryable) {
        actions.push_back({ActionId::retry, S::App::tryAgain(), QStringLiteral("arrow.clockwise"), QStringLiteral("ostrel.meeting.status.retry")});
    }
    // Independent of the kind: any status that carries a warning gets the settings button, even
    // during a capture.
    if (status.warning)
        actions.push_back({ActionId::settings, S::App::audioSettings(), QStringLiteral("gearshape"), QStringLiteral("ostrel.meeting.status.settings")});
    // Only states where nothing is running can be dismissed; starting, capture and preparation get
    // no such button.
    if (status.kind == Kind::failure || status.kind == Kind::ready || status.kind == Kind::noConversation || status.kind == Kind::discarded)
        actions.push_back({ActionId::dismiss, S::App::dismissMeetingStatus(), QStringLiteral("xmark"), QStringLiteral("ostrel.meeting.status.dismiss")});
    return actions;
}

namespace {

// Word wrap lets a long text grow downwards inside the fixed panel width. The colour is fixed at
// creation, so a change of appearance reaches these labels only when they are built again.
QLabel *popoverText(const QString &text, ContrastTextStyle style, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(style, QFont::Normal)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// Holds no state of its own: the copied and dismissal flags are read once to choose the buttons,
// and the panel builds a new notice when either should look different.
MeetingSessionConsentNotice::MeetingSessionConsentNotice(bool copied, bool allowsDismissal, std::function<void()> onCopy,
                                                         std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ostrel.meeting.status.consent"));
    const Appearance appearance = Environment::appearance(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(QStringLiteral("info.circle"), 12, ColorTokens::mutedForeground().resolve(appearance), false,
                                  devicePixelRatioF()));
    icon->setFixedSize(12, 12);
    icon->setContentsMargins(0, 1, 0, 0);
    first->addWidget(icon, 0, Qt::AlignTop);
    first->addWidget(popoverText(S::App::tellEveryoneThatOstrelWill(), ContrastTextStyle::caption,
                                 SystemColors::color(SystemColor::label, appearance), this),
                     1);
    column->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    // The leading stretch pushes the buttons to the right edge.
    second->addStretch(1);
    auto *copy = new MeetingPopoverTextButton(copied ? S::App::copied() : S::App::copyConsentMessage(),
                                              copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), false,
                                              std::move(onCopy), this);
    copy->setObjectName(QStringLiteral("ostrel.meeting.status.copy-consent"));
    second->addWidget(copy);
    // Without this permission the dismiss callback is simply left unused and the notice offers
    // only the copy button.
    if (allowsDismissal) {
        auto *dismiss = new MeetingPopoverTextButton(S::App::dismiss(), QString(), false, std::move(onDismiss), this);
        dismiss->setObjectName(QStringLiteral("ostrel.meeting.status.dismiss-consent"));
        dismiss->setToolTip(S::App::dismissConsentReminderOnThis());
        dismiss->setAccessibleName(S::App::dismissConsentReminderOnThis());
        second->addWidget(dismiss);
    }
    column->addLayout(second);
}

void MeetingSessionConsentNotice::paintEvent(QPaintEvent *)
{
    const Appearance appearance = Environment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel of inset keeps the one-pixel outline inside the widget: at a width of 100 the
    // path runs from 0.5 to 99.5, so the stroke covers 0 to 1 and 99 to 100 instead of being cut
    // at the edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, ColorTokens::raisedControlSurface().resolve(appearance));
    painter.strokePath(shape, QPen(SystemColors::color(SystemColor::separator, appearance), 1));
}

// The defaults are borrowed, not owned, and must outlive the panel; null selects the standard
// ones, so later code uses the pointer without a check.
MeetingSessionPopover::MeetingSessionPopover(MeetingSessionStatus status, MeetingSessionActions actions,
                                             std::function<void()> dismissPopover, UserDefaults *defaults,
                                             std::function<bool(const QString &)> write, QWidget *parent)
    : QWidget(parent),
      m_status(std::move(status)),
      m_actions(std::move(actions)),
      m_dismissPopover(std::move(dismissPopover)),
      m_defaults(defaults ? defaults : &UserDefaults::standard()),
      m_write(std::move(write))
{
    setObjectName(QStringLiteral("ostrel.meeting.status.popover"));
    setFixedWidth(320);
    if (!m_write)
        m_write = copyToDesktopClipboard;
    m_copiedReset.setObjectName(QStringLiteral("ostrel.meeting.status.copied-reset"));
    m_copiedReset.setSingleShot(true);
    // The timeout goes through the same setter as a copy, so the flag, the timer and the button
    // text change together.
    connect(&m_copiedReset, &QTimer::timeout, this, [this] { setConsentCopied(false); });
    // The outer layout has to exist before the first rebuild(), which adds its content through
    // layout().
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void MeetingSessionPopover::setStatus(const MeetingSessionStatus &status)
{
    // An equal status keeps the present widgets, so a repeated update does not replace a button
    // the user is pressing or has focused.
    if (status == m_status)
        return;
    m_status = status;
    rebuild();
}

// A flag that was never stored counts as not dismissed. A paused capture still shows the reminder,
// since its kind stays capture.
bool MeetingSessionPopover::showsConsentReminder() const
{
    return m_status.kind == Kind::capture && !m_defaults->boolValue(QString::fromLatin1(kConsentDismissed)).value_or(false);
}

void MeetingSessionPopover::copyConsentMessage()
{
    // A copy while "Copied" shows writes again but does not extend the two seconds.
    setConsentCopied(m_write(S::App::consentMessage()));
}

void MeetingSessionPopover::setConsentCopied(bool copied)
{
    // This early return is what keeps the timer from restarting: with copies at 0 and 1.5 seconds,
    // the text still reverts at 2. A failed write passes false, so it ends a showing "Copied" at
    // once and otherwise changes nothing.
    if (copied == m_consentCopied)
        return;
    m_consentCopied = copied;
    if (copied)
        m_copiedReset.start(2000);
    else
        m_copiedReset.stop();
    rebuild();
}

void MeetingSessionPopover::dismissConsent()
{
    // Stored before the rebuild, because rebuild() reads the flag again to decide whether the
    // notice belongs in the new content.
    m_defaults->set(QString::fromLatin1(kConsentDismissed), true);
    rebuild();
}

void MeetingSessionPopover::askToDiscard()
{
    // One confirmation at a time. The guarded pointer turns null once a dismissed dialog is
    // deleted, which lets the next request open a fresh one.
    if (m_confirmation && m_confirmation->presented())
        return;
    // Over the window the popover opened from: the popover may close while the dialog shows.
    QWidget *host = window()->parentWidget() ? window()->parentWidget()->window() : this;
    auto *dialog = new AppDialogPresentation(S::App::discardThisMeeting(), true, false, host);
    dialog->setObjectName(QStringLiteral("ostrel.meeting.status.discard-confirmation"));
    connect(dialog, &AppDialogPresentation::dismissed, dialog, &QObject::deleteLater);
    dialog->setMessageText(S::App::thisStopsTakingNotesAnd());
    dialog->addAction(S::App::cancel(), ButtonRole::cancel, [] {});
    // The handler captures copies of both callbacks instead of the panel, so it still works if the
    // panel is destroyed while the dialog is open. The discard runs before the request to close,
    // and either callback may be empty.
    dialog->addAction(S::App::discardMeeting(), ButtonRole::destructive,
                      [discard = m_actions.onDiscard, dismiss = m_dismissPopover] {
                          if (discard)
                              discard();
                          if (dismiss)
                              dismiss();
                      });
    m_confirmation = dialog;
    dialog->setPresented(true);
}

AppDialogPresentation *MeetingSessionPopover::discardConfirmation() const { return m_confirmation; }

void MeetingSessionPopover::keyPressEvent(QKeyEvent *event)
{
    // While the confirmation shows, Escape falls through to the base class and leaves the panel
    // open. Otherwise it is consumed here even when no close callback was given.
    if (event->key() == Qt::Key_Escape && !(m_confirmation && m_confirmation->presented())) {
        if (m_dismissPopover)
            m_dismissPopover();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MeetingSessionPopover::rebuild()
{
    // Rebuilt from inside its own buttons' clicks: the old content goes once they have returned.
    if (m_content) {
        // Deletion waits for the event loop, so the old content is hidden and taken out of the
        // layout now; otherwise it would share the panel with the new content until then.
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    const Appearance appearance = Environment::appearance(parentWidget() ? parentWidget() : this);
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(new MeetingSessionHeaderButton(m_status, m_actions.onOpen, m_content), 1, Qt::AlignTop);
    auto *close = new RowActionButton(QStringLiteral("xmark"), S::Common::close(), m_content);
    close->setObjectName(QStringLiteral("ostrel.meeting.status.close"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_dismissPopover)
            m_dismissPopover();
    });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    if (m_status.warning) {
        auto *warning = popoverText(*m_status.warning, ContrastTextStyle::body, label, m_content);
        warning->setObjectName(QStringLiteral("ostrel.meeting.status.warning"));
        column->addWidget(warning);
    }
    if (m_status.custody)
        column->addWidget(popoverText(*m_status.custody, ContrastTextStyle::caption, ColorTokens::mutedForeground().resolve(appearance),
                                      m_content));

    const bool reminder = showsConsentReminder();
    // Runs once per showing, not per rebuild. On the first showing the seen flag is unset, so
    // Dismiss is withheld and the flag is stored; a rebuild a second later skips this block.
    // Without the on-screen check that rebuild would read the flag just written and offer Dismiss
    // too early.
    if (reminder && !m_reminderOnScreen) {
        // The first showing ever offers no Dismiss; every later one does.
        const QString seen = QString::fromLatin1(kConsentSeen);
        m_canDismissConsent = m_defaults->boolValue(seen).value_or(false);
        m_defaults->set(seen, true);
    }
    // Updated when false as well, so a reminder that goes away and returns counts as a new
    // showing.
    m_reminderOnScreen = reminder;
    if (reminder)
        column->addWidget(new MeetingSessionConsentNotice(m_consentCopied, m_canDismissConsent, [this] { copyConsentMessage(); },
                                                          [this] { dismissConsent(); }, m_content));

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    // Created by the pause case and shared with the stop case that follows it, which puts the two
    // buttons side by side.
    QHBoxLayout *captureRow = nullptr;
    for (const SessionPopoverAction &action : sessionPopoverActions(m_status)) {
        using Options = MeetingSessionActionButton::Options;
        QWidget *button = nullptr;
        switch (action.id) {
        case ActionId::cancel:
            // Cancelling a start uses the same callback as stopping a capture.
            button = new MeetingSessionActionButton(action.title, action.symbol, Options{.expanded = true}, m_actions.onStop, m_content);
            break;
        case ActionId::pause:
            captureRow = new QHBoxLayout;
            captureRow->setSpacing(8);
            buttons->addLayout(captureRow);
            button = new MeetingSessionActionButton(action.title, action.symbol, Options{}, m_actions.onPause, m_content);
            captureRow->addWidget(button, 0, Qt::AlignVCenter);
            break;
        case ActionId::stop:
            button = new MeetingSessionActionButton(action.title, action.symbol,
                                                    Options{.intent = MeetingSessionActionButton::Intent::stopCapture,
                                                            .expanded = true,
                                                            .primary = true},
                                                    m_actions.onStop, m_content);
            // The stretch of 1 against 0 for pause gives this button the rest of the row.
            if (captureRow)
                captureRow->addWidget(button, 1, Qt::AlignVCenter);
            break;
        case ActionId::discard:
            // Goes to the confirmation first; the caller's discard callback is not run from here.
            button = new MeetingPopoverTextButton(action.title, action.symbol, true, [this] { askToDiscard(); }, m_content);
            buttons->addWidget(button, 0, Qt::AlignRight);
            break;
        case ActionId::retry:
            button = new MeetingSessionActionButton(action.title, action.symbol, Options{.accented = true, .expanded = true},
                                                    m_actions.onRetry, m_content);
            break;
        case ActionId::settings:
            button = new MeetingSessionActionButton(action.title, action.symbol, Options{.expanded = true}, m_actions.onSettings, m_content);
            break;
        case ActionId::dismiss:
            button = new MeetingSessionActionButton(action.title, action.symbol, Options{.expanded = true}, m_actions.onDismiss, m_content);
            break;
        }
        // Each id has a case above, so the pointer is set by now; a new id needs its own case or
        // this dereferences null.
        button->setObjectName(action.objectName);
        // These three were already placed by their cases, and adding them again would pull them
        // out of that position.
        if (action.id != ActionId::pause && action.id != ActionId::stop && action.id != ActionId::discard)
            buttons->addWidget(button);
    }
    column->addLayout(buttons);
    // The width is fixed, so this fits the height to the new content.
    adjustSize();
}

} // namespace ostrel::capture

#include "moc_MeetingSessionPopover.cpp"
