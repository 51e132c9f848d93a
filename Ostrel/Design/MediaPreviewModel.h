#pragma once

#include "OstrelKit/Media/MediaKind.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace Poppler {
class Document;
}

namespace ostrel {

struct PreviewImage {
    QImage image;
};
// Made by the media module (Ostrel/Design/MediaModule.h), whose code the document uses.
struct PreviewPdf {
    std::shared_ptr<Poppler::Document> document;
    int pages = 0;
    int pageCount() const { return pages; }
};
// A local file the player opens (the stored file itself, or a copy in the previews folder).
struct PreviewAudio {
    QString filePath;
};
using MediaPreviewContent = std::variant<PreviewImage, PreviewPdf, PreviewAudio>;

// The one full-window preview of an attachment opened from a note: presented at once, loading,
// then the content or a failure. Results of a load that a later open, a dismissal or a change of
// account, server or media epoch overtook are dropped. Main thread only.
class MediaPreviewModel : public QObject {
    Q_OBJECT
public:
    // Where bytes from outside come from; replaceable for tests. An empty result is a failure.
    struct Network {
        std::function<QCoro::Task<std::optional<QByteArray>>(QString key)> fetchUpload;
        std::function<QCoro::Task<std::optional<QByteArray>>(QUrl url)> fetchWeb;
    };

    explicit MediaPreviewModel(QObject *parent = nullptr);
    ~MediaPreviewModel() override;
    static MediaPreviewModel &shared();

    bool isPresented() const { return m_presented; }
    const std::optional<MediaPreviewContent> &content() const { return m_content; }
    QString name() const { return m_name; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    qint64 token() const { return m_token; }
    std::optional<QString> shownSrc() const { return m_shownSrc; }
    bool escapeMonitorInstalled() const { return m_escapeMonitor; }

    void open(const QString &src, const QString &name);
    void retry();
    void dismiss();

    // The content a source names, without touching any model. Never throws.
    static QCoro::Task<std::optional<MediaPreviewContent>> resolve(QString src, bool allowNetwork);
    // Bytes downloaded or read from the cache: an image without a kind; audio is written to the
    // previews folder under the hint's last path component.
    static std::optional<MediaPreviewContent> makeContent(const QByteArray &bytes, std::optional<MediaKind> kind,
                                                          const QString &nameHint);

    static Network &network();
    // Only https, or http to this machine, is fetched for a web image.
    static bool isFetchableWebURL(const QUrl &url);
    // The most a picture fetched from the web may hold.
    static constexpr qint64 kMaxWebPictureBytes = qint64(32) << 20;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> load(qint64 token, QString src);
    void installEscapeMonitor();
    void removeEscapeMonitor();

    bool m_presented = false;
    std::optional<MediaPreviewContent> m_content;
    QString m_name;
    bool m_loading = false;
    bool m_failed = false;
    qint64 m_token = 0;
    std::optional<QString> m_shownSrc;
    bool m_escapeMonitor = false;
};

} // namespace ostrel
