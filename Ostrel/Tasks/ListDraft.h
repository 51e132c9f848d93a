#pragma once

// The working copy of one task list in the list editor: none for `id` while the list does not
// exist yet.

#include "OstrelKit/Models/TaskListOut.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace ostrel {

struct ListDraft {
    std::optional<std::int64_t> id;
    QString name;
    QString icon = QStringLiteral("list.bullet");
    std::optional<QString> color;
    bool isSystem = false;

    static ListDraft forList(const TaskListOut &list)
    {
        return {list.id, list.name, list.icon, list.color, list.systemKey.has_value()};
    }
    friend bool operator==(const ListDraft &, const ListDraft &) = default;
};

} // namespace ostrel
