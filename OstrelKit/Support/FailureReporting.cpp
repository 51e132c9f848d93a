/*
 * Turns caught exceptions into short failure codes and hands them to telemetry on the application
 * object's thread. report() reads the enabled scope, FailureDetails::classify() picks a code or
 * decides that the failure is not to be reported, and deliver() queues the call to
 * ProductTelemetry. The scope number and the enabled flag share one mutex, so reports may come
 * from other threads while update() changes them. The name tables near the top translate the two
 * enums to and from text and depend on the order of the enumerators.
 */
#include "OstrelKit/Support/FailureReporting.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/KitError.h"
#include "OstrelKit/Support/ProductTelemetry.h"
#include "OstrelKit/Support/TransferFailures.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <system_error>

namespace ostrel {
namespace {

constexpr std::int64_t kNativeCodeLimit = 1000000;

// A code outside the range is dropped, not clamped: 1000000 is kept, 1000001 gives nullopt.
std::optional<std::int64_t> boundedNativeCode(std::int64_t code)
{
    if (code < -kNativeCodeLimit || code > kNativeCodeLimit)
        return std::nullopt;
    return code;
}

// The decoding failures of our JSON reader, told apart by what they say.
QString decodeCode(const JsonError &error)
{
    // Matched against the reader's own wording, so a reworded reason there ends up as
    // decode_invalid_data. A reason such as "expected string" gives decode_type_mismatch.
    if (error.reason == QLatin1String("required value is missing"))
        return QStringLiteral("decode_key_missing");
    if (error.reason == QLatin1String("unexpected null"))
        return QStringLiteral("decode_value_missing");
    if (error.reason.startsWith(QLatin1String("expected ")))
        return QStringLiteral("decode_type_mismatch");
    return QStringLiteral("decode_invalid_data");
}

} // namespace

const std::vector<FailureOperation> &allFailureOperations()
{
    static const std::vector<FailureOperation> all = [] {
        std::vector<FailureOperation> v;
        // Counts from 0 to helpRead, so the enumerators must be contiguous and helpRead must stay
        // last; one added after it would be left out here.
        for (int i = 0; i <= int(FailureOperation::helpRead); ++i)
            v.push_back(FailureOperation(i));
        return v;
    }();
    return all;
}

QString failureOperationRawValue(FailureOperation operation)
{
    static const char *const names[] = {
        "responseDecode", "tokenRead", "tokenWrite", "saveQueueRead", "saveQueueWrite", "operationQueueRead",
        "operationQueueWrite", "cacheRead", "cacheWrite", "mediaRead", "mediaWrite", "importRead", "importWrite",
        "exportWrite", "calendarRead", "calendarEdit", "captureStart", "captureStop", "captureWorker",
        "liveConnection", "liveUpload", "captureCheckpointRead", "captureCheckpointWrite", "preparationRead",
        "preparationWrite", "editorBridge", "notificationDelivery", "loginItem", "accountPurge", "updater",
        "vocabularyRead", "vocabularyWrite", "oauthCallback", "helpRead",
    };
    // Checks only the number of names. Their order must follow the enum by hand, since the value
    // is the index: two swapped names would still compile and mislabel both operations.
    static_assert(std::size(names) == std::size_t(FailureOperation::helpRead) + 1);
    return QString::fromLatin1(names[int(operation)]);
}

std::optional<FailureOperation> failureOperationFromRawValue(QStringView text)
{
    for (FailureOperation op : allFailureOperations())
        if (text == failureOperationRawValue(op))
            return op;
    return std::nullopt;
}

const std::vector<NativeFailureCode> &allNativeFailureCodes()
{
    static const std::vector<NativeFailureCode> all = [] {
        std::vector<NativeFailureCode> v;
        // liveExpired marks the end here as helpRead does for the operations, and knownCodes()
        // picks up its native codes through this list.
        for (int i = 0; i <= int(NativeFailureCode::liveExpired); ++i)
            v.push_back(NativeFailureCode(i));
        return v;
    }();
    return all;
}

QString nativeFailureCodeRawValue(NativeFailureCode code)
{
    static const char *const names[] = {
        "audioWorkerUnavailable", "audioWorkerDisconnected", "audioWorkerTimeout", "audioWorkerInvalidMessage",
        "audioWorkerOperation", "liveUnavailable", "liveIdentityChanged", "liveInvalidReceipt", "liveInterrupted",
        "liveExpired",
    };
    static_assert(std::size(names) == std::size_t(NativeFailureCode::liveExpired) + 1);
    return QString::fromLatin1(names[int(code)]);
}

std::optional<NativeFailureCode> nativeFailureCodeFromRawValue(QStringView text)
{
    for (NativeFailureCode c : allNativeFailureCodes())
        if (text == nativeFailureCodeRawValue(c))
            return c;
    return std::nullopt;
}

// Joins the general codes, listed by hand, with the names of the native codes. A new
// NativeFailureCode appears by itself, while a new literal returned by classify() has to be added
// to the list.
const std::set<QString> &FailureDetails::knownCodes()
{
    static const std::set<QString> codes = [] {
        std::set<QString> s;
        for (const char *c : {"operation_failed", "decode_key_missing", "decode_value_missing", "decode_type_mismatch",
                              "decode_invalid_data", "network_timeout", "network_offline", "network_dns", "network_tls",
                              "network_transport", "storage_failed", "system_io_failed", "system_service_failed",
                              "calendar_failed", "http_server", "http_throttled", "http_rejected",
                              "http_unexpected_response"})
            s.insert(QString::fromLatin1(c));
        for (NativeFailureCode c : allNativeFailureCodes())
            s.insert(nativeFailureCodeRawValue(c));
        return s;
    }();
    return codes;
}

std::optional<FailureDetails> FailureDetails::classify(const std::exception_ptr &error)
{
    // The cast selects the pointer overload, which gives operation_failed for null.
    if (!error)
        return classify(static_cast<const std::exception *>(nullptr));
    try {
        // An exception_ptr can be inspected only by rethrowing it. Catching by reference keeps the
        // dynamic type, which the casts in the other overload need.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return classify(&e);
    } catch (...) {
        return FailureDetails{QStringLiteral("operation_failed"), std::nullopt};
    }
}

// The first match wins, so the order of the tests is part of the result. nullopt means that
// nothing is to be reported: a cancellation, a changed live identity, an AuthClient error, or a
// ServerClient error its client has already reported. Other KitErrors go on to the tests below.
std::optional<FailureDetails> FailureDetails::classify(const std::exception *error)
{
    if (!error)
        return FailureDetails{QStringLiteral("operation_failed"), std::nullopt};
    if (FriendlyError::isCancellation(*error))
        return std::nullopt;
    if (const auto *coded = dynamic_cast<const CodedOperationalError *>(error)) {
        if (coded->nativeFailureCode() == NativeFailureCode::liveIdentityChanged)
            return std::nullopt;
        return FailureDetails{nativeFailureCodeRawValue(coded->nativeFailureCode()), std::nullopt};
    }
    if (const auto *kit = dynamic_cast<const KitError *>(error)) {
        if (kit->origin() == KitError::Origin::AuthClient)
            return std::nullopt;
        if (kit->origin() == KitError::Origin::ServerClient && kit->isReportedByItsClient())
            return std::nullopt;
    }
    if (const auto *json = dynamic_cast<const JsonError *>(error))
        return FailureDetails{decodeCode(*json), std::nullopt};
    if (auto transfer = TransferFailures::classify(*error))
        return FailureDetails{transfer->code, boundedNativeCode(transfer->nativeCode)};
    if (dynamic_cast<const CalendarStoreError *>(error))
        return FailureDetails{QStringLiteral("calendar_failed"), std::nullopt};
    if (dynamic_cast<const FileWriteError *>(error))
        return FailureDetails{QStringLiteral("storage_failed"), std::nullopt};
    if (const auto *system = dynamic_cast<const std::system_error *>(error)) {
        // An error 2 in the generic category becomes system_io_failed with native code 2. Another
        // category, such as that of iostream failures, keeps its number but gets operation_failed.
        const bool posix = system->code().category() == std::generic_category()
                           || system->code().category() == std::system_category();
        return FailureDetails{posix ? QStringLiteral("system_io_failed") : QStringLiteral("operation_failed"),
                              boundedNativeCode(system->code().value())};
    }
    // What no test recognised ends here; a KitError still contributes its numeric code if that is
    // within the limit.
    std::optional<std::int64_t> native;
    if (const auto *kit = dynamic_cast<const KitError *>(error); kit && kit->numericCode())
        native = boundedNativeCode(*kit->numericCode());
    return FailureDetails{QStringLiteral("operation_failed"), native};
}

FailureScope &FailureScope::shared()
{
    static FailureScope scope;
    return scope;
}

void FailureScope::update(std::uint64_t scope, bool enabled)
{
    // Both values change under one lock, so enabledScope() cannot pair the new flag with the old
    // number.
    std::lock_guard lock(m_lock);
    m_scope = scope;
    m_enabled = enabled;
}

std::uint64_t FailureScope::scope() const
{
    std::lock_guard lock(m_lock);
    return m_scope;
}

bool FailureScope::isEnabled() const
{
    std::lock_guard lock(m_lock);
    return m_enabled;
}

// Gives flag and number from a single locking; calling isEnabled() and then scope() could straddle
// an update().
std::optional<std::uint64_t> FailureScope::enabledScope() const
{
    std::lock_guard lock(m_lock);
    if (!m_enabled)
        return std::nullopt;
    return m_scope;
}

namespace {
// Guards the observer below, both when it is replaced and while it runs.
std::mutex deliveryObserverLock;
FailureScope::DeliveryObserver &deliveryObserver()
{
    static FailureScope::DeliveryObserver observer;
    return observer;
}
} // namespace

void FailureScope::setDeliveryObserverForTesting(DeliveryObserver observer)
{
    std::lock_guard lock(deliveryObserverLock);
    deliveryObserver() = std::move(observer);
}

void FailureScope::deliver(FailureOperation operation, const FailureDetails &details, std::uint64_t scope,
                           const std::optional<QString> &route, ostrel::SourceLocation where)
{
    const QString file = sourceFileText(where.file_name());
    {
        // The observer runs on the reporting thread with the lock held, so it must not call
        // setDeliveryObserverForTesting() or report a failure itself: the mutex is not recursive.
        std::lock_guard lock(deliveryObserverLock);
        if (deliveryObserver())
            deliveryObserver()(operation, details, file);
    }
    // Without an application object there is no event loop to queue to, and the failure is dropped
    // after the observer has seen it.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const auto line = static_cast<std::uint32_t>(where.line());
    // Delivered later, on the thread that owns the telemetry state.
    QMetaObject::invokeMethod(app, [operation, details, file, line, scope, route] {
        ProductTelemetry::recordFailure(operation, details.code, details.nativeCode, file, line, scope, route);
    }, Qt::QueuedConnection);
}

void FailureScope::report(FailureOperation operation, const std::exception_ptr &error,
                          const std::optional<QString> &route, ostrel::SourceLocation where)
{
    // Read once and passed along, so the check and the delivery use the same scope. While
    // reporting is disabled, the error is not even classified.
    const auto scope = enabledScope();
    if (!scope)
        return;
    if (const auto details = FailureDetails::classify(error))
        deliver(operation, *details, *scope, route, where);
}

void FailureScope::report(FailureOperation operation, const std::exception &error,
                          const std::optional<QString> &route, ostrel::SourceLocation where)
{
    const auto scope = enabledScope();
    if (!scope)
        return;
    if (const auto details = FailureDetails::classify(&error))
        deliver(operation, *details, *scope, route, where);
}

// Shortens a source path to module and file name: "/build/Ostrel/OstrelKit/Support/A.cpp" gives
// "OstrelKit/A.cpp", because the search runs from the end. A path with neither folder gives the
// bare file name, an empty one an empty string.
QString FailureScope::sourceFileText(const char *path)
{
    const QString full = QString::fromUtf8(path);
    const QStringList parts = full.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    // The last "Ostrel" or "OstrelKit" folder on the path names the module.
    for (qsizetype i = parts.size() - 2; i >= 0; --i)
        if (parts[i] == QLatin1String("OstrelKit") || parts[i] == QLatin1String("Ostrel"))
            return parts[i] + u'/' + parts.last();
    return parts.last();
}

} // namespace ostrel
