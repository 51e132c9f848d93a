#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include "OstrelKit/Base/Json.h"
#include <exception>
#include <map>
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
// A request body: a JSON object of text members.
QByteArray jsonBody(const std::map<QString, QString> &fields);
// Reports a reply that did not decode through the server client's decoding report (operation
// responseDecode, the route template, the call site's file and line); returns nothing.
void reportDecodeFailure(std::exception_ptr error, const QString &route, const char *file, int line);

} // namespace ostrel::authreply
