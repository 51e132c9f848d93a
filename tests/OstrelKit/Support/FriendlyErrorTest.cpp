/*
 * Checks how errors become the sentence a user reads. FriendlyError::translate works on raw text
 * by looking for known fragments, while FriendlyError::message and the two classifiers take an
 * exception object or an exception_ptr and can also use what its type reports. The two fake errors
 * supply the origin, connectivity and verbatim answers that those functions ask for through
 * KitError. Expected sentences are spelled out here, so a change of wording in the library shows
 * up as a failure.
 */
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/KitError.h"

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

const QString kGeneric = QStringLiteral("That didn't work, and Ostrel couldn't tell why. Try again in a moment.");
const QString kOffline = QStringLiteral("Can't reach the server. Check your connection and try again.");
const QString kSignedOutAgain = QStringLiteral("You're signed out. Sign in again to continue.");
const QString kInternal = QStringLiteral("The server hit an internal error. Try again in a moment.");
const QString kAccount = QStringLiteral("The server didn't recognize your account just now. It usually recovers and retries on its own.");

// Stand-ins for the server client's and the authentication client's errors.
struct FakeServerError : KitError {
    // The enum and the member holding the chosen case are declared in one statement. The member
    // comes before description, which matches the order of the constructor's initializers.
    enum Case { Http, Connectivity, Conflict, BadURL } which;
    QString description;
    FakeServerError(Case c, QString d) : KitError("server"), which(c), description(std::move(d)) {}
    Origin origin() const override { return Origin::ServerClient; }
    QString localizedDescription() const override { return description; }
    bool isConnectivityCase() const override { return which == Connectivity; }
    bool isReportedByItsClient() const override { return which != BadURL; }
};

struct FakeAuthError : KitError {
    enum Case { Rejected, Transient, NotSignedIn } which;
    QString text;
    FakeAuthError(Case c, QString t) : KitError("auth"), which(c), text(std::move(t)) {}
    Origin origin() const override { return Origin::AuthClient; }
    QString localizedDescription() const override { return text; }
    bool isConnectivityCase() const override { return which == Transient; }
    // Hands out the text for Rejected alone; the other two cases return nullopt and leave the
    // wording to FriendlyError.
    std::optional<QString> verbatimMessage() const override
    {
        return which == Rejected ? std::optional<QString>(text) : std::nullopt;
    }
};

} // namespace

TEST(FriendlyErrorTranslate, FragmentTableInOrder)
{
    // Several rows hold two fragments, and the expected text shows which one wins. "request timed
    // out; Server error 503" reads as offline and not as an internal error, and the text with both
    // 403 and 401 gives the account sentence and not the signed-out one. Reordering the fragment
    // table can therefore change results even when no row is edited.
    const std::pair<QString, QString> cases[] = {
        {"No Deepgram API key configured", "The transcription service isn't set up on the server yet."},
        {"deepgram returned 500", "Transcription failed on the server. Retrying usually fixes it."},
        {"audio artifact missing for meeting", "The original audio is no longer on the server, so this meeting can't be reprocessed."},
        {"Checksum mismatch", "The upload didn't arrive intact. Try attaching the file again."},
        {"enhance step failed", "Note generation failed. Retrying usually fixes it."},
        {"Cannot reach server: timeout", kOffline},
        {"request timed out; Server error 503", kOffline},
        {"Server error 503: bad gateway", kInternal},
        {"Server error 403: not signed in; server error 401", kAccount},
        {"Server error 401: token", kSignedOutAgain},
        {"Invalid server URL", "The server URL in Settings doesn't look right."},
        {"", kGeneric},
        {"something odd", kGeneric},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(FriendlyError::translate(text), expected) << text.toStdString();
}

TEST(FriendlyErrorTranslate, KnownMessagesPassAndResultsDoNotAllReenter)
{
    // Known messages must map to themselves, so that text which is already friendly is not
    // replaced by the generic sentence.
    for (const QString &m : FriendlyError::knownMessages())
        EXPECT_EQ(FriendlyError::translate(m), m);
    EXPECT_EQ(FriendlyError::knownMessages().size(), 9u);
    // A row result outside the set translates a second time to the generic text.
    EXPECT_EQ(FriendlyError::translate(kInternal), kGeneric);
    // The offline sentence survives a second translation, unlike kInternal above.
    EXPECT_EQ(FriendlyError::translate(kOffline), kOffline);
}

TEST(FriendlyErrorTranslate, RawTextShownOnlyWhenUnrecognisedAndShort)
{
    // Empty text matches no fragment and is under the limit, so the answer is true.
    EXPECT_TRUE(FriendlyError::shouldShowRawText(QString()));
    EXPECT_TRUE(FriendlyError::shouldShowRawText(QString(199, u'x')));
    // The limit is exclusive: 199 characters may be shown, 200 may not.
    EXPECT_FALSE(FriendlyError::shouldShowRawText(QString(200, u'x')));
    // Short enough, but "timed out" is a recognised fragment, so the friendly sentence is all the
    // user needs.
    EXPECT_FALSE(FriendlyError::shouldShowRawText(QStringLiteral("timed out")));
    // Counted in user-perceived characters: 199 accented letters of two code points each.
    QString combined;
    // Each round adds a letter and a combining accent, giving 398 UTF-16 units in the end but 199
    // visible characters. Counting with QString::size() would put this text over the limit.
    for (int i = 0; i < 199; ++i)
        combined += QStringLiteral("e\u0301");
    EXPECT_TRUE(FriendlyError::shouldShowRawText(combined));
}

TEST(FriendlyErrorClassify, CancellationAndConnectivity)
{
    // Cancellation and lost connectivity are kept apart: a cancelled task must not read as being
    // offline.
    EXPECT_TRUE(FriendlyError::isCancellation(CancelledError()));
    EXPECT_FALSE(FriendlyError::isConnectivityFailure(CancelledError()));
    EXPECT_TRUE(FriendlyError::isCancellation(std::make_exception_ptr(CancelledError())));
    // A null exception_ptr holds nothing to rethrow and has to be answered with false.
    EXPECT_FALSE(FriendlyError::isCancellation(std::exception_ptr()));

    EXPECT_TRUE(FriendlyError::isConnectivityFailure(FakeServerError(FakeServerError::Connectivity, kOffline)));
    // A 502 is still an answer from a server, so it does not count as a connectivity failure.
    EXPECT_FALSE(FriendlyError::isConnectivityFailure(FakeServerError(FakeServerError::Http, "Server error 502")));
    EXPECT_TRUE(FriendlyError::isConnectivityFailure(FakeAuthError(FakeAuthError::Transient, "x")));
    EXPECT_FALSE(FriendlyError::isConnectivityFailure(FakeAuthError(FakeAuthError::NotSignedIn, "x")));
    // Connectivity is decided by the error's type and not by its text. A plain runtime_error
    // saying "timed out" is not one, although translate gives the offline sentence for a text with
    // those words.
    EXPECT_FALSE(FriendlyError::isConnectivityFailure(std::runtime_error("timed out")));
}

TEST(FriendlyErrorMessage, RejectedAuthMessagePassesVerbatim)
{
    // The text comes back through verbatimMessage, so the user reads the exact reason for the
    // rejection.
    EXPECT_EQ(FriendlyError::message(FakeAuthError(FakeAuthError::Rejected, "Invite code already used")),
              QStringLiteral("Invite code already used"));
    // NotSignedIn offers no verbatim text, yet its sentence also arrives unchanged. It differs
    // from kSignedOutAgain, which says "Sign in again".
    EXPECT_EQ(FriendlyError::message(FakeAuthError(FakeAuthError::NotSignedIn, "You're signed out. Sign in to continue.")),
              QStringLiteral("You're signed out. Sign in to continue."));
    EXPECT_EQ(FriendlyError::message(FakeServerError(FakeServerError::Connectivity, kOffline)), kOffline);
    // An exception from outside KitError is judged by its what() text: "Server error 500" leads to
    // the same sentence as the 503 row of the fragment table.
    EXPECT_EQ(FriendlyError::message(std::make_exception_ptr(std::runtime_error("Server error 500: boom"))), kInternal);
}

// A request that got no answer reads as the offline text when the connection could not be made or
// was lost; other transfer failures keep the generic text.
TEST(FriendlyErrorMessage, TransferFailuresWithoutAnAnswer)
{
    struct Case {
        TransferError::Kind kind;
        QNetworkReply::NetworkError network;
        const char *what;
        QString expected;
    };
    // The kind alone does not decide. ConnectionFailed reads as offline for a refused, unknown or
    // closed host but stays generic for a failed SSL handshake. TimedOut arrives with
    // OperationCanceledError and must still read as offline, not as a cancellation.
    const Case cases[] = {
        {TransferError::Kind::ConnectionFailed, QNetworkReply::ConnectionRefusedError, "Connection refused", kOffline},
        {TransferError::Kind::ConnectionFailed, QNetworkReply::HostNotFoundError, "Host 127.0.0.1 not found", kOffline},
        {TransferError::Kind::ConnectionFailed, QNetworkReply::RemoteHostClosedError, "Remote host closed the connection", kOffline},
        {TransferError::Kind::TimedOut, QNetworkReply::OperationCanceledError, "Operation canceled", kOffline},
        {TransferError::Kind::ConnectionFailed, QNetworkReply::SslHandshakeFailedError, "SSL handshake failed", kGeneric},
        {TransferError::Kind::TooLarge, QNetworkReply::NoError, "body too large", kGeneric},
    };
    for (const Case &c : cases) {
        const TransferError error(c.kind, c.network, QString::fromLatin1(c.what));
        EXPECT_EQ(FriendlyError::message(error), c.expected) << c.what;
        // The same error wrapped in an exception_ptr must give the same sentence, so both
        // overloads are held to one table.
        EXPECT_EQ(FriendlyError::message(std::make_exception_ptr(error)), c.expected) << c.what;
    }
}
