#pragma once

// What the media stores and the editor's scheme handlers share about turning a name from a page,
// a document or the service into a file: decode it first, then judge it, and open only a regular
// file whose resolved path still lies inside the store's own resolved folder (a symbolic link in
// the folder that points elsewhere is refused).

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <mutex>
#include <optional>

namespace ostrel::MediaFolder {

// Creates the folder (and parents) with mode 0700 when missing; failures are left to the next
// file operation. Returns the folder.
QString ensure(const QString &folder);

// A process-wide folder of the support folder, replaceable (tests); resolved on first use.
class Setting {
public:
    explicit Setting(QString defaultName) : m_defaultName(std::move(defaultName)) {}
    QString get();
    void set(const QString &folder);
    // The folder, made when missing (see `ensure` above).
    QString ensure() { return MediaFolder::ensure(get()); }

private:
    std::mutex m_lock;
    std::optional<QString> m_folder;
    QString m_defaultName;
};

// Percent-decodes until nothing is left to decode ("%252e" must not survive as "%2e").
QString fullyDecoded(QString text);
// The URL's host, fully decoded; none when it is empty or the decoded text still holds "%", a
// control character or NUL.
std::optional<QString> decodedHost(const QUrl &url);

// A single file name: not empty, not "." or "..", no "/", "\" or NUL, nothing outside ASCII
// printable characters.
bool isPlainFileName(const QString &name);

// The path of `name` in `folder` when it names an existing regular file whose resolved path is
// inside the resolved folder; none otherwise.
std::optional<QString> containedFile(const QString &folder, const QString &name);
// Reads such a file whole; false when it is not contained or cannot be read.
bool readContained(const QString &folder, const QString &name, QByteArray &out);

// The MIME type named by a file name's extension; `fallback` when the extension names none.
QString mimeTypeForFileName(const QString &name, const QString &fallback);

// What the editor's schemes may hand a page: images (not SVG, which can carry script), audio,
// video and PDF. Never HTML, script or anything unknown.
bool isServableMediaType(const QString &mime);

} // namespace ostrel::MediaFolder
