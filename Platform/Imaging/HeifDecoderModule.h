#pragma once

// The HEIF decoder (libheif with its HEVC and AV1 codecs, several megabytes of libraries) lives
// in a module beside the program, loaded when a HEIF picture is first read: no other picture
// needs it.

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

namespace ostrel::HeifDecoderModule {

struct Functions {
    // True when `head` (a file's first bytes) starts a HEIF file the decoder can read.
    bool (*canRead)(const QByteArray &head);
    // The primary picture, decoded with its rotation and mirroring; null when it does not read.
    QImage (*decode)(const QByteArray &file);
    // The primary picture's size from the container, before any pixel is decoded.
    QSize (*size)(const QByteArray &file);
};

inline constexpr auto kEntry = "ostrelHeifDecoderFunctions";
using Entry = const Functions *(*)();

// "libostrel-heif.so" in the running program's folder.
QString defaultPath();

// The module's functions: those of a process that links them (the tests), else the module's,
// loaded on the first call. Null when it does not load.
const Functions *functions();

// Whether the module's functions are in the process yet (linked or loaded).
bool loaded();

} // namespace ostrel::HeifDecoderModule
