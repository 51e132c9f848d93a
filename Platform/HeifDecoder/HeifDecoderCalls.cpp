#include "Platform/Imaging/HeifDecoderModule.h"

#include <QtGui/QImageIOHandler>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace ostrel {
namespace {

// A bigger side is refused by libheif itself before decoding.
constexpr int kMaximumSide = 40'000;

struct Context {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context{heif_context_alloc(), &heif_context_free};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> primary{nullptr, &heif_image_handle_release};

    // `bytes` must outlive the context: it is read without a copy.
    bool open(const QByteArray &bytes)
    {
        if (!context || bytes.isEmpty())
            return false;
        heif_context_set_maximum_image_size_limit(context.get(), kMaximumSide);
        if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr).code !=
            heif_error_Ok)
            return false;
        heif_image_handle *handle = nullptr;
        if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok || !handle)
            return false;
        primary.reset(handle);
        return true;
    }
};

bool heifCanRead(const QByteArray &head)
{
    if (head.size() < 12)
        return false;
    return heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size())) == heif_filetype_yes_supported;
}

QImage heifDecode(const QByteArray &file)
{
    Context heif;
    if (!heif.open(file))
        return {};
    const bool alpha = heif_image_handle_has_alpha_channel(heif.primary.get()) != 0;
    heif_image *decoded = nullptr;
    if (heif_decode_image(heif.primary.get(), &decoded, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code != heif_error_Ok ||
        !decoded)
        return {};
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> owned(decoded, &heif_image_release);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!pixels || width < 1 || height < 1)
        return {};
    QImage out;
    if (!QImageIOHandler::allocateImage(QSize(width, height), alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888, &out))
        return {};
    const size_t row = size_t(width) * (alpha ? 4 : 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(out.scanLine(y), pixels + size_t(y) * size_t(stride), row);
    return out;
}

QSize heifSize(const QByteArray &file)
{
    Context heif;
    if (!heif.open(file))
        return {};
    return QSize(heif_image_handle_get_width(heif.primary.get()), heif_image_handle_get_height(heif.primary.get()));
}

const HeifDecoderModule::Functions heifDecoderFunctions{heifCanRead, heifDecode, heifSize};

} // namespace
} // namespace ostrel

extern "C" __attribute__((visibility("default"))) const ostrel::HeifDecoderModule::Functions *ostrelHeifDecoderFunctions()
{
    return &ostrel::heifDecoderFunctions;
}
