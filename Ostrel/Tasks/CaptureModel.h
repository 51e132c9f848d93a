#pragma once

// The state behind the quick-capture panel: the typed line, whether it becomes a task or a note,
// the parser's categories the user threw out again, a due date picked by hand and the user's
// task lists. It turns the line into a task through the outbox or into a note through the note
// intake, and announces the result. One model lives as long as the panel's owner; the owner
// installs `dismiss` and `refocus` and resets it at every presentation.

#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Tasks/QuickAddParser.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

enum class CaptureMode { task, note };

class CaptureModel : public QObject {
    Q_OBJECT
public:
    struct NewTask {
        QString title;
        std::int64_t listID = 0;
        std::optional<Date> due;
        std::optional<std::int64_t> priority;
        std::optional<QString> recurrence;
        std::optional<QStringList> tags;
        QString id;   // a new lower-case UUID
    };
    // What the model reaches outside itself through; `live()` wires the program's own.
    struct Services {
        std::function<QCoro::Task<std::vector<TaskListOut>>()> fetchLists;
        std::function<std::optional<std::vector<TaskListOut>>()> cachedLists;
        std::function<QCoro::Task<TaskListOut>(QString name)> createList;
        std::function<QCoro::Task<TaskOut>(NewTask task)> createTask;
        // True when a note was made durably (blank text makes none and answers true).
        std::function<bool(const QString &text, bool open)> captureNote;
        std::function<void(const QString &title, const QString &body)> postNotice;
        std::function<void(const TaskOut &task)> taskCreated;
        std::function<Date()> now;
        QString timeZone;   // IANA id; empty: the system's

        static Services live();
    };

    explicit CaptureModel(Services services, QObject *parent = nullptr);

    CaptureMode mode() const { return m_mode; }
    const QString &text() const { return m_text; }
    bool focusRequest() const { return m_focusRequest; }
    const std::set<QuickAddParser::Category> &disabled() const { return m_disabled; }
    std::optional<Date> dueOverride() const { return m_dueOverride; }
    const std::optional<QString> &dueAnchor() const { return m_dueAnchor; }
    bool showingDuePicker() const { return m_showingDuePicker; }
    const std::vector<TaskListOut> &lists() const { return m_lists; }
    bool duePickerHold() const { return m_duePickerHold; }

    Date now() const { return m_services.now ? m_services.now() : Date::now(); }
    std::vector<QuickAddParser::ListRef> listRefs() const;
    QuickAddParser::Result parse() const;
    // The due date the chip shows: the hand-picked one, else the parsed one.
    std::optional<Date> effectiveDue(const QuickAddParser::Result &parsed) const;

    void setDismiss(std::function<void()> dismiss) { m_dismiss = std::move(dismiss); }
    void setRefocus(std::function<void()> refocus) { m_refocus = std::move(refocus); }

    void prepareForPresentation();
    void resetParseState();
    // Both run on: their effects land whenever the service answers.
    void loadLists();
    void createList(const QString &name);
    void toggleMode();
    void setMode(CaptureMode mode);
    // The field's edits; in task mode this also runs textChanged.
    void setText(const QString &text);
    void textChanged();
    void rejectCategory(QuickAddParser::Category category);
    void clearDue();
    void openDuePicker();
    void setShowingDuePicker(bool showing);
    void applyPickedDue(Date date, const QuickAddParser::Result &from);
    void duePickerClosed();
    void requestFocus();
    void focusHandled();
    void submit();
    // Escape: the panel closes and nothing is kept.
    void dismissWithoutSaving() { m_dismiss(); }
    void saveNoteOnDismiss();

Q_SIGNALS:
    void changed();

private:
    QuickAddParser::Result parseIgnoring(const std::set<QuickAddParser::Category> &ignoring) const;
    void submitTask();
    static QCoro::Task<> runLoadLists(QPointer<CaptureModel> self);
    static QCoro::Task<> runCreateList(QPointer<CaptureModel> self, QString name);
    static QCoro::Task<> sendTask(Services services, NewTask task, QString listName);
    void setLists(std::vector<TaskListOut> lists);

    Services m_services;
    CaptureMode m_mode = CaptureMode::task;
    QString m_text;
    bool m_focusRequest = false;
    std::set<QuickAddParser::Category> m_disabled;
    std::map<QuickAddParser::Category, QString> m_disabledText;
    std::optional<Date> m_dueOverride;
    std::optional<QString> m_dueAnchor;
    bool m_showingDuePicker = false;
    std::vector<TaskListOut> m_lists;
    bool m_duePickerHold = false;
    std::function<void()> m_dismiss = [] {};
    std::function<void()> m_refocus = [] {};
    // Note text that could not be kept comes back at the next presentation.
    std::optional<QString> m_keptNote;
};

} // namespace ostrel
