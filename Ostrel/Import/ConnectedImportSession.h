#pragma once

// Notion and Todoist are read by the service on the user's behalf: the service starts a
// connection, the user consents in the browser, the service lists the account's containers and
// previews the chosen ones as candidates. Main thread only; every reset, cancel and connection
// attempt gives the session a new generation, and work started under an older one drops its result.

#include "OstrelKit/Import/GuidedImportSource.h"
#include "OstrelKit/Import/ImportDraft.h"
#include "OstrelKit/Server/ImportReplies.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class OAuthSession;

// The four requests the session sends; the service client answers them in the program.
class ImportSourceTransport {
public:
    virtual ~ImportSourceTransport() = default;
    virtual QCoro::Task<ImportSourceStart> startConnection(QString source) = 0;
    virtual QCoro::Task<std::vector<ImportSourceContainer>> listContainers(QString id) = 0;
    virtual QCoro::Task<ImportSourceContent> previewContent(QString id, QSet<QString> selected) = 0;
    virtual QCoro::Task<> disconnect(QString id) = 0;
};

class ServerImportSourceTransport final : public ImportSourceTransport {
public:
    QCoro::Task<ImportSourceStart> startConnection(QString source) override;
    QCoro::Task<std::vector<ImportSourceContainer>> listContainers(QString id) override;
    QCoro::Task<ImportSourceContent> previewContent(QString id, QSet<QString> selected) override;
    QCoro::Task<> disconnect(QString id) override;
};

class ConnectedImportSession : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t defaultRetainedBodyBytes = 64LL * 1024 * 1024;

    ConnectedImportSession(OAuthSession &browser, std::shared_ptr<ImportSourceTransport> client,
                           std::int64_t maximumRetainedBodyBytes = defaultRetainedBodyBytes, QObject *parent = nullptr);
    ~ConnectedImportSession() override;

    const std::vector<ImportSourceContainer> &containers() const { return m_containers; }
    const QSet<QString> &selected() const { return m_selected; }
    void setSelected(QSet<QString> selected);
    bool loaded() const { return m_loaded; }
    bool busy() const { return m_busy; }
    bool connecting() const { return m_connecting; }
    const std::optional<QString> &id() const { return m_id; }
    QUuid generation() const { return m_generation; }

    // Connects Notion or Todoist and lists its containers; any other source, or a busy session,
    // does nothing. With `preservingSelection` the shown containers and choice stay while
    // reconnecting and come back when the attempt fails. Throws what the attempt failed with.
    QCoro::Task<> connect(GuidedImportSource source, bool preservingSelection);
    // The chosen containers' content, one preview at a time; none when there is nothing to read
    // or the work was superseded.
    QCoro::Task<std::optional<ImportDraft>> makeDraft();
    void reset();
    void cancelWork();

    // The one host each provider's consent page may be on (a setting).
    static QString authorizationHost(GuidedImportSource source);
    static bool authorizeURLAccepted(const QUrl &url, GuidedImportSource source);

signals:
    void changed();

private:
    void setBusy(bool value);
    void setConnecting(bool value);
    void setLoaded(bool value);
    void setID(std::optional<QString> value);
    void setContainers(std::vector<ImportSourceContainer> value);
    void finishConnection(const QUuid &token);
    void finishRead(const QUuid &token);
    bool superseded(const QUuid &token) const { return m_generation != token; }
    void disconnectInBackground(const QString &id);

    std::vector<ImportSourceContainer> m_containers;
    QSet<QString> m_selected;
    bool m_loaded = false;
    bool m_busy = false;
    bool m_connecting = false;
    std::optional<QString> m_id;
    QUuid m_generation = QUuid::createUuid();
    QPointer<OAuthSession> m_browser;
    std::int64_t m_maximumRetainedBodyBytes;
    std::shared_ptr<ImportSourceTransport> m_client;
};

} // namespace ostrel
