#include "OstrelKit/Auth/AuthFailureReport.h"
#include "OstrelKit/Auth/CleanupError.h"
#include "OstrelKit/Auth/Keychain.h"
#include "Platform/Keychain/SecretServiceStore.h"
#include "tests/support/SecretServiceSession.h"

#include <gtest/gtest.h>
#include <vector>

using namespace ostrel;

namespace {

class SecretServiceKeychain : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::SecretServiceSession::shared();
        Keychain::setStore(std::make_shared<SecretServiceStore>());
        setAuthFailureSink([this](const AuthFailure &f) { reports.push_back(f); });
        Keychain::deleteAll(service);
        Keychain::deleteAll(other);
        reports.clear();
    }
    void TearDown() override
    {
        setAuthFailureSink({});
        Keychain::setStore({});
    }
    const QString service = QStringLiteral("com.corvinta.ostrel.test");
    const QString other = QStringLiteral("com.corvinta.ostrel.test.installation");
    std::vector<AuthFailure> reports;
};

TEST_F(SecretServiceKeychain, SavesReplacesReadsAndRemovesItems)
{
    EXPECT_EQ(Keychain::read(service, QStringLiteral("a")), std::nullopt);
    ASSERT_TRUE(Keychain::save(QStringLiteral("first"), service, QStringLiteral("a")));
    ASSERT_TRUE(Keychain::save(QStringLiteral("zweite Ä"), service, QStringLiteral("a")));
    EXPECT_EQ(Keychain::read(service, QStringLiteral("a")), QStringLiteral("zweite Ä"));
    EXPECT_EQ(Keychain::read(service, QStringLiteral("b")), std::nullopt);

    Keychain::remove(service, QStringLiteral("a"));
    Keychain::remove(service, QStringLiteral("a"));   // already gone: quiet
    EXPECT_EQ(Keychain::read(service, QStringLiteral("a")), std::nullopt);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SecretServiceKeychain, DataThatIsNotUtf8ReadsAsNothing)
{
    SecretServiceStore store;
    ASSERT_EQ(store.store(service, QStringLiteral("bin"), QByteArray("\xff\xfe\x00", 3)).status, SecretStore::Status::Ok);
    EXPECT_EQ(Keychain::read(service, QStringLiteral("bin")), std::nullopt);
}

TEST_F(SecretServiceKeychain, DeleteAllEmptiesOneServiceAndLeavesTheOthers)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Keychain::save(QStringLiteral("body"), service, QStringLiteral("note-%1").arg(i)));
    ASSERT_TRUE(Keychain::save(QStringLiteral("abc123"), other, QStringLiteral("sign-in-recognition")));

    Keychain::deleteAll(service);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Keychain::read(service, QStringLiteral("note-%1").arg(i)), std::nullopt);
    EXPECT_EQ(Keychain::read(other, QStringLiteral("sign-in-recognition")), QStringLiteral("abc123"));
    Keychain::deleteAll(service);   // nothing left: returns at once
}

} // namespace
