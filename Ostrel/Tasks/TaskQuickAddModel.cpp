// The quick-add row's text, its parse and the choices made over it.

#include "Ostrel/Tasks/TaskQuickAddModel.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace ostrel {

TaskQuickAddModel::TaskQuickAddModel(Context context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{
}

// The text is stored before the overrides are checked, because that check parses m_newTaskTitle.
// Listeners hear of the change only once both agree.
void TaskQuickAddModel::setNewTaskTitle(const QString &text)
{
    if (m_newTaskTitle == text)
        return;
    m_newTaskTitle = text;
    releaseQuickAddOverrides();
    Q_EMIT changed();
}

void TaskQuickAddModel::releaseQuickAddOverrides()
{
    // A turned-off part or a picked value holds while the words it was chosen for stay exactly
    // as they were; editing, removing or replacing them lets it go.
    const QuickAddParser::Result parse = QuickAddParser::parse(m_newTaskTitle, quickAddLists(), now(), m_context.timeZoneID);
    // Gives the words a category stands on: the first token's text, or for tags all of them
    // joined, so tokens "a" and "b" give "a b" and adding a third tag counts as a change.
    const auto firstText = [&](QuickAddParser::Category category) -> std::optional<QString> {
        QStringList texts;
        for (const QuickAddParser::Token &token : parse.tokens) {
            if (token.category != category)
                continue;
            texts << token.text;
            if (category != QuickAddParser::Category::tag)
                break;
        }
        if (!texts.isEmpty())
            return texts.join(QLatin1Char(' '));
        // A list name that matches no known list has no token, so its unmatched name serves as the
        // text to compare.
        if (category == QuickAddParser::Category::list)
            return parse.unmatchedListName;
        return std::nullopt;
    };
    for (auto it = m_quickAddDisabled.begin(); it != m_quickAddDisabled.end();) {
        if (firstText(*it) != quickAddDisabledText(*it)) {
            // The text goes first, while the iterator still points at the category; erase then
            // returns the next one to visit.
            m_quickAddDisabledText.erase(*it);
            it = m_quickAddDisabled.erase(it);
        } else {
            ++it;
        }
    }
    if (m_quickAddPriorityOverride && firstText(QuickAddParser::Category::priority) != m_quickAddPriorityAnchor) {
        m_quickAddPriorityOverride.reset();
        m_quickAddPriorityAnchor.reset();
    }
    // A date picked when the title had no date words has no anchor. None equals none, so it
    // survives edits such as "Buy milk" to "Buy milk and eggs", and goes once date words are
    // typed, which then count instead.
    if (m_quickAddDueOverride && firstText(QuickAddParser::Category::due) != m_quickAddDueAnchor) {
        m_quickAddDueOverride.reset();
        m_quickAddDueAnchor.reset();
    }
}

QuickAddParser::Result TaskQuickAddModel::quickAddParse() const
{
    return QuickAddParser::parse(m_newTaskTitle, quickAddLists(), now(), m_context.timeZoneID, m_quickAddDisabled);
}

void TaskQuickAddModel::setQuickAddImpliedTagDisabled(bool disabled)
{
    m_quickAddImpliedTagDisabled = disabled;
    Q_EMIT changed();
}

void TaskQuickAddModel::disableQuickAddCategory(QuickAddParser::Category category)
{
    // Read before the category joins the disabled set, so that this call does not itself hide the
    // words to remember.
    const QuickAddParser::Result parse = quickAddParse();
    m_quickAddDisabled.insert(category);
    QStringList texts;
    for (const QuickAddParser::Token &token : parse.tokens) {
        if (token.category != category)
            continue;
        texts << token.text;
        if (category != QuickAddParser::Category::tag)
            break;
    }
    // The text must be built just as releaseQuickAddOverrides builds it, first token or joined
    // tags, or the next keystroke would find a difference and turn the part on again.
    std::optional<QString> text = texts.isEmpty() ? std::nullopt : std::optional<QString>(texts.join(QLatin1Char(' ')));
    if (!text && category == QuickAddParser::Category::list)
        text = parse.unmatchedListName;
    if (text)
        m_quickAddDisabledText[category] = *text;
    else
        m_quickAddDisabledText.erase(category);
    Q_EMIT changed();
}

std::optional<QString> TaskQuickAddModel::quickAddDisabledText(QuickAddParser::Category category) const
{
    const auto it = m_quickAddDisabledText.find(category);
    return it == m_quickAddDisabledText.end() ? std::nullopt : std::optional<QString>(it->second);
}

void TaskQuickAddModel::setQuickAddDue(std::optional<Date> due)
{
    // No date means that the date is refused: the words in the title stop counting too, instead of
    // taking over from the cleared pick.
    if (!due) {
        rejectParsedQuickAddDate();
        return;
    }
    m_quickAddDueOverride = due;
    // The date words the pick stands for, read with nothing turned off.
    const QuickAddParser::Result parse = QuickAddParser::parse(m_newTaskTitle, quickAddLists(), now(), m_context.timeZoneID);
    m_quickAddDueAnchor.reset();
    for (const QuickAddParser::Token &token : parse.tokens) {
        if (token.category == QuickAddParser::Category::due) {
            m_quickAddDueAnchor = token.text;
            break;
        }
    }
    Q_EMIT changed();
}

void TaskQuickAddModel::setQuickAddPriority(std::int64_t priority)
{
    const QuickAddParser::Result parse = quickAddParse();
    // Kept within 0 to 3: a 7 is stored as 3 and a -1 as 0.
    m_quickAddPriorityOverride = std::clamp<std::int64_t>(priority, 0, 3);
    m_quickAddPriorityAnchor.reset();
    for (const QuickAddParser::Token &token : parse.tokens) {
        if (token.category == QuickAddParser::Category::priority) {
            m_quickAddPriorityAnchor = token.text;
            break;
        }
    }
    Q_EMIT changed();
}

void TaskQuickAddModel::rejectParsedQuickAddDate()
{
    disableQuickAddCategory(QuickAddParser::Category::due);
    // The picked date has to go as well, since quickAddDue prefers it to the parse and would keep
    // returning it.
    m_quickAddDueOverride.reset();
    m_quickAddDueAnchor.reset();
    Q_EMIT changed();
}

std::optional<Date> TaskQuickAddModel::quickAddDue() const
{
    return m_quickAddDueOverride ? m_quickAddDueOverride : quickAddParse().dueAt;
}

std::int64_t TaskQuickAddModel::quickAddPriority() const
{
    // The test is whether a pick exists, not its value, so a picked 0 overrides a priority typed
    // in the title.
    return m_quickAddPriorityOverride ? *m_quickAddPriorityOverride : quickAddParse().priority.value_or(0);
}

// Sends no signal; takeForSubmit emits changed() itself after the clearing. The capture block is
// left alone.
void TaskQuickAddModel::resetQuickAddOverrides()
{
    m_quickAddDisabled.clear();
    m_quickAddDisabledText.clear();
    m_quickAddDueOverride.reset();
    m_quickAddDueAnchor.reset();
    m_quickAddPriorityOverride.reset();
    m_quickAddPriorityAnchor.reset();
    m_quickAddImpliedTagDisabled = false;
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
    // Worked out afresh from the due date in force, so picking or typing another date can change
    // the answer.
    return m_captureBlock->conflicts(*m_captureBlock, quickAddDue());
}

bool TaskQuickAddModel::captureAccepted() const
{
    if (!m_captureBlock || !m_captureBlock->acceptedConflicts)
        return false;
    const std::set<QString> now = captureConflicts();
    // Acceptance holds for exactly the set that was accepted. After accepting {a}, a date that
    // gives {a, b} is not accepted, and going back to {a} is accepted again. An empty set never
    // counts as accepted.
    return !now.empty() && *m_captureBlock->acceptedConflicts == now;
}

void TaskQuickAddModel::setCaptureAccepted(bool accepted)
{
    if (!m_captureBlock)
        return;
    // Stores the conflicts of this moment rather than a flag, which is what lets captureAccepted
    // notice a later difference.
    m_captureBlock->acceptedConflicts = accepted ? std::optional(captureConflicts()) : std::nullopt;
    Q_EMIT changed();
}

void TaskQuickAddModel::clearAfterSubmit()
{
    m_newTaskTitle.clear();
    resetQuickAddOverrides();
}

TaskQuickAddModel::Sent TaskQuickAddModel::takeForSubmit()
{
    // Everything is copied out before the clearing below empties it, in the order in which Sent
    // declares its members.
    Sent sent{m_newTaskTitle, m_quickAddDisabled, m_quickAddDisabledText, m_quickAddDueOverride, m_quickAddDueAnchor,
              m_quickAddPriorityOverride, m_quickAddPriorityAnchor, m_quickAddImpliedTagDisabled};
    clearAfterSubmit();
    Q_EMIT changed();
    return sent;
}

void TaskQuickAddModel::restoreUnlessTyped(Sent sent)
{
    // Text typed since the submit wins, and what was sent is then dropped.
    if (!m_newTaskTitle.isEmpty())
        return;
    // Title, choices and anchors go back together, so that the next edit compares each choice with
    // the words it was made for. Listeners get a single signal at the end.
    m_newTaskTitle = std::move(sent.title);
    m_quickAddDisabled = std::move(sent.disabled);
    m_quickAddDisabledText = std::move(sent.disabledText);
    m_quickAddDueOverride = sent.dueOverride;
    m_quickAddDueAnchor = std::move(sent.dueAnchor);
    m_quickAddPriorityOverride = sent.priorityOverride;
    m_quickAddPriorityAnchor = std::move(sent.priorityAnchor);
    m_quickAddImpliedTagDisabled = sent.impliedTagDisabled;
    Q_EMIT changed();
}

} // namespace ostrel

#include "moc_TaskQuickAddModel.cpp"
