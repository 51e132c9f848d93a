#pragma once

// The address-book client (libebook, with GIO and the libraries it pulls in) lives in a module
// beside the program, loaded the first time names are read: the window's start maps none of it.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace ostrel::ContactsModule {

struct NamesRead {
    enum class Status {
        ok,
        // No address-book service answers here (none installed, no session bus).
        unavailable,
        failed,
    };
    Status status = Status::ok;
    QStringList names;
    QString error;
};
using NamesDone = std::function<void(NamesRead)>;

struct Functions {
    // Reads every enabled address book without blocking: `done` runs later, once, on the calling
    // thread, whose GLib context its event loop must run.
    void (*readNames)(NamesDone done);
    // The full names of the cards in vCard text. Pure; any thread.
    QStringList (*namesInVCards)(const QByteArray &text);
};

inline constexpr auto kEntry = "ostrelContactsFunctions";
using Entry = const Functions *(*)();

// "libostrel-contacts.so" in the running program's folder.
QString defaultPath();

// The module's functions: those of a process that links them (the tests), else the module's,
// loaded on the first call. Null when it does not load; `error` then tells why.
const Functions *functions(QString *error = nullptr);

} // namespace ostrel::ContactsModule
