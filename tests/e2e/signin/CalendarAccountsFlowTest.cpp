// The calendar accounts page in a window against the stand-in: connect a Google account through
// the service's consent page and watch it sync, allow and turn off event access, disconnect, and
// subscribe to an uploaded calendar file (a bad link first: a message, nothing sent).

#include "Ostrel/Settings/AccountsSettingsForm.h"
#include "Ostrel/Settings/AccountsSettingsModel.h"
#include "Ostrel/Settings/CalendarProviderRows.h"
#include "Ostrel/Settings/CalendarSettingsSource.h"
#include "Platform/WebAuth/OAuthSession.h"
#include "tests/support/ServerTestBed.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtGui/QAccessible>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using settings::AccountsSettingsForm;
using settings::AccountsSettingsModel;

// Sends one request and keeps the event loop running until the reply is finished, for at most ten
// seconds. The result is the redirect target if the reply names one, otherwise the body; a timeout
// gives an empty array. The status is not reported, so callers have to judge by the content, as
// the upload steps do by checking for an empty key or link.
QByteArray request(QNetworkAccessManager &network, const QByteArray &method, const QUrl &url, const QString &token,
                   const QByteArray &body = {}, const QByteArray &type = {})
{
    QNetworkRequest r(url);
    // Redirects are not followed, because the consent step needs the address the service sends the
    // browser to, not the page behind it.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!token.isEmpty())
        r.setRawHeader("authorization", "Bearer " + token.toUtf8());
    if (!type.isEmpty())
        r.setHeader(QNetworkRequest::ContentTypeHeader, type);
    QNetworkReply *reply = network.sendCustomRequest(r, method, body);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        return {};
    const QByteArray answer = reply->rawHeader("location").isEmpty() ? reply->readAll() : reply->rawHeader("location");
    reply->deleteLater();
    return answer;
}

void clickNamed(QWidget &form, const QString &name)
{
    // The page redraws its rows on every change: look the button up again each time.
    QPointer<QAbstractButton> button;
    // Waits until the button is enabled and visible, since a click on a disabled button does
    // nothing. The pointer turns null if the button is deleted, and the lookup by name is repeated
    // on every poll.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        button = form.findChild<QAbstractButton *>(name);
        return button && button->isEnabled() && button->isVisible();
    }, 10000)) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// The account card's context menu, opened as a right click does, and its "Event access" chosen by
// keys; then the sheet it opens.
QWidget *openEventAccess(AccountsSettingsForm &form, const QString &account)
{
    auto *card = form.findChild<QWidget *>(account);
    if (!card)
        return nullptr;
    // Set up before the event is sent: if the menu runs its own event loop inside sendEvent,
    // nothing after that call would run until the menu closed. Down moves to the first entry and
    // Return chooses it.
    QTimer::singleShot(100, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10), card->mapToGlobal(QPoint(20, 10)));
    QCoreApplication::sendEvent(card, &event);
    // A sheet that does not appear within five seconds gives null, which the callers assert on.
    if (!QTest::qWaitFor([&form] { return form.eventAccessSheet() && form.eventAccessSheet()->isVisible(); }, 5000))
        return nullptr;
    return form.eventAccessSheet();
}

// Looks the label up on each call, so it also works after the page has redrawn its rows. A missing
// label reads as empty text.
QString labelText(QWidget &form, const QString &name)
{
    auto *label = form.findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

TEST(CalendarAccountsFlow, ConnectSyncEventAccessDisconnectAndSubscribe)
{
    ServerTestBed bed;
    ServerClient client;
    QNetworkAccessManager network;
    // Starts from the program's own services over the test client. What is replaced below is the
    // flags, the session answers, the waiting and the browser; the rest still goes through the
    // client.
    AccountsSettingsModel::Services services = AccountsSettingsModel::appServices(client);
    services.featureFlags = [](bool) -> QCoro::Task<FeatureFlags> {
        FeatureFlags flags;
        flags.oauth = true;
        flags.providerCalendar = true;
        co_return flags;
    };
    services.providers = []() -> QCoro::Task<std::pair<bool, bool>> { co_return std::pair(true, false); };
    services.rollout = []() -> QCoro::Task<bool> { co_return true; };
    services.signedIn = [] { return true; };
    services.scope = [] { return std::optional<QString>(QStringLiteral("e2e")); };
    // Every wait becomes 100 ms whatever length was asked for, so polling for the sync goes
    // quickly. It still suspends, which lets network replies and redraws run in between.
    services.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(100)); };
    // The browser: fills in the consent page with an address and follows it back to the program.
    services.runConsent = [&network](QUrl url, QString state) -> QCoro::Task<QMap<QString, QString>> {
        // Starts from the query already in the address, so the parameters put there by the connect
        // step are kept and the email is added to them.
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("email"), QStringLiteral("ada@example.com"));
        url.setQuery(query);
        // Sent without a token, as a browser would send it. The value that comes back is the
        // redirect's Location, already percent-encoded, which is why it is read with fromEncoded.
        const QByteArray location = request(network, "GET", url, QString());
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // The callback goes through OAuthSession's own check together with the state of this
        // connect, so that step is exercised even though no real browser takes part.
        co_return OAuthSession::checkCallback(QUrl::fromEncoded(location), state);
    };
    services.cancelConsent = [] {};

    AccountsSettingsModel model(services, true);
    AccountsSettingsForm form(&model);
    // Answers yes to every confirmation, so no dialog holds up the disconnect.
    form.setConfirm([](QWidget *, const QString &, const QString &, const QString &) { return true; });
    std::vector<std::pair<QString, bool>> synced;
    model.onCalendarSynced = [&](const QString &name, bool plural) { synced.emplace_back(name, plural); };
    form.resize(640, 900);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading(); }, 10000));

    // Connect: the account and its calendars are listed and polled until synced.
    clickNamed(form, QStringLiteral("accounts.connect.google"));
    // An empty syncing list is not enough, since it is also empty before any sync has begun. Two
    // recorded syncs, one for each of the calendars checked below, show that the work was done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.connecting() && model.syncing().isEmpty() && synced.size() >= 2; }, 20000));
    ASSERT_EQ(model.connections().size(), 1u);
    // Widget names carry the connection's id, so this one string finds the card, its status line
    // and its disconnect button throughout the test.
    const QString account = QStringLiteral("accounts.account.%1").arg(model.connections()[0].id);
    auto *card = form.findChild<CalendarSettingsSource *>(account);
    ASSERT_TRUE(card);
    // The address added on the consent page has come all the way back through the service to the
    // card.
    EXPECT_EQ(card->content().subtitle, QStringLiteral("ada@example.com"));
    ASSERT_EQ(model.sources().size(), 2u);
    for (const CalendarSourceOut &source : model.sources())
        EXPECT_TRUE(form.findChild<CalendarProviderRow *>(QStringLiteral("accounts.source.%1").arg(source.id))) << source.id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelText(form, account + QStringLiteral(".statusLine")).startsWith(QStringLiteral("Synced")); }, 5000))
        << labelText(form, account + QStringLiteral(".statusLine")).toStdString();

    // Reconnect with event management from the event-access sheet, then turn event access off there.
    QWidget *sheet = openEventAccess(form, account);
    ASSERT_TRUE(sheet);
    auto *step = sheet->findChild<QAbstractButton *>(QStringLiteral("calendar.eventAccess.action"));
    ASSERT_TRUE(step);
    // The sheet uses one button name for both directions, so its wording is what shows which
    // action the click will take. At this point event access has not been granted.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(step)->text(QAccessible::Name), QStringLiteral("Continue to Google"));
    QTest::mouseClick(step, Qt::LeftButton);
    // The size must still be 1: going through consent again for the same address has to update the
    // connection, not add a second one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.connecting() && model.connections().size() == 1 && model.connections()[0].canManageEvents(); }, 10000));
    EXPECT_FALSE(model.errorMessage());
    // Opened and looked up again, because the sheet now has to offer the opposite action. The card
    // is found under the same name, so this also needs the connection to have kept its id.
    sheet = openEventAccess(form, account);
    ASSERT_TRUE(sheet);
    step = sheet->findChild<QAbstractButton *>(QStringLiteral("calendar.eventAccess.action"));
    ASSERT_TRUE(step);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(step)->text(QAccessible::Name), QStringLiteral("Turn off event access"));
    QTest::mouseClick(step, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && !model.connections()[0].canManageEvents(); }, 10000));

    // Disconnect.
    // The reconnected account's calendars are read again first; Disconnect waits for that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.accountView(model.connections()[0]).busy; }, 20000));
    clickNamed(form, account + QStringLiteral(".disconnect"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy() && model.connections().empty(); }, 10000));
    // The card must leave the page too, not just the connection the model.
    EXPECT_FALSE(form.findChild<QWidget *>(account));

    // Subscribe to an uploaded calendar file; a bad link first.
    const QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                           "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260609T100000Z\r\nDTEND:20260609T110000Z\r\nSUMMARY:Review\r\nEND:VEVENT\r\n"
                           "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260610T100000Z\r\nDTEND:20260610T103000Z\r\nSUMMARY:Standup\r\nEND:VEVENT\r\n"
                           "END:VCALENDAR\r\n";
    // A multipart body written by hand. The boundary b0 has to match the one in the content type
    // sent with it: a part opens with --b0, and --b0-- closes the body.
    const QByteArray form0 = "--b0\r\ncontent-disposition: form-data; name=\"file\"; filename=\"cal.ics\"\r\ncontent-type: text/calendar\r\n\r\n"
                             + ics + "\r\n--b0--\r\n";
    const QUrl base = bed.service.baseUrl();
    // The upload answers with a key, and a second request turns that key into the link to
    // subscribe to. A failed or unreadable answer parses to an empty object, so the key comes out
    // empty and the test stops at the next check.
    const QString key = QJsonDocument::fromJson(request(network, "POST", base.resolved(QUrl(QStringLiteral("/api/uploads/calendar"))),
                                                        bed.account.accessToken, form0, "multipart/form-data; boundary=b0"))
                            .object()[QStringLiteral("key")].toString();
    ASSERT_FALSE(key.isEmpty());
    const QString link = QJsonDocument::fromJson(request(network, "GET", base.resolved(QUrl(QStringLiteral("/api/uploads/") + key)),
                                                         bed.account.accessToken))
                             .object()[QStringLiteral("url")].toString();
    ASSERT_FALSE(link.isEmpty());

    clickNamed(form, QStringLiteral("accounts.link.add"));
    auto *name = form.findChild<QLineEdit *>(QStringLiteral("accounts.link.name"));
    auto *url = form.findChild<QLineEdit *>(QStringLiteral("accounts.link.url"));
    QTest::keyClicks(name, QStringLiteral("Team"));
    QTest::keyClicks(url, QStringLiteral("ftp://example.com/cal.ics"));
    clickNamed(form, QStringLiteral("accounts.link.submit"));
    // Read straight after the click with no wait, so the form has to refuse the link at once,
    // while handling the click.
    EXPECT_EQ(labelText(form, QStringLiteral("accounts.link.error")),
              QStringLiteral("Enter a calendar subscription link starting with https://, http://, or webcal://."));
    // Counts what reached the service: the refused link must not have caused a request.
    EXPECT_EQ(bed.received("POST", QStringLiteral("/api/calendar/sources")), 0);
    // Only the address is replaced; the name typed before the refusal is kept for the second try.
    url->clear();
    QTest::keyClicks(url, link);
    clickNamed(form, QStringLiteral("accounts.link.submit"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.statusMessage().has_value(); }, 10000));
    // The two events are the two VEVENT blocks of the uploaded file, so the count shows that the
    // service fetched the link and read it.
    EXPECT_EQ(labelText(form, QStringLiteral("accounts.status")), QStringLiteral("Calendar added. Synced 2 events."));
    EXPECT_FALSE(model.showingLinkEditor());
    form.hide();
}

} // namespace
} // namespace ostrel::test
