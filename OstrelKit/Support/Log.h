#pragma once

#include <QtCore/QLoggingCategory>

namespace ostrel {

// The program's log channels. Category names are "com.corvinta.ostrel.<category>", so one
// QT_LOGGING_RULES line can switch a channel. Messages carry no tokens, passwords, codes,
// installation identifiers, note content or full URLs with queries.
namespace Log {
const QLoggingCategory &app();
const QLoggingCategory &audio();
const QLoggingCategory &pipeline();
const QLoggingCategory &calendar();

inline constexpr auto kSubsystem = "com.corvinta.ostrel";
} // namespace Log

} // namespace ostrel
