#pragma once

#include <QtWidgets/QWidget>

namespace ostrel {

// The Tasks section's page over the real read cache, service and outbox. It lives in the web
// module because the task detail it opens holds the editor page.
QWidget *makeTasksSectionPage();

} // namespace ostrel
