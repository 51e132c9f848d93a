/*
 * Builds the question about a passage and sorts load failures into those that may leave cached
 * content on screen and those that may not. The two functions keep no state and don't depend on
 * each other.
 */
#include "OstrelKit/Meetings/MeetingContextRequest.h"
#include "OstrelKit/Base/TextMeasure.h"

#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QTextBoundaryFinder>

namespace ostrel {

namespace {

constexpr int kPassageCharacters = 1500;

} // namespace

QString meetingContextQuestion(const QString &passage)
{
    return Strings::TextLookup::format("Explain the context behind this note, including relevant details from the meeting. Keep "
                                       "the explanation concise and include up to three supporting quotes: %@",
                                       {leadingGraphemes(passage, kPassageCharacters)});
}

bool shouldKeepCachedContent(const std::exception_ptr &error, bool hasCachedContent)
{
    // A null error leaves here too, which matters because std::rethrow_exception below requires a
    // non-null pointer.
    if (!hasCachedContent || !error)
        return false;
    if (FriendlyError::isConnectivityFailure(error))
        return true;
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        const int status = e.status();
        // A plain 503 keeps the copy, while a 404, or a 503 whose body contains feature_disabled,
        // gives false.
        return e.kind() == ServerError::Kind::http && (status == 500 || status == 502 || status == 503 || status == 504)
               && !e.body().contains(QLatin1String("feature_disabled"));
    } catch (...) {
        // any other error does not keep the cached content
    }
    return false;
}

} // namespace ostrel
