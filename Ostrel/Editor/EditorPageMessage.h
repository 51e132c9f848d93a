#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QMap>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>
#include <vector>

namespace ostrel {

// What the page copied when its selection holds images (message "copyImages").
struct EditorCopyPayload {
    QString html;
    QString richTextHTML;
    QString text;
    QStringList images;
    QStringList markers;
    bool imageOnly = false;
    std::optional<QString> clipboardToken;

    static std::optional<EditorCopyPayload> decode(const QJsonValue &body);
};

// One message of the editor page, read key by key: a key of another kind counts as absent.
struct EditorPageMessage {
    QString type;
    std::optional<QString> markdown;
    std::optional<double> px;
    std::optional<QString> q;
    std::optional<qint64> token;
    std::optional<QString> href;
    std::optional<QStringList> items;
    std::optional<qint64> listID;
    std::optional<QString> action;
    std::optional<qint64> gen;
    // The host's id of the document the page holds (changes and blurs).
    std::optional<QString> doc;
    std::optional<std::vector<QMap<QString, double>>> regions;
    std::optional<QString> floating;
    std::optional<EditorCopyPayload> copyPayload;
    std::optional<QString> src;
    std::optional<QString> mediaKind;
    std::optional<QString> name;
    std::optional<QString> tag;
    std::optional<QRectF> anchor;
    std::optional<bool> applied;

    // Nothing for a body that is not an object or has no string "type".
    static std::optional<EditorPageMessage> decode(const QJsonValue &body);
};

// A rectangle of four finite numbers with a positive size; nothing otherwise.
std::optional<QRectF> editorRect(const QJsonValue &value);

} // namespace ostrel
