#include "Ostrel/App/UpdateReadiness.h"

#include "OstrelKit/Base/InfoDictionary.h"

#include <QtCore/QUrl>

namespace ostrel::app {

void UpdateReadiness::setAvailability(Availability value)
{
    if (m_availability == value)
        return;
    m_availability = value;
    Q_EMIT changed();
}

void UpdateReadiness::setInstalling(bool value)
{
    if (m_installing == value)
        return;
    m_installing = value;
    Q_EMIT changed();
}

void UpdateReadiness::clear()
{
    m_installation = nullptr;
    setAvailability(Availability::none);
    setInstalling(false);
}

void UpdateReadiness::prepareInstallation(std::function<void()> action)
{
    m_installation = std::move(action);
    setAvailability(Availability::ready);
    setInstalling(false);
}

void UpdateReadiness::updateFound()
{
    if (!m_installation && m_availability != Availability::available)
        setAvailability(Availability::available);
}

bool updaterIsConfigured(const QVariantMap &info)
{
    const QVariant feed = info.value(QString::fromLatin1(kUpdateFeedKey));
    if (feed.typeId() != QMetaType::QString)
        return false;
    const QUrl url(feed.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    const QVariant key = info.value(QString::fromLatin1(kUpdatePublicKeyKey));
    if (key.typeId() != QMetaType::QString)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(key.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && decoded.decoded.size() == 32;
}

bool updaterIsConfigured()
{
    QVariantMap info;
    for (const char *key : {kUpdateFeedKey, kUpdatePublicKeyKey})
        if (const auto value = InfoDictionary::value(QString::fromLatin1(key)))
            info.insert(QString::fromLatin1(key), *value);
    return updaterIsConfigured(info);
}

SoftwareUpdater &SoftwareUpdater::shared()
{
    static SoftwareUpdater updater;
    return updater;
}

void SoftwareUpdater::start()
{
    if (m_started || !updaterIsConfigured())
        return;
    m_started = true;
}

void SoftwareUpdater::checkForUpdates()
{
    if (meetingBusy() || m_readiness.isInstalling())
        return;
    start();
    if (m_started)
        Q_EMIT checkRequested();
}

void SoftwareUpdater::installUpdate()
{
    if (meetingBusy())
        return;
    if (!m_readiness.isInstalling() && m_readiness.installation()) {
        m_readiness.setInstalling(true);
        m_readiness.installation()();
    }
}

} // namespace ostrel::app
