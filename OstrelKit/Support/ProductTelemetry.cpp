/*
 * Decides whether analytics may run, creates the client when it may, and routes events, identity
 * changes and failure reports to it. configure() makes the client only after the stored choice,
 * bundle identifier, token and host have all passed; the functions here share one process-wide
 * state. Events from track() and recordFailure() go through TelemetryPrivacy::sanitize before the
 * client gets them, and the client's hook runs the same filter again before it adds environment
 * and version. A scope number rises as users and clients change, so a failure that belongs to an
 * earlier scope is dropped. Sign-out, purge and opt-out advance it before they reset the client.
 */
#include "OstrelKit/Support/ProductTelemetry.h"

#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Support/AnalyticsClient.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/CalendarRollout.h"
#include "OstrelKit/Support/TelemetryPrivacy.h"

#include <QtCore/QPointer>
#include <ctime>
#include <map>

namespace ostrel::ProductTelemetry {
namespace {

constexpr std::int64_t kRepeatWindowMs = 60000;
constexpr std::size_t kMaxRecentReports = 100;

// Outlives any single client. signedOutRecorded tells signedOut() that suspendForPurge() has
// already sent the sign-out event, and appOpenedRecorded keeps a client made later in the same
// process from sending the opening event again.
struct State {
    QPointer<AnalyticsClient> client;
    std::uint64_t scope = 0;
    // Lowercase UUID text when identify() sets it, so equal users compare equal as plain strings.
    std::optional<QString> identifiedUserID;
    bool signedOutRecorded = false;
    bool appOpenedRecorded = false;
    // Failure key to the nowMs() time of its last accepted report; a suppressed repeat does not
    // move that time.
    std::map<QString, std::int64_t> recentFailureReports;
    AccountSource account;
    TestHooks hooks;
};

// Built on first use, so callers need not care about the order of static initialisation.
State &state()
{
    static State s;
    return s;
}

UserDefaults &defaults()
{
    return state().hooks.defaults ? *state().hooks.defaults : UserDefaults::standard();
}

std::int64_t nowMs()
{
    if (state().hooks.nowMs)
        return state().hooks.nowMs();
    // The continuous clock: it keeps counting while the machine sleeps.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool isOptedOut()
{
    // Asked for, never assumed: without a stored choice nothing is sent.
    return defaults().boolValue(QString::fromLatin1(kOptOutKey)).value_or(true);
}

bool isSignedIn()
{
    return state().account.isSignedIn && state().account.isSignedIn();
}

std::optional<QString> accountUserID()
{
    return state().account.accountUserID ? state().account.accountUserID() : std::nullopt;
}

// Call this on every change of user or client. It publishes the new number together with whether a
// client exists at this moment, so code that creates or drops the client afterwards must update
// FailureScope once more.
void advanceScope()
{
    State &s = state();
    ++s.scope;
    FailureScope::shared().update(s.scope, !s.client.isNull());
}

// Filters an event, then hands it to the client (which filters it again in its hook).
void captureFiltered(const QString &event, const QVariantMap &properties)
{
    const auto filtered = TelemetryPrivacy::sanitize(event, properties);
    if (filtered && state().client)
        state().client->capture(event, *filtered);
}

void shutDownClient()
{
    State &s = state();
    if (s.client)
        s.client->closeAndDelete();
    s.client = nullptr;
}

bool isLoopbackDevelopmentHost(const QUrl &url)
{
    // Plain http is allowed here, unlike for the public hosts, but only in a development build.
    const QString scheme = url.scheme().toLower();
    return AppIdentity::isDevelopment() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && HttpTransfer::isLoopbackHost(url.host());
}

} // namespace

void setAccountSource(AccountSource source) { state().account = std::move(source); }

std::optional<QString> environmentFor(const QString &identifier)
{
    if (identifier == QLatin1String(AppIdentity::kProductionIdentifier))
        return QStringLiteral("production");
    // Prefix and suffix may share a dot, so the prefix followed by just "dev" also counts as
    // development. An identifier that matches neither rule gives nullopt, and configure() then
    // stops.
    if (identifier.startsWith(QLatin1String("com.corvinta.ostrel.")) && identifier.endsWith(QLatin1String(".dev")))
        return QStringLiteral("dev");
    return std::nullopt;
}

std::optional<QString> acceptedProjectToken(const std::optional<QVariant> &value)
{
    if (!value || value->typeId() != QMetaType::QString)
        return std::nullopt;
    const QString token = value->toString();
    // A token that still contains "$(", as an unexpanded build variable does, is refused even with
    // the right prefix.
    if (!token.startsWith(QLatin1String(kProjectTokenPrefix)) || token.contains(QLatin1String("$(")))
        return std::nullopt;
    return token;
}

std::optional<QUrl> acceptedHost(const std::optional<QVariant> &value)
{
    if (!value || value->typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value->toString();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || text.contains(u'@') || url.hasQuery()
        || url.hasFragment())
        return std::nullopt;
    if (url.path() != QString() && url.path() != QLatin1String("/"))
        return std::nullopt;
    // Local runs and tests of a development build may use a loopback stand-in.
    if (isLoopbackDevelopmentHost(url))
        return url;
    // port() is -1 only when the text names no port, so even an explicit ":443" is refused.
    if (url.scheme() != QLatin1String("https") || url.port() != -1)
        return std::nullopt;
    static const char *const hosts[] = {"analytics.ostrel.com", "us.ingest.ostrel-analytics.com",
                                        "eu.ingest.ostrel-analytics.com"};
    // The whole host must match; a subdomain of a listed name does not pass.
    for (const char *h : hosts)
        if (url.host() == QLatin1String(h))
            return url;
    return std::nullopt;
}

void configure()
{
    // An existing client makes this call do nothing, so repeated calls are harmless and
    // reconfigure() does not replace a running client. Each failed condition below returns before
    // any state has changed.
    State &s = state();
    if (s.client)
        return;
    if (isOptedOut())
        return;
    if (qEnvironmentVariableIsSet("OSTREL_TEST_RUN"))
        return;
    const auto environment = environmentFor(AppIdentity::bundleIdentifier());
    if (!environment)
        return;
    const auto token = acceptedProjectToken(InfoDictionary::value(QString::fromLatin1(InfoDictionary::kAnalyticsProjectToken)));
    if (!token)
        return;
    const auto host = acceptedHost(InfoDictionary::value(QString::fromLatin1(InfoDictionary::kAnalyticsHost)));
    if (!host)
        return;

    AnalyticsConfiguration config;
    config.projectToken = *token;
    config.host = *host;
    config.evaluationContexts = {AppIdentity::isDevelopment() ? QStringLiteral("ostrel-calendar-dev")
                                                              : QStringLiteral("ostrel-production")};
    config.maxQueueSize = 250;
    config.flushAt = 20;
    // Reads the stored choice afresh at every call instead of freezing today's answer into the
    // client.
    config.isOptedOut = [] { return isOptedOut(); };
    config.storage = &defaults();
    const QString env = *environment;
    const QString version = InfoDictionary::string(QString::fromLatin1(InfoDictionary::kShortVersion)).value_or(QStringLiteral("unknown"));
    const QString build = InfoDictionary::string(QString::fromLatin1(InfoDictionary::kBuildVersion)).value_or(QStringLiteral("unknown"));
    // The strings are captured by value because the hook outlives this call. The four fields are
    // written after the filter, so they replace whatever the event carried under those names; an
    // event the filter refuses is dropped.
    config.beforeSend = [env, version, build](AnalyticsEvent event) -> std::optional<AnalyticsEvent> {
        auto filtered = TelemetryPrivacy::sanitize(event.name, event.properties);
        if (!filtered)
            return std::nullopt;
        (*filtered)[QStringLiteral("environment")] = env;
        (*filtered)[QStringLiteral("platform")] = QStringLiteral("linux");
        (*filtered)[QStringLiteral("app_version")] = version;
        (*filtered)[QStringLiteral("app_build")] = build;
        event.properties = std::move(*filtered);
        return event;
    };

    // The client does not exist yet, so this publishes the new scope as inactive; the second
    // update below turns the same number active once the client is there.
    advanceScope();
    s.client = new AnalyticsClient(std::move(config));
    FailureScope::shared().update(s.scope, true);
    s.client->optIn();
    // With nobody signed in, an identity left in storage by an earlier run must not be carried on.
    if (!isSignedIn())
        s.client->reset();
    // Taking over the stored identity lets identify() see whether the same user has returned: the
    // same one keeps the scope, another one causes a reset first.
    s.identifiedUserID = s.client->storedIdentityIsIdentified() ? std::optional<QString>(s.client->distinctId()) : std::nullopt;
    // After suspendForPurge() the flag is still set, so the account source is not asked and the
    // purged user is not identified again from here. A direct identify() or signedOut() clears it.
    if (!s.signedOutRecorded) {
        if (const auto user = accountUserID())
            identify(*user);
    }
    if (!s.appOpenedRecorded) {
        s.appOpenedRecorded = true;
        captureFiltered(productEventWireName(ProductEvent::appOpened), {});
    }
    // The client is passed as a parameter, not captured: parameters live in the coroutine frame,
    // while the closure is gone once this statement ends. The QCoro task starts at once and runs
    // on although its result is dropped.
    [](QPointer<AnalyticsClient> client) -> QCoro::Task<> {
        if (client)
            co_await client->reloadFeatureFlags();
    }(s.client);
}

void reconfigure() { configure(); }

void track(ProductEvent event, const QVariantMap &properties)
{
    captureFiltered(productEventWireName(event), properties);
}

void identify(const QString &userID)
{
    State &s = state();
    // Text that is not a UUID is ignored before anything changes.
    const auto uuid = Uuid::parse(userID);
    if (!uuid)
        return;
    const QString identity = uuid->lowercaseString();
    // The rollout follows the user even without a client, which is why this comes before the
    // client check. An owner other than the new one is reset first.
    CalendarRollout &rollout = CalendarRollout::shared();
    if (rollout.owner() && *rollout.owner() != identity)
        rollout.reset();
    rollout.setOwner(identity);
    if (!s.client)
        return;
    // Only a change from one known user to another resets the client. From no user to a first one
    // there is no reset, but the scope still advances below.
    if (s.identifiedUserID && *s.identifiedUserID != identity) {
        s.client->reset();
        s.recentFailureReports.clear();
    }
    if (s.identifiedUserID != identity)
        advanceScope();
    s.identifiedUserID = identity;
    s.signedOutRecorded = false;
    s.client->identify(identity);
}

void signedOut()
{
    State &s = state();
    CalendarRollout::shared().reset();
    // The event is captured before the client is reset, so it still belongs to the session that is
    // ending. After suspendForPurge() it is skipped, since it was sent there, and the flag is
    // cleared for the next sign-out.
    advanceScope();
    if (!s.signedOutRecorded)
        captureFiltered(productEventWireName(ProductEvent::signedOut), {});
    s.signedOutRecorded = false;
    if (s.client)
        s.client->reset();
    s.identifiedUserID.reset();
    s.recentFailureReports.clear();
}

void suspendForPurge()
{
    State &s = state();
    CalendarRollout::shared().reset();
    if (!s.client)
        return;
    // The client is still set here, so the scope is first published as active; the update at the
    // end withdraws it once s.client is null.
    advanceScope();
    captureFiltered(productEventWireName(ProductEvent::signedOut), {});
    s.signedOutRecorded = true;
    s.client->reset();
    // Events already queued (the sign-out above among them) go out before the client closes.
    QPointer<AnalyticsClient> closing = s.client;
    // Cleared before the flush begins, so nothing new reaches the closing client and configure()
    // is free to make another one meanwhile.
    s.client = nullptr;
    [](QPointer<AnalyticsClient> client) -> QCoro::Task<> {
        if (client)
            co_await client->flushNow();
        // The client may have been deleted while the flush was awaited, hence the second test.
        if (client)
            client->closeAndDelete();
    }(closing);
    FailureScope::shared().update(s.scope, false);
    s.identifiedUserID.reset();
}

void setEnabled(bool enabled)
{
    State &s = state();
    // Stored first, so that configure() below, and the client's opt-out callback, already see the
    // new choice.
    defaults().set(QString::fromLatin1(kOptOutKey), !enabled);
    if (enabled) {
        configure();
        return;
    }
    // Failures that still carry the old scope are refused from here on, before the client is taken
    // down.
    advanceScope();
    if (s.client) {
        s.client->reset();
        s.client->optOut();
    }
    shutDownClient();
    FailureScope::shared().update(s.scope, false);
    s.recentFailureReports.clear();
    s.identifiedUserID.reset();
}

bool isEnabledByUser() { return !isOptedOut(); }

bool isFeatureFlagEnabled(const QString &flag, bool fallback)
{
    if (!TelemetryPrivacy::isFlagSafe(flag) || !state().client)
        return fallback;
    // Only a real boolean counts: a missing flag or one with a text value gives the fallback.
    const auto value = state().client->featureFlag(flag);
    if (!value || value->typeId() != QMetaType::Bool)
        return fallback;
    return value->toBool();
}

QString featureFlagValue(const QString &flag, const QString &fallback)
{
    if (!TelemetryPrivacy::isFlagSafe(flag) || !state().client)
        return fallback;
    const auto value = state().client->featureFlag(flag);
    // The value is checked like the name, so text with spaces or over 100 characters gives the
    // fallback.
    if (!value || value->typeId() != QMetaType::QString || !TelemetryPrivacy::isFlagSafe(value->toString()))
        return fallback;
    return value->toString();
}

QCoro::Task<bool> calendarRolloutEnabled()
{
    co_return co_await CalendarRollout::shared().isEnabled();
}

void recordFailure(FailureOperation operation, const QString &code, std::optional<std::int64_t> nativeCode,
                   const QString &file, std::uint32_t line, std::uint64_t scope, const std::optional<QString> &route)
{
    State &s = state();
    // A scope from before a change of user fails here. The fallback of true means that reporting
    // stays on until the flag is known to be false.
    if (scope != s.scope || !s.client || !isFeatureFlagEnabled(QString::fromLatin1(kErrorReportingFlag), true))
        return;
    const QString key = failureOperationRawValue(operation) + u':' + code + u':' + file + u':' + QString::number(line);
    const std::int64_t now = nowMs();
    // With a report accepted at 0 ms, the same key is dropped at 59999 ms and accepted at 60000
    // ms.
    if (const auto it = s.recentFailureReports.find(key);
        it != s.recentFailureReports.end() && now - it->second < kRepeatWindowMs)
        return;
    // Expired entries go first, so the limit of 100 counts only failures of the last minute. When
    // it is reached, a new kind of failure is dropped rather than pushing out an older one.
    std::erase_if(s.recentFailureReports, [now](const auto &entry) { return now - entry.second >= kRepeatWindowMs; });
    if (s.recentFailureReports.size() >= kMaxRecentReports)
        return;
    s.recentFailureReports[key] = now;

    QVariantMap properties{
        {QStringLiteral("failure_operation"), failureOperationRawValue(operation)},
        {QStringLiteral("failure_code"), code},
        {QStringLiteral("source_file"), file},
        {QStringLiteral("source_line"), qint64(line)},
        {QStringLiteral("$exception_list"),
         QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("OstrelOperationError")},
                                  {QStringLiteral("mechanism"), QVariantMap{{QStringLiteral("type"), QStringLiteral("generic")},
                                                                            {QStringLiteral("handled"), true}}}}}},
    };
    if (nativeCode)
        properties[QStringLiteral("native_error_code")] = qint64(*nativeCode);
    if (route)
        properties[QStringLiteral("route")] = *route;
    const auto filtered = TelemetryPrivacy::sanitize(QStringLiteral("$exception"), properties);
    if (filtered && s.client)
        s.client->capture(QStringLiteral("$exception"), QStringLiteral("ostrel-native"), *filtered);
}

namespace {
void reportNamedException(const QString &domain)
{
    State &s = state();
    if (!s.client)
        return;
    // Uses neither scope nor repeat window. Only a flag that is boolean and false stops the
    // report; a missing or text flag lets it through.
    const auto flag = s.client->featureFlag(QString::fromLatin1(kErrorReportingFlag));
    if (flag && flag->typeId() == QMetaType::Bool && !flag->toBool())
        return;
    s.client->captureException(domain, 1);
}
} // namespace

void reportCalendarSyncTimeout() { reportNamedException(QStringLiteral("CalendarSyncTimeout")); }
void reportSignInProviderDiscoveryFailure() { reportNamedException(QStringLiteral("SignInProviderDiscovery")); }

void flush()
{
    if (state().client)
        state().client->flush();
}

// QPointer turns null by itself when the client is deleted, so this also holds after a deletion
// elsewhere.
bool isConfigured() { return !state().client.isNull(); }
AnalyticsClient *client() { return state().client; }
std::uint64_t scope() { return state().scope; }
std::optional<QString> identifiedUserID() { return state().identifiedUserID; }

void setTestHooks(TestHooks hooks) { state().hooks = std::move(hooks); }

void resetForTesting()
{
    // The installed hooks and account source stay in place; only client, scope and recorded facts
    // are cleared.
    shutDownClient();
    State &s = state();
    s.scope = 0;
    s.identifiedUserID.reset();
    s.signedOutRecorded = false;
    s.appOpenedRecorded = false;
    s.recentFailureReports.clear();
    FailureScope::shared().update(0, false);
}

} // namespace ostrel::ProductTelemetry
