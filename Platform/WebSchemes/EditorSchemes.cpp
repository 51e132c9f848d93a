#include "Platform/WebSchemes/EditorSchemes.h"

#include "OstrelKit/Media/ImageRefs.h"
#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Media/MediaStore.h"
#include "Platform/WebSchemes/EditorSchemeHandlers.h"

#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineUrlScheme>

namespace ostrel::EditorSchemes {

void registerEditorSchemes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (const QString &name : {ImageStore::scheme(), MediaStore::scheme(), ImageRefs::remoteScheme()}) {
        QWebEngineUrlScheme scheme(name.toLatin1());
        // "scheme://host/path": the host is the image id, the stored name or the key's first
        // segment. Secure, so an https or local page may show them; nothing more is granted.
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

void installHandlers(QWebEngineProfile *profile)
{
    profile->installUrlSchemeHandler(ImageStore::scheme().toLatin1(), new LocalImageSchemeHandler(profile));
    profile->installUrlSchemeHandler(MediaStore::scheme().toLatin1(), new LocalMediaSchemeHandler(profile));
    profile->installUrlSchemeHandler(ImageRefs::remoteScheme().toLatin1(), new RemoteImageSchemeHandler(profile));
}

} // namespace ostrel::EditorSchemes
