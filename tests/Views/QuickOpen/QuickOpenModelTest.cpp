// Quick open's values: items and the filter's texts, items from service records, the stored
// recents (hostile stored forms included) and the projection's corpora, ranking and selection.

#include "Ostrel/QuickOpen/QuickOpenProjection.h"
#include "OstrelKit/Calendar/TaskCalendarEventPage.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Navigation/QuickOpenMatch.h"
#include "OstrelKit/Settings/SettingsCatalog.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QLocale>
#include <QtCore/QThreadPool>
#include <unicode/timezone.h>
#include <gtest/gtest.h>

#include <memory>

namespace ostrel::test {
namespace {

// The subtitle is derived from the id, so two calls with the same arguments give equal items,
// which the projection tests rely on when they hand the same list over twice and expect no second
// rebuild.
QuickOpenItem item(const QString &id, QuickOpenItem::Kind kind, const QString &title, std::vector<QString> tags = {})
{
    QuickOpenItem out = QuickOpenItem::target(std::move(kind), id, title);
    out.subtitle = QStringLiteral("sub ") + id;
    out.tags = std::move(tags);
    return out;
}
QuickOpenItem note(const QString &id, const QString &title, std::vector<QString> tags = {})
{
    return item(id, QuickOpenItem::Note{}, title, std::move(tags));
}
// The list id is carried inside the kind, not beside it, so it takes part wherever the kind goes;
// the recents test passes 42 here and looks for that number in the stored JSON.
QuickOpenItem task(const QString &id, const QString &title, std::int64_t list = 1)
{
    return item(id, QuickOpenItem::Task{list}, title);
}
QuickOpenItem meeting(const QString &id, const QString &title, std::optional<QUuid> occurrence = std::nullopt)
{
    QuickOpenItem out = item(id, QuickOpenItem::Meeting{}, title);
    out.occurrenceID = occurrence;
    return out;
}
// The item's id and the event's id differ on purpose: "e1" stays bare in the event and becomes
// "calendar:e1" on the item, the form a calendar row has when it stands for no meeting. The result
// flag is set by hand, as the helper goes through the same path as the other kinds.
QuickOpenItem calendarEvent(const QString &eventID, const QString &title, std::optional<QUuid> occurrence = std::nullopt)
{
    calendar::TaskCalendarEvent event;
    event.id = eventID;
    event.title = title;
    QuickOpenItem out = item(QStringLiteral("calendar:") + eventID, QuickOpenItem::Calendar{event}, title);
    out.occurrenceID = occurrence;
    out.isCalendarResult = true;
    return out;
}

// Keeps the order of the rows, so comparing the result checks the ranking as well as which items
// are present.
std::vector<QString> ids(const std::vector<QuickOpenProjection::Row> &rows)
{
    std::vector<QString> out;
    for (const auto &row : rows)
        out.push_back(row.item.id);
    return out;
}

// The default locale belongs to the whole process, and the expected texts such as "Jan 5" and "Due
// Jan 5, 2026" are American English. Setting it before each test keeps them independent of the
// machine, and the C locale is put in place afterwards for whatever runs next.
class QuickOpenModel : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(QuickOpenModel, ItemTextsAndFilterLabels)
{
    QuickOpenItem m = meeting(QStringLiteral("m1"), QStringLiteral("Standup"));
    // A detail equal to the kind's own label, or a null one, must not give "Meeting · Meeting" or
    // a dangling separator; only a detail that adds something is joined on with the middle dot.
    EXPECT_EQ(m.detailLine(QStringLiteral("Meeting")), QStringLiteral("Meeting"));
    EXPECT_EQ(m.detailLine(QString()), QStringLiteral("Meeting"));
    EXPECT_EQ(m.detailLine(QStringLiteral("Jan 5")), QStringLiteral("Meeting \u00B7 Jan 5"));
    m.searchAliases = {QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(m.searchText(), QStringLiteral("Standup A B"));
    // The title and the aliases are joined with a space even when the title is empty, hence the
    // leading space in " A".
    m.title.clear();
    m.searchAliases = {QStringLiteral("A")};
    EXPECT_EQ(m.searchText(), QStringLiteral(" A"));

    using S = QuickOpenScope;
    // Each row gives a selection and the two texts made from it. The five concrete types together
    // read as "All types" just as the single member all does, but all beside note counts as two
    // members, "2 types", while the summary leaves all out and names only "Notes". The set is
    // ordered, so {task, note} still lists notes first.
    struct Case {
        std::set<S> selected;
        QString label, summary;
    } cases[] = {
        {{S::note, S::task, S::meeting, S::calendar, S::setting}, "All types", "Notes, Tasks, Meetings, Calendar, Settings"},
        {{S::all}, "All types", ""},
        {{S::all, S::note}, "2 types", "Notes"},
        {{}, "Choose types", ""},
        {{S::task, S::note}, "2 types", "Notes, Tasks"},
        {{S::meeting}, "Meetings", "Meetings"},
    };
    for (const auto &c : cases) {
        QuickOpenTypeFilter filter{c.selected};
        EXPECT_EQ(filter.label(), c.label);
        EXPECT_EQ(filter.summary(), c.summary);
    }
    // An empty selection admits nothing, which is not the same as no filter; the member all is
    // what admits an item of a kind that is not itself selected. The raw values are case
    // sensitive, so "Note" yields no scope.
    EXPECT_FALSE(note("n", "x").matches({}));
    EXPECT_TRUE(note("n", "x").matches({S::all}));
    EXPECT_FALSE(note("n", "x").matches({S::task}));
    EXPECT_EQ(QuickOpenScopes::fromRawValue(QStringLiteral("Note")), std::nullopt);
    EXPECT_EQ(QuickOpenScopes::fromRawValue(QStringLiteral("note")), S::note);

    // The copy differs in one field at a time, so each inequality proves that this field takes
    // part in the comparison. Projection updates are compared with what is held, so a field left
    // out would let a change go unnoticed.
    QuickOpenItem a = note("n", "x"), b = a;
    b.isCalendarResult = true;
    EXPECT_NE(a, b);
    b = a;
    b.searchAliases = {QStringLiteral("y")};
    EXPECT_NE(a, b);
    // Walks the whole catalogue, so a destination added without a symbol fails here. Sharing one
    // is allowed: automaticChecks shows the symbol of general.
    for (SettingsDestination d : SettingsCatalog::allDestinations())
        EXPECT_FALSE(QuickOpenItem::setting(d).symbolName().isEmpty());
    EXPECT_EQ(QuickOpenItem::setting(SettingsDestination::automaticChecks).symbolName(),
              QuickOpenItem::setting(SettingsDestination::general).symbolName());
    EXPECT_EQ(QuickOpenItem::setting(SettingsDestination::meetingReminders).id, QStringLiteral("setting:meetingReminders"));
}

TEST_F(QuickOpenModel, ItemsFromServiceRecords)
{
    // Noon UTC falls on January 5 for every offset from UTC-12 up to, but not including, UTC+12,
    // so within that range the day texts below do not depend on the machine's zone.
    const Date jan5 = Date::fromUnixSeconds(1767614400); // 2026-01-05 12:00 UTC
    NoteOut untitled;
    untitled.id = QStringLiteral("n1");
    untitled.updatedAt = jan5;
    // Pairs a title that was never set with one of two spaces. Only the first is replaced by
    // "Untitled"; the blank one is kept exactly as it came.
    NoteOut blanks = untitled;
    blanks.id = QStringLiteral("n2");
    blanks.title = QStringLiteral("  ");
    MeetingOut m;
    m.id = QStringLiteral("m1");
    m.startedAt = jan5;
    // An occurrence that cannot be read does not cost the meeting its row: the item is still
    // built, with no occurrence.
    m.occurrenceID = QStringLiteral("not-a-uuid");
    m.matchSnippet = QStringLiteral("…said budget…");
    MeetingOut withOccurrence = m;
    withOccurrence.id = QStringLiteral("m2");
    withOccurrence.occurrenceID = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    TaskOut done;
    done.id = QStringLiteral("t1");
    done.done = true;
    done.dueAt = jan5;
    done.listID = 7;
    TaskOut bare;
    bare.id = QStringLiteral("t2");
    TaskOut created = bare;
    created.id = QStringLiteral("t3");
    created.createdAt = jan5;

    // The result lists notes, then meetings, then tasks, each in the order given. Seven records go
    // in and six items come out, because the finished task t1 is left out of the local list; t2
    // and t3 therefore sit at positions 4 and 5.
    const auto local = QuickOpenItems::localItems({untitled, blanks}, {m, withOccurrence}, {done, bare, created});
    ASSERT_EQ(local.size(), 6u);
    EXPECT_EQ(local[0].title, QStringLiteral("Untitled"));
    EXPECT_EQ(local[0].subtitle, QStringLiteral("Updated Jan 5"));
    EXPECT_EQ(local[1].title, QStringLiteral("  "));
    EXPECT_EQ(local[2].subtitle, QStringLiteral("Jan 5"));
    EXPECT_EQ(local[2].occurrenceID, std::nullopt);
    EXPECT_EQ(local[3].occurrenceID, QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
    EXPECT_EQ(local[4].id, QStringLiteral("t2"));
    // A task with neither a due date nor a creation date has nothing to say, so its subtitle is
    // empty, not a label without a date.
    EXPECT_EQ(local[4].subtitle, QString());
    EXPECT_EQ(local[5].subtitle, QStringLiteral("Created Jan 5"));

    // Search hits follow other rules than local items: the finished task is kept and marked
    // "Completed", and a meeting shows the snippet that matched in place of its date.
    const auto hits = QuickOpenItems::searchItems({}, {m}, {done});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].subtitle, QStringLiteral("…said budget…"));
    EXPECT_EQ(hits[1].subtitle, QStringLiteral("Completed \u00B7 Due Jan 5, 2026"));
    EXPECT_EQ(std::get<QuickOpenItem::Task>(hits[1].kind).listID, 7);
    // With no due date there is no second part, so the separator has to go too.
    bare.done = true;
    EXPECT_EQ(QuickOpenItems::taskSubtitle(bare), QStringLiteral("Completed"));

    // An occurrence is a UUID in its 36-character text form, of either case, and nothing else.
    const QUuid occurrence = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // QUuid::fromString accepts the braced form by itself and answers a failed parse with a null
    // UUID, so calling it alone would not give these results. The rows cover upper case, braces, a
    // tail after a valid value, missing hyphens, a null string and no string at all.
    const struct {
        std::optional<QString> text;
        std::optional<QUuid> read;
    } forms[] = {
        {QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"), occurrence},
        {QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"), std::nullopt},
        {QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e-tail"), std::nullopt},
        {QStringLiteral("0f8fad5bd9cb469fa16570867728950e"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &form : forms)
        EXPECT_EQ(QuickOpenItems::occurrence(form.text), form.read) << form.text.value_or(QStringLiteral("(none)")).toStdString();
}

// The corpus outlives the lists it is built from: equal subtitles and tags of separately decoded
// records end up as one text, and an edit of one item leaves the others as they were.
TEST_F(QuickOpenModel, RepeatedSubtitlesAndTagsAreHeldOnce)
{
    const Date jan5 = Date::fromUnixSeconds(1767614400); // 2026-01-05 12:00 UTC
    const Date jan6 = jan5.addingSeconds(86400);
    // Hides the file's task helper within this test, since what is needed here is service records
    // for localItems to turn into items. No task is marked done, so all three come through.
    const auto task = [](const char *id, Date due, const char *tag) {
        TaskOut t;
        t.id = QString::fromLatin1(id);
        t.dueAt = due;
        t.tags = {QString::fromLatin1(tag)};   // its own storage, as a decoded record has
        return t;
    };
    NoteOut note;
    note.id = QStringLiteral("n1");
    note.updatedAt = jan5;
    note.tags = {QString::fromLatin1("home")};
    auto local = QuickOpenItems::localItems({note}, {}, {task("t1", jan5, "home"), task("t2", jan5, "home"), task("t3", jan6, "work")});
    ASSERT_EQ(local.size(), 4u);
    struct Row {
        const char *id;
        const char *subtitle;
        const char *tag;
    };
    // In the order localItems returns: the note first, then the three tasks. The note and the
    // tasks of January 5 have the same day but different wording, so only t1 and t2 can share a
    // subtitle.
    const Row rows[] = {{"n1", "Updated Jan 5", "home"}, {"t1", "Due Jan 5, 2026", "home"}, {"t2", "Due Jan 5, 2026", "home"},
                        {"t3", "Due Jan 6, 2026", "work"}};
    for (std::size_t i = 0; i < local.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(local[i].id, QString::fromLatin1(rows[i].id));
        EXPECT_EQ(local[i].subtitle, QString::fromUtf8(rows[i].subtitle));
        EXPECT_EQ(local[i].tags, std::vector<QString>{QString::fromLatin1(rows[i].tag)});
    }
    // isSharedWith asks whether two strings hold the same storage, so equal text is not enough to
    // pass. The tag is shared between the note and a task as well, which shows that the sharing
    // crosses kinds; subtitles of different days stay apart.
    EXPECT_TRUE(local[1].subtitle.isSharedWith(local[2].subtitle));
    EXPECT_TRUE(local[0].tags[0].isSharedWith(local[1].tags[0]));
    EXPECT_TRUE(local[1].tags[0].isSharedWith(local[2].tags[0]));
    EXPECT_FALSE(local[2].subtitle.isSharedWith(local[3].subtitle));

    // QString copies its storage on the first write when others hold it too. Appending to the tag
    // of t1 therefore gives that item storage of its own, and the note and t2 go on reading
    // "home".
    local[1].tags[0].append(QStringLiteral("-edited"));
    local[1].subtitle.clear();
    EXPECT_EQ(local[0].tags[0], QStringLiteral("home"));
    EXPECT_EQ(local[2].tags[0], QStringLiteral("home"));
    EXPECT_EQ(local[2].subtitle, QStringLiteral("Due Jan 5, 2026"));
}

// A corpus names each day's texts once: records dated either side of the zone's midnight read
// their own local day, and records of one local day (on two UTC days) read the same text.
TEST_F(QuickOpenModel, DayTextsFollowEachRecordsLocalDay)
{
    // ICU's default zone belongs to the whole process. createDefault returns a copy that the
    // caller owns, kept here so the zone can be put back at the end.
    const std::unique_ptr<icu::TimeZone> before(icu::TimeZone::createDefault());
    struct Zone {
        const char *id;
        qint64 midnight;   // the local midnight starting the later day, as Unix seconds
        const char *dayBefore, *dayAfter;
    };
    // 2026-01-05 00:00 at UTC-8 is 08:00 UTC; 2026-01-06 00:00 at UTC+14 is 2026-01-05 10:00 UTC.
    const Zone zones[] = {{"America/Los_Angeles", 1767600000, "Jan 4", "Jan 5"},
                          {"Pacific/Kiritimati", 1767607200, "Jan 5", "Jan 6"}};
    for (const Zone &zone : zones) {
        SCOPED_TRACE(zone.id);
        // adoptDefault takes ownership of the zone it is given, so nothing here deletes it; the
        // next turn of the loop replaces it.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone.id));
        // Just before midnight, just after, and late on the later day (another UTC day in the west,
        // the same in the east).
        const Date late = Date::fromUnixSeconds(double(zone.midnight - 60));
        // The first two instants lie two minutes apart on one UTC day but on two local days. In
        // Los Angeles 07:59 and 08:01 UTC on January 5 are January 4 and January 5, so day texts
        // remembered by UTC day would give one of these records the wrong date.
        const Date early = Date::fromUnixSeconds(double(zone.midnight + 60));
        // The opposite case: 23 hours into the local day the UTC date has moved on. In Kiritimati
        // 10:01 UTC on January 5 and 09:00 UTC on January 6 both fall on the local January 6 and
        // must read the same.
        const Date evening = Date::fromUnixSeconds(double(zone.midnight + 23 * 3600));
        std::vector<NoteOut> notes;
        std::vector<MeetingOut> meetings;
        std::vector<TaskOut> tasks;
        // Each instant gives a note, a meeting and two tasks, one with only a due date and one
        // with only a creation date, because each of the four words its day differently. Three
        // instants make the 12 items expected below.
        for (const Date date : {late, early, evening}) {
            NoteOut n;
            n.id = QStringLiteral("n%1").arg(notes.size());
            n.updatedAt = date;
            notes.push_back(n);
            MeetingOut m;
            m.id = QStringLiteral("m%1").arg(meetings.size());
            m.startedAt = date;
            meetings.push_back(m);
            TaskOut due;
            due.id = QStringLiteral("d%1").arg(tasks.size());
            due.dueAt = date;
            tasks.push_back(due);
            TaskOut created;
            created.id = QStringLiteral("c%1").arg(tasks.size());
            created.createdAt = date;
            tasks.push_back(created);
        }
        const auto local = QuickOpenItems::localItems(notes, meetings, tasks);
        ASSERT_EQ(local.size(), 12u);
        // Within the loop this name hides the saved zone of the same name; the outer one is used
        // again only after the loop.
        const QString before = QString::fromLatin1(zone.dayBefore), after = QString::fromLatin1(zone.dayAfter);
        const QString days[] = {before, after, after};
        // Positions 0 to 2 are the notes, 3 to 5 the meetings and 6 to 11 the tasks in pairs of
        // due and created. For the third instant, i = 2, that gives 2, 5, 10 and 11.
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(local[std::size_t(i)].subtitle, QStringLiteral("Updated ") + days[i]);
            EXPECT_EQ(local[std::size_t(3 + i)].subtitle, days[i]);
            EXPECT_EQ(local[std::size_t(6 + 2 * i)].subtitle, QStringLiteral("Due ") + days[i] + QStringLiteral(", 2026"));
            EXPECT_EQ(local[std::size_t(7 + 2 * i)].subtitle, QStringLiteral("Created ") + days[i]);
        }
    }
    // setDefault copies the zone it is given, unlike adoptDefault, so the pointer above still owns
    // and frees its own.
    icu::TimeZone::setDefault(*before);
}

// Items built or merged hold their text as the matcher compares it; a match through that held key
// finds what a match of the text itself finds, and a merge that changes an item's texts changes
// its key with them.
TEST_F(QuickOpenModel, HeldMatchKeysMatchAsTheTextsDo)
{
    // The titles are those where comparing folded text can go wrong: capitals with umlauts, an é
    // written as one character and as e with a combining accent, a title of spaces only, and the
    // dotted capital İ, whose lower case is two code points.
    const QString titles[] = {QStringLiteral("Quarterly Review"), QStringLiteral("ÄRGER im Büro"),
                              QStringLiteral("Cafe\u0301 notes"), QStringLiteral("Café plans"), QStringLiteral("  "),
                              QStringLiteral("İstanbul trip")};
    const QString queries[] = {QStringLiteral("q"),     QStringLiteral("review"), QStringLiteral("ärg"),
                               QStringLiteral("BÜRO"),  QStringLiteral("café"),   QStringLiteral("cafe\u0301"),
                               QStringLiteral("e n"),   QStringLiteral("istan"),  QStringLiteral("zz")};
    std::vector<NoteOut> notes;
    for (const QString &title : titles) {
        NoteOut n;
        n.id = QStringLiteral("n%1").arg(notes.size());
        n.title = title;
        notes.push_back(n);
    }
    const auto keyed = QuickOpenItems::localItems(notes, {}, {});
    std::vector<QuickOpenItem> bare = keyed;
    // Copies the items and empties their key, so the second list makes the matcher work from the
    // texts. The assertion comes first to prove that there was a key to remove; the title of two
    // spaces is not empty and must have one as well.
    for (QuickOpenItem &item : bare) {
        ASSERT_FALSE(item.matchKey().isEmpty() && !item.title.isEmpty()) << qPrintable(item.title);
        item.key.text.clear();
    }
    for (const QString &query : queries) {
        SCOPED_TRACE(qPrintable(query));
        EXPECT_EQ(QuickOpenMatch::matches(keyed, query, 10), QuickOpenMatch::matches(bare, query, 10));
    }
    // Two empty results would also compare equal in the loop above, so this makes sure that at
    // least one of the accented queries really finds something.
    EXPECT_FALSE(QuickOpenMatch::matches(keyed, QStringLiteral("café"), 10).empty());

    // One id twice, and a calendar result renaming its meeting: each found by every title it holds.
    std::vector<QuickOpenItem> twice = QuickOpenItems::localItems({notes[0]}, {}, {});
    // Keeps the id n0 and changes only the title, so the merge has to fold both into one item that
    // answers to "Quarterly Review" and to "Budget offsite".
    NoteOut renamed = notes[0];
    renamed.title = QStringLiteral("Budget offsite");
    const auto again = QuickOpenItems::localItems({renamed}, {}, {});
    twice.insert(twice.end(), again.begin(), again.end());
    QuickOpenItem event = calendarEvent(QStringLiteral("e1"), QStringLiteral("Standup (room 4)"));
    // Gives the calendar result the meeting's id, as a resolved event has. Both items get a key
    // before the merge, so the merge starts from keys that each know only one of the two titles
    // and has to replace them.
    event.id = QStringLiteral("m1");
    event.makeMatchKey();
    QuickOpenItem standup = meeting(QStringLiteral("m1"), QStringLiteral("Daily sync"));
    standup.makeMatchKey();
    twice.push_back(standup);
    twice.push_back(event);
    const auto merged = QuickOpenItems::merge(twice);
    ASSERT_EQ(merged.size(), 2u);
    // The first two queries belong to the folded note and the last two to the folded meeting, one
    // for each title. A key carried over unchanged from either side would miss one query of its
    // pair; exactly one hit also shows that no second item was left behind.
    for (const char *query : {"quarterly", "offsite", "daily", "room 4"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(QuickOpenMatch::matches(merged, QString::fromUtf8(query), 10).size(), 1u);
    }
}

// The service's calendar search answer as rows: an event stands for a meeting only once its
// identity is resolved, by the most recently started meeting of its occurrence, else by the
// meeting the service linked it to.
TEST_F(QuickOpenModel, CalendarRowsNameTheirMeetingOnlyWhenResolved)
{
    const QByteArray occurrence = "0a1b2c3d-0000-4000-8000-00000000abcd";
    // Builds one event of the service's JSON answer. The id is written unquoted as a number and
    // again inside uid, and extra goes in just before the closing brace, so it has to be empty or
    // begin with a comma.
    const auto item = [](const char *id, const QByteArray &extra) {
        return QByteArray(R"({"id":)") + id + R"(,"uid":"u)" + id + R"(","title":"Review","source_id":7,"source_name":"Work","source_kind":"google",)"
             + R"("starts_at":"2030-03-04T09:00:00Z","ends_at":"2030-03-04T10:00:00Z","is_all_day":false)" + extra + "}";
    };
    // Event 1 is linked and resolved, event 2 has the same occurrence but an unresolved identity,
    // and event 3 has no link. With no local meetings to consult, only the first may take a
    // meeting's id; the other two keep ids of the form "calendar:".
    const QByteArray body = R"({"sources":[],"connections":[],"items":[)"
        + item("1", R"(,"linked_meeting_id":"m-linked","occurrence_id":")" + occurrence + R"(","identity_resolution":"resolved")") + ","
        + item("2", R"(,"linked_meeting_id":"m-other","occurrence_id":")" + occurrence + R"(","identity_resolution":"unresolved")") + ","
        + item("3", "") + "]}";
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    const std::vector<QuickOpenItem> remote = QuickOpenItems::remoteCalendarItems(body, now);
    ASSERT_EQ(remote.size(), 3u);
    // The ids are gathered and searched, not read by position, so this test does not fix the order
    // of the rows.
    std::vector<QString> shown;
    for (const QuickOpenItem &row : remote)
        shown.push_back(row.id);
    EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("m-linked")), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), QStringLiteral("m-other")), shown.end())
        << "an unresolved identity never stands for the linked meeting";
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const QString &id) { return id.startsWith(QStringLiteral("calendar:")); }), 2);
    // An answer that lacks required parts throws as a whole instead of yielding the rows that
    // could be read, so a caller has to be ready for the exception.
    EXPECT_THROW(QuickOpenItems::remoteCalendarItems(QByteArray("{\"items\":[{\"id\":1}]}"), now), std::exception);

    // Two meetings of one occurrence: the later started one names the row, whatever their order.
    calendar::TaskCalendarEvent event = calendar::calendarEvent(calendar::TaskCalendarEventPage::decode(body).items.front(),
                                                                GregorianCalendar::current());
    MeetingOut earlier, later;
    // The event decoded above is linked to m-linked, yet the row is expected to be m-later: a
    // given meeting of the event's occurrence takes precedence over the service's link, and among
    // several the latest start decides.
    earlier.id = QStringLiteral("m-earlier");
    earlier.startedAt = Date::fromUnixSeconds(1'700'000'000);
    later.id = QStringLiteral("m-later");
    later.startedAt = Date::fromUnixSeconds(1'750'000'000);
    earlier.occurrenceID = later.occurrenceID = QString::fromLatin1(occurrence);
    // Runs both orders, so a rule that simply took the first or the last match would fail one of
    // them.
    for (const auto &meetings : {std::vector<MeetingOut>{earlier, later}, std::vector<MeetingOut>{later, earlier}}) {
        const auto rows = QuickOpenItems::calendarItems({event}, meetings, {}, now);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].id, QStringLiteral("m-later"));
    }
}

TEST_F(QuickOpenModel, MergeFoldsByIdAndHidesEventsBehindMeetings)
{
    // One occurrence held by both the meeting m1 and the event e1 marks them as the same
    // gathering, although their ids and titles differ.
    const QUuid occ = QUuid::createUuid();
    const auto merged = QuickOpenItems::merge({meeting("m1", "Plan", occ), calendarEvent("e1", "Plan (cal)", occ),
                                               note("n1", "One"), note("n1", "One again"),
                                               meeting("m2", "Sync"), [] {
                                                   // Built in place as a calendar result that already
                                                   // has the id of meeting m2, so it must fold with
                                                   // that meeting by id instead of being hidden by
                                                   // occurrence.
                                                   QuickOpenItem hit = meeting("m2", "Sync event");
                                                   hit.isCalendarResult = true;
                                                   hit.subtitle = QStringLiteral("Jan 5 · Work");
                                                   return hit;
                                               }()});
    // Six items leave three: e1 disappears behind m1, the two n1 become one and the two m2 become
    // one.
    ASSERT_EQ(merged.size(), 3u);
    // Between plain items the first title stays and a later, different one becomes an alias, so
    // the item can still be found by both.
    EXPECT_EQ(merged[1].searchAliases, std::vector<QString>{QStringLiteral("One again")});
    // A calendar result wins over the item it folds with: its title, subtitle and flag are taken
    // although it came second. Both titles end up as aliases, the new one first, so the meeting's
    // old name "Sync" still finds the row.
    EXPECT_EQ(merged[2].title, QStringLiteral("Sync event"));
    EXPECT_EQ(merged[2].searchAliases, (std::vector<QString>{QStringLiteral("Sync event"), QStringLiteral("Sync")}));
    EXPECT_TRUE(merged[2].isCalendarResult);
    EXPECT_EQ(merged[2].subtitle, QStringLiteral("Jan 5 · Work"));
}

// The corpora copy every item a few times: a calendar item's copies hold its one event, while
// items built apart compare by the event itself, so the projection rebuilds on a real change only.
TEST_F(QuickOpenModel, CalendarItemsShareTheirEventAndCompareByIt)
{
    // Returns the address of the event, so comparing two results asks whether the items hold the
    // very same event and not merely an equal one.
    const auto eventOf = [](const QuickOpenItem &item) { return &std::get<QuickOpenItem::Calendar>(item.kind).event(); };
    const QuickOpenItem standup = calendarEvent("e1", "Standup");
    const auto merged = QuickOpenItems::merge({note("n1", "One"), standup});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(eventOf(merged[1]), eventOf(standup)) << "a copy holds the same event";
    EXPECT_EQ(eventOf(standup)->title, QStringLiteral("Standup"));

    // The dereference makes a copy, so setting the location leaves the event that standup and its
    // copies share untouched. Only the kind of moved is then replaced, which makes the event the
    // sole difference between the two items.
    calendar::TaskCalendarEvent elsewhere = *eventOf(standup);
    elsewhere.location = QStringLiteral("Room 2");
    QuickOpenItem moved = standup;
    moved.kind = QuickOpenItem::Calendar{elsewhere};
    EXPECT_EQ(calendarEvent("e1", "Standup"), standup) << "equal events held apart";
    EXPECT_NE(moved, standup) << "only the event differs";

    int corpora = 0;
    QuickOpenProjection projection([&] { ++corpora; });
    // Names the owner that the updates below must carry. The reset of a fresh projection does not
    // count as a change of corpora, as the total of 1 further down shows.
    projection.reset(QStringLiteral("a"));
    projection.update(QStringLiteral("a"), {standup}, {}, {});
    // This event is built anew and lies at another address but has equal content, so the count
    // must stay at 1; a comparison by address would rebuild on every fetch.
    projection.update(QStringLiteral("a"), {calendarEvent("e1", "Standup")}, {}, {});
    EXPECT_EQ(corpora, 1);
    projection.update(QStringLiteral("a"), {moved}, {}, {});
    EXPECT_EQ(corpora, 2);
    ASSERT_EQ(projection.localCorpus().size(), 1u);
    EXPECT_EQ(std::get<QuickOpenItem::Calendar>(projection.localCorpus()[0].kind).event().location, QStringLiteral("Room 2"));
}

// Without hits or resolved recents the three corpora are one list; each stands apart only when
// what it merges differs, and holds what a merge of its own would.
TEST_F(QuickOpenModel, CorporaShareOneListUntilTheirInputsDiffer)
{
    const std::vector<QuickOpenItem> plain{note("n1", "One"), task("t1", "Two")};
    // The arguments are the local items, the service's hits and the resolved recents. The members
    // of the result are pointers, so comparing them asks whether two corpora are one list, while
    // comparing what they point to asks for equal content.
    const auto alone = QuickOpenProjection::corpora(plain, {}, {});
    EXPECT_EQ(*alone.inputs, plain);
    EXPECT_EQ(alone.local, alone.inputs);
    EXPECT_EQ(alone.recent, alone.inputs);

    // The repeated id makes the merged list differ from the input, so local needs a list of its
    // own. The inputs stay unmerged, and recent, with nothing to add, shares the merged list.
    const std::vector<QuickOpenItem> twice{note("n1", "One"), note("n1", "One again"), task("t1", "Two")};
    const auto folded = QuickOpenProjection::corpora(twice, {}, {});
    EXPECT_EQ(*folded.inputs, twice);
    EXPECT_NE(folded.local, folded.inputs);
    EXPECT_EQ(folded.recent, folded.local);
    EXPECT_EQ(*folded.local, QuickOpenItems::merge(twice));

    // A hit changes the local corpus only by lending its title to an item already there: n1 gains
    // the alias "Uno", while n9 is not added. The recent corpus takes in n7 as a third item, and
    // the inputs remain as given.
    const auto withHits = QuickOpenProjection::corpora(plain, {note("n1", "Uno"), note("n9", "Nine")}, {note("n7", "Seven")});
    ASSERT_EQ(withHits.local->size(), 2u);
    EXPECT_EQ((*withHits.local)[0].searchAliases, std::vector<QString>{QStringLiteral("Uno")});
    ASSERT_EQ(withHits.recent->size(), 3u);
    EXPECT_EQ((*withHits.recent)[2].id, QStringLiteral("n7"));
    EXPECT_EQ(*withHits.inputs, plain);

    // A corpora value made by default points to empty lists, not to null, so its readers can
    // dereference the three members without a check.
    const QuickOpenProjection::Corpora none;
    EXPECT_TRUE(none.inputs && none.local && none.recent && none.local->empty());
}

TEST_F(QuickOpenModel, RecentsAreKeptPerAccountNewestFirst)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    QuickOpenRecents recents(defaults);
    const std::optional<QString> scope = QStringLiteral("acct-1");

    // Without an account there is nowhere to keep a choice, so nothing is recorded and not even a
    // key is written.
    recents.record(note("n1", "One"), std::nullopt);
    EXPECT_TRUE(recents.references(std::nullopt).empty());
    EXPECT_TRUE(defaults.keys().empty());

    // Seven choices against a limit of six: the newest, 7, stands first and the oldest, 1, has
    // been dropped, which leaves 2 at the end.
    for (int i = 1; i <= 7; ++i)
        recents.record(note(QString::number(i), "x"), scope);
    auto refs = recents.references(scope);
    ASSERT_EQ(refs.size(), 6u);
    EXPECT_EQ(refs.front().id, QStringLiteral("7"));
    EXPECT_EQ(refs.back().id, QStringLiteral("2"));
    // Choosing an item again moves it to the front instead of adding a second entry, so the count
    // stays at six.
    recents.record(note("4", "x"), scope);
    refs = recents.references(scope);
    ASSERT_EQ(refs.size(), 6u);
    EXPECT_EQ(refs.front().id, QStringLiteral("4"));

    // The meeting and the event have different ids and kinds, but their common occurrence makes
    // them one recent: recording the event removes the reference to m1.
    const QUuid occ = QUuid::createUuid();
    recents.record(meeting("m1", "Plan", occ), scope);
    recents.record(calendarEvent("e1", "Plan", occ), scope);
    refs = recents.references(scope);
    EXPECT_EQ(refs.front().kind, QuickOpenRecents::Reference::Kind::calendar);
    EXPECT_EQ(std::count_if(refs.begin(), refs.end(), [](const auto &r) { return r.id == QStringLiteral("m1"); }), 0);
    EXPECT_TRUE(recents.references(QStringLiteral("acct-2")).empty());

    recents.record(task("t9", "Task", 42), scope);
    // Looks at the stored bytes because they must stay readable later: the list id is a JSON
    // number, and the occurrence is upper case without braces. The event recorded just before is
    // still among the six, so its occurrence is in the text.
    const QByteArray stored = *defaults.data(QuickOpenRecents::storageKey(*scope));
    EXPECT_TRUE(stored.contains("\"listID\":42"));
    EXPECT_TRUE(stored.contains(occ.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    recents.clear(scope);
    EXPECT_TRUE(recents.references(scope).empty());
}

TEST_F(QuickOpenModel, StoredRecentsWithABadElementReadAsEmpty)
{
    using K = QuickOpenRecents::Reference::Kind;
    // Each row pairs a stored text with the ids read from it. One bad element empties the whole
    // list instead of being skipped, so a valid n2 behind an unknown kind, a missing id or a
    // numeric id is lost too. Entries count as duplicates only if id and kind agree, which leaves
    // a note and a task both called "a", and eight entries are cut to the first six.
    struct Case {
        const char *stored;
        std::vector<QString> ids;
    } cases[] = {
        {"not json", {}},
        {"{\"id\":\"n1\",\"kind\":\"note\"}", {}},
        {"[{\"id\":\"n1\",\"kind\":\"folder\"},{\"id\":\"n2\",\"kind\":\"note\"}]", {}},
        {"[{\"kind\":\"note\"},{\"id\":\"n2\",\"kind\":\"note\"}]", {}},
        {"[{\"id\":3,\"kind\":\"note\"},{\"id\":\"n2\",\"kind\":\"note\"}]", {}},
        {"[{\"id\":\"t1\",\"kind\":\"task\",\"listID\":\"7\"},{\"id\":\"t2\",\"kind\":\"task\",\"listID\":7.5},"
         "{\"id\":\"t3\",\"kind\":\"task\",\"listID\":7}]",
         {}},
        {"[{\"id\":\"m1\",\"kind\":\"meeting\",\"occurrenceID\":\"nope\"},{\"id\":\"m2\",\"kind\":\"meeting\"}]", {}},
        {"[{\"id\":\"a\",\"kind\":\"note\"},{\"id\":\"a\",\"kind\":\"note\"},{\"id\":\"a\",\"kind\":\"task\"}]", {"a", "a"}},
        {"[{\"id\":\"1\",\"kind\":\"note\"},{\"id\":\"2\",\"kind\":\"note\"},{\"id\":\"3\",\"kind\":\"note\"},"
         "{\"id\":\"4\",\"kind\":\"note\"},{\"id\":\"5\",\"kind\":\"note\"},{\"id\":\"6\",\"kind\":\"note\"},"
         "{\"id\":\"7\",\"kind\":\"note\"},{\"id\":\"8\",\"kind\":\"note\"}]",
         {"1", "2", "3", "4", "5", "6"}},
    };
    for (const auto &c : cases) {
        std::vector<QString> got;
        for (const auto &r : QuickOpenRecents::decoded(QByteArray(c.stored)))
            got.push_back(r.id);
        EXPECT_EQ(got, c.ids) << c.stored;
    }
    // The third element of the list rejected above, now alone: with a whole number as listID it
    // reads fully, so it was its neighbours that made that list read as empty.
    const auto refs = QuickOpenRecents::decoded("[{\"id\":\"t3\",\"kind\":\"task\",\"listID\":7}]");
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].kind, K::task);
    EXPECT_EQ(refs[0].listID, 7);

    // The next choice replaces an unreadable list with itself alone.
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    QuickOpenRecents recents(defaults);
    // The valid n2 in this list is not rescued: the list reads as empty, and recording n3 writes a
    // new list over it.
    defaults.set(QuickOpenRecents::storageKey(QStringLiteral("s")),
                 QByteArray("[{\"id\":\"x\",\"kind\":\"folder\"},{\"id\":\"n2\",\"kind\":\"note\"}]"));
    recents.record(note("n3", "x"), QStringLiteral("s"));
    const auto after = recents.references(QStringLiteral("s"));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].id, QStringLiteral("n3"));
}

TEST_F(QuickOpenModel, RecentsResolveInTheCorpusAndSettingsOnTheSpot)
{
    using R = QuickOpenRecents::Reference;
    // The fields are id, kind, occurrence and list id. The task has no counterpart in the corpus
    // passed below and "setting:nonsense" names no destination, so neither can resolve in either
    // call.
    const std::vector<R> refs{{"setting:automaticDownloads", R::Kind::setting, {}, {}},
                              {"t1", R::Kind::task, {}, 3},
                              {"n1", R::Kind::note, {}, {}},
                              {"setting:nonsense", R::Kind::setting, {}, {}}};
    // The last argument decides whether settings take part. With false only the note remains; with
    // true automaticDownloads resolves although the corpus does not hold it, and it comes first
    // because the references' order is kept.
    auto resolved = QuickOpenRecents::resolve(refs, {note("n1", "One")}, false);
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved[0].id, QStringLiteral("n1"));
    resolved = QuickOpenRecents::resolve(refs, {note("n1", "One")}, true);
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved[0].id, QStringLiteral("setting:automaticDownloads"));

    QuickOpenSession session;
    QuickOpenTypeFilter filter = QuickOpenTypeFilter::allTypes();
    // Waiting needs four things at once: a calendar reference among the recents, a first argument
    // of false, a filter that admits calendar items, and no query. The checks after the first one
    // take away the argument, the filter's calendar scope and the empty query in turn.
    session.setRecentReferences({{"calendar:e1", R::Kind::calendar, {}, {}}});
    EXPECT_TRUE(session.awaitsLocalCalendar(false, filter));
    EXPECT_FALSE(session.awaitsLocalCalendar(true, filter));
    filter.selected.erase(QuickOpenScope::calendar);
    EXPECT_FALSE(session.awaitsLocalCalendar(false, filter));
    session.setQuery(QStringLiteral("a"));
    EXPECT_FALSE(session.awaitsLocalCalendar(false, QuickOpenTypeFilter::allTypes()));
}

TEST_F(QuickOpenModel, ProjectionUpdatesOnlyForItsOwnerAndRealChanges)
{
    int corpora = 0, rebuilds = 0;
    QuickOpenProjection projection([&] { ++corpora; }, [&] { ++rebuilds; });
    projection.reset(QStringLiteral("a"));
    // After the reset to "a", an update without an owner and one for "b" are both dropped. Neither
    // callback may run, so an answer that arrives late for another account cannot change what is
    // shown.
    projection.update(std::nullopt, {note("n1", "One")}, {}, {});
    projection.update(QStringLiteral("b"), {note("n1", "One")}, {}, {});
    EXPECT_EQ(corpora + rebuilds, 0);
    projection.update(QStringLiteral("a"), {note("n1", "One")}, {note("n1", "Uno"), note("n9", "Nine")}, {});
    // Repeats the previous call with items built anew. They compare equal, so both counters stay
    // at 1.
    projection.update(QStringLiteral("a"), {note("n1", "One")}, {note("n1", "Uno"), note("n9", "Nine")}, {});
    EXPECT_EQ(corpora, 1);
    EXPECT_EQ(rebuilds, 1);
    ASSERT_EQ(projection.localCorpus().size(), 1u);
    EXPECT_EQ(projection.localCorpus()[0].searchAliases, std::vector<QString>{QStringLiteral("Uno")});

    projection.preferredType = QuickOpenScope::task;
    // Preferring a type does not override the filter: with tasks deselected, t1 is in neither
    // part, the favoured one is empty and only n1 remains.
    projection.typeFilter.selected.erase(QuickOpenScope::task);
    projection.update(QStringLiteral("a"), {note("n1", "One"), task("t1", "T")}, {}, {});
    EXPECT_TRUE(projection.favoredLocalCorpus().empty());
    EXPECT_EQ(projection.remainingLocalCorpus().size(), 1u);
    projection.typeFilter.selected.clear();
    // The filter is a plain member, so changing it does nothing by itself. The parts have to be
    // made again first and the rows rebuilt from them afterwards.
    projection.partitionLocalCorpus();
    EXPECT_TRUE(projection.remainingLocalCorpus().empty());
    projection.rebuildRows();
    EXPECT_TRUE(projection.rows().empty());

    // Moving to another owner keeps what was typed and the notice of updates, but puts the type
    // filter and the preferred type back to their starting values.
    projection.query = QStringLiteral("keep");
    projection.updatesAvailable = true;
    projection.reset(QStringLiteral("b"));
    EXPECT_EQ(projection.query, QStringLiteral("keep"));
    EXPECT_TRUE(projection.updatesAvailable);
    EXPECT_EQ(projection.typeFilter, QuickOpenTypeFilter::allTypes());
    EXPECT_EQ(projection.preferredType, QuickOpenScope::all);
}

// The favoured and remaining parts point into the corpora held: corpora handed over whole (the
// hits' and then those without them, as a letter after the hits does) and let go off the
// window's thread leave the parts and rows over the new ones only.
TEST_F(QuickOpenModel, PartsOfAPreferredKindFollowTheCorporaHandedOver)
{
    QuickOpenProjection projection;
    projection.reset(QStringLiteral("a"));
    projection.preferredType = QuickOpenScope::task;
    projection.query = QStringLiteral("plan");
    const std::vector<QuickOpenItem> inputs{note("n1", "Plan notes"), task("t1", "Plan the trip"), note("n2", "Other")};
    projection.adopt(QStringLiteral("a"), QuickOpenProjection::corpora(inputs, {note("n1", "Plan notes"), note("n9", "Plan nine")}, {}));
    ASSERT_EQ(projection.favoredLocalCorpus().size(), 1u);
    EXPECT_EQ(projection.favoredLocalCorpus()[0].item->id, QStringLiteral("t1"));
    // Hides the file's ids helper and reads the projection by reference, so each call reports the
    // rows as they are at that moment.
    const auto ids = [&] {
        QStringList out;
        for (const auto &row : projection.rows())
            out << row.item.id;
        return out;
    };
    // The preferred task leads, then the matching local note, then the service's hit n9, which
    // never entered the local corpus. "Other" does not match "plan", and the hit for n1 is not
    // shown a second time.
    EXPECT_EQ(ids(), QStringList({"t1", "n1", "n9"}));
    projection.adopt(QStringLiteral("a"), QuickOpenProjection::corpora({task("t2", "Plan the budget"), note("n3", "Planning")}, {}, {}));
    // Waits for the global pool to finish, so the earlier corpora have really been released before
    // the pointers are looked at, and a part still pointing into them would not go unnoticed.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_EQ(projection.favoredLocalCorpus().size(), 1u);
    // Compares addresses, not ids: the part must point into the list now held. The task is element
    // 0 and the note element 1 of the new local corpus.
    EXPECT_EQ(projection.favoredLocalCorpus()[0].item, &projection.localCorpus()[0]);
    ASSERT_EQ(projection.remainingLocalCorpus().size(), 1u);
    EXPECT_EQ(projection.remainingLocalCorpus()[0].item, &projection.localCorpus()[1]);
    projection.rebuildRows();
    EXPECT_EQ(ids(), QStringList({"t2", "n3"}));
}

TEST_F(QuickOpenModel, SelectionWrapsAndFallsBackToTheFirstRow)
{
    QuickOpenProjection projection;
    projection.query = QStringLiteral("a");
    // This projection was never reset, so it has no owner and accepts an update that names none.
    projection.update(std::nullopt, {note("1", "a1"), note("2", "a2"), note("3", "a3")}, {}, {});
    // With nothing chosen yet the first row counts as selected, so one step down lands on "2", not
    // on "1". For the same reason a step up from no selection wraps round to the last row, "3".
    projection.moveSelection(+1);
    EXPECT_EQ(projection.selectedID(), QStringLiteral("2"));
    projection.setSelectedID(std::nullopt);
    projection.moveSelection(-1);
    EXPECT_EQ(projection.selectedID(), QStringLiteral("3"));
    projection.moveSelection(+1);
    EXPECT_EQ(projection.selectedID(), QStringLiteral("1"));
    projection.setSelectedID(QStringLiteral("3"));
    // The selected row vanishes from the list. The stored id stays "3", while selectedRow answers
    // with the first row, so the two can disagree and only selectedRow is sure to name a row that
    // is shown.
    projection.update(std::nullopt, {note("1", "a1"), note("2", "a2")}, {}, {});
    EXPECT_EQ(projection.selectedID(), QStringLiteral("3"));
    EXPECT_EQ(projection.selectedRow()->item.id, QStringLiteral("1"));
}

TEST_F(QuickOpenModel, RankingSectionsAndLimits)
{
    QuickOpenProjection projection;
    std::vector<QuickOpenItem> local;
    // Fourteen matching tasks are more than the twelve local places, while the three notes added
    // next are fewer, so the two preferred types below meet both sides of that limit.
    for (int i = 0; i < 14; ++i)
        local.push_back(task(QStringLiteral("t%1").arg(i), QStringLiteral("plan %1").arg(i)));
    for (int i = 0; i < 3; ++i)
        local.push_back(note(QStringLiteral("n%1").arg(i), QStringLiteral("plan note %1").arg(i), {QStringLiteral("Work")}));
    std::vector<QuickOpenItem> remote;
    for (int i = 0; i < 5; ++i)
        remote.push_back(note(QStringLiteral("rn%1").arg(i), QStringLiteral("plan remote %1").arg(i)));
    for (int i = 0; i < 10; ++i)
        remote.push_back(meeting(QStringLiteral("rm%1").arg(i), QStringLiteral("plan meeting %1").arg(i)));
    // The service also returns n0, which is held locally; it must not be listed a second time
    // among the extra rows.
    remote.push_back(note("n0", "plan note 0"));

    // Preferred tasks with 12 or more matching: only tasks locally, then the service's.
    projection.preferredType = QuickOpenScope::task;
    projection.query = QStringLiteral("plan");
    projection.update(std::nullopt, local, remote, {});
    EXPECT_TRUE(projection.local().empty());
    // Of the 14 matching tasks 12 are shown, which leaves no local place for the notes. The
    // service's part is limited separately, to 8 of its 15 items that are not already local.
    EXPECT_EQ(projection.preferred().size(), 12u);
    EXPECT_EQ(projection.extra().size(), 8u);
    for (const auto &row : projection.extra())
        EXPECT_NE(row.item.id, QStringLiteral("n0"));

    // Preferred notes, 3 local: 9 others fill the local section, then the notes are lifted out.
    projection.preferredType = QuickOpenScope::note;
    // A new preferred type moves items between the two parts, so the corpus is divided again
    // before the rows are built. A change of the query alone, as further down, needs only the
    // rebuild.
    projection.partitionLocalCorpus();
    projection.rebuildRows();
    EXPECT_EQ(projection.local().size(), 9u);
    const auto preferred = ids(projection.preferred());
    // Three local notes and five from the service make up the eight, the local ones first, so rn0
    // is at position 3. The limits still hold across the sections: 3 + 9 local rows make 12, and 5
    // + 3 from the service make 8, 20 in all.
    ASSERT_EQ(preferred.size(), 8u);
    EXPECT_EQ(preferred[0], QStringLiteral("n0"));
    EXPECT_EQ(preferred[3], QStringLiteral("rn0"));
    EXPECT_EQ(projection.extra().size(), 3u);
    EXPECT_EQ(projection.rows().size(), 20u);

    // A tag query: tags only, the subtitle names the tag as stored, no settings.
    projection.preferredType = QuickOpenScope::all;
    projection.partitionLocalCorpus();
    projection.query = QStringLiteral("#work");
    projection.rebuildRows();
    // Only the three local notes carry a tag. The query "#work" finds them regardless of case,
    // while the titles containing "plan" play no part.
    ASSERT_EQ(projection.local().size(), 3u);
    EXPECT_EQ(projection.local()[0].subtitle, QStringLiteral("#Work"));
    EXPECT_TRUE(projection.settings().empty());

    // Settings only while the setting scope itself is selected; not for one character.
    projection.query = QStringLiteral("appearance");
    projection.rebuildRows();
    ASSERT_FALSE(projection.settings().empty());
    // The settings follow all other sections, so the last row is one of them whenever the section
    // is not empty.
    EXPECT_EQ(projection.rows().back().item.id.left(8), QStringLiteral("setting:"));
    projection.query = QStringLiteral("a");
    projection.rebuildRows();
    EXPECT_TRUE(projection.settings().empty());
    projection.typeFilter = QuickOpenTypeFilter{{QuickOpenScope::all}};
    projection.query = QStringLiteral("appearance");
    projection.partitionLocalCorpus();
    projection.rebuildRows();
    EXPECT_TRUE(projection.settings().empty());

    // A blank query lists the recents the filter admits, in reference order.
    using R = QuickOpenRecents::Reference;
    projection.typeFilter = QuickOpenTypeFilter{{QuickOpenScope::note, QuickOpenScope::setting}};
    // The references are tried against the filter and the corpus: t1 is a task, which this filter
    // does not admit, and "gone" has no item to resolve to, so neither gives a row.
    projection.references = {{"t1", R::Kind::task, {}, 1}, {"gone", R::Kind::note, {}, {}},
                             {"n1", R::Kind::note, {}, {}}, {"setting:automaticChecks", R::Kind::setting, {}, {}}};
    // Spaces and a line break alone count as no query. The rows then come from the references, and
    // the local section stays empty instead of listing the whole corpus.
    projection.query = QStringLiteral(" \n ");
    projection.rebuildRows();
    EXPECT_EQ(ids(projection.rows()), std::vector<QString>{QStringLiteral("n1")});
    EXPECT_TRUE(projection.local().empty());
}

} // namespace
} // namespace ostrel::test
