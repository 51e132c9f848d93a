#pragma once

#include <QtCore/QObject>

#include <functional>

namespace ostrel::LateCall {

// Runs `call` on `context`'s thread after the frame that the work queued now asks for: Qt posts
// a repaint at low priority, and only into its next round of posted events, so the call is
// posted lower still, and once more from there, behind the repaint a queued render asks for.
// Dropped with `context`.
void post(QObject *context, std::function<void()> call);

} // namespace ostrel::LateCall
