/*
 * Runs the check of one cited source and holds the card's showing, busy and error state. open()
 * marks the request busy and hands run() a new generation and the current account; run() awaits
 * the verify port, then passes the returned copy to the open port or stores an error text.
 * cancelRequest() and setPresentationActive(false) advance the same generation while a request
 * runs, which makes run() drop its late result.
 */
#include "OstrelKit/Meetings/SeriesSourceOpening.h"

#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>

namespace ostrel {

namespace {

QString sourceText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

} // namespace

SeriesSourceOpening::SeriesSourceOpening(QString seriesID, SeriesSource source, Ports ports, QObject *parent)
    : QObject(parent), m_seriesID(std::move(seriesID)), m_source(std::move(source)), m_ports(std::move(ports))
{
}

QString SeriesSourceOpening::kindTitle(SeriesSource::Kind kind)
{
    switch (kind) {
    case SeriesSource::Kind::transcript:
        return sourceText("Transcript");
    case SeriesSource::Kind::summary:
        return sourceText("Meeting summary");
    case SeriesSource::Kind::personalNote:
        return sourceText("My notes");
    case SeriesSource::Kind::task:
        return sourceText("Action item");
    }
    return {};
}

// Rethrowing is how the type behind an exception_ptr is found. A null pointer, any other status
// and any other exception type all end at the last text.
QString SeriesSourceOpening::failureText(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ServerError &e) {
        if (e.kind() == ServerError::Kind::http && e.status() == 409)
            return sourceText("This source changed. Ask again for current evidence.");
        if (e.kind() == ServerError::Kind::http && e.status() == 404)
            return sourceText("This source is no longer available in this series.");
    } catch (...) {
        // any other error gets the connectivity text below
    }
    return sourceText("Connect to the internet to verify this source, then try again.");
}

QString SeriesSourceOpening::accessibilityLabel(const QString &dateText) const
{
    return m_source.meetingTitle + QStringLiteral(", ") + (date() ? dateText : QString()) + QStringLiteral(", ") + kindTitle(m_source.sourceKind);
}

void SeriesSourceOpening::show()
{
    if (m_showing)
        return;
    m_showing = true;
    emit changed();
}

void SeriesSourceOpening::close()
{
    if (!m_showing)
        return;
    m_showing = false;
    emit changed();
}

// Only false has an effect. The generation advances even when the card is closed and idle, but
// changed() is sent only if one of the two flags was set.
void SeriesSourceOpening::setPresentationActive(bool active)
{
    if (active)
        return;
    ++m_generation;
    const bool was = m_showing || m_busy;
    m_showing = false;
    m_busy = false;
    if (was)
        emit changed();
}

void SeriesSourceOpening::cancelRequest()
{
    if (!m_busy)
        return;
    ++m_generation;
    m_busy = false;
    emit changed();
}

void SeriesSourceOpening::open()
{
    if (m_busy)
        return;
    m_busy = true;
    m_error.reset();
    emit changed();
    // The account is read before the request starts, so run() can compare it with the account
    // present when the answer arrives.
    run(++m_generation, m_ports.accountUserID ? m_ports.accountUserID() : std::nullopt);
}

QCoro::Task<void> SeriesSourceOpening::run(std::uint64_t generation, std::optional<QString> account)
{
    // The object may be deleted while the coroutine is suspended. The guarded pointer is null
    // then, and it must be tested before any member is read.
    QPointer<SeriesSourceOpening> self(this);
    std::optional<SeriesSource> current;
    std::exception_ptr failure;
    try {
        if (!m_ports.verify)
            throw std::runtime_error("no service");
        QCoro::Task<SeriesSource> asking = m_ports.verify(m_seriesID, m_source);
        current = co_await asking;
    } catch (...) {
        failure = std::current_exception();
    }
    // If open() starts generation 1 and cancelRequest() makes it 2, the answer to 1 leaves here
    // without touching the busy flag, which a newer request may own.
    if (!self || generation != m_generation)
        co_return;   // the conversation closed or a newer request runs: silently ignored
    const bool sameAccount = (m_ports.accountUserID ? m_ports.accountUserID() : std::nullopt) == account;
    if (current) {
        // An unset isSignedIn port counts as signed in. An answer for another account, or after
        // sign-out, falls through to the end: busy is cleared, nothing opens and no error is
        // stored.
        if (sameAccount && (!m_ports.isSignedIn || m_ports.isSignedIn())) {
            m_showing = false;
            m_busy = false;
            emit changed();
            if (m_ports.open)
                m_ports.open(*current);
            co_return;
        }
    } else if (sameAccount) {
        m_error = failureText(failure);
    }
    m_busy = false;
    emit changed();
}

} // namespace ostrel

#include "moc_SeriesSourceOpening.cpp"
