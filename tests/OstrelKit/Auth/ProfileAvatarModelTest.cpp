/*
 * Checks the avatar from its pure view description, through the file cache, up to the model that
 * loads photos. The model looks in the cache first, then asks the service, decodes the bytes and
 * keeps the result together with an identity that includes the session generation. A fake service
 * answers at once or holds a key until a gate opens, so a test can change the key, or hide the
 * avatar, while a load is under way. Most checks follow a call directly, with no event loop in
 * between.
 */
#include "OstrelKit/Auth/ProfileAvatarModel.h"
#include "OstrelKit/Auth/ProfileAvatarViewSpec.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "tests/support/TempFolder.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Q_OBJECT in a source file needs the generated code in the same translation unit, which is why
// the .moc file is included at the very end.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// A service whose answers are set per key; a held key answers only when the gate opens.
struct FakeAvatarService {
    QString generation = QStringLiteral("G1");
    // A key that is not in here makes the fetch throw.
    QHash<QString, QByteArray> photos;
    QSet<QString> held;
    // Grows with each fetch, held or not, so an empty list proves that a photo came from the
    // cache.
    QStringList asked;
    int released = 0;
    Gate gate;

    // Opens the gate and waits until every held answer has gone back to its caller.
    void release(int count)
    {
        Q_EMIT gate.opened();
        QDeadlineTimer deadline(5000);
        while (released < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
};

// A free function with its arguments as parameters: they live in the coroutine's frame, so `key`
// stays valid while the fetch is held. The service is only pointed to and has to outlive the
// fetch.
QCoro::Task<QByteArray> fakeFetch(FakeAvatarService *service, QString key)
{
    service->asked.append(key);
    if (service->held.contains(key))
    {
        co_await qCoro(&service->gate, &Gate::opened);
        ++service->released;
    }
    // Looked up after the gate, so what counts is the content of `photos` when the answer is
    // released. A missing key throws, as a failed download would.
    if (!service->photos.contains(key))
        throw std::runtime_error("no such upload");
    co_return service->photos.value(key);
}

// "Decodes" bytes that start with IMG; anything else is no picture.
QVariant fakeDecode(const QByteArray &bytes)
{
    return bytes.startsWith("IMG") ? QVariant(bytes) : QVariant();
}

// The order of the members matters: the model is built last, because services() already uses the
// service and the cache, and it is destroyed first, while both still exist. The callbacks hold
// `this`, so a Fixture must stay where it was built.
struct Fixture {
    TempFolder temp;
    FakeAvatarService service;
    RemoteImageCache cache{temp.file(QStringLiteral("RemoteImageCache"))};
    ProfileAvatarModel model{services()};

    ProfileAvatarModel::Services services()
    {
        ProfileAvatarModel::Services s;
        s.serverURL = [] { return QStringLiteral("https://ostrel.test"); };
        // Read on each call, so a test starts a new session simply by assigning `generation`.
        s.sessionGeneration = [this] { return service.generation; };
        s.fetch = [this](QString key, CancellationToken) { return fakeFetch(&service, std::move(key)); };
        // The model and the test work on the same folder, so the test can store a file for the
        // model to find and read back what the model wrote.
        s.cache = cache;
        s.decodeThumbnail = fakeDecode;
        return s;
    }
    QByteArray shown() const { return model.shownImage().toByteArray(); }
    // Feeds the model's present name and image into the view description, so a test sees what the
    // view would pick.
    ProfileAvatarViewSpec::Content content() const
    {
        return ProfileAvatarViewSpec::make(model.name(), !model.shownImage().isNull()).content;
    }
};

TEST(ProfileAvatarViewSpec, PhotoThenInitialsThenIcon)
{
    using C = ProfileAvatarViewSpec::Content;
    // A photo wins even over an empty name, and without one the name decides: initials if it has
    // any, otherwise the icon. Initials and icon name are filled only when they are the chosen
    // content, so the row with a name and a photo expects empty initials.
    struct Row {
        const char *name;
        bool photo;
        C content;
        const char *initials;
    } rows[] = {
        {"ada lovelace", false, C::Initials, "AL"},
        {"  Grace  ", false, C::Initials, "G"},
        {"Jean-Luc de la Mer", false, C::Initials, "JD"},
        {"ada lovelace", true, C::Photo, ""},
        {" \n\t", false, C::Icon, ""},
        {"", false, C::Icon, ""},
        {"", true, C::Photo, ""},
    };
    for (const Row &row : rows) {
        const auto spec = ProfileAvatarViewSpec::make(QString::fromUtf8(row.name), row.photo);
        EXPECT_EQ(spec.content, row.content) << row.name;
        EXPECT_EQ(spec.initials, QString::fromUtf8(row.initials)) << row.name;
        EXPECT_EQ(spec.iconAsset, row.content == C::Icon ? QStringLiteral("ph-user") : QString()) << row.name;
        EXPECT_TRUE(spec.clipToCircle);
        EXPECT_FALSE(spec.accessible);
    }
}

TEST(RemoteImageCache, KeysNameOneFileOfTheFolder)
{
    TempFolder temp;
    RemoteImageCache cache(temp.file(QStringLiteral("Cache")));
    EXPECT_FALSE(cache.read(QStringLiteral("images/a/b.jpg")));
    ASSERT_TRUE(cache.store(QStringLiteral("images/a/b.jpg"), "IMG-b"));
    // Slashes become underscores, so images/a/b.jpg is one flat file, images_a_b.jpg, and needs no
    // subfolders.
    EXPECT_TRUE(QFile::exists(temp.file(QStringLiteral("Cache/images_a_b.jpg"))));
    const auto entry = cache.read(QStringLiteral("images/a/b.jpg"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->data, QByteArray("IMG-b"));
    // The type follows from the ending of the key, not from the bytes: .jpg gives image/jpeg, and
    // a key without an ending falls back to image/png.
    EXPECT_EQ(entry->mediaType, QStringLiteral("image/jpeg"));
    ASSERT_TRUE(cache.store(QStringLiteral("plain"), "x"));
    EXPECT_EQ(cache.read(QStringLiteral("plain"))->mediaType, QStringLiteral("image/png"));

    // A key that would name the folder itself or its parent is refused, not followed.
    for (const char *key : {"", ".", ".."}) {
        EXPECT_FALSE(cache.store(QString::fromLatin1(key), "x")) << key;
        EXPECT_FALSE(cache.read(QString::fromLatin1(key))) << key;
    }
    // ".._escape" stays in the folder but would be hidden, and a trim never deletes hidden files.
    EXPECT_FALSE(cache.store(QStringLiteral("../escape"), "x"));
    EXPECT_FALSE(QFile::exists(temp.file(QStringLiteral("Cache/.._escape"))));
    EXPECT_FALSE(QFile::exists(temp.file(QStringLiteral("escape"))));
}

TEST(ProfileAvatarModel, CachedPhotoIsShownWithoutAskingTheService)
{
    Fixture f;
    ASSERT_TRUE(f.cache.store(QStringLiteral("images/me.jpg"), "IMG-cached"));
    const QString path = f.cache.filePath(QStringLiteral("images/me.jpg"));
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    {
        // The block closes the file before the model reads it. Its age is set back three days, so
        // that a fresh time stamp stands out clearly in the last check.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    f.model.setName(QStringLiteral("ada lovelace"));
    f.model.setKey(QStringLiteral("images/me.jpg"));
    EXPECT_EQ(f.content(), ProfileAvatarViewSpec::Content::Initials);   // nothing loads while hidden
    f.model.appear();

    EXPECT_EQ(f.shown(), QByteArray("IMG-cached"));
    EXPECT_EQ(f.content(), ProfileAvatarViewSpec::Content::Photo);
    EXPECT_TRUE(f.service.asked.isEmpty());
    EXPECT_GT(QFileInfo(path).lastModified(), old.addDays(1));   // marked as recently used
}

TEST(ProfileAvatarModel, FetchedPhotoIsCachedAndANewSessionLoadsItAgain)
{
    Fixture f;
    f.service.photos[QStringLiteral("images/me.jpg")] = "IMG-served";
    f.model.setKey(QStringLiteral("images/me.jpg"));
    f.model.appear();
    EXPECT_EQ(f.shown(), QByteArray("IMG-served"));
    EXPECT_EQ(f.service.asked, QStringList{QStringLiteral("images/me.jpg")});
    EXPECT_EQ(f.cache.read(QStringLiteral("images/me.jpg"))->data, QByteArray("IMG-served"));

    // Signed out and in again: the same key, but the shown photo belonged to the old session.
    f.service.generation = QStringLiteral("G2");
    // Hidden as soon as the generation differs, before the model has been told anything. The icon
    // follows, not initials, because this test sets no name.
    EXPECT_TRUE(f.model.shownImage().isNull());
    EXPECT_EQ(f.content(), ProfileAvatarViewSpec::Content::Icon);
    f.model.identityMayHaveChanged();
    EXPECT_EQ(f.shown(), QByteArray("IMG-served"));
    ASSERT_TRUE(f.model.loaded());
    EXPECT_TRUE(f.model.loaded()->identity.contains(QStringLiteral("|G2|")));
    // The cache is keyed by the photo alone, so it outlives the session while the loaded image
    // does not.
    EXPECT_EQ(f.service.asked.size(), 1);   // the second load came from the cache
}

TEST(ProfileAvatarModel, LatePhotoOfAnOldKeyIsDropped)
{
    Fixture f;
    f.service.photos[QStringLiteral("images/old.jpg")] = "IMG-old";
    f.service.photos[QStringLiteral("images/new.jpg")] = "IMG-new";
    f.service.held.insert(QStringLiteral("images/old.jpg"));
    f.model.setKey(QStringLiteral("images/old.jpg"));
    f.model.appear();
    EXPECT_TRUE(f.model.isLoading());

    // A visible model starts loading when its key changes. The new key is not held, so its photo
    // is there before setKey returns, while the first fetch still waits at the gate.
    f.model.setKey(QStringLiteral("images/new.jpg"));
    EXPECT_EQ(f.shown(), QByteArray("IMG-new"));
    f.service.release(1);   // the old answer arrives now
    ASSERT_EQ(f.service.released, 1);

    // The late answer must neither replace the newer photo nor be written to the cache under the
    // old key.
    EXPECT_EQ(f.shown(), QByteArray("IMG-new"));
    EXPECT_EQ(f.model.loaded()->image.toByteArray(), QByteArray("IMG-new"));
    EXPECT_FALSE(f.cache.read(QStringLiteral("images/old.jpg")));   // not stored either
}

TEST(ProfileAvatarModel, HidingCancelsTheLoad)
{
    Fixture f;
    f.service.photos[QStringLiteral("images/me.jpg")] = "IMG-me";
    f.service.held.insert(QStringLiteral("images/me.jpg"));
    f.model.setKey(QStringLiteral("images/me.jpg"));
    f.model.appear();
    // The fake ignores its cancellation token and still answers after the release, so it is the
    // model that has to throw the bytes away.
    f.model.disappear();
    f.service.release(1);
    ASSERT_EQ(f.service.released, 1);
    EXPECT_FALSE(f.model.loaded());
    EXPECT_FALSE(f.cache.read(QStringLiteral("images/me.jpg")));

    // Shown again: a new load for the same identity.
    f.service.held.clear();
    f.model.appear();
    EXPECT_EQ(f.shown(), QByteArray("IMG-me"));
}

// One row returns bytes that the decoder rejects, the other makes the fetch throw. Both must end
// the loading state, keep the initials and ask the service just once.
TEST(ProfileAvatarModel, FailedOrUndecodableLoadsLeaveTheInitials)
{
    struct Row {
        const char *key;
        std::optional<QByteArray> served;
    } rows[] = {
        {"images/garbage.jpg", QByteArray("not a picture")},
        {"images/missing.jpg", std::nullopt},
    };
    for (const Row &row : rows) {
        Fixture f;
        const QString key = QString::fromLatin1(row.key);
        if (row.served)
            f.service.photos[key] = *row.served;
        f.model.setName(QStringLiteral("ada lovelace"));
        f.model.setKey(key);
        f.model.appear();
        EXPECT_FALSE(f.model.isLoading()) << row.key;
        EXPECT_FALSE(f.model.loaded()) << row.key;
        EXPECT_EQ(f.content(), ProfileAvatarViewSpec::Content::Initials) << row.key;
        EXPECT_EQ(f.service.asked.size(), 1) << row.key;
    }
}

TEST(ProfileAvatarModel, NoKeyLoadsNothing)
{
    Fixture f;
    f.model.appear();
    EXPECT_FALSE(f.model.isLoading());
    EXPECT_TRUE(f.service.asked.isEmpty());
    EXPECT_EQ(f.content(), ProfileAvatarViewSpec::Content::Icon);
}

} // namespace
} // namespace ostrel::test

#include "ProfileAvatarModelTest.moc"
