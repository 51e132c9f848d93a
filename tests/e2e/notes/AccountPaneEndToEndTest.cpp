// The account pane's model end to end in the program, in a process of its own, against the
// stand-in: another device signed out, the name changed, the e-mail address changed with the
// mailed code, the password changed in its sheet, Google linked through the provider's page and
// unlinked, each read back from the service; afterwards the other device's session and the old
// password are refused.

#include "Ostrel/Account/AccountSettingsModel.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/Account/AccountSettingsSheets.h"
#include "Ostrel/Account/ProfileSettingsForm.h"
#include "Platform/WebAuth/SystemBrowserSession.h"
#include "Ostrel/Design/ContactSupportSheet.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Shell/AppRail.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// The browser, played by the test: it fills in the stand-in's provider page with an address and
// hands the page's callback back as the desktop would.
class ProviderPage final : public UrlOpener {
public:
    explicit ProviderPage(QString email) : m_email(std::move(email)) {}
    bool open(const QUrl &url) override
    {
        QUrl page = url;
        QUrlQuery query(page);
        query.addQueryItem(QStringLiteral("email"), m_email);
        page.setQuery(query);
        QNetworkRequest request(page);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = m_network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
            SystemBrowserSession::deliverCallback(QUrl::fromEncoded(reply->rawHeader("Location")));
            reply->deleteLater();
        });
        return true;
    }

private:
    QString m_email;
    QNetworkAccessManager m_network;
};

std::optional<AccountDevice> deviceWhere(const AccountSettingsModel &model, bool current)
{
    if (model.account())
        for (const AccountDevice &d : model.account()->sessions)
            if (d.isCurrent == current)
                return d;
    return std::nullopt;
}

TEST(AccountLife, Run)
{
    const QString email = lifeValue("OSTREL_ACCOUNT_EMAIL");
    if (email.isEmpty())
        GTEST_SKIP() << "started by AccountPaneEndToEnd only";
    const QString password = lifeValue("OSTREL_ACCOUNT_PASSWORD");
    const QString service = lifeValue("OSTREL_INFO_QSTServerURL");
    // The program, so that the server client has its session as in the window.
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(email, password, {1100, 800}, false));
    ASSERT_TRUE(AuthClient::shared().isSignedIn());

    AccountSettingsModel model;
    runTask(model.load());
    ASSERT_TRUE(model.account()) << model.failure().value_or(QString()).toStdString();
    ASSERT_EQ(model.account()->sessions.size(), 2u);
    const std::optional<AccountDevice> current = deviceWhere(model, true);
    const std::optional<AccountDevice> other = deviceWhere(model, false);
    ASSERT_TRUE(current && other);
    EXPECT_FALSE(AccountSettingsModel::canSignOut(*current));
    ASSERT_TRUE(AccountSettingsModel::canSignOut(*other));

    // The other device is signed out; this one stays.
    runTask(model.signOut(*other));
    EXPECT_FALSE(model.failure()) << model.failure().value_or(QString()).toStdString();
    ASSERT_EQ(model.account()->sessions.size(), 1u);
    EXPECT_TRUE(model.account()->sessions[0].isCurrent);

    // The rail's account menu names the account as it is now.
    AppRail *rail = life.window() ? life.window()->findChild<AppRail *>() : nullptr;
    ASSERT_TRUE(rail);
    const auto railHeader = [rail] {
        QAbstractButton *header = rail->accountPanel()->findChild<QAbstractButton *>(QStringLiteral("ostrel.account.account"));
        return header ? header->accessibleName() : QString();
    };
    // The menu's "contact support" opens the sheet over the window, which waits under it.
    emit rail->contactRequested();
    auto *support = life.window()->findChild<ContactSupportSheet *>();
    ASSERT_TRUE(support);
    auto *supportDialog = qobject_cast<QDialog *>(support->window());
    ASSERT_TRUE(supportDialog) << "the sheet is a dialog of the window";
    EXPECT_EQ(supportDialog->parentWidget(), life.window());
    EXPECT_EQ(supportDialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(supportDialog->isVisible());
    emit support->closeRequested();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !life.window()->findChild<ContactSupportSheet *>(); }));

    EXPECT_TRUE(runTask(model.rename(QStringLiteral("  Grace "), QStringLiteral("Hopper"))));
    EXPECT_EQ(model.account()->profile.displayName, QStringLiteral("Grace Hopper"));
    EXPECT_EQ(railHeader(), QStringLiteral("Grace Hopper\n") + email);

    // A new address, confirmed with the code mailed to it.
    const QString newEmail = QStringLiteral("grace.hopper@example.com");
    const AuthClient::EmailChangeRequest change = runTask(model.requestEmailChange(newEmail, password));
    QString code;
    for (const QJsonValue &mail :
         callService("GET", QUrl(service + QStringLiteral("/__test__/mail?to=") + QString::fromLatin1(QUrl::toPercentEncoding(newEmail))), QString())
             .toArray())
        if (mail.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("email_change"))
            code = mail.toObject().value(QStringLiteral("code")).toString();
    ASSERT_EQ(code.size(), 6);
    runTask(model.confirmEmailChange(change, code));
    EXPECT_EQ(model.account()->profile.email, newEmail);
    EXPECT_EQ(railHeader(), QStringLiteral("Grace Hopper\n") + newEmail);

    // What the service holds now, read afresh.
    AccountSettingsModel again;
    runTask(again.load());
    ASSERT_TRUE(again.account());
    EXPECT_EQ(again.account()->profile.displayName, QStringLiteral("Grace Hopper"));
    EXPECT_EQ(again.account()->profile.firstName, QStringLiteral("Grace"));
    EXPECT_EQ(again.account()->profile.email, newEmail);
    ASSERT_EQ(again.account()->sessions.size(), 1u);
    EXPECT_EQ(again.account()->sessions[0].id, current->id);

    // The password sheet, typed into: the change goes through and this device stays signed in.
    const QString newPassword = lifeValue("OSTREL_ACCOUNT_NEW_PASSWORD");
    AccountPasswordSheet sheet(&again);
    sheet.show();
    QTest::keyClicks(sheet.currentField()->lineEdit(), password);
    QTest::keyClicks(sheet.newField()->lineEdit(), newPassword);
    QTest::keyClicks(sheet.confirmationField()->lineEdit(), newPassword);
    ASSERT_TRUE(sheet.canSubmit());
    sheet.submit();
    ASSERT_TRUE(waitUntil([&] { return sheet.result() == QDialog::Accepted; }, 20000))
        << (sheet.failureMessage() ? sheet.failureMessage()->text().toStdString() : std::string());
    EXPECT_TRUE(AuthClient::shared().isSignedIn());
    runTask(again.load());
    EXPECT_FALSE(again.failure()) << again.failure().value_or(QString()).toStdString();

    // Google linked through the provider's page, then unlinked.
    const auto google = [](const AccountSettingsModel &m) {
        return m.account() && std::any_of(m.account()->methods.begin(), m.account()->methods.end(),
                                          [](const AccountMethod &method) { return method.provider == QLatin1String("google"); });
    };
    auto browser = std::make_shared<ProviderPage>(newEmail);
    ProfileSettingsForm::Options options;
    options.browser = [browser](const QUrl &url, OAuthBrowserCompletion done) -> std::unique_ptr<OAuthBrowserSession> {
        return std::make_unique<SystemBrowserSession>(url, std::move(done), browser);
    };
    ProfileSettingsForm pane(options);
    runTask(pane.model().load());
    ASSERT_FALSE(google(pane.model()));
    pane.linkGoogle();
    ASSERT_TRUE(waitUntil([&] { return !pane.linking(); }, 20000));
    EXPECT_FALSE(pane.model().methodFailure()) << pane.model().methodFailure().value_or(QString()).toStdString();
    EXPECT_TRUE(google(pane.model()));
    runTask(pane.model().removeGoogle());
    EXPECT_FALSE(google(pane.model()));
    AccountSettingsModel last;
    runTask(last.load());
    EXPECT_FALSE(google(last));
    life.quit();
}

TEST(AccountPaneEndToEnd, AnotherDeviceSignedOutNameAddressAndPasswordChanged)
{
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    // The other device: a session of the same account made before the program signs in.
    const StandInAccount other = StandInAccount::signUp(service, QStringLiteral("grace@example.com"), QStringLiteral("compiler password 1"));
    ASSERT_FALSE(other.refreshToken.isEmpty());

    QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
    env.insert(QStringLiteral("OSTREL_ACCOUNT_EMAIL"), other.email);
    env.insert(QStringLiteral("OSTREL_ACCOUNT_PASSWORD"), other.password);
    const QString newPassword = QStringLiteral("compiler password 2");
    env.insert(QStringLiteral("OSTREL_ACCOUNT_NEW_PASSWORD"), newPassword);
    runLife(env, QStringLiteral("AccountLife.Run"), QStringLiteral("account"));

    const QJsonObject refresh{{QStringLiteral("refresh_token"), other.refreshToken}};
    EXPECT_EQ(service.request("POST", QStringLiteral("/api/auth/refresh"), QJsonDocument(refresh).toJson()).status, 401);
    // The new address and password sign in; the old password is refused.
    const QString newEmail = QStringLiteral("grace.hopper@example.com");
    const auto login = [&](const QString &password) {
        const QJsonObject body{{QStringLiteral("email"), newEmail}, {QStringLiteral("password"), password},
                               {QStringLiteral("device_name"), QStringLiteral("test")}};
        return service.request("POST", QStringLiteral("/api/auth/login"), QJsonDocument(body).toJson()).status;
    };
    EXPECT_EQ(login(other.password), 401);
    EXPECT_EQ(login(newPassword), 200);
}

} // namespace
} // namespace ostrel::test
