/*
 * Shows a meeting's transcript as a searchable list of turns, as plain markdown or as an empty
 * state, whichever layout its model reports. setContent() makes a new model when the meeting or
 * its text changes, and the model's changed signal runs render(). render() compares a snapshot
 * from rows() with the one last drawn and makes the list again only when they differ. Corrections
 * and speaker changes go to the model, and the markdown it hands back leaves through the services.
 * Because a new drawing destroys the open editor, several actions wait for the next turn of the
 * event loop.
 */
#include "Ostrel/Meetings/MeetingTranscriptPane.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/MnemonicText.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/TranscriptMessagesModel.h"
#include "Ostrel/Meetings/TranscriptTurnDelegate.h"
#include "Ostrel/Meetings/TranscriptTurnList.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Transcript/LiveMeetingTranscriptSpec.h"
#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"

#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {

QString transcriptText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

// The item data that holds a turn's id. The id also serves as an index into the model's turns(),
// after a bounds check; a row number does not, since a search leaves rows out.
constexpr int kTurnRole = Qt::UserRole + 2;

// The turn's editor: the turn's 18-point text on the control colour in a rounded field, outlined
// in the accent colour at half strength.
void styleTurnEditor(QPlainTextEdit &editor)
{
    // Appearance and accent are read on each call, so calling this again is enough to restyle an
    // open editor.
    const Appearance appearance = AppearanceMonitor::shared().current();
    const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
    const QColor accent = ColorMath::colorFromRGB24(appearance.dark ? pair.dark : pair.light, 0.5);
    editor.setFont(TranscriptTurnDelegate::textFont());
    // HexArgb keeps the alpha in the colour names. A plain name would drop it and draw the outline
    // at full strength.
    editor.setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1.5px solid %3; border-radius: 14px; padding: 8px; }")
                             .arg(SystemColors::color(SystemColor::control, appearance).name(QColor::HexArgb),
                                  SystemColors::color(SystemColor::label, appearance).name(QColor::HexArgb), accent.name(QColor::HexArgb)));
}

} // namespace

// Makes the widgets once; render() later decides which of them show. There is no model until
// setContent(), so the handlers here check for one.
MeetingTranscriptPane::MeetingTranscriptPane(Services services, QWidget *parent) : QWidget(parent), m_services(std::move(services))
{
    auto *transcript = this;
    setObjectName(QStringLiteral("meetings.transcriptPane"));
    auto *tv = new QVBoxLayout(this);
    tv->setContentsMargins(Spacing::flush);
    // The status, the search, a quiet state without matches and the turns, 24 apart.
    tv->setSpacing(Spacing::xxLarge);
    // A recorded meeting's transcript is complete: the status block says so above its turns.
    m_transcriptStatus = new transcript::MeetingTranscriptStatusView(transcript);
    m_transcriptStatus->setSpec(transcript::transcriptStatusSpec(transcript::MeetingTranscriptPresentation::complete, true));
    tv->addWidget(m_transcriptStatus);
    m_search = new AppSearchField(transcriptText("Find in transcript"), QStringLiteral("ostrel.transcript.search"), Typography::font(13), {}, transcript);
    m_transcriptFilter = m_search->input();
    // A query typed before there is a model is not lost: setContent() reads the field when it
    // makes one.
    connect(m_search, &AppSearchField::textChanged, this, [this](const QString &query) {
        if (m_transcript)
            m_transcript->setQuery(query);
    });
    tv->addWidget(m_search);
    m_noMatches = new QuietStateView({transcriptText("No matching passages"), transcriptText("Try another phrase or clear your search.")},
                                     QStringLiteral("magnifyingglass"), QuietStateView::Placement::inline_, false, transcript);
    m_noMatches->setObjectName(QStringLiteral("meetings.transcript.noMatches"));
    auto *clearSearch = new QuietActionButton(transcriptText("Clear search"));
    clearSearch->setObjectName(QStringLiteral("meetings.transcript.clearSearch"));
    connect(clearSearch, &QAbstractButton::clicked, this, [this] { m_search->setText(QString()); });
    m_noMatches->addAction(clearSearch);
    m_noMatches->hide();
    tv->addWidget(m_noMatches);
    // Jumps choose a turn while the keyboard is elsewhere; the turns' words select as text.
    m_turns = new TranscriptTurnList(transcript);
    m_turns->setObjectName(QStringLiteral("meetings.transcript"));
    // Read as the pane's tab is titled.
    m_turns->setAccessibleName(transcriptText("Transcript"));
    m_turns->setWordWrap(true);
    // Turns are drawn as the live transcript draws them, 22 points apart, and rewrap with the width.
    m_turns->setItemDelegate(new TranscriptTurnDelegate(m_turns));
    // QListView puts the spacing around each item, so 11 under one turn and 11 over the next make
    // the 22.
    m_turns->setSpacing(11);
    m_turns->setResizeMode(QListView::Adjust);
    // A long turn can be taller than the view; scrolling by whole items would jump over parts of
    // it.
    m_turns->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_turns->setFrameShape(QFrame::NoFrame);
    m_turns->setContextMenuPolicy(Qt::CustomContextMenu);
    // A double click beside a turn's words edits its text in place (on them it selects a word).
    connect(m_turns, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (m_transcript && m_transcript->editable())
            m_transcript->beginEditing(item->data(kTurnRole).toLongLong());
    });
    // The speakers of the transcript (this turn's own disabled), then a new name.
    connect(m_turns, &QListWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QListWidgetItem *item = m_turns->itemAt(at);
        if (!item || !m_transcript || !m_transcript->editable())
            return;
        const auto id = item->data(kTurnRole).toLongLong();
        QMenu menu(this);
        for (const auto &choice : m_transcript->speakerChoices(id)) {
            // The name is captured by value because the choice lives only as long as the loop.
            // Names are free text, and a menu would read an ampersand in one as a shortcut mark.
            QAction *action = menu.addAction(MnemonicText::literal(choice.name), this, [this, id, name = choice.name] { m_transcript->reassign(id, name); });
            action->setEnabled(choice.enabled);
        }
        menu.addSeparator();
        menu.addAction(transcriptText("New name…"), this, [this, id] { reassignWithNewName(id); });
        // One choice names the speaker in all their turns ("Speaker 1" of a whole call).
        const auto &turns = m_transcript->turns();
        // The id is used as an index here, so it is checked first; a negative one becomes a huge
        // unsigned number and fails too.
        if (std::size_t(id) < turns.size()) {
            QMenu *every = menu.addMenu(MnemonicText::literal(Strings::Meeting::renameSpeakerInEveryTurn(turns[std::size_t(id)].speaker.trimmed())));
            every->setObjectName(QStringLiteral("meetings.transcript.renameEveryTurn"));
            for (const auto &choice : m_transcript->speakerChoices(id)) {
                // The choice that is shown disabled in the menu above is left out of this one.
                if (choice.enabled)
                    every->addAction(MnemonicText::literal(choice.name), this, [this, id, name = choice.name] { m_transcript->renameSpeaker(id, name); });
            }
            every->addSeparator();
            every->addAction(transcriptText("New name…"), this, [this, id] { reassignWithNewName(id, true); });
        }
        // A scroll area reports the menu position in its viewport's coordinates, so it is mapped
        // from the viewport and not from the list.
        menu.exec(m_turns->viewport()->mapToGlobal(at));
    });
    // One button serves all the turns: placeTurnEdit() moves it to a row and stores that row's
    // turn id on it. As a child of the viewport it can be placed with the rows' own rectangles.
    m_turnEdit = new RowActionButton(QStringLiteral("pencil"), transcriptText("Edit this turn's text"), m_turns->viewport());
    m_turnEdit->setObjectName(QStringLiteral("meetings.transcript.edit"));
    m_turnEdit->setAccessibleName(transcriptText("Edit this turn's text"));
    m_turnEdit->setSide(22);
    m_turnEdit->hide();
    connect(m_turnEdit, &QAbstractButton::clicked, this, [this] {
        const QVariant turn = m_turnEdit->property("turnID");
        if (turn.isValid() && m_transcript && m_transcript->editable())
            QTimer::singleShot(0, this, [this, id = turn.toLongLong()] {
                if (m_transcript && m_transcript->editable())
                    m_transcript->beginEditing(id);
            });
    });
    // Without tracking, Qt reports mouse moves only while a button is held, and eventFilter()
    // would not see the pointer pass over the turns.
    m_turns->viewport()->setMouseTracking(true);
    m_turns->viewport()->installEventFilter(this);
    connect(m_turns, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) { placeTurnEdit(current); });
    // Scrolling moves the rows but not the button, so it is placed again, at the chosen turn.
    connect(m_turns->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTurnEdit(m_turns->currentItem()); });
    tv->addWidget(m_turns, 1);
    // Text without turn headers: rendered under the status, 28 below it.
    m_markdown = new SelectableMarkdownText(transcript);
    m_markdown->setObjectName(QStringLiteral("meetings.transcript.markdown"));
    m_markdown->setContentsMargins(Spacing::none, Spacing::xxSmall, Spacing::none, Spacing::none);
    m_markdown->hide();
    tv->addWidget(m_markdown);
    m_noTranscript = new QuietStateView({transcriptText("No transcript for this meeting"), transcriptText("You can keep writing your own notes.")},
                                        QStringLiteral("text.alignleft"), QuietStateView::Placement::inline_, false, transcript);
    m_noTranscript->setObjectName(QStringLiteral("meetings.transcript.empty"));
    // Whether the button exists is settled here, once; a service set later would not add it.
    if (m_services.showNotes) {
        auto *writeNote = new QuietActionButton(transcriptText("Write a note"));
        writeNote->setObjectName(QStringLiteral("meetings.transcript.writeNote"));
        connect(writeNote, &QAbstractButton::clicked, this, [this] {
            if (m_transcript)
                m_transcript->notes();
        });
        m_noTranscript->addAction(writeNote);
    }
    m_noTranscript->hide();
    tv->addWidget(m_noTranscript);
    // Without the turns, the state stays at the top.
    tv->addStretch(0);
}

// Makes a new model when the meeting's id or its text differs from what the current model was made
// from. Otherwise the model stays, with its search and any open correction, and the call just
// renders. The attendees and the person's own name are read only when a model is made, so a change
// in them alone does not show.
void MeetingTranscriptPane::setContent(const MeetingContent &shown)
{
    const MeetingContent *content = &shown;
    // The id, a line break and the text in one key: meeting "m1" with the text "Hello" gives
    // "m1\nHello". A missing transcript and an empty one give the same key. The first line is read
    // back below as the id.
    const QString source = content->id + QLatin1Char('\n') + content->transcript.value_or(QString());
    if (!m_transcript || source != m_transcriptSource) {
        // A turn being corrected stays open with its draft while the service's newer text still
        // holds that turn as it was when the correction began.
        std::optional<std::pair<TranscriptTurn, QString>> openEdit;
        // Only a correction in the same meeting is carried over. The turn and the draft are
        // copied, because the old model that owns them is destroyed further down.
        if (m_transcript && m_transcriptSource.section(QLatin1Char('\n'), 0, 0) == content->id)
            if (const auto editing = m_transcript->editingID(); editing && std::size_t(*editing) < m_transcript->turns().size())
                openEdit.emplace(m_transcript->turns()[std::size_t(*editing)], m_transcript->draft());
        m_transcriptSource = source;
        TranscriptMessagesModel::Inputs inputs;
        inputs.markdown = content->transcript.value_or(QString());
        inputs.selfName = m_services.selfName ? m_services.selfName() : QString();
        inputs.attendees = MeetingDocumentHeader::displayAttendeeNames(QStringList(content->attendees.begin(), content->attendees.end()));
        inputs.onNotes = [this] {
            // The pane is the timer's context, so the call is dropped if the pane is deleted
            // first. The service is looked up when the timer fires.
            QTimer::singleShot(0, this, [this] {
                if (m_services.showNotes)
                    m_services.showNotes();
            });
        };
        inputs.onEdit = [this](const QString &markdown) {
            // Runs inside the transcript model: the new model is made on the next turn.
            QTimer::singleShot(0, this, [this, markdown] {
                if (m_services.saveTranscript)
                    m_services.saveTranscript(markdown);
            });
        };
        // The callback keeps a bare pointer, so a store handed in through the services has to
        // outlive the models made here.
        VocabCorrectionStore *ledger = m_services.corrections ? m_services.corrections : &VocabCorrectionStore::shared();
        inputs.recordCorrection = [ledger](const QString &before, const QString &after) { ledger->recordCorrections(before, after); };
        // Destroys the previous model and its connections with it. Pointers from model() and
        // references into the old turns are invalid from here on.
        m_transcript = std::make_unique<TranscriptMessagesModel>(std::move(inputs));
        connect(m_transcript.get(), &TranscriptMessagesModel::changed, this, &MeetingTranscriptPane::render);
        // The search field holds the query across models, so a search stays in force when newer
        // text arrives.
        m_transcript->setQuery(m_transcriptFilter->text());
        if (openEdit) {
            const TranscriptTurn &was = openEdit->first;
            const auto &turns = m_transcript->turns();
            const auto id = std::size_t(was.id);
            // The id is a position, so the turn there must also match in speaker, time and text.
            // If turn 3 is being corrected and new turns arrive at the end, turn 3 still matches
            // and its draft returns; if one is inserted before it, position 3 holds another turn
            // and the draft is dropped.
            if (id < turns.size() && turns[id].speaker == was.speaker && turns[id].timestamp == was.timestamp && turns[id].text == was.text) {
                // Drawn once below, with the draft in its editor.
                const QSignalBlocker quiet(m_transcript.get());
                m_transcript->beginEditing(was.id);
                m_transcript->setDraft(openEdit->second);
            }
        }
    }
    render();
}

// Forgets the source as well, so the next setContent() makes a new model even for the same text.
// The rows on screen stay until the next render().
void MeetingTranscriptPane::clear()
{
    m_transcript.reset();
    m_transcriptSource.clear();
}

// Counts the turns of the whole transcript, so a search without matches does not make this false.
bool MeetingTranscriptPane::hasTurns() const
{
    return m_transcript && !m_transcript->turns().empty();
}

// The chosen row and the scrolling come from chooseTurn(), for the turn that the model reports as
// flashing.
void MeetingTranscriptPane::jumpToTime(const QString &at)
{
    if (!m_transcript)
        return;
    // A jump that finds no turn leaves the search as it was.
    if (m_transcript->jump(at, std::nullopt))
        m_search->setText(QString());
}

// Works as jumpToTime() does, but also selects the row itself. The search is emptied before the
// loop, since the turn may have no row while a query hides it.
void MeetingTranscriptPane::jumpToTurn(std::int64_t turnIndex)
{
    if (!m_transcript)
        return;
    if (!m_transcript->jump(std::nullopt, turnIndex))
        return;
    m_search->setText(QString());
    for (int i = 0; i < m_turns->count(); ++i) {
        // Rows are found by turn id, as a row number can differ from it: with turns 2, 5 and 9
        // listed, turn 5 is in row 1.
        if (m_turns->item(i)->data(kTurnRole).toLongLong() == turnIndex) {
            m_turns->setCurrentRow(i);
            m_turns->scrollToItem(m_turns->item(i), QAbstractItemView::PositionAtTop);
        }
    }
}

// Moves the edit button to the turn under the pointer and back to the chosen turn when the pointer
// leaves. The events are only watched: the base class's answer is returned, so the list still gets
// them for selecting and scrolling.
bool MeetingTranscriptPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_turns->viewport()) {
        if (event->type() == QEvent::MouseMove)
            placeTurnEdit(m_turns->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
        else if (event->type() == QEvent::Leave)
            placeTurnEdit(m_turns->currentItem());
    }
    return QWidget::eventFilter(watched, event);
}


// Brings the list in line with the model. Unchanged rows only have their selection updated;
// otherwise the list is emptied and filled again, and the chosen turn, the draft and the caret are
// put back.
void MeetingTranscriptPane::render()
{
    // The chosen turn stays chosen when the rows are made again; a jump's turn takes its place.
    std::optional<qlonglong> chosen;
    // Read before the list is emptied, which loses the current item.
    if (QListWidgetItem *current = m_turns->currentItem())
        chosen = current->data(kTurnRole).toLongLong();
    // Set while a keystroke is handed to the model. Making the rows again at that moment would
    // destroy the editor being typed in.
    if (m_typingDraft)
        return;
    std::optional<QStringList> drawing;
    if (m_transcript)
        drawing = rows();
    // The rows can be the same after a jump, where just the turn to choose has changed. Without a
    // model there is no snapshot, so the code goes on and empties the list.
    if (drawing && drawing == m_drawnTranscript) {
        for (int row = 0; row < m_turns->count(); ++row)
            chooseTurn(m_turns->item(row), chosen);
        QTimer::singleShot(0, m_turns, [this] { placeTurnEdit(m_turns->currentItem()); });
        return;
    }
    // Stored before the early returns below, so the snapshot also matches what is shown for plain
    // markdown and the empty state. With no model it becomes empty, and the next model is drawn in
    // any case.
    m_drawnTranscript = drawing;
    // A turn being edited is made again with the rows: its caret stays where the person was typing.
    std::optional<std::pair<qlonglong, int>> caret;
    // The old editor is found by its object name and must be read before clear() removes it. The
    // caret is kept with its turn's id so that it is not applied to another turn's editor.
    if (auto *open = m_turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text")); open && m_transcript)
        if (const auto editing = m_transcript->editingID())
            caret = std::pair(qlonglong(*editing), open->textCursor().position());
    m_turnEdit->hide();
    m_turns->clear();
    m_noMatches->hide();
    // Without a model the list is now empty, and the visibility of the status, search, markdown
    // and empty state stays as it was.
    if (!m_transcript)
        return;
    const auto layout = m_transcript->layout();
    // The search and the turns only for a transcript of turns; the empty state stands alone.
    m_search->setVisible(layout == TranscriptMessagesModel::Layout::turns);
    m_transcriptStatus->setVisible(layout != TranscriptMessagesModel::Layout::empty);
    // List, markdown and empty state exclude one another, each tied to one layout. The status
    // block stands over the first two.
    m_turns->setVisible(layout == TranscriptMessagesModel::Layout::turns);
    m_markdown->setVisible(layout == TranscriptMessagesModel::Layout::plainMarkdown);
    m_noTranscript->setVisible(layout == TranscriptMessagesModel::Layout::empty);
    if (layout == TranscriptMessagesModel::Layout::plainMarkdown)
        m_markdown->setMarkdown(m_transcript->markdown());
    if (layout != TranscriptMessagesModel::Layout::turns)
        return;
    // The search gives indexes into turns(), so each row stores its turn's id for later lookups. A
    // turn being corrected that the search leaves out gets no row, and so no editor.
    for (const std::size_t index : m_transcript->filtered()) {
        const TranscriptTurn &turn = m_transcript->turns()[index];
        const QString header = turn.speaker.trimmed() + QStringLiteral("  ") + turn.timestamp;
        auto *item = new QListWidgetItem(header + QLatin1Char('\n') + m_transcript->readableText(index), m_turns);
        item->setData(kTurnRole, QVariant::fromValue<qlonglong>(turn.id));
        item->setData(TranscriptTurnDelegate::speakerRole, turn.speaker.trimmed());
        item->setData(TranscriptTurnDelegate::timestampRole, turn.timestamp);
        item->setData(TranscriptTurnDelegate::textRole, m_transcript->readableText(index));
        // A screen reader gets the row as one sentence, for example "Ana, 00:12: Hello".
        item->setData(Qt::AccessibleTextRole, turn.speaker.trimmed() + QStringLiteral(", ") + turn.timestamp + QStringLiteral(": ") + m_transcript->readableText(index));
        // When no turn is being corrected the optional is empty and equals no id.
        if (m_transcript->editingID() == turn.id) {
            // Laid out as the turn is, its time in its column and its speaker above: in place of the
            // words, the turn's raw text in an editor with Cancel and Save under it.
            auto *editor = new QWidget(m_turns);
            editor->setObjectName(QStringLiteral("meetings.transcript.editor"));
            auto *row = new QHBoxLayout(editor);
            row->setContentsMargins(Spacing::flush);
            row->setSpacing(TranscriptTurnDelegate::kColumnSpacing);
            auto *speaker = new QLabel(turn.speaker.trimmed(), editor);
            speaker->setObjectName(QStringLiteral("meetings.transcript.editor.speaker"));
            speaker->setTextFormat(Qt::PlainText);
            speaker->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
            // Inside the list a label would take the view's text role, not the colour set for it.
            speaker->setForegroundRole(QPalette::WindowText);
            followTextColor(speaker, SystemColor::label);
            auto *time = new QLabel(turn.timestamp, editor);
            time->setObjectName(QStringLiteral("meetings.transcript.editor.time"));
            time->setTextFormat(Qt::PlainText);
            time->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
            time->setForegroundRole(QPalette::WindowText);
            followTextColor(time, SystemColor::secondaryLabel);
            time->setFixedWidth(TranscriptTurnDelegate::kTimestampWidth);
            // On the speaker name's line, as the painted turns draw it.
            time->setFixedHeight(speaker->sizeHint().height());
            time->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            row->addWidget(time, 0, Qt::AlignTop);
            auto *column = new QVBoxLayout;
            column->setSpacing(TranscriptTurnDelegate::kHeaderSpacing);
            column->addWidget(speaker);
            auto *ev = new QVBoxLayout;
            ev->setSpacing(Spacing::small);
            column->addLayout(ev);
            row->addLayout(column, 1);
            auto *text = new QPlainTextEdit(m_transcript->draft(), editor);
            text->setObjectName(QStringLiteral("meetings.transcript.editor.text"));
            QTextCursor at = text->textCursor();
            // The document counts one closing character beyond the text, so "Hello" counts 6 and
            // its last caret position is 5. A kept caret is limited to that end, because the draft
            // may now be shorter; a newly opened editor starts at the end.
            at.setPosition(caret && caret->first == qlonglong(turn.id) ? std::min(caret->second, int(text->document()->characterCount() - 1))
                                                                       : int(text->document()->characterCount() - 1));
            text->setTextCursor(at);
            text->setAccessibleName(transcriptText("Edit this turn's text"));
            // The fixed height lets the row's size be settled once below; longer text scrolls
            // inside the editor.
            text->setFixedHeight(220);
            styleTurnEditor(*text);
            // An editor left open across a switch to light or dark takes the new look.
            connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, text, [text] { styleTurnEditor(*text); });
            ev->addWidget(text);
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(Spacing::medium);
            buttons->addStretch(1);
            // The window's glass button for Cancel; Save in the accent, as the detail's retry.
            auto *cancel = new StyledButton(editor);
            cancel->setLook(HeaderActionStyle::glass);
            cancel->setTitle(transcriptText("Cancel"));
            cancel->setObjectName(QStringLiteral("meetings.transcript.editor.cancel"));
            auto *save = new StyledButton(editor);
            save->setLook(HeaderActionStyle::appPrimary);
            save->setTitle(transcriptText("Save"));
            save->setObjectName(QStringLiteral("meetings.transcript.editor.save"));
            save->setEnabled(m_transcript->canSave());
            buttons->addWidget(cancel);
            buttons->addWidget(save);
            ev->addLayout(buttons);
            // Connected after the draft was filled in, so the filling does not count as typing.
            // The flag keeps render() from making the rows again when the model reports the new
            // draft, which is why Save is switched here directly.
            connect(text, &QPlainTextEdit::textChanged, this, [this, text, save] {
                m_typingDraft = true;
                m_transcript->setDraft(text->toPlainText());
                m_typingDraft = false;
                save->setEnabled(m_transcript->canSave());
            });
            // Out of the list first: the rows are made again once the model has changed.
            connect(cancel, &QAbstractButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { m_transcript->cancelEditing(); }); });
            connect(save, &QAbstractButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { m_transcript->saveEdit(); }); });
            item->setText(QString());
            // Drawn by its editor, not as a turn.
            item->setData(TranscriptTurnDelegate::speakerRole, QVariant());
            // The list does not size a row by its widget, so the row is given the editor's size,
            // taken once the editor has its contents.
            item->setSizeHint(editor->sizeHint());
            m_turns->setItemWidget(item, editor);
            // The focus waits until the row is in place. With the text field as context, the call
            // is dropped if the rows are made again first.
            QTimer::singleShot(0, text, [text] { text->setFocus(Qt::OtherFocusReason); });
        }
        // Comes after the editor is set: choosing the row runs placeTurnEdit(), which knows an
        // open editor by the row's widget and keeps the edit button off it.
        chooseTurn(item, chosen);
    }
    // Once the rows are laid out.
    QTimer::singleShot(0, m_turns, [this] { placeTurnEdit(m_turns->currentItem()); });
    m_noMatches->setVisible(m_transcript->showsNoMatches());
}

// The snapshot that render() compares: the layout's number, then either the markdown or the
// corrected turn's id and one text per listed turn, such as "3 Ana 00:12" with the words on the
// next line. Anything further that a row is to draw must be added here, or a change in it alone
// would not reach the screen. The draft is left out, so typing does not count as a change. A model
// must exist.
QStringList MeetingTranscriptPane::rows() const
{
    const auto layout = m_transcript->layout();
    QStringList rows{QString::number(int(layout))};
    if (layout == TranscriptMessagesModel::Layout::plainMarkdown)
        rows << m_transcript->markdown();
    if (layout != TranscriptMessagesModel::Layout::turns)
        return rows;
    // Opening or closing an editor changes this entry, which makes the rows again even though no
    // turn's text has changed.
    rows << (m_transcript->editingID() ? QString::number(*m_transcript->editingID()) : QString());
    for (const std::size_t index : m_transcript->filtered()) {
        const TranscriptTurn &turn = m_transcript->turns()[index];
        rows << QString::number(turn.id) + QLatin1Char(' ') + turn.speaker + QLatin1Char(' ') + turn.timestamp + QLatin1Char('\n')
                    + m_transcript->readableText(index);
    }
    return rows;
}

// Selects the item if it is the turn to choose; a flashing turn takes precedence over the one
// chosen before. With turn 7 flashing and turn 3 chosen, row 3 is passed over and row 7 becomes
// current and is scrolled to the top. With nothing flashing, turn 3 is selected again, without
// that scroll. A model must exist.
void MeetingTranscriptPane::chooseTurn(QListWidgetItem *item, std::optional<qlonglong> chosen)
{
    if (!item->data(kTurnRole).isValid())
        return;
    const qlonglong id = item->data(kTurnRole).toLongLong();
    const bool flashing = m_transcript->flashID() == id;
    if (flashing || (!m_transcript->flashID() && chosen == id)) {
        m_turns->setCurrentItem(item);
        if (flashing)
            m_turns->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
}

// Puts the shared edit button at the top right of a turn's row, or hides it when there is no row
// to edit, as when the pointer is between turns.
void MeetingTranscriptPane::placeTurnEdit(QListWidgetItem *item)
{
    // Only a turn of an editable transcript, and not the one whose editor is open.
    if (!item || !m_transcript || !m_transcript->editable() || !item->data(kTurnRole).isValid() || m_turns->itemWidget(item)) {
        m_turnEdit->hide();
        return;
    }
    const QRect rect = m_turns->visualItemRect(item);
    // The click handler reads the turn from here, so the id has to move together with the button.
    m_turnEdit->setProperty("turnID", item->data(kTurnRole));
    // The row's rectangle is in viewport coordinates, as is the button's position. For a row from
    // x 0 that is 600 wide, right() is 599, so a button 22 wide goes to x 569.
    m_turnEdit->move(rect.right() - m_turnEdit->width() - 8, rect.top() + 4);
    m_turnEdit->show();
    // An editor added to the list later would otherwise lie over the button.
    m_turnEdit->raise();
}

// Asks for a speaker name in a dialog and applies it to one turn, or to every turn of that
// speaker. The model holds the pending change from openReassign() on, so each way out of the
// dialog has to end in a commit or a dismissal.
void MeetingTranscriptPane::reassignWithNewName(std::int64_t turnID, bool everyTurn)
{
    if (!m_transcript)
        return;
    m_transcript->openReassign(turnID, everyTurn);
    AppDialogPresentation dialog(transcriptText("Reassign speaker"), true, false, this);
    dialog.setObjectName(QStringLiteral("meetings.transcript.reassign"));
    auto *message = new QWidget;
    auto *v = new QVBoxLayout(message);
    v->setContentsMargins(Spacing::flush);
    v->setSpacing(Spacing::medium);
    v->addWidget(new QLabel(everyTurn ? transcriptText("Changes every turn of this speaker.") : transcriptText("Changes this turn only."), message));
    auto *name = new QLineEdit(message);
    name->setObjectName(QStringLiteral("meetings.transcript.reassign.name"));
    name->setPlaceholderText(transcriptText("Name"));
    name->setAccessibleName(transcriptText("Name"));
    v->addWidget(name);
    dialog.setMessage(message);
    // Only the Reassign button sets this. Cancel, or closing the dialog in another way, leaves it
    // false and ends in the dismissal below.
    bool committed = false;
    dialog.addAction(transcriptText("Cancel"), ButtonRole::cancel, [] {});
    DialogActionButton *reassign = dialog.addAction(transcriptText("Reassign"), ButtonRole::none, [&committed] { committed = true; });
    reassign->setObjectName(QStringLiteral("meetings.transcript.reassign.commit"));
    reassign->setEnabled(false);
    // The dialog runs its own event loop, in which setContent() or clear() can destroy the model.
    // The guarded pointer turns null then, where a bare one would dangle.
    QPointer<TranscriptMessagesModel> model(m_transcript.get());
    connect(name, &QLineEdit::textChanged, &dialog, [this, model, reassign](const QString &text) {
        if (!model)
            return;
        // Keeps the transcript behind the dialog from being made again at each keystroke.
        m_typingDraft = true;
        model->setNewSpeakerName(text);
        m_typingDraft = false;
        reassign->setEnabled(model->canCommitReassign());
    });
    dialog.exec();
    // The pending change went with the model it was opened on, so there is nothing left to commit
    // or dismiss.
    if (!model)
        return;
    // The model is asked again, since its state may have changed while the dialog was open. The
    // typing flag is down by now, so the change is drawn as usual.
    if (committed && model->canCommitReassign())
        model->commitReassign();
    else
        model->dismissReassign();
}


// Defined where TranscriptMessagesModel is a complete type, which the owning pointer needs in
// order to delete it.
MeetingTranscriptPane::~MeetingTranscriptPane() = default;

// Lent, not handed over: null before the first setContent() and after clear(), and replaced
// whenever the text changes, so callers should ask again and not keep it.
TranscriptMessagesModel *MeetingTranscriptPane::model() const
{
    return m_transcript.get();
}

} // namespace ostrel

#include "moc_MeetingTranscriptPane.cpp"
