/*
 * Holds back a capture or an agenda insertion until the editor's text has been handed over to the
 * preparation draft. Both go through flushPreparation, while the pending flag shuts out a second
 * press. Around each editor flush the object may be destroyed or shown another event, so the
 * callers check that it still lives before they read its members again. State changes are
 * announced through the one signal `changed`, after which a view can read the getters afresh.
 */
#include "Ostrel/Meetings/UpcomingPreparationNotes.h"

#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>

namespace ostrel {

namespace {

QString notesText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

bool hasVisibleText(const QString &text)
{
    for (QChar c : text)
        if (!c.isSpace())
            return true;
    return false;
}

} // namespace

const QString &UpcomingPreparationNotes::agendaMarkdown()
{
    static const QString markdown = QStringLiteral("## Agenda\n\n- \n\n## Questions\n\n- \n");
    return markdown;
}

UpcomingPreparationNotes::UpcomingPreparationNotes(Ports ports, QObject *parent)
    : QObject(parent), m_ports(std::move(ports))
{
}

void UpcomingPreparationNotes::show(const UpcomingEvent &event, std::shared_ptr<MeetingPreparationDraft> draft,
                                    std::optional<QString> owner)
{
    m_event = event;
    m_owner = std::move(owner);
    // Showing the same draft again keeps its flush failure and agenda insert; only a different
    // draft clears them.
    if (draft != m_draft) {
        // The old draft may live on through other owners, and without this its changes would still
        // be announced here.
        disconnect(m_draftChanged);
        m_draft = std::move(draft);
        if (m_draft)
            m_draftChanged = connect(m_draft.get(), &MeetingPreparationDraft::changed, this, &UpcomingPreparationNotes::changed);
        m_flushFailed = false;
        m_agendaInsert.reset();
        // Loaded after the connection is made, so a change signalled during the load is passed on.
        if (m_draft)
            m_draft->load();
    }
    emit changed();
}

bool UpcomingPreparationNotes::liesAhead() const
{
    // Strictly later: an event starting at this very moment is no longer ahead, and without a
    // clock none is.
    return m_event && m_ports.now && m_event->startsAt > m_ports.now();
}

bool UpcomingPreparationNotes::takeNotesEnabled() const
{
    if (m_actionPending || (m_draft && m_draft->isLoading()))
        return false;
    // Unset ports count differently: no captureBusy means not busy and no policyAllows means
    // allowed, but no captureAvailable means capture is off.
    if (m_ports.captureBusy && m_ports.captureBusy())
        return false;
    if (!m_ports.captureAvailable || !m_ports.captureAvailable())
        return false;
    return !m_ports.policyAllows || m_ports.policyAllows();
}

bool UpcomingPreparationNotes::agendaEnabled() const
{
    return liesAhead() && !m_actionPending && m_draft && !m_draft->isLoading() && m_draft->isCurrent();
}

bool UpcomingPreparationNotes::showsLoadFailure() const
{
    // Once the body holds more than white space, the load failure gives way to the text.
    return m_draft && m_draft->loadFailed() && !hasVisibleText(m_draft->body());
}

bool UpcomingPreparationNotes::showsSaveFailure() const
{
    return m_draft && (m_draft->saveFailed() || m_flushFailed);
}

QString UpcomingPreparationNotes::placeholder() const
{
    return liesAhead() ? notesText("Prep for your meeting") : notesText("Add your notes…");
}

QString UpcomingPreparationNotes::takeNotesTitle() const
{
    return m_event && m_event->joinURL() ? notesText("Join and take notes") : notesText("Take notes");
}

QString UpcomingPreparationNotes::takeNotesIcon() const
{
    return m_event && m_event->joinURL() ? QStringLiteral("video") : QStringLiteral("pencil.line");
}

void UpcomingPreparationNotes::commit(const QString &documentID, const QString &markdown)
{
    // A late commit from the editor of an earlier event carries another document's id and is
    // dropped, so it cannot overwrite this draft.
    if (m_draft && documentID == m_draft->occurrenceID())
        m_draft->update(markdown);
}

void UpcomingPreparationNotes::setPending(bool pending)
{
    if (m_actionPending == pending)
        return;
    m_actionPending = pending;
    emit changed();
}

void UpcomingPreparationNotes::setFlushFailed(bool failed)
{
    if (m_flushFailed == failed)
        return;
    m_flushFailed = failed;
    emit changed();
}

bool UpcomingPreparationNotes::ownerMatches() const
{
    const std::optional<QString> now = m_ports.accountUserID ? m_ports.accountUserID() : std::nullopt;
    return now == m_owner;
}

QCoro::Task<bool> UpcomingPreparationNotes::flushPreparation()
{
    // The local copy keeps the draft alive across the wait and makes the final answer speak of the
    // draft that was flushed, even if show has changed the member.
    const std::shared_ptr<MeetingPreparationDraft> draft = m_draft;
    // With no draft, or one still loading, there is nothing to hand over, so callers may go on.
    if (!draft || draft->isLoading())
        co_return true;
    if (!draft->isCurrent())
        co_return false;
    QPointer<UpcomingPreparationNotes> self(this);
    bool handedOver = false;
    if (m_ports.flushEditor) {
        QCoro::Task<bool> flushing = m_ports.flushEditor();
        handedOver = co_await flushing;
    }
    if (!self)
        co_return false;
    setFlushFailed(!handedOver);
    co_return !m_flushFailed && draft->isCurrent() && !draft->saveFailed();
}

QCoro::Task<void> UpcomingPreparationNotes::beginTakingNotes()
{
    if (m_actionPending)
        co_return;
    setPending(true);
    QPointer<UpcomingPreparationNotes> self(this);
    QCoro::Task<bool> flushing = flushPreparation();
    const bool flushed = co_await flushing;
    if (!self)
        co_return;
    // Everything is asked again because the wait leaves time for an account switch, another
    // capture or a policy change; the button's earlier state proves nothing here.
    const bool go = flushed && ownerMatches() && (!m_draft || m_draft->isCurrent()) && !(m_ports.captureBusy && m_ports.captureBusy()) &&
                    m_ports.captureAvailable && m_ports.captureAvailable() && (!m_ports.policyAllows || m_ports.policyAllows());
    setPending(false);
    if (go && m_event && m_ports.takeNotes)
        m_ports.takeNotes(*m_event);
}

QCoro::Task<void> UpcomingPreparationNotes::insertAgenda()
{
    if (m_actionPending || !liesAhead())
        co_return;
    setPending(true);
    QPointer<UpcomingPreparationNotes> self(this);
    QCoro::Task<bool> flushing = flushPreparation();
    const bool flushed = co_await flushing;
    if (!self)
        co_return;
    if (flushed)
        m_agendaInsert = Insert{QUuid::createUuid(), agendaMarkdown()};
    // Set directly instead of through setPending, so listeners learn of the insert and the end of
    // the wait in one signal.
    m_actionPending = false;
    emit changed();
}

QCoro::Task<void> UpcomingPreparationNotes::retryLoad()
{
    QPointer<UpcomingPreparationNotes> self(this);
    QCoro::Task<bool> flushing = flushPreparation();
    const bool flushed = co_await flushing;
    if (!self || !flushed || !m_draft)
        co_return;
    const std::shared_ptr<MeetingPreparationDraft> draft = m_draft;
    co_await draft->reloadIfEmpty();
}

QCoro::Task<void> UpcomingPreparationNotes::retrySave()
{
    if (!m_ports.flushEditor || !m_draft)
        co_return;
    QPointer<UpcomingPreparationNotes> self(this);
    const std::shared_ptr<MeetingPreparationDraft> draft = m_draft;
    // Asks the port directly: flushPreparation answers false while the draft's save has failed,
    // which is the very state being retried.
    QCoro::Task<bool> flushing = m_ports.flushEditor();
    const bool handedOver = co_await flushing;
    if (!self || !handedOver)
        co_return;
    setFlushFailed(false);
    draft->update(draft->body());
}

} // namespace ostrel

#include "moc_UpcomingPreparationNotes.cpp"
