#include "OstrelKit/Models/CalendarEventWrite.h"

#include "OstrelKit/Server/Neighbours/WorkPlanning.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/APIDate.h"

#include <unicode/udat.h>

#include <memory>

namespace ostrel {

using Json = nlohmann::ordered_json;

namespace {

// Exactly the 36-character form: the operation id keys cached records, and QUuid ignores a tail.
bool isUuidText(const Json &value)
{
    if (!value.is_string())
        return false;
    const auto uuid = Uuid::parse(QString::fromStdString(value.get<std::string>()));
    return uuid && !uuid->isNull();
}

QString text(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

[[noreturn]] void invalid()
{
    throw server::WorkSessionFailure(server::WorkSessionFailure::Kind::invalidSession);
}

} // namespace

CalendarEventWrite CalendarEventWrite::fromJsonData(const QByteArray &bytes)
{
    Json o = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    if (!o.is_object())
        o = Json::object();
    CalendarEventWrite write;
    const Json id = o.value("id", Json());
    const Json source = o.value("source_id", Json());
    if (!id.is_number_integer() || id.get<std::int64_t>() <= 0 || !isUuidText(o.value("operation_id", Json()))
        || !source.is_number_integer() || source.get<std::int64_t>() < 1 || !isUuidText(o.value("object_id", Json()))
        || !o.value("state", Json()).is_string() || !o.value("request", Json()).is_object())
        invalid();
    write.id = id.get<std::int64_t>();
    write.operationID = text(o["operation_id"]);
    write.sourceID = source.get<std::int64_t>();
    write.objectID = text(o["object_id"]);
    write.state = text(o["state"]);
    if (o.value("provider_event_id", Json()).is_string())
        write.providerEventID = text(o["provider_event_id"]);
    if (o.value("version", Json()).is_number_integer())
        write.version = o["version"].get<std::int64_t>();
    if (o.value("projection_pending", Json()).is_boolean())
        write.projectionPending = o["projection_pending"].get<bool>();
    write.request = QByteArray::fromStdString(o["request"].dump());
    return write;
}

std::optional<CalendarEventWrite> CalendarEventWrite::read(const QByteArray &bytes)
{
    try {
        return fromJsonData(bytes);
    } catch (...) {
        return std::nullopt;
    }
}

QByteArray CalendarEventWrite::jsonData() const
{
    Json o = Json::object();
    o["id"] = id;
    o["operation_id"] = operationID.toStdString();
    o["source_id"] = sourceID;
    o["object_id"] = objectID.toStdString();
    o["provider_event_id"] = providerEventID ? Json(providerEventID->toStdString()) : Json();
    o["state"] = state.toStdString();
    o["version"] = version;
    Json parsed = Json::parse(request.constData(), request.constData() + request.size(), nullptr, false);
    o["request"] = parsed.is_object() ? parsed : Json::object();
    if (projectionPending.value_or(false))
        o["projection_pending"] = true;
    return QByteArray::fromStdString(o.dump());
}

Json CalendarEventWrite::keyed() const
{
    Json o = Json::object();
    o["id"] = id;
    o["operationID"] = operationID.toStdString();
    o["sourceID"] = sourceID;
    o["objectID"] = objectID.toStdString();
    if (providerEventID)
        o["providerEventID"] = providerEventID->toStdString();
    o["state"] = state.toStdString();
    o["version"] = version;
    if (projectionPending)
        o["projectionPending"] = *projectionPending;
    o["request"] = request.toBase64().toStdString();
    return o;
}

std::optional<CalendarEventWrite> CalendarEventWrite::fromKeyed(const Json &o)
{
    if (!o.is_object() || !o.value("id", Json()).is_number_integer() || !o.value("operationID", Json()).is_string()
        || !o.value("sourceID", Json()).is_number_integer() || !o.value("objectID", Json()).is_string()
        || !o.value("state", Json()).is_string() || !o.value("version", Json()).is_number_integer()
        || !o.value("request", Json()).is_string())
        return std::nullopt;
    CalendarEventWrite write;
    write.id = o["id"].get<std::int64_t>();
    write.operationID = text(o["operationID"]);
    write.sourceID = o["sourceID"].get<std::int64_t>();
    write.objectID = text(o["objectID"]);
    write.state = text(o["state"]);
    write.version = o["version"].get<std::int64_t>();
    if (o.value("providerEventID", Json()).is_string())
        write.providerEventID = text(o["providerEventID"]);
    if (o.value("projectionPending", Json()).is_boolean())
        write.projectionPending = o["projectionPending"].get<bool>();
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(o["request"].get<std::string>()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    write.request = *decoded;
    return write;
}

QByteArray CalendarEventWrite::encodeList(const std::vector<CalendarEventWrite> &writes)
{
    Json list = Json::array();
    for (const auto &write : writes)
        list.push_back(write.keyed());
    return QByteArray::fromStdString(list.dump());
}

std::vector<CalendarEventWrite> CalendarEventWrite::decodeList(const QByteArray &bytes)
{
    const Json list = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    std::vector<CalendarEventWrite> writes;
    if (!list.is_array())
        return writes;
    for (const Json &entry : list) {
        // One unreadable entry makes the whole list unreadable, as a typed decode would.
        auto write = fromKeyed(entry);
        if (!write)
            return {};
        writes.push_back(std::move(*write));
    }
    return writes;
}

int CalendarEventWrite::stateRank(const QString &state)
{
    if (state == QLatin1String("failed") || state == QLatin1String("paused"))
        return 1;
    if (state == QLatin1String("cancel_pending"))
        return 2;
    if (state == QLatin1String("conflict"))
        return 3;
    if (state == QLatin1String("synced"))
        return 4;
    if (state == QLatin1String("deleted") || state == QLatin1String("abandoned"))
        return 5;
    return 0;
}

CalendarEventWrite CalendarEventWrite::latest(const CalendarEventWrite &a, const std::optional<CalendarEventWrite> &b)
{
    if (!b || b->operationID != a.operationID)
        return a;
    if (b->version != a.version)
        return b->version > a.version ? *b : a;
    return stateRank(b->state) > stateRank(a.state) ? *b : a;
}

bool CalendarEventWrite::isOutstanding() const
{
    return state == QLatin1String("pending") || state == QLatin1String("failed") || state == QLatin1String("paused")
           || state == QLatin1String("cancel_pending");
}

bool CalendarEventWrite::needsRecovery() const
{
    return state == QLatin1String("failed") || state == QLatin1String("paused")
           || state == QLatin1String("cancel_pending") || state == QLatin1String("conflict");
}

bool CalendarEventWrite::isCreate() const
{
    const Json o = Json::parse(request.constData(), request.constData() + request.size(), nullptr, false);
    return o.is_object() && o.value("action", Json()) == "create";
}

std::optional<bool> CalendarEventWrite::awaitsProjection() const
{
    if (state != QLatin1String("synced"))
        return false;
    return projectionPending;
}

std::optional<CalendarEventDraft> CalendarEventWrite::requestedDraft() const
{
    const Json o = Json::parse(request.constData(), request.constData() + request.size(), nullptr, false);
    if (!o.is_object() || !o.value("fields", Json()).is_object())
        return std::nullopt;
    try {
        return CalendarEventDraft::fromJson(o["fields"]);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace {

struct FormatCloser {
    void operator()(UDateFormat *format) const { udat_close(format); }
};
using Format = std::unique_ptr<UDateFormat, FormatCloser>;

Format openFormat(UDateFormatStyle time, UDateFormatStyle date, const QString &locale, const QString &zone,
                  const QString &pattern = {})
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray localeID = locale.toUtf8();
    UDateFormat *format = udat_open(time, date, localeID.constData(), zone.isEmpty() ? nullptr : reinterpret_cast<const UChar *>(zone.utf16()),
                                    zone.isEmpty() ? 0 : int32_t(zone.size()),
                                    pattern.isEmpty() ? nullptr : reinterpret_cast<const UChar *>(pattern.utf16()),
                                    pattern.isEmpty() ? 0 : int32_t(pattern.size()), &status);
    if (U_FAILURE(status)) {
        if (format)
            udat_close(format);
        return nullptr;
    }
    return Format(format);
}

std::optional<QString> formatted(const Format &format, UDate date)
{
    if (!format)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[256];
    const int32_t length = udat_format(format.get(), date, buffer, 256, nullptr, &status);
    if (U_FAILURE(status) || length > 256)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

} // namespace

std::optional<QString> CalendarEventWrite::displayStart(const QString &timeZone, const QString &locale) const
{
    const Json o = Json::parse(request.constData(), request.constData() + request.size(), nullptr, false);
    if (!o.is_object() || !o.value("display", Json()).is_object())
        return std::nullopt;
    const Json &display = o["display"];
    const Json startDate = display.value("start_date", Json());
    if (startDate.is_string()) {
        // Strict: the whole text, in-range fields only ("2024-02-30" is no day).
        const QString text = QString::fromStdString(startDate.get<std::string>());
        const Format parser = openFormat(UDAT_PATTERN, UDAT_PATTERN, QStringLiteral("en_US_POSIX"), QStringLiteral("UTC"),
                                         QStringLiteral("yyyy-MM-dd"));
        if (!parser)
            return std::nullopt;
        udat_setLenient(parser.get(), false);
        UErrorCode status = U_ZERO_ERROR;
        int32_t position = 0;
        const UDate day = udat_parse(parser.get(), reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()),
                                     &position, &status);
        if (U_FAILURE(status) || position != text.size())
            return std::nullopt;
        return formatted(openFormat(UDAT_NONE, UDAT_MEDIUM, locale, QStringLiteral("UTC")), day);
    }
    const Json startsAt = display.value("starts_at", Json());
    if (startsAt.is_string()) {
        if (const std::optional<Date> instant = APIDate::parse(QString::fromStdString(startsAt.get<std::string>())))
            return formatted(openFormat(UDAT_SHORT, UDAT_MEDIUM, locale, timeZone), instant->unixSeconds() * 1000.0);
    }
    return std::nullopt;
}

} // namespace ostrel
