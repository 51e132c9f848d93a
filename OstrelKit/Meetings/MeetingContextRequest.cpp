#include "OstrelKit/Meetings/MeetingContextRequest.h"

#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QTextBoundaryFinder>

namespace ostrel {

namespace {

constexpr int kPassageCharacters = 1500;

// The passage up to its 1,500th grapheme cluster, so no emoji or accent is split.
QString leadingCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++seen;
    }
    return text.left(end);
}

} // namespace

QString meetingContextQuestion(const QString &passage)
{
    return Strings::TextLookup::format("Explain the context behind this note, including relevant details from the meeting. Keep "
                                       "the explanation concise and include up to three supporting quotes: %@",
                                       {leadingCharacters(passage, kPassageCharacters)});
}

bool shouldKeepCachedContent(const std::exception_ptr &error, bool hasCachedContent)
{
    if (!hasCachedContent || !error)
        return false;
    if (FriendlyError::isConnectivityFailure(error))
        return true;
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        const int status = e.status();
        return e.kind() == ServerError::Kind::http && (status == 500 || status == 502 || status == 503 || status == 504)
               && !e.body().contains(QLatin1String("feature_disabled"));
    } catch (...) {
    }
    return false;
}

} // namespace ostrel
