#pragma once

#include "OstrelKit/Base/URLError.h"

#include <QtCore/QString>

namespace ostrel {

// An identifier that cannot stand as a path segment: empty, "." or "..", or (for upload keys) a
// key with an empty or dot segment or a NUL. Such an id would make the request name another
// resource, so the path is refused instead of built. It is the bad-address error every other
// refused id gets, carrying the argument that was refused.
class RouteArgumentError : public URLError {
public:
    explicit RouteArgumentError(const QString &argument) : URLError(URLError::badURL), argument(argument) {}
    QString argument;
};

} // namespace ostrel
