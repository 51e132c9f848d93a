/*
 * Checks how a caught exception becomes a failure code for reporting. FailureDetails::classify()
 * returns a code with an optional number, or nothing when the failure is not to be reported. The
 * small error types below give fixed answers to the questions it asks of an error, so each branch
 * can be reached without a real client. The remaining tests keep the lists of codes and operations
 * consistent and check how source paths are shortened.
 */
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/KitError.h"

#include <gtest/gtest.h>
#include <system_error>

using namespace ostrel;

namespace {

// classify() receives this as a std::exception, so it can reach the code only through the object's
// dynamic type. The public inheritance from both bases is needed for that.
struct LiveError : std::runtime_error, CodedOperationalError {
    NativeFailureCode code;
    explicit LiveError(NativeFailureCode c) : std::runtime_error("live"), code(c) {}
    NativeFailureCode nativeFailureCode() const override { return code; }
};

// The flag decides the outcome: true means the client has already reported the error and nothing
// comes back, false gives "operation_failed" with number 3.
struct ServerLikeError : KitError {
    bool reported;
    explicit ServerLikeError(bool r) : KitError("server"), reported(r) {}
    Origin origin() const override { return Origin::ServerClient; }
    bool isReportedByItsClient() const override { return reported; }
    std::optional<std::int64_t> numericCode() const override { return 3; }
};

// The origin alone keeps this error out of the reports.
struct AuthLikeError : KitError {
    AuthLikeError() : KitError("auth") {}
    Origin origin() const override { return Origin::AuthClient; }
};

// The argument is often a temporary, which lives until the end of the full expression, long enough
// for the pointer taken here.
std::optional<FailureDetails> classify(const std::exception &e) { return FailureDetails::classify(&e); }
FailureDetails details(const char *code, std::optional<std::int64_t> native = std::nullopt)
{
    return {QString::fromLatin1(code), native};
}

} // namespace

TEST(FailureClassification, Table)
{
    // An empty exception pointer is still a failure and gets the general code.
    EXPECT_EQ(FailureDetails::classify(std::exception_ptr()), details("operation_failed"));
    // Cancellation, authentication errors, server errors already reported and a changed live
    // identity are left out of the reports.
    EXPECT_EQ(classify(CancelledError()), std::nullopt);
    EXPECT_EQ(classify(AuthLikeError()), std::nullopt);
    EXPECT_EQ(classify(ServerLikeError(true)), std::nullopt);
    EXPECT_EQ(classify(ServerLikeError(false)), details("operation_failed", 3));
    EXPECT_EQ(classify(LiveError(NativeFailureCode::liveIdentityChanged)), std::nullopt);
    EXPECT_EQ(classify(LiveError(NativeFailureCode::liveExpired)), details("liveExpired"));
    // The code follows from the message text, so rewording these JsonError messages would change
    // what is reported. Text that matches none of the known forms gives "decode_invalid_data".
    EXPECT_EQ(classify(JsonError("a.b", "required value is missing")), details("decode_key_missing"));
    EXPECT_EQ(classify(JsonError("a", "unexpected null")), details("decode_value_missing"));
    EXPECT_EQ(classify(JsonError("a", "expected a string")), details("decode_type_mismatch"));
    EXPECT_EQ(classify(JsonError("", "TAPE_ERROR")), details("decode_invalid_data"));
    EXPECT_EQ(classify(FileWriteError("/p", "disk full")), details("storage_failed"));
    EXPECT_EQ(classify(std::system_error(ENOSPC, std::generic_category())), details("system_io_failed", ENOSPC));
    // A number outside the permitted range is dropped and only the code stays: 2000000 is too
    // large, while -1000000 on the next line is kept.
    EXPECT_EQ(classify(std::system_error(2000000, std::generic_category())), details("system_io_failed"));
    EXPECT_EQ(classify(std::system_error(-1000000, std::generic_category())), details("system_io_failed", -1000000));
    EXPECT_EQ(classify(std::runtime_error("x")), details("operation_failed"));
    EXPECT_EQ(classify(CalendarStoreError(QStringLiteral("no store"))), details("calendar_failed"));

    using K = TransferError::Kind;
    // A timeout is recognised by its kind. Failed connections are split by the Qt error into name
    // lookup, TLS and everything else, and the Qt number is passed along in each case.
    EXPECT_EQ(classify(TransferError(K::TimedOut, QNetworkReply::TimeoutError, "t")), details("network_timeout", QNetworkReply::TimeoutError));
    EXPECT_EQ(classify(TransferError(K::ConnectionFailed, QNetworkReply::HostNotFoundError, "h")), details("network_dns", QNetworkReply::HostNotFoundError));
    EXPECT_EQ(classify(TransferError(K::ConnectionFailed, QNetworkReply::SslHandshakeFailedError, "s")), details("network_tls", QNetworkReply::SslHandshakeFailedError));
    EXPECT_EQ(classify(TransferError(K::ConnectionFailed, QNetworkReply::ConnectionRefusedError, "r")), details("network_transport", QNetworkReply::ConnectionRefusedError));
}

TEST(FailureClassification, CodesAreKnownAndNamesRoundTrip)
{
    // A new code or operation has to be counted here as well.
    EXPECT_EQ(FailureDetails::knownCodes().size(), 28u);
    EXPECT_EQ(allFailureOperations().size(), 34u);
    for (FailureOperation op : allFailureOperations())
        EXPECT_EQ(failureOperationFromRawValue(failureOperationRawValue(op)), op);
    // Native codes are reported under their raw names, so each name must also be in the list of
    // known codes.
    for (NativeFailureCode c : allNativeFailureCodes())
        EXPECT_TRUE(FailureDetails::knownCodes().count(nativeFailureCodeRawValue(c)));
    // The lookup is exact, so this capitalised form names no operation.
    EXPECT_EQ(failureOperationFromRawValue(u"HelpRead"), std::nullopt);
}

TEST(FailureScopeReport, SourceFilesNameTheModuleFolderAndFile)
{
    // Only the module folder and the file name remain; the checkout path before them and the
    // folders between are dropped. With no module folder in the path, as in the last case, the
    // file name stands alone.
    EXPECT_EQ(FailureScope::sourceFileText("/work/repo/OstrelKit/Support/FriendlyError.cpp"), QStringLiteral("OstrelKit/FriendlyError.cpp"));
    EXPECT_EQ(FailureScope::sourceFileText("/src/Ostrel/App/Main.cpp"), QStringLiteral("Ostrel/Main.cpp"));
    EXPECT_EQ(FailureScope::sourceFileText("/src/tests/X.cpp"), QStringLiteral("X.cpp"));
}
