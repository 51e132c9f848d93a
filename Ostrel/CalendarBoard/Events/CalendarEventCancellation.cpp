/*
 * Lays out the cancellation sheet and keeps it in step with its model. The constructor builds both
 * the confirmation form and the following form, and refresh switches between them according to
 * whether the model has an operation. Button clicks go to the model, whose change signal leads
 * back to refresh; the widgets hold no cancellation state of their own. The pending changes panel
 * is created on demand as a second page of the stack and removed when the model says it is no
 * longer shown.
 */
#include "Ostrel/CalendarBoard/Events/CalendarEventCancellation.h"

#include "Ostrel/CalendarBoard/Events/CalendarEventChanges.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/LineLimitedLabel.h"
#include "OstrelKit/Calendar/CalendarEventEditingPolicy.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QKeyEvent>

#include <algorithm>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::calendar {

namespace {

constexpr int kSheetWidth = 420;
// Taken off both sides of the sheet, this leaves a text column of 420 - 48 = 372 pixels, the limit
// also set on the event title.
constexpr int kSheetPadding = 24;

// Body or caption type of the house; captions in the contrast foreground of secondary text.
QLabel *sheetLabel(const QString &text, bool caption, bool medium, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text keeps characters such as "<" as they are; the label's default would guess whether
    // the string is rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::font(Typography::contrastFont(caption ? ContrastTextStyle::caption : ContrastTextStyle::body,
                                                             medium ? QFont::Medium : QFont::Normal)));
    if (caption)
        followContrastForeground(label);
    return label;
}

// A button of the following form: the subtle solid look at the quiet-state size, its title in
// body type beside its symbol.
DetailActionButton *followingButton(const QString &title, const QString &icon, QWidget *parent)
{
    auto *button = new DetailActionButton(icon, title, parent);
    button->setTitle(title);
    button->setStyle(HeaderActionStyle::subtleSolid);
    Environment::set(button, Environment::quietStateAction, true);
    return button;
}

} // namespace

// Title, explanation, guest notice and the confirm button's enabled state are read from the model
// once, here. refresh does not renew them, so anything that may change while the sheet is open has
// to be set there instead.
CalendarEventCancellation::CalendarEventCancellation(CalendarEventCancellationModel::Inputs inputs,
                                                     CalendarEventCancellationModel::Services services, QWidget *parent)
    : EventPanelFrame(parent), m_model(std::make_unique<CalendarEventCancellationModel>(std::move(inputs), std::move(services)))
{
    // The model polls only between appear and disappear, so these hooks are what starts and ends
    // the following along with the panel's visibility.
    setPanelHooks({[this] { m_model->appear(); }, [this] { m_model->disappear(); }, [this] { m_model->close(); }});
    setObjectName(QStringLiteral("calendar.event.cancellation"));
    setFixedWidth(kSheetWidth);
    setFocusPolicy(Qt::StrongFocus);
    AppSurface::applyPopup(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    m_sheet = new QWidget(m_stack);
    auto *column = new QVBoxLayout(m_sheet);
    column->setContentsMargins(kSheetPadding, kSheetPadding, kSheetPadding, kSheetPadding);
    column->setSpacing(16);
    CalendarEventCancellationModel &model = *m_model;
    column->addLayout(panelHeader(model.title(), m_sheet));
    // Three lines at most, the rest cut with an ellipsis rather than clipped mid-line.
    auto *eventTitle = new LineLimitedLabel(model.context().draft.title, 3, m_sheet);
    eventTitle->setObjectName(QStringLiteral("calendar.event.cancellation.event-title"));
    eventTitle->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    // Never asks for more than the column: a title's one-line width would make the sheet lay out
    // its texts for a wider column than it has, and clip them.
    eventTitle->setMaximumWidth(kSheetWidth - 2 * kSheetPadding);
    column->addWidget(eventTitle);

    m_confirm = new QWidget(m_sheet);
    auto *confirm = new QVBoxLayout(m_confirm);
    confirm->setContentsMargins(0, 0, 0, 0);
    confirm->setSpacing(16);
    confirm->addWidget(sheetLabel(model.explanation(), false, false, m_confirm));
    // This line is left out altogether when no guest is to be told; the same answer from the model
    // is passed on with the cancellation.
    if (model.notifyGuests())
        confirm->addWidget(sheetLabel(Strings::App::cancellingSendsACancellationTo(), true, true, m_confirm));
    // Created with its final text; refresh decides whether it is seen. As part of the confirmation
    // form it also disappears with that form once an operation exists.
    m_failure = sheetLabel(Strings::App::couldntSaveThisDraftCheck(), true, true, m_confirm);
    confirm->addWidget(m_failure);
    auto *row = new QHBoxLayout;
    auto *keep = new DialogActionButton(Strings::App::keepEvent(), ButtonRole::none, m_confirm);
    connect(keep, &QAbstractButton::clicked, this, [this] { m_model->close(); });
    row->addWidget(keep);
    row->addStretch(1);
    m_confirmButton = new DialogActionButton(model.title(), ButtonRole::destructive, m_confirm);
    m_confirmButton->setPrimary(true);
    m_confirmButton->setObjectName(QStringLiteral("calendar.event.cancel.confirm"));
    // A disabled button is only the visible half of the rule: the model checks mayCancel again
    // before it acts.
    m_confirmButton->setEnabled(model.mayCancel());
    connect(m_confirmButton, &QAbstractButton::clicked, this, [this] { m_model->confirmCancellation(); });
    row->addWidget(m_confirmButton);
    confirm->addLayout(row);
    column->addWidget(m_confirm);

    m_following = new QWidget(m_sheet);
    auto *following = new QVBoxLayout(m_following);
    following->setContentsMargins(0, 0, 0, 0);
    following->setSpacing(16);
    // Starts empty and gets its text from refresh, even while the following form is hidden.
    m_status = sheetLabel(QString(), false, false, m_following);
    m_status->setObjectName(QStringLiteral("calendar.event.cancel.status"));
    following->addWidget(m_status);
    auto *changes = followingButton(Strings::App::calendarChanges(), QStringLiteral("arrow.clockwise"), m_following);
    changes->setObjectName(QStringLiteral("calendar.event.cancel.changes"));
    connect(changes, &QAbstractButton::clicked, this, [this] { m_model->setChanges(true); });
    m_changesButton = changes;
    following->addWidget(changes, 0, Qt::AlignLeft);
    auto *done = followingButton(QStringLiteral("Done"), QStringLiteral("checkmark"), m_following);
    done->setObjectName(QStringLiteral("calendar.event.cancel.done"));
    connect(done, &QAbstractButton::clicked, this, [this] { m_model->close(); });
    following->addWidget(done, 0, Qt::AlignLeft);
    column->addWidget(m_following);
    column->addStretch(1);
    m_stack->addWidget(m_sheet);

    // Connected before the first refresh, which sets the initial visibility of both forms and
    // needs every widget above to exist.
    connect(m_model.get(), &CalendarEventCancellationModel::changed, this, &CalendarEventCancellation::refresh);
    refresh();
}

// The model is a member, so it is destroyed before the base class deletes the child widgets, and
// its signal connection goes with it.
CalendarEventCancellation::~CalendarEventCancellation() = default;

// Can be called any number of times: visibility and texts are simply set again, and the changes
// panel is touched only when the model's flag and the m_changes pointer disagree.
void CalendarEventCancellation::refresh()
{
    CalendarEventCancellationModel &model = *m_model;
    m_failure->setVisible(model.failed());
    // An operation exists once the cancellation was queued. A failed attempt leaves none, so the
    // confirmation form stays up with the failure line in it.
    const bool following = model.operation().has_value();
    m_confirm->setVisible(!following);
    m_following->setVisible(following);
    m_status->setText(model.statusLine());
    m_changesButton->setVisible(model.showsChangesButton());
    // m_changes is set exactly while the panel is a page of the stack, so further change signals
    // don't create a second one. Whether retry is offered is read when the panel opens.
    if (model.changes() && !m_changes) {
        CalendarEventChangesModel::Inputs inputs;
        inputs.canRetry = CalendarEventEditingPolicy::isEnabled();
        // Closing the panel only flips the model's flag; the resulting change signal brings
        // control back to the branch below, which removes the page.
        inputs.onClose = [this] { m_model->setChanges(false); };
        m_changes = new CalendarEventChanges(std::move(inputs), {}, m_stack);
        m_stack->addWidget(m_changes);
        m_stack->setCurrentWidget(m_changes);
    } else if (!model.changes() && m_changes) {
        CalendarEventChanges *panel = m_changes;
        // Cleared before the page is taken down, so changesPanel() no longer hands out a panel
        // that is about to go.
        m_changes = nullptr;
        m_stack->setCurrentWidget(m_sheet);
        m_stack->removeWidget(panel);
        panel->hide();
        // The close callback comes from the panel itself, so its own code may still be on the call
        // stack; deletion waits for the event loop.
        panel->deleteLater();
    }
}

} // namespace ostrel::calendar

#include "moc_CalendarEventCancellation.cpp"
