#include "Ostrel/Live/Speakers/AccessibilitySceneReader.h"
#include "Ostrel/Live/Speakers/AtspiAccessibilityTree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace ostrel::live;

namespace {

// A tree of elements with attributes and children, and programs by identifier.
class FakeTree : public AccessibilityTree {
public:
    struct Node {
        std::map<QString, Value> attributes;
        std::vector<AccessibilityElement> children;
    };
    bool trusted = true;
    std::map<QString, std::vector<RunningApplication>> programs;
    std::map<QString, Node> nodes;
    std::vector<QString> asked;
    std::vector<std::pair<std::int32_t, QString>> sets;
    std::set<QString> failing;
    int next = 0;

    AccessibilityElement add(std::map<QString, Value> attributes, std::vector<AccessibilityElement> children = {})
    {
        const AccessibilityElement element{QStringLiteral(":1.1"), QStringLiteral("/e/%1").arg(next++)};
        nodes[element.path] = {std::move(attributes), std::move(children)};
        return element;
    }
    bool isTrusted() override { return trusted; }
    std::vector<RunningApplication> runningApplications(const QString &bundleID) override
    {
        asked.push_back(bundleID);
        return programs[bundleID];
    }
    Answer copyValue(const AccessibilityElement &element, const QString &attribute, double) override
    {
        if (failing.count(element.path))
            return {Status::failed, {}};
        const auto &attributes = nodes[element.path].attributes;
        const auto it = attributes.find(attribute);
        return it == attributes.end() ? Answer{Status::noValue, {}} : Answer{Status::ok, it->second};
    }
    std::pair<Status, std::int64_t> valueCount(const AccessibilityElement &element, const QString &, double) override
    {
        return {Status::ok, std::int64_t(nodes[element.path].children.size())};
    }
    Answer copyValues(const AccessibilityElement &element, const QString &, std::int64_t count, double) override
    {
        auto children = nodes[element.path].children;
        children.resize(std::size_t(count));
        return {Status::ok, children};
    }
    Status setBoolean(const AccessibilityElement &element, const QString &attribute, bool, double) override
    {
        sets.emplace_back(std::int32_t(element.path.mid(3).toInt()), attribute);
        return Status::unsupported;
    }
};

AccessibilityTree::Value text(const char *value)
{
    return QString::fromUtf8(value);
}

// A Zoom program whose meeting window holds the given tiles.
AccessibilityElement zoomMeeting(FakeTree &tree, const std::vector<AccessibilityElement> &tiles, int pid = 40)
{
    const auto window = tree.add({{QStringLiteral("AXRole"), text("AXWindow")}, {QStringLiteral("AXTitle"), text("Zoom Meeting")}}, tiles);
    const auto other = tree.add({{QStringLiteral("AXRole"), text("AXWindow")}, {QStringLiteral("AXTitle"), text("Zoom Workplace")}});
    std::vector<AccessibilityElement> windows{other, window};
    const auto program = tree.add({{QStringLiteral("AXRole"), text("AXApplication")}}, {});
    tree.nodes[program.path].children = windows;
    tree.programs[AccessibilitySceneReader::kZoom].push_back({pid, program});
    return window;
}

AccessibilityElement zoomTile(FakeTree &tree, const char *label)
{
    return tree.add({{QStringLiteral("AXRole"), text("AXTabGroup")}, {QStringLiteral("AXDescription"), text(label)}});
}

TEST(AccessibilitySceneReader, ReadsTheMeetingWindowOfTheFirstProgramThatShowsOne)
{
    FakeTree untrusted;
    untrusted.trusted = false;
    zoomMeeting(untrusted, {});
    EXPECT_EQ(AccessibilitySceneReader(std::shared_ptr<AccessibilityTree>(&untrusted, [](auto *) {})).readScenes().second,
              MeetingSpeakerStatus::accessibilityUnavailable);
    EXPECT_TRUE(untrusted.asked.empty());

    auto tree = std::make_shared<FakeTree>();
    const auto tiles = std::vector{zoomTile(*tree, "Ann, Computer audio unmuted, Active speaker"), zoomTile(*tree, "Bo, Computer audio muted")};
    const auto window = zoomMeeting(*tree, tiles);
    AccessibilitySceneReader reader(tree);
    const auto [scenes, status] = reader.readScenes();
    ASSERT_EQ(scenes.size(), 1U) << (status ? speakerStatusName(*status).toStdString() : "");
    EXPECT_FALSE(status);
    EXPECT_EQ(scenes[0].bundleID, AccessibilitySceneReader::kZoom);
    EXPECT_EQ(scenes[0].windowID, QString::number(window.hash()));
    EXPECT_EQ(scenes[0].root.title, QStringLiteral("Zoom Meeting"));
    ASSERT_EQ(scenes[0].root.children.size(), 2U);
    EXPECT_EQ(scenes[0].root.children[1].description, QStringLiteral("Bo, Computer audio muted"));

    // Nothing of a meeting anywhere: noMeeting after asking every program.
    auto empty = std::make_shared<FakeTree>();
    EXPECT_EQ(AccessibilitySceneReader(empty).readScenes().second, MeetingSpeakerStatus::noMeeting);
    EXPECT_EQ(empty->asked, (std::vector{AccessibilitySceneReader::kZoom, AccessibilitySceneReader::kTeams, AccessibilitySceneReader::kChrome}));
}

TEST(AccessibilitySceneReader, EveryLimitFailsTheWholeRead)
{
    struct Case {
        const char *name;
        std::function<void(FakeTree &)> build;
        MeetingSpeakerStatus expected;
    };
    const std::vector<Case> cases{
        {"81 children", [](FakeTree &t) { zoomMeeting(t, std::vector<AccessibilityElement>(81, zoomTile(t, "x"))); },
         MeetingSpeakerStatus::budgetExceeded},
        {"an element met twice", [](FakeTree &t) {
             const auto tile = zoomTile(t, "Ann, Computer audio muted");
             zoomMeeting(t, {tile, tile});
         }, MeetingSpeakerStatus::unavailable},
        {"level 33", [](FakeTree &t) {
             auto inner = zoomTile(t, "Ann, Computer audio muted");
             for (int depth = 32; depth >= 1; --depth)
                 inner = t.add({{QStringLiteral("AXRole"), text("AXGroup")}}, {inner});
             zoomMeeting(t, {inner});
         }, MeetingSpeakerStatus::budgetExceeded},
        {"a 513-character title", [](FakeTree &t) {
             zoomMeeting(t, {t.add({{QStringLiteral("AXRole"), text("AXTabGroup")}, {QStringLiteral("AXTitle"), QString(513, QLatin1Char('a'))}})});
         }, MeetingSpeakerStatus::budgetExceeded},
        {"five instances", [](FakeTree &t) {
             for (int i = 0; i < 5; ++i)
                 t.programs[AccessibilitySceneReader::kZoom].push_back({i + 1, t.add({})});
         }, MeetingSpeakerStatus::budgetExceeded},
        {"a failing message", [](FakeTree &t) {
             const auto tile = zoomTile(t, "Ann, Computer audio muted");
             t.failing.insert(tile.path);
             zoomMeeting(t, {tile});
         }, MeetingSpeakerStatus::unavailable},
    };
    for (const Case &c : cases) {
        auto tree = std::make_shared<FakeTree>();
        c.build(*tree);
        const auto [scenes, status] = AccessibilitySceneReader(tree).readScenes();
        EXPECT_TRUE(scenes.empty()) << c.name;
        EXPECT_EQ(status, c.expected) << c.name;
    }

    // Level 32 and 80 children are still read.
    auto tree = std::make_shared<FakeTree>();
    auto inner = zoomTile(*tree, "Ann, Computer audio muted");
    for (int depth = 31; depth >= 1; --depth)
        inner = tree->add({{QStringLiteral("AXRole"), text("AXGroup")}}, {inner});
    std::vector<AccessibilityElement> tiles{inner};
    for (int i = 1; i < 80; ++i)
        tiles.push_back(zoomTile(*tree, "x"));
    zoomMeeting(*tree, tiles);
    EXPECT_EQ(AccessibilitySceneReader(tree).readScenes().first.size(), 1U);
}

TEST(AccessibilitySceneReader, ZoomWindowChoiceAndAccountNames)
{
    using R = AccessibilitySceneReader;
    const QString main = QStringLiteral("zm.meeting.window.main");
    EXPECT_EQ(R::zoomMeetingWindowIndex({}), std::nullopt);
    EXPECT_EQ(R::zoomMeetingWindowIndex({QString(), QString()}), 0U);
    EXPECT_EQ(R::zoomMeetingWindowIndex({main, main}), 0U);
    EXPECT_EQ(R::zoomMeetingWindowIndex({QString(), main, QString()}), 1U);

    const std::vector<std::pair<QString, std::optional<QString>>> titles{
        {QStringLiteral("Ann Lee (ann@example.com)"), QStringLiteral("Ann Lee")},
        {QStringLiteral("\tAnn Lee\u3000（ann@example.com）"), QStringLiteral("Ann Lee")},
        {QStringLiteral("Ann (ann @example.com)"), std::nullopt},
        {QStringLiteral("Ann (annexample.com)"), std::nullopt},
        {QStringLiteral("Ann (a@b@example.com)"), std::nullopt},
        {QStringLiteral("Ann (ann@example)"), std::nullopt},
        {QStringLiteral("Ann (ann@.example.com)"), std::nullopt},
        {QStringLiteral("Ann (ann@example.com.)"), std::nullopt},
        {QStringLiteral(" (ann@example.com)"), std::nullopt},
        {QStringLiteral("Ann\u200B (ann@example.com)"), std::nullopt},
        {QStringLiteral("Settings"), std::nullopt},
    };
    for (const auto &[title, name] : titles)
        EXPECT_EQ(R::accountName(title), name) << title.toStdString();

    // The menu bar's one account name is found once and kept.
    auto tree = std::make_shared<FakeTree>();
    zoomMeeting(*tree, {zoomTile(*tree, "Ann, Computer audio muted")});
    const auto item = [&](const char *title) {
        return tree->add({{QStringLiteral("AXRole"), text("AXMenuItem")}, {QStringLiteral("AXTitle"), text(title)}});
    };
    const auto bar = tree->add({{QStringLiteral("AXRole"), text("AXMenuBar")}},
                               {item("Ann Lee (ann@example.com)"), item("ann lee (ann@example.com)"), item("Quit")});
    tree->nodes[tree->programs[R::kZoom][0].element.path].attributes[QStringLiteral("AXMenuBar")] = bar;
    R reader(tree);
    EXPECT_EQ(reader.readScenes().first.at(0).accountDisplayName, QStringLiteral("ann lee"));
    tree->nodes[bar.path].children.clear();
    EXPECT_EQ(reader.readScenes().first.at(0).accountDisplayName, QStringLiteral("ann lee"));
}

TEST(AccessibilitySceneReader, TeamsIsPreparedOncePerProcess)
{
    auto tree = std::make_shared<FakeTree>();
    const auto program = tree->add({});
    tree->programs[AccessibilitySceneReader::kTeams] = {{7, program}};
    AccessibilitySceneReader reader(tree);
    EXPECT_EQ(reader.readScenes().second, MeetingSpeakerStatus::noMeeting);
    EXPECT_EQ(reader.readScenes().second, MeetingSpeakerStatus::noMeeting);
    // Unsupported manual switch: the enhanced one is tried, both once for process 7.
    ASSERT_EQ(tree->sets.size(), 2U);
    EXPECT_EQ(tree->sets[0].second, QStringLiteral("AXManualAccessibility"));
    EXPECT_EQ(tree->sets[1].second, QStringLiteral("AXEnhancedUserInterface"));
    tree->programs[AccessibilitySceneReader::kTeams] = {{8, program}};
    reader.readScenes();
    EXPECT_EQ(tree->sets.size(), 4U);
}

TEST(AccessibilitySceneReader, DesktopProgramsAndRolesMapToTheMeetingProgramsVocabulary)
{
    EXPECT_EQ(AtspiAccessibilityTree::bundleIDForProgram(QStringLiteral("zoom")), AccessibilitySceneReader::kZoom);
    EXPECT_EQ(AtspiAccessibilityTree::bundleIDForProgram(QStringLiteral("Microsoft Teams")), AccessibilitySceneReader::kTeams);
    EXPECT_EQ(AtspiAccessibilityTree::bundleIDForProgram(QStringLiteral("Google Chrome")), AccessibilitySceneReader::kChrome);
    EXPECT_EQ(AtspiAccessibilityTree::bundleIDForProgram(QStringLiteral("gedit")), std::nullopt);
    EXPECT_EQ(AtspiAccessibilityTree::roleName(QStringLiteral("page tab list")), QStringLiteral("AXTabGroup"));
    EXPECT_EQ(AtspiAccessibilityTree::roleName(QStringLiteral("label")), QStringLiteral("AXStaticText"));
    EXPECT_EQ(AtspiAccessibilityTree::roleName(QStringLiteral("document web")), QStringLiteral("AXWebArea"));
    EXPECT_EQ(AtspiAccessibilityTree::roleName(QStringLiteral("something new")), QStringLiteral("AXUnknown"));
}

} // namespace
