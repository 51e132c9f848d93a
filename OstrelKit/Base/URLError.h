#pragma once

#include <exception>

namespace ostrel {

// The URL-loading error codes that callers tell apart from service and connectivity failures:
// a reply the client refused, an address or request it could not form.
class URLError : public std::exception {
public:
    enum Code {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        badServerResponse = -1011,
        unsupportedURL = -1002,
        cannotDecodeContentData = -1016,
        cannotParseResponse = -1017,
    };
    explicit URLError(Code code) : m_code(code) {}
    Code code() const { return m_code; }
    const char *what() const noexcept override;

private:
    Code m_code;
};

} // namespace ostrel
