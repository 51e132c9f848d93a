/*
 * Decides when the calendar settings may read, which accounts and texts they show, and how the
 * expanded state of rows is stored. The gate hands out a token per read; passing it back with the
 * read's errors frees the gate and sets or lifts the pause. The remaining functions keep no state:
 * expansion flags go in and out as JSON bytes that the caller stores, under keys built from
 * server, account and row. Status and error texts are picked by the first matching test, so the
 * order of the tests is their priority.
 */
#include "OstrelKit/Calendar/CalendarSettingsRules.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Notes/NoteFilters.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <nlohmann/json.hpp>

namespace ostrel::calendar {

std::optional<QUuid> CalendarSettingsReadGate::begin(bool respectingPause)
{
    // A read that ignores the pause does not lift it; only the outcome passed to finish does.
    if (respectingPause && (m_active || m_paused))
        return std::nullopt;
    const QUuid token = QUuid::createUuid();
    setActive(token);
    return token;
}

void CalendarSettingsReadGate::setActive(std::optional<QUuid> token)
{
    // An unchanged token emits nothing, so each signal stands for a real change.
    if (m_active == token)
        return;
    m_active = token;
    Q_EMIT activeChanged();
}

void CalendarSettingsReadGate::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    Q_EMIT pausedChanged();
}

void CalendarSettingsReadGate::finish(const QUuid &token, const std::vector<std::exception_ptr> &errors)
{
    // A superseded read finishing late carries an old token and must neither free the gate nor
    // touch the pause.
    if (m_active != token)
        return;
    setActive(std::nullopt);
    // With no pausing error, an empty list included, an earlier pause is lifted.
    bool pausing = false;
    for (const std::exception_ptr &error : errors)
        if (isPausingError(error)) {
            pausing = true;
            break;
        }
    setPaused(pausing);
}

bool CalendarSettingsReadGate::isPausingError(const std::exception_ptr &error)
{
    // Rethrowing a null exception pointer is undefined behaviour, so it is ruled out first.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        // 403 or 404 pauses, while 408 (timeout), 429 (too many requests) and 500 may pass by
        // themselves and do not.
        return e.kind() == ServerError::Kind::http && e.status() >= 400 && e.status() <= 499 && e.status() != 408
               && e.status() != 429;
    } catch (const JsonError &) {
        return true;
    } catch (...) {
        return false;
    }
}

std::vector<ConnectionOut> accountsToShow(const std::vector<ConnectionOut> &connections,
                                          const std::vector<CalendarSourceOut> &sources)
{
    // A Google account with neither login nor calendar access is still listed while a source
    // refers to it.
    QSet<std::int64_t> referenced;
    for (const CalendarSourceOut &source : sources)
        if (const auto id = source.connectionID())
            referenced.insert(*id);
    std::vector<ConnectionOut> shown;
    for (const ConnectionOut &connection : connections)
        if (connection.provider.rawValue() == QLatin1String("google")
            && (connection.loginEnabled || connection.canReadCalendars() || referenced.contains(connection.id)))
            shown.push_back(connection);
    return shown;
}

QString expansionStorageKey(const QString &server, const QString &account, const QString &row)
{
    QString key;
    // Each part is preceded by its length in UTF-8 bytes, so different triples cannot run
    // together: "a", "bc", "d" gives "1:a2:bc1:d", while "ab", "c", "d" gives "2:ab1:c1:d".
    for (const QString &part : {server, account, row})
        key += QString::number(part.toUtf8().size()) + QLatin1Char(':') + part;
    return key;
}

namespace {

std::optional<nlohmann::ordered_json> expansionMap(const QByteArray &data)
{
    // With exceptions turned off, malformed input comes back as a discarded value, and so does
    // empty data.
    auto json = nlohmann::ordered_json::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    // One value that is not a boolean rejects the whole map, which lets expansionFlag call
    // get<bool> without a check.
    for (const auto &item : json.items())
        if (!item.value().is_boolean())
            return std::nullopt;
    return json;
}

} // namespace

bool expansionFlag(const QByteArray &data, const QString &key, bool fallback)
{
    const auto map = expansionMap(data);
    if (!map)
        return fallback;
    const auto found = map->find(key.toStdString());
    return found == map->end() ? fallback : found->get<bool>();
}

QByteArray settingExpansionFlag(bool expanded, const QString &key, const QByteArray &data)
{
    // Data that does not read is replaced by a map holding just this key.
    nlohmann::ordered_json map = expansionMap(data).value_or(nlohmann::ordered_json::object());
    map[key.toStdString()] = expanded;
    // dump throws on text that is not valid UTF-8; the stored bytes are then handed back
    // unchanged.
    try {
        return QByteArray::fromStdString(map.dump());
    } catch (const nlohmann::json::exception &) {
        return data;
    }
}

QString calendarConnectionErrorMessage(const std::optional<QString> &code, bool eventAccessAttempt)
{
    // An absent code equals none of these strings and falls through to the two general messages.
    if (code == QLatin1String("already_linked"))
        return Strings::App::thatGoogleAccountIsLinked();
    if (code == QLatin1String("account_mismatch"))
        return Strings::App::chooseTheSameAccountTo();
    if (code == QLatin1String("connection_changed"))
        return Strings::App::thisConnectionChangedStartAgain();
    if (code == QLatin1String("policy_denied"))
        return Strings::App::yourOrganizationBlockedEventAccess();
    if (eventAccessAttempt)
        return Strings::App::eventAccessCouldntBeUpdated();
    return Strings::App::couldntConnectThisAccountTry();
}

bool calendarLinkIsValid(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http") && scheme != QLatin1String("webcal"))
        return false;
    // A link such as "https:feed.ics" has an accepted scheme but no host.
    return !url.host().isEmpty();
}

QString calendarSourceStatusText(const CalendarSourceOut &source, bool syncing, Date now, const GregorianCalendar &calendar)
{
    // Unavailability outranks everything else. A sync under way outranks the error of the previous
    // one, so a retry shows as syncing and not as failed.
    if (!source.isAvailable())
        return Strings::App::unavailableInYourAccountYour();
    if (source.isProviderCalendar() && !source.enabled)
        return Strings::App::automaticSyncIsOff();
    if (source.enabled && (syncing || source.syncState.rawValue() == QLatin1String("pending")))
        return Strings::Settings::syncing();
    if (source.needsReconsent())
        return Strings::Accounts::reconnectToKeepSyncingYour();
    if (source.lastError)
        return Strings::App::couldntSyncCalendarsTryAgain();
    if (source.lastSyncedAt)
        return Strings::Settings::syncedAgoText(NoteRowDate::relativeText(*source.lastSyncedAt, now, calendar));
    return Strings::Settings::notSyncedYet();
}

} // namespace ostrel::calendar

#include "moc_CalendarSettingsRules.cpp"
