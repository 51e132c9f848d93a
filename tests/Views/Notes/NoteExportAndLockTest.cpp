/*
 * Checks how notes become export files, how locked notes open and close again, and what the two
 * deletion dialogs ask before they delete. The export tests fill NoteFileExport::Sources with
 * lambdas that answer from local notes, run exportAll to its end through runTask, then compare the
 * returned outcome and, mostly, the files in a temporary folder. The lock tests give NoteLock a
 * prompt lambda whose answer the test changes between calls; LockBed adds a clock that is moved by
 * hand, so a window of 300 seconds passes without waiting. The screen saver and dialog tests
 * depend on the Qt event loop, because a D-Bus signal arrives, and a closed dialog is destroyed,
 * while QTest waits.
 */
#include "NotesFakeService.h"

#include "Ostrel/Notes/NoteFileExport.h"
#include "Ostrel/Notes/NoteLock.h"
#include "Ostrel/Notes/NotePermanentDeletion.h"
#include "Ostrel/Notes/NotesSidebar.h"
#include "Ostrel/Design/Dialogs.h"
#include "OstrelKit/Notes/NoteExport.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Strings/Strings.h"

#include "tests/support/DBusSession.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Row order is part of this test: the names handed out for earlier rows decide the number a later
// row gets. The untitled rows show it too, as "...", ".." and an empty title share one fallback
// name and come out plain, with 2 and with 3.
TEST(NoteFileExport, HostileTitlesGiveSafeUniqueNames)
{
    struct Row {
        QString title;
        QString expected;
    };
    const QString longTitle = QString(300, QLatin1Char('w'));
    // Separators and control characters turn into dashes, and dots or blanks at either end are
    // dropped. "../../etc/passwd" first reads as "..-..-etc-passwd" and then loses its leading
    // dots, which leaves "-..-etc-passwd"; dots inside the name stay. The title with an embedded
    // null keeps its tail, because QStringLiteral takes the length from the literal and not from
    // the first null.
    const std::vector<Row> rows{
        {QStringLiteral("Plan"), QStringLiteral("Plan.md")},
        {QStringLiteral("Plan"), QStringLiteral("Plan 2.md")},
        {QStringLiteral("PLAN"), QStringLiteral("PLAN 3.md")},             // names compare without case
        {QStringLiteral("../../etc/passwd"), QStringLiteral("-..-etc-passwd.md")},
        {QStringLiteral("a/b\\c"), QStringLiteral("a-b-c.md")},
        {QStringLiteral("nul\u0000inside"), QStringLiteral("nul-inside.md")},
        {QStringLiteral("line\nbreak\ttab"), QStringLiteral("line-break-tab.md")},
        {QStringLiteral(".hidden"), QStringLiteral("hidden.md")},
        {QStringLiteral("..."), Strings::Notes::untitled() + QStringLiteral(".md")},
        {QStringLiteral(".."), Strings::Notes::untitled() + QStringLiteral(" 2.md")},
        {QString(), Strings::Notes::untitled() + QStringLiteral(" 3.md")},
        {QStringLiteral("   spaced out   "), QStringLiteral("spaced out.md")},
        {QStringLiteral("trailing dots..."), QStringLiteral("trailing dots.md")},
    };
    // uniqueFileName adds the name it returns to this set. Nothing else here does, yet the second
    // "Plan" becomes "Plan 2.md" and "PLAN" skips on to 3. A caller that passed a fresh set per
    // note would get colliding names.
    QSet<QString> taken{QStringLiteral("existing.md")};
    for (const auto &row : rows)
        EXPECT_EQ(NoteExport::uniqueFileName(row.title, QStringLiteral("md"), taken), row.expected)
            << row.title.toStdString();

    // A long title keeps its first 100 user-perceived characters.
    EXPECT_EQ(NoteFileExport::suggestedName(longTitle, QString(), QStringLiteral("md")), QString(100, QLatin1Char('w')) + QStringLiteral(".md"));
    // One visible character made of three emoji and two zero-width joiners: 8 UTF-16 units in a
    // QString, 18 bytes in UTF-8. A cut counted in units or code points could split it.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QString families;
    for (int i = 0; i < 120; ++i)
        families += family;
    // Whole characters only, and still within the file system's 255 bytes per name.
    const QString cut = NoteFileExport::suggestedName(families, QString(), QStringLiteral("md"));
    // Here the byte limit bites before the 100-character one, since 100 families would take 1800
    // bytes. With 3 bytes for ".md", 252 remain, room for at most 14 families of 18 bytes.
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.startsWith(family + family));
    // chopped(3) removes ".md"; what is left must be a multiple of the 8 units of one family, so
    // no half character stands at the end.
    EXPECT_EQ(cut.chopped(3).size() % family.size(), 0);
}

// Replacement is one dash for one character, with no merging: the "*?" that ends the first title
// becomes "--". A dash that replaced something at the end stays, while a dot there would be
// dropped.
TEST(NoteFileExport, NamesReplaceWhatOtherFileSystemsRefuseAfterTheCut)
{
    struct Row {
        QString title;
        QString expected;
    };
    // In the third row the title has 101 characters; the cut keeps 99 x and one colon, so one dash
    // appears and not two. In the fourth, the 100 y fill the limit and ". tail" is gone before any
    // cleaning.
    const std::vector<Row> rows{
        {QStringLiteral("Q3: plan *draft*?"), QStringLiteral("Q3- plan -draft--.txt")},
        {QStringLiteral("\"quoted\" <a|b>"), QStringLiteral("-quoted- -a-b-.txt")},
        // the cut comes first: a forbidden character past the 100th stays out
        {QString(99, QLatin1Char('x')) + QStringLiteral("::"), QString(99, QLatin1Char('x')) + QStringLiteral("-.txt")},
        {QString(100, QLatin1Char('y')) + QStringLiteral(". tail"), QString(100, QLatin1Char('y')) + QStringLiteral(".txt")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(NoteFileExport::suggestedName(row.title, QString(), QStringLiteral("txt")), row.expected) << row.title.toStdString();
}

// The last argument asks for plain text. The tag passed in must not show up in the result, unlike
// in a Markdown export, which opens with front matter.
TEST(NoteFileExport, PlainTextDropsFenceLinesAndKeepsCodeAsWritten)
{
    // The same "---" stands twice on purpose. Inside the fence it is code and is kept; after the
    // fence it is a rule and leaves an empty line. The stars and backticks of the echo line
    // survive for the same reason, while the heading mark and the link address outside the fence
    // go.
    const QString body = QStringLiteral("# Steps\n  - [link](https://x.test)\n```sh\n  echo **not bold** `x`\n---\n```\n---\nafter");
    EXPECT_EQ(NoteFileExport::contents(body, {QStringLiteral("tag")}, true),
              QStringLiteral("Steps\n  - link\n  echo **not bold** `x`\n---\n\nafter"));
}

// One note's export is named after the title the editor shows, which the stored title (empty for
// a note just made) can lag behind.
TEST(NoteFileExport, ASingleNoteIsNamedAfterTheTitleItShows)
{
    // The arguments are stored title, body and extension. The first line of the body, without its
    // Markdown marks, gives the name.
    EXPECT_EQ(NoteFileExport::suggestedName(QString(), QStringLiteral("# Trip checklist\n\n- [ ] passport\n"), QStringLiteral("md")),
              QStringLiteral("Trip checklist.md"));
    // Both are present and differ: the body wins, so an edit whose title has not been stored yet
    // still names the file.
    EXPECT_EQ(NoteFileExport::suggestedName(QStringLiteral("Old name"), QStringLiteral("Trip checklist\nmore"), QStringLiteral("txt")),
              QStringLiteral("Trip checklist.txt"));
    // A body of blank lines shows no title, so the stored one is used; with neither, the untitled
    // text is the last resort. A title taken from the body goes through the same cleaning as a
    // stored one.
    EXPECT_EQ(NoteFileExport::suggestedName(QStringLiteral("Stored"), QStringLiteral("\n\n"), QStringLiteral("md")), QStringLiteral("Stored.md"));
    EXPECT_EQ(NoteFileExport::suggestedName(QString(), QString(), QStringLiteral("md")), Strings::Notes::untitled() + QStringLiteral(".md"));
    EXPECT_EQ(NoteFileExport::suggestedName(QString(), QStringLiteral("# a/../b"), QStringLiteral("md")), QStringLiteral("a-..-b.md"));
}

// Four notes take four different ways through exportAll: one fetched, one with an unsent edit, one
// locked and one whose fetched copy has no body. The counts must keep skipped and failed apart,
// because the notice words them separately.
TEST(NoteFileExport, ExportAllWritesUniqueFilesSkipsLockedNotesAndPrefersUnsavedText)
{
    TempFolder folder;
    // A lower-case file that is already in the folder. It makes the first "Plan" come out as "Plan
    // 2.md", so an export neither overwrites it nor collides with it on a file system that ignores
    // case.
    QFile existing(folder.file(QStringLiteral("plan.md")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    NoteOut a = NotesFakeService::note("a", "Plan", 3, false, {"work"});
    NoteOut b = NotesFakeService::note("b", "Plan", 2);
    NoteOut locked = NotesFakeService::note("l", "Secret", 1, false, {}, true);
    NoteOut bodiless = NotesFakeService::note("x", "Nothing", 0);
    // The note is still listed and can be fetched, but the fetch brings no text. That has to count
    // as failed and not leave an empty file behind.
    bodiless.bodyMD.reset();
    NoteFileExport::Sources sources;
    sources.listNotes = [&]() -> QCoro::Task<std::vector<NoteOut>> { co_return std::vector<NoteOut>{a, b, locked, bodiless}; };
    // nullopt means there is no unsent text and the fetched body is used. An engaged value
    // replaces the body, which the check for the missing "body of b" confirms below.
    sources.pendingContent = [](const QString &id) -> std::optional<QString> {
        return id == QLatin1String("b") ? std::optional<QString>(QStringLiteral("unsent edit")) : std::nullopt;
    };
    sources.fetchNote = [&](QString id) -> QCoro::Task<NoteOut> {
        for (const auto &n : {a, b, locked, bodiless})
            if (n.id == id)
                co_return n;
        // An id outside the list behaves like a note deleted in the meantime: the exception
        // travels through the task to whoever awaits it.
        throw std::runtime_error("gone");
    };
    sources.isUnlocked = [](const QString &) { return false; };
    int reported = 0;
    sources.reportFailure = [&](const std::exception_ptr &) { ++reported; };

    const auto outcome = runTask(NoteFileExport::exportAll(folder.path(), false, sources));
    EXPECT_EQ(outcome.exported, 2);
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(outcome.title, QStringLiteral("Exported 2 notes"));
    EXPECT_EQ(outcome.body, Strings::Notes::lockedNotesSkippedText(1) + QLatin1Char(' ') + Strings::Notes::exportFailedText(1));
    QFile first(folder.file(QStringLiteral("Plan 2.md")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray firstText = first.readAll();
    EXPECT_TRUE(firstText.startsWith("---")) << firstText.constData();   // front matter of the tags
    EXPECT_TRUE(firstText.contains("body of a"));
    QFile second(folder.file(QStringLiteral("Plan 3.md")));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    const QByteArray secondText = second.readAll();
    EXPECT_TRUE(secondText.contains("unsent edit"));
    EXPECT_FALSE(secondText.contains("body of b"));
    // The file that was there before plus the two exported ones. Neither the locked note nor the
    // one without a body may leave a file, and the loop below checks that no file name gives away
    // the locked title.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 3);
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files))
        EXPECT_FALSE(name.contains(QStringLiteral("Secret")));

    // Unreachable service, nothing cached: the notice says there is nothing.
    sources.listNotes = []() -> QCoro::Task<std::vector<NoteOut>> { throw std::runtime_error("offline"); co_return {}; };
    // The co_return after the throw above is never reached, but it makes the lambda a coroutine,
    // so the exception comes out of the awaited task as a real network failure would, and not out
    // of the call itself.
    sources.cachedList = [] { return std::optional<std::vector<NoteOut>>(); };
    const auto empty = runTask(NoteFileExport::exportAll(folder.path(), true, sources));
    EXPECT_EQ(empty.title, Strings::App::noNotesToExport().title);
    // The counter runs over both exports, so this one report belongs to the failed listing; the
    // note without a body was counted in the outcome but not reported here.
    EXPECT_EQ(reported, 1);
}

// "All notes" reads the list a page at a time, as the service gives it: 250 notes, five pinned
// ones on the first page, pages of 100 after the oldest unpinned note held.
TEST(NoteFileExport, ExportAllReadsEveryPageOfTheList)
{
    // Notes 7, 57, 107, 157 and 207 are pinned, which leaves 245 unpinned. The list runs from
    // newest to oldest, and the ids are padded to three digits so that they sort as text in number
    // order.
    std::vector<NoteOut> all;
    for (int i = 0; i < 250; ++i)
        all.push_back(NotesFakeService::note(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')),
                                             QStringLiteral("Note %1").arg(i), 2000 - i, i % 50 == 7));
    // Plays the service's paging. Without a cursor it gives the pinned notes and the first 100
    // unpinned ones; with one it gives the next 100 unpinned notes strictly older than the pair of
    // time and id.
    const auto page = [&all](std::optional<std::pair<QString, QString>> before) {
        std::vector<NoteOut> out;
        int unpinned = 0;
        for (const NoteOut &n : all) {
            if (n.pinned) {
                if (!before)
                    out.push_back(n);
                continue;
            }
            // The id breaks ties between equal times. The note at the cursor itself is left out
            // too, otherwise it would come twice.
            if (before && std::pair(n.updatedAtRaw, n.id) >= *before)
                continue;
            // The loop goes on after the 100th unpinned note instead of stopping, because pinned
            // notes further down, such as 107, still belong on the first page.
            if (unpinned++ < 100)
                out.push_back(n);
        }
        return out;
    };
    NoteFileExport::Sources sources;
    std::vector<std::pair<QString, QString>> asked;
    bool failSecond = false;
    sources.listNotes = [&]() -> QCoro::Task<std::vector<NoteOut>> { co_return page(std::nullopt); };
    sources.listPage = [&](QString before, QString beforeID) -> QCoro::Task<std::vector<NoteOut>> {
        asked.emplace_back(before, beforeID);
        // The cursor is recorded before this check, so the second request, which is the third
        // page, is the one that fails.
        if (failSecond && asked.size() == 2)
            throw std::runtime_error("offline");
        co_return page(std::pair(before, beforeID));
    };
    sources.fetchNote = [&](QString id) -> QCoro::Task<NoteOut> {
        for (const NoteOut &n : all)
            if (n.id == id)
                co_return n;
        throw std::runtime_error("gone");
    };
    int reported = 0;
    sources.reportFailure = [&](const std::exception_ptr &) { ++reported; };

    TempFolder folder;
    const auto outcome = runTask(NoteFileExport::exportAll(folder.path(), true, sources));
    // The pages hold 105, 100 and 45 notes. The first is longer than 100 because of the pinned
    // ones, so its end cannot be judged by its total size.
    EXPECT_EQ(outcome.exported, 250);
    EXPECT_EQ(outcome.title, QStringLiteral("Exported 250 notes"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 250);
    // Each further page after the oldest unpinned note of the one before; the third is short.
    ASSERT_EQ(asked.size(), 2u);
    // Indices 0 to 101 are 102 notes, two of them pinned (7 and 57), so index 101 is the 100th
    // unpinned one. A pinned note as the cursor would start the next page at the wrong place.
    EXPECT_EQ(asked[0], std::pair(all[101].updatedAtRaw, all[101].id));   // the 100th unpinned one
    EXPECT_EQ(reported, 0);

    // A later page that fails is reported; the notes read by then are still exported.
    failSecond = true;
    // The failure is tied to the number of recorded requests; with the two old entries left in, it
    // would never trigger.
    asked.clear();
    TempFolder partial;
    const auto cut = runTask(NoteFileExport::exportAll(partial.path(), true, sources));
    // The first two pages, 105 and 100 notes, were read before the failure.
    EXPECT_EQ(cut.exported, 205);
    EXPECT_EQ(reported, 1);

    // A service that answers the same full page again ends the reading instead of looping.
    sources.listPage = [&](QString, QString) -> QCoro::Task<std::vector<NoteOut>> { co_return page(std::nullopt); };
    TempFolder repeated;
    // The 105 notes of the first page, counted once although the second answer repeats them.
    EXPECT_EQ(runTask(NoteFileExport::exportAll(repeated.path(), true, sources)).exported, 105);
}

// Pictures of a Markdown export are files beside it, linked relatively: one fetch per picture,
// a picture that cannot be had keeps its address and is counted in the notice.
TEST(NoteFileExport, MarkdownPicturesAreWrittenBesideTheNotes)
{
    TempFolder folder;
    const QString chart = QStringLiteral("images/6f9619ff-8b86-d011-b42d-00c04fc964ff/0a1b2c.png");
    const QString gone = QStringLiteral("images/6f9619ff-8b86-d011-b42d-00c04fc964ff/ffee00.jpg");
    NoteOut a = NotesFakeService::note("a", "Report", 2);
    // The multi-argument arg fills both %1 places with the same key, so the chart is linked twice,
    // once with a title. The web picture has another scheme and must pass through untouched.
    a.bodyMD = QStringLiteral("# Report\n\n![chart](ostrel-remote://%1)\n\nagain ![](ostrel-remote://%1 \"Q1\")\n\n"
                              "![lost](ostrel-remote://%2)\n\n![web](https://example.com/x.png)")
                   .arg(chart, gone);
    NoteFileExport::Sources sources;
    sources.listNotes = [&]() -> QCoro::Task<std::vector<NoteOut>> { co_return std::vector<NoteOut>{a}; };
    sources.fetchNote = [&](QString) -> QCoro::Task<NoteOut> { co_return a; };
    QStringList fetched;
    sources.fetchPicture = [&](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        fetched << key;
        if (key == chart)
            co_return QByteArray("\x89PNG chart bytes");
        // No value means the picture could not be had. The note still counts as exported; just the
        // picture is counted as missing.
        co_return std::nullopt;
    };
    const auto outcome = runTask(NoteFileExport::exportAll(folder.path(), false, sources));
    EXPECT_EQ(outcome.exported, 1);
    EXPECT_EQ(outcome.missingPictures, 1);
    EXPECT_EQ(outcome.body, Strings::Notes::picturesNotSavedText(1));
    // The chart is fetched once despite its two links, and the web address is not asked for at
    // all. The order is checked as well: the picture linked last in the text comes first.
    EXPECT_EQ(fetched, (QStringList{gone, chart}));
    // The file takes the last part of the key as its name, inside an attachments folder next to
    // the note.
    QFile picture(folder.file(QStringLiteral("attachments/0a1b2c.png")));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(picture.readAll(), QByteArray("\x89PNG chart bytes"));
    QFile note(folder.file(QStringLiteral("Report.md")));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(note.readAll()),
              QStringLiteral("# Report\n\n![chart](attachments/0a1b2c.png)\n\nagain ![](attachments/0a1b2c.png \"Q1\")\n\n"
                             "![lost](ostrel-remote://%1)\n\n![web](https://example.com/x.png)")
                  .arg(gone));
    // Plain text asks for no picture.
    fetched.clear();
    runTask(NoteFileExport::exportAll(folder.path(), true, sources));
    EXPECT_TRUE(fetched.isEmpty());
}

// Joins a NoteLock to a prompt and a clock the test controls. Both lambdas hold this, so the
// object has to stay where it was made. The plain fields come before lock, which means they are
// set up before it and outlive it.
struct LockBed {
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    bool answer = true;
    int prompts = 0;
    NoteLock lock{[this](QString) -> QCoro::Task<NoteLock::Verdict> {
                      ++prompts;
                      co_return answer;
                  },
                  [this] { return now; }};
};

// The clock on the way through: a opens at 0 s, b at 200 s, and the checks around a's end fall at
// 300, 300.5 and 301 s. The generation counter must move when the set of open notes changes and
// stay put when a call finds nothing to do, with lock on a single note as the exception.
TEST(NoteLock, UnlocksForThreeHundredIdleSecondsPerNote)
{
    LockBed bed;
    NoteLock &lock = bed.lock;
    EXPECT_FALSE(lock.isUnlocked(QStringLiteral("a")));
    bed.answer = false;
    EXPECT_FALSE(runTask(lock.unlock(QStringLiteral("a"), QStringLiteral("unlock this note"))));
    EXPECT_EQ(lock.generation(), 0);
    bed.answer = true;
    EXPECT_TRUE(runTask(lock.unlock(QStringLiteral("a"), QStringLiteral("unlock this note"))));
    EXPECT_EQ(lock.generation(), 1);
    // Already open: no prompt, no longer window.
    EXPECT_TRUE(runTask(lock.unlock(QStringLiteral("a"), QStringLiteral("unlock this note"))));
    // One refused and one accepted prompt; the third unlock found the note open and asked nobody.
    EXPECT_EQ(bed.prompts, 2);

    bed.now = bed.now.addSecs(200);
    EXPECT_TRUE(runTask(lock.unlock(QStringLiteral("b"), QStringLiteral("r"))));
    bed.now = bed.now.addSecs(100);   // a at exactly 300 s
    EXPECT_TRUE(lock.isUnlocked(QStringLiteral("a")));
    bed.now = bed.now.addMSecs(500);   // past the window, within its last whole second
    EXPECT_FALSE(lock.isUnlocked(QStringLiteral("a")));
    bed.now = bed.now.addMSecs(500);
    EXPECT_FALSE(lock.isUnlocked(QStringLiteral("a")));
    // An expired note cannot be renewed, even before pruneExpired has removed it. Otherwise typing
    // into a stale editor would reopen it without asking the owner.
    EXPECT_FALSE(lock.renew(QStringLiteral("a")));
    EXPECT_TRUE(lock.renew(QStringLiteral("b")));   // typing keeps b open
    const int before = lock.generation();
    lock.pruneExpired();
    // Expiry alone does not move the counter; the prune that removes a does.
    EXPECT_EQ(lock.generation(), before + 1);
    lock.pruneExpired();   // nothing more expired
    EXPECT_EQ(lock.generation(), before + 1);
    // This is 551 s. Opened at 200 s, b would have closed after 500 s; the renewal at 301 s
    // carries it to 601 s.
    bed.now = bed.now.addSecs(250);
    EXPECT_TRUE(lock.isUnlocked(QStringLiteral("b")));

    lock.lock(QStringLiteral("nothing-open"));   // still counts
    EXPECT_EQ(lock.generation(), before + 2);
    lock.lockAll();
    EXPECT_FALSE(lock.isUnlocked(QStringLiteral("b")));
    EXPECT_EQ(lock.generation(), before + 3);
    lock.lockAll();   // nothing was open
    EXPECT_EQ(lock.generation(), before + 3);
}

// Each desktop's screen saver says the screen locked under its own name; every one relocks.
TEST(NoteLock, ClosesEveryNoteWhenAnyDesktopsScreenSaverLocks)
{
    DBusSession session(false);
    // Two separate connections, so the signal really crosses the bus from a sender to a listener.
    // The names identify them in the process and are used again to disconnect at the end.
    QDBusConnection listener = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("note-lock"));
    QDBusConnection desktop = QDBusConnection::connectToBus(QString::fromUtf8(session.address()), QStringLiteral("screen-saver"));
    ASSERT_TRUE(listener.isConnected() && desktop.isConnected());
    LockBed bed;
    bed.lock.watchScreenLock(listener);
    // The match rules go to the bus without a reply; a round trip after them means the bus holds
    // them before the first signal is sent.
    ASSERT_TRUE(listener.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
    const auto screenSaver = [&](const QString &path, const QString &interface, bool active) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("ActiveChanged"));
        signal << active;
        desktop.send(signal);
    };
    for (const auto &[path, interface] : {std::pair(QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")),
                                          std::pair(QStringLiteral("/org/mate/ScreenSaver"), QStringLiteral("org.mate.ScreenSaver")),
                                          std::pair(QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"))}) {
        SCOPED_TRACE(interface.toStdString());
        // The clock of the bed stands still in this test, so a note that closes was closed by the
        // signal and not by its 300 seconds.
        ASSERT_TRUE(runTask(bed.lock.unlock(QStringLiteral("a"), QStringLiteral("unlock this note"))));
        screenSaver(path, interface, false);   // the screen woke: nothing closes
        screenSaver(path, interface, true);
        // qWait runs the event loop, without which the signal would not be delivered. The loop
        // gives up after 100 rounds of 50 ms, about five seconds, and ends as soon as the note is
        // closed.
        for (int waited = 0; waited < 100 && bed.lock.isUnlocked(QStringLiteral("a")); ++waited)
            QTest::qWait(50);
        EXPECT_FALSE(bed.lock.isUnlocked(QStringLiteral("a")));
        const int generation = bed.lock.generation();
        ASSERT_TRUE(runTask(bed.lock.unlock(QStringLiteral("a"), QStringLiteral("unlock this note"))));
        screenSaver(path, interface, false);
        // There is no change to wait for when nothing should happen, so a fixed pause gives a
        // wrong reaction time to show. The counter may have moved by one, for the unlock itself.
        QTest::qWait(100);
        EXPECT_TRUE(bed.lock.isUnlocked(QStringLiteral("a"))) << "a screen saver going away locks nothing";
        EXPECT_EQ(bed.lock.generation(), generation + 1);
        // Closes the note so that the next screen saver does not start with one left open.
        bed.lock.lockAll();
    }
    listener.disconnectFromBus(QStringLiteral("note-lock"));
    desktop.disconnectFromBus(QStringLiteral("screen-saver"));
}

} // namespace
} // namespace ostrel::test

namespace ostrel::test {

// The question before a deletion for good names the note ("Untitled" when it has no title); only
// its destructive button deletes, and Cancel leaves the note alone.
// Deleting a category asks in the app's dialog: Cancel first, then the destructive button.
TEST(NoteCategoryDeletion, AsksInTheAppDialogAndDeletesOnlyOnTheDestructiveButton)
{
    QWidget parent;
    parent.show();
    int deleted = 0;
    // The QPointer turns null when the dialog is destroyed, which is how the test sees that a
    // button has closed it.
    QPointer<AppDialogPresentation> dialog = NotesSidebar::askToDeleteCategory(&parent, [&] { ++deleted; });
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->presented());
    QStringList texts;
    for (auto *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Delete category?")));
    EXPECT_TRUE(texts.contains(QStringLiteral("All notes will be kept. Notes with no other category will appear in Uncategorized.")));
    std::vector<DialogActionButton *> buttons;
    for (auto *b : dialog->findChildren<DialogActionButton *>())
        buttons.push_back(b);
    ASSERT_EQ(buttons.size(), 2u);
    // findChildren follows the object tree and not the layout, so the buttons are put in
    // left-to-right order before their places are checked.
    std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    EXPECT_EQ(buttons[0]->role(), ButtonRole::cancel);
    EXPECT_EQ(buttons[1]->role(), ButtonRole::destructive);
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Delete category"));
    buttons[0]->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 2000));
    // Checked after the dialog is gone, so a callback run while it closes would be noticed too.
    EXPECT_EQ(deleted, 0);

    dialog = NotesSidebar::askToDeleteCategory(&parent, [&] { ++deleted; });
    for (auto *b : dialog->findChildren<DialogActionButton *>())
        if (b->role() == ButtonRole::destructive)
            b->trigger();
    // Checked before any further waiting: the callback has to run within trigger, not at some
    // later turn of the event loop.
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 2000));
}

// Goes through the dialog twice, once with an untitled note that is cancelled and once with a
// titled one that is deleted, sharing one counter so that a deletion in the first round would also
// spoil the second.
TEST(NotePermanentDeletion, AsksByTheNotesTitleAndDeletesOnlyOnTheDestructiveButton)
{
    const auto labels = [](QWidget *dialog) {
        QStringList texts;
        for (auto *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    };
    // Gives nullptr when no button has the role, so the result is asserted before it is triggered.
    const auto button = [](QWidget *dialog, ButtonRole role) -> DialogActionButton * {
        for (auto *b : dialog->findChildren<DialogActionButton *>())
            if (b->role() == role)
                return b;
        return nullptr;
    };
    QWidget parent;
    parent.show();
    NoteOut untitled;
    untitled.id = QStringLiteral("n1");
    int deleted = 0;
    QPointer<AppDialogPresentation> dialog = askToDeleteNotePermanently(untitled, &parent, [&] { ++deleted; });
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->presented());
    EXPECT_TRUE(labels(dialog).contains(QStringLiteral("Permanently delete \u201CUntitled\u201D?")));
    EXPECT_TRUE(labels(dialog).contains(QStringLiteral("This can't be undone.")));
    ASSERT_TRUE(button(dialog, ButtonRole::cancel));
    button(dialog, ButtonRole::cancel)->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 2000));
    EXPECT_EQ(deleted, 0);

    NoteOut titled = untitled;
    titled.title = QStringLiteral("Budget");
    dialog = askToDeleteNotePermanently(titled, &parent, [&] { ++deleted; });
    EXPECT_TRUE(labels(dialog).contains(QStringLiteral("Permanently delete \u201CBudget\u201D?")));
    DialogActionButton *remove = button(dialog, ButtonRole::destructive);
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->text(), QStringLiteral("Delete permanently"));
    remove->trigger();
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog; }, 2000));
}

} // namespace ostrel::test

namespace ostrel::test {
namespace {

// Where this desktop cannot ask the owner (no polkit, no authentication agent), an unlock says
// why instead of doing nothing, and no note is locked that could not be opened again.
TEST(NoteLock, SaysWhyTheOwnerCannotBeAskedAndRefusesToLockThere)
{
    NoteLock::Verdict answer = NoteLock::Verdict::cannotAsk(QStringLiteral("no agent"));
    // The verdict is read through a reference at the moment of asking, so assigning to answer
    // changes what the same lock hears next.
    NoteLock lock([&answer](QString) -> QCoro::Task<NoteLock::Verdict> { co_return NoteLock::Verdict(answer); });
    int changes = 0;
    QObject::connect(&lock, &NoteLock::changed, [&changes] { ++changes; });

    EXPECT_FALSE(runTask(lock.unlock(QStringLiteral("a"), QStringLiteral("unlock this note"))));
    EXPECT_EQ(lock.problem(), QStringLiteral("no agent"));
    // The note stays closed, but the signal must still fire, since the problem text is what has
    // changed for a view to show.
    EXPECT_EQ(changes, 1);
    // lockRefusal has three results: a text says why the owner cannot be asked, an empty text says
    // the owner declined, and nullopt lets the lock go ahead.
    EXPECT_EQ(runTask(lock.lockRefusal(QStringLiteral("lock this note"))), std::optional<QString>(QStringLiteral("no agent")));

    answer = NoteLock::Verdict(false);   // asked, and declined
    // An optional that holds an empty string is still a refusal. A caller has to test whether
    // there is a value, not whether the text is empty.
    EXPECT_EQ(runTask(lock.lockRefusal(QStringLiteral("lock this note"))), std::optional<QString>(QString()));
    // Being asked at all proves that asking works here, so the earlier "no agent" must not linger.
    EXPECT_TRUE(lock.problem().isEmpty());

    answer = NoteLock::Verdict(true);
    EXPECT_EQ(runTask(lock.lockRefusal(QStringLiteral("lock this note"))), std::nullopt);
    EXPECT_FALSE(lock.isUnlocked(QStringLiteral("a")));   // confirming a lock opens nothing
    EXPECT_TRUE(runTask(lock.unlock(QStringLiteral("a"), QStringLiteral("unlock this note"))));
    EXPECT_TRUE(lock.problem().isEmpty());
}

} // namespace
} // namespace ostrel::test
