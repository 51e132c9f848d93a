#include "Platform/Avatar/AvatarImage.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

namespace ostrel::AvatarImage {

QByteArray encodeJPEG(QImageReader &reader)
{
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > kMaxPixelSize || full.height() > kMaxPixelSize))
        reader.setScaledSize(full.scaled(kMaxPixelSize, kMaxPixelSize, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        throw AvatarImageFailure();
    if (image.width() > kMaxPixelSize || image.height() > kMaxPixelSize)
        image = image.scaled(kMaxPixelSize, kMaxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        throw AvatarImageFailure();
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    for (const int quality : kJpegQualities) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (!writer.write(flat))
            throw AvatarImageFailure();   // no JPEG encoder
        if (bytes.size() <= kMaxByteCount)
            return bytes;
    }
    throw AvatarImageFailure();
}

QByteArray jpegData(const QString &filePath)
{
    QImageReader reader(filePath);
    return encodeJPEG(reader);
}

QByteArray jpegDataFromBytes(const QByteArray &imageData)
{
    QBuffer buffer;
    buffer.setData(imageData);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return encodeJPEG(reader);
}

QImage thumbnail(const QByteArray &imageData)
{
    QBuffer buffer;
    buffer.setData(imageData);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Decoding at the reduced size where the format allows it, never the full picture first.
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > kMaxPixelSize || full.height() > kMaxPixelSize))
        reader.setScaledSize(full.scaled(kMaxPixelSize, kMaxPixelSize, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > kMaxPixelSize || image.height() > kMaxPixelSize))
        image = image.scaled(kMaxPixelSize, kMaxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// A plain function, not a capturing lambda: the coroutine keeps its own copy of the path.
static QCoro::Task<QByteArray> prepareOffThread(QString filePath)
{
    // Decoding and encoding never run on the main thread.
    QFuture<QByteArray> work = QtConcurrent::run([filePath] { return jpegData(filePath); });
    co_return co_await work;
}

AvatarSettingsModel::Preparation preparation(const QString &filePath)
{
    return [filePath] { return prepareOffThread(filePath); };
}

} // namespace ostrel::AvatarImage
