#pragma once

// What the editor's three URL schemes answer, apart from the web engine that asks: the web
// engine's handlers (Platform/WebSchemes) only hand these answers on. Every name from a page is
// decoded first and then judged, files are read only from inside their store's folder, and only
// media types of the allow-list (images but SVG, audio, video, PDF) are ever answered.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Media/MediaAccess.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ostrel {

struct SchemeAnswer {
    QByteArray data;
    QString mime;
};

namespace LocalSchemeAnswers {
// "ostrel-image://<image id>": the stored image; path, query and fragment are ignored.
std::optional<SchemeAnswer> image(const QUrl &url);
// "ostrel-media://<stored name>": the stored PDF or audio file; path, query and fragment ignored.
std::optional<SchemeAnswer> media(const QUrl &url);
} // namespace LocalSchemeAnswers

// The requests of "ostrel-remote://<key>": served from the remote image cache, else fetched
// through the service with the user's authorisation and delivered only while the media ticket
// taken at the start is still valid. Each request is answered or failed at most once, and never
// after it was stopped. Main thread only.
class RemoteSchemeRequests {
public:
    using TaskID = std::uint64_t;
    using Fetch = std::function<QCoro::Task<SchemeAnswer>(QString key, CancellationToken cancellation)>;
    struct Task {
        std::function<void(const SchemeAnswer &)> answer;
        std::function<void()> fail;
    };

    // The default fetch asks the service for the upload's address and fetches it.
    explicit RemoteSchemeRequests(Fetch fetch = {});
    ~RemoteSchemeRequests();
    RemoteSchemeRequests(const RemoteSchemeRequests &) = delete;
    RemoteSchemeRequests &operator=(const RemoteSchemeRequests &) = delete;

    void start(TaskID id, const QUrl &url, Task task);
    void stop(TaskID id);
    bool isLive(TaskID id) const;
    std::size_t runningJobs() const;

    static Fetch serviceFetch();

private:
    struct State;
    static QCoro::Task<> serve(std::shared_ptr<State> state, TaskID id, QUrl url, CancellationToken cancellation);
    std::shared_ptr<State> m_state;
};

} // namespace ostrel
