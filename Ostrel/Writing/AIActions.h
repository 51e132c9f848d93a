#pragma once

// The AI writing menu of an item: the catalogue of actions, one run at a time against the
// service (or the host's transform), the result held for review, and the outcome reported as a
// card of the window's feedback store (Undo after a success, Try again after a failure).
// QtCore only; main thread. AIActionsButton draws it.

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Writing/NoteWriting.h"
#include "OstrelKit/Base/Cancellation.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {


// The service's AI transform: the action's result for the text.
QCoro::Task<QString> serviceAITransform(QString action, QString text, std::optional<QString> noteID);

struct AIAction {
    QString id;
    QString title;
    QString icon;
    QString subtitle;
    friend bool operator==(const AIAction &, const AIAction &) = default;
};

// One entry of the menu; a separator has no title, id or action.
struct AIMenuCommand {
    QString id;
    QString title;
    QString icon;
    QString help;
    bool separator = false;
    std::function<void()> run;
};

struct AIPreviewPayload {
    QUuid id;
    AIAction action;
    QString input;
    QString result;
    std::optional<QString> context;   // the feedback owner when the run started
};

class AIActionsModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        QString noteBody;
        std::optional<QStringList> actionIDs;   // none: the whole catalogue
        QMap<QString, QString> inputOverrides;
        std::function<QCoro::Task<QString>(QString action, QString input)> runTransform;
        std::optional<QString> noteID;
        QString feedbackKey;
        std::function<WritingUndo(QString title, QString input)> onRetitle;
        // In place of onRetitle, for a title that is changed only once a sent change returns.
        std::function<QCoro::Task<WritingUndo>(QString title, QString input)> onRetitleSent;
        std::function<std::optional<WritingUndo>(QString action, QString text, QString input)> onApply;
        // A task's writing tools: one separator only, before "title" when "cleanup" is offered.
        bool separatesRetitleOnly = false;
        // A task's writing tools carry no tool tips; elsewhere each shows the action's subtitle.
        bool commandHelp = true;
    };
    struct Services {
        std::function<QCoro::Task<QString>(QString action, QString text, std::optional<QString> noteID)> transform;
        // Hands a focused editor's pending typing to its host before a result is written.
        std::function<QCoro::Task<>()> flushEditor;
        static Services live();
    };

    explicit AIActionsModel(Services services = Services::live(), QObject *parent = nullptr);
    ~AIActionsModel() override;

    static const std::vector<AIAction> &catalogue();
    std::vector<AIAction> actions() const;
    QString inputFor(const AIAction &action) const;
    std::vector<AIMenuCommand> commands();
    // The menu opens only over some text.
    bool menuEnabled() const { return !m_inputs.noteBody.trimmed().isEmpty(); }
    bool busy() const { return m_running.has_value() || m_applying; }
    const std::optional<QString> &running() const { return m_running; }
    bool applying() const { return m_applying; }
    bool failureVisible() const { return m_failureVisible; }
    const std::optional<AIPreviewPayload> &preview() const { return m_preview; }
    const Inputs &inputs() const { return m_inputs; }

    void setFeedback(ActionFeedbackStore *store) { m_feedback = store; }
    // A new body abandons a transform in flight (never a write); a new key closes the review.
    void setInputs(Inputs inputs);
    // An action asked for without the menu (from the editor); `consumed` runs first.
    void handleTrigger(const std::optional<QString> &trigger, const std::function<void()> &consumed);
    void run(const AIAction &action);
    // The review's confirming button: closes the review and writes `text` into the item.
    void apply(const AIPreviewPayload &payload, const QString &text);
    void dismissPreview();
    // The button left the screen.
    void disappear();

Q_SIGNALS:
    void changed();
    void previewReady();

private:
    QCoro::Task<> perform(AIAction action, QString input, std::optional<QString> context, QUuid requestID, CancellationToken cancel);
    QCoro::Task<> performApply(AIPreviewPayload payload, QString text, CancellationToken cancel);
    QCoro::Task<> startApplying();
    void finish(const QUuid &requestID);
    bool ownerMatches(const std::optional<QString> &context) const;
    std::optional<QString> currentOwner() const;
    void presentSuccess(const AIAction &action, const std::optional<WritingUndo> &undo, const std::optional<QString> &context);
    void presentFailure(const std::exception_ptr &error, const AIAction &action, const std::optional<QString> &context);
    void cancelOperation();

    Services m_services;
    Inputs m_inputs;
    QPointer<ActionFeedbackStore> m_feedback;
    std::optional<QString> m_running;
    std::optional<QUuid> m_requestID;
    std::unique_ptr<CancellationSource> m_operation;
    bool m_applying = false;
    bool m_failureVisible = false;
    std::optional<AIPreviewPayload> m_preview;
};

} // namespace ostrel
