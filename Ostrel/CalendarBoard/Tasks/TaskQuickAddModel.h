#pragma once

// The quick-add row without its widgets: the typed text and its parse, the parts the user turned
// off, the due and priority picked over the parsed ones, and a time picked on the calendar for
// the next task. A choice holds while the words it was made for stay as they were. Main thread
// only.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Tasks/QuickAddParser.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

class TaskQuickAddModel : public QObject {
    Q_OBJECT
public:
    // What a parse reads besides the text: the lists it may name, the time and zone dates count from.
    struct Context {
        std::function<std::vector<QuickAddParser::ListRef>()> lists;
        std::function<Date()> now;
        QString timeZoneID;
    };
    // A time picked on the calendar for the next quick add: the task is created with a planned
    // session there. `plan` gives the session, or none where it may not be made.
    struct CaptureBlock {
        Date start;
        int minutes = 30;
        bool acceptingConflicts = false;
        std::function<std::optional<WorkSessionDraft>(const CaptureBlock &, std::optional<Date> due)> plan;
        // What the time collides with ("session_overlap", "after_task_deadline",
        // "calendar_overlap"), and the set the user agreed to schedule over: the agreement holds
        // only while the collisions are the ones they saw.
        std::function<std::set<QString>(const CaptureBlock &, std::optional<Date> due)> conflicts;
        std::optional<std::set<QString>> acceptedConflicts;
        std::function<void()> created;
    };

    explicit TaskQuickAddModel(Context context, QObject *parent = nullptr);
    // The system's zone moved: the line's dates are read in the new one.
    void setTimeZoneID(const QString &zone);

    const QString &newTaskTitle() const { return m_draft.title; }
    void setNewTaskTitle(const QString &text);
    QuickAddParser::Result quickAddParse() const;
    bool impliedTagDisabled() const { return m_draft.impliedTagDisabled; }
    void setQuickAddImpliedTagDisabled(bool disabled);
    // Another selection implies its own tag: the last one's refusal goes, quietly, as the page
    // announces the whole change.
    void enableImpliedTag() { m_draft.impliedTagDisabled = false; }
    // Turns a parsed part off (the parser leaves its words as plain text), remembering its text.
    void disableQuickAddCategory(QuickAddParser::Category category);
    const std::set<QuickAddParser::Category> &quickAddDisabled() const { return m_draft.disabled; }
    std::optional<QString> quickAddDisabledText(QuickAddParser::Category category) const;
    // The due picker and the priority picker of the capture row: they win over the parsed values.
    // No date rejects the parsed date.
    void setQuickAddDue(std::optional<Date> due);
    void setQuickAddPriority(std::int64_t priority);
    void rejectParsedQuickAddDate();
    // The picked values alone; none where the parse decides.
    const std::optional<Date> &dueOverride() const { return m_draft.dueOverride; }
    const std::optional<std::int64_t> &priorityOverride() const { return m_draft.priorityOverride; }
    // What a submit would use: the picked value, else the parsed one.
    std::optional<Date> quickAddDue() const;
    std::int64_t quickAddPriority() const;
    void resetQuickAddOverrides();
    // After a task was made from the row: the text and every choice go, without a notice.
    void clearAfterSubmit();
    // What the field holds. When a task is sent from it the field clears at once, so that what
    // is typed while the task is made starts a new one; what was sent comes back if the send
    // fails and nothing was typed meanwhile.
    struct Draft {
        QString title;
        std::set<QuickAddParser::Category> disabled;
        std::map<QuickAddParser::Category, QString> disabledText;
        std::optional<Date> dueOverride;
        std::optional<QString> dueAnchor;
        std::optional<std::int64_t> priorityOverride;
        std::optional<QString> priorityAnchor;
        bool impliedTagDisabled = false;
    };
    Draft takeForSubmit();
    void restoreUnlessTyped(Draft sent);

    void setCaptureBlock(std::optional<CaptureBlock> block);
    const std::optional<CaptureBlock> &captureBlock() const { return m_captureBlock; }
    void clearCaptureBlock() { m_captureBlock.reset(); }
    std::set<QString> captureConflicts() const;
    bool captureAccepted() const;
    void setCaptureAccepted(bool accepted);

Q_SIGNALS:
    void changed();

private:
    // Every reader of one key's render asks for the parse; the parse is made once per text,
    // lists and turned-off parts, and kept until the event loop's next turn (dates count from
    // the time of that turn).
    QuickAddParser::Result parsed(const std::set<QuickAddParser::Category> &disabled) const;
    void releaseQuickAddOverrides();
    Date now() const { return m_context.now ? m_context.now() : Date::now(); }
    std::vector<QuickAddParser::ListRef> quickAddLists() const
    {
        return m_context.lists ? m_context.lists() : std::vector<QuickAddParser::ListRef>{};
    }

    struct Memo {
        QString title;
        std::set<QuickAddParser::Category> disabled;
        std::vector<QuickAddParser::ListRef> lists;
        QuickAddParser::Result result;
    };
    Context m_context;
    Draft m_draft;
    mutable std::vector<Memo> m_memos;
    std::optional<CaptureBlock> m_captureBlock;
};

} // namespace ostrel
