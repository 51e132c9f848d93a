#pragma once

// What a task's detail pane, the Calendar page's task drawer and its panel header work on: the
// task reads, the task commands, quick add and the one open task. The tasks page model is one;
// the Calendar page's TaskCalendarPanelModel, with no rows, filters or sort, is another.
// Main thread only.

#include "Ostrel/CalendarBoard/Tasks/TaskCommandModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

class TaskPanelModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual TaskReadModel &reads() = 0;
    virtual const TaskReadModel &reads() const = 0;
    virtual TaskCommandModel &commands() = 0;
    virtual const TaskCommandModel &commands() const = 0;
    virtual TaskQuickAddModel &quickAdd() = 0;
    // The task the detail shows; setting it emits changed() on a real change.
    virtual const std::optional<QString> &selectedTaskID() const = 0;
    virtual void setSelectedTaskID(const std::optional<QString> &id) = 0;
    // The task just made from the quick-add row while it stays the open task: the detail offers
    // no new title for it yet. None by default.
    virtual std::optional<QString> creatingTaskID() const { return std::nullopt; }
    // The page's request to move the keyboard into the open task's notes: a count raised by one
    // for each request. None by default.
    virtual qint64 taskDetailsFocusRequest() const { return 0; }
    // Makes a task of the quick-add row's parse.
    virtual QCoro::Task<> submitQuickAdd() = 0;
    // A tag opened from the detail.
    virtual void showTag(const QString &tag) = 0;

    // Tags in use with their open-task counts, by name, from the task index (the rows without one);
    // counted again only when the tasks they come from are another revision.
    std::vector<std::pair<QString, int>> tagCounts() const;
    // A writing change of the open task's "title" and "detail_md", made only while each expected
    // value is still the task's; throws WritingChangeError (another task open, the task gone, or
    // its text changed since). The notes go the way typed notes go, so one writer keeps them.
    void applyWritingPatch(const QString &taskID, const QMap<QString, QString> &fields, const QMap<QString, QString> &expected);

Q_SIGNALS:
    void changed();

private:
    struct CountedTags {
        const void *tasks = nullptr;
        std::uint64_t revision = 0;
        std::vector<std::pair<QString, int>> counts;
    };
    mutable std::optional<CountedTags> m_tagCounts;
};

} // namespace ostrel
