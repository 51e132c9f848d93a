#include "OstrelKit/Sync/OpSalvage.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Sync/SyncOpStorage.h"

namespace ostrel::OpSalvage {

std::vector<std::pair<qsizetype, qsizetype>> arrayElementSpans(const QByteArray &bytes)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n && QChar::isSpace(uchar(bytes[i])))
        ++i;
    if (i >= n || bytes[i] != '[')
        return spans;
    ++i;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    qsizetype start = -1;
    for (; i < n; ++i) {
        const char c = bytes[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (start < 0 && !QChar::isSpace(uchar(c)) && c != ',' && c != ']')
            start = i;
        switch (c) {
        case '"': inString = true; break;
        case '{':
        case '[': ++depth; break;
        case '}':
        case ']':
            if (depth == 0) {   // the array's own end
                if (start >= 0)
                    spans.emplace_back(start, i - start);
                return spans;
            }
            --depth;
            break;
        case ',':
            if (depth == 0 && start >= 0) {
                spans.emplace_back(start, i - start);
                start = -1;
            }
            break;
        default: break;
        }
    }
    return spans;   // truncated: the unfinished last element is left out
}

Result read(const QByteArray &bytes)
{
    Result result;
    try {
        const JsonDocument document(bytes);
        const JsonNode root = document.root();
        if (root.isArray()) {
            result.wasArray = true;
            result.complete = true;
            root.forEach([&](const JsonNode &entry) {
                try {
                    result.ops.push_back(SyncOpStorage::decode(entry));
                } catch (const std::exception &) {
                    result.complete = false;
                }
            });
        }
        return result;
    } catch (const JsonError &) {
        // not JSON as a whole: salvaged element by element below
    }
    // Not JSON as a whole: take what complete entries there are.
    for (const auto &[start, length] : arrayElementSpans(bytes)) {
        try {
            result.ops.push_back(SyncOpStorage::decode(bytes.mid(start, length)));
        } catch (const std::exception &) {
            // a damaged element is dropped; `complete` stays false so the file is kept aside
        }
    }
    return result;
}

} // namespace ostrel::OpSalvage
