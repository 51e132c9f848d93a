/*
 * Shows one calendar event with its guests, description and the actions its access allows. The
 * model holds the state: buttons call it, its changed signal queues a rebuild, and the rebuild
 * makes all the content again from what the model then says. The edit and cancel forms live
 * outside that content, so they survive rebuilds; they are made or dropped by comparing the
 * model's flags with the forms that exist. The panel is either a card, where a form takes the
 * place of the content, or inline, where forms open as sheets over it. Dialogs for the scope and
 * the reply put their flag back when dismissed.
 */
#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetails.h"

#include "Ostrel/Design/AppearanceMonitor.h"

#include "Ostrel/CalendarBoard/Events/CalendarEventCancellation.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"
#include "OstrelKit/Calendar/CalendarEventText.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/RebuiltFocus.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QTimeZone>
#include <QtCore/QTimer>

#include <utility>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::calendar {

namespace {

QString responseText(CalendarEventAttendee::Response response)
{
    return Strings::App::attendeeResponseTitle(response);
}

// Accepted, declined and tentative have their own symbols; any other response, also one without an
// answer yet, gets the question mark.
QString responseSymbol(CalendarEventAttendee::Response response)
{
    switch (response) {
    case CalendarEventAttendee::Response::accepted: return QStringLiteral("checkmark");
    case CalendarEventAttendee::Response::declined: return QStringLiteral("xmark");
    case CalendarEventAttendee::Response::tentative: return QStringLiteral("clock");
    default: return QStringLiteral("questionmark");
    }
}

// A text line of the working area: the house's caption, medium, in the contrast foreground of
// secondary text, as the rows above it.
QLabel *detailsCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    QPalette palette = label->palette();
    // The colour is fixed when the label is made. It follows a change of appearance because the
    // panel then builds new labels.
    palette.setColor(QPalette::WindowText, ContrastForeground::color(label, false));
    label->setPalette(palette);
    return label;
}

DetailActionButton *actionButton(const QString &icon, const QString &title, QWidget *parent)
{
    auto *button = new DetailActionButton(icon, title, parent);
    button->setTitle(title);
    return button;
}

} // namespace

TaskCalendarEventDetails::TaskCalendarEventDetails(TaskCalendarEvent event, TaskCalendarEventDetailsModel::Services services,
                                                   TaskCalendarEventDetailsModel::Owner owner, Actions actions, QWidget *parent)
    : EventPanelFrame(parent), m_actions(std::move(actions))
{
    // The model does not exist yet at this point. The hooks read m_model when they are called, and
    // showing, hiding and key presses come after the constructor has made it.
    setPanelHooks({[this] { m_model->appear(); }, [this] { m_model->disappear(); }, [this] { m_model->close(); }});
    setObjectName(QStringLiteral("calendar.event.details"));
    // Without the host's own close the panel dismisses what presents it: its sheet, popover or
    // window of its own; a panel placed inside another view has nothing to dismiss.
    if (!owner.onClose)
        owner.onClose = [self = QPointer<TaskCalendarEventDetails>(this)] {
            if (!self)
                return;
            // The result is the panel itself when it has no window above it, and then it closes
            // itself. An ordinary main window has the type Qt::Window, matches none of the cases
            // and stays open.
            QWidget *presenter = self->window();
            if (presenter == self.data() || presenter->windowType() == Qt::Dialog || presenter->windowType() == Qt::Sheet
                || presenter->windowType() == Qt::Popup || presenter->windowType() == Qt::Tool)
                presenter->close();
        };
    m_model = std::make_unique<TaskCalendarEventDetailsModel>(std::move(event), std::move(services), std::move(owner));
    // These limits are for the card; an inline panel takes the size its host gives it.
    if (!m_actions.isInline) {
        setFixedWidth(340);
        setMaximumHeight(480);
    }
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Changes that come together (the guests and the description made off the window's thread)
    // make the widgets once: a second rebuild in the same turn would lose the keyboard's place.
    const auto queueRebuild = [this] {
        // The exchange sets the flag and returns its old value, so the first change of a turn
        // queues the rebuild and the rest return. Three signals in one turn give one rebuild.
        if (std::exchange(m_rebuildQueued, true))
            return;
        // With the panel as context object, Qt drops the queued call if the panel is destroyed
        // first. The delay also lets a button's click handler finish before its button is
        // replaced.
        QTimer::singleShot(0, this, [this] {
            // Lowered before the rebuild, so a change raised while rebuilding queues another pass
            // and is not lost.
            m_rebuildQueued = false;
            rebuild();
        });
    };
    connect(m_model.get(), &TaskCalendarEventDetailsModel::changed, this, queueRebuild);
    // The rows take their inks when made: a switch of appearance while the panel is open makes
    // them again in the new one.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, queueRebuild);
    QPointer<TaskCalendarEventDetails> self(this);
    // These observers are not Qt connections, so Qt does not end them with the panel; the weak
    // pointer makes a late call do nothing.
    m_observer = ScopedObserver(NotificationCenter::defaultCenter(), QString::fromLatin1(calendarEventsChangedNotification),
                                [self](const Notification &) {
                                    if (self)
                                        self->m_model->eventsChanged();
                                });
    m_zoneObserver = ScopedObserver(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.timeZoneChanged"), [self](const Notification &) {
        if (self)
            self->m_model->systemTimeZoneChanged();
    });
    // The first content is made directly, so the panel is complete when the constructor returns
    // and does not wait for a signal.
    rebuild();
}

QString TaskCalendarEventDetails::joinTitle(const QUrl &joinURL)
{
    // Names the meeting service when the link is recognised, as in a button for that service;
    // otherwise the general wording is used.
    if (const auto service = meetingServiceName(joinURL))
        return Strings::App::joinWithService(*service);
    return Strings::App::joinMeeting();
}

// Brings the open forms in line with the model. A form is made when its flag is up and none
// exists, and dropped when the flag is down and one does. In the other two cases nothing happens,
// so text typed into an open form survives a rebuild.
void TaskCalendarEventDetails::syncForms()
{
    const TaskCalendarEventDetailsModel &model = *m_model;
    // Both forms need a selected context to work on, so a raised flag alone opens nothing.
    const bool hasContext = model.selectedContext().has_value();
    const bool cancelForm = model.cancelling() && hasContext;
    // A card shows one form at a time, the cancellation first; an inline panel keeps both sheets.
    const bool editForm = model.editing() && hasContext && (m_actions.isInline || !cancelForm);
    // The widgets are hidden at once because deleteLater waits for the event loop. With a sheet,
    // the sheet is what is removed; the form is deleted directly when it has none.
    auto drop = [](QPointer<QWidget> &form, QPointer<QDialog> &sheet) {
        if (sheet) {
            sheet->hide();
            sheet->deleteLater();
        } else if (form) {
            form->hide();
            form->deleteLater();
        }
        // Cleared by hand: until the deferred deletion runs, the weak pointers would still be set,
        // and the next sync would take the old form for an open one.
        form = nullptr;
        sheet = nullptr;
    };
    if (editForm && !m_editorForm) {
        CalendarEventEditorModel::Inputs inputs;
        inputs.context = model.selectedContext();
        inputs.initialDraft = model.selectedContext()->draft;
        inputs.onSubmit = m_actions.editSubmit;
        QPointer<TaskCalendarEventDetails> self(this);
        // Closing just lowers the flag. The editor is removed by a later rebuild, not from within
        // its own callback, where it would still be running.
        inputs.onClose = [self] {
            if (self)
                self->m_model->setEditing(false);
        };
        m_editorForm = placeForm(new CalendarEventEditor(std::move(inputs)), m_editorSheet, false);
    } else if (!editForm && m_editorForm) {
        drop(m_editorForm, m_editorSheet);
    }
    if (cancelForm && !m_cancelForm) {
        CalendarEventCancellationModel::Inputs inputs;
        // The condition above includes hasContext, so the optional holds a value here.
        inputs.context = *model.selectedContext();
        inputs.onSubmit = m_actions.cancelSubmit;
        QPointer<TaskCalendarEventDetails> self(this);
        inputs.onClose = [self] {
            if (self)
                self->m_model->setCancelling(false);
        };
        m_cancelForm = placeForm(new CalendarEventCancellation(std::move(inputs)), m_cancelSheet, true);
    } else if (!cancelForm && m_cancelForm) {
        drop(m_cancelForm, m_cancelSheet);
    }
}

// Puts a new form where the panel's kind wants it and returns it for the caller to keep. In a card
// the sheet pointer stays empty, which later tells the drop step to delete the form itself.
QWidget *TaskCalendarEventDetails::placeForm(QWidget *form, QPointer<QDialog> &sheet, bool cancelling)
{
    // The form becomes a child of the panel and not of m_content, because m_content is thrown away
    // at each rebuild.
    if (!m_actions.isInline) {
        form->setParent(this);
        m_layout->addWidget(form);
        form->show();
        return form;
    }
    auto *dialog = new AppDialogSheet(form, this);
    // The editor asks before its unsaved work goes.
    if (auto *editor = qobject_cast<CalendarEventEditor *>(form)) {
        dialog->setDismissRequest([editor] { editor->model().requestLeave(); });
        dialog->dismissOnPressBehind();
    }
    QPointer<TaskCalendarEventDetails> self(this);
    // Dismissing a sheet puts its flag back.
    connect(dialog, &QDialog::finished, this, [self, cancelling] {
        if (!self)
            return;
        if (cancelling)
            self->m_model->setCancelling(false);
        else
            self->m_model->setEditing(false);
    });
    sheet = dialog;
    dialog->open();
    return form;
}

// Replaces the whole content with widgets made from the model's present state. The order matters:
// forms are settled first, because the content's visibility depends on them; the focus is noted
// before the old content goes and put back when the new one is complete.
void TaskCalendarEventDetails::rebuild()
{
    syncForms();
    // Taken while the old content is still visible, since hiding the widget that has the keyboard
    // focus makes Qt move the focus elsewhere.
    const RebuiltFocus focus(m_content);
    // Hidden at once: until it goes, nothing may hand the keyboard to one of its widgets.
    if (m_content) {
        m_content->hide();
        // Deferred, because a widget may still have events waiting for it in this turn of the
        // event loop.
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    // A card gives its place to an open form.
    m_content->setVisible(m_actions.isInline || (!m_editorForm && !m_cancelForm));
    m_layout->addWidget(m_content);
    auto *outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const TaskCalendarEvent &event = m_model->event();
    const std::optional<QUrl> joinURL = event.joinURL();

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 8);
    header->setSpacing(8);
    auto *title = new QLabel(event.title, m_content);
    title->setObjectName(QStringLiteral("calendar.event.title"));
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // 16 design points through the house's type, 4 below the header's top inset.
    title->setFont(Typography::font(16, QFont::DemiBold));
    title->setContentsMargins(0, 4, 0, 0);
    // The title takes the spare width and wraps; with both items aligned to the top, the close
    // button stays level with the first line of a long title.
    header->addWidget(title, 1, Qt::AlignTop);
    auto *close = new DetailActionButton(QStringLiteral("xmark"), Strings::Common::close(), m_content);
    close->setObjectName(QStringLiteral("calendar.event.close"));
    connect(close, &QAbstractButton::clicked, this, [this] { m_model->close(); });
    header->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(header);

    // The header above and the action bar below are outside the scroll area, so closing and
    // joining stay in reach however long the description is.
    auto *scroll = new QScrollArea(m_content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A card hides the bar but can still be scrolled with the wheel or by touchpad.
    if (!m_actions.isInline)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(scroll);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 0, 12, 12);
    column->setSpacing(12);
    addInfoRows(column, joinURL);
    addActions(column);
    // The scroll area stretches the inner widget to its own height; this takes up the spare space
    // so the rows stay together at the top.
    column->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);

    // The bar has one primary button. Taking notes comes first and changes its icon and wording
    // when there is a link; joining alone is offered when no notes action was given. With neither,
    // the bar is not made.
    if (m_actions.onTakeNotes || joinURL) {
        auto *bar = new QWidget(m_content);
        bar->setObjectName(QStringLiteral("calendar.event.actions"));
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(12, 12, 12, 12);
        DetailActionButton *primary = nullptr;
        if (m_actions.onTakeNotes) {
            primary = actionButton(joinURL ? QStringLiteral("video") : QStringLiteral("pencil.line"),
                                   joinURL ? Strings::Meeting::joinAndTakeNotes() : Strings::Meeting::takeNotes(), bar);
            primary->setObjectName(QStringLiteral("calendar.event.take-notes"));
            primary->setActionEnabled(m_actions.canTakeNotes);
            connect(primary, &QAbstractButton::clicked, this, [this] { m_actions.onTakeNotes(); });
        } else {
            // Reached without onTakeNotes, so the condition around this block guarantees that
            // joinURL holds a value.
            primary = actionButton(QStringLiteral("video"), joinTitle(*joinURL), bar);
            primary->setObjectName(QStringLiteral("calendar.event.join"));
            // Copied for the handler, which runs long after the local joinURL is gone.
            const QUrl url = *joinURL;
            connect(primary, &QAbstractButton::clicked, this, [this, url] {
                if (m_actions.openURL)
                    m_actions.openURL(url);
            });
        }
        primary->setStyle(HeaderActionStyle::primaryHeader);
        row->addWidget(primary, 0, Qt::AlignLeft);
        outer->addWidget(bar);
    }
    // Done last, when every widget that could take the focus back exists.
    focus.restore(m_content);
}

// Adds the descriptive rows in a fixed order: time, organizer, guests, location, description. The
// time is present for every event; each of the others is left out when there is nothing to show,
// so no heading stands without content.
void TaskCalendarEventDetails::addInfoRows(QVBoxLayout *column, const std::optional<QUrl> &joinURL)
{
    const TaskCalendarEvent &event = m_model->event();
    const Appearance appearance = Environment::appearance(this);
    const QColor muted = SystemAppearance::secondaryTextColor().resolve(appearance);
    // The rows' icons, titles and the time: the contrast-aware foreground of icons and of texts.
    const double amount = ContrastForeground::effectiveAmount(this);
    const QColor iconInk = ContrastForeground::color(ContrastForeground::Input{true, std::nullopt, std::nullopt}, appearance, amount);
    const QColor secondaryInk = ContrastForeground::color(ContrastForeground::Input{}, appearance, amount);
    // Builds one row of icon, heading and content and appends it to the column. The content
    // arrives without a parent and is given to the line here, so each widget made for a row has to
    // be passed on to this helper or given a parent by hand.
    const auto row = [&](const QString &icon, const QString &title, QWidget *content, const QString &objectName = {}) {
        auto *line = new QWidget(m_content);
        if (!objectName.isEmpty())
            line->setObjectName(objectName);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto *glyph = new QLabel(line);
        glyph->setFixedWidth(18);
        glyph->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        glyph->setContentsMargins(0, 2, 0, 0);
        glyph->setObjectName(QStringLiteral("calendar.event.row.icon"));
        glyph->setPixmap(Icons::symbolIcon(icon, iconInk).pixmap(13, 13));
        // The row's title says what the icon shows.
        DesignAccessibility::setDecorative(glyph);
        h->addWidget(glyph, 0, Qt::AlignTop);
        auto *v = new QVBoxLayout;
        v->setSpacing(4);
        auto *heading = new QLabel(title, line);
        heading->setWordWrap(true);
        // Every text of the rows can be selected and copied, the titles too.
        heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
        heading->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        QPalette palette = heading->palette();
        palette.setColor(QPalette::WindowText, secondaryInk);
        heading->setPalette(palette);
        v->addWidget(heading);
        content->setParent(line);
        v->addWidget(content);
        h->addLayout(v, 1);
        column->addWidget(line);
    };
    // Row content: the house's body text in the label colour, wrapping as far as it needs.
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    // The label is returned without a parent; the row helper or the caller must adopt it.
    const auto text = [&](const QString &value, const QColor &color) {
        auto *content = new QLabel(value);
        content->setWordWrap(true);
        content->setTextInteractionFlags(Qt::TextSelectableByMouse);
        content->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
        QPalette palette = content->palette();
        palette.setColor(QPalette::WindowText, color);
        content->setPalette(palette);
        return content;
    };

    // When, in the panel's display zone.
    const GregorianCalendar calendar(m_model->displayTimeZone());
    auto *when = new QWidget;
    auto *whenLines = new QVBoxLayout(when);
    whenLines->setContentsMargins(0, 0, 0, 0);
    whenLines->setSpacing(0);
    whenLines->addWidget(text(event.dateLabel(calendar), label));
    whenLines->addWidget(text(event.timeRangeText(calendar), secondaryInk));
    row(QStringLiteral("clock"), Strings::App::when(), when);

    // The label is built from the name and the address together; when that gives nothing, the row
    // is skipped.
    if (const auto organizer = organizerLabel(event.organizer, event.organizerEmail))
        row(QStringLiteral("person"), Strings::App::organizer(), text(*organizer, label));

    const auto &guests = m_model->sortedAttendees();
    if (!guests.empty()) {
        auto *list = new QWidget;
        // The guests 8 apart, the expander 4 below them.
        auto *parts = new QVBoxLayout(list);
        parts->setContentsMargins(0, 0, 0, 0);
        parts->setSpacing(4);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(8);
        parts->addLayout(lines);
        // Folded, at most five guests are shown: with 7 guests there are 5 lines and a button that
        // counts 2 more; with 4 there are 4 lines and no button. Expanded, all are shown.
        const std::size_t visible = m_model->guestsExpanded() ? guests.size() : std::min<std::size_t>(guests.size(), 5);
        for (std::size_t i = 0; i < visible; ++i) {
            const CalendarEventAttendee &guest = guests[i];
            auto *line = new QWidget(list);
            line->setObjectName(QStringLiteral("calendar.event.guest"));
            auto *h = new QHBoxLayout(line);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(5);
            // Tentative guests and those without an answer keep the muted colour; accepted and
            // declined replace it.
            QColor color = muted;
            if (guest.response == CalendarEventAttendee::Response::accepted)
                color = SystemColors::color(SystemColor::green, appearance);
            else if (guest.response == CalendarEventAttendee::Response::declined)
                color = SystemColors::color(SystemColor::red, appearance);
            auto *glyph = new QLabel(line);
            glyph->setPixmap(Icons::symbolIcon(responseSymbol(guest.response), color).pixmap(11, 11));
            h->addWidget(glyph);
            auto *name = text(guest.label(), label);
            // This label does not go through the row helper, so its parent is set here.
            name->setParent(line);
            h->addWidget(name, 1);
            // The reply is otherwise told by a glyph and its colour alone, so its words go into
            // the tooltip and the accessible name.
            const QString reply = responseText(guest.response);
            line->setToolTip(reply);
            // One element read as the name and the reply; its glyph and name are not read again.
            DesignAccessibility::setRole(line, QAccessible::StaticText);
            line->setAccessibleName(guest.label() + QStringLiteral(", ") + reply);
            DesignAccessibility::setDecorative(glyph);
            DesignAccessibility::setDecorative(name);
            lines->addWidget(line);
        }
        // The limit is the same 5 as above, and the two must change together, or the button would
        // count the wrong number. It stays when the list is expanded, to fold it again.
        if (guests.size() > 5) {
            const bool expanded = m_model->guestsExpanded();
            auto *more = actionButton(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                      expanded ? Strings::App::showFewer() : Strings::App::moreCountText(qint64(guests.size() - 5)), list);
            more->setObjectName(QStringLiteral("calendar.event.guests.expand"));
            // The click only changes the model; the list grows or shrinks when the panel is next
            // rebuilt.
            connect(more, &QAbstractButton::clicked, this, [this] { m_model->toggleGuests(); });
            parts->addWidget(more, 0, Qt::AlignLeft);
        }
        row(QStringLiteral("person.2"), Strings::App::attendees(), list);
    }

    // Whether a join link exists is passed along, as it bears on what is worth showing here;
    // without a resulting text there is no row.
    if (const auto location = meetingLocationText(event.location, joinURL.has_value()))
        row(QStringLiteral("pin"), Strings::App::location(), text(*location, label));

    if (const auto &description = m_model->descriptionText()) {
        auto *body = new SelectableMarkdownText;
        // A target that safeLinkTarget turns down gets no link kind. The click handler below runs
        // the same check again and opens the value the check returned, not the raw target from the
        // description.
        body->setLinkKind([](const QString &target) -> std::optional<MarkdownRenderer::LinkKind> {
            if (safeLinkTarget(target))
                return MarkdownRenderer::LinkKind::external;
            return std::nullopt;
        });
        body->setOnLink([this](const QString &target) {
            if (const auto safe = safeLinkTarget(target); safe && m_actions.openURL) {
                const QUrl url(*safe);
                if (url.isValid())
                    m_actions.openURL(url);
            }
        });
        // The text is set after the link rules, so they are in place when the description is first
        // laid out.
        body->setMarkdown(*description);
        row(QStringLiteral("text.alignleft"), Strings::App::description(), body, QStringLiteral("calendar.event.description"));
    }
}

// Adds what can be done with the event. Each block has its own condition and they are tested
// independently, so private notes, for example, stay available while the edit context is still
// loading or has failed.
void TaskCalendarEventDetails::addActions(QVBoxLayout *column)
{
    TaskCalendarEventDetailsModel &model = *m_model;
    const auto &context = model.context();
    if (m_actions.onOpenMeeting) {
        auto *line = new QFrame(m_content);
        line->setFrameShape(QFrame::HLine);
        column->addWidget(line);
        auto *heading = new QLabel(Strings::App::privatePreparationAndNotes(), m_content);
        heading->setObjectName(QStringLiteral("calendar.event.preparation"));
        heading->setWordWrap(true);
        heading->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
        column->addWidget(heading);
        column->addWidget(detailsCaption(Strings::App::openInMeetingsToPrepare(), m_content));
        auto *open = actionButton(QStringLiteral("square.and.pencil"), Strings::App::openInMeetings(), m_content);
        open->setObjectName(QStringLiteral("ostrel.calendar.open-meetings"));
        // The callback is tested when the button is made, not at the click, so the button exists
        // just when there is something to call.
        connect(open, &QAbstractButton::clicked, this, [this] { m_actions.onOpenMeeting(); });
        column->addWidget(open, 0, Qt::AlignLeft);
    }
    if (m_actions.onPlanFollowUps) {
        auto *plan = actionButton(QStringLiteral("calendar"), Strings::App::planFollowUps(), m_content);
        plan->setObjectName(QStringLiteral("ostrel.calendar.plan-followups"));
        connect(plan, &QAbstractButton::clicked, this, [this] { m_actions.onPlanFollowUps(); });
        column->addWidget(plan, 0, Qt::AlignLeft);
    }
    // Editing, cancelling and replying all need a loaded context that allows editing here; until
    // then none of the three buttons is made.
    if (context && context->editingEnabled) {
        const CalendarEventAccessOut &access = context->access;
        // With neither editing nor replying possible, a line gives the reason: a change that is
        // still being written, or else the event's recurrence or permissions.
        if (!access.canEdit && !access.canRespond)
            column->addWidget(detailsCaption(access.state == QLatin1String("write_pending")
                                          ? Strings::App::anotherCalendarChangeIsStill()
                                          : Strings::App::thisEventsRecurrenceOrPermissions(),
                                      m_content));
        // The handlers keep this copy, because the model may load another context between the
        // making of the buttons and the click. The user then acts on the event as it was shown.
        const CalendarEventEditContext chosen = *context;
        if (access.canEdit) {
            auto *edit = actionButton(QStringLiteral("pencil"), Strings::App::editEvent(), m_content);
            edit->setObjectName(QStringLiteral("calendar.event.edit"));
            // Loading a scoped context is shared by editing and cancelling, so both buttons show
            // as busy whichever of them started it.
            edit->setBusy(model.scopeLoading());
            connect(edit, &QAbstractButton::clicked, this, [this, chosen] {
                m_model->beginEdit(chosen);
                // The model decides whether a scope has to be chosen. Its flag is read right after
                // the call, so beginEdit must set it before it returns.
                if (m_model->choosingEditScope())
                    showScopeChoice(false, chosen);
            });
            column->addWidget(edit, 0, Qt::AlignLeft);
        }
        // Cancelling needs scopesEnabled besides the permission, a condition that editing does not
        // have.
        if (context->scopesEnabled && access.canCancel) {
            auto *cancel = actionButton(QStringLiteral("trash"), QStringLiteral("Cancel event\u2026"), m_content);
            cancel->setObjectName(QStringLiteral("calendar.event.cancel"));
            cancel->setBusy(model.scopeLoading());
            connect(cancel, &QAbstractButton::clicked, this, [this, chosen] {
                m_model->beginCancel(chosen);
                if (m_model->choosingCancelScope())
                    showScopeChoice(true, chosen);
            });
            column->addWidget(cancel, 0, Qt::AlignLeft);
        }
        // Once a reply operation exists the button makes way for its status line further down, so
        // a second reply is not offered beside the first.
        if (access.canRespond && !model.replyOperation()) {
            auto *reply = actionButton(QStringLiteral("arrow.up"), Strings::App::replyToInvitation(), m_content);
            reply->setObjectName(QStringLiteral("calendar.event.reply"));
            connect(reply, &QAbstractButton::clicked, this, [this, chosen] {
                // The model is told before the dialog opens; dismissing the dialog takes this back
                // through setReplying(false).
                m_model->askReply();
                showReplyChoice(chosen);
            });
            column->addWidget(reply, 0, Qt::AlignLeft);
        }
    }
    // Outside the context block on purpose of its effect: the state of a sent reply stays visible
    // while the context is being loaded again. An operation without a known state reads as
    // waiting.
    if (model.replyOperation()) {
        auto *status = detailsCaption(Strings::App::calendarWriteStatusText(model.replyState().value_or(QStringLiteral("waiting"))), m_content);
        status->setObjectName(QStringLiteral("calendar.event.reply-status"));
        column->addWidget(status);
    }
    if (model.contextLoading()) {
        auto *busy = new DelayedProgressView(std::chrono::milliseconds(0), true, m_content);
        busy->setFixedSize(14, 14);
        busy->setObjectName(QStringLiteral("calendar.event.loading"));
        busy->setAccessibleName(Strings::App::loadingCalendars());
        column->addWidget(busy, 0, Qt::AlignLeft);
    }
    // A failed context hides the edit, cancel and reply buttons, so this retry is the way to get
    // them back without reopening the panel.
    if (model.contextFailed()) {
        column->addWidget(detailsCaption(Strings::App::couldntLoadEventDetailsTry(), m_content));
        auto *retry = new QuietActionButton(Strings::Common::tryAgain(), QStringLiteral("arrow.clockwise"), ActionTone::neutral, m_content);
        retry->setObjectName(QStringLiteral("calendar.event.retry"));
        connect(retry, &QAbstractButton::clicked, this, [this] { m_model->reloadContext(); });
        column->addWidget(retry, 0, Qt::AlignLeft);
    }
    // A failed scope load leaves the main context in place, so there is no retry here: the edit
    // and cancel buttons above can be pressed again.
    if (model.scopeFailed())
        column->addWidget(detailsCaption(Strings::App::couldntLoadEventDetailsTry(), m_content));
    if (model.failed()) {
        auto *failure = detailsCaption(Strings::App::couldntSaveThisDraftCheck(), m_content);
        failure->setObjectName(QStringLiteral("calendar.event.reply-failed"));
        column->addWidget(failure);
    }
    // The loaded context's address comes before the event's own, which serves while there is no
    // context or when it carries none. Either passes through providerCalendarLink, and without a
    // result there is no button.
    const std::optional<QUrl> link = providerCalendarLink(context && context->providerURL ? context->providerURL : model.event().providerURL);
    if (link) {
        auto *open = actionButton(QStringLiteral("arrow.up.right"), Strings::App::openInCalendar(), m_content);
        const QUrl url = *link;
        connect(open, &QAbstractButton::clicked, this, [this, url] {
            if (m_actions.openURL)
                m_actions.openURL(url);
        });
        column->addWidget(open, 0, Qt::AlignLeft);
    }
}

// Asks which events of a series are meant, for editing or for cancelling. The answer loads a
// context for that scope through the model, which then leads to the form; the dialog itself
// changes nothing.
void TaskCalendarEventDetails::showScopeChoice(bool cancelling, const CalendarEventEditContext &context)
{
    // The house's dialog: Cancel first with its role, then the scopes, no message.
    auto *dialog = new AppDialogPresentation(cancelling ? Strings::App::whichEventsDoYouWant() : Strings::App::whichEventsDoYouWant2(),
                                             false, false, this);
    dialog->setObjectName(cancelling ? QStringLiteral("calendar.event.cancel-scope") : QStringLiteral("calendar.event.edit-scope"));
    // The action is empty because the flag is lowered by the dismissed signal connected below, not
    // by the button.
    dialog->addAction(Strings::Common::cancel(), ButtonRole::cancel, [] {});
    QPointer<TaskCalendarEventDetails> self(this);
    // The handlers belong to the dialog, so they hold the panel weakly and check it before they
    // use it.
    dialog->addAction(Strings::App::thisEvent(), ButtonRole::none, [self, cancelling] {
        if (self)
            self->m_model->loadScopedContext(QStringLiteral("occurrence"), cancelling);
    });
    dialog->addAction(Strings::App::allEventsInThisSeries(), ButtonRole::none, [self, cancelling] {
        if (self)
            self->m_model->loadScopedContext(QStringLiteral("series"), cancelling);
    });
    // Changing this and the following events is handed to the provider's calendar, so the choice
    // appears only when the context has an address to open.
    if (context.providerURL) {
        const QUrl url = *context.providerURL;
        dialog->addAction(Strings::App::thisAndFollowingInCalendar(), ButtonRole::none, [self, url] {
            if (self && self->m_actions.openURL)
                self->m_actions.openURL(url);
        });
    }
    // Without this the model would go on believing that a choice is open after the dialog has
    // gone.
    connect(dialog, &AppDialogPresentation::dismissed, this, [this, cancelling] {
        if (cancelling)
            m_model->setChoosingCancelScope(false);
        else
            m_model->setChoosingEditScope(false);
    });
    // The dialog's parent is the panel, so without this each dialog that was opened would stay in
    // memory until the panel itself is destroyed.
    connect(dialog, &AppDialogPresentation::dismissed, dialog, &QObject::deleteLater);
    dialog->open();
}

// Asks for the answer to an invitation and passes it to the model with the context that was shown.
// The dialog's wording depends on whether the event belongs to a series, so the user knows what
// the answer applies to.
void TaskCalendarEventDetails::showReplyChoice(const CalendarEventEditContext &context)
{
    auto *dialog = new AppDialogPresentation(context.seriesID ? Strings::App::sendsYourResponseForThis() : Strings::App::sendsYourResponseToThe(),
                                             false, false, this);
    dialog->setObjectName(QStringLiteral("calendar.event.reply-dialog"));
    dialog->addAction(Strings::Common::cancel(), ButtonRole::cancel, [] {});
    QPointer<TaskCalendarEventDetails> self(this);
    // Each pair holds the button's title and the value the model gets: choosing "Reply maybe"
    // calls respond with "tentative".
    const std::pair<const char *, const char *> answers[] = {
        {"Accept invitation", "accepted"}, {"Reply maybe", "tentative"}, {"Decline invitation", "declined"}};
    for (const auto &[title, response] : answers) {
        const QString value = QString::fromLatin1(response);
        // The context is captured by value, since the reference parameter may no longer be valid
        // when the answer comes.
        dialog->addAction(QString::fromLatin1(title), ButtonRole::none, [self, value, context] {
            if (self)
                self->m_model->respond(value, context);
        });
    }
    // Leaving the dialog ends the asking in the model, also when no answer was chosen.
    connect(dialog, &AppDialogPresentation::dismissed, this, [this] { m_model->setReplying(false); });
    connect(dialog, &AppDialogPresentation::dismissed, dialog, &QObject::deleteLater);
    dialog->open();
}

} // namespace ostrel::calendar

#include "moc_TaskCalendarEventDetails.cpp"
