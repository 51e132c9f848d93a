// Every test program, and every program it starts, keeps the desktop's runtime folder in one of
// its own while the session names none: Qt would otherwise make /tmp/runtime-<user>, shared by
// every run and left behind. Set before main, so the application object already sees it.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace {

struct PrivateRuntimeFolder {
    std::unique_ptr<QTemporaryDir> folder;

    PrivateRuntimeFolder()
    {
        // Set already: the session's, or the parent test program's (which removes it).
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            return;
        // Made as mkdtemp makes it: this user's only (0700), as the runtime folder must be.
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ostrel-test-runtime-XXXXXX"));
        if (folder->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->path()));
        else
            folder.reset();
    }
};

const PrivateRuntimeFolder runtimeFolder;

} // namespace
