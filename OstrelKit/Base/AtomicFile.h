#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <functional>
#include <stdexcept>
#include <sys/types.h>

namespace ostrel {

class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const QString &path, const QString &reason);
    QString path;
    QString reason;
};

// Whether a write waits for the disk. `deferred` still replaces the file atomically (no reader sees
// half of it), but a crash may lose it until the caller flushes the file system itself.
enum class WriteDurability { synced, deferred };

// Writes `data` as the whole content of `path`: a temporary file in the same folder, created with
// `mode` from its first byte, written, fsynced, renamed over the target, folder fsynced (the two
// fsyncs only when synced). On any failure the temporary file is removed and the old file stays as
// it was.
void writeFileAtomically(const QString &path, const QByteArray &data, mode_t mode = 0600,
                         WriteDurability durability = WriteDurability::synced);

// Reads a whole file; nullopt-like empty result is told apart by the return value.
bool readWholeFile(const QString &path, QByteArray &out);

// Moves an unreadable file aside ("<name>.corrupt-<unix ms>") so the next write cannot destroy it.
// Returns the new path, or empty text when nothing was moved.
QString keepFileAside(const QString &path);

// Fault injection for tests: called before each step with the step's name ("write", "sync",
// "rename"; "flush" just before the file waits for the disk, for synced writes only) and the
// temporary path; returning true makes that step fail.
namespace AtomicFileFaults {
using Injector = std::function<bool(const char *step, const QString &tempPath)>;
void set(Injector injector);
void clear();
}

} // namespace ostrel
