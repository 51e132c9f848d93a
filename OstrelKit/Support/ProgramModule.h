#pragma once

#include <QtCore/QString>

// Libraries of the program that are loaded on first use, beside the executable.
namespace ostrel::ProgramModule {

// The function named `entry`: this process's own when `inProcess` is set and it already holds
// one (the test programs link the modules' code), else the one in the library at `path`, which
// then stays loaded for the life of the process. Null when there is none; `error` then says why,
// as "did not load: ..." or "has no entry: <path>".
QFunctionPointer entry(const char *entry, const QString &path, bool inProcess, QString *error);

} // namespace ostrel::ProgramModule
