#pragma once

// The user's own window background: a chosen picture turned into a sharp JPEG (at most 2560
// pixels), a blurred one of the same size and a 480-pixel thumbnail, kept in a folder per
// picture, and the process-wide cache of decoded background pictures.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <stdexcept>

namespace ostrel::CustomBackgroundStore {

inline constexpr qint64 kMaximumFileBytes = 30LL * 1024 * 1024;
// A picture declaring more pixels than this is refused before anything is decoded: a small file
// can announce a picture far larger than memory.
inline constexpr qint64 kMaximumSourcePixels = 120LL * 1000 * 1000;
inline constexpr int kSharpSide = 2560;
inline constexpr int kThumbnailSide = 480;
inline constexpr int kBlurRadius = 24;
inline constexpr int kJpegQuality = 90;

struct Prepared {
    QByteArray sharp;
    QByteArray frosted;
    QByteArray thumbnail;
};

class ImportError : public std::runtime_error {
public:
    enum class Kind { tooLarge, unreadable, system };
    ImportError(Kind kind, const QString &detail);
    Kind kind;
    QString detail;
};

// <application support>/<folder name>/Backgrounds; not created here.
QString folderPath();
QString folderNameFor(const QString &bundleIdentifier);

// Reads and converts a chosen file; any thread. The file is read into memory (never mapped: a
// mapped file truncated by another program would kill the process), then decoded scaled.
Prepared prepare(const QString &path);
// Writes the three files into a new folder named by a fresh upper-case UUID; returns it. A failed
// write removes the folder again.
QString store(const Prepared &prepared, const QString &root);
// Deletes one stored picture; anything but a UUID text is ignored.
void remove(const QString &identifier, const QString &root);
bool isIdentifier(const QString &text);

// Separable box blur, three passes (close to a Gaussian of the radius), edges extended.
QImage blurred(const QImage &image, int radius);

// The decoded picture of a file, from the shared cache (32 entries, 96 MiB); a null image when
// the file does not decode. Thread-safe.
QImage cachedPicture(const QString &path);
void clearPictureCache();

} // namespace ostrel::CustomBackgroundStore
