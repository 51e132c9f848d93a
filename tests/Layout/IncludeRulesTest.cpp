#include "IncludeRules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using ostrel::layout::includeBreach;
using ostrel::layout::treeBreaches;

namespace {

TEST(IncludeRules, EachEdgeOfTheRule) {
    struct Case {
        const char* includer;
        const char* included;
        bool breaks;
    };
    const Case cases[] = {
        // A section builds on Design/, Shell/, App/'s ports and its own folder.
        {"Ostrel/Tasks/TasksPage.cpp", "Ostrel/Tasks/TasksPageModel.h", false},
        {"Ostrel/Tasks/TasksPage.cpp", "Ostrel/Design/Tokens.h", false},
        {"Ostrel/Tasks/TasksPage.cpp", "Ostrel/Shell/SectionHost.h", false},
        {"Ostrel/Tasks/TasksPage.cpp", "Ostrel/App/AppPorts.h", false},
        {"Ostrel/Tasks/TasksPage.cpp", "OstrelKit/Models/Task.h", false},
        {"Ostrel/Tasks/TasksPage.cpp", "Ostrel/Calendar/CalendarPage.h", true},
        {"Ostrel/Meetings/MeetingsPage.cpp", "Ostrel/Writing/NoteWriting.h", true},
        // A section's web half is the section.
        {"Ostrel/NotesWeb/NotesSection.cpp", "Ostrel/Notes/NotesPage.h", false},
        {"Ostrel/Notes/NotesPage.cpp", "Ostrel/NotesWeb/WebNoteEditor.h", false},
        {"Ostrel/NotesWeb/NotesSection.cpp", "Ostrel/TasksWeb/TasksSection.h", true},
        // Only main.cpp (and the root's own source) includes the composition root.
        {"Ostrel/main.cpp", "Ostrel/App/OstrelApp.h", false},
        {"Ostrel/App/OstrelApp.cpp", "Ostrel/App/OstrelApp.h", false},
        {"Ostrel/App/WebPagesModule.h", "Ostrel/App/OstrelApp.h", true},
        {"Ostrel/NotesWeb/NotesSection.h", "Ostrel/App/OstrelApp.h", true},
        // Design/ and Shell/ sit below every section; Design/ also below Shell/ and Editor/.
        {"Ostrel/Shell/SyncStatusViews.h", "OstrelKit/Calendar/CalendarSourceChoice.h", true},
        {"Ostrel/Design/Card.cpp", "Ostrel/Notes/NotesPage.h", true},
        {"Ostrel/DesignMedia/PdfPreview.cpp", "Ostrel/Tasks/TasksPage.h", true},
        {"Ostrel/Design/Card.cpp", "Ostrel/Design/QuietStateView.h", true},
        {"Ostrel/Design/Card.cpp", "Ostrel/Editor/ActionFeedbackHost.h", true},
        {"Ostrel/Shell/Sidebar.cpp", "Ostrel/Design/Tokens.h", false},
        {"Ostrel/Shell/Sidebar.cpp", "Ostrel/Editor/ActionFeedbackHost.h", false},
        // The kit never reaches up into the window.
        {"OstrelKit/Sync/OpHub.cpp", "OstrelKit/Base/Json.h", false},
        {"OstrelKit/Sync/OpHub.cpp", "Ostrel/App/AppPorts.h", true},
        // Other trees and system-style names are not this rule's business.
        {"tests/Views/Tasks/TasksPageTest.cpp", "Ostrel/App/OstrelApp.h", false},
        {"Ostrel/Tasks/TasksPage.cpp", "IncludeRules.h", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!includeBreach(c.includer, c.included).empty(), c.breaks)
            << c.includer << " -> " << c.included;
    }
}

// The tree holds the rule, save for the listed lines still waiting for their move; a listed line
// that no longer breaks it must leave the list, so the list only shrinks.
TEST(IncludeRules, TheTreeHoldsTheRule) {
    std::set<std::string> allowed;
    std::ifstream list(OSTREL_INCLUDE_ALLOWLIST);
    ASSERT_TRUE(list.good()) << OSTREL_INCLUDE_ALLOWLIST;
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        allowed.insert(line);
    }

    const auto breaches = treeBreaches(OSTREL_SOURCE_DIR);
    std::set<std::string> seen;
    std::ostringstream unlisted;
    for (const auto& breach : breaches) {
        const std::string entry = breach.includer + " " + breach.included;
        seen.insert(entry);
        if (!allowed.count(entry))
            unlisted << "  " << entry << "  (" << breach.why << ")\n";
    }
    std::ostringstream stale;
    for (const auto& entry : allowed) {
        if (!seen.count(entry))
            stale << "  " << entry << "\n";
    }
    EXPECT_TRUE(unlisted.str().empty()) << "includes that break the layout rule:\n" << unlisted.str();
    EXPECT_TRUE(stale.str().empty()) << "listed includes that no longer break it; drop them from "
                                     << OSTREL_INCLUDE_ALLOWLIST << ":\n" << stale.str();
}

}  // namespace
