// Preparation drafts: the local files (names, content, modes, what a failed read leaves behind)
// and the drafts the registry hands out (keys, accounts, reads racing edits, retirement).

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Meetings/LocalMeetingPreparationStore.h"
#include "OstrelKit/Meetings/MeetingPreparationDrafts.h"

#include "tests/support/TempFolder.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ostrel;

namespace {

const QString kServer = QStringLiteral("https://ostrel.example");

UpcomingEvent desktopEvent(const char *local = "cal-1:event-7", double start = 1'800'000'000)
{
    UpcomingEvent e;
    e.localEventID = QString::fromLatin1(local);
    e.title = QStringLiteral("Standup");
    e.startsAt = Date::fromUnixSeconds(start);
    e.endsAt = e.startsAt.addingSeconds(1800);
    return e;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

mode_t fileMode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

class Preparation : public ::testing::Test {
protected:
    test::TempFolder folder;
    LocalMeetingPreparationStore local{folder.file(QStringLiteral("prep/local-meeting-preparation")), kServer};
    std::optional<QString> account = QStringLiteral("user-1");

    // The service side: what it holds, how long a read takes, what was saved.
    std::map<QString, QString> cachedBodies;
    std::optional<QString> serviceBody;
    bool serviceFails = false;
    std::vector<std::pair<QString, QString>> saved;

    MeetingPreparationDrafts drafts{repository(), local, [this] { return account; }};

    MeetingPreparationDrafts::Repository repository()
    {
        MeetingPreparationDrafts::Repository r;
        r.cachedBody = [this](const QString &key) -> std::optional<QString> {
            const auto found = cachedBodies.find(key);
            return found == cachedBodies.end() ? std::nullopt : std::optional<QString>(found->second);
        };
        r.loadBody = [this](QString) -> QCoro::Task<std::optional<QString>> {
            Preparation *self = this;
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            if (self->serviceFails)
                throw std::runtime_error("offline");
            co_return std::optional<QString>(self->serviceBody);
        };
        // As the preparation store does: a saved body is what its cache answers from then on.
        r.save = [this](const QString &key, const QString &body) {
            saved.emplace_back(key, body);
            cachedBodies[key] = body;
        };
        return r;
    }
};

} // namespace

TEST_F(Preparation, FileNamesAreTheScopeKeyAndTheEventHash)
{
    const UpcomingEvent event = desktopEvent();
    const QString stem = local.fileStem(event, QStringLiteral("user-1"));
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(event.id().toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(stem, WorkSessionScope::key(kServer, QStringLiteral("user-1")) + QLatin1Char('-') + hash);
    EXPECT_EQ(stem.size(), 129);
    EXPECT_EQ(local.filePath(event, QStringLiteral("user-1")), local.directory + QLatin1Char('/') + stem + QStringLiteral(".md"));

    // The scope part is shared by every event of one account; the start is part of the identity.
    const QString later = local.fileStem(desktopEvent("cal-1:event-7", 1'800'003'600), QStringLiteral("user-1"));
    EXPECT_EQ(later.left(64), stem.left(64));
    EXPECT_NE(later, stem);
    EXPECT_NE(local.fileStem(event, QStringLiteral("user-2")).left(64), stem.left(64));

    EXPECT_EQ(hexPairs(QByteArray::fromHex("00ff0a")), (QStringList{"00", "ff", "0a"}));
}

TEST_F(Preparation, LocalFilesHoldTheBodyExactlyAndStayPrivate)
{
    const UpcomingEvent event = desktopEvent();
    const QString user = QStringLiteral("user-1");
    const QString path = local.filePath(event, user);

    EXPECT_EQ(local.read(event, user), QString());
    local.write(QStringLiteral("  \n"), event, user);
    EXPECT_FALSE(QFileInfo::exists(path)) << "a blank body never creates a file";

    local.write(QStringLiteral("agenda ✓"), event, user);
    EXPECT_EQ(fileBytes(path), QStringLiteral("agenda ✓").toUtf8());
    EXPECT_EQ(fileMode(path), 0600u);
    EXPECT_EQ(fileMode(local.directory), 0700u);
    EXPECT_EQ(local.read(event, user), QStringLiteral("agenda ✓"));

    local.write(QString(), event, user);
    EXPECT_EQ(fileBytes(path), QByteArray()) << "a blank body overwrites an existing file";

    UpcomingEvent conflicted = event;
    conflicted.identityResolution = QStringLiteral("conflict");
    EXPECT_THROW(local.write(QStringLiteral("x"), conflicted, user), PreparationUnavailable);
    UpcomingEvent serviceOnly;
    EXPECT_THROW(local.write(QStringLiteral("x"), serviceOnly, user), PreparationUnavailable);
    EXPECT_EQ(local.read(serviceOnly, user), QString());
}

TEST_F(Preparation, CountsTheAccountsEventsWhoseNotesTheSignOutWouldDelete)
{
    const QString user = QStringLiteral("user-1");
    EXPECT_EQ(local.countWithText(user), 0) << "no folder yet";
    local.write(QStringLiteral("agenda"), desktopEvent("cal-1:a"), user);
    local.write(QStringLiteral("questions"), desktopEvent("cal-1:b"), user);
    local.write(QStringLiteral("x"), desktopEvent("cal-1:c"), user);
    local.write(QString(), desktopEvent("cal-1:c"), user);   // emptied again: nothing to lose
    local.write(QStringLiteral("theirs"), desktopEvent("cal-1:a"), QStringLiteral("user-2"));
    LocalMeetingPreparationStore otherServer{local.directory, QStringLiteral("https://other.example")};
    otherServer.write(QStringLiteral("elsewhere"), desktopEvent("cal-1:d"), user);
    EXPECT_EQ(local.countWithText(user), 2);

    // A file that does not read may hold anything: it is counted.
    QFile broken(local.filePath(desktopEvent("cal-1:c"), user));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\xff\xfe");
    broken.close();
    EXPECT_EQ(local.countWithText(user), 3);
}

// A file an earlier version kept that will not read: the read fails and says so, the file is
// left as it is, and the editor stays writable, its edits going to the service.
TEST_F(Preparation, AnUnreadableEarlierFileIsLeftAndTheEditsGoToTheService)
{
    const UpcomingEvent event = desktopEvent();
    const QString path = local.filePath(event, *account);
    QDir().mkpath(local.directory);
    const QByteArray damaged("notes from last week \xff\xfe broken");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    EXPECT_THROW(local.read(event, *account), PreparationUnreadable);

    auto draft = drafts.draft(event);
    ASSERT_TRUE(draft);
    runTask(draft->load());
    EXPECT_TRUE(draft->loaded());
    EXPECT_TRUE(draft->loadFailed());
    EXPECT_EQ(draft->body(), QString());

    draft->update(QStringLiteral("n"));
    EXPECT_FALSE(draft->saveFailed());
    EXPECT_EQ(saved, (std::vector<std::pair<QString, QString>>{{desktopOccurrenceKey(event, *account), QStringLiteral("n")}}));
    EXPECT_EQ(fileBytes(path), damaged);
}

TEST_F(Preparation, DraftsByEventIdentity)
{
    UpcomingEvent conflicted;
    conflicted.occurrenceID = QUuid::createUuid();
    conflicted.identityResolution = QStringLiteral("conflict");
    EXPECT_FALSE(drafts.draft(conflicted)) << "conflict wins over an occurrence id";
    EXPECT_FALSE(drafts.draft(UpcomingEvent{})) << "no occurrence and no desktop identity";

    // Two events with one occurrence share the draft, keyed by the lower-case UUID.
    const QUuid occurrence = QUuid::fromString(QStringLiteral("3C1D2E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F"));
    UpcomingEvent a, b;
    a.occurrenceID = b.occurrenceID = occurrence;
    b.title = QStringLiteral("renamed");
    auto first = drafts.draft(a);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->occurrenceID(), QStringLiteral("3c1d2e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f"));
    EXPECT_EQ(drafts.draft(b), first);

    // A desktop event: the same draft for the same account; another account gets another file
    // and the first draft stops being current.
    auto mine = drafts.draft(desktopEvent());
    ASSERT_TRUE(mine);
    EXPECT_EQ(drafts.draft(desktopEvent()), mine);
    EXPECT_FALSE(mine->isExpanded());
    account = QStringLiteral("user-2");
    EXPECT_FALSE(mine->isCurrent());
    auto theirs = drafts.draft(desktopEvent());
    ASSERT_TRUE(theirs);
    EXPECT_NE(theirs->occurrenceID(), mine->occurrenceID());
    account.reset();
    EXPECT_FALSE(drafts.draft(desktopEvent())) << "signed out: no desktop draft";
}

TEST_F(Preparation, ServiceDraftsStartFromTheCacheAndSaveEveryEdit)
{
    const QUuid blank = QUuid::createUuid(), filled = QUuid::createUuid();
    cachedBodies[blank.toString(QUuid::WithoutBraces)] = QStringLiteral(" \n");
    cachedBodies[filled.toString(QUuid::WithoutBraces)] = QStringLiteral("- agenda");
    EXPECT_FALSE(drafts.draft(blank)->isExpanded());
    auto draft = drafts.draft(filled);
    EXPECT_TRUE(draft->isExpanded());
    EXPECT_EQ(draft->body(), QStringLiteral("- agenda"));

    serviceBody = QStringLiteral("- from the service");
    runTask(draft->load());
    EXPECT_EQ(draft->body(), QStringLiteral("- from the service"));
    EXPECT_TRUE(saved.empty()) << "a read never writes";

    draft->update(QStringLiteral("a"));
    draft->update(QStringLiteral("ab"));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.back(), std::make_pair(draft->occurrenceID(), QStringLiteral("ab")));
    EXPECT_EQ(draft->revision(), 2);

    drafts.invalidateAll();
    EXPECT_TRUE(drafts.drafts().empty());
    draft->update(QStringLiteral("after sign-out"));
    EXPECT_EQ(draft->body(), QStringLiteral("ab"));
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(Preparation, AReadNeverReplacesAnEditMadeWhileItRan)
{
    auto draft = drafts.draft(QUuid::createUuid());
    serviceBody = QStringLiteral("stored");
    auto loading = draft->load();
    EXPECT_TRUE(draft->isLoading());
    draft->update(QStringLiteral("typed"));
    runTask(std::move(loading));
    EXPECT_EQ(draft->body(), QStringLiteral("typed"));
    EXPECT_FALSE(draft->loaded()) << "the dropped read leaves the draft to be read again";
    EXPECT_FALSE(draft->isLoading());

    // A failed read keeps the body; a blank draft reads again only while its save has not failed.
    auto blank = drafts.draft(QUuid::createUuid());
    serviceFails = true;
    runTask(blank->load());
    EXPECT_TRUE(blank->loaded());
    EXPECT_TRUE(blank->loadFailed());
    serviceFails = false;
    serviceBody = QStringLiteral("back online");
    runTask(blank->reloadIfEmpty());
    EXPECT_EQ(blank->body(), QStringLiteral("back online"));
    EXPECT_FALSE(blank->loadFailed());
}

// A desktop event's notes are kept by the service under the event's occurrence key, like every
// other preparation: nothing is written here, a sign-out (the registry retired, the files
// purged) leaves nothing of them, and the next sign-in reads them back. Notes an earlier version
// kept in a file here go to the service at the first read, and the file goes.
TEST_F(Preparation, DesktopEventNotesAreKeptByTheServiceUnderTheEventsKey)
{
    const UpcomingEvent event = desktopEvent();
    const QString key = desktopOccurrenceKey(event, *account);
    EXPECT_TRUE(QUuid::fromString(key).version() == QUuid::Sha1 && key == key.toLower()) << key.toStdString();
    EXPECT_EQ(desktopOccurrenceKey(desktopEvent(), *account), key) << "the same at every sign-in";
    EXPECT_NE(desktopOccurrenceKey(event, QStringLiteral("user-2")), key);
    EXPECT_NE(desktopOccurrenceKey(desktopEvent("cal-1:event-7", 1'800'003'600), *account), key);

    auto draft = drafts.draft(event);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->occurrenceID(), key);
    runTask(draft->load());
    EXPECT_EQ(draft->body(), QString());
    draft->update(QStringLiteral("- ask about the budget"));
    EXPECT_EQ(saved, (std::vector<std::pair<QString, QString>>{{key, QStringLiteral("- ask about the budget")}}));
    EXPECT_FALSE(QFileInfo::exists(local.filePath(event, *account))) << "nothing of it on this computer";

    // Signed out and in again: the service answers with what it was sent.
    drafts.invalidateAll();
    cachedBodies.clear();
    serviceBody = QStringLiteral("- ask about the budget");
    auto again = drafts.draft(event);
    ASSERT_NE(again, draft);
    runTask(again->load());
    EXPECT_EQ(again->body(), QStringLiteral("- ask about the budget"));
    EXPECT_TRUE(again->isExpanded());

    // An earlier version's file: sent at the first read, then removed.
    const UpcomingEvent older = desktopEvent("cal-1:event-9");
    local.write(QStringLiteral("written before the update"), older, *account);
    serviceBody.reset();
    saved.clear();
    auto migrated = drafts.draft(older);
    runTask(migrated->load());
    EXPECT_EQ(migrated->body(), QStringLiteral("written before the update"));
    EXPECT_EQ(saved, (std::vector<std::pair<QString, QString>>{{desktopOccurrenceKey(older, *account), QStringLiteral("written before the update")}}));
    EXPECT_FALSE(QFileInfo::exists(local.filePath(older, *account)));
    EXPECT_EQ(local.countWithText(*account), 0) << "the sign-out has nothing here to warn of";
}
