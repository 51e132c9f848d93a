#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddSubmit.h"

#include "Ostrel/CalendarBoard/Board/CalendarPageState.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskQuickAddTarget.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <algorithm>
#include <exception>
#include <functional>

namespace ostrel {

namespace {

const QString kMeetingsSystemKey = QStringLiteral("from_meetings");

} // namespace

TaskQuickAddSubmit::TaskQuickAddSubmit(const TaskWorkspacePort &workspace, TaskReadModel &reads, TaskQuickAddModel &quickAdd,
                                       GregorianCalendar calendar, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_reads(reads)
    , m_quickAdd(quickAdd)
    , m_calendar(calendar)
{
    if (!m_workspace.watchQueuedWrites)
        return;
    m_workspace.watchQueuedWrites(this, [this](std::optional<QString> failure) {
        if (!m_queued)
            return;
        if (failure) {
            m_unwrittenShown = m_queuedOnCalendar ? Strings::App::couldntSaveThisChangeKeep() : *failure;
            m_reads.setLoadError(m_unwrittenShown);
        } else if (m_unwrittenShown) {
            if (m_reads.loadError() == m_unwrittenShown)
                m_reads.setLoadError(std::nullopt);
            m_unwrittenShown.reset();
        }
    });
}

TaskQuickAddSubmit::~TaskQuickAddSubmit() = default;

QCoro::Task<std::optional<TaskOut>> TaskQuickAddSubmit::send(Scope scope)
{
    QPointer<TaskQuickAddSubmit> self(this);
    const QuickAddParser::Result parse = m_quickAdd.quickAddParse();
    if (parse.title.isEmpty() || !m_workspace.queueTask)
        co_return std::nullopt;
    // A "#name" that matches no list stays in the title and the task goes where a line naming no
    // list goes; only the "New list" chip makes the list.
    const Date now = m_workspace.now ? m_workspace.now() : Date::now();
    const std::optional<TaskQuickAddTarget::Resolved> target =
        TaskQuickAddTarget::resolve(parse, scope.listID, scope.impliedTag, false, m_reads.lists(), now, m_calendar);
    if (!target)
        co_return std::nullopt;
    TaskWritePort::NewTask task;
    task.title = parse.title;
    task.listID = target->listID;
    const std::optional<Date> dueOverride = m_quickAdd.dueOverride();
    const std::optional<std::int64_t> priorityOverride = m_quickAdd.priorityOverride();
    task.dueAt = dueOverride ? dueOverride : target->dueAt;
    task.priority = priorityOverride ? priorityOverride : parse.priority;
    task.recurrence = parse.rrule;
    if (scope.today)
        task.deferUntil = m_calendar.startOfDay(now);
    for (const QString &tag : target->tags)
        task.tags.append(tag);

    TaskOut created;
    std::function<void()> blockCreated;
    if (m_quickAdd.captureBlock()) {
        // A block goes with the task into the outbox, or nothing is made and the text stays for
        // the user to mend (accept the conflicts, pick another time).
        const auto list = std::find_if(m_reads.lists().begin(), m_reads.lists().end(),
                                       [&](const TaskListOut &l) { return l.id == task.listID; });
        if (list == m_reads.lists().end() || list->systemKey == kMeetingsSystemKey || !m_workspace.queueTaskWithSession
            || !m_quickAdd.captureBlock()->plan)
            co_return std::nullopt;
        TaskQuickAddModel::CaptureBlock block = *m_quickAdd.captureBlock();
        block.acceptingConflicts = m_quickAdd.captureAccepted();
        const std::optional<WorkSessionDraft> session = block.plan(block, task.dueAt);
        if (!session)
            co_return std::nullopt;
        try {
            created = m_workspace.queueTaskWithSession(task, *session);
        } catch (const std::exception &) {
            m_reads.setLoadError(Strings::App::couldntSaveThisChangeKeep());
            co_return std::nullopt;
        }
        blockCreated = m_quickAdd.captureBlock()->created;
        m_quickAdd.clearCaptureBlock();
        m_quickAdd.clearAfterSubmit();
    } else {
        // Offline first: the task goes into the outbox and its row shows now; the drain sends it.
        TaskQuickAddModel::Draft sent = m_quickAdd.takeForSubmit();
        try {
            created = m_workspace.queueTask(task);
        } catch (const std::exception &error) {
            m_quickAdd.restoreUnlessTyped(std::move(sent));
            m_reads.setLoadError(scope.calendar ? Strings::App::couldntSaveThisChangeKeep() : FriendlyError::message(error));
            co_return std::nullopt;
        }
        m_queued = true;
        m_queuedOnCalendar = scope.calendar;
    }
    if (!self)
        co_return std::nullopt;
    if (blockCreated)
        blockCreated();
    // The new row shows at once, where the list's order puts it.
    if (std::none_of(m_reads.rows().begin(), m_reads.rows().end(), [&](const TaskOut &t) { return t.id == created.id; })
        && (!scope.listID || created.listID == *scope.listID)) {
        std::vector<TaskOut> tasks = m_reads.rows();
        tasks.insert(tasks.begin(), created);
        m_reads.rows() = m_reads.ordered(std::move(tasks));
    }
    // Every made task is announced, with or without a block, so the program's other pages show
    // it; its own row is in place first, so this page does not add it again.
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.taskCreated"), nullptr,
                                             {{QStringLiteral("id"), created.id}, {QStringLiteral("task"), QVariant::fromValue(created)}});
    co_return created;
}

QCoro::Task<> TaskQuickAddSubmit::submitOnCalendar(CalendarPageState *page)
{
    QPointer<TaskQuickAddSubmit> self(this);
    Scope scope;
    scope.calendar = true;
    // A task whose words name no list goes to the list the panel shows.
    if (page)
        scope.listID = page->scopedTaskListID(m_reads.lists());
    const std::optional<TaskOut> created = co_await send(scope);
    if (!self || !created)
        co_return;
    // The Calendar page's selection is its drawer's task, which the new task leaves alone; the
    // capture row closes with its time.
    if (page)
        page->captureSubmitted();
    Q_EMIT submittedOnCalendar(created->id, created->listID);
    if (m_workspace.refreshReminders)
        m_workspace.refreshReminders(true);
    co_await m_reads.reloadAll(true);
}

} // namespace ostrel

#include "moc_TaskQuickAddSubmit.cpp"
