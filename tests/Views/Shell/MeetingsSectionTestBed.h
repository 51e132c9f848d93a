/*
 * Stands in for everything the meetings section asks of the outside, so a test decides when and in
 * what order answers arrive. Fakes hands out callbacks that record their calls; the asynchronous
 * ones park the reply in a container until a test invokes it. Section connects those callbacks to
 * a real window state and meetings section. A test acts on the section, answers the waiting
 * refreshes, then checks the section's state against the fakes' records. The callbacks capture the
 * Fakes object by pointer, so it has to stay in place for as long as they can be called.
 */
#pragma once

// The meetings section's test bed, shared by its test files: fakes for its services and helpers.

#include "Ostrel/Design/MediaPreviewModel.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Window/SectionHost.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Navigation/LastLocation.h"
#include "OstrelKit/Server/ServerError.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace ostrel::test::meetings_section_bed {

using S = AppSection;
using Collection = MeetingsCollection;
using Mode = MeetingsSection::DetailMode;

inline MeetingOut meeting(const QString &id, const QString &status = QStringLiteral("complete"))
{
    MeetingOut m;
    m.id = id;
    // The title repeats the id, so a test that gives only ids still has a known title to compare
    // or replace.
    m.title = id;
    m.status = MeetingStatus(status);
    // Tests see this number again in the recorded series changes, as in "M1|S1|7"; changing it
    // here breaks those expectations.
    m.seriesVersion = 7;
    return m;
}

inline std::vector<MeetingOut> meetings(std::initializer_list<const char *> ids)
{
    std::vector<MeetingOut> out;
    for (const char *id : ids)
        out.push_back(meeting(QString::fromLatin1(id)));
    return out;
}

inline Collection series(const QString &id)
{
    return {Collection::Kind::series, id};
}
const Collection kAll{};
const Collection kUpcoming{Collection::Kind::upcoming, {}};

inline WindowState::Environment signedInOnly()
{
    WindowState::Environment env;
    env.signedIn = [] { return true; };
    return env;
}

inline std::exception_ptr failure(const char *text)
{
    return std::make_exception_ptr(std::runtime_error(text));
}

// The stores, cache and service behind the meetings section, answering when the test says so.
struct Fakes {
    bool signedIn = true;
    std::optional<QString> account = QStringLiteral("U1");
    std::map<QString, MeetingOut> sourceCache;
    // An entry holding an empty vector is a hit with no meetings; an absent key is a miss and
    // reads as nullopt.
    std::map<QString, std::vector<MeetingOut>> listCache;
    std::vector<QString> cacheReads;
    std::vector<QString> stored;
    // Nothing here removes an entry once it is answered; a test that wants the next fetch at the
    // front pops the old one itself. Queries, changes and markdowns work the same way.
    std::deque<std::pair<QString, std::function<void(std::optional<MeetingOut>, std::exception_ptr)>>> fetches;
    std::deque<std::pair<MeetingsSection::MeetingsQuery, std::function<void(std::vector<MeetingOut>, std::exception_ptr)>>>
        queries;
    // These replies carry no data. The pages are read separately through the history callback, so
    // they must be in place before a reply runs.
    std::deque<std::function<void()>> historyRefreshes;
    MeetingsSection::HistorySnapshot history;
    std::vector<std::optional<QString>> historyShown;
    QStringList visibleUpcoming;
    QStringList acceptedUpcoming;
    // Filled by both retaining and selecting an event, accepted or refused, so an entry alone
    // doesn't tell which call made it.
    std::vector<QString> upcomingSelected;
    // The events the upcoming store holds, and the chosen ones checked with the service.
    QStringList knownUpcoming;
    QStringList upcomingChecked;
    MeetingsSection::CaptureSnapshot capture;
    std::map<QString, bool> chatScopes;
    std::vector<QString> sourceReturnsCleared;
    std::deque<std::tuple<QString, QVariantMap, MeetingsSection::Done>> changes;
    // Plain and exported requests share this queue. An export also adds its id to exports, which
    // is how a test tells the two apart.
    std::deque<std::pair<QString, std::function<void(QString, std::exception_ptr)>>> markdowns;
    std::vector<std::pair<QString, bool>> delivered;
    // Grows in step with delivered: the same index describes the same delivery.
    std::vector<QString> offeredNames;
    // The meetings whose section was asked for in the exported (whole-meeting) form.
    std::vector<QString> exports;
    int meetingViewed = 0;
    int seriesRefreshes = 0;
    int statusDismissals = 0;
    bool allowsRefresh = true;
    std::map<QString, int> starts;
    std::map<QString, int> stops;
    std::vector<std::pair<std::optional<QString>, std::optional<QString>>> seriesScopes;
    int seriesRestores = 0;
    int localReads = 0;
    // Answers stay after use, so a test can call an older one again and check that a late reply is
    // ignored.
    std::vector<std::function<void(bool)>> retitleAnswers;
    std::vector<std::function<void(std::vector<MeetingSeriesChoice>)>> choiceAnswers;
    std::vector<std::pair<QString, std::function<void(std::optional<MeetingOut>, std::exception_ptr)>>> seriesLinks;
    QStringList recoveries;

    // Counts a start and returns a cancel that counts a stop under the same name. Once all work
    // has ended the two counts match for every name. The name is captured by copy because the
    // cancel outlives the argument.
    MeetingsSection::Cancel started(const QString &what)
    {
        ++starts[what];
        return [this, what] { ++stops[what]; };
    }

    MeetingsSection::Services services()
    {
        MeetingsSection::Services s;
        s.signedIn = [this] { return signedIn; };
        s.accountUserID = [this] { return account; };
        s.cachedSourceMeeting = [this](const QString &id) -> std::optional<MeetingOut> {
            // Recorded before the lookup, so misses are counted too.
            cacheReads.push_back(id);
            const auto it = sourceCache.find(id);
            return it == sourceCache.end() ? std::nullopt : std::optional<MeetingOut>(it->second);
        };
        s.storeSourceMeeting = [this](const MeetingOut &m) { stored.push_back(m.id); };
        s.cachedMeetings = [this](const QString &id) -> std::optional<std::vector<MeetingOut>> {
            const auto it = listCache.find(id);
            return it == listCache.end() ? std::nullopt : std::optional<std::vector<MeetingOut>>(it->second);
        };
        s.fetchMeeting = [this](const QString &id, auto reply) { fetches.emplace_back(id, std::move(reply)); };
        s.queryMeetings = [this](const MeetingsSection::MeetingsQuery &q, auto reply) { queries.emplace_back(q, std::move(reply)); };
        s.showHistory = [this](auto, std::optional<QString> series, auto) { historyShown.push_back(series); };
        s.refreshHistory = [this](std::function<void()> done) { historyRefreshes.push_back(std::move(done)); };
        s.history = [this] { return history; };
        s.retainUpcomingEvent = [this](const UpcomingEvent &event) {
            upcomingSelected.push_back(event.id());
            // The list is empty by default, so every event is refused until a test names it.
            return acceptedUpcoming.contains(event.id());
        };
        s.selectUpcomingEvent = [this](const QString &id) {
            upcomingSelected.push_back(id);
            return acceptedUpcoming.contains(id);
        };
        s.visibleUpcoming = [this] { return visibleUpcoming; };
        s.upcomingEventKnown = [this](const QString &id) { return knownUpcoming.contains(id); };
        s.refreshUpcomingSelection = [this](const QString &id) { upcomingChecked << id; };
        s.allowsRefresh = [this] { return allowsRefresh; };
        s.loadSeriesChoices = [this](const QStringList &, std::function<void(std::vector<MeetingSeriesChoice>)> answer) {
            choiceAnswers.push_back(std::move(answer));
            // Cancelling only counts a stop and leaves the parked answer callable, which lets a
            // test deliver it after the work was restarted.
            return started(QStringLiteral("choices"));
        };
        s.linkMeetingSeries = [this](const QString &id, std::optional<QString> series, std::int64_t version,
                                     std::function<void(std::optional<MeetingOut>, std::exception_ptr)> reply) {
            // Packs the change into one comparable string, with "-" for no series: removing M2 at
            // version 7 gives "M2|-|7".
            seriesLinks.emplace_back(id + QLatin1Char('|') + series.value_or(QStringLiteral("-")) + QLatin1Char('|') + QString::number(version),
                                     std::move(reply));
        };
        s.checkRetitle = [this](std::function<void(bool)> answer) {
            retitleAnswers.push_back(std::move(answer));
            return started(QStringLiteral("retitle"));
        };
        s.reloadUpcomingPeriodically = [this] { return started(QStringLiteral("upcoming")); };
        s.capture = [this] { return capture; };
        s.dismissMeetingStatus = [this] { ++statusDismissals; };
        s.recoveryJobs = [this](std::optional<QString>) { return recoveries; };
        s.meetingComplete = [](const QString &) { return true; };
        s.chatSeriesScope = [this](const QString &id) -> std::optional<bool> {
            const auto it = chatScopes.find(id);
            return it == chatScopes.end() ? std::nullopt : std::optional<bool>(it->second);
        };
        s.setChatSeriesScope = [this](const QString &id, bool on) { chatScopes[id] = on; };
        s.clearChatSourceReturn = [this](const QString &id) { sourceReturnsCleared.push_back(id); };
        s.sendMeetingChange = [this](const QString &id, const QVariantMap &f, MeetingsSection::Done done) {
            changes.emplace_back(id, f, std::move(done));
        };
        s.meetingMarkdown = [this](const MeetingOut &m, auto reply) { markdowns.emplace_back(m.id, std::move(reply)); };
        s.meetingExport = [this](const MeetingOut &m, auto reply) {
            exports.push_back(m.id);
            markdowns.emplace_back(m.id, std::move(reply));
        };
        s.deliverMarkdown = [this](const QString &text, bool toFile, const QString &name) {
            delivered.emplace_back(text, toFile);
            offeredNames.push_back(name);
        };
        s.seriesEvents = [this](Date, Date, const QString &key) {
            ++localReads;
            // One event named after the series key, so "cal-7" yields "cal-7-e1" and shows which
            // key was passed.
            return std::vector<MeetingsSection::LocalEvent>{{key + QStringLiteral("-e1"), Date(), Date()}};
        };
        s.meetingViewed = [this] { ++meetingViewed; };
        s.sessionScope = [this]() -> std::optional<QString> {
            // Signing out removes the scope; while signed in it is the one imported items must
            // carry to open.
            return signedIn ? std::optional<QString>(QStringLiteral("scope-1")) : std::nullopt;
        };
        return s;
    }

    MeetingsSection::SeriesStorePort seriesStore()
    {
        MeetingsSection::SeriesStorePort port;
        port.setScope = [this](std::optional<QString> owner, std::optional<QString> series) { seriesScopes.emplace_back(owner, series); };
        port.restoreCached = [this] { ++seriesRestores; };
        port.refresh = [this](std::function<void()> done) {
            ++seriesRefreshes;
            // Replies before returning, unlike the history refresh, so a series refresh never
            // waits for the test.
            done();
        };
        return port;
    }

    // Answers the oldest waiting history refresh with these pages.
    void answerHistory(std::vector<MeetingOut> pages, bool hasMore = false, std::exception_ptr error = {})
    {
        // Set before the reply runs, because the section reads its pages from here. At least one
        // refresh must be waiting, since the front of an empty queue is undefined.
        history = {std::move(pages), hasMore, error};
        auto done = std::move(historyRefreshes.front());
        // Removed before the reply runs, so a refresh the reply starts is the only new entry and
        // the queue's size counts unanswered ones.
        historyRefreshes.pop_front();
        done();
    }
};

// A signed-in window state with its meetings section, shown on screen.
struct Section {
    TempFolder folder;
    // Opens a file in the folder, so the folder must be declared first.
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    NotificationCenter center;
    Fakes fakes;
    std::unique_ptr<WindowState> state;
    // Declared last and so destroyed first, while the window state, fakes and notification center
    // it was built on still exist.
    std::unique_ptr<MeetingsSection> section;

    explicit Section(bool onScreen = true)
    {
        WindowState::Environment env;
        env.signedIn = [this] { return fakes.signedIn; };
        env.defaults = &defaults;
        // The section is looked up when the call comes, which lets the state be built before it.
        // No meeting may be selected through this until the section exists.
        env.selectMeeting = [this](const QString &id) { section->showMeeting(id); };
        state = std::make_unique<WindowState>(env);
        state->contentShown();
        section = std::make_unique<MeetingsSection>(*state, center);
        section->setServices(fakes.services());
        section->setSeriesStore(fakes.seriesStore());
        // Comes after the services and the series store, since going on screen can start work that
        // calls them. Passing false lets a test first sign out or store a last location.
        section->setOnScreen(onScreen);
    }
    MeetingsSection *operator->() { return section.get(); }
    WindowState::MeetingsPlace place() const { return state->meetingsPlace(); }
    // Reads the window's selection, which is separate from the content the section has loaded.
    std::optional<QString> selection() const { return state->meetingsPlace().meeting; }
    // Finishes the reload every shown window starts for its first account.
    void settleFirstLoad(std::vector<MeetingOut> pages = {})
    {
        // Loops because a reply may queue another refresh; each gets the same pages. Tests also
        // use it to settle later reloads.
        while (!fakes.historyRefreshes.empty())
            fakes.answerHistory(pages);
    }
};

} // namespace ostrel::test::meetings_section_bed
