#pragma once

#include "OstrelKit/Update/UpdateFeed.h"

#include <QtCore/QString>

#include <optional>

namespace ostrel::update {

// An installation of the program that updates itself: every version unpacks into a folder of
// its own under "versions", and the "current" link names the one that starts. Switching is one
// atomic rename of the link, so a crash leaves either the old or the new version in place.
//
//   <root>/versions/1.4.0/bin/ostrel
//   <root>/current -> versions/1.4.0
class UpdateInstaller {
public:
    // An archive larger than this is refused whatever the feed says; so is one that unpacks larger.
    static constexpr qint64 kMaxArchiveBytes = qint64(1) << 30;
    static constexpr qint64 kMaxUnpackedBytes = qint64(4) << 30;

    explicit UpdateInstaller(QString root) : m_root(std::move(root)) {}

    // The installation that holds `program` (an absolute path), and the program's path inside
    // its version folder; nothing when the program was not started from such an installation
    // (a package install: updates are only reported).
    struct Placement {
        QString root;
        QString programPath; // relative to the version folder, e.g. "bin/ostrel"
    };
    static std::optional<Placement> placementOf(const QString &program);

    // Checks the archive's length and signature, then unpacks it into its version's folder.
    // Throws UpdateError; on failure nothing of the new version is left behind.
    void unpack(const UpdateItem &item, const QByteArray &archive, const QByteArray &publicKey) const;
    // Points "current" at an unpacked version. Throws UpdateError.
    void activate(const QString &version) const;

    QString versionFolder(const QString &version) const;
    QString currentLink() const;

private:
    QString m_root;
};

} // namespace ostrel::update
