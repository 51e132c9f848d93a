#pragma once

#include "Ostrel/Editor/EditorPageMessage.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QUuid>
#include <QtGui/QImage>
#include <functional>
#include <memory>
#include <optional>

class QClipboard;
class QMimeData;

namespace ostrel {

// Completes a copy from the editor whose selection holds images: the page's own copy refers to
// sources other programs cannot read, so once it has landed on the clipboard it is replaced by
// one that carries the images inline (HTML with data: URLs, plain text, and a lone image as PNG).
class EditorCopyCompletion : public QObject {
    Q_OBJECT
public:
    using Resolver = std::function<QCoro::Task<std::optional<QImage>>(QString source, bool allowRemote)>;

    explicit EditorCopyCompletion(QClipboard *clipboard = nullptr, QObject *parent = nullptr);

    // Loads one image of the copy, as the media preview does; none for anything else.
    static QCoro::Task<std::optional<QImage>> resolve(QString source, bool allowRemote);
    Resolver resolveImage = &EditorCopyCompletion::resolve;

    QCoro::Task<> completeCopy(EditorCopyPayload payload, bool allowRemote);
    static std::unique_ptr<QMimeData> item(const EditorCopyPayload &payload, const std::vector<std::optional<QImage>> &images);

    // Counts the clipboard's changes (the baseline a completion compares with).
    quint64 changeCount() const { return m_changes; }

    static constexpr int kWaitMilliseconds = 1000;

private:
    QClipboard *m_clipboard;
    QUuid m_request;
    quint64 m_changes = 0;
};

} // namespace ostrel
