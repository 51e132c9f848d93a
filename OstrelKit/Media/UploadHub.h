#pragma once

// The persistent queue of files waiting for upload (images of ImageStore, PDFs and audio of
// MediaStore), each tied to the document whose body refers to it by its local reference, and
// beside it the queue of recognised texts waiting for the uploaded file's reference. Both live in
// "pending-uploads.json" and "pending-upload-texts.json". One upload run per queued file sends
// it, has the document's reference rewritten, tells open editors and deletes the local copy two
// minutes later. Main thread only.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Media/PreparedImage.h"
#include "OstrelKit/Media/UploadEntry.h"
#include "OstrelKit/Server/SyncTransport.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace ostrel {

// What the upload run needs of the document saves.
class UploadDocuments {
public:
    virtual ~UploadDocuments() = default;
    // Replaces every occurrence of `from` by `to` in the document's newest body and saves it;
    // false when no copy of the document holding `from` was found, true without a save when the
    // newest copy already holds `to` instead.
    virtual bool replaceReference(server::SaveKind kind, const QString &id, const QString &from, const QString &to) = 0;
};

class UploadHub : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<std::shared_ptr<SyncTransport>()> transport;
        std::function<UploadDocuments *()> documents;
        ImagePreparer prepareImage;
        // The pause between attempts; by default a timer sleep.
        std::function<QCoro::Task<>(std::chrono::milliseconds)> pause;
        std::function<Date()> now;
        std::chrono::milliseconds deleteDelay{std::chrono::seconds(120)};
    };

    static constexpr int kAttemptsPerRun = 5;
    static constexpr int kMaxPixel = 2560;
    static constexpr qint64 kMaxBytes = 1500000;
    static constexpr qint64 kCacheSeedLimit = 8388608;

    UploadHub(QString directory, Services services, QObject *parent = nullptr);
    ~UploadHub() override;

    // The process-wide hub, in the support folder; the program installs it once at start.
    static UploadHub *shared();
    static void installShared(UploadHub *hub);

    const std::vector<UploadEntry> &entries() const { return m_entries; }
    const std::vector<UploadTextEntry> &textEntries() const { return m_textEntries; }
    const QSet<QString> &uploading() const { return m_uploading; }
    const QSet<QString> &submittingText() const { return m_submittingText; }
    const std::vector<UploadDeletion> &pendingDeletions() const { return m_deletions; }
    bool isLoaded() const { return m_loaded; }
    int pendingCount() const;
    bool isUploading() const { return !m_uploading.isEmpty(); }
    // Queued files whose last run ended with every attempt failed.
    int failingCount() const;

    void enqueue(const QString &id, const QString &ext, server::SaveKind kind, const QString &docID,
                 std::optional<MediaKind> media, bool needsText);
    void setText(const std::optional<QString> &text, const QString &id);
    void queueText(const QString &id, const std::optional<QString> &ref, const std::optional<QString> &text);
    void dropLocked(server::SaveKind kind, const QString &docID);
    void resume();
    void reset();

    void loadIfNeeded();
    void persist();

    // Backing off a file that keeps failing: 1 minute after the first failed run, doubling each
    // run after, at most an hour.
    static std::chrono::seconds retryDelay(int failedRuns);

    QString entriesPath() const;
    QString textsPath() const;
    QString deletionsPath() const;

Q_SIGNALS:
    void changed();

private:
    void start(const UploadEntry &entry);
    void submitTextIfReady(const UploadTextEntry &entry);
    void clearUploading(const QString &id);
    void removeEntry(const QString &id);
    void deleteLocalCopyLater(const UploadEntry &entry);
    void scheduleDeletion(const UploadDeletion &deletion);
    void deleteNow(const UploadDeletion &deletion);
    void markFailedRun(const QString &id);
    Date now() const;
    // None while signed out or before the program installed one.
    std::shared_ptr<SyncTransport> transport() const;

    static QCoro::Task<> upload(QPointer<UploadHub> hub, UploadEntry entry);
    static QCoro::Task<> submitText(QPointer<UploadHub> hub, UploadTextEntry entry);

    QString m_directory;
    Services m_services;
    std::vector<UploadEntry> m_entries;
    std::vector<UploadTextEntry> m_textEntries;
    std::vector<UploadDeletion> m_deletions;
    QSet<QString> m_uploading;
    QSet<QString> m_submittingText;
    // Files enqueued in this process whose recognised text has not been handed in yet.
    QSet<QString> m_recognising;
    bool m_loaded = false;
};

} // namespace ostrel
