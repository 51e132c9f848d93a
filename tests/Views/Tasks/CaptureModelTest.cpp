/*
 * Exercises the capture model and the share intake without network, database or windows, by giving
 * each a struct of lambdas that stand for its services. The capture tests type a line, submit or
 * dismiss it, then check what reached the recorder: created tasks, notes, notices and the number
 * of dismissals. The intake tests drop real files into a temporary inbox folder and check which
 * were turned into notes, which were deleted and which were left. The lambdas write into a
 * recorder or fixture by reference, so that object has to outlive the model or intake using it.
 * The clock is fixed, which makes the dates expected from words like "friday" constant.
 */
#include "Ostrel/Tasks/CaptureModel.h"
#include "Ostrel/Tasks/ShareIntake.h"
#include "OstrelKit/Strings/Strings.h"
#include <QtCore/QDateTime>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ostrel;
using Category = QuickAddParser::Category;

namespace {

// The system key is what marks a list as the fallback: in these tests a task line that names no
// known list lands in the one keyed "inbox".
TaskListOut captureList(std::int64_t id, QString name, std::optional<QString> systemKey = std::nullopt)
{
    TaskListOut l;
    l.id = id;
    l.name = std::move(name);
    l.systemKey = std::move(systemKey);
    return l;
}

// Holds both what the services received and the switches that make them fail. The lambdas read the
// switches at each call, so a test may flip one halfway, as the note test does with failNote.
// Declare it before the model so that it is destroyed after it.
struct CaptureRecorder {
    std::vector<CaptureModel::NewTask> created;
    std::vector<std::pair<QString, QString>> notices;
    std::vector<std::pair<QString, bool>> notes;
    bool failCreate = false;
    bool failNote = false;
    bool offline = false;
    int dismissed = 0;
};

// Thursday 14 May 2026, 10:00 in Berlin.
const Date kCaptureNow = *GregorianCalendar(QStringLiteral("Europe/Berlin")).date(2026, 5, 14, 10);

CaptureModel::Services captureServices(CaptureRecorder &r)
{
    CaptureModel::Services s;
    // The body never suspends and a QCoro task starts running when called, so the lists are ready
    // as soon as the call returns. That is why tests using this service can check the model
    // without spinning the event loop. The throw stays inside the task and surfaces where the
    // result is awaited.
    s.fetchLists = [&r]() -> QCoro::Task<std::vector<TaskListOut>> {
        if (r.offline)
            throw std::runtime_error("offline");
        co_return std::vector<TaskListOut>{captureList(1, "Inbox", QStringLiteral("inbox")), captureList(2, "Home")};
    };
    // Id 9 is not among the fetched ids 1 and 2, so a task filed under 9 proves that the cached
    // lists were used.
    s.cachedLists = [] { return std::vector<TaskListOut>{captureList(9, "Cached", QStringLiteral("inbox"))}; };
    s.createTask = [&r](CaptureModel::NewTask task) -> QCoro::Task<TaskOut> {
        // Fails before recording, so a refused task leaves created empty.
        if (r.failCreate)
            throw std::runtime_error("disk full");
        r.created.push_back(task);
        TaskOut out;
        out.id = task.id;
        out.title = task.title;
        out.dueAt = task.due;
        co_return out;
    };
    // The text is recorded even when failNote makes the call report failure, so the size of notes
    // counts attempts, not kept notes.
    s.captureNote = [&r](const QString &text, bool open) {
        r.notes.emplace_back(text, open);
        return !r.failNote;
    };
    s.postNotice = [&r](const QString &title, const QString &body) { r.notices.emplace_back(title, body); };
    s.now = [] { return kCaptureNow; };
    s.timeZone = QStringLiteral("Europe/Berlin");
    return s;
}

// Returns a model with its lists already requested by prepareForPresentation. The dismiss callback
// is set first, so each closing of the panel is counted. It keeps a reference to the recorder.
std::unique_ptr<CaptureModel> presentedCapture(CaptureRecorder &r)
{
    auto model = std::make_unique<CaptureModel>(captureServices(r));
    model->setDismiss([&r] { ++r.dismissed; });
    model->prepareForPresentation();
    return model;
}

} // namespace

TEST(CaptureModel, CreatesTheParsedTaskAndAnnouncesIt)
{
    CaptureRecorder r;
    auto model = presentedCapture(r);
    ASSERT_EQ(model->lists().size(), 2u);
    // All four parts leave the title: "friday" is the day after the fixed Thursday, so with "9am"
    // the due date is 15 May 09:00 and the notice calls it Tomorrow; "#Home" matches list 2 and
    // "!high" becomes priority 3.
    model->setText(QStringLiteral("Pay rent friday 9am #Home !high"));
    model->submit();
    ASSERT_EQ(r.created.size(), 1u);
    EXPECT_EQ(r.created[0].title, QStringLiteral("Pay rent"));
    EXPECT_EQ(r.created[0].listID, 2);
    EXPECT_EQ(r.created[0].priority, 3);
    EXPECT_EQ(r.created[0].due, GregorianCalendar(QStringLiteral("Europe/Berlin")).date(2026, 5, 15, 9));
    EXPECT_EQ(r.dismissed, 1);
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0].first, QStringLiteral("Pay rent"));
    EXPECT_TRUE(r.notices[0].second.startsWith(QStringLiteral("Added to Home \u00B7 Tomorrow")));
}

// Return never makes a list: an unmatched "#Garden" stays in the title and the task goes to the
// Inbox. The "New list" chip makes it; once the lists are read again the line names it.
TEST(CaptureModel, ReturnFilesAnUnmatchedListNameInTheInboxAndTheChipMakesTheList)
{
    CaptureRecorder r;
    CaptureModel::Services services = captureServices(r);
    // Shared by reference between the two services below: what createList appends is what the next
    // fetchLists returns, as with a real server.
    std::vector<TaskListOut> served{captureList(1, "Inbox", QStringLiteral("inbox"))};
    // Copies: a returned lvalue would be moved from.
    services.fetchLists = [&served]() -> QCoro::Task<std::vector<TaskListOut>> { co_return std::vector<TaskListOut>(served); };
    QStringList made;
    services.createList = [&made, &served](QString name) -> QCoro::Task<TaskListOut> {
        made << name;
        served.push_back(captureList(7, name));
        co_return TaskListOut(served.back());
    };
    auto model = std::make_unique<CaptureModel>(std::move(services));
    model->setDismiss([&r] { ++r.dismissed; });
    model->prepareForPresentation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->lists().empty(); }, 2000));
    model->setText(QStringLiteral("Plant roses #Garden tomorrow !low"));
    ASSERT_EQ(model->parse().unmatchedListName, QStringLiteral("Garden"));
    model->submit();
    // Checked before waiting for the task: the panel closes on Return, not when the creation
    // finishes.
    EXPECT_EQ(r.dismissed, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.created.empty(); }, 2000));
    EXPECT_TRUE(made.isEmpty()) << "Return made a list";
    EXPECT_EQ(r.created[0].title, QStringLiteral("Plant roses #Garden"));
    EXPECT_EQ(r.created[0].listID, 1);
    EXPECT_EQ(r.created[0].priority, 1);
    // A day without a time of day is due at its last minute, so "tomorrow" gives 15 May 23:59.
    EXPECT_EQ(r.created[0].due, GregorianCalendar(QStringLiteral("Europe/Berlin")).date(2026, 5, 15, 23, 59));
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_TRUE(r.notices[0].second.startsWith(QStringLiteral("Added to Inbox"))) << r.notices[0].second.toStdString();

    model->prepareForPresentation();
    model->setText(QStringLiteral("Seeds #Garden"));
    model->createList(QStringLiteral("Garden"));
    // Id 7 can be found only after the model has fetched the lists again, so waiting for the parse
    // to report it covers both the creation and the second read. Submitting earlier could still
    // file the task in the Inbox.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->parse().listID == 7; }, 2000)) << "the lists were not read again";
    EXPECT_EQ(made, QStringList{QStringLiteral("Garden")});
    model->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.created.size() == 2; }, 2000));
    EXPECT_EQ(r.created[1].title, QStringLiteral("Seeds"));
    EXPECT_EQ(r.created[1].listID, 7);
}

TEST(CaptureModel, ReturnDoesNothingWithoutATitleOrAList)
{
    CaptureRecorder r;
    r.offline = true;
    auto model = std::make_unique<CaptureModel>([&] {
        auto s = captureServices(r);
        // Replaces the cached fallback as well. With the fetch failing too, the model has no list
        // from either source, and the line must be neither sent nor dismissed.
        s.cachedLists = [] { return std::nullopt; };
        return s;
    }());
    model->setDismiss([&r] { ++r.dismissed; });
    model->prepareForPresentation();
    model->setText(QStringLiteral("call Sam"));
    model->submit();   // no inbox loaded, no list named
    model->setText(QStringLiteral("friday"));
    model->submit();   // only a date
    EXPECT_TRUE(r.created.empty());
    EXPECT_EQ(r.dismissed, 0);
}

TEST(CaptureModel, OfflineUsesTheCachedLists)
{
    CaptureRecorder r;
    r.offline = true;
    auto model = presentedCapture(r);
    ASSERT_EQ(model->lists().size(), 1u);
    model->setText(QStringLiteral("call Sam"));
    model->submit();
    ASSERT_EQ(r.created.size(), 1u);
    EXPECT_EQ(r.created[0].listID, 9);
}

// A list that could not be made is logged (without its name) and the lists are read again.
TEST(CaptureModel, AFailedNewListIsLoggedAndTheListsReadAgain)
{
    CaptureRecorder r;
    CaptureModel::Services services = captureServices(r);
    int reads = 0;
    services.fetchLists = [&reads]() -> QCoro::Task<std::vector<TaskListOut>> {
        ++reads;
        co_return std::vector<TaskListOut>{captureList(1, "Inbox", QStringLiteral("inbox"))};
    };
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. Without
    // it the exception would leave the call itself instead of being carried by the returned task.
    services.createList = [](QString) -> QCoro::Task<TaskListOut> { throw std::runtime_error("refused"); co_return TaskListOut{}; };
    CaptureModel model(std::move(services));
    model.loadLists();
    QTest::qWait(0);
    // Taken after the first load has settled, so the later check counts just the read caused by
    // the failed creation.
    const int before = reads;
    // A Qt message handler is a plain function pointer, so its lambda cannot capture; a static is
    // how it reaches the list. It outlives the test body, hence the clear before use when tests
    // are repeated in one process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    model.createList(QStringLiteral("Private name"));
    QTest::qWait(0);
    // Put back before the checks, so that messages from then on reach the usual handler again. In
    // between, messages other than warnings are swallowed.
    qInstallMessageHandler(previous);
    EXPECT_EQ(reads, before + 1);
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(warnings.first().contains(QLatin1String("refused")));
    // List names are the user's own text and must stay out of the log, whereas the error's reason
    // belongs in it.
    EXPECT_FALSE(warnings.first().contains(QLatin1String("Private name")));
}

TEST(CaptureModel, FailedTaskIsReportedAndTheNextCaptureStartsEmpty)
{
    CaptureRecorder r;
    r.failCreate = true;
    auto model = presentedCapture(r);
    model->setText(QStringLiteral("Buy milk"));
    model->submit();
    EXPECT_EQ(r.dismissed, 1);
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0].first, QStringLiteral("Couldn't add task"));
    EXPECT_FALSE(r.notices[0].second.isEmpty());
    // The panel closed before the send; a failed line is not offered again.
    model->prepareForPresentation();
    EXPECT_TRUE(model->text().isEmpty());
    EXPECT_EQ(model->mode(), CaptureMode::task);
}

// A rejection is tied to the words of the phrase, not to their position: "friday" stays rejected
// after "now" pushes it four characters on, while "tomorrow" is a different phrase and is parsed
// again.
TEST(CaptureModel, RejectedDateHoldsOnlyForTheSamePhrase)
{
    CaptureRecorder r;
    auto model = presentedCapture(r);
    model->setText(QStringLiteral("call Sam friday"));
    ASSERT_TRUE(model->parse().dueAt);
    model->clearDue();
    EXPECT_FALSE(model->parse().dueAt);
    model->setText(QStringLiteral("call Sam now friday"));   // typing elsewhere keeps it rejected
    EXPECT_FALSE(model->parse().dueAt);
    model->setText(QStringLiteral("call Sam now tomorrow"));
    EXPECT_TRUE(model->parse().dueAt);
}

TEST(CaptureModel, PickedDueFollowsItsPhraseAndModeSwitchForgetsIt)
{
    CaptureRecorder r;
    auto model = presentedCapture(r);
    model->setText(QStringLiteral("call Sam friday"));
    // Ten days after the fixed now, 24 May 10:00, so it cannot be mistaken for the 15 May that
    // "friday" parses to. The picked date replaces that phrase's date and is dropped once the
    // phrase is deleted from the line.
    const Date picked = kCaptureNow.addingSeconds(86400 * 10);
    model->applyPickedDue(picked, model->parse());
    EXPECT_EQ(model->effectiveDue(model->parse()), picked);
    model->setText(QStringLiteral("call Sam"));
    EXPECT_FALSE(model->dueOverride());

    model->setText(QStringLiteral("call Sam @a @b friday"));
    ASSERT_EQ(model->parse().tags.size(), 2u);
    // Rejecting works on the whole category: both "@a" and "@b" stop being tags at once, though
    // their text stays in the line. The rejection survives the switch to note mode and is cleared
    // on the way back to task mode.
    model->rejectCategory(Category::tag);
    EXPECT_TRUE(model->parse().tags.empty());
    model->toggleMode();
    EXPECT_EQ(model->mode(), CaptureMode::note);
    EXPECT_EQ(model->disabled().count(Category::tag), 1u);
    model->toggleMode();
    EXPECT_TRUE(model->disabled().empty());
    EXPECT_EQ(model->text(), QStringLiteral("call Sam @a @b friday"));
}

TEST(CaptureModel, NoteModeSubmitsAndSavesOnDismiss)
{
    CaptureRecorder r;
    auto model = presentedCapture(r);
    model->setText(QStringLiteral("an idea"));
    model->saveNoteOnDismiss();   // task mode: an unfinished task line is not saved
    EXPECT_TRUE(r.notes.empty());
    model->toggleMode();
    model->submit();
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_FALSE(r.notes[0].second);
    EXPECT_EQ(r.dismissed, 1);

    // A note that could not be kept leaves the panel up, and its text returns next time.
    r.failNote = true;
    // The failure still holds for the save on dismiss below, so neither attempt keeps the note.
    // The next presentation therefore restores mode and text instead of starting empty, unlike a
    // failed task line.
    model->submit();
    EXPECT_EQ(r.dismissed, 1);
    model->saveNoteOnDismiss();
    model->prepareForPresentation();
    EXPECT_EQ(model->mode(), CaptureMode::note);
    EXPECT_EQ(model->text(), QStringLiteral("an idea"));
}

namespace {

// A temporary inbox plus a record of what the intake did. The member order matters: inbox is built
// from root, so root must be declared before it. The folder and its contents are removed when the
// fixture is destroyed.
struct IntakeFixture {
    QTemporaryDir root;
    QString inbox = root.path() + QStringLiteral("/ShareInbox");
    std::vector<QString> saved;
    std::vector<QString> uploads;
    std::vector<QString> revealed;
    std::vector<std::pair<QString, QString>> notices;
    int dropped = 0;
    bool durable = true;
    bool storable = true;

    IntakeFixture() { QDir().mkpath(inbox); }

    // Builds a fresh intake at each call, but all of them write to this fixture, so records add up
    // over several calls in a test. The lambdas hold this, so the fixture must neither move nor
    // end before the intake does.
    ShareIntake intake()
    {
        ShareIntake::Services s;
        s.inboxFolder = inbox;
        s.createLocalNote = [] {
            NoteOut note;
            note.id = QStringLiteral("n-1");
            return note;
        };
        s.saveBody = [this](const QString &, const QString &markdown) {
            saved.push_back(markdown);
            return durable;
        };
        // Looks at the leading bytes and not at the file name, which lets a test offer text under
        // a .png name and see it refused.
        s.isImage = [](const QByteArray &data) { return data.startsWith("\x89PNG"); };
        s.storeImage = [this](const QByteArray &) -> std::optional<ImageStore::Saved> {
            if (!storable)
                return std::nullopt;
            return ImageStore::Saved{QStringLiteral("0f0e0d0c-0000-4000-8000-000000000001"), QStringLiteral("png")};
        };
        s.dropImage = [this](const ImageStore::Saved &) { ++dropped; };
        s.enqueueUpload = [this](const ImageStore::Saved &image, const QString &) { uploads.push_back(image.id); };
        s.noteCreated = [](const NoteOut &) {};
        s.revealNote = [this](const QString &id) { revealed.push_back(id); };
        s.postNotice = [this](const QString &title, const QString &body) { notices.emplace_back(title, body); };
        return ShareIntake(std::move(s));
    }

    // The ASSERT ends only this helper, not the calling test, and needs a void return type. The
    // file is closed by its destructor, so the bytes are on disk when the call returns.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(inbox + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

} // namespace

TEST(ShareIntake, ImportsAnInboxImageAndDeletesItOnceTheNoteIsDurable)
{
    IntakeFixture f;
    f.write(QStringLiteral("a.png"), "\x89PNG....");
    EXPECT_TRUE(f.intake().importSharedImage(QStringLiteral("a.png"), QString()));
    ASSERT_EQ(f.saved.size(), 1u);
    // The image id is the fixed one handed out by storeImage. The heading falls back to "Shared
    // image" because no title was passed.
    EXPECT_EQ(f.saved[0], QStringLiteral("# Shared image\n\n![](ostrel-image://0f0e0d0c-0000-4000-8000-000000000001)\n"));
    EXPECT_FALSE(QFile::exists(f.inbox + QStringLiteral("/a.png")));
    EXPECT_EQ(f.uploads.size(), 1u);
    EXPECT_EQ(f.revealed.size(), 1u);
    ASSERT_EQ(f.notices.size(), 1u);
    EXPECT_EQ(f.notices[0], std::make_pair(QStringLiteral("Image captured"), QStringLiteral("Shared image")));
    EXPECT_FALSE(f.intake().importSharedImage(QStringLiteral("a.png"), QString()));   // gone: nothing again
}

// What it refuses or cannot store ends the import quietly: no note, no notice, and the file (or
// link) stays where it is; nothing outside the inbox is read.
TEST(ShareIntake, RefusesHostileNamesLinksAndNonImagesQuietlyAndLeavesThem)
{
    IntakeFixture f;
    QTemporaryDir outside;
    QFile secret(outside.path() + QStringLiteral("/secret.png"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("\x89PNG....");
    secret.close();
    ASSERT_TRUE(QFile::link(secret.fileName(), f.inbox + QStringLiteral("/link.png")));
    f.write(QStringLiteral("note.txt"), "hello");
    QDir(f.inbox).mkdir(QStringLiteral("dir"));
    // Each name stands for its own case: no name, the two dot entries, a path with a separator, a
    // link leading out of the inbox, a file without image bytes, a folder, and a name with no file
    // behind it.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../secret.png"),
                                QStringLiteral("link.png"), QStringLiteral("note.txt"), QStringLiteral("dir"), QStringLiteral("missing.png")})
        EXPECT_FALSE(f.intake().importSharedImage(name, QStringLiteral("T"))) << name.toStdString();
    f.write(QStringLiteral("x.png"), "refresh_token=...");
    EXPECT_FALSE(f.intake().importSharedImage(QStringLiteral("x.png"), QStringLiteral("T")));
    EXPECT_TRUE(f.saved.empty());
    EXPECT_TRUE(f.notices.empty());
    EXPECT_TRUE(f.revealed.empty());
    EXPECT_TRUE(QFile::exists(f.inbox + QStringLiteral("/note.txt")));
    EXPECT_TRUE(QFile::exists(f.inbox + QStringLiteral("/x.png")));
    EXPECT_TRUE(QFileInfo(f.inbox + QStringLiteral("/link.png")).isSymLink());
    EXPECT_TRUE(QFileInfo(f.inbox + QStringLiteral("/dir")).isDir());
    EXPECT_TRUE(secret.exists());

    // A picture the image store cannot take stays too.
    IntakeFixture full;
    full.storable = false;
    full.write(QStringLiteral("a.png"), "\x89PNG....");
    EXPECT_FALSE(full.intake().importSharedImage(QStringLiteral("a.png"), QStringLiteral("T")));
    EXPECT_TRUE(full.saved.empty());
    EXPECT_TRUE(full.notices.empty());
    EXPECT_TRUE(QFile::exists(full.inbox + QStringLiteral("/a.png")));
}

// The inbox copy was made for this capture alone (its link is spent), so it goes with the
// failure; the picture itself is still where it was shared from.
TEST(ShareIntake, AFailedSaveDropsTheCopyAndReportsIt)
{
    IntakeFixture f;
    // The image has already been stored when the body fails to save, so the stored copy must be
    // dropped again. The empty upload list shows that an upload is queued only after the save has
    // succeeded.
    f.durable = false;
    f.write(QStringLiteral("a.png"), "\x89PNG....");
    EXPECT_FALSE(f.intake().importSharedImage(QStringLiteral("a.png"), QStringLiteral("Receipt")));
    EXPECT_FALSE(QFile::exists(f.inbox + QStringLiteral("/a.png")));
    EXPECT_EQ(f.dropped, 1);
    EXPECT_TRUE(f.uploads.empty());
    ASSERT_EQ(f.notices.size(), 1u);
    EXPECT_EQ(f.notices[0].first, QStringLiteral("Couldn't capture image"));

    EXPECT_FALSE(f.intake().captureNote(QStringLiteral(" words "), true));
    EXPECT_EQ(f.notices.back().first, QStringLiteral("Couldn't capture note"));
    EXPECT_TRUE(f.revealed.empty());
}

// What a capture that never ended left behind goes at the next start; a copy a share is handing
// over right now (younger than the cut), a folder and what a link points at stay.
TEST(ShareIntake, TheStartSweepRemovesOldInboxEntriesOnly)
{
    IntakeFixture f;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1798761600);   // 2027-01-01 00:00 UTC
    QTemporaryDir outside;
    QFile target(outside.path() + QStringLiteral("/kept.png"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    ASSERT_TRUE(QFile::link(target.fileName(), f.inbox + QStringLiteral("/old-link.png")));
    f.write(QStringLiteral("old.png"), "\x89PNG....");
    f.write(QStringLiteral("new.png"), "\x89PNG....");
    QDir(f.inbox).mkdir(QStringLiteral("old-folder"));
    const auto age = [&](const QString &name, const QDateTime &when) {
        const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
        // AT_SYMLINK_NOFOLLOW dates the link itself. Without it the call would change the target's
        // times and leave the link looking new, so the sweep would keep it. The two entries are
        // access and modification time.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(f.inbox + QLatin1Char('/') + name).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    for (const char *name : {"old.png", "old-link.png", "old-folder"})
        age(QString::fromLatin1(name), start.addDays(-3));
    age(QStringLiteral("new.png"), start.addSecs(-60));

    // Two of the three old entries count, the file and the link; the folder is skipped in spite of
    // its age. The cut has to lie between one minute and three days before the start for new.png
    // to stay and the others to go.
    EXPECT_EQ(f.intake().sweepInbox(start.addSecs(-ShareIntake::kSweepAgeSeconds)), 2);
    // QDir::System also lists links whose target is gone, so a leftover link could not hide from
    // this check. The names come back sorted, which fixes the expected order.
    EXPECT_EQ(QDir(f.inbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              (QStringList{QStringLiteral("new.png"), QStringLiteral("old-folder")}));
    EXPECT_TRUE(target.exists());
}

TEST(ShareIntake, CapturesTrimmedTextAndSkipsBlankText)
{
    IntakeFixture f;
    // Blank text reports success although nothing is saved: false is kept for a note that was
    // lost.
    EXPECT_TRUE(f.intake().captureNote(QStringLiteral(" \n "), true));
    EXPECT_TRUE(f.saved.empty());
    EXPECT_TRUE(f.intake().captureNote(QStringLiteral("  word \n"), true));
    ASSERT_EQ(f.saved.size(), 1u);
    EXPECT_EQ(f.saved[0], QStringLiteral("word"));
    EXPECT_EQ(f.revealed.size(), 1u);
    EXPECT_EQ(f.notices.back(), std::make_pair(QStringLiteral("Note captured"), QStringLiteral("word")));
}
