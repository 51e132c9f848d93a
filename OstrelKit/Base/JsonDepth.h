#pragma once

#include <cstddef>
#include <string_view>

namespace ostrel {

// How deeply JSON values may nest: the document is level 1 and each element or member (key and
// value) one level below its array or object. The client's reader refuses a deeper document and
// the service a deeper request body, so what one side sends the other can read.
inline constexpr std::size_t kJsonMaxDepth = 1024;

// Whether no value in `bytes` lies deeper than `limit`, found in one pass without parsing or
// recursion (brackets inside strings do not count). It says nothing about whether the bytes are
// valid JSON: a shallow body still goes to the parser, a deep one never does.
inline bool jsonNestingWithin(std::string_view bytes, std::size_t limit = kJsonMaxDepth)
{
    std::size_t open = 0;
    bool inString = false, escaped = false, inScalar = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '[':
        case '{':
            if (open >= limit)
                return false;
            ++open;
            inScalar = false;
            break;
        case ']':
        case '}':
            if (open > 0)
                --open;
            inScalar = false;
            break;
        case ',':
        case ':':
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            inScalar = false;
            break;
        case '"':
            if (open >= limit)
                return false;
            inString = true;
            inScalar = false;
            break;
        default:
            if (!inScalar) {
                if (open >= limit)
                    return false;
                inScalar = true;
            }
        }
    }
    return true;
}

} // namespace ostrel
