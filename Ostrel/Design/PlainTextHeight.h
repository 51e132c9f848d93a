#pragma once

#include <QtCore/QString>

class QPlainTextEdit;

namespace ostrel {

// The height `text` takes in `edit`'s font and wrapping at `room` points wide, laid out on the
// side so that asking never reflows what the field shows.
qreal laidOutTextHeight(const QPlainTextEdit &edit, const QString &text, qreal room);

} // namespace ostrel
