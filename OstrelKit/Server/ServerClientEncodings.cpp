#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Base/JsonReader.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include <stdexcept>

namespace ostrel {

namespace {

// Letters, marks and numbers of any script, and "-", ".", "_", "~" stay as they are.
bool isFormAllowed(char32_t c)
{
    return c == U'-' || c == U'.' || c == U'_' || c == U'~' || isLetterMarkOrNumber(c);
}

QByteArray formValue(const QString &value)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    const auto codePoints = value.toUcs4();
    for (char32_t c : codePoints) {
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        if (isFormAllowed(c)) {
            out += utf8;
            continue;
        }
        for (unsigned char byte : utf8) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

} // namespace

QByteArray ServerClient::formEncoded(const QList<std::pair<QString, QString>> &pairs)
{
    QByteArray out;
    for (const auto &[key, value] : pairs) {
        if (!out.isEmpty())
            out += '&';
        out += key.toUtf8() + '=' + formValue(value);
    }
    return out;
}

QByteArray ServerClient::workSessionBody(const server::SessionMutation &mutation)
{
    auto object = nlohmann::ordered_json::parse(mutation.fields.begin(), mutation.fields.end(), nullptr, false);
    if (object.is_discarded() || !object.is_object())
        object = nlohmann::ordered_json::object();
    if (!mutation.baseVersion) {
        object["id"] = mutation.id.toStdString();
        object["task_id"] = mutation.taskID.toStdString();
    } else {
        object["operation_id"] = mutation.operationID.toStdString();
        object["base_version"] = *mutation.baseVersion;
    }
    return QByteArray::fromStdString(object.dump());
}

QString ServerClient::sha256(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open file for hashing: " + file.errorString().toStdString());
    QCryptographicHash digest(QCryptographicHash::Sha256);
    constexpr qint64 kChunk = 1'048'576;
    for (;;) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty())
            break;
        digest.addData(chunk);
    }
    return QString::fromLatin1(digest.result().toHex());
}

ServerClient::JSONArrayOrIgnored ServerClient::JSONArrayOrIgnored::decode(const JsonNode &node)
{
    JSONArrayOrIgnored out;
    if (!node.isArray())
        return out;
    QStringList strings;
    bool allText = true;
    node.forEach([&](const JsonNode &child) {
        if (!child.isString())
            allText = false;
        else if (allText)
            strings.append(child.string());
    });
    if (allText)
        out.strings = strings;
    return out;
}

ServerClient::Start ServerClient::Start::decode(const JsonNode &node)
{
    if (!node.isObject())
        node.fail(QStringLiteral("expected an object"));
    Start out;
    const JsonNode authorize = node["authorize_url"];
    if (!authorize.isString())
        authorize.fail(QStringLiteral("expected a text"));
    out.authorizeURL = authorize.string();
    const JsonNode state = node["state"];
    if (!state.isString())
        state.fail(QStringLiteral("expected a text"));
    out.state = state.string();
    return out;
}

} // namespace ostrel
