/*
 * Loads the account photo for the current server, session and key, and shows it only while those
 * three still match. appear(), setKey() and identityMayHaveChanged() lead to restart(), which
 * cancels the old load and starts load() under a new run number. load() tries the cache, then the
 * service, and checks after the wait that its result is still wanted.
 */
#include "OstrelKit/Auth/ProfileAvatarModel.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/ProfileAvatar.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/AppIdentity.h"

#include <QtCore/QPointer>

namespace ostrel {

namespace {

QCoro::Task<QByteArray> fetchFromService(QString key, CancellationToken cancellation)
{
    // The client lives in the coroutine frame, so it lasts until the download has ended.
    const ServerClient client(std::move(cancellation));
    ServerClient::FetchedUpload fetched = co_await client.fetchUpload(std::move(key));
    co_return std::move(fetched.data);
}

} // namespace

ProfileAvatarModel::Services ProfileAvatarModel::live(std::function<QVariant(const QByteArray &)> decodeThumbnail)
{
    Services services;
    services.serverURL = [] { return AppIdentity::serverURLString(); };
    services.sessionGeneration = [] { return AuthClient::shared().sessionGeneration().uuidString(); };
    services.fetch = fetchFromService;
    services.cache = RemoteImageCache::standard();
    services.decodeThumbnail = std::move(decodeThumbnail);
    return services;
}

ProfileAvatarModel::ProfileAvatarModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

ProfileAvatarModel::~ProfileAvatarModel()
{
    cancelRunning();
}

QString ProfileAvatarModel::currentIdentity() const
{
    return ProfileAvatar::loadIdentity(m_services.serverURL(), m_services.sessionGeneration(), m_key);
}

QVariant ProfileAvatarModel::shownImage() const
{
    // The identity is worked out anew at each call, so a photo stops showing as soon as the
    // session changes, even before a restart.
    if (m_loaded && m_loaded->identity == currentIdentity())
        return m_loaded->image;
    return {};
}

void ProfileAvatarModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT changed();
}

void ProfileAvatarModel::setKey(const std::optional<QString> &key)
{
    if (key == m_key)
        return;
    m_key = key;
    Q_EMIT changed();
    identityMayHaveChanged();
}

void ProfileAvatarModel::appear()
{
    m_visible = true;
    // A load already running for this identity is left alone; one that has finished is started
    // again.
    if (!m_running || m_taskIdentity != currentIdentity())
        restart();
}

void ProfileAvatarModel::disappear()
{
    m_visible = false;
    cancelRunning();
}

void ProfileAvatarModel::identityMayHaveChanged()
{
    // While hidden nothing is loaded; the next appear() compares the identity again.
    if (!m_visible)
        return;
    if (m_taskIdentity != currentIdentity())
        restart();
    else
        Q_EMIT changed();
}

void ProfileAvatarModel::cancelRunning()
{
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
    m_running = false;
}

void ProfileAvatarModel::restart()
{
    cancelRunning();
    // A fresh task starts from nothing: the old image is dropped before anything is awaited.
    m_loaded.reset();
    m_taskIdentity = currentIdentity();
    m_cancel.emplace();
    m_running = true;
    // Raised before load() starts, because load() copies it to recognise its own run.
    ++m_run;
    Q_EMIT changed();
    load(m_taskIdentity, m_key, m_cancel->token());
}

void ProfileAvatarModel::finish(quint64 run)
{
    // An older run that ends late must not clear the running flag of its successor: run 1 ending
    // while m_run is 2 is ignored.
    if (run != m_run)
        return;
    m_running = false;
    Q_EMIT loadEnded();
}

QCoro::Task<void> ProfileAvatarModel::load(QString identity, std::optional<QString> key, CancellationToken cancellation)
{
    const quint64 run = m_run;
    QPointer<ProfileAvatarModel> self(this);
    // Whether this task may still touch the state: not cancelled, model alive, identity unchanged.
    auto current = [&] {
        // The model is tested first, since the identity can be asked only while it is alive.
        return self && !cancellation.isCancelled() && self->currentIdentity() == identity;
    };

    if (!key) {
        finish(run);
        co_return;
    }

    QByteArray bytes;
    std::optional<RemoteImageCache::Entry> cached;
    if (m_services.cache)
        cached = m_services.cache->read(*key);
    if (cached) {
        m_services.cache->markUsed(*key);
        bytes = std::move(cached->data);
    } else {
        // The service is asked only on a cache miss; a failure leaves the initials or the icon.
        const auto fetch = m_services.fetch;
        bool fetched = false;
        try {
            // Calls the copy held in the coroutine, which outlives the model if that is deleted
            // during the wait.
            bytes = co_await fetch(*key, cancellation);
            fetched = true;
        } catch (...) {
            // `fetched` stays false: the initials or the icon stay
        }
        // Comes before the cache write, so bytes fetched for a cancelled load or an old identity
        // are not stored.
        if (!current()) {
            if (self)
                finish(run);
            co_return;
        }
        if (!fetched) {
            finish(run);
            co_return;
        }
        if (m_services.cache)
            m_services.cache->store(*key, bytes);
    }

    if (!current()) {
        if (self)
            finish(run);
        co_return;
    }
    QVariant image = m_services.decodeThumbnail(bytes);
    // Bytes that are no picture leave m_loaded empty, and the load still ends normally.
    if (!image.isNull()) {
        m_loaded = Loaded{identity, std::move(image)};
        Q_EMIT changed();
    }
    finish(run);
}

} // namespace ostrel

#include "moc_ProfileAvatarModel.cpp"
