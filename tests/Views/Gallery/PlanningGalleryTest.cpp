// The placement bar in every appearance: a plain new placement, a moved session with conflicts
// and overlapping events, events that could not be checked, a failed save on a server without
// scheduling, and a very long task title.

#include "Ostrel/CalendarBoard/DayReview/CalendarDayReview.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarDayReviewModel.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskPreviewSurface.h"
#include "Ostrel/CalendarBoard/Planning/CalendarTaskReservations.h"
#include "Ostrel/CalendarBoard/Planning/CompactPlanningAgenda.h"
#include "Ostrel/Settings/AccountsSettingsForm.h"
#include "Ostrel/Settings/CalendarEventAccessSheet.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspaceSidebar.h"
#include "OstrelKit/Calendar/ServiceCalendarEventStore.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "tests/support/TempFolder.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/ConnectionOut.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"

#include "tests/Views/Calendar/CalendarFakes.h"

#include <QtCore/QDir>
#include <QCoro/QCoroTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace planning_gallery {

using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;
using namespace ostrel::settings;

// Fixed time zone and locale, so that dates and their wording don't depend on the machine that
// draws the pictures.
const GregorianCalendar planningCalendar(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// Takes the folder from OSTREL_GALLERY_DIR when that holds something, otherwise from the path set
// at build time.
QString planningGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// A moment in June 2026, UTC: at(10, 10, 30) is 10 June, 10:30. The arguments must name a real
// date and time, because the result is dereferenced without a check.
Date at(int day, int hour, int minute = 0)
{
    return *planningCalendar.date(2026, 6, day, hour, minute);
}

// Starts from a plain placement that can be saved and lets the scene's name change parts of it.
// "new" matches no branch and so shows that starting point; a misspelt name would do the same
// without any error.
QImage renderBar(const char *scene)
{
    const QString name = QString::fromLatin1(scene);
    TaskOut t = task(QStringLiteral("t"), at(12, 17));
    t.title = QStringLiteral("Draft the quarterly planning memo");
    CalendarPlacementInputs inputs{t, {}, true, {}, false, false, QStringLiteral("Work")};
    // Starts on 10 June at 10:00 for 45 minutes, so until 10:45. The overlaps in the conflicts
    // scene are laid out against this span.
    CalendarPlacementDraft draft{QStringLiteral("t"), at(10, 10), 45, false, false, std::nullopt};
    if (name == QLatin1String("conflicts")) {
        // Deferred until the morning of 11 June, which is later than the start being placed on 10
        // June.
        t.deferUntil = at(11, 9);
        // The inputs took their copy of the task before this change, so the altered task has to be
        // put in again. The long-title scene does the same.
        inputs.task = t;
        // Belongs to another task, "u", and runs from 10:30 to 11:00, so it collides with the last
        // 15 minutes of the placement.
        inputs.sessions = {session(QStringLiteral("other"), QStringLiteral("u"), at(10, 10, 30), at(10, 11))};
        // The two events meet at 10:15 without overlapping each other, yet both overlap the
        // placement: the first fills its opening 15 minutes, the second covers the 30 that remain.
        TaskCalendarEvent standup = event(QStringLiteral("e1"), at(10, 10), at(10, 10, 15));
        standup.title = QStringLiteral("Standup");
        TaskCalendarEvent review = event(QStringLiteral("e2"), at(10, 10, 15), at(10, 11));
        review.title = QStringLiteral("Review");
        inputs.events = {standup, review};
        // The session as it stood before the move, 14:00 to 14:45 on the same day. An edit intent
        // next to a draft that starts at 10:00 is what makes this scene a move and not a new
        // placement.
        WorkSessionOut baseline = session(QStringLiteral("s"), QStringLiteral("t"), at(10, 14), at(10, 14, 45));
        draft.sessionEdit = CalendarSessionEditIntent{baseline, WorkSessionDraft{at(10, 14), at(10, 14, 45), QStringLiteral("UTC"), {}},
                                                      QStringLiteral("scope")};
        draft.acceptedConflicts = false;
    } else if (name == QLatin1String("unchecked")) {
        inputs.eventsUnavailable = true;
    } else if (name == QLatin1String("failed")) {
        inputs.canSchedule = false;
        draft.failed = true;
        // Two days before the fixed clock of 10 June, 08:00, so the failed placement also starts
        // in the past.
        draft.start = at(8, 9);
    } else if (name == QLatin1String("long")) {
        t.title = QStringLiteral("Write up every open question from the customer workshop, sort them by owner, and send the list "
                                 "to the team before Friday's review so nobody walks in unprepared");
        inputs.task = t;
        inputs.listName.reset();
        // Events still loading is a different input from events unavailable, which the "unchecked"
        // scene sets, so the two scenes cover separate states.
        inputs.eventsLoading = true;
    }
    // The clock is fixed two hours before the usual start, so the picture doesn't change with the
    // day it is drawn. The model is declared before the bar because the bar keeps working through
    // a pointer to it and must be destroyed first.
    CalendarPlacementBarModel model(draft, inputs, planningCalendar, [] { return at(10, 8); });
    CalendarPlacementBar bar(&model);
    bar.adjustSize();
    return bar.grab().toImage();
}

// The deadline picker the filter menu's "Choose date…" opens, with its Cancel and Apply.
QImage renderDeadlinePicker(CalendarTaskPanel &panel)
{
    // Each way this can fail returns a null image, which the calling test reports along with the
    // scene's name. The panel is shown first so that the button can take a real mouse click.
    panel.show();
    auto *button = panel.findChild<QAbstractButton *>(QStringLiteral("calendar.tasks.filters"));
    if (!button)
        return {};
    // Queued before the click because a menu run with exec() holds the caller in its own event
    // loop until it closes. The timer fires inside that loop, finds the open popup and picks the
    // entry by its exact label, including the single ellipsis character. Queued after the click,
    // it might never get its turn.
    QTimer::singleShot(0, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("Choose date\u2026")) {
                    a->trigger();
                    // Closing the menu ends such a loop, so that mouseClick can return and the
                    // search for the chooser can begin.
                    menu->close();
                    return;
                }
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // The chooser is a window of its own.
    const auto chooser = []() -> QWidget * {
        // Matches on visibility as well as name, so a chooser that was closed but not yet deleted
        // is passed over.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->objectName() == QStringLiteral("calendar.tasks.filters.date"))
                return window;
        return nullptr;
    };
    if (!QTest::qWaitFor([&] { return chooser() != nullptr; }, 2000))
        return {};
    QWidget *popup = chooser();
    const QImage image = popup->grab().toImage();
    // Closed after the grab, since a chooser left open would be the first match when the next
    // appearance is drawn.
    popup->close();
    return image;
}

// Fills one panel with generated tasks and then takes one of three ways out: the deadline picker,
// a plain grab, or a grab with a dragged card on top.
QImage renderPanel(const char *scene)
{
    const QString name = QString::fromLatin1(scene);
    // The panel gets a pointer to this context, so it is declared first and outlives the panel.
    CalendarTaskDragContext drag;
    CalendarTaskPanel::Environment env;
    env.owner = [] { return std::optional<QString>(QStringLiteral("gallery")); };
    env.now = [] { return at(10, 9); };
    env.calendar = [] { return planningCalendar; };
    CalendarTaskPanel panel(env, &drag);
    std::vector<TaskOut> tasks;
    TaskListOut work;
    work.id = 1;
    work.name = QStringLiteral("Work");
    const bool dragging = name == QLatin1String("dragging");
    const bool filtered = name == QLatin1String("filtered");
    const bool picking = name == QLatin1String("deadline");
    // 5000 tasks for "many", six for the long, dragging, filtered and deadline scenes, and none
    // for any other name, which is how "empty" gets its empty panel.
    const int count = name == QLatin1String("many") ? 5000 : name == QLatin1String("long") || dragging || filtered || picking ? 6 : 0;
    for (int i = 0; i < count; ++i) {
        TaskOut t = task(QStringLiteral("t%1").arg(i), std::nullopt);
        // Must equal the id of the list made above, so that the task belongs to "Work".
        t.listID = 1;
        // One overdue task shows the due entry in its warning colour.
        if (i == 2)
            t.dueAt = at(9, 17);
        t.title = name == QLatin1String("long")
                      ? QStringLiteral("Follow up with every attendee of the planning workshop about their open questions, number %1").arg(i)
                      : QStringLiteral("Task number %1").arg(i);
        tasks.push_back(t);
    }
    // The session gives t1 a time on 11 June, after the fixed clock of 10 June, 09:00. The other
    // tasks have no session. It is passed in the empty scene too, where no task t1 exists.
    panel.setContent(tasks, {work}, {session(QStringLiteral("s"), QStringLiteral("t1"), at(11, 10), at(11, 11))});
    panel.resize(300, 520);
    if (filtered) {
        // The active filters as removable chips under the summary line.
        CalendarTaskFilters filters;
        // t1 is the one task with an upcoming time, so this filter has something to act on.
        filters.noUpcomingTime = true;
        filters.deadline = CalendarTaskFilters::Deadline::date;
        filters.date = at(12, 12);
        panel.setFilters(filters);
    }
    if (picking)
        return renderDeadlinePicker(panel);
    if (!dragging)
        return panel.grab().toImage();
    // The open task's row selected, another carried with its card under the pointer.
    panel.setSelectedTaskID(QStringLiteral("t0"));
    // The card's position is given in screen coordinates, so the point inside the 300 by 520 panel
    // is mapped first. The drag context and the card use the same point and therefore agree.
    const QPoint pointer = panel.mapToGlobal(QPoint(70, 330));
    // The last value repeats the owner returned by the environment above, so the carried task
    // belongs to the same account as the panel.
    drag.update(CalendarTaskTransfer{QStringLiteral("t3"), QStringLiteral("http://127.0.0.1"), QStringLiteral("gallery")}, QPointF(pointer));
    // A child of the panel, so grabbing the panel includes it. Being declared later, it is
    // destroyed first and removes itself from its parent, which would otherwise try to delete an
    // object on the stack.
    CalendarTaskPreviewSurface preview(&panel);
    preview.setTitle(QStringLiteral("Task number 3"));
    preview.setScreenPoint(pointer);
    return panel.grab().toImage();
}

// Answers every request of the settings model from local lambdas, loads the model to the end and
// then grabs the form. The scene's name is read inside the lambdas, so one set of services serves
// all scenes.
QImage renderAccounts(const char *scene)
{
    const QString name = QString::fromLatin1(scene);
    const bool signedIn = name != QLatin1String("signedout");
    AccountsSettingsModel::Services s;
    s.featureFlags = [](bool) -> QCoro::Task<FeatureFlags> {
        FeatureFlags f;
        f.oauth = true;
        f.providerCalendar = true;
        co_return f;
    };
    s.providers = []() -> QCoro::Task<std::pair<bool, bool>> { co_return std::pair(true, false); };
    s.rollout = []() -> QCoro::Task<bool> { co_return true; };
    // A lambda coroutine reads its captures through the closure object and not from its own frame,
    // so the closure has to stay alive while the task runs. Here it is stored in the services,
    // which last until this function returns.
    s.connections = [name]() -> QCoro::Task<std::vector<ConnectionOut>> {
        ConnectionOut c;
        c.id = 1;
        c.provider = OAuthProvider::google;
        c.email = QStringLiteral("ada@example.com");
        c.providerLabel = QStringLiteral("Google Calendar");
        c.capabilities = {Capability::calendarRead};
        c.eventManagementSupported = true;
        c.loginEnabled = true;
        if (name == QLatin1String("syncing"))
            c.discoveryState = CalendarDiscoveryState(QStringLiteral("running"));
        if (name == QLatin1String("errors"))
            c.status = ConnectionState::needsReconsent;
        co_return std::vector<ConnectionOut>{c};
    };
    s.sources = [name]() -> QCoro::Task<std::vector<CalendarSourceOut>> {
        std::vector<CalendarSourceOut> out;
        // With the link added after the loop, the form gets 31 sources in the "many" scene and 4
        // in the others.
        const int count = name == QLatin1String("many") ? 30 : 3;
        for (int i = 0; i < count; ++i) {
            CalendarSourceOut c;
            c.id = 10 + i;
            c.name = QStringLiteral("Calendar %1").arg(i + 1);
            c.kind = CalendarKind::google;
            // Every fourth calendar is off, starting with "Calendar 4". With only three calendars
            // none is off, so this state appears in the "many" scene alone.
            c.enabled = i % 4 != 3;
            static const char *colors[] = {"#3366ff", "#e0533d", "#2fa36b", "not-a-colour"};
            // The colour that can't be parsed falls on the same calendars that are switched off,
            // so it too is drawn only in the "many" scene.
            c.color = QString::fromLatin1(colors[i % 4]);
            c.syncState = name == QLatin1String("syncing") ? CalendarSyncState::pending : CalendarSyncState::ok;
            // Only "Calendar 2" carries an error, beside neighbours without one, so the picture
            // shows both kinds of row.
            if (name == QLatin1String("errors") && i == 1)
                c.lastError = QStringLiteral("failed");
            c.lastSyncedAt = at(10, 8);
            c.connection = CalendarConnectionRef{};
            // Equals the id of the connection returned above, which ties these calendars to that
            // account. The link below has no connection and stands on its own.
            c.connection->id = 1;
            out.push_back(c);
        }
        CalendarSourceOut link;
        link.id = 99;
        link.name = QStringLiteral("Team holidays");
        link.kind = CalendarKind::ics;
        link.enabled = true;
        link.syncState = CalendarSyncState::ok;
        link.lastSyncedAt = at(10, 7);
        out.push_back(link);
        co_return out;
    };
    s.signedIn = [signedIn] { return signedIn; };
    s.scope = [] { return std::optional<QString>(QStringLiteral("gallery")); };
    s.now = [] { return at(10, 9); };
    s.sleep = [](std::chrono::milliseconds duration) -> QCoro::Task<void> { co_await QCoro::sleepFor(duration); };
    // The flag is false for "onboarding" alone; its services answer just as they do for a
    // signed-in account.
    AccountsSettingsModel model(s, name != QLatin1String("onboarding"));
    // Waits for the whole reload, so the form is built over a filled model. Signed out, this step
    // is skipped and the model keeps its initial state.
    if (signedIn)
        QCoro::waitFor(model.reload(false));
    if (name == QLatin1String("errors"))
        model.showLinkEditor();
    AccountsSettingsForm form(&model);
    // The form is grabbed at a fixed size, so the long list of the "many" scene gets about twice
    // the usual height.
    form.resize(620, name == QLatin1String("many") ? 1500 : 760);
    return form.grab().toImage();
}

// The sidebar beside the tasks calendar: grouped sources with one hidden, and while updating.
QImage renderSidebar(const char *scene)
{
    const QString name = QString::fromLatin1(scene);
    // Declared first and so removed last, after the defaults, the cache and the store that were
    // given files inside it.
    test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    ReadCache disk(folder.file(QStringLiteral("read-cache")));
    ServiceCalendarEventStore store(disk);
    CalendarRangeReader::Envelope envelope;
    const char *names[] = {"Work", "Team planning", "Holidays in Germany", "Birthdays", "A calendar with a rather long name to wrap"};
    for (int i = 0; i < 5; ++i) {
        CalendarRangeReader::Source s;
        s.id = i + 1;
        s.name = QString::fromLatin1(names[i]);
        s.enabled = true;
        s.availability = QStringLiteral("available");
        // Only the first source is pending in the "updating" scene; the other four stay finished.
        s.syncState = name == QLatin1String("updating") && i == 0 ? QStringLiteral("pending") : QStringLiteral("ok");
        s.lastSyncedAt = QStringLiteral("2025-01-15T10:00:00Z");
        // The third source, "Holidays in Germany", has no connection, and it is missing from the
        // account table below as well.
        if (i != 2)
            s.connectionID = 1;
        envelope.sources.push_back(s);
    }
    store.setSourceEnvelope(envelope);
    auto preferences = std::make_shared<CalendarWorkspacePreferenceStore>(defaults, std::optional<QString>(QStringLiteral("gallery")));
    // Hides "Birthdays": the ids start at 1, so the fourth name has id 4. The preference is set
    // before the sidebar is built, so it is there from the first layout.
    preferences->setSourceVisible(QStringLiteral("server:4"), false);
    const GregorianCalendar calendar(QStringLiteral("Europe/Berlin"), 2);
    CalendarWorkspaceSidebar::Inputs in;
    // The anchor is 17 January and today is 15 January, so the picture can tell the chosen day
    // from the current one.
    in.anchorDate = [calendar] { return *calendar.date(2025, 1, 17, 12); };
    in.now = [calendar] { return *calendar.date(2025, 1, 15, 9); };
    in.preferences = preferences;
    in.eventStore = &store;
    // Sources 4 and 5 are left out on purpose of the table's keys, so the sidebar also has to draw
    // sources for which no colour was given.
    in.sourceColors = [] { return QHash<std::int64_t, QColor>{{1, QColor(0x3366ff)}, {2, QColor(0xe0533d)}, {3, QColor(0x2fa36b)}}; };
    in.sourceAccounts = [] {
        return QHash<std::int64_t, QString>{{1, QStringLiteral("google")}, {2, QStringLiteral("google")}, {4, QStringLiteral("google")},
                                            {5, QStringLiteral("microsoft")}};
    };
    in.calendar = calendar;
    CalendarWorkspaceSidebar sidebar(in);
    sidebar.resize(232, 720);
    sidebar.setAutoFillBackground(true);
    // Shown, so that the updating spinner is drawn.
    sidebar.show();
    // Gives the event loop time to handle the show and the first paint before the grab.
    QTest::qWait(50);
    return sidebar.grab().toImage();
}

// The event-access sheet in its four kinds of next step.
QImage renderEventAccess(const char *scene)
{
    const QString name = QString::fromLatin1(scene);
    ConnectionOut c;
    c.id = 1;
    c.provider = OAuthProvider::google;
    c.email = QStringLiteral("ada@example.com");
    c.capabilities = {Capability::calendarRead};
    // The scenes vary three things: the granted capabilities, the connection's status, and whether
    // a source is given and in what state. "enabled" adds the right to manage events to the right
    // to read.
    if (name == QLatin1String("enabled"))
        c.capabilities.push_back(Capability::calendarManageEvents);
    if (name == QLatin1String("reconnect"))
        c.status = ConnectionState::needsReconsent;
    std::optional<CalendarSourceOut> source;
    // "check" passes no source at all. Every other scene names one calendar, so the sheet has an
    // access state to work with.
    if (name != QLatin1String("check")) {
        source = CalendarSourceOut{};
        source->id = 10;
        source->name = QStringLiteral("Team planning");
        CalendarEventAccessOut access;
        // Only "allow" still requires consent. "reconnect" has a ready calendar under a connection
        // that needs consent again, so its next step comes from the connection.
        access.state = name == QLatin1String("allow") ? QStringLiteral("consent_required") : QStringLiteral("ready");
        access.calendarRole = QStringLiteral("owner");
        source->eventAccess = access;
    }
    AppDialogSheet sheet(new settings::CalendarEventAccessSheet(c, source, true, {}));
    sheet.adjustSize();
    return sheet.grab().toImage();
}

// The drawer's one-day agenda: a busy day with an all-day event, a day still loading, an empty one.
QImage renderAgenda(const char *scene)
{
    // "loading" matches no branch below and keeps just the date. It differs from "empty" only in
    // the coverage text, which is absent while loading and present for a day that was read and has
    // nothing in it.
    const QString name = QString::fromLatin1(scene);
    CompactPlanningAgenda agenda;
    agenda.setCalendar([] { return planningCalendar; });
    CompactPlanningAgenda::Inputs in;
    in.date = at(10, 8);
    if (name == QLatin1String("busy")) {
        TaskCalendarEvent standup = event(QStringLiteral("e1"), at(10, 9), at(10, 9, 15));
        standup.title = QStringLiteral("Standup");
        TaskCalendarEvent review = event(QStringLiteral("e2"), at(10, 14), at(10, 15));
        review.title = QStringLiteral("Design review with a title long enough to be cut at the edge");
        // Runs from midnight to the next midnight, so the end is the first moment after the day.
        // The all-day flag is set separately and isn't derived from these times.
        TaskCalendarEvent holiday = event(QStringLiteral("e3"), at(10, 0), at(11, 0));
        holiday.title = QStringLiteral("Company holiday");
        holiday.isAllDay = true;
        in.events = {standup, review, holiday};
        TaskOut memo = task(QStringLiteral("t"), at(12, 17));
        memo.title = QStringLiteral("Draft the quarterly planning memo");
        // Has the same id, "t", as the session's task, so the session can be shown with this
        // title.
        in.tasks = {memo};
        in.sessions = {session(QStringLiteral("s1"), QStringLiteral("t"), at(10, 10), at(10, 11))};
        in.coverage = QStringLiteral("Based on synced calendars and task sessions. Provider date coverage may be limited.");
    } else if (name == QLatin1String("empty")) {
        in.coverage = QStringLiteral("Using cached calendar data. Availability may have changed.");
    }
    agenda.setInputs(in);
    // The height is asked for only after the inputs are set, because it depends on how much there
    // is to show.
    agenda.resize(420, agenda.sizeHint().height());
    return agenda.grab().toImage();
}

// A task's "Scheduled for" block: a planned session, and one whose sync failed with a conflict.
QImage renderReservations(const char *scene)
{
    const QString name = QString::fromLatin1(scene);
    const std::vector<WorkSessionOut> sessions = {session(QStringLiteral("s1"), QStringLiteral("t"), at(10, 10), at(10, 11)),
                                                  session(QStringLiteral("s2"), QStringLiteral("t"), at(11, 9), at(11, 10))};
    CalendarTaskReservations::Environment env;
    // Ignores the id it is asked about. That is enough here, since the only task shown is "t" and
    // both sessions belong to it.
    env.sessionsForTask = [sessions](const QString &) { return sessions; };
    env.canSchedule = [] { return true; };
    env.blockingAvailable = [] { return true; };
    env.now = [] { return at(10, 8); };
    if (name == QLatin1String("failed")) {
        // Session s1 is in conflict and s2 still pending, so one picture holds both states. In the
        // "scheduled" scene the status callbacks stay unset.
        env.status.sessionState = [](const QString &id) {
            return id == QLatin1String("s1") ? std::optional(calendar::WorkSessionSyncState::conflict) : std::optional(calendar::WorkSessionSyncState::pending);
        };
        env.status.isDraining = [] { return false; };
    }
    CalendarTaskReservations view(env);
    view.showTask({QStringLiteral("t"), QStringLiteral("Draft the quarterly planning memo"), false});
    // Sized after showTask, so that the hint already counts the rows of both sessions.
    view.resize(380, view.sizeHint().height());
    return view.grab().toImage();
}

} // namespace planning_gallery

// Writes one picture per scene and appearance, named after both. The override and the palette come
// before the render because renderBar builds its widgets anew each time.
TEST(Gallery, RendersThePlacementBarInEveryAppearance)
{
    QDir dir(planning_gallery::planningGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const char *scenes[] = {"new", "conflicts", "unchecked", "failed", "long"};
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        for (const char *scene : scenes) {
            const QImage image = planning_gallery::renderBar(scene);
            // A null image would also fail to save, but checking it first separates a failed
            // render from a failed write, and the message names the scene.
            ASSERT_FALSE(image.isNull()) << scene;
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("placement-%1-%2.png").arg(QLatin1String(scene), appearance.name()))));
        }
    }
    monitor.setOverride(std::nullopt);
}

// Runs the remaining render functions under one appearance before moving to the next. Scene names
// repeat between groups, such as "many" and "empty", so each group has its own file prefix to keep
// one from overwriting another.
TEST(Gallery, RendersTheTaskPanelAndCalendarAccountsInEveryAppearance)
{
    QDir dir(planning_gallery::planningGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        for (const char *scene : {"empty", "many", "long", "dragging", "filtered", "deadline"}) {
            const QImage image = planning_gallery::renderPanel(scene);
            // For "deadline" this is also where a missing button, menu entry or chooser window
            // shows up, as each of them yields a null image.
            ASSERT_FALSE(image.isNull()) << scene;
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("task-panel-%1-%2.png").arg(QLatin1String(scene), appearance.name()))));
        }
        for (const char *scene : {"signedout", "onboarding", "syncing", "errors", "many"}) {
            const QImage image = planning_gallery::renderAccounts(scene);
            ASSERT_FALSE(image.isNull()) << scene;
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("calendar-accounts-%1-%2.png").arg(QLatin1String(scene), appearance.name()))));
        }
        for (const char *scene : {"sources", "updating"}) {
            const QImage image = planning_gallery::renderSidebar(scene);
            ASSERT_FALSE(image.isNull()) << scene;
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("calendar-sidebar-%1-%2.png").arg(QLatin1String(scene), appearance.name()))));
        }
        for (const char *scene : {"busy", "loading", "empty"}) {
            const QImage image = planning_gallery::renderAgenda(scene);
            ASSERT_FALSE(image.isNull()) << scene;
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("planning-agenda-%1-%2.png").arg(QLatin1String(scene), appearance.name()))));
        }
        for (const char *scene : {"scheduled", "failed"}) {
            const QImage image = planning_gallery::renderReservations(scene);
            ASSERT_FALSE(image.isNull()) << scene;
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("reservations-%1-%2.png").arg(QLatin1String(scene), appearance.name()))));
        }
        for (const char *scene : {"enabled", "allow", "check", "reconnect"}) {
            const QImage image = planning_gallery::renderEventAccess(scene);
            ASSERT_FALSE(image.isNull()) << scene;
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("event-access-%1-%2.png").arg(QLatin1String(scene), appearance.name()))));
        }
    }
    // Hands the shared monitor back without a forced appearance, so tests that run later aren't
    // drawn in the last one.
    monitor.setOverride(std::nullopt);
}

// The day review's month picker, opened from its date button, in every appearance.
TEST(Gallery, RendersTheDayReviewPickerInEveryAppearance)
{
    QDir dir(planning_gallery::planningGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    const GregorianCalendar cal{QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")};
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        calendar::CalendarDayReviewModel model;
        calendar::CalendarDayReview review(model, calendar::CalendarDayReview::Callbacks{});
        // Both lambdas hold the calendar by reference, which works because it is declared outside
        // the loop and outlives each review. The clock is set before the date, so nothing is
        // worked out from the real time.
        review.setClock([&] { return calendar::testing::at(cal, 2026, 6, 10, 8); }, [&] { return cal; });
        // Three days after the fixed today of 10 June, so the picker has a chosen day that differs
        // from the current one.
        model.setDate(calendar::testing::at(cal, 2026, 6, 13, 9));
        review.resize(360, 420);
        review.show();
        auto *date = review.findChild<QAbstractButton *>(QStringLiteral("calendar.day-summary.date"));
        ASSERT_TRUE(date);
        // The picker is looked up only after this click and a short wait, since the click is what
        // opens it.
        date->click();
        QTest::qWait(50);
        auto *popover = review.findChild<QWidget *>(QStringLiteral("calendar.day-summary.picker"));
        ASSERT_TRUE(popover) << "the picker did not open";
        ASSERT_TRUE(popover->grab().toImage().save(dir.filePath(QStringLiteral("day-review-picker-%1.png").arg(appearance.name()))));
        // Closed while the review still exists, so no open popup is carried into the next
        // appearance.
        popover->close();
    }
    monitor.setOverride(std::nullopt);
}

} // namespace ostrel::test
