#pragma once

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Media/RemoteImageCache.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>
#include <optional>

namespace ostrel {

// The state behind the small round account picture: the name, the photo's upload key and the
// photo loaded for them. A loaded photo carries the load identity (server, session, key) it was
// loaded for and counts only while that identity is current, so another account's or another
// session's photo is never shown.
class ProfileAvatarModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<QString()> serverURL;
        std::function<QString()> sessionGeneration;
        // The photo's bytes from the service; throws on any failure.
        std::function<QCoro::Task<QByteArray>(QString key, CancellationToken cancellation)> fetch;
        std::optional<RemoteImageCache> cache;
        // A decoded thumbnail (at most 512 pixels on its longer side) held in a QVariant so this
        // layer needs no image library; a null QVariant when the bytes are no picture.
        std::function<QVariant(const QByteArray &bytes)> decodeThumbnail;
    };
    // The running program's: its server, the shared authentication client's session, the server
    // client's upload download and the remote image cache in the support folder.
    static Services live(std::function<QVariant(const QByteArray &)> decodeThumbnail);

    struct Loaded {
        QString identity;
        QVariant image;
    };

    explicit ProfileAvatarModel(Services services, QObject *parent = nullptr);
    ~ProfileAvatarModel() override;

    const QString &name() const { return m_name; }
    const std::optional<QString> &key() const { return m_key; }
    const std::optional<Loaded> &loaded() const { return m_loaded; }
    QString currentIdentity() const;
    // The loaded image when it belongs to the current identity; a null QVariant otherwise.
    QVariant shownImage() const;
    bool isLoading() const { return m_running; }

    void setName(const QString &name);
    void setKey(const std::optional<QString> &key);

    // Shown: the load task runs for the current identity. Hidden: it is cancelled.
    void appear();
    void disappear();
    // Looks at the identity again (after a sign-in, say); restarts the load when it changed.
    void identityMayHaveChanged();

Q_SIGNALS:
    void changed();
    void loadEnded();

private:
    void restart();
    void cancelRunning();
    QCoro::Task<void> load(QString identity, std::optional<QString> key, CancellationToken cancellation);
    void finish(quint64 run);

    Services m_services;
    QString m_name;
    std::optional<QString> m_key;
    std::optional<Loaded> m_loaded;
    bool m_visible = false;
    bool m_running = false;
    QString m_taskIdentity;
    quint64 m_run = 0;
    std::optional<CancellationSource> m_cancel;
};

} // namespace ostrel
