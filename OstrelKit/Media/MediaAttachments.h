#pragma once

#include <QtCore/QString>

namespace ostrel::MediaAttachments {

// Whether Markdown shows an image or carries an attached PDF, audio file or source link, outside
// fenced code blocks and inline code spans.
bool hasAttachments(const QString &markdown);

} // namespace ostrel::MediaAttachments
