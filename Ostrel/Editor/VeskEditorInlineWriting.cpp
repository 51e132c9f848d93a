/*
 * Runs one inline rewrite of editor text at a time, from the action menu to an undoable result. A
 * menu choice goes to the page; a JSON request then passes the checks, is captured with its
 * document id and generation, and is sent to the host's transform or the AI service. The answer is
 * written into the page only if that request is still current, and a feedback card reports the
 * outcome. The stored request id decides what is current, so replacing or clearing it makes a late
 * answer harmless.
 */
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/AIWritingAction.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace ostrel {

namespace {

QString feedbackKey(const QString &documentID)
{
    return QStringLiteral("inline-writing:") + documentID;
}

// A missing text is sent as the bare literal null, which ends the request on the page without a
// rewrite.
QString completeScript(const QString &id, const std::optional<QString> &text)
{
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

// The card is shown only while the store still has the owner captured at the start. Dismissing by
// key first leaves one inline-writing card per document.
void VeskEditorCoordinator::showInlineWritingCard(const InlineWriting &request, const NotificationCardContent &card, bool undoable)
{
    ActionFeedbackStore *store = request.feedback.data();
    if (!store || store->owner() != request.owner)
        return;
    store->dismissByKey(request.key);
    ActionFeedbackStore::Entry entry{QUuid::createUuid(), request.owner, card, true, {}};
    if (undoable) {
        QPointer<VeskEditorCoordinator> self(this);
        // The undo closure copies the id, document and generation and holds the coordinator
        // weakly, because the card can outlive both the editor and the shown document.
        entry.undo = [self, id = request.id, doc = request.documentID, gen = request.generation]() { return undoInlineWriting(self, id, doc, gen); };
    }
    store->add(entry, request.key);
}

// Checked again when a rewrite arrives, since the inputs may have changed during the wait. A host
// transform is enough even where remote requests are not allowed.
bool VeskEditorCoordinator::inlineWritingAllowed() const
{
    return m_desired && m_desired->editable && !m_desired->isSecure && (m_desired->allowsRemoteRequests || m_callbacks.inlineWritingTransform);
}

// The generation matters besides the document id: a request made at generation 7 is stale at 8
// even if the same document is shown.
bool VeskEditorCoordinator::isCurrent(const InlineWriting &request) const
{
    return m_inlineWritingID == request.id && m_contentDocID == request.documentID && m_generation == request.generation;
}

void VeskEditorCoordinator::stopInlineWriting()
{
    if (m_inlineWritingTask)
        m_inlineWritingTask->cancel();
    m_inlineWritingTask.reset();
    m_inlineWritingID.reset();
}

void VeskEditorCoordinator::showInlineWritingMenu(const QRectF &anchor)
{
    if (!m_view || !m_desired || !m_desired->editable || m_desired->isSecure || !m_services.showActionMenu)
        return;
    QList<std::pair<QString, QString>> items;
    for (AIWritingAction action : AIWritingActions::allCaseList()) {
        const QString raw = AIWritingActions::rawValue(action);
        // Items follow the order of the full action list, not that of the ids the host offers.
        if (m_desired->aiActionIDs.contains(raw))
            items.append({raw, AIWritingActions::title(action)});
    }
    // Below the floating toolbar's chosen control when there is one, else under the anchor.
    const QPointF at = m_view->activeControlPoint().value_or(QPointF(anchor.left(), anchor.bottom()));
    // The menu may answer after the editor is gone, so the coordinator and its view are checked
    // again.
    QPointer<VeskEditorCoordinator> self(this);
    m_services.showActionMenu(m_view, at, items, [self](QString action) {
        if (self && self->m_view)
            self->call(QStringLiteral("chooseInlineWritingAction"), {EditorScript::jsonString(action)});
    });
}

void VeskEditorCoordinator::startInlineWriting(const QString &requestJSON)
{
    // Malformed JSON gives an empty object, so the type checks below reject it, as they do an id
    // sent as the number 7.
    const QJsonDocument document = QJsonDocument::fromJson(requestJSON.toUtf8());
    const QJsonObject body = document.object();
    const QJsonValue id = body.value(QLatin1String("id")), action = body.value(QLatin1String("action")), text = body.value(QLatin1String("text"));
    if (!document.isObject() || !id.isString() || !action.isString() || !text.isString())
        return;
    if (!m_desired || !m_desired->editable || m_desired->isSecure)
        return;
    if (!m_desired->allowsRemoteRequests && !m_callbacks.inlineWritingTransform)
        return;
    if (!m_desired->aiActionIDs.contains(action.toString()) || !AIWritingActions::fromRawValue(action.toString()))
        return;
    // Trimming serves only this test; the text is sent on with its outer whitespace.
    if (text.toString().trimmed().isEmpty() || !m_view)
        return;
    if (!m_writingFeedback || !m_writingFeedback->owner())
        return;

    if (m_inlineWritingTask)
        m_inlineWritingTask->cancel();   // a replaced request is cancelled, never awaited
    m_inlineWritingID = id.toString();
    // Only a document saved as a note passes its id to the service; other kinds send none.
    InlineWriting request{id.toString(), action.toString(), text.toString(),
                          m_saveKind == server::SaveKind::note ? std::optional(m_contentDocID) : std::nullopt,
                          m_contentDocID, m_generation, m_writingFeedback, *m_writingFeedback->owner(), feedbackKey(m_contentDocID)};
    m_writingFeedback->dismissByKey(request.key);
    // A fresh cancellation source is needed, or the new run would start with the old one's
    // cancelled token.
    m_inlineWritingTask.emplace();
    runInlineWriting(this, request, m_inlineWritingTask->token());
}

void VeskEditorCoordinator::cancelInlineWriting(const std::optional<QString> &id)
{
    // With "a" running, a cancel for "b" or without an id does nothing.
    if (id != m_inlineWritingID)
        return;
    stopInlineWriting();
}

QCoro::Task<> VeskEditorCoordinator::runInlineWriting(QPointer<VeskEditorCoordinator> self, InlineWriting request, CancellationToken cancel)
{
    if (!self || !self->m_view)
        co_return;
    std::exception_ptr failure;
    QString rewritten;
    try {
        // The host's transform wins over the service. The local copy stays valid if the callbacks
        // are replaced during the wait.
        if (auto transform = self->m_callbacks.inlineWritingTransform)
            rewritten = co_await transform(request.action, request.text);
        else if (auto service = self->m_services.aiTransform)
            rewritten = co_await service(request.action, request.text, request.noteID);
        else
            throw CancelledError();
        // The token is not handed to the rewrite, so a cancel takes effect only here, once the
        // answer is in.
        cancel.throwIfCancelled();
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const std::optional<AIWritingAction> known = AIWritingActions::fromRawValue(request.action);
    const QString title = known ? AIWritingActions::title(*known) : request.action;

    if (!failure) {
        const bool deliverable = self->isCurrent(request) && self->inlineWritingAllowed() && request.feedback
                                 && request.feedback->owner() == request.owner;
        if (deliverable && self->m_view) {
            QPointer<EditorPageView> view = self->m_view;
            const QVariant applied = co_await view->evaluateAwaited(completeScript(request.id, rewritten));
            if (!self)
                co_return;
            // No answer counts as a failure, while an answer of false ends quietly without a card.
            if (!applied.isValid())
                failure = std::make_exception_ptr(std::runtime_error("the page did not answer"));
            else if (applied.typeId() == QMetaType::Bool && applied.toBool())
                self->showInlineWritingCard(request, appliedCard(title), true);
        }
    }
    if (failure && self->isCurrent(request) && self->m_view) {
        QPointer<EditorPageView> view = self->m_view;
        co_await view->evaluateAwaited(completeScript(request.id, std::nullopt));
        if (!self)
            co_return;
        // A cancellation, including the case with neither transform nor service, still ends the
        // request on the page but shows no card.
        if (!FriendlyError::isCancellation(failure))
            self->showInlineWritingCard(request, failureCard(failure), false);
    }
    // A replaced run must not clear the id and cancellation source of its successor.
    if (self && self->m_inlineWritingID == request.id) {
        self->m_inlineWritingID.reset();
        self->m_inlineWritingTask.reset();
    }
}

QCoro::Task<> VeskEditorCoordinator::undoInlineWriting(QPointer<VeskEditorCoordinator> self, QString id, QString documentID, qint64 generation)
{
    if (!self || !self->m_view || self->m_contentDocID != documentID || self->m_generation != generation)
        throw WritingChangeError(WritingChangeError::Kind::changed);
    QPointer<EditorPageView> view = self->m_view;
    const QVariant undone = co_await view->evaluateAwaited(undoScript(id));
    // An invalid reply and false both throw, so the undo succeeds only when the page confirms it
    // with true.
    if (undone.typeId() != QMetaType::Bool || !undone.toBool())
        throw WritingChangeError(WritingChangeError::Kind::changed);
}

} // namespace ostrel
