/*
 * Sends text to the transform and task elaboration routes, and loads or saves single entries of
 * the stored preferences. Methods that need an answer run perform, then check, then decode the
 * body; the two saves hand their request to sendExpectingNoBody instead. Both saves PUT to the
 * same route with just their own key and don't read the stored preferences first.
 */
#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel {

namespace {

// The stored preferences: any JSON kind per key. Every value is read leniently (a null, a number
// or an object gives no strings), so one odd preference never fails the others.
struct Preferences {
    std::map<QString, ServerClient::JSONArrayOrIgnored> values;

    static Preferences decode(const JsonNode &node)
    {
        // Leniency applies to the values only: the reply itself must be an object.
        wire::requireObject(node);
        Preferences out;
        node.forEachMember([&](std::string_view key, const JsonNode &child) {
            // The key is a string_view with no promised terminator, so its size is passed along.
            // If a key is visited twice, the later value replaces the earlier one.
            out.values.insert_or_assign(QString::fromUtf8(key.data(), qsizetype(key.size())),
                                        ServerClient::JSONArrayOrIgnored::decode(child));
        });
        return out;
    }
};

} // namespace

QCoro::Task<QString> ServerClient::aiTransform(QString action, QString text, std::optional<QString> noteID) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body;
    body["action"] = action.toStdString();
    body["text"] = text.toStdString();
    // Without a note the key is left out altogether rather than sent as null. An empty but present
    // ID is still sent, as "".
    if (noteID)
        body["note_id"] = noteID->toStdString();
    ServerRequest request = co_await self.jsonRequest(APIRoutes::aiTransform, "POST", std::move(body));
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<TransformResult>(reply.body, reply).result;
}

QCoro::Task<QString> ServerClient::elaborateTask(QString id) const
{
    const ServerClient self = *this;
    // The explicit object makes the body {}; a default-constructed json value would be serialized
    // as null.
    ServerRequest request = co_await self.jsonRequest(APIRoutes::taskElaborate(pathSegment(id)),
                                                      "POST", nlohmann::ordered_json::object());
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<TransformResult>(reply.body, reply).result;
}

QCoro::Task<std::optional<QStringList>> ServerClient::fetchAppOrder() const
{
    const ServerClient self = *this;
    ServerRequest request = co_await self.authedRequest(APIRoutes::preferences);
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    const auto preferences = decodeResponse<Preferences>(reply.body, reply).values;
    const auto order = preferences.find(QStringLiteral("app_order"));
    // A missing key gives nullopt, so callers can tell "never stored" from a stored entry.
    if (order == preferences.end())
        co_return std::nullopt;
    co_return order->second.strings;
}

QCoro::Task<> ServerClient::saveAppOrder(QStringList order) const
{
    const ServerClient self = *this;
    // Starting from array() matters for an empty order, which is then sent as {"app_order":[]}; a
    // default-constructed value with nothing pushed would be null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString &section : order)
        list.push_back(section.toStdString());
    nlohmann::ordered_json body;
    body["app_order"] = std::move(list);
    ServerRequest request = co_await self.jsonRequest(APIRoutes::preferences, QByteArray("PUT"), std::move(body));
    co_await self.sendExpectingNoBody(std::move(request));
}

QCoro::Task<> ServerClient::saveTimeZone(QString identifier) const
{
    const ServerClient self = *this;
    nlohmann::ordered_json body;
    body["tasks_tz"] = identifier.toStdString();
    ServerRequest request = co_await self.jsonRequest(APIRoutes::preferences, QByteArray("PUT"), std::move(body));
    co_await self.sendExpectingNoBody(std::move(request));
}

} // namespace ostrel
