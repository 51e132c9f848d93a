#include "Ostrel/Meetings/MeetingsPage.h"

#include "Ostrel/Meetings/MeetingsListHeader.h"
#include "Ostrel/Meetings/MeetingsSidebarColumn.h"
#include "Ostrel/Meetings/MeetingsDetailColumn.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/MnemonicText.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Meetings/MeetingTasksCard.h"
#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/SidebarFooter.h"
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/BacklinksSection.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SessionScroll.h"

#include "Ostrel/Meetings/MeetingRecurringTimelineList.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Meetings/MeetingContextPopover.h"
#include "Ostrel/Meetings/MeetingListText.h"
#include "Ostrel/Meetings/MeetingTextTabs.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "Ostrel/Design/ListSelection.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Shell/SortCommands.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Tasks/TaskTree.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Window/AppSections.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/OrganizerSortMenu.h"
#include "Ostrel/Meetings/MeetingCollectionsList.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/MeetingNotesWriting.h"
#include "Ostrel/Meetings/MeetingReviewLayout.h"
#include "Ostrel/Meetings/MeetingSeriesOverview.h"
#include "OstrelKit/Meetings/MeetingProcessingLabel.h"
#include "OstrelKit/Meetings/MeetingTimelineEvents.h"

#include "Ostrel/Meetings/TranscriptMessagesModel.h"
#include "Ostrel/Meetings/TranscriptTurnDelegate.h"
#include "Ostrel/Transcript/LiveMeetingTranscriptSpec.h"
#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"
#include "Ostrel/Capture/PipelineChecklist.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"
#include "Ostrel/Meetings/UpcomingMeetingDetail.h"
#include "Ostrel/Meetings/UpcomingMeetingRows.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Meetings/MeetingsPageSpec.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Meetings/MeetingsListSources.h"
#include "OstrelKit/Meetings/MeetingsPlainList.h"
#include "OstrelKit/Calendar/MeetingListSection.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QLocale>
#include <QtCore/QSignalBlocker>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QResizeEvent>
#include <QtGui/QUndoStack>
#include <QtGui/QWheelEvent>
#include <QtGui/QPainter>

#include <limits>
#include <QtGui/QTextCursor>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace ostrel {

namespace {

// The in-progress banner of a meeting whose notes are being written again: the accent, faint,
// in a rounded card with an outline of the same colour.
class UpdatingBanner : public QWidget {
public:
    explicit UpdatingBanner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("meetings.detail.updating"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Spacing::large, Spacing::medium, Spacing::large, Spacing::medium);
        row->setSpacing(Spacing::medium);
        row->addWidget(new DelayedProgressView(std::chrono::milliseconds(0), true, this));
        auto *text = new QLabel(Strings::TextLookup::localizedText("Updating…"), this);
        text->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
        row->addWidget(text);
        row->addStretch(1);
        connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor accent = AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = accent;
        fill.setAlphaF(0.08);
        accent.setAlphaF(0.3);
        p.setPen(QPen(accent, 1));
        p.setBrush(fill);
        p.drawRoundedRect(card, 10, 10);
    }
};

} // namespace

namespace {

QString pageText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

constexpr int kRowIDRole = Qt::UserRole + 1;
constexpr int kTurnRole = Qt::UserRole + 2;
constexpr int kCollectionRole = MeetingsSidebarColumn::kCollectionRole;
// The topic group an action-item row was drawn in (its identity: the topic, or empty).
constexpr int kSwipeDistance = 240;

// Focus coming into Qt's list makes its first row current, which would open a meeting nobody
// picked and leave the keys no "nothing selected" to start from.
class MeetingRowsList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QListWidget::resizeEvent(event);
        // A day-grouped row's height follows how its title wraps at this width; the list lays its
        // rows out again by itself only when its height changes.
        if (event->size().width() != event->oldSize().width())
            scheduleDelayedItemsLayout();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        if (currentIndex().isValid()) {
            QListWidget::focusInEvent(event);
            return;
        }
        {
            const QSignalBlocker quiet(this);
            QListWidget::focusInEvent(event);
            if (currentIndex().isValid() && !selectionModel()->isSelected(currentIndex()))
                selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }
};

QString meetingOfRow(const QString &rowID)
{
    static const QString prefix = QStringLiteral("meeting:");
    return rowID.startsWith(prefix) ? rowID.mid(prefix.size()) : QString();
}

// The service's follow-up switch handed to `answer`; a failed read leaves it off.
QCoro::Task<> answerFollowUpSwitch(std::function<QCoro::Task<bool>()> ask, std::function<void(bool)> answer)
{
    bool on = false;
    try {
        on = co_await ask();
    } catch (const std::exception &) {
        // the switch stays off: the button is not offered
    }
    answer(on);
}

} // namespace

MeetingsPage::MeetingsPage(MeetingsSection &section, Services services, QWidget *parent)
    : QWidget(parent), m_section(section), m_services(std::move(services))
{
    setObjectName(QStringLiteral("meetings.page"));
    m_detail = new MeetingDetailModel(m_services.detail, this);
    m_chat = new MeetingChatStore(m_services.chatArchive ? *m_services.chatArchive : MeetingChatArchive::shared(), m_services.chatRuns,
                                  this);
    MeetingRetitle::Ports retitle;
    retitle.content = [this] { return m_detail->content(); };
    retitle.applyTitle = [this](const QString &id, const QString &expected, const QString &title) {
        m_section.applyMeetingTitle(id, expected, title);
        m_detail->applyTitle(id, expected, title);
    };
    retitle.meetingOut = [this](const QString &id) { return meetingOut(id); };
    retitle.supported = [this] { return m_section.retitleSupported(); };
    retitle.authEpoch = [this] { return std::int64_t(m_section.state().authEpoch()); };
    retitle.changeMeeting = m_services.changeMeeting;
    retitle.probe = m_services.retitleProbe;
    m_retitle = new MeetingRetitle(std::move(retitle), this);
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
    sidebar.collectionChosen = [this] { m_search->clear(); };
    m_sidebar = new MeetingsSidebarColumn(m_section, std::move(sidebar), this);
    m_listColumn = makeListColumn();
    m_detailColumn = makeDetailColumn();
    AppSurface::apply(m_sidebar, AppSurfaceRole::navigationSidebar);
    AppSurface::apply(m_listColumn, AppSurfaceRole::sidebar);
    m_sections = new app::AppSections(this, m_services.defaults);
    m_sections->setObjectName(QStringLiteral("meetings.sections"));
    // Dragging the sidebar shut is the window's sidebar command.
    m_sections->onSidebarPresentedChange = [this](bool presented) {
        m_section.state().setSectionSidebarCollapsed(AppSection::meetings, !presented);
    };
    layoutRow();
    layout->addWidget(m_sections);

    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(250);
    connect(&m_searchDelay, &QTimer::timeout, this, [this] {
        m_section.setSearchText(m_search->text().trimmed());
        m_section.reloadMeetings();
    });
    m_notesDelay.setSingleShot(true);
    m_notesDelay.setInterval(600);
    connect(&m_notesDelay, &QTimer::timeout, this, &MeetingsPage::flushNotes);

    connect(&m_section, &MeetingsSection::listSelectionReset, this, [this] {
        CollectionSelectionState cleared;
        cleared.revision = m_listSelection.revision + 1;
        setRowSelection(std::move(cleared));
    });
    connect(&m_section, &MeetingsSection::changed, this, [this] {
        // A new ask of the service's title support forgets any retitle under way.
        if (m_section.retitleGeneration() != m_retitleGeneration) {
            m_retitleGeneration = m_section.retitleGeneration();
            const QSignalBlocker quiet(m_retitle);
            m_retitle->reset();
        }
        syncSelection();
        renderList();
        renderDetail();
        presentSelectionError();
        presentSeriesDialogs();
    });
    connect(&m_section.state(), &WindowState::changed, this, [this] {
        syncSelection();
        renderList();
    });
    // The service may still be writing the shown meeting: its content is read again.
    connect(&m_section, &MeetingsSection::selectedContentDue, this, [this](const QString &meetingID) {
        if (m_detail->selection() == meetingID)
            m_detail->reload();
    });
    if (m_services.observeUnreadNotes)
        m_services.observeUnreadNotes(this, [this] { renderList(); });
    // A meeting whose start the clock reaches joins the past list without a reload.
    connect(&MinuteClock::shared(), &MinuteClock::nowChanged, this, [this] { renderList(); });
    m_rowSpinner.setInterval(83);
    // A tick repaints the spinners alone: the whole list 12 times a second cost an idle program
    // several per cent of a core while a meeting was being processed.
    connect(&m_rowSpinner, &QTimer::timeout, this, [this] {
        if (const QRegion region = ListCardDelegate::spinnerRegion(*m_list); !region.isEmpty())
            m_list->viewport()->update(region);
    });
    connect(m_detail, &MeetingDetailModel::changed, this, &MeetingsPage::renderDetail);
    connect(m_retitle, &MeetingRetitle::changed, this, &MeetingsPage::renderDetail);
    if (m_services.upcoming)
        connect(m_services.upcoming, &UpcomingMeetingStore::changed, this, [this] {
            m_section.seriesActivityInputsChanged();
            m_sidebar->renderCollections();
            renderList();
            renderDetail();
        });
    if (m_services.seriesCalendar) {
        m_upcomingOccurrences = std::make_unique<MeetingSeriesCalendarStore>(MeetingTimelineSection::upcoming, 5);
        m_pastOccurrences = std::make_unique<MeetingSeriesCalendarStore>(MeetingTimelineSection::past, 20);
        m_services.seriesCalendar(*m_upcomingOccurrences);
        m_services.seriesCalendar(*m_pastOccurrences);
        // A load publishes several values at once: the list is made again once for them.
        m_occurrencesChanged.setSingleShot(true);
        m_occurrencesChanged.setInterval(0);
        connect(&m_occurrencesChanged, &QTimer::timeout, this, &MeetingsPage::renderList);
        for (MeetingSeriesCalendarStore *store : {m_upcomingOccurrences.get(), m_pastOccurrences.get()})
            connect(store, &MeetingSeriesCalendarStore::changed, &m_occurrencesChanged, qOverload<>(&QTimer::start));
    }
    if (m_services.defaults) {
        // The section says when the series' activity is to be read again; a page gone or
        // hidden since reads nothing.
        m_section.setSeriesActivity([self = QPointer<MeetingsPage>(this)](const std::vector<MeetingOut> &meetings) {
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
        if (state == Qt::ApplicationActive && isVisible() && m_services.refreshCaptureAccess)
            m_services.refreshCaptureAccess();
    });
    // The section says when a series' timeline is to be read; a page gone since reads nothing.
    m_section.setSeriesCalendars([self = QPointer<MeetingsPage>(this)](const std::optional<MeetingsCollection> &series) {
        if (!self)
            return;
        if (series)
            self->showSeriesCalendars(*series);
        else
            self->m_shownSeries.clear();   // a series shown again starts from its first page
    });
    // The section asks for the chosen meeting's follow-up switch and backlinks; the page shows them.
    if (m_services.followUpEnabled && m_services.followUp) {
        m_section.setFollowUpSwitch([ask = m_services.followUpEnabled](std::function<void(bool)> answer) {
            answerFollowUpSwitch(ask, std::move(answer));
        });
    }
    connect(&m_section, &MeetingsSection::followUpOnChanged, this, &MeetingsPage::renderDetail);
    m_section.setMeetingBacklinks([backlinks = QPointer<BacklinksSection>(m_backlinks)](const QString &meetingID) {
        if (backlinks)
            backlinks->model().setTarget(BacklinksModel::Target::meeting, meetingID);
    });
    m_sidebar->renderCollections();
    syncSelection();
    renderList();
    renderDetail();
}

MeetingsPage::~MeetingsPage()
{
    flushNotes();
}

void MeetingsPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_sidebar->stopActivity();
}

void MeetingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shownOnce = true;
    if (m_listStale)
        renderList();
    m_section.seriesActivityInputsChanged();
    if (m_services.refreshCaptureAccess)
        m_services.refreshCaptureAccess();
    if (!m_section.hasLoadedMeetings())
        m_section.reloadMeetings();
    // A result older than a minute is read again.
    if (m_pastOccurrences && !m_shownSeries.isEmpty())
        for (MeetingSeriesCalendarStore *store : {m_upcomingOccurrences.get(), m_pastOccurrences.get()})
            store->load(false);
}

// --- columns ---------------------------------------------------------------------------------

QWidget *MeetingsPage::makeListColumn()
{
    auto *column = new QWidget(this);
    column->setMinimumWidth(240);
    column->setObjectName(QStringLiteral("meetings.list.column"));
    // The shared header spans the column; what follows keeps the column's usual margins.
    auto *outer = new QVBoxLayout(column);
    const QMargins margins = outer->contentsMargins();
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new MeetingsListHeader(column);
    outer->addWidget(header);
    m_listTitle = header->titleLabel();
    m_sort = header->sortMenu();
    m_filter = header->filterMenu();
    m_takeNotes = header->takeNotesButton();
    connect(m_takeNotes, &QAbstractButton::clicked, this, [this] {
        if (m_services.takeNotes && (!m_services.canTakeNotes || m_services.canTakeNotes()))
            m_services.takeNotes();
    });
    auto *v = new QVBoxLayout;
    v->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
    outer->addLayout(v, 1);

    // The design's rounded field, as every other search of the window.
    auto *search = new AppSearchField(pageText("Search meetings"), QStringLiteral("meetings.search"), Typography::font(13), {}, column);
    m_search = search->input();
    connect(m_search, &QLineEdit::textEdited, this, [this] { m_searchDelay.start(); });
    v->addWidget(search);

    m_list = new MeetingRowsList(column);
    m_list->setObjectName(QStringLiteral("meetings.list"));
    // The rows draw themselves as cards, as wide as the list: no frame or sideways scrolling.
    m_list->setItemDelegate(new ListCardDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMouseTracking(true);
    connect(m_list, &QListWidget::itemClicked, this, &MeetingsPage::rowActivated);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // Focus coming into a list with no current row makes its first row current: while a
        // recording shows, that must not replace it with a meeting nobody picked.
        if (m_listFocusEntering && m_section.mode() == MeetingsSection::DetailMode::recording)
            return;
        if (!m_rendering && item)
            rowActivated(item);
    });
    m_list->installEventFilter(this);
    // Up and down walk the chosen rows (headers and Load more are none of them); Return does nothing.
    new ListKeyboardNavigation(
        m_list,
        [this] {
            QVariantList items;
            for (int i = 0; i < m_list->count(); ++i) {
                const QListWidgetItem *item = m_list->item(i);
                const QString id = item->data(kRowIDRole).toString();
                if (!id.isEmpty() && (item->flags() & Qt::ItemIsSelectable) && !item->isHidden())
                    items.push_back(id);
            }
            return items;
        },
        [this]() -> QVariant {
            const QListWidgetItem *current = m_list->currentItem();
            if (!current || !current->isSelected())
                return {};
            return current->data(kRowIDRole);
        },
        [this](const QVariant &id) {
            for (int i = 0; i < m_list->count(); ++i) {
                QListWidgetItem *item = m_list->item(i);
                if (item->data(kRowIDRole) == id) {
                    m_list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
                    m_list->scrollToItem(item);
                    return;
                }
            }
        },
        m_list);
    // A row of the engaged selection acts for the whole selection and keeps it; another row
    // becomes the one selection, opens, and is acted on alone.
    auto *rowMenu = new ListSelectionContextMenu(m_list, kRowIDRole);
    rowMenu->prepareRow = [this](const QString &rowID) { prepareRowMenu(rowID); };
    rowMenu->rowCommands = [this](const QString &rowID) {
        if (m_listSelection.engaged && m_listSelection.ids.contains(rowID))
            return rowCommands(m_listSelection.ids);
        const QString id = meetingOfRow(rowID);
        if (id.isEmpty() || !meetingOut(id))
            return std::vector<Command>{};
        return rowCommands({QStringLiteral("meeting:") + id});
    };
    // Ctrl+A selects every row for the bulk commands; Escape clears that selection.
    m_selectionKeys = new ListSelectionKeys(m_list);
    m_selectionKeys->selectAll = [this] { selectAllRows(); };
    m_selectionKeys->clear = [this] { return clearRowSelection(); };
    m_list->setSpacing(Spacing::xxSmall);
    m_list->viewport()->installEventFilter(this);
    v->addWidget(m_list, 1);
    m_timeline = new MeetingRecurringTimelineList(m_calendar, column);
    m_timeline->hide();
    m_listFocus = new ViewFocusRequest(this);
    m_timeline->setFocusRequest(m_listFocus);
    // The plain list takes it while it is the list shown; the timeline follows it itself.
    connect(m_listFocus, &ViewFocusRequest::generationChanged, m_list, [this] {
        if (m_list->isVisible())
            m_list->setFocus(Qt::OtherFocusReason);
    });
    v->addWidget(m_timeline, 1);
    // An empty list gives its place to the message and its button, centred together in the
    // column rather than under an empty box.
    m_listEmptyHost = new QWidget(column);
    auto *emptyColumn = new QVBoxLayout(m_listEmptyHost);
    emptyColumn->setContentsMargins(Spacing::flush);
    emptyColumn->setSpacing(Spacing::medium);
    emptyColumn->addStretch(1);
    m_listEmpty = new QLabel(m_listEmptyHost);
    m_listEmpty->setObjectName(QStringLiteral("meetings.list.empty"));
    m_listEmpty->setWordWrap(true);
    m_listEmpty->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_listEmpty);
    v->addWidget(m_listEmptyHost, 1);
    m_listEmptyAction = new QPushButton(pageText("Show all events"), m_listEmptyHost);
    m_listEmptyAction->setObjectName(QStringLiteral("meetings.list.empty.action"));
    m_listEmptyAction->hide();
    connect(m_listEmptyAction, &QPushButton::clicked, this, [this] {
        switch (m_listEmptyActionKind) {
        case MeetingsListEmptySpec::Action::showAllEvents:
            setShowAvailabilityEvents(true);
            break;
        case MeetingsListEmptySpec::Action::reload:
            m_section.reloadMeetings();
            break;
        case MeetingsListEmptySpec::Action::clearSearch:
            m_search->clear();
            m_section.setSearchText(QString());
            m_section.reloadMeetings();
            break;
        case MeetingsListEmptySpec::Action::none:
            break;
        }
    });
    emptyColumn->addWidget(m_listEmptyAction, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // Out of the archive, back to all meetings.
    m_backToMeetings = new SidebarFooterButton(pageText("Back to meetings"), QStringLiteral("chevron.backward"), true, column);
    m_backToMeetings->setObjectName(QStringLiteral("meetings.list.backToMeetings"));
    m_backToMeetings->setActive(true);
    m_backToMeetings->hide();
    connect(m_backToMeetings, &SidebarFooterButton::clicked, this, [this] {
        QTimer::singleShot(0, this, [this] {
            MeetingsCollection all;
            all.kind = MeetingsCollection::Kind::all;
            m_section.setMeetingCollection(all, false);
            m_section.setMode(MeetingsSection::DetailMode::meeting);
            m_section.reloadMeetings();
        });
    });
    v->addWidget(m_backToMeetings);
    return column;
}

QWidget *MeetingsPage::makeDetailColumn()
{
    MeetingQuestionDock::Actions dockActions;
    dockActions.setSeriesScope = [this](bool on) {
        m_section.setQuestionScopeSeries(on);
        renderDock();
    };
    dockActions.jump = [this](std::int64_t turn) { jumpToTurn(turn); };
    dockActions.openSeriesSource = [this](const SeriesSource &source) { openSeriesSource(source); };
    dockActions.returnToAnswer = [this] { returnToAnswer(); };
    dockActions.resolveLiveSource = m_services.resolveLiveSource;
    dockActions.verifySeriesSource = m_services.verifySeriesSource;
    dockActions.accountUserID = m_services.accountUserID;
    dockActions.isSignedIn = m_services.isSignedIn;
    m_dock = new MeetingQuestionDock(*m_chat, std::move(dockActions), this);
    m_detailStack = new QStackedWidget(this);
    m_detailStack->setMinimumWidth(360);
    m_selectionSummary = new ListSelectionSummary(m_detailStack);
    m_selectionSummary->setObjectName(QStringLiteral("meetings.selection.summary"));
    m_selectionSummary->clear = [this] { clearRowSelection(); };
    m_detailStack->addWidget(m_selectionSummary);
    makeDetailPlaceholder();
    makeCaptureDocument();
    makeMeetingBody();
    makeUpcomingDetail();
    if (m_services.seriesTasks) {
        m_seriesStore = std::make_unique<MeetingSeriesStore>(*m_services.seriesTasks);
        m_seriesOverview = new MeetingSeriesOverview(*m_seriesStore, m_detailStack);
        m_detailStack->addWidget(m_seriesOverview);
        // The section's reloads and bulk changes scope and refresh the store shown here.
        const QPointer<MeetingSeriesStore> store(m_seriesStore.get());
        MeetingsSection::SeriesStorePort port;
        port.setScope = [store](std::optional<QString> owner, std::optional<QString> series) {
            if (store)
                store->setScope(owner, series);
        };
        port.restoreCached = [store] {
            if (store)
                store->restoreCached();
        };
        port.refresh = [store, section = QPointer<MeetingsSection>(&m_section)](std::function<void()> done) {
            if (!store || !section) {
                done();
                return;
            }
            QCoro::connect(store->refresh(), section.data(), [done] { done(); });
        };
        m_section.setSeriesStore(std::move(port));
    }
    return new MeetingsDetailColumn(m_detailStack, m_dock, this);
}

void MeetingsPage::makeMeetingBody()
{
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

    m_panes = new QStackedWidget(m_body);
    makeNotesPane();
    makeTranscriptPane();
    v->addWidget(m_panes, 1);
    // The question dock lies over the whole detail column (MeetingsDetailColumn), not this page.
    m_review = new MeetingReviewLayout(toolbarRow, document, nullptr, m_body);
    m_documentMemory = new SessionScrollMarker(m_review->scrollArea(), SessionScrollMemory::shared());
    auto *frame = new QVBoxLayout(m_body);
    frame->setContentsMargins(Spacing::flush);
    frame->addWidget(m_review);
    m_detailStack->addWidget(m_body);
}

void MeetingsPage::makeDetailPlaceholder()
{
    m_placeholder = new QuietStateView({}, QStringLiteral("waveform"), QuietStateView::Placement::detail, false, m_detailStack);
    m_placeholder->setObjectName(QStringLiteral("meetings.detail.placeholder"));
    m_tryAgain = new QuietActionButton(pageText("Try again"), std::nullopt, ActionTone::neutral, m_placeholder);
    m_tryAgain->setObjectName(QStringLiteral("meetings.detail.tryAgain"));
    connect(m_tryAgain, &QAbstractButton::clicked, this, [this] {
        m_section.reloadMeetings([detail = QPointer<MeetingDetailModel>(m_detail)] {
            if (detail)
                detail->reload();
        });
    });
    m_placeholder->addAction(m_tryAgain);
    // Without any meeting: start one, or write a note instead.
    m_firstTakeNotes = new QuietActionButton(pageText("Take notes"), std::nullopt, ActionTone::neutral, m_placeholder);
    m_firstTakeNotes->setObjectName(QStringLiteral("meetings.detail.first.takeNotes"));
    connect(m_firstTakeNotes, &QAbstractButton::clicked, this, [this] {
        if (m_services.takeNotes && (!m_services.canTakeNotes || m_services.canTakeNotes()))
            m_services.takeNotes();
    });
    m_placeholder->addAction(m_firstTakeNotes);
    m_writtenNote = new QPushButton(pageText("Start a written note"), m_placeholder);
    m_writtenNote->setObjectName(QStringLiteral("meetings.detail.first.writtenNote"));
    m_writtenNote->setFlat(true);
    connect(m_writtenNote, &QPushButton::clicked, this, [this] {
        if (!m_services.createNote)
            return;
        [](QPointer<MeetingsPage> self, std::function<QCoro::Task<QString>()> create) -> QCoro::Task<> {
            QString id;
            try {
                id = co_await create();
            } catch (...) {
                if (self)
                    self->m_section.setLoadErrorText(FriendlyError::message(std::current_exception()));
                co_return;
            }
            if (!self)
                co_return;
            WindowState &state = self->m_section.state();
            state.setNotesPlace(NoteScope{});
            state.openNewNote(id);
        }(QPointer<MeetingsPage>(this), m_services.createNote);
    });
    m_placeholder->addAction(m_writtenNote);
    m_detailStack->addWidget(m_placeholder);
}

void MeetingsPage::makeCaptureDocument()
{
    auto capture = m_services.capture;
    // A finished capture's meeting opens in the detail.
    capture.viewMeeting = [this](const QString &meetingID) { m_section.showMeeting(meetingID); };
    // A cited turn of the capture's meeting: the meeting opens on its transcript at the turn.
    capture.transcriptJump = [this](const QString &meetingID, std::int64_t turn) {
        m_pendingTurn = std::make_pair(meetingID, turn);
        m_detail->setPane(MeetingDetailModel::Pane::transcript);
        m_section.showMeeting(meetingID);
        renderDetail();
    };
    capture.chatStore = m_chat;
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
    m_backToCalendar->hide();
    connect(m_backToCalendar, &QAbstractButton::clicked, this, [this] { m_section.state().switchSection(AppSection::calendar); });
    toolbar->addWidget(m_backToCalendar);
    toolbar->addWidget(m_tabs, 1);
    m_insert = new DetailCommandMenu(QStringLiteral("plus"), pageText("Insert"), m_body);
    m_insert->setAccessibilityID(QStringLiteral("meetings.detail.insert"));
    {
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
            c.action = [this, name = c.id] {
                m_editorCommand = std::make_pair(QUuid::createUuid(), name);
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
    if (m_services.titleWriting) {
        m_writing = new AIActionsButton(*m_services.titleWriting, m_body);
        m_writing->setObjectName(QStringLiteral("meetings.detail.writing"));
        m_writing->model().setFeedback(ActionFeedbackHost::storeFor(this));
        m_writing->hide();
        toolbar->addWidget(m_writing);
        m_writingDetail = std::make_shared<MeetingNotesWritingDetail>();
        QPointer<MeetingsPage> self(this);
        m_writingDetail->shownMeetingID = [self]() -> std::optional<QString> {
            if (!self || !self->m_detail->content())
                return std::nullopt;
            return self->m_detail->content()->id;
        };
        m_writingDetail->currentText = [self](bool summary) {
            if (!self || !self->m_detail->content())
                return QString();
            self->flushNotes();
            const auto &content = self->m_detail->content();
            return content ? (summary ? content->notes : content->personalNotes) : QString();
        };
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
    toolbar->addWidget(m_followUp);
    m_more = new QToolButton(m_body);
    m_more->setObjectName(QStringLiteral("meetings.detail.more"));
    m_more->setText(QStringLiteral("…"));
    m_more->setToolTip(pageText("More options"));
    connect(m_more, &QToolButton::clicked, this, &MeetingsPage::showMoreMenu);
    toolbar->addWidget(m_more);
}

void MeetingsPage::makeDetailHeader(QVBoxLayout *v)
{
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
    auto *noticeRow = new QHBoxLayout;
    noticeRow->addWidget(m_notice, 1);
    m_retry = new QPushButton(m_body);
    m_retry->setObjectName(QStringLiteral("meetings.detail.retry"));
    m_retry->hide();
    connect(m_retry, &QPushButton::clicked, this, [this] {
        const auto &content = m_detail->content();
        const auto meeting = content ? meetingOut(content->id) : std::nullopt;
        if (!meeting)
            return;
        m_detail->retry(*meeting, [this] {
            m_section.reloadMeetings([detail = QPointer<MeetingDetailModel>(m_detail)] {
                if (detail)
                    detail->reload();
            });
        });
    });
    noticeRow->addWidget(m_retry);
    v->addLayout(noticeRow);
    // A failed meeting's own error: what it means, and the service's words under "Show details".
    m_failureMessage = new QLabel(m_body);
    m_failureMessage->setObjectName(QStringLiteral("meetings.detail.failure.message"));
    m_failureMessage->setWordWrap(true);
    m_failureMessage->hide();
    v->addWidget(m_failureMessage);
    m_failureRaw = new QLabel;
    m_failureRaw->setObjectName(QStringLiteral("meetings.detail.failure.raw"));
    m_failureRaw->setWordWrap(true);
    m_failureRaw->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_failureRaw->setFont(Typography::monospaced(11));
    m_failureDetails = new AppDisclosureGroup(pageText("Show details"), m_failureRaw, DisclosureHoverTreatment::row, 0, m_body);
    m_failureDetails->setObjectName(QStringLiteral("meetings.detail.failure.details"));
    m_failureDetails->hide();
    v->addWidget(m_failureDetails);
}

void MeetingsPage::makeNotesPane()
{
    // The notes pane: the summary, the person's notes and the action items.
    auto *notes = new QWidget(m_panes);
    auto *nv = new QVBoxLayout(notes);
    nv->setContentsMargins(Spacing::flush);
    // The stages of a meeting still being processed head the notes they will write: the
    // transcript pane does not move under the reader when they go.
    m_checklistHost = new QWidget(notes);
    m_checklistHost->setObjectName(QStringLiteral("meetings.detail.processing"));
    (new QVBoxLayout(m_checklistHost))->setContentsMargins(Spacing::flush);
    m_checklistHost->hide();
    nv->addWidget(m_checklistHost);
    // Notes written before, being written again: they stay readable under a banner.
    m_updating = new UpdatingBanner(notes);
    m_updating->hide();
    nv->addWidget(m_updating);
    m_summary = new QPlainTextEdit(notes);
    m_summary->setObjectName(QStringLiteral("meetings.detail.summary"));
    nv->addWidget(m_summary, 2);
    m_personalHeading = new QLabel(pageText("My notes"), notes);
    m_personalHeading->setObjectName(QStringLiteral("meeting.source.personal_note"));
    m_personalHeading->setFont(Typography::font(16, QFont::DemiBold));
    nv->addWidget(m_personalHeading);
    m_personal = new QPlainTextEdit(notes);
    m_personal->setObjectName(QStringLiteral("meetings.detail.personalNotes"));
    m_personal->setPlaceholderText(pageText("Write notes here"));
    nv->addWidget(m_personal, 1);
    for (QPlainTextEdit *editor : {m_summary, m_personal}) {
        connect(editor, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_rendering)
                m_notesDelay.start();
        });
        // A selected passage can be explained from the meeting.
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QWidget::customContextMenuRequested, this, [this, editor](const QPoint &at) {
            std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
            const QString passage = editor->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            if (m_services.askContext && m_detail->selection() && !passage.trimmed().isEmpty()) {
                menu->addSeparator();
                menu->addAction(pageText("More context"), this,
                                [this, passage, origin = editor->mapToGlobal(at)] { openContext(passage, origin); });
            }
            menu->exec(editor->mapToGlobal(at));
        });
    }
    MeetingTasksCard::Actions cardActions;
    cardActions.onToggle = [this](const TaskOut &task) { m_detail->toggleTask(task.id); };
    cardActions.onOpen = [this](const TaskOut &task) { openTask(task.id); };
    cardActions.onShowTasks = [this] { showTasks(); };
    cardActions.onReorder = [this](const QStringList &ids) { m_detail->reorderTasks(ids); };
    cardActions.onPatch = [this](const TaskOut &task, const OpFields &fields) { m_detail->patchTask(task.id, fields); };
    cardActions.onDelete = [this](const TaskOut &task) { m_detail->deleteTask(task.id); };
    cardActions.focusEntry = [this] { m_newTask->setFocus(Qt::OtherFocusReason); };
    cardActions.now = m_services.now;
    m_tasksCard = new MeetingTasksCard(std::move(cardActions), notes);
    nv->addSpacing(Spacing::xxxLarge);
    nv->addWidget(m_tasksCard);
    // The task pages' quick-add box, with its due and priority pickers; the title goes as typed.
    m_entry = new TaskInlineCapture(nullptr, notes);
    m_entry->setObjectName(QStringLiteral("meetings.detail.entry"));
    m_entry->setContextID(QStringLiteral("meeting-action-items"));
    m_newTask = m_entry->field();
    m_newTask->setObjectName(QStringLiteral("meetings.detail.newTask"));
    connect(m_entry, &TaskInlineCapture::submitted, this, &MeetingsPage::submitNewTask);
    connect(m_entry, &TaskInlineCapture::dueSet, this, [this](std::optional<Date> due) {
        m_newDue = due;
        renderEntry();
    });
    connect(m_entry, &TaskInlineCapture::prioritySet, this, [this](std::int64_t level) {
        m_newPriority = level;
        renderEntry();
    });
    renderEntry();
    m_addError = new QLabel(pageText("Couldn't add the task. Try again."), notes);
    m_addError->setObjectName(QStringLiteral("meetings.detail.addError"));
    m_addError->hide();
    // Both belong to the card: the entry row closes its stack.
    m_tasksCard->setEntry(m_entry, m_addError);
    // What links to the meeting, last under its summary and action items.
    m_backlinks = BacklinksSection::make(NotificationCenter::defaultCenter(), notes);
    m_backlinks->setObjectName(QStringLiteral("meetings.detail.backlinks"));
    nv->addSpacing(Spacing::xLarge);
    nv->addWidget(m_backlinks);
    nv->addStretch(1);
    m_panes->addWidget(notes);
}

void MeetingsPage::makeTranscriptPane()
{
    // The transcript pane.
    auto *transcript = new QWidget(m_panes);
    auto *tv = new QVBoxLayout(transcript);
    tv->setContentsMargins(Spacing::flush);
    // A recorded meeting's transcript is complete: the status block says so above its turns.
    m_transcriptStatus = new transcript::MeetingTranscriptStatusView(transcript);
    m_transcriptStatus->setSpec(transcript::transcriptStatusSpec(transcript::MeetingTranscriptPresentation::complete, true));
    tv->addWidget(m_transcriptStatus);
    tv->addSpacing(Spacing::xxLarge);
    m_transcriptFilter = new QLineEdit(transcript);
    m_transcriptFilter->setObjectName(QStringLiteral("meetings.transcript.search"));
    m_transcriptFilter->setPlaceholderText(pageText("Find in transcript"));
    m_transcriptFilter->setClearButtonEnabled(true);
    connect(m_transcriptFilter, &QLineEdit::textChanged, this, [this](const QString &query) {
        if (m_transcript)
            m_transcript->setQuery(query);
    });
    tv->addWidget(m_transcriptFilter);
    m_turns = new QListWidget(transcript);
    m_turns->setObjectName(QStringLiteral("meetings.transcript"));
    m_turns->setWordWrap(true);
    // Turns are drawn as the live transcript draws them, 22 points apart, and rewrap with the width.
    m_turns->setItemDelegate(new TranscriptTurnDelegate(m_turns));
    m_turns->setSpacing(11);
    m_turns->setResizeMode(QListView::Adjust);
    m_turns->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_turns->setFrameShape(QFrame::NoFrame);
    m_turns->setContextMenuPolicy(Qt::CustomContextMenu);
    // A double click edits the turn's text in place.
    connect(m_turns, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (m_transcript && m_transcript->editable())
            m_transcript->beginEditing(item->data(kTurnRole).toLongLong());
    });
    // The speakers of the transcript (this turn's own disabled), then a new name.
    connect(m_turns, &QListWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QListWidgetItem *item = m_turns->itemAt(at);
        if (!item || !m_transcript || !m_transcript->editable())
            return;
        const auto id = item->data(kTurnRole).toLongLong();
        QMenu menu(this);
        for (const auto &choice : m_transcript->speakerChoices(id)) {
            QAction *action = menu.addAction(MnemonicText::literal(choice.name), this, [this, id, name = choice.name] { m_transcript->reassign(id, name); });
            action->setEnabled(choice.enabled);
        }
        menu.addSeparator();
        menu.addAction(pageText("New name…"), this, [this, id] { reassignWithNewName(id); });
        // One choice names the speaker in all their turns ("Speaker 1" of a whole call).
        const auto &turns = m_transcript->turns();
        if (std::size_t(id) < turns.size()) {
            QMenu *every = menu.addMenu(MnemonicText::literal(Strings::Meeting::renameSpeakerInEveryTurn(turns[std::size_t(id)].speaker.trimmed())));
            every->setObjectName(QStringLiteral("meetings.transcript.renameEveryTurn"));
            for (const auto &choice : m_transcript->speakerChoices(id)) {
                if (choice.enabled)
                    every->addAction(MnemonicText::literal(choice.name), this, [this, id, name = choice.name] { m_transcript->renameSpeaker(id, name); });
            }
            every->addSeparator();
            every->addAction(pageText("New name…"), this, [this, id] { reassignWithNewName(id, true); });
        }
        menu.exec(m_turns->viewport()->mapToGlobal(at));
    });
    m_turnEdit = new RowActionButton(QStringLiteral("pencil"), pageText("Edit this turn's text"), m_turns->viewport());
    m_turnEdit->setObjectName(QStringLiteral("meetings.transcript.edit"));
    m_turnEdit->setAccessibleName(pageText("Edit this turn's text"));
    m_turnEdit->setSide(22);
    m_turnEdit->hide();
    connect(m_turnEdit, &QAbstractButton::clicked, this, [this] {
        const QVariant turn = m_turnEdit->property("turnID");
        if (turn.isValid() && m_transcript && m_transcript->editable())
            QTimer::singleShot(0, this, [this, id = turn.toLongLong()] {
                if (m_transcript && m_transcript->editable())
                    m_transcript->beginEditing(id);
            });
    });
    m_turns->viewport()->setMouseTracking(true);
    m_turns->viewport()->installEventFilter(this);
    connect(m_turns, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) { placeTurnEdit(current); });
    connect(m_turns->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTurnEdit(m_turns->currentItem()); });
    tv->addWidget(m_turns, 1);
    m_transcriptEmpty = new QLabel(transcript);
    m_transcriptEmpty->setObjectName(QStringLiteral("meetings.transcript.empty"));
    m_transcriptEmpty->setAlignment(Qt::AlignCenter);
    m_transcriptEmpty->setWordWrap(true);
    tv->addWidget(m_transcriptEmpty);
    // "Write a note" without a transcript, "Clear search" without a match.
    m_transcriptAction = new QPushButton(transcript);
    m_transcriptAction->setObjectName(QStringLiteral("meetings.transcript.emptyAction"));
    m_transcriptAction->hide();
    connect(m_transcriptAction, &QPushButton::clicked, this, [this] {
        if (m_transcript && m_transcript->layout() == TranscriptMessagesModel::Layout::empty)
            m_transcript->notes();
        else
            m_transcriptFilter->clear();
    });
    tv->addWidget(m_transcriptAction, 0, Qt::AlignHCenter);
    // Without the turns, the state and its action stay together at the top.
    m_transcriptEmpty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    tv->addStretch(0);
    m_panes->addWidget(transcript);
}

void MeetingsPage::makeUpcomingDetail()
{
    UpcomingMeetingDetail::Actions upcoming;
    upcoming.takeNotes = m_services.takeNotesFor;
    upcoming.canTakeNotes = m_services.canTakeNotes;
    // Opened from the calendar page, the event offers the way back there.
    upcoming.returnToCalendar = [this] { m_section.state().switchSection(AppSection::calendar); };
    upcoming.openedFromCalendar = [this](const UpcomingEvent &event) {
        return m_services.calendarAppEnabled && m_services.calendarAppEnabled()
               && m_section.state().meetingsPlace().calendarMeetingOrigin == event.id();
    };
    if (const auto preparation = m_services.preparation)
        upcoming.preparationDraft = [preparation](const UpcomingEvent &event) { return preparation->draft(event); };
    upcoming.accountUserID = m_services.accountUserID;
    upcoming.history = m_services.upcomingHistory;
    // A meeting recorded for the event opens in the past meetings.
    upcoming.openMeeting = [this](const MeetingOut &meeting) {
        const QString id = meeting.id;
        QTimer::singleShot(0, this, [this, id] { m_section.revealMeeting(id); });
    };
    upcoming.now = m_services.now;
    // An event already recorded opens its meeting rather than starting a second recording.
    if (m_services.captureJobs)
        upcoming.recordedMeeting = [this](const UpcomingEvent &event) {
            return MeetingLocalCaptureMembership::recordedMeeting(m_services.captureJobs(), event,
                                                                  m_services.serverIdentity ? m_services.serverIdentity() : QString(),
                                                                  m_services.accountEmail ? m_services.accountEmail() : std::nullopt);
        };
    upcoming.openRecordedMeeting = [this](const QString &meetingID) {
        QTimer::singleShot(0, this, [this, meetingID] { m_section.revealMeeting(meetingID); });
    };
    m_upcomingDetail = new UpcomingMeetingDetail(std::move(upcoming), m_detailStack);
    m_detailStack->addWidget(m_upcomingDetail);
}

// --- list ------------------------------------------------------------------------------------

void MeetingsPage::syncSelection()
{
    const auto place = m_section.state().meetingsPlace();
    const std::optional<QString> selection = place.upcoming ? std::nullopt : place.meeting;
    if (selection != m_detail->selection()) {
        flushNotes();
        m_detail->select(selection);
    }
    // The service writes a recorded meeting's transcript (and may write its notes) as it
    // processes it: the shown meeting is read again when the list reports a new status for it.
    const auto meeting = selection ? meetingOut(*selection) : std::nullopt;
    const std::optional<std::pair<QString, QString>> status =
        meeting ? std::optional(std::pair(meeting->id, meeting->status.rawValue())) : std::nullopt;
    if (status && m_shownStatus && m_shownStatus->first == status->first && m_shownStatus->second != status->second)
        m_detail->reload();
    if (status || !selection)
        m_shownStatus = status;
}

QString MeetingsPage::sortRaw() const
{
    const std::optional<QString> stored = m_services.defaults ? m_services.defaults->string(QString::fromLatin1(kSortKey)) : m_sortRaw;
    // Anything else that was stored reads as newest first.
    return stored && ListSorts::meetingSort(*stored) ? *stored : QStringLiteral("newest");
}

void MeetingsPage::setSortRaw(const QString &raw)
{
    if (m_services.defaults)
        m_services.defaults->set(QString::fromLatin1(kSortKey), raw);
    else
        m_sortRaw = raw;
    renderList();
}

void MeetingsPage::renderList()
{
    const auto place = m_section.state().meetingsPlace();
    // Another section shows: the list is made when this page shows again, not on every change
    // the window goes through meanwhile (a section switch among them).
    if (m_shownOnce && m_section.state().displayedAppSection() != AppSection::meetings) {
        watchListSelection(place);
        m_listStale = true;
        return;
    }
    m_listStale = false;
    m_rendering = true;
    watchListSelection(place);
    renderListTitle(place);
    renderListHeader();
    m_listEmptyAction->hide();
    m_backToMeetings->setVisible(place.archived);
    // A series chosen anew, after another list, opens on its default row again.
    const auto kind = place.collection.kind;
    if (place.archived || (kind != MeetingsCollection::Kind::series && kind != MeetingsCollection::Kind::localSeries))
        m_autoSelectedFor.clear();
    if (renderRecurringTimeline()) {
        pruneRowSelection();
        m_rendering = false;
        return;
    }
    if (m_search->text().trimmed() != m_section.searchText() && !m_searchDelay.isActive())
        m_search->setText(m_section.searchText());

    const MeetingsPlainList::Input input = plainListInput();
    renderSortMenu(input.sortRaw);
    const MeetingsPlainList::Result result = MeetingsPlainList::build(input, m_calendar);
    m_upcomingHeld = result.keptEvents.size();
    renderPlainRows(input, result);
    renderListEmpty(result);
    m_list->setVisible(!result.empty);
    pruneRowSelection();
    m_rendering = false;
}

void MeetingsPage::watchListSelection(const WindowState::MeetingsPlace &place)
{
    m_selectionKeys->active = (!m_services.isSignedIn || m_services.isSignedIn())
                              && m_section.state().displayedAppSection() == AppSection::meetings;
    // Another collection, meeting or account starts the bulk selection afresh, engaged or not.
    const QString watchedKey = place.archived ? QStringLiteral("archived") : place.collection.key();
    SelectionWatch watch{watchedKey, place.meeting, m_section.state().authEpoch()};
    if (m_selectionWatch && *m_selectionWatch != watch) {
        if (m_listSelection.engaged || !m_listSelection.ids.empty() || m_listSelection.anchor) {
            CollectionSelectionState cleared;
            cleared.revision = m_listSelection.revision + 1;
            setRowSelection(std::move(cleared));
        } else {
            ++m_listSelection.revision;
        }
    }
    m_selectionWatch = std::move(watch);
}

void MeetingsPage::renderListTitle(const WindowState::MeetingsPlace &place)
{
    m_listTitle->setText(place.archived ? pageText("Archived") : pageText("Past meetings"));
    layoutRow();
    const QString shownKey = place.archived ? QStringLiteral("archived") : place.collection.key();
    m_sidebar->showCollection(shownKey);
    if (!place.archived && place.collection.kind != MeetingsCollection::Kind::all) {
        if (const std::optional<QString> current = m_sidebar->currentTitle())
            m_listTitle->setText(*current);
    }
}

void MeetingsPage::layoutRow()
{
    if (!m_sections)
        return;
    app::AppSections::Configuration c;
    c.selection = QStringLiteral("0");
    c.sections = {{QStringLiteral("0"), [this] { return m_listColumn; }}};
    c.minimumContentWidth = 240;
    c.preferredContentWidth = 280;
    c.contentHoldingPriority = 300;
    c.preservesContentWidth = true;
    c.autosaveName = QStringLiteral("meetings-organizer-v1");
    c.inspectorPresented = true;
    c.inspectorMinimumWidth = 360;
    c.inspectorMaximumWidth = QWIDGETSIZE_MAX;
    c.inspectorCanCollapse = false;
    c.inspector = [this] { return m_detailColumn; };
    app::AppSections::Sidebar sidebar;
    sidebar.presented = !m_section.state().sectionSidebarCollapsed(AppSection::meetings);
    sidebar.make = [this] { return m_sidebar; };
    sidebar.minimumWidth = 188;
    sidebar.maximumWidth = QWIDGETSIZE_MAX;
    sidebar.preferredWidth = 220;
    c.sidebar = sidebar;
    c.sidebarIsContentList = true;
    m_sections->apply(c);
}

MeetingsPlainList::Input MeetingsPage::plainListInput() const
{
    const auto place = m_section.state().meetingsPlace();
    MeetingsPlainList::Input input;
    input.meetings = m_section.meetings();
    using C = MeetingsPlainList::Collection;
    const auto kind = place.collection.kind;
    input.collection = kind == MeetingsCollection::Kind::upcoming  ? C::upcoming
                       : kind == MeetingsCollection::Kind::series  ? C::series
                       : kind == MeetingsCollection::Kind::localSeries ? C::localSeries
                                                                        : C::all;
    input.seriesID = place.collection.id;
    input.showingArchived = place.archived;
    for (const UpcomingEvent &e : visibleUpcomingEvents())
        input.events.push_back({e.id(), e.title, e.startsAt, e.endsAt, e.isAllDay, e.isAvailabilityMarker()});
    input.showAvailabilityEvents = m_showAvailabilityEvents;
    input.upcomingLimit = m_section.upcomingLimit();
    input.upcomingHasNextPage = m_services.upcoming && m_services.upcoming->nextCursor();
    input.searchText = m_section.searchText();
    input.sortRaw = sortRaw();
    input.hasLoadedMeetings = m_section.hasLoadedMeetings();
    input.loadError = m_section.loadError();
    input.canLoadMore = m_section.canLoadMore();
    if (m_services.recoveryJob)
        for (const QString &jobID : m_section.recoveryJobs())
            if (auto job = m_services.recoveryJob(jobID))
                input.recoveryJobs.push_back(std::move(*job));
    input.now = m_services.now ? m_services.now() : Date::now();
    return input;
}

void MeetingsPage::renderSortMenu(const QString &sortRaw)
{
    const MeetingListSort sort = ListSorts::meetingSort(sortRaw).value_or(MeetingListSort::newest);
    std::vector<Command> sortCommands =
        SortCommands::meetingListSort(sort, [this](MeetingListSort chosen) { setSortRaw(ListSorts::rawValue(chosen)); });
    // The help names the order in use.
    for (const Command &command : sortCommands)
        if (command.checked) {
            m_sort->setToolTip(Strings::Meeting::sortMeetingsText(command.title));
            m_sort->setAccessibleName(m_sort->toolTip());
        }
    m_sort->setCommands(std::move(sortCommands));
}

std::vector<MeetingsListRow> MeetingsPage::eventRows(const MeetingsPlainList::Event &event, bool dayStart, Date now) const
{
    std::vector<MeetingsListRow> rows;
    if (dayStart) {
        MeetingsListRow header;
        header.kind = MeetingsListRow::Kind::dayHeader;
        header.text = UpcomingMeetingRows::dayHeader(event.startsAt, now, m_calendar);
        rows.push_back(std::move(header));
    }
    MeetingsListRow item;
    item.compact = true;
    item.id = QStringLiteral("event:") + event.id;
    item.title = event.title.isEmpty() ? pageText("Untitled meeting") : event.title;
    item.time = UpcomingMeetingRows::listTime(event.startsAt, event.isAllDay, m_calendar);
    if (!event.isAllDay)
        item.duration = UpcomingMeetingRows::listDuration(event.endsAt.secondsSince(event.startsAt));
    item.text = item.title + QLatin1Char('\n') + item.time + (item.duration ? QStringLiteral(" \u00b7 ") + *item.duration : QString());
    const auto place = m_section.state().meetingsPlace();
    item.selected = showsMeeting() && place.upcoming && event.id == *place.upcoming;
    rows.push_back(std::move(item));
    return rows;
}

void MeetingsPage::renderPlainRows(const MeetingsPlainList::Input &input, const MeetingsPlainList::Result &result)
{
    // What each row shows, worked out once: a read that changed nothing keeps the rows as they
    // are (the timed reads come every 30 seconds while the list is on screen).
    struct Shown {
        const MeetingsPlainList::Row *row = nullptr;
        MeetingsRecoveryRow recovery;
        std::vector<MeetingsListRow> meetingRows;
    };
    std::vector<Shown> shownRows;
    QStringList drawing;
    const QSet<QString> unread = m_services.unreadNotes ? m_services.unreadNotes() : QSet<QString>();
    const std::optional<QString> shownJob =
        m_section.mode() == MeetingsSection::DetailMode::recording ? m_section.recoveryJobID() : std::nullopt;
    bool spinning = false;
    for (const MeetingsPlainList::Row &row : result.rows) {
        Shown shown;
        shown.row = &row;
        QString key = QString::number(int(row.kind)) + QLatin1Char('\x1f') + row.id;
        switch (row.kind) {
        case MeetingsPlainList::Row::Kind::recoveryHeader:
            break;
        case MeetingsPlainList::Row::Kind::recovery: {
            shown.recovery = MeetingsPageSpec::recoveryRow(input.recoveryJobs[row.index], shownJob, m_calendar);
            key += QLatin1Char('\x1f') + shown.recovery.title + QLatin1Char('\x1f') + shown.recovery.started + QLatin1Char('\x1f')
                   + shown.recovery.symbol + QString::number(int(shown.recovery.chosen));
            break;
        }
        case MeetingsPlainList::Row::Kind::loadMore:
            key += QLatin1Char('\x1f') + QString::number(int(m_section.loadingMore()));
            break;
        case MeetingsPlainList::Row::Kind::loadMoreUpcoming: {
            const UpcomingMeetingStore *store = m_services.upcoming;
            key += QLatin1Char('\x1f') + QString::number(int(store && store->isLoading())) + QString::number(int(store && store->isStale()));
            break;
        }
        case MeetingsPlainList::Row::Kind::event:
            shown.meetingRows = eventRows(input.events[row.index], row.dayStart, input.now);
            for (const MeetingsListRow &one : shown.meetingRows)
                key += QLatin1Char('\x1f') + QString::number(int(one.kind)) + one.text + QLatin1Char('\x1e') + one.id
                       + QString::number(int(one.selected));
            break;
        default:
            shown.meetingRows = MeetingsPageSpec::meetingRows(row, result, input.meetings, currentMeeting(), input.now, m_calendar, unread);
            for (const MeetingsListRow &one : shown.meetingRows) {
                key += QLatin1Char('\x1f') + QString::number(int(one.kind)) + one.text + QLatin1Char('\x1e') + one.title
                       + QLatin1Char('\x1e') + one.preview + QLatin1Char('\x1e') + one.footer + QLatin1Char('\x1e') + one.id
                       + QLatin1Char('\x1e') + one.progress.value_or(QStringLiteral("-")) + QString::number(int(one.progress.has_value()))
                       + QString::number(int(one.selected)) + QString::number(int(one.failed)) + QString::number(int(one.unread))
                       + QString::number(int(one.attachments)) + QString::number(int(one.compact)) + QLatin1Char('\x1e') + one.time
                       + QLatin1Char('\x1e') + one.duration.value_or(QStringLiteral("-"));
                spinning = spinning || one.progress.has_value();
            }
            break;
        }
        drawing << key;
        shownRows.push_back(std::move(shown));
    }

    if (drawing != m_drawnList) {
        m_drawnList = drawing;
        // The rows are made again; the reader's place in them stays.
        const int scrolled = m_list->verticalScrollBar()->value();
        m_list->clear();
        QListWidgetItem *selected = nullptr;
        for (const Shown &shown : shownRows) {
            const MeetingsPlainList::Row &row = *shown.row;
            if (row.kind == MeetingsPlainList::Row::Kind::recoveryHeader) {
                auto *header = new QListWidgetItem(pageText("Unfinished meetings"), m_list);
                header->setFlags(Qt::NoItemFlags);
                header->setData(ListCardDelegate::headingRole, header->text());
                continue;
            }
            if (row.kind == MeetingsPlainList::Row::Kind::recovery) {
                const MeetingsRecoveryRow &recovery = shown.recovery;
                auto *item = new QListWidgetItem(recovery.title + QLatin1Char('\n') + recovery.started, m_list);
                item->setData(ListCardDelegate::titleRole, recovery.title);
                item->setData(ListCardDelegate::footerRole, recovery.started);
                item->setIcon(Icons::symbolIcon(recovery.symbol));
                item->setData(kRowIDRole, row.id);
                if (recovery.chosen)
                    selected = item;
                continue;
            }
            if (row.kind == MeetingsPlainList::Row::Kind::loadMoreUpcoming) {
                const UpcomingMeetingStore *store = m_services.upcoming;
                auto *item = new QListWidgetItem(m_list);
                item->setFlags(Qt::NoItemFlags);
                auto *more = new LoadMoreRow(Strings::App::loadMoreUpcomingMeetings(), m_list);
                more->setObjectName(QStringLiteral("meetings.list.loadMoreUpcoming"));
                more->setLoading(store && store->isLoading());
                more->setEnabled(!(store && (store->isStale() || store->isLoading())));
                connect(more, &QAbstractButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { loadMoreUpcoming(); }); });
                item->setSizeHint(more->sizeHint());
                m_list->setItemWidget(item, more);
                continue;
            }
            if (row.kind == MeetingsPlainList::Row::Kind::loadMore) {
                auto *item = new QListWidgetItem(m_list);
                item->setFlags(Qt::NoItemFlags);
                auto *more = new LoadMoreRow(pageText("Load more"), m_list);
                more->setObjectName(QStringLiteral("meetings.list.loadMore"));
                more->setLoading(m_section.loadingMore());
                connect(more, &QAbstractButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { m_section.loadMoreHistory(); }); });
                item->setSizeHint(more->sizeHint());
                m_list->setItemWidget(item, more);
                continue;
            }
            for (const MeetingsListRow &one : shown.meetingRows) {
                auto *item = new QListWidgetItem(one.text, m_list);
                if (one.kind == MeetingsListRow::Kind::dayHeader) {
                    item->setFlags(Qt::NoItemFlags);
                    item->setData(ListCardDelegate::dayHeadingRole, one.text);
                    continue;
                }
                item->setData(ListCardDelegate::titleRole, one.title);
                item->setData(ListCardDelegate::previewRole, one.preview);
                item->setData(ListCardDelegate::footerRole, one.footer);
                if (one.details) {
                    item->setData(ListCardDelegate::detailsDateRole, one.details->date);
                    item->setData(ListCardDelegate::detailsNotesRole, one.details->notes);
                    item->setData(ListCardDelegate::detailsTranscriptRole, one.details->transcript);
                    item->setData(ListCardDelegate::detailsMatchRole, one.details->matchAt.value_or(QString()));
                    item->setData(ListCardDelegate::detailsDurationRole, one.details->duration.value_or(QString()));
                }
                item->setData(ListCardDelegate::compactRole, one.compact);
                item->setData(ListCardDelegate::timeRole, one.time);
                item->setData(ListCardDelegate::durationRole, one.duration.value_or(QString()));
                item->setData(ListCardDelegate::progressRole, one.progress.has_value());
                item->setData(ListCardDelegate::warningRole, one.failed);
                item->setData(ListCardDelegate::unreadRole, one.unread);
                item->setData(ListCardDelegate::attachmentRole, one.attachments);
                if (!one.marks.isEmpty()) {
                    item->setToolTip(one.marks.join(QLatin1Char('\n')));
                    item->setData(Qt::AccessibleDescriptionRole, one.marks.join(QStringLiteral(", ")));
                }
                item->setData(kRowIDRole, one.id);
                if (one.selected)
                    selected = item;
            }
        }
        m_list->setCurrentItem(selected);
        m_list->verticalScrollBar()->setValue(scrolled);
    }
    // Rows of meetings being worked on turn their spinners.
    if (spinning != m_rowSpinner.isActive())
        spinning ? m_rowSpinner.start() : m_rowSpinner.stop();
}

void MeetingsPage::renderListEmpty(const MeetingsPlainList::Result &result)
{
    if (const std::optional<MeetingsListEmptySpec> empty = MeetingsPageSpec::listEmpty(result.empty)) {
        m_listEmpty->setText(empty->text);
        m_listEmpty->show();
        m_listEmptyHost->show();
        if (empty->action != MeetingsListEmptySpec::Action::none) {
            m_listEmptyActionKind = empty->action;
            m_listEmptyAction->setText(empty->actionTitle);
            m_listEmptyAction->show();
        }
    } else {
        m_listEmpty->hide();
        m_listEmptyHost->hide();
    }
}

void MeetingsPage::renderListHeader()
{
    const auto place = m_section.state().meetingsPlace();
    const auto kind = place.collection.kind;
    m_sort->setVisible(place.archived || kind == MeetingsCollection::Kind::all);
    const bool filters = !place.archived && (kind == MeetingsCollection::Kind::all || kind == MeetingsCollection::Kind::upcoming);
    m_filter->setVisible(filters);
    std::vector<Command> commands;
    if (filters) {
        Command only;
        only.title = pageText("Meetings only");
        only.id = QStringLiteral("meetings-only");
        only.help = only.subtitle = pageText("Exclude all-day, OOO and WFH");
        only.icon = QStringLiteral("video");
        only.checked = !m_showAvailabilityEvents;
        only.action = [this, was = m_showAvailabilityEvents] { setShowAvailabilityEvents(!was); };
        commands.push_back(std::move(only));
    }
    m_filter->setCommands(std::move(commands));
    m_takeNotes->setVisible(!place.archived);
    renderTakeNotes();
}

void MeetingsPage::renderTakeNotes()
{
    const bool enabled = !m_services.canTakeNotes || m_services.canTakeNotes();
    const std::optional<QString> reason = !enabled && m_services.takeNotesBlockedReason ? m_services.takeNotesBlockedReason() : std::nullopt;
    for (QAbstractButton *button : {m_takeNotes, static_cast<QAbstractButton *>(m_firstTakeNotes)}) {
        button->setEnabled(enabled);
        // A disabled button still shows its help: it says what keeps it off.
        button->setToolTip(reason.value_or(pageText("Take notes")));
        button->setAccessibleDescription(reason.value_or(QString()));
    }
    if (m_upcomingDetail && m_upcomingDetail->event())
        m_upcomingDetail->refreshTakeNotes();
}

void MeetingsPage::loadMoreUpcoming()
{
    QPointer<UpcomingMeetingStore> store = m_services.upcoming;
    if (store && store->isLoading())
        return;
    m_section.loadMoreUpcoming(m_upcomingHeld, [store](std::function<void()> done) {
        if (!store) {
            done();
            return;
        }
        [](QPointer<UpcomingMeetingStore> store, std::function<void()> done) -> QCoro::Task<> {
            co_await store->loadMore();
            done();
        }(store, std::move(done));
    });
}

std::vector<UpcomingEvent> MeetingsPage::visibleUpcomingEvents() const
{
    const auto place = m_section.state().meetingsPlace();
    // Of the list's collections only "upcoming" holds calendar events; "all" lists recorded meetings.
    if (!m_services.upcoming || place.archived || place.collection.kind != MeetingsCollection::Kind::upcoming)
        return {};
    const Date now = m_services.now ? m_services.now() : Date::now();
    return MeetingsListSources::visibleUpcoming(m_services.upcoming->events(), now, m_section.searchText(), m_showAvailabilityEvents);
}

void MeetingsPage::setShowAvailabilityEvents(bool show)
{
    if (show == m_showAvailabilityEvents)
        return;
    m_showAvailabilityEvents = show;
    // Hiding the markers moves the selection off one, also while the detail came from the calendar.
    const auto place = m_section.state().meetingsPlace();
    if (!show && place.upcoming && m_services.upcoming) {
        const std::optional<UpcomingEvent> selected = m_services.upcoming->event(place.upcoming);
        if (selected && selected->isAvailabilityMarker()) {
            const std::vector<UpcomingEvent> visible = visibleUpcomingEvents();
            m_section.selectUpcoming(visible.empty() ? std::nullopt : std::optional<QString>(visible.front().id()));
        }
    }
    reconcileUpcomingSelection();
    renderList();
}

void MeetingsPage::reconcileUpcomingSelection()
{
    const auto place = m_section.state().meetingsPlace();
    const auto kind = place.collection.kind;
    if (place.archived || kind == MeetingsCollection::Kind::series || kind == MeetingsCollection::Kind::localSeries
        || m_showAvailabilityEvents || place.calendarMeetingOrigin || !place.upcoming || !m_services.upcoming)
        return;
    const auto &events = m_services.upcoming->events();
    const auto selected = std::find_if(events.begin(), events.end(), [&](const UpcomingEvent &e) { return e.id() == *place.upcoming; });
    if (selected == events.end() || !selected->isAvailabilityMarker())
        return;
    const std::vector<UpcomingEvent> visible = visibleUpcomingEvents();
    m_section.selectUpcoming(visible.empty() ? std::nullopt : std::optional<QString>(visible.front().id()));
}

bool MeetingsPage::renderRecurringTimeline()
{
    const auto place = m_section.state().meetingsPlace();
    const auto kind = place.collection.kind;
    if (place.archived || kind == MeetingsCollection::Kind::all || kind == MeetingsCollection::Kind::upcoming) {
        m_timeline->hide();
        m_list->show();
        return false;
    }
    const Date now = m_services.now ? m_services.now() : Date::now();
    UpcomingMeetingStore *store = m_services.upcoming;
    const bool local = kind == MeetingsCollection::Kind::localSeries;
    MeetingRecurringTimeline::Key key;
    key.now = now;
    const bool fromStores = m_pastOccurrences && (m_upcomingOccurrences->hasLoaded() || m_pastOccurrences->hasLoaded());
    if (fromStores) {
        const std::optional<QString> owner = m_services.accountUserID ? m_services.accountUserID() : std::nullopt;
        const std::optional<QUuid> series = local ? std::nullopt : std::optional<QUuid>(QUuid::fromString(place.collection.id));
        const std::optional<QString> localSeries = local ? std::optional<QString>(place.collection.id) : std::nullopt;
        for (MeetingSeriesCalendarStore *calendar : {m_upcomingOccurrences.get(), m_pastOccurrences.get()})
            for (UpcomingEvent &e : calendar->events(owner, series, localSeries))
                key.events.push_back(std::move(e));
    } else if (store) {
        std::vector<UpcomingEvent> members;
        for (const UpcomingEvent &e : local ? store->recurringEvents() : store->events()) {
            const bool member = local ? e.localSeriesKey == place.collection.id
                                      : e.identityResolution == QLatin1String("resolved") && e.seriesID &&
                                            e.seriesID->toString(QUuid::WithoutBraces).compare(place.collection.id, Qt::CaseInsensitive) == 0;
            if (member)
                members.push_back(e);
        }
        // Until the series' own stores answer, its sides hold what they will hold then: timed
        // occurrences of each side's default window, all of them.
        for (const MeetingTimelineSection section : {MeetingTimelineSection::upcoming, MeetingTimelineSection::past})
            for (UpcomingEvent &e : timelineEvents(members, now, std::numeric_limits<std::size_t>::max(), std::nullopt, section, m_calendar))
                key.events.push_back(std::move(e));
    }
    {
        // A service series keeps the occurrences of the calendars that still count; both kinds
        // follow the list's search.
        MeetingsListSources::SeriesInput shown;
        shown.collected = std::move(key.events);
        shown.localSeries = local;
        shown.search = m_section.searchText();
        if (store) {
            shown.sourcesLoaded = store->hasLoaded();
            shown.sources = store->sources();
            shown.connections = store->connections();
        }
        key.events = MeetingsListSources::seriesEvents(shown);
    }
    if (kind == MeetingsCollection::Kind::series)
        key.sessions = m_section.meetings();
    if (local) {
        for (const MeetingOut &meeting : m_section.meetings()) {
            const auto member = m_localMemberships.constFind(meeting.id);
            if (member == m_localMemberships.cend() || member->seriesKey != place.collection.id)
                continue;
            key.sessions.push_back(meeting);
            if (member->eventID)
                key.links[meeting.id] = *member->eventID;
        }
    }
    UpcomingMeetingRows::SeriesStatus status;
    if (m_pastOccurrences && m_pastOccurrences->hasSeries()) {
        status.known = true;
        status.upcomingLoading = m_upcomingOccurrences->loading() && !m_upcomingOccurrences->hasLoaded();
        status.upcomingFailed = m_upcomingOccurrences->failed();
        status.pastLoading = m_pastOccurrences->loading() && !m_pastOccurrences->hasLoaded();
        status.pastFailed = m_pastOccurrences->failed();
        status.incomplete = m_upcomingOccurrences->incomplete() || m_pastOccurrences->incomplete();
        // The service may hold occurrences beyond those read.
        status.moreUpcoming = status.morePast = true;
    }
    // And the history older meetings.
    status.morePast = status.morePast || (kind == MeetingsCollection::Kind::series && m_section.canLoadMore());
    renderSeriesTimeline(key, status);
    return true;
}

void MeetingsPage::rowActivated(QListWidgetItem *item)
{
    clearRowSelection();
    const QString rowID = item->data(kRowIDRole).toString();
    if (rowID.startsWith(QLatin1String("event:"))) {
        const QString eventID = rowID.mid(6);
        QTimer::singleShot(0, this, [this, eventID] {
            if (m_section.state().meetingsPlace().upcoming != eventID)
                m_section.selectUpcoming(eventID);
        });
        return;
    }
    if (rowID.startsWith(QLatin1String("recovery:"))) {
        const QString jobID = rowID.mid(9);
        QTimer::singleShot(0, this, [this, jobID] {
            m_section.setRecoveryJobID(jobID);
            m_section.state().setMeetingSelection(std::nullopt);
            m_section.setMode(MeetingsSection::DetailMode::recording);
            m_listFocus->bump();
        });
        return;
    }
    const QString id = meetingOfRow(rowID);
    if (id.isEmpty() || currentMeeting() == id)
        return;
    // The rows are made again by the change: not inside the list's own signal.
    QTimer::singleShot(0, this, [this, id] {
        if (currentMeeting() != id)
            m_section.openMeetingRow(id);
        // A search hit inside the transcript opens it at the match.
        const auto listed = meetingOut(id);
        if (listed && listed->matchAt) {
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
    m_listFocus->bump();
    if (m_listSelection.engaged && m_listSelection.ids.contains(rowID))
        return;
    // Only a meeting's row has a menu of its own.
    const QString id = meetingOfRow(rowID);
    if (id.isEmpty() || (currentMeeting() == id && !m_listSelection.engaged))
        return;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(kRowIDRole).toString() == rowID) {
            rowActivated(m_list->item(i));
            return;
        }
}

std::vector<Command> MeetingsPage::rowCommands(const QSet<QString> &rowIDs)
{
    std::vector<MeetingOut> meetings;
    for (const MeetingOut &meeting : m_section.meetings())
        if (rowIDs.contains(QStringLiteral("meeting:") + meeting.id))
            meetings.push_back(meeting);
    if (meetings.empty())
        for (const QString &rowID : rowIDs)
            if (const auto source = meetingOut(meetingOfRow(rowID)))
                meetings.push_back(*source);
    std::vector<UpcomingEvent> events;
    QSet<QString> seenEvents;
    for (const UpcomingEvent &event : visibleUpcomingEvents())
        if (rowIDs.contains(QStringLiteral("event:") + event.id()) && !seenEvents.contains(event.id())) {
            seenEvents.insert(event.id());
            events.push_back(event);
        }
    const bool meetingsOnly = !meetings.empty() && events.empty();
    const bool actionable = meetingsOnly && std::none_of(meetings.begin(), meetings.end(), MeetingsSection::inProgress);
    const bool busy = m_section.selectionBusy();
    std::vector<Command> out;

    Command copy;
    const qsizetype counted = meetingsOnly ? qsizetype(meetings.size()) : rowIDs.size();
    copy.title = counted == 1 ? pageText("Copy") : meetingsOnly ? pageText("Copy notes") : pageText("Copy details");
    copy.id = QStringLiteral("copy");
    copy.icon = QStringLiteral("doc.on.doc");
    copy.enabled = !busy;
    copy.action = [this, meetingsOnly, meetings, events] {
        if (meetingsOnly) {
            m_section.writeMeetingsMarkdown(meetings, false);
            return;
        }
        QStringList lines;
        for (const MeetingOut &meeting : meetings)
            lines << meeting.title;
        for (const UpcomingEvent &event : events)
            lines << event.title + QStringLiteral(" \u00B7 ") + m_calendar.format(event.startsAt, QStringLiteral("yMMMdjmm"));
        if (m_services.copyText)
            m_services.copyText(lines.join(QLatin1Char('\n')));
    };
    out.push_back(std::move(copy));
    if (!meetingsOnly)
        return out;

    Command exportNotes;
    exportNotes.title = meetings.size() == 1 ? pageText("Export note…") : pageText("Export notes…");
    exportNotes.id = QStringLiteral("export");
    exportNotes.icon = QStringLiteral("square.and.arrow.up");
    exportNotes.enabled = !busy;
    exportNotes.action = [this, meetings] { m_section.writeMeetingsMarkdown(meetings, true); };
    out.push_back(std::move(exportNotes));
    out.push_back(Command::separatorLine());

    const auto &choices = m_section.seriesChoices();
    const bool free = actionable && !busy && !m_section.seriesLinkPending();
    Command link;
    link.title = QStringLiteral("Link to series");
    link.id = QStringLiteral("series");
    link.icon = QStringLiteral("link");
    link.enabled = free && !choices.empty();
    if (free && choices.empty())
        link.help = pageText("Series from On this computer can't be linked here.");
    for (const MeetingSeriesChoice &choice : choices) {
        Command entry;
        entry.title = entry.id = choice.title.isEmpty() ? pageText("Untitled meeting") : choice.title;
        entry.icon = QStringLiteral("folder");
        entry.action = [this, meetings, series = choice.id] { m_section.linkToSeries(meetings, series); };
        link.children.push_back(std::move(entry));
    }
    link.children.push_back(Command::separatorLine());
    Command unlink;
    unlink.title = unlink.id = QStringLiteral("Remove from series");
    unlink.icon = QStringLiteral("xmark");
    unlink.action = [this, meetings] { m_section.removeFromSeries(meetings); };
    link.children.push_back(std::move(unlink));
    out.push_back(std::move(link));
    out.push_back(Command::separatorLine());

    Command archive;
    archive.title = m_section.state().meetingsPlace().archived ? pageText("Unarchive") : pageText("Archive");
    archive.id = QStringLiteral("archive");
    archive.icon = QStringLiteral("archivebox");
    archive.enabled = actionable && !busy;
    archive.action = [this, meetings] { m_section.toggleArchived(meetings); };
    out.push_back(std::move(archive));

    Command remove;
    remove.title = pageText("Delete");
    remove.id = QStringLiteral("delete");
    remove.icon = QStringLiteral("trash");
    remove.enabled = actionable && !busy;
    remove.action = [this, meetings] {
        if (m_services.confirmDelete && !m_services.confirmDelete(this, int(meetings.size())))
            return;
        m_section.changeMeetings(meetings, QStringLiteral("delete"), std::nullopt);
    };
    out.push_back(std::move(remove));
    return out;
}

void MeetingsPage::addStatusAccessories(QHBoxLayout &slot, const MeetingOut &meeting, QWidget *parent) const
{
    const Appearance a = Environment::appearance(parent);
    const double dpr = parent->devicePixelRatioF();
    const auto mark = [&](QWidget *w, const QString &help) {
        w->setToolTip(help);
        w->setAccessibleName(help);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        slot.addWidget(w, 0, Qt::AlignVCenter);
    };
    if (const std::optional<QString> label = meetingProcessingLabel(meeting.status, meeting.stages)) {
        auto *spinner = new DelayedProgressView(std::chrono::milliseconds(0), true, parent);
        spinner->setObjectName(QStringLiteral("row.progress"));
        spinner->setFixedSize(13, 13);
        mark(spinner, *label);
    } else if (meeting.status == MeetingStatus::failed) {
        auto *warning = new QLabel(parent);
        warning->setObjectName(QStringLiteral("row.warning"));
        warning->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle"), 13, SystemColors::color(SystemColor::red, a), false, dpr));
        mark(warning, pageText("Meeting needs a retry"));
    }
    const QSet<QString> unread = m_services.unreadNotes ? m_services.unreadNotes() : QSet<QString>();
    if (unread.contains(meeting.id) && meeting.status == MeetingStatus::complete) {
        QPixmap dot(QSize(7, 7) * dpr);
        dot.setDevicePixelRatio(dpr);
        dot.fill(Qt::transparent);
        QPainter paint(&dot);
        paint.setRenderHint(QPainter::Antialiasing);
        paint.setPen(Qt::NoPen);
        paint.setBrush(AppPrimaryColor::shared().pairColor().resolve(a));
        paint.drawEllipse(QRectF(0, 0, 7, 7));
        paint.end();
        auto *label = new QLabel(parent);
        label->setObjectName(QStringLiteral("row.unread"));
        label->setPixmap(dot);
        mark(label, pageText("New notes"));
    }
    if (meeting.hasAttachments) {
        auto *clip = new QLabel(parent);
        clip->setObjectName(QStringLiteral("row.attachments"));
        clip->setPixmap(Icons::pixmap(QStringLiteral("paperclip"), 11, SystemAppearance::metadataLabel(a), false, dpr));
        mark(clip, pageText("Has attachments"));
    }
}

QWidget *MeetingsPage::timelineMeetingRow(const MeetingOut &meeting, bool divider, QWidget *parent)
{
    auto *card = new RowPillWidget(RowPillWidget::Kind::listCard, parent);
    card->setObjectName(QStringLiteral("meeting:") + meeting.id);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(Spacing::flush);
    // The compact row: the day is on the heading above, so the row gives the time and the length.
    const QString title = meeting.title.isEmpty() ? pageText("Untitled meeting") : meeting.title;
    const std::optional<QString> duration =
        meeting.endedAt ? UpcomingMeetingRows::listDuration(meeting.endedAt->secondsSince(meeting.startedAt)) : std::nullopt;
    auto *text = new MeetingListText(title, UpcomingMeetingRows::listTime(meeting.startedAt, false, m_calendar), duration, 3, card);
    addStatusAccessories(*text->statusSlot(), meeting, card);
    v->addWidget(text);
    const auto place = m_section.state().meetingsPlace();
    card->setSelected(currentMeeting() == meeting.id);
    card->setDivider(divider);
    card->setFocusPolicy(Qt::NoFocus);
    const QString id = meeting.id;
    card->setOnTap([this, id] {
        // The rows are made again by the change: not inside the row's own click.
        QTimer::singleShot(0, this, [this, id] {
            if (currentMeeting() != id)
                m_section.openMeetingRow(id);
            m_listFocus->bump();
        });
    });
    auto *menu = new ListSelectionContextMenu(card);
    menu->prepare = [this] { m_listFocus->bump(); };
    menu->commands = [this, id] {
        return meetingOut(id) ? rowCommands({QStringLiteral("meeting:") + id}) : std::vector<Command>{};
    };
    return card;
}

void MeetingsPage::autoSelectTimelineRow(const MeetingRecurringTimeline &shown)
{
    const auto place = m_section.state().meetingsPlace();
    const std::optional<QString> row = shown.initialRowID();
    bool settled = false;
    if (m_upcomingOccurrences && m_pastOccurrences) {
        const bool local = place.collection.kind == MeetingsCollection::Kind::localSeries;
        const std::optional<QString> owner = m_services.accountUserID ? m_services.accountUserID() : std::nullopt;
        const std::optional<QUuid> series = local ? std::nullopt : std::optional<QUuid>(QUuid::fromString(place.collection.id));
        const std::optional<QString> localSeries = local ? std::optional<QString>(place.collection.id) : std::nullopt;
        for (const MeetingSeriesCalendarStore *store : {m_upcomingOccurrences.get(), m_pastOccurrences.get()})
            settled = settled || store->isLoaded(owner, series, localSeries) || store->failed();
    }
    // Runs when the default row or the calendars' readiness changes, not on every redraw: a row
    // the user left stays left until the series has something new to offer.
    const QString seen = place.collection.key() + QLatin1Char('|') + row.value_or(QString()) + (settled ? QStringLiteral("|ready") : QString());
    if (seen == m_autoSelectedFor)
        return;
    m_autoSelectedFor = seen;
    // A capture under way keeps the detail column.
    if (!row || !settled || place.meeting || place.upcoming || m_section.mode() == MeetingsSection::DetailMode::recording)
        return;
    // After this pass: choosing draws the list again.
    QTimer::singleShot(0, this, [this, id = *row, collection = place.collection.key()] {
        const auto now = m_section.state().meetingsPlace();
        if (now.collection.key() != collection || now.meeting || now.upcoming || m_section.mode() == MeetingsSection::DetailMode::recording)
            return;
        if (id.startsWith(QLatin1String("event:")))
            m_section.selectUpcoming(id.mid(6));
        else if (id.startsWith(QLatin1String("meeting:")))
            m_section.openMeetingRow(id.mid(8));
    });
}

void MeetingsPage::renderSeriesTimeline(const MeetingRecurringTimeline::Key &key, const UpcomingMeetingRows::SeriesStatus &status)
{
    const auto place = m_section.state().meetingsPlace();
    const MeetingRecurringTimeline timeline(key);
    const std::size_t pastCount = timeline.past.size();
    MeetingRecurringTimelineList::Input input;
    // The list keeps its own window of the coming rows; the past is paged here.
    input.timeline = timeline.limited(timeline.upcoming.size(), pastShown());
    input.contextID = place.collection.key();
    autoSelectTimelineRow(input.timeline);
    if (place.upcoming)
        input.selection = QStringLiteral("event:") + *place.upcoming;
    else if (place.meeting)
        input.selection = *place.meeting;
    input.select = [this](const std::optional<QString> &id) {
        if (!id)
            return;
        QTimer::singleShot(0, this, [this, id = *id] {
            if (id.startsWith(QLatin1String("event:"))) {
                if (m_section.state().meetingsPlace().upcoming != id.mid(6))
                    m_section.selectUpcoming(id.mid(6));
            } else if (m_section.state().meetingsPlace().meeting != id) {
                m_section.openMeetingRow(id);
            }
        });
    };
    input.onEvent = [this](const UpcomingEvent &event) {
        if (m_section.state().meetingsPlace().upcoming != event.id())
            m_section.selectUpcoming(event.id());
        // The rows are buttons that take no focus: the list takes it, so Up and Down go on from here.
        m_listFocus->bump();
    };
    // A right-click on an occurrence: the commands of the selection it belongs to, else its own;
    // an unselected occurrence becomes the open one (after the menu shows: that rebuilds the rows).
    input.selectionCommands = [this](const UpcomingEvent &event) {
        const QString rowID = QStringLiteral("event:") + event.id();
        if (m_listSelection.engaged && m_listSelection.ids.contains(rowID))
            return rowCommands(m_listSelection.ids);
        return rowCommands({rowID});
    };
    input.prepareSelectionContext = [this](const UpcomingEvent &event) {
        m_listFocus->bump();
        if (m_listSelection.engaged && m_listSelection.ids.contains(QStringLiteral("event:") + event.id()))
            return;
        QTimer::singleShot(0, this, [this, id = event.id()] {
            clearRowSelection();
            if (m_section.state().meetingsPlace().upcoming != id)
                m_section.selectUpcoming(id);
        });
    };
    input.savedRow = [this](const MeetingOut &meeting, bool divider, QWidget *parent) {
        return timelineMeetingRow(meeting, divider, parent);
    };
    input.upcomingLoading = status.upcomingLoading;
    input.upcomingFailed = status.upcomingFailed;
    input.pastLoading = status.pastLoading;
    input.pastFailed = status.pastFailed;
    input.incomplete = status.incomplete;
    input.pastReady = (m_pastOccurrences && m_pastOccurrences->hasLoaded()) || m_section.hasLoadedMeetings();
    const QPointer<MeetingSeriesCalendarStore> upcoming(m_upcomingOccurrences.get());
    const QPointer<MeetingSeriesCalendarStore> past(m_pastOccurrences.get());
    const QPointer<MeetingsPage> self(this);
    const bool known = status.known;
    if (known) {
        input.onLoadUpcoming = [upcoming](CancellationToken cancel) -> QCoro::Task<void> {
            if (upcoming)
                co_await upcoming->load(false, std::move(cancel));
        };
        input.onMoreUpcoming = [upcoming]() -> QCoro::Task<void> {
            if (upcoming && !upcoming->loading())
                co_await upcoming->load(true);
        };
    }
    input.onLoadPast = [past, self, known](CancellationToken cancel) -> QCoro::Task<void> {
        if (self)
            self->m_section.reloadMeetings();
        if (known && past)
            co_await past->load(false, std::move(cancel));
    };
    input.hasMoreUpcoming = status.moreUpcoming;
    input.hasMorePast = pastCount > pastShown() || status.morePast;
    input.onMorePast = [past, self, known]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        self->m_pastShown[self->pastShownKey()] = self->pastShown() + kOccurrencePage;
        if (self->m_section.state().meetingsPlace().collection.kind == MeetingsCollection::Kind::series)
            self->m_section.loadMoreHistory();
        self->renderList();
        if (known && past && !past->loading())
            co_await past->load(true);
    };
    m_list->hide();
    m_listEmpty->hide();
    m_listEmptyHost->hide();
    m_timeline->setNow(key.now);
    m_timeline->setInput(std::move(input));
    m_timeline->show();
}

void MeetingsPage::copyMeeting(const QString &meetingID)
{
    if (const auto meeting = meetingOut(meetingID))
        m_section.writeMeetingsMarkdown({*meeting}, false);
}

void MeetingsPage::exportMeeting(const QString &meetingID)
{
    if (const auto meeting = meetingOut(meetingID))
        m_section.writeMeetingsMarkdown({*meeting}, true);
}

void MeetingsPage::toggleArchived(const QString &meetingID)
{
    if (meetingOut(meetingID))
        m_section.setMeetingArchived(meetingID, !m_section.state().meetingsPlace().archived);
    else if (!meetingID.isEmpty())
        m_section.refuseUnknownMeeting();
}

void MeetingsPage::presentSelectionError()
{
    if (!m_section.selectionActionError() || m_selectionError)
        return;
    m_selectionError = new AppDialogPresentation(Strings::App::couldntFinishTheSelectionAction(), false, false, this);
    m_selectionError->addAction(pageText("Close"), ButtonRole::cancel, [] {});
    connect(m_selectionError, &AppDialogPresentation::dismissed, this, [this] {
        m_selectionError->deleteLater();
        m_section.closeSelectionErrorDialog();
    });
    m_selectionError->setPresented(true);
}

void MeetingsPage::presentTranscriptError()
{
    const std::optional<QString> &error = m_detail->transcriptError();
    if (!error || m_transcriptAlert)
        return;
    m_transcriptAlert = new AppDialogPresentation(pageText("Couldn't save transcript"), false, false, this);
    m_transcriptAlert->setObjectName(QStringLiteral("meetings.transcript-error"));
    m_transcriptAlert->setMessageText(*error);
    m_transcriptAlert->addAction(pageText("Close"), ButtonRole::cancel, [] {});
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
        QPointer<AppDialogPresentation> &shown = m_seriesDialogs[std::size_t(which)];
        if (shown)
            return;   // one notice at a time; the next once it is closed
        if (!m_section.seriesDialogShown(which))
            continue;
        auto *dialog = new AppDialogPresentation(MeetingsSection::seriesDialogTitle(which), true, false, this);
        dialog->setObjectName(QStringLiteral("meetings.series-notice"));
        dialog->addAction(Strings::App::ok(), ButtonRole::none, [] {});
        shown = dialog;
        connect(dialog, &AppDialogPresentation::dismissed, this, [this, which, dialog] {
            dialog->deleteLater();
            m_section.closeSeriesDialog(which);
        });
        dialog->setPresented(true);
        return;
    }
}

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
    if (!meeting)
        return;
    if (m_services.confirmDelete && !m_services.confirmDelete(this, 1))
        return;
    m_section.changeMeetings({*meeting}, QStringLiteral("delete"), std::nullopt);
}

bool MeetingsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (m_turns && watched == m_turns->viewport()) {
        if (event->type() == QEvent::MouseMove)
            placeTurnEdit(m_turns->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
        else if (event->type() == QEvent::Leave)
            placeTurnEdit(m_turns->currentItem());
    }
    if (watched == m_body && event->type() == QEvent::Resize) {
        m_insert->setTitle(m_body->width() >= 520 ? pageText("Insert") : QString());
        m_backToCalendar->setTitle(m_body->width() >= 680 ? pageText("Back to Calendar") : QString());
    }
    if (watched == m_list && event->type() == QEvent::FocusIn && !m_list->currentItem()) {
        // Ends once the list has handled the focus; no key reaches it before.
        m_listFocusEntering = true;
        QTimer::singleShot(0, this, [this] { m_listFocusEntering = false; });
    }
    if (watched == m_list->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() : wheel->pixelDelta();
        if (std::abs(delta.x()) > std::abs(delta.y())) {
            QListWidgetItem *item = m_list->itemAt(wheel->position().toPoint());
            const QString id = item ? meetingOfRow(item->data(kRowIDRole).toString()) : QString();
            if (id != m_swipeRow) {
                m_swipeRow = id;
                m_swipe = 0;
            }
            m_swipe += delta.x();
            // A long swipe either way, once per row.
            if (!id.isEmpty() && std::abs(m_swipe) >= kSwipeDistance) {
                m_swipe = 0;
                m_swipeRow.clear();
                QTimer::singleShot(0, this, [this, id] { toggleArchived(id); });
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MeetingsPage::showSeriesCalendars(const MeetingsCollection &collection)
{
    m_shownSeries = collection.key();
    m_localMemberships.clear();
    UpcomingMeetingStore *store = m_services.upcoming;
    if (collection.kind == MeetingsCollection::Kind::localSeries && store && m_services.captureJobs) {
        std::vector<UpcomingEvent> known = store->events();
        for (const UpcomingEvent &e : store->recurringEvents())
            known.push_back(e);
        m_localMemberships = MeetingLocalCaptureMembership::memberships(
            m_services.captureJobs(), known, m_services.serverIdentity ? m_services.serverIdentity() : QString(),
            m_services.accountEmail ? m_services.accountEmail() : std::nullopt);
    }
    prepareSeriesCalendars(collection);
}

void MeetingsPage::prepareSeriesCalendars(const MeetingsCollection &collection)
{
    if (!m_pastOccurrences)
        return;
    const bool local = collection.kind == MeetingsCollection::Kind::localSeries;
    std::optional<QUuid> series;
    std::optional<QString> localSeries;
    if (local)
        localSeries = collection.id;
    else if (const QUuid id = QUuid::fromString(collection.id); collection.kind == MeetingsCollection::Kind::series && !id.isNull())
        series = id;
    const std::optional<QString> owner = m_services.accountUserID ? m_services.accountUserID() : std::nullopt;
    for (MeetingSeriesCalendarStore *store : {m_upcomingOccurrences.get(), m_pastOccurrences.get()}) {
        store->setLocal(local && m_services.seriesLocalReader ? m_services.seriesLocalReader(collection.id) : std::nullopt);
        store->setScope(owner, series, localSeries);
        store->load(false);
    }
}

// --- detail ----------------------------------------------------------------------------------

void MeetingsPage::flushNotes()
{
    m_notesDelay.stop();
    // The rich editors hand in their text by document themselves; the plain fields are stale then.
    if (m_richSummary) {
        m_richSummary->flush();
        m_richPersonal->flush();
        return;
    }
    const auto &content = m_detail->content();
    if (!content || !m_shownContentID || content->id != *m_shownContentID)
        return;
    if (!m_summary->isReadOnly() && m_summary->toPlainText() != content->notes)
        m_detail->saveNotes(m_summary->toPlainText());
    if (m_personal->toPlainText() != content->personalNotes)
        m_detail->savePersonalNotes(m_personal->toPlainText());
}

QString MeetingsPage::pastShownKey() const
{
    const std::optional<QString> scope = m_services.accountScope ? m_services.accountScope() : std::nullopt;
    return scope.value_or(QString()) + QLatin1Char('-') + m_section.state().meetingsPlace().collection.key();
}

std::size_t MeetingsPage::pastShown() const
{
    return m_pastShown.value(pastShownKey(), kFirstPastRows);
}

bool MeetingsPage::isCalendarOrigin(const MeetingContent &content, const std::optional<MeetingOut> &meeting) const
{
    if (!m_services.calendarAppEnabled || !m_services.calendarAppEnabled())
        return false;
    const auto place = m_section.state().meetingsPlace();
    if (place.calendarTaskSourceID == content.id)
        return true;
    if (!place.calendarMeetingOrigin)
        return false;
    std::optional<QString> occurrence = content.captureContext ? content.captureContext->occurrenceID : std::nullopt;
    if (!occurrence && meeting)
        occurrence = meeting->occurrenceID;
    // An event's occurrence id may differ from the meeting's in letter case only.
    return occurrence && occurrence->toLower() == place.calendarMeetingOrigin->toLower();
}

void MeetingsPage::showMoreMenu()
{
    if (const std::unique_ptr<QMenu> menu = moreMenu())
        menu->exec(m_more->mapToGlobal(QPoint(0, m_more->height())));
}

std::unique_ptr<QMenu> MeetingsPage::moreMenu()
{
    const auto &content = m_detail->content();
    if (!content)
        return nullptr;
    const QString id = content->id;
    const auto meeting = meetingOut(id);
    const bool archived = meeting ? meeting->archived : m_section.state().meetingsPlace().archived;
    auto owned = std::make_unique<QMenu>(this);
    QMenu &menu = *owned;
    // "Link to series": the service's series, the meeting's own checked; only for a listed meeting.
    QMenu *link = menu.addMenu(pageText("Link to series"));
    link->menuAction()->setObjectName(QStringLiteral("meetings.detail.linkSeries"));
    const bool pending = m_section.seriesLinkPending();
    const auto &choices = m_section.seriesChoices();
    if (choices.empty())
        link->menuAction()->setToolTip(pageText("Series from On this computer can't be linked here."));
    if (meeting) {
        if (!meeting->seriesID)
            link->addAction(pageText("Not linked to a series"))->setEnabled(false);
        for (const MeetingSeriesChoice &choice : choices) {
            const bool linked = meeting->seriesID && meeting->seriesID->compare(choice.id, Qt::CaseInsensitive) == 0;
            QAction *entry = link->addAction(choice.title.isEmpty() ? pageText("Untitled meeting") : choice.title, this,
                                             [this, id, series = choice.id] { m_section.setMeetingSeries(id, series); });
            entry->setCheckable(true);
            entry->setChecked(linked);
            entry->setEnabled(!pending && !linked);
        }
        if (meeting->seriesID) {
            link->addSeparator();
            link->addAction(pageText("Remove from series"), this, [this, id] { m_section.setMeetingSeries(id, std::nullopt); })
                ->setEnabled(!pending);
        }
    }
    link->menuAction()->setEnabled(!pending && !link->isEmpty());
    QAction *archive = menu.addAction(archived ? pageText("Unarchive") : pageText("Archive"), this, [this, id] { toggleArchived(id); });
    archive->setEnabled(archived || !meeting || !MeetingsSection::inProgress(*meeting));
    const auto active = m_detail->activeText(meeting);
    const QString copyTitle = m_copied ? pageText("Copied")
                              : m_detail->pane() == MeetingDetailModel::Pane::transcript ? pageText("Copy transcript")
                                                                                          : pageText("Copy notes");
    QAction *copy = menu.addAction(copyTitle, this, [this, active] {
        if (!active || !m_services.copyText)
            return;
        m_services.copyText(*active);
        // "Copied" for a second and a half; each copy's own reset ends it.
        m_copied = true;
        QTimer::singleShot(1500, this, [this] { m_copied = false; });
    });
    copy->setEnabled(active.has_value());
    menu.addAction(pageText("Export note…"), this, [this, id] { exportMeeting(id); });
    menu.addSeparator();
    menu.addAction(pageText("Delete"), this, [this, id] { deleteMeeting(id); })->setEnabled(!meeting || !MeetingsSection::inProgress(*meeting));
    return owned;
}

void MeetingsPage::leaveSeriesOverview()
{
    if (m_seriesStore)
        m_seriesStore->reset();
}

void MeetingsPage::renderSeriesOverview()
{
    const auto place = m_section.state().meetingsPlace();
    const QString seriesID = place.collection.id;
    // The section scopes and reads the store as the overview opens; this only shows it.
    MeetingSeriesOverview::Inputs in;
    in.title = pageText("Untitled series");
    if (const std::optional<QString> title = m_sidebar->currentTitle(place.collection.key()))
        in.title = *title;
    for (const MeetingOut &meeting : m_section.meetings())
        if (meeting.seriesID && meeting.seriesID->compare(seriesID, Qt::CaseInsensitive) == 0)
            in.meetings.push_back(meeting);
    in.meetings = MeetingRecurringTimeline::sessionsByDay(std::move(in.meetings), sortRaw() == QLatin1String("oldest"), m_calendar);
    in.calendar = m_calendar;
    in.openMeeting = [this](const QString &meetingID) { m_section.showMeeting(meetingID); };
    in.hasMore = m_section.canLoadMore();
    in.loadingMore = m_section.loadingMore();
    in.loadMore = [this] {
        // Not inside the row's own click: the page is made again with the next page.
        QTimer::singleShot(0, this, [this] {
            m_section.loadMoreHistory();
            renderDetail();
        });
    };
    in.openTask = [this](const TaskOut &task) {
        // Not inside the row's own click: the section switch makes pages.
        QTimer::singleShot(0, this, [this, task] {
            m_section.state().revealTask(task.id, task.listID ? std::optional<std::int64_t>(task.listID) : std::nullopt);
        });
    };
    if (m_services.planFollowUps && m_services.calendarAppEnabled && m_services.calendarAppEnabled())
        in.planFollowUps = [this, seriesID, title = in.title] { m_services.planFollowUps(seriesID, title); };
    in.pendingTaskIDs = m_seriesPendingTasks;
    in.pendingCreates = m_services.pendingTaskCreates;
    in.now = m_services.now;
    in.toggleTask = [this](const TaskOut &task) {
        if (!m_services.detail.setTaskDone || m_seriesPendingTasks.contains(task.id))
            return;
        m_seriesPendingTasks.insert(task.id);
        QPointer<MeetingsPage> self(this);
        const QString id = task.id;
        const int epoch = m_section.state().authEpoch();
        m_services.detail.setTaskDone(task, !task.done, [self, id, epoch](std::exception_ptr error) {
            if (!self || self->m_section.state().authEpoch() != epoch)
                return;
            self->m_seriesPendingTasks.remove(id);
            // A failed change keeps the items as they were and says so.
            if (error)
                self->m_section.showSeriesDialog(MeetingsSection::SeriesDialog::taskError);
            else if (self->m_seriesStore)
                self->m_seriesStore->restoreCached();
            self->renderDetail();
        });
        renderDetail();
    };
    m_seriesOverview->setInputs(std::move(in));
    m_detailStack->setCurrentWidget(m_seriesOverview);
}

std::optional<UpcomingEvent> MeetingsPage::seriesOccurrence(const WindowState::MeetingsPlace &place) const
{
    const auto kind = place.collection.kind;
    const bool local = kind == MeetingsCollection::Kind::localSeries;
    if (!place.upcoming || place.archived || !m_pastOccurrences || (kind != MeetingsCollection::Kind::series && !local))
        return std::nullopt;
    const std::optional<QString> owner = m_services.accountUserID ? m_services.accountUserID() : std::nullopt;
    const std::optional<QUuid> series = local ? std::nullopt : std::optional<QUuid>(QUuid::fromString(place.collection.id));
    const std::optional<QString> localSeries = local ? std::optional<QString>(place.collection.id) : std::nullopt;
    for (MeetingSeriesCalendarStore *calendar : {m_upcomingOccurrences.get(), m_pastOccurrences.get()})
        for (UpcomingEvent &e : calendar->events(owner, series, localSeries))
            if (e.id() == *place.upcoming)
                return std::move(e);
    return std::nullopt;
}

QWidget *MeetingsPage::shownDetail() const
{
    return m_detailStack->currentWidget();
}

void MeetingsPage::renderDetail()
{
    renderDetailView();
    // The dock lies over whatever the column shows, a series' own page included.
    renderDock();
}

void MeetingsPage::renderDetailView()
{
    const auto place = m_section.state().meetingsPlace();
    std::optional<UpcomingEvent> event = seriesOccurrence(place);
    if (!event && place.upcoming && m_services.upcoming)
        event = m_services.upcoming->event(*place.upcoming);
    const MeetingDetailModel &d = *m_detail;
    MeetingsPageSpec::DetailViewInput input;
    input.rowsSelected = m_listSelection.engaged && !m_listSelection.ids.empty();
    input.recording = m_section.mode() == MeetingsSection::DetailMode::recording;
    input.upcomingEventKnown = event.has_value();
    input.seriesChosen = m_seriesOverview && !place.archived && !place.meeting && place.collection.kind == MeetingsCollection::Kind::series;
    input.hasContent = d.content().has_value();
    input.upcomingUnchosen = (place.upcoming && !event) || (place.collection.kind == MeetingsCollection::Kind::upcoming && !place.meeting);
    const MeetingsDetailView view = MeetingsPageSpec::detailView(input);
    switch (view) {
    case MeetingsDetailView::selectionSummary:
        renderSelectionSummary();
        return;
    case MeetingsDetailView::recording:
        m_capture->setJobID(m_section.recoveryJobID());
        m_capture->refresh();
        m_detailStack->setCurrentWidget(m_capture);
        return;
    case MeetingsDetailView::upcoming: {
        UpcomingMeetingStore *store = m_services.upcoming;
        const bool saved = store && store->retainedSelection() && store->retainedSelection()->id() == *place.upcoming && store->selectionIsStale();
        m_upcomingDetail->show(*event, saved, m_services.now ? m_services.now() : Date::now());
        m_detailStack->setCurrentWidget(m_upcomingDetail);
        return;
    }
    case MeetingsDetailView::upcomingPrompt:
        leaveSeriesOverview();
        m_tryAgain->hide();
        m_firstTakeNotes->hide();
        m_writtenNote->hide();
        m_placeholder->setContent(MeetingsPageSpec::upcomingPrompt());
        m_placeholder->setSymbol(QStringLiteral("calendar"));
        m_placeholder->setLoading(false);
        m_detailStack->setCurrentWidget(m_placeholder);
        return;
    case MeetingsDetailView::seriesOverview:
        renderSeriesOverview();
        return;
    case MeetingsDetailView::placeholder:
    case MeetingsDetailView::meeting:
        leaveSeriesOverview();
        break;
    }
    if (view == MeetingsDetailView::placeholder) {
        renderPlaceholder();
        return;
    }
    const auto &content = d.content();
    if (!followTranscriptPresence(*content))
        return;   // drawn again on the notes
    m_rendering = true;
    m_detailStack->setCurrentWidget(m_body);
    const auto meeting = meetingOut(content->id);
    renderMeetingHeader(content, meeting);
    renderDetailToolbar(content, meeting);
    // Editors take the content only for another meeting or after the notes were rewritten, so
    // typing is never overwritten by its own echo.
    const bool fresh = m_shownContentID != content->id || m_shownRevision != d.notesRevision();
    // A jump on its way is never overridden by a remembered place.
    const bool jumping = (m_pendingSource && m_pendingSource->meetingID == content->id) || (m_pendingTurn && m_pendingTurn->first == content->id);
    rememberDocumentScroll(content->id, !jumping);
    if (!landPendingSource(content))
        return;   // drawn again for the pane
    renderNotesEditors(content, meeting, fresh);
    if (m_tasksMeeting != content->id) {
        m_tasksMeeting = content->id;
        m_tasksCard->resetState();
        // An add of the meeting before is not heard back: the entry row starts afresh.
        m_adding = false;
        m_entry->setEnabled(true);
        m_addError->hide();
    }
    renderTasks();
    m_rendering = false;

    renderTranscriptModel(content);
}

void MeetingsPage::renderPlaceholder()
{
    const MeetingDetailModel &d = *m_detail;
    const MeetingsPlaceholderSpec quiet = MeetingsPageSpec::placeholder(
        {d.loadError(), d.contentOffline(), d.loading(), !m_section.meetings().empty(), bool(m_services.createNote)});
    m_tryAgain->setVisible(quiet.showsTryAgain);
    m_firstTakeNotes->setVisible(quiet.showsTakeNotes);
    renderTakeNotes();
    m_writtenNote->setVisible(quiet.showsWrittenNote);
    m_placeholder->setContent(quiet.content);
    m_placeholder->setSymbol(quiet.symbol);
    m_placeholder->setLoading(quiet.state == MeetingsPlaceholderSpec::State::loading);
    m_detailStack->setCurrentWidget(m_placeholder);
    m_shownContentID.reset();
    m_transcript.reset();
    m_transcriptSource.clear();
}

void MeetingsPage::renderMeetingHeader(const std::optional<MeetingContent> &content, const std::optional<MeetingOut> &meeting)
{
    const MeetingDetailModel &d = *m_detail;
    const MeetingDetailHeaderSpec headerSpec =
        MeetingsPageSpec::detailHeader(*content, meeting, m_services.now ? m_services.now() : Date::now(), m_calendar);
    MeetingDocumentHeader::Content header;
    header.title = headerSpec.title;
    header.attendees = QStringList(content->attendees.begin(), content->attendees.end());
    header.retitleID = content->id;
    if (retitleAllowed(*content, meeting))
        header.onRetitle = [this](const QString &) {
            if (const auto &shown = m_detail->content())
                m_retitle->begin(*shown);
        };
    m_header->setContent(std::move(header));
    renderTitleHost(*content, meeting);
    m_details->setText(headerSpec.details);

    renderChecklist(*content, meeting);
    const MeetingDetailNoticeSpec notice = MeetingsPageSpec::detailNotice(meeting, d.actionError());
    presentTranscriptError();
    m_retry->setVisible(notice.failed);
    m_retry->setEnabled(!d.retrying());
    m_failureMessage->setVisible(notice.failure.has_value());
    m_failureDetails->setVisible(notice.failure.has_value());
    if (notice.failure) {
        m_failureMessage->setText(FriendlyError::messageFromText(*notice.failure));
        m_failureRaw->setText(*notice.failure);
    }
    if (notice.failed)
        m_retry->setText(d.retrying() ? pageText("Retrying…") : MeetingDetailModel::retryLabel(meeting->failedStage()));
    m_notice->setText(notice.notice);
    m_notice->setVisible(!notice.notice.isEmpty());
}

void MeetingsPage::renderDetailToolbar(const std::optional<MeetingContent> &content, const std::optional<MeetingOut> &meeting)
{
    const MeetingDetailModel &d = *m_detail;
    const bool transcriptPane = d.pane() == MeetingDetailModel::Pane::transcript;
    m_backToCalendar->setVisible(isCalendarOrigin(*content, meeting));
    ensureRichEditors();
    m_insert->setVisible(!transcriptPane && m_richSummary);
    m_followUp->setVisible(m_section.followUpOn());
    m_review->setNotesMode(!transcriptPane);
    if (m_writing) {
        m_writing->setVisible(!transcriptPane);
        // A new meeting or new notes; the open review stays while the same text shows.
        AIActionsModel::Inputs writing = meetingNotesWritingInputs(*content, MeetingDetailModel::hasSummary(*content, meeting), m_writingDetail);
        const AIActionsModel::Inputs &shown = m_writing->model().inputs();
        if (writing.noteBody != shown.noteBody || writing.feedbackKey != shown.feedbackKey)
            m_writing->model().setInputs(std::move(writing));
    }
    // Only a meeting with a transcript has a second pane to switch to.
    m_tabs->setVisible(MeetingDetailModel::hasTranscript(*content));
    m_tabs->refresh();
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
    const bool has = MeetingDetailModel::hasTranscript(content);
    const bool changed = !firstShown && m_transcriptPresence->second != has;
    m_transcriptPresence = std::make_pair(content.id, has);
    if ((firstShown || changed) && !has && m_detail->pane() == MeetingDetailModel::Pane::transcript) {
        m_detail->setPane(MeetingDetailModel::Pane::notes);
        return false;
    }
    return true;
}

bool MeetingsPage::landPendingSource(const std::optional<MeetingContent> &content)
{
    const MeetingDetailModel &d = *m_detail;
    if (d.freshContentMeetingID() == content->id && m_sourceReturnChecked != content->id) {
        m_sourceReturnChecked = content->id;
        applyChatSourceReturn(content->id);
    }
    // A cited source lands once its meeting's content is freshly here: a transcript turn, or the
    // top of the cited part of the notes.
    if (m_pendingSource && m_pendingSource->meetingID == content->id && d.freshContentMeetingID() == content->id) {
        const SeriesSource source = *std::exchange(m_pendingSource, std::nullopt);
        if (source.sourceKind == SeriesSource::Kind::transcript) {
            if (const auto turn = source.transcriptTurnIndex(content->transcript.value_or(QString())))
                m_pendingTurn = std::make_pair(content->id, *turn);
            else if (source.turnTextSHA256)
                // Said after this pass: the notice draws the page again.
                QTimer::singleShot(0, this, [this] { m_section.showSeriesDialog(MeetingsSection::SeriesDialog::sourceChanged); });
            if (d.pane() != MeetingDetailModel::Pane::transcript) {
                m_detail->setPane(MeetingDetailModel::Pane::transcript);
                return false;
            }
        } else {
            if (d.pane() != MeetingDetailModel::Pane::notes)
                m_detail->setPane(MeetingDetailModel::Pane::notes);
            rememberDocumentScroll(content->id, false);
            QWidget *section = source.sourceKind == SeriesSource::Kind::personalNote ? static_cast<QWidget *>(m_personalHeading)
                               : source.sourceKind == SeriesSource::Kind::task   ? static_cast<QWidget *>(m_tasksCard)
                                                                                 : static_cast<QWidget *>(m_header);
            // Once the notes are laid out; a part not shown (no tasks card) moves nothing.
            QTimer::singleShot(0, this, [this, section = QPointer<QWidget>(section)] {
                QScrollArea *scroll = m_review->scrollArea();
                if (section && scroll->widget() && section->isVisibleTo(scroll->widget()))
                    scroll->verticalScrollBar()->setValue(section->mapTo(scroll->widget(), QPoint()).y());
            });
        }
    }
    return true;
}

void MeetingsPage::renderNotesEditors(const std::optional<MeetingContent> &content, const std::optional<MeetingOut> &meeting, bool fresh)
{
    const MeetingDetailModel &d = *m_detail;
    ensureRichEditors();
    if (m_richSummary) {
        renderRichEditors(*content, MeetingDetailModel::hasSummary(*content, meeting));
        m_shownContentID = content->id;
        m_shownRevision = d.notesRevision();
    } else if (fresh) {
        const bool summary = MeetingDetailModel::hasSummary(*content, meeting);
        m_summary->setVisible(summary);
        m_summary->setReadOnly(!summary);
        if (m_summary->toPlainText() != content->notes)
            m_summary->setPlainText(content->notes);
        if (m_personal->toPlainText() != content->personalNotes)
            m_personal->setPlainText(content->personalNotes);
        m_shownContentID = content->id;
        m_shownRevision = d.notesRevision();
    }
}

void MeetingsPage::renderTranscriptModel(const std::optional<MeetingContent> &content)
{
    const QString source = content->id + QLatin1Char('\n') + content->transcript.value_or(QString());
    if (!m_transcript || source != m_transcriptSource) {
        // A turn being corrected stays open with its draft while the service's newer text still
        // holds that turn as it was when the correction began.
        std::optional<std::pair<TranscriptTurn, QString>> openEdit;
        if (m_transcript && m_transcriptSource.section(QLatin1Char('\n'), 0, 0) == content->id)
            if (const auto editing = m_transcript->editingID(); editing && std::size_t(*editing) < m_transcript->turns().size())
                openEdit.emplace(m_transcript->turns()[std::size_t(*editing)], m_transcript->draft());
        m_transcriptSource = source;
        TranscriptMessagesModel::Inputs inputs;
        inputs.markdown = content->transcript.value_or(QString());
        inputs.selfName = m_services.selfName ? m_services.selfName() : QString();
        inputs.attendees = MeetingDocumentHeader::displayAttendeeNames(QStringList(content->attendees.begin(), content->attendees.end()));
        inputs.onNotes = [this] { QTimer::singleShot(0, this, [this] { m_detail->setPane(MeetingDetailModel::Pane::notes); }); };
        inputs.onEdit = [this](const QString &markdown) {
            // Runs inside the transcript model: the new model is made on the next turn.
            QTimer::singleShot(0, this, [this, markdown] { m_detail->saveTranscript(markdown); });
        };
        VocabCorrectionStore *ledger = m_services.corrections ? m_services.corrections : &VocabCorrectionStore::shared();
        inputs.recordCorrection = [ledger](const QString &before, const QString &after) { ledger->recordCorrections(before, after); };
        m_transcript = std::make_unique<TranscriptMessagesModel>(std::move(inputs));
        connect(m_transcript.get(), &TranscriptMessagesModel::changed, this, &MeetingsPage::renderTranscript);
        m_transcript->setQuery(m_transcriptFilter->text());
        if (openEdit) {
            const TranscriptTurn &was = openEdit->first;
            const auto &turns = m_transcript->turns();
            const auto id = std::size_t(was.id);
            if (id < turns.size() && turns[id].speaker == was.speaker && turns[id].timestamp == was.timestamp && turns[id].text == was.text) {
                // Drawn once below, with the draft in its editor.
                const QSignalBlocker quiet(m_transcript.get());
                m_transcript->beginEditing(was.id);
                m_transcript->setDraft(openEdit->second);
            }
        }
    }
    renderTranscript();
    if (m_pendingJump && m_pendingJump->first == content->id && m_transcript && !m_transcript->turns().empty()) {
        const QString at = m_pendingJump->second;
        m_pendingJump.reset();
        m_transcriptFilter->clear();
        m_transcript->jump(at, std::nullopt);
    }
    if (m_pendingTurn && m_pendingTurn->first == content->id && m_transcript && !m_transcript->turns().empty()) {
        const std::int64_t turn = m_pendingTurn->second;
        m_pendingTurn.reset();
        jumpToTurn(turn);
    }
}

void MeetingsPage::renderTasks()
{
    std::optional<QString> notes;
    if (const auto &content = m_detail->content())
        notes = content->notes;
    m_tasksCard->setTasks(m_detail->meetingTasks(), notes);
}

void MeetingsPage::renderEntry()
{
    TaskInlineCapture::Content content;
    content.dueAt = m_newDue;
    const Date now = m_services.now ? m_services.now() : Date::now();
    if (m_newDue) {
        const QString label = taskDateLabel(*m_newDue, !isDateOnlyDue(*m_newDue), now);
        content.dueText = label;
        content.dueLabel = QStringLiteral("Due ") + label;
    } else {
        content.dueText = content.dueLabel = Strings::Tasks::dueDate();
    }
    content.priority = m_newPriority;
    const QString priority = ostrel::title(taskPriority(m_newPriority).value_or(TaskPriority::none));
    content.priorityText = m_newPriority == 0 ? Strings::IOS::priority() : priority;
    content.priorityLabel = QStringLiteral("Priority: ") + priority;
    content.inputHelp = Strings::App::newTaskCommandN();
    m_entry->setContent(content);
}

void MeetingsPage::submitNewTask()
{
    if (m_newTask->text().trimmed().isEmpty() || m_adding)
        return;
    m_addError->hide();
    // Set before the send: a reply may come back at once.
    m_adding = true;
    m_entry->setEnabled(false);
    const QPointer<MeetingsPage> self(this);
    const bool sent = m_detail->addTask(m_newTask->text(), m_newDue, m_newPriority, [self](bool ok) {
        if (!self)
            return;
        self->m_adding = false;
        self->m_entry->setEnabled(true);
        // A failed add keeps the typed title, date and priority for another try.
        if (ok) {
            self->m_newTask->clear();
            self->m_newDue.reset();
            self->m_newPriority = 0;
            self->renderEntry();
            self->m_newTask->setFocus();
        } else {
            self->m_addError->show();
        }
    });
    if (!sent) {
        m_adding = false;
        m_entry->setEnabled(true);
    }
}

void MeetingsPage::openTask(const QString &taskID)
{
    const auto &tasks = m_detail->meetingTasks();
    const auto it = std::find_if(tasks.begin(), tasks.end(), [&](const TaskOut &t) { return t.id == taskID; });
    if (it == tasks.end())
        return;
    const TaskOut task = *it;
    // Not inside the list's own signal: the section switch makes pages.
    QTimer::singleShot(0, this, [this, task] {
        m_section.state().revealTask(task.id, task.listID ? std::optional<std::int64_t>(task.listID) : std::nullopt);
    });
}

void MeetingsPage::showTasks()
{
    // The first open top-level item and its subtasks first; else the first finished one.
    const TaskTree tree(m_detail->meetingTasks());
    std::vector<VisibleRow> rows = tree.visibleRows(tree.openTopLevelTasks(), {}, false);
    if (rows.empty())
        rows = tree.visibleRows(tree.completedRoots(), {}, false);
    if (!rows.empty())
        openTask(rows.front().id());
}

void MeetingsPage::ensureRichEditors()
{
    if (m_richTried || !m_services.notesEditor)
        return;
    m_richTried = true;
    QWidget *notes = m_summary->parentWidget();
    auto *column = qobject_cast<QVBoxLayout *>(notes->layout());
    m_richSummary = m_services.notesEditor(notes);
    m_richPersonal = m_richSummary ? m_services.notesEditor(notes) : nullptr;
    if (!m_richPersonal || !column) {
        delete m_richSummary;
        delete m_richPersonal;
        m_richSummary = m_richPersonal = nullptr;
        return;
    }
    m_richSummary->setObjectName(QStringLiteral("meetings.detail.summary.editor"));
    m_richPersonal->setObjectName(QStringLiteral("meetings.detail.personalNotes.editor"));
    // As tall as their text: the document around them scrolls.
    column->insertWidget(column->indexOf(m_summary) + 1, m_richSummary);
    column->insertWidget(column->indexOf(m_personal) + 1, m_richPersonal);
    m_summary->hide();
    m_personal->hide();
    // What is dropped on the detail column goes into the summary, never the personal notes.
    m_richSummary->takeDropsOn(m_body);
    // Typing at the foot of either keeps the caret in view of the meeting's document.
    m_richSummary->keepCaretIn(m_review->scrollArea());
    m_richPersonal->keepCaretIn(m_review->scrollArea());
}

void MeetingsPage::renderRichEditors(const MeetingContent &content, bool summary)
{
    // The person's notes stand apart from a summary above them.
    m_personalHeading->setContentsMargins(0, summary ? Spacing::xxxLarge : 0, 0, 0);
    m_summary->hide();
    m_personal->hide();
    m_richSummary->setVisible(summary);
    const QPointer<MeetingDetailModel> detail(m_detail);
    const QPointer<MeetingsPage> self(this);
    MeetingNotesEditor::Inputs notes;
    notes.markdown = content.notes;
    notes.documentID = content.id;
    notes.placeholder = pageText("Edit meeting notes…");
    notes.contentVersion = m_detail->notesRevision();
    notes.saveKind = server::SaveKind::meetingNotes;
    // Commits may come after the page is gone (the editor's last flush): nothing is kept then
    // but what the editor's own save already holds.
    notes.onCommit = [detail, self](QString id, QString markdown) {
        // The save may draw the editors again and replace this function: only locals after it.
        const QPointer<MeetingsPage> page = self;
        if (detail)
            detail->saveDocumentFor(server::SaveKind::meetingNotes, id, markdown);
        if (page)
            page->m_section.summaryChanged(id, markdown);
    };
    if (m_services.askContext && content.transcript)
        notes.onMeetingContext = [self](QString passage, QPoint at) {
            if (self && !passage.trimmed().isEmpty())
                self->openContext(passage, at);
        };
    MeetingNotesEditor::Inputs mine = notes;
    mine.markdown = content.personalNotes;
    mine.placeholder = pageText("Add your notes…");
    mine.saveKind = server::SaveKind::meetingPersonalNotes;
    mine.onCommit = [detail](QString id, QString markdown) {
        if (detail)
            detail->saveDocumentFor(server::SaveKind::meetingPersonalNotes, id, markdown);
    };
    mine.onMeetingContext = {};
    // An inserted block goes to the summary when there is one, else to the person's notes.
    if (m_editorCommand) {
        MeetingNotesEditor::Inputs &target = summary ? notes : mine;
        target.commandID = m_editorCommand->first;
        target.commandName = m_editorCommand->second;
    }
    m_richSummary->setInputs(notes);
    m_richPersonal->setInputs(mine);
}

bool MeetingsPage::retitleAllowed(const MeetingContent &content, const std::optional<MeetingOut> &meeting) const
{
    if (!m_services.titleWriting || !m_services.changeMeeting || !m_section.retitleSupported() || m_retitle->pending())
        return false;
    const bool summary = MeetingDetailModel::hasSummary(content, meeting);
    if (!retitleText(summary ? content.notes : content.personalNotes, false, false))
        return false;
    return !meeting || !MeetingsSection::inProgress(*meeting);
}

void MeetingsPage::renderChecklist(const MeetingContent &content, const std::optional<MeetingOut> &meeting)
{
    const bool inProgress = meeting && MeetingsSection::inProgress(*meeting);
    const bool summary = MeetingDetailModel::hasSummary(content, meeting);
    m_updating->setVisible(inProgress && summary);
    // Without notes yet, the stages say how far their writing is.
    const bool processing = inProgress && !summary;
    if (processing) {
        std::vector<capture::PipelineSteps::Row> rows = capture::PipelineSteps::rows(meeting->status.rawValue(), meeting->stages);
        const bool transcriptReady = !content.transcript.value_or(QString()).trimmed().isEmpty();
        // Updated in place: a running row keeps its spinner turning.
        if (!m_checklist) {
            m_checklist = new capture::PipelineChecklist(std::move(rows), transcriptReady, m_checklistHost);
            m_checklistHost->layout()->addWidget(m_checklist);
        } else {
            m_checklist->setRows(std::move(rows), transcriptReady);
        }
    }
    m_checklistHost->setVisible(processing);
}

void MeetingsPage::renderTitleHost(const MeetingContent &content, const std::optional<MeetingOut> &meeting)
{
    if (!m_services.titleWriting)
        return;
    // A host of its own for each meeting: nothing of another meeting's retitle carries over.
    if (!m_titleHost || m_titleHostID != content.id) {
        delete m_titleHost;
        m_titleHost = new AIActionsButton(*m_services.titleWriting, m_body);
        m_titleHost->setObjectName(QStringLiteral("meetings.detail.titleHost"));
        m_titleHost->setFixedSize(0, 0);
        m_titleHost->setAccessibleName({});
        m_titleHost->model().setFeedback(ActionFeedbackHost::storeFor(this));
        m_titleHostID = content.id;
    }
    AIActionsModel::Inputs inputs;
    inputs.noteBody = MeetingRetitle::noteBody(content, MeetingDetailModel::hasSummary(content, meeting));
    inputs.actionIDs = retitleAllowed(content, meeting) ? QStringList{QStringLiteral("title")} : QStringList{};
    inputs.feedbackKey = QStringLiteral("meeting:") + content.id;
    const QPointer<MeetingRetitle> retitle(m_retitle);
    inputs.onRetitle = [retitle, id = content.id](QString title, QString) {
        if (!retitle)
            throw WritingChangeError(WritingChangeError::Kind::unavailable);
        return retitle->propose(id, title);
    };
    inputs.onApply = [](QString, QString, QString) -> std::optional<WritingUndo> { return std::nullopt; };
    AIActionsModel &model = m_titleHost->model();
    model.setInputs(std::move(inputs));
    if (const auto trigger = m_retitle->trigger()) {
        // Taken on the next turn: the model's run starts outside this render.
        QTimer::singleShot(0, m_titleHost, [host = QPointer<AIActionsButton>(m_titleHost), retitle, trigger] {
            if (!host || !retitle || retitle->trigger() != trigger)
                return;
            host->model().handleTrigger(trigger, [retitle] { retitle->consumeTrigger(); });
        });
    }
}

std::optional<MeetingsDockSpec> MeetingsPage::dockSpec() const
{
    const auto place = m_section.state().meetingsPlace();
    const auto &content = m_detail->content();
    MeetingsPageSpec::DockInput in;
    in.meetingMode = m_section.mode() == MeetingsSection::DetailMode::meeting;
    in.rowsSelected = m_listSelection.engaged && !m_listSelection.ids.empty();
    if (const auto &origin = m_section.questionSourceOrigin())
        in.origin = MeetingsPageSpec::DockInput::Origin{origin->meetingID, origin->seriesID, origin->title, origin->transcript};
    if (content) {
        in.content = MeetingsPageSpec::DockInput::Content{content->id, content->title, content->transcript};
        if (const auto meeting = meetingOut(content->id))
            in.contentSeriesID = meeting->seriesID;
    }
    in.selectedMeeting = place.meeting;
    in.upcomingSelected = place.upcoming.has_value();
    if (place.collection.kind == MeetingsCollection::Kind::series)
        in.collectionSeriesID = place.collection.id;
    in.listTitle = m_listTitle->text();
    return MeetingsPageSpec::dock(in);
}

void MeetingsPage::renderDock()
{
    std::optional<MeetingQuestionDock::Target> target;
    if (const auto spec = dockSpec()) {
        MeetingQuestionDock::Target t;
        t.meetingID = spec->meetingID;
        t.seriesID = spec->seriesID;
        t.title = spec->title;
        t.transcript = spec->transcript;
        t.canReturnToAnswer = spec->canReturnToAnswer;
        t.seriesScope = m_section.questionScopeSeries();
        target = std::move(t);
    }
    m_dock->setTarget(target);
}

QStringList MeetingsPage::listRowIDs() const
{
    QStringList ids;
    for (int i = 0; i < m_list->count(); ++i) {
        const QString id = m_list->item(i)->data(kRowIDRole).toString();
        if (id.startsWith(QLatin1String("meeting:")) || id.startsWith(QLatin1String("event:")))
            ids << id;
    }
    return ids;
}

void MeetingsPage::setRowSelection(CollectionSelectionState selection)
{
    if (selection == m_listSelection)
        return;
    m_listSelection = std::move(selection);
    const bool engaged = m_listSelection.engaged && !m_listSelection.ids.empty();
    const bool wasRendering = m_rendering;
    m_rendering = true;
    m_list->setSelectionMode(engaged ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    if (engaged) {
        for (int i = 0; i < m_list->count(); ++i)
            m_list->item(i)->setSelected(m_listSelection.ids.contains(m_list->item(i)->data(kRowIDRole).toString()));
    }
    m_rendering = wasRendering;
    renderDetail();
}

void MeetingsPage::selectAllRows()
{
    const QStringList ids = listRowIDs();
    CollectionSelectionState all = m_listSelection;
    ++all.revision;
    all.ids = QSet<QString>(ids.begin(), ids.end());
    all.anchor = ids.isEmpty() ? std::nullopt : std::optional<QString>(ids.front());
    all.engaged = !ids.isEmpty();
    m_section.setMode(MeetingsSection::DetailMode::meeting);
    // The list takes the keys, so Escape clears what was just selected.
    m_listFocus->bump();
    setRowSelection(std::move(all));
}

bool MeetingsPage::clearRowSelection()
{
    if (!m_listSelection.engaged || m_listSelection.ids.empty())
        return false;
    CollectionSelectionState cleared;
    cleared.revision = m_listSelection.revision + 1;
    setRowSelection(std::move(cleared));
    return true;
}

void MeetingsPage::pruneRowSelection()
{
    CollectionSelectionState pruned = m_listSelection;
    pruned.prune(listRowIDs());
    setRowSelection(std::move(pruned));
}

std::vector<MeetingOut> MeetingsPage::selectedMeetings() const
{
    std::vector<MeetingOut> meetings;
    for (const QString &rowID : listRowIDs()) {
        if (!m_listSelection.ids.contains(rowID))
            continue;
        if (const auto meeting = meetingOut(meetingOfRow(rowID)))
            meetings.push_back(*meeting);
    }
    return meetings;
}

void MeetingsPage::renderSelectionSummary()
{
    const qsizetype count = m_listSelection.ids.size();
    const QString title = count == 1 ? Strings::TextLookup::localizedText("1 meeting selected")
                                     : QString::number(count) + Strings::TextLookup::localizedText(" meetings selected");
    // Copy, Link to series and Export up front, every command under More actions, then Archive
    // and Delete.
    const std::vector<Command> commands = rowCommands(m_listSelection.ids);
    std::vector<Command> actions;
    for (const char *id : {"copy", "series", "export"}) {
        const auto it = std::find_if(commands.begin(), commands.end(), [&](const Command &c) { return c.id == QLatin1String(id); });
        if (it != commands.end())
            actions.push_back(*it);
    }
    Command more;
    more.title = more.id = pageText("More actions");
    more.icon = QStringLiteral("ellipsis");
    more.children = commands;
    actions.push_back(std::move(more));
    actions.push_back(Command::separatorLine());
    for (const Command &c : commands)
        if (c.id == QLatin1String("archive") || c.id == QLatin1String("delete"))
            actions.push_back(c);
    m_selectionSummary->setContent(title, QStringLiteral("bubble.left.and.bubble.right"), std::move(actions), {}, m_section.selectionBusy());
    m_detailStack->setCurrentWidget(m_selectionSummary);
}

void MeetingsPage::openContext(const QString &passage, const QPoint &globalAt)
{
    const auto meetingID = m_detail->selection();
    if (!meetingID || !m_services.askContext)
        return;
    if (m_context)
        m_context->deleteLater();
    const std::optional<MeetingContent> &content = m_detail->content();
    MeetingContextRequest request{QUuid::createUuid(), *meetingID, passage};
    QPointer<MeetingsPage> self(this);
    auto close = [self] {
        if (self && self->m_context)
            self->m_context->close();
    };
    m_context = new MeetingContextPopover(request, content ? content->transcript.value_or(QString()) : QString(), m_services.askContext, close,
                                          [self, close](std::int64_t turn) {
                                              close();
                                              if (self)
                                                  self->jumpToTurn(turn);
                                          },
                                          this);
    m_context->setWindowFlag(Qt::Popup);
    m_context->setAttribute(Qt::WA_DeleteOnClose);
    m_context->move(globalAt);
    m_context->show();
}

void MeetingsPage::jumpToTurn(std::int64_t turnIndex)
{
    m_detail->setPane(MeetingDetailModel::Pane::transcript);
    if (!m_transcript)
        return;
    m_transcriptFilter->clear();
    m_transcript->jump(std::nullopt, turnIndex);
    for (int i = 0; i < m_turns->count(); ++i) {
        if (m_turns->item(i)->data(kTurnRole).toLongLong() == turnIndex) {
            m_turns->setCurrentRow(i);
            m_turns->scrollToItem(m_turns->item(i), QAbstractItemView::PositionAtTop);
        }
    }
}

void MeetingsPage::openSeriesSource(const SeriesSource &source)
{
    // The series the dock asks about: a meeting's, or the shown series' own page.
    const auto dock = dockSpec();
    if (!dock || !dock->seriesID)
        return;
    const QString seriesID = *dock->seriesID;
    const auto &content = m_detail->content();
    MeetingsSection::QuestionSourceOrigin origin;
    if (const auto &current = m_section.questionSourceOrigin()) {
        origin = *current;
    } else {
        if (content) {
            origin.meetingID = content->id;
            origin.transcript = content->transcript;
        }
        origin.seriesID = seriesID;
        origin.title = content ? content->title : m_listTitle->text();
        origin.pane = m_detail->pane() == MeetingDetailModel::Pane::transcript ? MeetingDetailPane::transcript : MeetingDetailPane::notes;
    }
    // The way back is kept with the cited meeting's chat, across launches.
    auto entry = m_chat->archive().meeting(source.meetingID);
    entry.sourceReturn = MeetingChatArchive::SourceReturn{origin.meetingID, origin.seriesID, origin.title,
                                                          origin.pane == MeetingDetailPane::transcript ? QStringLiteral("Transcript")
                                                                                                       : QStringLiteral("Notes")};
    m_section.beginQuestionSourceDetour(std::move(origin), source.meetingID);
    m_chat->archive().setMeeting(source.meetingID, std::move(entry));
    m_pendingSource = source;
    m_chat->dismiss(MeetingChatStore::seriesScopeKey(seriesID));
    m_section.showMeeting(source.meetingID);
}

// A meeting opened from a series answer before the last quit offers the way back again.
void MeetingsPage::applyChatSourceReturn(const QString &meetingID)
{
    if (m_section.questionSourceOrigin())
        return;
    const auto stored = m_chat->archive().meeting(meetingID).sourceReturn;
    if (!stored || !Uuid::parse(stored->seriesID) || (stored->meetingID && !Uuid::parse(*stored->meetingID)))
        return;
    MeetingsSection::QuestionSourceOrigin origin;
    if (stored->pane == QLatin1String("Notes"))
        origin.pane = MeetingDetailPane::notes;
    else if (stored->pane == QLatin1String("Transcript"))
        origin.pane = MeetingDetailPane::transcript;
    else
        return;
    origin.meetingID = stored->meetingID;
    origin.seriesID = stored->seriesID;
    origin.title = stored->title;
    m_section.beginQuestionSourceDetour(origin, meetingID);
    m_section.setQuestionScopeSeries(true);
}

void MeetingsPage::returnToAnswer()
{
    const auto origin = m_section.questionSourceOrigin();
    if (!origin)
        return;
    m_section.clearQuestionSourceReturn();
    m_section.setQuestionScopeSeries(true);
    // Back beside the answer in the pane it was read in.
    m_detail->setPane(origin->pane == MeetingDetailPane::transcript ? MeetingDetailModel::Pane::transcript : MeetingDetailModel::Pane::notes);
    if (origin->meetingID) {
        // Opening another meeting would reset the pane to the notes.
        if (m_section.state().meetingsPlace().meeting != origin->meetingID)
            m_section.setKeepRestoredPane(true);
        m_section.showMeeting(*origin->meetingID);
    } else {
        // The answer was read on the series' own page: it shows again.
        m_section.resetMeetingSelection();
    }
    m_chat->present(MeetingChatStore::seriesScopeKey(origin->seriesID));
    renderDock();
}

namespace {
// The turn's editor: the turn's 18-point text on the control colour in a rounded field, outlined
// in the accent colour at half strength.
void styleTurnEditor(QPlainTextEdit &editor)
{
    const Appearance appearance = AppearanceMonitor::shared().current();
    const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
    const QColor accent = ColorMath::colorFromRGB24(appearance.dark ? pair.dark : pair.light, 0.5);
    editor.setFont(TranscriptTurnDelegate::textFont());
    editor.setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1.5px solid %3; border-radius: 14px; padding: 8px; }")
                             .arg(SystemColors::color(SystemColor::control, appearance).name(QColor::HexArgb),
                                  SystemColors::color(SystemColor::label, appearance).name(QColor::HexArgb), accent.name(QColor::HexArgb)));
}
} // namespace

void MeetingsPage::renderTranscript()
{
    // The chosen turn stays chosen when the rows are made again; a jump's turn takes its place.
    std::optional<qlonglong> chosen;
    if (QListWidgetItem *current = m_turns->currentItem())
        chosen = current->data(kTurnRole).toLongLong();
    if (m_typingDraft)
        return;
    std::optional<QStringList> drawing;
    if (m_transcript)
        drawing = transcriptRows();
    if (drawing && drawing == m_drawnTranscript) {
        for (int row = 0; row < m_turns->count(); ++row)
            chooseTurn(m_turns->item(row), chosen);
        QTimer::singleShot(0, m_turns, [this] { placeTurnEdit(m_turns->currentItem()); });
        return;
    }
    m_drawnTranscript = drawing;
    // A turn being edited is made again with the rows: its caret stays where the person was typing.
    std::optional<std::pair<qlonglong, int>> caret;
    if (auto *open = m_turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text")); open && m_transcript)
        if (const auto editing = m_transcript->editingID())
            caret = std::pair(qlonglong(*editing), open->textCursor().position());
    m_turnEdit->hide();
    m_turns->clear();
    m_transcriptAction->hide();
    if (!m_transcript)
        return;
    const auto layout = m_transcript->layout();
    // The search and the turns only for a transcript of turns; the empty state stands alone.
    m_transcriptFilter->setVisible(layout == TranscriptMessagesModel::Layout::turns);
    m_transcriptStatus->setVisible(layout != TranscriptMessagesModel::Layout::empty);
    m_turns->setVisible(layout != TranscriptMessagesModel::Layout::empty);
    if (layout == TranscriptMessagesModel::Layout::empty) {
        m_transcriptEmpty->setText(pageText("No transcript for this meeting") + QLatin1Char('\n') + pageText("You can keep writing your own notes."));
        m_transcriptEmpty->show();
        m_transcriptAction->setText(pageText("Write a note"));
        m_transcriptAction->show();
        return;
    }
    if (layout == TranscriptMessagesModel::Layout::plainMarkdown) {
        m_turns->addItem(m_transcript->markdown());
        m_transcriptEmpty->hide();
        return;
    }
    for (const std::size_t index : m_transcript->filtered()) {
        const TranscriptTurn &turn = m_transcript->turns()[index];
        const QString header = turn.speaker.trimmed() + QStringLiteral("  ") + turn.timestamp;
        auto *item = new QListWidgetItem(header + QLatin1Char('\n') + m_transcript->readableText(index), m_turns);
        item->setData(kTurnRole, QVariant::fromValue<qlonglong>(turn.id));
        item->setData(TranscriptTurnDelegate::speakerRole, turn.speaker.trimmed());
        item->setData(TranscriptTurnDelegate::timestampRole, turn.timestamp);
        item->setData(TranscriptTurnDelegate::textRole, m_transcript->readableText(index));
        if (m_transcript->editingID() == turn.id) {
            // The turn's raw text in an editor with Cancel and Save under it.
            auto *editor = new QWidget(m_turns);
            editor->setObjectName(QStringLiteral("meetings.transcript.editor"));
            auto *ev = new QVBoxLayout(editor);
            ev->setContentsMargins(Spacing::small, Spacing::xxSmall, Spacing::small, Spacing::xxSmall);
            ev->setSpacing(Spacing::small);
            ev->addWidget(new QLabel(header, editor));
            auto *text = new QPlainTextEdit(m_transcript->draft(), editor);
            text->setObjectName(QStringLiteral("meetings.transcript.editor.text"));
            QTextCursor at = text->textCursor();
            at.setPosition(caret && caret->first == qlonglong(turn.id) ? std::min(caret->second, int(text->document()->characterCount() - 1))
                                                                       : int(text->document()->characterCount() - 1));
            text->setTextCursor(at);
            text->setAccessibleName(pageText("Edit this turn's text"));
            text->setFixedHeight(220);
            styleTurnEditor(*text);
            ev->addWidget(text);
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(Spacing::medium);
            buttons->addStretch(1);
            auto *cancel = new QPushButton(pageText("Cancel"), editor);
            cancel->setObjectName(QStringLiteral("meetings.transcript.editor.cancel"));
            auto *save = new QPushButton(pageText("Save"), editor);
            save->setObjectName(QStringLiteral("meetings.transcript.editor.save"));
            save->setEnabled(m_transcript->canSave());
            buttons->addWidget(cancel);
            buttons->addWidget(save);
            ev->addLayout(buttons);
            connect(text, &QPlainTextEdit::textChanged, this, [this, text, save] {
                m_typingDraft = true;
                m_transcript->setDraft(text->toPlainText());
                m_typingDraft = false;
                save->setEnabled(m_transcript->canSave());
            });
            // Out of the list first: the rows are made again once the model has changed.
            connect(cancel, &QPushButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { m_transcript->cancelEditing(); }); });
            connect(save, &QPushButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { m_transcript->saveEdit(); }); });
            item->setText(QString());
            // Drawn by its editor, not as a turn.
            item->setData(TranscriptTurnDelegate::speakerRole, QVariant());
            item->setSizeHint(editor->sizeHint());
            m_turns->setItemWidget(item, editor);
            QTimer::singleShot(0, text, [text] { text->setFocus(Qt::OtherFocusReason); });
        }
        chooseTurn(item, chosen);
    }
    // Once the rows are laid out.
    QTimer::singleShot(0, m_turns, [this] { placeTurnEdit(m_turns->currentItem()); });
    const bool noMatches = m_transcript->showsNoMatches();
    m_transcriptEmpty->setText(pageText("No matching passages") + QLatin1Char('\n') + pageText("Try another phrase or clear your search."));
    m_transcriptEmpty->setVisible(noMatches);
    if (noMatches) {
        m_transcriptAction->setText(pageText("Clear search"));
        m_transcriptAction->show();
    }
}

QStringList MeetingsPage::transcriptRows() const
{
    const auto layout = m_transcript->layout();
    QStringList rows{QString::number(int(layout))};
    if (layout == TranscriptMessagesModel::Layout::plainMarkdown)
        rows << m_transcript->markdown();
    if (layout != TranscriptMessagesModel::Layout::turns)
        return rows;
    rows << (m_transcript->editingID() ? QString::number(*m_transcript->editingID()) : QString());
    for (const std::size_t index : m_transcript->filtered()) {
        const TranscriptTurn &turn = m_transcript->turns()[index];
        rows << QString::number(turn.id) + QLatin1Char(' ') + turn.speaker + QLatin1Char(' ') + turn.timestamp + QLatin1Char('\n')
                    + m_transcript->readableText(index);
    }
    return rows;
}

void MeetingsPage::chooseTurn(QListWidgetItem *item, std::optional<qlonglong> chosen)
{
    if (!item->data(kTurnRole).isValid())
        return;
    const qlonglong id = item->data(kTurnRole).toLongLong();
    const bool flashing = m_transcript->flashID() == id;
    if (flashing || (!m_transcript->flashID() && chosen == id)) {
        m_turns->setCurrentItem(item);
        if (flashing)
            m_turns->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
}

void MeetingsPage::placeTurnEdit(QListWidgetItem *item)
{
    // Only a turn of an editable transcript, and not the one whose editor is open.
    if (!item || !m_transcript || !m_transcript->editable() || !item->data(kTurnRole).isValid() || m_turns->itemWidget(item)) {
        m_turnEdit->hide();
        return;
    }
    const QRect rect = m_turns->visualItemRect(item);
    m_turnEdit->setProperty("turnID", item->data(kTurnRole));
    m_turnEdit->move(rect.right() - m_turnEdit->width() - 8, rect.top() + 4);
    m_turnEdit->show();
    m_turnEdit->raise();
}

void MeetingsPage::reassignWithNewName(std::int64_t turnID, bool everyTurn)
{
    if (!m_transcript)
        return;
    m_transcript->openReassign(turnID, everyTurn);
    AppDialogPresentation dialog(pageText("Reassign speaker"), true, false, this);
    dialog.setObjectName(QStringLiteral("meetings.transcript.reassign"));
    auto *message = new QWidget;
    auto *v = new QVBoxLayout(message);
    v->setContentsMargins(Spacing::flush);
    v->setSpacing(Spacing::medium);
    v->addWidget(new QLabel(everyTurn ? pageText("Changes every turn of this speaker.") : pageText("Changes this turn only."), message));
    auto *name = new QLineEdit(message);
    name->setObjectName(QStringLiteral("meetings.transcript.reassign.name"));
    name->setPlaceholderText(pageText("Name"));
    name->setAccessibleName(pageText("Name"));
    v->addWidget(name);
    dialog.setMessage(message);
    bool committed = false;
    dialog.addAction(pageText("Cancel"), ButtonRole::cancel, [] {});
    DialogActionButton *reassign = dialog.addAction(pageText("Reassign"), ButtonRole::none, [&committed] { committed = true; });
    reassign->setObjectName(QStringLiteral("meetings.transcript.reassign.commit"));
    reassign->setEnabled(false);
    QPointer<TranscriptMessagesModel> model(m_transcript.get());
    connect(name, &QLineEdit::textChanged, &dialog, [this, model, reassign](const QString &text) {
        if (!model)
            return;
        m_typingDraft = true;
        model->setNewSpeakerName(text);
        m_typingDraft = false;
        reassign->setEnabled(model->canCommitReassign());
    });
    dialog.exec();
    if (!model)
        return;
    if (committed && model->canCommitReassign())
        model->commitReassign();
    else
        model->dismissReassign();
}

void MeetingsPage::openFollowUp()
{
    const auto &content = m_detail->content();
    if (!content || !m_services.followUp)
        return;
    QStringList attendees;
    for (const QString &attendee : content->attendees)
        attendees << attendee;
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("meetings.follow-up.dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(pageText("Follow-up email"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(Spacing::flush);
    auto *model = new FollowUpEmailModel(content->id, attendees, *m_services.followUp, dialog);
    auto *sheet = new FollowUpEmailSheet(model, dialog);
    sheet->dismiss = [dialog] { dialog->close(); };
    layout->addWidget(sheet);
    dialog->show();
    model->load();
}

} // namespace ostrel

#include "moc_MeetingsPage.cpp"
