/*
 * Runs AI writing actions on a note and reports their outcome as feedback cards. A run sends the
 * text to a transform; a new title is then applied directly, while any other result is held as a
 * preview until the person accepts it and it goes through apply. The work happens in coroutines
 * that outlive their callers, so each one checks after a wait that the model still exists. The
 * running action, the applying flag, the request id and the cancellation source together decide
 * whether a late result still counts, and the feedback owner noted at the start ties a result to
 * its place.
 */
#include "Ostrel/Writing/AIActions.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/AIWritingAction.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QSet>

namespace ostrel {

namespace {

// Applies to success cards without an undo; a card that offers one is added with no lifetime.
constexpr auto kAIResultCardLifetime = std::chrono::seconds(5);

bool isRewriteAction(const QString &id)
{
    return AIWritingActions::fromRawValue(id).has_value();
}

} // namespace

// The strings are taken by value because the coroutine can suspend after the caller's own are
// gone. The client lives in the coroutine's frame until the answer arrives.
QCoro::Task<QString> serviceAITransform(QString action, QString text, std::optional<QString> noteID)
{
    const ServerClient client;
    co_return co_await client.aiTransform(action, text, noteID);
}

// Leaves the editor flush unset, in which case startApplying skips that step.
AIActionsModel::Services AIActionsModel::Services::live()
{
    Services s;
    s.transform = serviceAITransform;
    return s;
}

AIActionsModel::AIActionsModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

// A suspended coroutine keeps its own copy of the token, so it can still see the cancellation
// after the model is gone.
AIActionsModel::~AIActionsModel()
{
    cancelOperation();
}

// Built once, on the first call, so the titles keep the wording they had then. The order here is
// also the order of the menu, whatever order the inputs name the actions in.
const std::vector<AIAction> &AIActionsModel::catalogue()
{
    static const std::vector<AIAction> actions = [] {
        static const QMap<QString, QString> icons{{QStringLiteral("organize"), QStringLiteral("list.bullet.rectangle")},
                                                  {QStringLiteral("cleanup"), QStringLiteral("text.badge.checkmark")},
                                                  {QStringLiteral("concise"), QStringLiteral("arrow.down.right.and.arrow.up.left")},
                                                  {QStringLiteral("summarize"), QStringLiteral("text.alignleft")}};
        std::vector<AIAction> list;
        for (AIWritingAction a : AIWritingActions::allCaseList()) {
            const QString raw = AIWritingActions::rawValue(a);
            list.push_back({raw, AIWritingActions::title(a), icons.value(raw), AIWritingActions::subtitle(a)});
        }
        list.push_back({QStringLiteral("continue"), Strings::Notes::continueWriting(), QStringLiteral("text.append"),
                        Strings::Notes::appendsANaturalNextSection()});
        list.push_back({QStringLiteral("title"), Strings::Notes::retitle(), QStringLiteral("character.cursor.ibeam"),
                        Strings::Notes::aBetterTitleFromThe()});
        list.push_back({QStringLiteral("elaborate"), Strings::Notes::elaborate(), QStringLiteral("text.badge.plus"),
                        Strings::Notes::sharperTitlePlusADrafted()});
        return list;
    }();
    return actions;
}

// No id list offers the whole catalogue, while an empty list offers nothing. Ids the catalogue
// lacks are ignored, and repeated ones count once.
std::vector<AIAction> AIActionsModel::actions() const
{
    if (!m_inputs.actionIDs)
        return catalogue();
    const QSet<QString> wanted(m_inputs.actionIDs->begin(), m_inputs.actionIDs->end());
    std::vector<AIAction> offered;
    for (const AIAction &a : catalogue())
        if (wanted.contains(a.id))
            offered.push_back(a);
    return offered;
}

// An override wins even when it is an empty string; only a missing one falls back to the note's
// body.
QString AIActionsModel::inputFor(const AIAction &action) const
{
    const auto it = m_inputs.inputOverrides.constFind(action.id);
    return it != m_inputs.inputOverrides.cend() ? it.value() : m_inputs.noteBody;
}

std::vector<AIMenuCommand> AIActionsModel::commands()
{
    const std::vector<AIAction> offered = actions();
    const bool anyRewrite = std::any_of(offered.begin(), offered.end(), [](const AIAction &a) { return isRewriteAction(a.id); });
    const auto firstOther = std::find_if(offered.begin(), offered.end(), [](const AIAction &a) { return !isRewriteAction(a.id); });
    std::vector<AIMenuCommand> list;
    QPointer<AIActionsModel> self(this);
    const bool offersCleanup = std::any_of(offered.begin(), offered.end(), [](const AIAction &a) { return a.id == QLatin1String("cleanup"); });
    for (auto it = offered.begin(); it != offered.end(); ++it) {
        // At most one divider is added. By default it stands before the first action that is no
        // rewrite, provided some rewrite is offered: two rewrites, then continue and title, give a
        // divider before continue only. In the retitle-only mode it stands before title, and only
        // if cleanup is offered too.
        const bool separated = m_inputs.separatesRetitleOnly ? it->id == QLatin1String("title") && offersCleanup
                                                             : it == firstOther && anyRewrite;
        if (separated)
            list.push_back(AIMenuCommand{{}, {}, {}, {}, true, [] {}});
        // The command holds its own copy of the action and a guarded pointer, since the local list
        // ends with this call and a menu may outlive the model.
        list.push_back(AIMenuCommand{it->id, it->title, it->icon, m_inputs.commandHelp ? it->subtitle : QString(), false, [self, a = *it] {
                                         if (self)
                                             self->run(a);
                                     }});
    }
    return list;
}

std::optional<QString> AIActionsModel::currentOwner() const
{
    return m_feedback ? m_feedback->owner() : std::nullopt;
}

// Without a feedback store, only work that began with no owner matches. With one, a result begun
// under one owner is refused once another has taken over.
bool AIActionsModel::ownerMatches(const std::optional<QString> &context) const
{
    if (!m_feedback)
        return !context;
    return currentOwner() == context;
}

// Cancelling only marks the token; the coroutine notices when it next resumes and looks.
void AIActionsModel::cancelOperation()
{
    if (m_operation)
        m_operation->cancel();
    m_operation.reset();
}

void AIActionsModel::setInputs(Inputs inputs)
{
    // Both comparisons and the old key must be taken before the new inputs replace the old ones.
    const bool bodyChanged = inputs.noteBody != m_inputs.noteBody;
    const bool keyChanged = inputs.feedbackKey != m_inputs.feedbackKey;
    const QString oldKey = m_inputs.feedbackKey;
    m_inputs = std::move(inputs);
    if (bodyChanged) {
        if (m_failureVisible) {
            if (m_feedback)
                m_feedback->dismissByKey(m_inputs.feedbackKey);
            m_failureVisible = false;
        }
        // A result for the old text is of no use, so the request is dropped. While a change is
        // being applied, the body may differ because of the editor's flush or the change itself,
        // and cancelling then would stop the very operation that caused it.
        if (!m_applying) {
            cancelOperation();
            m_requestID.reset();
            m_running.reset();
        }
    }
    // Another key means another place for feedback, so the preview goes too, which a mere body
    // change leaves alone. The applying flag is not touched here: the coroutine that set it clears
    // it when it resumes.
    if (keyChanged) {
        cancelOperation();
        m_requestID.reset();
        m_running.reset();
        m_preview.reset();
        if (m_feedback)
            m_feedback->dismissByKey(oldKey);
    }
    // The offered actions may differ too (a title becomes possible).
    Q_EMIT changed();
}

// The trigger is consumed before anything is checked, so one that arrives during a run, or names
// an action not offered, is used up and does not fire later.
void AIActionsModel::handleTrigger(const std::optional<QString> &trigger, const std::function<void()> &consumed)
{
    if (!trigger)
        return;
    if (consumed)
        consumed();
    if (m_running)
        return;
    for (const AIAction &a : actions())
        if (a.id == *trigger) {
            run(a);
            return;
        }
}

void AIActionsModel::run(const AIAction &chosen)
{
    if (m_running || m_applying)
        return;
    // The menu that hands in `chosen` is rebuilt by the change signal below.
    const AIAction action = chosen;
    const QUuid requestID = QUuid::createUuid();
    m_requestID = requestID;
    if (m_feedback)
        m_feedback->dismissByKey(m_inputs.feedbackKey);
    m_running = action.id;
    // Input and owner are fixed now, before the request goes out, so later steps can compare them
    // with what holds when the answer arrives.
    const QString input = inputFor(action);
    const std::optional<QString> context = currentOwner();
    cancelOperation();
    m_operation = std::make_unique<CancellationSource>();
    Q_EMIT changed();
    // Arguments of a coroutine are named values: a temporary one is destroyed twice by this compiler.
    const CancellationToken token = m_operation->token();
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle. No
    // caller sees its errors, so perform turns them into cards itself.
    perform(action, input, context, requestID, token);
}

// A request that has been replaced by a newer one must not clear the newer one's state. When no
// request is recorded, the state is cleared.
void AIActionsModel::finish(const QUuid &requestID)
{
    if (m_requestID && *m_requestID != requestID)
        return;
    m_running.reset();
    m_operation.reset();
    m_requestID.reset();
    Q_EMIT changed();
}

QCoro::Task<> AIActionsModel::perform(AIAction action, QString input, std::optional<QString> context, QUuid requestID,
                                      CancellationToken cancel)
{
    QPointer<AIActionsModel> self(this);
    QString result;
    try {
        // Copies: new inputs replace these functions while they run.
        const auto runTransform = m_inputs.runTransform;
        if (runTransform)
            result = co_await runTransform(action.id, input);
        else if (m_services.transform)
            result = co_await m_services.transform(action.id, input, m_inputs.noteID);
        else
            throw WritingChangeError(WritingChangeError::Kind::unavailable);
    } catch (...) {
        // A cancelled request ends silently, whatever error the cancellation surfaced as.
        if (self && !cancel.isCancelled()) {
            self->presentFailure(std::current_exception(), action, context);
            self->finish(requestID);
        }
        co_return;
    }
    // The model must be checked before any member is touched, as it may have been destroyed during
    // the wait.
    if (!self || cancel.isCancelled())
        co_return;
    if (m_requestID != requestID || !ownerMatches(context)) {
        finish(requestID);
        co_return;
    }
    // Only title writes to the note from here. A result for concise, for example, stops as a
    // preview, which carries its input and owner along for the later apply.
    if (action.id != QLatin1String("title")) {
        m_preview = AIPreviewPayload{QUuid::createUuid(), action, input, result, context};
        finish(requestID);
        Q_EMIT previewReady();
        co_return;
    }
    const auto onRetitle = m_inputs.onRetitle;
    const auto onRetitleSent = m_inputs.onRetitleSent;
    if (!onRetitle && !onRetitleSent) {
        presentFailure(std::make_exception_ptr(WritingChangeError(WritingChangeError::Kind::unavailable)), action, context);
        finish(requestID);
        co_return;
    }
    co_await startApplying();
    if (!self)
        co_return;
    // The flush may have taken a while, and this is the last point where cancelling stops the
    // retitle. The flag is cleared here because startApplying only sets it.
    if (cancel.isCancelled()) {
        m_applying = false;
        finish(requestID);
        co_return;
    }
    std::exception_ptr failure;
    WritingUndo undo;
    try {
        // The awaited handler is preferred when both are set. Cancellation is not checked after
        // it, so a title already sent still gets its success or failure card.
        if (onRetitleSent)
            undo = co_await onRetitleSent(result, input);
        else
            undo = onRetitle(result, input);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_applying = false;
    if (failure)
        presentFailure(failure, action, context);
    else
        presentSuccess(action, undo, context);
    finish(requestID);
}

// The flag goes up before the flush because flushed typing can change the body, and setInputs
// would otherwise cancel the operation. Callers must lower it on every way out.
QCoro::Task<> AIActionsModel::startApplying()
{
    m_applying = true;
    Q_EMIT changed();
    // The focused editor hands over its pending typing first; nothing here runs after it.
    if (m_services.flushEditor)
        co_await m_services.flushEditor();
}

void AIActionsModel::apply(const AIPreviewPayload &reviewed, const QString &accepted)
{
    // The review may hand in the held payload itself, which closing the review releases.
    const AIPreviewPayload payload = reviewed;
    const QString text = accepted;
    // A newer preview that has taken this one's place stays open.
    if (m_preview && m_preview->id == payload.id)
        m_preview.reset();
    cancelOperation();
    m_operation = std::make_unique<CancellationSource>();
    const CancellationToken token = m_operation->token();
    performApply(payload, text, token);
}

QCoro::Task<> AIActionsModel::performApply(AIPreviewPayload payload, QString text, CancellationToken cancel)
{
    QPointer<AIActionsModel> self(this);
    if (!ownerMatches(payload.context)) {
        Q_EMIT changed();
        co_return;
    }
    co_await startApplying();
    if (!self)
        co_return;
    // Read after the flush, so this is the handler of the inputs in force now rather than those at
    // the time of the preview.
    const auto onApply = m_inputs.onApply;
    if (cancel.isCancelled() || !onApply) {
        m_applying = false;
        m_operation.reset();
        // A missing handler is reported to the person; a cancellation is not.
        if (!cancel.isCancelled())
            presentFailure(std::make_exception_ptr(WritingChangeError(WritingChangeError::Kind::unavailable)), payload.action,
                           payload.context);
        Q_EMIT changed();
        co_return;
    }
    try {
        // The handler also receives the text the result was made from, next to the accepted text,
        // which the person may have edited.
        const std::optional<WritingUndo> undo = onApply(payload.action.id, text, payload.input);
        presentSuccess(payload.action, undo, payload.context);
    } catch (...) {
        presentFailure(std::current_exception(), payload.action, payload.context);
    }
    m_applying = false;
    m_operation.reset();
    Q_EMIT changed();
}

void AIActionsModel::dismissPreview()
{
    if (!m_preview)
        return;
    m_preview.reset();
    Q_EMIT changed();
}

void AIActionsModel::disappear()
{
    cancelOperation();
    m_requestID.reset();
    if (m_feedback)
        m_feedback->dismissByKey(m_inputs.feedbackKey);
}

// Shows a card only if the work began under an owner and that owner is still current. A retitle
// passes its undo as a plain value, so its card has the undo button and stays without a time
// limit.
void AIActionsModel::presentSuccess(const AIAction &action, const std::optional<WritingUndo> &undo, const std::optional<QString> &context)
{
    if (!context)
        return;
    m_failureVisible = false;
    if (!m_feedback || m_feedback->owner() != context)
        return;
    NotificationCardContent card;
    card.headline = Strings::Notes::actionAppliedText(action.title);
    if (undo)
        card.primaryLabel = Strings::App::undo();
    card.symbol = QStringLiteral("checkmark.circle.fill");
    card.tone = ActionTone::success;
    ActionFeedbackStore::Entry entry{QUuid::createUuid(), *context, card, true, {}};
    if (undo)
        entry.undo = undo->restore;
    m_feedback->add(std::move(entry), m_inputs.feedbackKey,
                    undo ? std::nullopt : std::optional<std::chrono::milliseconds>(kAIResultCardLifetime));
}

void AIActionsModel::presentFailure(const std::exception_ptr &error, const AIAction &action, const std::optional<QString> &context)
{
    if (!context || FriendlyError::isCancellation(error))
        return;
    // Set even when no card follows; the next body change uses it to dismiss the failure and
    // clears it.
    m_failureVisible = true;
    std::optional<WritingChangeError::Kind> writingError;
    // Rethrowing is the way to learn the type held by an exception pointer.
    try {
        std::rethrow_exception(error);
    } catch (const WritingChangeError &e) {
        writingError = e.kind;
    } catch (...) {
        // any other failure gets the generic card below
    }
    if (!m_feedback || m_feedback->owner() != context)
        return;
    NotificationCardContent card;
    card.headline = Strings::App::couldntRewriteThisNote().title;
    card.context = writingError ? WritingChangeError::text(*writingError) : FriendlyError::message(error);
    card.symbol = QStringLiteral("exclamationmark.triangle");
    card.tone = ActionTone::destructive;
    ActionFeedbackStore::Entry entry{QUuid::createUuid(), *context, card, true, {}};
    // Writing errors show their own text and offer no retry. For the rest, the entry's undo slot
    // carries the retry, which runs the whole action again on the text current at that moment,
    // even if it was the applying that failed.
    if (!writingError) {
        card.primaryLabel = Strings::Common::tryAgain();
        // The entry copied the card before the button's label was set, so the content is assigned
        // again.
        entry.content = card;
        QPointer<AIActionsModel> self(this);
        entry.undo = [self, action]() -> QCoro::Task<> {
            if (self)
                self->run(action);
            co_return;
        };
    }
    m_feedback->add(std::move(entry), m_inputs.feedbackKey);
}

} // namespace ostrel

#include "moc_AIActions.cpp"
