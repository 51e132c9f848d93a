/*
 * Derives the hashed names under which an account's data and its session ranges are stored. Both
 * go through key(), so any change to its trimming, JSON form or hash gives existing data a
 * different name. current() remembers the last result in one static, unlocked slot.
 */
#include "OstrelKit/Calendar/WorkSessionScope.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/JsonWriter.h"
#include "OstrelKit/Support/AppIdentity.h"

#include <QtCore/QCryptographicHash>

#include <charconv>
#include <cmath>

namespace ostrel::WorkSessionScope {

namespace {

struct Memo {
    QString server;
    QString account;
    QString key;
};
std::optional<Memo> &memo()
{
    static std::optional<Memo> slot;
    return slot;
}

// Shortest text that reads back as the same double, with ".0" after an integral value.
QString secondsText(double seconds)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // Keeps whole numbers distinct in form: 3600 becomes "3600.0", while text that already has a
    // point or an exponent stays as it is.
    if (std::isfinite(seconds) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString key(const QString &server, const QString &account)
{
    qsizetype begin = 0;
    qsizetype end = server.size();
    while (begin < end && server.at(begin) == QLatin1Char('/'))
        ++begin;
    // Trimming makes "/x/" and "x" yield one key; slashes inside the text remain.
    while (end > begin && server.at(end - 1) == QLatin1Char('/'))
        --end;
    const nlohmann::ordered_json pair = nlohmann::ordered_json::array(
        {server.mid(begin, end - begin).toStdString(), account.toStdString()});
    return QString::fromLatin1(QCryptographicHash::hash(writeSortedJson(pair), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> current(const std::optional<QString> &accountUserID, const QString &server)
{
    if (!accountUserID) {
        memo().reset();
        return std::nullopt;
    }
    // Compares the untrimmed server text, so a different spelling costs a new hash but ends in the
    // same key.
    if (memo() && memo()->server == server && memo()->account == *accountUserID)
        return memo()->key;
    memo() = Memo{server, *accountUserID, key(server, *accountUserID)};
    return memo()->key;
}

std::optional<QString> current()
{
    return current(AuthClient::shared().accountUserID(), AppIdentity::serverURLString());
}

QString rangeKey(const QString &scope, double startUnixSeconds, double endUnixSeconds)
{
    // Reuses key() with the scope in the server's place; 0 to 3600 gives "0.0-3600.0" as the
    // second element.
    return key(scope, secondsText(startUnixSeconds) + QLatin1Char('-') + secondsText(endUnixSeconds));
}

} // namespace ostrel::WorkSessionScope
