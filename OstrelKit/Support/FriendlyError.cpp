/*
 * Reduces an error to a sentence from the catalogue in two stages: its type is examined first,
 * then its text is searched for known fragments. The exception_ptr overloads unwrap the error and
 * hand it to the std::exception overloads, which hold the rules. Message texts end in translate(),
 * whose last resort is one general sentence. shouldShowRawText() relies on that same sentence to
 * tell that nothing matched, so the two must keep using the same one.
 */
#include "OstrelKit/Support/FriendlyError.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Strings/Catalogue.h"
#include "OstrelKit/Support/KitError.h"
#include "OstrelKit/Support/TransferFailures.h"
#include <QtCore/QTextBoundaryFinder>

#include <utility>

namespace ostrel::FriendlyError {
namespace {

// Rethrowing is the way to reach the object behind an exception_ptr. A null pointer and a thrown
// value that is no std::exception both give the fallback, so the callers need no checks of their
// own.
template <typename Fn, typename R>
R withException(const std::exception_ptr &error, Fn &&fn, R fallback)
{
    if (!error)
        return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return fn(e);
    } catch (...) {
        return fallback;
    }
}

// Holds the function rather than its text, so a catalogue entry is fetched when its row matches.
struct Row {
    std::initializer_list<const char *> fragments;
    const QString &(*result)();
};

} // namespace

const std::set<QString> &knownMessages()
{
    static const std::set<QString> messages = {
        Strings::Errors::theServerHitAProblem(),
        Strings::Errors::cantReachTheServerCheck(),
        Strings::Errors::theServerUrlInSettings(),
        Strings::Errors::thisChangedOnAnotherDevice(),
        Strings::Errors::youreSignedOutSignIn(),
        Strings::Errors::temporaryProblemTryAgainIn(),
        Strings::Errors::confirmYourEmailToSign(),
        Strings::Errors::theServerDidntRecognizeYour(),
        Strings::Accounts::thisIsTheOnlyWay(),
    };
    return messages;
}

bool isCancellation(const std::exception &error)
{
    return dynamic_cast<const CancelledError *>(&error) != nullptr;
}

bool isCancellation(const std::exception_ptr &error)
{
    return withException(error, [](const std::exception &e) { return isCancellation(e); }, false);
}

bool isConnectivityFailure(const std::exception &error)
{
    // For the server client the error's own answer is final, even when it is no. An authentication
    // error that is not a connectivity case still goes through the transfer check below.
    if (const auto *kit = dynamic_cast<const KitError *>(&error)) {
        if (kit->origin() == KitError::Origin::ServerClient)
            return kit->isConnectivityCase();
        if (kit->origin() == KitError::Origin::AuthClient && kit->isConnectivityCase())
            return true;
    }
    return TransferFailures::isConnectivityFailure(error);
}

bool isConnectivityFailure(const std::exception_ptr &error)
{
    return withException(error, [](const std::exception &e) { return isConnectivityFailure(e); }, false);
}

QString localizedDescription(const std::exception &error)
{
    if (const auto *kit = dynamic_cast<const KitError *>(&error))
        return kit->localizedDescription();
    return QString::fromUtf8(error.what());
}

QString localizedDescription(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return localizedDescription(e);
    } catch (...) {
        // message() cannot read this value either and translates an empty text, which matches no
        // fragment and so ends in the general sentence.
        return message(error);
    }
}

QString message(const std::exception &error)
{
    // This comes before the other rules because the server's own wording must reach the user
    // unchanged; translate() could replace it if it happened to contain a fragment such as
    // "authentication".
    if (const auto *kit = dynamic_cast<const KitError *>(&error)) {
        if (kit->origin() == KitError::Origin::AuthClient) {
            if (auto verbatim = kit->verbatimMessage())
                return *verbatim;
        }
    }
    // A request that got no answer carries the network layer's own words ("Connection refused"),
    // which the fragment table cannot know.
    if (TransferFailures::isConnectivityFailure(error))
        return Strings::Errors::cantReachTheServerCheck();
    return translate(localizedDescription(error));
}

QString message(const std::exception_ptr &error)
{
    return withException(error, [](const std::exception &e) { return message(e); }, translate(QString()));
}

QString messageFromText(const QString &text)
{
    return translate(text);
}

QString translate(const QString &text)
{
    // Must precede the fragment search, or a finished sentence could be matched again and replaced
    // by another. The comparison is exact, including case.
    if (knownMessages().count(text))
        return text;
    using namespace Strings::Errors;
    // The order decides: earlier rows win over later ones.
    static const Row rows[] = {
        {{"no deepgram api key"}, &theTranscriptionServiceIsntSet},
        {{"deepgram"}, &transcriptionFailedOnTheServer},
        {{"audio artifact missing", "audio file"}, &theOriginalAudioIsNo},
        {{"checksum", "empty body"}, &theUploadDidntArriveIntact},
        {{"openrouter", "enhance"}, &noteGenerationFailedRetryingUsually},
        {{"cannot reach server", "offline", "network connection", "timed out"}, &cantReachTheServerCheck},
        {{"server error 403", "not allowed"}, &theServerDidntRecognizeYour},
        {{"server error 401", "authentication", "not signed in"}, &youreSignedOutSignInAgain},
        {{"server error 5"}, &theServerHitAnInternal},
        {{"invalid server url"}, &theServerUrlInSettings},
    };
    // The text is lowered once, so the fragments in the table must be lower case to match. "Server
    // error 503: Deepgram" contains both "deepgram" and "server error 5"; the Deepgram row stands
    // earlier and gives the transcription sentence.
    const QString lower = text.toLower();
    for (const Row &row : rows)
        for (const char *fragment : row.fragments)
            if (lower.contains(QLatin1String(fragment)))
                return row.result();
    return thatDidntWorkAndOstrel();
}

bool shouldShowRawText(const QString &text)
{
    if (translate(text) != Strings::Errors::thatDidntWorkAndOstrel())
        return false;
    // Counted in user-perceived characters.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Counting stops at 200, so a long server reply is not walked to its end. A text of 199
    // characters gives true, one of 200 gives false.
    while (finder.toNextBoundary() != -1 && count < 200)
        ++count;
    return count < 200;
}

} // namespace ostrel::FriendlyError
