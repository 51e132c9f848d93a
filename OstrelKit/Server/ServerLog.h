#pragma once

#include <QtCore/QLoggingCategory>

// The application log category the server client writes its diagnostics to.
Q_DECLARE_LOGGING_CATEGORY(ostrelAppLog)
