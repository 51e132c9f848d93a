#pragma once

#include "Ostrel/Editor/EditorPageMessage.h"
#include "Ostrel/Editor/EditorDropContents.h"
#include "Ostrel/Editor/EditorInlineWriting.h"
#include "Ostrel/Editor/EditorLinkAnswers.h"
#include "OstrelKit/Media/MediaKind.h"
#include "Ostrel/Editor/EditorState.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Models/TaskListOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class AppContrast;
class EditorPageView;
class ActionFeedbackStore;
struct NotificationCardContent;
class EditorCopyCompletion;
class ServerClient;
class UploadHub;

// What the editor reaches outside itself; every member has a working default, tests replace them.
struct EditorServices {
    // "editorPolishPauseSeconds" of the standard defaults.
    std::function<std::optional<double>()> polishPauseSeconds;
    // A failure of the bridge (operation editorBridge).
    std::function<void()> reportBridgeFailure;
    // The media preview of an image or attachment.
    std::function<void(QString src, QString name)> openPreview;
    // Links the page opens: in-app routes, the browser, mail.
    std::function<void(QString href, QString name)> openLink;
    // Monotonic "now" of the drop guard.
    std::function<std::chrono::steady_clock::time_point()> now;

    // The service's lists and link previews; none (or a failed request) falls back to the cache.
    std::function<QCoro::Task<std::optional<std::vector<NoteOut>>>()> fetchNotes;
    std::function<QCoro::Task<std::optional<std::vector<MeetingOut>>>()> fetchMeetings;
    std::function<QCoro::Task<std::optional<std::vector<TaskListOut>>>()> fetchTaskLists;
    std::function<QCoro::Task<std::optional<LinkPreviewOut>>(QString)> fetchLinkPreview;
    // The cached lists (kind notes / meetings / taskLists, id "all").
    std::function<std::optional<std::vector<NoteOut>>()> cachedNotes;
    std::function<std::optional<std::vector<MeetingOut>>()> cachedMeetings;
    std::function<std::optional<std::vector<TaskListOut>>()> cachedTaskLists;

    // The general clipboard, read when the page asks to paste.
    std::function<EditorDropContents()> clipboard;
    // Lets the user choose files (images, or audio / PDF); answers with their paths, or nothing.
    std::function<void(QString kind, std::function<void(QStringList)>)> chooseFiles;
    // Text of a picture or a PDF for the upload queue; none: no text is extracted.
    std::function<QCoro::Task<QString>(QByteArray)> imageText;
    std::function<QCoro::Task<QString>(QByteArray)> pdfText;
    // The service's rewrite of a text by an AI writing action (action, text, note id).
    std::function<QCoro::Task<QString>(QString, QString, std::optional<QString>)> aiTransform;
    // The native menu of inline-writing actions at a point of the view; answers with the chosen
    // action's raw value, or nothing.
    std::function<void(EditorPageView *, QPointF, QList<std::pair<QString, QString>>, std::function<void(QString)>)> showActionMenu;
    // The upload queue (the shared one by default); none: nothing is queued.
    std::function<UploadHub *()> uploads;

    static EditorServices standard();
    // The standard services with the service's requests made through `client`.
    static EditorServices withServer(std::shared_ptr<const ServerClient> client);
};

// The native side of one editor page: what the page should show and what it was last told, the
// document it holds and its generation, the host's callbacks, and the handling of every page
// message. Main thread only. The page is held weakly: once it is gone every call does nothing.
class VeskEditorCoordinator : public QObject {
    Q_OBJECT
public:
    explicit VeskEditorCoordinator(EditorPageView *view, EditorServices services = EditorServices::standard(), QObject *parent = nullptr);
    ~VeskEditorCoordinator() override;
    // The keyboard came back to the page from the tag editor it opened: onto the row's add button.
    void focusTagAdd();

    // The view's creation: takes the inputs without pushing (the page is not ready yet); requests
    // that already exist count as taken.
    void create(const EditorInputs &inputs, const EditorEnvironment &environment);
    // Every later update of the view.
    void update(const EditorInputs &inputs, const EditorEnvironment &environment);
    // The view leaves: stops inline writing and sends the final flush.
    void teardown();

    // A message posted by the page; handled later on the main thread, in arrival order.
    void receive(const QJsonValue &body);
    // Handles a decoded message now (the queued step of receive).
    QCoro::Task<> handleMessage(EditorPageMessage message);

    // Asks the page for its text and commits it when it changed; true when the host's copy of
    // the shown document is up to date afterwards.
    QCoro::Task<bool> flushForHost();
    // Fire-and-forget flush whose answer is committed even after the editor is gone.
    void flushBeforeTeardown();

    // The coordinator whose editor has keyboard focus (set by the page's focus and blur).
    static VeskEditorCoordinator *focusedEditor();
    // Flushes the focused editor when it edits meeting notes, then takes focus from it.
    static void flushFocusedMeetingNotes();

    // Text typed while the host's list held the keys: written into the shown document (at its
    // caret, else at its end) and then the page takes the keys. Held while the wanted document
    // is still being swapped in; dropped when another is wanted meanwhile. False when the
    // wanted document cannot be written in.
    bool typeIntoDocument(const QString &text);
    // A press on the page's surroundings: the keyboard into the editable document shown, with the
    // caret at its end, or at the point of the view nearest `viewPoint` when one is given.
    bool placeCaretFromOutside(std::optional<QPointF> viewPoint);

    // Pushes what changed since the last push.
    void apply();
    // The page drawn in another appearance; the content and everything else stay as they are.
    void restyle(const EditorInputs &inputs, const EditorEnvironment &environment);
    // The system's colours or the accent choice changed: a fresh colour table, pushed at once.
    void refreshSystemColors();

    EditorPageView *view() const { return m_view.data(); }
    const EditorServices &services() const { return m_services; }
    bool ready() const { return m_ready; }
    bool focused() const { return m_focused; }
    qint64 generation() const { return m_generation; }
    const QString &contentDocID() const { return m_contentDocID; }
    const QString &lastMarkdown() const { return m_lastMarkdown; }
    const std::optional<EditorDesired> &desired() const { return m_desired; }
    const std::optional<EditorDesired> &applied() const { return m_applied; }
    bool swapInFlight() const { return m_swapInFlight; }
    server::SaveKind saveKind() const { return m_saveKind; }
    bool contrastUpdateScheduled() const { return m_contrastUpdateScheduled; }
    EditorCopyCompletion &clipboard();
    std::optional<std::pair<EditorCommand, QString>> pendingCommand() const { return m_pendingCommand; }

    // The drop guard shared by the page's drop messages and the host's drop target: true (and
    // the time moved on) when more than 0.8 s passed since the last accepted drop.
    bool acceptDropNow();

    static constexpr std::chrono::milliseconds kSwapCoverFailsafe{400};
    static constexpr std::chrono::milliseconds kDropWindow{800};
    static constexpr int kMeetingContextLimit = 1500;

signals:
    // "ostrel.sessionScrollLayoutReady" is also posted on the notification centre.
    void scrollLayoutReady();
    // An inline page asks its host to bring the caret into view: the caret's rectangle in the
    // page's document coordinates (top-left origin), as the view shows it at its text's height.
    void caretRevealRequested(QRectF rect);
    // The page answered a document swap: `swapInFlight()` may have turned false. The page's
    // "swapped" report can arrive before that answer, so a host waiting for both needs this too.
    void swapEnded();

public:
    // Media and images into the document: stored locally, shown through their local URL, queued
    // for upload unless the note is locked.
    void insertLocalImage(const QByteArray &data, bool hostDrop);
    void insertLocalMedia(const QByteArray &data, MediaKind kind, const QString &name, bool hostDrop);
    void embedMediaFile(const QString &path, std::optional<MediaKind> kind, bool hostDrop);
    void insertImages(const EditorDropContents &board, bool hostDrop);
    int insertMedia(const EditorDropContents &board, bool hostDrop);
    // A web address dropped on the host view, kept as a reference.
    void insertImageReference(const QString &address);
    // A drag over the web view that carries media files: taken here, caret moved to the point.
    bool handleMediaDrag(const EditorDropContents &board, QPointF point);
    // A drop on the host page around the editor; true when taken (also a duplicate of one just
    // handled).
    bool handleHostDrop(const EditorDropContents &board);
    // The drag's contents the page reported as dropped ("dropImage", "dropMedia").
    void setDragPasteboard(EditorDropContents board) { m_dragPasteboard = std::move(board); }

    // Inline writing: the actions offered, the page's requests and their rewrites.
    EditorInlineWriting &inlineWriting() { return m_inlineWriting; }

private:
    bool isStale(const EditorPageMessage &message) const;
    bool holdsOtherDocument(const EditorPageMessage &message);
    void pickImages();
    void pickMedia(bool audio);
    using TextProducer = std::function<QCoro::Task<QString>(QByteArray)>;
    // Queues a stored file for upload once the page's text holding its local reference has
    // reached the host's saves: the upload's rewrite looks for that reference there, and an
    // upload answered before the text arrived found nothing and stayed queued for good. The
    // file's text, when `producer` reads one, is handed over after that: the hub keeps a text
    // only for an entry it already holds.
    void queueUploadAfterFlush(QString id, QString ext, std::optional<MediaKind> media, bool needsText,
                               TextProducer producer = {}, QByteArray data = {});
    void dispatchMessage(const EditorPageMessage &message);
    EditorInlineWriting::Context inlineWritingContext();
    void copyCallbacks(const EditorInputs &inputs, const EditorEnvironment &environment);
    void setOnCommit(std::function<void(QString, QString)> onCommit, const QString &documentID);
    // The page's newer text of the shown document, handed to the host.
    void commitShown(const QString &text);
    void call(const QString &function, const QStringList &arguments = {});

    void loadContent(const EditorDesired &desired);
    void swapDocument();
    void autofocusShown();
    void finishSwap(const QVariant &reply);
    void uncover();
    void serveFocusRequest();
    void serveTyping();
    // What the view held for the page before it showed its document: the caret at the press,
    // then the text; the view hands keys on again once the page has all of it.
    void serveHeldInput();
    void endHoldWhenServed();
    QString keepSeenBackspaces(const QString &text);
    // Text held for a page that never got it, kept at the end of the wanted document's text.
    void commitUnsentTyping();
    void performBodyFocus();
    void runPendingCommand();
    void serveInsert(const std::optional<EditorInsert> &request);
    void queueCommand(const std::optional<EditorCommand> &request, const QString &documentID);
    void pushMenuLabels(const EditorDesired &desired);
    void pushNoteTags(const EditorDesired &desired);

    void contrastChanged(const AppContrast *changed);
    void imageRewritten(const Notification &notification);
    void quitFlush();
    // Asks the page for the shown document's text. Keys handed to the view may still be on their
    // way to the page: it waits for them (bounded) and hands the text back later. `done` runs
    // once, also when this editor or its view is gone by then; `waits` when the page said it waits.
    void requestText(std::function<void(const QVariant &)> done, std::function<void()> waits = {});

    QPointer<EditorPageView> m_view;
    EditorServices m_services;
    // The page's link searches, previews and promotion targets.
    EditorLinkAnswers m_links;
    QPointer<AppContrast> m_contrastSource;
    bool m_contrastActive = true;
    bool m_contrastUpdateScheduled = false;
    std::optional<double> m_appliedContrastAmount;
    std::function<void(QString, QString)> m_onCommit;
    std::function<void(QString, QString)> m_contentCommit;
    EditorInputs m_callbacks;   // the host's callbacks, copied at each update
    std::optional<EditorDesired> m_desired;
    std::optional<EditorDesired> m_applied;
    server::SaveKind m_saveKind = server::SaveKind::note;
    bool m_autofocus = false;
    bool m_autofocusBelowText = false;
    bool m_didAutofocus = false;
    std::optional<QString> m_identity;
    qint64 m_servedFocusRequest = 0;
    qint64 m_pendingFocusRequest = 0;
    bool m_focusScheduled = false;
    QString m_typing;
    QString m_typingDocID;
    int m_typingInFlight = 0;
    // Keys held (less Backspaces) since the hold began, that a Backspace may take back.
    int m_unseenHeldKeys = 0;
    // A press that reached the view before its page could place a caret (a point of the view,
    // or none for the end of the text).
    std::optional<std::optional<QPointF>> m_heldCaret;
    // The page answered the load of the shown document (held input may go to it).
    bool m_pageHasDocument = false;
    // Typing is held for the document the host makes next.
    bool m_typingForNext = false;
    std::optional<QUuid> m_lastInsertID;
    std::optional<QUuid> m_lastCommandID;
    std::optional<std::pair<EditorCommand, QString>> m_pendingCommand;
    bool m_ready = false;
    bool m_focused = false;
    QString m_lastMarkdown;
    QString m_contentDocID;
    qint64 m_generation = 0;
    bool m_swapInFlight = false;
    // The document a swap under way leaves, until the page hands back its text.
    struct Outgoing {
        QString id;
        QString markdown;
        std::function<void(QString, QString)> commit;
    };
    std::optional<Outgoing> m_outgoing;
    qint64 m_flushTokens = 0;
    // The view's key releases when its page said it was ready (the page counts from there).
    quint64 m_keyReleasesAtReady = 0;
    // The page is to become read-only once the swap under way has left its document.
    bool m_editableAfterSwap = false;
    // Calls made while a swap is under way, for the page once it has answered.
    QStringList m_heldCalls;
    // The host raised the shown document's text while a swap was under way.
    bool m_reloadAfterSwap = false;
    QTimer m_coverFailsafe;
    std::optional<std::chrono::steady_clock::time_point> m_lastDropEventAt;
    std::vector<ScopedObserver> m_observers;
    std::unique_ptr<EditorCopyCompletion> m_clipboard;
    QPointer<ActionFeedbackStore> m_writingFeedback;
    EditorDropContents m_dragPasteboard;
    // Last: its context reads the members above.
    EditorInlineWriting m_inlineWriting;
};

} // namespace ostrel
