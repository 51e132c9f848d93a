// Calendar sources: the stored copy choices (and what happens to unreadable stored data), the merge
// of desktop and connected copies, the sync status table, and the settings form's small rules.

#include "CalendarFakes.h"
#include "OstrelKit/Calendar/CalendarEventAccessStatus.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"
#include "OstrelKit/Calendar/CalendarSettingsRules.h"
#include "OstrelKit/Calendar/CalendarSourceChoice.h"
#include "Ostrel/CalendarBoard/Sources/CalendarWorkspacePreferenceStore.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "tests/support/ChildTest.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TableTranslator.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTranslator>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::calendar;
using namespace ostrel::calendar::testing;

namespace source_rules_test {

// Pinned to UTC and en_US, so the dates the tests build from it do not depend on the machine's own
// zone or language.
const GregorianCalendar cal(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

// The store keeps a JSON object of scope to calendar to source number. A call without a calendar
// or without a scope must neither write nor post, while a repeated call with an equal value does
// both.
TEST(CalendarSourceChoice, StoresEveryScopeAndPostsEachEffectiveCall)
{
    ostrel::test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    int posted = 0;
    // The lambda holds posted by reference, so the counter is declared first and outlives the
    // observer.
    ScopedObserver observer(NotificationCenter::defaultCenter(), kCalendarSourceChoiceChanged, [&](const Notification &) { ++posted; });
    {
        CalendarSourceChoice choice(defaults);
        choice.setChoices(7, QStringLiteral("cal-a"), QStringLiteral("scope1"));
        choice.setChoices(9, QStringLiteral("cal-b"), QStringLiteral("scope2"));
        choice.setChoices(9, QStringLiteral("cal-b"), QStringLiteral("scope2"));   // same value: still written and posted
        choice.setChoices(3, QString(), QStringLiteral("scope1"));                 // no calendar: nothing
        choice.setChoices(3, QStringLiteral("cal-c"), std::nullopt);               // signed out: nothing
        // Five calls give three posts: one for cal-a and two for cal-b. The two calls with a
        // missing calendar or scope add nothing.
        EXPECT_EQ(posted, 3);
        EXPECT_EQ(choice.choices(QStringLiteral("scope1")), (CalendarSourceChoice::Choices{{QStringLiteral("cal-a"), 7}}));
        // Without a scope the answer is empty even though two scopes are stored at this point.
        EXPECT_TRUE(choice.choices(std::nullopt).empty());
    }
    // The bytes are compared exactly, so this also shows that cal-c and the call without a
    // calendar left no entry behind.
    EXPECT_EQ(*defaults.data(kCalendarSourceChoicesKey), QByteArray(R"({"scope1":{"cal-a":7},"scope2":{"cal-b":9}})"));

    // A restart reads the map back; zero and negative choices remove, the last removal drops the scope.
    UserDefaults reread(folder.file(QStringLiteral("defaults.json")));
    // This object gets its map from the file through a second UserDefaults on the same path, not
    // from the memory of the first one.
    CalendarSourceChoice choice(reread);
    EXPECT_EQ(choice.choices(QStringLiteral("scope2")), (CalendarSourceChoice::Choices{{QStringLiteral("cal-b"), 9}}));
    choice.setChoices(0, QStringLiteral("cal-b"), QStringLiteral("scope2"));
    choice.setChoices(-4, QStringLiteral("cal-a"), QStringLiteral("scope1"));
    // After 0 removes cal-b and -4 removes cal-a both scopes are gone, but the key itself stays,
    // holding an empty object.
    EXPECT_EQ(*reread.data(kCalendarSourceChoicesKey), QByteArray("{}"));
}

TEST(CalendarSourceChoice, UnreadableStoredDataIsKeptAsideBeforeTheNextWrite)
{
    ostrel::test::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    // Three ways to be unreadable: the right shape with a text where a number belongs, text that
    // is no JSON, and valid JSON whose root is an array. Each pass overwrites the good map that
    // the pass before left under the key.
    for (const QByteArray &bad : {QByteArray("{\"scope\":{\"cal\":\"7\"}}"), QByteArray("not json"), QByteArray("[1]")}) {
        defaults.set(kCalendarSourceChoicesKey, bad);
        CalendarSourceChoice choice(defaults);
        EXPECT_TRUE(choice.stored().empty()) << bad.constData();
        EXPECT_EQ(*defaults.data(kCalendarSourceChoicesKey), bad);   // nothing written at start
        // The first write is the moment the old bytes move to the second key. Until then they stay
        // where they were, so merely starting the program loses nothing.
        choice.setChoices(5, QStringLiteral("cal-x"), QStringLiteral("scope"));
        // From the second pass on this key already holds the earlier bad value, so the check also
        // shows that the newest unreadable data replaces it.
        EXPECT_EQ(*defaults.data(QStringLiteral("calendarSourceChoices.v1.unreadable")), bad);
        // The new map starts from empty: in the first pass the "cal" entry under the same scope is
        // not carried over.
        EXPECT_EQ(*defaults.data(kCalendarSourceChoicesKey), QByteArray(R"({"scope":{"cal-x":5}})"));
    }
}

// The calendar views of the program read the copies chosen in the calendar settings (the one store
// the settings card writes), per account.
TEST(ChosenSourcesMerge, TheProgramsCalendarsFollowTheCopiesChosenInTheSettings)
{
    ostrel::test::TempFolder folder;
    const QString scope = QStringLiteral("https://ostrel.example|user-choices");
    // shared() is one object for the whole process, so this choice would be seen by other tests.
    // The scope is used by this test alone, and the choice is taken out again at the end.
    CalendarSourceChoice::shared().setChoices(901, QStringLiteral("desktop-team"), scope);
    const TasksCalendarModel::Environment live = TasksCalendarModel::Environment::live();
    // Checked with ASSERT because the lines below call it.
    ASSERT_TRUE(live.sourceChoices);
    EXPECT_EQ(live.sourceChoices(scope), (CalendarSourceChoice::Choices{{QStringLiteral("desktop-team"), 901}}));
    EXPECT_TRUE(live.sourceChoices(QStringLiteral("another account")).empty());
    CalendarSourceChoice::shared().setChoices(0, QStringLiteral("desktop-team"), scope);
    // The environment was built while the choice still existed. An empty answer now means that it
    // asks the store on each call and holds no copy of the choices.
    EXPECT_TRUE(live.sourceChoices(scope).empty());
}

// A choice pairs a desktop calendar with the connected source that carries the same events. For a
// watched pair one copy shows: the connected one where coverage names its source, otherwise the
// desktop one.
TEST(ChosenSourcesMerge, CoverageDecidesWhichCopyShows)
{
    // All events share this one hour, so only their calendar, their source and the coverage answer
    // can decide which of them stay.
    const Date nine = at(cal, 2026, 6, 9, 9), ten = at(cal, 2026, 6, 9, 10);
    const auto mac = [&](QString id, std::optional<QString> calendar) {
        TaskCalendarEvent e = event(std::move(id), nine, ten);
        e.macCalendarID = std::move(calendar);
        return e;
    };
    const auto server = [&](QString id, std::optional<std::int64_t> source) {
        TaskCalendarEvent e = event(std::move(id), nine, ten);
        e.sourceID = source;
        return e;
    };
    const std::vector<TaskCalendarEvent> macEvents{mac(QStringLiteral("m-chosen"), QStringLiteral("cal-a")),
                                                   mac(QStringLiteral("m-unwatched"), QStringLiteral("cal-z")),
                                                   mac(QStringLiteral("m-plain"), std::nullopt)};
    const std::vector<TaskCalendarEvent> serverEvents{server(QStringLiteral("s-chosen"), 7), server(QStringLiteral("s-other"), 8),
                                                      server(QStringLiteral("s-unwatched"), 9),
                                                      server(QStringLiteral("s-nosource"), std::nullopt)};
    // Both calendars have a choice, but cal-z is not in the watched set. Its choice therefore has
    // no effect, and both m-unwatched and s-unwatched stay.
    const std::map<QString, std::int64_t> choices{{QStringLiteral("cal-a"), 7}, {QStringLiteral("cal-z"), 9}};
    const QSet<QString> watched{QStringLiteral("cal-a")};
    // Compares by identity only; the order of the merged list plays no part in this test.
    const auto ids = [](const std::vector<TaskCalendarEvent> &events) {
        QSet<QString> out;
        for (const TaskCalendarEvent &e : events)
            out.insert(e.id);
        return out;
    };
    // These five stay whatever coverage says: the unwatched pair, the desktop event without a
    // calendar, the event of source 8, which no choice names, and the connected event without a
    // source.
    const QSet<QString> always{QStringLiteral("m-unwatched"), QStringLiteral("m-plain"), QStringLiteral("s-other"),
                               QStringLiteral("s-unwatched"), QStringLiteral("s-nosource")};
    // Coverage names source 7, so s-chosen shows and m-chosen, its desktop counterpart through
    // cal-a, is dropped.
    const auto covered = calendarEventsInChosenSources(macEvents, serverEvents, choices, watched,
                                                       [](const DateInterval &) { return QSet<std::int64_t>{7}; });
    EXPECT_EQ(ids(covered), always + QSet<QString>{QStringLiteral("s-chosen")});
    // With nothing covered the pair swaps: m-chosen returns and s-chosen goes. Exactly one of the
    // two shows in either case, so the user sees neither a double nor a gap.
    const auto uncovered = calendarEventsInChosenSources(macEvents, serverEvents, choices, watched,
                                                         [](const DateInterval &) { return QSet<std::int64_t>{}; });
    EXPECT_EQ(ids(uncovered), always + QSet<QString>{QStringLiteral("m-chosen")});
}

// With a window, a chosen source's event wholly outside it stays and its coverage is never asked:
// the search's coverage walks its loaded windows for each question.
TEST(ChosenSourcesMerge, AnEventOutsideTheWindowStaysWithoutAskingCoverage)
{
    // Touching the window is not overlapping it: an event that ends exactly at the start or begins
    // exactly at the end counts as outside.
    const Date windowStart = at(cal, 2026, 6, 10), windowEnd = at(cal, 2026, 6, 11);
    const auto server = [&](QString id, Date start, Date end) {
        TaskCalendarEvent e = event(std::move(id), start, end);
        e.sourceID = 7;
        return e;
    };
    const std::vector<TaskCalendarEvent> serverEvents{
        server(QStringLiteral("ends-at-start"), at(cal, 2026, 6, 9, 23), windowStart),
        server(QStringLiteral("starts-at-end"), windowEnd, at(cal, 2026, 6, 11, 1)),
        server(QStringLiteral("inside"), at(cal, 2026, 6, 10, 9), at(cal, 2026, 6, 10, 10)),
    };
    const std::map<QString, std::int64_t> choices{{QStringLiteral("cal-a"), 7}};
    // Records each interval that coverage is asked about, which makes the number of questions
    // checkable as well as the result.
    std::vector<DateInterval> asked;
    // Coverage answers with an empty set, so an event of source 7 that is asked about disappears.
    // The two that remain can only have been kept by the window rule.
    const auto merged = calendarEventsInChosenSources({}, serverEvents, choices, {QStringLiteral("cal-a")},
                                                      [&](const DateInterval &interval) {
                                                          asked.push_back(interval);
                                                          return QSet<std::int64_t>{};
                                                      },
                                                      DateInterval{windowStart, windowEnd});
    // A vector this time: the kept events must also come out in the order they went in.
    std::vector<QString> kept;
    for (const TaskCalendarEvent &e : merged)
        kept.push_back(e.id);
    EXPECT_EQ(kept, (std::vector<QString>{QStringLiteral("ends-at-start"), QStringLiteral("starts-at-end")}));
    // ASSERT, since front() on an empty vector is undefined.
    ASSERT_EQ(asked.size(), 1u);
    // The question carries the event's own start, 9:00, and not the start of the window.
    EXPECT_EQ(asked.front().start, at(cal, 2026, 6, 10, 9));
}

TEST(CalendarSyncStatus, ConditionTable)
{
    using C = CalendarSyncStatus::Condition;
    using K = CalendarSyncStatus::Kind;
    using A = CalendarSyncStatus::Action;
    struct Case {
        C condition;
        // The status expected when the second argument of from() is true, and when it is false.
        std::optional<CalendarSyncStatus> with, without;
    };
    // Stands for "no status at all", which is a different answer from a status of kind ready.
    const std::optional<CalendarSyncStatus> none;
    const auto s = [](K k, A a, bool attention) { return std::optional(CalendarSyncStatus{k, a, attention}); };
    // The second argument matters in four rows only: loading, readyEmpty, notConnected and
    // readyWithEvents give no status when it is false. Offering an action and asking for attention
    // are separate: saved and unselected lead to the connections with attention off.
    const std::vector<Case> cases{
        {C::loading, s(K::checking, A::none, false), none},
        {C::readyEmpty, s(K::ready, A::none, false), none},
        {C::offlineWithData, s(K::offline, A::retry, true), s(K::offline, A::retry, true)},
        {C::offlineNoData, s(K::offline, A::retry, true), s(K::offline, A::retry, true)},
        {C::loadFailed, s(K::failed, A::retry, true), s(K::failed, A::retry, true)},
        {C::stale, s(K::saved, A::connections, false), s(K::saved, A::connections, false)},
        {C::sourceProblem, s(K::partial, A::connections, true), s(K::partial, A::connections, true)},
        {C::needsReconsent, s(K::reconnect, A::connections, true), s(K::reconnect, A::connections, true)},
        {C::notConnected, s(K::disconnected, A::connections, true), none},
        {C::noneSelected, s(K::unselected, A::connections, false), s(K::unselected, A::connections, false)},
        {C::pending, s(K::syncing, A::none, false), s(K::syncing, A::none, false)},
        {C::readyWithEvents, s(K::ready, A::none, false), none},
    };
    for (const Case &c : cases) {
        // The condition is printed as its number, which tells the failing row when the table
        // breaks.
        EXPECT_EQ(CalendarSyncStatus::from(c.condition, true), c.with) << int(c.condition);
        EXPECT_EQ(CalendarSyncStatus::from(c.condition, false), c.without) << int(c.condition);
    }
}

// The gate takes its errors as exception pointers, so a list can mix server errors, JSON errors
// and others.
std::exception_ptr http(int status)
{
    return std::make_exception_ptr(ServerError::http(status, {}));
}

// begin() hands out a token for a read and finish() closes it with the errors met. The argument
// true marks a read that gives way to a running one and to a pause; false goes ahead in both
// cases.
TEST(CalendarSettingsReadGate, PausesOnlyOnRefusalsRepeatingWillNotCure)
{
    CalendarSettingsReadGate gate;
    const auto first = gate.begin(true);
    ASSERT_TRUE(first);
    EXPECT_FALSE(gate.begin(true));
    // A read started with false replaces the active one, so from here on the first token is out of
    // date and its result must not count.
    const auto forced = gate.begin(false);
    ASSERT_TRUE(forced);
    gate.finish(*first, {http(403)});   // superseded: nothing changes
    EXPECT_EQ(gate.active(), forced);
    EXPECT_FALSE(gate.paused());
    // Both errors belong to one read: finish() judges the whole list at once, and this list pauses
    // the gate.
    gate.finish(*forced, {http(404), std::make_exception_ptr(ServerError::badURL())});
    EXPECT_TRUE(gate.paused());
    // No read is running any more, so it is the pause alone that turns this one down.
    EXPECT_FALSE(gate.begin(true));

    struct Case {
        std::vector<std::exception_ptr> errors;
        bool paused;
    };
    // The refusals that pause are 400 to 499 without 408 and 429, which can pass with time; 399
    // and 500 check the edges of the range. Data of the wrong shape pauses too, since reading it
    // again gives the same data. A lost connection, an unrelated error or no error does not pause.
    const std::vector<Case> cases{
        {{http(400)}, true},
        {{http(499)}, true},
        {{std::make_exception_ptr(JsonError(QStringLiteral("items[0]"), QStringLiteral("wrong kind")))}, true},
        {{http(399)}, false},
        {{http(500)}, false},
        {{http(408)}, false},
        {{http(429)}, false},
        {{std::make_exception_ptr(ServerError::connectivity(nullptr, QStringLiteral("offline")))}, false},
        {{std::make_exception_ptr(std::runtime_error("other"))}, false},
        {{}, false},
    };
    // One gate serves all rows. begin(false) works although the row before may have paused it, and
    // finish() sets the pause anew each time: the 399 row clears the one left by the JSON error.
    for (const Case &c : cases) {
        const auto token = gate.begin(false);
        gate.finish(*token, c.errors);
        EXPECT_EQ(gate.paused(), c.paused);
        EXPECT_FALSE(gate.active());
    }
}

TEST(CalendarSettingsRules, AccountsExpansionMessagesAndLinks)
{
    const auto connection = [](std::int64_t id, const char *provider, bool login) {
        ConnectionOut c;
        c.id = id;
        c.provider = OAuthProvider(QString::fromLatin1(provider));
        c.loginEnabled = login;
        return c;
    };
    // A calendar source that hangs on connection 2, which makes that account count as used.
    CalendarSourceOut referencing;
    referencing.connection = CalendarConnectionRef{};
    referencing.connection->id = 2;
    // Connection 1 shows because login is enabled, 2 because a source refers to it. Connection 3
    // has neither, and 4 is left out in spite of its login because its provider is not google.
    const auto shown = accountsToShow({connection(1, "google", true), connection(2, "google", false),
                                       connection(3, "google", false), connection(4, "msgraph", true)},
                                      {referencing});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].id, 1);
    EXPECT_EQ(shown[1].id, 2);

    // Each part is written as its length, a colon and its text: "ab" gives 2:ab, the empty part 0:
    // and "x:y" 3:x:y. The lengths keep parts that contain a colon from running into each other.
    EXPECT_EQ(expansionStorageKey(QStringLiteral("ab"), QString(), QStringLiteral("x:y")), QStringLiteral("2:ab0:3:x:y"));
    // The length counts UTF-8 bytes and not characters, so the single letter é gives 2. Counting
    // differently would change the keys and lose the flags already stored under them.
    EXPECT_EQ(expansionStorageKey(QStringLiteral("é"), QString(), QString()), QStringLiteral("2:é0:0:"));
    // With nothing stored the third argument is the answer.
    EXPECT_TRUE(expansionFlag({}, QStringLiteral("k"), true));
    const QByteArray one = settingExpansionFlag(false, QStringLiteral("k"), {});
    EXPECT_EQ(one, QByteArray(R"({"k":false})"));
    // A stored false wins over the fallback true.
    EXPECT_FALSE(expansionFlag(one, QStringLiteral("k"), true));
    EXPECT_TRUE(expansionFlag(QByteArray(R"({"k":1})"), QStringLiteral("k"), true));   // not a map of booleans
    // Unreadable earlier data does not block the change; the result is a new map with just this
    // flag.
    EXPECT_EQ(settingExpansionFlag(true, QStringLiteral("j"), QByteArray("garbage")), QByteArray(R"({"j":true})"));

    // The texts are compared exactly, apostrophes included: this one has the typographic sign, the
    // two below the plain one. The second argument chooses between the wording for connecting and
    // the one for event access when no special text applies.
    EXPECT_EQ(calendarConnectionErrorMessage(QStringLiteral("Already_Linked"), false),
              QStringLiteral("Couldn\u2019t connect this account. Try again."));
    EXPECT_EQ(calendarConnectionErrorMessage(std::nullopt, true),
              QStringLiteral("Event access couldn't be updated. Check your connection and try again."));
    EXPECT_EQ(calendarConnectionErrorMessage(QStringLiteral("account_mismatch"), true),
              QStringLiteral("Choose the same account to reconnect. Your connected accounts haven't changed."));

    struct Link {
        const char *text;
        bool valid;
    };
    for (const Link &l : {Link{"WEBCAL://example.com/cal.ics", true}, Link{"https://example.com", true},
                          Link{"webcal:///cal.ics", false}, Link{"ftp://example.com/cal.ics", false},
                          Link{"example.com/cal.ics", false}, Link{"", false}, Link{"http://exa mple.com", false}})
        EXPECT_EQ(calendarLinkIsValid(QString::fromLatin1(l.text)), l.valid) << l.text;
}

TEST(CalendarSourceStatusText, FirstMatchingRuleByTable)
{
    const Date now = at(cal, 2026, 6, 10, 12);
    const auto source = [](const char *kind, bool enabled, const char *state) {
        CalendarSourceOut s;
        s.kind = CalendarKind(QString::fromLatin1(kind));
        s.enabled = enabled;
        s.syncState = CalendarSyncState(QString::fromLatin1(state));
        return s;
    };
    // Otherwise in perfect order, and its row runs with syncing on, so the row shows that
    // unavailability is looked at before anything else.
    CalendarSourceOut unavailable = source("google", true, "ok");
    unavailable.availability = CalendarAvailability(QStringLiteral("unavailable"));
    CalendarSourceOut failed = source("google", true, "error");
    // The stored error text must not reach the user; the expected line is a general sentence.
    failed.lastError = QStringLiteral("boom");
    CalendarSourceOut synced = source("ics", false, "ok");
    // 7200 seconds before noon is 10:00, which the last row expects as "2 hours ago".
    synced.lastSyncedAt = now.addingSeconds(-7200);
    struct Case {
        CalendarSourceOut source;
        bool syncing;
        QString text;
    };
    // The rows pin the order of the rules. Switched off beats both a running sync and the pending
    // state for google. A running sync shows only for a source that is enabled, which is why the
    // link switched off reads "Not synced yet". The pending state reads as syncing even when no
    // sync runs.
    const std::vector<Case> cases{
        {unavailable, true, QStringLiteral("Unavailable in your account. Your selection is saved.")},
        {source("google", false, "pending"), true, QStringLiteral("Automatic sync is off")},
        {source("ics", false, "ok"), true, QStringLiteral("Not synced yet")},   // a link switched off falls through
        {source("ics", true, "ok"), true, QStringLiteral("Syncing\u2026")},
        {source("google", true, "pending"), false, QStringLiteral("Syncing\u2026")},
        {source("google", true, "needs_reconsent"), false, QStringLiteral("Reconnect to keep syncing your calendar.")},
        {failed, false, QStringLiteral("Couldn\u2019t sync calendars. Try again.")},
        {synced, false, QStringLiteral("Synced 2 hours ago")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(calendarSourceStatusText(c.source, c.syncing, now, cal), c.text) << c.text.toStdString();
}

// Every line is a catalogue text, so a translation reaches the one shown while a sync runs too.
// The texts are looked up once per process: the case runs in a fresh child with the translation
// installed first, as the program installs it at its start.
TEST(CalendarSourceStatusText, TheLinesComeThroughTheCatalogue)
{
    // The variable tells the two runs apart. Without it the child would take this branch as well
    // and start a child of its own, and so on.
    if (qEnvironmentVariableIsEmpty("OSTREL_CATALOGUE_CHILD")) {
        QProcessEnvironment environment = ostrel::test::childTestEnvironment();
        environment.insert(QStringLiteral("OSTREL_CATALOGUE_CHILD"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        // Merged, so that failure messages end up in the output printed below whichever channel
        // they came from.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter repeats the names of this suite and test and has to follow any renaming of
        // them.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CalendarSourceStatusText.TheLinesComeThroughTheCatalogue")});
        ASSERT_TRUE(child.waitForFinished(120000)) << "the child never ended";
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // The exit code is not enough: a filter that matches nothing also ends with 0. Only this
        // line proves that the one test really ran in the child.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    // Has to stand before the first call of calendarSourceStatusText, as a text once looked up
    // keeps its language for the rest of the process.
    const test::TableTranslator translator({{"Syncing\u2026", QStringLiteral("Wird synchronisiert\u2026")},
                                            {"Not synced yet", QStringLiteral("Noch nicht synchronisiert")}});
    const Date now = at(cal, 2026, 6, 10, 12);
    CalendarSourceOut link;
    link.kind = CalendarKind(QStringLiteral("ics"));
    link.enabled = true;
    link.syncState = CalendarSyncState(QStringLiteral("ok"));
    EXPECT_EQ(calendarSourceStatusText(link, true, now, cal), QStringLiteral("Wird synchronisiert\u2026"));
    // The same link without a running sync: it has no time of a last sync, so the second
    // translated line is due.
    EXPECT_EQ(calendarSourceStatusText(link, false, now, cal), QStringLiteral("Noch nicht synchronisiert"));
}

TEST(CalendarWorkspacePreferences, PagesShareOneObjectPerAccountAndChangesSurviveARestart)
{
    ostrel::test::TempFolder folder;
    const QString path = folder.file(QStringLiteral("defaults.json"));
    const QString scope = QStringLiteral("abc");
    const QString key = CalendarWorkspacePreferenceStore::storageKey(scope);
    {
        UserDefaults defaults(path);
        auto tasksPage = CalendarWorkspacePreferenceStore::forAccount(defaults, scope);
        auto calendarPage = CalendarWorkspacePreferenceStore::forAccount(defaults, scope);
        EXPECT_FALSE(defaults.value(key));   // nothing written until the first change
        // The spy sits on the calendar page's pointer while the first change goes through the
        // tasks page. It can count that change only because both pointers lead to the same object.
        QSignalSpy spy(calendarPage.get(), &CalendarWorkspacePreferenceStore::changed);
        tasksPage->setSourceVisible(QStringLiteral("server:7"), false);
        calendarPage->setShowsDeadlines(false);
        calendarPage->setShowsDeadlines(false);   // written again, not reported
        // One signal for the hidden source and one for the deadlines; the repeated deadlines call
        // adds none.
        EXPECT_EQ(spy.count(), 2);
        tasksPage->setSourceVisible(QStringLiteral("server:7"), false);   // always reported
        EXPECT_EQ(spy.count(), 3);

        // Signed out: shown, never stored.
        auto signedOut = CalendarWorkspacePreferenceStore::forAccount(defaults, std::nullopt);
        signedOut->setSourceVisible(QStringLiteral("mac:x"), false);
        EXPECT_TRUE(signedOut->hiddenSources().contains(QStringLiteral("mac:x")));
        // The one key is the account's; the signed-out change lives in its object and adds no key.
        EXPECT_EQ(defaults.keys().size(), 1u);
    }
    UserDefaults reread(path);
    auto restarted = CalendarWorkspacePreferenceStore::forAccount(reread, scope);
    EXPECT_EQ(restarted->hiddenSources(), QSet<QString>{QStringLiteral("server:7")});
    EXPECT_FALSE(restarted->showsDeadlines());
    // Never changed above, so this is the default, read next to two values that were stored.
    EXPECT_TRUE(restarted->showsPlannedTasks());

    // Wrong types read as defaults.
    reread.set(key, DefaultsMap{{QStringLiteral("hidden"), QStringLiteral("server:1")}, {QStringLiteral("planned"), QStringLiteral("no")}});
    // The object still holds server:7 from the first load. Loading again must replace that with
    // the default, not leave the old value when the new one cannot be read.
    restarted->load();
    EXPECT_TRUE(restarted->hiddenSources().isEmpty());
    EXPECT_TRUE(restarted->showsPlannedTasks());
}

TEST(CalendarEventAccessStatus, SentenceAndCheckByStateAndRole)
{
    const QString checking = QStringLiteral("Calendar permissions need checking. Sync calendars, then review event access again.");
    const QString viewOnly = QStringLiteral("This calendar is view-only. Change its sharing permissions in Google Calendar to allow event changes.");
    struct Case {
        std::optional<QString> state;   // none: no record
        std::optional<QString> role;
        QString sentence;
        bool needsCheck;
    };
    // The role matters for consent_required: no role needs a check, reader and freeBusyReader are
    // view-only, writer means that access is off. For permissions_unknown even an owner needs the
    // check. The sentence alone does not tell whether a check is due, so both answers are compared
    // in every row.
    const Case cases[] = {
        {std::nullopt, std::nullopt, checking, true},
        {QStringLiteral("ready"), std::nullopt, QStringLiteral("This calendar allows event changes."), false},
        {QStringLiteral("calendar_read_only"), std::nullopt, viewOnly, false},
        {QStringLiteral("calendar_disabled"), std::nullopt, QStringLiteral("This calendar is turned off in Ostrel. Its selection stays unchanged."), false},
        {QStringLiteral("unavailable"), std::nullopt, QStringLiteral("This calendar is unavailable. Check it in Google Calendar, then sync calendars again."), false},
        {QStringLiteral("reconnect_required"), std::nullopt, QStringLiteral("Reconnect this account to check its permissions again."), false},
        {QStringLiteral("app_calendar"), std::nullopt,
         QStringLiteral("Event management is unavailable for this calendar. You can manage events in your calendar provider."), false},
        {QStringLiteral("consent_required"), std::nullopt, checking, true},
        {QStringLiteral("consent_required"), QStringLiteral("reader"), viewOnly, false},
        {QStringLiteral("consent_required"), QStringLiteral("freeBusyReader"), viewOnly, false},
        {QStringLiteral("consent_required"), QStringLiteral("writer"), QStringLiteral("Event access is off"), false},
        {QStringLiteral("permissions_stale"), std::nullopt, checking, true},
        {QStringLiteral("permissions_unknown"), QStringLiteral("owner"), checking, true},
        // Not a listed state: the same sentence, nothing to check; letter case counts.
        {QStringLiteral("brand_new"), std::nullopt, checking, false},
        {QStringLiteral("Ready"), std::nullopt, checking, false},
    };
    for (const Case &c : cases) {
        // Stays empty for the row without a state, which is how a calendar with no access record
        // looks.
        std::optional<CalendarEventAccessOut> access;
        if (c.state) {
            access.emplace();
            access->state = *c.state;
            access->calendarRole = c.role;
        }
        // Labels a failing row by state and role, such as "consent_required/reader", or "none/"
        // for the row without a record.
        const std::string name = c.state.value_or(QStringLiteral("none")).toStdString() + "/" + c.role.value_or(QString()).toStdString();
        EXPECT_EQ(eventAccessStatusText(access), c.sentence) << name;
        EXPECT_EQ(eventAccessNeedsCheck(access), c.needsCheck) << name;
    }
}

} // namespace source_rules_test
