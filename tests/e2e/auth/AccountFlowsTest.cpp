/*
 * Runs sign-out, address change, password change, password reset and provider sign-in through the
 * client, then checks both ends: what is left on this computer and what the service answers
 * afterwards. The AuthE2E fixture supplies the client, the service, the temporary folder and the
 * defaults store that the tests share. Client calls are coroutines driven to their end by runTask,
 * while the sign-out coordinator moves on from the event loop and is watched with waitFor. Where
 * the client's own word is not enough, a test sends a raw request past it, for example with a
 * refresh token saved before the session ended. Tokens, codes and new passwords that a test comes
 * by go into secrets, and rememberSessionSecrets follows a sign-in made without signUpAndIn.
 */
#include "tests/e2e/auth/AuthFixture.h"

#include "OstrelKit/Auth/PasswordResetFlow.h"
#include "OstrelKit/Auth/PurgeExecutor.h"
#include "OstrelKit/Auth/PurgeManifest.h"
#include "OstrelKit/Auth/SignOutCoordinator.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Strings/Catalogue.h"
#include "Platform/WebAuth/OAuthSession.h"
#include "Platform/WebAuth/SystemBrowserSession.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUuid>

namespace ostrel::test {
namespace {

// Creates missing parent folders first, because QFile does not make them. The destructor closes
// the file, so its content is on disk when the helper returns. A failed ASSERT leaves only this
// helper, which must therefore return void; the calling test carries on.
void writeFile(const QString &path, const QByteArray &content = "data")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Polls by running a nested event loop for 20 ms at a time, so timers, network replies and
// suspended coroutines get their turn; a plain sleep would hold them all up. With the default of
// 20000 ms that is at most about 1000 turns. The predicate is called once more for the result, so
// it must have no side effects and must stay true once it has become true.
template <typename Pred> bool waitFor(Pred pred, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pred();
}

// Fills every place the purge manifest lists, puts things beside them that must survive, signs out
// with nothing unsent, and compares what is left. The lists come from PurgeManifest itself, so an
// entry added there is covered without a change here.
TEST_F(AuthE2E, SignOutPurgesEveryListedItemAndTheSecretItems)
{
    signUpAndIn(QStringLiteral("alan@example.com"), QStringLiteral("enigma machine 1940"));
    QFile authFile(temp.file(QStringLiteral("support/auth.json")));
    ASSERT_TRUE(authFile.open(QIODevice::ReadOnly));
    // The refresh token has to be read now: sign-out removes auth.json, and the last check needs
    // the token to ask the service whether the session is really over.
    const QString refresh = TokenStore::Stored::decode(authFile.readAll()).refreshToken;
    authFile.close();

    const QString root = Paths::supportFolder();
    // An ASSERT, because everything below writes to and purges this folder. If the path were not
    // redirected into the temporary folder, the test has to stop before it touches real data.
    ASSERT_EQ(root, temp.file(QStringLiteral("support")));
    // The file sits one level down, in "inside", so the folder goes away only if the purge removes
    // it recursively.
    for (const QString &folder : PurgeManifest::accountFolders())
        writeFile(root + QLatin1Char('/') + folder + QStringLiteral("/inside/item.bin"));
    // auth.json already exists and holds the live session; writing "data" over it would destroy
    // the stored tokens that sign-out works with.
    for (const QString &file : PurgeManifest::accountFiles())
        if (file != QLatin1String("auth.json"))
            writeFile(root + QLatin1Char('/') + file);
    // This one lies outside root, in the folder the check below spells as tmp/ in the temporary
    // folder, so a purge that looked at the support folder alone would leave it behind.
    writeFile(Paths::privateTempFolder() + QStringLiteral("/ostrel-audio-1.wav"));
    // Something that is not the account's, reached through a link: the link goes, it stays.
    const QString outside = temp.file(QStringLiteral("elsewhere/keep.txt"));
    writeFile(outside);
    // QFile::link fails if the name is taken, so a real folder made by the loop above has to go
    // before the link can stand in its place. A purge that followed the link would delete
    // keep.txt.
    ASSERT_TRUE(QDir(root + QStringLiteral("/MediaPreviews")).removeRecursively());
    ASSERT_TRUE(QFile::link(temp.file(QStringLiteral("elsewhere")), root + QStringLiteral("/MediaPreviews")));
    // Lies in the support folder without being on the account's lists. It shows that the purge
    // goes by the lists and does not simply empty the folder.
    const QString unrelated = root + QStringLiteral("/client-policy.json");
    writeFile(unrelated);

    // The purge is given a service name and no item names, so two items show that it clears the
    // whole service and does not stop at the first.
    ASSERT_TRUE(Keychain::save(QStringLiteral("locked body"), Keychain::appService(), QStringLiteral("note-1")));
    ASSERT_TRUE(Keychain::save(QStringLiteral("locked body"), Keychain::appService(), QStringLiteral("note-2")));
    // Kept to compare with the value after sign-out. The ASSERT makes sure there is one, since
    // otherwise two empty results would compare equal.
    const auto installation = Keychain::read(Keychain::installationService(), QString::fromLatin1(Keychain::kInstallationAccount));
    ASSERT_TRUE(installation);
    for (const QString &key : PurgeManifest::accountDefaultsKeys())
        accountDefaults->set(key, QStringLiteral("value"));

    SignOutCoordinator::Operations ops;
    // The coordinator does its work through these callbacks: wireAuthClient connects the ones that
    // belong to the client, and the test adds the count of unsent changes and the purge.
    SignOutCoordinator::wireAuthClient(ops, *client);
    ops.pendingCount = [] { return 0; };
    ops.performPurge = [this]() -> QCoro::Task<void> {
        return PurgeExecutor::execute(PurgeManifest::current(), *accountDefaults, Keychain::appService());
    };
    SignOutCoordinator coordinator(std::chrono::seconds(30), ops);
    coordinator.request(SignOutCoordinator::Kind::SignOut);
    coordinator.confirmIntent();
    // With a pending count of 0 there is nothing to ask, so the coordinator has to get from the
    // confirmed intent back to idle without another call from here.
    ASSERT_TRUE(waitFor([&] { return coordinator.phase() == SignOutCoordinator::Phase::idle(); }));

    // QFileInfo::exists follows links. The link's target is still there, as checked below, so a
    // false result for a linked name means that the link itself has gone.
    for (const QString &folder : PurgeManifest::accountFolders())
        EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + folder)) << folder.toStdString();
    for (const QString &file : PurgeManifest::accountFiles())
        EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(temp.file(QStringLiteral("tmp/ostrel-audio-1.wav"))));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(unrelated));
    EXPECT_EQ(Keychain::read(Keychain::appService(), QStringLiteral("note-1")), std::nullopt);
    EXPECT_EQ(Keychain::read(Keychain::appService(), QStringLiteral("note-2")), std::nullopt);
    EXPECT_EQ(Keychain::read(Keychain::installationService(), QString::fromLatin1(Keychain::kInstallationAccount)),
              installation);
    for (const QString &key : PurgeManifest::accountDefaultsKeys())
        EXPECT_FALSE(accountDefaults->value(key)) << key.toStdString();

    EXPECT_FALSE(client->isSignedIn());
    EXPECT_FALSE(client->cleanupRequired());
    EXPECT_FALSE(client->localOwner());
    // The session was revoked on the service.
    QJsonObject body{{QStringLiteral("refresh_token"), refresh}};
    // Sent straight to the service, because the signed-out client no longer has the token. A 401
    // shows that the session ended there and was not just forgotten here.
    EXPECT_EQ(service.request("POST", QStringLiteral("/api/auth/refresh"), QJsonDocument(body).toJson()).status, 401);
}

// Two terms typed while the service drops every vocabulary request: signing out waits for them,
// then asks; "Cancel" keeps the account and its files, "Sign out anyway" purges them from disk.
// Once the service answers again, a sign-out sends them first and asks nothing.
TEST_F(AuthE2E, SignOutWithUnsentChangesAsksKeepsOnCancelAndPurgesWhenTold)
{
    signUpAndIn(QStringLiteral("ada@example.com"), QStringLiteral("analytical engine 1843"));
    const QString root = Paths::supportFolder();
    for (const QString &folder : PurgeManifest::accountFolders())
        writeFile(root + QLatin1Char('/') + folder + QStringLiteral("/inside/item.bin"));

    // Stands in for the program's queue of unsent work. The sender takes terms out of it and
    // pendingCount reads its size, so the coordinator sees the number fall as terms are accepted.
    QStringList unsent{QStringLiteral("Babbage"), QStringLiteral("Menabrea")};
    int sendRounds = 0;
    bool sending = false;
    // A coroutine lambda finds its captures through the closure object, so send and the locals it
    // refers to must outlive every round still running. That is why the test waits for sending to
    // turn false before it ends.
    const auto send = [&]() -> QCoro::Task<void> {
        sending = true;
        // Works on a copy, because removeAll below changes unsent while the loop is still going
        // and would disturb an iteration over the list itself.
        const QStringList terms = unsent;
        for (const QString &term : terms) {
            TransferRequest request;
            request.url = QUrl(serverURL() + QStringLiteral("/api/vocabulary"));
            request.method = "POST";
            // Asked for again with each term, so a token renewed in the middle of a round is
            // picked up by the next request.
            const QString token = co_await client->validAccessToken();
            request.setHeader("Authorization", "Bearer " + token.toUtf8());
            request.setHeader("Content-Type", "application/json");
            request.body = QJsonDocument(QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                                     {QStringLiteral("term"), term},
                                                     {QStringLiteral("kind"), QStringLiteral("person")},
                                                     {QStringLiteral("source"), QStringLiteral("manual")}})
                               .toJson(QJsonDocument::Compact);
            // A dropped connection leaves the term unsent.
            int status = 0;
            // The exception is swallowed so that one lost request does not end the round. Status
            // then keeps its 0, which is outside 200 to 299, and the next term is tried.
            try {
                const TransferReply reply = co_await transferHandle->send(request);
                status = reply.status;
            } catch (const std::exception &) {
            }
            // Only a success answer takes the term off the list: a 201 removes it, while a 409 or
            // the 0 of a lost connection leaves it for a later round.
            if (status >= 200 && status < 300)
                unsent.removeAll(term);
        }
        sending = false;
    };
    SignOutCoordinator::Operations ops;
    SignOutCoordinator::wireAuthClient(ops, *client);
    ops.pendingCount = [&] { return int(unsent.size()); };
    // Counts every call but starts no second round while one is running, which would send the same
    // terms twice. A QCoro task runs at once up to its first suspension, so sending is already
    // true when the call returns, and the coroutine carries on although its task is dropped.
    ops.startSenders = [&] {
        ++sendRounds;
        if (!sending)
            send();
    };
    ops.performPurge = [this]() -> QCoro::Task<void> {
        return PurgeExecutor::execute(PurgeManifest::current(), *accountDefaults, Keychain::appService());
    };
    SignOutCoordinator coordinator(std::chrono::seconds(2), ops);
    using Case = SignOutCoordinator::Phase::Case;

    // The fault has to be in place before the request, or the first round would deliver the terms
    // and leave nothing to ask about.
    service.injectFault("", QStringLiteral("/api/vocabulary*"), QJsonObject{{QStringLiteral("drop"), true}}, 1000);
    coordinator.request(SignOutCoordinator::Kind::SignOut);
    coordinator.confirmIntent();
    // Compares the bare case, because a phase in Confirming also carries the number of unsent
    // changes, which is checked separately below: 2, as neither term got through.
    ASSERT_TRUE(waitFor([&] { return coordinator.phase().value == Case::Confirming; }));
    EXPECT_EQ(coordinator.phase().count, 2);
    // How often the coordinator calls for senders while it waits is left open; the test needs only
    // that it tried before asking.
    EXPECT_GE(sendRounds, 1);
    coordinator.cancel();
    // Checked without waitFor, so cancel has to bring the phase back to idle before it returns.
    EXPECT_EQ(coordinator.phase(), SignOutCoordinator::Phase::idle());
    EXPECT_TRUE(client->isSignedIn());
    for (const QString &folder : PurgeManifest::accountFolders())
        EXPECT_TRUE(QFileInfo::exists(root + QLatin1Char('/') + folder + QStringLiteral("/inside/item.bin"))) << folder.toStdString();

    // Back online: the terms go first, and the sign-out needs no question.
    ASSERT_TRUE(waitFor([&] { return !sending; }));
    service.clearFaults();
    unsent = {QStringLiteral("Babbage")};
    coordinator.request(SignOutCoordinator::Kind::SignOut);
    coordinator.confirmIntent();
    ASSERT_TRUE(waitFor([&] { return coordinator.phase() == SignOutCoordinator::Phase::idle(); }));
    // The list can be empty only if the service accepted the term, which needs a valid access
    // token and so must have happened before the session ended.
    EXPECT_TRUE(unsent.isEmpty());
    EXPECT_FALSE(client->isSignedIn());
    for (const QString &folder : PurgeManifest::accountFolders())
        EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + folder)) << folder.toStdString();

    // Signed in again with work the service will not take: "Sign out anyway" loses it and purges.
    runTask(client->login(QStringLiteral("ada@example.com"), QStringLiteral("analytical engine 1843")));
    rememberSessionSecrets();
    // The sign-out just before purged these folders, so they are filled again; without that, the
    // check after the second purge would prove nothing.
    for (const QString &folder : PurgeManifest::accountFolders())
        writeFile(root + QLatin1Char('/') + folder + QStringLiteral("/inside/item.bin"));
    service.injectFault("", QStringLiteral("/api/vocabulary*"), QJsonObject{{QStringLiteral("drop"), true}}, 1000);
    unsent = {QStringLiteral("Menabrea")};
    coordinator.request(SignOutCoordinator::Kind::SignOut);
    coordinator.confirmIntent();
    ASSERT_TRUE(waitFor([&] { return coordinator.phase().value == Case::Confirming; }));
    EXPECT_EQ(coordinator.phase().count, 1);
    coordinator.signOutAnyway();
    ASSERT_TRUE(waitFor([&] { return coordinator.phase() == SignOutCoordinator::Phase::idle(); }));
    EXPECT_FALSE(client->isSignedIn());
    for (const QString &folder : PurgeManifest::accountFolders())
        EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + folder)) << folder.toStdString();
    // Signing out anyway does not stop a round already running. It still refers to locals of this
    // test, so it has to finish before they go out of scope.
    ASSERT_TRUE(waitFor([&] { return !sending; }));
    service.clearFaults();
}

// Takes one account through a change of address and then a password reset for the new address. The
// steps build on each other: the reset mail goes to the address confirmed in the first half, and
// the final login needs both changes.
TEST_F(AuthE2E, ChangesTheEmailWithAMailedCodeAndResetsThePasswordByLink)
{
    const QString oldPassword = QStringLiteral("first password 1");
    signUpAndIn(QStringLiteral("katherine@example.com"), oldPassword);

    // What shows the account's name and address hears of each stored change, and of nothing else.
    int namesChanged = 0;
    // The callback writes to a local, so the observer is removed below, before namesChanged goes
    // out of scope. Removing it there also keeps the reset steps out of the count.
    const auto observer = NotificationCenter::defaultCenter().addObserver(AuthClient::kAccountNamesChanged, [&](const Notification &) { ++namesChanged; });
    // The stray spaces test the trimming: " Katherine " and "Johnson " must join to "Katherine
    // Johnson" with a single space.
    runTask(client->updateName(QStringLiteral(" Katherine "), QStringLiteral("Johnson ")));
    EXPECT_EQ(client->accountDisplayName(), QStringLiteral("Katherine Johnson"));
    EXPECT_EQ(namesChanged, 1);

    const QString newEmail = QStringLiteral("k.johnson@example.com");
    const auto change = runTask(client->requestEmailChange(newEmail, oldPassword));
    EXPECT_EQ(change.email, newEmail);
    // Requesting the change leaves the address as it was. The code goes to the new address, and
    // only confirming it makes the switch.
    EXPECT_EQ(client->accountEmail(), QStringLiteral("katherine@example.com"));
    const QString code = lastMail(newEmail, QStringLiteral("email_change")).value(QStringLiteral("code")).toString();
    secrets << code;
    // Also catches a missing mail: an absent "code" field reads as an empty string, whose size is
    // 0, and the test stops here.
    ASSERT_EQ(code.size(), 6);
    try {
        // Picks a code that is sure to be wrong: 111111 if the real one happens to be 000000,
        // otherwise 000000. The right code is then sent with the same request ID, so one refusal
        // must not use up the request.
        runTask(client->confirmEmailChange(change.requestID, code == QLatin1String("000000") ? QStringLiteral("111111")
                                                                                               : QStringLiteral("000000")));
        FAIL() << "a wrong code changed the address";
    } catch (const AuthError &error) {
        EXPECT_EQ(error.kind(), AuthError::Kind::Rejected);
    }
    EXPECT_EQ(namesChanged, 1) << "a request and a refused code change nothing";
    EXPECT_EQ(runTask(client->confirmEmailChange(change.requestID, code)), newEmail);
    EXPECT_EQ(client->accountEmail(), newEmail);
    EXPECT_EQ(namesChanged, 2);
    NotificationCenter::defaultCenter().removeObserver(observer);

    PasswordResetFlow flow;
    // The spaces around the address must be trimmed by the flow; the mail is looked up under the
    // bare address.
    flow.begin(QStringLiteral("  ") + newEmail + QStringLiteral(" "));
    // What submit does depends on the step. Here it asks for the mail and moves on to Inbox; once
    // the link has brought the flow to Password, the same call sends the new password.
    runTask(flow.submit(*client));
    ASSERT_EQ(flow.step(), PasswordResetFlow::Step::Inbox);
    const QString link = lastMail(newEmail, QStringLiteral("password_reset")).value(QStringLiteral("link")).toString();
    const QString token = queryValue(link, QStringLiteral("token"));
    secrets << token;
    const QString web = environment().webURL();
    const QUrl appLink(web + QStringLiteral("/reset?token=") + token);
    ASSERT_TRUE(flow.handle(appLink, web, {QStringLiteral("ostrel")}));
    ASSERT_EQ(flow.step(), PasswordResetFlow::Step::Password);
    const QString newPassword = QStringLiteral("second password 2");
    secrets << newPassword;
    flow.setPassword(newPassword);
    flow.setConfirmation(newPassword);
    runTask(flow.submit(*client));
    EXPECT_EQ(flow.step(), PasswordResetFlow::Step::Success);
    // The account was signed in here while its password was reset, and the reset ends that session
    // too.
    EXPECT_FALSE(client->isSignedIn());

    // The link is spent.
    ASSERT_TRUE(flow.handle(appLink, web, {QStringLiteral("ostrel")}));
    flow.setPassword(newPassword);
    flow.setConfirmation(newPassword);
    runTask(flow.submit(*client));
    EXPECT_EQ(flow.step(), PasswordResetFlow::Step::Invalid);

    try {
        runTask(client->login(newEmail, oldPassword));
        FAIL() << "the old password still works";
    } catch (const AuthError &error) {
        EXPECT_EQ(error.kind(), AuthError::Kind::Rejected);
    }
    runTask(client->login(newEmail, newPassword));
    rememberSessionSecrets();
    EXPECT_TRUE(client->isSignedIn());
}

// A password change is sent with this computer's session, which the service spares; the program
// then signs in afresh and ends that session at the service: its refresh token is refused.
TEST_F(AuthE2E, APasswordChangeEndsTheSessionItWasSentWith)
{
    const QString oldPassword = QStringLiteral("first password 1");
    signUpAndIn(QStringLiteral("grace@example.com"), oldPassword);
    // Reads the file afresh on each call, so it shows what is on disk at that moment. It gives an
    // empty string if the file cannot be opened, hence the check that the first value is not
    // empty.
    const auto storedRefresh = [&] {
        QFile file(temp.file(QStringLiteral("support/auth.json")));
        return file.open(QIODevice::ReadOnly) ? TokenStore::Stored::decode(file.readAll()).refreshToken : QString();
    };
    const QString before = storedRefresh();
    ASSERT_FALSE(before.isEmpty());
    const QString newPassword = QStringLiteral("second password 2");
    secrets << newPassword;
    runTask(client->changePassword(oldPassword, newPassword));
    rememberSessionSecrets();
    const QString after = storedRefresh();
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_NE(after, before);
    EXPECT_EQ(accountStatus(), 200) << "the new session works";

    // Talks to the service directly, so the client neither supplies the token nor learns of the
    // result. The two calls use different idempotency keys so that the second cannot be answered
    // as a repeat of the first.
    const auto renew = [&](const QString &token, const QByteArray &key) {
        TransferRequest request;
        request.method = "POST";
        request.url = QUrl(serverURL() + QStringLiteral("/api/auth/refresh"));
        request.setHeader("Content-Type", "application/json");
        request.setHeader("Idempotency-Key", key);
        request.body = QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), token}}).toJson(QJsonDocument::Compact);
        return runTask(transferHandle->send(request)).status;
    };
    EXPECT_EQ(renew(before, "old-session"), 401) << "the session the change was sent with still renews";
    // Comes last because whatever tokens the reply holds are dropped: renew returns just the
    // status, and the client is not told that its session was renewed.
    EXPECT_EQ(renew(after, "new-session"), 200);
}

// Signed in as alice, bob's reset link names bob, asks first, and changes bob's password without
// signing alice out; alice's own link says it is hers and signs her out once done.
TEST_F(AuthE2E, AResetLinkOfAnotherAccountNamesItAndLeavesTheSessionAlone)
{
    const QString bob = QStringLiteral("bob@example.com");
    const QString alice = QStringLiteral("alice@example.com");
    // The order matters: each sign-up replaces the current session, so alice must come second to
    // be the one signed in. The ASSERT below stops the test if she is not.
    signUpAndIn(bob, QStringLiteral("bob's first password"));
    signUpAndIn(alice, QStringLiteral("alice's password 1"));
    ASSERT_EQ(client->accountEmail(), alice);
    const QString web = environment().webURL();
    // Asks through a flow of its own, so the flow under test keeps its step. Each call has a new
    // mail sent and reads it at once, which gives a fresh token every time.
    const auto linkFor = [&](const QString &email) {
        PasswordResetFlow asking;
        asking.begin(email);
        runTask(asking.submit(*client));
        const QString token = queryValue(lastMail(email, QStringLiteral("password_reset")).value(QStringLiteral("link")).toString(),
                                         QStringLiteral("token"));
        secrets << token;
        return QUrl(web + QStringLiteral("/reset?token=") + token);
    };

    PasswordResetFlow flow;
    // Signed in, the link is looked at before any screen takes the window.
    ASSERT_TRUE(flow.handle(linkFor(bob), web, {QStringLiteral("ostrel")}, client->isSignedIn()));
    EXPECT_EQ(flow.step(), std::nullopt);
    EXPECT_TRUE(flow.checking());
    runTask(flow.identify(*client));
    ASSERT_EQ(flow.step(), PasswordResetFlow::Step::Confirm);
    EXPECT_FALSE(flow.checking());
    EXPECT_EQ(flow.account(), bob);
    EXPECT_TRUE(flow.title().contains(bob)) << flow.title().toStdString();
    EXPECT_TRUE(flow.message().contains(alice)) << flow.message().toStdString();
    runTask(flow.submit(*client));   // the question is not the password form
    EXPECT_EQ(flow.step(), PasswordResetFlow::Step::Confirm);
    flow.confirm();
    ASSERT_EQ(flow.step(), PasswordResetFlow::Step::Password);
    EXPECT_TRUE(flow.message().contains(bob));
    const QString bobsNew = QStringLiteral("bob's second password");
    secrets << bobsNew;
    flow.setPassword(bobsNew);
    flow.setConfirmation(bobsNew);
    runTask(flow.submit(*client));
    EXPECT_EQ(flow.step(), PasswordResetFlow::Step::Success);
    EXPECT_TRUE(flow.message().contains(bob) && flow.message().contains(alice)) << flow.message().toStdString();
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_EQ(client->accountEmail(), alice);
    // The stored session must survive as well as the one in memory, or alice would be signed out
    // at the next start.
    EXPECT_TRUE(QFile::exists(temp.file(QStringLiteral("support/auth.json"))));
    runTask(client->updateDisplayName(QStringLiteral("Alice")));   // alice's session still works

    // The same flow object is used again after Success, so handle has to start over whatever step
    // the last reset ended on.
    ASSERT_TRUE(flow.handle(linkFor(alice), web, {QStringLiteral("ostrel")}, client->isSignedIn()));
    runTask(flow.identify(*client));
    ASSERT_EQ(flow.step(), PasswordResetFlow::Step::Confirm);
    EXPECT_EQ(flow.message(), Strings::PasswordReset::thisLinkResetsThePassword());
    flow.confirm();
    const QString alicesNew = QStringLiteral("alice's password 2");
    secrets << alicesNew;
    flow.setPassword(alicesNew);
    flow.setConfirmation(alicesNew);
    runTask(flow.submit(*client));
    EXPECT_EQ(flow.step(), PasswordResetFlow::Step::Success);
    EXPECT_EQ(flow.message(), Strings::PasswordReset::signInToOstrelWith());
    EXPECT_FALSE(client->isSignedIn());

    // Signed out, a link goes straight to the form; a spent one to the expired page.
    ASSERT_TRUE(flow.handle(linkFor(bob), web, {QStringLiteral("ostrel")}, client->isSignedIn()));
    runTask(flow.identify(*client));
    EXPECT_EQ(flow.step(), PasswordResetFlow::Step::Password);
    EXPECT_EQ(flow.account(), bob);
    // The third link was looked at but not used, so bob's password is still the one set through
    // the first link.
    runTask(client->login(bob, bobsNew));
    rememberSessionSecrets();
    EXPECT_EQ(client->accountEmail(), bob);
}

// Signed in, a made-up or malformed reset link never takes the window: no reset screen shows,
// the signed-in work stays, and the person is told once that the link is dead. Signed out, the
// same link shows the expired page.
TEST_F(AuthE2E, ADeadResetLinkWhileSignedInSaysSoAndLeavesTheWork)
{
    signUpAndIn(QStringLiteral("carol@example.com"), QStringLiteral("carol's password 1"));
    const QString web = environment().webURL();
    const QSet<QString> schemes = {QStringLiteral("ostrel")};
    // These two fail in different ways: the first token is well formed but was never issued, while
    // the second decodes to "bad token", with a space in it. In both cases handle must still claim
    // the link by returning true.
    const QUrl madeUp(web + QStringLiteral("/reset?token=madeUpToken123"));
    const QUrl malformed(web + QStringLiteral("/reset?token=bad%20token"));

    PasswordResetFlow flow;
    int told = 0;
    QObject::connect(&flow, &PasswordResetFlow::deadLinkWhileSignedIn, [&] { ++told; });
    int screens = 0;
    // Adds 1 for every change signalled while some step is set. A screen that appeared for a
    // moment and vanished would still be counted, which a look at the final step would miss.
    QObject::connect(&flow, &PasswordResetFlow::changed, [&] { screens += flow.step().has_value(); });

    ASSERT_TRUE(flow.handle(madeUp, web, schemes, client->isSignedIn()));
    runTask(flow.identify(*client));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(flow.step(), std::nullopt);
    EXPECT_FALSE(flow.checking());
    // The dead token is dropped too, so nothing is left in the flow that a later submit could
    // send.
    EXPECT_EQ(flow.token(), std::nullopt);

    ASSERT_TRUE(flow.handle(malformed, web, schemes, client->isSignedIn()));
    runTask(flow.identify(*client));
    EXPECT_EQ(told, 2);
    EXPECT_EQ(flow.step(), std::nullopt);
    EXPECT_EQ(screens, 0) << "a reset screen took the window";
    EXPECT_TRUE(client->isSignedIn());

    client->signOutLocally(std::nullopt);
    // The same link again, now with isSignedIn false. The expired page takes the place of the
    // notice, which is why told stays at 2.
    ASSERT_TRUE(flow.handle(madeUp, web, schemes, client->isSignedIn()));
    runTask(flow.identify(*client));
    EXPECT_EQ(flow.step(), PasswordResetFlow::Step::Invalid);
    EXPECT_EQ(told, 2);
}

// The system browser, played by a program that fills in the stand-in's provider page.
class ScriptedBrowser final : public UrlOpener {
public:
    // Keeps a reference to the transfer, which must outlive the browser and any request it has
    // started.
    ScriptedBrowser(HttpTransfer &transfer, QString email) : m_transfer(transfer), m_email(std::move(email)) {}
    // Lets a test change the callback on its way from the provider to the waiting session. The
    // default passes it on as it is.
    std::function<QUrl(QUrl)> tamper = [](QUrl u) { return u; };
    // Handoff codes in the order they arrived, one for each followed address, recorded before
    // tamper runs, so they are the genuine ones even when the callback is forged.
    QStringList seenCodes;

    // Returns before the provider has answered, as opening a real browser would. The outcome
    // arrives later through deliverCallback.
    bool open(const QUrl &url) override
    {
        follow(url);
        return true;
    }

private:
    // The address is taken by value because the coroutine goes on after open has returned; a
    // reference could then point at an object that no longer exists.
    QCoro::Task<void> follow(QUrl url)
    {
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("email"), m_email);
        url.setQuery(query);
        TransferRequest request;
        request.url = url;
        const TransferReply reply = co_await m_transfer.send(request);
        // The redirect is not followed: its target is read from the Location header and handed
        // over as the callback address.
        const QUrl callback = QUrl::fromEncoded(reply.header("Location"));
        seenCodes << QUrlQuery(callback).queryItemValue(QStringLiteral("handoff"));
        SystemBrowserSession::deliverCallback(tamper(callback));
    }
    HttpTransfer &m_transfer;
    QString m_email;
};

// Covers three cases in turn: a new account without an invitation, the same with one, and a
// callback with a forged state. The browser's tamper hook stays idle until the third.
TEST_F(AuthE2E, SignsInThroughTheFakeProviderAndRefusesAWrongState)
{
    ScriptedBrowser browser(*transferHandle, QStringLiteral("hedy@example.com"));
    // The browser lives on the stack, so the shared pointer gets a deleter that does nothing.
    // Being declared first, the browser is also destroyed last, after the opener and the session
    // that use it.
    std::shared_ptr<UrlOpener> opener(&browser, [](UrlOpener *) {});
    OAuthSession session([opener](const QUrl &url, OAuthBrowserCompletion done) -> std::unique_ptr<OAuthBrowserSession> {
        return std::make_unique<SystemBrowserSession>(url, std::move(done), opener);
    });

    // A new account without an invitation is asked for one.
    auto start = runTask(client->startOAuth(QStringLiteral("google"), std::nullopt));
    // run is given the state that startOAuth handed out, so it can compare it with the one that
    // comes back in the callback.
    auto callback = runTask(session.run(QUrl(start.authorizeURL), start.state));
    try {
        runTask(client->completeOAuth(callback, QStringLiteral("google")));
        FAIL() << "an account was made without an invitation";
    } catch (const AuthError &error) {
        EXPECT_EQ(error.kind(), AuthError::Kind::InviteRequired);
        // The refusal carries the address the provider reported, so it is known who needs the
        // invitation.
        EXPECT_EQ(error.email(), QStringLiteral("hedy@example.com"));
    }

    start = runTask(client->startOAuth(QStringLiteral("google"), newInvite()));
    callback = runTask(session.run(QUrl(start.authorizeURL), start.state));
    secrets << browser.seenCodes;
    runTask(client->completeOAuth(callback, QStringLiteral("google")));
    rememberSessionSecrets();
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_EQ(client->accountEmail(), QStringLiteral("hedy@example.com"));
    EXPECT_EQ(client->accountAuthProvider(), QStringLiteral("google"));
    EXPECT_EQ(client->lastSuccessfulSignInMethod(), AuthClient::SignInMethod::Google);
    EXPECT_EQ(accountStatus(), 200);

    // A callback whose state is not the one handed out is refused and consumes nothing.
    client->signOutLocally(std::nullopt);
    start = runTask(client->startOAuth(QStringLiteral("google"), std::nullopt));
    browser.tamper = [](QUrl u) {
        QUrlQuery q(u);
        // The old value has to be removed first, because QUrlQuery allows a key to appear twice
        // and adding alone would leave both states in the address.
        q.removeAllQueryItems(QStringLiteral("state"));
        q.addQueryItem(QStringLiteral("state"), QStringLiteral("forged"));
        u.setQuery(q);
        return u;
    };
    try {
        runTask(session.run(QUrl(start.authorizeURL), start.state));
        FAIL() << "a forged state was accepted";
    } catch (const OAuthSession::Failure &failure) {
        EXPECT_EQ(failure.kind(), OAuthSession::Failure::Kind::stateMismatch);
    }
    secrets << browser.seenCodes;
    // The client refuses the forged state on its own too, and keeps the attempt pending.
    QMap<QString, QString> params{{QStringLiteral("state"), QStringLiteral("forged")}, {QStringLiteral("status"), QStringLiteral("ok")},
                                  {QStringLiteral("handoff"), browser.seenCodes.last()}};
    EXPECT_THROW(runTask(client->completeOAuth(params, QStringLiteral("google"))), OAuthSessionCancelled);
    EXPECT_FALSE(client->isSignedIn());
    ASSERT_TRUE(client->pendingProvider());
    // Same handoff code, now with the right state. It succeeds only because neither refusal used
    // up the code or the pending attempt. No invitation is needed, as the account exists by now.
    params[QStringLiteral("state")] = start.state;
    runTask(client->completeOAuth(params, QStringLiteral("google")));
    rememberSessionSecrets();
    EXPECT_TRUE(client->isSignedIn());
}

// The fake provider vouches for whatever address is typed into it, so it opens only accounts it
// made or that were linked to it from their own settings while signed in: typing a password
// account's address asks for that sign-in first.
TEST_F(AuthE2E, TheFakeProviderOpensOnlyAccountsItMadeOrWasLinkedTo)
{
    const QString email = QStringLiteral("ada@example.com");
    signUpAndIn(email, QStringLiteral("ada's password 1"));
    ScriptedBrowser browser(*transferHandle, email);
    std::shared_ptr<UrlOpener> opener(&browser, [](UrlOpener *) {});
    OAuthSession session([opener](const QUrl &url, OAuthBrowserCompletion done) -> std::unique_ptr<OAuthBrowserSession> {
        return std::make_unique<SystemBrowserSession>(url, std::move(done), opener);
    });
    // One whole provider sign-in: start, browser, completion. An AuthError from any of these
    // passes through to the caller, where refusedAs turns it into a value.
    auto providerSignIn = [&](const QString &provider) {
        const auto start = runTask(client->startOAuth(provider, std::nullopt));
        const auto callback = runTask(session.run(QUrl(start.authorizeURL), start.state));
        secrets << browser.seenCodes;
        runTask(client->completeOAuth(callback, provider));
    };
    // Gives the kind of refusal, or nullopt if the sign-in went through, so an unexpected success
    // fails the comparison. Exceptions of other types are not caught.
    auto refusedAs = [&](const QString &provider) -> std::optional<AuthError::Kind> {
        try {
            providerSignIn(provider);
        } catch (const AuthError &error) {
            return error.kind();
        }
        return std::nullopt;
    };

    client->signOutLocally(std::nullopt);
    EXPECT_EQ(refusedAs(QStringLiteral("google")), AuthError::Kind::VerifyBeforeLinking);
    EXPECT_FALSE(client->isSignedIn());

    // Signed in with the password, the account links the provider as its settings do.
    runTask(client->login(email, QStringLiteral("ada's password 1")));
    rememberSessionSecrets();
    // Linking needs proof of who is asking, so the start request carries the access token of the
    // signed-in account along with the mode "connect".
    const QString token = runTask(client->validAccessToken());
    TransferRequest start;
    start.method = "POST";
    start.url = QUrl(serverURL() + QStringLiteral("/api/auth/oauth/google/start"));
    start.setHeader("Authorization", "Bearer " + token.toUtf8());
    start.setHeader("Content-Type", "application/json");
    start.body = QJsonDocument(QJsonObject{{"mode", "connect"}, {"device_name", "test-machine"}, {"return_scheme", "ostrel"},
                                           {"capabilities", QJsonArray()}, {"sign_in_only", true}})
                     .toJson();
    const TransferReply started = runTask(transferHandle->send(start));
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    QUrl consent(QJsonDocument::fromJson(started.body).object().value(QStringLiteral("authorize_url")).toString());
    QUrlQuery consentQuery(consent);
    // Adds the address to the provider's page just as ScriptedBrowser does. The page is fetched
    // directly here, since no OAuthSession is waiting for this callback.
    consentQuery.addQueryItem(QStringLiteral("email"), email);
    consent.setQuery(consentQuery);
    TransferRequest allow;
    allow.url = consent;
    const TransferReply linked = runTask(transferHandle->send(allow));
    EXPECT_TRUE(linked.header("Location").contains("status=connected")) << linked.header("Location").toStdString();

    client->signOutLocally(std::nullopt);
    // Called without refusedAs on purpose: now that the account is linked, a refusal is an error
    // and should fail the test as an uncaught exception.
    providerSignIn(QStringLiteral("google"));
    rememberSessionSecrets();
    EXPECT_TRUE(client->isSignedIn());
    EXPECT_EQ(client->accountEmail(), email);
    // Linked to one provider is not linked to another.
    client->signOutLocally(std::nullopt);
    EXPECT_EQ(refusedAs(QStringLiteral("microsoft")), AuthError::Kind::VerifyBeforeLinking);
    EXPECT_FALSE(client->isSignedIn());
}

} // namespace
} // namespace ostrel::test
