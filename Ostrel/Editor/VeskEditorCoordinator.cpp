/*
 * Keeps one web editor page in step with its host and carries the user's text back. Host updates
 * become m_desired, and apply() sends the page what differs from m_applied; page messages arrive
 * through receive() and end in commits or host callbacks. The document in the page
 * (m_contentDocID, with its text, generation and commit callback) is tracked apart from the
 * desired one, because changing documents is an asynchronous swap. Until a swap is answered, calls
 * are held, and typed keys, focus requests and commands wait for the right document. Nothing is
 * pushed before the page says "ready".
 */
#include "Ostrel/Editor/VeskEditorCoordinator.h"

#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/MediaPreviewModel.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Editor/EditorCopyCompletion.h"
#include "Ostrel/Editor/EditorLinkOpener.h"
#include "Ostrel/Editor/ImageDropProxy.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/Editor/EditorState.h"
#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/AIWritingAction.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/QuitFlushPass.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace ostrel {

namespace {

using Commit = std::function<void(QString, QString)>;

// One slot for the whole process, set by the "focus" message and cleared by "blur". As a QPointer
// it also empties itself when the focused editor is destroyed.
QPointer<VeskEditorCoordinator> &focusedSlot()
{
    static QPointer<VeskEditorCoordinator> slot;
    return slot;
}

// Blank: nothing but white space, or a lone "#".
bool isBlankText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed == QLatin1String("#");
}

QJsonArray stringArray(const QStringList &list)
{
    QJsonArray array;
    for (const QString &s : list)
        array.append(s);
    return array;
}

// The page waits up to 2 s for keys on their way; the host a little longer for its answer, and
// a quit a little longer still, so that the answer ends the pass rather than its limit.
constexpr std::chrono::milliseconds kHandBackLimit{2500};
constexpr std::chrono::milliseconds kQuitKeyWait{3000};

} // namespace

void installCachedLists(EditorServices &services);

// The services are functions run at each use, so the writing pause, for instance, is read from the
// defaults when asked for and not frozen when the editor is made.
EditorServices EditorServices::standard()
{
    EditorServices s;
    s.polishPauseSeconds = [] { return UserDefaults::standard().doubleValue(QStringLiteral("editorPolishPauseSeconds")); };
    s.reportBridgeFailure = [] { FailureScope::shared().report(FailureOperation::editorBridge); };
    s.openPreview = [](QString src, QString name) { MediaPreviewModel::shared().open(src, name); };
    s.openLink = [](QString href, QString name) { EditorLinkOpener::open(href, name); };
    s.now = [] { return std::chrono::steady_clock::now(); };
    installCachedLists(s);
    s.clipboard = [] { return EditorDropContents::from(QGuiApplication::clipboard()->mimeData()); };
    s.uploads = [] { return UploadHub::shared(); };
    return s;
}

VeskEditorCoordinator::VeskEditorCoordinator(EditorPageView *view, EditorServices services, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_services(std::move(services))
    , m_links(m_services, {[this]() -> const std::optional<EditorDesired> & { return m_desired; }, [this] { return !m_view.isNull(); },
                           [this](const QString &function, const QStringList &arguments) { call(function, arguments); }})
    , m_contrastSource(&AppContrast::shared())
    , m_inlineWriting(m_services, inlineWritingContext())
{
    // Uncovers the content after a swap even if the page never sends "swapped", so the editor
    // cannot stay hidden.
    m_coverFailsafe.setSingleShot(true);
    m_coverFailsafe.setInterval(kSwapCoverFailsafe);
    connect(&m_coverFailsafe, &QTimer::timeout, this, &VeskEditorCoordinator::uncover);

    NotificationCenter &center = NotificationCenter::defaultCenter();
    QPointer<VeskEditorCoordinator> self(this);
    // Wraps a method so that a notification arriving after the editor is destroyed does nothing.
    auto bind = [self](auto method) {
        return [self, method](const Notification &n) {
            if (self)
                method(self.data(), n);
        };
    };
    observeContrastChanges(this, [this](const AppContrast *changed) { contrastChanged(changed); });
    m_observers.emplace_back(center, QStringLiteral("ostrelPrimaryColorChanged"),
                             bind([](VeskEditorCoordinator *c, const Notification &) { c->refreshSystemColors(); }));
    m_observers.emplace_back(center, QStringLiteral("ziririvi.imageRewritten"),
                             bind([](VeskEditorCoordinator *c, const Notification &n) { c->imageRewritten(n); }));
    m_observers.emplace_back(center, QStringLiteral("ostrelQuitFlush"),
                             bind([](VeskEditorCoordinator *c, const Notification &) { c->quitFlush(); }));
    if (m_view) {
        // The answer tells the view whether the text was taken: false when this editor is gone or
        // has no editable document to put it in.
        m_view->heldText = [self](const QString &text) { return self && self->typeIntoDocument(text); };
        m_view->heldPress = [self](QPointF point) {
            if (self)
                self->placeCaretFromOutside(point);
        };
    }
    // The application ends: one last flush, whose answer is committed even then.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            if (m_view)
                flushBeforeTeardown();
        });
}

VeskEditorCoordinator::~VeskEditorCoordinator() = default;

// The context hands out accessors, not values, so the inline writing helper sees the state at each
// use. The document id is that of the text in the page, which during a switch may differ from the
// one the host last asked for.
EditorInlineWriting::Context VeskEditorCoordinator::inlineWritingContext()
{
    EditorInlineWriting::Context context;
    context.view = [this] { return m_view.data(); };
    context.desired = [this]() -> const std::optional<EditorDesired> & { return m_desired; };
    context.transform = [this] { return m_callbacks.inlineWritingTransform; };
    context.documentID = [this] { return m_contentDocID; };
    context.generation = [this] { return m_generation; };
    context.editsNote = [this] { return m_saveKind == server::SaveKind::note; };
    context.feedback = [this] { return m_writingFeedback; };
    context.call = [this](const QString &function, const QStringList &arguments) { call(function, arguments); };
    return context;
}

EditorCopyCompletion &VeskEditorCoordinator::clipboard()
{
    if (!m_clipboard)
        m_clipboard = std::make_unique<EditorCopyCompletion>();
    return *m_clipboard;
}

VeskEditorCoordinator *VeskEditorCoordinator::focusedEditor()
{
    return focusedSlot().data();
}

// The script text is built when the call is made, so a held call later runs with the arguments it
// had then. finishSwap() replays held calls in order. With no view the call is dropped.
void VeskEditorCoordinator::call(const QString &function, const QStringList &arguments)
{
    if (!m_view)
        return;
    // A call reaching the page while its swap waits for keys would end the wait early: it follows
    // the swap's answer, as it would have followed the swap.
    if (m_outgoing) {
        m_heldCalls << EditorScript::call(function, arguments);
        return;
    }
    m_view->evaluate(EditorScript::call(function, arguments));
}

// Runs on every update, so page messages reach the host's newest closures. The commit callback is
// the exception: it goes through setOnCommit(), because it belongs to a particular document.
void VeskEditorCoordinator::copyCallbacks(const EditorInputs &inputs, const EditorEnvironment &environment)
{
    m_contrastSource = environment.contrastSource ? environment.contrastSource : &AppContrast::shared();
    m_contrastActive = environment.contrastActive;
    m_writingFeedback = environment.feedback;
    setOnCommit(inputs.onCommit, inputs.documentID);
    m_callbacks.onPromoteChecklist = inputs.onPromoteChecklist;
    m_callbacks.onUndoPromotion = inputs.onUndoPromotion;
    m_callbacks.onAIAction = inputs.onAIAction;
    m_callbacks.inlineWritingTransform = inputs.inlineWritingTransform;
    m_callbacks.onEditNoteTags = inputs.onEditNoteTags;
    m_callbacks.onMeetingContext = inputs.onMeetingContext;
    m_callbacks.onOpenNoteTag = inputs.onOpenNoteTag;
    m_callbacks.onRemoveNoteTag = inputs.onRemoveNoteTag;
    m_callbacks.onFocusChanged = inputs.onFocusChanged;
    m_callbacks.onCategoryHistoryChange = inputs.onCategoryHistoryChange;
    m_callbacks.onSuggestNoteCategories = inputs.onSuggestNoteCategories;
}

// Two commit callbacks are kept: m_onCommit for the document the host wants now and
// m_contentCommit for the one in the page. If the page holds A while the host moves to B,
// m_contentCommit stays A's, so late text of A is still saved through A's callback.
void VeskEditorCoordinator::setOnCommit(std::function<void(QString, QString)> onCommit, const QString &documentID)
{
    m_onCommit = std::move(onCommit);
    if (documentID == m_contentDocID)
        m_contentCommit = m_onCommit;
}

// Only records the first state. The page gets it when its "ready" message leads to apply().
void VeskEditorCoordinator::create(const EditorInputs &inputs, const EditorEnvironment &environment)
{
    if (m_view) {
        m_view->sizesToContent = inputs.mode == EditorMode::inline_;
        m_view->invalidateIntrinsicSize();
    }
    copyCallbacks(inputs, environment);
    m_desired = makeDesired(inputs, environment);
    m_saveKind = inputs.saveKind;
    m_autofocus = inputs.autofocus;
    m_autofocusBelowText = inputs.autofocusBelowText;
    m_identity = inputs.identity;
    if (inputs.imageDrop)
        inputs.imageDrop->coordinator = this;
    // Requests the view already holds were meant for an earlier editor: they count as taken.
    m_lastInsertID = inputs.insertRequest ? std::optional(inputs.insertRequest->id) : std::nullopt;
    m_lastCommandID = inputs.commandRequest ? std::optional(inputs.commandRequest->id) : std::nullopt;
}

// The order matters. The new state is recorded first, then apply() loads or swaps the document,
// and only then are held keys, focus, insertions and commands served, so that they meet the
// document this update asks for.
void VeskEditorCoordinator::update(const EditorInputs &inputs, const EditorEnvironment &environment)
{
    copyCallbacks(inputs, environment);
    if (m_view) {
        const bool sizes = inputs.mode == EditorMode::inline_;
        m_view->sizesToContent = sizes;
        m_view->invalidateIntrinsicSize();
    }
    m_desired = makeDesired(inputs, environment);
    m_saveKind = inputs.saveKind;
    m_autofocus = inputs.autofocus;
    m_autofocusBelowText = inputs.autofocusBelowText;
    // Another identity is another editor: its autofocus is still to come.
    if (inputs.identity != m_identity) {
        m_identity = inputs.identity;
        m_didAutofocus = false;
    }
    if (inputs.imageDrop)
        inputs.imageDrop->coordinator = this;
    if (inputs.holdsTypingForNext && !m_typingForNext) {
        // Keys from now on are for the document to come: the view holds them from the page.
        m_typingForNext = true;
        m_typing.clear();
        m_unseenHeldKeys = 0;
        if (m_view)
            m_view->holdsInput = true;
    } else if (!inputs.holdsTypingForNext && m_typingForNext && m_desired->editable && !m_desired->documentID.isEmpty()) {
        // Written into the document shown now (no document yet: the first one that shows).
        m_typingForNext = false;
        m_typingDocID = m_desired->documentID;
    }
    apply();
    serveHeldInput();
    endHoldWhenServed();
    // Focus requests are rising numbers. Keeping the highest one means a repeated or lower number
    // asks for nothing new.
    m_pendingFocusRequest = std::max(m_pendingFocusRequest, inputs.focusRequest);
    serveFocusRequest();
    serveInsert(inputs.insertRequest);
    queueCommand(inputs.commandRequest, inputs.documentID);
}

void VeskEditorCoordinator::teardown()
{
    // Inline writing ends before the text is asked for one last time.
    m_inlineWriting.stop();
    flushBeforeTeardown();
}

// ---- the push -----------------------------------------------------------------------------

void VeskEditorCoordinator::apply()
{
    // Sends only the fields that differ from the last push. With no m_applied, as after "ready",
    // everything is sent.
    if (!m_ready || !m_view || !m_desired)
        return;
    // `a` refers to the last push and is not changed before the end of this method, so each
    // comparison sees the same old state.
    const EditorDesired d = *m_desired;
    const std::optional<EditorDesired> &a = m_applied;
    using namespace EditorScript;

    if (!a || a->mode != d.mode)
        call(QStringLiteral("setMode"), {jsonString(rawValue(d.mode))});
    if (!a || a->placeholder != d.placeholder || a->bodyPlaceholder != d.bodyPlaceholder)
        call(QStringLiteral("setPlaceholder"), {jsonString(d.placeholder), jsonString(d.bodyPlaceholder)});
    if (!a || a->accessibleName != d.accessibleName)
        call(QStringLiteral("setAccessibleName"), {jsonString(d.accessibleName)});
    // A document left for one that is not editable stays editable until its swap: keys typed just
    // before it are still on their way to the page.
    const bool leaving = a && a->documentID != d.documentID && !m_contentDocID.isEmpty();
    // When an editable A is left for a read-only B, m_applied already records B as read-only
    // although the page has not been told. The flag carries that debt until finishSwap() sends it.
    // If the host turns editing back on first, the second branch clears the flag and sends the new
    // value.
    if (!d.editable && (leaving || m_swapInFlight) && (m_editableAfterSwap || (a && a->editable)))
        m_editableAfterSwap = true;
    else if (!a || a->editable != d.editable || m_editableAfterSwap) {
        m_editableAfterSwap = false;
        call(QStringLiteral("setEditable"), {boolean(d.editable)});
    }
    if (!a || a->titleFirst != d.titleFirst)
        call(QStringLiteral("setTitleFirst"), {boolean(d.titleFirst)});

    // The contrast amount is not part of EditorDesired, so the amount last sent is remembered on
    // its own. A change in it alone also sends the theme again.
    const double amount = m_contrastSource ? m_contrastSource->presentationAmount() : 0;
    if (!a || a->themeTokens != d.themeTokens || !m_appliedContrastAmount || *m_appliedContrastAmount != amount) {
        QMap<QString, QString> merged = d.themeTokens;
        // The contrast tokens go in second, so their "text-secondary" and "text-tertiary" replace
        // those of the theme.
        const auto contrast = EditorTheme::contrastEditorTokens(d.dark, m_view->highContrastAppearance(), amount);
        for (auto it = contrast.begin(); it != contrast.end(); ++it)
            merged.insert(it.key(), it.value());
        QJsonObject tokens;
        for (auto it = merged.begin(); it != merged.end(); ++it)
            tokens.insert(it.key(), it.value());
        call(QStringLiteral("setTheme"), {json(tokens, QStringLiteral("{}"))});
        m_appliedContrastAmount = amount;
        // Adding a class that is already there has no effect, so this may run with every theme
        // push.
        m_view->evaluate(QStringLiteral("document.body.classList.add('mac-system-appearance')"));
    }

    if (!a || a->promotedTitles != d.promotedTitles)
        call(QStringLiteral("setPromotedTitles"), {json(stringArray(d.promotedTitles), QStringLiteral("[]"))});
    if (!a || a->pendingPromotions != d.pendingPromotions)
        call(QStringLiteral("setPendingPromotions"), {json(stringArray(d.pendingPromotions), QStringLiteral("[]"))});
    if (!a || a->promoteEnabled != d.promoteEnabled)
        call(QStringLiteral("setPromoteEnabled"), {boolean(d.promoteEnabled)});
    if (!a || a->aiActionIDs != d.aiActionIDs)
        call(QStringLiteral("setAIActions"), {json(stringArray(d.aiActionIDs), QStringLiteral("[]"))});
    if (!a || a->aiActionIDs != d.aiActionIDs || a->editable != d.editable || a->isSecure != d.isSecure
        || a->allowsRemoteRequests != d.allowsRemoteRequests)
        m_inlineWriting.offerActions(d);
    if (!a || a->blockTools != d.blockTools)
        call(QStringLiteral("setBlockTools"), {boolean(d.blockTools)});
    if (!a || a->menuLabels != d.menuLabels)
        pushMenuLabels(d);
    if (!a || a->isSecure != d.isSecure || a->allowsRemoteRequests != d.allowsRemoteRequests) {
        // A document that allows no remote requests is treated by the page as secure, even when
        // the host did not mark it so.
        call(QStringLiteral("setSecure"), {boolean(d.isSecure || !d.allowsRemoteRequests)});
        call(QStringLiteral("setLinkHoverEnabled"), {boolean(d.allowsRemoteRequests)});
    }

    // Content: while the user types (focused), the host's copy is never pushed back unless the
    // host raises the version or switches the document.
    if (!a) {
        // The first push has no earlier document whose text must be handed back, so it loads
        // directly.
        loadContent(d);
    } else {
        const bool documentChanged = a->documentID != d.documentID;
        const bool versionChanged = documentChanged || a->contentVersion != d.contentVersion;
        // With the user typing, the same document and version 3 on both sides, differing host text
        // is left unsent; at version 4 it is sent. The text is compared with m_lastMarkdown and
        // not with the last push, so text skipped here is still noticed by the first apply() after
        // the focus has gone.
        if (versionChanged || !m_focused) {
            if (documentChanged) {
                // An empty content id means the page holds no host document, so there is no
                // leaving text to wait for and a plain load will do.
                if (!m_contentDocID.isEmpty())
                    swapDocument();
                else if (!m_swapInFlight)
                    loadContent(d);
            } else if (m_lastMarkdown != d.markdown) {
                // A swap under way loads what it was given: the newer text follows once it ends.
                if (m_swapInFlight)
                    m_reloadAfterSwap = true;
                else
                    loadContent(d);
            }
        }
    }

    if (!a || a->meetingContext != d.meetingContext)
        call(QStringLiteral("setMeetingContext"), {boolean(d.meetingContext), jsonString(Strings::App::moreContext())});
    if (!a || a->noteTags != d.noteTags || a->tagContext != d.tagContext || a->categorySuggestionsEnabled != d.categorySuggestionsEnabled)
        pushNoteTags(d);
    if (!a || a->categorySuggestionBusy != d.categorySuggestionBusy)
        call(QStringLiteral("setCategorySuggestionBusy"), {boolean(d.categorySuggestionBusy)});

    // Recorded only after all comparisons. What follows may use the new state: a command or focus
    // request that waited for this document can now go out, unless a swap has just begun.
    m_applied = d;
    runPendingCommand();
    serveFocusRequest();
}

void VeskEditorCoordinator::pushMenuLabels(const EditorDesired &d)
{
    // The icons go as the symbols' own SVG, so they draw in the menu's text colour.
    static QHash<QString, QString> svgs;
    // Labels are keyed by block name or action id, as the host gave them. The SVG texts are cached
    // for the whole process, so each symbol's file is opened at most once.
    QJsonObject labels;
    for (auto it = d.menuLabels.begin(); it != d.menuLabels.end(); ++it) {
        QJsonObject label{{QStringLiteral("title"), it->title}};
        if (!it->symbol.isEmpty() && Icons::has(it->symbol)) {
            auto svg = svgs.find(it->symbol);
            if (svg == svgs.end()) {
                QFile file(Icons::resourcePath(it->symbol));
                // A file that cannot be opened is cached as empty text, and its entry is then sent
                // with a title and no icon.
                svg = svgs.insert(it->symbol, file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
            }
            if (!svg->isEmpty())
                label.insert(QStringLiteral("icon"), *svg);
        }
        labels.insert(it.key(), label);
    }
    call(QStringLiteral("setMenuLabels"), {EditorScript::json(labels, QStringLiteral("{}"))});
}

void VeskEditorCoordinator::pushNoteTags(const EditorDesired &d)
{
    using namespace EditorScript;
    const bool task = d.tagContext == EditorTagContext::task;
    // The page is told the difference between no tag row and an empty one: absent tags are sent as
    // null, an empty list as [].
    QString tags = QStringLiteral("null");
    QJsonObject removeLabels;
    if (d.noteTags) {
        tags = json(stringArray(*d.noteTags), QStringLiteral("null"));
        // Each tag gets its own removal label, keyed by the tag's text, so a tag listed twice has
        // one label.
        for (const QString &tag : *d.noteTags)
            removeLabels.insert(tag, task ? Strings::Tasks::removeTagText(tag) : Strings::Categories::removeFromCategoryText(tag));
    }
    // The last argument is null when suggestions are off; otherwise it is the label of the
    // suggestion command.
    call(QStringLiteral("setNoteTags"),
         {tags, jsonString(task ? Strings::App::tagsOnThisTask() : Strings::Categories::categoriesOnThisNote()),
          json(removeLabels, QStringLiteral("{}")), jsonString(task ? Strings::App::addTag() : Strings::Categories::addCategory()), boolean(task),
          d.categorySuggestionsEnabled ? jsonString(Strings::Categories::suggestCategories()) : QStringLiteral("null")});
}

void VeskEditorCoordinator::serveInsert(const std::optional<EditorInsert> &request)
{
    if (!request || request->id == m_lastInsertID)
        return;
    // The host may repeat the same request with every update, so its id is recorded before it is
    // sent and the insertion happens once. During a swap call() holds it, and it lands in the
    // document the swap loads.
    m_lastInsertID = request->id;
    call(QStringLiteral("insertMarkdown"), {EditorScript::jsonString(request->markdown)});
}

void VeskEditorCoordinator::queueCommand(const std::optional<EditorCommand> &request, const QString &documentID)
{
    if (!request || request->id == m_lastCommandID)
        return;
    m_lastCommandID = request->id;
    // There is one slot: a newer command replaces one still waiting. The document id is kept with
    // it so that it cannot run in another document.
    m_pendingCommand = std::make_pair(*request, documentID);
    runPendingCommand();
}

// ---- documents ------------------------------------------------------------------------------

void VeskEditorCoordinator::loadContent(const EditorDesired &desired)
{
    // Replaces the page's content without asking for what it held. Callers use it only where no
    // leaving text has to be saved; a change between two documents goes through swapDocument().
    if (!m_view)
        return;
    m_view->scrollLayoutReady = false;
    m_inlineWriting.stop();
    // The notice is keyed by the document being left, so it must be dismissed before
    // m_contentDocID changes.
    if (m_writingFeedback)
        m_writingFeedback->dismissByKey(QStringLiteral("inline-writing:") + m_contentDocID);
    // Messages the page sent for earlier content carry a lower generation and are recognised as
    // stale from here on.
    ++m_generation;
    m_reloadAfterSwap = false;
    m_contentDocID = desired.documentID;
    // This becomes the base for telling edits: a "change" message with exactly this text is not
    // committed.
    m_lastMarkdown = desired.markdown;
    m_contentCommit = m_onCommit;
    const QStringList arguments{EditorScript::jsonString(desired.markdown), EditorScript::integer(m_generation), EditorScript::jsonString(m_contentDocID)};
    // While the view holds input, the load needs an answer, since the held keys may go out only
    // after the page has the document. Without held input an ordinary call is enough.
    if (m_view->holdsInput) {
        // What the view holds goes to the page once it has answered for the document.
        m_pageHasDocument = false;
        QPointer<VeskEditorCoordinator> self(this);
        // A swap asked meanwhile is answered after this, in order, and the held input waits for it.
        m_view->evaluate(EditorScript::call(QStringLiteral("setMarkdown"), arguments), [self](const QVariant &) {
            if (!self)
                return;
            self->m_pageHasDocument = true;
            self->serveHeldInput();
        });
    } else {
        call(QStringLiteral("setMarkdown"), arguments);
    }
    autofocusShown();
}

// Once per identity (once in the editor's life without one): a host that gives each document its
// own identity gets it once per document shown, after a switch too, as if each had its own editor.
void VeskEditorCoordinator::autofocusShown()
{
    if (!m_autofocus || m_didAutofocus || m_swapInFlight || !m_desired || !m_desired->editable || m_desired->documentID != m_contentDocID
        || !m_view)
        return;
    // Set before the focus is queued, so a second call in the meantime cannot queue another one.
    m_didAutofocus = true;
    QPointer<VeskEditorCoordinator> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (!self || !self->m_view)
            return;
        // The caret alone is not the keyboard: the view takes the window's focus first, else the
        // keys go on to whatever had it (the list, the sidebar's type-ahead).
        self->m_view->focusView();
        if (self->m_autofocusBelowText)
            self->call(QStringLiteral("autofocusNote"), {EditorScript::boolean(true)});
        else
            self->call(QStringLiteral("autofocusNote"));
    }, Qt::QueuedConnection);
}

// Moves the page from one document to the next without losing keys typed just before. The state of
// the leaving document is copied, the members are switched to the new one, and one script call
// both loads the new text and returns the old. finishSwap() ends it, on the direct answer or on a
// "swapLeft" message.
void VeskEditorCoordinator::swapDocument()
{
    // Only one swap runs at a time. If the host moves on meanwhile, finishSwap() sees the
    // difference and starts the next.
    if (m_swapInFlight || !m_view)
        return;
    m_swapInFlight = true;
    // Copied now because the lines below overwrite all three with the new document's values.
    const QString outgoingID = m_contentDocID;
    const QString outgoingMarkdown = m_lastMarkdown;
    Commit outgoingCommit = m_contentCommit;
    m_inlineWriting.stop();
    if (m_writingFeedback)
        m_writingFeedback->dismissByKey(QStringLiteral("inline-writing:") + outgoingID);
    ++m_generation;
    m_reloadAfterSwap = false;
    m_contentDocID = m_desired ? m_desired->documentID : QString();
    m_lastMarkdown = m_desired ? m_desired->markdown : QString();
    m_contentCommit = m_onCommit;
    m_view->coverContent();
    m_coverFailsafe.start();
    // From here on call() holds everything back, which is why the swap itself is sent straight
    // through the view.
    m_outgoing = Outgoing{outgoingID, outgoingMarkdown, outgoingCommit};
    // Keys sent before the swap may still be on their way to the page: it waits for them, and
    // then hands the leaving text back in a "swapLeft" message instead of its answer.
    const quint64 keys = m_view->keyReleasesSent() - std::min(m_keyReleasesAtReady, m_view->keyReleasesSent());
    QPointer<VeskEditorCoordinator> self(this);
    m_view->evaluate(EditorScript::call(QStringLiteral("swapDocument"), {EditorScript::jsonString(m_lastMarkdown), EditorScript::integer(m_generation),
                                                                         EditorScript::jsonString(m_contentDocID), EditorScript::integer(qint64(keys))}),
                     [self, outgoingMarkdown, outgoingCommit, outgoingID](const QVariant &reply) {
                         // A map as the answer means the page is still waiting for keys. The swap
                         // stays open until "swapLeft" brings the text.
                         if (reply.typeId() == QMetaType::QVariantMap)
                             return;
                         // The outgoing document's text reaches its host even when this editor is gone.
                         if (!self) {
                             if (reply.typeId() == QMetaType::QString && reply.toString() != outgoingMarkdown && outgoingCommit)
                                 outgoingCommit(outgoingID, reply.toString());
                             return;
                         }
                         // Finished from the event loop and not inside the reply, with the editor
                         // checked again because it may be destroyed in between.
                         QMetaObject::invokeMethod(self, [self, reply] {
                             if (self)
                                 self->finishSwap(reply);
                         }, Qt::QueuedConnection);
                     });
}

// Ends the swap in a fixed order: the held calls go out, the leaving text is committed, and then
// it is decided whether the page must load again, swap once more or just take the focus. An
// invalid reply commits nothing, so the host keeps the text it had.
void VeskEditorCoordinator::finishSwap(const QVariant &reply)
{
    // Whichever answer comes first takes m_outgoing; a second one finds it empty and does nothing.
    if (!m_outgoing)
        return;
    // Emptied before anything else, since call() would otherwise go on holding the calls made
    // below.
    const Outgoing outgoing = *std::exchange(m_outgoing, std::nullopt);
    m_swapInFlight = false;
    if (std::exchange(m_editableAfterSwap, false) && m_view)
        call(QStringLiteral("setEditable"), {EditorScript::boolean(m_desired && m_desired->editable)});
    // These were made after the swap was asked for and are meant for the new document, so they run
    // only now.
    for (const QString &script : std::exchange(m_heldCalls, {})) {
        if (m_view)
            m_view->evaluate(script);
    }
    runPendingCommand();
    // The commit callback captured with the leaving document is used, because m_contentCommit
    // already belongs to the new one.
    if (reply.typeId() == QMetaType::QString && reply.toString() != outgoing.markdown && outgoing.commit)
        outgoing.commit(outgoing.id, reply.toString());
    // Suppose A was swapped for B. If the host still wants B but with newer text, B is loaded
    // again. If it wants B as it is, only the focus is served. If it has gone on to C, the last
    // case swaps B for C, and B's text is handed back in the same way.
    if (m_desired && m_desired->documentID == m_contentDocID && m_reloadAfterSwap && m_desired->markdown != m_lastMarkdown && m_view) {
        loadContent(*m_desired);
        serveFocusRequest();
    } else if (!m_desired || m_desired->documentID == m_contentDocID) {
        autofocusShown();
        serveFocusRequest();
    } else if (m_view) {
        swapDocument();
    } else {
        serveFocusRequest();
    }
    serveHeldInput();
    emit swapEnded();
}

// Reached from "swapped" or from the failsafe timer, whichever comes first. Stopping the timer
// keeps it from running a second time for the same swap.
void VeskEditorCoordinator::uncover()
{
    m_coverFailsafe.stop();
    if (!m_view)
        return;
    m_view->contentIsCovered = false;
    m_view->scrollLayoutReady = true;
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.sessionScrollLayoutReady"), m_view.data());
    emit scrollLayoutReady();
    m_view->setAlpha(1);
}

QString VeskEditorCoordinator::keepSeenBackspaces(const QString &text)
{
    // Before the document shows, a Backspace acts on what the person saw: only keys held since.
    const bool unseen = m_typingForNext || !m_pageHasDocument;
    // The counter holds how many typed characters a Backspace may still remove. With none held and
    // no document shown, "ab" and three Backspaces give "ab" and two: the third has nothing the
    // person could have seen. Backspaces are kept in the text, not applied here. A surrogate pair
    // counts once, because its low half is skipped.
    QString kept;
    for (const QChar c : text) {
        if (c == QLatin1Char('\b')) {
            if (m_unseenHeldKeys > 0)
                --m_unseenHeldKeys;
            else if (unseen)
                continue;
        } else if (!c.isLowSurrogate()) {
            ++m_unseenHeldKeys;
        }
        kept += c;
    }
    return kept;
}

bool VeskEditorCoordinator::typeIntoDocument(const QString &text)
{
    // While the host prepares the next document, keys are taken whatever is shown now, even a
    // read-only document. update() assigns them to a document once the host's hold ends.
    if (m_typingForNext && m_view && !text.isEmpty()) {
        m_typing += keepSeenBackspaces(text);
        return true;
    }
    if (!m_view || !m_desired || !m_desired->editable || m_desired->documentID.isEmpty() || text.isEmpty())
        return false;
    // Text held for another document is not carried into this one, and the Backspace count starts
    // again with it.
    if (m_typingDocID != m_desired->documentID) {
        m_typing.clear();
        m_unseenHeldKeys = 0;
        m_typingDocID = m_desired->documentID;
    }
    m_typing += keepSeenBackspaces(text);
    serveTyping();
    return true;
}

// The page takes the keys only once every typed text has reached it: keys go to the page by
// another road than calls, and could overtake text still on its way.
void VeskEditorCoordinator::serveTyping()
{
    // Text goes out only when the page holds the very document it was typed for. A waiting press
    // goes first, because it decides where the text is inserted.
    if (m_typing.isEmpty() || !m_ready || m_swapInFlight || m_outgoing || !m_view || !m_desired
        || m_desired->documentID != m_contentDocID || m_typingDocID != m_contentDocID || (m_view->holdsInput && !m_pageHasDocument)
        || m_heldCaret || m_typingForNext)
        return;
    // Counts the calls not yet answered. Several may be under way, and only the last answer may
    // hand the keyboard back to the page.
    ++m_typingInFlight;
    QPointer<VeskEditorCoordinator> self(this);
    m_view->evaluate(EditorScript::call(QStringLiteral("typeText"), {EditorScript::jsonString(std::exchange(m_typing, {}))}),
                     [self, document = m_contentDocID](const QVariant &) {
                         // If more text was typed while this call ran, the hold stays until that
                         // text too has been sent and answered.
                         if (!self || --self->m_typingInFlight > 0 || !self->m_typing.isEmpty() || !self->m_view)
                             return;
                         // The keyboard goes to the page only if neither the host nor the page has
                         // moved to another document since the text was sent.
                         if (self->m_desired && self->m_desired->documentID == document && self->m_contentDocID == document)
                             self->m_view->focusView();
                         self->endHoldWhenServed();
                     });
}

void VeskEditorCoordinator::serveHeldInput()
{
    // Does nothing unless the view is holding input and the page has answered for the document the
    // host wants. Each event that can fulfil a condition calls this again.
    if (!m_view || !m_view->holdsInput || m_typingForNext || !m_pageHasDocument || !m_ready || m_swapInFlight || !m_desired
        || m_desired->documentID != m_contentDocID)
        return;
    if (m_heldCaret) {
        // The outer optional says that a press is waiting; the inner one is its point. A press
        // without a point puts the caret at the end of the text.
        const std::optional<QPointF> at = *std::exchange(m_heldCaret, std::nullopt);
        // The person's own press, not the note's autofocus, places the caret.
        m_didAutofocus = true;
        m_view->focusView();
        // Keys after the press must not overtake it: the view holds them until its answer.
        ++m_typingInFlight;
        QPointer<VeskEditorCoordinator> self(this);
        m_view->evaluate(at ? EditorScript::call(QStringLiteral("focusAtPoint"), {EditorScript::number(at->x()), EditorScript::number(at->y())})
                            : EditorScript::call(QStringLiteral("focusEnd")),
                         [self](const QVariant &) {
                             if (!self)
                                 return;
                             --self->m_typingInFlight;
                             self->serveTyping();
                             self->endHoldWhenServed();
                         });
        return;
    }
    serveTyping();
    endHoldWhenServed();
}

void VeskEditorCoordinator::endHoldWhenServed()
{
    // The view stops holding only when nothing is left to overtake: no press, no unsent text and
    // no unanswered call.
    if (m_view && m_view->holdsInput && m_pageHasDocument && !m_typingForNext && !m_heldCaret && m_typing.isEmpty() && m_typingInFlight == 0) {
        m_view->holdsInput = false;
        m_unseenHeldKeys = 0;
    }
}

namespace {
// Keys as the page would have taken them at the end of a text: Return a new paragraph,
// Backspace the character before.
QString appendTyped(QString text, const QString &typed)
{
    // Backspaces act only on the typed words, never on the text before them. For the text "Hello"
    // and the keys "ab", Backspace, Return, "c", the words become "a", a blank line and "c", and
    // the result is "Hello", "a" and "c" as three paragraphs.
    QString words;
    for (const QChar c : typed) {
        if (c == QLatin1Char('\b')) {
            // A surrogate pair or a paragraph break is two code units but was typed as one key, so
            // one Backspace removes both units.
            if (words.size() >= 2 && words.back().isLowSurrogate() && words.at(words.size() - 2).isHighSurrogate())
                words.chop(2);
            else if (words.endsWith(QLatin1String("\n\n")))
                words.chop(2);
            else if (!words.isEmpty())
                words.chop(1);
        } else if (c == QLatin1Char('\n')) {
            words += QLatin1String("\n\n");
        } else {
            words += c;
        }
    }
    // Typing that leaves only white space changes nothing, not even the line ends of the text.
    if (words.trimmed().isEmpty())
        return text;
    // Trailing line ends are cut so that exactly one blank line separates the old text from the
    // typed words.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.trimmed().isEmpty() ? words : text + QLatin1String("\n\n") + words;
}
} // namespace

void VeskEditorCoordinator::commitUnsentTyping()
{
    // Saves keys that never reached the page. They are used only if they were typed for the
    // document the host wants now, which is also the one m_onCommit belongs to.
    if (m_typing.isEmpty() || !m_desired || m_typingDocID != m_desired->documentID || !m_onCommit)
        return;
    // If the page does not hold that document yet, the host's own copy is the newest text there
    // is.
    const QString base = m_desired->documentID == m_contentDocID ? m_lastMarkdown : m_desired->markdown;
    const QString text = appendTyped(base, std::exchange(m_typing, {}));
    if (text != base)
        m_onCommit(m_desired->documentID, text);
}

void VeskEditorCoordinator::serveFocusRequest()
{
    // Typed text goes first, whether or not a focus request is waiting.
    serveTyping();
    if (m_servedFocusRequest >= m_pendingFocusRequest || !m_ready || m_swapInFlight || m_focusScheduled || !m_desired
        || m_desired->documentID != m_contentDocID || !m_view)
        return;
    // Several requests before the event loop runs are served by a single focus.
    m_focusScheduled = true;
    QPointer<VeskEditorCoordinator> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self && self->m_view)
            self->performBodyFocus();
    }, Qt::QueuedConnection);
}

void VeskEditorCoordinator::performBodyFocus()
{
    m_focusScheduled = false;
    // Conditions may have changed since this was queued. Returning here leaves the request
    // unserved, so a later apply() or the end of the swap asks again.
    if (!m_ready || m_swapInFlight || !m_desired || m_desired->documentID != m_contentDocID)
        return;
    // Takes in every request up to the highest number, including those that came after this was
    // queued.
    m_servedFocusRequest = m_pendingFocusRequest;
    m_view->focusView();
    call(QStringLiteral("focusBody"));
}

bool VeskEditorCoordinator::placeCaretFromOutside(std::optional<QPointF> viewPoint)
{
    // While input is held the press is only noted, and a later press replaces an earlier one.
    // serveHeldInput() places the caret at once if the page is ready for it.
    if (m_view && m_view->holdsInput && m_desired && m_desired->editable && !m_desired->documentID.isEmpty()) {
        m_heldCaret = viewPoint;
        m_view->focusView();
        serveHeldInput();
        return true;
    }
    if (!m_ready || !m_view || !m_desired || !m_desired->editable || m_desired->documentID != m_contentDocID)
        return false;
    m_view->focusView();
    if (viewPoint)
        call(QStringLiteral("focusAtPoint"), {EditorScript::number(viewPoint->x()), EditorScript::number(viewPoint->y())});
    else
        call(QStringLiteral("focusEnd"));
    return true;
}

void VeskEditorCoordinator::focusTagAdd()
{
    if (m_ready && m_view)
        call(QStringLiteral("focusTagAdd"));
}

void VeskEditorCoordinator::runPendingCommand()
{
    // The command stays in its slot until the page is ready and no swap is running; apply() and
    // finishSwap() try it again.
    if (!m_ready || m_swapInFlight || !m_view || !m_pendingCommand)
        return;
    const auto [command, documentID] = *m_pendingCommand;
    if (!m_desired || documentID != m_desired->documentID) {
        m_pendingCommand.reset();   // meant for a document the host has left
        return;
    }
    // The host wants this document but the page does not hold it yet, so the command is kept.
    if (m_contentDocID != documentID)
        return;
    // Cleared before the command runs, so it cannot run twice.
    m_pendingCommand.reset();
    m_view->focusView();
    // Names handled by their own page function come first. Any other name, including one of the
    // argument commands that came without its argument, goes to "executeBlock" as a block name.
    if (command.name == QLatin1String("editNoteTags"))
        call(QStringLiteral("editNoteTags"));
    else if ((command.name == QLatin1String("recordCategoryChange") || command.name == QLatin1String("undoCategoryChange")
              || command.name == QLatin1String("prependMarkdown")) && command.argument)
        call(command.name, {EditorScript::jsonString(*command.argument)});
    else
        call(QStringLiteral("executeBlock"), {EditorScript::jsonString(command.name)});
}

// ---- flushing -------------------------------------------------------------------------------

QCoro::Task<bool> VeskEditorCoordinator::flushForHost()
{
    // Answers true when the host holds the page's current text, whether it was committed now or
    // was already known. False means that this could not be established.
    if (!m_view || m_contentDocID.isEmpty())
        co_return false;
    const QString document = m_contentDocID;
    const qint64 generation = m_generation;
    QPointer<VeskEditorCoordinator> self(this);
    const std::function<void(EditorPageView::Reply)> start = [self](EditorPageView::Reply reply) {
        if (self && self->m_view)
            self->requestText(std::move(reply));
        else
            reply(QVariant());
    };
    const QVariant reply = co_await EditorPageView::awaitReply(start);
    // The editor may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return false;
    // An invalid reply means the page gave no answer, which is reported as a failure. A valid
    // reply that is not a string only ends the flush.
    if (!reply.isValid()) {
        m_services.reportBridgeFailure();
        co_return false;
    }
    if (reply.typeId() != QMetaType::QString)
        co_return false;
    // The page moved to another document meanwhile: the reply is stale.
    if (m_contentDocID != document || m_generation != generation)
        co_return false;
    const QString text = reply.toString();
    if (text == m_lastMarkdown)
        co_return true;
    // An empty document may come back as a lone "#". Going from one blank form to the other is not
    // an edit, so nothing is saved for it.
    if (isBlankText(text) && isBlankText(m_lastMarkdown))
        co_return true;
    commitShown(text);
    co_return true;
}

void VeskEditorCoordinator::commitShown(const QString &text)
{
    m_lastMarkdown = text;
    // The host now holds this text: its last push, older, is no reason to load anything again
    // (a restyle, a colour change or a reloaded page would otherwise put the old text back, and
    // the next keystroke would save it over the new one).
    for (std::optional<EditorDesired> *record : {&m_desired, &m_applied}) {
        if (*record && (*record)->documentID == m_contentDocID)
            (*record)->markdown = text;
    }
    // Goes through the callback of the document in the page, which during a switch is not always
    // the one the host gave last.
    if (m_contentCommit)
        m_contentCommit(m_contentDocID, text);
}

void VeskEditorCoordinator::requestText(std::function<void(const QVariant &)> done, std::function<void()> waits)
{
    if (!m_view) {
        done(QVariant());
        return;
    }
    // Key releases sent since this page became ready: 25 sent with 10 at "ready" gives 15. The
    // minimum keeps the unsigned subtraction from wrapping should the view's count be below the
    // mark.
    const quint64 keys = m_view->keyReleasesSent() - std::min(m_keyReleasesAtReady, m_view->keyReleasesSent());
    // The token ties the answer to this request, whether it comes as the script's reply or later
    // in a "flushed" message.
    const qint64 token = ++m_flushTokens;
    // The shared pointer is captured by the reply, so the answer can be delivered even when this
    // editor is gone.
    const std::shared_ptr<EditorHandBacks> handBacks = m_view->handBacks();
    handBacks->await(token, kHandBackLimit, std::move(done));
    m_view->evaluate(EditorScript::call(QStringLiteral("flushForHost"), {EditorScript::integer(qint64(keys)), EditorScript::integer(token)}),
                     [handBacks, token, waits = std::move(waits)](const QVariant &reply) {
                         // The page is still waiting for keys, so this is not the answer yet.
                         // `waits` lets the caller allow more time.
                         if (reply.typeId() == QMetaType::QVariantMap && reply.toMap().value(QStringLiteral("waiting")).toBool()) {
                             if (waits)
                                 waits();
                             return;
                         }
                         handBacks->deliver(token, reply);
                     });
}

void VeskEditorCoordinator::flushBeforeTeardown()
{
    commitUnsentTyping();
    if (m_contentDocID.isEmpty() || !m_view)
        return;
    // Text, commit callback and id are copied so that the answer needs nothing from this editor,
    // which may be gone by then. An answer equal to the known text, or one that is not text, is
    // not committed.
    const QString known = m_lastMarkdown;
    const Commit commit = m_contentCommit;
    const QString document = m_contentDocID;
    requestText([known, commit, document](const QVariant &reply) {
        if (reply.typeId() != QMetaType::QString || reply.toString() == known || !commit)
            return;
        commit(document, reply.toString());
    });
}

void VeskEditorCoordinator::quitFlush()
{
    commitUnsentTyping();
    if (!m_view || m_contentDocID.isEmpty())
        return;
    QuitFlushPass &pass = QuitFlushPass::shared();
    // Joining makes the quit wait for this editor. Each join needs its participantDone(), which
    // the answer below sends whether or not there was text to commit.
    const std::optional<QUuid> passID = pass.join();
    const QString document = m_contentDocID;
    const QString known = m_lastMarkdown;
    const Commit commit = m_contentCommit;
    requestText(
        [passID, document, known, commit](const QVariant &reply) {
            if (reply.typeId() == QMetaType::QString && reply.toString() != known && commit)
                commit(document, reply.toString());
            // Called after the commit, so the pass does not end before the text has been handed
            // over.
            QuitFlushPass::shared().participantDone(passID);
        },
        [] { QuitFlushPass::shared().extend(kQuitKeyWait); });
}

void VeskEditorCoordinator::flushFocusedMeetingNotes()
{
    VeskEditorCoordinator *editor = focusedEditor();
    if (!editor || editor->m_saveKind != server::SaveKind::meetingNotes || !editor->m_view)
        return;
    // Copied out first because the editor may be destroyed during the flush while the view still
    // needs its focus cleared.
    QPointer<EditorPageView> view = editor->m_view;
    // The pointers are parameters and not captures: parameters are copied into the coroutine,
    // while captures would vanish with the temporary lambda at the end of this statement.
    [](QPointer<VeskEditorCoordinator> editor, QPointer<EditorPageView> view) -> QCoro::Task<> {
        co_await editor->flushForHost();
        if (view)
            view->clearWindowFocus();
    }(editor, view);
}

// ---- process notifications ----------------------------------------------------------------

void VeskEditorCoordinator::contrastChanged(const AppContrast *changed)
{
    // The notification concerns every contrast model; only the one this editor draws from matters.
    if (!m_contrastSource || changed != m_contrastSource.data())
        return;
    if (!m_contrastActive || !m_view || !m_view->isInWindow() || m_contrastUpdateScheduled)
        return;
    // A burst of changes leads to one push, which reads the amount when it runs. The window and
    // the active flag are tested again there, since either may have changed.
    m_contrastUpdateScheduled = true;
    QPointer<VeskEditorCoordinator> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (!self)
            return;
        self->m_contrastUpdateScheduled = false;
        if (self->m_contrastActive && self->m_view && self->m_view->isInWindow())
            self->apply();
    }, Qt::QueuedConnection);
}

void VeskEditorCoordinator::refreshSystemColors()
{
    if (!m_desired || !m_view)
        return;
    m_desired->themeTokens = EditorTheme::colorTokens(m_desired->dark, m_view->highContrastAppearance(), m_desired->appIdentity.has_value());
    apply();
}

void VeskEditorCoordinator::restyle(const EditorInputs &inputs, const EditorEnvironment &environment)
{
    if (!m_desired)
        return;
    // Only the appearance is replaced; text, document and the other fields stay as the last update
    // left them.
    m_desired->dark = environment.dark;
    m_desired->themeTokens = EditorTheme::themeTokens(inputs, environment);
    apply();
}

void VeskEditorCoordinator::imageRewritten(const Notification &notification)
{
    const QVariant from = notification.userInfo.value(QStringLiteral("from"));
    const QVariant to = notification.userInfo.value(QStringLiteral("to"));
    // Both references must be strings, otherwise nothing is replaced. During a swap call() holds
    // the replacement, so it applies to the new document.
    if (from.typeId() != QMetaType::QString || to.typeId() != QMetaType::QString || !m_view)
        return;
    call(QStringLiteral("replaceRef"), {EditorScript::jsonString(from.toString()), EditorScript::jsonString(to.toString())});
}

// ---- page messages --------------------------------------------------------------------------

void VeskEditorCoordinator::receive(const QJsonValue &body)
{
    // Decoded at once but handled from the event loop, in order of arrival. A message that cannot
    // be decoded is dropped.
    std::optional<EditorPageMessage> message = EditorPageMessage::decode(body);
    if (!message)
        return;
    QPointer<VeskEditorCoordinator> self(this);
    QMetaObject::invokeMethod(this, [self, message = std::move(*message)]() mutable {
        if (self)
            self->handleMessage(std::move(message));
    }, Qt::QueuedConnection);
}

bool VeskEditorCoordinator::isStale(const EditorPageMessage &message) const
{
    // A message without a generation is never stale. handleMessage() is stricter for its own
    // cases: there a missing generation does not count as current.
    return message.gen && *message.gen != m_generation;
}

bool VeskEditorCoordinator::holdsOtherDocument(const EditorPageMessage &message)
{
    if (!message.doc || *message.doc == m_contentDocID)
        return false;
    // The page's text is not the document this side saves it to: dropped, and the page loads
    // the document again.
    qCWarning(Log::app()).noquote() << "Editor page reported another document; reloading it";
    // With a swap running no reload is needed, since the swap brings the right document itself.
    if (!m_swapInFlight && m_desired)
        loadContent(*m_desired);
    return true;
}

// Handles the message types that need a current generation, an asynchronous copy or the floating
// menus, and passes the rest to dispatchMessage(). The message is taken by value because the
// coroutine may suspend.
QCoro::Task<> VeskEditorCoordinator::handleMessage(EditorPageMessage message)
{
    const bool current = message.gen && *message.gen == m_generation;
    if (message.type == QLatin1String("suggestNoteCategories") && current && m_desired && m_desired->categorySuggestionsEnabled) {
        if (m_callbacks.onSuggestNoteCategories)
            m_callbacks.onSuggestNoteCategories();
        co_return;
    }
    if (message.type == QLatin1String("categoryHistory") && current && message.action && message.applied) {
        if (m_callbacks.onCategoryHistoryChange)
            m_callbacks.onCategoryHistoryChange(m_contentDocID, *message.action, *message.applied);
        co_return;
    }
    if (message.copyPayload) {
        if (current) {
            co_await clipboard().completeCopy(*message.copyPayload, m_desired ? m_desired->allowsRemoteRequests : true);
        }
        co_return;
    }
    if (message.type == QLatin1String("popupLayout")) {
        if (m_view)
            m_view->applyPopupLayout(message.floating, message.regions.value_or(std::vector<QMap<QString, double>>{}));
        co_return;
    }
    if (message.type == QLatin1String("focusSelectionToolbar")) {
        if (m_view && m_view->hasFloatingMenu())
            m_view->focusFloatingToolbar();
        co_return;
    }
    dispatchMessage(message);
}

void VeskEditorCoordinator::dispatchMessage(const EditorPageMessage &m)
{
    const bool stale = isStale(m);
    const QString &type = m.type;
    if (type == QLatin1String("ready")) {
        m_ready = true;
        // Keys sent to an earlier page will never reach this one, so later key counts start from
        // this mark.
        m_keyReleasesAtReady = m_view ? m_view->keyReleasesSent() : 0;
        // A new page holds no document yet: the view keeps what is typed until it does.
        m_pageHasDocument = false;
        if (m_view)
            m_view->holdsInput = true;
        // A new page never answers the old one's waiting swap or flushes; it is given everything
        // afresh, and the flushes end now with the text the host last had.
        m_heldCalls.clear();
        m_editableAfterSwap = false;
        if (m_outgoing)
            finishSwap(QVariant());
        if (m_view) {
            if (const int ended = m_view->handBacks()->endAll())
                qCWarning(Log::app()).noquote() << "Editor page reloaded while" << ended
                                                << "flushes waited for keys; keeping the text last handed to the host";
        }
        // Forgetting the last push makes apply() send every field.
        m_applied.reset();
        apply();
    } else if (type == QLatin1String("change")) {
        // Text equal to the last known text is the page echoing a load, or a change already saved,
        // and is not committed again.
        if (!m.markdown || stale || holdsOtherDocument(m) || *m.markdown == m_lastMarkdown)
            return;
        commitShown(*m.markdown);
    } else if (type == QLatin1String("focus")) {
        // The focus is recorded even for a stale message, because it belongs to the page and not
        // to a document. The host is told only for the current one.
        m_focused = true;
        focusedSlot() = this;
        if (!stale && m_callbacks.onFocusChanged)
            m_callbacks.onFocusChanged(m_contentDocID, true);
    } else if (type == QLatin1String("blur")) {
        m_focused = false;
        // Another editor may have taken the slot before this "blur" arrived, and must keep it.
        if (focusedSlot() == this)
            focusedSlot() = nullptr;
        if (stale)
            return;
        // The text is committed before the host hears that the focus has gone, so a host acting on
        // that already has the latest text.
        if (m.markdown && !holdsOtherDocument(m) && *m.markdown != m_lastMarkdown)
            commitShown(*m.markdown);
        if (m_callbacks.onFocusChanged)
            m_callbacks.onFocusChanged(m_contentDocID, false);
    } else if (type == QLatin1String("flushed")) {
        // In arrival order, after the page's earlier changes (the web view also hands these back
        // itself once the editor is gone).
        if (m.token && m_view)
            m_view->handBacks()->deliver(*m.token, m.markdown ? QVariant(*m.markdown) : QVariant());
    } else if (type == QLatin1String("swapLeft")) {
        // The leaving text of a swap that waited for keys: the answer it did not give at once.
        if (!stale && m_swapInFlight)
            finishSwap(m.markdown ? QVariant(*m.markdown) : QVariant());
    } else if (type == QLatin1String("swapped")) {
        // A late "swapped" from an earlier generation must not uncover a document that is still
        // loading.
        if (!stale)
            uncover();
    } else if (type == QLatin1String("height")) {
        if (!m.px || stale || !m_view)
            return;
        const double old = m_view->contentHeight;
        m_view->contentHeight = *m.px;
        // Differences up to half a pixel are stored but cause no new layout: 100.0 to 100.4 is
        // ignored, 100.0 to 101.0 is not.
        if (std::abs(*m.px - old) > 0.5)
            m_view->invalidateIntrinsicSize();
        // Under the cover the layout is not announced as ready; uncover() does that.
        if (m_view->contentIsCovered)
            return;
        m_view->scrollLayoutReady = true;
        NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.sessionScrollLayoutReady"), m_view.data());
        emit scrollLayoutReady();
    } else if (type == QLatin1String("caret")) {
        // Only the shown document's caret, once it is uncovered, is worth scrolling to.
        if (!stale && m.anchor && m_view && !m_view->contentIsCovered)
            emit caretRevealRequested(*m.anchor);
    } else if (type == QLatin1String("runtimeFailure")) {
        if (!stale)
            m_services.reportBridgeFailure();
    } else if (type == QLatin1String("meetingContext")) {
        if (stale || !m.markdown || m.markdown->isEmpty() || !m.anchor)
            return;
        // The text is cut to the limit by graphemes, so no visible character is split.
        if (m_callbacks.onMeetingContext)
            m_callbacks.onMeetingContext(leadingGraphemes(*m.markdown, kMeetingContextLimit), *m.anchor);
    } else if (type == QLatin1String("dismissMeetingContext")) {
        if (!stale && m_callbacks.onMeetingContext)
            m_callbacks.onMeetingContext(QString(), QRectF());
    } else if (type == QLatin1String("editNoteTags")) {
        if (!stale && m.anchor && m_callbacks.onEditNoteTags)
            m_callbacks.onEditNoteTags(*m.anchor);
    } else if (type == QLatin1String("openNoteTag")) {
        if (!stale && m.tag && m_callbacks.onOpenNoteTag)
            m_callbacks.onOpenNoteTag(*m.tag);
    } else if (type == QLatin1String("removeNoteTag")) {
        if (!stale && m.tag && m_callbacks.onRemoveNoteTag)
            m_callbacks.onRemoveNoteTag(*m.tag);
    } else if (type == QLatin1String("aiAction")) {
        if (m.action && m_callbacks.onAIAction)
            m_callbacks.onAIAction(*m.action);
    } else if (type == QLatin1String("previewImage")) {
        if (!m.src || m.src->isEmpty())
            return;
        if (m_view && m_view->hasFloatingMenu()) {
            // The menu is closed both in the view and in the page before the preview opens.
            m_view->dismissFloatingMenu();
            m_view->evaluate(EditorScript::optionalCall(QStringLiteral("dismissPopupMenus")));
        }
        m_services.openPreview(*m.src, QString());
    } else if (type == QLatin1String("openMedia")) {
        if (m.src && !m.src->isEmpty())
            m_services.openPreview(*m.src, m.name.value_or(QString()));
    } else if (type == QLatin1String("openLink")) {
        if (m.href)
            m_services.openLink(*m.href, m.name.value_or(QString()));
    } else if (type == QLatin1String("linkQuery")) {
        // The token lets the page match the answer to its query, so a query without one is not
        // answered.
        if (m.token)
            m_links.answerLinkQuery(m.q.value_or(QString()), *m.token);
    } else if (type == QLatin1String("linkPreview")) {
        if (m.href && m.token)
            m_links.answerLinkPreview(*m.href, *m.token);
    } else if (type == QLatin1String("promoteQuery")) {
        m_links.sendPromoteOptions();
    } else if (type == QLatin1String("inlineWritingMenu")) {
        if (!stale && m.anchor)
            m_inlineWriting.showMenu(*m.anchor);
    } else if (type == QLatin1String("inlineWriting")) {
        if (!stale && m.markdown)
            m_inlineWriting.start(*m.markdown);
    } else if (type == QLatin1String("cancelInlineWriting")) {
        if (!stale)
            m_inlineWriting.cancel(m.markdown);
    } else if (type == QLatin1String("pickImage")) {
        pickImages();
    } else if (type == QLatin1String("pasteImage")) {
        if (m_services.clipboard)
            insertImages(m_services.clipboard(), false);
    } else if (type == QLatin1String("dropImage")) {
        // Image and media drops share one time window, so two messages about the same drop insert
        // it once.
        if (acceptDropNow())
            insertImages(m_dragPasteboard, false);
    } else if (type == QLatin1String("pickMedia")) {
        if (m.mediaKind == QLatin1String("pdf") || m.mediaKind == QLatin1String("audio"))
            pickMedia(m.mediaKind == QLatin1String("audio"));
    } else if (type == QLatin1String("pasteMedia")) {
        if (m_services.clipboard)
            insertMedia(m_services.clipboard(), false);
    } else if (type == QLatin1String("dropMedia")) {
        if (acceptDropNow())
            insertMedia(m_dragPasteboard, false);
    } else if (type == QLatin1String("promoteChecklist")) {
        // An empty selection is not passed on to the host.
        if (m.items && !m.items->isEmpty() && m_callbacks.onPromoteChecklist)
            m_callbacks.onPromoteChecklist(*m.items, m.listID);
    } else if (type == QLatin1String("undoPromotion")) {
        if (m.items && !m.items->isEmpty() && m_callbacks.onUndoPromotion)
            m_callbacks.onUndoPromotion(*m.items);
    }
}

bool VeskEditorCoordinator::acceptDropNow()
{
    const auto now = m_services.now();
    // Only an accepted drop moves the window. A repeat within kDropWindow, the limit included, is
    // refused and does not prolong it.
    if (m_lastDropEventAt && now - *m_lastDropEventAt <= kDropWindow)
        return false;
    m_lastDropEventAt = now;
    return true;
}

} // namespace ostrel

#include "moc_VeskEditorCoordinator.cpp"
