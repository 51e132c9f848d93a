#include "OstrelKit/Auth/AuthReplies.h"

#include "OstrelKit/Server/ResponseDecoding.h"

namespace ostrel::authreply {

nlohmann::json object(const QByteArray &body)
{
    auto value = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (value.is_discarded())
        throw DecodeError("the reply is not JSON");
    if (!value.is_object())
        throw DecodeError("the reply is not a JSON object");
    return value;
}

QByteArray jsonBody(const std::map<QString, QString> &fields)
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto &[key, value] : fields)
        object[key.toStdString()] = value.toStdString();
    return QByteArray::fromStdString(object.dump());
}

void requireJson(const QByteArray &body)
{
    if (!nlohmann::json::accept(body.constBegin(), body.constEnd()))
        throw DecodeError("the reply is not JSON");
}

QString text(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw DecodeError(std::string("the reply has no text \"") + key + "\"");
    return QString::fromStdString(it->get<std::string>());
}

bool boolean(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        throw DecodeError(std::string("the reply has no Boolean \"") + key + "\"");
    return it->get<bool>();
}

void reportDecodeFailure(std::exception_ptr error, const QString &route, const char *file, int line)
{
    ostrel::reportDecodeFailure(std::move(error), route, file, line);
}

} // namespace ostrel::authreply
