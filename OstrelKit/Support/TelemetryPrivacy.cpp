/*
 * Reduces an analytics event to an allow-list: sanitize() refuses unknown event names and copies a
 * property only when its key is listed and its value passes the test for that key. Anything else
 * is left out without an error. For exceptions, applyExceptionRules() then derives the fingerprint
 * from the filtered output and rebuilds the exception entries and debug images from the raw input.
 * The work depends only on the arguments, so the filter can run repeatedly over its own output, as
 * ProductTelemetry does.
 */
#include "OstrelKit/Support/TelemetryPrivacy.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/ProductEvents.h"

#include <QtCore/QVariantList>
#include <cmath>

namespace ostrel {
namespace {

// Counted in UTF-16 units, as QString::size() does, and shared by short texts and flag names.
constexpr qsizetype kMaxText = 100;
constexpr double kLineLimit = 1000000;

bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString; }
bool isBool(const QVariant &v) { return v.typeId() == QMetaType::Bool; }

// Tests the stored type, not whether a conversion would work: the text "12" and a boolean are not
// numbers.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// One item that is not a map rejects the whole list; an empty list is accepted.
std::optional<QVariantList> listOfMaps(const QVariant &v)
{
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = v.toList();
    for (const QVariant &item : list)
        if (item.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
    return list;
}

bool isSourceFile(const QString &text)
{
    if (!(text.startsWith(QLatin1String("Ostrel/")) || text.startsWith(QLatin1String("OstrelKit/"))))
        return false;
    if (!(text.endsWith(QLatin1String(".cpp")) || text.endsWith(QLatin1String(".h"))) || text.size() > 119)
        return false;
    // Exactly one folder and one name: "OstrelKit/Foo.cpp" passes, "OstrelKit/Support/Foo.cpp" has
    // three pieces and does not.
    const QStringList pieces = text.split(u'/');
    if (pieces.size() != 2 || pieces[0].isEmpty() || pieces[1].isEmpty())
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
                        || u == '.' || u == '/' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool inSet(const QString &text, std::initializer_list<const char *> values)
{
    for (const char *v : values)
        if (text == QLatin1String(v))
            return true;
    return false;
}

QString lastPathComponent(const QString &path)
{
    // Trailing slashes are dropped first: "/usr/lib/" gives "lib", while "/" stays as it is.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 || trimmed == QLatin1String("/") ? trimmed : trimmed.mid(slash + 1);
}

// Builds a fresh entry, so keys not named here vanish. `output` must already hold the filtered
// failure fields, because the entry's value text is put together from them and not taken from the
// caller.
QVariantMap exceptionEntry(const QVariantMap &entry, const QVariantMap &output)
{
    QVariantMap out;
    const QVariant type = entry.value(QStringLiteral("type"));
    out[QStringLiteral("type")] = isText(type) && TelemetryPrivacy::isFlagSafe(type.toString()) ? type.toString()
                                                                                                : QStringLiteral("OstrelError");
    const QVariant operation = output.value(QStringLiteral("failure_operation"));
    if (isText(operation)) {
        const QVariant code = output.value(QStringLiteral("failure_code"));
        out[QStringLiteral("value")] = operation.toString() + QStringLiteral(": ")
                                       + (isText(code) ? code.toString() : QStringLiteral("operation_failed"));
    } else {
        out[QStringLiteral("value")] = QStringLiteral("Ostrel operation failed");
    }
    // Counts as handled unless the mechanism says otherwise with a real boolean.
    bool handled = true;
    const QVariant mechanism = entry.value(QStringLiteral("mechanism"));
    if (mechanism.typeId() == QMetaType::QVariantMap) {
        const QVariant h = mechanism.toMap().value(QStringLiteral("handled"));
        if (isBool(h))
            handled = h.toBool();
    }
    out[QStringLiteral("mechanism")] = QVariantMap{{QStringLiteral("type"), QStringLiteral("generic")},
                                                   {QStringLiteral("handled"), handled}};
    const QVariant stack = entry.value(QStringLiteral("stacktrace"));
    if (stack.typeId() == QMetaType::QVariantMap) {
        if (auto frames = listOfMaps(stack.toMap().value(QStringLiteral("frames")))) {
            static const char *const frameKeys[] = {"function", "module", "in_app", "lineno", "colno",
                                                    "instruction_addr", "image_addr", "symbol_addr", "platform"};
            QVariantList kept;
            // Keeps the last 100 frames: of 130, those at index 30 to 129 remain in their order.
            const qsizetype from = std::max<qsizetype>(0, frames->size() - 100);
            for (qsizetype i = from; i < frames->size(); ++i) {
                const QVariantMap frame = frames->at(i).toMap();
                QVariantMap reduced;
                for (const char *k : frameKeys) {
                    const QString key = QString::fromLatin1(k);
                    if (frame.contains(key))
                        reduced[key] = frame.value(key);
                }
                kept.push_back(reduced);
            }
            out[QStringLiteral("stacktrace")] = QVariantMap{{QStringLiteral("frames"), kept}};
        }
    }
    return out;
}

QVariantMap debugImage(const QVariantMap &image)
{
    QVariantMap out;
    for (const char *k : {"type", "image_addr", "image_vmaddr", "image_size", "debug_id", "arch"}) {
        const QString key = QString::fromLatin1(k);
        if (image.contains(key))
            out[key] = image.value(key);
    }
    // Only the file name is kept, so the folders of the user's machine do not go out with it.
    const QVariant codeFile = image.value(QStringLiteral("code_file"));
    if (isText(codeFile))
        out[QStringLiteral("code_file")] = lastPathComponent(codeFile.toString());
    return out;
}

void applyExceptionRules(const QVariantMap &input, QVariantMap &output)
{
    const QVariant op = output.value(QStringLiteral("failure_operation"));
    const QVariant code = output.value(QStringLiteral("failure_code"));
    if (isText(op) && isText(code)) {
        const QVariant file = output.value(QStringLiteral("source_file"));
        const QVariant line = output.value(QStringLiteral("source_line"));
        // Groups equal failures by operation, code, file and line. A missing file leaves an empty
        // piece and a missing line gives 0, so the text then ends in "::0".
        output[QStringLiteral("$exception_fingerprint")] =
            QStringLiteral("operation:") + op.toString() + u':' + code.toString() + u':'
            + (isText(file) ? file.toString() : QString()) + u':'
            + QString::number(isNumber(line) ? qint64(line.toDouble()) : 0);
    }
    const QVariant route = output.value(QStringLiteral("route"));
    const QVariant status = output.value(QStringLiteral("status_code"));
    // Written second, so an event with both a route and a numeric status is grouped by request,
    // even if it also names an operation. Status 503 gives "request:", the route and ":503".
    if (isText(route) && isNumber(status))
        output[QStringLiteral("$exception_fingerprint")] =
            QStringLiteral("request:") + route.toString() + u':' + QString::number(qint64(status.toDouble()));

    const QVariant level = input.value(QStringLiteral("$exception_level"));
    // Any level other than "fatal", or none, becomes "error".
    output[QStringLiteral("$exception_level")] =
        isText(level) && level.toString() == QLatin1String("fatal") ? QStringLiteral("fatal") : QStringLiteral("error");

    // Read from the input because the general filter does not copy this list. At most the first
    // five entries are kept, and the key is always written, if only with an empty list.
    QVariantList entries;
    if (auto list = listOfMaps(input.value(QStringLiteral("$exception_list"))))
        for (qsizetype i = 0; i < std::min<qsizetype>(5, list->size()); ++i)
            entries.push_back(exceptionEntry(list->at(i).toMap(), output));
    output[QStringLiteral("$exception_list")] = entries;

    if (auto images = listOfMaps(input.value(QStringLiteral("$debug_images")))) {
        QVariantList kept;
        for (qsizetype i = 0; i < std::min<qsizetype>(100, images->size()); ++i)
            kept.push_back(debugImage(images->at(i).toMap()));
        output[QStringLiteral("$debug_images")] = kept;
    }

    // Failure reports are cut loose from session, group and person. This must come last, since the
    // general filter may already have copied these keys or set the two booleans to true.
    if (output.contains(QStringLiteral("failure_operation"))) {
        for (const char *k : {"$groups", "$session_id", "$window_id", "$anon_distinct_id"})
            output.remove(QString::fromLatin1(k));
        output[QStringLiteral("$process_person_profile")] = false;
        output[QStringLiteral("$is_identified")] = false;
    }
}

} // namespace

bool containsDisallowedFlagCharacters(const QString &text)
{
    // Empty text has no disallowed character and gives false, so isFlagSafe() tests for emptiness
    // itself.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
                        || u == '_' || u == '.';
        if (!ok)
            return true;
    }
    return false;
}

namespace TelemetryPrivacy {

bool isFlagSafe(const QString &text)
{
    return !text.isEmpty() && text.size() <= kMaxText && !containsDisallowedFlagCharacters(text);
}

std::optional<QVariantMap> sanitize(const QString &event, const QVariantMap &input)
{
    // These three names pass besides the product events; any other name makes the whole event
    // disappear.
    const bool clientEvent = event == QLatin1String("$identify") || event == QLatin1String("$feature_flag_called")
                             || event == QLatin1String("$exception");
    if (!clientEvent && !productEventFromWireName(event))
        return std::nullopt;

    // Starts empty instead of as a copy of the input, so a new property stays out until a rule for
    // it is added here.
    QVariantMap out;
    out[QStringLiteral("$geoip_disable")] = true;
    // Copies the value unchanged or leaves the key out; nothing is shortened or converted.
    auto copyIf = [&](const char *key, auto &&accept) {
        const QString k = QString::fromLatin1(key);
        const auto it = input.constFind(k);
        if (it != input.constEnd() && accept(*it))
            out[k] = *it;
    };
    auto shortText = [](const QVariant &v) { return isText(v) && v.toString().size() <= kMaxText; };
    auto nonNegative = [](const QVariant &v) {
        return isNumber(v) && std::isfinite(v.toDouble()) && v.toDouble() >= 0;
    };
    auto bounded = [](const QVariant &v) {
        if (!isNumber(v) || !std::isfinite(v.toDouble()))
            return false;
        // The fraction is cut before the comparison, so 1000000.9 passes and 1000001 does not. NaN
        // and infinity are refused above.
        const double whole = std::trunc(v.toDouble());
        return whole >= -kLineLimit && whole <= kLineLimit;
    };

    for (const char *k : {"environment", "platform", "app_version", "app_build", "$lib", "$lib_version", "$os",
                          "$os_version", "$session_id", "$window_id", "$anon_distinct_id"})
        copyIf(k, shortText);
    copyIf("status_code", nonNegative);
    copyIf("duration_ms", nonNegative);
    copyIf("failure_operation", [](const QVariant &v) { return isText(v) && failureOperationFromRawValue(v.toString()); });
    copyIf("failure_code", [](const QVariant &v) { return isText(v) && FailureDetails::knownCodes().count(v.toString()); });
    copyIf("native_error_code", bounded);
    copyIf("source_line", bounded);
    copyIf("source_file", [](const QVariant &v) { return isText(v) && isSourceFile(v.toString()); });
    copyIf("request_id", [](const QVariant &v) { return isText(v) && Uuid::parse(v.toString()); });
    copyIf("response_format", [](const QVariant &v) {
        return isText(v) && inSet(v.toString(), {"json", "html", "text", "empty", "other"});
    });
    copyIf("route", [](const QVariant &v) { return isText(v) && RouteTemplates::isKnownRoute(v.toString()); });
    copyIf("method", [](const QVariant &v) {
        return isText(v) && inSet(v.toString(), {"GET", "POST", "PATCH", "DELETE", "PUT"});
    });
    {
        const QVariant groups = input.value(QStringLiteral("$groups"));
        if (groups.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = groups.toMap();
            // One value that is not text discards all groups. Otherwise the map is rebuilt with
            // the organization alone, and only if that is a UUID.
            bool allText = true;
            for (const QVariant &v : map)
                allText = allText && isText(v);
            const QVariant org = map.value(QStringLiteral("organization"));
            if (allText && isText(org) && Uuid::parse(org.toString()))
                out[QStringLiteral("$groups")] = QVariantMap{{QStringLiteral("organization"), org}};
        }
    }
    copyIf("section", [](const QVariant &v) {
        return isText(v) && inSet(v.toString(), {"meetings", "tasks", "notes", "calendar", "search", "settings", "archive"});
    });
    copyIf("$process_person_profile", isBool);
    copyIf("$is_identified", isBool);

    auto flagValue = [](const QVariant &v) { return isBool(v) || (isText(v) && isFlagSafe(v.toString())); };
    if (event == QLatin1String("$feature_flag_called")) {
        const QVariant flag = input.value(QStringLiteral("$feature_flag"));
        // The response is considered only once the flag's name has passed, so it never goes out
        // without the name.
        if (isText(flag) && isFlagSafe(flag.toString())) {
            out[QStringLiteral("$feature_flag")] = flag;
            copyIf("$feature_flag_response", flagValue);
        }
    }
    for (auto it = input.constBegin(); it != input.constEnd(); ++it) {
        if (!it.key().startsWith(QLatin1String("$feature/")))
            continue;
        // 9 is the length of "$feature/": for "$feature/new-list" the name tested is "new-list". A
        // refused name or value drops just this key.
        if (isFlagSafe(it.key().mid(9)) && flagValue(*it))
            out[it.key()] = *it;
    }
    // Runs after all the copies, because its rules read the filtered fields in `out`.
    if (event == QLatin1String("$exception"))
        applyExceptionRules(input, out);
    return out;
}

} // namespace TelemetryPrivacy
} // namespace ostrel
