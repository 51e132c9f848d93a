// The meetings page's series views: a series' timeline, its own page and its answers' sources.

#include "tests/Views/Meetings/MeetingsPageTestBed.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAbstractButton>

using namespace ostrel;
using namespace ostrel::test;
using namespace ostrel::meetings_page_test;

// The week's events and a series from the calendar store: the sidebar lists the series, the
// upcoming list groups events by day without markers, a series shows coming, running and past
// rows with "more" rows, and "Take notes" starts a capture for the shown event.
TEST(MeetingsPage, UpcomingEventsAndSeriesTimeline)
{
    PageBed b;
    ReadCache cache(b.folder.path());
    const double now = 800000000;
    const char *series = "11111111-2222-3333-4444-555555555555";
    // The array is built by hand: the 21 occurrences and the all-day entry each end in a comma,
    // and the last item does not. An item added after that one must bring its own separator, or
    // the body is no longer valid JSON.
    QByteArray items;
    // Weekly occurrences: 20 coming, one running; and a marker.
    for (int i = 0; i < 21; ++i) {
        // Each pass makes a new occurrence id under the one series id, so the ids differ from run
        // to run. The checks below therefore read them from the events the page hands back, while
        // titles such as "Planning 1" are fixed by the item number.
        const QByteArray extra = QStringLiteral(R"(,"occurrence_id":"%1","series_id":"%2","identity_resolution":"resolved")")
                                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), QString::fromLatin1(series))
                                     .toUtf8();
        // Starts lie seven hours apart, from ten minutes before now. Planning 1 (i = 0) is
        // therefore running, Planning 2 starts in 6 h 50 min and Planning 21 (i = 20) in 139 h 50
        // min, under six days. That leaves at most 20 coming occurrences, which the row counts
        // further down rely on.
        items += browseItem(i + 1, now - 600 + 3600.0 * 7 * i, extra.constData()) + ",";
    }
    // An all-day entry of the series is never one of its occurrences.
    const QByteArray allDay = QStringLiteral(R"(,"title":"Offsite","is_all_day":true,"series_id":"%1","identity_resolution":"resolved")")
                                  .arg(QString::fromLatin1(series))
                                  .toUtf8();
    items += browseItem(98, now + 86400, allDay.constData()) + ",";
    // This item names no series and starts two hours from now, between Planning 1 and Planning 2,
    // so if the upcoming list let it through it would stand among the first day's rows.
    items += browseItem(99, now + 7200, R"(,"title":"OOO")");
    // The calendar the occurrences come from is on: a series shows only counting calendars' events.
    const QByteArray body = "{\"items\":[" + items + "],\"series\":[{\"id\":\"" + series +
                            "\",\"title\":\"Weekly planning\"}],\"sources\":[{\"id\":1,\"name\":\"Work\",\"enabled\":true,"
                            "\"availability\":\"available\",\"sync_state\":\"ok\"}],\"connections\":[]}";
    // The fetch ignores the range it is asked for and answers with the same body, so what gets
    // shown is decided by the store and the page, not by the test's service.
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    // The load runs to its end before the page is made, so the sidebar has the series and its
    // title to list from its first drawing.
    runTask(store.load());

    MeetingsPage::Services p;
    p.now = [now] { return Date(now); };
    p.chatArchive = &b.chats;
    p.upcoming = &store;
    std::vector<UpcomingEvent> started;
    p.takeNotesFor = [&](const UpcomingEvent &e) { started.push_back(e); };
    std::function<void()> sessionChanged;
    // The page passes in the function to be told of session changes. The test keeps it and calls
    // it later, in place of a real recording session.
    p.observeSession = [&sessionChanged](QObject *, std::function<void()> changed) { sessionChanged = std::move(changed); };
    std::vector<app::Job> jobs;
    // The jobs are captured by reference and returned as a copy at each call. A job pushed later
    // is therefore seen when the page next asks, but the push alone tells the page nothing.
    p.captureJobs = [&jobs] { return jobs; };
    p.serverIdentity = [] { return QStringLiteral("https://one.example"); };
    p.accountEmail = [] { return std::optional<QString>(QStringLiteral("u1@example.com")); };
    b.page = std::make_unique<MeetingsPage>(*b.section, p);

    QListWidget *collections = b.page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    ASSERT_TRUE(collections);
    QStringList names;
    for (int i = 0; i < collections->count(); ++i)
        names << collections->item(i)->text();
    // The list's rows are read by position, so the "Recurring meetings" heading counts as a row
    // between the fixed collections and the series.
    EXPECT_EQ(names, QStringList({"Past meetings", "Upcoming meetings", "Archived", "Recurring meetings", "Weekly planning"}));

    MeetingsCollection upcoming;
    upcoming.kind = MeetingsCollection::Kind::upcoming;
    b.section->setMeetingCollection(upcoming, false);
    QCoreApplication::processEvents();
    const QStringList rows = b.rowTexts();
    EXPECT_FALSE(rows.contains(QStringLiteral("OOO")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Planning 1")));
    // The first row is a day's heading, not an event: Planning 1 began ten minutes before now and
    // stands under this day.
    EXPECT_EQ(rows.front(), QStringLiteral("Sat, May 9"));
    // A clicked event shows; "Take notes" starts a capture for it.
    QListWidgetItem *first = b.row(QStringLiteral("Planning 1"));
    ASSERT_TRUE(first);
    // An event's row is the timeline's two-line text under the day's heading.
    EXPECT_EQ(b.page->list()->item(0)->data(ListCardDelegate::dayHeadingRole).toString(), QStringLiteral("Sat, May 9"));
    EXPECT_TRUE(first->data(ListCardDelegate::compactRole).toBool());
    EXPECT_EQ(first->data(ListCardDelegate::titleRole).toString(), QStringLiteral("Planning 1"));
    EXPECT_FALSE(first->data(ListCardDelegate::timeRole).toString().isEmpty());
    // The list's signal is emitted directly, which runs the page's own handler without a mouse
    // press. The page has not been shown at this point, so there is no laid-out row to click.
    Q_EMIT b.page->list()->itemClicked(first);
    QCoreApplication::processEvents();
    // Asserted, not just expected, because the comparison after the click dereferences this value.
    ASSERT_TRUE(b.state->meetingsPlace().upcoming);
    auto *take = b.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.upcoming.take-notes"));
    ASSERT_TRUE(take);
    take->click();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started.front().id(), *b.state->meetingsPlace().upcoming);
    // Once that recording has ended and reached the service, the shown event offers its meeting.
    app::Job recorded;
    recorded.serverMeetingID = QStringLiteral("M-recorded");
    recorded.audioAccountIdentity = QStringLiteral("u1@example.com");
    recorded.audioServerIdentity = QStringLiteral("https://one.example");
    recorded.endedAt = Date(now);
    app::CaptureSelection selection;
    selection.selection = QStringLiteral("selected");
    selection.occurrenceID = started.front().occurrenceID->toString(QUuid::WithoutBraces);
    recorded.captureSelection = selection;
    jobs.push_back(recorded);
    // The page must have registered its function while it was built; calling an empty
    // std::function would throw instead of failing the check.
    ASSERT_TRUE(sessionChanged);
    sessionChanged();
    // The button found before the recording is read again without a new lookup, so the detail has
    // to change its text in place and not be built anew.
    EXPECT_EQ(take->text(), QStringLiteral("View meeting"));

    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    // This id has digits and dashes only, so toUpper leaves it as it is. Matching ids that differ
    // in letter case is tested elsewhere in this file, with ids that hold letters.
    weekly.id = QString::fromLatin1(series).toUpper();
    b.section->setMeetingCollection(weekly, false);
    // The meeting began a week before now and carries the series id, which is what puts it among
    // the timeline's past rows.
    MeetingOut recordedM1 = meeting(QStringLiteral("M1"), now - 7 * 86400);
    recordedM1.seriesID = QString::fromLatin1(series);
    b.section->setMeetings({recordedM1});
    QCoreApplication::processEvents();
    // The series shows in its timeline: the soonest coming occurrences, the running one, the past.
    MeetingRecurringTimelineList *timeline = b.page->timeline();
    ASSERT_TRUE(timeline);
    // The page is still not shown, so isVisible would be false for both lists. isVisibleTo asks
    // whether a widget would show if the page did, which tells the two lists apart.
    EXPECT_FALSE(b.page->list()->isVisibleTo(b.page.get()));
    EXPECT_TRUE(timeline->isVisibleTo(b.page.get()));
    // A row holds either a calendar event or a recorded session, and isEvent says which accessor
    // may be called. The helper turns both kinds into titles so that a whole section can be
    // compared at once, order included.
    const auto titles = [](const std::vector<MeetingRecurringTimeline::Row> &rows) {
        QStringList out;
        for (const auto &row : rows)
            out << (row.isEvent() ? row.event().title : row.session().title);
        return out;
    };
    EXPECT_EQ(titles(timeline->inProgressRows()), QStringList({"Planning 1"}));
    EXPECT_EQ(titles(timeline->pastRows()), QStringList({"Meeting M1"}));
    // A session's row gives an empty string here, which differs from "Offsite", so only event rows
    // can fail this check.
    for (const auto &row : timeline->input().timeline.upcoming)
        EXPECT_NE(row.isEvent() ? row.event().title : QString(), QStringLiteral("Offsite"));
    // A recorded meeting's row is the compact row text: its start beside the title, no day.
    {
        QWidget *saved = timeline->pastScrollArea()->widget()->findChild<QWidget *>(QStringLiteral("meeting:M1"));
        ASSERT_TRUE(saved);
        auto *text = saved->findChild<MeetingListText *>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->titleLabel()->accessibleName(), QStringLiteral("Meeting M1"));
        EXPECT_EQ(text->titleLabel()->font().pointSizeF(), Typography::font(MeetingListText::kTitlePointSize).pointSizeF());
        EXPECT_FALSE(text->timeLabel()->text().isEmpty());
        // The meeting began a week before the "Sat, May 9" heading, so it falls on May 2. A label
        // with the day in it would hold "May"; one with just the time does not.
        EXPECT_FALSE(text->timeLabel()->text().contains(QStringLiteral("May")));
    }
    // Five shown: days newest first, each day earliest first, so the soonest day is at the bottom.
    EXPECT_EQ(titles(timeline->upcomingRows()), QStringList({"Planning 4", "Planning 5", "Planning 6", "Planning 2", "Planning 3"}));
    const std::size_t coming = timeline->input().timeline.upcoming.size();
    // With five or fewer coming occurrences there would be no more rows to reveal, and the wheel
    // checks below would show nothing.
    ASSERT_GT(coming, 5u);

    // A wheel turn up at the top of the coming rows shows those already read, once a turn.
    b.page->show();
    QScrollArea *area = timeline->upcomingScrollArea();
    QCoreApplication::processEvents();
    // Shown scrolled to the bottom, where the soonest are.
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    // Without this the check before it could pass for an area that does not scroll at all, where
    // value and maximum are both 0.
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    // Each turn starts by moving the bar to the top, since rows that were just added can leave it
    // elsewhere and the turn counts at the top edge. The positive angle of 120 is one notch up.
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
    const auto wheelUp = [&] {
        area->verticalScrollBar()->setValue(0);
        QWheelEvent wheel(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area->viewport(), &wheel);
        QCoreApplication::processEvents();
    };
    wheelUp();
    // Five rows grow by 15 to 20. The minimum with the number of coming occurrences keeps the
    // check right if the store holds fewer than 20.
    EXPECT_EQ(timeline->upcomingRows().size(), std::min<std::size_t>(coming, 20));
    wheelUp();
    // At most 20 occurrences are coming, so a second turn has none left to add and the count must
    // stay as it was.
    EXPECT_EQ(timeline->upcomingRows().size(), std::min<std::size_t>(coming, 20));

    // A clicked occurrence of the series shows its detail.
    QWidget *row = area->widget()->findChild<QWidget *>(timeline->upcomingRows().back().id());
    ASSERT_TRUE(row);
    auto *pill = row->findChild<RowPillWidget *>();
    ASSERT_TRUE(pill);
    // The rows take no focus: the click gives it to the timeline, never to the hidden plain list,
    // so Up and Down go on from the clicked row.
    QApplication::setActiveWindow(b.page.get());
    collections->setFocus();
    // Makes sure the focus really was in the sidebar before the click. Otherwise finding it in the
    // timeline afterwards would not prove that the click moved it.
    ASSERT_TRUE(collections->hasFocus());
    QTest::mouseClick(pill, Qt::LeftButton, Qt::NoModifier, pill->rect().center());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->meetingsPlace().upcoming, timeline->upcomingRows().back().event().id());
    EXPECT_TRUE(timeline->hasFocus());
    const QStringList keyRows = timeline->keyboardRowIDs();
    const auto clicked = keyRows.indexOf(QStringLiteral("event:") + timeline->upcomingRows().back().event().id());
    // This rules out two cases at once: indexOf gives -1 when the clicked row is missing from the
    // keyboard order, and 0 would leave no row above it for the Up key to reach.
    ASSERT_GT(clicked, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The Up key must choose the row one place earlier in the keyboard order. If nothing were
    // chosen, value_or would leave the bare prefix "event:", which would fail the comparison
    // instead of reading an empty optional.
    EXPECT_EQ(QStringLiteral("event:") + b.state->meetingsPlace().upcoming.value_or(QString()), keyRows.at(clicked - 1));
    // A recorded meeting's row hands the focus on the same way.
    collections->setFocus();
    QWidget *savedRow = timeline->pastScrollArea()->widget()->findChild<QWidget *>(QStringLiteral("meeting:M1"));
    ASSERT_TRUE(savedRow);
    QTest::mouseClick(savedRow, Qt::LeftButton, Qt::NoModifier, savedRow->rect().center());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M1"));
    EXPECT_TRUE(timeline->hasFocus());
    // Select All in a series: the timeline takes the keys, so Escape reaches the selection.
    collections->setFocus();
    // The selection is changed through its own object, with no key press, so the timeline must
    // take the focus as an effect of the selection and not of a click or a shortcut.
    b.page->selection()->selectAll();
    EXPECT_TRUE(timeline->hasFocus());

    // Back to the week's list: the plain list shows again.
    MeetingsCollection upcomingOnly;
    upcomingOnly.kind = MeetingsCollection::Kind::upcoming;
    b.section->setMeetingCollection(upcomingOnly, false);
    QCoreApplication::processEvents();
    // Both sides are checked, as the two lists take each other's place: exactly one of them may
    // show for a collection.
    EXPECT_TRUE(b.page->list()->isVisibleTo(b.page.get()));
    EXPECT_FALSE(timeline->isVisibleTo(b.page.get()));
}

// A series' timeline from its occurrence stores: months of the service's calendar beyond the
// week, read in chunks; a wheel turn at the bottom shows 15 more past rows and asks the service
// for 15 more, and the past section keeps its order, newest first.
TEST(MeetingsPage, ASeriesTimelineReadsItsOccurrencesFromTheServiceAndPagesThePast)
{
    PageBed b;
    ReadCache cache(b.folder.file(QStringLiteral("cache")));
    const double now = 800000000;
    const char *series = "11111111-2222-3333-4444-555555555555";
    // Weekly, 30 weeks back and 12 ahead.
    std::vector<std::pair<double, QByteArray>> occurrences;
    // This makes 43 occurrences, numbered w + 100, so from 70 to 112. Week 0 (number 100) began an
    // hour before now and has ended, so 31 are past (70 to 100) and 12 are coming (101 to 112).
    // The counts and titles below follow from these numbers.
    for (int w = -30; w <= 12; ++w) {
        // The number is padded with zeros to 12 digits, as the last group of a UUID needs: week
        // -30 gives 70 and so 000000000070. The ids are thus valid, distinct and the same on each
        // run.
        const QByteArray extra = QStringLiteral(R"(,"occurrence_id":"00000000-0000-4000-8000-%1","series_id":"%2","identity_resolution":"resolved")")
                                     .arg(w + 100, 12, 10, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(series))
                                     .toUtf8();
        const double start = now - 3600 + 604800.0 * w;
        occurrences.emplace_back(start, browseItem(w + 100, start, extra.constData()));
    }
    std::vector<std::pair<Date, Date>> reads;
    MeetingsPage::Services p;
    p.now = [now] { return Date(now); };
    p.chatArchive = &b.chats;
    MeetingSeriesStore::Environment tasks;
    tasks.server = [] { return QStringLiteral("https://one.example"); };
    tasks.cache = &cache;
    tasks.fetch = [](QString, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return QByteArray("[]"); };
    p.seriesTasks = tasks;
    p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
    // The page passes its occurrence store to this function to be set up. Clock, server, calendar
    // and fetch are all the test's, so nothing depends on the real time or on a network.
    p.seriesCalendar = [&](MeetingSeriesCalendarStore &store) {
        store.setCache(&cache);
        store.setNow([now] { return Date(now); });
        store.setServer([] { return QStringLiteral("https://one.example"); });
        // A fixed UTC calendar keeps the day and month borders in the same place whatever the time
        // zone of the machine.
        store.setCalendar(GregorianCalendar(QStringLiteral("UTC")));
        store.setFetch([&](Date start, Date end, std::optional<QString>) -> QCoro::Task<QByteArray> {
            reads.emplace_back(start, end);
            QByteArray items;
            // The range takes in its start and leaves out its end, so an occurrence that falls
            // right on the border of two adjoining chunks comes back in the later one alone and is
            // not delivered twice.
            for (const auto &[at, item] : occurrences)
                if (Date(at) >= start && Date(at) < end)
                    items += (items.isEmpty() ? "" : ",") + item;
            co_return R"({"items":[)" + items +
                R"(],"sources":[{"id":1,"name":"Work","enabled":true,"availability":"available","sync_state":"ok"}],"connections":[]})";
        });
    };
    b.page = std::make_unique<MeetingsPage>(*b.section, p);
    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    weekly.id = QString::fromLatin1(series).toUpper();
    b.section->setMeetingCollection(weekly, false);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    MeetingSeriesCalendarStore *past = b.page->seriesViews()->pastOccurrences();
    ASSERT_TRUE(past);
    EXPECT_TRUE(past->hasLoaded());
    EXPECT_FALSE(reads.empty());
    MeetingRecurringTimelineList *timeline = b.page->timeline();
    // Recorded sessions are left out, so these counts are of calendar occurrences alone. The rows
    // are read anew at each call, since paging replaces them.
    const auto pastRows = [&] {
        QStringList titles;
        for (const auto &row : timeline->pastRows())
            if (row.isEvent())
                titles << row.event().title;
        return titles;
    };
    QStringList shown = pastRows();
    // The past opens with 20 rows, newest first: 100 down to 81. Eleven older ones, 80 to 70,
    // remain, which is why there is still more to show.
    ASSERT_EQ(shown.size(), 20);
    EXPECT_EQ(shown.front(), QStringLiteral("Planning 100"));   // ended half an hour ago
    EXPECT_EQ(shown.back(), QStringLiteral("Planning 81"));
    EXPECT_TRUE(timeline->input().hasMorePast);
    EXPECT_EQ(b.page->seriesViews()->upcomingOccurrences()->visibleEvents().size(), 5u);

    // Nothing was chosen: once its calendar answered, the series opens on its nearest coming occurrence.
    QCoreApplication::processEvents();
    const auto opened = b.section->state().meetingsPlace().upcoming;
    ASSERT_TRUE(opened.has_value());
    const auto visible = b.page->seriesViews()->upcomingOccurrences()->visibleEvents();
    // The place holds just an event id, so the event is looked up among the visible ones to learn
    // its title. Number 101 starts one week after number 100, an hour short of seven days from
    // now, and is the nearest one still to come.
    const auto chosen = std::find_if(visible.begin(), visible.end(), [&](const UpcomingEvent &e) { return e.id() == *opened; });
    ASSERT_NE(chosen, visible.end());
    EXPECT_EQ(chosen->title, QStringLiteral("Planning 101"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(b.page->shownDetail());
    EXPECT_EQ(b.page->shownDetail()->objectName(), QStringLiteral("ostrel.meeting.upcoming")) << "the occurrence's own detail";

    // A wheel turn at the bottom of the past rows shows 15 more and asks the service for more.
    b.page->show();
    QCoreApplication::processEvents();
    QScrollArea *pastArea = timeline->pastScrollArea();
    QScrollBar *bar = pastArea->verticalScrollBar();
    // The bar is moved to its end before the wheel event, as the turn asks for more rows at the
    // bottom edge. The angle of -120 is one notch down.
    bar->setValue(bar->maximum());
    QWheelEvent wheel(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pastArea->viewport(), &wheel);
    // Several rounds let the reads and the redraws they cause follow one another before the result
    // is looked at.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    // The limit grows by 15, from 20 to 35, although just 31 past occurrences exist. The list then
    // ends at number 70, the oldest, and not at the limit.
    EXPECT_EQ(past->countLimit(), 35u);
    shown = pastRows();
    ASSERT_EQ(shown.size(), 31) << "all 31 past weeks, within the 35 now shown";
    EXPECT_EQ(shown.back(), QStringLiteral("Planning 70"));
    EXPECT_FALSE(timeline->pastPageInFlight());

    // The series keeps how far its past was opened while the window lives.
    b.section->setMeetingCollection(MeetingsCollection{}, false);
    QCoreApplication::processEvents();
    b.section->setMeetingCollection(weekly, false);
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    // A limit that had gone back to its start would give 20 rows here; 31 shows that the widened
    // limit of 35 was kept.
    EXPECT_EQ(pastRows().size(), 31);
    EXPECT_EQ(b.section->state().meetingsPlace().upcoming, opened) << "chosen anew, the series opens on its default row again";

    // The shown series chosen again: its own page, which stays while the rows are drawn again.
    b.section->setMeetingCollection(weekly, false);
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    // The signal makes the page draw its rows again with nothing changed. The default occurrence
    // must not be opened a second time by this, or the series' own page would vanish at the first
    // redraw.
    emit b.section->changed();
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.section->state().meetingsPlace().upcoming.has_value());
    EXPECT_FALSE(b.section->state().meetingsPlace().meeting.has_value());
    ASSERT_TRUE(b.page->shownDetail());
    EXPECT_EQ(b.page->shownDetail()->objectName(), QStringLiteral("ostrel.meeting.series"));
}

// The series rows are ordered by dragging one onto another; Undo puts the order back, the next
// start shows the order kept, and another account neither sees it nor takes a drop made for it.
TEST(MeetingsPage, SeriesRowsAreOrderedByDragWithUndoAndTheOrderIsKeptPerAccount)
{
    // Where no drag session can run, the test ends here and counts as passed with nothing checked.
    if (!runsWithDragSession())
        return;
    PageBed b;
    ReadCache cache(b.folder.file(QStringLiteral("cache")));
    const double now = 800000000;
    const QByteArray body = R"({"items":[],"series":[{"id":"aaaaaaaa-0000-4000-8000-000000000001","title":"Alpha"},)"
                            R"({"id":"bbbbbbbb-0000-4000-8000-000000000002","title":"Beta"},)"
                            R"({"id":"cccccccc-0000-4000-8000-000000000003","title":"Gamma"}],"sources":[],"connections":[]})";
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());
    QString account = QStringLiteral("scope-1");
    // Each call stands for a new start of the program: the page is new, while the section, the
    // store and the defaults that hold the order stay. The new page is built before the assignment
    // destroys the old one, so pointers taken from the old page must be fetched again after a
    // call.
    const auto makePage = [&] {
        MeetingsPage::Services p;
        p.now = [now] { return Date(now); };
        p.chatArchive = &b.chats;
        p.upcoming = &store;
        p.defaults = &b.defaults;
        p.accountScope = [&account] { return std::optional<QString>(account); };
        b.page = std::make_unique<MeetingsPage>(*b.section, p);
        b.page->resize(1200, 800);
        b.page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    };
    makePage();
    // The helpers below capture this pointer by reference, so setting it again after makePage is
    // enough for them to work on the new page.
    MeetingCollectionsList *list = b.page->sidebarColumn()->collections();
    // The heading and the fixed collections carry no organizer id in this role, which leaves just
    // the rows that can be put in order.
    const auto series = [&] {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->data(MeetingCollectionsList::kItemRole).toString().isEmpty())
                names << list->item(i)->text();
        return names;
    };
    // Pass a name that is listed: for any other the result is null, and the calls here use it
    // without a check.
    const auto row = [&](const QString &name) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == name)
                return list->item(i);
        return static_cast<QListWidgetItem *>(nullptr);
    };
    // Drags the named row, as a person does, onto the upper (before) or lower (after) half of another.
    const auto drop = [&](const QString &moved, const QString &onto, bool after) {
        const QRect rect = list->visualItemRect(row(onto));
        // The point lies two pixels inside the row's upper or lower edge, so it falls in the
        // wanted half whatever the row's height in the current style.
        const QPoint at(rect.center().x(), after ? rect.bottom() - 2 : rect.top() + 2);
        // The hover and the release are passed in as a function because a drag runs its own event
        // loop: code after the start would not run until the drag had ended. The result tells
        // whether the function was reached.
        EXPECT_TRUE(dragFrom(list->viewport(), list->visualItemRect(row(moved)).center(), [&] {
            hover(list->viewport(), at);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        })) << "the drag's own loop ran";
        QCoreApplication::processEvents();
    };
    // The row data a drag of the list under the given order key carries.
    const auto rowData = [&](const QString &key, const QString &moved) {
        auto data = std::make_unique<QMimeData>();
        data->setData(QString::fromLatin1(organizerRowPasteboardType),
                      OrganizerRowReference{key, QStringLiteral("meeting-series"),
                                            row(moved)->data(MeetingCollectionsList::kItemRole).toString()}
                          .encoded());
        return data;
    };
    // The key is made of a fixed prefix, the account scope and the list's name. The scope inside
    // it is what keeps the accounts apart in the one set of defaults.
    const QString key1 = QStringLiteral("organizerOrder.v1.scope-1.meeting-series");
    EXPECT_EQ(series(), QStringList({"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(row(QStringLiteral("Alpha"))->data(MeetingCollectionsList::kItemRole).toString(),
              QStringLiteral("remote:aaaaaaaa-0000-4000-8000-000000000001"));

    // The three drops cover both halves and both directions. Gamma before Alpha gives Gamma,
    // Alpha, Beta; Gamma after Beta gives Alpha, Beta, Gamma; Alpha after Beta gives Beta, Alpha,
    // Gamma. The last order differs from the one by name, which the steps after it need.
    drop(QStringLiteral("Gamma"), QStringLiteral("Alpha"), false);
    EXPECT_EQ(series(), QStringList({"Gamma", "Alpha", "Beta"}));
    drop(QStringLiteral("Gamma"), QStringLiteral("Beta"), true);
    EXPECT_EQ(series(), QStringList({"Alpha", "Beta", "Gamma"}));
    drop(QStringLiteral("Alpha"), QStringLiteral("Beta"), true);
    EXPECT_EQ(series(), QStringList({"Beta", "Alpha", "Gamma"}));

    // The page's Undo (Ctrl+Z) takes back the last drop.
    QAction *undo = nullptr;
    // The action is found by its shortcut, so this also checks that the key is bound within the
    // page and not just that the undo list works.
    for (QAction *action : b.page->findChildren<QAction *>())
        if (action->shortcut() == QKeySequence(QKeySequence::Undo))
            undo = action;
    ASSERT_TRUE(undo);
    undo->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(series(), QStringList({"Alpha", "Beta", "Gamma"}));
    // The redo leaves the list in an order of the person's own. If it were left as Alpha, Beta,
    // Gamma, the new page below could not show whether the order was kept or merely the default.
    b.page->sidebarColumn()->organizerUndo()->redo();
    QCoreApplication::processEvents();
    EXPECT_EQ(series(), QStringList({"Beta", "Alpha", "Gamma"}));

    makePage();
    list = b.page->sidebarColumn()->collections();
    EXPECT_EQ(series(), QStringList({"Beta", "Alpha", "Gamma"}));

    // Another account: its own (default) order, and a drop carrying the first account's key is refused.
    account = QStringLiteral("scope-2");
    makePage();
    list = b.page->sidebarColumn()->collections();
    EXPECT_EQ(series(), QStringList({"Alpha", "Beta", "Gamma"}));
    // The same row and target are tried twice with just the key changed. The second try is
    // accepted, so the refusal of the first comes from the other account's key and not from badly
    // built data.
    EXPECT_FALSE(list->draggedReference(rowData(key1, QStringLiteral("Gamma")).get(), row(QStringLiteral("Alpha"))));
    EXPECT_TRUE(list->draggedReference(rowData(QStringLiteral("organizerOrder.v1.scope-2.meeting-series"), QStringLiteral("Gamma")).get(),
                                       row(QStringLiteral("Alpha"))));
}

// The sidebar's series are an organizer list: by name at first, by the activity of their
// meetings once a date sort is chosen, moved by the row menu with undo, kept per account.
TEST(MeetingsPage, SeriesRowsFollowTheirSortTheirMovesAndTheirActivity)
{
    PageBed b;
    ReadCache cache(b.folder.file(QStringLiteral("cache")));
    const double now = 800000000;
    const QString planning = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QString alpha = QStringLiteral("aaaaaaaa-2222-3333-4444-555555555555");
    // The service lists "Weekly planning" first and sends the other id in upper case, so the order
    // by name seen below cannot come from the order of the body.
    const QByteArray body = "{\"items\":[" + browseItem(1, now + 600, "") + "],\"series\":[{\"id\":\"" + planning.toUtf8() +
                            "\",\"title\":\"Weekly planning\"},{\"id\":\"" + alpha.toUpper().toUtf8() +
                            "\",\"title\":\"Alpha sync\"}],\"sources\":[],\"connections\":[]}";
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());

    // Both functions that return the scope read this variable at each call. A new value gives the
    // next page another account without building new services.
    std::optional<QString> scope = QStringLiteral("acct-1");
    const auto makePage = [&] {
        MeetingsPage::Services p;
        p.now = [now] { return Date(now); };
        p.chatArchive = &b.chats;
        p.upcoming = &store;
        p.defaults = &b.defaults;
        p.accountScope = [&] { return scope; };
        MeetingOrganizerActivity::Environment activity;
        activity.cache = &cache;
        activity.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        activity.currentScope = [&] { return scope; };
        p.organizerActivity = activity;
        b.page = std::make_unique<MeetingsPage>(*b.section, p);
        b.page->resize(1200, 800);
        b.page->show();
    };
    // This is the one meeting with a series, so "Weekly planning" gets a date from it and "Alpha
    // sync" gets none.
    MeetingOut planned = meeting(QStringLiteral("M1"), now - 86400);
    planned.seriesID = planning;
    b.section->setMeetings({planned});
    makePage();
    QListWidget *collections = b.page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    ASSERT_TRUE(collections);
    // Rows are picked by the prefix of the id in their data, which leaves out the heading and the
    // fixed collections. The list is captured by reference and has to be looked up again after
    // each new page.
    const auto seriesRows = [&] {
        QStringList out;
        for (int i = 0; i < collections->count(); ++i)
            if (collections->item(i)->data(Qt::UserRole + 3).toString().startsWith(QStringLiteral("series:")))
                out << collections->item(i)->text();
        return out;
    };
    EXPECT_EQ(seriesRows(), QStringList({"Alpha sync", "Weekly planning"}));
    auto *header = b.page->findChild<QWidget *>(QStringLiteral("meetings.collections.seriesHeader"));
    ASSERT_TRUE(header);
    // A screen reader finds the header row by its title and, inside it, the sort button Tab reaches.
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(collections);
    ASSERT_TRUE(tree);
    QList<QObject *> headerButtons;
    int headerRows = 0;
    // The accessible tree is walked as a screen reader would do it. Rows are matched by name, and
    // each child's object is noted, with null for a missing child so that a gap shows up in the
    // comparison.
    for (int i = 0; i < tree->childCount(); ++i)
        if (QAccessibleInterface *row = tree->child(i); row && row->text(QAccessible::Name) == QStringLiteral("Recurring meetings")) {
            ++headerRows;
            EXPECT_EQ(row->role(), QAccessible::Heading);
            EXPECT_FALSE(row->state().disabled) << "a heading, not an item that is off";
            EXPECT_FALSE(row->state().focusable);
            for (int j = 0; j < row->childCount(); ++j)
                headerButtons << (row->child(j) ? row->child(j)->object() : nullptr);
        }
    // One row, not two: the heading's list item and the widget laid over it must not both be
    // announced.
    EXPECT_EQ(headerRows, 1);
    ASSERT_TRUE(header->findChild<QAbstractButton *>());
    // Comparing the whole list proves both that the sort button is reachable inside the heading
    // and that nothing else is.
    EXPECT_EQ(headerButtons, QList<QObject *>{header->findChild<QAbstractButton *>()});

    // Created date: the series with a meeting leads, the undated one follows.
    const QString list = QString::fromLatin1(MeetingsPage::kSeriesOrganizerList);
    OrganizerPreferences &organizer = *b.page->sidebarColumn()->organizer();
    organizer.chooseSort(OrganizerSort::created, list, organizer.storageKey(list), b.page->sidebarColumn()->organizerUndo());
    // The dates come from a pass that need not be done when the sort is chosen, so the order is
    // waited for instead of read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seriesRows() == QStringList({"Weekly planning", "Alpha sync"}); }, 5000));
    EXPECT_EQ(b.page->sidebarColumn()->organizerActivity()->dates().count(MeetingOrganizerActivity::remoteKey(planning)), 1u);

    // "Move up" on the second row puts it first and makes the order the person's own.
    auto moves = b.page->sidebarColumn()->seriesMoveCommands(QStringLiteral("series:") + alpha.toUpper());
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_TRUE(moves[0].enabled);
    EXPECT_FALSE(moves[1].enabled);
    moves[0].run();
    EXPECT_EQ(seriesRows(), QStringList({"Alpha sync", "Weekly planning"}));
    EXPECT_EQ(organizer.order(list).sort, OrganizerSort::custom);
    b.page->sidebarColumn()->organizerUndo()->undo();
    EXPECT_EQ(seriesRows(), QStringList({"Weekly planning", "Alpha sync"}));
    // The move is done again so that the order of the person's own is what the next page finds in
    // the defaults.
    b.page->sidebarColumn()->organizerUndo()->redo();

    // Made again, the page keeps the order; another account has its own.
    makePage();
    collections = b.page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    EXPECT_EQ(seriesRows(), QStringList({"Alpha sync", "Weekly planning"}));
    scope = QStringLiteral("acct-2");
    makePage();
    collections = b.page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    // The organizer is read through the new page, since the reference above was taken from an
    // earlier one. The other account's key holds no choice yet, so its sort is the one by name.
    EXPECT_EQ(b.page->sidebarColumn()->organizer()->order(list).sort, OrganizerSort::alphabetical);
}

// The series' activity is read once each time one of its inputs moves, never because the
// sidebar is drawn again (its own dates arriving draw it again).
TEST(MeetingsPage, TheSeriesActivityIsReadOncePerInputChangeAndNotPerRedraw)
{
    PageBed b;
    ReadCache cache(b.folder.file(QStringLiteral("cache")));
    const double now = 800000000;
    const QString planning = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QByteArray body = "{\"items\":[" + browseItem(1, now + 600, "") + "],\"series\":[{\"id\":\"" + planning.toUtf8() +
                            "\",\"title\":\"Weekly planning\"}],\"sources\":[],\"connections\":[]}";
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());

    int reads = 0;   // each pass asks for the account before it reads the cache
    MeetingsPage::Services p;
    p.now = [now] { return Date(now); };
    p.chatArchive = &b.chats;
    p.upcoming = &store;
    p.defaults = &b.defaults;
    p.accountScope = [] { return std::optional<QString>(QStringLiteral("acct-1")); };
    MeetingOrganizerActivity::Environment activity;
    activity.cache = &cache;
    activity.accountUserID = [&reads] {
        ++reads;
        return std::optional<QString>(QStringLiteral("U1"));
    };
    activity.currentScope = p.accountScope;
    // Read on the thread pool, held until the cache has moved below, so the pass is still running then.
    struct Gate {
        std::promise<void> open;
        // This must stay below the promise: members are set up in the order they are declared, and
        // this one takes its future from the promise.
        std::shared_future<void> opened = open.get_future().share();
        // Opening the gate on destruction keeps a failed assertion, which returns early, from
        // leaving a thread waiting for good. The gate is declared after the bed and so goes first,
        // before the page is torn down.
        ~Gate() { release(); }
        void release()
        {
            // A promise accepts one value and throws on a second, and release is called both by
            // the test and by the destructor. The flag makes the second call do nothing.
            if (!released)
                open.set_value();
            released = true;
        }
        bool released = false;
    } gate;
    // The lambda holds its own copy of the future, so waiting does not reach into the gate object
    // from another thread.
    activity.localLinks = [opened = gate.opened](std::vector<UpcomingEvent>, QString, std::optional<QString>) {
        opened.wait();
        return MeetingOrganizerActivity::LocalLinks{};
    };
    p.organizerActivity = activity;
    MeetingOut planned = meeting(QStringLiteral("M1"), now - 86400);
    planned.seriesID = planning;
    b.section->setMeetings({planned});
    b.page = std::make_unique<MeetingsPage>(*b.section, p);
    b.page->resize(1200, 800);
    b.page->show();
    const QString list = QString::fromLatin1(MeetingsPage::kSeriesOrganizerList);
    const auto dated = [&] {
        return b.page->sidebarColumn()->organizerActivity()->dates().count(MeetingOrganizerActivity::remoteKey(planning)) == 1;
    };
    EXPECT_EQ(reads, 0) << "by name, the series need no dates";

    // The sort moves; the cache moves too while the pass runs: the redraw its dates cause reads nothing.
    OrganizerPreferences &organizer = *b.page->sidebarColumn()->organizer();
    QSignalSpy drawn(b.page->sidebarColumn()->organizerActivity(), &MeetingOrganizerActivity::datesChanged);
    organizer.chooseSort(OrganizerSort::created, list, organizer.storageKey(list), b.page->sidebarColumn()->organizerUndo());
    // Checked with no wait in between: the pass must ask for the account within the call that
    // changes the sort. Only its later part runs elsewhere.
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(dated()) << "the pass is still running";
    // The cache moves under another key while the pass is held. The redraw caused by the arriving
    // dates then finds a moved cache, which is just the case that could start a second read.
    cache.write("[]", ReadCache::Kind::meetings, QStringLiteral("other"));
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor(dated, 5000));
    // The dates are in by now. The short wait gives an unwanted second read the time to happen, so
    // that the unchanged count means something.
    QTest::qWait(50);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(drawn.count(), 1);

    // The next change of the section sees the moved cache once; one that moves nothing reads nothing.
    b.section->setSearchText(QStringLiteral("plan"));
    // The cache has moved since the first pass began, and this is the section's first change after
    // it, so it brings one read. Clearing the search text is a change too, but with no input moved
    // since, the count stays at 2.
    EXPECT_EQ(reads, 2);
    b.section->setSearchText(QString());
    QTest::qWait(50);
    EXPECT_EQ(reads, 2);

    // Another list of meetings, and the page shown again after it was hidden, each read once.
    MeetingOut later = meeting(QStringLiteral("M2"), now - 3600);
    later.seriesID = planning;
    b.section->setMeetings({planned, later});
    EXPECT_EQ(reads, 3);
    b.page->hide();
    // The list changes while the page is hidden. The read this calls for is put off and not lost:
    // it is made once, when the page is shown again.
    b.section->setMeetings({planned});
    EXPECT_EQ(reads, 3) << "a hidden page reads nothing";
    b.page->show();
    EXPECT_EQ(reads, 4);
    ASSERT_TRUE(QTest::qWaitFor(dated, 5000));
    QTest::qWait(50);
    EXPECT_EQ(reads, 4);
}

// The section's bulk changes and reloads reach what the page shows: the multiple selection ends
// when a change that keeps the rows is done, and an emptied outbox refreshes the series' items.
TEST(MeetingsPage, TheSectionsBulkChangesAndOutboxReachThePagesSelectionAndSeriesStore)
{
    test::TempFolder cacheFolder;
    // The cache is declared before the bed, so it outlives the page whose services hold a pointer
    // to it.
    ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
    std::vector<QString> seriesFetches;
    PageBed b([&](MeetingsPage::Services &p) {
        MeetingSeriesStore::Environment env;
        env.server = [] { return QStringLiteral("https://ostrel.example"); };
        env.cache = &cache;
        // The body has no await in it, so the answer is ready as soon as the call returns. Noting
        // the series id first lets the test count the fetches and see which series they were for.
        env.fetch = [&](QString series, std::optional<QString>) -> QCoro::Task<QByteArray> {
            seriesFetches.push_back(series);
            co_return QByteArray("[]");
        };
        p.seriesTasks = env;
        p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
    });
    std::vector<MeetingOut> shown = {meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)};
    b.section->setMeetings(shown);
    b.page->selection()->selectAll();
    ASSERT_TRUE(b.page->selection()->state().engaged);
    b.section->actions().changeMeetings(shown, QStringLiteral("series"), QStringLiteral("S5"));
    // The changes sent out are answered until none is left. The reply is copied and its entry
    // removed before the call, as a reply may queue the next change. The empty argument means no
    // error.
    while (!b.changes.empty()) {
        auto done = std::get<2>(b.changes.front());
        b.changes.pop_front();
        done({});
    }
    EXPECT_FALSE(b.page->selection()->state().engaged) << "linked meetings stay listed, the selection still ends";
    EXPECT_TRUE(b.page->selection()->state().ids.empty());

    const QString series = QStringLiteral("11111111-2222-3333-4444-555555555555");
    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    weekly.id = series;
    b.page->show();
    b.section->setMeetingCollection(weekly, false);
    b.section->setOnScreen(true);
    QCoreApplication::processEvents();
    ASSERT_NE(b.page->seriesViews()->store(), nullptr);
    EXPECT_EQ(b.page->seriesViews()->store()->series(), series);
    // Showing the series may already have fetched its items, so what counts is the difference: the
    // drained outbox must bring exactly one more.
    const std::size_t before = seriesFetches.size();
    b.center.post(QStringLiteral("ostrel.opsDrained"));
    QCoreApplication::processEvents();
    ASSERT_EQ(seriesFetches.size(), before + 1) << "the emptied outbox refreshes the shown series";
    EXPECT_EQ(seriesFetches.back(), series);
}

// A series answer's transcript source opens its meeting on the transcript at the cited turn,
// once that meeting's content is freshly loaded; a turn whose words changed since opens the
// transcript at no turn and says the source changed.
TEST(MeetingsPage, ASeriesAnswersTranscriptSourceOpensItsMeetingAtTheCitedTurn)
{
    const QString series = QStringLiteral("0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    const QString asked = QStringLiteral("2B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    const QString cited = QStringLiteral("1B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    // Both rounds use the same answer and differ just in the cited turn's words. An assertion that
    // fails in the first round leaves the whole test, so the second is then not run.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "the turn changed since" : "the turn as quoted");
        QTemporaryDir root;
        std::optional<QString> scope = MeetingChatArchive::scopeFor(true, QStringLiteral("https://ostrel.test"), QStringLiteral("a@b.c"));
        // The archive asks for its scope at each use, through a reference to the variable above
        // it, so that variable must outlive the archive.
        MeetingChatArchive archive{root.path() + QStringLiteral("/meeting-chat"), [&] { return scope; }};
        std::deque<MeetingChatStore::Reply<SeriesAnswer>> answers;
        PageBed b([&](MeetingsPage::Services &p) {
            p.chatArchive = &archive;
            // Both runs given, or the store takes the service's.
            p.chatRuns.meeting = [](QString, QString, MeetingChatStore::History, MeetingAskMode, auto) { return MeetingChatStore::Cancel(); };
            // The reply is kept instead of being called, so the test chooses when the answer
            // comes. The cancel function returned is empty.
            p.chatRuns.series = [&](QString, QString, MeetingChatStore::History, auto reply) {
                answers.push_back(std::move(reply));
                return MeetingChatStore::Cancel();
            };
            // Checking the source hands it back unchanged, so in the second round the changed
            // words have to be noticed from the loaded transcript.
            p.verifySeriesSource = [](QString, SeriesSource source) -> QCoro::Task<SeriesSource> { co_return source; };
            p.isSignedIn = [] { return true; };
            p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        });
        MeetingOut first = meeting(asked, 800000000 - 3600);
        first.seriesID = series;
        MeetingOut second = meeting(cited, 800000000 - 8 * 86400);
        second.seriesID = series;
        b.section->setMeetings({first, second});
        b.page->show();
        b.section->showMeeting(asked);
        ASSERT_FALSE(b.fetches.empty());
        MeetingContent content;
        content.id = asked;
        content.transcript = QStringLiteral("**Ana** [0:01]: Hello");
        // The question is asked beside an open meeting, so that meeting's content is delivered
        // first. The null error marks the load as done without a failure.
        b.fetches.back().second(content, nullptr);
        b.section->setQuestionScopeSeries(true);
        MeetingQuestionDock *dock = b.page->dock();
        const QString key = MeetingChatStore::seriesScopeKey(series);
        ASSERT_EQ(dock->key(), key);
        QCoreApplication::processEvents();

        auto *chat = b.page->findChild<MeetingChatStore *>();
        ASSERT_TRUE(chat);
        chat->ask(key, QStringLiteral("What did we decide?"), true, MeetingAskMode::question);
        ASSERT_EQ(answers.size(), 1u);
        const QString turnText = QStringLiteral("We ship on Friday.");
        SeriesSource source;
        source.meetingID = cited;
        source.meetingTitle = QStringLiteral("Week 1");
        source.startedAt = QStringLiteral("2026-01-05T10:00:00Z");
        source.sourceKind = SeriesSource::Kind::transcript;
        source.sourceID = cited;   // a transcript source is its meeting
        source.location = {0, 4, 1};
        source.version = QString(64, QLatin1Char('a'));
        source.text = QStringLiteral("Ship");
        // The turn's words are stored as the hex SHA-256 of their UTF-8 bytes. It can match the
        // turn "We ship on Friday." but not "We ship on Monday.", which is how the two rounds come
        // apart.
        source.turnTextSHA256 = QString::fromLatin1(QCryptographicHash::hash(turnText.toUtf8(), QCryptographicHash::Sha256).toHex());
        ASSERT_TRUE(source.isValid());
        SeriesAnswer answer;
        answer.answer = QStringLiteral("Friday.");
        answer.citations = {source};
        answers.front()(answer, nullptr);
        const auto messages = chat->conversation(key).messages;
        // The question and its answer make up one message, so a single exchange counts as 1 and
        // not 2.
        ASSERT_EQ(messages.size(), 1u);
        ASSERT_EQ(dock->sourceRows().size(), 1u);
        dock->sourceRows().front()->click();
        dock->sourceCard()->openButton()->click();
        QCoreApplication::processEvents();
        // The place moves to the cited meeting at once, but its turn cannot be chosen yet: the
        // transcript arrives with the fetch that is answered below.
        ASSERT_EQ(b.state->meetingsPlace().meeting, cited);
        ASSERT_EQ(b.fetches.back().first, cited);
        MeetingContent citedContent;
        citedContent.id = cited;
        // Said since as the answer quoted it, or changed.
        citedContent.transcript = QStringLiteral("**Ana** [0:01]: Hello there\n\n**Ben** [0:05]: ") + (changed ? QStringLiteral("We ship on Monday.") : turnText);
        b.fetches.back().second(citedContent, nullptr);
        QCoreApplication::processEvents();
        auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
        ASSERT_TRUE(turns);
        EXPECT_TRUE(turns->isVisible()) << "on the transcript";
        auto *notice = b.page->findChild<AppDialogPresentation *>(QStringLiteral("meetings.series-notice"));
        // In this round the transcript opens with no current row, and the notice explains why. The
        // wait after its button's click lets the dialog close before the section's own record of
        // it is checked.
        if (changed) {
            EXPECT_FALSE(turns->currentItem()) << "no turn holds the cited words now";
            ASSERT_TRUE(notice && notice->isVisible()) << "the answer's source changed";
            EXPECT_EQ(notice->windowTitle(), QStringLiteral("This source changed. Ask again for current evidence."));
            notice->findChild<DialogActionButton *>()->click();
            QTest::qWait(20);
            EXPECT_FALSE(b.section->seriesDialogShown(MeetingsSection::SeriesDialog::sourceChanged));
            continue;
        }
        // The notice may not exist at all or may exist hidden; both count as not shown.
        EXPECT_FALSE(notice && notice->isVisible());
        ASSERT_TRUE(turns->currentItem());
        EXPECT_TRUE(turns->currentItem()->text().contains(turnText)) << turns->currentItem()->text().toStdString();
    }
}

// A series' own page carries the question dock over the detail column: the launcher at the
// column's foot, the open panel sized by the column, the handle's drag and Escape as on a
// meeting, a question about the whole series, and a source opened from its answer that leads
// back to the series' page.
TEST(MeetingsPage, ASeriesPageCarriesTheQuestionDockAndTheWayBackToItsAnswer)
{
    const QString series = QStringLiteral("0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    const QString cited = QStringLiteral("1B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    QTemporaryDir root;
    std::optional<QString> scope = MeetingChatArchive::scopeFor(true, QStringLiteral("https://ostrel.test"), QStringLiteral("a@b.c"));
    MeetingChatArchive archive{root.path() + QStringLiteral("/meeting-chat"), [&] { return scope; }};
    test::TempFolder cacheFolder;
    ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
    // Each entry keeps the series id the question was sent with beside its reply, as this test
    // checks both.
    std::deque<std::pair<QString, MeetingChatStore::Reply<SeriesAnswer>>> asked;
    PageBed b([&](MeetingsPage::Services &p) {
        p.chatArchive = &archive;
        p.chatRuns.meeting = [](QString, QString, MeetingChatStore::History, MeetingAskMode, auto) { return MeetingChatStore::Cancel(); };
        p.chatRuns.series = [&](QString seriesID, QString, MeetingChatStore::History, auto reply) {
            asked.emplace_back(seriesID, std::move(reply));
            return MeetingChatStore::Cancel();
        };
        p.verifySeriesSource = [](QString, SeriesSource source) -> QCoro::Task<SeriesSource> { co_return source; };
        p.isSignedIn = [] { return true; };
        p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        MeetingSeriesStore::Environment env;
        env.server = [] { return QStringLiteral("https://ostrel.example"); };
        env.cache = &cache;
        env.fetch = [](QString, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return QByteArray("[]"); };
        p.seriesTasks = env;
    });
    MeetingOut week = meeting(cited, 800000000 - 8 * 86400);
    week.seriesID = series;
    b.page->show();
    QApplication::setActiveWindow(b.page.get());
    // The keys and the focus checks below need an active window, so the test waits for it instead
    // of going on without focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.page.get()));
    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    weekly.id = series;
    b.section->setMeetingCollection(weekly, false);
    b.section->setMeetings({week});
    QCoreApplication::processEvents();
    ASSERT_EQ(b.page->shownDetail()->objectName(), QStringLiteral("ostrel.meeting.series"));

    MeetingQuestionDock *dock = b.page->dock();
    // The dock's parent is the column it is laid over, and the dock's place is worked out from
    // that column's size. The expected frames below are computed from the same size and hold at
    // any width.
    QWidget *column = dock->parentWidget();
    ASSERT_TRUE(column && column->isAncestorOf(b.page->shownDetail())) << "laid over the column that shows the series";
    ASSERT_TRUE(dock->isVisible()) << "the series alone is something to ask about";
    const QString key = MeetingChatStore::seriesScopeKey(series);
    EXPECT_EQ(dock->key(), key);
    EXPECT_EQ(dock->geometry(), MeetingQuestionDock::frameIn(column->size(), false));

    // Return on the launcher opens it at once; the panel's height follows the column's.
    QTest::keyClick(dock->launcher(), Qt::Key_Return);
    ASSERT_TRUE(dock->isOpen());
    EXPECT_EQ(dock->geometry(), MeetingQuestionDock::frameIn(column->size(), true));
    b.page->resize(1200, 500);
    QCoreApplication::processEvents();
    ASSERT_EQ(column->height(), 500);
    EXPECT_EQ(dock->geometry(), MeetingQuestionDock::frameIn(column->size(), true));
    // The column is 500 high, and 0.68 of 500 is 340. The fixed number is checked besides frameIn,
    // since the comparison with frameIn alone would pass with a changed share.
    EXPECT_EQ(dock->geometry().height(), 340) << "0.68 of the column";
    const QRect open = dock->geometry();
    dock->dragHandle(40);
    EXPECT_EQ(dock->geometry(), open.translated(0, 40)) << "the panel follows its handle";
    // The handle is let go after a way of 40, too short to close the panel, so it returns to its
    // open frame. It does so over time, hence the wait.
    dock->endHandleDrag(40, 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->geometry() == open; }, 2000)) << "and springs back";
    QTest::keyClick(dock->composer(), Qt::Key_Escape);
    EXPECT_FALSE(dock->isOpen());
    // Closing hides the composer that had the focus. It must go to the launcher, or the next
    // Return key would reach nothing.
    EXPECT_EQ(QApplication::focusWidget(), dock->launcher());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->geometry() == MeetingQuestionDock::frameIn(column->size(), false); }, 2000));

    // A question on the series' page is about the whole series.
    QTest::keyClick(dock->launcher(), Qt::Key_Return);
    ASSERT_TRUE(dock->isOpen());
    QTest::keyClicks(dock->composer(), QStringLiteral("What did we decide?"));
    QTest::keyClick(dock->composer(), Qt::Key_Return);
    ASSERT_EQ(asked.size(), 1u);
    // The ids are compared without regard to letter case, so the test does not depend on how the
    // page writes the id it sends.
    EXPECT_EQ(asked.front().first.compare(series, Qt::CaseInsensitive), 0);
    SeriesSource source;
    source.meetingID = cited;
    source.meetingTitle = QStringLiteral("Week 1");
    source.startedAt = QStringLiteral("2026-01-05T10:00:00Z");
    source.sourceKind = SeriesSource::Kind::transcript;
    source.sourceID = cited;
    source.location = {0, 4, 1};
    source.version = QString(64, QLatin1Char('a'));
    source.text = QStringLiteral("Ship");
    // This test does not look at which turn is opened, so the value needs just a form that isValid
    // accepts and matches none of the words below.
    source.turnTextSHA256 = QString(64, QLatin1Char('b'));
    ASSERT_TRUE(source.isValid());
    SeriesAnswer answer;
    answer.answer = QStringLiteral("Friday.");
    answer.citations = {source};
    asked.front().second(answer, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(dock->sourceRows().size(), 1u);
    dock->sourceRows().front()->click();
    dock->sourceCard()->openButton()->click();
    QCoreApplication::processEvents();

    // The cited meeting opens, and keeps the way back to the series' page with its chat.
    ASSERT_EQ(b.state->meetingsPlace().meeting, cited);
    const auto &origin = b.section->questionSourceOrigin();
    ASSERT_TRUE(origin);
    EXPECT_FALSE(origin->meetingID) << "no meeting was open beside the answer";
    EXPECT_EQ(origin->seriesID, series);
    // The way back is kept twice, in the section and in the archive under the cited meeting. Both
    // copies must name the series and no meeting.
    const auto stored = archive.meeting(cited).sourceReturn;
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->meetingID);
    EXPECT_EQ(stored->seriesID, series);
    EXPECT_EQ(stored->pane, QStringLiteral("Notes"));
    EXPECT_FALSE(archive.meeting(cited).sourceReturn->title.isEmpty());
    MeetingContent citedContent;
    citedContent.id = cited;
    citedContent.transcript = QStringLiteral("**Ana** [0:01]: We ship on Friday.");
    ASSERT_FALSE(b.fetches.empty());
    b.fetches.back().second(citedContent, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.page->shownDetail()->objectName(), QStringLiteral("meetings.detail"));
    EXPECT_FALSE(dock->isOpen()) << "the series' conversation closed as the meeting opened";
    // The open meeting has changed but the dock's key has not, and that is what lets its launcher
    // lead back to the answer.
    EXPECT_EQ(dock->key(), key) << "the dock still reads the answer's series";

    // Back to the answer: the series' page again, its conversation open.
    QTest::keyClick(dock->launcher(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.state->meetingsPlace().meeting);
    EXPECT_FALSE(b.section->questionSourceOrigin());
    EXPECT_EQ(b.page->shownDetail()->objectName(), QStringLiteral("ostrel.meeting.series"));
    EXPECT_EQ(dock->key(), key);
    EXPECT_TRUE(dock->isOpen());
}

// The series page lists its meetings by day as the stored sort says, oldest or newest day first;
// meetings of one day keep their start order either way.
TEST(MeetingsPage, ASeriesPageListsItsMeetingsByDayInTheStoredOrder)
{
    const QString series = QStringLiteral("11111111-2222-3333-4444-555555555555");
    for (const char *sort : {"newest", "oldest"}) {
        SCOPED_TRACE(sort);
        test::TempFolder cacheFolder;
        ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
        PageBed b([&](MeetingsPage::Services &p) {
            MeetingSeriesStore::Environment env;
            env.server = [] { return QStringLiteral("https://ostrel.example"); };
            env.cache = &cache;
            env.fetch = [](QString, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return QByteArray("[]"); };
            p.seriesTasks = env;
            p.defaults = &b.defaults;
            p.now = [] { return Date(800000000); };
        });
        // The sort is stored before the series is chosen, so the page reads it when it first lists
        // the meetings.
        b.defaults.set(QString::fromLatin1(MeetingsPage::kSortKey), QString::fromLatin1(sort));
        std::vector<MeetingOut> meetings;
        // Two days: the second one's morning and afternoon, and the first one's noon.
        for (const auto &[id, at] : std::vector<std::pair<const char *, double>>{{"late-pm", 800000000 - 3600}, {"first", 800000000 - 86400 - 7200},
                                                                                  {"late-am", 800000000 - 6 * 3600}}) {
            MeetingOut m;
            m.id = QString::fromLatin1(id);
            m.title = m.id;
            m.status = MeetingStatus::complete;
            m.seriesID = series;
            m.startedAt = Date(at);
            meetings.push_back(m);
        }
        b.page->show();
        MeetingsCollection weekly;
        weekly.kind = MeetingsCollection::Kind::series;
        weekly.id = series;
        b.section->setMeetingCollection(weekly, false);
        b.section->setMeetings(meetings);
        QCoreApplication::processEvents();
        ASSERT_FALSE(b.section->state().meetingsPlace().meeting) << "the series page shows, no meeting";
        // processEvents leaves out objects that wait for deleteLater. Without this step, rows of
        // an earlier drawing could still be children of the page and would be listed twice.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The rows in the order they were placed on the page.
        QStringList listed;
        for (QAbstractButton *row : b.page->findChildren<QAbstractButton *>())
            if (row->objectName().startsWith(QLatin1String("ostrel.meeting.series.meeting.")))
                listed << row->objectName().mid(30);
        // Just the days change places. Newest first gives late-am, late-pm, first, and oldest
        // first gives first, late-am, late-pm; late-am stays ahead of late-pm in both.
        EXPECT_EQ(listed, QString::fromLatin1(sort) == QLatin1String("oldest") ? (QStringList{"first", "late-am", "late-pm"})
                                                                              : (QStringList{"late-am", "late-pm", "first"}));
    }
}

// A series offers "Plan follow-ups" only while the Calendar page is on; the request names the
// series and its title.
TEST(MeetingsPage, ASeriesPlansItsFollowUpsOnlyWithTheCalendarPageOn)
{
    bool calendarOn = false;
    std::vector<std::pair<QString, QString>> planned;
    test::TempFolder cacheFolder;
    ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
    PageBed b([&](MeetingsPage::Services &p) {
        MeetingSeriesStore::Environment env;
        env.server = [] { return QStringLiteral("https://ostrel.example"); };
        env.cache = &cache;
        env.fetch = [](QString, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return QByteArray("[]"); };
        p.seriesTasks = env;
        p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        p.planFollowUps = [&](const QString &seriesID, const QString &title) { planned.emplace_back(seriesID, title); };
        // The setting is read through a reference at each call, so changing the variable is enough
        // to turn the Calendar page on.
        p.calendarAppEnabled = [&] { return calendarOn; };
    });
    const QString series = QStringLiteral("11111111-2222-3333-4444-555555555555");
    b.page->show();
    {
        // The upcoming meetings with none to choose ask for one.
        MeetingsCollection upcomingOnly;
        upcomingOnly.kind = MeetingsCollection::Kind::upcoming;
        b.section->setMeetingCollection(upcomingOnly, false);
        QCoreApplication::processEvents();
        auto *quiet = b.page->findChild<QuietStateView *>(QStringLiteral("meetings.detail.placeholder"));
        ASSERT_TRUE(quiet);
        EXPECT_EQ(b.page->shownDetail(), quiet);
        EXPECT_EQ(quiet->titleLabel()->text(), QStringLiteral("Select an upcoming meeting"));
        EXPECT_EQ(quiet->symbol(), QStringLiteral("calendar"));
    }
    // Going to the upcoming meetings first makes the series a newly chosen one, so its page is
    // made with the setting as it is now. The button is looked up again each time, since the
    // earlier one may be gone.
    const auto showSeries = [&] {
        MeetingsCollection none;
        none.kind = MeetingsCollection::Kind::upcoming;
        b.section->setMeetingCollection(none, false);
        MeetingsCollection weekly;
        weekly.kind = MeetingsCollection::Kind::series;
        weekly.id = series;
        b.section->setMeetingCollection(weekly, false);
        QCoreApplication::processEvents();
        return b.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.plan-followups"));
    };
    QAbstractButton *plan = showSeries();
    ASSERT_TRUE(plan);
    // With the Calendar page off the button exists but is hidden, so the test asks for its
    // visibility and not for its absence.
    EXPECT_FALSE(plan->isVisibleTo(b.page.get()));

    calendarOn = true;
    plan = showSeries();
    ASSERT_TRUE(plan);
    ASSERT_TRUE(plan->isVisibleTo(b.page.get()));
    plan->click();
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned.front().first, series);
    // No store gives this series a title here, yet the request must still carry some text for it.
    EXPECT_FALSE(planned.front().second.isEmpty());
}

// A series page's action item that could not be changed says so in the series' notice, keeps its
// checkbox off while the change is out, and the notice closes with OK.
TEST(MeetingsPage, AnActionItemThatCouldNotChangeSaysSoInTheSeriesNotice)
{
    test::TempFolder cacheFolder;
    ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
    std::vector<std::pair<TaskOut, MeetingDetailModel::Reply>> changes;
    PageBed b([&](MeetingsPage::Services &p) {
        MeetingSeriesStore::Environment env;
        env.server = [] { return QStringLiteral("https://ostrel.example"); };
        env.cache = &cache;
        env.fetch = [](QString, std::optional<QString>) -> QCoro::Task<QByteArray> {
            co_return QByteArray(R"([{"id":"t1","title":"Send the deck","meeting_id":"m1"}])");
        };
        p.seriesTasks = env;
        p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        // The reply is kept, so the change stays out until the test answers it. That leaves time
        // to look at the checkbox in between.
        p.detail.setTaskDone = [&](const TaskOut &task, bool, MeetingDetailModel::Reply reply) { changes.emplace_back(task, std::move(reply)); };
    });
    b.page->show();
    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    weekly.id = QStringLiteral("11111111-2222-3333-4444-555555555555");
    b.section->setMeetingCollection(weekly, false);
    QAbstractButton *check = nullptr;
    // The items arrive through the series store's fetch, so the checkbox is waited for. It is
    // looked up in each round because a redraw may replace it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        check = b.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.task-done"));
        return check && check->isVisible();
    }, 5000));
    check->click();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.front().first.id, QStringLiteral("t1"));
    // The click draws the items again. The old checkbox has to be really deleted first, or the
    // lookup by name could return it in place of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    check = b.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.task-done"));
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->isEnabled()) << "its change is out";

    // An exception in the reply marks the change as failed; the text "offline" is not what the
    // notice shows.
    changes.front().second(std::make_exception_ptr(std::runtime_error("offline")));
    QCoreApplication::processEvents();
    auto *notice = b.page->findChild<AppDialogPresentation *>(QStringLiteral("meetings.series-notice"));
    ASSERT_TRUE(notice && notice->isVisible());
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Couldn't update this action item. Try again."));
    auto *ok = notice->findChild<DialogActionButton *>();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_FALSE(b.section->seriesDialogShown(MeetingsSection::SeriesDialog::taskError));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    check = b.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.task-done"));
    ASSERT_TRUE(check);
    // The change has been answered, even if with a failure, so the item can be tried again.
    EXPECT_TRUE(check->isEnabled());
}

// In a series the bulk selection is the timeline's: Ctrl+A gathers its rows and marks them,
// Ctrl and Shift clicks gather rows without opening them, a plain click opens one alone.
TEST(MeetingsPage, ASeriesTimelineGathersItsRowsForTheBulkCommands)
{
    PageBed b;
    const QString series = QStringLiteral("6F1C2A4E-0000-4000-8000-00000000ABCD");
    b.page->show();
    QApplication::setActiveWindow(b.page.get());
    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    weekly.id = series;
    b.section->setMeetingCollection(weekly, false);
    std::vector<MeetingOut> listed;
    for (const auto &[id, ago] : std::vector<std::pair<const char *, double>>{{"M1", 3600}, {"M2", 86400}, {"M3", 2 * 86400}}) {
        MeetingOut m = meeting(QString::fromLatin1(id), 800000000 - ago);
        m.seriesID = series;
        listed.push_back(m);
    }
    b.section->setMeetings(listed);
    QCoreApplication::processEvents();
    auto *timeline = b.page->findChild<MeetingRecurringTimelineList *>();
    ASSERT_TRUE(timeline);
    ASSERT_TRUE(timeline->isVisible());
    // No calendar gives this series a coming occurrence to open on, so it starts with no row
    // chosen and the selection checks begin from an empty state.
    ASSERT_FALSE(b.state->meetingsPlace().meeting) << "the series opens on its overview";
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    const auto rowOf = [&](const char *id) { return timeline->findChild<RowPillWidget *>(QStringLiteral("meeting:") + QString::fromLatin1(id)); };
    // The ids are walked in a fixed order, so the result can be compared as a list whatever order
    // the rows were clicked in.
    const auto marked = [&] {
        QStringList out;
        for (const char *id : {"M1", "M2", "M3"})
            if (RowPillWidget *row = rowOf(id); row && row->selected())
                out << QString::fromLatin1(id);
        return out;
    };
    const auto ids = [&] { return b.page->selection()->state().ids; };
    auto *summary = b.page->findChild<ListSelectionSummary *>(QStringLiteral("meetings.selection.summary"));
    ASSERT_TRUE(summary);

    timeline->setFocus();
    ASSERT_TRUE(QApplication::focusWidget());
    // The key goes to whichever widget holds the focus, as the timeline may pass it on to a child.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    settle();
    // Ids in the selection carry the prefix "meeting:", unlike the plain meeting id in the page's
    // place.
    EXPECT_EQ(ids(), (QSet<QString>{QStringLiteral("meeting:M1"), QStringLiteral("meeting:M2"), QStringLiteral("meeting:M3")}));
    EXPECT_EQ(b.page->shownDetail(), summary);
    EXPECT_EQ(summary->title(), QStringLiteral("3 meetings selected"));
    EXPECT_EQ(marked(), (QStringList{"M1", "M2", "M3"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(b.page->selection()->holdsRows());
    EXPECT_TRUE(marked().isEmpty());

    const auto click = [&](const char *id, Qt::KeyboardModifiers modifiers) {
        RowPillWidget *row = rowOf(id);
        // An assertion in a lambda leaves just the lambda, so after a missing row the test goes on
        // and the checks that follow fail too.
        ASSERT_TRUE(row) << id;
        QTest::mouseClick(row, Qt::LeftButton, modifiers, row->rect().center());
        settle();
    };
    click("M1", Qt::ControlModifier);
    click("M3", Qt::ControlModifier);
    EXPECT_EQ(ids(), (QSet<QString>{QStringLiteral("meeting:M1"), QStringLiteral("meeting:M3")}));
    EXPECT_FALSE(b.state->meetingsPlace().meeting) << "gathering opens nothing";
    EXPECT_EQ(summary->title(), QStringLiteral("2 meetings selected"));
    EXPECT_EQ(marked(), (QStringList{"M1", "M3"}));
    // Shift reaches from the last row clicked (M3) over the rows between.
    click("M2", Qt::ShiftModifier);
    // The range from M3 to M2 takes the place of the earlier choice, so M1, which was gathered
    // with Ctrl, drops out.
    EXPECT_EQ(ids(), (QSet<QString>{QStringLiteral("meeting:M2"), QStringLiteral("meeting:M3")}));

    click("M1", Qt::NoModifier);
    EXPECT_FALSE(b.page->selection()->holdsRows());
    EXPECT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M1"));
    EXPECT_EQ(marked(), (QStringList{"M1"}));
}

// A series' timeline lists the series' meetings that have begun and are not live, whatever the
// letter case of their series id; a live one, one yet to begin and another series' stay out.
TEST(MeetingsPage, ASeriesTimelineListsOnlyItsBegunMeetingsThatAreNotLive)
{
    PageBed b;
    const QString series = QStringLiteral("6f1c2a4e-0000-4000-8000-00000000abcd");
    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    // The collection's id is in upper case and the meeting "done" has it in lower case, so that
    // row can be listed only if letter case is ignored.
    weekly.id = series.toUpper();
    b.section->setMeetingCollection(weekly, false);
    std::vector<MeetingOut> listed;
    const auto add = [&](const char *id, double start, const char *status, const QString &seriesID) {
        MeetingOut m = meeting(QString::fromLatin1(id), start);
        m.status = MeetingStatus(QString::fromLatin1(status));
        m.seriesID = seriesID;
        listed.push_back(m);
    };
    add("done", 800000000 - 3600, "complete", series);
    // The live meeting matches the collection's id exactly, so its status alone must keep it out.
    // In the same way "later" fails just by its start, an hour after now, and "other" just by its
    // series.
    add("live", 800000000 - 600, "live", series.toUpper());
    add("later", 800000000 + 3600, "complete", series);
    add("other", 800000000 - 7200, "complete", QStringLiteral("11111111-2222-3333-4444-555555555555"));
    b.section->setMeetings(listed);
    QCoreApplication::processEvents();
    auto *timeline = b.page->findChild<MeetingRecurringTimelineList *>();
    ASSERT_TRUE(timeline);
    QStringList rows;
    // All three sections are gathered, so a meeting that slipped into the wrong one would be found
    // as well.
    for (const auto &section : {timeline->upcomingRows(), timeline->inProgressRows(), timeline->pastRows()})
        for (const auto &row : section)
            rows << row.id();
    EXPECT_EQ(rows, QStringList{QStringLiteral("meeting:done")});
}

// The commands of a series' rows know its occurrences: one occurrence copies its line, and a
// selection that mixes an occurrence with a meeting offers only "Copy details".
TEST(MeetingsPage, ASeriesOccurrencesRowCommandsKnowTheOccurrence)
{
    test::TempFolder cacheFolder;
    ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
    const double now = 800000000;
    const char *series = "11111111-2222-3333-4444-555555555555";
    QByteArray items;
    for (int i = 0; i < 3; ++i) {
        const QByteArray extra = QStringLiteral(R"(,"occurrence_id":"%1","series_id":"%2","identity_resolution":"resolved")")
                                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), QString::fromLatin1(series))
                                     .toUtf8();
        // The three occurrences start two, three and four hours after now, so none is running and
        // all stand among the coming rows. Here the comma goes in front of each item but the
        // first.
        items += (i ? "," : "") + browseItem(i + 1, now + 3600.0 * (i + 2), extra.constData());
    }
    const QByteArray body = "{\"items\":[" + items + "],\"series\":[{\"id\":\"" + series +
                            "\",\"title\":\"Weekly planning\"}],\"sources\":[{\"id\":1,\"name\":\"Work\",\"enabled\":true,"
                            "\"availability\":\"available\",\"sync_state\":\"ok\"}],\"connections\":[]}";
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());
    QStringList copied;
    PageBed b([&](MeetingsPage::Services &p) {
        p.upcoming = &store;
        p.copyText = [&copied](const QString &text) { copied << text; };
    });
    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    weekly.id = QString::fromLatin1(series).toUpper();
    b.section->setMeetingCollection(weekly, false);
    MeetingOut recorded = meeting(QStringLiteral("M1"), now - 7 * 86400);
    recorded.seriesID = QString::fromLatin1(series);
    b.section->setMeetings({recorded});
    QCoreApplication::processEvents();
    // The rows are kept in a variable of their own because the reference taken from them below
    // must stay valid until the end of the test.
    const auto upcoming = b.page->timeline()->upcomingRows();
    ASSERT_FALSE(upcoming.empty());
    const MeetingRecurringTimeline::Row &occurrence = upcoming.back();
    ASSERT_TRUE(occurrence.isEvent());

    const std::vector<Command> alone = b.page->rowCommands({occurrence.id()});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone.front().title, QStringLiteral("Copy"));
    ASSERT_TRUE(alone.front().action);
    alone.front().action();
    ASSERT_EQ(copied.size(), 1);
    // The line begins with the title and a middle dot. What follows is left open, as the check is
    // about which occurrence was copied.
    EXPECT_TRUE(copied.front().startsWith(occurrence.event().title + QStringLiteral(" \u00B7 "))) << copied.front().toStdString();

    const std::vector<Command> mixed = b.page->rowCommands({occurrence.id(), QStringLiteral("meeting:M1")});
    ASSERT_EQ(mixed.size(), 1u) << "no Archive, Link or Delete for a selection with an occurrence";
    EXPECT_EQ(mixed.front().title, QStringLiteral("Copy details"));
}

// A series of the desktop's own calendars lists the meetings its captures here belong to. A
// capture that reaches the service while the series shows joins the timeline with the next reload
// of the list, not only once the series is chosen again.
TEST(MeetingsPage, ADesktopSeriesTakesInACaptureMadeSinceWithTheNextReload)
{
    PageBed b;
    ReadCache cache(b.folder.path());
    const double now = 800000000;
    const QByteArray body = R"({"items":[],"series":[],"sources":[],"connections":[]})";
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());

    MeetingsPage::Services p;
    p.now = [now] { return Date(now); };
    p.chatArchive = &b.chats;
    p.upcoming = &store;
    std::vector<app::Job> jobs;
    p.captureJobs = [&jobs] { return jobs; };
    p.serverIdentity = [] { return QStringLiteral("https://one.example"); };
    p.accountEmail = [] { return std::optional<QString>(QStringLiteral("u1@example.com")); };
    b.page = std::make_unique<MeetingsPage>(*b.section, p);

    MeetingsCollection desk;
    desk.kind = MeetingsCollection::Kind::localSeries;
    desk.id = QStringLiteral("desk-standup");
    b.section->setMeetingCollection(desk, false);
    // The meeting carries no series id, so nothing but a capture's record can tie it to this
    // series.
    b.section->setMeetings({meeting(QStringLiteral("M9"), now - 86400)});
    QCoreApplication::processEvents();
    MeetingRecurringTimelineList *timeline = b.page->timeline();
    ASSERT_TRUE(timeline);
    const auto sessions = [timeline] {
        QStringList out;
        for (const auto &row : timeline->input().timeline.past)
            if (!row.isEvent())
                out << row.session().id;
        return out;
    };
    EXPECT_TRUE(sessions().isEmpty()) << "no capture here says M9 belongs to the series";

    app::Job recorded;
    recorded.serverMeetingID = QStringLiteral("M9");
    recorded.audioAccountIdentity = QStringLiteral("u1@example.com");
    recorded.audioServerIdentity = QStringLiteral("https://one.example");
    recorded.endedAt = Date(now - 86400 + 1800);
    app::CaptureSelection selection;
    selection.selection = QStringLiteral("selected");
    // This key equals the chosen collection's id and is what links the recording to the series.
    // The server meeting id above it names the meeting that joins the timeline.
    selection.localSeriesKey = QStringLiteral("desk-standup");
    recorded.captureSelection = selection;
    jobs.push_back(recorded);
    b.section->reloadMeetings();
    // The list that comes back is the same as before, with just the jobs changed. The page must
    // therefore work out the series' meetings again on a reload, even when the meetings themselves
    // have not moved.
    b.section->setMeetings({meeting(QStringLiteral("M9"), now - 86400)});
    QCoreApplication::processEvents();
    EXPECT_EQ(sessions(), QStringList{QStringLiteral("M9")});
}
