/*
 * Builds and drives the meetings page: a sidebar of collections, a column of rows, and a detail
 * stack with a question dock laid over it. The constructor wires the parts together through
 * callbacks; later signals from the section, the window state, the detail model and the services
 * lead back to renderList and renderDetail, which draw from the current state. Opening a row
 * changes the section's state first, then syncSelection hands the selection to the detail model,
 * and renderDetailView picks the page to show. A jump to a transcript place waits in m_pendingJump
 * or m_pendingTurn until that meeting's transcript has turns. m_rendering is raised while rows or
 * a meeting are drawn, so code that listens to the widgets can tell a redraw from the user.
 */
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/RebuildFocus.h"

#include "Ostrel/Meetings/MeetingsDockRoute.h"
#include "Ostrel/Meetings/MeetingsRowCommands.h"
#include "Ostrel/Meetings/MeetingsRowSelection.h"
#include "Ostrel/Meetings/MeetingsListColumn.h"
#include "Ostrel/Meetings/MeetingsSidebarColumn.h"
#include "Ostrel/Meetings/MeetingsDetailColumn.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Capture/MeetingConsentSheet.h"
#include "Ostrel/Design/BacklinksSection.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SessionScroll.h"

#include "Ostrel/Meetings/MeetingRecurringTimelineList.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Meetings/MeetingContextPopover.h"
#include "Ostrel/Meetings/MeetingTextTabs.h"
#include "Ostrel/Meetings/MeetingTranscriptPane.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "Ostrel/Design/ListSelection.h"

#include "Ostrel/Design/CommandMenu.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Window/AppSections.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/OrganizerSortMenu.h"
#include "Ostrel/Meetings/MeetingCollectionsList.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/MeetingNotesPane.h"
#include "Ostrel/Meetings/MeetingTasksCard.h"
#include "Ostrel/Meetings/MeetingNotesWriting.h"
#include "Ostrel/Meetings/MeetingReviewLayout.h"
#include "Ostrel/Meetings/MeetingSeriesOverview.h"
#include "Ostrel/Meetings/MeetingsSeriesViews.h"

#include "Ostrel/Meetings/UpcomingMeetingDetail.h"
#include "Ostrel/Meetings/UpcomingMeetingRows.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Meetings/MeetingsPageSpec.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Meetings/MeetingsPlainList.h"
#include "OstrelKit/Calendar/MeetingListSection.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QLocale>
#include <QtCore/QSignalBlocker>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtGui/QUndoStack>

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace ostrel {

// The notes and the transcript, one shown at a time. The pane not shown lends the page neither
// its size nor its height for the width (a stack asks every page for both, and the notes' task
// entry wraps).
class MeetingPaneSwitch final : public QWidget {
public:
    // The layout is parented to the switch itself, so Qt deletes it along with the widget. Pages
    // are laid out in one column, and hidden widgets take no room in a box layout, which is what
    // keeps the page not shown out of the size.
    explicit MeetingPaneSwitch(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
    }
    // Pages are numbered in the order they are added, from 0. With m_current at 0, the first page
    // gives 1 - 1 == 0 and is shown; the second gives 2 - 1 == 1 and is hidden. The visibility is
    // set here because setCurrentIndex does nothing for the index that is already current.
    void addWidget(QWidget *page)
    {
        m_layout->addWidget(page, 1);
        m_pages.push_back(page);
        page->setVisible(int(m_pages.size()) - 1 == m_current);
    }
    int count() const { return int(m_pages.size()); }
    // at() throws std::out_of_range for an index past the end, and a negative index turns into a
    // huge unsigned number that throws as well. Callers stay within 0 to count() - 1.
    QWidget *widget(int index) const { return m_pages.at(std::size_t(index)); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index)
    {
        // The current index and an index outside the range are ignored, so a redraw may call this
        // freely without hiding and showing the same page again.
        if (index == m_current || index < 0 || index >= count())
            return;
        m_current = index;
        // The other pages are hidden before the chosen one is shown, so the layout has no moment
        // with two visible pages, whose heights would add up and stretch the document.
        for (int i = 0; i < count(); ++i)
            if (i != index)
                m_pages[std::size_t(i)]->hide();
        m_pages[std::size_t(index)]->show();
    }

private:
    QVBoxLayout *m_layout;
    // Borrowed pointers: the layout makes the pages children of this widget, and Qt deletes them
    // with it.
    std::vector<QWidget *> m_pages;
    // Starts at 0, which makes the first page added the one shown until setCurrentIndex is called.
    int m_current = 0;
};

namespace {



// The card round a failed meeting's content: the control colour, corners of 9.
class FailureCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colour is looked up at each paint from the widget's present appearance, so a switch
    // between light and dark needs a repaint and no stored brush. The pen is off, otherwise an
    // outline would be drawn round the fill.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(SystemColors::color(SystemColor::control, Environment::appearance(this)));
        p.drawRoundedRect(QRectF(rect()), 9, 9);
    }
};

// The key is the English wording itself, as in pageText("Try again"), so changing a text in this
// file also changes the key it is looked up by.
QString pageText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

// The item data role under which a list row keeps its id. An id is a prefix and a value: "event:",
// "meeting:" or "recovery:", then the identifier. The code that opens rows cuts the prefix off by
// its length, so the prefixes and those lengths have to change together.
constexpr int kRowIDRole = MeetingsListColumn::kRowIDRole;

// The service's follow-up switch handed to `answer`; a failed read leaves it off.
QCoro::Task<> answerFollowUpSwitch(std::function<QCoro::Task<bool>()> ask, std::function<void(bool)> answer)
{
    // Both functions come in by value and so live in the coroutine's frame. References would
    // dangle once the caller has returned while the question is still awaited.
    bool on = false;
    try {
        on = co_await ask();
    } catch (const std::exception &) {
        // the switch stays off: the button is not offered
    }
    // Reached after a reading and after a caught std::exception alike, so whoever asked hears
    // false for a failed reading and isn't left waiting.
    answer(on);
}

} // namespace

// The order of construction matters. The models come first because the columns take references to
// them, the columns come before the connections that use them, and the first drawing comes last.
// Many callbacks made early name members that are still unset at that point; they read the member
// when called, so none of them may run until its target has been built.
MeetingsPage::MeetingsPage(MeetingsSection &section, Services services, QWidget *parent)
    : QWidget(parent), m_section(section), m_services(std::move(services))
{
    setObjectName(QStringLiteral("meetings.page"));
    m_detail = new MeetingDetailModel(m_services.detail, this);
    // Without an archive of its own among the services, the page shares the process-wide one, and
    // its chats are then the same as those of other users of that archive.
    m_chat = new MeetingChatStore(m_services.chatArchive ? *m_services.chatArchive : MeetingChatArchive::shared(), m_services.chatRuns,
                                  this);
    // The retitler reaches the page through these functions and holds no models itself. Each of
    // the lambdas reads the state at the moment it is called, so the answer follows a change of
    // meeting or account.
    MeetingRetitle::Ports retitle;
    retitle.content = [this] { return m_detail->content(); };
    retitle.applyTitle = [this](const QString &id, const QString &expected, const QString &title) {
        // A title lives in two places, the section's list and the loaded document. Both are told,
        // with the title that was expected, or the row and the header would show different names.
        m_section.applyMeetingTitle(id, expected, title);
        m_detail->applyTitle(id, expected, title);
    };
    retitle.meetingOut = [this](const QString &id) { return meetingOut(id); };
    retitle.supported = [this] { return m_section.retitleSupported(); };
    retitle.authEpoch = [this] { return std::int64_t(m_section.state().authEpoch()); };
    retitle.changeMeeting = m_services.changeMeeting;
    retitle.probe = m_services.retitleProbe;
    m_retitle = new MeetingRetitle(std::move(retitle), this);
    // Takes the present generation as the starting point. Without it the first change signal could
    // look like a new ask of title support and reset a retitler that has nothing to forget.
    m_retitleGeneration = m_section.retitleGeneration();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(Spacing::flush);
    MeetingsSidebarColumn::Services sidebar;
    sidebar.upcoming = m_services.upcoming;
    sidebar.defaults = m_services.defaults;
    sidebar.accountScope = m_services.accountScope;
    sidebar.organizerActivity = m_services.organizerActivity;
    sidebar.sessionStatus = m_services.sessionStatus;
    sidebar.observeSession = m_services.observeSession;
    // A search belongs to the list it was typed in, so choosing a collection empties the field.
    // The list column is made further down; the sidebar must not call this before then.
    sidebar.collectionChosen = [this] { m_listColumn->search()->clear(); };
    m_sidebar = new MeetingsSidebarColumn(m_section, std::move(sidebar), this);
    MeetingsRowCommands::Services commands;
    commands.copyText = m_services.copyText;
    // Without a confirmation service the answer is yes and the deletion goes ahead; with one, its
    // answer decides. deleteMeeting follows the same rule for a single meeting.
    commands.confirmDelete = [this](int count) { return !m_services.confirmDelete || m_services.confirmDelete(this, count); };
    commands.meetingOut = [this](const QString &id) { return meetingOut(id); };
    m_rowCommands = std::make_unique<MeetingsRowCommands>(m_section, std::move(commands), m_calendar);
    // These three run in this order. makeListColumn sets the list and timeline pointers,
    // makeSeriesViews dereferences the timeline, and makeDetailColumn needs the list for the row
    // selection and the series views for their overview page.
    makeListColumn();
    makeSeriesViews();
    m_detailColumn = makeDetailColumn();
    AppSurface::apply(m_sidebar, AppSurfaceRole::navigationSidebar);
    AppSurface::apply(m_listColumn, AppSurfaceRole::sidebar);
    m_sections = new app::AppSections(this, m_services.defaults);
    m_sections->setObjectName(QStringLiteral("meetings.sections"));
    // Dragging the sidebar shut is the window's sidebar command.
    m_sections->onSidebarPresentedChange = [this](bool presented) {
        // The callback reports whether the sidebar is shown, while the window state keeps whether
        // it is collapsed, hence the negation. layoutRow turns it back when it reads the state.
        m_section.state().setSectionSidebarCollapsed(AppSection::meetings, !presented);
    };
    // Called once m_sections exists, since layoutRow returns at once without it.
    layoutRow();
    layout->addWidget(m_sections);

    connect(&m_section.actions(), &MeetingsSelectionActions::listSelectionReset, this, [this] { m_selection->reset(); });
    connect(&m_section, &MeetingsSection::changed, this, [this] {
        // A new ask of the service's title support forgets any retitle under way.
        if (m_section.retitleGeneration() != m_retitleGeneration) {
            m_retitleGeneration = m_section.retitleGeneration();
            // reset() would emit changed and run renderDetail in the middle of this handler,
            // before syncSelection has caught up. The signal is held back, and the renderDetail
            // below draws the outcome.
            const QSignalBlocker quiet(m_retitle);
            m_retitle->reset();
        }
        // The selection is brought up to date first, because the list and the detail both read it.
        // The dialogs come last, over a page that already matches the section's state.
        syncSelection();
        renderList();
        renderDetail();
        presentSelectionError();
        presentSeriesDialogs();
    });
    // Window state changes bring the selection and the list up to date. The detail has its own
    // connections: a newly selected meeting reaches it through the detail model's changed signal.
    connect(&m_section.state(), &WindowState::changed, this, [this] {
        syncSelection();
        renderList();
    });
    // The service may still be writing the shown meeting: its content is read again.
    connect(&m_section, &MeetingsSection::selectedContentDue, this, [this](const QString &meetingID) {
        // The notice may come late, after another meeting has been opened. Reloading then would
        // read again a document that has no news.
        if (m_detail->selection() == meetingID)
            m_detail->reload();
    });
    // The page is handed over as the observer along with the callback, here and in the other
    // observe services below. A service left unset simply means that nothing prompts this redraw.
    if (m_services.observeUnreadNotes)
        m_services.observeUnreadNotes(this, [this] { renderList(); });
    // A meeting whose start the clock reaches joins the past list without a reload.
    connect(&MinuteClock::shared(), &MinuteClock::nowChanged, this, [this] { renderList(); });
    connect(m_detail, &MeetingDetailModel::changed, this, &MeetingsPage::renderDetail);
    connect(m_retitle, &MeetingRetitle::changed, this, &MeetingsPage::renderDetail);
    if (m_services.upcoming)
        connect(m_services.upcoming, &UpcomingMeetingStore::changed, this, [this] {
            // Upcoming events feed several parts at once: the series' activity, the collections in
            // the sidebar, the rows, and the event or series page in the detail. The sidebar comes
            // before the list because renderListTitle asks it for the collection's title.
            m_section.followers().seriesActivityInputsChanged();
            m_sidebar->renderCollections();
            renderList();
            renderDetail();
        });
    if (m_services.defaults) {
        // The section says when the series' activity is to be read again; a page gone or
        // hidden since reads nothing.
        m_section.followers().setSeriesActivity([self = QPointer<MeetingsPage>(this)](const std::vector<MeetingOut> &meetings) {
            if (self && self->isVisible())
                self->m_sidebar->updateSeriesActivity(meetings);
        });
    }
    // A capture starting or ending, a new policy or microphone changes no list.
    if (m_services.observeSession)
        m_services.observeSession(this, [this] { renderTakeNotes(); });
    if (m_services.observeCaptureAccess)
        m_services.observeCaptureAccess(this, [this] { renderTakeNotes(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Rights to record can change while another application is in front. They are read again
        // on return, but only for a visible page; a hidden one catches up in showEvent.
        if (state == Qt::ApplicationActive && isVisible() && m_services.refreshCaptureAccess)
            m_services.refreshCaptureAccess();
    });
    // The section asks for the chosen meeting's follow-up switch and backlinks; the page shows them.
    if (m_services.followUpEnabled && m_services.followUp) {
        // The service's function is copied into the lambda, so the section can call it without
        // going through the page. Both services must be present, since the switch governs a button
        // that openFollowUp can't serve without m_services.followUp.
        m_section.followers().setFollowUpSwitch([ask = m_services.followUpEnabled](std::function<void(bool)> answer) {
            answerFollowUpSwitch(ask, std::move(answer));
        });
    }
    connect(&m_section.followers(), &MeetingsSelectionFollowers::followUpOnChanged, this, &MeetingsPage::renderDetail);
    // The notes pane is made inside makeDetailColumn, so this can't move above that call. The
    // section keeps the callback, and the QPointer turns it into nothing once the backlinks widget
    // has been deleted.
    m_section.followers().setMeetingBacklinks([backlinks = QPointer<BacklinksSection>(m_notes->backlinks())](const QString &meetingID) {
        if (backlinks)
            backlinks->model().setTarget(BacklinksModel::Target::meeting, meetingID);
    });
    // The first drawing follows the same order as later updates: the sidebar's collections, which
    // supply titles, then the selection, then the list and the detail.
    m_sidebar->renderCollections();
    syncSelection();
    renderList();
    renderDetail();
}

MeetingsPage::~MeetingsPage()
{
    // Edits still waiting in the notes are handed over here, while the detail model and the
    // editors exist. The body of a destructor runs before members are destroyed and before Qt
    // deletes the child widgets, so a later place would be too late.
    m_notes->flush();
}

void MeetingsPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The sidebar's activity work halts with the page out of sight; showEvent asks for it again
    // through seriesActivityInputsChanged.
    m_sidebar->stopActivity();
}

void MeetingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // From here on renderList may put its work off while another section shows. Before the first
    // showing it draws regardless, so the page comes up filled.
    m_shownOnce = true;
    // A change that arrived while another section was displayed left only this mark. One drawing
    // now makes up for however many changes were skipped.
    if (m_listStale)
        renderList();
    // The callback set in the constructor does nothing for a hidden page, so the activity is asked
    // for after the base class has handled the showing.
    m_section.followers().seriesActivityInputsChanged();
    if (m_services.refreshCaptureAccess)
        m_services.refreshCaptureAccess();
    // The list is fetched on showing only if it was never loaded. Returning to the page later
    // doesn't fetch it again from here.
    if (!m_section.hasLoadedMeetings())
        m_section.reloadMeetings();
    // A result older than a minute is read again.
    m_series->refresh();
}

// --- columns ---------------------------------------------------------------------------------

void MeetingsPage::makeListColumn()
{
    // Hands the list column its services and its way back to the page. The page callbacks name
    // m_selection, which makeDetailColumn creates later, so the column may not call them while it
    // is being built.
    MeetingsListColumn::Services list;
    list.upcoming = m_services.upcoming;
    list.now = m_services.now;
    list.defaults = m_services.defaults;
    list.takeNotes = m_services.takeNotes;
    list.canTakeNotes = m_services.canTakeNotes;
    list.unreadNotes = m_services.unreadNotes;
    list.recoveryJob = m_services.recoveryJob;
    MeetingsListColumn::Page page;
    page.rowActivated = [this](QListWidgetItem *item) { rowActivated(item); };
    page.prepareRowMenu = [this](const QString &rowID) { prepareRowMenu(rowID); };
    // A row of the engaged selection acts for the whole selection and keeps it; another row
    // becomes the one selection, opens, and is acted on alone.
    page.rowMenuCommands = [this](const QString &rowID) {
        if (m_selection->state().engaged && m_selection->state().ids.contains(rowID))
            return rowCommands(m_selection->state().ids);
        // An empty id means the row stands for something other than a meeting, and a missing
        // meeting means the row is out of date. Both get an empty menu.
        const QString id = meetingOfListRow(rowID);
        if (id.isEmpty() || !meetingOut(id))
            return std::vector<Command>{};
        // The id is put back behind the "meeting:" prefix because the given row id may have
        // another form; meetingOfListRow found the meeting it stands for, and the row commands
        // work on prefixed ids.
        return rowCommands({QStringLiteral("meeting:") + id});
    };
    page.selectAllRows = [this] { m_selection->selectAll(); };
    page.clearRowSelection = [this] { return m_selection->clear(); };
    page.rowClicked = [this](const QString &rowID, Qt::KeyboardModifiers modifiers) { m_selection->click(rowID, modifiers); };
    page.archiveRow = [this](const QString &meetingID) { toggleArchived(meetingID); };
    page.currentMeeting = [this] { return currentMeeting(); };
    page.showsMeeting = [this] { return showsMeeting(); };
    // Lets the column recognise selection signals that come from the page's own drawing, so they
    // aren't taken for the user's choice.
    page.rendering = [this] { return m_rendering; };
    page.renderList = [this] { renderList(); };
    m_listColumn = new MeetingsListColumn(m_section, std::move(list), std::move(page), m_calendar, this);
    // The column keeps these widgets; the page holds plain pointers to them. makeSeriesViews and
    // makeDetailColumn dereference them, so they must be set before either runs.
    m_list = m_listColumn->list();
    m_timeline = m_listColumn->timeline();
    m_listFocus = m_listColumn->focusRequest();
}

void MeetingsPage::makeSeriesViews()
{
    // Gathers what the series timeline and overview need. The page callbacks let those views act
    // on the selection, the list and the detail without knowing this class.
    MeetingsSeriesViews::Services views;
    views.upcoming = m_services.upcoming;
    views.now = m_services.now;
    views.accountUserID = m_services.accountUserID;
    views.accountScope = m_services.accountScope;
    views.unreadNotes = m_services.unreadNotes;
    views.captureJobs = m_services.captureJobs;
    views.serverIdentity = m_services.serverIdentity;
    views.accountEmail = m_services.accountEmail;
    views.seriesCalendar = m_services.seriesCalendar;
    views.seriesLocalReader = m_services.seriesLocalReader;
    views.seriesTasks = m_services.seriesTasks;
    views.planFollowUps = m_services.planFollowUps;
    views.calendarAppEnabled = m_services.calendarAppEnabled;
    views.pendingTaskCreates = m_services.pendingTaskCreates;
    views.setTaskDone = m_services.detail.setTaskDone;
    MeetingsSeriesViews::Page page;
    page.currentMeeting = [this] { return currentMeeting(); };
    page.knowsMeeting = [this](const QString &id) { return meetingOut(id).has_value(); };
    page.rowCommands = [this](const QSet<QString> &rowIDs) { return rowCommands(rowIDs); };
    // The return type is spelled out because a lambda would otherwise return a copy, and a
    // function that promises a reference would then refer to a temporary that is already gone.
    page.rowSelection = [this]() -> const CollectionSelectionState & { return m_selection->state(); };
    page.clearRowSelection = [this] { m_selection->clear(); };
    page.rowSelected = [this](const QString &rowID) { return m_selection->contains(rowID); };
    page.rowClicked = [this](const QString &rowID, Qt::KeyboardModifiers modifiers) { m_selection->click(rowID, modifiers); };
    page.timelineRows = [this](const QStringList &rows) { m_selection->setTimelineRows(rows); };
    page.focusList = [this] { m_listFocus->bump(); };
    page.hideList = [this] { m_listColumn->hideRows(); };
    page.seriesTitle = [this](const QString &key) { return m_sidebar->currentTitle(key); };
    page.sortRaw = [this] { return m_listColumn->sortRaw(); };
    page.renderList = [this] { renderList(); };
    page.renderDetail = [this] { renderDetail(); };
    // Takes the timeline by reference, so the list column has to outlive these views. They are
    // held by a unique_ptr and not by a Qt parent.
    m_series = std::make_unique<MeetingsSeriesViews>(m_section, std::move(views), std::move(page), *m_timeline, m_calendar);
}

QWidget *MeetingsPage::makeDetailColumn()
{
    // Builds the dock, the router that feeds it, the row selection and the pages of the stack,
    // then joins stack and dock in one column. The router comes after the dock it refers to; the
    // dock's callbacks name the router and so work only once both exist.
    MeetingQuestionDock::Actions dockActions;
    dockActions.setSeriesScope = [this](bool on) {
        // The section keeps the scope of the question, and the dock is only drawn from it, so the
        // router renders right after the switch.
        m_section.setQuestionScopeSeries(on);
        m_route->render();
    };
    dockActions.jump = [this](std::int64_t turn) { jumpToTurn(turn); };
    dockActions.openSeriesSource = [this](const SeriesSource &source) { m_route->openSource(source); };
    dockActions.returnToAnswer = [this] { m_route->returnToAnswer(); };
    dockActions.resolveLiveSource = m_services.resolveLiveSource;
    dockActions.verifySeriesSource = m_services.verifySeriesSource;
    dockActions.accountUserID = m_services.accountUserID;
    dockActions.isSignedIn = m_services.isSignedIn;
    m_dock = new MeetingQuestionDock(*m_chat, std::move(dockActions), this);
    MeetingsDockRoute::Page route;
    // The router gets questions instead of values: the selected rows, the list's title and the
    // meetings change often, and it must see them as they are when it renders.
    route.rowsSelected = [this] { return m_selection->holdsRows(); };
    route.meetingOut = [this](const QString &id) { return meetingOut(id); };
    route.listTitle = [this] { return m_listColumn->title()->text(); };
    m_route = std::make_unique<MeetingsDockRoute>(m_section, *m_detail, *m_chat, *m_dock, std::move(route));
    m_detailStack = new QStackedWidget(this);
    // The same 360 as inspectorMinimumWidth in layoutRow. Were this one larger, the column would
    // refuse a width that the split view still allows.
    m_detailStack->setMinimumWidth(360);
    m_selectionSummary = new ListSelectionSummary(m_detailStack);
    m_selectionSummary->setObjectName(QStringLiteral("meetings.selection.summary"));
    m_detailStack->addWidget(m_selectionSummary);
    MeetingsRowSelection::Page selection;
    selection.rowCommands = [this](const QSet<QString> &rowIDs) { return rowCommands(rowIDs); };
    selection.focusList = [this] { m_listFocus->bump(); };
    // Sets the flag and returns its former value, so the caller can put that back afterwards. If
    // the page is already drawing, the flag reads true before and after a nested change and isn't
    // lowered too soon.
    selection.setRendering = [this](bool rendering) { return std::exchange(m_rendering, rendering); };
    selection.renderDetail = [this] { renderDetail(); };
    // Says which row matches the detail. A capture on show wins over the stored place and gives
    // the recovery row, or no row without a job. Otherwise an upcoming event goes before a
    // meeting, the same precedence syncSelection uses. For event e1 the result is "event:e1".
    selection.currentRowID = [this]() -> std::optional<QString> {
        if (!showsMeeting())
            return m_section.recoveryJobID() ? std::optional(QStringLiteral("recovery:") + *m_section.recoveryJobID()) : std::nullopt;
        const auto place = m_section.state().meetingsPlace();
        if (place.upcoming)
            return QStringLiteral("event:") + *place.upcoming;
        return place.meeting ? std::optional(QStringLiteral("meeting:") + *place.meeting) : std::nullopt;
    };
    // The counterpart of currentRowID: the prefix decides what opens and is cut off by length, 6
    // for "event:" and 8 for "meeting:". No row clears the choice through selectUpcoming. A
    // recovery row matches none of the branches and leaves the detail as it is.
    selection.openRow = [this](const std::optional<QString> &rowID) {
        if (rowID && rowID->startsWith(QLatin1String("event:")))
            m_section.selectUpcoming(rowID->mid(6));
        else if (rowID && rowID->startsWith(QLatin1String("meeting:")))
            m_section.openMeetingRow(rowID->mid(8));
        else if (!rowID)
            m_section.selectUpcoming(std::nullopt);
    };
    // The timeline's rows are made afresh after the change, not inside it.
    selection.timelineMarksChanged = [this] {
        QTimer::singleShot(0, this, [self = QPointer<MeetingsPage>(this)] {
            if (self)
                self->renderList();
        });
    };
    // Needs the list from makeListColumn and the summary page made above, and it must exist before
    // the first renderList or renderDetail, since both call it.
    m_selection = std::make_unique<MeetingsRowSelection>(m_section, *m_list, *m_selectionSummary, std::move(selection));
    makeDetailPlaceholder();
    makeCaptureDocument();
    makeMeetingBody();
    makeUpcomingDetail();
    // There may be no overview, and then the stack gets no page for it. renderDetailView tests
    // overview() before it treats a series as chosen.
    if (MeetingSeriesOverview *overview = m_series->makeOverview(m_detailStack))
        m_detailStack->addWidget(overview);
    return new MeetingsDetailColumn(m_detailStack, m_dock, this);
}

void MeetingsPage::makeMeetingBody()
{
    // The page for a loaded meeting: a toolbar row above a scrolling document of header, notices
    // and panes. The toolbar and the document are separate widgets because MeetingReviewLayout
    // arranges them.
    m_body = new QWidget(m_detailStack);
    m_body->setObjectName(QStringLiteral("meetings.detail"));
    auto *toolbarRow = new QWidget(m_body);
    auto *toolbar = new QHBoxLayout(toolbarRow);
    auto *document = new QWidget(m_body);
    document->setObjectName(QStringLiteral("meetings.detail.document"));
    auto *v = new QVBoxLayout(document);
    v->setContentsMargins(Spacing::flush);
    makeDetailToolbar(toolbar);

    makeDetailHeader(v);

    m_panes = new MeetingPaneSwitch(m_body);
    MeetingNotesPane::Services notes;
    notes.notesEditor = m_services.notesEditor;
    notes.now = m_services.now;
    // Without a service to ask, the callback stays empty and the notes have no action to offer for
    // a passage; openContext makes the same test again for itself.
    if (m_services.askContext)
        notes.openContext = [this](const QString &passage, const QPoint &at) { openContext(passage, at); };
    notes.revealTask = [this](const TaskOut &task) {
        m_section.state().revealTask(task.id, task.listID ? std::optional<std::int64_t>(task.listID) : std::nullopt);
    };
    // Captures the section and not the page, as this report has nothing to do with the widgets.
    notes.summaryChanged = [&section = m_section](const QString &id, const QString &markdown) { section.summaryChanged(id, markdown); };
    m_notes = new MeetingNotesPane(*m_detail, std::move(notes), m_panes);
    // Notes first, transcript second: renderDetailToolbar selects them as 0 and 1, so the order of
    // the two addWidget calls is part of that agreement.
    m_panes->addWidget(m_notes);
    MeetingTranscriptPane::Services pane;
    pane.selfName = m_services.selfName;
    pane.corrections = m_services.corrections;
    pane.showNotes = [this] { m_detail->setPane(MeetingDetailModel::Pane::notes); };
    pane.saveTranscript = [this](const QString &markdown) { m_detail->saveTranscript(markdown); };
    m_transcriptPane = new MeetingTranscriptPane(std::move(pane), m_panes);
    m_panes->addWidget(m_transcriptPane);
    v->addWidget(m_panes, 1);
    // The question dock lies over the whole detail column (MeetingsDetailColumn), not this page.
    m_review = new MeetingReviewLayout(toolbarRow, document, nullptr, m_body);
    // Remembers and restores the scroll position of the document's scroll area. Which place it
    // works on is told by rememberDocumentScroll on each drawing of a meeting.
    m_documentMemory = new SessionScrollMarker(m_review->scrollArea(), SessionScrollMemory::shared());
    auto *frame = new QVBoxLayout(m_body);
    frame->setContentsMargins(Spacing::flush);
    frame->addWidget(m_review);
    m_detailStack->addWidget(m_body);
}

void MeetingsPage::makeDetailPlaceholder()
{
    // One page serves several states: loading, a failed or offline load, no meeting chosen, no
    // meetings yet, and the prompt for an upcoming event. Each drawing has to set the text, the
    // symbol, the spinner and the buttons, or something of the previous state would stay.
    m_placeholder = new QuietStateView({}, QStringLiteral("waveform"), QuietStateView::Placement::detail, false, m_detailStack);
    m_placeholder->setObjectName(QStringLiteral("meetings.detail.placeholder"));
    m_tryAgain = new QuietActionButton(pageText("Try again"), std::nullopt, ActionTone::neutral, m_placeholder);
    m_tryAgain->setObjectName(QStringLiteral("meetings.detail.tryAgain"));
    connect(m_tryAgain, &QAbstractButton::clicked, this, [this] {
        // The list is read first and the document in its completion, so the fresh document meets a
        // fresh row. The completion may run after the page has gone, hence the QPointer to the
        // model.
        m_section.reloadMeetings([detail = QPointer<MeetingDetailModel>(m_detail)] {
            if (detail)
                detail->reload();
        });
    });
    m_placeholder->addAction(m_tryAgain);
    // Without any meeting: start one (with the consent reminder under it), or write a note
    // instead; one centred column, 10 apart.
    m_firstActions = new QWidget(m_placeholder);
    m_firstActions->setObjectName(QStringLiteral("meetings.detail.first.actions"));
    auto *firstColumn = new QVBoxLayout(m_firstActions);
    firstColumn->setContentsMargins(Spacing::flush);
    firstColumn->setSpacing(10);
    auto *takeNotes = new StyledButton(m_firstActions);
    takeNotes->setLook(AppPrimaryButtonStyle{});
    takeNotes->setTitle(pageText("Take notes"));
    m_firstTakeNotes = takeNotes;
    m_firstTakeNotes->setObjectName(QStringLiteral("meetings.detail.first.takeNotes"));
    connect(m_firstTakeNotes, &QAbstractButton::clicked, this, [this] {
        // Asked again at the click, although renderTakeNotes disables the button: the answer may
        // have changed since the last drawing.
        if (m_services.takeNotes && (!m_services.canTakeNotes || m_services.canTakeNotes()))
            m_services.takeNotes();
    });
    firstColumn->addWidget(m_firstTakeNotes, 0, Qt::AlignHCenter);
    auto *consent = new capture::MeetingConsentReminder(m_firstActions);
    consent->setObjectName(QStringLiteral("meetings.detail.first.consent"));
    firstColumn->addWidget(consent, 0, Qt::AlignHCenter);
    m_writtenNote = new QuietActionButton(pageText("Start a written note"), std::nullopt, ActionTone::neutral, m_firstActions);
    m_writtenNote->setObjectName(QStringLiteral("meetings.detail.first.writtenNote"));
    connect(m_writtenNote, &QAbstractButton::clicked, this, [this] {
        if (!m_services.createNote)
            return;
        // The lambda captures nothing and gets what it needs as parameters. Parameters are kept in
        // the coroutine's frame, while captures would belong to the temporary lambda, which is
        // destroyed as soon as this statement ends.
        [](QPointer<MeetingsPage> self, std::function<QCoro::Task<QString>()> create) -> QCoro::Task<> {
            QString id;
            try {
                id = co_await create();
            } catch (...) {
                // The page may have been closed while the note was being created. A failure is
                // then dropped, since there is no section view left to show the message in.
                if (self)
                    self->m_section.setLoadErrorText(FriendlyError::message(std::current_exception()));
                co_return;
            }
            // The same test on the successful path. The note exists by then, but a closed page
            // doesn't take the window to it.
            if (!self)
                co_return;
            WindowState &state = self->m_section.state();
            state.setNotesPlace(NoteScope{});
            state.openNewNote(id);
        }(QPointer<MeetingsPage>(this), m_services.createNote);
    });
    firstColumn->addWidget(m_writtenNote, 0, Qt::AlignHCenter);
    m_placeholder->addAction(m_firstActions);
    m_detailStack->addWidget(m_placeholder);
}

void MeetingsPage::makeCaptureDocument()
{
    // Works on a copy of the capture services and fills in what the page itself provides, leaving
    // m_services as it was.
    auto capture = m_services.capture;
    // A finished capture's meeting opens in the detail.
    capture.viewMeeting = [this](const QString &meetingID) { m_section.showMeeting(meetingID); };
    // A cited turn of the capture's meeting: the meeting opens on its transcript at the turn.
    capture.transcriptJump = [this](const QString &meetingID, std::int64_t turn) {
        // The turn is stored before anything is switched, since setPane or showMeeting may already
        // lead to a drawing that looks for it. It stays until renderTranscriptModel has this
        // meeting's turns, so a slow load doesn't lose it. The last renderDetail covers a meeting
        // that is open already.
        m_pendingTurn = std::make_pair(meetingID, turn);
        m_detail->setPane(MeetingDetailModel::Pane::transcript);
        m_section.showMeeting(meetingID);
        renderDetail();
    };
    // The capture's dock and the page's own dock share one chat store, so a conversation begun
    // during the recording is there when its meeting opens.
    capture.chatStore = m_chat;
    // An editor factory given for the capture itself takes precedence; the page's is a fallback.
    // canTakeNotes follows the same rule, while the dock's actions are set outright.
    if (!capture.notesEditor)
        capture.notesEditor = m_services.notesEditor;
    capture.dockActions.resolveLiveSource = m_services.resolveLiveSource;
    capture.dockActions.verifySeriesSource = m_services.verifySeriesSource;
    capture.dockActions.accountUserID = m_services.accountUserID;
    capture.dockActions.isSignedIn = m_services.isSignedIn;
    if (!capture.canTakeNotes)
        capture.canTakeNotes = m_services.canTakeNotes;
    m_capture = new MeetingCaptureDocument(std::move(capture), m_detailStack);
    m_detailStack->addWidget(m_capture);
}

void MeetingsPage::makeDetailToolbar(QHBoxLayout *toolbar)
{
    // The tabs keep no choice of their own: one function reads the pane from the model, the other
    // writes it there. A pane changed elsewhere, as by a jump, shows up with the next refresh().
    m_tabs = new MeetingDocumentTabs(
        {[this] { return m_detail->pane() == MeetingDetailModel::Pane::transcript ? MeetingDetailPane::transcript : MeetingDetailPane::notes; },
         [this](MeetingDetailPane pane) {
             m_detail->setPane(pane == MeetingDetailPane::transcript ? MeetingDetailModel::Pane::transcript : MeetingDetailModel::Pane::notes);
         }},
        m_body);
    m_tabs->setObjectName(QStringLiteral("meetings.detail.tabs"));
    // Hidden without a transcript, the tabs keep their place: the buttons beside them stay put.
    QSizePolicy tabsPolicy = m_tabs->sizePolicy();
    tabsPolicy.setRetainSizeWhenHidden(true);
    m_tabs->setSizePolicy(tabsPolicy);
    // Opened from the Calendar page, the meeting offers the way back there.
    m_backToCalendar = new DetailActionButton(QStringLiteral("chevron.left"), pageText("Back to Calendar"), m_body);
    m_backToCalendar->setObjectName(QStringLiteral("meetings.detail.backToCalendar"));
    m_backToCalendar->setIconPointSize(13.5);
    m_backToCalendar->setTitleInset(9);
    // Hidden until renderDetailToolbar finds that the shown meeting was opened from the calendar.
    m_backToCalendar->hide();
    connect(m_backToCalendar, &QAbstractButton::clicked, this, [this] { m_section.state().switchSection(AppSection::calendar); });
    toolbar->addWidget(m_backToCalendar);
    toolbar->addWidget(m_tabs, 1);
    m_insert = new DetailCommandMenu(QStringLiteral("plus"), pageText("Insert"), m_body);
    m_insert->setAccessibilityID(QStringLiteral("meetings.detail.insert"));
    {
        // One entry for each kind of block: the title shown, the name passed to insertBlock, and
        // the icon. The middle value has to be a name the notes pane knows, so it can't be
        // reworded as freely as the title.
        static const std::tuple<const char *, const char *, const char *> blocks[] = {
            {"Heading", "heading", "textformat.size"},   {"Bullet list", "bulletList", "list.bullet"},
            {"Numbered list", "numberedList", "list.number"}, {"Checklist", "checklist", "checklist"},
            {"Quote", "quote", "text.quote"},             {"Code block", "code", "chevron.left.forwardslash.chevron.right"},
            {"Divider", "divider", "minus"},              {"Table", "table", "tablecells"},
            {"Image", "image", "photo"},                  {"PDF", "pdf", "doc"},
            {"Audio", "audio", "waveform"}};
        std::vector<Command> commands;
        for (const auto &[title, block, icon] : blocks) {
            Command c;
            c.title = QString::fromLatin1(title);
            c.id = QString::fromLatin1(block);
            c.icon = QString::fromLatin1(icon);
            // The id is copied into the lambda while the command is still whole; the command
            // itself is moved into the vector a few statements later.
            c.action = [this, name = c.id] {
                m_notes->insertBlock(name);
                renderDetail();
            };
            commands.push_back(std::move(c));
        }
        m_insert->setCommands(std::move(commands));
    }
    m_insert->hide();
    toolbar->addWidget(m_insert);
    // The Insert menu names itself only where the toolbar has room.
    m_body->installEventFilter(this);
    // The writing button and its helper exist only with the title writing service. Everything that
    // touches m_writing tests it for null first.
    if (m_services.titleWriting) {
        m_writing = new AIActionsButton(*m_services.titleWriting, m_body);
        m_writing->setObjectName(QStringLiteral("meetings.detail.writing"));
        m_writing->model().setFeedback(ActionFeedbackHost::storeFor(this));
        m_writing->hide();
        toolbar->addWidget(m_writing);
        m_writingDetail = std::make_shared<MeetingNotesWritingDetail>();
        // The helper is shared with the writing model's inputs and may be held after the page is
        // gone. Its functions therefore check this pointer and answer with no meeting, an empty
        // text or false.
        QPointer<MeetingsPage> self(this);
        m_writingDetail->shownMeetingID = [self]() -> std::optional<QString> {
            if (!self || !self->m_detail->content())
                return std::nullopt;
            return self->m_detail->content()->id;
        };
        m_writingDetail->currentText = [self](bool summary) {
            if (!self || !self->m_detail->content())
                return QString();
            // Text still in the editor is handed to the model first, so a rewrite starts from what
            // the user sees. Flushing can change the content, which is why it is fetched and
            // tested a second time afterwards.
            self->m_notes->flush();
            const auto &content = self->m_detail->content();
            return content ? (summary ? content->notes : content->personalNotes) : QString();
        };
        // True only if the page still exists and the model accepted the text. The flag picks the
        // document: the meeting's notes for a summary, otherwise the personal notes.
        m_writingDetail->rewrite = [self](bool summary, const QString &text) {
            return self && self->m_detail->rewriteDocument(summary ? MeetingDetailModel::Kind::meetingNotes
                                                                   : MeetingDetailModel::Kind::meetingPersonalNotes,
                                                           text);
        };
        m_writingDetail->probe = m_services.retitleProbe;
    }
    m_followUp = new DetailActionButton(QStringLiteral("envelope"), pageText("Draft a follow-up email"), m_body);
    m_followUp->setObjectName(QStringLiteral("meetings.detail.follow-up"));
    m_followUp->hide();
    connect(m_followUp, &QAbstractButton::clicked, this, &MeetingsPage::openFollowUp);
    m_more = new DetailCommandMenu(QStringLiteral("ellipsis"), pageText("More options"), m_body);
    m_more->setObjectName(QStringLiteral("meetings.detail.more"));
    // A function rather than a fixed list, because the entries depend on the meeting, its row, the
    // pane and a copy just made.
    m_more->setCommandSource([this] { return moreCommands(); });
    // The follow-up and More options keep together, 6 apart, at their own size.
    auto *trailing = new QHBoxLayout;
    trailing->setSpacing(6);
    trailing->addWidget(m_followUp);
    trailing->addWidget(m_more);
    toolbar->addLayout(trailing);
}

void MeetingsPage::makeDetailHeader(QVBoxLayout *v)
{
    // Adds the parts of the document's head from top to bottom: title block, details line, notice,
    // failure card. The last two start hidden, and renderMeetingHeader shows them as the meeting's
    // state asks.
    m_header = new MeetingDocumentHeader(m_body);
    v->addWidget(m_header);
    m_details = new QLabel(m_body);
    m_details->setObjectName(QStringLiteral("meetings.detail.details"));
    m_details->setWordWrap(true);
    v->addWidget(m_details);
    m_notice = new QLabel(m_body);
    m_notice->setObjectName(QStringLiteral("meetings.detail.notice"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    v->addWidget(m_notice);
    // A failed meeting: what went wrong, the service's words under "Show details", and the retry,
    // on a card of its own.
    m_failureCard = new FailureCard(m_body);
    m_failureCard->setObjectName(QStringLiteral("meetings.detail.failure"));
    m_failureCard->hide();
    auto *card = new QVBoxLayout(m_failureCard);
    card->setContentsMargins(18, 18, 18, 18);
    card->setSpacing(14);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(9);
    m_failureIcon = new QLabel(m_failureCard);
    m_failureIcon->setObjectName(QStringLiteral("meetings.detail.failure.icon"));
    heading->addWidget(m_failureIcon, 0, Qt::AlignVCenter);
    m_failureTitle = new QLabel(pageText("Couldn't prepare the notes"), m_failureCard);
    m_failureTitle->setObjectName(QStringLiteral("meetings.detail.failure.title"));
    m_failureTitle->setFont(Typography::font(15, QFont::DemiBold));
    m_failureTitle->setWordWrap(true);
    heading->addWidget(m_failureTitle, 1, Qt::AlignVCenter);
    card->addLayout(heading);
    m_failureMessage = new QLabel(m_failureCard);
    m_failureMessage->setObjectName(QStringLiteral("meetings.detail.failure.message"));
    m_failureMessage->setWordWrap(true);
    m_failureMessage->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    m_failureMessage->hide();
    card->addWidget(m_failureMessage);
    // Made without a parent because the disclosure group takes it as its content. The text can be
    // selected, so the service's exact words can be copied.
    m_failureRaw = new QLabel;
    m_failureRaw->setObjectName(QStringLiteral("meetings.detail.failure.raw"));
    m_failureRaw->setWordWrap(true);
    m_failureRaw->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_failureRaw->setFont(Typography::monospaced(11));
    m_failureDetails = new AppDisclosureGroup(pageText("Show details"), m_failureRaw, DisclosureHoverTreatment::row, 0, m_failureCard);
    m_failureDetails->setObjectName(QStringLiteral("meetings.detail.failure.details"));
    m_failureDetails->hide();
    card->addWidget(m_failureDetails);
    // The accent-tinted action: the clockwise arrow, a spinner and "Retrying…" while it runs.
    m_retry = new DetailActionButton(QStringLiteral("arrow.clockwise"), QString(), m_failureCard);
    m_retry->setObjectName(QStringLiteral("meetings.detail.retry"));
    m_retry->setStyle(HeaderActionStyle::appPrimary);
    connect(m_retry, &QAbstractButton::clicked, this, [this] {
        const auto &content = m_detail->content();
        // The retry works on the listed meeting, not on the document, as the failed stage is known
        // there. Without a document or a row for it, the click does nothing.
        const auto meeting = content ? meetingOut(content->id) : std::nullopt;
        if (!meeting)
            return;
        // After the retry the list is read again, and the document only in that reading's
        // completion, so the new status and the new content arrive in that order.
        m_detail->retry(*meeting, [this] {
            m_section.reloadMeetings([detail = QPointer<MeetingDetailModel>(m_detail)] {
                if (detail)
                    detail->reload();
            });
        });
    });
    card->addWidget(m_retry, 0, Qt::AlignLeft);
    v->addWidget(m_failureCard);
    v->addSpacing(0);
}

void MeetingsPage::makeUpcomingDetail()
{
    UpcomingMeetingDetail::Actions upcoming;
    // Here the event to record is handed on, so this is takeNotesFor; the header and placeholder
    // buttons use takeNotes, which names no event.
    upcoming.takeNotes = m_services.takeNotesFor;
    upcoming.canTakeNotes = m_services.canTakeNotes;
    // Opened from the calendar page, the event offers the way back there.
    upcoming.returnToCalendar = [this] { m_section.state().switchSection(AppSection::calendar); };
    // The way back is offered only while the calendar is enabled and the event shown is the one
    // the calendar opened. Choosing another event in the list makes the ids differ and takes the
    // offer away.
    upcoming.openedFromCalendar = [this](const UpcomingEvent &event) {
        return m_services.calendarAppEnabled && m_services.calendarAppEnabled()
               && m_section.state().meetingsPlace().calendarMeetingOrigin == event.id();
    };
    // Copies the preparation service into the lambda instead of reading it through the page.
    // Without the service no draft function is set.
    if (const auto preparation = m_services.preparation)
        upcoming.preparationDraft = [preparation](const UpcomingEvent &event) { return preparation->draft(event); };
    upcoming.accountUserID = m_services.accountUserID;
    upcoming.history = m_services.upcomingHistory;
    // A meeting recorded for the event opens in the past meetings.
    upcoming.openMeeting = [this](const MeetingOut &meeting) {
        const QString id = meeting.id;
        // Put off to the next turn of the event loop, because revealing the meeting swaps out the
        // upcoming page whose own handler is still running. The id is copied out first, as the
        // meeting passed in may not last that long. openRecordedMeeting below does the same.
        QTimer::singleShot(0, this, [this, id] { m_section.revealMeeting(id); });
    };
    upcoming.now = m_services.now;
    // An event already recorded opens its meeting rather than starting a second recording.
    if (m_services.captureJobs)
        upcoming.recordedMeeting = [this](const UpcomingEvent &event) {
            // Looks through the capture jobs on this computer for one that belongs to the event.
            // The server identity and the account's address go along, so the match can be limited
            // to the present account; a missing service gives an empty or absent value.
            return MeetingLocalCaptureMembership::recordedMeeting(m_services.captureJobs(), event,
                                                                  m_services.serverIdentity ? m_services.serverIdentity() : QString(),
                                                                  m_services.accountEmail ? m_services.accountEmail() : std::nullopt);
        };
    upcoming.serviceRecordedMeeting = m_services.recordedEventMeeting;
    upcoming.notesEditor = m_services.notesEditor;
    upcoming.openRecordedMeeting = [this](const QString &meetingID) {
        QTimer::singleShot(0, this, [this, meetingID] { m_section.revealMeeting(meetingID); });
    };
    m_upcomingDetail = new UpcomingMeetingDetail(std::move(upcoming), m_detailStack);
    m_detailStack->addWidget(m_upcomingDetail);
}

// --- list ------------------------------------------------------------------------------------

void MeetingsPage::syncSelection()
{
    // Carries the window's chosen meeting over to the detail model and notices when the service
    // has moved it on. It runs before each drawing prompted by the section or the window, so it
    // does nothing expensive when nothing has changed. An upcoming event on show counts as no
    // meeting.
    const auto place = m_section.state().meetingsPlace();
    const std::optional<QString> selection = place.upcoming ? std::nullopt : place.meeting;
    if (selection != m_detail->selection()) {
        // Typed text belongs to the meeting that is being left. It must be handed over before
        // select() changes the model, or it would be lost or counted for the next meeting.
        m_notes->flush();
        m_detail->select(selection);
    }
    // The service writes a recorded meeting's transcript (and may write its notes) as it
    // processes it: the shown meeting is read again when the list reports a new status for it.
    const auto meeting = selection ? meetingOut(*selection) : std::nullopt;
    // Pairs the id with the status so that two meetings are not compared with each other. Going
    // from (m1, A) to (m1, B) reads the document again; going from (m1, A) to (m2, B) doesn't,
    // because select() has already taken care of the new one.
    const std::optional<std::pair<QString, QString>> status =
        meeting ? std::optional(std::pair(meeting->id, meeting->status.rawValue())) : std::nullopt;
    if (status && m_shownStatus && m_shownStatus->first == status->first && m_shownStatus->second != status->second)
        m_detail->reload();
    // A selected meeting that is missing from the list for a moment gives no status, and then the
    // last one is kept. If it returns with another status, the change is still noticed. With
    // nothing selected the memory is cleared.
    if (status || !selection)
        m_shownStatus = status;
}

void MeetingsPage::renderList()
{
    const auto place = m_section.state().meetingsPlace();
    // Another section shows: the list is made when this page shows again, not on every change
    // the window goes through meanwhile (a section switch among them).
    if (m_shownOnce && m_section.state().displayedAppSection() != AppSection::meetings) {
        // Selecting by keyboard must still be switched off when another section comes up, so this
        // part isn't put off with the rows.
        watchListSelection(place);
        m_listStale = true;
        return;
    }
    m_listStale = false;
    // Stays raised while the header and rows are replaced, and each way out of this function below
    // has to lower it. Left raised, it would make the list take the user's own clicks for a
    // redraw.
    m_rendering = true;
    watchListSelection(place);
    renderListTitle(place);
    m_listColumn->renderHeader(place);
    renderTakeNotes();
    // A series chosen anew, after another list, opens on its default row again.
    const auto kind = place.collection.kind;
    // Leaving the series lists, or going to the archive, forgets that a default row was already
    // chosen. While the same series stays on show this isn't reached, so a redraw doesn't move the
    // user off the row they picked.
    if (place.archived || (kind != MeetingsCollection::Kind::series && kind != MeetingsCollection::Kind::localSeries))
        m_series->forgetAutoSelection();
    // True means the series timeline has drawn the rows and the plain list is not needed. The
    // selection is pruned on both paths, after the rows are known, so it holds no row that has
    // gone.
    if (m_series->renderTimeline()) {
        m_selection->prune();
        m_rendering = false;
        return;
    }
    m_listColumn->renderRows();
    m_selection->prune();
    m_rendering = false;
}

void MeetingsPage::watchListSelection(const WindowState::MeetingsPlace &place)
{
    // Without a sign-in service the user counts as signed in. The keys work only while the
    // meetings section is displayed, or a shortcut pressed in another section would act on rows
    // nobody sees.
    m_listColumn->setSelectionKeysActive((!m_services.isSignedIn || m_services.isSignedIn())
                                         && m_section.state().displayedAppSection() == AppSection::meetings);
    m_selection->watch(place);
}

void MeetingsPage::renderListTitle(const WindowState::MeetingsPlace &place)
{
    // A general title is set first and stands for the archive, for the collection of all meetings,
    // and wherever the sidebar knows no title. Other collections replace it below with their own.
    m_listColumn->setTitle(place.archived ? pageText("Archived") : pageText("Past meetings"));
    layoutRow();
    // The archive is a flag on the place and not a collection, so it gets a key of its own here.
    // Otherwise the sidebar would mark the collection that was open before.
    const QString shownKey = place.archived ? QStringLiteral("archived") : place.collection.key();
    m_sidebar->showCollection(shownKey);
    if (!place.archived && place.collection.kind != MeetingsCollection::Kind::all) {
        if (const std::optional<QString> current = m_sidebar->currentTitle())
            m_listColumn->setTitle(*current);
    }
}

void MeetingsPage::layoutRow()
{
    // The split view is made late in the constructor. A drawing asked for before then has nothing
    // to lay out.
    if (!m_sections)
        return;
    app::AppSections::Configuration c;
    c.selection = QStringLiteral("0");
    // One fixed section, always selected. The functions return the widgets that already exist, so
    // applying the configuration again on each drawing rearranges them without making new ones.
    c.sections = {{QStringLiteral("0"), [this] { return m_listColumn; }}};
    c.minimumContentWidth = 240;
    c.preferredContentWidth = 280;
    c.contentHoldingPriority = 300;
    c.preservesContentWidth = true;
    c.autosaveName = QStringLiteral("meetings-organizer-v1");
    c.inspectorPresented = true;
    c.inspectorMinimumWidth = 360;
    c.inspectorMaximumWidth = QWIDGETSIZE_MAX;
    // The detail can't be folded away and has no upper width, so extra window width can go to it
    // while the list keeps its own. It needs at least 360, the list 240 and the sidebar, when
    // shown, 188.
    c.inspectorCanCollapse = false;
    c.inspector = [this] { return m_detailColumn; };
    app::AppSections::Sidebar sidebar;
    // Read from the window state each time, so the window's sidebar command takes effect with the
    // next drawing of the list. The callback in the constructor writes the same state when the
    // sidebar is dragged.
    sidebar.presented = !m_section.state().sectionSidebarCollapsed(AppSection::meetings);
    sidebar.make = [this] { return m_sidebar; };
    sidebar.minimumWidth = 188;
    sidebar.maximumWidth = QWIDGETSIZE_MAX;
    sidebar.preferredWidth = 220;
    c.sidebar = sidebar;
    c.sidebarIsContentList = true;
    m_sections->apply(c);
}

void MeetingsPage::renderTakeNotes()
{
    // Without the service, taking notes is allowed. A reason is asked for only when it is blocked,
    // so the help falls back to the plain label as soon as recording is possible again.
    const bool enabled = !m_services.canTakeNotes || m_services.canTakeNotes();
    const std::optional<QString> reason = !enabled && m_services.takeNotesBlockedReason ? m_services.takeNotesBlockedReason() : std::nullopt;
    // The header's button and the placeholder's are kept in step here. The cast gives both entries
    // one type, which the braced list needs.
    for (QAbstractButton *button : {m_listColumn->takeNotesButton(), static_cast<QAbstractButton *>(m_firstTakeNotes)}) {
        // A header action is turned off through its own state, which draws it off and which its
        // next restyle keeps; a plain disable would be undone by that restyle.
        if (auto *action = qobject_cast<DetailActionButton *>(button))
            action->setActionEnabled(enabled);
        else
            button->setEnabled(enabled);
        // A disabled button still shows its help: it says what keeps it off.
        button->setToolTip(reason.value_or(pageText("Take notes")));
        button->setAccessibleDescription(reason.value_or(QString()));
    }
    // The event page has its own button. It is refreshed only while it holds an event, and the
    // test for null covers the time before that page is made.
    if (m_upcomingDetail && m_upcomingDetail->event())
        m_upcomingDetail->refreshTakeNotes();
}

void MeetingsPage::rowActivated(QListWidgetItem *item)
{
    // Activating a single row ends a selection of several. Every branch that goes on to open
    // something waits for the next turn of the event loop, because opening rebuilds the list while
    // it is still delivering this item's signal; that's why ids are copied and the item isn't
    // kept.
    m_selection->clear();
    const QString rowID = item->data(kRowIDRole).toString();
    if (rowID.startsWith(QLatin1String("event:"))) {
        const QString eventID = rowID.mid(6);
        QTimer::singleShot(0, this, [this, eventID] {
            // Compared when the call runs and not when it was queued: a second click may have
            // opened the same event by then.
            if (m_section.state().meetingsPlace().upcoming != eventID)
                m_section.selectUpcoming(eventID);
        });
        return;
    }
    if (rowID.startsWith(QLatin1String("recovery:"))) {
        const QString jobID = rowID.mid(9);
        QTimer::singleShot(0, this, [this, jobID] {
            // The job is set before the mode changes, because renderDetailView gives that job to
            // the capture page once the mode is recording. The meeting selection is cleared so
            // that no row of the list seems open beside it.
            m_section.setRecoveryJobID(jobID);
            m_section.state().setMeetingSelection(std::nullopt);
            m_section.setMode(MeetingsSection::DetailMode::recording);
            m_listFocus->bump();
        });
        return;
    }
    const QString id = meetingOfListRow(rowID);
    if (id.isEmpty())
        return;
    // The open meeting's row again: only a search hit inside its transcript has somewhere to go.
    if (const auto listed = meetingOut(id); currentMeeting() == id && !(listed && listed->matchAt))
        return;
    // The rows are made again by the change: not inside the list's own signal.
    QTimer::singleShot(0, this, [this, id] {
        // A hit in the meeting that is already open skips the opening and only jumps.
        if (currentMeeting() != id)
            m_section.openMeetingRow(id);
        // A search hit inside the transcript opens it at the match.
        const auto listed = meetingOut(id);
        if (listed && listed->matchAt) {
            // The match is kept with its meeting's id, before setPane can lead to a drawing. If
            // the transcript isn't here yet, it waits for a later drawing, and one for another
            // meeting leaves it alone.
            m_pendingJump = std::make_pair(id, *listed->matchAt);
            m_detail->setPane(MeetingDetailModel::Pane::transcript);
            renderDetail();
        }
    });
}

bool MeetingsPage::showsMeeting() const
{
    return m_section.mode() == MeetingsSection::DetailMode::meeting;
}

std::optional<QString> MeetingsPage::currentMeeting() const
{
    // While the detail shows a capture, the selection it keeps is no row of the list's: a tap
    // on that meeting's row opens it.
    return showsMeeting() ? m_section.state().meetingsPlace().meeting : std::nullopt;
}

// Searches the section's list from the front and returns a copy, so the result stays good when the
// list is replaced. A meeting opened through a cited source may not be in the list; it is looked
// for next. No result means that neither knows the id, and callers must allow for that.
std::optional<MeetingOut> MeetingsPage::meetingOut(const QString &id) const
{
    for (const MeetingOut &meeting : m_section.meetings())
        if (meeting.id == id)
            return meeting;
    if (m_section.sourceMeeting() && m_section.sourceMeeting()->id == id)
        return m_section.sourceMeeting();
    return std::nullopt;
}

void MeetingsPage::prepareRowMenu(const QString &rowID)
{
    // Focus goes to the list even when there turns out to be no menu to prepare, so keys pressed
    // next act on the rows.
    m_listFocus->bump();
    if (m_selection->state().engaged && m_selection->state().ids.contains(rowID))
        return;
    // Only a meeting's row has a menu of its own.
    const QString id = meetingOfListRow(rowID);
    // A row that is already open needs no activation, unless a selection of several is engaged,
    // which activating has to clear.
    if (id.isEmpty() || (currentMeeting() == id && !m_selection->state().engaged))
        return;
    // The item is looked up by its id at this moment, as rows are remade on each drawing. At most
    // one row is activated, and an id that is no longer in the list leaves things as they are.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(kRowIDRole).toString() == rowID) {
            rowActivated(m_list->item(i));
            return;
        }
}

std::vector<Command> MeetingsPage::rowCommands(const QSet<QString> &rowIDs)
{
    // A series' occurrences first, then the upcoming list's events.
    std::vector<UpcomingEvent> events;
    const auto place = m_section.state().meetingsPlace();
    const auto kind = place.collection.kind;
    if (!place.archived && (kind == MeetingsCollection::Kind::series || kind == MeetingsCollection::Kind::localSeries)) {
        // The timeline is consulted only for a series outside the archive. With another list on
        // show, its input would still describe the series drawn last, and its events would be
        // mixed in.
        const MeetingRecurringTimeline &shown = m_timeline->input().timeline;
        for (const auto *rows : {&shown.upcoming, &shown.inProgress, &shown.past})
            for (const MeetingRecurringTimeline::Row &row : *rows)
                if (row.isEvent())
                    events.push_back(row.event());
    }
    for (UpcomingEvent &event : m_listColumn->visibleUpcomingEvents())
        events.push_back(std::move(event));
    // Commands are made from ids alone, so the events gathered above are passed along for the
    // "event:" ids to be matched with their data.
    return m_rowCommands->commands(rowIDs, events);
}

void MeetingsPage::copyMeeting(const QString &meetingID)
{
    // The last argument tells a copy from an export, and exportMeeting passes true. Copying a
    // meeting that is no longer known does nothing.
    if (const auto meeting = meetingOut(meetingID))
        m_section.actions().writeMeetingsMarkdown({*meeting}, false);
}

void MeetingsPage::exportMeeting(const QString &meetingID)
{
    if (const auto meeting = meetingOut(meetingID))
        m_section.actions().writeMeetingsMarkdown({*meeting}, true);
}

void MeetingsPage::toggleArchived(const QString &meetingID)
{
    // The direction comes from the list on show: in the archive a meeting is taken out, elsewhere
    // it is put in. An id that isn't known is answered with a refusal, while an empty id, from a
    // row without a meeting, is passed over in silence.
    if (meetingOut(meetingID))
        m_section.actions().setMeetingArchived(meetingID, !m_section.state().meetingsPlace().archived);
    else if (!meetingID.isEmpty())
        m_section.actions().refuseUnknownMeeting();
}

void MeetingsPage::presentSelectionError()
{
    // Runs on every change of the section, so it must do nothing when there is no error or when
    // its dialog is already up.
    if (!m_section.actions().selectionActionError() || m_selectionError)
        return;
    m_selectionError = new AppDialogPresentation(Strings::App::couldntFinishTheSelectionAction(), false, false, this);
    m_selectionError->addAction(pageText("Close"), ButtonRole::cancel, [] {});
    // The dialog is deleted later and not at once, because this handler is called from its own
    // signal. Closing it in the section clears the error; otherwise the next change would bring
    // the dialog back.
    connect(m_selectionError, &AppDialogPresentation::dismissed, this, [this] {
        m_selectionError->deleteLater();
        m_section.actions().closeSelectionErrorDialog();
    });
    m_selectionError->setPresented(true);
}

void MeetingsPage::presentTranscriptError()
{
    const std::optional<QString> &error = m_detail->transcriptError();
    // Called from each drawing of a meeting's header, so an alert that is still up keeps a second
    // one away.
    if (!error || m_transcriptAlert)
        return;
    m_transcriptAlert = new AppDialogPresentation(pageText("Couldn't save transcript"), false, false, this);
    m_transcriptAlert->setObjectName(QStringLiteral("meetings.transcript-error"));
    m_transcriptAlert->setMessageText(*error);
    m_transcriptAlert->addAction(pageText("Close"), ButtonRole::cancel, [] {});
    // The alert is captured by its own pointer, so the handler deletes the one that was dismissed
    // whatever the member holds by then.
    connect(m_transcriptAlert, &AppDialogPresentation::dismissed, this, [this, alert = m_transcriptAlert.data()] {
        alert->deleteLater();
        m_detail->clearTranscriptError();
    });
    m_transcriptAlert->setPresented(true);
}

void MeetingsPage::presentSeriesDialogs()
{
    using Dialog = MeetingsSection::SeriesDialog;
    for (const Dialog which : {Dialog::sourceChanged, Dialog::taskError, Dialog::linkError}) {
        // The kind's enum value is the index into the stored dialogs, so the array has to have
        // room for the highest of the three values.
        QPointer<AppDialogPresentation> &shown = m_seriesDialogs[std::size_t(which)];
        if (shown)
            return;   // one notice at a time; the next once it is closed
        if (!m_section.seriesDialogShown(which))
            continue;
        auto *dialog = new AppDialogPresentation(MeetingsSection::seriesDialogTitle(which), true, false, this);
        dialog->setObjectName(QStringLiteral("meetings.series-notice"));
        dialog->addAction(Strings::App::ok(), ButtonRole::none, [] {});
        // Stored before the dialog is presented, so a change signal that arrives during
        // presentation finds it and doesn't build another.
        shown = dialog;
        connect(dialog, &AppDialogPresentation::dismissed, this, [this, which, dialog] {
            dialog->deleteLater();
            // Tells the section that the notice was seen. If the section then reports a change,
            // presentSeriesDialogs runs again and shows the next notice waiting.
            m_section.closeSeriesDialog(which);
        });
        dialog->setPresented(true);
        return;
    }
}

// Gives the scroll memory its key, made of the meeting and the pane, so that each pane of each
// meeting has a place of its own: for m1 on its notes,
// "meetings:document:m1:Ostrel.MeetingDetailPane.notes". With restore off, the remembered position
// isn't applied, which a jump needs.
void MeetingsPage::rememberDocumentScroll(const QString &meetingID, bool restore)
{
    const QString pane = m_detail->pane() == MeetingDetailModel::Pane::transcript ? QStringLiteral("Ostrel.MeetingDetailPane.transcript")
                                                                                 : QStringLiteral("Ostrel.MeetingDetailPane.notes");
    m_documentMemory->update(SessionScrollContext{QStringLiteral("meetings:document:") + meetingID + QLatin1Char(':') + pane, true,
                                                  restore, QPointF(0, 0)});
}

void MeetingsPage::deleteMeeting(const QString &meetingID)
{
    const auto meeting = meetingOut(meetingID);
    // The meeting is looked up before the question is put, so nobody is asked to confirm the
    // deletion of a meeting the section no longer knows. A refusal ends it here.
    if (!meeting)
        return;
    if (m_services.confirmDelete && !m_services.confirmDelete(this, 1))
        return;
    m_section.actions().changeMeetings({*meeting}, QStringLiteral("delete"), std::nullopt);
}

bool MeetingsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the meeting body, whose width decides whether the buttons show their
    // names. At 600 wide, Insert is named (520 or more) and Back to Calendar is an icon alone
    // (under 680). The event is passed on, so the body still lays itself out.
    if (watched == m_body && event->type() == QEvent::Resize) {
        m_insert->setTitle(m_body->width() >= 520 ? pageText("Insert") : QString());
        m_backToCalendar->setTitle(m_body->width() >= 680 ? pageText("Back to Calendar") : QString());
    }
    return QWidget::eventFilter(watched, event);
}

// --- detail ----------------------------------------------------------------------------------

bool MeetingsPage::isCalendarOrigin(const MeetingContent &content, const std::optional<MeetingOut> &meeting) const
{
    // Tells whether the shown meeting was reached from the calendar, through a task's source or
    // through an event. Without the calendar there is no page to go back to, so the answer is no.
    if (!m_services.calendarAppEnabled || !m_services.calendarAppEnabled())
        return false;
    const auto place = m_section.state().meetingsPlace();
    if (place.calendarTaskSourceID == content.id)
        return true;
    if (!place.calendarMeetingOrigin)
        return false;
    // The recording's own note of its occurrence is preferred. The listed meeting's is used when
    // the document has none, so the way back also works for a meeting without a capture context.
    std::optional<QString> occurrence = content.captureContext ? content.captureContext->occurrenceID : std::nullopt;
    if (!occurrence && meeting)
        occurrence = meeting->occurrenceID;
    // An event's occurrence id may differ from the meeting's in letter case only.
    return occurrence && occurrence->toLower() == place.calendarMeetingOrigin->toLower();
}

std::vector<Command> MeetingsPage::moreCommands()
{
    const auto &content = m_detail->content();
    // Without a loaded document there is nothing to act on and the menu is empty. Below, the
    // actions capture the id by value, since the document may be replaced while the menu is open.
    if (!content)
        return {};
    const QString id = content->id;
    const auto meeting = meetingOut(id);
    // The meeting's own flag decides. For one that isn't in the list, the list on show stands in
    // for it.
    const bool archived = meeting ? meeting->archived : m_section.state().meetingsPlace().archived;
    const auto entry = [](const QString &title, const QString &id, const char *icon) {
        Command c;
        c.title = title;
        c.id = id;
        c.icon = QString::fromLatin1(icon);
        return c;
    };
    std::vector<Command> commands;
    // "Link to series": the service's series, the meeting's own checked; only for a listed meeting.
    const bool pending = m_section.seriesLinkPending();
    const auto &choices = m_section.seriesChoices();
    Command link = entry(pageText("Link to series"), QStringLiteral("Link to series"), "link");
    if (choices.empty())
        link.help = pageText("Series from On this computer can't be linked here.");
    // An unlisted meeting gets no entries here, and the test for children further down then
    // disables the whole submenu.
    if (meeting) {
        if (!meeting->seriesID) {
            Command none = entry(pageText("Not linked to a series"), QStringLiteral("Not linked to a series"), "folder");
            none.enabled = false;
            link.children.push_back(std::move(none));
        }
        for (const MeetingSeriesChoice &choice : choices) {
            Command one = entry(choice.title.isEmpty() ? pageText("Untitled meeting") : choice.title, choice.id, "folder");
            // Ids are compared without regard to letter case, so a series is still recognised as
            // the meeting's own when the two sources spell it differently. The checked entry is
            // disabled too: choosing it would change nothing.
            one.checked = meeting->seriesID && meeting->seriesID->compare(choice.id, Qt::CaseInsensitive) == 0;
            one.enabled = !pending && !one.checked;
            one.action = [this, id, series = choice.id] { m_section.setMeetingSeries(id, series); };
            link.children.push_back(std::move(one));
        }
        if (meeting->seriesID) {
            link.children.push_back(Command::separatorLine());
            Command remove = entry(pageText("Remove from series"), QStringLiteral("Remove from series"), "xmark");
            // Held back, like the choices above, while another change of series is under way, so
            // two changes can't overlap.
            remove.enabled = !pending;
            remove.action = [this, id] { m_section.setMeetingSeries(id, std::nullopt); };
            link.children.push_back(std::move(remove));
        }
    }
    link.enabled = !pending && !link.children.empty();
    commands.push_back(std::move(link));

    Command archive = archived ? entry(pageText("Unarchive"), QStringLiteral("archive"), "arrow.uturn.backward")
                               : entry(pageText("Archive"), QStringLiteral("archive"), "archivebox");
    // A meeting still in progress can't be archived. One that is archived can be brought back
    // whatever its state, and for an unlisted one no progress is known, so the entry stays on.
    // Delete below treats progress the same way.
    archive.enabled = archived || !meeting || !MeetingsSelectionActions::inProgress(*meeting);
    archive.action = [this, id] { toggleArchived(id); };
    commands.push_back(std::move(archive));

    // The text for the pane on show, fetched while the menu is made. The copy action holds this
    // very text, so it copies what belonged to the label the user read.
    const auto active = m_detail->activeText(meeting);
    Command copy = entry(m_copied                                                     ? pageText("Copied")
                         : m_detail->pane() == MeetingDetailModel::Pane::transcript ? pageText("Copy transcript")
                                                                                     : pageText("Copy notes"),
                         QStringLiteral("copy"), m_copied ? "checkmark" : "doc.on.doc");
    copy.enabled = active.has_value();
    copy.action = [this, active] {
        if (!active || !m_services.copyText)
            return;
        m_services.copyText(*active);
        // "Copied" for a second and a half; each copy's own reset ends it.
        m_copied = true;
        QTimer::singleShot(1500, this, [this] { m_copied = false; });
    };
    commands.push_back(std::move(copy));

    Command exportNote = entry(pageText("Export note…"), QStringLiteral("export"), "square.and.arrow.up");
    exportNote.action = [this, id] { exportMeeting(id); };
    commands.push_back(std::move(exportNote));
    commands.push_back(Command::separatorLine());
    Command remove = entry(pageText("Delete"), QStringLiteral("delete"), "trash");
    remove.enabled = !meeting || !MeetingsSelectionActions::inProgress(*meeting);
    remove.action = [this, id] { deleteMeeting(id); };
    commands.push_back(std::move(remove));
    return commands;
}

QWidget *MeetingsPage::shownDetail() const
{
    return m_detailStack->currentWidget();
}

void MeetingsPage::renderDetail()
{
    // The drawing proper has several early ways out. It is kept in a function of its own so that
    // the dock and the tab order below are brought up to date after each of them.
    renderDetailView();
    // The dock lies over whatever the column shows, a series' own page included.
    m_route->render();
    // Drawn at the bottom, it is read after the page; the page's controls may be made after it.
    keepLastInTabOrder(m_dock, m_detailColumn);
}

// no comment
void MeetingsPage::renderDetailView()
{
    const auto place = m_section.state().meetingsPlace();
    // A series' own occurrences are asked first, then the store of upcoming events. An event named
    // by the place but found in neither stays unset, which leads to the prompt and not to the
    // event page.
    std::optional<UpcomingEvent> event = m_series->occurrence(place);
    if (!event && place.upcoming && m_services.upcoming)
        event = m_services.upcoming->event(*place.upcoming);
    const MeetingDetailModel &d = *m_detail;
    MeetingsPageSpec::DetailViewInput input;
    input.rowsSelected = m_selection->holdsRows();
    input.recording = m_section.mode() == MeetingsSection::DetailMode::recording;
    input.upcomingEventKnown = event.has_value();
    // The series' page is for a series outside the archive with no meeting opened in it. Opening
    // one of its meetings turns this off and the meeting shows instead.
    input.seriesChosen = m_series->overview() && !place.archived && !place.meeting && place.collection.kind == MeetingsCollection::Kind::series;
    input.hasContent = d.content().has_value();
    // Covers an event id that can no longer be found and the upcoming list with nothing chosen in
    // it. Place upcoming = e9 with no e9 in the store gives true.
    input.upcomingUnchosen = (place.upcoming && !event) || (place.collection.kind == MeetingsCollection::Kind::upcoming && !place.meeting);
    // The choice is made from these plain values in one function, so the order of precedence
    // between the views is kept there and not in this switch.
    const MeetingsDetailView view = MeetingsPageSpec::detailView(input);
    switch (view) {
    case MeetingsDetailView::selectionSummary:
        m_selection->renderSummary();
        m_detailStack->setCurrentWidget(m_selectionSummary);
        return;
    case MeetingsDetailView::recording:
        m_capture->setJobID(m_section.recoveryJobID());
        m_capture->refresh();
        m_detailStack->setCurrentWidget(m_capture);
        return;
    case MeetingsDetailView::upcoming: {
        UpcomingMeetingStore *store = m_services.upcoming;
        // True when the event on show is the one the store has held on to and its selection has
        // gone stale, so the page can present it as a saved copy. The ids must agree, or the mark
        // would land on another event.
        const bool saved = store && store->retainedSelection() && store->retainedSelection()->id() == *place.upcoming && store->selectionIsStale();
        m_upcomingDetail->show(*event, saved, m_services.now ? m_services.now() : Date::now());
        m_detailStack->setCurrentWidget(m_upcomingDetail);
        return;
    }
    case MeetingsDetailView::upcomingPrompt:
        m_series->leaveOverview();
        // The placeholder is shared with renderPlaceholder, which may have left its buttons
        // visible. They don't belong to this prompt.
        m_tryAgain->hide();
        m_firstActions->hide();
        m_placeholder->setContent(MeetingsPageSpec::upcomingPrompt());
        m_placeholder->setSymbol(QStringLiteral("calendar"));
        m_placeholder->setLoading(false);
        m_detailStack->setCurrentWidget(m_placeholder);
        return;
    case MeetingsDetailView::seriesOverview:
        m_series->renderOverview();
        m_detailStack->setCurrentWidget(m_series->overview());
        return;
    case MeetingsDetailView::placeholder:
    case MeetingsDetailView::meeting:
        m_series->leaveOverview();
        break;
    }
    if (view == MeetingsDetailView::placeholder) {
        renderPlaceholder();
        return;
    }
    const auto &content = d.content();
    if (!followTranscriptPresence(*content))
        return;   // drawn again on the notes
    // Raised only after the pane has been settled above, as that check may return for another
    // drawing. It covers the filling of editors and tabs, whose signals are not the user's.
    m_rendering = true;
    m_detailStack->setCurrentWidget(m_body);
    const auto meeting = meetingOut(content->id);
    renderMeetingHeader(content, meeting);
    renderDetailToolbar(content, meeting);
    // Editors take the content only for another meeting or after the notes were rewritten, so
    // typing is never overwritten by its own echo.
    const bool fresh = m_notes->isFresh(content->id);
    // A jump on its way is never overridden by a remembered place.
    const auto &pendingSource = m_section.pendingSeriesSource();
    // Either a cited source or a waiting turn for this meeting counts as a jump. One that waits
    // for another meeting doesn't, and the remembered position is restored as usual.
    const bool jumping = (pendingSource && pendingSource->meetingID == content->id) || (m_pendingTurn && m_pendingTurn->first == content->id);
    rememberDocumentScroll(content->id, !jumping);
    if (!landPendingSource(content))
        return;   // drawn again for the pane
    // Comes after the landing, which may have changed the pane, and after the header and toolbar,
    // which make the editors this fills.
    m_notes->setContent(*content, meeting, fresh);
    m_rendering = false;

    // The transcript is drawn last and outside the guarded part, because a jump from here may
    // switch the pane and cause a further drawing.
    renderTranscriptModel(content);
}

void MeetingsPage::renderPlaceholder()
{
    const MeetingDetailModel &d = *m_detail;
    // The spec turns five facts into the texts and buttons: the load error, being offline,
    // loading, whether any meeting exists, and whether a note can be created. The last one keeps
    // "Start a written note" from being offered without the service behind it.
    const MeetingsPlaceholderSpec quiet = MeetingsPageSpec::placeholder(
        {d.loadError(), d.contentOffline(), d.loading(), !m_section.meetings().empty(), bool(m_services.createNote)});
    m_tryAgain->setVisible(quiet.showsTryAgain);
    m_firstTakeNotes->setVisible(quiet.showsTakeNotes);
    renderTakeNotes();
    m_writtenNote->setVisible(quiet.showsWrittenNote);
    // The consent reminder goes with "Take notes".
    m_firstActions->findChild<QWidget *>(QStringLiteral("meetings.detail.first.consent"))->setVisible(quiet.showsTakeNotes);
    // The group is shown as soon as one of its buttons is; hidden as a whole, it leaves no gap in
    // the placeholder.
    m_firstActions->setVisible(quiet.showsTakeNotes || quiet.showsWrittenNote);
    m_placeholder->setContent(quiet.content);
    m_placeholder->setSymbol(quiet.symbol);
    m_placeholder->setLoading(quiet.state == MeetingsPlaceholderSpec::State::loading);
    m_detailStack->setCurrentWidget(m_placeholder);
    // With no meeting on show, both panes let go of the one they held, so its text can't be taken
    // for the next meeting's.
    m_notes->forgetShown();
    m_transcriptPane->clear();
}

void MeetingsPage::renderMeetingHeader(const std::optional<MeetingContent> &content, const std::optional<MeetingOut> &meeting)
{
    const MeetingDetailModel &d = *m_detail;
    // Remembers the last row known for this meeting. If the list is reloaded without it for a
    // moment, the header keeps its details instead of losing them; a document with another id
    // drops the memory, so nothing of one meeting is shown for the next.
    if (meeting)
        m_headerMeeting = meeting;
    else if (m_headerMeeting && m_headerMeeting->id != content->id)
        m_headerMeeting.reset();
    const std::optional<MeetingOut> &shown = m_headerMeeting;
    const MeetingDetailHeaderSpec headerSpec =
        MeetingsPageSpec::detailHeader(*content, shown, m_services.now ? m_services.now() : Date::now(), m_calendar);
    MeetingDocumentHeader::Content header;
    header.title = headerSpec.title;
    header.attendees = QStringList(content->attendees.begin(), content->attendees.end());
    header.retitleID = content->id;
    // Left empty when a retitle isn't possible, so the header has nothing to offer. The handler
    // reads the document again at the click, since the one drawn here may be outdated by then.
    if (retitleAllowed(*content, shown))
        header.onRetitle = [this](const QString &) {
            if (const auto &shown = m_detail->content())
                m_retitle->begin(*shown);
        };
    m_header->setContent(std::move(header));
    renderTitleHost(*content, shown);
    m_details->setText(headerSpec.details);

    m_notes->renderChecklist(*content, meeting);
    // Uses the row as it is now and not the remembered one, so a failure that belongs to an old
    // row isn't shown again.
    const MeetingDetailNoticeSpec notice = MeetingsPageSpec::detailNotice(meeting, d.actionError());
    presentTranscriptError();
    m_failureCard->setVisible(notice.failed);
    m_failureMessage->setVisible(notice.failure.has_value());
    m_failureDetails->setVisible(notice.failure.has_value());
    if (notice.failure) {
        // The card gives the readable version of the message, and the disclosure keeps the
        // service's own text unchanged for those who need it.
        m_failureMessage->setText(FriendlyError::messageFromText(*notice.failure));
        m_failureRaw->setText(*notice.failure);
    }
    if (notice.failed) {
        // The icon is a pixmap with its colour drawn in, so it is made anew at each drawing, in
        // the colours of the present appearance and at the screen's pixel ratio.
        const Appearance a = Environment::appearance(m_failureCard);
        m_failureIcon->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 15, SystemColors::color(SystemColor::red, a),
                                               false, m_failureCard->devicePixelRatioF()));
        m_retry->setBusy(d.retrying());
        // The label names the stage that failed, which only the listed meeting knows. This relies
        // on the notice being marked as failed only when there is such a meeting.
        m_retry->setTitle(d.retrying() ? pageText("Retrying…") : MeetingDetailModel::retryLabel(meeting->failedStage()));
        m_retry->setAccessibleName(m_retry->title());
    }
    m_notice->setText(notice.notice);
    m_notice->setVisible(!notice.notice.isEmpty());
}

void MeetingsPage::renderDetailToolbar(const std::optional<MeetingContent> &content, const std::optional<MeetingOut> &meeting)
{
    const MeetingDetailModel &d = *m_detail;
    const bool transcriptPane = d.pane() == MeetingDetailModel::Pane::transcript;
    m_backToCalendar->setVisible(isCalendarOrigin(*content, meeting));
    // The editors are made on demand, and this comes before the next statement because Insert is
    // offered only if there is a summary editor to insert into.
    m_notes->ensureRichEditors(m_body, m_review->scrollArea());
    m_insert->setVisible(!transcriptPane && m_notes->summaryEditor());
    // The section asked the service for this when the meeting was chosen, and its answer redraws
    // the detail; until then the button follows the value at hand.
    m_followUp->setVisible(m_section.followers().followUpOn());
    m_review->setNotesMode(!transcriptPane);
    if (m_writing) {
        m_writing->setVisible(!transcriptPane);
        // A new meeting or new notes; the open review stays while the same text shows.
        AIActionsModel::Inputs writing = meetingNotesWritingInputs(*content, MeetingDetailModel::hasSummary(*content, meeting), m_writingDetail);
        const AIActionsModel::Inputs &shown = m_writing->model().inputs();
        // Inputs are replaced only when the text or the feedback key differs. Setting equal ones
        // would throw away a proposal the user is still looking at, as this runs on each drawing.
        if (writing.noteBody != shown.noteBody || writing.feedbackKey != shown.feedbackKey)
            m_writing->model().setInputs(std::move(writing));
    }
    // Only a meeting with a transcript has a second pane to switch to.
    m_tabs->setVisible(MeetingDetailModel::hasTranscript(*content));
    m_tabs->refresh();
    // The index follows the order in which makeMeetingBody added the panes.
    m_panes->setCurrentIndex(transcriptPane ? 1 : 0);
    // The stack takes the shown pane's height only: long notes behind the transcript would
    // otherwise stretch it past the window, where it does not scroll.
    for (int i = 0; i < m_panes->count(); ++i) {
        const QSizePolicy::Policy policy = i == m_panes->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        m_panes->widget(i)->setSizePolicy(policy, policy);
    }
}

bool MeetingsPage::followTranscriptPresence(const MeetingContent &content)
{
    // The meeting's pane is first shown when the body comes up or shows another meeting; then,
    // and whenever the transcript goes away, a meeting without one is read on its notes.
    const bool firstShown = m_detailStack->currentWidget() != m_body || !m_transcriptPresence || m_transcriptPresence->first != content.id;
    // Returns false when it has moved a meeting without a transcript from the transcript pane to
    // its notes; the caller then stops, because the pane change draws the page again. True means
    // the pane can stay.
    const bool has = MeetingDetailModel::hasTranscript(content);
    // The test for a first showing comes first, and it is true when nothing was recorded, so the
    // recorded pair exists whenever it is read here. With (m1, true) recorded and no transcript
    // now, this is a change.
    const bool changed = !firstShown && m_transcriptPresence->second != has;
    // Recorded before the pane is switched, since that can start another drawing which must find
    // the present state and not the former one.
    m_transcriptPresence = std::make_pair(content.id, has);
    // A user who opens the transcript pane later isn't sent back on each drawing: outside a first
    // showing, only a change in the transcript's presence leads here.
    if ((firstShown || changed) && !has && m_detail->pane() == MeetingDetailModel::Pane::transcript) {
        m_detail->setPane(MeetingDetailModel::Pane::notes);
        return false;
    }
    return true;
}

bool MeetingsPage::landPendingSource(const std::optional<MeetingContent> &content)
{
    const MeetingDetailModel &d = *m_detail;
    // Once for each newly shown meeting, and only when its content has been freshly read. The id
    // is noted before the call, so a drawing caused by it doesn't enter again.
    if (d.freshContentMeetingID() == content->id && m_sourceReturnChecked != content->id) {
        m_sourceReturnChecked = content->id;
        m_route->restoreWayBack(content->id);
    }
    // A cited source lands once its meeting's content is freshly here: a transcript turn, or the
    // top of the cited part of the notes.
    const auto &pending = m_section.pendingSeriesSource();
    if (pending && pending->meetingID == content->id && d.freshContentMeetingID() == content->id) {
        // Taking the source also removes it from the section, so it lands once and later drawings
        // leave the user's scrolling alone. It is copied because the reference above ends with the
        // removal.
        const SeriesSource source = *m_section.takePendingSeriesSource();
        if (source.sourceKind == SeriesSource::Kind::transcript) {
            // The turn is looked for in the transcript as it is now. If found, it waits in
            // m_pendingTurn for renderTranscriptModel. If not, and the source carried a hash of
            // the turn's text, the user is told that the source has changed.
            if (const auto turn = source.transcriptTurnIndex(content->transcript.value_or(QString())))
                m_pendingTurn = std::make_pair(content->id, *turn);
            else if (source.turnTextSHA256)
                // Said after this pass: the notice draws the page again.
                QTimer::singleShot(0, this, [this] { m_section.showSeriesDialog(MeetingsSection::SeriesDialog::sourceChanged); });
            if (d.pane() != MeetingDetailModel::Pane::transcript) {
                // The drawing is abandoned for the one the pane change brings. The source is
                // already taken by then, but the turn it led to is still waiting and is used
                // there.
                m_detail->setPane(MeetingDetailModel::Pane::transcript);
                return false;
            }
        } else {
            if (d.pane() != MeetingDetailModel::Pane::notes)
                m_detail->setPane(MeetingDetailModel::Pane::notes);
            // Called again with restore off, now that the notes are the pane on show: the key has
            // changed with the pane, and a remembered position would work against the scrolling
            // below.
            rememberDocumentScroll(content->id, false);
            // A personal note leads to its heading and a task to the tasks card. Anything else
            // goes to the header, the top of the document.
            QWidget *section = source.sourceKind == SeriesSource::Kind::personalNote ? m_notes->personalHeading()
                               : source.sourceKind == SeriesSource::Kind::task   ? static_cast<QWidget *>(m_notes->tasksCard())
                                                                                 : static_cast<QWidget *>(m_header);
            // Once the notes are laid out; a part not shown (no tasks card) moves nothing.
            QTimer::singleShot(0, this, [this, section = QPointer<QWidget>(section)] {
                QScrollArea *scroll = m_review->scrollArea();
                // The widget's position is measured inside the scrolled content, so it doesn't
                // depend on how far the view is scrolled at present.
                if (section && scroll->widget() && section->isVisibleTo(scroll->widget()))
                    scroll->verticalScrollBar()->setValue(section->mapTo(scroll->widget(), QPoint()).y());
            });
        }
    }
    return true;
}

void MeetingsPage::renderTranscriptModel(const std::optional<MeetingContent> &content)
{
    m_transcriptPane->setContent(*content);
    // The jump is used only for its own meeting and only once there are turns to jump to; until
    // then it is kept for a later drawing. The text is copied out before the reset, which would
    // destroy it.
    if (m_pendingJump && m_pendingJump->first == content->id && m_transcriptPane->hasTurns()) {
        const QString at = m_pendingJump->second;
        m_pendingJump.reset();
        m_transcriptPane->jumpToTime(at);
    }
    if (m_pendingTurn && m_pendingTurn->first == content->id && m_transcriptPane->hasTurns()) {
        const std::int64_t turn = m_pendingTurn->second;
        // Cleared before jumpToTurn, because that sets the pane and may draw the page again; a
        // turn still waiting would then be jumped to a second time.
        m_pendingTurn.reset();
        jumpToTurn(turn);
    }
}

bool MeetingsPage::retitleAllowed(const MeetingContent &content, const std::optional<MeetingOut> &meeting) const
{
    // Retitling needs the writing service, a way to save the change and the server's support, and
    // no other retitle under way. This guards both the header's action and the hidden host, so the
    // two agree.
    if (!m_services.titleWriting || !m_services.changeMeeting || !m_section.retitleSupported() || m_retitle->pending())
        return false;
    const bool summary = MeetingDetailModel::hasSummary(content, meeting);
    // There has to be text to make a title from: the summary if the meeting has one, otherwise the
    // personal notes.
    if (!retitleText(summary ? content.notes : content.personalNotes, false, false))
        return false;
    return !meeting || !MeetingsSelectionActions::inProgress(*meeting);
}

void MeetingsPage::renderTitleHost(const MeetingContent &content, const std::optional<MeetingOut> &meeting)
{
    if (!m_services.titleWriting)
        return;
    // A host of its own for each meeting: nothing of another meeting's retitle carries over.
    if (!m_titleHost || m_titleHostID != content.id) {
        // Deleting the old host also cancels a trigger queued on it further down, because that
        // timer has the host as its context. Deleting a null pointer, as on the first call, does
        // nothing.
        delete m_titleHost;
        m_titleHost = new AIActionsButton(*m_services.titleWriting, m_body);
        m_titleHost->setObjectName(QStringLiteral("meetings.detail.titleHost"));
        // The host is there for its model alone. It has no size, takes no focus and is hidden from
        // assistive technology, while the title in the header is what the user works with.
        m_titleHost->setFixedSize(0, 0);
        m_titleHost->setAccessibleName({});
        // The title's own Retitle runs it: a stop here would show nothing and say it twice.
        for (QWidget *w : m_titleHost->findChildren<QWidget *>())
            w->setFocusPolicy(Qt::NoFocus);
        DesignAccessibility::setDecorative(m_titleHost);
        m_titleHost->model().setFeedback(ActionFeedbackHost::storeFor(this));
        m_titleHostID = content.id;
    }
    AIActionsModel::Inputs inputs;
    inputs.noteBody = MeetingRetitle::noteBody(content, MeetingDetailModel::hasSummary(content, meeting));
    // Without permission the list of actions is empty, so the model has nothing to run even if a
    // trigger is still waiting.
    inputs.actionIDs = retitleAllowed(content, meeting) ? QStringList{QStringLiteral("title")} : QStringList{};
    inputs.feedbackKey = QStringLiteral("meeting:") + content.id;
    const QPointer<MeetingRetitle> retitle(m_retitle);
    // The header says it is retitled only once the change went through.
    inputs.onRetitleSent = [retitle, id = content.id](QString title, QString) -> QCoro::Task<WritingUndo> {
        // The model's run may end after the page has gone. The change is then reported as
        // unavailable instead of being counted as sent.
        if (!retitle)
            throw WritingChangeError(WritingChangeError::Kind::unavailable);
        return retitle->proposeAndSend(id, title);
    };
    // Returns no undo because nothing is changed in place here; the title goes through
    // proposeAndSend.
    inputs.onApply = [](QString, QString, QString) -> std::optional<WritingUndo> { return std::nullopt; };
    AIActionsModel &model = m_titleHost->model();
    model.setInputs(std::move(inputs));
    if (const auto trigger = m_retitle->trigger()) {
        // Taken on the next turn: the model's run starts outside this render.
        QTimer::singleShot(0, m_titleHost, [host = QPointer<AIActionsButton>(m_titleHost), retitle, trigger] {
            // Several drawings can queue this for the same trigger. The first one to run consumes
            // it, and the rest find another value, or none, and stop.
            if (!host || !retitle || retitle->trigger() != trigger)
                return;
            host->model().handleTrigger(trigger, [retitle] { retitle->consumeTrigger(); });
        });
    }
}

void MeetingsPage::openContext(const QString &passage, const QPoint &globalAt)
{
    const auto meetingID = m_detail->selection();
    // Needs a selected meeting and a service to ask. The document itself may still be missing; the
    // question then goes out with an empty transcript.
    if (!meetingID || !m_services.askContext)
        return;
    // A popover opened earlier makes way, so there is one at a time.
    if (m_context)
        m_context->deleteLater();
    const std::optional<MeetingContent> &content = m_detail->content();
    MeetingContextRequest request{QUuid::createUuid(), *meetingID, passage};
    QPointer<MeetingsPage> self(this);
    // Goes through the page and its member, so it does nothing once the page or the popover is
    // gone. It is given to the popover and reused by the jump below.
    auto close = [self] {
        if (self && self->m_context)
            self->m_context->close();
    };
    m_context = new MeetingContextPopover(request, content ? content->transcript.value_or(QString()) : QString(), m_services.askContext, close,
                                          [self, close](std::int64_t turn) {
                                              // Closed before the jump, so the transcript isn't
                                              // scrolled underneath an open popup.
                                              close();
                                              if (self)
                                                  self->jumpToTurn(turn);
                                          },
                                          this);
    // The flag turns the child widget into a window of its own. It has to be set before move(),
    // which then takes the point as a place on the screen and not inside the page, and it lets a
    // click elsewhere close the popup.
    m_context->setWindowFlag(Qt::Popup);
    m_context->setAttribute(Qt::WA_DeleteOnClose);
    m_context->move(globalAt);
    m_context->show();
}

void MeetingsPage::jumpToTurn(std::int64_t turnIndex)
{
    // The pane is switched first, so the transcript is on show and laid out when it is asked to
    // scroll. Setting the pane goes through the model, which keeps the tabs in step.
    m_detail->setPane(MeetingDetailModel::Pane::transcript);
    m_transcriptPane->jumpToTurn(turnIndex);
}

void MeetingsPage::openFollowUp()
{
    const auto &content = m_detail->content();
    // The button may outlive the document it was drawn for, so both the document and the service
    // are checked again at the click.
    if (!content || !m_services.followUp)
        return;
    QStringList attendees;
    for (const QString &attendee : content->attendees)
        attendees << attendee;
    auto *model = new FollowUpEmailModel(content->id, attendees, *m_services.followUp);
    auto *sheet = new FollowUpEmailSheet(model);
    // The model was made without a parent; the sheet takes it over here and deletes it when it
    // goes.
    model->setParent(sheet);
    auto *dialog = new AppDialogSheet(sheet, window());
    dialog->setObjectName(QStringLiteral("meetings.follow-up.dialog"));
    // The dialog isn't modal to this function: show() returns at once, and closing deletes it, so
    // no pointer to it is kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(pageText("Follow-up email"));
    sheet->dismiss = [dialog] { dialog->close(); };
    dialog->show();
    // Loading starts once the dialog is on screen, so the user sees the sheet while the draft is
    // being fetched.
    model->load();
}

} // namespace ostrel

#include "moc_MeetingsPage.cpp"
