/*
 * Looks a function up by name in the running process if asked, and otherwise in a library that it
 * loads.
 */
#include "OstrelKit/Support/ProgramModule.h"

#include <QtCore/QLibrary>

#include <dlfcn.h>

namespace ostrel {

QFunctionPointer ProgramModule::entry(const char *entry, const QString &path, bool inProcess, QString *error)
{
    if (inProcess)
        if (void *own = dlsym(RTLD_DEFAULT, entry))
            return reinterpret_cast<QFunctionPointer>(own);
    // QLibrary's destructor does not unload, so the returned pointer stays valid after this local
    // object is gone.
    QLibrary library(path);
    if (!library.load()) {
        if (error)
            *error = QStringLiteral("did not load: ") + library.errorString();
        return nullptr;
    }
    const QFunctionPointer found = library.resolve(entry);
    if (!found && error)
        *error = QStringLiteral("has no entry: ") + library.fileName();
    return found;
}

} // namespace ostrel
