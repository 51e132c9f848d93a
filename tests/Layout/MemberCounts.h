#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace ostrel::layout {

// Member functions defined outside their class body ("Type::name(...) {...}"), per type, in one
// source text. A nested type counts under its own name; calls, declarations and the text of
// comments and strings count nothing.
std::map<std::string, int> memberDefinitions(const std::string& source);

// The same over every .cpp and .h of the program's trees below `root`, with one file that
// defines members of each type ("Type" -> count, "Type" -> file).
struct TreeMembers {
    std::map<std::string, int> counts;
    std::map<std::string, std::string> oneFile;
};
TreeMembers treeMemberDefinitions(const std::filesystem::path& root);

}  // namespace ostrel::layout
