#pragma once

// One decoded list of an account's tasks for every reader of all of them (the Tasks section's
// index, the Calendar page's rows): a reader that lands a list equal to the one another reader
// holds takes that one, and a list that differs takes the other's equal records, whose texts are
// then shared. The pool keeps nothing alive: it points at what a reader holds.
// Main thread only; interned() runs on any thread.

#include "OstrelKit/Base/Revised.h"
#include "OstrelKit/Models/TaskOut.h"

#include <memory>
#include <vector>

namespace ostrel {

class TaskRecordPool {
public:
    using Tasks = std::vector<TaskOut>;

    // The list a reader holds now, if one still does.
    std::shared_ptr<Tasks> held() const { return m_all.lock(); }
    // Each task equal to one of `held` takes held's copy; true when the whole list equals it.
    static bool interned(Tasks &tasks, const Tasks &held);
    // Lands the list in the target: held's own list when equal, else the list interned, which
    // the pool points at from then on.
    void land(Revised<Tasks> &target, Tasks tasks);
    // The same for a list interned already against `against` (off the window's thread).
    void landInterned(Revised<Tasks> &target, Tasks tasks, const std::shared_ptr<Tasks> &against, bool equal);

private:
    std::weak_ptr<Tasks> m_all;
};

} // namespace ostrel
