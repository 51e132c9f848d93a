#include "IncludeRules.h"

#include <gtest/gtest.h>

#include <sstream>

using ostrel::layout::includeBreach;
using ostrel::layout::treeBreaches;
using ostrel::layout::ComponentEdges;
using ostrel::layout::includeCircles;
using ostrel::layout::treeComponentEdges;

namespace {

TEST(IncludeRules, EachEdgeOfTheRule) {
    struct Case {
        const char* includer;
        const char* included;
        bool breaks;
    };
    // Made-up file names, so that no move in the tree changes what a case means.
    const Case cases[] = {
        // A section builds on Design/, Shell/, the window's state, the recording, the kit and its
        // own folder.
        {"Ostrel/Tasks/Page.cpp", "Ostrel/Tasks/PageModel.h", false},
        {"Ostrel/Tasks/Page.cpp", "Ostrel/Design/Tokens.h", false},
        {"Ostrel/Tasks/Page.cpp", "Ostrel/Shell/Host.h", false},
        {"Ostrel/Tasks/Page.cpp", "Ostrel/Window/State.h", false},
        {"Ostrel/Tasks/Page.cpp", "Ostrel/Recording/Ports.h", false},
        {"Ostrel/Tasks/Page.cpp", "Ostrel/Board/Grid.h", false},
        {"Ostrel/Tasks/Page.cpp", "OstrelKit/Models/Task.h", false},
        {"Ostrel/Tasks/Page.cpp", "Ostrel/Calendar/Page.h", true},
        {"Ostrel/Meetings/Page.cpp", "Ostrel/Notes/Writing.h", true},
        // A section's web half is the section.
        {"Ostrel/NotesWeb/Section.cpp", "Ostrel/Notes/Page.h", false},
        {"Ostrel/Notes/Page.cpp", "Ostrel/NotesWeb/Editor.h", false},
        {"Ostrel/NotesWeb/Section.cpp", "Ostrel/TasksWeb/Section.h", true},
        // Only main.cpp (and the root's own source) includes the composition root.
        {"Ostrel/main.cpp", "Ostrel/App/OstrelApp.h", false},
        {"Ostrel/App/OstrelApp.cpp", "Ostrel/App/OstrelApp.h", false},
        {"Ostrel/App/Module.h", "Ostrel/App/OstrelApp.h", true},
        {"Ostrel/NotesWeb/Section.h", "Ostrel/App/OstrelApp.h", true},
        // App/ is the composition root alone: App/, AppWeb/ and main.cpp include its other
        // headers; a section, a component or another root file does not.
        {"Ostrel/main.cpp", "Ostrel/App/Instance.h", false},
        {"Ostrel/App/Wiring.cpp", "Ostrel/App/Content.h", false},
        {"Ostrel/AppWeb/Pages.cpp", "Ostrel/App/Install.h", false},
        {"Ostrel/Tasks/Page.cpp", "Ostrel/App/Ports.h", true},
        {"Ostrel/Meetings/Page.cpp", "Ostrel/App/WindowState.h", true},
        {"Ostrel/NotesWeb/Page.cpp", "Ostrel/App/Content.h", true},
        {"Ostrel/Shell/Menu.h", "Ostrel/App/AppState.h", true},
        {"Ostrel/Window/State.h", "Ostrel/App/Content.h", true},
        {"Ostrel/Recording/State.h", "Ostrel/App/Task.h", true},
        {"Ostrel/Roles.cpp", "Ostrel/App/Roles.h", true},
        // The window's state and the recording sit below the sections: they include no section.
        {"Ostrel/Window/State.h", "Ostrel/Help/Model.h", true},
        {"Ostrel/Window/Pages.cpp", "Ostrel/Settings/Section.h", true},
        {"Ostrel/Recording/State.h", "Ostrel/Window/Requests.h", false},
        {"Ostrel/Capture/Wiring.h", "Ostrel/Recording/Ports.h", false},
        // Design/ and Shell/ sit below every section; Design/ also below Shell/ and Editor/.
        {"Ostrel/Shell/Status.h", "Ostrel/Calendar/Choice.h", true},
        {"Ostrel/Shell/Status.h", "OstrelKit/Calendar/Choice.h", false},
        {"Ostrel/Design/Card.cpp", "Ostrel/Notes/Page.h", true},
        {"Ostrel/DesignMedia/Preview.cpp", "Ostrel/Tasks/Page.h", true},
        {"Ostrel/Design/Card.cpp", "Ostrel/Shell/Quiet.h", true},
        {"Ostrel/Design/Card.cpp", "Ostrel/Editor/Host.h", true},
        {"Ostrel/Shell/Sidebar.cpp", "Ostrel/Design/Tokens.h", false},
        {"Ostrel/Shell/Sidebar.cpp", "Ostrel/Editor/Host.h", false},
        // A shared component below the sections (the calendar board, the writing tools) builds on
        // Design/ and its own folder, at any depth, and includes no section; App/ composes them all.
        {"Ostrel/CalendarBoard/Grid/Canvas.cpp", "Ostrel/CalendarBoard/Planning/Rules.h", false},
        {"Ostrel/CalendarBoard/Grid/Canvas.cpp", "Ostrel/Design/Tokens.h", false},
        {"Ostrel/CalendarBoard/Grid/Canvas.cpp", "Ostrel/Tasks/PageModel.h", true},
        {"Ostrel/Writing/Tools.cpp", "Ostrel/Calendar/Page.h", true},
        {"Ostrel/Calendar/Page.cpp", "Ostrel/CalendarBoard/Grid/Canvas.h", false},
        {"Ostrel/App/Wiring.cpp", "Ostrel/Calendar/Page.h", false},
        {"Ostrel/AppWeb/Pages.cpp", "Ostrel/NotesWeb/Section.h", false},
        // The kit and Platform/ never reach up into the window.
        {"OstrelKit/Sync/Hub.cpp", "OstrelKit/Base/Json.h", false},
        {"OstrelKit/Sync/Hub.cpp", "Ostrel/App/Ports.h", true},
        {"Platform/Sleep/Monitor.cpp", "OstrelKit/Base/Json.h", false},
        {"Platform/Sleep/Monitor.cpp", "Ostrel/Design/Tokens.h", true},
        // Other trees and names without a folder are not this rule's business.
        {"tests/Views/Tasks/PageTest.cpp", "Ostrel/App/OstrelApp.h", false},
        {"Ostrel/Tasks/Page.cpp", "Local.h", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!includeBreach(c.includer, c.included).empty(), c.breaks)
            << c.includer << " -> " << c.included;
    }
}

// The tree holds the rule: no include breaks it.
TEST(IncludeRules, TheTreeHoldsTheRule) {
    std::ostringstream found;
    for (const auto& breach : treeBreaches(OSTREL_SOURCE_DIR))
        found << "  " << breach.includer << " " << breach.included << "  (" << breach.why << ")\n";
    EXPECT_TRUE(found.str().empty()) << "includes that break the layout rule:\n" << found.str();
}

// Folders that include each other, directly or round a longer way, are one circle; a chain or a
// fork is none.
TEST(IncludeRules, CirclesAmongFolders) {
    using Circles = std::vector<std::set<std::string>>;
    const auto edges = [](std::initializer_list<std::pair<const char*, const char*>> list) {
        ComponentEdges made;
        for (const auto& [from, to] : list)
            made[from][to] = std::string(from) + " -> " + to;
        return made;
    };
    EXPECT_EQ(includeCircles(edges({{"Shell", "Design"}, {"Window", "Shell"}, {"Window", "Design"}})), Circles{});
    EXPECT_EQ(includeCircles(edges({{"Shell", "Window"}, {"Window", "Shell"}})), (Circles{{"Shell", "Window"}}));
    EXPECT_EQ(includeCircles(edges({{"Board", "Shell"}, {"Shell", "Window"}, {"Window", "Board"}, {"Live", "Design"}})),
              (Circles{{"Board", "Shell", "Window"}}));
    EXPECT_EQ(includeCircles(edges({{"Live", "Transcript"}, {"Transcript", "Live"}, {"Capture", "Recording"},
                                    {"Recording", "Capture"}, {"Capture", "Live"}})),
              (Circles{{"Capture", "Recording"}, {"Live", "Transcript"}}));
}

// The shared components stand in one order from the ground up: no two include each other.
TEST(IncludeRules, TheComponentsIncludeEachOtherInNoCircle) {
    const ComponentEdges edges = treeComponentEdges(OSTREL_SOURCE_DIR);
    ASSERT_TRUE(edges.count("Shell")) << "the tree's components were not read";
    std::ostringstream found;
    for (const auto& circle : includeCircles(edges)) {
        found << "  a circle:";
        for (const auto& folder : circle)
            found << " " << folder;
        found << "\n";
        for (const auto& folder : circle)
            for (const auto& [target, line] : edges.at(folder))
                if (circle.count(target))
                    found << "    " << line << "\n";
    }
    EXPECT_TRUE(found.str().empty()) << "component folders that include each other:\n" << found.str();
}

}  // namespace
