// The quick-add row's text, its parse and the choices made over it.

#include "Ostrel/CalendarBoard/Tasks/TaskQuickAddModel.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <algorithm>

namespace ostrel {

namespace {

// The words a turned-off part stands for: every tag, else the first token of its kind, else
// the list name the line named but no list matched.
std::optional<QString> categoryText(const QuickAddParser::Result &parse, QuickAddParser::Category category)
{
    if (category == QuickAddParser::Category::tag)
        return parse.tagText();
    // Only the first token of the kind counts, so a second date in the line does not affect what a
    // choice is tied to.
    for (const QuickAddParser::Token &token : parse.tokens)
        if (token.category == category)
            return token.text;
    if (category == QuickAddParser::Category::list)
        return parse.unmatchedListName;
    return std::nullopt;
}

} // namespace

TaskQuickAddModel::TaskQuickAddModel(Context context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{
}

void TaskQuickAddModel::setTimeZoneID(const QString &zone)
{
    if (m_context.timeZoneID == zone)
        return;
    m_context.timeZoneID = zone;
    // A parse kept for this turn read its dates in the old zone.
    m_memos.clear();
    Q_EMIT changed();
}

void TaskQuickAddModel::setNewTaskTitle(const QString &text)
{
    if (m_draft.title == text)
        return;
    m_draft.title = text;
    // The new title must already be stored, because the parse made inside reads m_draft.title.
    releaseQuickAddOverrides();
    Q_EMIT changed();
}

QuickAddParser::Result TaskQuickAddModel::parsed(const std::set<QuickAddParser::Category> &disabled) const
{
    std::vector<QuickAddParser::ListRef> lists = quickAddLists();
    // Order matters here: the same lists in another order count as different and are parsed again.
    // The four-iterator form of std::equal also handles lists of different lengths.
    const auto sameLists = [&](const std::vector<QuickAddParser::ListRef> &kept) {
        return std::equal(kept.begin(), kept.end(), lists.begin(), lists.end(), [](const auto &a, const auto &b) {
            return a.id == b.id && a.name == b.name && a.isMeetingsProjection == b.isMeetingsProjection;
        });
    };
    // The key leaves out the zone and the current time. That holds because setTimeZoneID() clears
    // the memos and none is kept past this turn of the event loop.
    for (const Memo &memo : m_memos)
        if (memo.title == m_draft.title && memo.disabled == disabled && sameLists(memo.lists))
            return memo.result;
    QuickAddParser::Result result = QuickAddParser::parse(m_draft.title, lists, now(), m_context.timeZoneID, disabled);
    // Only the first memo of a batch starts the timer, which clears them all. With this as its
    // context, it does not fire once the model is gone.
    if (m_memos.empty())
        QTimer::singleShot(0, this, [this] { m_memos.clear(); });
    m_memos.push_back({m_draft.title, disabled, std::move(lists), result});
    return result;
}

void TaskQuickAddModel::releaseQuickAddOverrides()
{
    // A turned-off part or a picked value holds while the words it was chosen for stay exactly
    // as they were; editing, removing or replacing them lets it go.
    const QuickAddParser::Result parse = parsed({});
    const auto firstText = [&](QuickAddParser::Category category) { return categoryText(parse, category); };
    // If "tomorrow" was turned off and the line now reads "friday", the texts differ and the new
    // date counts. An edit elsewhere in the line keeps "tomorrow" off. A part turned off with no
    // words stays off until some appear.
    for (auto it = m_draft.disabled.begin(); it != m_draft.disabled.end();) {
        if (firstText(*it) != quickAddDisabledText(*it)) {
            // The text goes first, since *it is no longer valid once the set entry is erased.
            m_draft.disabledText.erase(*it);
            it = m_draft.disabled.erase(it);
        } else {
            ++it;
        }
    }
    // A value picked with no matching words has no anchor, and none equals none, so it holds until
    // such words are typed; then the typed ones win.
    if (m_draft.priorityOverride && firstText(QuickAddParser::Category::priority) != m_draft.priorityAnchor) {
        m_draft.priorityOverride.reset();
        m_draft.priorityAnchor.reset();
    }
    if (m_draft.dueOverride && firstText(QuickAddParser::Category::due) != m_draft.dueAnchor) {
        m_draft.dueOverride.reset();
        m_draft.dueAnchor.reset();
    }
}

QuickAddParser::Result TaskQuickAddModel::quickAddParse() const
{
    return parsed(m_draft.disabled);
}

void TaskQuickAddModel::setQuickAddImpliedTagDisabled(bool disabled)
{
    m_draft.impliedTagDisabled = disabled;
    Q_EMIT changed();
}

void TaskQuickAddModel::disableQuickAddCategory(QuickAddParser::Category category)
{
    // The parse is taken before the category is turned off, while its words are still recognised,
    // so that they can be remembered.
    const QuickAddParser::Result parse = quickAddParse();
    m_draft.disabled.insert(category);
    if (const std::optional<QString> text = categoryText(parse, category))
        m_draft.disabledText[category] = *text;
    else
        m_draft.disabledText.erase(category);
    Q_EMIT changed();
}

std::optional<QString> TaskQuickAddModel::quickAddDisabledText(QuickAddParser::Category category) const
{
    const auto it = m_draft.disabledText.find(category);
    return it == m_draft.disabledText.end() ? std::nullopt : std::optional<QString>(it->second);
}

void TaskQuickAddModel::setQuickAddDue(std::optional<Date> due)
{
    // Choosing no date is a refusal of the typed one too, not just the end of a pick.
    if (!due) {
        rejectParsedQuickAddDate();
        return;
    }
    m_draft.dueOverride = due;
    // The date words the pick stands for, read with nothing turned off.
    const QuickAddParser::Result parse = parsed({});
    m_draft.dueAnchor.reset();
    for (const QuickAddParser::Token &token : parse.tokens) {
        if (token.category == QuickAddParser::Category::due) {
            m_draft.dueAnchor = token.text;
            break;
        }
    }
    Q_EMIT changed();
}

void TaskQuickAddModel::setQuickAddPriority(std::int64_t priority)
{
    const QuickAddParser::Result parse = quickAddParse();
    // A value that is no priority (outside 0 to 3) is none, as everywhere a priority is read.
    m_draft.priorityOverride = taskPriority(priority) ? priority : 0;
    // Cleared first, so a line without priority words leaves no anchor from an earlier pick.
    m_draft.priorityAnchor.reset();
    for (const QuickAddParser::Token &token : parse.tokens) {
        if (token.category == QuickAddParser::Category::priority) {
            m_draft.priorityAnchor = token.text;
            break;
        }
    }
    Q_EMIT changed();
}

void TaskQuickAddModel::rejectParsedQuickAddDate()
{
    disableQuickAddCategory(QuickAddParser::Category::due);
    // Turning the category off stops only the typed date; a picked one would still win in
    // quickAddDue() if it stayed.
    m_draft.dueOverride.reset();
    m_draft.dueAnchor.reset();
    Q_EMIT changed();
}

std::optional<Date> TaskQuickAddModel::quickAddDue() const
{
    return m_draft.dueOverride ? m_draft.dueOverride : quickAddParse().dueAt;
}

std::int64_t TaskQuickAddModel::quickAddPriority() const
{
    // A picked 0 is still a pick: with a typed priority of 2 and an override of 0 the result is 0.
    return m_draft.priorityOverride ? *m_draft.priorityOverride : quickAddParse().priority.value_or(0);
}

void TaskQuickAddModel::resetQuickAddOverrides()
{
    // Emits nothing, so the caller has to send changed() once its own edits are done.
    m_draft.disabled.clear();
    m_draft.disabledText.clear();
    m_draft.dueOverride.reset();
    m_draft.dueAnchor.reset();
    m_draft.priorityOverride.reset();
    m_draft.priorityAnchor.reset();
    m_draft.impliedTagDisabled = false;
}

void TaskQuickAddModel::setCaptureBlock(std::optional<CaptureBlock> block)
{
    m_captureBlock = std::move(block);
    Q_EMIT changed();
}

std::set<QString> TaskQuickAddModel::captureConflicts() const
{
    if (!m_captureBlock || !m_captureBlock->conflicts)
        return {};
    // Worked out anew on each call with the due date in force, so editing the date can change the
    // conflicts of an unchanged block.
    return m_captureBlock->conflicts(*m_captureBlock, quickAddDue());
}

bool TaskQuickAddModel::captureAccepted() const
{
    if (!m_captureBlock || !m_captureBlock->acceptedConflicts)
        return false;
    const std::set<QString> now = captureConflicts();
    // Acceptance covers exactly the conflicts seen at the time: after accepting {a}, a set of {a,
    // b} is not accepted, and neither is {b}. With no conflicts there is nothing to accept, and
    // the answer is false.
    return !now.empty() && *m_captureBlock->acceptedConflicts == now;
}

void TaskQuickAddModel::setCaptureAccepted(bool accepted)
{
    if (!m_captureBlock)
        return;
    // Stores the present conflicts rather than a plain yes, which is what lets captureAccepted()
    // notice a later change.
    m_captureBlock->acceptedConflicts = accepted ? std::optional(captureConflicts()) : std::nullopt;
    Q_EMIT changed();
}

void TaskQuickAddModel::clearAfterSubmit()
{
    // The capture block is not part of the draft and stays as it is.
    m_draft.title.clear();
    resetQuickAddOverrides();
}

TaskQuickAddModel::Draft TaskQuickAddModel::takeForSubmit()
{
    // Copied before the clearing, so the caller keeps title, choices and anchors together and can
    // pass them to restoreUnlessTyped() if the submit fails.
    Draft sent = m_draft;
    clearAfterSubmit();
    Q_EMIT changed();
    return sent;
}

void TaskQuickAddModel::restoreUnlessTyped(Draft sent)
{
    // Text typed since the submit wins over the returned draft. Otherwise the whole draft comes
    // back, and its anchors still fit because the title returns with them.
    if (!m_draft.title.isEmpty())
        return;
    m_draft = std::move(sent);
    Q_EMIT changed();
}

} // namespace ostrel

#include "moc_TaskQuickAddModel.cpp"
