/*
 * Answers the scene reader's AX-style questions by sending blocking D-Bus messages on the
 * desktop's accessibility bus. The public methods translate an attribute name into one or more
 * AT-SPI calls, and Bus sends them through call(), which turns D-Bus errors into a Status. The
 * helpers at the top unpack the replies. Roles pass through roleName() before anything compares
 * them, so the tree searches here test AX names, not AT-SPI ones. The connection is the only state
 * kept between calls; it is opened on first use and reopened after a loss, and no element or
 * attribute is cached.
 */
#include "Ostrel/Live/Speakers/AtspiAccessibilityTree.h"

#include <QtCore/QHash>
#include <QtCore/QUuid>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include <algorithm>
#include <mutex>

namespace ostrel::live {
namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
// The path AT-SPI puts in a reference that points to no object, such as the parent of an element
// that has none.
const QString kNullPath = QStringLiteral("/org/a11y/atspi/null");
// AT-SPI numbers its states, and each mask is one shifted by that number. Both numbers, 1 and 12,
// are below 32, which is why states() can return just the first word of the set.
constexpr quint32 kStateActive = 1U << 1;
constexpr quint32 kStateFocused = 1U << 12;
// Caps two walks: the steps up from an element to its window, and the levels down from a window to
// its documents. It also ends a climb through parents that form a loop.
constexpr int kMostAncestors = 64;
// Elements of a window's own interface looked at to find its documents (the pages stay closed).
constexpr int kMostSearched = 400;

// Rounds to the nearest millisecond but never below 1: 0.5 gives 500, and 0.0004 gives 1. The
// floor matters because QtDBus takes -1 as its own default timeout, so a spent time budget passed
// on unchanged could wait far longer than intended.
int timeoutMs(double seconds)
{
    return std::max(1, int(seconds * 1000.0 + 0.5));
}

// Reads one (service, path) structure from the argument's current position. The structure is
// consumed to its end before the null test, so a caller looping over an array stands at the next
// entry even when this one is dropped.
std::optional<AccessibilityElement> readReference(const QDBusArgument &argument)
{
    QString service;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> service >> path;
    argument.endStructure();
    if (service.isEmpty() || path.path().isEmpty() || path.path() == kNullPath)
        return std::nullopt;
    return AccessibilityElement{service, path.path()};
}

// For a reply that holds a single reference. QtDBus hands over structures, arrays and maps it has
// no registered type for as a QDBusArgument still to be read; a variant of another kind gives
// nullopt.
std::optional<AccessibilityElement> referenceFrom(const QVariant &value)
{
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    return readReference(value.value<QDBusArgument>());
}

// Null references are left out, so the result can be shorter than the array sent. A reply of an
// unexpected type gives an empty list, the same as an element without children.
std::vector<AccessibilityElement> referencesFrom(const QVariant &value)
{
    std::vector<AccessibilityElement> out;
    if (!value.canConvert<QDBusArgument>())
        return out;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        if (auto element = readReference(argument))
            out.push_back(*element);
    }
    argument.endArray();
    return out;
}

// Reads a map of text to text, the form in which GetAttributes answers.
QHash<QString, QString> attributesFrom(const QVariant &value)
{
    QHash<QString, QString> out;
    if (!value.canConvert<QDBusArgument>())
        return out;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key;
        QString text;
        argument.beginMapEntry();
        argument >> key >> text;
        argument.endMapEntry();
        out.insert(key, text);
    }
    argument.endMap();
    return out;
}

// Properties.Get wraps its result in a variant while plain methods do not; one layer is removed
// here so that callers treat both alike. A reply without arguments gives an invalid QVariant,
// which later reads as empty text, zero or no references instead of needing its own check.
QVariant firstArgument(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.isEmpty())
        return {};
    QVariant value = arguments.first();
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

// The connection to the accessibility bus and the messages sent on it.
class AtspiAccessibilityTree::Bus {
public:
    using Status = AccessibilityTree::Status;
    using Answer = AccessibilityTree::Answer;
    // The message holds usable arguments only when status is ok; otherwise it is the error reply,
    // or empty if there was no connection.
    struct Reply {
        Status status = Status::ok;
        QDBusMessage message;
    };

    ~Bus()
    {
        if (m_connected)
            QDBusConnection::disconnectFromBus(m_connectionName);
    }
    std::optional<QDBusConnection> bus();
    Reply call(const AccessibilityElement &element, const QString &interface, const QString &method, const QVariantList &arguments,
               double timeout);
    Reply property(const AccessibilityElement &element, const QString &interface, const QString &name, double timeout);
    Answer text(const AccessibilityElement &element, const QString &name, double timeout);
    Answer children(const AccessibilityElement &element, double timeout);
    std::optional<quint32> states(const AccessibilityElement &element, double timeout);
    Answer activeWindow(const AccessibilityElement &application, double timeout);
    Answer focusedDocument(const AccessibilityElement &application, double timeout);
    Answer objectAttribute(const AccessibilityElement &element, const QString &key, double timeout);

private:
    // Guards the check and reopening of the connection in bus(). Messages to programs go out after
    // the lock is released, so a slow program does not keep other threads from getting the
    // connection.
    std::mutex m_lock;
    // QtDBus keeps connections in one table for the whole process, keyed by name. The UUID gives
    // each Bus its own entry, so closing one does not cut off another.
    QString m_connectionName = QStringLiteral("ostrel-atspi-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool m_connected = false;
};

AtspiAccessibilityTree::AtspiAccessibilityTree() : m_bus(std::make_unique<Bus>()) {}

// Bus is defined only in this source file, so the destructor that deletes it through m_bus has to
// be here as well.
AtspiAccessibilityTree::~AtspiAccessibilityTree() = default;

// Matches the whole name after trimming and lowercasing, so the keys must be lowercase: " Zoom
// Workplace " finds us.zoom.xos, while "zoom meeting" finds nothing. The values must equal the
// identifiers the scene reader asks for, since runningApplications() compares them exactly.
std::optional<QString> AtspiAccessibilityTree::bundleIDForProgram(const QString &name)
{
    static const QHash<QString, QString> programs{
        {QStringLiteral("zoom"), QStringLiteral("us.zoom.xos")},
        {QStringLiteral("zoom workplace"), QStringLiteral("us.zoom.xos")},
        {QStringLiteral("microsoft teams"), QStringLiteral("com.microsoft.teams2")},
        {QStringLiteral("teams-for-linux"), QStringLiteral("com.microsoft.teams2")},
        {QStringLiteral("google chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("chromium"), QStringLiteral("com.google.Chrome")},
    };
    const auto it = programs.constFind(name.trimmed().toLower());
    return it == programs.constEnd() ? std::nullopt : std::optional(*it);
}

// Matches the exact, case-sensitive role text; anything not listed, empty text included, becomes
// AXUnknown. Three results also steer code below: AXWebArea stops the search in focusedDocument(),
// AXApplication ends the climb to a window, and AXMenuBar is what the menu search looks for.
// Mapping another role to one of these changes those searches too.
QString AtspiAccessibilityTree::roleName(const QString &atspiRole)
{
    static const QHash<QString, QString> roles{
        {QStringLiteral("application"), QStringLiteral("AXApplication")},
        {QStringLiteral("frame"), QStringLiteral("AXWindow")},
        {QStringLiteral("window"), QStringLiteral("AXWindow")},
        {QStringLiteral("dialog"), QStringLiteral("AXWindow")},
        {QStringLiteral("push button"), QStringLiteral("AXButton")},
        {QStringLiteral("toggle button"), QStringLiteral("AXButton")},
        {QStringLiteral("label"), QStringLiteral("AXStaticText")},
        {QStringLiteral("static"), QStringLiteral("AXStaticText")},
        {QStringLiteral("image"), QStringLiteral("AXImage")},
        {QStringLiteral("icon"), QStringLiteral("AXImage")},
        {QStringLiteral("menu item"), QStringLiteral("AXMenuItem")},
        {QStringLiteral("check menu item"), QStringLiteral("AXMenuItem")},
        {QStringLiteral("radio menu item"), QStringLiteral("AXMenuItem")},
        {QStringLiteral("menu bar"), QStringLiteral("AXMenuBar")},
        {QStringLiteral("menu"), QStringLiteral("AXMenu")},
        {QStringLiteral("document web"), QStringLiteral("AXWebArea")},
        // Qt's name for the same role.
        {QStringLiteral("web document"), QStringLiteral("AXWebArea")},
        {QStringLiteral("document frame"), QStringLiteral("AXWebArea")},
        {QStringLiteral("tool bar"), QStringLiteral("AXToolbar")},
        {QStringLiteral("page tab list"), QStringLiteral("AXTabGroup")},
        {QStringLiteral("tree"), QStringLiteral("AXOutline")},
        {QStringLiteral("tree table"), QStringLiteral("AXOutline")},
        {QStringLiteral("table"), QStringLiteral("AXTable")},
        {QStringLiteral("text"), QStringLiteral("AXTextArea")},
        {QStringLiteral("entry"), QStringLiteral("AXTextField")},
        {QStringLiteral("password text"), QStringLiteral("AXTextField")},
        {QStringLiteral("list"), QStringLiteral("AXList")},
        {QStringLiteral("list box"), QStringLiteral("AXList")},
        {QStringLiteral("panel"), QStringLiteral("AXGroup")},
        {QStringLiteral("section"), QStringLiteral("AXGroup")},
        {QStringLiteral("grouping"), QStringLiteral("AXGroup")},
        {QStringLiteral("filler"), QStringLiteral("AXGroup")},
        {QStringLiteral("page tab"), QStringLiteral("AXGroup")},
        {QStringLiteral("list item"), QStringLiteral("AXGroup")},
        {QStringLiteral("form"), QStringLiteral("AXGroup")},
        {QStringLiteral("landmark"), QStringLiteral("AXGroup")},
    };
    return roles.value(atspiRole, QStringLiteral("AXUnknown"));
}

// Returns the open connection or makes one in two steps: the session bus is asked for the address
// of the accessibility bus, then that address is opened. The lock is held throughout, so threads
// arriving together share one attempt. Any failure gives nullopt, and the next call tries again.
std::optional<QDBusConnection> AtspiAccessibilityTree::Bus::bus()
{
    std::lock_guard guard(m_lock);
    if (m_connected) {
        QDBusConnection connection(m_connectionName);
        if (connection.isConnected())
            return connection;
        // connectToBus() returns the existing entry when the name is already in use, so the dead
        // connection must be removed before the same name can be opened again.
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_connected = false;
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return std::nullopt;
    const QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = session.call(request, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QString address = reply.arguments().first().toString();
    if (address.isEmpty())
        return std::nullopt;
    QDBusConnection connection = QDBusConnection::connectToBus(address, m_connectionName);
    // Set before the test below, because even a failed attempt leaves an entry under the name. The
    // next call, or the destructor, then knows to remove it.
    m_connected = true;
    if (!connection.isConnected())
        return std::nullopt;
    return connection;
}

// Every request to an element goes through here. It blocks the calling thread until the reply
// arrives or the timeout passes.
AtspiAccessibilityTree::Bus::Reply AtspiAccessibilityTree::Bus::call(const AccessibilityElement &element, const QString &interface,
                                                           const QString &method, const QVariantList &arguments, double timeout)
{
    const auto connection = bus();
    if (!connection)
        return {Status::failed, {}};
    QDBusMessage request = QDBusMessage::createMethodCall(element.service, element.path, interface, method);
    request.setArguments(arguments);
    QDBusMessage reply = connection->call(request, QDBus::Block, timeoutMs(timeout));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {Status::ok, reply};
    // Separates an element that lacks the method, property or interface from a program that did
    // not answer properly. InvalidArgs belongs to the first group because GDBus gives that error
    // for an unknown property. AXIdentifier relies on the difference to choose its fallback; a
    // timeout counts as failed.
    const QString error = reply.errorName();
    const bool unsupported = error.endsWith(QLatin1String(".UnknownMethod")) || error.endsWith(QLatin1String(".UnknownProperty")) ||
                             error.endsWith(QLatin1String(".UnknownInterface")) || error.endsWith(QLatin1String(".InvalidArgs"));
    return {unsupported ? Status::unsupported : Status::failed, reply};
}

AtspiAccessibilityTree::Bus::Reply AtspiAccessibilityTree::Bus::property(const AccessibilityElement &element, const QString &interface,
                                                               const QString &name, double timeout)
{
    return call(element, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name}, timeout);
}

// Reading is possible exactly when the accessibility bus can be reached, so this may open the
// connection as a side effect.
bool AtspiAccessibilityTree::isTrusted()
{
    return m_bus->bus().has_value();
}

// Walks the programs listed under the registry's root and keeps those whose name maps to bundleID.
// The interface passes no timeout, so each message has a fixed one. No bus, an unreadable list and
// no matching program all give an empty result.
std::vector<AccessibilityTree::RunningApplication> AtspiAccessibilityTree::runningApplications(const QString &bundleID)
{
    std::vector<RunningApplication> out;
    const auto connection = m_bus->bus();
    if (!connection)
        return out;
    const AccessibilityElement root{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    const Answer programs = m_bus->children(root, 1.0);
    const auto *list = std::get_if<std::vector<AccessibilityElement>>(&programs.value);
    if (!list)
        return out;
    for (const AccessibilityElement &program : *list) {
        const Bus::Reply name = m_bus->property(program, kAccessible, QStringLiteral("Name"), 0.5);
        // An unknown name yields nullopt, which differs from every bundleID, so it is skipped
        // along with programs whose name could not be read.
        if (name.status != Status::ok || bundleIDForProgram(firstArgument(name.message).toString()) != bundleID)
            continue;
        const QDBusMessage request =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                           QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        QDBusMessage pidRequest = request;
        pidRequest.setArguments({program.service});
        // The bus daemon knows the process behind each connection, so it is asked instead of the
        // program. The question must go over the accessibility bus, as program.service is a name
        // on that bus. If it fails, the program is still listed, with pid 0.
        const QDBusMessage pid = connection->call(pidRequest, QDBus::Block, 500);
        const std::int32_t processID = pid.type() == QDBusMessage::ReplyMessage && !pid.arguments().isEmpty()
                                           ? std::int32_t(pid.arguments().first().toUInt())
                                           : 0;
        out.push_back({processID, program});
    }
    return out;
}

// Reads a text property of the Accessible interface. Empty text is reported as noValue, which lets
// AXValue tell an unnamed element from a failed read and go on to the text interface.
AccessibilityTree::Answer AtspiAccessibilityTree::Bus::text(const AccessibilityElement &element, const QString &name, double timeout)
{
    const Reply reply = property(element, kAccessible, name, timeout);
    if (reply.status != Status::ok)
        return {reply.status, {}};
    const QString value = firstArgument(reply.message).toString();
    if (value.isEmpty())
        return {Status::noValue, {}};
    return {Status::ok, value};
}

// The answer holds a list exactly when the status is ok, even if that list is empty. Callers
// therefore test for the list and pass the status on when it is missing.
AccessibilityTree::Answer AtspiAccessibilityTree::Bus::children(const AccessibilityElement &element, double timeout)
{
    const Reply reply = call(element, kAccessible, QStringLiteral("GetChildren"), {}, timeout);
    if (reply.status != Status::ok)
        return {reply.status, {}};
    return {Status::ok, referencesFrom(firstArgument(reply.message))};
}

// GetState answers with an array of 32-bit words, and only the first is returned. An empty array
// counts as unread, not as a set without states.
std::optional<quint32> AtspiAccessibilityTree::Bus::states(const AccessibilityElement &element, double timeout)
{
    const Reply state = call(element, kAccessible, QStringLiteral("GetState"), {}, timeout);
    if (state.status != Status::ok)
        return std::nullopt;
    const QVariant value = firstArgument(state.message);
    QList<quint32> bits;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> bits;
    if (bits.isEmpty())
        return std::nullopt;
    return bits.first();
}

// Takes the first child of the program that carries the active state. A window whose states cannot
// be read is passed over, so one stuck window does not hide the others; noValue means none was
// seen to be active.
AccessibilityTree::Answer AtspiAccessibilityTree::Bus::activeWindow(const AccessibilityElement &application, double timeout)
{
    const Answer windows = children(application, timeout);
    const auto *list = std::get_if<std::vector<AccessibilityElement>>(&windows.value);
    if (!list)
        return {windows.status, {}};
    for (const AccessibilityElement &window : *list) {
        if (const auto bits = states(window, timeout); bits && (*bits & kStateActive))
            return {Status::ok, window};
    }
    return {Status::noValue, {}};
}

// AT-SPI has no query for a program's focused element. A browser's closest counterpart is the
// page shown in its active window: the one web document there, or the one of several that has
// the focus. Pages are not entered, so the search stays within the browser's own controls.
AccessibilityTree::Answer AtspiAccessibilityTree::Bus::focusedDocument(const AccessibilityElement &application, double timeout)
{
    const Answer window = activeWindow(application, timeout);
    const auto *start = std::get_if<AccessibilityElement>(&window.value);
    if (!start)
        return {window.status, {}};
    std::vector<AccessibilityElement> documents;
    std::vector<AccessibilityElement> level{*start};
    int searched = 0;
    for (int depth = 0; depth < kMostAncestors && !level.empty(); ++depth) {
        std::vector<AccessibilityElement> next;
        for (const AccessibilityElement &element : level) {
            // Counting before the test lets 400 elements through; the next one ends the search
            // with noValue, even if documents were already found, since the set would be
            // incomplete.
            if (++searched > kMostSearched)
                return {Status::noValue, {}};
            const Reply role = call(element, kAccessible, QStringLiteral("GetRoleName"), {}, timeout);
            // An unread role ends the search, because the element might be a document and the
            // choice below depends on how many there are. Unread children further down only leave
            // out that branch.
            if (role.status != Status::ok)
                return {role.status, {}};
            if (roleName(firstArgument(role.message).toString()) == QLatin1String("AXWebArea")) {
                documents.push_back(element);
                continue;
            }
            const Answer below = children(element, timeout);
            if (const auto *list = std::get_if<std::vector<AccessibilityElement>>(&below.value))
                next.insert(next.end(), list->begin(), list->end());
        }
        level = std::move(next);
    }
    // A single document is taken without asking for its focus, so it is still found while the
    // focus is in the browser's own controls, such as the address field. With several, only each
    // document's own state is checked.
    if (documents.size() == 1)
        return {Status::ok, documents.front()};
    for (const AccessibilityElement &document : documents) {
        if (const auto bits = states(document, timeout); bits && (*bits & kStateFocused))
            return {Status::ok, document};
    }
    return {Status::noValue, {}};
}

// Fetches the element's whole attribute map and picks one key. A missing key is noValue, but a key
// with empty text is ok with an empty string, unlike in text().
AccessibilityTree::Answer AtspiAccessibilityTree::Bus::objectAttribute(const AccessibilityElement &element, const QString &key, double timeout)
{
    const Reply reply = call(element, kAccessible, QStringLiteral("GetAttributes"), {}, timeout);
    if (reply.status != Status::ok)
        return {reply.status, {}};
    const auto attributes = attributesFrom(firstArgument(reply.message));
    const auto it = attributes.constFind(key);
    if (it == attributes.constEnd())
        return {Status::noValue, {}};
    return {Status::ok, *it};
}

// Chooses the query by attribute name; names not handled here end as unsupported without a message
// being sent. An ok answer for AXRole holds a QString, which the std::get calls below depend on.
AccessibilityTree::Answer AtspiAccessibilityTree::copyValue(const AccessibilityElement &element, const QString &attribute, double timeout)
{
    if (attribute == QLatin1String("AXRole")) {
        const Bus::Reply reply = m_bus->call(element, kAccessible, QStringLiteral("GetRoleName"), {}, timeout);
        if (reply.status != Status::ok)
            return {reply.status, {}};
        return {Status::ok, roleName(firstArgument(reply.message).toString())};
    }
    if (attribute == QLatin1String("AXTitle"))
        return m_bus->text(element, QStringLiteral("Name"), timeout);
    if (attribute == QLatin1String("AXDescription"))
        return m_bus->text(element, QStringLiteral("Description"), timeout);
    if (attribute == QLatin1String("AXValue")) {
        // Toolkits give a label's text as its name; others through the text interface.
        Answer name = m_bus->text(element, QStringLiteral("Name"), timeout);
        if (name.status != Status::noValue)
            return name;
        // Reached only when the name is empty; a failed name read has already returned. The range
        // 0 to -1 asks for the text from its start to its end. An empty result here is ok, not
        // noValue.
        const Bus::Reply reply = m_bus->call(element, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1}, timeout);
        if (reply.status != Status::ok)
            return {reply.status, {}};
        return {Status::ok, firstArgument(reply.message).toString()};
    }
    if (attribute == QLatin1String("AXIdentifier")) {
        Answer id = m_bus->text(element, QStringLiteral("AccessibleId"), timeout);
        // The object attribute is read only if the element does not know AccessibleId at all. A
        // known but empty one stays noValue.
        return id.status == Status::unsupported ? m_bus->objectAttribute(element, QStringLiteral("id"), timeout) : id;
    }
    if (attribute == QLatin1String("AXDOMClassList")) {
        Answer classes = m_bus->objectAttribute(element, QStringLiteral("class"), timeout);
        // Turns "tile  active" into the two entries tile and active; the doubled space adds no
        // empty one. split() finishes before the assignment replaces the string that list points
        // to.
        if (const auto *list = std::get_if<QString>(&classes.value))
            classes.value = list->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return classes;
    }
    if (attribute == QLatin1String("AXParent")) {
        const Bus::Reply reply = m_bus->property(element, kAccessible, QStringLiteral("Parent"), timeout);
        if (reply.status != Status::ok)
            return {reply.status, {}};
        const auto parent = referenceFrom(firstArgument(reply.message));
        return parent ? Answer{Status::ok, *parent} : Answer{Status::noValue, {}};
    }
    if (attribute == QLatin1String("AXWindow")) {
        // The top-level ancestor: the one whose parent is the program itself.
        AccessibilityElement current = element;
        // Looks one parent ahead: for a button in a panel in a frame of a program, current moves
        // from button to panel to frame, and the frame is returned once its parent proves to be
        // the application. A top-level window returns itself on the first step.
        for (int step = 0; step < kMostAncestors; ++step) {
            const Answer parent = copyValue(current, QStringLiteral("AXParent"), timeout);
            const auto *next = std::get_if<AccessibilityElement>(&parent.value);
            // Keeps ok from being returned without an element; other statuses pass through
            // unchanged.
            if (!next)
                return {parent.status == Status::ok ? Status::noValue : parent.status, {}};
            const Answer role = copyValue(*next, QStringLiteral("AXRole"), timeout);
            if (role.status != Status::ok)
                return {role.status, {}};
            if (std::get<QString>(role.value) == QLatin1String("AXApplication"))
                return {Status::ok, current};
            current = *next;
        }
        return {Status::noValue, {}};
    }
    // Both names give the active window, so while none of the program's windows is active both
    // answer noValue.
    if (attribute == QLatin1String("AXFocusedWindow") || attribute == QLatin1String("AXMainWindow"))
        return m_bus->activeWindow(element, timeout);
    if (attribute == QLatin1String("AXFocusedUIElement"))
        return m_bus->focusedDocument(element, timeout);
    if (attribute == QLatin1String("AXURL")) {
        // Chromium names a page's address "URI", Gecko "DocURL"; a missing one reads as empty.
        for (const QString &key : {QStringLiteral("URI"), QStringLiteral("DocURL")}) {
            const Bus::Reply reply =
                m_bus->call(element, QStringLiteral("org.a11y.atspi.Document"), QStringLiteral("GetAttributeValue"), {key}, timeout);
            // An element without the Document interface ends here on the first key with
            // unsupported; the second key is tried only after an empty answer.
            if (reply.status != Status::ok)
                return {reply.status, {}};
            const QString url = firstArgument(reply.message).toString();
            if (!url.isEmpty())
                return {Status::ok, url};
        }
        return {Status::noValue, {}};
    }
    // Expects the program's own element, as its children are taken to be windows. Only the first
    // 80 direct children of each window are checked, with one message for each role, and the first
    // menu bar found wins. Windows or parts that cannot be read are skipped.
    if (attribute == QLatin1String("AXMenuBar")) {
        const Answer windows = m_bus->children(element, timeout);
        const auto *list = std::get_if<std::vector<AccessibilityElement>>(&windows.value);
        if (!list)
            return {windows.status, {}};
        for (const AccessibilityElement &window : *list) {
            const Answer parts = m_bus->children(window, timeout);
            const auto *items = std::get_if<std::vector<AccessibilityElement>>(&parts.value);
            for (std::size_t i = 0; items && i < std::min<std::size_t>(items->size(), 80); ++i) {
                const Answer role = copyValue((*items)[i], QStringLiteral("AXRole"), timeout);
                if (role.status == Status::ok && std::get<QString>(role.value) == QLatin1String("AXMenuBar"))
                    return {Status::ok, (*items)[i]};
            }
        }
        return {Status::noValue, {}};
    }
    // The switches of other desktops' accessibility modes have no counterpart here.
    return {Status::unsupported, {}};
}

// Reads ChildCount, which costs one small message instead of the whole list. AXWindows is treated
// like AXChildren because a program's children are its windows. The count can exceed what
// copyValues() returns, since that drops null references.
std::pair<AccessibilityTree::Status, std::int64_t> AtspiAccessibilityTree::valueCount(const AccessibilityElement &element,
                                                                                      const QString &attribute, double timeout)
{
    if (attribute != QLatin1String("AXChildren") && attribute != QLatin1String("AXWindows"))
        return {Status::unsupported, 0};
    const Bus::Reply reply = m_bus->property(element, kAccessible, QStringLiteral("ChildCount"), timeout);
    if (reply.status != Status::ok)
        return {reply.status, 0};
    return {Status::ok, firstArgument(reply.message).toLongLong()};
}

// GetChildren has no limit of its own, so the full list is received and then cut: with 120
// children and a count of 50, the first 50 remain. The count must not be negative, as the
// conversion to size_t would turn it into a huge size.
AccessibilityTree::Answer AtspiAccessibilityTree::copyValues(const AccessibilityElement &element, const QString &attribute,
                                                             std::int64_t count, double timeout)
{
    if (attribute != QLatin1String("AXChildren") && attribute != QLatin1String("AXWindows"))
        return {Status::unsupported, {}};
    Answer all = m_bus->children(element, timeout);
    if (auto *list = std::get_if<std::vector<AccessibilityElement>>(&all.value); list && std::int64_t(list->size()) > count)
        list->resize(std::size_t(count));
    return all;
}

// Sends nothing, whatever the element or attribute, so callers learn at once that the switch does
// not exist here.
AccessibilityTree::Status AtspiAccessibilityTree::setBoolean(const AccessibilityElement &, const QString &, bool, double)
{
    return Status::unsupported;
}

} // namespace ostrel::live
