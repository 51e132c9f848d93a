#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace ostrel::authreply {

// A reply of the service that does not have the expected shape.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The body as a JSON object; throws DecodeError otherwise.
nlohmann::json object(const QByteArray &body);
// Any well-formed JSON text (an empty body is not).
void requireJson(const QByteArray &body);
// Required text member.
QString text(const nlohmann::json &object, const char *key);
bool boolean(const nlohmann::json &object, const char *key);
// Reports a ResponseDecode failure for the route, at the call site; returns nothing.
void reportDecodeFailure(const std::exception &error, const QString &route, const char *file, int line);

} // namespace ostrel::authreply
