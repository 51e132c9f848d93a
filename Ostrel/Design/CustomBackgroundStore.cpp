/*
 * Turns a chosen picture file into three JPEGs, keeps them in a folder per picture, and serves
 * decoded pictures from a shared cache. prepare() reads the file into memory, decodes it at two
 * sizes, blurs the larger and encodes the results without touching the disk. store() then writes
 * them under a fresh identifier, which remove() later takes to delete the folder. Import failures
 * are thrown as ImportError, while cachedPicture() answers a failure with a null image. The cache
 * is the one state shared between calls, and its mutex guards each access.
 */
#include "Ostrel/Design/CustomBackgroundStore.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Support/AppIdentity.h"

#include <QtCore/QBuffer>
#include <QtCore/QCache>
#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QUuid>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::CustomBackgroundStore {

ImportError::ImportError(Kind k, const QString &d) : std::runtime_error(d.toStdString()), kind(k), detail(d) {}

namespace {

// Reads errno itself, so it must be called straight after the failing call, before anything else
// can change the value.
QString systemError(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// The whole file, at most one byte past the limit, refusing anything but a regular file. The
// descriptor is opened without blocking, so a FIFO or device never stalls the import.
QByteArray readLimited(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == EISDIR)
            throw ImportError(ImportError::Kind::unreadable, QStringLiteral("not a regular file"));
        throw ImportError(ImportError::Kind::system, systemError("open"));
    }
    // Closes the descriptor on each way out below, whether by return or by throw.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw ImportError(ImportError::Kind::system, systemError("stat"));
    if (!S_ISREG(info.st_mode))
        throw ImportError(ImportError::Kind::unreadable, QStringLiteral("not a regular file"));
    if (info.st_size > kMaximumFileBytes)
        throw ImportError(ImportError::Kind::tooLarge, QStringLiteral("file too large"));
    // One byte more than the limit, so that a file which grew past it after fstat() fills the
    // extra byte and is refused, while one of exactly kMaximumFileBytes still passes.
    QByteArray data;
    data.resize(qsizetype(kMaximumFileBytes + 1));
    qint64 total = 0;
    while (total < data.size()) {
        const ssize_t n = ::read(fd, data.data() + total, std::size_t(data.size() - total));
        if (n < 0) {
            // A signal interrupted the read before any byte arrived; the same read is tried again.
            if (errno == EINTR)
                continue;
            throw ImportError(ImportError::Kind::system, systemError("read"));
        }
        if (n == 0)
            break;
        total += n;
    }
    // The file may have grown since it was measured.
    if (total > kMaximumFileBytes)
        throw ImportError(ImportError::Kind::tooLarge, QStringLiteral("file too large"));
    data.resize(qsizetype(total));
    return data;
}

// A JPEG whose last scan is not followed by its end marker was cut short. The decoder would fill
// the missing part with grey and call it a picture.
bool truncatedJpeg(const QByteArray &data)
{
    if (!data.startsWith("\xFF\xD8"))
        return false;
    // The search starts from the last scan because a thumbnail embedded in the metadata is often a
    // JPEG itself, and its end marker would otherwise pass for the picture's own. Other formats
    // never get here and are left to the decoder.
    const qsizetype scan = data.lastIndexOf(QByteArray("\xFF\xDA", 2));
    return scan < 0 || data.indexOf(QByteArray("\xFF\xD9", 2), scan) < 0;
}

// Decoded with the file's orientation applied, longest side at most `side`, decoded at that size
// where the format can (JPEG scales while decoding).
QImage decodeScaled(const QByteArray &data, int side)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    // Taken from the header, before any pixel is decoded, so the pixel limit can be applied first.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        throw ImportError(ImportError::Kind::unreadable, QStringLiteral("not an image"));
    // Multiplied in 64 bits: 60000 x 60000 is 3.6 billion and would overflow an int. 12000 x 10000
    // is exactly the limit and still passes.
    if (qint64(declared.width()) * declared.height() > kMaximumSourcePixels)
        throw ImportError(ImportError::Kind::unreadable, QStringLiteral("picture too large to decode"));
    const int longest = std::max(declared.width(), declared.height());
    // Pictures are only ever shrunk. The box is square, so an orientation that swaps width and
    // height cannot break the limit: 4000 x 3000 with a side of 2560 becomes 2560 x 1920, or 1920
    // x 2560 once turned.
    if (longest > side && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(declared.scaled(side, side, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        throw ImportError(ImportError::Kind::unreadable, reader.errorString());
    // Reached with a longer side when the format could not scale while decoding.
    if (std::max(image.width(), image.height()) > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGB32);
}

QByteArray jpeg(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image))
        throw ImportError(ImportError::Kind::unreadable, writer.errorString());
    return out;
}

void boxPass(std::vector<float> &line, std::vector<float> &scratch, int radius)
{
    const int n = int(line.size());
    const float scale = 1.0f / float(2 * radius + 1);
    auto at = [&](int i) { return line[std::size_t(std::clamp(i, 0, n - 1))]; };
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += at(i);
    for (int i = 0; i < n; ++i) {
        scratch[std::size_t(i)] = sum * scale;
        sum += at(i + radius + 1) - at(i - radius);
    }
    line.swap(scratch);
}

} // namespace

QImage blurred(const QImage &source, int radius)
{
    // A source already in RGB32 is shared here, not copied. The first non-const scanLine()
    // detaches it, so the caller's picture keeps its pixels.
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || radius <= 0)
        return image;
    // Three box passes of this width approximate a Gaussian whose radius is `radius`.
    const int box = std::max(1, int(std::lround(radius / 2.0)));
    const int w = image.width();
    const int h = image.height();
    for (int channel = 0; channel < 3; ++channel) {
        // Shifts 16, 8 and 0 pick red, green and blue; the top byte of each pixel is left alone.
        const int shift = 16 - channel * 8;
        // Both buffers start at the longer side, so switching between row and column length needs
        // no new allocation.
        std::vector<float> line(std::size_t(std::max(w, h))), scratch(line.size());
        line.resize(std::size_t(w));
        scratch.resize(std::size_t(w));
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[std::size_t(x)] = float((row[x] >> shift) & 0xFF);
            for (int pass = 0; pass < 3; ++pass)
                boxPass(line, scratch, box);
            for (int x = 0; x < w; ++x)
                row[x] = (row[x] & ~(0xFFu << shift)) | (unsigned(std::clamp(int(line[std::size_t(x)] + 0.5f), 0, 255)) << shift);
        }
        // boxPass() takes its length from the line, so both buffers must be resized to the height
        // before the columns, which read the values the row passes have just written back.
        line.assign(std::size_t(h), 0);
        scratch.assign(std::size_t(h), 0);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[std::size_t(y)] = float((reinterpret_cast<const QRgb *>(image.constScanLine(y))[x] >> shift) & 0xFF);
            for (int pass = 0; pass < 3; ++pass)
                boxPass(line, scratch, box);
            for (int y = 0; y < h; ++y) {
                QRgb &px = reinterpret_cast<QRgb *>(image.scanLine(y))[x];
                px = (px & ~(0xFFu << shift)) | (unsigned(std::clamp(int(line[std::size_t(y)] + 0.5f), 0, 255)) << shift);
            }
        }
    }
    return image;
}

// The two known identifiers get the folder name AppIdentity gives them. Any other is reduced to
// letters, digits, dots and hyphens, so no slash can add a path level: "a/b.c" ends as "ab.c".
QString folderNameFor(const QString &identifier)
{
    if (identifier == QLatin1String(AppIdentity::kProductionIdentifier) || identifier == QLatin1String(AppIdentity::kDevelopmentIdentifier))
        return AppIdentity::supportFolderNameFor(identifier);
    QString kept;
    for (const QChar c : identifier)
        if (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-'))
            kept.append(c);
    return QStringLiteral("Ostrel Background Review - ") + (identifier.isEmpty() ? QStringLiteral("review") : kept);
}

QString folderPath()
{
    return Paths::applicationSupportRoot() + QLatin1Char('/') + folderNameFor(AppIdentity::bundleIdentifier()) + QStringLiteral("/Backgrounds");
}

Prepared prepare(const QString &path)
{
    const QByteArray data = readLimited(path);
    // Checked before decoding, since the decoder may accept a shortened file without an error.
    if (truncatedJpeg(data))
        throw ImportError(ImportError::Kind::unreadable, QStringLiteral("picture cut short"));
    const QImage sharp = decodeScaled(data, kSharpSide);
    const QImage frosted = blurred(sharp, kBlurRadius);
    // Decoded again from the file's bytes, which lets a JPEG scale straight down to the thumbnail
    // size.
    const QImage thumbnail = decodeScaled(data, kThumbnailSide);
    Prepared out;
    out.sharp = jpeg(sharp);
    out.frosted = jpeg(frosted);
    out.thumbnail = jpeg(thumbnail);
    return out;
}

// QUuid also parses the braced form, which has 38 characters; the length test refuses it.
bool isIdentifier(const QString &text)
{
    // The standard 36-character form only: never a path.
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

QString store(const Prepared &prepared, const QString &root)
{
    // Without braces the text has the 36 characters isIdentifier() asks for, so remove() accepts
    // what is returned here.
    const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString directory = root + QLatin1Char('/') + identifier;
    if (!QDir().mkpath(directory))
        throw ImportError(ImportError::Kind::system, QStringLiteral("cannot create the background folder"));
    try {
        writeFileAtomically(directory + QStringLiteral("/image.jpg"), prepared.sharp, 0600);
        writeFileAtomically(directory + QStringLiteral("/frosted.jpg"), prepared.frosted, 0600);
        writeFileAtomically(directory + QStringLiteral("/thumbnail.jpg"), prepared.thumbnail, 0600);
    } catch (const FileWriteError &error) {
        QDir(directory).removeRecursively();
        throw ImportError(ImportError::Kind::system, error.reason);
    }
    return identifier;
}

void remove(const QString &identifier, const QString &root)
{
    // This check guards a recursive delete: an empty identifier would otherwise name the root
    // itself, and one with ".." could lead out of it.
    if (!isIdentifier(identifier))
        return;
    QDir(root + QLatin1Char('/') + identifier).removeRecursively();
}

namespace {
struct PictureCache {
    QMutex mutex;
    // The budget is counted in bytes of pixels. At four bytes a pixel, a 2560 x 1440 picture takes
    // about 14.7 million, so six of them fit.
    QCache<QString, QImage> cache{96 * 1024 * 1024};
    static constexpr int kCountLimit = 32;
};
PictureCache &pictureCache()
{
    static PictureCache cache;
    return cache;
}
} // namespace

QImage cachedPicture(const QString &path)
{
    PictureCache &c = pictureCache();
    {
        QMutexLocker lock(&c.mutex);
        // The copy is made while the lock is held: once it is released, another thread may evict
        // the entry and delete the object behind the pointer.
        if (QImage *hit = c.cache.object(path))
            return *hit;
    }
    // Decoding runs without the lock, so a slow file does not hold up other callers. Two threads
    // may then decode the same path, and the later insert replaces the earlier entry.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (!declared.isValid() || qint64(declared.width()) * declared.height() > kMaximumSourcePixels)
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    QMutexLocker lock(&c.mutex);
    if (c.cache.count() >= PictureCache::kCountLimit)
        c.cache.remove(c.cache.keys().constFirst());
    // The cache owns this copy, which shares its pixels with the returned image. QCache deletes an
    // entry costing more than the whole budget at once; the caller still gets its picture.
    c.cache.insert(path, new QImage(image), qsizetype(image.sizeInBytes()));
    return image;
}

// Pictures already handed out stay valid, since each QImage keeps its own reference to the pixels.
void clearPictureCache()
{
    PictureCache &c = pictureCache();
    QMutexLocker lock(&c.mutex);
    c.cache.clear();
}

} // namespace ostrel::CustomBackgroundStore
