#include "Ostrel/Meetings/MeetingCaptureDocument.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Capture/MeetingConsentSheet.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/MeetingProcessingStatusView.h"
#include "Ostrel/Meetings/MeetingReviewLayout.h"
#include "Ostrel/Shell/ElapsedTime.h"
#include "Ostrel/Meetings/MeetingTextTabs.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"
#include "Ostrel/TranscriptViews/LiveTranscriptScrollView.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>

#include <algorithm>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtGui/QTextCursor>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

QString captureText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

const QString kCapturePrefix = QStringLiteral("capture:");

// One point of the system separator colour across the column.
class SeparatorLine : public QWidget {
public:
    explicit SeparatorLine(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), SystemColors::color(SystemColor::separator, Environment::appearance(this)));
    }
};

} // namespace

MeetingCaptureDocument::MeetingCaptureDocument(Services services, QWidget *parent) : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("meetings.capture"));
    // The reading column under no toolbar, the question dock floating over the bottom.
    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("meetings.capture.document"));
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(Spacing::none, Spacing::medium, Spacing::none, Spacing::none);
    v->setSpacing(Spacing::xxLarge);
    m_header = new MeetingDocumentHeader(this);
    m_header->setObjectName(QStringLiteral("meetings.capture.header"));
    v->addWidget(m_header);
    // What became of an earlier capture: the notes icon and its words.
    m_statusRow = new QWidget(this);
    auto *statusRow = new QHBoxLayout(m_statusRow);
    statusRow->setContentsMargins(Spacing::flush);
    statusRow->setSpacing(Spacing::xSmall);
    m_statusIcon = new QLabel(m_statusRow);
    m_statusIcon->setObjectName(QStringLiteral("meetings.capture.status.icon"));
    m_statusIcon->setProperty("iconName", QStringLiteral("note.text"));
    m_statusIcon->setFixedSize(16, 16);
    statusRow->addWidget(m_statusIcon);
    m_status = new QLabel(m_statusRow);
    m_status->setObjectName(QStringLiteral("meetings.capture.status"));
    m_status->setFont(Typography::font(Typography::pointSize(ContrastTextStyle::body), QFont::Normal));
    statusRow->addWidget(m_status, 1);
    m_statusRow->hide();
    v->addWidget(m_statusRow);
    m_session = new MeetingCaptureStatusBlock(m_services.sessionActions, this);
    v->addWidget(m_session);

    // The actions under the notes share the soft solid look.
    const auto actionButton = [this](const char *text, const char *name) {
        auto *button = new StyledButton(this);
        button->setLook(SubtleSolidButtonStyle{});
        button->setTitle(captureText(text));
        button->setAccessibleName(captureText(text));
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    m_view = actionButton("View meeting", "meetings.capture.view");
    m_prepare = actionButton("Prepare notes", "meetings.capture.prepare");
    m_relink = actionButton("Try again", "meetings.capture.relink");
    // Without a capture: the way to start one, and the reminder to ask everyone first.
    m_start = new QWidget(this);
    m_start->setObjectName(QStringLiteral("meetings.capture.start"));
    m_start->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *start = new QVBoxLayout(m_start);
    start->setContentsMargins(Spacing::flush);
    start->setSpacing(Spacing::small);
    m_takeNotes = new StyledButton(m_start);
    m_takeNotes->setLook(AppPrimaryButtonStyle{});
    m_takeNotes->setTitle(captureText("Take notes"));
    m_takeNotes->setObjectName(QStringLiteral("meetings.capture.takeNotes"));
    start->addWidget(m_takeNotes, 0, Qt::AlignLeft);
    m_consent = new capture::MeetingConsentReminder(m_start);
    m_consent->setObjectName(QStringLiteral("meetings.capture.consentReminder"));
    start->addWidget(m_consent);
    v->addWidget(m_start);
    // Under the notes: the way on to the meeting, placing the notes again, preparing them.
    auto *notesActions = new QHBoxLayout;
    notesActions->setSpacing(10);
    for (StyledButton *button : {m_view, m_relink, m_prepare})
        notesActions->addWidget(button);
    notesActions->addStretch(1);
    m_busyHint = new QLabel(captureText("Finish the current meeting before retrying this audio"), this);
    m_busyHint->setObjectName(QStringLiteral("meetings.capture.busyHint"));
    m_busyHint->setWordWrap(true);
    m_busyHint->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    connect(m_relink, &QAbstractButton::clicked, this, [this] {
        const auto job = m_services.job ? m_services.job(m_jobID) : std::nullopt;
        if (job && m_services.linkNotes)
            m_services.linkNotes(job->id);
    });
    connect(m_view, &QAbstractButton::clicked, this, [this] {
        const auto job = m_services.job ? m_services.job(m_jobID) : std::nullopt;
        if (job && job->serverMeetingID && m_services.viewMeeting)
            m_services.viewMeeting(*job->serverMeetingID);
    });
    const auto reprocess = [this] {
        const auto job = m_services.job ? m_services.job(m_jobID) : std::nullopt;
        if (job && m_services.reprocess)
            m_services.reprocess(job->id);
    };
    connect(m_prepare, &QAbstractButton::clicked, this, reprocess);
    connect(m_takeNotes, &QAbstractButton::clicked, this, [this] {
        if (m_services.takeNotes)
            m_services.takeNotes();
    });

    m_notesColumn = new QWidget(this);
    auto *nv = new QVBoxLayout(m_notesColumn);
    nv->setContentsMargins(Spacing::flush);
    nv->setSpacing(Spacing::xxLarge);
    // What the service does with the recording, over the notes.
    m_processing = new QWidget(m_notesColumn);
    auto *pv = new QVBoxLayout(m_processing);
    pv->setContentsMargins(Spacing::flush);
    pv->setSpacing(Spacing::none);
    m_processingView = new MeetingProcessingStatusView(m_services.now, m_processing);
    pv->addWidget(m_processingView);
    pv->addWidget(new SeparatorLine(m_processing));
    nv->addWidget(m_processing);
    auto *heading = new QLabel(captureText("My notes"), m_notesColumn);
    heading->setFont(Typography::font(16, QFont::DemiBold));
    nv->addWidget(heading);
    m_notes = new QPlainTextEdit(m_notesColumn);
    m_notes->setObjectName(QStringLiteral("meetings.capture.notes"));
    m_notes->setPlaceholderText(captureText("Add your notes…"));
    nv->addWidget(m_notes, 1);
    m_saveError = new QLabel(m_notesColumn);
    m_saveError->setObjectName(QStringLiteral("meetings.capture.saveError"));
    m_saveError->setWordWrap(true);
    m_saveError->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    m_saveError->hide();
    nv->addWidget(m_saveError);
    nv->addLayout(notesActions);
    nv->addWidget(m_busyHint);
    v->addWidget(m_notesColumn, 1);

    m_liveScroll = new transcript::LiveTranscriptScrollView(this);
    m_liveScroll->setObjectName(QStringLiteral("meetings.capture.transcript"));
    m_liveScroll->setFrameShape(QFrame::NoFrame);
    m_liveScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_liveScroll->setMinimumHeight(240);
    // The transcript scrolls without indicators, as the page does while it shows.
    m_liveScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_liveScroll->hide();
    v->addWidget(m_liveScroll, 1);
    // Room left over stays below the page's parts while neither the notes nor the transcript show.
    v->addStretch(0);
    m_tabs = new MeetingDocumentTabs({[this] { return m_pane; }, [this](MeetingDetailPane pane) { setPane(pane); }}, this);
    m_tabs->setObjectName(QStringLiteral("meetings.capture.tabs"));
    m_tabs->hide();
    v->insertWidget(v->indexOf(m_notesColumn), m_tabs);

    MeetingQuestionDock::Actions dock = m_services.dockActions;
    QPointer<MeetingCaptureDocument> self(this);
    dock.liveJump = [self](const QUuid &segment) {
        if (const auto id = Uuid::parse(segment.toString(QUuid::WithoutBraces)); id && self)
            self->jumpToLiveSource(*id);
    };
    dock.jump = [this](std::int64_t turn) {
        const auto job = m_services.job ? m_services.job(m_jobID) : std::nullopt;
        if (!job || !job->serverMeetingID)
            return;
        if (m_services.transcriptJump)
            m_services.transcriptJump(*job->serverMeetingID, turn);
        else if (m_services.viewMeeting)
            m_services.viewMeeting(*job->serverMeetingID);
    };
    dock.openSeriesSource = [](const SeriesSource &) {};
    dock.setSeriesScope = [](bool) {};
    dock.returnToAnswer = nullptr;
    MeetingChatStore *store = m_services.chatStore;
    if (!store) {
        m_localChat = std::make_unique<MeetingChatStore>(MeetingChatArchive::shared());
        store = m_localChat.get();
    }
    m_dock = new MeetingQuestionDock(*store, std::move(dock), this);
    m_dock->setObjectName(QStringLiteral("meetings.capture.dock"));
    m_review = new MeetingReviewLayout(new QWidget(this), column, m_dock, this);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(Spacing::flush);
    frame->addWidget(m_review);

    m_saveDelay.setSingleShot(true);
    m_saveDelay.setInterval(400);
    connect(&m_saveDelay, &QTimer::timeout, this, &MeetingCaptureDocument::flush);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_saveDelay.start();
    });
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &MeetingCaptureDocument::refresh);
    m_clock.start();
    // A burst of changes of the program's state is one refresh.
    m_changed.setSingleShot(true);
    m_changed.setInterval(0);
    connect(&m_changed, &QTimer::timeout, this, &MeetingCaptureDocument::refresh);
    if (m_services.observe)
        m_services.observe(this, [this] { m_changed.start(); });
    refresh();
}

QLabel *MeetingCaptureDocument::processingTitle() const
{
    return m_processingView->titleLabel();
}

MeetingCaptureDocument::~MeetingCaptureDocument()
{
    flush();
}

void MeetingCaptureDocument::hideEvent(QHideEvent *event)
{
    flush();
    QWidget::hideEvent(event);
}

void MeetingCaptureDocument::setJobID(const std::optional<QString> &jobID)
{
    if (jobID == m_jobID && m_loadedJob)
        return;
    flush();
    m_jobID = jobID;
    m_loadedJob.reset();
    refresh();
}

void MeetingCaptureDocument::loadNotes()
{
    const auto job = m_services.job ? m_services.job(m_jobID) : std::nullopt;
    if (!job && !m_jobID && m_services.starting && m_services.starting()) {
        showStartingNotes();
        return;
    }
    if (job && !m_jobID && !m_startingDoc.isEmpty() && !m_startingJob) {
        adoptStartingNotes(*job);
        return;
    }
    // Another capture: the notes typed while the last one started are its own by now.
    if (!job || job->id != m_startingJob) {
        m_startingDoc.clear();
        m_startingJob.reset();
        m_startingText.clear();
    }
    m_loadedJob = job ? std::optional<QString>(job->id) : std::nullopt;
    m_saved = job && m_services.loadNotes ? m_services.loadNotes(job->id) : QString();
    ++m_revision;
    if (job)
        ensureRichEditor();
    if (m_rich && job) {
        MeetingNotesEditor::Inputs in = notesInputs(m_startingDoc.isEmpty() ? kCapturePrefix + job->id : m_startingDoc);
        in.markdown = m_saved;
        // A capture just started: the person types their notes at once, without a click first.
        const auto current = m_services.currentJob ? m_services.currentJob() : std::nullopt;
        in.autofocus = current && current->id == job->id;
        m_rich->setInputs(in);
    } else {
        m_loading = true;
        m_notes->setPlainText(m_saved);
        m_loading = false;
    }
    m_saveError->hide();
}

void MeetingCaptureDocument::ensureRichEditor()
{
    if (m_rich || !m_services.notesEditor)
        return;
    m_rich = m_services.notesEditor(m_notesColumn);
    if (!m_rich)
        return;
    m_rich->setObjectName(QStringLiteral("meetings.capture.richNotes"));
    // As tall as its text in the page's scrolling document: the page follows the caret.
    m_rich->keepCaretIn(m_review->scrollArea());
    m_rich->takePressesOn(m_notesColumn);
    auto *column = static_cast<QVBoxLayout *>(m_notesColumn->layout());
    column->insertWidget(column->indexOf(m_notes), m_rich, 1);
    m_notes->hide();
    // Made after the dock, the notes would be read after it: they take the plain notes' place,
    // and the dock, drawn over the page's foot, stays last.
    keepWholeTabPlace(m_rich, m_notes);
    keepLastInTabOrder(m_dock, this);
}

MeetingNotesEditor::Inputs MeetingCaptureDocument::notesInputs(const QString &documentID)
{
    MeetingNotesEditor::Inputs in;
    in.documentID = documentID;
    in.placeholder = captureText("Add your notes…");
    in.accessibleName = Strings::App::myNotes();
    in.contentVersion = m_revision;
    in.saveKind = server::SaveKind::note;
    // What the capture carried in (its meeting's preparation) stays whole above what is typed.
    in.autofocusBelowText = true;
    // Typed during a call: nothing in them reaches out to another host.
    in.allowsRemoteRequests = false;
    QPointer<MeetingCaptureDocument> self(this);
    in.onCommit = [self](const QString &id, const QString &markdown) {
        if (self)
            self->commitNotes(id, markdown);
    };
    return in;
}

void MeetingCaptureDocument::showStartingNotes()
{
    m_loadedJob.reset();
    m_saved.clear();
    if (m_startingDoc.isEmpty() || m_startingJob) {
        m_startingDoc = QStringLiteral("capture-starting:%1").arg(++m_startings);
        m_startingJob.reset();
        m_startingText.clear();
        ++m_revision;
        ensureRichEditor();
        if (m_rich) {
            MeetingNotesEditor::Inputs in = notesInputs(m_startingDoc);
            in.autofocus = true;
            m_rich->setInputs(in);
        } else {
            m_loading = true;
            m_notes->setPlainText(QString());
            m_loading = false;
        }
    }
    m_saveError->hide();
}

void MeetingCaptureDocument::adoptStartingNotes(const app::Job &job)
{
    m_loadedJob = job.id;
    m_startingJob = job.id;
    // What the job starts with (its meeting's preparation), then what was typed meanwhile.
    const QString initial = m_services.loadNotes ? m_services.loadNotes(job.id) : QString();
    const QString typed = m_rich ? m_startingText : m_notes->toPlainText();
    const bool typedSomething = !typed.trimmed().isEmpty();
    const bool initialText = !initial.trimmed().isEmpty();
    const QString combined = !typedSomething ? initial : initialText ? initial + QStringLiteral("\n\n") + typed : typed;
    m_saved = initial;
    m_saveError->hide();
    if (combined != initial && m_services.saveNotes) {
        try {
            m_services.saveNotes(job.id, combined);
            m_saved = combined;
            if (m_services.linkNotes)
                m_services.linkNotes(job.id);
        } catch (const std::exception &) {
            m_saveError->setText(captureText("Couldn't save your notes. Keep this meeting open and try again."));
            m_saveError->show();
        }
    }
    if (!initialText)
        return;   // nothing to put before what is shown
    if (m_rich) {
        // The page keeps what it holds, keys on their way included, and takes the job's text
        // before it: nothing it shows is replaced.
        MeetingNotesEditor::Inputs in = notesInputs(m_startingDoc);
        in.markdown = m_startingText;
        in.autofocus = true;
        in.commandID = QUuid::createUuid();
        in.commandName = QStringLiteral("prependMarkdown");
        in.commandArgument = initial;
        m_rich->setInputs(in);
    } else {
        m_loading = true;
        if (m_notes->toPlainText().isEmpty()) {
            m_notes->setPlainText(initial);
        } else {
            QTextCursor start(m_notes->document());
            start.movePosition(QTextCursor::Start);
            start.insertText(initial + QStringLiteral("\n\n"));
        }
        m_loading = false;
    }
}

void MeetingCaptureDocument::commitNotes(const QString &documentID, const QString &markdown)
{
    QString jobID;
    if (!m_startingDoc.isEmpty() && documentID == m_startingDoc) {
        // Typed before the capture had its job: kept until it comes.
        if (!m_startingJob) {
            m_startingText = markdown;
            return;
        }
        jobID = *m_startingJob;
    } else if (documentID.startsWith(kCapturePrefix)) {
        jobID = documentID.mid(kCapturePrefix.size());
    }
    if (jobID.isEmpty() || !m_services.saveNotes)
        return;
    try {
        m_services.saveNotes(jobID, markdown);
    } catch (const std::exception &) {
        // The editor keeps what was typed.
        m_saveError->setText(captureText("Couldn't save your notes. Keep this meeting open and try again."));
        m_saveError->show();
        return;
    }
    if (m_loadedJob == jobID) {
        m_saved = markdown;
        m_saveError->hide();
    }
    if (m_services.linkNotes)
        m_services.linkNotes(jobID);
}

void MeetingCaptureDocument::setPane(MeetingDetailPane pane)
{
    if (pane == m_pane)
        return;
    m_pane = pane;
    m_changed.start();
    refresh();
}

void MeetingCaptureDocument::jumpToLiveSource(const Uuid &source)
{
    m_sourceJump.reset();
    QPointer<MeetingCaptureDocument> self(this);
    QTimer::singleShot(0, this, [self, source] {
        if (!self)
            return;
        self->m_sourceJump = source;
        self->runSourceJump();
    });
}

void MeetingCaptureDocument::runSourceJump()
{
    if (!m_sourceJump || !m_liveState)
        return;
    const Uuid source = *m_sourceJump;
    m_sourceJump.reset();
    const auto &paragraphs = m_liveState->paragraphs();
    const auto it = std::find_if(paragraphs.begin(), paragraphs.end(), [&](const auto &p) { return p.sourceIDs.contains(source); });
    if (it == paragraphs.end())
        return;
    const QString paragraphID = it->id.uuidString();
    m_selectedSource = source;
    m_liveScroll->follower().setFollowsLatest(false);
    m_pane = MeetingDetailPane::transcript;
    refresh();
    // Once laid out, the paragraph is centred.
    QPointer<MeetingCaptureDocument> self(this);
    QTimer::singleShot(0, this, [self, paragraphID] {
        if (!self || !self->m_liveView)
            return;
        for (auto *turn : self->m_liveView->turns()) {
            if (turn->turn().key == paragraphID) {
                self->m_liveScroll->ensureWidgetVisible(turn, 0, self->m_liveScroll->viewport()->height() / 2);
                return;
            }
        }
    });
}

MeetingCaptureDocument::LiveShape MeetingCaptureDocument::liveShape(const transcript::LiveTranscriptState &live)
{
    return {live.hasContent(), live.presentation(), !live.words().empty(), live.sourceIDs()};
}

void MeetingCaptureDocument::renderLive(const std::optional<app::Job> &job, bool isCurrent)
{
    transcript::LiveTranscriptState *live =
        job || !m_jobID ? (m_services.liveTranscript ? m_services.liveTranscript(job ? job->serverMeetingID : std::nullopt) : nullptr) : nullptr;
    if (live != m_liveState.data()) {
        disconnect(m_liveConnection);
        m_liveState = live;
        delete m_liveView;
        m_liveView = nullptr;
        if (live) {
            m_liveView = new transcript::LiveMeetingTranscriptView(live, m_liveScroll);
            m_liveView->setOnNotes([this] { setPane(MeetingDetailPane::notes); });
            m_liveScroll->setWidget(m_liveView);
            m_liveScroll->setWidgetResizable(true);
            // The pane and its scroll view follow the state themselves; the page refreshes only
            // when what it reads from the state changes, not on every interim word.
            m_liveConnection = connect(live, &transcript::LiveTranscriptState::changed, this, [this] {
                if (m_liveState && liveShape(*m_liveState) != m_liveShape)
                    m_changed.start();
            });
        }
    }
    if (live)
        m_liveShape = liveShape(*live);
    const bool hasContent = live && live->hasContent();
    // Nothing to read: back to the notes, the tabs go.
    if (!hasContent)
        m_pane = MeetingDetailPane::notes;
    const bool transcriptPane = m_pane == MeetingDetailPane::transcript && live;
    if (m_liveView) {
        m_liveView->setSelectedSource(m_selectedSource);
        const bool resumable = isCurrent && m_services.session && [&] {
            const auto in = m_services.session(job ? job->serverMeetingID : std::nullopt);
            return in.phaseRecording && in.isPaused;
        }();
        m_liveView->setOnResume(resumable ? m_services.sessionActions.resume : std::function<void()>());
    }
    const auto presentation = live ? live->presentation() : transcript::MeetingTranscriptPresentation::empty;
    const bool ongoing = presentation != transcript::MeetingTranscriptPresentation::complete
                         && presentation != transcript::MeetingTranscriptPresentation::interrupted
                         && presentation != transcript::MeetingTranscriptPresentation::empty;
    m_liveScroll->follow(transcriptPane && ongoing ? live : nullptr, job ? std::optional<QString>(job->id) : std::nullopt);
    m_tabs->setVisible(job && hasContent);
    m_tabs->refresh();
    m_liveScroll->setVisible(job && transcriptPane);
    // Hidden, not removed: unsaved text stays in the editor.
    m_notesColumn->setVisible(job && !transcriptPane);
    m_review->setNotesMode(!transcriptPane);
}

void MeetingCaptureDocument::renderDock(const std::optional<app::Job> &job)
{
    MeetingQuestionDock::Target t;
    if (job && job->serverMeetingID)
        t.meetingID = *job->serverMeetingID;
    else
        t.meetingID = kCapturePrefix + (job ? job->id : QStringLiteral("starting"));
    if (job && job->serverMeetingID && m_services.cachedTranscript)
        t.transcript = m_services.cachedTranscript(*job->serverMeetingID);
    t.title = job && job->title ? *job->title : QString();
    t.liveTranscript = m_liveState != nullptr;
    t.liveTextAvailable = m_liveState && !m_liveState->words().empty();
    if (m_liveState)
        for (const Uuid &id : m_liveState->sourceIDs())
            t.liveSourceIDs.insert(id.qUuid());
    m_dock->setTarget(t);
}

void MeetingCaptureDocument::flush()
{
    m_saveDelay.stop();
    if (m_rich) {
        // Its commits arrive through commitNotes.
        m_rich->flush();
        return;
    }
    if (!m_loadedJob || !m_services.saveNotes)
        return;
    const QString text = m_notes->toPlainText();
    if (text == m_saved)
        return;
    const QString jobID = *m_loadedJob;
    try {
        m_services.saveNotes(jobID, text);
    } catch (const std::exception &) {
        // The typed text stays in the editor.
        m_saveError->setText(captureText("Couldn't save your notes. Keep this meeting open and try again."));
        m_saveError->show();
        return;
    }
    m_saved = text;
    m_saveError->hide();
    if (m_services.linkNotes)
        m_services.linkNotes(jobID);
}

void MeetingCaptureDocument::refresh()
{
    const auto job = m_services.job ? m_services.job(m_jobID) : std::nullopt;
    const std::optional<QString> id = job ? std::optional<QString>(job->id) : std::nullopt;
    if (id != m_loadedJob) {
        flush();
        loadNotes();
    } else if (!id && !m_jobID && m_startingDoc.isEmpty() && m_services.starting && m_services.starting()) {
        showStartingNotes();
    }
    // The small print under the notes in the muted ink of the appearance shown.
    const QColor ink = SystemAppearance::metadataLabel(Environment::appearance(this));
    for (QLabel *label : {m_busyHint, m_saveError}) {
        if (label->palette().color(QPalette::WindowText) != ink) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ink);
            label->setPalette(palette);
        }
    }
    const auto current = m_services.currentJob ? m_services.currentJob() : std::nullopt;
    const bool isCurrent = !m_jobID || (current && current->id == *m_jobID);
    const auto status = isCurrent && m_services.status ? m_services.status() : std::nullopt;

    MeetingProcessing::Input input = m_services.processing ? m_services.processing() : MeetingProcessing::Input{};
    input.hasJob = job.has_value();
    input.isCurrentCapture = isCurrent;
    input.status = status ? std::optional<app::MeetingStatusKind>(status->kind) : std::nullopt;
    if (job)
        input.outcome = job->outcome;
    const auto processing = MeetingProcessing::state(input);

    QString title = captureText("Untitled meeting");
    if (status && !status->title.isEmpty())
        title = status->title;
    else if (job && job->title && !job->title->isEmpty())
        title = *job->title;
    // No retitling here; the date and the recorded time once the capture is being processed.
    MeetingDocumentHeader::Content header;
    header.title = title;
    if (processing && job) {
        header.date = job->startedAt;
        if (job->endedAt)
            if (const auto active = job->activeDuration())
                header.duration = elapsedTimeText(*active);
    }
    m_header->setContent(std::move(header));

    // The live status of the current capture, else what became of an earlier one.
    QString statusText;
    std::optional<MeetingCaptureStatusView> session;
    if (!processing) {
        if (isCurrent) {
            MeetingCaptureStatusInput in = m_services.session ? m_services.session(job ? job->serverMeetingID : std::nullopt)
                                                              : MeetingCaptureStatusInput{};
            in.status = status;
            in.hasLiveCapture = job && job->hasLiveCapture();
            in.notesPane = true;
            session = MeetingCaptureStatusView::make(in);
        } else if (job) {
            statusText = job->hasLiveCapture() ? captureText("Transcription interrupted") : captureText("Written notes");
        }
    }
    m_session->setView(session);
    m_status->setText(statusText);
    m_status->setVisible(!statusText.isEmpty());
    m_statusRow->setVisible(!statusText.isEmpty());
    if (!statusText.isEmpty()) {
        const QColor ink = SystemColors::color(SystemColor::label, Environment::appearance(this));
        m_statusIcon->setPixmap(Icons::pixmap(QStringLiteral("note.text"), 16, ink, false, devicePixelRatioF()));
    }

    const bool busy = m_services.captureBusy && m_services.captureBusy();
    const bool complete = job && job->outcome == app::CaptureOutcome::complete && job->serverMeetingID;
    // "View meeting" once here: the ready status offers its own.
    m_view->setVisible(complete && processing != MeetingProcessingState::ready);
    const QString draft = m_rich ? m_saved : m_notes->toPlainText();
    m_relink->setVisible(complete && !draft.isEmpty() && (!job->linkedCaptureNotes || *job->linkedCaptureNotes != draft));
    m_busyHint->setVisible(busy && !isCurrent);
    m_prepare->setVisible(!complete && job && processing != MeetingProcessingState::failed && !busy
                          && job->outcome != app::CaptureOutcome::notesOnly && job->hasLiveCapture());
    const bool starting = m_services.starting && m_services.starting();
    m_start->setVisible(!job && !starting && !status);
    m_takeNotes->setEnabled(!m_services.canTakeNotes || m_services.canTakeNotes());
    renderLive(job, isCurrent);
    renderProcessing(job, processing, status, isCurrent, busy);
    renderDock(job);
}

void MeetingCaptureDocument::renderProcessing(const std::optional<app::Job> &job, std::optional<MeetingProcessingState> processing,
                                              const std::optional<capture::MeetingSessionStatus> &status, bool isCurrent, bool busy)
{
    m_processing->setVisible(processing.has_value());
    if (!processing || !job)
        return;
    MeetingProcessingStatusInputs in;
    in.state = *processing;
    in.transcriptReady = m_liveState && !m_liveState->words().empty();
    in.startedAt = job->endedAt;
    in.retrying = processing == MeetingProcessingState::failed && busy;
    if (isCurrent && status)
        in.failureMessage = status->warning;
    const QString jobID = job->id;
    const std::optional<QString> meetingID = job->serverMeetingID;
    if (meetingID && m_services.viewMeeting)
        in.onOpenMeeting = [this, id = *meetingID] { m_services.viewMeeting(id); };
    if (m_liveState)
        in.onReadTranscript = [this] { setPane(MeetingDetailPane::transcript); };
    if (!busy && job->hasLiveCapture() && meetingID && m_services.reprocess)
        in.onRetry = [this, jobID] { m_services.reprocess(jobID); };
    m_processingView->setInputs(std::move(in));
}

} // namespace ostrel

#include "moc_MeetingCaptureDocument.cpp"
