/*
 * Sends one title change at a time and hands back an undo for it. A retitle starts by remembering
 * the meeting and its title; a proposal is then checked against that remembered pair and the shown
 * content, sent as an operation, and written into the shown content once the operation succeeds.
 * The undo takes the same checked path with the two titles swapped. The pending flag spans the
 * wait and blocks a second change.
 */
#include "Ostrel/Meetings/MeetingRetitle.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "OstrelKit/Base/Cancellation.h"

#include <QtCore/QPointer>

namespace ostrel {

namespace {

WritingChangeError refused(WritingChangeError::Kind kind)
{
    return WritingChangeError(kind);
}

bool stillProcessing(const MeetingOut &meeting)
{
    const MeetingStatus &status = meeting.status;
    return status == MeetingStatus::uploading || status == MeetingStatus::queued || status == MeetingStatus::processing;
}

} // namespace

MeetingRetitle::MeetingRetitle(Ports ports, QObject *parent) : QObject(parent), m_ports(std::move(ports)) {}

void MeetingRetitle::begin(const MeetingContent &content)
{
    m_base = Base{content.id, content.title};
    m_trigger = QStringLiteral("title");
    Q_EMIT changed();
}

// Clears only the trigger. The remembered meeting and title stay, because a later proposal needs
// them.
void MeetingRetitle::consumeTrigger()
{
    if (!m_trigger)
        return;
    m_trigger.reset();
    Q_EMIT changed();
}

void MeetingRetitle::reset()
{
    m_base.reset();
    m_trigger.reset();
    m_pending = false;
    Q_EMIT changed();
}

QString MeetingRetitle::noteBody(const MeetingContent &content, bool hasSummary)
{
    return QStringLiteral("# ") + content.title + QStringLiteral("\n\n") + (hasSummary ? content.notes : content.personalNotes);
}

void MeetingRetitle::setPending(bool pending)
{
    if (m_pending == pending)
        return;
    m_pending = pending;
    Q_EMIT changed();
}

void MeetingRetitle::check(const QString &meetingID, const QString &expected) const
{
    // An unset support port counts as unsupported, so nothing is sent without an explicit yes.
    if (m_pending || !m_ports.supported || !m_ports.supported())
        throw refused(WritingChangeError::Kind::unavailable);
    const std::optional<MeetingContent> content = m_ports.content ? m_ports.content() : std::nullopt;
    if (!content || content->id != meetingID)
        throw refused(WritingChangeError::Kind::unavailable);
    // A meeting that is not listed skips the processing test; the title comparison below still
    // applies.
    if (m_ports.meetingOut) {
        if (const auto listed = m_ports.meetingOut(meetingID); listed && stillProcessing(*listed))
            throw refused(WritingChangeError::Kind::unavailable);
    }
    if (content->title != expected)
        throw refused(WritingChangeError::Kind::changed);
}

QCoro::Task<> MeetingRetitle::send(QString title, QString meetingID, QString expected)
{
    // The object can be deleted while the operation is awaited, so members are read after the wait
    // only through this pointer.
    QPointer<MeetingRetitle> self(this);
    // QCoro tasks run at once up to their first suspension, so the flag is already set when the
    // caller gets the task back, and a second change fails its check.
    setPending(true);
    const std::int64_t epoch = m_ports.authEpoch ? m_ports.authEpoch() : 0;
    OpFields fields = OpFields::object();
    fields["action"] = "title";
    fields["title"] = title.toStdString();
    fields["expected_title"] = expected.toStdString();
    // The copy lives in the coroutine frame, so the callable outlasts this object.
    const auto changeMeeting = m_ports.changeMeeting;
    std::exception_ptr failure;
    try {
        if (!changeMeeting)
            throw refused(WritingChangeError::Kind::unavailable);
        QCoro::Task<> sending = changeMeeting(meetingID, std::move(fields));
        co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Without an epoch port the session counts as unchanged. After a switch the flag is left
    // alone, since it may already belong to a change of the new session.
    const bool sameSession = !self->m_ports.authEpoch || self->m_ports.authEpoch() == epoch;
    if (failure) {
        if (sameSession)
            self->setPending(false);
        std::rethrow_exception(failure);
    }
    // Another session's window is not this change's to touch.
    if (!sameSession)
        throw CancelledError();
    if (self->m_ports.applyTitle)
        self->m_ports.applyTitle(meetingID, expected, title);
    // Cleared after the title is applied, so listeners to the signal already see the new title.
    self->setPending(false);
}

QCoro::Task<> MeetingRetitle::change(QString title, QString meetingID, QString expected)
{
    // Thrown inside a coroutine, a refusal reaches the caller when the task is awaited; propose
    // throws its refusals directly.
    check(meetingID, expected);
    QCoro::Task<> sending = send(std::move(title), std::move(meetingID), std::move(expected));
    co_await sending;
}

MeetingRetitle::Proposal MeetingRetitle::propose(const QString &hostMeetingID, const QString &proposed)
{
    if (!m_base || m_base->id != hostMeetingID)
        throw refused(WritingChangeError::Kind::unavailable);
    // Copied because sending emits the change signal, and a listener could replace or clear the
    // remembered pair meanwhile.
    const Base base = *m_base;
    const QString title = validatedWritingTitle(proposed);
    check(base.id, base.title);
    Proposal out;
    out.sent = send(title, base.id, base.title);

    const std::optional<QString> scope = m_ports.probe.accountScope ? m_ports.probe.accountScope() : std::nullopt;
    const std::int64_t generation = m_ports.probe.outboxGeneration ? m_ports.probe.outboxGeneration() : 0;
    QPointer<MeetingRetitle> self(this);
    const AccountScopeProbe probe = m_ports.probe;
    WritingUndo undo;
    undo.restore = [self, scope, generation, probe, base, title]() -> QCoro::Task<> {
        std::function<QCoro::Task<>()> body = [self, base, title]() -> QCoro::Task<> {
            if (!self)
                throw WritingChangeError(WritingChangeError::Kind::unavailable);
            // After "Standup" became "Weekly plan", this sends "Standup" and expects "Weekly
            // plan", so a title edited since then refuses the undo.
            QCoro::Task<> reverting = self->change(base.title, base.id, title);
            co_await reverting;
        };
        QCoro::Task<> guarded = runIfAccountScopeUnchanged(scope, generation, body, probe);
        co_await guarded;
    };
    out.undo = std::move(undo);
    return out;
}

QCoro::Task<WritingUndo> MeetingRetitle::proposeAndSend(QString hostMeetingID, QString proposed)
{
    Proposal proposal = propose(hostMeetingID, proposed);
    // A failure is rethrown here, so no undo is returned for a change that did not go through.
    co_await proposal.sent;
    co_return proposal.undo;
}

} // namespace ostrel

#include "moc_MeetingRetitle.cpp"
