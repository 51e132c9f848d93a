#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>

namespace ostrel {

// Images fetched from the service, kept on disk by upload key: one file per key in one folder,
// the key's "/" replaced by "_" in the file name.
class RemoteImageCache {
public:
    struct Entry {
        QByteArray data;
        QString mediaType;   // from the file extension; "image/png" when unknown
    };

    explicit RemoteImageCache(QString folder);
    // "<support folder>/RemoteImageCache".
    static RemoteImageCache standard();

    const QString &folder() const { return m_folder; }
    // The file a key is kept in; empty for a key that cannot name a file of the folder.
    QString filePath(const QString &key) const;

    std::optional<Entry> read(const QString &key) const;
    // Marks a cached file as recently used (its modification time), so trimming keeps it.
    void markUsed(const QString &key) const;
    // Creates the folder when needed and writes the bytes atomically. Returns false on failure.
    bool store(const QString &key, const QByteArray &data) const;

    static QString fileName(const QString &key);
    static QString mediaType(const QString &fileName);

private:
    QString m_folder;
};

} // namespace ostrel
