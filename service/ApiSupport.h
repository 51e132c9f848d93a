#pragma once

// Helpers the API route families share: bearer check, JSON answers, stale-base conflicts and
// stable update stamps.

#include "Router.h"
#include "http/HttpTypes.h"

#include <QtCore/QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace ostrel::service::api {

using Json = nlohmann::ordered_json;

// Wraps a handler so that a request without the access token of a live session (unknown,
// expired or revoked) is answered 401.
RouteHandler authed(RouteHandler handler);

HttpResponse json(int status, const Json &body);
HttpResponse notFound();
HttpResponse unprocessable(const QString &detail);
// 409 {"detail":{"code":"stale_base","current":{...}}}
HttpResponse staleBase(const Json &current);

// The request body as a JSON object; nullopt when it is not one.
std::optional<Json> objectBody(const RouteContext &ctx);

// A new update stamp: UTC with six fractional digits, strictly increasing within the process, so
// two writes never share a base.
QString stamp();

inline std::string str(const QString &text) { return text.toStdString(); }
inline QString qstr(const Json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

} // namespace ostrel::service::api
