/*
 * Turns one JSON account object into a record and answers yes-or-no questions about it. decode
 * fills the members through wire::readObject and then settles the provider label, which may have
 * to be derived from the provider. The predicates read discoveryState, status and capabilities
 * afresh on each call, so they follow any later change to those members.
 */
#include "OstrelKit/Models/ConnectionOut.h"

#include "OstrelKit/Models/WireRead.h"
#include <algorithm>

namespace ostrel {

namespace {

// Locale-free: the first letter of every blank-separated word upper-cased, the rest lower-cased.
QString capitalizedWords(const QString &text)
{
    QString out;
    // A size hint only: upper-casing can lengthen the text, as when ß becomes SS.
    out.reserve(text.size());
    bool atWordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate is taken together with the unit after it, so a character outside the
        // basic plane is cased as a whole. One at the very end of the text counts as a single
        // unit.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const QChar first = text.at(i);
        // Just these four characters end a word, so "my-mail bOX" becomes "My-mail Box"; runs of
        // blanks are copied unchanged.
        if (first == u' ' || first == u'\t' || first == u'\n' || first == u'\r') {
            out += character;
            atWordStart = true;
        } else {
            out += atWordStart ? character.toUpper() : character.toLower();
            atWordStart = false;
        }
        i += length;
    }
    return out;
}

bool contains(const std::vector<Capability> &capabilities, const Capability &wanted)
{
    return std::find(capabilities.begin(), capabilities.end(), wanted) != capabilities.end();
}

} // namespace

bool ConnectionOut::isDiscovering() const
{
    // An absent state counts as not discovering, and likewise as not failed in discoveryFailed.
    return discoveryState
        && (*discoveryState == CalendarDiscoveryState::pending || *discoveryState == CalendarDiscoveryState::running);
}

bool ConnectionOut::discoveryFailed() const
{
    return discoveryState && *discoveryState == CalendarDiscoveryState::error;
}

bool ConnectionOut::needsReconsent() const
{
    return status.rawValue() == ConnectionState::needsReconsent.rawValue();
}

bool ConnectionOut::canManageEvents() const
{
    // A pending reconsent overrides the capability; canWriteCalendars and canReadCalendars look at
    // the capability alone.
    return !needsReconsent() && contains(capabilities, Capability::calendarManageEvents);
}

bool ConnectionOut::canWriteCalendars() const
{
    return contains(capabilities, Capability::calendarWrite);
}

bool ConnectionOut::canReadCalendars() const
{
    return contains(capabilities, Capability::calendarRead);
}

ConnectionOut ConnectionOut::decode(const JsonNode &node)
{
    ConnectionOut r;
    // Kept optional outside the record, because providerLabel itself could not tell a missing
    // label from an empty one.
    std::optional<QString> label;
    wire::readObject(node,
                     wire::field("calendar_sources", r.calendarSources),
                     wire::field("capabilities", r.capabilities),
                     wire::field("connected_at", r.connectedAt),
                     wire::field("discovery_last_error", r.discoveryLastError),
                     wire::field("discovery_next_attempt_at", r.discoveryNextAttemptAt),
                     wire::field("discovery_state", r.discoveryState),
                     wire::field("display_name", r.displayName),
                     wire::field("email", r.email),
                     wire::field("event_management_supported", r.eventManagementSupported),
                     wire::field("id", r.id),
                     wire::field("last_discovered_at", r.lastDiscoveredAt),
                     wire::field("last_error", r.lastError),
                     wire::field("last_refresh_at", r.lastRefreshAt),
                     wire::field("login_enabled", r.loginEnabled),
                     wire::field("provider", r.provider),
                     wire::field("status", r.status),
                     wire::field("provider_label", label));
    // A missing label is the provider's text with every word capitalised; a present one, even
    // empty, stays as sent.
    r.providerLabel = label ? *label : capitalizedWords(r.provider.rawValue());
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(ConnectionOut)

} // namespace ostrel
