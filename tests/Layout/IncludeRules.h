#pragma once

#include <filesystem>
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

}  // namespace ostrel::layout
