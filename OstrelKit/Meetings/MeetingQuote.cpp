/*
 * Holds one citation with the state of its card and decides whether its place can be reached. A
 * quote with a valid source UUID is checked against the live segments and the last answer of the
 * resolver; without one it is checked against the parsed transcript. setContext supplies what
 * these checks compare with. resolve asks the resolver and records the answer or the failure,
 * emitting changed at its start and end so that a view can read the state again.
 */
#include "OstrelKit/Meetings/MeetingQuote.h"

#include "OstrelKit/Models/TranscriptTurn.h"

#include <QtCore/QPointer>

namespace ostrel {

MeetingQuote::MeetingQuote(MeetingCitation quote, std::optional<QString> meetingID, Resolver resolver, Jumps jumps, QObject *parent)
    : QObject(parent)
    , m_quote(std::move(quote))
    , m_meetingID(std::move(meetingID))
    , m_resolver(std::move(resolver))
    , m_jumps(std::move(jumps))
{
}

void MeetingQuote::setContext(QString transcript, QSet<QUuid> liveSourceIDs)
{
    if (transcript == m_transcript && liveSourceIDs == m_liveSourceIDs)
        return;
    m_transcript = std::move(transcript);
    m_liveSourceIDs = std::move(liveSourceIDs);
    emit changed();
}

void MeetingQuote::setPresentationActive(bool active)
{
    if (!active)
        setShowing(false);
}

std::optional<QUuid> MeetingQuote::liveSource() const
{
    if (!m_quote.sourceID)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*m_quote.sourceID);
    // The length test admits only the plain 36-character form, since fromString also reads a UUID
    // in braces, which has 38. Text that fails here makes the quote count as one of the stored
    // transcript.
    if (id.isNull() || m_quote.sourceID->size() != 36)
        return std::nullopt;
    return id;
}

bool MeetingQuote::matchesTranscript(const MeetingCitation &quote, const QString &transcript)
{
    if (transcript.isEmpty())
        return false;
    for (const TranscriptTurn &turn : TranscriptTurn::parse(transcript)) {
        if (turn.id == quote.turnIndex && turn.speaker == quote.speaker && turn.timestamp == quote.timestamp && turn.text == quote.text)
            return true;
    }
    return false;
}

bool MeetingQuote::canJump() const
{
    if (const auto live = liveSource())
        return m_liveSourceIDs.contains(*live) || m_resolved.has_value();
    return matchesTranscript(m_quote, m_transcript);
}

MeetingQuote::Footer MeetingQuote::footer() const
{
    // Tested first, so a quote that can already be reached keeps its jump while a resolve is
    // running.
    if (canJump())
        return Footer::jump;
    if (m_resolving)
        return Footer::resolving;
    if (m_sourceFailed)
        return Footer::failed;
    return Footer::changed;
}

QString MeetingQuote::chipLabel() const
{
    return chipLabel(m_quote);
}

QString MeetingQuote::chipLabel(const MeetingCitation &quote)
{
    return quote.timestamp.isEmpty() ? quote.speaker : quote.speaker + QStringLiteral(" · ") + quote.timestamp;
}

QString MeetingQuote::headerText() const
{
    return m_quote.speaker + QStringLiteral(" · ") + m_quote.timestamp;
}

void MeetingQuote::setShowing(bool showing)
{
    if (m_showing == showing)
        return;
    m_showing = showing;
    emit changed();
}

void MeetingQuote::show()
{
    setShowing(true);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    if (liveSource() && !canJump())
        resolve();
}

void MeetingQuote::close()
{
    setShowing(false);
}

void MeetingQuote::jump()
{
    const auto live = liveSource();
    if (live && m_liveSourceIDs.contains(*live)) {
        setShowing(false);
        if (m_jumps.toLiveSegment)
            m_jumps.toLiveSegment(*live);
        return;
    }
    if (!live) {
        setShowing(false);
        if (m_jumps.toTurn)
            m_jumps.toTurn(m_quote.turnIndex);
        return;
    }
    // A stored confirmation is not trusted for the jump itself: ask again.
    QPointer<MeetingQuote> self(this);
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would go with the lambda at the end of this statement.
    [](QPointer<MeetingQuote> self) -> QCoro::Task<void> {
        const bool valid = co_await self->resolve();
        // An answer can be valid and still carry no turn index, so both are tested; the card then
        // stays open.
        if (!self || !valid || !self->m_resolved)
            co_return;
        self->setShowing(false);
        if (self->m_jumps.toTurn)
            self->m_jumps.toTurn(*self->m_resolved);
    }(self);
}

QCoro::Task<bool> MeetingQuote::resolve()
{
    if (!m_meetingID || !m_quote.sourceID || !m_quote.snapshotID || !m_resolver)
        co_return false;
    m_resolving = true;
    m_sourceFailed = false;
    emit changed();
    QPointer<MeetingQuote> self(this);
    std::optional<MeetingSourceResolution> answer;
    try {
        QCoro::Task<MeetingSourceResolution> asking = m_resolver(*m_meetingID, *m_quote.snapshotID, *m_quote.sourceID);
        answer = co_await asking;
    } catch (const std::exception &) {
        answer.reset();
    }
    // The quote may have been deleted during the wait, so no member is touched before this check.
    if (!self)
        co_return false;
    m_resolving = false;
    if (!answer) {
        m_sourceFailed = true;
        // A failed request also drops an earlier confirmation, so canJump no longer relies on it.
        m_resolved.reset();
        emit changed();
        co_return false;
    }
    m_resolved = answer->valid ? answer->turnIndex : std::nullopt;
    emit changed();
    co_return answer->valid;
}

void MeetingQuote::retry()
{
    resolve();
}

} // namespace ostrel

#include "moc_MeetingQuote.cpp"
