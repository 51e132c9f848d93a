#pragma once

#include <QtCore/QLoggingCategory>

// The "app" log category of the session layer. Lines never carry tokens, passwords, codes or
// the installation identifier.
Q_DECLARE_LOGGING_CATEGORY(lcAuthApp)
