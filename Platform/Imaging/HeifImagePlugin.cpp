// Built into our own libraries, not loaded from Qt's plugin folder.
#define QT_STATICPLUGIN

#include "Platform/Imaging/HeifImagePlugin.h"

#include "Platform/Imaging/HeifImageHandler.h"

#include <QtCore/QtPlugin>
#include <QtGui/QImageIOPlugin>

#include <mutex>

// At global scope: the registration function moc writes is named after the bare class name.
class OstrelHeifImageIOPlugin final : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "HeifImagePlugin.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override
    {
        if (format == "heic" || format == "heif")
            return CanRead;
        if (!format.isEmpty() || !device || !device->isReadable())
            return {};
        return ostrel::HeifImageHandler::canRead(device) ? CanRead : Capabilities();
    }

    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override
    {
        auto *handler = new ostrel::HeifImageHandler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("heic") : format);
        return handler;
    }
};

extern const QStaticPlugin qt_static_plugin_OstrelHeifImageIOPlugin();

namespace ostrel::HeifImagePlugin {

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { qRegisterStaticPluginFunction(qt_static_plugin_OstrelHeifImageIOPlugin()); });
}

} // namespace ostrel::HeifImagePlugin

#include "HeifImagePlugin.moc"
