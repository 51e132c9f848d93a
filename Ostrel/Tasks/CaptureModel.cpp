/*
 * Holds the state of one capture and turns the typed line into a task or a note. Edits, chip
 * removals and date picks change the fields and emit changed; the parse is never stored but made
 * anew from the text, the lists and the rejected categories. Loading lists and creating tasks are
 * coroutines that go on after the call returns, so they hold a QPointer to the model or a copy of
 * its services. A task closes the panel before it is sent and reports back by notice, whereas a
 * note must be accepted before the panel closes.
 */
#include "Ostrel/Tasks/CaptureModel.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"
#include "OstrelKit/Tasks/TaskQuickAddTarget.h"

#include <QtCore/QTimer>
#include <QtCore/QUuid>

#include <algorithm>

namespace ostrel {

using Category = QuickAddParser::Category;

CaptureModel::CaptureModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

// The third field is decided by the system key, so a list merely named like the meetings list is
// not marked.
std::vector<QuickAddParser::ListRef> CaptureModel::listRefs() const
{
    std::vector<QuickAddParser::ListRef> refs;
    refs.reserve(m_lists.size());
    for (const TaskListOut &list : m_lists)
        refs.push_back({list.id, list.name, list.systemKey == QLatin1String("from_meetings")});
    return refs;
}

// The set given here stands in for m_disabled, which lets textChanged look past the person's own
// rejections. The clock is read at each call, so the result can change while the line stays the
// same.
QuickAddParser::Result CaptureModel::parseIgnoring(const std::set<Category> &ignoring) const
{
    const Date now = m_services.now ? m_services.now() : Date::now();
    return QuickAddParser::parse(m_text, listRefs(), now, m_services.timeZone, ignoring);
}

QuickAddParser::Result CaptureModel::parse() const
{
    return parseIgnoring(m_disabled);
}

std::optional<Date> CaptureModel::effectiveDue(const QuickAddParser::Result &parsed) const
{
    return m_dueOverride ? m_dueOverride : parsed.dueAt;
}

void CaptureModel::prepareForPresentation()
{
    // A note that could not be kept is offered again rather than lost.
    m_mode = m_keptNote ? CaptureMode::note : CaptureMode::task;
    // The kept note decides both mode and text, so it is reset only after the two reads. Without
    // one the line starts empty in task mode.
    m_text = m_keptNote.value_or(QString());
    m_keptNote.reset();
    resetParseState();
    m_focusRequest = true;
    Q_EMIT changed();
    loadLists();
}

void CaptureModel::resetParseState()
{
    m_disabled.clear();
    m_disabledText.clear();
    m_dueOverride.reset();
    m_dueAnchor.reset();
    m_showingDuePicker = false;
    Q_EMIT changed();
}

void CaptureModel::setLists(std::vector<TaskListOut> lists)
{
    m_lists = std::move(lists);
    Q_EMIT changed();
}

QCoro::Task<> CaptureModel::runLoadLists(QPointer<CaptureModel> self)
{
    // The pointer is tested before and after the wait, because the model may be destroyed while
    // the service answers.
    if (!self || !self->m_services.fetchLists)
        co_return;
    // Copies in the coroutine's frame: they stay callable after the model is gone.
    auto fetch = self->m_services.fetchLists;
    auto cached = self->m_services.cachedLists;
    std::optional<std::vector<TaskListOut>> lists;
    try {
        lists = co_await fetch();
    } catch (const std::exception &) {
        // Offline or signed out: the cached lists, else the previous ones.
        if (cached)
            lists = cached();
    }
    // With neither an answer nor a cache the optional is empty and the old lists stay. An answer
    // with no lists in it does replace them.
    if (self && lists)
        self->setLists(std::move(*lists));
}

void CaptureModel::loadLists()
{
    runLoadLists(QPointer<CaptureModel>(this));
}

QCoro::Task<> CaptureModel::runCreateList(QPointer<CaptureModel> self, QString name)
{
    if (!self)
        co_return;
    if (auto create = self->m_services.createList) {
        try {
            (void)co_await create(name);
        } catch (const std::exception &error) {
            // The reload below shows the lists without it; the name is the person's, not logged.
            qCWarning(Log::app()).noquote() << "A list made from the capture could not be created:"
                                            << QString::fromUtf8(error.what());
        }
    }
    // Runs after a failure too, so the lists shown are what the service or the cache holds, not
    // what was asked for.
    if (self)
        co_await runLoadLists(self);
}

void CaptureModel::createList(const QString &name)
{
    runCreateList(QPointer<CaptureModel>(this), name);
}

void CaptureModel::toggleMode()
{
    m_mode = m_mode == CaptureMode::task ? CaptureMode::note : CaptureMode::task;
    // Only the way back to task mode resets: text typed as a note skips textChanged, so earlier
    // rejections and anchors may no longer fit the line.
    if (m_mode == CaptureMode::task)
        resetParseState();
    m_focusRequest = true;
    Q_EMIT changed();
}

void CaptureModel::setMode(CaptureMode mode)
{
    if (mode != m_mode)
        toggleMode();
}

void CaptureModel::setText(const QString &text)
{
    // Ends the round trip when a field reports text the model already has.
    if (text == m_text)
        return;
    m_text = text;
    // Runs before changed is emitted, so listeners parse with rejections and picked date already
    // settled.
    if (m_mode == CaptureMode::task)
        textChanged();
    Q_EMIT changed();
}

void CaptureModel::textChanged()
{
    if (m_disabled.count(Category::due)) {
        // Parsed with nothing ignored, since a parse that leaves out due dates could not show
        // which date words stand there now.
        const QuickAddParser::Result fresh = parseIgnoring({});
        std::optional<QString> phrase;
        for (const auto &token : fresh.tokens) {
            if (token.category == Category::due) {
                phrase = token.text;
                break;
            }
        }
        const auto rejected = m_disabledText.find(Category::due);
        // Nothing stored means no date words stood in the line at the rejection; it then holds
        // until some appear. If "tomorrow" was rejected, editing the title around it keeps the
        // rejection, while changing it to "friday" lifts it.
        const std::optional<QString> at = rejected == m_disabledText.end() ? std::nullopt : std::optional<QString>(rejected->second);
        // A rejection holds only while the same date words stand in the line.
        if (phrase != at) {
            m_disabled.erase(Category::due);
            m_disabledText.erase(Category::due);
        }
    }
    // A picked date lasts as long as the words it replaced. With the anchor "tomorrow", deleting
    // one letter of it drops the date; a date picked without such words has no anchor and survives
    // every edit.
    if (m_dueAnchor && !m_text.contains(*m_dueAnchor)) {
        m_dueOverride.reset();
        m_dueAnchor.reset();
    }
}

void CaptureModel::rejectCategory(Category category)
{
    // Must come before the insert below: once the category is disabled, the parse no longer gives
    // its words.
    const QuickAddParser::Result parsed = parse();
    m_disabled.insert(category);
    std::optional<QString> rejected;
    if (category == Category::tag) {
        rejected = parsed.tagText();
    } else {
        for (const auto &token : parsed.tokens) {
            if (token.category == category) {
                rejected = token.text;
                break;
            }
        }
        // A "#name" without a matching list may have no list token, so the unmatched name is
        // remembered instead.
        if (!rejected && category == Category::list)
            rejected = parsed.unmatchedListName;
    }
    if (rejected)
        m_disabledText[category] = *rejected;
    else
        m_disabledText.erase(category);
    Q_EMIT changed();
}

void CaptureModel::clearDue()
{
    // Both sources of a date have to go: the parsed words are rejected here, the picked date is
    // dropped below.
    rejectCategory(Category::due);
    m_dueOverride.reset();
    m_dueAnchor.reset();
    Q_EMIT changed();
}

void CaptureModel::openDuePicker()
{
    // The hold first: the popover takes the keyboard before the panel could react.
    m_duePickerHold = true;
    setShowingDuePicker(true);
}

void CaptureModel::setShowingDuePicker(bool showing)
{
    if (showing == m_showingDuePicker)
        return;
    m_showingDuePicker = showing;
    Q_EMIT changed();
    // Closing runs once per opening, as a repeated false returns above.
    if (!showing)
        duePickerClosed();
}

void CaptureModel::applyPickedDue(Date date, const QuickAddParser::Result &from)
{
    // The picked date wins over the parsed one in effectiveDue and submitTask. The first due token
    // of the parse the picker was opened with becomes its anchor.
    m_dueOverride = date;
    m_dueAnchor.reset();
    for (const auto &token : from.tokens) {
        if (token.category == Category::due) {
            m_dueAnchor = token.text;
            break;
        }
    }
    Q_EMIT changed();
}

void CaptureModel::duePickerClosed()
{
    m_refocus();
    m_focusRequest = true;
    Q_EMIT changed();
    // The closing popover's own focus changes must not close the panel.
    QTimer::singleShot(400, this, [this] { m_duePickerHold = false; });
}

void CaptureModel::requestFocus()
{
    m_focusRequest = true;
    Q_EMIT changed();
}

void CaptureModel::focusHandled()
{
    m_focusRequest = false;
}

void CaptureModel::submit()
{
    // Leaving here keeps the two endings apart: submitTask calls the dismiss itself, and not at
    // all if there is nothing to create.
    if (m_mode == CaptureMode::task) {
        submitTask();
        return;
    }
    // A note that could not be kept leaves the panel open with its text.
    if (m_services.captureNote && !m_services.captureNote(m_text, false))
        return;
    m_dismiss();
}

void CaptureModel::submitTask()
{
    // A "#name" that matches no list stays in the title and the task goes to the Inbox; only the
    // "New list" chip makes the list.
    const QuickAddParser::Result parsed = parse();
    // A line of nothing but tokens has no title; the panel stays open with it.
    if (parsed.title.isEmpty())
        return;
    // The capture views no list or tag: the named list, else the Inbox.
    const std::optional<TaskQuickAddTarget::Resolved> target =
        TaskQuickAddTarget::resolve(parsed, std::nullopt, std::nullopt, false, m_lists, now());
    if (!target)
        return;
    const std::int64_t listID = target->listID;
    NewTask task;
    task.title = parsed.title;
    task.listID = listID;
    // The picked date comes first, then the target's due date.
    task.due = m_dueOverride ? m_dueOverride : target->dueAt;
    task.priority = parsed.priority;
    task.recurrence = parsed.rrule;
    if (!target->tags.empty()) {
        QStringList tags;
        for (const QString &tag : target->tags)
            tags << tag;
        task.tags = tags;
    }
    // Made here, so the task has its id before it is sent.
    task.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    QString listName = QStringLiteral("Tasks");
    const auto list = std::find_if(m_lists.begin(), m_lists.end(), [&](const TaskListOut &l) { return l.id == listID; });
    if (list != m_lists.end())
        listName = list->name;
    // The panel closes without waiting for the service. The send works on a copy of the services
    // and needs no model afterwards.
    m_dismiss();
    sendTask(m_services, std::move(task), listName);
}

QCoro::Task<> CaptureModel::sendTask(Services services, NewTask task, QString listName)
{
    if (!services.createTask)
        co_return;
    std::optional<TaskOut> created;
    QString failure;
    try {
        created = co_await services.createTask(std::move(task));
    } catch (const std::exception &error) {
        failure = FriendlyError::messageFromText(FriendlyError::localizedDescription(error));
    }
    if (!created) {
        // The notice names the failure; the typed line is not offered again.
        if (services.postNotice)
            services.postNotice(Strings::App::couldntAddTask(), failure);
        // Without a created task neither the announcement nor the success notice below may run.
        co_return;
    }
    if (services.taskCreated)
        services.taskCreated(*created);
    QString body = QStringLiteral("Added to ") + listName;
    if (created->dueAt) {
        const Date now = services.now ? services.now() : Date::now();
        // The label includes the time only if the due date is more than a bare date.
        body += QStringLiteral(" \u00B7 ") + taskDateLabel(*created->dueAt, !isDateOnlyDue(*created->dueAt), now);
    }
    if (services.postNotice)
        services.postNotice(created->title, body);
}

void CaptureModel::saveNoteOnDismiss()
{
    if (m_mode != CaptureMode::note || !m_services.captureNote)
        return;
    // A refused text is held for prepareForPresentation, which offers it again in note mode.
    if (!m_services.captureNote(m_text, false))
        m_keptNote = m_text;
}

} // namespace ostrel

#include "moc_CaptureModel.cpp"
