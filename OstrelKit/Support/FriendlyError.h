#pragma once

#include <QtCore/QString>
#include <exception>
#include <set>

namespace ostrel {

// Turns any failure into one short sentence a page can show, and answers whether the work was
// merely cancelled or the server simply out of reach. Pure; callable from any thread.
namespace FriendlyError {

// The catalogue texts that are already friendly and pass through translate() unchanged.
const std::set<QString> &knownMessages();

bool isCancellation(const std::exception &error);
bool isCancellation(const std::exception_ptr &error);
bool isConnectivityFailure(const std::exception &error);
bool isConnectivityFailure(const std::exception_ptr &error);

QString message(const std::exception &error);
QString message(const std::exception_ptr &error);
QString messageFromText(const QString &text);

QString translate(const QString &text);
// True when the text was not recognised and is short enough to show as a detail line.
bool shouldShowRawText(const QString &text);

// The text the helpers above read from an error: a KitError's localized description, else
// what() as UTF-8.
QString localizedDescription(const std::exception &error);
// The same for a caught error; an error that is no std::exception gives the friendly message.
QString localizedDescription(const std::exception_ptr &error);

} // namespace FriendlyError
} // namespace ostrel
