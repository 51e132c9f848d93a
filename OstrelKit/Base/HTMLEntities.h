#pragma once

// Character references as Markdown and HTML read them: "&name;", "&#123;" and "&#x7B;".

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>

namespace ostrel::HTMLEntities {

// The text one whole reference stands for, or none when it names nothing (an unknown name keeps
// its source text). A numeric reference to 0, a surrogate or past U+10FFFF stands for U+FFFD.
std::optional<QString> decode(QStringView reference);

} // namespace ostrel::HTMLEntities
