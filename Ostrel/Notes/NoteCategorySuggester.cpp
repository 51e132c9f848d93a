/*
 * Runs one suggestion at a time as a coroutine and keeps the applied ones by change ID, so they
 * can be taken back and put back. suggest() fixes the note, body and owner; run() then waits for
 * the reply, finds or creates the categories, files the note and records the change. The card, the
 * window's undo stack and the editor's history all lead to setApplied(). A run whose request,
 * note, lock or owner no longer fits ends without filing. Changes belong to one outbox generation
 * and are dropped when it moves.
 */
#include "Ostrel/Notes/NoteCategorySuggester.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Writing/AIActions.h"
#include "Ostrel/Notes/NoteEditingTools.h"
#include "Ostrel/Notes/NotesPageModel.h"
#include "OstrelKit/Notes/NoteCategoryName.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QSet>

namespace ostrel {

namespace {

constexpr std::size_t kSuggestionCategoryLimit = 12;
constexpr auto kSuggestionCardLifetime = std::chrono::seconds(5);
const QString kNothingAddedKey = QStringLiteral("notes.category-suggestions");

QString appliedCardKey(const QString &changeID)
{
    return QStringLiteral("notes.category-suggestions:") + changeID;
}

} // namespace

NoteCategorySuggester::Environment NoteCategorySuggester::Environment::live()
{
    Environment env;
    env.aiTransform = serviceAITransform;
    env.outboxGeneration = [] { return OpHub::shared().generation(); };
    return env;
}

NoteCategorySuggester::NoteCategorySuggester(NotesPageModel &model, NoteEditingTools &tools, Environment environment, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_tools(tools)
    , m_env(std::move(environment))
{
    m_changesGeneration = m_env.outboxGeneration ? m_env.outboxGeneration() : 0;
    // Another selection ends the run only; applied changes stay, so they can still be undone from
    // another note.
    connect(&m_model, &NotesPageModel::selectionChanged, this, &NoteCategorySuggester::cancel);
    // A new outbox generation ends the running suggestion and forgets the applied ones.
    connect(&m_model, &NotesPageModel::outboxGenerationReset, this, [this] {
        cancel();
        m_changes.clear();
        m_changesGeneration = m_env.outboxGeneration ? m_env.outboxGeneration() : 0;
    });
}

bool NoteCategorySuggester::offered() const
{
    const auto &note = m_model.currentNote();
    return note && m_model.selection() == note->id && note->categoryIds.empty();
}

void NoteCategorySuggester::forgetOtherGenerations()
{
    const std::int64_t generation = m_env.outboxGeneration ? m_env.outboxGeneration() : 0;
    if (generation == m_changesGeneration)
        return;
    m_changesGeneration = generation;
    m_changes.clear();
}

void NoteCategorySuggester::cancel()
{
    // Cancelled before the source is dropped, as the coroutine keeps only a token. The cleared
    // m_request makes isCurrent() fail as well.
    if (m_task)
        m_task->cancel();
    m_task.reset();
    m_request.reset();
    if (m_autoTagging) {
        m_autoTagging = false;
        Q_EMIT busyChanged();
    }
}

void NoteCategorySuggester::suggest(const QString &requestedNoteID, const QString &fallbackBody)
{
    // Copies: the editor's callback that hands these in is replaced once the run starts.
    const QString noteID = requestedNoteID;
    const QString body = m_model.body().value_or(fallbackBody);
    if (m_autoTagging || m_model.locks().isNoteLocked(noteID) || !m_feedback)
        return;
    const std::optional<QString> owner = m_feedback->owner();
    if (!owner)
        return;
    forgetOtherGenerations();
    Q_EMIT started();
    m_autoTagging = true;
    const QUuid request = QUuid::createUuid();
    // The request and the token source are set before run() is called: the coroutine starts at
    // once and can reach finish() before the call returns.
    m_request = request;
    m_task = std::make_unique<CancellationSource>();
    Q_EMIT busyChanged();
    const QString ownerText = *owner;
    const CancellationToken token = m_task->token();
    run(request, noteID, body, ownerText, token);
}

// A true result also proves that currentNote() holds a value, which run() relies on when it
// dereferences it after the check.
bool NoteCategorySuggester::isCurrent(const QUuid &request, const QString &noteID, const QString &owner,
                                      const CancellationToken &cancel) const
{
    const auto &note = m_model.currentNote();
    return !cancel.isCancelled() && m_request == request && m_model.selection() == noteID && note && note->id == noteID
           && !m_model.locks().isNoteLocked(noteID) && m_feedback && m_feedback->owner() == owner;
}

void NoteCategorySuggester::finish(const QUuid &request)
{
    // A late run must not clear its successor: when run A was cancelled and B has started,
    // finish(A) finds B's request and returns.
    if (m_request && *m_request != request)
        return;
    m_task.reset();
    m_request.reset();
    if (m_autoTagging) {
        m_autoTagging = false;
        Q_EMIT busyChanged();
    }
}

QCoro::Task<> NoteCategorySuggester::run(QUuid request, QString noteID, QString body, QString owner, CancellationToken cancel)
{
    // Tested after each wait, before a member is touched, because the suggester can be destroyed
    // while the coroutine is suspended.
    QPointer<NoteCategorySuggester> self(this);
    const auto room = [this] {
        const auto &note = m_model.currentNote();
        const std::size_t held = note ? note->categoryIds.size() : 0;
        // Guards the unsigned subtraction: 9 held leave room for 3, while 14 held give 0 instead
        // of wrapping to a huge number.
        return held >= kSuggestionCategoryLimit ? std::size_t(0) : kSuggestionCategoryLimit - held;
    };
    try {
        const QString reply = co_await m_env.aiTransform(QStringLiteral("tags"), body, noteID);
        if (!self)
            co_return;
        if (!isCurrent(request, noteID, owner, cancel)) {
            finish(request);
            co_return;
        }
        QSet<QString> tags;
        for (const QString &t : m_model.currentNote()->tags)
            tags.insert(t);
        std::vector<QString> names = NoteCategorySuggestions::parse(reply, tags);
        // Cut before anything is created, so no category is made that the note has no room for:
        // with 10 held, the first 2 of 5 names remain.
        if (names.size() > room())
            names.resize(room());
        std::vector<NoteCategoryOut> found;
        NoteCategoryStore *store = m_model.categoryStore();
        for (const QString &name : names) {
            cancel.throwIfCancelled();
            if (!store)
                break;
            // Matched by key, not by the name as written, and against the store's present list,
            // since the wait in create() can change it.
            const QString key = NoteCategoryName::key(name);
            std::optional<NoteCategoryOut> existing;
            for (const NoteCategoryOut &c : store->categories())
                if (c.key == key) {
                    existing = c;
                    break;
                }
            if (!existing) {
                existing = co_await store->create(name);
                if (!self)
                    co_return;
            }
            found.push_back(*existing);
        }
        if (!isCurrent(request, noteID, owner, cancel)) {
            finish(request);
            co_return;
        }
        const auto &held = m_model.currentNote()->categoryIds;
        // Held categories are dropped and the room is measured again, as the note can gain some
        // during the waits: if it went from 10 to 11, only one of two others found is kept.
        std::erase_if(found, [&](const NoteCategoryOut &c) { return std::find(held.begin(), held.end(), c.id) != held.end(); });
        if (found.size() > room())
            found.resize(room());
        // Also the way out without a store: found is filled only when there is one, so store is
        // not null below.
        if (found.empty()) {
            showCard(owner, kNothingAddedKey, Strings::Categories::noNewCategoriesToAdd(), QStringLiteral("checkmark.circle"), {});
            finish(request);
            co_return;
        }
        const QString changeID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        for (const NoteCategoryOut &c : found)
            store->categorize(noteID, c, true);
        // Must come before the insert: if the generation moved during a wait, a later call would
        // otherwise wipe the new change with the old ones.
        forgetOtherGenerations();
        m_changes[changeID] = Change{noteID, found, owner, true};
        m_model.reloadAfterCategoryChange();
        registerSuggestionUndo(changeID, false);
        m_tools.sendCommand(QStringLiteral("recordCategoryChange"), changeID);
        showCard(owner, appliedCardKey(changeID), Strings::Categories::suggestedCategoriesAddedText(int(found.size())),
                 QStringLiteral("checkmark.circle.fill"), [self, changeID]() -> QCoro::Task<> {
                     if (self)
                         self->undoSuggested(changeID);
                     co_return;
                 });
    } catch (...) {
        if (!self)
            co_return;
        const std::exception_ptr error = std::current_exception();
        // Cancellations stay silent, and so does the failure of a run that was replaced or whose
        // owner has changed.
        if (!FriendlyError::isCancellation(error) && m_request == request && m_feedback && m_feedback->owner() == owner)
            m_model.notices().reportNoteError(Strings::Notes::couldntSuggestTags(), error);
    }
    if (self)
        finish(request);
}

void NoteCategorySuggester::showCard(const QString &owner, const QString &key, const QString &headline, const QString &symbol,
                                     std::function<QCoro::Task<>()> undo)
{
    if (!m_feedback || m_feedback->owner() != owner)
        return;
    NotificationCardContent card;
    card.headline = headline;
    card.symbol = symbol;
    card.tone = ActionTone::success;
    if (undo)
        card.primaryLabel = Strings::App::undo();
    m_feedback->dismissByKey(key);
    m_feedback->add(ActionFeedbackStore::Entry{QUuid::createUuid(), owner, card, true, std::move(undo)}, key,
                    std::chrono::milliseconds(kSuggestionCardLifetime));
}

void NoteCategorySuggester::setApplied(const QString &requestedChangeID, bool applied, bool recordInEditor, bool registerUndo)
{
    // The reference can point into the callback of the card dismissed below; the copy does not
    // depend on how long that callback lives.
    const QString changeID = requestedChangeID;
    forgetOtherGenerations();
    const auto it = m_changes.find(changeID);
    // A request for the state the change already has does nothing: once the card's Undo has set it
    // to false, a second false is ignored.
    if (it == m_changes.end() || it->second.applied == applied)
        return;
    if (!m_feedback || m_feedback->owner() != it->second.owner)
        return;
    // Registered only after the checks above, so a refused call leaves no step. The card's Undo
    // passes applied as false, so its step undoes to true and redoes to false.
    if (registerUndo)
        registerSuggestionUndo(changeID, !applied);
    Change &change = it->second;
    if (NoteCategoryStore *store = m_model.categoryStore())
        for (const NoteCategoryOut &c : change.categories)
            store->categorize(change.noteID, c, applied);
    change.applied = applied;
    const QString noteID = change.noteID;
    m_model.reloadAfterCategoryChange();
    if (recordInEditor && m_model.selection() == noteID)
        m_tools.sendCommand(applied ? QStringLiteral("recordCategoryChange") : QStringLiteral("undoCategoryChange"), changeID);
    if (!applied && m_feedback)
        m_feedback->dismissByKey(appliedCardKey(changeID));
}

void NoteCategorySuggester::registerSuggestionUndo(const QString &changeID, bool applied)
{
    if (!m_env.registerUndo)
        return;
    // The step undoes to `applied` and redoes to the opposite; the stack keeps both directions.
    QPointer<NoteCategorySuggester> self(this);
    // The callbacks capture the ID, not the change, so a step left over from a dropped generation
    // finds no entry and does nothing.
    m_env.registerUndo(Strings::Categories::suggestedCategories(),
                       [self, changeID, applied] {
                           if (self)
                               self->setApplied(changeID, applied, true, false);
                       },
                       [self, changeID, applied] {
                           if (self)
                               self->setApplied(changeID, !applied, true, false);
                       });
}

void NoteCategorySuggester::applyEditorHistory(const QString &noteID, const QString &changeID, bool applied)
{
    const auto it = m_changes.find(changeID);
    if (it == m_changes.end() || it->second.noteID != noteID)
        return;
    // Both flags are false: the editor has already moved its own history, and a new window step
    // would record the same move again.
    setApplied(changeID, applied, false, false);
}

void NoteCategorySuggester::undoSuggested(const QString &changeID)
{
    setApplied(changeID, false, true, true);
}

} // namespace ostrel

#include "moc_NoteCategorySuggester.cpp"
