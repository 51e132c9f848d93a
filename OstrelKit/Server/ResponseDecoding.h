#pragma once

// The one decoder of the service's JSON answers. A failure is reported to failure telemetry with
// the request's route and the calling place in the source, then thrown unchanged (JsonError).

#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRead.h"

#include <QtCore/QByteArray>

#include <exception>
#include <map>
#include <optional>
#include "OstrelKit/Base/SourceLocation.h"

namespace ostrel {

namespace detail {

template <typename T> struct IsOptionalAnswer : std::false_type {};
template <typename T> struct IsOptionalAnswer<std::optional<T>> : std::true_type {};

template <typename T> struct IsLenientMap : std::false_type {};
template <typename V>
    requires requires { V::acceptsNull; }
struct IsLenientMap<std::map<QString, V>> : std::true_type {};

template <typename T>
T decodeRoot(const JsonNode &root)
{
    if constexpr (IsLenientMap<T>::value) {
        // Values that take any JSON, null included: one odd value never fails the dictionary.
        if (!root.isObject())
            root.fail(QStringLiteral("expected an object"));
        T out;
        root.forEachMember([&](std::string_view key, const JsonNode &child) {
            out.insert_or_assign(QString::fromUtf8(key.data(), qsizetype(key.size())),
                                 T::mapped_type::decode(child));
        });
        return out;
    } else if constexpr (IsOptionalAnswer<T>::value) {
        if (root.isNull())
            return std::nullopt;
        return decodeRoot<typename T::value_type>(root);
    } else {
        wire::requirePresent(root);
        return wire::readValue<T>(root);
    }
}

// Hands a decoding failure to telemetry; never throws.
void reportDecodeFailure(std::exception_ptr error, const TransferReply *response, const ostrel::SourceLocation &where);

} // namespace detail

// The same report for a reply decoded another way: the route template and the calling place are
// the caller's (`file` a full source path, as __FILE__ gives it). Never throws.
void reportDecodeFailure(std::exception_ptr error, const std::optional<QString> &route, const char *file, int line);

// T: a wire record, a std::vector of them, a std::map<QString, V>, or std::optional of one of these.
// `response` may be null when the caller has none.
template <typename T>
T decodeResponse(const QByteArray &body, const TransferReply *response,
                 const ostrel::SourceLocation where = ostrel::SourceLocation::current())
{
    try {
        const JsonDocument document(body);
        return detail::decodeRoot<T>(document.root());
    } catch (const JsonError &) {
        detail::reportDecodeFailure(std::current_exception(), response, where);
        throw;
    }
}

template <typename T>
T decodeResponse(const QByteArray &body, const TransferReply &response,
                 const ostrel::SourceLocation where = ostrel::SourceLocation::current())
{
    return decodeResponse<T>(body, &response, where);
}

// The same decoding on a pool thread, for answers long enough to hold up the window; the failure
// is reported from the caller's thread.
template <typename T>
QCoro::Task<T> decodeResponseOffThread(QByteArray body, TransferReply response,
                                       const ostrel::SourceLocation where = ostrel::SourceLocation::current())
{
    const auto decode = [body = std::move(body)] {
        const JsonDocument document(body);
        return detail::decodeRoot<T>(document.root());
    };
    try {
        co_return co_await offThread(decode);
    } catch (const JsonError &) {
        detail::reportDecodeFailure(std::current_exception(), &response, where);
        throw;
    }
}

} // namespace ostrel
