#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ostrel::layout {

// Why `includer` (a path below the source root, such as "Ostrel/Tasks/TasksPage.cpp") may not
// include `included` (as written between the quotes); empty when it may.
std::string includeBreach(const std::string& includer, const std::string& included);

struct Breach {
    std::string includer;
    std::string included;
    std::string why;
};

// Every quoted #include of Ostrel/, OstrelKit/ and Platform/ below `root` that breaks the rule, sorted.
std::vector<Breach> treeBreaches(const std::filesystem::path& root);

// Folder-level include edges between the shared components (the folders below Ostrel/ that are
// neither a section nor the composition): for each including folder, each folder it includes,
// with one include line that shows it ("includer -> included").
using ComponentEdges = std::map<std::string, std::map<std::string, std::string>>;
ComponentEdges treeComponentEdges(const std::filesystem::path& root);

// Every set of two or more folders that include each other round a circle, each sorted.
std::vector<std::set<std::string>> includeCircles(const ComponentEdges& edges);

}  // namespace ostrel::layout
