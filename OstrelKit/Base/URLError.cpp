#include "OstrelKit/Base/URLError.h"

namespace ostrel {

const char *URLError::what() const noexcept
{
    switch (m_code) {
    case badURL: return "bad URL";
    case unsupportedURL: return "unsupported URL";
    case cannotParseResponse: return "cannot parse response";
    case cannotDecodeContentData: return "cannot decode content data";
    case timedOut: return "timed out";
    case badServerResponse: return "bad server response";
    case cancelled: return "cancelled";
    case unknown: break;
    }
    return "URL error";
}

} // namespace ostrel
