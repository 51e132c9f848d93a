// Down and Up in Help's search field move the results' highlight while the field keeps the
// keyboard: a screen reader is told the highlighted row as the results' active descendant, on the
// accessibility bus as it reads it. Runs itself again under Xvfb with an accessibility bus.

#include "tests/Views/Shell/HelpSearchBed.h"
#include "tests/support/accessibility/AccessibilityBus.h"

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// The accessibility bus's active-descendant signals, as a screen reader receives them.
class DescendantSignals : public QObject {
    Q_OBJECT
public:
    // child stays -1 when a signal carries no index, a value that can never match a row.
    struct Heard {
        QString sender, path, childPath;
        int child = -1;
    };
    std::vector<Heard> heard;

    // Asks the session bus for the accessibility bus's address, then opens a named connection of
    // its own to it. Returns false if the address, the connection or the subscription fails.
    bool listen()
    {
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                                           QStringLiteral("GetAddress")));
        if (!address.isValid())
            return false;
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address.value(), QStringLiteral("ostrel.test.descendants")));
        // The empty service and path match signals from every sender and object, so a stray one is
        // recorded too. The slot takes the whole message, which keeps the sender and path along
        // with the arguments.
        return m_bus->isConnected()
               && m_bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("ActiveDescendantChanged"),
                                 this, SLOT(hear(QDBusMessage)));
    }
    ~DescendantSignals() override
    {
        // Deleting the QDBusConnection only drops a handle; the named connection stays open until
        // it is disconnected by name.
        if (m_bus)
            QDBusConnection::disconnectFromBus(QStringLiteral("ostrel.test.descendants"));
    }

public Q_SLOTS:
    void hear(const QDBusMessage &message)
    {
        const QVariantList args = message.arguments();
        // The second argument is the child's index; the sender is the unique bus name, not a
        // well-known one.
        Heard h{message.service(), message.path(), {}, args.size() > 1 ? args[1].toInt() : -1};
        if (args.size() > 3) {
            // The fourth argument is a variant around a (service, path) structure, which arrives
            // still marshalled and has to be read in that order between beginStructure and
            // endStructure.
            const QDBusArgument reference = args[3].value<QDBusVariant>().variant().value<QDBusArgument>();
            QString service;
            QDBusObjectPath path;
            reference.beginStructure();
            reference >> service >> path;
            reference.endStructure();
            h.childPath = path.path();
        }
        heard.push_back(h);
    }

private:
    std::unique_ptr<QDBusConnection> m_bus;
};

QString pathOf(QAccessibleInterface *iface)
{
    return QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
}

TEST(HelpSearchHeard, DownAndUpInTheFieldSayTheRowAsTheResultsActiveDescendant)
{
    // The outer process only starts the child run and returns. The string repeats this test's
    // suite and name, so renaming the test means changing it here as well.
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("HelpSearchHeard.DownAndUpInTheFieldSayTheRowAsTheResultsActiveDescendant");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    HelpSearchBed bed;
    ASSERT_TRUE(bed.open()) << "the search field never took the keyboard";
    HelpWorkspace &help = bed.help;
    QLineEdit *input = bed.input;
    DescendantSignals bus;
    ASSERT_TRUE(bus.listen()) << "no accessibility bus to listen on";
    QTest::keyClicks(input, QStringLiteral("task"));
    QCoreApplication::processEvents();
    QListWidget *results = help.resultsList();
    ASSERT_GT(results->count(), 2);
    // Signals arrive asynchronously, so without this wait the emptiness check could pass before a
    // stray one came in.
    QTest::qWait(200);
    EXPECT_TRUE(bus.heard.empty()) << "typing moves no descendant";

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(results);
    ASSERT_TRUE(list);
    // Looks up the connection already registered under this name in the process and takes its
    // unique name, the form in which message.service() gives a sender.
    const QString bridge = QDBusConnection(QStringLiteral("a11y")).baseService();
    // Rows count from zero: Down goes from 0 to 1, Down again to 2, and Up back to 1.
    for (const auto &[key, row] : {std::pair{Qt::Key_Down, 1}, std::pair{Qt::Key_Down, 2}, std::pair{Qt::Key_Up, 1}}) {
        SCOPED_TRACE(row);
        bus.heard.clear();
        QTest::keyClick(input, key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bus.heard.empty(); }, 3000)) << "no active descendant said";
        // Leaves time for a duplicate signal to arrive before the count is checked to be exactly
        // one.
        QTest::qWait(50);
        EXPECT_EQ(results->currentRow(), row);
        EXPECT_TRUE(input->hasFocus()) << "the keyboard stays in the field";
        ASSERT_EQ(bus.heard.size(), 1u);
        const DescendantSignals::Heard &said = bus.heard.front();
        EXPECT_EQ(said.sender, bridge) << "from the program a screen reader knows";
        EXPECT_EQ(said.path, pathOf(list)) << "from the results";
        EXPECT_EQ(said.child, row);
        QAccessibleInterface *highlighted = list->child(row);
        ASSERT_TRUE(highlighted);
        EXPECT_EQ(said.childPath, pathOf(highlighted)) << "naming the highlighted row";
        EXPECT_TRUE(highlighted->state().focused) << "the descendant says focused, as a screen reader asks";
        // Checks the other row of the pair: on row 2 that is row 1, just left, which must have
        // given up its focused state.
        EXPECT_FALSE(list->child(row == 1 ? 2 : 1)->state().focused);
    }
}

} // namespace
} // namespace ostrel::test

#include "HelpActiveDescendantTest.moc"
