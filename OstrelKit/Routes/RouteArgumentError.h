#pragma once

#include <QtCore/QString>

#include <stdexcept>

namespace ostrel {

// An identifier that cannot stand as a path segment: empty, "." or "..", or (for upload keys) a
// key with an empty or dot segment or a NUL. Such an id would make the request name another
// resource, so the path is refused instead of built.
class RouteArgumentError : public std::invalid_argument {
public:
    explicit RouteArgumentError(const QString &argument)
        : std::invalid_argument("identifier is not a valid path segment"), argument(argument) {}
    QString argument;
};

} // namespace ostrel
