/*
 * Decides from two paths, compared as text, whether one source file may include another, and
 * applies that to a whole tree. treeBreaches passes what eachInclude finds to includeBreach and
 * sorts the refusals. treeComponentEdges uses the same walk but reduces the includes to edges
 * between folders, which includeCircles then searches for cycles.
 */
#include "IncludeRules.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <functional>
#include <tuple>

namespace ostrel::layout {
namespace {

// Each section folder, with the web-engine half of a section counted as the section itself.
const std::map<std::string, std::string>& sections() {
    // A folder that is not listed here is not a section: unless it is App or AppWeb, the rules
    // treat it as a shared component. A new section therefore needs an entry.
    static const std::map<std::string, std::string> table = {
        {"Notes", "Notes"},       {"NotesWeb", "Notes"},     {"Meetings", "Meetings"},
        {"Tasks", "Tasks"},       {"TasksWeb", "Tasks"},     {"Calendar", "Calendar"},
        {"Settings", "Settings"}, {"SignIn", "SignIn"},      {"QuickOpen", "QuickOpen"},
        {"Import", "Import"},     {"Help", "Help"},          {"Archive", "Archive"},
        {"Account", "Account"},   {"Vocabulary", "Vocabulary"}, {"Invites", "Invites"},
    };
    return table;
}

// Gives at least one part, even for an empty path, and keeps empty parts between slashes.
// "Ostrel/Tasks/Page.cpp" becomes three parts.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    parts.push_back(part);
    return parts;
}

// The folder right below Ostrel/ that holds `path`, or empty when it is not inside one.
std::string windowFolder(const std::vector<std::string>& parts) {
    // A file directly in Ostrel/, such as "Ostrel/main.cpp", has only two parts and so no folder.
    if (parts.size() < 3 || parts[0] != "Ostrel")
        return {};
    return parts[1];
}

// An empty result means "not a section", which is also the answer for an empty folder name.
std::string sectionOf(const std::string& folder) {
    auto found = sections().find(folder);
    return found == sections().end() ? std::string() : found->second;
}

bool isDesign(const std::string& folder) { return folder == "Design" || folder == "DesignMedia"; }

// App/ (with AppWeb/) makes and wires the sections.
bool isComposition(const std::string& folder) { return folder == "App" || folder == "AppWeb"; }

}  // namespace

// The first check that matches decides, so their order is part of the rule. The returned text is
// the reason shown to the reader; only its being empty or not carries the verdict.
std::string includeBreach(const std::string& includer, const std::string& included) {
    const auto from = split(includer);
    const auto to = split(included);
    if (from.empty() || to.empty())
        return {};
    if (from[0] == "OstrelKit" || from[0] == "Platform")
        return to[0] == "Ostrel" ? from[0] + " includes the window" : "";
    if (from[0] != "Ostrel")
        return {};
    // Has to precede the wider App/ check, which lets the composition folders through:
    // "Ostrel/App/Module.h" is refused OstrelApp.h only here.
    if (included == "Ostrel/App/OstrelApp.h" && includer != "Ostrel/main.cpp"
        && includer != "Ostrel/App/OstrelApp.cpp")
        return "only main.cpp includes the composition root";
    const std::string source = windowFolder(from);
    const std::string target = windowFolder(to);
    // App/ is the composition root alone: only it, AppWeb/ and main.cpp reach into it.
    if (target == "App" && !isComposition(source) && includer != "Ostrel/main.cpp") {
        // No source folder means a file directly in Ostrel/ other than main.cpp, for instance
        // "Ostrel/Roles.cpp".
        if (source.empty())
            return "only main.cpp includes App/";
        return sectionOf(source).empty() ? source + " includes App/" : "a section includes App/";
    }
    // Kit headers and bare names such as "Local.h" have no target folder and pass here. This comes
    // after the App/ check because a root file has no folder either, yet must still be refused
    // App/.
    if (source.empty() || target.empty())
        return {};
    const std::string sourceSection = sectionOf(source);
    const std::string targetSection = sectionOf(target);
    // Compares sections, not folders: NotesWeb and Notes are both "Notes" and pass, while NotesWeb
    // and TasksWeb differ.
    if (!sourceSection.empty() && !targetSection.empty() && sourceSection != targetSection)
        return "a section includes another section";
    // Every folder that is not a section or the composition (Design/, Shell/, the shared
    // components such as CalendarBoard/) sits below every section.
    if (sourceSection.empty() && !isComposition(source) && !targetSection.empty())
        return source + " includes a section";
    if (isDesign(source) && (target == "Shell" || target == "Editor" || target == "EditorWeb"))
        return "Design includes " + target;
    return {};
}

namespace {

// Calls `visit(includer, included)` for each quoted #include of the source files below `top`.
void eachInclude(const std::filesystem::path& root, const char* top,
                 const std::function<void(const std::string&, const std::string&)>& visit) {
    // Matches the quoted form only; includes in angle brackets are never visited. Group 1 is the
    // path between the quotes.
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
        if (!entry.is_regular_file())
            continue;
        const auto extension = entry.path().extension();
        if (extension != ".h" && extension != ".cpp")
            continue;
        // Relative and with forward slashes on every platform, as the comparisons with
        // "Ostrel/..." expect.
        const std::string includer = entry.path().lexically_relative(root).generic_string();
        if (includer.find("/node_modules/") != std::string::npos)
            continue;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line)) {
            // A cheap test that spares the regular expression on lines that cannot match.
            if (line.find("include") == std::string::npos)
                continue;
            if (std::regex_search(line, match, includeLine))
                visit(includer, match[1].str());
        }
    }
}

bool isComponent(const std::string& folder) {
    return !folder.empty() && sectionOf(folder).empty() && !isComposition(folder);
}

}  // namespace

std::vector<Breach> treeBreaches(const std::filesystem::path& root) {
    std::vector<Breach> found;
    for (const char* top : {"Ostrel", "OstrelKit", "Platform"}) {
        eachInclude(root, top, [&](const std::string& includer, const std::string& included) {
            std::string why = includeBreach(includer, included);
            if (!why.empty())
                found.push_back({includer, included, why});
        });
    }
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(found.begin(), found.end(), [](const Breach& a, const Breach& b) {
        return std::tie(a.includer, a.included) < std::tie(b.includer, b.included);
    });
    return found;
}

ComponentEdges treeComponentEdges(const std::filesystem::path& root) {
    ComponentEdges edges;
    eachInclude(root, "Ostrel", [&](const std::string& includer, const std::string& included) {
        const std::string source = windowFolder(split(includer));
        const std::string target = windowFolder(split(included));
        // Includes within one folder are dropped, so no folder has an edge to itself. emplace
        // keeps the first include line found for a pair and ignores later ones.
        if (source != target && isComponent(source) && isComponent(target))
            edges[source].emplace(target, includer + " -> " + included);
    });
    return edges;
}

std::vector<std::set<std::string>> includeCircles(const ComponentEdges& edges) {
    // Tarjan's strongly connected components over the folders.
    std::map<std::string, int> index, low;
    // Holds the visited folders not yet assigned to a component; onStack mirrors it for quick
    // lookup.
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::set<std::string>> circles;
    int next = 0;
    // For Shell -> Window -> Shell, Shell gets index 0 and Window 1. Window finds Shell on the
    // stack, so its low drops to 0 and it returns without popping. Shell, whose low still equals
    // its index, then pops both as one circle.
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        index[folder] = low[folder] = next++;
        stack.push_back(folder);
        onStack.insert(folder);
        // A folder that is included but includes no other component has no entry of its own in the
        // map.
        if (auto out = edges.find(folder); out != edges.end()) {
            for (const auto& [target, line] : out->second) {
                if (!index.count(target)) {
                    visit(target);
                    low[folder] = std::min(low[folder], low[target]);
                } else if (onStack.count(target)) {
                    // A target already off the stack belongs to a finished component and must not
                    // lower this value, or separate circles would merge.
                    low[folder] = std::min(low[folder], index[target]);
                }
            }
        }
        if (low[folder] != index[folder])
            return;
        std::set<std::string> circle;
        std::string member;
        do {
            member = stack.back();
            stack.pop_back();
            onStack.erase(member);
            circle.insert(member);
        } while (member != folder);
        // A folder in no cycle forms a component of one and is not reported.
        if (circle.size() > 1)
            circles.push_back(circle);
    };
    for (const auto& [folder, out] : edges)
        if (!index.count(folder))
            visit(folder);
    // Components are finished in search order; sorting lets callers compare the result directly.
    std::sort(circles.begin(), circles.end());
    return circles;
}

}  // namespace ostrel::layout
