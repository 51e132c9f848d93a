#include "OstrelKit/Models/ConnectionOut.h"

#include "OstrelKit/Models/WireRead.h"
#include <algorithm>

namespace ostrel {

namespace {

// Locale-free: the first letter of every blank-separated word upper-cased, the rest lower-cased.
QString capitalizedWords(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool atWordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const QChar first = text.at(i);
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
    wire::requireObject(node);
    ConnectionOut r;
    readField(node["calendar_sources"], r.calendarSources);
    readField(node["capabilities"], r.capabilities);
    readField(node["connected_at"], r.connectedAt);
    readField(node["discovery_last_error"], r.discoveryLastError);
    readField(node["discovery_next_attempt_at"], r.discoveryNextAttemptAt);
    readField(node["discovery_state"], r.discoveryState);
    readField(node["display_name"], r.displayName);
    readField(node["email"], r.email);
    readField(node["event_management_supported"], r.eventManagementSupported);
    readField(node["id"], r.id);
    readField(node["last_discovered_at"], r.lastDiscoveredAt);
    readField(node["last_error"], r.lastError);
    readField(node["last_refresh_at"], r.lastRefreshAt);
    readField(node["login_enabled"], r.loginEnabled);
    readField(node["provider"], r.provider);
    readField(node["status"], r.status);
    // A missing label is the provider's text with every word capitalised; a present one, even
    // empty, stays as sent.
    const JsonNode label = node["provider_label"];
    r.providerLabel = label.isNull() ? capitalizedWords(r.provider.rawValue()) : label.string();
    return r;
}

} // namespace ostrel
