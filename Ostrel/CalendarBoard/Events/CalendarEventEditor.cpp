/*
 * Shows the panel in which a calendar event is composed or changed, and keeps its widgets in step
 * with a model that holds the draft and makes the decisions. What the user does is passed to the
 * model, whose changed signal runs refresh(); that picks one of four pages by contentName() and
 * writes the model's state into it. The form is built once and updated in place, while the review,
 * unavailable and status pages get a new column of widgets when filled. Since a refresh writes
 * into the widgets whose signals feed the model, the form's writes are blocked or made on a
 * difference, so they do not come back as edits.
 */
#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"

#include "Ostrel/Design/DatePickerLook.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Calendar/CalendarEventDates.h"
#include "OstrelKit/Calendar/CalendarFormat.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QTimeZone>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

#include <algorithm>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextDocument>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::calendar {

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Wrapping lets a long notice grow downwards; the panel's width is fixed at 420, so a
    // single-line label would be cut off.
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    return label;
}

// The design's single-line field with its focus outline; the editable line keeps the name.
QLineEdit *textField(const QString &name, const QString &placeholder, QWidget *parent, QVBoxLayout *form)
{
    auto *field = new AppTextField(parent);
    field->setShowsFocusOutline(true);
    // The form's layout gets the whole field, but callers get the line inside it, as that is what
    // holds the text and sends the edit signals. The line stays owned by the field. No separate
    // label stands beside it, so the placeholder is also its accessible name.
    QLineEdit *edit = field->lineEdit();
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    form->addWidget(field);
    return edit;
}

QLabel *bodyLabel(const QString &text, bool medium, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Titles, guests and model messages come through here. With Qt's automatic format a title such
    // as <b>Lunch</b> would be rendered as markup; as plain text it shows just as it was typed.
    label->setTextFormat(Qt::PlainText);
    if (medium) {
        // The label's current font is copied and its weight alone changed, so the family and size
        // remain those the label already had.
        QFont font = label->font();
        font.setWeight(QFont::Medium);
        label->setFont(font);
    }
    return label;
}

QuietActionButton *statusButton(const QString &title, const QString &icon, QWidget *parent)
{
    return new QuietActionButton(title, icon, ActionTone::neutral, parent);
}

// The pickers show the event's own wall clock: the instant's fields in its zone, as a plain
// date-time with no zone of its own; a picked value is read back the same way.
QDateTime wallClock(Date date, const GregorianCalendar &calendar)
{
    // Without components there is no clock time to show, and the result is an invalid QDateTime,
    // not a made-up date.
    const auto c = calendar.components(date);
    if (!c)
        return {};
    // UTC serves here as a neutral label. An event at 09:30 in its own zone becomes 09:30 UTC,
    // which is another instant but shows the right figures. A local spec could meet an hour that
    // the computer's zone skips at a clock change. Seconds are dropped, as the components are read
    // to the minute.
    return QDateTime(QDate(c->year, c->month, c->day), QTime(c->hour, c->minute), QTimeZone::utc());
}

// The counterpart of wallClock(): 14:05 in the field is read as 14:05 in the given calendar's
// zone, whatever zone the computer is in. Both directions must use the same calendar, or a value
// would shift on its way through the field. The result is empty when the calendar gives no date.
std::optional<Date> fromWallClock(const QDateTime &value, const GregorianCalendar &calendar)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return calendar.date(d.year(), d.month(), d.day(), t.hour(), t.minute(), 0);
}

// A page's content is made anew in a fresh column at each fill; the keyboard comes back to the
// same control (by name, else by place) in the new column.
struct FreshColumn {
    // Members are initialised in the order they are declared, so the old column is noted and its
    // focus taken before the constructor's body hides anything. Hiding a widget that has the focus
    // makes Qt move it elsewhere, and there would be nothing left to remember.
    QWidget *old = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *layout = nullptr;
    RebuildFocus focus;

    FreshColumn(QWidget *page, QWidget *&slot, int spacing)
        : old(slot), focus(RebuildFocus::take(slot))
    {
        if (old) {
            // Hidden now, deleted once the click that replaced it has returned.
            old->hide();
            // Leaving its parent also takes the old column out of the page's layout, so the new
            // column does not share the space with it. The deletion waits for the event loop
            // because the button whose click led here may be inside that column.
            old->setParent(nullptr);
            old->deleteLater();
        }
        column = new QWidget(page);
        layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        page->layout()->addWidget(column);
        // The slot is the editor's own member, passed by reference. Storing the new column there
        // is what lets the next fill find it as the old one; the page's first fill finds null and
        // has nothing to remove.
        slot = column;
    }
    void finish() const
    {
        // A child added to a page already on screen stays hidden until it is shown, and a hidden
        // widget cannot take the keyboard at once. Hence finish() runs last, after the controls
        // exist, and shows the column before restoring the focus. The old column's pointer is
        // still valid here, since its deferred deletion has not run.
        column->show();
        focus.restore(old, column);
    }
};

// The review's and the unavailable notice's headings: 15 design points, semibold.
QLabel *pageHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::font(15, QFont::DemiBold));
    return label;
}

} // namespace

CalendarEventEditor::CalendarEventEditor(CalendarEventEditorModel::Inputs inputs, CalendarEventEditorModel::Services services,
                                         QWidget *parent)
    : EventPanelFrame(parent)
{
    // The hooks reach the model through this when they are called, so they can be set before the
    // model is made two steps below. They must not be run before then.
    setPanelHooks({[this] { m_model->appear(); }, [this] { m_model->disappear(); }, [this] { m_model->requestLeave(); }});
    // A caller may leave the URL opener empty; the desktop's default handler then takes its place.
    // This has to come before the services are moved into the model, as later changes to the
    // parameter would not reach it.
    if (!services.openURL)
        services.openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    m_model = std::make_unique<CalendarEventEditorModel>(std::move(inputs), std::move(services));
    setObjectName(QStringLiteral("calendar.event.editor"));
    setFixedWidth(420);
    setMaximumHeight(620);
    setFocusPolicy(Qt::StrongFocus);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(16);

    DetailActionButton *close = nullptr;
    outer->addLayout(panelHeader(QString(), this, &m_header, &close));
    close->setObjectName(QStringLiteral("calendar.event.close"));

    m_stack = new QStackedWidget(this);
    // Needs both the model and the stack: the rows are chosen from the model's context, and the
    // new page takes the stack as its parent.
    m_formPage = buildForm();
    m_reviewPage = new QWidget(m_stack);
    m_reviewLayout = new QVBoxLayout(m_reviewPage);
    m_reviewLayout->setContentsMargins(0, 0, 0, 0);
    m_reviewLayout->setSpacing(16);
    m_unavailablePage = new QWidget(m_stack);
    m_unavailableLayout = new QVBoxLayout(m_unavailablePage);
    m_unavailableLayout->setContentsMargins(0, 0, 0, 0);
    m_unavailableLayout->setSpacing(14);
    m_statusPage = new QWidget(m_stack);
    m_statusPage->setObjectName(QStringLiteral("calendar.event.status"));
    m_statusLayout = new QVBoxLayout(m_statusPage);
    m_statusLayout->setContentsMargins(0, 0, 0, 0);
    m_statusLayout->setSpacing(12);
    for (QWidget *page : {m_formPage, m_reviewPage, m_unavailablePage, m_statusPage})
        m_stack->addWidget(page);
    outer->addWidget(m_stack, 1);

    // The dialog lives as long as the panel and is shown or hidden by refreshLeaveDialog(). Its
    // three answers and its dismissal go to the model, so the model's confirmLeaving() remains the
    // one record of whether the question is open. The save action is kept in a member because its
    // title and enabled state change.
    m_leaveDialog = new AppDialogPresentation(Strings::App::saveThisEventBeforeLeaving(), true, false, this);
    m_leaveDialog->addAction(Strings::App::keepEditing(), ButtonRole::cancel, [this] { m_model->keepEditing(); });
    m_leaveSave = m_leaveDialog->addAction(Strings::Common::save(), ButtonRole::none, [this] { m_model->saveFromLeaveDialog(); });
    m_leaveDialog->addAction(Strings::App::discardEvent(), ButtonRole::destructive, [this] { m_model->close(true); });
    connect(m_leaveDialog, &AppDialogPresentation::dismissed, this, [this] { m_model->dismissLeaveDialog(); });

    // Connected once the pages and the dialog exist, because refresh() touches them without
    // checking. The call below fills the panel for the first time, without waiting for the model
    // to report a change.
    connect(m_model.get(), &CalendarEventEditorModel::changed, this, &CalendarEventEditor::refresh);
    refresh();
}

CalendarEventEditor::~CalendarEventEditor() = default;

void CalendarEventEditor::paintEvent(QPaintEvent *event)
{
    // The panel stands on the text background of the appearance in force, not the window's.
    QPainter(this).fillRect(rect(), SystemColors::color(SystemColor::textBackground, Environment::appearance(this)));
    // The base class paints second so that its drawing lies on the background and is not covered
    // by it. The painter above is a temporary that ends with its statement; a widget can have just
    // one active painter, so it must be gone before the base may open its own.
    EventPanelFrame::paintEvent(event);
}

QWidget *CalendarEventEditor::buildForm()
{
    auto *page = new QWidget(m_stack);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // The scroll area, the guest notice and the action row are parts of the panel's own stack.
    pageLayout->setSpacing(16);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("calendar.event.form-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    const auto &context = m_model->context();
    // The condition is the whole of what stands before the question mark. A new event has no
    // context and gets 360, as does an event whose time can be edited; a series that shows the
    // short notice in place of the pickers gets 260.
    scroll->setFixedHeight(!context || context->timeEditable ? 360 : 260);
    auto *container = new QWidget(scroll);
    auto *form = new QVBoxLayout(container);
    form->setContentsMargins(0, 0, 8, 0);
    form->setSpacing(16);

    // The calls set the order of the rows from top to bottom. Which rows exist is settled here for
    // the panel's lifetime, from the context at construction: the calendar choice and the time
    // rows may not be made, and refreshForm() tests their pointers before using them.
    makeTitleRows(container, form);
    makeTimeRows(container, form);
    makeLocationRows(container, form);
    makeMoreDetails(container, form);
    makeFailureRows(container, form);
    form->addStretch(1);
    scroll->setWidget(container);
    pageLayout->addWidget(scroll);

    makeFooter(page, pageLayout);
    return page;
}

// The title and the calendar it goes to.
void CalendarEventEditor::makeTitleRows(QWidget *container, QVBoxLayout *form)
{
    const auto &context = m_model->context();
    m_title = textField(QStringLiteral("calendar.event.title"), Strings::App::eventTitle(), container, form);
    // textEdited reports what the user types and not what setText() writes, so a title set by
    // refreshForm() does not return as an edit. The location field relies on the same signal.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_model->editDraft([&](CalendarEventDraft &d) { d.title = text; });
    });
    auto *divider = new QFrame(container);
    divider->setFrameShape(QFrame::HLine);
    form->addWidget(divider);

    auto *calendarRow = new QHBoxLayout;
    auto *calendarLabel = new QLabel(Strings::App::calendar(), container);
    calendarRow->addWidget(calendarLabel);
    // Without a context the event is new and its calendar is still to be chosen. With one it
    // already belongs to a calendar, so a plain label with that calendar's name replaces the
    // choice and m_calendar is not made.
    if (!context) {
        m_calendar = new QComboBox(container);
        m_calendar->setObjectName(QStringLiteral("calendar.event.calendar"));
        // A combo box is read by its label (its name is its choice).
        calendarLabel->setBuddy(m_calendar);
        DesignAccessibility::readChoiceByAccessibleText(m_calendar);
        // activated is sent when the user picks a row, not when code sets the index. The row's
        // data is the source's number; the first row, the prompt to choose a calendar, carries 0
        // and so passes 0 to the model.
        connect(m_calendar, &QComboBox::activated, this, [this](int index) {
            m_model->setSourceID(m_calendar->itemData(index).toLongLong());
        });
        calendarRow->addWidget(m_calendar, 1);
    } else {
        m_calendarName = new QLabel(context->sourceName.value_or(QStringLiteral("Calendar")), container);
        m_calendarName->setTextFormat(Qt::PlainText);
        m_calendarName->setAccessibleDescription(Strings::App::calendar());
        calendarRow->addWidget(m_calendarName, 1);
    }
    form->addLayout(calendarRow);
}

// The all-day box and time pickers, or, for a series whose time is not edited here, a notice.
void CalendarEventEditor::makeTimeRows(QWidget *container, QVBoxLayout *form)
{
    const auto &context = m_model->context();
    if (!context || context->timeEditable) {
        m_timeRows = new QWidget(container);
        auto *rows = new QVBoxLayout(m_timeRows);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(16);
        // When a single occurrence of a series is edited, this caption tells the user that the
        // times below apply to that one event.
        if (context && context->scope == QLatin1String("occurrence")) {
            m_occurrenceCaption = caption(Strings::App::thisEvent(), m_timeRows);
            rows->addWidget(m_occurrenceCaption);
        }
        m_allDay = new QCheckBox(Strings::App::allDay2(), m_timeRows);
        m_allDay->setObjectName(QStringLiteral("calendar.event.all-day"));
        connect(m_allDay, &QCheckBox::clicked, this, [this](bool on) { m_model->setAllDay(on); });
        rows->addWidget(m_allDay);
        auto *pickers = new QFormLayout;
        m_starts = new QDateTimeEdit(m_timeRows);
        m_starts->setObjectName(QStringLiteral("calendar.event.starts"));
        m_starts->setCalendarPopup(true);
        DatePickerLook::applyToPopup(m_starts);
        // The same spec as the values from wallClock(), so the field takes their figures as they
        // stand. With local time, 02:30 could not be shown on a day when the computer's zone jumps
        // from 02:00 to 03:00.
        m_starts->setTimeSpec(Qt::UTC);
        m_ends = new QDateTimeEdit(m_timeRows);
        m_ends->setObjectName(QStringLiteral("calendar.event.ends"));
        m_ends->setCalendarPopup(true);
        DatePickerLook::applyToPopup(m_ends);
        m_ends->setTimeSpec(Qt::UTC);
        // dateTimeChanged is also sent when code sets the value, which is why refreshForm() blocks
        // it. The comparison with the model's start ends the round for a signal that brings
        // nothing new; otherwise it could set off another change and refresh.
        connect(m_starts, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
            if (const auto date = fromWallClock(value, m_model->eventCalendar()); date && *date != m_model->startValue())
                m_model->setStart(*date);
        });
        connect(m_ends, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &value) {
            if (const auto date = fromWallClock(value, m_model->eventCalendar()); date && *date != m_model->endValue())
                m_model->setEnd(*date);
        });
        pickers->addRow(QStringLiteral("Starts"), m_starts);
        pickers->addRow(QStringLiteral("Ends"), m_ends);
        rows->addLayout(pickers);
        m_zoneCaption = caption(QString(), m_timeRows);
        rows->addWidget(m_zoneCaption);
        form->addWidget(m_timeRows);
    } else {
        m_seriesNotice = new QWidget(container);
        auto *rows = new QVBoxLayout(m_seriesNotice);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(16);
        rows->addWidget(bodyLabel(Strings::App::allEventsInThisSeries(), true, m_seriesNotice));
        rows->addWidget(caption(Strings::App::toChangeTheSeriesTime(), m_seriesNotice));
        // The context is certain to exist in this branch, since an empty one takes the branch
        // above. The button appears when the event has a provider address to open; otherwise the
        // notice stands alone.
        if (context->providerURL) {
            auto *open = statusButton(Strings::App::openInCalendar(), QStringLiteral("arrow.up.right"), m_seriesNotice);
            connect(open, &QAbstractButton::clicked, this, [this] { m_model->openInCalendar(); });
            rows->addWidget(open, 0, Qt::AlignLeft);
        }
        form->addWidget(m_seriesNotice);
    }
}

// The location and the toggle of the more details.
void CalendarEventEditor::makeLocationRows(QWidget *container, QVBoxLayout *form)
{
    m_location = textField(QStringLiteral("calendar.event.location"), Strings::App::location(), container, form);
    connect(m_location, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_model->editDraft([&](CalendarEventDraft &d) { d.location = text; });
    });
}

// Time zone, guests, video meeting, show-as, visibility and description.
void CalendarEventEditor::makeMoreDetails(QWidget *container, QVBoxLayout *form)
{
    m_moreBox = new QWidget(container);
    m_moreBox->setObjectName(QStringLiteral("calendar.event.more-details"));
    auto *details = new QVBoxLayout(m_moreBox);
    details->setContentsMargins(0, 10, 0, 0);
    details->setSpacing(12);
    auto *zoneRow = new QFormLayout;
    m_timeZone = new QComboBox(m_moreBox);
    m_timeZone->setObjectName(QStringLiteral("calendar.event.time-zone"));
    for (const QByteArray &id : QTimeZone::availableTimeZoneIds()) {
        const QString text = QString::fromUtf8(id);
        // The row shows a readable name and keeps the exact identifier as its data:
        // America/New_York is listed as America/New York. The draft stores the identifier, and
        // refreshForm() finds the row by it, so the shown text must not be used as the value.
        m_timeZone->addItem(QString(text).replace(QLatin1Char('_'), QLatin1Char(' ')), text);
    }
    connect(m_timeZone, &QComboBox::activated, this, [this](int index) {
        const QString zone = m_timeZone->itemData(index).toString();
        m_model->editDraft([&](CalendarEventDraft &d) { d.timeZone = zone; });
    });
    zoneRow->addRow(Strings::App::timeZone(), m_timeZone);
    details->addLayout(zoneRow);
    details->addWidget(caption(Strings::App::guests(), m_moreBox));
    m_guests = new QPlainTextEdit(m_moreBox);
    m_guests->setObjectName(QStringLiteral("calendar.event.guests"));
    m_guests->setAccessibleName(Strings::App::guests());
    m_guests->setPlaceholderText(Strings::App::emailAddressesSeparatedByCommas());
    m_guests->setTabChangesFocus(true);
    m_guests->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_guests->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A plain text edit has no signal for typing alone; textChanged also follows setPlainText(),
    // so refreshForm() blocks it while writing. The text goes to the model as typed, and the
    // review page later reads the guests from the draft as separate entries.
    connect(m_guests, &QPlainTextEdit::textChanged, this, [this] { m_model->setGuestText(m_guests->toPlainText()); });
    // Refits the field when lines are added or removed and when a new width changes the wrapping.
    // The signal belongs to the document's layout, so blocking m_guests in refreshForm() does not
    // silence it, and text written by the model still gets the right height.
    connect(m_guests->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fitGuests(); });
    details->addWidget(new AppTextEditorField(m_guests, m_moreBox));
    auto *pickers = new QFormLayout;
    // The choices are not added here because they depend on the model's state; refreshForm() makes
    // them anew. The label is kept as a member so that it can be hidden together with the box.
    m_conference = new QComboBox(m_moreBox);
    m_conference->setObjectName(QStringLiteral("calendar.event.conference"));
    connect(m_conference, &QComboBox::activated, this, [this](int index) {
        const QString value = m_conference->itemData(index).toString();
        m_model->editDraft([&](CalendarEventDraft &d) { d.conference = value; });
    });
    m_conferenceLabel = new QLabel(Strings::App::videoMeeting(), m_moreBox);
    // Read by its label, as the rows made from a text are (its name is its choice).
    m_conferenceLabel->setBuddy(m_conference);
    pickers->addRow(m_conferenceLabel, m_conference);
    m_availability = new QComboBox(m_moreBox);
    m_availability->setObjectName(QStringLiteral("calendar.event.show-as"));
    m_availability->addItem(Strings::App::busy(), QStringLiteral("busy"));
    m_availability->addItem(Strings::App::free(), QStringLiteral("free"));
    connect(m_availability, &QComboBox::activated, this, [this](int index) {
        const QString value = m_availability->itemData(index).toString();
        m_model->editDraft([&](CalendarEventDraft &d) { d.availability = value; });
    });
    m_visibility = new QComboBox(m_moreBox);
    m_visibility->setObjectName(QStringLiteral("calendar.event.visibility"));
    // The order of the rows matters: refreshForm() falls back to the first row when the draft's
    // value matches none, so an unknown visibility is shown as private. The lower-case strings are
    // the values stored in the draft, not the shown text.
    m_visibility->addItem(Strings::App::privateText(), QStringLiteral("private"));
    m_visibility->addItem(Strings::App::calendarDefault(), QStringLiteral("default"));
    m_visibility->addItem(QStringLiteral("Public"), QStringLiteral("public"));
    connect(m_visibility, &QComboBox::activated, this, [this](int index) {
        const QString value = m_visibility->itemData(index).toString();
        m_model->editDraft([&](CalendarEventDraft &d) { d.visibility = value; });
    });
    details->addLayout(pickers);
    m_conferenceCaption = caption(Strings::App::googleMeetIsAddedOnly(), m_moreBox);
    details->addWidget(m_conferenceCaption);
    m_keepLinkCaption = caption(Strings::App::keepExistingLink(), m_moreBox);
    details->addWidget(m_keepLinkCaption);
    // A second form layout, apart from the one above, so that the two video meeting captions can
    // stand directly under the meeting row and before these choices.
    auto *choices = new QFormLayout;
    choices->addRow(Strings::App::showAs(), m_availability);
    choices->addRow(QStringLiteral("Visibility"), m_visibility);
    details->addLayout(choices);
    details->addWidget(caption(Strings::App::descriptionSharedOnTheCalendar(), m_moreBox));
    m_description = new QPlainTextEdit(m_moreBox);
    m_description->setObjectName(QStringLiteral("calendar.event.description"));
    m_description->setAccessibleName(Strings::App::descriptionSharedOnTheCalendar());
    m_description->setTabChangesFocus(true);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_description->toPlainText();
        // textChanged can also come without a difference in the plain text, for example after a
        // change of formatting. The comparison keeps such a signal from being passed on as an edit
        // of the draft.
        if (text != m_model->draft().description)
            m_model->editDraft([&](CalendarEventDraft &d) { d.description = text; });
    });
    auto *descriptionField = new AppTextEditorField(m_description, m_moreBox);
    descriptionField->setMinimumFieldHeight(36);
    descriptionField->setFixedHeight(100);
    details->addWidget(descriptionField);
    details->addWidget(caption(Strings::App::guestsCanSeeThisDescription(), m_moreBox));
    // Takes the filled box as its content. Opening or closing it is recorded in the model, and
    // refreshForm() sets the group from there, so the two stay in agreement whichever side changes
    // first.
    auto *more = new AppDisclosureGroup(Strings::App::moreDetails(), m_moreBox, DisclosureHoverTreatment::row, 0, container);
    more->setObjectName(QStringLiteral("calendar.event.more"));
    connect(more, &AppDisclosureGroup::expandedChanged, this, [this](bool on) { m_model->setMore(on); });
    m_more = more;
    form->addWidget(more);
    // Gives the empty field its starting height of one line, without waiting for the first change
    // of the document's size.
    fitGuests();
}

// The guests field grows with its lines, from one to four; more scroll.
void CalendarEventEditor::fitGuests()
{
    const int lineHeight = m_guests->fontMetrics().lineSpacing();
    // The plain text layout measures its height in visual lines.
    const int lines = std::clamp(int(m_guests->document()->documentLayout()->documentSize().height()), 1, 4);
    // The part of the height that is not text: the frame and the document margin, above and below.
    // With a line spacing of 16, a frame of 1 and a margin of 4 this is 10, so two lines give 42,
    // and six lines, held at four, give 74.
    const int frame = 2 * m_guests->frameWidth() + int(2 * m_guests->document()->documentMargin());
    m_guests->setFixedHeight(lines * lineHeight + frame);
}

// The two failures are independent and may both be showing. A failed load offers its own retry; a
// failed save has a notice alone, as the save button under the form is still there to try again.
// Both rows are made once, and refreshForm() shows or hides them.
void CalendarEventEditor::makeFailureRows(QWidget *container, QVBoxLayout *form)
{
    m_loadFailure = new QWidget(container);
    auto *failure = new QVBoxLayout(m_loadFailure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->addWidget(caption(Strings::App::couldntLoadEventDetailsTry(), m_loadFailure));
    auto *retry = statusButton(Strings::App::retry(), QStringLiteral("arrow.clockwise"), m_loadFailure);
    connect(retry, &QAbstractButton::clicked, this, [this] { m_model->retryLoad(); });
    failure->addWidget(retry, 0, Qt::AlignLeft);
    form->addWidget(m_loadFailure);
    m_saveFailure = caption(Strings::App::couldntSaveThisDraftCheck(), container);
    m_saveFailure->setObjectName(QStringLiteral("calendar.event.save-failed"));
    form->addWidget(m_saveFailure);
}

// The guests' notice and the cancel and save buttons under the scrolling form.
void CalendarEventEditor::makeFooter(QWidget *page, QVBoxLayout *pageLayout)
{
    m_guestNotice = caption(Strings::App::savingSendsThisChangeTo(), page);
    pageLayout->addWidget(m_guestNotice);
    auto *actions = new QHBoxLayout;
    auto *cancel = new DialogActionButton(Strings::Common::cancel(), ButtonRole::none, page);
    cancel->setObjectName(QStringLiteral("calendar.event.cancel-editing"));
    // Cancel asks the model to leave and does not close the panel itself, which gives the model
    // the chance to raise the question about saving first. The panel's own leave hook takes the
    // same path.
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_model->requestLeave(); });
    actions->addWidget(cancel);
    actions->addStretch(1);
    // Made without a title, because the wording depends on the model's state; refreshForm() sets
    // it along with the enabled state.
    m_save = new DialogActionButton(QString(), ButtonRole::none, page);
    m_save->setPrimary(true);
    m_save->setObjectName(QStringLiteral("calendar.event.save"));
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_model->primaryAction(); });
    actions->addWidget(m_save);
    pageLayout->addLayout(actions);
}

// The order of the tests is the order of precedence. Once an operation exists, its status is shown
// even if the review flag is still set, and a missing calendar comes before the review. The names
// are compared in refresh() and keyPressEvent(), so a change here has to be made there too.
QString CalendarEventEditor::contentName() const
{
    if (m_model->operationID())
        return QStringLiteral("status");
    if (m_model->showsUnavailable())
        return QStringLiteral("unavailable");
    if (m_model->reviewingGuests())
        return QStringLiteral("review");
    return QStringLiteral("form");
}

void CalendarEventEditor::refresh()
{
    CalendarEventEditorModel &model = *m_model;
    // After the model has closed, its late changes must not refill pages or bring the leave dialog
    // back.
    if (model.closed())
        return;
    m_header->setText(model.title());
    // The name of the sheet it is shown in.
    setWindowTitle(model.title());
    const QString content = contentName();
    if (content == QLatin1String("status")) {
        // In all four branches the page is filled before it is made current, so the stack does not
        // briefly show what the page held last time.
        fillStatus();
        m_stack->setCurrentWidget(m_statusPage);
    } else if (content == QLatin1String("unavailable")) {
        fillUnavailable();
        m_stack->setCurrentWidget(m_unavailablePage);
    } else if (content == QLatin1String("review")) {
        fillReview();
        m_stack->setCurrentWidget(m_reviewPage);
    } else {
        refreshForm();
        m_stack->setCurrentWidget(m_formPage);
    }
    refreshLeaveDialog();
}

void CalendarEventEditor::refreshForm()
{
    CalendarEventEditorModel &model = *m_model;
    const CalendarEventDraft &draft = model.draft();
    const auto &context = model.context();
    // setText() moves the cursor to the end. After a keystroke in the middle of the title, the
    // draft already equals the field, so nothing is written and the cursor stays in place. The
    // location, guests and description are compared for the same reason.
    if (m_title->text() != draft.title) {
        const QSignalBlocker block(m_title);
        m_title->setText(draft.title);
    }
    // The request for focus is kept until the panel is visible. The constructor's refresh comes
    // too early to meet it, so the flag stays set for a later one. It is cleared after use, or
    // later refreshes would pull the keyboard back from other fields.
    if (model.titleFocused() && !m_title->hasFocus() && isVisible()) {
        m_title->setFocus();
        model.setTitleFocused(false);
    }
    // The list is made anew because the creatable calendars may change while the panel is open.
    // Blocking covers the whole rebuild, during which clearing and adding rows also change the
    // current index.
    if (m_calendar) {
        const QSignalBlocker block(m_calendar);
        m_calendar->clear();
        m_calendar->addItem(Strings::App::chooseACalendar(), qlonglong(0));
        for (const CalendarSourceOut &source : model.creatableSources()) {
            m_calendar->addItem(CalendarEventEditorModel::sourceLabel(source), qlonglong(source.id));
            // Said as the calendar's name (and address), without the dot that only separates them.
            const QString email = source.connection ? source.connection->email : QString();
            m_calendar->setItemData(m_calendar->count() - 1, email.isEmpty() ? source.name : source.name + QStringLiteral(", ") + email,
                                    Qt::AccessibleTextRole);
        }
        // findData() gives -1 for a number that is not listed, and the maximum turns that into row
        // 0, the prompt. With sources 7 and 12, a chosen 12 is row 2; if that calendar disappears
        // from the list, the prompt is shown again.
        m_calendar->setCurrentIndex(std::max(0, m_calendar->findData(qlonglong(model.sourceID()))));
    }
    if (m_timeRows) {
        const GregorianCalendar calendar = model.eventCalendar();
        // The three blockers last to the end of this block. Halfway through, the start is new
        // while the end is still old, and a signal then would hand the model a mixed pair as if
        // the user had picked it.
        const QSignalBlocker blockAllDay(m_allDay);
        const QSignalBlocker blockStarts(m_starts);
        const QSignalBlocker blockEnds(m_ends);
        m_allDay->setChecked(draft.isAllDay);
        // The locale's own form, so the sheet writes times as the calendar beside it does.
        const QString format = dateTimeEditFormat(calendar, !draft.isAllDay);
        // Set again only when it changes: setting it puts the field back on its first part, and
        // every step of an arrow key renders the sheet anew.
        if (m_starts->displayFormat() != format)
            m_starts->setDisplayFormat(format);
        if (m_ends->displayFormat() != format)
            m_ends->setDisplayFormat(format);
        const Date start = model.startValue();
        m_starts->setDateTime(wallClock(start, calendar));
        // The minimum must move before the end is set. If 14:00 to 15:00 becomes 09:00 to 10:00,
        // the old minimum of 14:01 would hold the end back from 10:00. A timed event must last at
        // least a minute, so a start at 09:00 gives 09:01; an all-day event may end on the day it
        // starts.
        m_ends->setMinimumDateTime(wallClock(draft.isAllDay ? start : start.addingSeconds(60), calendar));
        m_ends->setDateTime(wallClock(model.endValue(), calendar));
        m_zoneCaption->setText(QString(draft.timeZone).replace(QLatin1Char('_'), QLatin1Char(' ')));
    }
    if (m_location->text() != draft.location) {
        const QSignalBlocker block(m_location);
        m_location->setText(draft.location);
    }
    if (m_more->expanded() != model.more())
        m_more->setExpanded(model.more());
    {
        const QSignalBlocker block(m_timeZone);
        // There is no fallback row here, unlike in the other boxes: an identifier this system does
        // not list gives -1, and the box shows no choice, not a wrong zone.
        m_timeZone->setCurrentIndex(m_timeZone->findData(draft.timeZone));
        // An all-day event has no clock time for a zone to act on, and a series whose time is not
        // editable here keeps its zone as well.
        m_timeZone->setEnabled(!draft.isAllDay && (!context || context->timeEditable));
    }
    if (m_guests->toPlainText() != model.guestText()) {
        const QSignalBlocker block(m_guests);
        m_guests->setPlainText(model.guestText());
    }
    const bool meet = model.canAddGoogleMeet();
    {
        const QSignalBlocker block(m_conference);
        m_conference->clear();
        // The first row's value is keep in either case; just the wording differs, since a new
        // event has no link to keep.
        m_conference->addItem(context ? Strings::App::keepExistingLink() : Strings::App::noVideoMeeting(), QStringLiteral("keep"));
        if (meet)
            m_conference->addItem(Strings::App::addGoogleMeet(), QStringLiteral("google_meet"));
        // If the draft asks for a Meet link while none can be added, that value is not in the list
        // and the first row is taken. The box is hidden in that case, so the fallback is not seen.
        m_conference->setCurrentIndex(std::max(0, m_conference->findData(draft.conference)));
    }
    m_conference->setVisible(meet);
    m_conferenceLabel->setVisible(meet);
    m_conferenceCaption->setVisible(meet);
    // Shown in place of the hidden choice, and just for an existing event that already has a
    // meeting, to say that its link stays.
    m_keepLinkCaption->setVisible(!meet && context && context->hasConference);
    {
        const QSignalBlocker a(m_availability);
        const QSignalBlocker v(m_visibility);
        m_availability->setCurrentIndex(std::max(0, m_availability->findData(draft.availability)));
        m_visibility->setCurrentIndex(std::max(0, m_visibility->findData(draft.visibility)));
    }
    if (m_description->toPlainText() != draft.description) {
        const QSignalBlocker block(m_description);
        m_description->setPlainText(draft.description);
    }
    m_loadFailure->setVisible(model.failed());
    m_saveFailure->setVisible(model.saveFailed());
    m_guestNotice->setVisible(model.needsGuestReview());
    m_save->setTitle(model.primaryTitle());
    m_save->setEnabled(!model.loading() && model.canSave());
}

// Lists who will hear of the change before it is saved. It is rebuilt at each refresh while it is
// the current page, so the guests, the confirm title and its enabled state come from the draft as
// it is now.
void CalendarEventEditor::fillReview()
{
    const FreshColumn fresh(m_reviewPage, m_reviewColumn, 16);
    QVBoxLayout *layout = fresh.layout;
    QWidget *page = fresh.column;
    CalendarEventEditorModel &model = *m_model;
    layout->addWidget(pageHeading(Strings::App::reviewGuests(), page));
    layout->addWidget(bodyLabel(Strings::App::theseGuestsWillReceiveThis(), false, page));
    if (model.context() && model.context()->scope == QLatin1String("series"))
        layout->addWidget(bodyLabel(Strings::App::allEventsInThisSeries(), true, page));
    layout->addWidget(bodyLabel(model.draft().title, true, page));
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(220);
    auto *list = new QWidget(scroll);
    auto *lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(10);
    // With no guest to list, a general sentence fills the space so that the page is not blank
    // between the title and the buttons.
    if (model.draft().guests.empty())
        lines->addWidget(bodyLabel(Strings::App::savingSendsThisChangeTo(), false, list));
    for (const QString &guest : model.draft().guests) {
        auto *label = bodyLabel(guest, false, list);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(label);
    }
    lines->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll);
    auto *row = new QHBoxLayout;
    auto *back = new DialogActionButton(Strings::App::back(), ButtonRole::none, page);
    back->setObjectName(QStringLiteral("calendar.event.review-back"));
    // Clearing the flag is enough to go back: contentName() then gives the form, whose widgets and
    // text were kept while the review was shown.
    connect(back, &QAbstractButton::clicked, this, [this] { m_model->setReviewingGuests(false); });
    row->addWidget(back);
    row->addStretch(1);
    auto *confirm = new DialogActionButton(model.confirmGuestsTitle(), ButtonRole::none, page);
    confirm->setPrimary(true);
    confirm->setObjectName(QStringLiteral("calendar.event.confirm-guests"));
    confirm->setEnabled(model.canSave());
    // Submits directly, whereas the form's button goes through primaryAction(). This click is the
    // confirmation that the review asks for.
    connect(confirm, &QAbstractButton::clicked, this, [this] { m_model->submit(); });
    row->addWidget(confirm);
    layout->addLayout(row);
    layout->addStretch(1);
    fresh.finish();
}

void CalendarEventEditor::fillUnavailable()
{
    const FreshColumn fresh(m_unavailablePage, m_unavailableColumn, 14);
    QVBoxLayout *layout = fresh.layout;
    QWidget *page = fresh.column;
    CalendarEventEditorModel &model = *m_model;
    // The heading leads with the calendar symbol in the label colour.
    auto *headingRow = new QHBoxLayout;
    headingRow->setSpacing(6);
    auto *heading = pageHeading(Strings::App::connectACalendarToCreate(), page);
    auto *symbol = new QLabel(page);
    symbol->setObjectName(QStringLiteral("calendar.event.unavailable.symbol"));
    // The symbol is drawn at the height of the heading's font and in its text colour, so it
    // follows both. The device pixel ratio keeps it sharp on high-density screens.
    symbol->setPixmap(Icons::pixmap(QStringLiteral("calendar"), QFontMetrics(heading->font()).height(),
                                    heading->palette().color(QPalette::WindowText), false, devicePixelRatioF()));
    headingRow->addWidget(symbol, 0, Qt::AlignTop);
    headingRow->addWidget(heading, 1);
    layout->addLayout(headingRow);
    layout->addWidget(bodyLabel(model.unavailableMessage(), false, page));
    layout->addWidget(bodyLabel(Strings::App::calendarsOnThisMacAnd(), false, page));
    auto *settings = new QuietActionButton(Strings::App::calendarSettings(), std::nullopt, ActionTone::neutral, page);
    settings->setObjectName(QStringLiteral("calendar.event.settings"));
    connect(settings, &QAbstractButton::clicked, this, [this] { m_model->openCalendarSettings(); });
    layout->addWidget(settings, 0, Qt::AlignLeft);
    // Retry is offered when loading failed, as another attempt may then find calendars. Otherwise
    // the way forward is through the settings button above.
    if (model.failed()) {
        auto *retry = new QuietActionButton(Strings::App::retry(), std::nullopt, ActionTone::neutral, page);
        retry->setObjectName(QStringLiteral("calendar.event.unavailable.retry"));
        connect(retry, &QAbstractButton::clicked, this, [this] { m_model->retryLoad(); });
        layout->addWidget(retry, 0, Qt::AlignLeft);
    }
    layout->addStretch(1);
    fresh.finish();
}

void CalendarEventEditor::fillStatus()
{
    const CalendarEventEditorModel::StatusView view = m_model->statusView();
    // An unchanged status keeps its widgets, so repeated model changes do not replace a button
    // while it is being pressed. The separate flag is needed for the first fill: the remembered
    // view still has its initial value then, and a real status equal to it would leave the page
    // empty.
    if (m_statusShown && view == m_shownStatus)
        return;
    m_statusShown = true;
    m_shownStatus = view;
    const FreshColumn fresh(m_statusPage, m_statusColumn, 12);
    QVBoxLayout *layout = fresh.layout;
    QWidget *page = fresh.column;
    auto *line = bodyLabel(view.statusLine, false, page);
    line->setObjectName(QStringLiteral("calendar.event.status-line"));
    line->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    followContrastForeground(line);
    layout->addWidget(line);
    if (view.openInCalendar) {
        auto *open = statusButton(Strings::App::openInCalendar(), QStringLiteral("arrow.up.right"), page);
        open->setObjectName(QStringLiteral("calendar.event.open-in-calendar"));
        connect(open, &QAbstractButton::clicked, this, [this] { m_model->openInCalendar(); });
        layout->addWidget(open, 0, Qt::AlignLeft);
    }
    if (view.retry) {
        auto *retry = statusButton(Strings::App::retry(), QStringLiteral("arrow.clockwise"), page);
        retry->setObjectName(QStringLiteral("calendar.event.retry"));
        connect(retry, &QAbstractButton::clicked, this, [this] { m_model->retrySync(); });
        layout->addWidget(retry, 0, Qt::AlignLeft);
    }
    if (view.cancelQueuedCreate) {
        auto *cancel = statusButton(Strings::App::cancelPendingEvent(), QStringLiteral("xmark"), page);
        cancel->setObjectName(QStringLiteral("calendar.event.cancel-queued"));
        connect(cancel, &QAbstractButton::clicked, this, [this] { m_model->cancelQueuedCreate(); });
        layout->addWidget(cancel, 0, Qt::AlignLeft);
    }
    // The optional title decides whether stopping is possible and is also the button's text. The
    // note belongs to the button and appears with it.
    if (view.stopTitle) {
        auto *stop = statusButton(*view.stopTitle, QStringLiteral("xmark"), page);
        stop->setObjectName(QStringLiteral("calendar.event.stop"));
        connect(stop, &QAbstractButton::clicked, this, [this] { m_model->stopRetrying(); });
        layout->addWidget(stop, 0, Qt::AlignLeft);
        QLabel *note = caption(view.stopNote, page);
        note->setObjectName(QStringLiteral("calendar.event.stop-note"));
        followContrastForeground(note);
        layout->addWidget(note);
    }
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *done = new DetailActionButton(QStringLiteral("checkmark"), Strings::App::done(), page);
    done->setTitle(Strings::App::done());
    done->setObjectName(QStringLiteral("calendar.event.done"));
    done->setIconPointSize(13.5);
    // Calls the owner's close callback, if one was given, without going through requestLeave(), so
    // this button does not raise the question about saving. The status page appears once an
    // operation exists.
    connect(done, &QAbstractButton::clicked, this, [this] {
        if (m_model->inputs().onClose)
            m_model->inputs().onClose();
    });
    row->addWidget(done);
    auto *holder = new QWidget(page);
    holder->setLayout(row);
    layout->addWidget(holder);
    layout->addStretch(1);
    fresh.finish();
}

void CalendarEventEditor::keyPressEvent(QKeyEvent *event)
{
    // Fields pass Return on; multi-line fields and focused buttons keep it for themselves.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && contentName() == QLatin1String("form")) {
        // Return does the same as a click on the form's main button. The test above limits this to
        // the form, so on the review page the key goes to the base class and does not by itself
        // submit the event to the guests.
        m_model->primaryAction();
        return;
    }
    EventPanelFrame::keyPressEvent(event);
}

// Runs at the end of each refresh, whichever page is shown, so the question can appear over any of
// them and its texts are current when it does.
void CalendarEventEditor::refreshLeaveDialog()
{
    CalendarEventEditorModel &model = *m_model;
    m_leaveDialog->setMessageText(model.leaveMessage());
    m_leaveSave->setTitle(model.leaveSaveTitle());
    m_leaveSave->setEnabled(model.canSave());
    // Set on a difference alone, because refreshes also come while the question is open and should
    // not present it again. When the user dismisses it, the model is told through the dismissed
    // signal, and the two agree again.
    if (model.confirmLeaving() != m_leaveDialog->presented())
        m_leaveDialog->setPresented(model.confirmLeaving());
}

} // namespace ostrel::calendar

#include "moc_CalendarEventEditor.cpp"
