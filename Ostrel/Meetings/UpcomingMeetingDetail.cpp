/*
 * Builds and keeps up to date the page of one upcoming event: header, take-notes button,
 * preparation notes and earlier meetings of the same event. The constructor creates the widgets
 * once; show() then points the page at an event and hands it to the notes object and the history
 * store. Their change signals lead to render() and renderHistory(), which read the current state
 * afresh instead of taking arguments. Typed text travels the other way, from the editor into the
 * draft through commit(). A lookup at the service runs beside this and is matched to the page by a
 * key when it answers.
 */
#include "Ostrel/Meetings/UpcomingMeetingDetail.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Capture/MeetingConsentSheet.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/MeetingReviewLayout.h"
#include "Ostrel/Meetings/UpcomingMeetingRows.h"
#include "OstrelKit/Strings/TextLookup.h"

#include "Ostrel/Design/ListNavigation.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFrame>

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

QString upcomingDetailText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

// A caption in the contrast foreground with a "Try again" button: the notes' rows take the
// detail's action button, the history's the quiet words-only one.
enum class RetryLook { detailAction, quiet };

// Builds the row without deciding when it shows: render() and renderHistory() switch its
// visibility from the error state. `retry` is run by the button's click.
QWidget *failureRow(const char *text, RetryLook look, QWidget *parent, std::function<void()> retry)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::flush);
    auto *label = new QLabel(upcomingDetailText(text), row);
    label->setObjectName(QStringLiteral("ostrel.meeting.upcoming.failure"));
    label->setWordWrap(true);
    label->setFont(Typography::font(
        Typography::contrastFont(ContrastTextStyle::caption, look == RetryLook::detailAction ? QFont::Medium : QFont::Normal)));
    followMutedTextColor(label);
    h->addWidget(label, 1, Qt::AlignVCenter);
    QAbstractButton *button = nullptr;
    if (look == RetryLook::detailAction) {
        auto *action = new DetailActionButton(QStringLiteral("arrow.clockwise"), upcomingDetailText("Try again"), row);
        action->setTitle(upcomingDetailText("Try again"));
        action->setTone(ActionTone::neutral);
        action->setStyle(HeaderActionStyle::subtleSolid);
        action->setIconPointSize(13.5);
        action->setTitleInset(9);
        button = action;
    } else {
        button = new QuietActionButton(upcomingDetailText("Try again"), std::nullopt, ActionTone::neutral, row);
    }
    button->setObjectName(QStringLiteral("ostrel.meeting.upcoming.try-again"));
    // With the row as context the connection ends when the row is destroyed, so the callback
    // cannot run after its button is gone.
    QObject::connect(button, &QAbstractButton::clicked, row, std::move(retry));
    h->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

// One meeting of "Notes from this event": its title beside the arrow that says it opens, its
// date, its preview; the whole row clicks.
class HistoryRow final : public RingOnlyButton {
public:
    HistoryRow(const QString &title, const QString &when, const QString &preview, QWidget *parent) : RingOnlyButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip(upcomingDetailText("Open meeting"));
        setAccessibleName(title);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(Spacing::none, Spacing::small, Spacing::none, Spacing::small);
        v->setSpacing(Spacing::small);
        auto *top = new QHBoxLayout;
        top->setSpacing(Spacing::medium);
        auto *titleLabel = new QLabel(title, this);
        titleLabel->setObjectName(QStringLiteral("ostrel.meeting.upcoming.history.title"));
        titleLabel->setWordWrap(true);
        titleLabel->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Normal)));
        // Long titles are cut by height, at two lines of the label's font; the preview below is
        // held to three in the same way.
        titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * 2);
        top->addWidget(titleLabel, 1, Qt::AlignTop);
        auto *arrow = new QLabel(this);
        arrow->setObjectName(QStringLiteral("ostrel.meeting.upcoming.history.open"));
        arrow->setPixmap(Icons::symbolIcon(QStringLiteral("arrow.up.right")).pixmap(11, 11));
        top->addWidget(arrow, 0, Qt::AlignTop);
        v->addLayout(top);
        auto *date = new QLabel(when, this);
        date->setObjectName(QStringLiteral("ostrel.meeting.upcoming.history.when"));
        date->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        v->addWidget(date);
        // A preview of nothing but spaces adds no label, so the row does not end in an empty gap.
        if (!preview.trimmed().isEmpty()) {
            auto *body = new QLabel(preview, this);
            body->setWordWrap(true);
            body->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
            body->setMaximumHeight(body->fontMetrics().lineSpacing() * 3);
            v->addWidget(body);
        }
        // The labels cover much of the row, so presses have to pass through them to reach the
        // button underneath. This runs last because it finds just the labels that exist by now.
        for (QLabel *label : findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

} // namespace

UpcomingMeetingDetail::UpcomingMeetingDetail(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    // The ports and the notes object come before the widgets, since the handlers connected below
    // and render() use m_notes without a null check. They read m_actions, as the parameter
    // `actions` has been moved from.
    UpcomingPreparationNotes::Ports ports;
    // Every keystroke reaches the draft as it is typed; the hand-over only catches what the
    // editor shows and the draft does not hold yet.
    ports.flushEditor = [this]() -> QCoro::Task<bool> {
        const auto &draft = m_notes->draft();
        if (m_rich) {
            // Only what the frame holds lives on once this call returns.
            QPointer<MeetingNotesEditor> rich(m_rich);
            // Without a draft or a visible editor there is nothing to hand over, and the answer is
            // false.
            if (!draft || !rich->isVisible())
                co_return false;
            // The wait may outlast the editor and this page. After it the code touches only its
            // own locals, and `rich` turns null if the editor was destroyed, which makes the
            // answer false even when the flush reported success.
            const bool handed = co_await rich->flushForHost();
            co_return handed && rich;
        }
        if (!m_editor || !m_editor->isVisible() || !draft)
            co_return false;
        // The textChanged handler has normally committed this text already, so an equal draft is
        // left alone and not marked by a needless commit.
        if (m_editor->toPlainText() != draft->body())
            m_notes->commit(draft->occurrenceID(), m_editor->toPlainText());
        co_return true;
    };
    ports.accountUserID = m_actions.accountUserID;
    // A missing canTakeNotes callback counts as yes, and a missing clock below falls back to the
    // system's time.
    ports.captureAvailable = [this] { return !m_actions.canTakeNotes || m_actions.canTakeNotes(); };
    ports.now = [this] { return m_actions.now ? m_actions.now() : Date::now(); };
    ports.takeNotes = m_actions.takeNotes;
    m_notes = std::make_unique<UpcomingPreparationNotes>(std::move(ports));
    connect(m_notes.get(), &UpcomingPreparationNotes::changed, this, &UpcomingMeetingDetail::render);

    setObjectName(QStringLiteral("ostrel.meeting.upcoming"));
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(Spacing::flush);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("ostrel.meeting.upcoming.document"));
    // The review page's frame: an empty toolbar, no companion, scroll bars as on a transcript.
    m_review = new MeetingReviewLayout(new QWidget(this), content, nullptr, this);
    m_review->setNotesMode(false);
    frame->addWidget(m_review);
    m_scroll = m_review->scrollArea();
    m_scroll->setObjectName(QStringLiteral("ostrel.meeting.upcoming.scroll"));
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(Spacing::flush);
    v->setSpacing(Spacing::xxLarge);
    auto *back = new DetailActionButton(QStringLiteral("chevron.left"), upcomingDetailText("Back to Calendar"), content);
    back->setTitle(upcomingDetailText("Back to Calendar"));
    back->setObjectName(QStringLiteral("ostrel.meeting.back-calendar"));
    back->setIconPointSize(13.5);
    back->setTitleInset(9);
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_actions.returnToCalendar)
            m_actions.returnToCalendar();
    });
    m_back = back;
    // Hidden until show() finds that the event was opened from the calendar.
    m_back->hide();
    v->addWidget(m_back, 0, Qt::AlignLeft);
    // The header: the recorded meeting's document header, then the take-notes action over the
    // consent reminder.
    auto *header = new QVBoxLayout;
    header->setSpacing(Spacing::large);
    m_header = new MeetingDocumentHeader(content);
    m_header->setObjectName(QStringLiteral("ostrel.meeting.upcoming.header"));
    header->addWidget(m_header);
    auto *actionColumn = new QVBoxLayout;
    actionColumn->setSpacing(Spacing::xSmall);
    m_takeNotes = new DetailActionButton(QStringLiteral("pencil.line"), upcomingDetailText("Take notes"), content);
    m_takeNotes->setObjectName(QStringLiteral("ostrel.meeting.upcoming.take-notes"));
    m_takeNotes->setTone(ActionTone::neutral);
    m_takeNotes->setStyle(HeaderActionStyle::primaryHeader);
    m_takeNotes->setIconPointSize(13.5);
    m_takeNotes->setTitleInset(9);
    // One button does two jobs, and m_recordedMeeting picks between them at the moment of the
    // click. render() sets the label from the same member, so label and action match. The return
    // stands outside the inner check so that a recorded event never starts a new round of notes.
    connect(m_takeNotes, &QAbstractButton::clicked, this, [this] {
        if (m_recordedMeeting) {
            if (m_actions.openRecordedMeeting)
                m_actions.openRecordedMeeting(*m_recordedMeeting);
            return;
        }
        m_notes->beginTakingNotes();
    });
    actionColumn->addWidget(m_takeNotes, 0, Qt::AlignLeft);
    auto *consent = new capture::MeetingConsentReminder(content);
    consent->setObjectName(QStringLiteral("ostrel.meeting.upcoming.consent"));
    actionColumn->addWidget(consent, 0, Qt::AlignLeft);
    header->addLayout(actionColumn);
    v->addLayout(header);
    m_saved = new QLabel(content);
    m_saved->setWordWrap(true);
    m_saved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_saved);
    m_saved->setObjectName(QStringLiteral("ostrel.meeting.upcoming.saved"));
    m_saved->setText(upcomingDetailText("Showing saved event details. Check Calendar for updates."));
    m_saved->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    followMutedTextColor(m_saved);

    m_notesSection = new QWidget(this);
    auto *notes = new QVBoxLayout(m_notesSection);
    notes->setContentsMargins(Spacing::flush);
    notes->setSpacing(Spacing::medium);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(Spacing::medium);
    auto *notesTitle = new QLabel(upcomingDetailText("My notes"), m_notesSection);
    // This copy of the label's font is used again for the history title, which keeps the two
    // headings alike.
    QFont titleFont = notesTitle->font();
    titleFont.setPointSizeF(16);
    titleFont.setWeight(QFont::DemiBold);
    notesTitle->setFont(titleFont);
    titleRow->addWidget(notesTitle);
    titleRow->addStretch(1);
    // The agenda button: the detail's action button, titled, in the subtle solid look.
    auto *agenda = new DetailActionButton(QStringLiteral("list.bullet"), upcomingDetailText("Add agenda template"), m_notesSection);
    agenda->setTitle(upcomingDetailText("Add agenda template"));
    agenda->setTone(ActionTone::neutral);
    agenda->setStyle(HeaderActionStyle::subtleSolid);
    agenda->setIconPointSize(13.5);
    agenda->setTitleInset(9);
    m_agenda = agenda;
    m_agenda->setObjectName(QStringLiteral("ostrel.meeting.my-notes.agenda"));
    // The click touches no editor. It asks the notes for the template, and the text arrives when a
    // render reads agendaInsert().
    connect(m_agenda, &QAbstractButton::clicked, this, [this] { m_notes->insertAgenda(); });
    titleRow->addWidget(m_agenda);
    notes->addLayout(titleRow);
    m_loading = new QProgressBar(m_notesSection);
    // Equal minimum and maximum make Qt show a busy bar without a percentage.
    m_loading->setRange(0, 0);
    m_loading->setMaximumHeight(4);
    m_loading->setTextVisible(false);
    notes->addWidget(m_loading);
    m_editor = new QPlainTextEdit(m_notesSection);
    m_editor->setObjectName(QStringLiteral("ostrel.meeting.my-notes.editor"));
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // render() sets the editor's text from the draft, which also emits textChanged. Without
        // the flag that text would be committed straight back as if the user had typed it.
        if (m_rendering || !m_notes->draft())
            return;
        m_notes->commit(m_notes->draft()->occurrenceID(), m_editor->toPlainText());
    });
    notes->addWidget(m_editor, 1);
    m_loadFailure = failureRow("Couldn't load your notes. Try again, or write here.", RetryLook::detailAction, m_notesSection, [this] { m_notes->retryLoad(); });
    m_saveFailure = failureRow("Couldn't save your notes. Keep this window open and try again.", RetryLook::detailAction, m_notesSection,
                               [this] { m_notes->retrySave(); });
    notes->addWidget(m_loadFailure);
    notes->addWidget(m_saveFailure);
    // The notes take the height; without them the details stay at the top.
    v->addWidget(m_notesSection, 100);

    // The section shows only when renderHistory() finds something to put in it.
    m_historySection = new QWidget(this);
    m_historySection->setObjectName(QStringLiteral("ostrel.meeting.upcoming.history"));
    auto *history = new QVBoxLayout(m_historySection);
    history->setContentsMargins(Spacing::flush);
    history->setSpacing(Spacing::large);
    auto *historyTitle = new QLabel(upcomingDetailText("Notes from this event"), m_historySection);
    historyTitle->setFont(titleFont);
    history->addWidget(historyTitle);
    // Rows and their dividers, rebuilt with every change of the store.
    m_historyRows = new QVBoxLayout;
    m_historyRows->setSpacing(Spacing::none);
    history->addLayout(m_historyRows);
    m_historyFailure = failureRow("Couldn’t refresh this event’s notes. Try again.", RetryLook::quiet, m_historySection, [this] {
        // The store exists only if the caller supplied m_actions.history, and it is created
        // further down, so the handlers check it when clicked.
        if (m_history)
            m_history->refresh();
    });
    history->addWidget(m_historyFailure);
    m_historyMore = new LoadMoreRow(upcomingDetailText("Load more"), m_historySection);
    m_historyMore->setObjectName(QStringLiteral("ostrel.meeting.upcoming.history.more"));
    connect(m_historyMore, &QAbstractButton::clicked, this, [this] {
        if (m_history)
            m_history->loadMore();
    });
    history->addWidget(m_historyMore);
    v->addWidget(m_historySection);
    if (m_actions.history) {
        m_history = std::make_unique<MeetingHistoryStore>(*m_actions.history);
        // Each of the four signals leads to the same full redraw, so renderHistory() must give the
        // right result whichever comes first and however often it runs.
        for (auto signal : {&MeetingHistoryStore::meetingsChanged, &MeetingHistoryStore::errorChanged,
                            &MeetingHistoryStore::hasMoreChanged, &MeetingHistoryStore::isLoadingChanged})
            connect(m_history.get(), signal, this, &UpcomingMeetingDetail::renderHistory);
    }
    // The notes section has a stretch of 100 against 1 here, so it gets nearly all spare height;
    // when it is hidden, this stretch takes the space and pushes the rest up.
    v->addStretch(1);
    m_scrollMarker = new SessionScrollMarker(m_scroll, SessionScrollMemory::shared());
    // The first pass needs the widgets, the store and the scroll marker in place. With no event
    // set yet, it leaves the history hidden.
    render();
    renderHistory();
}

// The key under which the scroll place is kept: an event with the id "e1" gives
// "meetings:occurrence:e1", so events do not share a place.
QString UpcomingMeetingDetail::scrollKey(const UpcomingEvent &event)
{
    return QStringLiteral("meetings:occurrence:") + event.id();
}

void UpcomingMeetingDetail::renderScroll()
{
    if (!m_event)
        return;
    // Put back only once the notes are there: before, the page is too short to hold the place.
    const auto &draft = m_notes->draft();
    // The second value is true only for a draft that has finished loading; a missing draft and one
    // still loading both give false.
    m_scrollMarker->update(SessionScrollContext{scrollKey(*m_event), draft && !draft->isLoading(), true, QPointF(0, 0)});
}

// The layout alternates rows and dividers. The cast drops the dividers, which are frames and not
// buttons, and leaves the rows in the order shown.
QList<QAbstractButton *> UpcomingMeetingDetail::historyRows() const
{
    QList<QAbstractButton *> rows;
    for (int i = 0; i < m_historyRows->count(); ++i)
        if (auto *row = qobject_cast<QAbstractButton *>(m_historyRows->itemAt(i)->widget()))
            rows << row;
    return rows;
}

void UpcomingMeetingDetail::renderHistory()
{
    const bool resolved = m_event && m_event->identityResolution == QLatin1String("resolved") && m_event->occurrenceID;
    // An empty history still shows when there is an error, because the retry row lives in this
    // section. Without an openMeeting callback the rows would lead nowhere, so nothing is shown.
    const bool shown = m_history && m_actions.openMeeting && resolved && (!m_history->meetings().empty() || m_history->error());
    m_historySection->setVisible(shown);
    // Rows built earlier stay in the hidden section and are cleared by the next pass that shows
    // it.
    if (!shown)
        return;
    // Later: the row that was clicked may be the one whose action brought this change.
    while (QLayoutItem *item = m_historyRows->takeAt(0)) {
        // deleteLater() waits for the event loop, so the old row is hidden first; otherwise it
        // could still be painted among the new ones.
        item->widget()->hide();
        item->widget()->deleteLater();
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget, so both need their own release.
        delete item;
    }
    for (const MeetingOut &meeting : m_history->meetings()) {
        const QString title = meeting.title.trimmed().isEmpty() ? upcomingDetailText("Untitled meeting") : meeting.title;
        // The date with its year and the time: "Dec 1, 2026, 10:00 AM".
        auto *row = new HistoryRow(title, m_calendar.format(meeting.startedAt, QStringLiteral("yMMMdjmm")), meeting.personalPreview,
                                   m_historySection);
        row->setObjectName(QStringLiteral("ostrel.meeting.upcoming.history.row"));
        // The row remembers the meeting's id and looks it up at the click, so it opens what the
        // store holds then, or nothing if the meeting has left the list.
        connect(row, &QAbstractButton::clicked, this, [this, id = meeting.id] {
            if (!m_history || !m_actions.openMeeting)
                return;
            for (const MeetingOut &m : m_history->meetings())
                if (m.id == id) {
                    // A copy, because opening the meeting may change the store's list and leave
                    // `m` dangling.
                    const MeetingOut chosen = m;
                    m_actions.openMeeting(chosen);
                    return;
                }
        });
        m_historyRows->addWidget(row);
        auto *divider = new QFrame(m_historySection);
        divider->setObjectName(QStringLiteral("ostrel.meeting.upcoming.history.divider"));
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        m_historyRows->addWidget(divider);
    }
    // `shown` has already established that m_history is not null.
    m_historyFailure->setVisible(m_history->error() != nullptr);
    m_historyMore->setVisible(m_history->hasMore());
    m_historyMore->setLoading(m_history->isLoading());
}

// Brings the button and the notes in line with the current state. It may run at any time after
// construction, also without an event or a draft, and the order of its last steps matters.
void UpcomingMeetingDetail::render()
{
    m_rendering = true;
    const UpcomingPreparationNotes &n = *m_notes;
    m_recordedMeeting = m_event && m_actions.recordedMeeting && m_actions.openRecordedMeeting ? m_actions.recordedMeeting(*m_event)
                                                                                            : std::nullopt;
    // A recording ended while the event stayed open: what the service said before it is stale,
    // so the event is asked about again once the captures here are gone (a sign-out and in).
    if (m_recordedMeeting && m_event) {
        // Moves the key to its ":here" form: "u1:e1" becomes "u1:e1:here". When the captures here
        // later lose the event, show() builds "u1:e1" again, sees a different key and asks the
        // service anew.
        const QString hereKey = serviceLookupKey(*m_event, true);
        if (hereKey != m_serviceLookupKey) {
            m_serviceLookupKey = hereKey;
            m_serviceRecordedMeeting.reset();
        }
    }
    // The service's answer is a fallback; a recording known here wins. It also needs a way to open
    // the meeting, or the button would offer something it cannot do.
    if (!m_recordedMeeting && m_actions.openRecordedMeeting)
        m_recordedMeeting = m_serviceRecordedMeeting;
    if (m_recordedMeeting) {
        setTakeNotes(QStringLiteral("doc.text"), upcomingDetailText("View meeting"), true);
    } else {
        setTakeNotes(n.takeNotesIcon(), n.takeNotesTitle(), n.takeNotesEnabled());
    }
    const auto &draft = n.draft();
    m_notesSection->setVisible(draft != nullptr);
    if (draft) {
        m_agenda->setVisible(n.liesAhead());
        m_agenda->setEnabled(n.agendaEnabled());
        m_loading->setVisible(draft->isLoading());
        m_editor->setPlaceholderText(n.placeholder());
        // setPlainText() resets the caret and the undo history, so it runs only when the draft
        // really differs. After a keystroke has been committed the two are equal and typing goes
        // on undisturbed.
        if (m_editor->toPlainText() != draft->body())
            m_editor->setPlainText(draft->body());
        m_loadFailure->setVisible(n.showsLoadFailure());
        m_saveFailure->setVisible(n.showsSaveFailure());
    }
    // Lowered before the agenda is applied: that insertion must pass through the textChanged
    // handler to reach the draft, which the raised flag would prevent.
    m_rendering = false;
    renderRichEditor();
    applyAgendaInsert();
    renderScroll();
}

// Creates the rich editor when the first draft appears and passes it the full state on each later
// render. Without one, the plain field stays in use.
void UpcomingMeetingDetail::renderRichEditor()
{
    const auto &draft = m_notes->draft();
    if (!draft)
        return;
    if (!m_richAsked && m_actions.notesEditor) {
        // Set before the call and whatever it returns, so the callback is asked once; a null
        // answer leaves the plain field in place for the life of this page.
        m_richAsked = true;
        m_rich = m_actions.notesEditor(m_notesSection);
        if (m_rich) {
            m_rich->setObjectName(QStringLiteral("ostrel.meeting.my-notes.editor"));
            // The editor's object name moves to the rich editor, and the hidden plain field takes
            // another, so a search by name finds the one in use.
            m_editor->setObjectName(QStringLiteral("ostrel.meeting.my-notes.plain"));
            m_editor->hide();
            // Where the plain field was: under the progress line, over the failure rows.
            auto *notes = static_cast<QVBoxLayout *>(m_notesSection->layout());
            // Inserting at the plain field's index puts the rich editor right before it, and the
            // hidden field takes no room.
            notes->insertWidget(notes->indexOf(m_editor), m_rich);
            m_rich->show();
            m_rich->takeDropsOn(m_notesSection);
            m_rich->keepCaretIn(m_scroll);
            m_rich->takePressesOn(m_notesSection);
        }
    }
    if (!m_rich)
        return;
    MeetingNotesEditor::Inputs in;
    in.markdown = draft->body();
    in.documentID = draft->occurrenceID();
    in.placeholder = m_notes->placeholder();
    in.accessibleName = upcomingDetailText("My notes");
    in.saveKind = server::SaveKind::preparation;
    // Only an event the service knows may reach other hosts from its notes.
    in.allowsRemoteRequests = m_event && m_event->occurrenceID.has_value();
    // The guarded pointer covers a commit that arrives after this page is gone. The document's own
    // ID comes back with the text, so a late commit is not credited to whichever event is on show
    // by then.
    in.onCommit = [self = QPointer(this)](QString documentID, QString markdown) {
        if (self)
            self->m_notes->commit(documentID, markdown);
    };
    // The insert goes along with its ID on each render while the notes hold one.
    // applyAgendaInsert() stands aside when there is a rich editor, so the template does not also
    // go into the hidden field.
    if (const auto &insert = m_notes->agendaInsert()) {
        in.insertID = insert->id;
        in.insertMarkdown = insert->markdown;
    }
    m_rich->setInputs(in);
}

// Title, tooltip and accessible name are set together, so the button never announces an action
// other than the one it shows.
void UpcomingMeetingDetail::setTakeNotes(const QString &icon, const QString &title, bool enabled)
{
    m_takeNotes->setIconName(icon);
    m_takeNotes->setTitle(title);
    m_takeNotes->setToolTip(title);
    m_takeNotes->setAccessibleName(title);
    m_takeNotes->setActionEnabled(enabled);
}

void UpcomingMeetingDetail::applyAgendaInsert()
{
    const auto &insert = m_notes->agendaInsert();
    // The notes may keep the same insert through many renders, so its ID is compared with the last
    // one applied to add the template once.
    if (m_rich || !insert || insert->id == m_appliedInsert || !m_notes->draft())
        return;
    // Noted before the text goes in: the insertion emits textChanged and commits, and should that
    // lead back into render(), the template would otherwise be added again.
    m_appliedInsert = insert->id;
    QTextCursor cursor = m_editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    // The template starts on its own line: "Hi" gets a line break first, while an empty text or
    // one already ending in a break does not.
    if (!m_editor->toPlainText().isEmpty() && !m_editor->toPlainText().endsWith(QLatin1Char('\n')))
        cursor.insertText(QStringLiteral("\n"));
    cursor.insertText(insert->markdown);
    m_editor->setTextCursor(cursor);
}

// May be called again for the event already on show, with fresher details. The draft, the lookup
// and the history are therefore each renewed only when what they depend on has changed.
void UpcomingMeetingDetail::show(const UpcomingEvent &event, bool saved, Date)
{
    // Stored first, because renders set off by the calls below read m_event and not the parameter.
    m_event = event;
    MeetingDocumentHeader::Content header;
    header.title = event.title.trimmed().isEmpty() ? upcomingDetailText("Untitled meeting") : event.title;
    header.date = event.startsAt;
    header.attendees = event.attendees;
    header.allDay = event.isAllDay;
    m_header->setContent(std::move(header));
    m_saved->setVisible(saved);
    m_back->setVisible(m_actions.returnToCalendar && m_actions.openedFromCalendar && m_actions.openedFromCalendar(event));
    const bool sameEvent = m_notes->event() && m_notes->event()->id() == event.id();
    // The same event keeps the draft it has, so a refresh of its details does not replace the
    // notes being edited. Another event asks for its own draft, and may have none.
    std::shared_ptr<MeetingPreparationDraft> draft =
        sameEvent ? m_notes->draft() : (m_actions.preparationDraft ? m_actions.preparationDraft(event) : nullptr);
    const std::optional<QString> owner = m_actions.accountUserID ? m_actions.accountUserID() : std::nullopt;
    // Asked again once the captures here stop knowing the event (a sign-out and in of the same
    // account): the answer read before its recording existed is stale by then.
    const bool knownHere = m_actions.recordedMeeting && m_actions.recordedMeeting(event);
    const QString lookupKey = serviceLookupKey(event, knownHere);
    // The old answer is dropped before the new lookup starts, so the button cannot open the
    // previous event's meeting in the meantime. The key is stored first as the lookup takes its
    // copy from the member.
    if (lookupKey != m_serviceLookupKey) {
        m_serviceLookupKey = lookupKey;
        m_serviceRecordedMeeting.reset();
        lookUpRecordedMeeting(event, owner);
    }
    m_notes->show(event, std::move(draft), owner);
    renderScroll();
    // The meetings of this occurrence, for this account: pointed again when either changes, or
    // when the service ties the event to its occurrence surely only now.
    const bool resolved = event.identityResolution == QLatin1String("resolved") && event.occurrenceID;
    // For the account "u1" and the event "e1" this is "u1:e1", and "u1:e1:resolved" once the
    // occurrence is certain, so that step alone is enough to load again.
    const QString historyKey = owner.value_or(QString()) + QLatin1Char(':') + event.id() +
                               (resolved ? QStringLiteral(":resolved") : QString());
    if (m_history && historyKey != m_historyKey) {
        m_historyKey = historyKey;
        m_history->showEvent(event, owner);
        // No refresh without an owner in the store, or when the meetings found could not be
        // opened.
        if (m_history->owner() && m_actions.openMeeting)
            m_history->refresh();
    }
    // Called even when the key is unchanged: visibility depends on m_event, which may have changed
    // without any signal from the store.
    renderHistory();
}

// Names the situation a service answer belongs to: account, event and whether the captures here
// know the event. A change in any of the three makes an earlier answer stale. With no account the
// part before the colon is empty.
QString UpcomingMeetingDetail::serviceLookupKey(const UpcomingEvent &event, bool knownHere) const
{
    const std::optional<QString> owner = m_actions.accountUserID ? m_actions.accountUserID() : std::nullopt;
    return owner.value_or(QString()) + QLatin1Char(':') + event.id() + (knownHere ? QStringLiteral(":here") : QString());
}

void UpcomingMeetingDetail::lookUpRecordedMeeting(const UpcomingEvent &event, const std::optional<QString> &owner)
{
    // Needs someone to ask, a way to open the result and a signed-in account; otherwise the button
    // keeps what the notes object gives it.
    if (!m_actions.serviceRecordedMeeting || !m_actions.openRecordedMeeting || !owner || owner->isEmpty())
        return;
    // A recording known here already answers the question, and render() would prefer it anyway.
    if (m_actions.recordedMeeting && m_actions.recordedMeeting(event))
        return;
    // The task is not awaited here, so show() goes on at once. show() must have set the key by
    // now, since this copy is what the answer is checked against.
    awaitRecordedMeeting(QPointer(this), m_serviceLookupKey, m_actions.serviceRecordedMeeting(event, *owner));
}

// Takes its arguments by value because they must outlive the call that started it. The page is
// reached only through `self`, which turns null if the page is destroyed during the wait.
QCoro::Task<> UpcomingMeetingDetail::awaitRecordedMeeting(QPointer<UpcomingMeetingDetail> self, QString key,
                                                         QCoro::Task<std::optional<QString>> lookup)
{
    std::optional<QString> found;
    try {
        found = co_await lookup;
    } catch (...) {
        // A failed lookup changes nothing on the page. The key stays as it was, so showing the
        // same event again does not repeat the question until the key changes.
        co_return;
    }
    // Another event or account shows by now: the answer is not its.
    if (!self || self->m_serviceLookupKey != key || !found)
        co_return;
    self->m_serviceRecordedMeeting = std::move(found);
    // No signal follows from setting the member, so the button turns to "View meeting" through
    // this call.
    self->render();
}

} // namespace ostrel

#include "moc_UpcomingMeetingDetail.cpp"
