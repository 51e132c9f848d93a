#include "Ostrel/Live/Speakers/AccessibilitySceneReader.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Calendar/GoogleMeetURL.h"
#include "audio/OstrelAudioCore/MonotonicClock.h"

#include <QtCore/QSet>

#include <algorithm>
#include <unordered_set>

namespace ostrel::live {

std::uint64_t AccessibilityElement::hash() const
{
    return std::uint64_t(qHash(service, 0x9e3779b9U)) * 1000003ULL ^ std::uint64_t(qHash(path, 0x7f4a7c15U));
}

double AccessibilityTree::uptime()
{
    return audio::monotonicSeconds();
}

namespace {

const QString kRole = QStringLiteral("AXRole");
const QString kTitle = QStringLiteral("AXTitle");
const QString kDescription = QStringLiteral("AXDescription");
const QString kValue = QStringLiteral("AXValue");
const QString kIdentifier = QStringLiteral("AXIdentifier");
const QString kChildren = QStringLiteral("AXChildren");
const QString kStaticText = QStringLiteral("AXStaticText");
const QString kWebArea = QStringLiteral("AXWebArea");
const QString kZoomMainWindow = QStringLiteral("zm.meeting.window.main");
const QString kParticipantsList = Strings::App::participantsList();
constexpr std::size_t kMostInstances = 4;
constexpr std::int64_t kMostWindows = 16;
constexpr double kShortestTimeout = 0.001;

const QStringList &recognisedClassNames()
{
    static const QStringList names{QStringLiteral("vdi-occlusion"), QStringLiteral("vdi-frame-occlusion"), QStringLiteral("dkjMxf"),
                                   QStringLiteral("aGWPv"), QStringLiteral("kssMZb")};
    return names;
}

bool isRosterClass(const QString &name)
{
    return name == QLatin1String("dkjMxf") || name == QLatin1String("aGWPv");
}

bool isZoomLeafRole(const QString &role)
{
    static const QSet<QString> roles{kWebArea,
                                     QStringLiteral("AXTable"),
                                     QStringLiteral("AXTextArea"),
                                     QStringLiteral("AXTextField"),
                                     QStringLiteral("AXButton"),
                                     QStringLiteral("AXImage"),
                                     QStringLiteral("AXToolbar")};
    return roles.contains(role);
}

std::int64_t unicodeLength(const QString &text)
{
    return std::int64_t(text.toUcs4().size());
}

// None when the list is unacceptable; otherwise the recognised entries in their order.
std::optional<QStringList> recognisedClasses(const QStringList &classes)
{
    if (classes.size() > 128)
        return std::nullopt;
    QStringList kept;
    for (const QString &name : classes) {
        if (unicodeLength(name) > 120)
            return std::nullopt;
        if (recognisedClassNames().contains(name))
            kept << name;
    }
    return kept;
}

// Trims tabs and space separators (not line breaks) from both ends.
QString trimBlankEnds(QString text)
{
    auto isSpace = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (!text.isEmpty() && isSpace(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && isSpace(text.back()))
        text.chop(1);
    return text;
}

bool hasControlOrFormat(const QString &text)
{
    for (char32_t c : text.toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

template <typename T>
const T *valueAs(const AccessibilityTree::Value &value)
{
    return std::get_if<T>(&value);
}

} // namespace

struct AccessibilitySceneReader::Budget {
    double deadline = 0;
    std::int64_t nodeCount = 0;
    std::int64_t characterCount = 0;
    std::unordered_set<std::uint64_t> visited;
    std::unordered_set<std::uint64_t> marked;
};

AccessibilitySceneReader::AccessibilitySceneReader(std::shared_ptr<AccessibilityTree> tree, MeetingSpeakerAXLimits limits,
                                                   std::shared_ptr<TeamsSpeakerAccessibilityPreparation> teams)
    : m_tree(std::move(tree)), m_limits(limits), m_teams(std::move(teams))
{
}

double AccessibilitySceneReader::messagingTimeout(const Budget &budget)
{
    const double remaining = std::max(budget.deadline - m_tree->uptime(), kShortestTimeout);
    return double(float(std::min(double(m_limits.messagingTimeoutSeconds), remaining)));
}

AccessibilityTree::Value AccessibilitySceneReader::copyValue(const AccessibilityElement &element, const QString &attribute, Budget &budget)
{
    if (m_tree->uptime() >= budget.deadline)
        throw Failure::budgetExceeded;
    const auto answer = m_tree->copyValue(element, attribute, messagingTimeout(budget));
    switch (answer.status) {
    case AccessibilityTree::Status::ok: return answer.value;
    case AccessibilityTree::Status::noValue:
    case AccessibilityTree::Status::unsupported: return {};
    case AccessibilityTree::Status::failed: break;
    }
    throw Failure::unavailable;
}

QString AccessibilitySceneReader::copyString(const AccessibilityElement &element, const QString &attribute, Budget &budget)
{
    const auto value = copyValue(element, attribute, budget);
    const QString *text = valueAs<QString>(value);
    if (!text)
        return {};
    const std::int64_t n = unicodeLength(*text);
    if (n > m_limits.maximumAttributeCharacters)
        throw Failure::budgetExceeded;
    budget.characterCount += n;
    if (budget.characterCount > m_limits.maximumCharacters)
        throw Failure::budgetExceeded;
    return *text;
}

std::vector<AccessibilityElement> AccessibilitySceneReader::copyElements(const AccessibilityElement &element, const QString &attribute,
                                                                         std::int64_t maximum, Budget &budget)
{
    if (m_tree->uptime() >= budget.deadline)
        throw Failure::budgetExceeded;
    const double timeout = double(m_limits.messagingTimeoutSeconds);
    const auto [status, count] = m_tree->valueCount(element, attribute, timeout);
    if (status == AccessibilityTree::Status::noValue || status == AccessibilityTree::Status::unsupported)
        return {};
    if (status != AccessibilityTree::Status::ok)
        throw Failure::unavailable;
    if (count > maximum)
        throw Failure::budgetExceeded;
    if (count <= 0)
        return {};
    if (m_tree->uptime() >= budget.deadline)
        throw Failure::budgetExceeded;
    const auto answer = m_tree->copyValues(element, attribute, count, timeout);
    const auto *elements = valueAs<std::vector<AccessibilityElement>>(answer.value);
    if (answer.status != AccessibilityTree::Status::ok || !elements)
        throw Failure::unavailable;
    return *elements;
}

QString AccessibilitySceneReader::copyURLString(const AccessibilityElement &element, Budget &budget)
{
    const auto value = copyValue(element, QStringLiteral("AXURL"), budget);
    const QString *text = valueAs<QString>(value);
    const QString url = text ? *text : QString();
    if (unicodeLength(url) > m_limits.maximumAttributeCharacters)
        throw Failure::budgetExceeded;
    return url;
}

QStringList AccessibilitySceneReader::copyClassList(const AccessibilityElement &element, Budget &budget)
{
    const auto value = copyValue(element, QStringLiteral("AXDOMClassList"), budget);
    const QStringList *list = valueAs<QStringList>(value);
    const auto kept = recognisedClasses(list ? *list : QStringList());
    if (!kept)
        throw Failure::budgetExceeded;
    for (const QString &name : *kept)
        budget.characterCount += unicodeLength(name);
    if (budget.characterCount > m_limits.maximumCharacters)
        throw Failure::budgetExceeded;
    return *kept;
}

void AccessibilitySceneReader::checkDepthAndTime(std::int64_t depth, const Budget &budget)
{
    if (m_tree->uptime() >= budget.deadline || depth > m_limits.maximumDepth || budget.nodeCount >= m_limits.maximumNodes)
        throw Failure::budgetExceeded;
}

MeetingSpeakerAXNode AccessibilitySceneReader::readNode(const AccessibilityElement &element, const QString &bundleID, std::int64_t depth,
                                                        bool inRoster, bool marking, Budget &budget)
{
    checkDepthAndTime(depth, budget);
    const std::uint64_t hash = element.hash();
    if (!budget.visited.insert(hash).second)
        throw Failure::unavailable;
    budget.nodeCount += 1;
    MeetingSpeakerAXNode node;
    node.role = copyString(element, kRole, budget);
    const bool zoom = bundleID == kZoom;
    const bool teams = bundleID == kTeams;
    bool leaf = false;
    if (zoom) {
        node.identifier = copyString(element, kIdentifier, budget);
        if (depth == 0 || node.role == QLatin1String("AXTabGroup") || node.role == QLatin1String("AXToolbar"))
            node.title = copyString(element, kTitle, budget);
        if (node.role == QLatin1String("AXTabGroup")) {
            node.description = copyString(element, kDescription, budget);
            leaf = true;
        } else if (node.role == QLatin1String("AXToolbar")) {
            node.description = copyString(element, kDescription, budget);
        } else if (node.role == QLatin1String("AXButton") && node.identifier == QLatin1String("participant")) {
            node.description = copyString(element, kDescription, budget);
        } else if (node.role == QLatin1String("AXOutline")) {
            node.description = copyString(element, kDescription, budget);
            leaf = node.description != kParticipantsList;
        }
        if (!leaf && inRoster && node.role == kStaticText)
            node.value = copyString(element, kValue, budget);
        if (isZoomLeafRole(node.role))
            leaf = true;
    } else {
        node.classes = copyClassList(element, budget);
        if (!marking) {
            if (inRoster && node.role == kStaticText)
                node.value = copyString(element, kValue, budget);
            if (teams && budget.marked.count(hash)) {
                node.description = copyString(element, kDescription, budget);
            } else if (node.role == QLatin1String("AXImage")) {
                const QString description = copyString(element, kDescription, budget);
                if (description.startsWith(QLatin1String("Myself video, ")) && description.endsWith(QLatin1String("Has context menu")))
                    node.description = description;
            }
        }
    }
    if (!teams && node.role == kWebArea && depth > 0)
        leaf = true;
    if (!leaf) {
        const bool childRoster = inRoster || (zoom && node.role == QLatin1String("AXOutline") && node.description == kParticipantsList) ||
                                 std::any_of(node.classes.begin(), node.classes.end(), isRosterClass) || budget.marked.count(hash);
        for (const AccessibilityElement &child : copyElements(element, kChildren, m_limits.maximumChildren, budget))
            node.children.push_back(readNode(child, bundleID, depth + 1, childRoster, marking, budget));
    }
    if (marking && MeetingSpeakerInterpreter::isTeamsParticipantElement(node))
        budget.marked.insert(hash);
    return node;
}

std::optional<std::pair<AccessibilityElement, QString>> AccessibilitySceneReader::focusedMeetWebArea(const AccessibilityElement &application,
                                                                                                     Budget &budget)
{
    const auto window = copyValue(application, QStringLiteral("AXFocusedWindow"), budget);
    const auto *focusedWindow = valueAs<AccessibilityElement>(window);
    if (!focusedWindow)
        return std::nullopt;
    const auto focused = copyValue(application, QStringLiteral("AXFocusedUIElement"), budget);
    const auto *start = valueAs<AccessibilityElement>(focused);
    if (!start)
        return std::nullopt;
    std::optional<AccessibilityElement> area;
    AccessibilityElement current = *start;
    for (std::int64_t examined = 0; examined < m_limits.maximumDepth; ++examined) {
        if (copyString(current, kRole, budget) == kWebArea) {
            area = current;
            break;
        }
        const auto parent = copyValue(current, QStringLiteral("AXParent"), budget);
        const auto *next = valueAs<AccessibilityElement>(parent);
        if (!next)
            return std::nullopt;
        current = *next;
    }
    if (!area)
        return std::nullopt;
    const auto areaWindow = copyValue(*area, QStringLiteral("AXWindow"), budget);
    const auto *owner = valueAs<AccessibilityElement>(areaWindow);
    if (!owner || !(*owner == *focusedWindow))
        return std::nullopt;
    const QString url = copyURLString(*area, budget);
    if (!GoogleMeetURL::isMeetingRoom(url))
        return std::nullopt;
    return std::pair{*area, url};
}

std::optional<std::size_t> AccessibilitySceneReader::zoomMeetingWindowIndex(const std::vector<QString> &identifiers)
{
    if (identifiers.empty())
        return std::nullopt;
    if (identifiers.size() == 1)
        return 0;
    const auto mains = std::count(identifiers.begin(), identifiers.end(), kZoomMainWindow);
    if (mains == 1)
        return std::size_t(std::find(identifiers.begin(), identifiers.end(), kZoomMainWindow) - identifiers.begin());
    return 0;
}

std::optional<AccessibilityElement> AccessibilitySceneReader::zoomWindow(const AccessibilityElement &application,
                                                                         std::vector<AccessibilityElement> windows, Budget &budget)
{
    // The focused and main windows join the list when it lacks them; these reads never fail the read.
    for (const QString &attribute : {QStringLiteral("AXFocusedWindow"), QStringLiteral("AXMainWindow")}) {
        if (m_tree->uptime() >= budget.deadline)
            continue;
        const auto answer = m_tree->copyValue(application, attribute, messagingTimeout(budget));
        const auto *window = valueAs<AccessibilityElement>(answer.value);
        if (answer.status != AccessibilityTree::Status::ok || !window || std::find(windows.begin(), windows.end(), *window) != windows.end())
            continue;
        windows.push_back(*window);
    }
    std::vector<AccessibilityElement> candidates;
    std::vector<QString> identifiers;
    for (const AccessibilityElement &window : windows) {
        const QString identifier = copyString(window, kIdentifier, budget);
        const QString title = copyString(window, kTitle, budget);
        if (identifier == kZoomMainWindow || title == QLatin1String("Zoom Meeting")) {
            candidates.push_back(window);
            identifiers.push_back(identifier);
        }
    }
    const auto index = zoomMeetingWindowIndex(identifiers);
    return index ? std::optional(candidates[*index]) : std::nullopt;
}

std::optional<AccessibilityElement> AccessibilitySceneReader::teamsWindow(const AccessibilityElement &application,
                                                                          std::vector<AccessibilityElement> windows, Budget &budget)
{
    const auto focused = copyValue(application, QStringLiteral("AXFocusedWindow"), budget);
    if (const auto *window = valueAs<AccessibilityElement>(focused)) {
        windows.erase(std::remove(windows.begin(), windows.end(), *window), windows.end());
        windows.insert(windows.begin(), *window);
    }
    for (const AccessibilityElement &window : windows) {
        budget.visited.clear();
        const MeetingSpeakerAXNode tree = readNode(window, kTeams, 0, false, true, budget);
        if (MeetingSpeakerInterpreter::containsTeamsParticipant(tree))
            return window;
    }
    return std::nullopt;
}

void AccessibilitySceneReader::prepareTeams(const AccessibilityTree::RunningApplication &instance, Budget &budget)
{
    if (instance.pid <= 0 || m_teams->attemptedPID == instance.pid)
        return;
    const auto manual = copyValue(instance.element, QStringLiteral("AXManualAccessibility"), budget);
    if (const bool *on = valueAs<bool>(manual); on && *on) {
        m_teams->attemptedPID = instance.pid;
        return;
    }
    const auto enhanced = copyValue(instance.element, QStringLiteral("AXEnhancedUserInterface"), budget);
    m_teams->attemptedPID = instance.pid;
    if (const bool *on = valueAs<bool>(enhanced); on && *on)
        return;
    if (m_tree->uptime() >= budget.deadline)
        throw Failure::budgetExceeded;
    const double timeout = double(m_limits.messagingTimeoutSeconds);
    if (m_tree->setBoolean(instance.element, QStringLiteral("AXManualAccessibility"), true, timeout) ==
        AccessibilityTree::Status::unsupported) {
        if (m_tree->uptime() >= budget.deadline)
            throw Failure::budgetExceeded;
        m_tree->setBoolean(instance.element, QStringLiteral("AXEnhancedUserInterface"), true, timeout);
    }
}

std::optional<QString> AccessibilitySceneReader::accountName(const QString &menuTitle)
{
    const QString title = trimBlankEnds(menuTitle);
    if (title.isEmpty() || (title.back() != QLatin1Char(')') && title.back() != QChar(0xFF09)))
        return std::nullopt;
    qsizetype open = -1;
    for (qsizetype i = title.size() - 2; i >= 0; --i) {
        if (title[i] == QLatin1Char('(') || title[i] == QChar(0xFF08)) {
            open = i;
            break;
        }
    }
    if (open < 0)
        return std::nullopt;
    const QString address = title.mid(open + 1, title.size() - open - 2);
    if (address.isEmpty() || std::any_of(address.begin(), address.end(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    const QStringList parts = address.split(QLatin1Char('@'));
    if (parts.size() != 2 || parts[0].isEmpty() || !parts[1].contains(QLatin1Char('.')) || parts[1].startsWith(QLatin1Char('.')) ||
        parts[1].endsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString name = trimBlankEnds(title.left(open));
    if (name.isEmpty() || unicodeLength(name) > 120 || hasControlOrFormat(name))
        return std::nullopt;
    return name;
}

void AccessibilitySceneReader::collectAccountNames(const AccessibilityElement &element, std::int64_t depth, Budget &budget,
                                                   QHash<QString, QString> &into)
{
    checkDepthAndTime(depth, budget);
    if (!budget.visited.insert(element.hash()).second)
        return;
    budget.nodeCount += 1;
    const QString role = copyString(element, kRole, budget);
    if (role == QLatin1String("AXMenuItem") || role == QLatin1String("AXMenuBarItem")) {
        if (const auto name = accountName(copyString(element, kTitle, budget)))
            into.insert(name->toLower(), *name);
    }
    for (const AccessibilityElement &child : copyElements(element, kChildren, m_limits.maximumChildren, budget))
        collectAccountNames(child, depth + 1, budget, into);
}

std::optional<QString> AccessibilitySceneReader::zoomAccountName(const AccessibilityElement &application, Budget &budget)
{
    const auto menuBar = copyValue(application, QStringLiteral("AXMenuBar"), budget);
    const auto *bar = valueAs<AccessibilityElement>(menuBar);
    if (!bar)
        return std::nullopt;
    QHash<QString, QString> names;
    collectAccountNames(*bar, 0, budget, names);
    return names.size() == 1 ? std::optional(names.begin().value()) : std::nullopt;
}

std::pair<std::vector<MeetingSpeakerAXScene>, std::optional<MeetingSpeakerStatus>> AccessibilitySceneReader::readScenes()
{
    if (!m_tree->isTrusted())
        return {{}, MeetingSpeakerStatus::accessibilityUnavailable};
    Budget budget;
    budget.deadline = m_tree->uptime() + m_limits.maximumSeconds;
    try {
        for (const QString &bundleID : {kZoom, kTeams, kChrome}) {
            const auto instances = m_tree->runningApplications(bundleID);
            if (instances.size() > kMostInstances)
                return {{}, MeetingSpeakerStatus::budgetExceeded};
            for (const auto &instance : instances) {
                if (bundleID == kTeams)
                    prepareTeams(instance, budget);
                std::optional<AccessibilityElement> start;
                std::optional<QString> documentURL;
                if (bundleID == kChrome) {
                    if (auto area = focusedMeetWebArea(instance.element, budget)) {
                        start = area->first;
                        documentURL = area->second;
                    }
                } else {
                    auto windows = copyElements(instance.element, QStringLiteral("AXWindows"), kMostWindows, budget);
                    start = bundleID == kZoom ? zoomWindow(instance.element, std::move(windows), budget)
                                              : teamsWindow(instance.element, std::move(windows), budget);
                }
                if (!start)
                    continue;

                MeetingSpeakerAXScene scene;
                budget.visited.clear();
                scene.root = readNode(*start, bundleID, 0, false, false, budget);
                if (bundleID == kZoom) {
                    if (!m_cachedZoomAccount) {
                        Budget account;
                        account.deadline = budget.deadline;
                        try {
                            m_cachedZoomAccount = zoomAccountName(instance.element, account);
                        } catch (...) {
                            // the scene goes without an account name; the next read asks again
                        }
                    }
                    scene.accountDisplayName = m_cachedZoomAccount;
                }
                scene.bundleID = bundleID;
                scene.windowID = QString::number(start->hash());
                scene.documentURL = documentURL;
                scene.observedHostSeconds = MeetingSpeakerObserver::hostSeconds();
                scene.participantCount = MeetingSpeakerInterpreter::participantCount(scene.root);
                return {{std::move(scene)}, std::nullopt};
            }
        }
        return {{}, MeetingSpeakerStatus::noMeeting};
    } catch (Failure failure) {
        return {{}, failure == Failure::budgetExceeded ? MeetingSpeakerStatus::budgetExceeded : MeetingSpeakerStatus::unavailable};
    } catch (...) {
        return {{}, MeetingSpeakerStatus::unavailable};
    }
}

} // namespace ostrel::live
