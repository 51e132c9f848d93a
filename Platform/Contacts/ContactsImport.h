#pragma once

// The vocabulary import's one reader of the desktop's contacts: the address books of Evolution
// Data Server, which the desktop's address-book programs share, or a vCard file the user picks
// where no such service runs.

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <optional>
#include <stdexcept>

namespace ostrel::ContactsImport {

enum class Access {
    granted,
    denied,
    notDetermined,
};

// No permission guards the desktop's address books: always granted.
Access access();
// There is nothing to ask for: true at once.
QCoro::Task<bool> requestAccess();

// A book or file that will not read; what() says why.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The full names of the contacts of every enabled address book, book by book in the order of
// the books' names, duplicates kept; cards without a name and contact lists give nothing. Nothing when no
// address-book service can be reached here. Throws ReadError when a book will not read (the
// names read so far are dropped). Runs on the GUI thread's event loop, never blocking it.
QCoro::Task<std::optional<QStringList>> fetchNames();

// The full names of the cards in a vCard file, read off the GUI thread. Throws ReadError.
QCoro::Task<QStringList> readVCardFile(QString path);

inline constexpr qint64 maxVCardFileBytes = 32 * 1024 * 1024;

} // namespace ostrel::ContactsImport
