#include "Ostrel/NotesWeb/NotesPage.h"
#include <QtCore/QFileInfo>
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Media/MediaFolder.h"
#include "OstrelKit/Media/RemoteImageCache.h"

#include "Ostrel/Shell/WindowRegions.h"

#include "Ostrel/Editor/EditorCaretFollower.h"
#include "Ostrel/Editor/ImageDropProxy.h"

#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/BacklinksSection.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Writing/EditorMenuLabels.h"
#include "Ostrel/Notes/NoteCategoryAssignSheet.h"
#include "Ostrel/Notes/NoteCategoryPicker.h"
#include "Ostrel/Design/AccessiblePopover.h"
#include "Ostrel/Notes/NoteCategorySuggester.h"
#include "Ostrel/Notes/NoteChecklistTasks.h"
#include "Ostrel/Notes/NoteConflictBanner.h"
#include "Ostrel/Notes/NoteEditingTools.h"
#include "Ostrel/Notes/NoteFileExport.h"
#include "Ostrel/Notes/NoteHistorySheet.h"
#include "Ostrel/Notes/NoteLock.h"
#include "Ostrel/Notes/NoteNoticeCards.h"
#include "Ostrel/Notes/NoteToolbar.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/Notes/NoteSelectionPane.h"
#include "Ostrel/Notes/NotesSidebar.h"
#include "Ostrel/Window/AppSections.h"
#include "Ostrel/Window/WindowState.h"
#include "Ostrel/Window/WindowState.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/ShellCommand.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QFrame>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace ostrel {

namespace {

// The note's scroll, whose view can stop short of its bottom edge.
class DocumentScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    void setBottomMargin(int margin)
    {
        if (viewportMargins().bottom() != margin)
            setViewportMargins(0, 0, 0, margin);
    }

protected:
    // The strip below the view is the document's own ground, as the content fills it.
    bool event(QEvent *event) override
    {
        const bool handled = QScrollArea::event(event);
        if (event->type() == QEvent::Paint && viewportMargins().bottom() > 0 && widget() && widget()->autoFillBackground()) {
            QPainter painter(this);
            painter.fillRect(QRect(0, height() - viewportMargins().bottom(), width(), viewportMargins().bottom()),
                             widget()->palette().brush(widget()->backgroundRole()));
        }
        return handled;
    }
};

} // namespace

// What the constructor connects once the detail pane is built.
struct NotesPage::DetailParts {
    QWidget *pane = nullptr;
    QAbstractButton *newNote = nullptr;
    QAbstractButton *unlock = nullptr;
    NoteConflictBanner *conflictBanner = nullptr;
    BacklinksSection *backlinks = nullptr;
};

NotesPage::NotesPage(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("ostrel.notes.page"));
    NoteLock *lock = m_options.lock ? m_options.lock : &NoteLock::shared();
    m_lock = lock;
    NoteCategoryStore *categories = makeModel(lock);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    makeSidebarAndList();
    const DetailParts detail = makeDetailPane();
    m_detailPane = detail.pane;
    m_sections = new app::AppSections(this, m_options.backend.defaults);
    m_sections->setObjectName(QStringLiteral("ostrel.notes.sections"));
    // Widths kept before the row had a name of its own.
    if (m_options.backend.defaults)
        app::AppSections::adoptSavedLayout(*m_options.backend.defaults, QStringLiteral("apps-notes-v1"), QStringLiteral("notes-organizer-v5"));
    m_sections->onSidebarPresentedChange = [this](bool presented) { setSidebarPresented(presented); };
    layout->addWidget(m_sections);
    layoutRow();
    if (m_options.window)
        connect(m_options.window, &WindowState::changed, this, [this, focus = focusMode()]() mutable {
            layoutRow();
            const bool was = std::exchange(focus, focusMode());
            if (was != focus)
                renderToolbar(m_detail->currentWidget() == m_editorPane);
        });

    connectDetail(detail, categories, lock);
    observeNotifications();
    renderDetail();
}

void NotesPage::layoutRow()
{
    app::AppSections::Configuration c;
    c.selection = QStringLiteral("0");
    c.sections = {{QStringLiteral("0"), [this] { return static_cast<QWidget *>(m_list); }}};
    c.minimumContentWidth = 200;
    c.preferredContentWidth = 240;
    c.contentHoldingPriority = 300;
    c.preservesContentWidth = true;
    const bool focus = focusMode();
    c.contentPresented = !focus;
    c.autosaveName = QStringLiteral("notes-organizer-v5");
    c.inspectorPresented = true;
    c.inspectorMinimumWidth = 360;
    c.inspectorMaximumWidth = QWIDGETSIZE_MAX;
    c.inspectorCanCollapse = false;
    c.inspector = [this] { return m_detailPane; };
    app::AppSections::Sidebar sidebar;
    sidebar.presented = !sidebarCollapsed() && !focus;
    sidebar.make = [this] { return static_cast<QWidget *>(m_sidebar); };
    sidebar.minimumWidth = 160;
    sidebar.maximumWidth = QWIDGETSIZE_MAX;
    sidebar.preferredWidth = 220;
    c.sidebar = sidebar;
    c.sidebarIsContentList = true;
    m_sections->apply(c);
}

bool NotesPage::focusMode() const
{
    return m_options.window ? m_options.window->notesFocusMode() : m_focusMode;
}

bool NotesPage::sidebarCollapsed() const
{
    return m_options.window ? m_options.window->collapsedSidebars().count(AppSection::notes) > 0 : m_sidebarCollapsed;
}

void NotesPage::setFocusMode(bool on)
{
    if (focusMode() == on)
        return;
    if (m_options.window) {
        m_options.window->setNotesFocusMode(on);
        return;
    }
    m_focusMode = on;
    layoutRow();
}

void NotesPage::setSidebarCollapsed(bool collapsed)
{
    if (sidebarCollapsed() == collapsed)
        return;
    if (m_options.window) {
        // Focus mode is off by now, so this is the window's own flag of the notes sidebar.
        m_options.window->setSectionSidebarCollapsed(AppSection::notes, collapsed);
        return;
    }
    m_sidebarCollapsed = collapsed;
    layoutRow();
}

void NotesPage::setSidebarPresented(bool presented)
{
    if (presented)
        setFocusMode(false);
    setSidebarCollapsed(!presented);
}

// The backend's defaults for what the options leave out, and the page model over it. Answers the
// category store made here, if any.
NoteCategoryStore *NotesPage::makeModel(NoteLock *lock)
{
    NoteCategoryStore *categories = nullptr;
    if (!m_options.backend.categories) {
        // The categories of the sidebar and of category places: the cached list at once, the
        // service's when the page is shown.
        categories = new NoteCategoryStore(nullptr, Date::now, this);
        m_options.backend.categories = [categories] { return categories->categories(); };
        m_options.backend.categoryStore = categories;
    }
    if (!m_options.backend.copyText)
        m_options.backend.copyText = [](const QString &text) {
            QGuiApplication::clipboard()->clear();
            QGuiApplication::clipboard()->setText(text);
        };
    if (!m_options.backend.saveMarkdownFile)
        m_options.backend.saveMarkdownFile = [this](const QString &text, const QString &fileName) {
            const QString path = QFileDialog::getSaveFileName(this, QString(), MarkdownExport::suggestedPath(fileName), Strings::App::markdownMd());
            if (!path.isEmpty())
                writeMarkdownFile(path, text);
        };
    NotesBackend backend = m_options.backend;
    if (!backend.isUnlocked)
        backend.isUnlocked = [lock](const QString &id) { return lock->isUnlocked(id); };
    if (!backend.renewUnlock)
        backend.renewUnlock = [lock](const QString &id) { lock->renew(id); };
    if (!backend.lockNow)
        backend.lockNow = [lock](const QString &id) { lock->lock(id); };
    if (!backend.confirmLock)
        backend.confirmLock = [lock](const QString &) { return lock->lockRefusal(QStringLiteral("lock this note")); };
    if (!backend.flushEditor)
        backend.flushEditor = []() -> QCoro::Task<> {
            if (QPointer<VeskEditorCoordinator> editor = VeskEditorCoordinator::focusedEditor())
                co_await editor->flushForHost();
        };
    m_model = std::make_unique<NotesPageModel>(std::move(backend));
    return categories;
}

void NotesPage::makeSidebarAndList()
{
    m_checklistTasks = new NoteChecklistTasks(*m_model, NoteChecklistTasks::Backend::live(), this);
    connect(m_checklistTasks, &NoteChecklistTasks::linksChanged, this, &NotesPage::pushEditor);
    m_sidebar = new NotesSidebar(*m_model, m_options.backend.categories, this);
    if (m_options.backend.defaults)
        m_sidebar->setOrganizer(*m_options.backend.defaults, [] { return OpHub::currentAccountScope(); });
    m_sidebar->setAssignNotes([this](QWidget *parent, const NoteCategoryOut &category) {
        auto *sheet = new NoteCategoryAssignSheet(category, NoteCategoryAssignSheet::notesPageActions(*m_model, m_options.backend, category), parent);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        sheet->loadFirstPage();
    });
    m_list = new NotesListColumn(*m_model, this);
    AppSurface::apply(m_sidebar, AppSurfaceRole::navigationSidebar);
    AppSurface::apply(m_list, AppSurfaceRole::sidebar);
}

NotesPage::DetailParts NotesPage::makeDetailPane()
{
    DetailParts parts;
    auto *detailPane = new QWidget(this);
    detailPane->setObjectName(QStringLiteral("ostrel.notes.detail"));
    WindowRegions::mark(detailPane, WindowRegions::Region::detail);
    auto *detailLayout = new QVBoxLayout(detailPane);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);

    m_actions = new DetailCommandMenu(QStringLiteral("ellipsis"), Strings::App::noteActions(), detailPane);
    m_actions->setObjectName(QStringLiteral("ostrel.notes.actions"));
    m_actions->setStyle(HeaderActionStyle::subtleSolid);
    m_actions->setAccessibleName(Strings::App::noteActions());
    buildEditingTools(detailPane);
    detailLayout->addWidget(m_toolbar);

    m_detail = new QStackedWidget(detailPane);
    makeDetailStates(parts);
    parts.backlinks = makeEditorPane();
    parts.conflictBanner = qobject_cast<NoteConflictBanner *>(m_conflictBanner);
    m_selectionSummary = new ListSelectionSummary(m_detail);
    m_selectionSummary->setObjectName(QStringLiteral("ostrel.notes.selectionSummary"));
    m_detail->addWidget(m_selectionSummary);
    m_detail->addWidget(m_noSelection);
    m_detail->addWidget(m_locked);
    m_detail->addWidget(m_failed);
    m_detail->addWidget(m_opening);
    m_detail->addWidget(m_editorPane);
    detailLayout->addWidget(m_detail, 1);
    parts.pane = detailPane;
    return parts;
}

// The detail's states other than the open note: none chosen, locked, failed and opening.
void NotesPage::makeDetailStates(DetailParts &parts)
{
    m_noSelection = new QuietStateView(Strings::App::chooseANote(), QStringLiteral("note.text"), QuietStateView::Placement::detail, false, m_detail);
    // The way on from an empty detail is the page's primary action: the accent button.
    auto *newNote = new StyledButton;
    newNote->setLook(AppPrimaryButtonStyle{});
    newNote->setTitle(Strings::Notes::newNote());
    newNote->setAccessibleName(Strings::Notes::newNote());
    parts.newNote = newNote;
    parts.newNote->setObjectName(QStringLiteral("ostrel.notes.emptyNew"));
    m_noSelection->addAction(parts.newNote);
    m_locked = new QuietStateView(Strings::App::thisNoteIsLocked(),
                                  QStringLiteral("lock"), QuietStateView::Placement::detail, false, m_detail);
    // The primary action of the placeholder. It says "Unlock": the desktop asks for the person's
    // password or fingerprint through its own prompt, not a named sensor.
    auto *unlock = new StyledButton;
    unlock->setLook(AppPrimaryButtonStyle{});
    unlock->setIconName(QStringLiteral("touchid"));
    unlock->setTitle(Strings::App::unlock());
    unlock->setAccessibleName(Strings::App::unlock());
    parts.unlock = unlock;
    parts.unlock->setObjectName(QStringLiteral("ostrel.notes.unlock"));
    m_locked->addAction(parts.unlock);
    // The state names the likely cause and the way out, not the error itself.
    m_failed = new QuietStateView(Strings::App::couldntOpenThisNote(), QStringLiteral("wifi.exclamationmark"),
                                  QuietStateView::Placement::detail, false, m_detail);
    auto *retryNote = new QuietActionButton(Strings::Common::tryAgain(), std::nullopt, ActionTone::neutral);
    retryNote->setObjectName(QStringLiteral("ostrel.notes.retryNote"));
    m_failed->addAction(retryNote);
    connect(retryNote, &QAbstractButton::clicked, this, [this] { m_model->loadSelectedNote(); });
    // A note whose text is not here yet: never an empty editor, which reads as an empty note.
    m_opening = new QuietStateView(Strings::App::openingTheNote(), QStringLiteral("doc.text"), QuietStateView::Placement::detail, true, m_detail);
}

// The open note's column: the conflict banner, the editor at its text's height and the note's
// backlinks, scrolling as one document, with the word count over it. Answers the backlinks.
BacklinksSection *NotesPage::makeEditorPane()
{
    m_editorPane = new QWidget(m_detail);
    auto *paneLayout = new QVBoxLayout(m_editorPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_document = new DocumentScrollArea(m_editorPane);
    m_document->setObjectName(QStringLiteral("ostrel.notes.document"));
    m_document->setFrameShape(QFrame::NoFrame);
    m_document->setWidgetResizable(true);
    m_document->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_document->viewport()->setAutoFillBackground(false);
    paneLayout->addWidget(m_document);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    // The note's column: at most 660 wide, centred, 40 in from the sides, 20 below the toolbar
    // and 96 above the end of the document.
    auto *contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(40, 20, 40, 96);
    contentLayout->setSpacing(0);
    auto *column = new QWidget(content);
    column->setObjectName(QStringLiteral("ostrel.notes.editorColumn"));
    column->setMaximumWidth(660);
    // The column takes the width first; only past its maximum do the two sides share the rest.
    contentLayout->addStretch(0);
    contentLayout->addWidget(column, 1);
    contentLayout->addStretch(0);
    auto *editorLayout = new QVBoxLayout(column);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    // The banner of a conflicted save, 12 above it.
    m_conflictSlot = new QWidget(column);
    auto *conflictSlot = new QVBoxLayout(m_conflictSlot);
    conflictSlot->setContentsMargins(0, 12, 0, 0);
    m_conflictBanner = new NoteConflictBanner(m_conflictSlot);
    conflictSlot->addWidget(m_conflictBanner);
    m_conflictSlot->hide();
    editorLayout->addWidget(m_conflictSlot);
    m_editor = new VeskEditor(column);
    m_editor->setObjectName(QStringLiteral("ostrel.notes.editor"));
    // As tall as the page's text, at least 420: the document around it scrolls, not the page.
    m_editor->setMinimumHeight(420);
    m_editor->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_editor->installEventFilter(this);
    // Files dropped beside the editor (on the backlinks, under the text) go into the note too.
    m_editorDrop = new ImageDropProxy(this);
    m_editorDrop->watch(m_editorPane);
    m_editorDrop->watch(content);
    m_editorDrop->watch(column);
    editorLayout->addWidget(m_editor);
    // What links to the note, under it.
    BacklinksSection *backlinks = BacklinksSection::make(m_options.center ? *m_options.center : NotificationCenter::defaultCenter(), column);
    editorLayout->addSpacing(BacklinksSection::kTopPadding);
    // Its rows' width never widens the detail, which would narrow the list beside it.
    backlinks->setSizePolicy(QSizePolicy::Ignored, backlinks->sizePolicy().verticalPolicy());
    editorLayout->addWidget(backlinks);
    editorLayout->addStretch(1);
    m_document->setWidget(content);
    m_editor->showOnlyWhatIsVisibleIn(m_document);
    m_editor->takePressesOn(content);
    m_editor->takePressesOn(column);
    content->installEventFilter(this);
    // The page tells its caret in the document's coordinates, which are the editor's own: its
    // view covers only the part shown.
    m_caretFollower = new EditorCaretFollower(m_document, m_editor);
    // Text typed after choosing a row is written into the note it opened.
    m_list->setTypingTarget([this](const QString &text) {
        return m_editor->isVisibleTo(this) && m_editor->coordinator()->typeIntoDocument(text);
    });
    m_documentMemory = new SessionScrollMarker(m_document, SessionScrollMemory::shared());
    // Where typing took the document is where the note is left.
    m_caretFollower->scrolled = [this] { m_documentMemory->save(); };
    connect(m_editor->coordinator(), &VeskEditorCoordinator::caretRevealRequested, this, [this](QRectF caret) {
        if (m_detail->currentWidget() == m_editorPane)
            m_caretFollower->follow(caret);
    });
    connect(m_editor->coordinator(), &VeskEditorCoordinator::scrollLayoutReady, this, &NotesPage::renderDocumentScroll);
    connect(m_editor->coordinator(), &VeskEditorCoordinator::scrollLayoutReady, this, &NotesPage::giveChosenNoteTheKeyboard);
    // Under load the page's "swapped" can come before the swap's answer: the place waits for both.
    connect(m_editor->coordinator(), &VeskEditorCoordinator::swapEnded, this, [this] {
        if (m_handingBack)
            renderDetail();
        else
            renderDocumentScroll();
    });
    connect(m_document->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { QTimer::singleShot(0, this, &NotesPage::renderDocumentScroll); });
    // The word count lies over the column's bottom trailing corner and takes no clicks.
    m_wordCount = new QLabel(m_editorPane);
    m_wordCount->setObjectName(QStringLiteral("ostrel.notes.wordCount"));
    m_wordCount->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wordCount->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::badge, QFont::Normal)));
    m_editorPane->installEventFilter(this);
    return backlinks;
}

void NotesPage::connectDetail(const DetailParts &detail, NoteCategoryStore *categories, NoteLock *lock)
{
    connect(detail.newNote, &QAbstractButton::clicked, this, [this] { m_model->requestNewNote(true); });
    if (categories) {
        connect(categories, &NoteCategoryStore::categoriesChanged, m_sidebar, &NotesSidebar::render);
    }
    connect(detail.unlock, &QAbstractButton::clicked, this, [this, lock] {
        if (const auto id = m_model->selection())
            lock->unlock(*id, QStringLiteral("unlock this note"));
    });
    connect(lock, &NoteLock::changed, this, [this] {
        m_model->unlockStateChanged();
        renderDetail();
    });
    connect(detail.conflictBanner, &NoteConflictBanner::openCopyRequested, this, [this] { m_model->notices().openConflictCopy(); });
    connect(detail.conflictBanner, &NoteConflictBanner::closeRequested, this, [this] { m_model->notices().dismissConflict(); });
    // Built as it opens, by a click or a key: from the open note, the body the toolbar holds and the place now.
    m_actions->setCommandSource([this] { return noteActionMenu(); });
    connect(m_model.get(), &NotesPageModel::detailChanged, this, &NotesPage::renderDetail);
    // Notices are shown only as the window's cards; where nothing hosts cards they are not shown.
    new NoteNoticeCards(*m_model, [this] { return ActionFeedbackHost::storeFor(this); },
                        [this] { return isVisible() && m_detail->currentWidget() != m_selectionSummary; }, this);
    connect(m_model.get(), &NotesPageModel::bodyReplaced, this, &NotesPage::renderDetail);
    connect(m_model.get(), &NotesPageModel::selectionChanged, detail.backlinks, [this, backlinks = detail.backlinks] {
        backlinks->model().setTarget(BacklinksModel::Target::note, m_model->selection().value_or(QString()));
    });
    connect(m_model.get(), &NotesPageModel::selectionChanged, this, [this] {
        // What was opened for the note left (its categories, its history) belongs to that note.
        if (m_categoryPicker)
            m_categoryPicker->close();
        if (m_historySheet)
            m_historySheet->reject();
        // The card of the note left (a writing result, say) belongs to that note.
        if (m_shownNote && m_shownNote != m_model->selection() && m_options.feedback)
            m_options.feedback->dismissByKey(QStringLiteral("note:") + *m_shownNote);
        m_shownNote = m_model->selection();
        renderDetail();
        if (m_options.selectionChanged)
            m_options.selectionChanged(m_model->selection());
    });
}

// The notices the page follows, its 30-second reread, and the reread when the program is back in front.
void NotesPage::observeNotifications()
{
    NotificationCenter &center = m_options.center ? *m_options.center : NotificationCenter::defaultCenter();
    m_observers.emplace_back(center, QStringLiteral("ostrel.documentConflicted"),
                             [this](const Notification &n) { m_model->notices().documentConflicted(n.userInfo); });
    // Heard while shown and in front; showing the page again reads everything anyway.
    m_observers.emplace_back(center, QStringLiteral("ostrel.opsDrained"), [this](const Notification &) {
        if (!isVisible() || QGuiApplication::applicationState() != Qt::ApplicationActive)
            return;
        m_model->opsDrained();
        m_checklistTasks->outboxDrained();
    });
    m_observers.emplace_back(center, QStringLiteral("ostrel.noteCreated"),
                             [this](const Notification &n) {
                                 const QVariant note = n.userInfo.value(QStringLiteral("note"));
                                 if (note.metaType() == QMetaType::fromType<NoteOut>())
                                     m_model->noteCreatedElsewhere(note.value<NoteOut>());
                             });
    // The menu's New Note (Ctrl+N) and Open Today's Note (Ctrl+T) while the section is shown,
    // in the places that hold writable notes.
    m_observers.emplace_back(center, QString::fromLatin1(kShellCommandNotification), [this](const Notification &n) {
        const QVariant command = n.userInfo.value(QStringLiteral("command"));
        if (!isVisible() || command.metaType() != QMetaType::fromType<ShellCommand>())
            return;
        handleNotesShellCommand(*m_model, command.value<ShellCommand>(), QGuiApplication::applicationState() == Qt::ApplicationActive);
    });
    // The list and the index read again every 30 seconds while shown and in use.
    auto *refresh = new ForegroundRefreshLoop(30000, [] {}, this);
    refresh->shown = [this] { return isVisible(); };
    // The next 30 seconds count from the end of this re-read.
    refresh->awaitedRun = [this] { return m_model->reloadNotes(); };
    connect(m_model.get(), &NotesPageModel::listChanged, this, &NotesPage::renderTrashReceipt);
    connect(m_model.get(), &NotesPageModel::listChanged, this, &NotesPage::giveChosenNoteTheKeyboard);
    // Back in front: categories, the list and the index are read again.
    connect(static_cast<QGuiApplication *>(QCoreApplication::instance()), &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive || !isVisible())
            return;
        refreshOnActivation();
    });
}

NotesPage::~NotesPage()
{
    // The editor's commits reach the model until the editor is gone.
    delete m_editor;
    m_editor = nullptr;
}

void NotesPage::writeMarkdownFile(const QString &path, const QString &text)
{
    try {
        writeFileAtomically(path, text.toUtf8(), 0600);
    } catch (const std::exception &e) {
        auto *box = new AppDialogPresentation(Strings::App::couldntFinishTheSelectionAction(), true, false, this);
        box->setObjectName(QStringLiteral("ostrel.notes.markdownSaveError"));
        box->setMessageText(FriendlyError::message(e));
        box->addAction(Strings::Common::ok(), ButtonRole::none, [] {});
        box->setWindowModality(Qt::WindowModal);
        connect(box, &AppDialogPresentation::dismissed, box, &QObject::deleteLater);
        box->open();
    }
}

QWidget *NotesPage::detailStateWidget() const
{
    return m_detail->currentWidget();
}

void NotesPage::linkWindowHistory()
{
    if (m_history)
        return;
    // The window's back and forward history keeps the open note, and going back opens it again.
    m_history = WindowState::of(this);
    if (!m_history)
        return;
    connect(m_model.get(), &NotesPageModel::selectionChanged, m_history, [this] {
        if (m_history && m_history->notesSelection() != m_model->selection())
            m_history->setNotesSelection(m_model->selection());
    });
    const auto follow = [this] {
        if (!m_history || m_history->displayedAppSection() != AppSection::notes)
            return;
        if (const auto place = m_history->takeNotesPlaceRequest())
            m_model->showPlace(*place);
        if (const auto fresh = m_history->takeNewNoteRequest())
            m_model->revealNewNote(*fresh);
        if (m_history->notesSelection() != m_model->selection())
            m_model->revealNote(m_history->notesSelection());
        if (const auto focus = m_history->takeNoteFocusRequest(); focus && m_model->selection() == *focus) {
            m_keysForChosen = *focus;
            giveChosenNoteTheKeyboard();
        }
    };
    connect(m_history, &WindowState::changed, this, follow);
    follow();
}

// A note chosen in quick open: its row takes the keyboard, as a row chosen in the list does (a key
// typed then goes to the end of its text, never to the title's start). With the list hidden, or
// the note not among the rows the list has read, its text takes it at its end. A row still on its
// way is waited for.
void NotesPage::giveChosenNoteTheKeyboard()
{
    if (!m_keysForChosen)
        return;
    if (m_model->selection() != m_keysForChosen) {
        m_keysForChosen.reset();
        return;
    }
    if (!isVisible())
        return;
    if (m_list->isVisible()) {
        QListWidget *rows = m_list->list();
        if (QListWidgetItem *row = m_list->rowItem(*m_keysForChosen); row && rows->isVisible()) {
            m_keysForChosen.reset();
            rows->setCurrentItem(row);
            rows->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (m_model->listLoading())
            return;
    }
    if (m_detail->currentWidget() == m_editorPane && m_editor->coordinator()->contentDocID() == *m_keysForChosen
        && m_editor->coordinator()->placeCaretFromOutside(std::nullopt))
        m_keysForChosen.reset();
}

void NotesPage::renderTrashReceipt()
{
    const int count = m_model->trash().trashReceiptShown() ? m_model->trash().pendingTrashCount() : 0;
    if (count == m_trashReceiptCount && (count == 0) == m_trashReceipt.isNull())
        return;
    m_trashReceiptCount = count;
    if (m_trashReceipt) {
        // Its own buttons may be what got here: it goes once the click has returned.
        m_trashReceipt->hide();
        m_trashReceipt->deleteLater();
        m_trashReceipt = nullptr;
    }
    if (count == 0)
        return;
    NotificationCardContent content;
    content.headline = Strings::App::notesDeletedText(count);
    content.primaryLabel = Strings::Common::undo();
    content.symbol = QStringLiteral("checkmark.circle.fill");
    content.tone = ActionTone::success;
    auto *card = new NotificationCard(content, NotificationCardPresentation::inApp, QIcon::fromTheme(QStringLiteral("ostrel")), this);
    card->setObjectName(QStringLiteral("ostrel.notes.trashReceipt"));
    connect(card, &NotificationCard::activated, this, [this] { m_model->trash().undoTrash(); });
    connect(card, &NotificationCard::closeRequested, this, [this] { m_model->trash().dismissTrashReceipt(); });
    m_trashReceipt = card;
    placeTrashReceipt();
    card->show();
    card->raise();
}

void NotesPage::placeTrashReceipt()
{
    if (!m_trashReceipt || m_trashReceipt->handedOff())
        return;
    m_trashReceipt->adjustSize();
    m_trashReceipt->move(width() - 20 - m_trashReceipt->width(), height() - 18 - m_trashReceipt->height());
}

void NotesPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTrashReceipt();
}

void NotesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->publishMenuState();
    linkWindowHistory();
    attachFeedback();
    takeKeysForNewNote();
    giveChosenNoteTheKeyboard();
    // Each time the section comes back (not a window restored): what changed meanwhile shows, and
    // the open note is viewed and read again.
    if (!event->spontaneous()) {
        m_model->setShown(true);
        refreshOnActivation();
    }
}

void NotesPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_model->setShown(false);
}

void NotesPage::refreshOnActivation()
{
    m_model->refreshOnActivation();
}

void NotesPage::renderDetail()
{
    const auto &selection = m_model->selection();
    m_conflictSlot->setVisible(m_model->notices().conflict().has_value());
    m_actions->setEnabled(selection.has_value());
    QWidget *shown = m_noSelection;
    if (m_model->selectionActions().engaged()) {
        showNoteSelection(*m_selectionSummary, *m_model);
        shown = m_selectionSummary;
    } else if (!selection) {
        shown = m_noSelection;
    } else if (!m_model->locks().isReadable(*selection)) {
        const QString title = m_model->locks().lockedNoteTitle(*selection);
        const QuietStateContent &locked = Strings::App::thisNoteIsLocked();
        // Where the owner cannot be asked, the placeholder says what is missing.
        const QString problem = m_lock ? m_lock->problem() : QString();
        m_locked->setContent({title.isEmpty() ? locked.title : title, problem.isEmpty() ? locked.body : problem});
        shown = m_locked;
    } else if (!m_model->body() && m_model->noteLoadError()) {
        shown = m_failed;
    } else if (!m_model->body()) {
        shown = m_opening;
    } else {
        shown = m_editorPane;
    }
    // The note left hands its text back only once the keys typed into it are in: until then its
    // editor stays shown and keeps the keyboard, and the waiting state follows.
    const VeskEditorCoordinator *editor = m_editor ? m_editor->coordinator() : nullptr;
    m_handingBack = shown == m_opening && m_detail->currentWidget() == m_editorPane && editor && editor->ready()
                    && (editor->swapInFlight() || (!editor->contentDocID().isEmpty() && editor->contentDocID() != *selection));
    // A note asked for with none shown: the editor takes the keys now, holding them for it, and
    // keeps them until the note shows (made, its text can still be on its way).
    const bool opensNew = m_tookKeysForNew && shown == m_opening && selection && m_model->creatingNoteID() == selection;
    const bool holdsForNew = m_editor && ((m_model->creatingNote() && (shown == m_noSelection || shown == m_opening)) || opensNew);
    if (!m_model->creatingNote() && !holdsForNew)
        m_tookKeysForNew = false;
    m_detail->setCurrentWidget(m_handingBack || holdsForNew ? m_editorPane : shown);
    takeKeysForNewNote();
    giveChosenNoteTheKeyboard();
    renderToolbar(shown == m_editorPane);
    renderWordCount();
    pushEditor();
    renderDocumentScroll();
}

// Keys typed right after asking for a new note are that note's, wherever the keyboard was (the
// list, another section): the editor takes it once, and holds what is typed until the note shows.
void NotesPage::takeKeysForNewNote()
{
    if (!m_model->creatingNote() || m_tookKeysForNew || !m_editor || !isVisible() || m_detail->currentWidget() != m_editorPane)
        return;
    m_tookKeysForNew = true;
    m_editor->webView()->setFocus(Qt::OtherFocusReason);
}

// The open note's place in its document: a note opened again comes back where it was left, once
// its text is laid out at its height; a note just made starts at its top.
void NotesPage::renderDocumentScroll()
{
    if (!m_editor)
        return;
    const auto &selection = m_model->selection();
    if (m_detail->currentWidget() != m_editorPane || !selection || m_handingBack) {
        m_caretFollower->stop();
        return;
    }
    if (m_documentNote != selection) {
        m_caretFollower->stop();
        m_documentNote = selection;
        m_document->verticalScrollBar()->setValue(0);
    }
    const QString id = *selection;
    m_documentMemory->update(SessionScrollContext{QStringLiteral("notes:document:") + id, documentLaidOut(id), m_model->autofocusNoteID() != id,
                                                  QPointF(0, 0)});
}

void NotesPage::followEditorHeight()
{
    const int height = std::max(420, m_editor->sizeHint().height());
    if (m_editor->minimumHeight() != height)
        m_editor->setMinimumHeight(height);
}

// The editor shows the note's own text and the column has grown to its height.
bool NotesPage::documentLaidOut(const QString &noteID) const
{
    const VeskEditorCoordinator *editor = m_editor->coordinator();
    if (!editor || !editor->ready() || editor->swapInFlight() || editor->contentDocID() != noteID || !m_editor->webView()->sessionScrollLayoutReady())
        return false;
    if (m_editor->height() != std::max(420, m_editor->sizeHint().height()))
        return false;
    // The document holds the editor's new height, and its scroll range has taken it too.
    const QWidget *content = m_document->widget();
    if (m_editor->mapTo(content, QPoint(0, m_editor->height())).y() > content->height())
        return false;
    const QScrollBar *bar = m_document->verticalScrollBar();
    return bar->maximum() == std::max(0, content->height() - m_document->viewport()->height());
}

// Typing changes the count without a new render of the detail.
void NotesPage::renderWordCount()
{
    const auto words = m_detail->currentWidget() == m_editorPane ? m_model->wordCount() : std::nullopt;
    m_wordCount->setText(words && *words >= 1 ? Strings::Notes::wordCountText(*words) : QString());
    placeWordCount();
}

void NotesPage::placeWordCount()
{
    m_wordCount->adjustSize();
    m_wordCount->move(m_editorPane->width() - 14 - m_wordCount->width(), m_editorPane->height() - 10 - m_wordCount->height());
    const bool shown = !m_wordCount->text().isEmpty();
    m_wordCount->setVisible(shown);
    m_wordCount->raise();
    // The document's view ends above the count, so no line of the note scrolls under it.
    static_cast<DocumentScrollArea *>(m_document)->setBottomMargin(shown ? 10 + m_wordCount->height() : 0);
}

bool NotesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editorPane && event->type() == QEvent::Resize)
        placeWordCount();
    // The page tells its height through the view's size hint; the document around it follows.
    if (watched == m_editor && event->type() == QEvent::LayoutRequest) {
        followEditorHeight();
        QTimer::singleShot(0, this, &NotesPage::renderDocumentScroll);
    }
    // The editor or the document grew to the text: the place waiting for that layout can be
    // restored now, and a scroll made meanwhile saved.
    if ((watched == m_editor || (m_document && watched == m_document->widget())) && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &NotesPage::renderDocumentScroll);
    return QWidget::eventFilter(watched, event);
}

void NotesPage::pushEditor()
{
    if (!m_editor)
        return;
    const auto &selection = m_model->selection();
    const bool showing = selection && m_model->locks().isReadable(*selection) && m_model->body().has_value();
    EditorInputs inputs;
    inputs.documentID = showing ? *selection : QString();
    inputs.markdown = showing ? *m_model->body() : QString();
    inputs.mode = EditorMode::inline_;
    inputs.placeholder = Strings::Notes::untitled();
    inputs.bodyPlaceholder = Strings::Notes::startWritingTypeForCommands();
    inputs.accessibleName = Strings::App::note();
    inputs.titleFirst = true;
    inputs.editable = showing;
    inputs.contentVersion = m_model->bodyRevision();
    inputs.autofocus = showing && m_model->autofocusNoteID() == *selection;
    // Each note is shown as in an editor of its own.
    inputs.identity = inputs.documentID;
    inputs.focusRequest = m_model->editorFocusRequest();
    // Keys typed after asking for a new note are that note's, not the one still shown.
    inputs.holdsTypingForNext = m_model->creatingNote();
    inputs.onFocusChanged = [self = QPointer<NotesPage>(this)](QString id, bool focused) {
        if (self)
            self->m_model->editingOrder().editorFocusChanged(id, focused);
    };
    inputs.isSecure = showing && m_model->locks().isNoteLocked(*selection);
    inputs.saveKind = server::SaveKind::note;
    QPointer<NotesPage> self(this);
    if (showing && m_model->currentNote() && m_model->currentNote()->id == *selection) {
        const auto titles = m_model->pageCategories().noteTagTitles();
        inputs.noteTags = QStringList(titles.begin(), titles.end());
        const QString id = *selection;
        inputs.onRemoveNoteTag = [self, id](QString tag) {
            if (self)
                self->m_model->pageCategories().removeCategory(tag, id);
        };
        inputs.onOpenNoteTag = [self](QString tag) {
            if (self)
                self->m_model->pageCategories().openScope(NoteScope{NoteScope::Kind::tag, tag});
        };
        inputs.onEditNoteTags = [self, id](QRectF anchor) {
            if (self)
                self->showCategoryPicker(id, anchor);
        };
    }
    // A secure (unlocked locked) note loses the writing actions below, not its checklist tasks.
    if (showing) {
        const QString id = *selection;
        inputs.promotedTitles = m_checklistTasks->linkedTitles(id);
        inputs.pendingPromotions = m_checklistTasks->pendingTitles(id);
        inputs.onPromoteChecklist = [self, id](QStringList titles, std::optional<qint64> listID) {
            if (self)
                self->m_checklistTasks->promoteChecklist(id, titles, listID);
        };
        inputs.onUndoPromotion = [self, id](QStringList titles) {
            if (self)
                self->m_checklistTasks->undoPromotion(id, titles);
        };
    }
    if (showing) {
        const QString id = *selection;
        const bool locked = m_model->currentNote() && m_model->currentNote()->id == id && m_model->currentNote()->locked;
        if (!locked)
            inputs.aiActionIDs = m_tools->aiActionIDs(id, *m_model->body()) << QStringLiteral("template");
        inputs.onAIAction = [self](QString action) {
            if (self)
                self->m_tools->handleEditorAIAction(action);
        };
        inputs.blockTools = true;
        inputs.menuLabels = editorMenuLabels();
        inputs.insertRequest = m_tools->editorInsert();
        inputs.commandRequest = m_tools->editorCommand();
        inputs.categorySuggestionBusy = m_suggester->busy();
        if (m_suggester->offered()) {
            const QString body = *m_model->body();
            inputs.onSuggestNoteCategories = [self, id, body] {
                if (self)
                    self->m_suggester->suggest(id, body);
            };
        }
        inputs.onCategoryHistoryChange = [self](QString noteID, QString changeID, bool applied) {
            if (self)
                self->m_suggester->applyEditorHistory(noteID, changeID, applied);
        };
    }
    inputs.onCommit = [self](QString id, QString text) {
        if (!self)
            return;
        self->m_model->commitBody(text, id);
        self->renderToolbar(self->m_detail->currentWidget() == self->m_editorPane);
        self->renderWordCount();
    };
    inputs.imageDrop = m_editorDrop;
    // Inline writing reports its results (and offers their undo) in the page's own store.
    EditorEnvironment environment;
    environment.feedback = m_options.feedback;
    m_editor->setInputs(inputs, environment);
}

void NotesPage::showActions()
{
    m_actions->openCommandMenu();
}

std::vector<Command> NotesPage::noteActionMenu()
{
    NoteActionHooks hooks;
    QPointer<NotesPage> self(this);
    hooks.showHistory = [self] {
        if (self)
            self->showHistory();
    };
    hooks.exportNote = [self](bool plainText) {
        if (self)
            self->exportNote(plainText);
    };
    return noteSelectionActions(m_model->noteCommands().noteActionCommands(m_model->body().value_or(QString()), std::move(hooks)));
}

void NotesPage::showCategoryPicker(const QString &noteID, const QRectF &anchor)
{
    // A window a screen reader lists, named by its title, with its rows inside.
    auto *popup = new AccessiblePopover(this, Strings::Categories::categories());
    popup->setObjectName(QStringLiteral("ostrel.notes.categoryPicker"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    const QPointer<QFrame> guard(popup);
    NoteCategoryPicker::Actions actions;
    if (NoteCategoryStore *store = m_options.backend.categoryStore) {
        const QPointer<NoteCategoryStore> weakStore(store);
        actions.create = [weakStore](QString name) -> QCoro::Task<NoteCategoryOut> {
            if (!weakStore)
                throw NoteCategoryStore::CategoryError(NoteCategoryStore::CategoryError::invalidName);
            const NoteCategoryOut created = co_await weakStore->create(name);
            co_return created;
        };
    }
    const QPointer<NotesPageModel> model(m_model.get());
    actions.toggle = [model, noteID](const NoteCategoryOut &category) {
        if (model)
            model->pageCategories().toggleCategory(category, noteID);
    };
    actions.done = [guard] {
        if (guard)
            guard->close();
    };
    auto *picker = new NoteCategoryPicker(std::move(actions), popup);
    layout->addWidget(picker);
    // The picker shows what the page has: the categories and the open note's own.
    const auto refresh = [this, picker, noteID] {
        std::vector<NoteCategoryOut> categories;
        for (const NoteCategoryOut &c : m_model->pageCategories().categories())
            if (!c.deleted)
                categories.push_back(c);
        picker->setCategories(std::move(categories));
        QSet<QString> selected;
        const auto &note = m_model->currentNote();
        if (note && note->id == noteID)
            selected = QSet<QString>(note->categoryIds.begin(), note->categoryIds.end());
        picker->setSelected(std::move(selected));
    };
    refresh();
    connect(m_model.get(), &NotesPageModel::detailChanged, picker, refresh);
    connect(m_model.get(), &NotesPageModel::listChanged, picker, refresh);
    if (NoteCategoryStore *store = m_options.backend.categoryStore)
        connect(store, &NoteCategoryStore::categoriesChanged, picker, refresh);
    // The page tells the anchor in its view, which covers only the shown part of a long note.
    QWidget *from = m_editor ? static_cast<QWidget *>(m_editor->webView()) : nullptr;
    const QPoint at = from ? from->mapToGlobal(anchor.bottomLeft().toPoint()) : QCursor::pos();
    // Closed with the keyboard (Escape, Done): it goes back to the page's own "Add category".
    popup->setKeyboardReturned([editor = QPointer<VeskEditor>(m_editor)](QWidget *to) {
        QWidget *view = editor ? editor->webView() : nullptr;
        if (view && to && (to == view || view->isAncestorOf(to)))
            editor->coordinator()->focusTagAdd();
    });
    m_categoryPicker = popup;
    popup->popUp(at);
}

namespace {

// A picture for an export: the copy the editor keeps, else the service's, of a picture type only.
NoteFileExport::PictureFetch exportPictureFetch()
{
    return [](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        const RemoteImageCache cache = RemoteImageCache::standard();
        if (std::optional<RemoteImageCache::Entry> kept = cache.read(key))
            co_return std::move(kept->data);
        try {
            const ServerClient client;
            ServerClient::FetchedUpload fetched = co_await client.fetchUpload(key);
            if (!MediaFolder::isServableMediaType(fetched.mime))
                co_return std::nullopt;
            cache.store(key, fetched.data);
            co_return std::move(fetched.data);
        } catch (const std::exception &e) {
            FailureScope::shared().report(FailureOperation::exportWrite, e);
            co_return std::nullopt;
        }
    };
}

} // namespace

void NotesPage::exportNote(bool asPlainText)
{
    const auto selection = m_model->selection();
    if (!selection || !m_model->locks().isReadable(*selection) || !m_model->body())
        return;
    NoteOut note = m_model->currentNote().value_or(NoteOut{});
    const QString extension = asPlainText ? QStringLiteral("txt") : QStringLiteral("md");
    const QString suggested = NoteFileExport::suggestedName(note.title, *m_model->body(), extension);
    const QString path = QFileDialog::getSaveFileName(this, QString(), MarkdownExport::suggestedPath(suggested),
                                                      asPlainText ? Strings::App::plainTextTxt() : Strings::App::markdownMd());
    if (path.isEmpty())
        return;
    [](QString path, QString markdown, std::vector<QString> tags, bool plain,
       std::function<void(const QString &, const QString &)> post) -> QCoro::Task<> {
        int missing = 0;
        if (!plain) {
            NoteFileExport::WithPictures shown =
                co_await NoteFileExport::withPictures(markdown, QFileInfo(path).absolutePath(), exportPictureFetch());
            markdown = std::move(shown.markdown);
            missing = shown.missing;
        }
        try {
            NoteFileExport::writeNote(path, markdown, tags, plain);
            if (missing > 0 && post)
                post(QStringLiteral("Exported 1 note"), Strings::Notes::picturesNotSavedText(missing));
        } catch (const std::exception &e) {
            FailureScope::shared().report(FailureOperation::exportWrite, e);
            if (post)
                post(Strings::App::exportFailed(), QString::fromUtf8(e.what()));
        }
    }(path, *m_model->body(), note.tags, asPlainText, m_options.postNotice);
}

std::unique_ptr<QFileDialog> NotesPage::exportFolderDialog(QWidget *parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent, Strings::App::chooseWhereToExportYour(), MarkdownExport::documentsFolder());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, Strings::App::exportFolderConfirm());
    return dialog;
}

void NotesPage::exportAll(QWidget *parent, bool asPlainText, const Options &options)
{
    const auto dialog = exportFolderDialog(parent);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    const QString folder = dialog->selectedFiles().constFirst();
    if (folder.isEmpty())
        return;
    NoteFileExport::Sources sources;
    const NotesBackend &b = options.backend;
    sources.listNotes = [list = b.listNotes]() -> QCoro::Task<std::vector<NoteOut>> { co_return co_await list(NotesListQuery{}); };
    sources.listPage = [list = b.listNotes](QString before, QString beforeID) -> QCoro::Task<std::vector<NoteOut>> {
        NotesListQuery query;
        query.before = ServerClient::NoteCursor{std::move(before), std::move(beforeID)};
        co_return co_await list(std::move(query));
    };
    ReadCache *cache = b.cache;
    SaveHub *saves = b.saves;
    sources.cachedList = [cache]() -> std::optional<std::vector<NoteOut>> {
        try {
            return cache ? cache->readList<NoteOut>(ReadCache::Kind::notes, QStringLiteral("all")) : std::nullopt;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    sources.pendingContent = [saves](const QString &id) {
        return saves ? saves->pendingContent(SaveHub::Kind::note, id) : std::nullopt;
    };
    sources.fetchNote = b.fetchNote;
    sources.cachedNote = [cache](const QString &id) -> std::optional<NoteOut> {
        try {
            return cache ? cache->read<NoteOut>(ReadCache::Kind::note, id) : std::nullopt;
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    NoteLock *lock = options.lock ? options.lock : &NoteLock::shared();
    sources.isUnlocked = [lock](const QString &id) { return lock->isUnlocked(id); };
    sources.reportFailure = [](const std::exception_ptr &e) { FailureScope::shared().report(FailureOperation::exportWrite, e); };
    sources.fetchPicture = exportPictureFetch();
    [](QString folder, bool plain, NoteFileExport::Sources sources,
       std::function<void(const QString &, const QString &)> post) -> QCoro::Task<> {
        const auto outcome = co_await NoteFileExport::exportAll(folder, plain, std::move(sources));
        if (post)
            post(outcome.title, outcome.body);
    }(folder, asPlainText, std::move(sources), options.postNotice);
}

void NotesPage::showHistory()
{
    const auto selection = m_model->selection();
    if (!selection)
        return;
    const QString id = *selection;
    QPointer<NotesPage> self(this);
    auto *sheet = new NoteHistorySheet(id, [self, id] {
        if (self)
            self->m_model->reloadRestoredNote(id);
    }, NoteHistorySheet::Backend::live(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_historySheet = sheet;
    sheet->open();
}

} // namespace ostrel

#include "moc_NotesPage.cpp"
