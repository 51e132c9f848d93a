#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUuid>
#include <QtGui/QImage>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;

namespace ostrel {

// The clipboard as the copy completion sees it: the HTML on it, a count that rises with every
// write by anyone, and writing one item.
class EditorPasteboard {
public:
    virtual ~EditorPasteboard() = default;
    virtual std::optional<QString> html() const = 0;
    virtual qint64 changeCount() const = 0;
    // Clears the clipboard and puts the item on it (takes ownership).
    virtual void write(QMimeData *item) = 0;
};

// The program's clipboard; every change (ours, other programs') counts.
class SystemPasteboard : public QObject, public EditorPasteboard {
    Q_OBJECT
public:
    SystemPasteboard();
    std::optional<QString> html() const override;
    qint64 changeCount() const override { return m_changes; }
    void write(QMimeData *item) override;

private:
    qint64 m_changes = 0;
};

// A copy from the note editor, as its page reported it.
struct EditorClipboardPayload {
    QStringList images;              // image sources in document order
    int markers = 0;                 // one placeholder per image
    std::optional<QString> clipboardToken;
    QString html;
    QString richTextHTML;
    QString text;
    bool imageOnly = false;
};

// Replaces the editor page's own copy (HTML naming images by source) with an item that carries
// the pictures themselves, unless anything newer happened meanwhile: another copy, a change of
// account, server or media epoch, or any other write to the clipboard.
class EditorClipboard : public QObject {
    Q_OBJECT
public:
    using ResolveImage = std::function<QCoro::Task<std::optional<QImage>>(QString src, bool allowNetwork)>;
    using MakeItem = std::function<QMimeData *(const EditorClipboardPayload &, const std::vector<std::optional<QImage>> &)>;

    explicit EditorClipboard(QObject *parent = nullptr);

    QUuid request;
    ResolveImage resolveImage;
    // The editor host's item builder; the default carries the HTML, the text and the first image.
    MakeItem makePasteboardItem;

    static constexpr int kWaitForPageMs = 1000;
    static constexpr int kLookIntervalMs = 5;

    QCoro::Task<> completeCopy(EditorClipboardPayload payload, EditorPasteboard &pasteboard, bool allowNetwork);
    static QMimeData *defaultItem(const EditorClipboardPayload &payload, const std::vector<std::optional<QImage>> &images);
};

} // namespace ostrel
