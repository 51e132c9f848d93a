#include "Ostrel/Editor/EditorPageMessage.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <cmath>

namespace ostrel {

namespace {

std::optional<QString> pageString(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<double> pageDouble(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

// Any number, truncated toward zero; out of range or not finite counts as absent.
std::optional<qint64> pageInteger(const QJsonObject &body, const char *key)
{
    const std::optional<double> value = pageDouble(body, key);
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 9.0e18)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(*value));
}

std::optional<QStringList> pageStrings(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

} // namespace

std::optional<QRectF> editorRect(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    double numbers[4];
    const char *keys[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const QJsonValue v = object.value(QLatin1String(keys[i]));
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return std::nullopt;
        numbers[i] = v.toDouble();
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRectF(numbers[0], numbers[1], numbers[2], numbers[3]);
}

std::optional<EditorCopyPayload> EditorCopyPayload::decode(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    EditorCopyPayload payload;
    const auto html = pageString(object, "html");
    const auto rich = pageString(object, "richTextHTML");
    const auto text = pageString(object, "text");
    const auto images = pageStrings(object, "images");
    const auto markers = pageStrings(object, "markers");
    const QJsonValue imageOnly = object.value(QLatin1String("imageOnly"));
    if (!html || !rich || !text || !images || !markers || !imageOnly.isBool())
        return std::nullopt;
    const QJsonValue token = object.value(QLatin1String("clipboardToken"));
    if (!token.isUndefined() && !token.isNull() && !token.isString())
        return std::nullopt;
    payload.html = *html;
    payload.richTextHTML = *rich;
    payload.text = *text;
    payload.images = *images;
    payload.markers = *markers;
    payload.imageOnly = imageOnly.toBool();
    if (token.isString())
        payload.clipboardToken = token.toString();
    return payload;
}

std::optional<EditorPageMessage> EditorPageMessage::decode(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    const auto type = pageString(object, "type");
    if (!type)
        return std::nullopt;
    EditorPageMessage message;
    message.type = *type;
    message.markdown = pageString(object, "markdown");
    message.px = pageDouble(object, "px");
    message.q = pageString(object, "q");
    message.token = pageInteger(object, "token");
    message.href = pageString(object, "href");
    message.items = pageStrings(object, "items");
    message.listID = pageInteger(object, "listID");
    message.action = pageString(object, "action");
    message.gen = pageInteger(object, "gen");
    message.doc = pageString(object, "doc");
    const QJsonValue regions = object.value(QLatin1String("regions"));
    if (regions.isArray()) {
        std::vector<QMap<QString, double>> list;
        bool ok = true;
        for (const QJsonValue &entry : regions.toArray()) {
            if (!entry.isObject()) {
                ok = false;
                break;
            }
            QMap<QString, double> numbers;
            const QJsonObject region = entry.toObject();
            for (auto it = region.begin(); it != region.end(); ++it) {
                if (!it.value().isDouble()) {
                    ok = false;
                    break;
                }
                numbers.insert(it.key(), it.value().toDouble());
            }
            if (!ok)
                break;
            list.push_back(numbers);
        }
        if (ok)
            message.regions = std::move(list);
    }
    message.floating = pageString(object, "floating");
    if (message.type == QLatin1String("copyImages"))
        message.copyPayload = EditorCopyPayload::decode(body);
    message.src = pageString(object, "src");
    message.mediaKind = pageString(object, "mediaKind");
    message.name = pageString(object, "name");
    message.tag = pageString(object, "tag");
    message.anchor = editorRect(object.value(QLatin1String("anchor")));
    const QJsonValue applied = object.value(QLatin1String("applied"));
    if (applied.isBool())
        message.applied = applied.toBool();
    return message;
}

} // namespace ostrel
