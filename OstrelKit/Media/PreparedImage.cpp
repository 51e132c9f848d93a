/*
 * Keeps one list of the image types a web page shows, built at first use and then shared.
 */
#include "OstrelKit/Media/PreparedImage.h"

namespace ostrel {

const QStringList &PreparedImage::webMIMETypes()
{
    static const QStringList types{QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                                   QStringLiteral("image/gif"), QStringLiteral("image/webp")};
    return types;
}

} // namespace ostrel
