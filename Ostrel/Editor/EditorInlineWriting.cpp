/*
 * Runs one AI rewrite at a time for the editor page and reports the outcome as a feedback card.
 * The page sends a request to start(), run() obtains the new text and hands it back to the page by
 * script, and a confirmed change gets a card whose Undo leads to undo(). m_id names the request
 * under way and m_task carries its cancellation. A Request also records the document, generation
 * and owner it began with, and these are compared again after the awaits, so a late answer cannot
 * reach another document or another owner's cards.
 */
#include "Ostrel/Editor/EditorInlineWriting.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/AIWritingAction.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace ostrel {

namespace {

QString feedbackKey(const QString &documentID)
{
    // One key per document, so a document has at most one such card in a store: document \"a1\"
    // uses \"inline-writing:a1\".
    return QStringLiteral("inline-writing:") + documentID;
}

QString completeScript(const QString &id, const std::optional<QString> &text)
{
    // An absent text is passed as a bare null, which ends the request without a rewrite, while an
    // empty text is passed as a JSON string; the two stay distinct for the page.
    return EditorScript::call(QStringLiteral("completeInlineWriting"), {EditorScript::jsonString(id), text ? EditorScript::jsonString(*text) : QStringLiteral("null")});
}

QString undoScript(const QString &id)
{
    return EditorScript::call(QStringLiteral("undoInlineWriting"), {EditorScript::jsonString(id)});
}

NotificationCardContent appliedCard(const QString &title)
{
    NotificationCardContent card;
    card.headline = Strings::Notes::actionAppliedText(title);
    card.primaryLabel = Strings::App::undo();
    card.symbol = QStringLiteral("checkmark.circle.fill");
    card.tone = ActionTone::success;
    return card;
}

NotificationCardContent failureCard(const std::exception_ptr &error)
{
    NotificationCardContent card;
    card.headline = Strings::App::couldntRewriteThisNote().title;
    card.context = FriendlyError::message(error);
    card.symbol = QStringLiteral("exclamationmark.triangle");
    card.tone = ActionTone::destructive;
    return card;
}

} // namespace

void EditorInlineWriting::showCard(const Request &request, const NotificationCardContent &card, bool undoable)
{
    ActionFeedbackStore *store = request.feedback.data();
    // The feedback store may be gone by now, or may show cards for another owner; in both cases
    // the outcome is not shown.
    if (!store || store->owner() != request.owner)
        return;
    store->dismissByKey(request.key);
    ActionFeedbackStore::Entry entry{QUuid::createUuid(), request.owner, card, true, {}};
    if (undoable) {
        QPointer<EditorInlineWriting> self(this);
        // The lambda holds a guarded pointer and copies, because the card can outlive this object.
        // The generation goes along so that undo() can refuse once the editor has moved on.
        entry.undo = [self, id = request.id, doc = request.documentID, gen = request.generation]() { return undo(self, id, doc, gen); };
    }
    store->add(entry, request.key);
}

bool EditorInlineWriting::allowed() const
{
    const std::optional<EditorDesired> &desired = m_context.desired();
    // A transform supplied by the context takes the place of the remote service, so it makes
    // rewriting available even when remote requests are not allowed.
    return desired && desired->editable && !desired->isSecure && (desired->allowsRemoteRequests || m_context.transform());
}

bool EditorInlineWriting::isCurrent(const Request &request) const
{
    // All three must match: the id alone would not notice that the editor had switched to other
    // content while the same request was running.
    return m_id == request.id && m_context.documentID() == request.documentID && m_context.generation() == request.generation;
}

void EditorInlineWriting::stop()
{
    // Cancelling does not wait for run() to end. With m_id cleared, isCurrent() is false when
    // run() resumes, so it neither calls the page nor shows a card.
    if (m_task)
        m_task->cancel();
    m_task.reset();
    m_id.reset();
}

void EditorInlineWriting::offerActions(const EditorDesired &d)
{
    QJsonArray entries;
    // Judged by the state passed in, not by the one the context holds. When nothing is offered the
    // page is still called, with an empty list that replaces the earlier one.
    const bool offered = d.editable && !d.isSecure && (d.allowsRemoteRequests || m_context.transform());
    if (offered) {
        for (AIWritingAction action : AIWritingActions::allCaseList()) {
            const QString raw = AIWritingActions::rawValue(action);
            // The menu order is that of allCaseList(); aiActionIDs only filters it.
            if (d.aiActionIDs.contains(raw))
                entries.append(QJsonObject{{QStringLiteral("id"), raw}, {QStringLiteral("title"), AIWritingActions::title(action)}});
        }
    }
    const double pause = inlineWritingPauseMilliseconds(m_services.polishPauseSeconds ? m_services.polishPauseSeconds() : std::nullopt);
    m_context.call(QStringLiteral("setInlineWritingActions"),
                   {EditorScript::json(entries, QStringLiteral("[]")), EditorScript::number(pause), EditorScript::jsonString(Strings::App::polish())});
    // Only an editor that no longer offers it ends the one under way, not an emptied action list.
    if (!offered)
        stop();
}

void EditorInlineWriting::showMenu(const QRectF &anchor)
{
    EditorPageView *view = m_context.view();
    const std::optional<EditorDesired> &desired = m_context.desired();
    if (!view || !desired || !desired->editable || desired->isSecure || !m_services.showActionMenu)
        return;
    QList<std::pair<QString, QString>> items;
    for (AIWritingAction action : AIWritingActions::allCaseList()) {
        const QString raw = AIWritingActions::rawValue(action);
        if (desired->aiActionIDs.contains(raw))
            items.append({raw, AIWritingActions::title(action)});
    }
    // Below the floating toolbar's chosen control when there is one, else under the anchor.
    const QPointF at = view->activeControlPoint().value_or(QPointF(anchor.left(), anchor.bottom()));
    // The callback may come after the editor has gone, so it holds a guarded pointer and checks
    // the view again. The choice is sent to the page and does not call start() directly.
    QPointer<EditorInlineWriting> self(this);
    m_services.showActionMenu(view, at, items, [self](QString action) {
        if (self && self->m_context.view())
            self->m_context.call(QStringLiteral("chooseInlineWritingAction"), {EditorScript::jsonString(action)});
    });
}

void EditorInlineWriting::start(const QString &requestJSON)
{
    const QJsonDocument document = QJsonDocument::fromJson(requestJSON.toUtf8());
    const QJsonObject body = document.object();
    const QJsonValue id = body.value(QLatin1String("id")), action = body.value(QLatin1String("action")), text = body.value(QLatin1String("text"));
    // A request not taken is dropped without an answer; the page bounds its own wait.
    if (!document.isObject() || !id.isString() || !action.isString() || !text.isString())
        return;
    const std::optional<EditorDesired> &desired = m_context.desired();
    if (!desired || !desired->editable || desired->isSecure)
        return;
    // Every check comes before the cancellation below, so a request that is turned down leaves the
    // one under way untouched.
    if (!desired->allowsRemoteRequests && !m_context.transform())
        return;
    if (!desired->aiActionIDs.contains(action.toString()) || !AIWritingActions::fromRawValue(action.toString()))
        return;
    if (text.toString().trimmed().isEmpty() || !m_context.view())
        return;
    const QPointer<ActionFeedbackStore> feedback = m_context.feedback();
    // Without an owner no card could be shown, and the owner is dereferenced below when the
    // request is built.
    if (!feedback || !feedback->owner())
        return;

    if (m_task)
        m_task->cancel();   // a replaced request is cancelled, never awaited
    // Has to be set before run() is called: the task starts at once, and isCurrent() compares
    // against this id.
    m_id = id.toString();
    const QString documentID = m_context.documentID();
    // The note id is filled in only when the context edits a note; documentID is recorded in
    // either case for the later comparisons.
    Request request{id.toString(), action.toString(), text.toString(),
                    m_context.editsNote() ? std::optional(documentID) : std::nullopt,
                    documentID, m_context.generation(), feedback, *feedback->owner(), feedbackKey(documentID)};
    // The card of the previous rewrite goes as the new one begins, and its Undo with it.
    feedback->dismissByKey(request.key);
    m_task.emplace();
    run(this, request, m_task->token());
}

void EditorInlineWriting::cancel(const std::optional<QString> &id)
{
    // A late cancel that names an earlier request does not stop the one that replaced it.
    if (id != m_id)
        return;
    stop();
}

QCoro::Task<> EditorInlineWriting::run(QPointer<EditorInlineWriting> self, Request request, CancellationToken cancel)
{
    if (!self || !self->m_context.view())
        co_return;
    // The error is kept in a variable because the page has to be told with co_await, which is not
    // allowed inside a catch handler.
    std::exception_ptr failure;
    QString rewritten;
    try {
        // The context's transform is preferred to the service. With neither, the cancellation
        // error ends the page's wait without a failure card.
        if (auto transform = self->m_context.transform())
            rewritten = co_await transform(request.action, request.text);
        else if (auto service = self->m_services.aiTransform)
            rewritten = co_await service(request.action, request.text, request.noteID);
        else
            throw CancelledError();
        // Covers a transform that returned normally although its request was cancelled in the
        // meantime.
        cancel.throwIfCancelled();
    } catch (...) {
        failure = std::current_exception();
    }
    // The object may have been destroyed during the await, so self is tested again after each one
    // before any member is used.
    if (!self)
        co_return;
    const std::optional<AIWritingAction> known = AIWritingActions::fromRawValue(request.action);
    const QString title = known ? AIWritingActions::title(*known) : request.action;

    if (!failure) {
        // A result that finds the editor changed is dropped: no call to the page, no card.
        const bool deliverable = self->isCurrent(request) && self->allowed() && request.feedback
                                 && request.feedback->owner() == request.owner;
        if (deliverable && self->m_context.view()) {
            QPointer<EditorPageView> view = self->m_context.view();
            const QVariant applied = co_await view->evaluateAwaited(completeScript(request.id, rewritten));
            if (!self)
                co_return;
            // An invalid value means no answer and counts as a failure. A valid answer other than
            // true means the page did not apply the text: no card is shown and no error is raised.
            if (!applied.isValid())
                failure = std::make_exception_ptr(std::runtime_error("the page did not answer"));
            else if (applied.typeId() == QMetaType::Bool && applied.toBool())
                self->showCard(request, appliedCard(title), true);
        }
    }
    if (failure && self->isCurrent(request) && self->m_context.view()) {
        QPointer<EditorPageView> view = self->m_context.view();
        // Null text tells the page that the request is over. This happens for cancellations too,
        // as long as the request is still current; only the card is withheld for them.
        co_await view->evaluateAwaited(completeScript(request.id, std::nullopt));
        if (!self)
            co_return;
        if (failure && !FriendlyError::isCancellation(failure))
            self->showCard(request, failureCard(failure), false);
    }
    // A replaced request also arrives here, and must not clear the id and cancellation source of
    // its successor.
    if (self && self->m_id == request.id) {
        self->m_id.reset();
        self->m_task.reset();
    }
}

QCoro::Task<> EditorInlineWriting::undo(QPointer<EditorInlineWriting> self, QString id, QString documentID, qint64 generation)
{
    // The thrown error reaches ActionFeedbackStore::activateUndo(), which awaits this task and
    // shows the error's text on a new card.
    if (!self || !self->m_context.view() || self->m_context.documentID() != documentID || self->m_context.generation() != generation)
        throw WritingChangeError(WritingChangeError::Kind::changed);
    QPointer<EditorPageView> view = self->m_context.view();
    const QVariant undone = co_await view->evaluateAwaited(undoScript(id));
    // Only a boolean true counts as undone; a missing answer is reported in the same way as a
    // refusal.
    if (undone.typeId() != QMetaType::Bool || !undone.toBool())
        throw WritingChangeError(WritingChangeError::Kind::changed);
}

} // namespace ostrel
