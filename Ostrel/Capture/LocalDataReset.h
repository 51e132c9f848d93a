#pragma once

#include <QCoro/QCoroTask>

namespace ostrel::capture {

// Sign-out, first part: the meeting chats and the shared stores forget the account in memory.
void resetAccountMemory();

// Sign-out: the in-memory reset above, then the account's files, defaults keys, secrets and web
// data are purged, and product analytics starts over signed out. Throws what the purge throws,
// after analytics has been set up again. Main thread.
QCoro::Task<> resetLocalAccountData();

} // namespace ostrel::capture
