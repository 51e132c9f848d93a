/*
 * Ties a note's checklist items to tasks and carries later edits of the text over to those tasks.
 * promoteChecklist() has the tasks created; afterwards a committed body of a linked note schedules
 * syncLinkedChecklist(), which compares the text with the ledger and renames, removes, creates or
 * checks off. The ledger, kept in the user defaults and keyed by note and title, is the shared
 * state. The coroutines can outlive this object, so they work on copies and test a QPointer before
 * they use a member again after a wait.
 */
#include "Ostrel/Notes/NoteChecklistTasks.h"

#include "OstrelKit/Base/TimerSleep.h"

#include "Ostrel/Notes/NoteChecklists.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/TaskReplies.h"
#include "OstrelKit/Notes/PromotionLedger.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <map>

namespace ostrel {

NoteChecklistTasks::Backend NoteChecklistTasks::Backend::live()
{
    Backend b;
    b.promote = [](QString noteID, QStringList titles, std::optional<std::int64_t> listID) -> QCoro::Task<Outcome> {
        const OpHub::PromotionOutcome outcome = co_await OpHub::shared().promoteNote(noteID, titles, listID);
        co_return Outcome{outcome.landed, outcome.result ? outcome.result->created : 0, outcome.titles};
    };
    b.deleteTask = [](QString taskID) -> QCoro::Task<> { co_await OpHub::shared().taskChanges().deleteTask(taskID); };
    b.renameTask = [](QString taskID, QString title) -> QCoro::Task<> {
        OpFields fields;
        fields["title"] = title.toStdString();
        co_await OpHub::shared().taskChanges().patchTask(taskID, std::move(fields));
    };
    b.setTaskDone = [](QString taskID, bool done) -> QCoro::Task<> {
        OpFields fields;
        fields["done"] = done;
        co_await OpHub::shared().taskChanges().patchTask(taskID, std::move(fields));
    };
    b.cancelPending = [](QString noteID, QStringList titles) { OpHub::shared().cancelPromotions(noteID, titles); };
    b.sleep = timerSleep;
    b.defaults = &UserDefaults::standard();
    return b;
}

NoteChecklistTasks::NoteChecklistTasks(NotesPageModel &page, Backend backend, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_backend(std::move(backend))
{
    connect(&page, &NotesPageModel::bodyCommitted, this, &NoteChecklistTasks::scheduleChecklistSync);
}

void NoteChecklistTasks::bumpUndoTick()
{
    ++m_undoTick;
    Q_EMIT linksChanged();
}

QStringList NoteChecklistTasks::linkedTitles(const QString &noteID) const
{
    QStringList out;
    if (m_backend.defaults)
        for (const auto &[title, item] : PromotionLedger::items(noteID, *m_backend.defaults))
            out << title;
    return out;
}

QStringList NoteChecklistTasks::pendingTitles(const QString &noteID) const
{
    QStringList out;
    if (m_backend.defaults)
        for (const QString &title : PromotionLedger::pendingTitles(noteID, *m_backend.defaults))
            out << title;
    return out;
}

QCoro::Task<> NoteChecklistTasks::promoteChecklist(QString noteID, QStringList titles, std::optional<std::int64_t> listID)
{
    QPointer<NoteChecklistTasks> self(this);
    Outcome outcome;
    try {
        outcome = co_await m_backend.promote(noteID, titles, listID);
    } catch (...) {
        const auto error = std::current_exception();
        if (self && !FriendlyError::isCancellation(error))
            m_page.notices().reportNoteError(Strings::Notes::couldntCreateTasksFromThis(), error);
        co_return;
    }
    if (!self)
        co_return;
    bumpUndoTick();
    QString message;
    // landed is tested first: an outcome still waiting can have 0 created, which would otherwise
    // read as nothing new.
    if (!outcome.landed)
        message = Strings::Notes::tasksWaitingToSyncText(outcome.titles.size());
    else if (outcome.created < 1)
        message = Strings::Notes::noNewTasksToCreate();
    else
        message = Strings::Notes::checklistTasksCreatedText(outcome.created);
    m_page.notices().showNotice(DetailNotice{DetailNotice::Tone::status, message, std::nullopt});
}

QCoro::Task<> NoteChecklistTasks::undoPromotion(QString noteID, QStringList titles)
{
    QPointer<NoteChecklistTasks> self(this);
    co_await removeTaskLinks(noteID, titles);
    if (!self)
        co_return;
    bumpUndoTick();
    m_page.notices().showNotice(DetailNotice{DetailNotice::Tone::status, Strings::Notes::tasksRemovedTheChecklistItems(), std::nullopt});
}

QCoro::Task<> NoteChecklistTasks::removeTaskLinks(QString noteID, QStringList titles)
{
    if (!m_backend.defaults)
        co_return;
    UserDefaults *defaults = m_backend.defaults;
    // Copies: the page may go while a deletion waits.
    const auto deleteTask = m_backend.deleteTask;
    const auto cancelPending = m_backend.cancelPending;
    // From here on only locals are used, so the work can finish after this object is gone;
    // defaults is a bare pointer and must outlive the waits.
    const PromotionLedger::Table links = PromotionLedger::items(noteID, *defaults);
    QStringList pending;
    for (const QString &title : titles) {
        const auto it = links.find(title);
        if (it == links.end())
            continue;
        // A pending link is cancelled rather than deleted; these titles are collected and go to
        // the backend in one call.
        if (it->second.isPendingLocalID()) {
            pending << title;
            continue;
        }
        try {
            if (deleteTask)
                co_await deleteTask(it->second.taskID);
        } catch (...) {
            // The link goes all the same; the task stays for the person to delete.
        }
    }
    if (!pending.isEmpty() && cancelPending)
        cancelPending(noteID, pending);
    PromotionLedger::remove(noteID, std::vector<QString>(titles.begin(), titles.end()), *defaults);
}

void NoteChecklistTasks::scheduleChecklistSync(const QString &noteID, const QString &markdown)
{
    // A note without links returns before the counter moves, so it does not displace a sync that
    // is waiting.
    if (!m_backend.defaults || PromotionLedger::items(noteID, *m_backend.defaults).empty())
        return;
    // Only the last of several quick commits is synced: with commits 1, 2 and 3 inside the 2.5
    // seconds, the first two wake up, find the counter at 3 and stop.
    const int generation = ++m_syncGeneration;
    QPointer<NoteChecklistTasks> self(this);
    // The lambda captures nothing and takes all it needs as parameters: a coroutine copies its
    // parameters into its frame, while captures would die with the temporary lambda at the end of
    // this statement.
    [](QPointer<NoteChecklistTasks> self, int generation, QString noteID, QString markdown) -> QCoro::Task<> {
        if (self->m_backend.sleep)
            co_await self->m_backend.sleep(2.5);
        if (self && self->m_syncGeneration == generation)
            co_await self->syncLinkedChecklist(noteID, markdown);
    }(self, generation, noteID, markdown);
}

QCoro::Task<> NoteChecklistTasks::syncLinkedChecklist(QString noteID, QString markdown)
{
    if (!m_backend.defaults)
        co_return;
    QPointer<NoteChecklistTasks> self(this);
    // A copy, as the steps below call the backend after waits during which this object can go.
    const Backend backend = m_backend;
    UserDefaults &defaults = *backend.defaults;
    const PromotionLedger::Table links = PromotionLedger::items(noteID, defaults);
    if (links.empty())
        co_return;

    const auto groups = NoteChecklists::checklistGroups(markdown);
    // For a title typed twice the first one decides: Milk unchecked, then Milk checked, gives
    // false, since try_emplace keeps the existing entry.
    std::map<QString, bool> current;
    for (const auto &group : groups)
        for (const auto &item : group)
            current.try_emplace(item.title, item.checked);

    QStringList missing;
    for (const auto &[title, link] : links)
        if (!current.count(title))
            missing << title;
    std::vector<NoteChecklists::PromotionPair> added;
    // A new unchecked item becomes a task only in a group that already has a linked item, and it
    // goes to the list of the first one.
    for (const auto &group : groups) {
        const ChecklistItem *firstLinked = nullptr;
        for (const auto &item : group)
            if (links.count(item.title)) {
                firstLinked = &item;
                break;
            }
        if (!firstLinked)
            continue;
        const auto listID = links.at(firstLinked->title).listID;
        for (const auto &item : group)
            if (!links.count(item.title) && !item.checked)
                added.push_back({item.title, listID});
    }

    bool changed = false;
    // One title gone and one new is taken as an edit: Buy milk turned into Buy oat milk renames
    // the task instead of deleting it and making another. With two of either the pairs cannot be
    // told, so the old links are removed and the new items created; a pending link goes that way
    // too.
    const bool rename = missing.size() == 1 && added.size() == 1 && !links.at(missing.front()).isPendingLocalID();
    if (rename) {
        try {
            if (backend.renameTask)
                co_await backend.renameTask(links.at(missing.front()).taskID, added.front().title);
        } catch (...) {
            // Not retried: the link follows the text either way.
        }
        // Moves the link to the new title, so the checkbox pass below finds it in current.
        PromotionLedger::moveItem(noteID, missing.front(), added.front().title, defaults);
        changed = true;
    } else {
        if (!missing.isEmpty()) {
            // This is the first wait on this path, so the member call still has a live object.
            co_await removeTaskLinks(noteID, missing);
            changed = true;
        }
        // One creation per task list; a title typed twice makes one task (the ledger links by title).
        const auto byList = NoteChecklists::titlesByList(added);
        for (const auto &[listID, pairs] : byList) {
            QStringList titles;
            for (const auto &pair : pairs)
                if (!titles.contains(pair.title))
                    titles << pair.title;
            try {
                if (backend.promote) {
                    co_await backend.promote(noteID, titles, listID);
                    changed = true;
                }
            } catch (...) {
                // The next group goes on; no notice for the automatic creation.
            }
        }
    }

    // The ledger is read again because links is out of date after the moves, removals and
    // creations above.
    for (const auto &[title, link] : PromotionLedger::items(noteID, defaults)) {
        const auto it = current.find(title);
        // Only a differing state is carried over: a box checked in the text with an unchecked link
        // sends true, and the next sync finds both equal.
        if (it == current.end() || it->second == link.checked)
            continue;
        if (!link.isPendingLocalID()) {
            try {
                if (backend.setTaskDone)
                    co_await backend.setTaskDone(link.taskID, it->second);
            } catch (...) {
                // Not retried: the ledger follows the checkbox either way, as for a rename above.
            }
        }
        PromotionLedger::setChecked(noteID, title, it->second, defaults);
        changed = true;
    }
    // The ledger is already written even if the object went meanwhile; only the announcement needs
    // it.
    if (changed && self)
        self->bumpUndoTick();
}

} // namespace ostrel

#include "moc_NoteChecklistTasks.cpp"
