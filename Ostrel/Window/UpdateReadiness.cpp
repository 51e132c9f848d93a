/*
 * Checks a feed for a newer version, downloads and unpacks it, and activates it on request or when
 * the program quits. UpdateReadiness holds what the interface shows and the prepared action;
 * SoftwareUpdater drives it. start() loads the feed and key and arms a single-shot timer, and
 * runCheck() then goes from feed and signature to archive, unpacking and prepareInstallation().
 * From there either installUpdate() runs the action or installOnQuit() activates the pending
 * version. Errors caught during a check end in abort(), which clears the readiness so that a later
 * check can begin again.
 */
#include "Ostrel/Window/UpdateReadiness.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Base/HttpTransfer.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Update/UpdateInstaller.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>

#include <QtCore/QUrl>

namespace ostrel::app {

void UpdateReadiness::setAvailability(Availability value)
{
    // Listeners hear of real changes only, so repeated checks with the same outcome cause no
    // redraw.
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
    // The action goes first, so a listener to either change below no longer finds an installation
    // to run.
    m_installation = nullptr;
    setAvailability(Availability::none);
    setInstalling(false);
}

void UpdateReadiness::prepareInstallation(std::function<void()> action)
{
    // Stored before the state turns ready, so whoever reacts to the signal can already run it.
    m_installation = std::move(action);
    setAvailability(Availability::ready);
    setInstalling(false);
}

void UpdateReadiness::updateFound()
{
    // A prepared installation keeps its ready state; finding an update again must not set it back
    // to merely available.
    if (!m_installation && m_availability != Availability::available)
        setAvailability(Availability::available);
}

// Needs both a feed and a key: a strictly valid https URL with a host, and base64 that decodes
// without error to exactly 32 bytes. A key of 31 bytes fails, and so does a value that is not a
// string.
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

// Explains only a feed that is present but unusable. A missing or empty feed means updates are not
// set up and gives no message, an http address or a value that is not a string gives one, and the
// key is not looked at.
std::optional<QString> updaterFeedRefusal(const QVariantMap &info)
{
    const QVariant feed = info.value(QString::fromLatin1(kUpdateFeedKey));
    if (!feed.isValid() || (feed.typeId() == QMetaType::QString && feed.toString().isEmpty()))
        return std::nullopt;
    const QUrl url(feed.toString(), QUrl::StrictMode);
    if (feed.typeId() == QMetaType::QString && url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        return std::nullopt;
    return Strings::App::updatesNeedASecureFeed();
}

std::optional<QString> updaterFeedRefusal()
{
    QVariantMap info;
    if (const auto value = InfoDictionary::value(QString::fromLatin1(kUpdateFeedKey)))
        info.insert(QString::fromLatin1(kUpdateFeedKey), *value);
    return updaterFeedRefusal(info);
}

bool updaterIsConfigured()
{
    QVariantMap info;
    // Absent entries are left out of the map; they read back as invalid variants, which the type
    // tests turn down.
    for (const char *key : {kUpdateFeedKey, kUpdatePublicKeyKey})
        if (const auto value = InfoDictionary::value(QString::fromLatin1(key)))
            info.insert(QString::fromLatin1(key), *value);
    return updaterIsConfigured(info);
}

SoftwareUpdater::SoftwareUpdater()
{
    // The lambda captures nothing and takes its parameters by value, so they live in the
    // coroutine's own frame across the suspension.
    m_fetch = [](QUrl url, qint64 limit) -> QCoro::Task<QByteArray> {
        // One transfer object serves every call and is never deleted, so no destructor runs for it
        // at program exit.
        static HttpTransfer *transfer = new HttpTransfer;
        TransferRequest request;
        request.url = url;
        request.timeout = std::chrono::minutes(10);
        request.maxBodyBytes = limit;
        TransferReply reply;
        try {
            reply = co_await transfer->send(std::move(request));
        } catch (const TransferError &error) {
            // Only the size error gets the updater's own wording; other transfer errors travel on
            // unchanged.
            if (error.kind() == TransferError::Kind::TooLarge)
                throw update::UpdateError(update::UpdateError::Kind::download, Strings::App::theDownloadIsLargerThan());
            throw;
        }
        if (!reply.isSuccess())
            throw update::UpdateError(update::UpdateError::Kind::download,
                                      QStringLiteral("The update server answered %1.").arg(reply.status));
        // Measured again on the body itself. A body of exactly the limit passes.
        if (reply.body.size() > limit)
            throw update::UpdateError(update::UpdateError::Kind::download, Strings::App::theDownloadIsLargerThan());
        co_return reply.body;
    };
}

SoftwareUpdater &SoftwareUpdater::shared()
{
    static SoftwareUpdater updater;
    return updater;
}

// Call before start(): a feed set here makes start() skip the info dictionary for both the feed
// and the key.
void SoftwareUpdater::configure(const QUrl &feed, const QByteArray &publicKey)
{
    m_feed = feed;
    m_publicKey = publicKey;
}

void SoftwareUpdater::start()
{
    if (m_started)
        return;
    if (m_feed.isEmpty()) {
        // Not set up for updates: nothing starts, nothing is said (the menu tells a person why).
        if (!updaterIsConfigured())
            return;
        m_feed = QUrl(InfoDictionary::string(QString::fromLatin1(kUpdateFeedKey)).value_or(QString()));
        m_publicKey = QByteArray::fromBase64(
            InfoDictionary::string(QString::fromLatin1(kUpdatePublicKeyKey)).value_or(QString()).toLatin1());
    }
    // Set only once a feed is in place, so a start without configuration can be tried again, as
    // checkForUpdates() does.
    m_started = true;
    UserDefaults &defaults = UserDefaults::standard();
    // A setting that was never stored counts as on, here and for downloads.
    m_automaticChecks = defaults.boolValue(QString::fromLatin1(kAutomaticChecksKey)).value_or(true);
    m_automaticDownloads = defaults.boolValue(QString::fromLatin1(kAutomaticDownloadsKey)).value_or(true);
    m_schedule.setSingleShot(true);
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        // The timer fires once, so the next round is armed before the check; a check that is
        // skipped or fails does not end the schedule.
        reschedule(kScheduledCheckMs);
        runScheduledCheck();
    });
    reschedule(kFirstScheduledCheckMs);
}

void SoftwareUpdater::reschedule(int milliseconds)
{
    // Starting a running timer begins its wait anew, so there is never more than one scheduled
    // check outstanding.
    if (m_started && m_automaticChecks)
        m_schedule.start(milliseconds);
    else
        m_schedule.stop();
}

void SoftwareUpdater::setAutomaticallyChecks(bool on)
{
    if (on == m_automaticChecks)
        return;
    m_automaticChecks = on;
    // Switching on waits a full regular interval from now, not the shorter or longer first one;
    // switching off stops the timer.
    reschedule(kScheduledCheckMs);
}

QCoro::Task<> SoftwareUpdater::runScheduledCheck()
{
    // A round that falls into a meeting or an installation is dropped, not postponed; the timer
    // already runs for the next one.
    if (!m_automaticChecks || meetingBusy() || m_readiness.isInstalling())
        co_return;
    // Nobody asked: a feed out of reach (offline) is no notice at every start.
    co_await runCheck(m_automaticDownloads, false);
}

void SoftwareUpdater::checkForUpdates()
{
    if (meetingBusy() || m_readiness.isInstalling())
        return;
    // Does nothing when already started. Without a usable configuration m_started stays false and
    // no check follows.
    start();
    if (m_started)
        runCheck();
}

void SoftwareUpdater::installUpdate()
{
    if (meetingBusy())
        return;
    if (!m_readiness.isInstalling() && m_readiness.installation()) {
        // Marked before the action runs, so a second request during the installation is turned
        // away by the test above.
        m_readiness.setInstalling(true);
        m_readiness.installation()();
    }
}

void SoftwareUpdater::abort(const QString &message, const std::exception *error, bool tell)
{
    m_pending.reset();
    // Drops the prepared action as well, which would otherwise keep runCheck() from ever checking
    // again.
    m_readiness.clear();
    if (error)
        FailureScope::shared().report(FailureOperation::updater, *error);
    else
        FailureScope::shared().report(FailureOperation::updater);
    qCCritical(Log::app()).noquote() << "Update stopped:" << message;
    // The flag governs only the notice to the person; the report and the log entry are made either
    // way.
    if (tell)
        Q_EMIT stopped(message);
}

QCoro::Task<> SoftwareUpdater::runCheck(bool download, bool asked)
{
    // One check at a time, and none once an installation is prepared, so the unpacked version is
    // not replaced while it waits.
    if (!m_started || m_checking || m_readiness.installation())
        co_return;
    m_checking = true;
    const auto done = qScopeGuard([this] { m_checking = false; });
    QPointer<SoftwareUpdater> self(this);
    const QString current = m_currentVersion.isEmpty() ? AppVersion::shortVersion() : m_currentVersion;
    const QString program = m_programPath.isEmpty() ? QCoreApplication::applicationFilePath() : m_programPath;
    try {
        // Each download has its own ceiling: 4 MiB, or 4,194,304 bytes, for the feed and 4096
        // bytes for its signature.
        const QByteArray feed = co_await m_fetch(m_feed, 4 * 1024 * 1024);
        const QByteArray signature = co_await m_fetch(update::feedSignatureURL(m_feed), 4096);
        const auto item = update::newestUpdate(feed, signature, m_publicKey, current);
        if (!self)
            co_return;
        if (!item) {
            // Nothing newer: the quiet outcome, neither reported nor logged.
            m_readiness.clear();
            co_return;
        }
        // Announced before the download is decided on, so the update shows as available even when
        // this check stops here.
        m_readiness.updateFound();
        if (!download)
            co_return;
        const auto placement = update::UpdateInstaller::placementOf(program);
        if (!placement)
            co_return; // a package install: the update is only reported
        // The length stated in the feed is tested before anything is fetched, and then serves as
        // the download limit, so a longer archive is refused.
        if (item->length > update::UpdateInstaller::kMaxArchiveBytes)
            throw update::UpdateError(update::UpdateError::Kind::download, Strings::App::theUpdateIsTooLarge());
        const QByteArray archive = co_await m_fetch(item->url, item->length);
        if (!self)
            co_return;
        const update::UpdateInstaller installer(placement->root);
        // The worker gets copies of the installer, item, archive and key, so it reads no member of
        // this object from another thread.
        const QByteArray key = m_publicKey;
        // Unpacked off the main thread; the future is made in a statement of its own, so that no
        // temporary of the await expression has to live across the suspension.
        QFuture<std::exception_ptr> unpacking = QtConcurrent::run([installer, chosen = *item, archive, key]() -> std::exception_ptr {
            try {
                installer.unpack(chosen, archive, key);
                return {};
            } catch (...) {
                // The error comes back as a value and is rethrown after the await, so the handlers
                // below treat it like a failed download.
                return std::current_exception();
            }
        });
        const std::exception_ptr unpacked = co_await unpacking;
        if (unpacked)
            std::rethrow_exception(unpacked);
        if (!self)
            co_return;
        // Two routes lead to activation: the pending record serves installOnQuit(), the prepared
        // action serves installUpdate().
        m_pending = Pending{placement->root, item->version};
        m_readiness.prepareInstallation([this, root = placement->root, version = item->version,
                                         path = placement->programPath] { install(root, version, path); });
    } catch (const update::UpdateError &error) {
        // An update error shows its own text; other exceptions get a general sentence, with the
        // details going to the report.
        if (self)
            abort(QString::fromStdString(error.what()), &error, asked);
    } catch (const std::exception &error) {
        if (self)
            abort(Strings::App::theUpdateCouldNotBe(), &error, asked);
    }
}

void SoftwareUpdater::installOnQuit()
{
    // Nothing is left to do on quit when no version is unpacked, an installation is under way, or
    // install() has already activated one and set the program to relaunch.
    if (!m_pending || m_readiness.isInstalling() || !m_readiness.installation() || !m_relaunchProgram.isEmpty())
        return;
    // Taking the record out empties it, so a second call cannot activate the same version again.
    const Pending pending = *std::exchange(m_pending, std::nullopt);
    try {
        update::UpdateInstaller(pending.root).activate(pending.version);
    } catch (const update::UpdateError &error) {
        // The program is ending: the failure is only logged; the next start checks again.
        FailureScope::shared().report(FailureOperation::updater, error);
        qCCritical(Log::app()).noquote() << "Update stopped:" << QString::fromStdString(error.what());
    }
}

void SoftwareUpdater::install(const QString &root, const QString &version, const QString &programPath)
{
    // Cleared first, so the quit requested below does not activate the version a second time
    // through installOnQuit().
    m_pending.reset();
    try {
        update::UpdateInstaller(root).activate(version);
    } catch (const update::UpdateError &error) {
        abort(QString::fromStdString(error.what()), &error);
        return;
    }
    // Set only after activation succeeded. With root "/opt/app" and program path "bin/app" it
    // becomes "/opt/app/current/bin/app".
    m_relaunchProgram = root + QStringLiteral("/current/") + programPath;
    if (requestQuit)
        requestQuit();
}

bool SoftwareUpdater::relaunchAfterExit(const QString &program)
{
    // The new process would meet this one's single-instance lock: it waits until this id is gone.
    // Both values travel as arguments, never as part of the script.
    static const QString script = QStringLiteral("while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$2\"");
    // The shell sees "ostrel-relaunch" as $0, this process id as $1 and the program as $2. Signal
    // 0 sends nothing and only tests whether the process exists, so the loop looks every tenth of
    // a second, and exec then replaces the shell with the program. The result tells whether the
    // shell started, not whether the program did.
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), script, QStringLiteral("ostrel-relaunch"),
                                    QString::number(QCoreApplication::applicationPid()), program});
}

} // namespace ostrel::app

#include "moc_UpdateReadiness.cpp"
