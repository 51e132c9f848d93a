/*
 * Keeps the chosen connected source for each desktop calendar, grouped by scope, and maps the
 * state of calendar syncing to a status. The constructor decodes the stored JSON into memory,
 * lookups read that memory, and setChoices changes it, emits the signal, writes the defaults and
 * then posts the notification. Data that fails to decode is held back and blocks writing under the
 * main key until a copy has been stored under a second key. The status mapping is a pure function
 * that shares nothing with the stored choices.
 */
#include "OstrelKit/Calendar/CalendarSourceChoice.h"

#include "OstrelKit/Base/NotificationCenter.h"

#include <nlohmann/json.hpp>

namespace ostrel::calendar {

namespace {

// Where stored choices that did not read are kept before the key is written again.
const QString kUnreadableKey = QStringLiteral("calendarSourceChoices.v1.unreadable");

} // namespace

CalendarSourceChoice::CalendarSourceChoice(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    const std::optional<QByteArray> data = m_defaults.data(kCalendarSourceChoicesKey);
    if (!data)
        return;
    // Data that does not decode leaves the choices empty but is remembered, so that the first
    // write does not destroy it.
    if (auto decoded = decode(*data))
        m_stored = std::move(*decoded);
    else
        m_unreadable = *data;
}

CalendarSourceChoice &CalendarSourceChoice::shared()
{
    // Created on first use and never deleted, so its destructor does not run at program exit.
    static CalendarSourceChoice *instance = new CalendarSourceChoice(UserDefaults::standard());
    return *instance;
}

CalendarSourceChoice::Choices CalendarSourceChoice::choices(const std::optional<QString> &scope) const
{
    if (!scope)
        return {};
    const auto found = m_stored.find(*scope);
    return found == m_stored.end() ? Choices{} : found->second;
}

void CalendarSourceChoice::setChoices(std::optional<std::int64_t> choice, const QString &calendarID,
                                      const std::optional<QString> &scope)
{
    if (!scope || calendarID.isEmpty())
        return;
    // Works on a copy of the scope's choices, which is empty for a scope not seen before.
    Choices inner = choices(scope);
    if (!choice || *choice <= 0)
        inner.erase(calendarID);
    else
        inner[calendarID] = *choice;
    // A scope whose last entry is removed disappears itself, so no empty object is written for it.
    if (inner.empty())
        m_stored.erase(*scope);
    else
        m_stored[*scope] = std::move(inner);
    // The map in memory is already updated here, so a directly connected slot reads the new
    // choice, though the defaults are not written yet.
    Q_EMIT changed();
    if (m_unreadable) {
        // Only drop the unreadable copy once it is safely kept elsewhere.
        if (m_defaults.set(kUnreadableKey, *m_unreadable))
            m_unreadable.reset();
    }
    // If the copy could not be stored, the new choice lives in memory only, and the next call
    // tries both writes again.
    if (!m_unreadable)
        m_defaults.set(kCalendarSourceChoicesKey, encode(m_stored));
    NotificationCenter::defaultCenter().post(kCalendarSourceChoiceChanged);
}

// All or nothing: one malformed scope or source id rejects the whole data, so a partly read map
// never replaces what was stored.
std::optional<std::map<QString, CalendarSourceChoice::Choices>> CalendarSourceChoice::decode(const QByteArray &data)
{
    const auto json = nlohmann::json::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    std::map<QString, Choices> stored;
    for (const auto &[scope, inner] : json.items()) {
        if (!inner.is_object())
            return std::nullopt;
        Choices choices;
        for (const auto &[calendar, source] : inner.items()) {
            // Fractions are refused, even 3.0. An unsigned value above INT64_MAX, such as
            // 9223372036854775808, would not fit the signed id.
            if (!source.is_number_integer()
                || (source.is_number_unsigned() && source.get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
                return std::nullopt;
            choices[QString::fromStdString(calendar)] = source.get<std::int64_t>();
        }
        stored[QString::fromStdString(scope)] = std::move(choices);
    }
    return stored;
}

QByteArray CalendarSourceChoice::encode(const std::map<QString, Choices> &stored)
{
    // Filled from a sorted map and kept in insertion order, so equal choices encode to equal
    // bytes.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto &[scope, inner] : stored) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (const auto &[calendar, source] : inner)
            object[calendar.toStdString()] = source;
        json[scope.toStdString()] = std::move(object);
    }
    return QByteArray::fromStdString(json.dump());
}

std::optional<CalendarSyncStatus> CalendarSyncStatus::from(Condition condition, bool hasCalendars)
{
    using K = Kind;
    using A = Action;
    // No status means there is nothing to report. Having calendars matters only for loading, the
    // two ready conditions and notConnected; offline, failed and the others are reported either
    // way.
    switch (condition) {
    case Condition::loading:
        return hasCalendars ? std::optional(CalendarSyncStatus{K::checking, A::none, false}) : std::nullopt;
    case Condition::readyEmpty:
        return hasCalendars ? std::optional(CalendarSyncStatus{K::ready, A::none, false}) : std::nullopt;
    case Condition::offlineWithData:
    case Condition::offlineNoData:
        return CalendarSyncStatus{K::offline, A::retry, true};
    case Condition::loadFailed:
        return CalendarSyncStatus{K::failed, A::retry, true};
    // Data that is merely old is reported without asking for attention, unlike a failed load.
    case Condition::stale:
        return CalendarSyncStatus{K::saved, A::connections, false};
    case Condition::sourceProblem:
        return CalendarSyncStatus{K::partial, A::connections, true};
    case Condition::needsReconsent:
        return CalendarSyncStatus{K::reconnect, A::connections, true};
    case Condition::notConnected:
        return hasCalendars ? std::optional(CalendarSyncStatus{K::disconnected, A::connections, true}) : std::nullopt;
    case Condition::noneSelected:
        return CalendarSyncStatus{K::unselected, A::connections, false};
    case Condition::pending:
        return CalendarSyncStatus{K::syncing, A::none, false};
    case Condition::readyWithEvents:
        return hasCalendars ? std::optional(CalendarSyncStatus{K::ready, A::none, false}) : std::nullopt;
    }
    // Each enumerator returns above; this is reached only by a value outside the enumeration.
    return std::nullopt;
}

} // namespace ostrel::calendar

#include "moc_CalendarSourceChoice.cpp"
