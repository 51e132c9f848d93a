/*
 * Drives the editor's coordinator and its helpers against a fake page and checks the script calls
 * the page receives, together with the effects on links, uploads, the clipboard and feedback
 * cards. Most tests build the Editor fixture, adjust its services and inputs, call start, then
 * post JSON messages as the page would and read back the recorded calls. Later changes to inputs
 * or environment take effect through update. The drop window is timed by a hand-moved clock, while
 * the inline writing and copy tests wait in real time. Helpers with no coordinator are called
 * directly, and their coroutines are run to the end with runTask.
 */
#include "FakePageView.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Editor/EditorCopyCompletion.h"
#include "Ostrel/Editor/EditorLinkOpener.h"
#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/Editor/ImageDropProxy.h"
#include "Ostrel/Editor/ImportOriginalDownload.h"
#include "OstrelKit/Base/Paths.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Media/ImageStore.h"
#include "Ostrel/Design/MediaPreviewModel.h"
#include "OstrelKit/Media/MediaStore.h"
#include "OstrelKit/Media/RemoteImageCache.h"
#include "OstrelKit/Media/UploadHub.h"
#include "tests/support/TempFolder.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace ostrel::test {
namespace {

NoteOut note(const QString &id, const QString &title)
{
    NoteOut n;
    n.id = id;
    n.title = title;
    return n;
}

MeetingOut meeting(const QString &id, const QString &title)
{
    MeetingOut m;
    m.id = id;
    m.title = title;
    return m;
}

// Keeps the order of the results, so a comparison checks the ranking as well as the content. An
// entry without a title key gives an empty string, just like one whose title is empty.
QStringList titles(const QJsonArray &results)
{
    QStringList out;
    for (const QJsonValue &r : results)
        out << r.toObject().value("title").toString();
    return out;
}

// The coordinator gets a bare pointer to the page, so the page is declared before it and is
// destroyed after it. The clock service captures this, so a fixture has to stay where it was
// built.
struct Editor {
    FakePageView page;
    EditorServices services = EditorServices::standard();
    std::unique_ptr<VeskEditorCoordinator> coordinator;
    EditorInputs inputs;
    EditorEnvironment env;
    // Stands still until a test adds to it, so a test decides exactly how much time lies between
    // two drops, however slowly the machine runs.
    std::chrono::steady_clock::time_point clock{};

    Editor()
    {
        // With no pause, caches or upload hub by default, a test sees just the data it supplies
        // for these. The other services keep what standard() gives, so a test that touches one of
        // them replaces it too.
        services.polishPauseSeconds = [] { return std::nullopt; };
        services.cachedNotes = [] { return std::nullopt; };
        services.cachedMeetings = [] { return std::nullopt; };
        services.cachedTaskLists = [] { return std::nullopt; };
        services.uploads = [] { return nullptr; };
        services.now = [this] { return clock; };
        inputs.documentID = "N1";
        inputs.markdown = "text";
    }
    // The services are handed over here, so a test fills them in before this call; inputs and env
    // may change later and are passed on by update. The ready message is what the page would send
    // once loaded, and the tests post their own messages after it.
    void start()
    {
        coordinator = std::make_unique<VeskEditorCoordinator>(&page, services);
        coordinator->create(inputs, env);
        post({{"type", "ready"}});
    }
    void update() { coordinator->update(inputs, env); drainEvents(); }
    // Delivers the message directly, as if the page had sent it, then lets pending events run so
    // that work needing no timer can finish before the next line. Work that waits on a timer, such
    // as the 30 ms rewrites further down, still needs a real wait in the test.
    void post(const QJsonObject &body)
    {
        coordinator->receive(body);
        drainEvents();
    }
};

TEST(EditorLinks, ResultsListNotesThenMeetingsUpToEight)
{
    // Ten notes called Plan 0 to Plan 9 and the meeting Plan review make eleven matches for
    // "plan", so the limit of eight is what decides the size.
    std::vector<NoteOut> notes;
    for (int i = 0; i < 10; ++i)
        notes.push_back(note(QString::number(i), QStringLiteral("Plan %1").arg(i)));
    const std::vector<MeetingOut> meetings{meeting("m1", "Plan review"), meeting("m2", "Standup"), meeting("m3", "")};
    EXPECT_EQ(EditorLinkAnswers::linkResults("plan", notes, meetings).size(), 8);
    // Case is ignored and the whole query has to occur in the title: "PLAN REV" is found in Plan
    // review but in none of the numbered notes.
    EXPECT_EQ(titles(EditorLinkAnswers::linkResults("PLAN REV", notes, meetings)), QStringList{"Plan review"});
    // An empty query matches everything. Two notes and three meetings give five results, below the
    // limit, so the order of notes before meetings shows in full.
    const auto few = EditorLinkAnswers::linkResults("", {note("a", ""), note("b", "Two")}, meetings);
    EXPECT_EQ(titles(few), QStringList({"Untitled", "Two", "Plan review", "Standup", ""})) << "an untitled note shows as Untitled, a meeting as it is";
    EXPECT_EQ(few[0].toObject().value("href").toString(), "ostrel://note/a");
    EXPECT_EQ(few[2].toObject().value("href").toString(), "ostrel://meeting/m1");
    EXPECT_EQ(few[0].toObject().value("glyph").toString(), QString(QChar(0x2263)));
    // The search runs on the title as shown, not as stored: the note with an empty title is found
    // by "untitled" because the substitute is put in before the filter.
    EXPECT_EQ(titles(EditorLinkAnswers::linkResults("untitled", {note("a", ""), note("b", "Two")}, {})), QStringList{"Untitled"});
}

TEST(EditorLinks, QueriesFallBackToTheCacheAndStayLocalWhenAsked)
{
    Editor e;
    // Having no co_return, this lambda is an ordinary function and throws at the call itself, not
    // when a task is awaited. The fallback to the cache must therefore cover the call as well as
    // the wait.
    e.services.fetchNotes = []() -> QCoro::Task<std::optional<std::vector<NoteOut>>> { throw std::runtime_error("offline"); };
    e.services.cachedNotes = [] { return std::optional(std::vector<NoteOut>{note("c", "Cached note")}); };
    e.start();
    // JSON numbers arrive as doubles. The token 7.9 must come back as 7, so it is cut off and not
    // rounded to 8.
    e.post({{"type", "linkQuery"}, {"token", 7.9}, {"q", "cached"}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !e.page.callsOf("linkResults").isEmpty(); }, 2000));
    // Compares the exact script text: keys stand in alphabetical order, as QJsonObject keeps them,
    // and each slash inside a string is written as \/.
    EXPECT_EQ(e.page.callsOf("linkResults").value(0),
              "window.vesk.linkResults(7, [{\"glyph\":\"\u2263\",\"href\":\"ostrel:\\/\\/note\\/c\",\"title\":\"Cached note\"}])");
    e.inputs.allowsRemoteRequests = false;
    e.update();
    e.page.clear();
    // There is no waiting here, unlike above: the empty list has to be recorded by the time post
    // returns. An answer is still sent, so the page's token does not stay open.
    e.post({{"type", "linkQuery"}, {"token", 8}, {"q", "cached"}});
    EXPECT_EQ(e.page.callsOf("linkResults"), QStringList{"window.vesk.linkResults(8, [])"}) << "answered at once, not even the cache";
}

TEST(EditorLinks, PreviewsAreNullUnlessTheServiceVouchesForThem)
{
    Editor e;
    int fetched = 0;
    // The title and site name are filled in for both addresses, so the ok flag alone decides
    // between a preview and null. The counter shows how often the service was really asked.
    e.services.fetchLinkPreview = [&](QString url) -> QCoro::Task<std::optional<LinkPreviewOut>> {
        ++fetched;
        LinkPreviewOut p;
        p.ok = url.contains("good");
        p.title = "Title";
        p.siteName = "Site";
        co_return p;
    };
    e.start();
    e.post({{"type", "linkPreview"}, {"href", "https://good.example"}, {"token", 1}});
    e.post({{"type", "linkPreview"}, {"href", "https://bad.example"}, {"token", 2}});
    EXPECT_TRUE(e.page.callsOf("linkPreviewResult").value(0).startsWith("window.vesk.linkPreviewResult(1, {"));
    EXPECT_EQ(e.page.callsOf("linkPreviewResult").value(1), "window.vesk.linkPreviewResult(2, null)");
    // Locking the note changes the answer for an address that was accepted before: token 3 gets
    // null at once and the counter stays at 2.
    e.inputs.isSecure = true;
    e.update();
    e.post({{"type", "linkPreview"}, {"href", "https://good.example"}, {"token", 3}});
    EXPECT_EQ(e.page.callsOf("linkPreviewResult").value(2), "window.vesk.linkPreviewResult(3, null)");
    EXPECT_EQ(fetched, 2) << "a locked note asks nothing";
}

TEST(EditorLinks, PromotionTargetsLeaveOutTheMeetingsList)
{
    // Only the system key from_meetings excludes a list. A has no key and C has another one, so
    // both stay, in their given order.
    TaskListOut a, b, c;
    a.id = 1, a.name = "A";
    b.id = 2, b.name = "B", b.systemKey = "from_meetings";
    c.id = 3, c.name = "C", c.systemKey = "inbox";
    EXPECT_EQ(EditorScript::json(EditorLinkAnswers::promotionTargets({a, b, c}), "[]"), "[{\"id\":1,\"name\":\"A\"},{\"id\":3,\"name\":\"C\"}]");
    Editor e;
    // The service answers without failing but has no lists, which also leads to the cache. The
    // filter applies to cached lists too: of B and C only C reaches the page.
    e.services.fetchTaskLists = []() -> QCoro::Task<std::optional<std::vector<TaskListOut>>> { co_return std::nullopt; };
    e.services.cachedTaskLists = [=] { return std::optional(std::vector<TaskListOut>{b, c}); };
    e.start();
    e.post({{"type", "promoteQuery"}});
    EXPECT_EQ(e.page.callsOf("promoteOptions"), QStringList{"window.vesk.promoteOptions([{\"id\":3,\"name\":\"C\"}])"});
}

TEST(EditorLinks, OpeningALinkRoutesOwnSchemesAndOpensOnlyWebAndMail)
{
    std::vector<QString> routed;
    // The editor's own links go out as a notification on the default center and not through a
    // handler, so the test has to listen there to see them.
    ScopedObserver observer(NotificationCenter::defaultCenter(), "ziririvi.openRoute",
                            [&](const Notification &n) { routed.push_back(n.userInfo.value("url").toString()); });
    std::vector<QUrl> opened;
    std::vector<std::pair<QString, QString>> downloaded;
    EditorLinkOpener::Handlers handlers;
    // Both handlers only record their arguments, so no browser is opened and nothing is downloaded
    // while the tests run. Returning true reports the address as opened.
    handlers.openExternally = [&](const QUrl &u) { opened.push_back(u); return true; };
    handlers.downloadOriginal = [&](const QString &href, const QString &name) { downloaded.emplace_back(href, name); };
    const auto open = [&](const QString &href) { return EditorLinkOpener::open(href, QStringLiteral("Report.pdf"), handlers); };
    using O = EditorLinkOpener::Outcome;
    // The file name has a dot in the middle. It must still count as an original, which sets it
    // apart from the name made of dots alone in the table below.
    const QString original = QStringLiteral("ostrel-remote://sources/6f1c2a4e-0b7d-4c55-9e2a-1d3b5c7e9f01/report.v2.pdf");
    // Each row pairs a link with the outcome expected for it. Upper-case schemes are included
    // because OSTREL and HTTPS must be treated like their lower-case forms.
    const std::vector<std::pair<QString, O>> table{
        {"OSTREL://note/ABC", O::routed}, {"ostrel://meeting/7", O::routed}, {"HTTPS://example.com/a", O::external},
        {"mailto:ana@example.com", O::external}, {"file:///etc/passwd", O::ignored}, {"javascript:alert(1)", O::ignored},
        {"no scheme at all", O::ignored}, {"", O::ignored},
        {original, O::original},
        // Not links to an import's original: another store, no UUID, a name with other characters,
        // dots alone, more parts.
        {"ostrel-remote://images/6f1c2a4e-0b7d-4c55-9e2a-1d3b5c7e9f01/a.pdf", O::ignored},
        {"ostrel-remote://sources/report/a.pdf", O::ignored},
        {"ostrel-remote://sources/6f1c2a4e-0b7d-4c55-9e2a-1d3b5c7e9f01/a_b.pdf", O::ignored},
        {"ostrel-remote://sources/6f1c2a4e-0b7d-4c55-9e2a-1d3b5c7e9f01/..", O::ignored},
        {"ostrel-remote://sources/6f1c2a4e-0b7d-4c55-9e2a-1d3b5c7e9f01/x/a.pdf", O::ignored},
    };
    for (const auto &[href, outcome] : table)
        EXPECT_EQ(open(href), outcome) << href.toStdString();
    EXPECT_EQ(routed, (std::vector<QString>{"OSTREL://note/ABC", "ostrel://meeting/7"})) << "the text as written";
    // The two are the HTTPS and the mailto rows. Together with the routed and downloaded lists
    // this shows that the ignored rows reached no handler at all.
    EXPECT_EQ(opened.size(), 2u);
    // The download gets the link unchanged along with the name given to open, not the
    // report.v2.pdf that stands in the link.
    EXPECT_EQ(downloaded, (std::vector<std::pair<QString, QString>>{{original, "Report.pdf"}}));
}

// The original is fetched by its upload key, offered under the page's name without any folder,
// and written where the user chose; a failed fetch is told and offers nothing.
TEST(EditorLinks, AnImportOriginalIsDownloadedAndSavedWhereTheUserChooses)
{
    TempFolder folder;
    const QString link = QStringLiteral("ostrel-remote://sources/6f1c2a4e-0b7d-4c55-9e2a-1d3b5c7e9f01/notes.md");
    // name is what the page calls the file and offered is what the save panel should suggest. When
    // the fetch fails, offered is empty because the panel is not shown.
    struct Case {
        QString name;
        QString offered;
        bool fetchFails;
        bool cancel;
    };
    // Only the last part of a name is kept, so ../../.config/autostart/evil.desktop is offered as
    // evil.desktop. An empty name and .. leave nothing usable, and then the link's own last part,
    // notes.md, is offered instead.
    const Case cases[] = {
        {"Meeting notes.md", "Meeting notes.md", false, false},
        {"../../.config/autostart/evil.desktop", "evil.desktop", false, false},
        {"", "notes.md", false, false},
        {"..", "notes.md", false, false},
        {"Meeting notes.md", "", true, false},
        {"Meeting notes.md", "Meeting notes.md", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        std::vector<QString> fetched;
        QString offered;
        QStringList failures;
        // No scope hook is set in this loop, and the download must work without one; the block
        // after the loop covers the case where it is set.
        ImportOriginalDownload::Hooks hooks;
        hooks.fetch = [&](QString key) -> QCoro::Task<QByteArray> {
            fetched.push_back(key);
            if (c.fetchFails)
                throw std::runtime_error("offline");
            co_return QByteArray("# Notes\n");
        };
        // An empty path stands for a cancelled panel, which is not a failure: nothing is written
        // and nothing is reported.
        hooks.choosePath = [&](const QString &suggested) {
            offered = suggested;
            return c.cancel ? QString() : folder.file(QStringLiteral("saved.md"));
        };
        hooks.reportFailure = [&](const QString &message) { failures << message; };
        // The cases share one target path. Without this, the file saved by an earlier case would
        // make a failed or cancelled one look as if it had written something.
        QFile::remove(folder.file(QStringLiteral("saved.md")));

        // A fetched original is kept as a local copy while the panel is open, and removed after.
        const QDir downloads(Paths::supportFolder() + QStringLiteral("/ImportDownloads"));
        // Counts folders and not files, because a copy is kept in a folder of its own below
        // ImportDownloads.
        const auto copies = [&] { return downloads.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
        // Starts at -1 so that a panel that was never shown can be told from one shown while no
        // copy existed, which would give 0.
        qsizetype copiesWhileChoosing = -1;
        // The hook is copied before it is replaced. The new one counts the copies at the moment
        // the panel would be open and then calls the copy; calling hooks.choosePath there would
        // call itself without end.
        const auto choose = hooks.choosePath;
        hooks.choosePath = [&](const QString &suggested) {
            copiesWhileChoosing = copies();
            return choose(suggested);
        };
        const QString saved = runTask(ImportOriginalDownload::download(link, c.name, hooks));
        EXPECT_EQ(copiesWhileChoosing, c.fetchFails ? -1 : 1);
        // Holds in every case: the copy is gone after a save, after a cancelled panel and after a
        // failed fetch.
        EXPECT_EQ(copies(), 0);
        // The key is the link without its scheme, and it is asked for exactly once, whatever name
        // the page gave.
        EXPECT_EQ(fetched, std::vector<QString>{"sources/6f1c2a4e-0b7d-4c55-9e2a-1d3b5c7e9f01/notes.md"});
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(failures.size(), c.fetchFails ? 1 : 0);
        const bool written = !c.fetchFails && !c.cancel;
        // The return value is the path that was written, or an empty string when the fetch failed
        // or the user cancelled. Callers can thus tell that something was saved, but not why it
        // was not.
        EXPECT_EQ(saved, written ? folder.file(QStringLiteral("saved.md")) : QString());
        QByteArray content;
        EXPECT_EQ(readWholeFile(folder.file(QStringLiteral("saved.md")), content), written);
        if (written) {
            EXPECT_EQ(content, QByteArray("# Notes\n"));
        }
    }
    // Another account signed in while the file came: no panel, nothing written, no copy left.
    {
        // The scope reads user-1 before the fetch and user-2 after it, because the fetch itself
        // changes the variable. The download has to ask for the scope again once the bytes are
        // there.
        QString scope = QStringLiteral("user-1");
        bool asked = false;
        ImportOriginalDownload::Hooks hooks;
        hooks.scope = [&] { return std::optional<QString>(scope); };
        hooks.fetch = [&](QString) -> QCoro::Task<QByteArray> {
            scope = QStringLiteral("user-2");
            co_return QByteArray("# Notes\n");
        };
        hooks.choosePath = [&](const QString &) {
            asked = true;
            return folder.file(QStringLiteral("other.md"));
        };
        // Does nothing, so the test leaves open whether a changed account is reported as a
        // failure. It fixes only that no path is returned, no panel is shown and no file or copy
        // remains.
        hooks.reportFailure = [](const QString &) {};
        EXPECT_TRUE(runTask(ImportOriginalDownload::download(link, QStringLiteral("notes.md"), hooks)).isEmpty());
        EXPECT_FALSE(asked);
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("other.md"))));
        EXPECT_TRUE(QDir(Paths::supportFolder() + QStringLiteral("/ImportDownloads")).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
    }
    // Anything but such a link fetches nothing.
    ImportOriginalDownload::Hooks none;
    EXPECT_TRUE(runTask(ImportOriginalDownload::download(QStringLiteral("https://example.com/a.pdf"), {}, none)).isEmpty());
}

// Points the image and media stores at a temporary folder. The setting is shared by the whole
// process, so tests that store bytes create one of these first. Being declared first it is also
// destroyed last, after the hub and the editor that use the folder.
struct MediaFolders {
    TempFolder folder;
    MediaFolders()
    {
        ImageStore::folder().set(folder.file("PendingImages"));
        MediaStore::folder().set(folder.file("PendingMedia"));
    }
};

// Encodes a real picture in memory, so code that decodes the bytes accepts them, unlike the
// made-up tiff bytes used in one of the drop tests.
QByteArray tinyPNG()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A pasted picture is queued for upload only once the page's text holding its local reference
// has reached the host's saves: an upload answered before that text found no copy to rewrite,
// and stayed queued for good.
TEST(EditorMedia, AStoredPictureIsQueuedAfterTheTextHoldingItReachedTheHost)
{
    MediaFolders folders;
    // The transport throws, so no upload gets through and a queued entry stays where the test can
    // see it. The image step returns its bytes unchanged, and the coroutine taking milliseconds
    // finishes at once, so no pause is spent in real time.
    UploadHub hub(folders.folder.file("uploads"), UploadHub::Services{
        []() -> std::shared_ptr<SyncTransport> { throw std::runtime_error("offline"); }, [] { return nullptr; },
        [](const QByteArray &data, int, qint64) { return PreparedImage{data, "image/png", std::nullopt}; },
        [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; },
        [] { return Date(); }, std::chrono::seconds(120)});
    Editor e;
    // The editor gets a pointer to a hub it does not own. The hub is declared before the editor
    // and so outlives it.
    e.services.uploads = [&] { return &hub; };
    std::vector<std::pair<QString, QString>> commits;
    e.inputs.onCommit = [&](QString id, QString text) { commits.emplace_back(id, text); };
    e.start();
    // From here on the page's replies wait in held until releaseOne hands one over. It is switched
    // on after start so that the calls made while starting are answered as usual.
    e.page.holdReplies = true;
    e.coordinator->insertLocalImage(tinyPNG(), false);
    drainEvents();
    const QString call = e.page.callsOf("insertLocalImage").value(0);
    const QString ref = call.section('"', 1, 1).replace(QStringLiteral("\\/"), QStringLiteral("/"));
    ASSERT_TRUE(ref.startsWith("ostrel-image://")) << call.toStdString();
    // The insertion is followed by one request for the page's text. While that request is
    // unanswered the picture is already stored and shown, but the hub must still be empty.
    ASSERT_EQ(e.page.held.size(), 1u);
    EXPECT_EQ(e.page.held.front().first, QStringLiteral("window.vesk.flushForHost(0, 1)"));
    EXPECT_TRUE(hub.entries().empty()) << "queued before the page's text was in";
    // Plays the page's answer, a text that now contains the picture's reference. This is the event
    // that leads first to the commit and then to the queued upload.
    e.page.releaseOne(QStringLiteral("text\n\n![](%1)").arg(ref));
    drainEvents();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0], std::make_pair(QStringLiteral("N1"), QStringLiteral("text\n\n![](%1)").arg(ref)));
    ASSERT_EQ(hub.entries().size(), 1u);
    EXPECT_EQ(hub.entries()[0].docID, QStringLiteral("N1"));
}

TEST(EditorMedia, ImagesAndMediaAreStoredShownAndQueuedUnlessLocked)
{
    MediaFolders folders;
    UploadHub hub(folders.folder.file("uploads"), UploadHub::Services{
        // Offline: every attempt fails, the entries stay queued.
        []() -> std::shared_ptr<SyncTransport> { throw std::runtime_error("offline"); }, [] { return nullptr; },
        [](const QByteArray &data, int, qint64) { return PreparedImage{data, "image/png", std::nullopt}; },
        [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; },
        [] { return Date(); }, std::chrono::seconds(120)});
    Editor e;
    e.services.uploads = [&] { return &hub; };
    // Counts how often text recognition runs. It has to rise for the unlocked picture and stay at
    // 1 for the locked one.
    int recognised = 0;
    e.services.imageText = [&](QByteArray) -> QCoro::Task<QString> { ++recognised; co_return QString("text"); };
    e.start();
    e.coordinator->insertLocalImage(tinyPNG(), false);
    drainEvents();
    const QString call = e.page.callsOf("insertLocalImage").value(0);
    // Only the two ends of the call are compared, since the reference between them is made anew
    // for each stored picture.
    EXPECT_TRUE(call.startsWith("window.vesk.insertLocalImage(\"ostrel-image:\\/\\/") && call.endsWith("\", false)")) << call.toStdString();
    EXPECT_EQ(hub.entries().size(), 1u);
    EXPECT_EQ(recognised, 1);

    // The kind passed in decides, not the content: these bytes begin like a PDF but are stored as
    // .m4a. With an empty name the kind's own name, "audio", is shown instead.
    e.coordinator->insertLocalMedia("%PDF-1.4 ...", MediaKind::audio, "", true);
    drainEvents();
    EXPECT_TRUE(e.page.callsOf("insertLocalMedia").value(0).endsWith(".m4a\", \"audio\", true)")) << e.page.callsOf("insertLocalMedia").value(0).toStdString();
    e.coordinator->insertLocalMedia("", MediaKind::pdf, "empty.pdf", false);
    EXPECT_EQ(e.page.callsOf("insertLocalMedia").size(), 1) << "empty data inserts nothing";

    e.inputs.isSecure = true;
    e.update();
    // Remembers the count instead of writing a number, so the check below says just that the two
    // locked insertions added nothing to it.
    const auto queued = hub.entries().size();
    e.coordinator->insertLocalImage(tinyPNG(), false);
    e.coordinator->insertLocalMedia("%PDF-1.4", MediaKind::pdf, "Minutes.pdf", false);
    drainEvents();
    EXPECT_EQ(e.page.callsOf("insertLocalImage").size(), 2) << "shown";
    EXPECT_EQ(hub.entries().size(), queued) << "a locked note uploads nothing";
    EXPECT_EQ(recognised, 1);

    // A different restriction from the lock: a locked note still shows a new picture and merely
    // keeps it from being uploaded, whereas with remote requests off the picture is not inserted
    // at all.
    e.inputs.isSecure = false;
    e.inputs.allowsRemoteRequests = false;
    e.update();
    e.coordinator->insertLocalImage(tinyPNG(), false);
    EXPECT_EQ(e.page.callsOf("insertLocalImage").size(), 2) << "no new images while remote requests are off";
}

// The text read from an image or a PDF reaches the file's text entry, also when the reading is
// done before the page's flush is back and the upload is queued; audio opens no text entry.
TEST(EditorMedia, ReadTextReachesTheQueuedFilesTextEntry)
{
    MediaFolders folders;
    UploadHub hub(folders.folder.file("uploads"), UploadHub::Services{
        []() -> std::shared_ptr<SyncTransport> { throw std::runtime_error("offline"); }, [] { return nullptr; },
        [](const QByteArray &data, int, qint64) { return PreparedImage{data, "image/png", std::nullopt}; },
        [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; },
        [] { return Date(); }, std::chrono::seconds(120)});
    Editor e;
    e.services.uploads = [&] { return &hub; };
    e.services.imageText = [](QByteArray) -> QCoro::Task<QString> { co_return QString("words in the picture"); };
    // Drops the nine characters of "%PDF-1.4 ", so the bytes below give "board minutes". The
    // result proves that the reading got this very file's data.
    e.services.pdfText = [](QByteArray data) -> QCoro::Task<QString> { co_return QString::fromLatin1(data.mid(9)); };
    e.start();
    const auto textOf = [&](const QString &id) -> std::optional<QString> {
        for (const UploadTextEntry &entry : hub.textEntries())
            if (entry.id == id)
                return entry.text.value_or(QStringLiteral("<none>"));
        return std::nullopt;
    };
    // The page answers its flushes only after every reading is done.
    e.page.holdReplies = true;
    e.coordinator->insertLocalMedia("%PDF-1.4 board minutes", MediaKind::pdf, "Minutes.pdf", false);
    e.coordinator->insertLocalImage(tinyPNG(), false);
    e.coordinator->insertLocalMedia("ID3 audio", MediaKind::audio, "Call.mp3", false);
    drainEvents();
    // Each insertion asks for its own flush, so there are three replies to release. Both readings
    // return without waiting and are done by now, although no upload exists yet to attach their
    // text to.
    ASSERT_EQ(e.page.held.size(), 3u);
    EXPECT_TRUE(hub.entries().empty());
    // Releases one reply at a time and lets events run in between, so each insertion finishes
    // queuing before the next one is answered.
    while (!e.page.held.empty()) {
        e.page.releaseOne(QStringLiteral("text"));
        drainEvents();
    }
    ASSERT_EQ(hub.entries().size(), 3u);
    // A picture's entry carries no media value, so passing no kind finds the picture. If nothing
    // matches, an empty entry is returned and the checks below fail on it instead of reading past
    // the end of the list.
    const auto entry = [&](std::optional<MediaKind> kind) {
        const auto it = std::find_if(hub.entries().begin(), hub.entries().end(), [&](const UploadEntry &u) {
            return u.media == (kind ? std::optional<QString>(MediaKinds::rawValue(*kind)) : std::nullopt);
        });
        return it == hub.entries().end() ? UploadEntry{} : *it;
    };
    const UploadEntry pdf = entry(MediaKind::pdf);
    EXPECT_EQ(pdf.ext, QStringLiteral("pdf"));
    EXPECT_EQ(pdf.needsText, std::optional<bool>(true));
    EXPECT_EQ(textOf(pdf.id), std::optional<QString>(QStringLiteral("board minutes")));
    const UploadEntry image = entry(std::nullopt);
    EXPECT_EQ(image.needsText, std::optional<bool>(true));
    EXPECT_EQ(textOf(image.id), std::optional<QString>(QStringLiteral("words in the picture")));
    const UploadEntry audio = entry(MediaKind::audio);
    EXPECT_EQ(audio.ext, QStringLiteral("m4a")) << "whatever the dropped file's extension";
    // Audio is marked as needing no text and has no text entry, in contrast to the PDF and the
    // picture, which have both.
    EXPECT_EQ(audio.needsText, std::optional<bool>(false));
    EXPECT_EQ(textOf(audio.id), std::nullopt);
}

TEST(EditorMedia, DropsAreTakenOnceWithinTheWindow)
{
    MediaFolders folders;
    Editor e;
    e.start();
    // One dragged thing may offer several formats. The tiff bytes are no image, yet the item must
    // still give one picture, which can come from the png bytes.
    EditorDropItem item;
    item.data.insert("image/tiff", "not really");
    item.data.insert("image/png", tinyPNG());
    // The dropImage message carries no content of its own, so the dragged data has to be set
    // beforehand. It is reused by each dropImage message in this test.
    e.coordinator->setDragPasteboard(EditorDropContents{{item}});
    e.post({{"type", "dropImage"}});
    // With the first drop at 0 ms, the report at 500 ms is ignored and the one at 1400 ms is
    // taken, so the window has to end between those two times.
    e.clock += std::chrono::milliseconds(500);
    e.post({{"type", "dropImage"}});
    EXPECT_EQ(e.page.callsOf("insertLocalImage").size(), 1);
    e.clock += std::chrono::milliseconds(900);
    e.post({{"type", "dropImage"}});
    EXPECT_EQ(e.page.callsOf("insertLocalImage").size(), 2);
    // The host view's drop and the page's report of the same drop insert once.
    e.clock += std::chrono::seconds(2);
    EXPECT_TRUE(e.coordinator->handleHostDrop(EditorDropContents{{item}}));
    // 300 ms after the host's drop the page reports the same one, and the count rises from 2 to 3
    // only once. Both roads must therefore share one window.
    e.clock += std::chrono::milliseconds(300);
    e.post({{"type", "dropImage"}});
    EXPECT_EQ(e.page.callsOf("insertLocalImage").size(), 3);
    EXPECT_FALSE(e.coordinator->handleHostDrop(EditorDropContents{{EditorDropItem{}}})) << "nothing this road handles";
    // Through the host page's proxy: attached at every update, refused without an editor.
    ImageDropProxy proxy;
    QMimeData mime;
    mime.setData("image/png", tinyPNG());
    // Before update passes the proxy to the coordinator it has no editor behind it and reports the
    // drop as not handled, so the caller knows that nothing was taken.
    EXPECT_FALSE(proxy.handleDrop(&mime));
    e.inputs.imageDrop = &proxy;
    e.update();
    // Moves the clock past the window opened by the drop before, or this one would be ignored as a
    // repeat.
    e.clock += std::chrono::seconds(2);
    EXPECT_TRUE(proxy.handleDrop(&mime));
    EXPECT_EQ(e.page.callsOf("insertLocalImage").size(), 4);
}

// A drop around the editor inserts each dragged thing once, by one road: a browser's picture
// comes as its address and its bytes, a PDF may come as bytes alone.
TEST(EditorMedia, AHostDropInsertsEachDraggedThingOnce)
{
    MediaFolders folders;
    const QString picture = folders.folder.file("cat.png");
    const QString pdf = folders.folder.file("Minutes.pdf");
    const QString text = folders.folder.file("notes.txt");
    // The files must really exist because a drop may bring only their address. Each QFile closes
    // at the end of its turn, so its bytes are written out before a case reads them.
    for (const auto &[path, bytes] : {std::pair(picture, tinyPNG()), std::pair(pdf, QByteArray("%PDF-1.4 minutes")),
                                      std::pair(text, QByteArray("plain"))}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    struct Case {
        const char *what;
        std::function<void(QMimeData &)> fill;
        int images;
        int media;
        QString mediaName;
    };
    // An address and bytes for the same thing give one insertion. Two addresses give two, even for
    // the same file, so dragged things are counted and not paths. A PDF without a file name is
    // called "pdf", and a text file is taken although nothing is inserted for it.
    const std::vector<Case> cases{
        {"a web picture's address with its bytes", [](QMimeData &m) {
             m.setUrls({QUrl("https://elsewhere.example/cat.png")});
             m.setData("image/png", tinyPNG());
         }, 1, 0, {}},
        {"a picture file with its bytes", [&](QMimeData &m) {
             m.setUrls({QUrl::fromLocalFile(picture)});
             m.setData("image/png", tinyPNG());
         }, 1, 0, {}},
        {"two picture files", [&](QMimeData &m) { m.setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(picture)}); }, 2, 0, {}},
        {"PDF bytes alone", [](QMimeData &m) { m.setData("application/pdf", "%PDF-1.4 dropped"); }, 0, 1, "pdf"},
        {"a PDF file with its bytes", [&](QMimeData &m) {
             m.setUrls({QUrl::fromLocalFile(pdf)});
             m.setData("application/pdf", "%PDF-1.4 minutes");
         }, 0, 1, "Minutes.pdf"},
        {"a text file", [&](QMimeData &m) { m.setUrls({QUrl::fromLocalFile(text)}); }, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new editor for each case, so the window left by the previous drop does not swallow
        // this one and the recorded calls belong to this case alone.
        Editor e;
        e.start();
        QMimeData mime;
        c.fill(mime);
        EXPECT_TRUE(ImageDropProxy::carriesMedia(&mime));
        // Taken means that the host need not handle the drop further. It is true for the text file
        // as well, where both counts are zero.
        EXPECT_TRUE(e.coordinator->handleHostDrop(EditorDropContents::from(&mime))) << "taken";
        drainEvents();
        const QStringList images = e.page.callsOf("insertLocalImage");
        EXPECT_EQ(images.size(), c.images);
        for (const QString &call : images)
            EXPECT_TRUE(call.contains("ostrel-image:")) << "stored here, not a reference: " << call.toStdString();
        const QStringList media = e.page.callsOf("insertLocalMedia");
        ASSERT_EQ(media.size(), c.media);
        // The name is checked together with the closing true: media from a host drop ends in true,
        // while pasted media in a later test ends in false.
        if (c.media)
            EXPECT_TRUE(media[0].contains(QStringLiteral("\"%1\", true)").arg(c.mediaName))) << media[0].toStdString();
    }
}

TEST(EditorMedia, DroppedWebAddressesInLockedNotes)
{
    Editor e;
    e.start();
    const QString upload = "https://host.example/api/uploads/images/0b9f8c52-4b0e-4d3a-9e0f-2a1b3c4d5e6f/9c1d2e.png";
    e.coordinator->insertImageReference(upload);
    e.coordinator->insertImageReference("https://elsewhere.example/cat.png");
    EXPECT_EQ(e.page.callsOf("insertLocalImage"),
              QStringList({"window.vesk.insertLocalImage(\"ostrel-remote:\\/\\/images\\/0b9f8c52-4b0e-4d3a-9e0f-2a1b3c4d5e6f\\/9c1d2e.png\", true)",
                           "window.vesk.insertLocalImage(\"https:\\/\\/elsewhere.example\\/cat.png\", true)"}));
    e.inputs.isSecure = true;
    e.update();
    e.page.clear();
    e.coordinator->insertImageReference(upload);
    e.coordinator->insertImageReference("https://elsewhere.example/cat.png");
    EXPECT_EQ(e.page.callsOf("insertLocalImage").size(), 1) << "only the service's own upload, rewritten, goes into a locked note";
}

TEST(EditorMedia, MediaPasteNeedsFilesOfAKindWeEmbed)
{
    MediaFolders folders;
    Editor e;
    const QString pdf = folders.folder.file("Board minutes.pdf");
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 minutes");
    // Closed by hand because the file object lives on until the test ends, and the bytes must be
    // on disk before the paste reads them.
    file.close();
    // Shared between the test and the service, so the test can change the clipboard's content
    // after start, when the services have already been handed over.
    auto board = std::make_shared<EditorDropContents>();
    e.services.clipboard = [board] { return *board; };
    e.start();
    EditorDropItem text;
    text.types = {"text/plain"};
    board->items = {text};
    e.post({{"type", "pasteMedia"}});
    EXPECT_TRUE(e.page.callsOf("insertLocalMedia").isEmpty());
    EditorDropItem item;
    // Only the address is given, no bytes, so the file has to be read from disk. The whole file
    // name, ending included, becomes the name shown.
    item.fileURL = QUrl::fromLocalFile(pdf);
    board->items = {item};
    e.post({{"type", "pasteMedia"}});
    EXPECT_TRUE(e.page.callsOf("insertLocalMedia").value(0).contains(".pdf\", \"Board minutes.pdf\", false)"));
    // A kind that is not supported inserts nothing, so the count stays at the one pasted PDF.
    e.post({{"type", "pickMedia"}, {"mediaKind", "video"}});
    EXPECT_EQ(e.page.callsOf("insertLocalMedia").size(), 1);
}

TEST(EditorInlineWriting, OneRequestAtATimeAnsweredWhileCurrent)
{
    Editor e;
    ActionFeedbackStore store;
    // An owner is needed for a request to be taken at all; a later test shows that requests are
    // dropped when the store has none.
    store.owner = [] { return std::optional<QString>("notes-page"); };
    e.env.feedback = &store;
    e.inputs.aiActionIDs = {"cleanup", "summarize"};
    e.inputs.onAIAction = [](QString) {};
    std::vector<QString> asked;
    // Records each request as action:text:note and then waits 30 ms, which leaves time for another
    // request or a change of document while it runs. The text "fail" makes it throw after the
    // wait, so a failure too arrives late.
    e.services.aiTransform = [&](QString action, QString text, std::optional<QString> noteID) -> QCoro::Task<QString> {
        asked.push_back(action + ":" + text + ":" + noteID.value_or("-"));
        QTimer timer;
        timer.start(30);
        co_await timer;
        if (text == "fail")
            throw std::runtime_error("service down");
        co_return text.toUpper();
    };
    e.page.answer = [](const QString &) { return QVariant(true); };
    e.start();
    // The request travels as JSON text inside the message's markdown field. The generation is read
    // on each call, so a request built after a reload carries the new number.
    auto request = [&](const char *id, const char *action, const char *text) {
        return QJsonObject{{"type", "inlineWriting"}, {"gen", e.coordinator->generation()},
                           {"markdown", QString::fromUtf8(QJsonDocument(QJsonObject{{"id", id}, {"action", action}, {"text", text}}).toJson())}};
    };
    // Both requests are posted well within the 30 ms of the first, so the second arrives while the
    // first is running. The 120 ms wait is long enough for both to end, and a late answer to r1
    // would show.
    e.post(request("r1", "cleanup", "first"));
    e.post(request("r2", "cleanup", "second"));
    QTest::qWait(120);
    drainEvents();
    EXPECT_EQ(e.page.callsOf("completeInlineWriting"), QStringList{"window.vesk.completeInlineWriting(\"r2\", \"SECOND\")"})
        << "the first request was replaced and never answered";
    EXPECT_EQ(asked.back(), "cleanup:second:N1");
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(store.entries()[0].content.headline, "Clean up applied.");

    // Not offered, blank, malformed: not run and dropped without an answer (the page bounds its
    // own wait).
    e.page.clear();
    // r3 names an action missing from aiActionIDs, r4 has only white space as its text, and the
    // last one has a number as its id and neither action nor text.
    e.post(request("r3", "organize", "text"));
    e.post(request("r4", "cleanup", "  \n "));
    e.post({{"type", "inlineWriting"}, {"gen", e.coordinator->generation()}, {"markdown", "{\"id\": 7}"}});
    EXPECT_FALSE(e.coordinator->inlineWriting().currentID());
    EXPECT_TRUE(e.page.callsOf("completeInlineWriting").isEmpty()) << e.page.callsOf("completeInlineWriting").join(' ').toStdString();
    e.page.clear();

    // A failure while current: null to the page and a failure card.
    e.post(request("r5", "summarize", "fail"));
    QTest::qWait(120);
    drainEvents();
    EXPECT_EQ(e.page.callsOf("completeInlineWriting"), QStringList{"window.vesk.completeInlineWriting(\"r5\", null)"});
    EXPECT_EQ(store.entries().back().content.headline, "Couldn't rewrite this note");

    // The same failure after the user moved to another document: nothing at all.
    e.page.clear();
    // r6 starts in N1 and the switch to N2 happens before its 30 ms are over. The swapped message
    // carries the generation read after update, so it belongs to the new document.
    e.post(request("r6", "summarize", "fail"));
    e.inputs.documentID = "N2";
    e.update();
    e.post({{"type", "swapped"}, {"gen", e.coordinator->generation()}});
    QTest::qWait(120);
    drainEvents();
    EXPECT_TRUE(e.page.callsOf("completeInlineWriting").isEmpty());

    // Cancelling names the running request; another id does nothing.
    e.page.holdReplies = true;
    e.post(request("r7", "cleanup", "x"));
    ASSERT_EQ(e.coordinator->inlineWriting().currentID(), QString("r7"));
    // The id to cancel travels in the markdown field. As "other" is not the running id, r7 must
    // still be current afterwards.
    e.post({{"type", "cancelInlineWriting"}, {"markdown", "other"}, {"gen", e.coordinator->generation()}});
    EXPECT_EQ(e.coordinator->inlineWriting().currentID(), QString("r7"));
}

// Only an editor that no longer offers inline writing (locked, read-only, offline) cancels the one
// under way; an action list that merely empties lets it finish and answer.
TEST(EditorInlineWriting, ARunningRequestEndsOnlyWhenInlineWritingIsNoLongerOffered)
{
    Editor e;
    ActionFeedbackStore store;
    store.owner = [] { return std::optional<QString>("notes-page"); };
    e.env.feedback = &store;
    e.inputs.aiActionIDs = {"cleanup"};
    e.inputs.onAIAction = [](QString) {};
    e.services.aiTransform = [](QString, QString text, std::optional<QString>) -> QCoro::Task<QString> {
        QTimer timer;
        timer.start(30);
        co_await timer;
        co_return text.toUpper();
    };
    e.page.answer = [](const QString &) { return QVariant(true); };
    e.start();
    auto request = [&](const char *id) {
        return QJsonObject{{"type", "inlineWriting"}, {"gen", e.coordinator->generation()},
                           {"markdown", QString::fromUtf8(QJsonDocument(QJsonObject{{"id", id}, {"action", "cleanup"}, {"text", "words"}}).toJson())}};
    };

    e.post(request("r1"));
    ASSERT_EQ(e.coordinator->inlineWriting().currentID(), QString("r1"));
    e.page.clear();
    // Empties the list while r1 is running. The page is told at once that there are no actions,
    // but that alone does not touch the request under way.
    e.inputs.aiActionIDs.clear();
    e.update();
    EXPECT_EQ(e.page.callsOf("setInlineWritingActions").value(0), "window.vesk.setInlineWritingActions([], 2000.0, \"Polish\")");
    EXPECT_EQ(e.coordinator->inlineWriting().currentID(), QString("r1")) << "still offered: the running request goes on";
    QTest::qWait(120);
    drainEvents();
    EXPECT_EQ(e.page.callsOf("completeInlineWriting"), QStringList{"window.vesk.completeInlineWriting(\"r1\", \"WORDS\")"});

    e.inputs.aiActionIDs = {"cleanup"};
    e.update();
    e.post(request("r2"));
    ASSERT_EQ(e.coordinator->inlineWriting().currentID(), QString("r2"));
    e.page.clear();
    // The request ends inside update, without waiting for the service. The wait that follows goes
    // past the 30 ms so that a late result, had it been passed on, would be seen.
    e.inputs.isSecure = true;
    e.update();
    EXPECT_FALSE(e.coordinator->inlineWriting().currentID()) << "a locked note ends it at once";
    QTest::qWait(120);
    drainEvents();
    EXPECT_TRUE(e.page.callsOf("completeInlineWriting").isEmpty());
}

// A request that cannot be shown (no result store, none signed in) is dropped without an answer;
// one whose result finds the account changed sends the page nothing, not even null, and no card.
TEST(EditorInlineWriting, ARequestNotTakenOrNotDeliverableGetsNoAnswer)
{
    Editor e;
    ActionFeedbackStore store;
    // The store reads this variable whenever it asks for its owner, so the test can sign out or
    // change the account simply by assigning to it.
    std::optional<QString> owner = "account-a";
    store.owner = [&owner] { return owner; };
    e.inputs.aiActionIDs = {"cleanup"};
    e.inputs.onAIAction = [](QString) {};
    int asked = 0;
    e.services.aiTransform = [&](QString, QString text, std::optional<QString>) -> QCoro::Task<QString> {
        ++asked;
        QTimer timer;
        timer.start(30);
        co_await timer;
        // Changes the account after the wait and before the result is returned, so the request
        // began under account-a and its result arrives under account-b.
        owner = "account-b";
        co_return text.toUpper();
    };
    e.page.answer = [](const QString &) { return QVariant(true); };
    e.start();
    auto request = [&](const char *id) {
        return QJsonObject{{"type", "inlineWriting"}, {"gen", e.coordinator->generation()},
                           {"markdown", QString::fromUtf8(QJsonDocument(QJsonObject{{"id", id}, {"action", "cleanup"}, {"text", "words"}}).toJson())}};
    };

    e.post(request("r1"));   // no store given to the editor
    EXPECT_FALSE(e.coordinator->inlineWriting().currentID());
    owner.reset();
    e.env.feedback = &store;
    e.update();
    e.post(request("r2"));   // a store with no owner: none is signed in
    EXPECT_FALSE(e.coordinator->inlineWriting().currentID());
    // Neither r1 nor r2 got as far as the service, so the check for a store and an owner comes
    // before the call.
    EXPECT_EQ(asked, 0);

    owner = "account-a";
    e.post(request("r3"));   // runs; the account changes before the answer
    ASSERT_EQ(e.coordinator->inlineWriting().currentID(), QString("r3"));
    QTest::qWait(120);
    drainEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(e.page.callsOf("completeInlineWriting").isEmpty()) << e.page.callsOf("completeInlineWriting").join(' ').toStdString();
    EXPECT_TRUE(store.entries().empty());
    EXPECT_FALSE(e.coordinator->inlineWriting().currentID());
}

TEST(EditorInlineWriting, UndoAfterAReloadThrowsWithoutAskingThePage)
{
    Editor e;
    e.start();
    // A QPointer turns null when its object is deleted, so a coroutine holding it can notice that
    // the editor has gone, which a plain pointer would not show.
    QPointer<EditorInlineWriting> self(&e.coordinator->inlineWriting());
    // A higher content version with new text counts as a reload and moves the generation on. The 1
    // passed to undo below is then out of date, and undo throws before it sends the page anything.
    e.inputs.contentVersion = 1;
    e.inputs.markdown = "reloaded";
    e.update();
    EXPECT_THROW(runTask(EditorInlineWriting::undo(self, "r1", "N1", 1)), WritingChangeError);
    EXPECT_TRUE(e.page.callsOf("undoInlineWriting").isEmpty());
    e.page.answer = [](const QString &) { return QVariant(true); };
    // The counterpart: with the current generation and a page that answers true, the same undo
    // goes through.
    EXPECT_NO_THROW(runTask(EditorInlineWriting::undo(self, "r1", "N1", e.coordinator->generation())));
}

TEST(EditorCopyCompletion, ImagesGoInlineAndUnresolvedOnesKeepTheirSource)
{
    EditorCopyPayload payload;
    // Markers and images belong together by position: M1 stands for the first image and M2 for the
    // second. Each marker marks the place in the HTML where its image's source goes.
    payload.html = "<p>a <img src=\"M1\"> b <img src=\"M2\"></p>";
    payload.richTextHTML = "a M1 b M2";
    payload.text = "a b";
    payload.images = {"ostrel-image://x", "https://h.example/q?a=\"1\"&b"};
    payload.markers = {"M1", "M2"};
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The first image is resolved and goes in as PNG data. The second is missing, so its marker
    // becomes the original address, with quotes and ampersand escaped because it stands inside an
    // attribute.
    auto data = EditorCopyCompletion::item(payload, {image, std::nullopt});
    EXPECT_TRUE(data->html().contains("<img src=\"data:image/png;base64,"));
    EXPECT_TRUE(data->html().contains("https://h.example/q?a=&quot;1&quot;&amp;b"));
    EXPECT_EQ(data->text(), "a b");
    EXPECT_FALSE(data->hasFormat("image/png")) << "only a lone image is offered as a picture";
    payload.imageOnly = true;
    payload.images = {"ostrel-image://x"};
    payload.markers = {"M1"};
    EXPECT_TRUE(EditorCopyCompletion::item(payload, {image})->hasFormat("image/png"));
}

// An empty marker names no place in the copy: the copy's HTML is left as the page wrote it (a
// replacement of the empty text would put the image between every two characters).
TEST(EditorCopyCompletion, AnEmptyMarkerReplacesNothing)
{
    EditorCopyPayload payload;
    payload.html = "<p>ab</p>";
    payload.richTextHTML = "ab";
    payload.text = "ab";
    payload.images = {"ostrel-image://x", "https://h.example/i.png"};
    // Both markers are empty, one with a resolved image and one without, so neither the picture
    // data nor the original address may be put in.
    payload.markers = {"", ""};
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString html = EditorCopyCompletion::item(payload, {image, std::nullopt})->html();
    // Compared inside EXPECT_TRUE so that a failure prints only the length; EXPECT_EQ would print
    // the whole HTML, which could be very large with picture data in it.
    EXPECT_TRUE(html == QStringLiteral("<p>ab</p>")) << "the copy grew to " << html.size() << " characters";
}

TEST(EditorCopyCompletion, CompletesOnlyOnceThePageCopyLandedAndNothingChangedMeanwhile)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    EditorCopyCompletion completion(clipboard);
    completion.resolveImage = [](QString, bool) -> QCoro::Task<std::optional<QImage>> {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::green);
        co_return image;
    };
    EditorCopyPayload payload;
    payload.html = "<img src=\"M\">";
    payload.text = "t";
    payload.images = {"ostrel-image://a"};
    payload.markers = {"M"};
    // The page puts this token into the copied HTML as data-ostrel-copy, and that is how the
    // completion recognises that the copy on the clipboard is the one it was asked to complete.
    payload.clipboardToken = "tok";
    // Mismatched lists: nothing happens at all.
    EditorCopyPayload broken = payload;
    // One image and no marker: the lists no longer match by position, so the copy is refused and
    // the clipboard keeps its text.
    broken.markers.clear();
    clipboard->setText("before");
    runTask(completion.completeCopy(broken, true));
    EXPECT_EQ(clipboard->text(), "before");
    // The page's copy shows up after 300 ms: replaced.
    QTimer::singleShot(300, [clipboard] {
        auto *data = new QMimeData;
        data->setHtml("<p data-ostrel-copy=\"tok\">page copy</p>");
        clipboard->setMimeData(data);
    });
    runTask(completion.completeCopy(payload, true));
    EXPECT_TRUE(clipboard->mimeData()->html().contains("data:image/png;base64,"));
    // It never shows up: nothing is written, and the wait ends after about a second.
    clipboard->setText("unrelated");
    payload.clipboardToken = "never";
    QElapsedTimer clock;
    clock.start();
    runTask(completion.completeCopy(payload, true));
    EXPECT_EQ(clipboard->text(), "unrelated");
    // The lower bound shows that the completion really waited for the copy; the upper one is
    // generous so that a slow machine does not fail the test.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_LT(clock.elapsed(), 3000);
}

// Images that reach the page as uploads are carried too: from the cache, else from the service
// when remote requests are allowed.
TEST(EditorCopyCompletion, UploadedImagesAreReadFromTheCacheThenTheService)
{
    TempFolder folder;
    // The cache folder and the fetch function are shared by the whole process, so both are
    // remembered here and put back at the end for the tests that follow.
    const QString previousFolder = RemoteImageCache::directory();
    RemoteImageCache::setDirectory(folder.path() + QStringLiteral("/remote"));
    const QString cachedKey = QStringLiteral("images/6f1c2a4e-0b7d-4c55-9e2a-1d3b5c7e9f01/a1.png");
    const QString servedKey = QStringLiteral("images/6f1c2a4e-0b7d-4c55-9e2a-1d3b5c7e9f02/b2.png");
    // The colour tells where an image came from: red was put into the cache, blue is served by the
    // fake service. PNG keeps colours exactly, so a single pixel can be compared for equality.
    const auto png = [](Qt::GlobalColor colour) {
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    ASSERT_TRUE(RemoteImageCache::standard().store(cachedKey, png(Qt::red)));
    QStringList fetched;
    auto &network = MediaPreviewModel::network();
    const auto saved = network.fetchUpload;
    network.fetchUpload = [&](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        fetched << key;
        co_return key == servedKey ? std::optional<QByteArray>(png(Qt::blue)) : std::nullopt;
    };
    const auto resolved = [](const QString &key, bool remote) {
        return runTask(EditorCopyCompletion::resolve(QStringLiteral("ostrel-remote://") + key, remote));
    };
    // Found with remote requests off, so the cache alone must be enough for it.
    const auto cached = resolved(cachedKey, false);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->pixelColor(1, 1), QColor(Qt::red));
    EXPECT_FALSE(resolved(servedKey, false)) << "no request while remote requests are off";
    EXPECT_TRUE(fetched.isEmpty());
    const auto served = resolved(servedKey, true);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->pixelColor(1, 1), QColor(Qt::blue));
    // One request in total, for the key that was not cached: the cached image did not cause one,
    // nor did the attempt with remote requests off.
    EXPECT_EQ(fetched, QStringList{servedKey});
    EXPECT_FALSE(resolved(QStringLiteral("images/../../etc/passwd"), true));
    network.fetchUpload = saved;
    RemoteImageCache::setDirectory(previousFolder);
}

TEST(EditorCopyCompletion, NothingNewerIsOverwritten)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    EditorCopyCompletion completion(clipboard);
    // The 60 ms wait keeps the clipboard open to other changes while an image loads, which is the
    // time both parts of this test act in.
    completion.resolveImage = [](QString source, bool) -> QCoro::Task<std::optional<QImage>> {
        QTimer wait;
        wait.start(60);
        co_await wait;
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::green);
        image.setText(QStringLiteral("source"), source);
        co_return image;
    };
    // No clipboard token is set, so the completion does not wait for a page copy and can write as
    // soon as its image is loaded.
    const auto payload = [](const char *text) {
        EditorCopyPayload p;
        p.html = "<img src=\"M\">";
        p.text = text;
        p.images = {"ostrel-image://a"};
        p.markers = {"M"};
        return p;
    };
    // A second copy while the first loads: only the second writes.
    clipboard->setText("before");
    // A QCoro task starts running when it is called, so the first copy is already loading its
    // image here. After 20 of its 60 ms the second one starts and takes its place.
    QCoro::Task<> first = completion.completeCopy(payload("first"), true);
    QTest::qWait(20);
    runTask(completion.completeCopy(payload("second"), true));
    // The first task is run to its end before the clipboard is read, so a late write by it would
    // be caught.
    runTask(std::move(first));
    EXPECT_EQ(clipboard->text(), "second");
    // Another program writes while the images load: its text stays.
    QTimer::singleShot(30, [clipboard] { clipboard->setText("other program"); });
    runTask(completion.completeCopy(payload("third"), true));
    EXPECT_EQ(clipboard->text(), "other program");
}

} // namespace
} // namespace ostrel::test
