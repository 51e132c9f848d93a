#pragma once

// The URL schemes that are the application's own: two built in, plus those the desktop entry
// declares, all compared in lower case.

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

namespace ostrel::URLSchemes {

const QSet<QString> &builtIn();
// The schemes an information dictionary declares under "CFBundleURLTypes" (a list of maps,
// each with a "CFBundleURLSchemes" list of texts), lower-cased.
QSet<QString> schemes(const QVariant &urlTypes);
// This program's declared schemes, read now from its information keys: the "CFBundleURLTypes"
// list and the one scheme its desktop registration names ("QSTURLScheme"), lower-cased.
QSet<QString> declared();
const QSet<QString> &all();
bool handles(const QUrl &url, const QSet<QString> &schemes = all());

} // namespace ostrel::URLSchemes
