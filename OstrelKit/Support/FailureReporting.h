#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include "OstrelKit/Base/SourceLocation.h"
#include <vector>

namespace ostrel {

// What was being done when a failure happened. The wire name is the case name.
enum class FailureOperation {
    responseDecode, tokenRead, tokenWrite, saveQueueRead, saveQueueWrite, operationQueueRead,
    operationQueueWrite, cacheRead, cacheWrite, mediaRead, mediaWrite, importRead, importWrite,
    exportWrite, calendarRead, calendarEdit, captureStart, captureStop, captureWorker,
    liveConnection, liveUpload, captureCheckpointRead, captureCheckpointWrite, preparationRead,
    preparationWrite, editorBridge, notificationDelivery, loginItem, accountPurge, updater,
    vocabularyRead, vocabularyWrite, oauthCallback, helpRead,
};
const std::vector<FailureOperation> &allFailureOperations();
QString failureOperationRawValue(FailureOperation operation);
std::optional<FailureOperation> failureOperationFromRawValue(QStringView text);

// The codes the capture worker's and the live session's errors bring with them.
enum class NativeFailureCode {
    audioWorkerUnavailable, audioWorkerDisconnected, audioWorkerTimeout, audioWorkerInvalidMessage,
    audioWorkerOperation, liveUnavailable, liveIdentityChanged, liveInvalidReceipt, liveInterrupted,
    liveExpired,
};
const std::vector<NativeFailureCode> &allNativeFailureCodes();
QString nativeFailureCodeRawValue(NativeFailureCode code);
std::optional<NativeFailureCode> nativeFailureCodeFromRawValue(QStringView text);

// Adopted (as a second base) by error types that carry their own failure code.
class CodedOperationalError {
public:
    virtual ~CodedOperationalError() = default;
    virtual NativeFailureCode nativeFailureCode() const = 0;
};

// A failure of the desktop's calendar store (opening it, asking for access to it).
class CalendarStoreError : public std::runtime_error {
public:
    explicit CalendarStoreError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A failure reduced to a closed code and, for platform errors, their numeric code.
struct FailureDetails {
    QString code;
    std::optional<std::int64_t> nativeCode;

    static const std::set<QString> &knownCodes();
    // nullopt: not worth reporting (cancellations, sign-in refusals, the server client's own).
    static std::optional<FailureDetails> classify(const std::exception_ptr &error);
    static std::optional<FailureDetails> classify(const std::exception *error);

    friend bool operator==(const FailureDetails &, const FailureDetails &) = default;
};

// The one entry through which stores and services report a failed operation. Cheap and safe
// from any thread; nothing is classified or sent while product telemetry is off.
class FailureScope {
public:
    static FailureScope &shared();

    void report(FailureOperation operation, const std::exception_ptr &error = {}, const std::optional<QString> &route = {},
                ostrel::SourceLocation where = ostrel::SourceLocation::current());
    void report(FailureOperation operation, const std::exception &error, const std::optional<QString> &route = {},
                ostrel::SourceLocation where = ostrel::SourceLocation::current());
    void update(std::uint64_t scope, bool enabled);

    std::uint64_t scope() const;
    bool isEnabled() const;

    // "OstrelKit/FriendlyError.cpp" from a full source path: the top source folder and the file.
    static QString sourceFileText(const char *path);

    // Tests: sees each classified report as it is delivered (operation, details, file text).
    using DeliveryObserver = std::function<void(FailureOperation, const FailureDetails &, const QString &file)>;
    static void setDeliveryObserverForTesting(DeliveryObserver observer);

private:
    std::optional<std::uint64_t> enabledScope() const;
    static void deliver(FailureOperation operation, const FailureDetails &details, std::uint64_t scope,
                        const std::optional<QString> &route, ostrel::SourceLocation where);

    mutable std::mutex m_lock;
    std::uint64_t m_scope = 0;
    bool m_enabled = false;
};

} // namespace ostrel
