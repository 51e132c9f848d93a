/*
 * Runs AvatarSettingsModel against a photo service whose delay and failures can be switched. The
 * model reads the fixture's `scope` through a callback, so changing that string in the middle of a
 * test acts as a change of session. Some tests run one task to its end with runTask, others start
 * a task and act while it still waits. The last test checks initials and load identities without a
 * model.
 */
#include "OstrelKit/Auth/AvatarSettingsModel.h"
#include "OstrelKit/Base/Coro.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

AccountProfile profile(const QString &id, const std::optional<QString> &avatar = std::nullopt)
{
    AccountProfile p;
    p.id = id;
    p.displayName = QStringLiteral("Ada");
    p.email = QStringLiteral("ada@example.com");
    p.avatarKey = avatar;
    return p;
}

// Answers after a delay; each answer can fail.
class FakePhotoService final : public AvatarServing {
public:
    std::chrono::milliseconds delay{0};
    std::vector<AccountProfile> profiles{profile(QStringLiteral("1"))};
    bool failLoad = false;
    bool failUpload = false;
    int uploads = 0;
    int removals = 0;
    QByteArray lastUpload;

    QCoro::Task<AccountProfile> loadProfile() override
    {
        const auto wait = delay;
        if (wait.count() > 0)
            co_await QCoro::sleepFor(wait);
        if (failLoad)
            throw std::runtime_error("offline");
        // Picked only after the wait, so overlapping loads get their profiles in the order in
        // which they finish. The last entry stays and answers the loads after it: {old, new} gives
        // old, new, new.
        AccountProfile next = profiles.front();
        if (profiles.size() > 1)
            profiles.erase(profiles.begin());
        co_return next;
    }
    QCoro::Task<void> uploadPhoto(QByteArray jpeg) override
    {
        // Counted before the wait and the failure, so `uploads` tells how often the model reached
        // the service, even when nothing was saved.
        ++uploads;
        lastUpload = jpeg;
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        if (failUpload)
            throw std::runtime_error("413");
    }
    QCoro::Task<void> removePhoto() override
    {
        ++removals;
        co_return;
    }
};

class AvatarModelTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePhotoService> service = std::make_shared<FakePhotoService>();
    QString scope = QStringLiteral("https://s|A");
    // Members are built in the order of declaration, and this one takes the service pointer and a
    // callback that reads `scope`, so it has to come after both.
    AvatarSettingsModel model{service, [this] { return scope; }};
    // Builds the step that supplies the image bytes. The model runs it before it calls the
    // service.
    static AvatarSettingsModel::Preparation bytes(QByteArray b)
    {
        return [b]() -> QCoro::Task<QByteArray> { co_return QByteArray(b); };
    }
};

TEST_F(AvatarModelTest, ShowsAProfileOnlyForTheSessionItWasLoadedIn)
{
    runTask(model.refresh());
    ASSERT_TRUE(model.currentProfile());
    EXPECT_EQ(model.currentProfile()->id, QStringLiteral("1"));
    // Nothing is reloaded here: currentProfile() compares the scope at the moment it is asked,
    // while storedProfile() still holds what session A loaded.
    scope = QStringLiteral("https://s|B");
    EXPECT_FALSE(model.currentProfile());
    EXPECT_TRUE(model.storedProfile());

    service->failLoad = true;
    runTask(model.refresh());
    EXPECT_TRUE(model.failure());
}

TEST_F(AvatarModelTest, OnlyTheNewestOfOverlappingRefreshesIsKept)
{
    service->profiles = {profile(QStringLiteral("old")), profile(QStringLiteral("new"))};
    service->delay = std::chrono::milliseconds(20);
    auto both = [](AvatarSettingsModel *m) -> QCoro::Task<void> {
        // A QCoro task starts running when it is called, so both loads are waiting before the
        // first co_await. Awaiting them one after the other would not make them overlap.
        auto first = m->refresh();
        auto second = m->refresh();
        co_await first;
        co_await second;
    };
    runTask(both(&model));
    EXPECT_EQ(model.currentProfile()->id, QStringLiteral("new"));
}

TEST_F(AvatarModelTest, UploadsOnceAtATimeAndReloads)
{
    service->profiles = {profile(QStringLiteral("1"), QStringLiteral("avatars/1/a.jpg"))};
    service->delay = std::chrono::milliseconds(20);
    auto twice = [](AvatarSettingsModel *m) -> QCoro::Task<void> {
        auto first = m->upload(bytes("\xff\xd8one"));
        // The first upload has run up to its first wait by now, so busy is already set when the
        // second one starts.
        EXPECT_TRUE(m->busy());
        co_await m->upload(bytes("\xff\xd8two"));   // ignored while busy
        co_await first;
    };
    runTask(twice(&model));
    EXPECT_EQ(service->uploads, 1);
    EXPECT_EQ(service->lastUpload, QByteArray("\xff\xd8one"));
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.currentProfile()->avatarKey, QStringLiteral("avatars/1/a.jpg"));
}

TEST_F(AvatarModelTest, FailuresGetTheirOwnTexts)
{
    // The co_return after the throw is never reached, but it makes the lambda a coroutine: the
    // exception is kept in the task and appears when the model awaits it, not when the lambda is
    // called.
    runTask(model.upload([]() -> QCoro::Task<QByteArray> { throw AvatarImageFailure(); co_return QByteArray(); }));
    EXPECT_EQ(model.failure(), QStringLiteral("This photo could not be opened. Choose another image."));
    EXPECT_EQ(service->uploads, 0);

    service->failUpload = true;
    runTask(model.upload(bytes("\xff\xd8")));
    EXPECT_EQ(model.failure(), QStringLiteral("Your photo could not be saved. Try again."));

    // The removal itself succeeds, since removePhoto ignores both failure switches. Only the
    // reload after it fails, so the text asks for a refresh and not for another try.
    service->failLoad = true;
    runTask(model.remove());
    EXPECT_EQ(service->removals, 1);
    EXPECT_EQ(model.failure(), QStringLiteral("Your photo was saved. Refresh to see it."));
    EXPECT_FALSE(model.busy());
}

TEST_F(AvatarModelTest, ASignOutDuringAnUploadDropsItsResult)
{
    service->delay = std::chrono::milliseconds(30);
    service->failUpload = true;
    auto upload = model.upload(bytes("\xff\xd8"));
    scope = QStringLiteral("https://s|C");
    // Clears busy at once, although the old upload still has its 30 ms to wait. That upload then
    // fails in a scope that is no longer current, so its failure must not appear in the new
    // session.
    model.resetForNewScope();
    EXPECT_FALSE(model.busy());
    runTask(std::move(upload));
    EXPECT_FALSE(model.failure());
    EXPECT_FALSE(model.currentProfile());
    EXPECT_FALSE(model.busy());
}

} // namespace
} // namespace ostrel::test

#include "OstrelKit/Auth/ProfileAvatar.h"

// Words are split at white space only: "Jean-Luc de la Mer" gives J and D, because the hyphen does
// not start a new word. Text of nothing but white space gives an empty string, and a letter
// outside ASCII is raised to upper case too.
TEST(ProfileAvatar, InitialsOfTheFirstTwoWords)
{
    using ostrel::ProfileAvatar::initials;
    EXPECT_EQ(initials(QStringLiteral("ada lovelace")), QStringLiteral("AL"));
    EXPECT_EQ(initials(QStringLiteral("  Grace  ")), QStringLiteral("G"));
    EXPECT_EQ(initials(QStringLiteral("Jean-Luc de la Mer")), QStringLiteral("JD"));
    EXPECT_EQ(initials(QStringLiteral(" \n\t")), QString());
    EXPECT_EQ(initials(QString::fromUtf8("\xc3\xa9mile zola")), QString::fromUtf8("\xc3\x89Z"));
    // Only the middle argument differs, so a photo loaded under G1 does not pass for one of G2
    // even with the same server and key.
    EXPECT_NE(ostrel::ProfileAvatar::loadIdentity(QStringLiteral("s"), QStringLiteral("G1"), QStringLiteral("k")),
              ostrel::ProfileAvatar::loadIdentity(QStringLiteral("s"), QStringLiteral("G2"), QStringLiteral("k")));
}
