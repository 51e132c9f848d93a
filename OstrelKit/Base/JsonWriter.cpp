#include "OstrelKit/Base/JsonWriter.h"

namespace ostrel {

QByteArray writeSortedJson(const nlohmann::json &value)
{
    // nlohmann::json keeps objects in a std::map, so keys come out in byte order.
    const std::string text = value.dump();
    QByteArray out;
    out.reserve(qsizetype(text.size() + text.size() / 16));
    // "/" never appears in JSON structure, only inside strings.
    for (const char c : text) {
        if (c == '/')
            out.append("\\/", 2);
        else
            out.append(c);
    }
    return out;
}

QByteArray writeSortedJson(const nlohmann::ordered_json &value)
{
    return writeSortedJson(nlohmann::json::parse(value.dump()));
}

} // namespace ostrel
