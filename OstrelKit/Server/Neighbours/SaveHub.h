#pragma once

// What the server client needs of the document saves.

#include <QtCore/QByteArray>

namespace ostrel::server {

enum class SaveKind { note, meetingNotes, meetingPersonalNotes, taskDetail, preparation };

class SaveHub {
public:
    virtual ~SaveHub() = default;

    // Lays unsaved document content over the rows of a list read; the input unchanged otherwise.
    virtual QByteArray overlayPendingListMeta(const QByteArray &json, SaveKind kind) = 0;
};

} // namespace ostrel::server
