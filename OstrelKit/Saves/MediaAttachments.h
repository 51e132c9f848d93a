#pragma once

// Whether a Markdown body shows an image or carries an attached file (outside code).

#include <QtCore/QString>

namespace ostrel::MediaAttachments {

bool hasAttachments(const QString &markdown);

} // namespace ostrel::MediaAttachments
