#pragma once

// The one rule set for note category names: their normal form, the key that makes two names
// the same category, the validity test, and the names kept from a suggestion reply.

#include <QtCore/QSet>
#include <QtCore/QString>

#include <vector>

namespace ostrel {

namespace NoteCategoryName {
QString normalized(const QString &name);
QString key(const QString &name);
bool isValid(const QString &name);
} // namespace NoteCategoryName

namespace NoteCategorySuggestions {
// At most three new names from a free-text reply, in reply order, none whose key is excluded.
std::vector<QString> parse(const QString &reply, const QSet<QString> &excluding);
} // namespace NoteCategorySuggestions

} // namespace ostrel
