/*
 * Counts, per type, the member functions defined outside their class, working on tokens without
 * parsing the language. memberDefinitions walks the tokens at namespace level; at a parenthesis it
 * asks ownerBefore for the type that owns the name and bodyAfter whether a body follows, and
 * counts when both succeed. treeMemberDefinitions sums this over the source folders. Types are
 * keyed by their last name alone, so equal names in different namespaces share one count.
 */
#include "MemberCounts.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace ostrel::layout {
namespace {

// The cast matters: passing a negative char to the character functions is undefined behaviour.
bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// The first character is enough, since tokens are already cut. Keywords pass too.
bool isIdent(const std::string& t) { return !t.empty() && identStart(t[0]); }

// The source as tokens, without comments, preprocessor lines and the text of literals (each
// string or character literal becomes one `""` token).
std::vector<std::string> tokens(const std::string& s) {
    std::vector<std::string> out;
    const size_t n = s.size();
    size_t i = 0;
    // True until something other than white space appears on the line, because '#' begins a
    // directive only there.
    bool lineStart = true;
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#' && lineStart) {
            // A directive, with its continued lines.
            while (i < n && !(s[i] == '\n' && s[i - 1] != '\\'))
                ++i;
            continue;
        }
        lineStart = false;
        if (s.compare(i, 2, "//") == 0) {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
            continue;
        }
        // The delimiter before the parenthesis is part of the end mark: R"re( closes at )re". This
        // runs before the identifier case, which would otherwise take the R as a name.
        if (c == 'R' && i + 1 < n && s[i + 1] == '"') {
            const size_t open = s.find('(', i + 2);
            if (open != std::string::npos) {
                const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
                const size_t end = s.find(close, open);
                i = end == std::string::npos ? n : end + close.size();
                out.emplace_back("\"\"");
                continue;
            }
        }
        if (c == '"' || c == '\'') {
            ++i;
            // A backslash skips two characters, so an escaped quote does not end the literal. The
            // index may pass the end, which the loop conditions allow for.
            while (i < n && s[i] != c)
                i += s[i] == '\\' ? 2 : 1;
            ++i;
            out.emplace_back("\"\"");
            continue;
        }
        if (identStart(c)) {
            size_t j = i;
            while (j < n && identChar(s[j]))
                ++j;
            out.push_back(s.substr(i, j - i));
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // A number, with digit separators and suffixes.
            size_t j = i;
            // Taking the quote in 1'000 as part of the number keeps it from opening a character
            // literal.
            while (j < n && (identChar(s[j]) || s[j] == '.' || s[j] == '\''))
                ++j;
            out.push_back(s.substr(i, j - i));
            i = j;
            continue;
        }
        // Kept whole so that a scope mark is not read as two colons, nor the end of an arrow as a
        // closing angle bracket.
        if (s.compare(i, 2, "::") == 0 || s.compare(i, 2, "->") == 0) {
            out.push_back(s.substr(i, 2));
            i += 2;
            continue;
        }
        // Other operators fall apart into single characters: ">>" gives two tokens, so nested
        // template arguments close one by one.
        out.emplace_back(1, c);
        ++i;
    }
    return out;
}

// The index after the bracket that closes the one at `i`.
size_t skipBalanced(const std::vector<std::string>& t, size_t i) {
    // Only brackets of the starting kind are counted. For the tokens ( a ( b ) ) from index 0 the
    // depth goes 1, 2, 1, 0 and the result is 6; with no closing bracket it is the token count.
    const std::string open = t[i];
    const std::string close = open == "(" ? ")" : open == "{" ? "}" : open == "[" ? "]" : ">";
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i] == open)
            ++depth;
        else if (t[i] == close && --depth == 0)
            return i + 1;
    }
    return i;
}

// After a parameter list closing before `i`: the index of the body's brace, or 0 when what
// follows is a declaration (";", "= default", "= delete") rather than a definition.
size_t bodyAfter(const std::vector<std::string>& t, size_t i) {
    // Zero can stand for "no body" because the parameter list always comes before one.
    bool initList = false;
    while (i < t.size()) {
        const std::string& tok = t[i];
        if (tok == ";" || tok == "=")
            return 0;
        // Steps over groups such as noexcept(...) or a member's value in parentheses.
        if (tok == "(" || tok == "[") {
            i = skipBalanced(t, i);
            continue;
        }
        if (tok == ":" && !initList) {
            initList = true;
            ++i;
            continue;
        }
        // In ": a{1}, b(2) {" the brace after a is a value and the one after the parenthesis is
        // the body. Outside an initializer list a brace after a word, as in "const {", is already
        // the body, hence the initList test.
        if (tok == "{") {
            // In an initializer list, a brace right after a member's name is its value.
            if (initList && i > 0 && (isIdent(t[i - 1]) || t[i - 1] == ">")) {
                i = skipBalanced(t, i);
                continue;
            }
            return i;
        }
        ++i;
    }
    return 0;
}

// The type that owns the qualified name ending at `nameStart` ("Owner :: name"), or empty.
std::string ownerBefore(const std::vector<std::string>& t, size_t nameStart) {
    if (nameStart < 2 || t[nameStart - 1] != "::")
        return {};
    size_t k = nameStart - 2;
    if (t[k] == ">") {
        // Owner<T>::name: step back over the template arguments.
        int depth = 0;
        // For Box<int>::size this goes from ">" back to its "<"; the step after the loop lands on
        // Box.
        while (true) {
            if (t[k] == ">")
                ++depth;
            else if (t[k] == "<" && --depth == 0)
                break;
            if (k == 0)
                return {};
            --k;
        }
        if (k == 0)
            return {};
        --k;
    }
    if (!isIdent(t[k]))
        return {};
    // A qualified call in an initializer or a return is a use, not a definition.
    size_t before = k;
    // Moves to the start of the whole qualified name, so that for a::b::Owner::name the token
    // before a is examined. The owner returned is still the last type.
    while (before >= 2 && t[before - 1] == "::" && isIdent(t[before - 2]))
        before -= 2;
    if (before > 0) {
        // "*" and "&" are not in this list, since a return type may end in them, as in "Node*
        // Tree::root()".
        const std::string& p = t[before - 1];
        if (p == "=" || p == "(" || p == "," || p == "return" || p == "." || p == "->" || p == "[" || p == "?" || p == "!"
            || p == "+" || p == "-")
            return {};
    }
    return t[k];
}

}  // namespace

std::map<std::string, int> memberDefinitions(const std::string& source) {
    const std::vector<std::string> t = tokens(source);
    std::map<std::string, int> counts;
    // One entry per open brace: whether it opened a namespace (or an extern "C" block).
    std::vector<bool> scopes;
    // True with no open brace at all, and false as soon as one enclosing brace is not a namespace.
    const auto atNamespaceLevel = [&scopes] {
        for (bool ns : scopes)
            if (!ns)
                return false;
        return true;
    };
    size_t i = 0;
    while (i < t.size()) {
        const std::string& tok = t[i];
        if (tok == "namespace" || (tok == "extern" && i + 1 < t.size() && t[i + 1] == "\"\"")) {
            size_t j = i + 1;
            // A using directive stops at ";" and an alias at "=", so neither opens a scope.
            // "namespace a::b {" adds one entry, matching its single closing brace.
            while (j < t.size() && t[j] != "{" && t[j] != ";" && t[j] != "=")
                ++j;
            if (j < t.size() && t[j] == "{") {
                scopes.push_back(true);
                i = j + 1;
                continue;
            }
            if (tok == "namespace") {
                i = j + 1;
                continue;
            }
        }
        // Class bodies, enums and the bodies of free functions land here; parentheses inside them
        // are ignored until the brace closes.
        if (tok == "{") {
            scopes.push_back(false);
            ++i;
            continue;
        }
        if (tok == "}") {
            if (!scopes.empty())
                scopes.pop_back();
            ++i;
            continue;
        }
        if (tok != "(" || i == 0 || !atNamespaceLevel()) {
            ++i;
            continue;
        }
        // The declarator's name: `name`, `~name`, or `operator` and its symbol (`operator()`'s
        // parameters open at its second parenthesis).
        size_t params = i;
        size_t nameStart = i - 1;
        if (t[i - 1] == "operator" && i + 2 < t.size() && t[i + 1] == ")" && t[i + 2] == "(") {
            params = i + 2;
        } else {
            size_t k = i - 1;
            // Looks back up to four tokens, enough for "operator" and a symbol of three, such as
            // "<<=".
            while (k > 0 && i - k < 4 && t[k] != "operator" && !isIdent(t[k]))
                --k;
            if (t[k] == "operator")
                nameStart = k;
            else if (!isIdent(t[i - 1]))
                nameStart = 0;
        }
        // For a destructor the name begins at the tilde, so that "::" stands directly before it.
        if (nameStart > 0 && t[nameStart - 1] == "~")
            --nameStart;
        const std::string owner = nameStart > 0 ? ownerBefore(t, nameStart) : std::string();
        const size_t afterParams = skipBalanced(t, params);
        // A free function or a macro call. Only its parentheses are skipped; a body that follows
        // is entered as an ordinary brace.
        if (owner.empty()) {
            i = afterParams;
            continue;
        }
        const size_t body = bodyAfter(t, afterParams);
        if (body == 0) {
            i = afterParams;
            continue;
        }
        ++counts[owner];
        // Jumps past the whole body, so calls inside it are not examined and neither of its braces
        // reaches the scope stack.
        i = skipBalanced(t, body);
    }
    return counts;
}

TreeMembers treeMemberDefinitions(const std::filesystem::path& root) {
    TreeMembers tree;
    for (const char* top : {"Ostrel", "OstrelKit", "Platform", "OstrelShare", "audio", "service"}) {
        const std::filesystem::path dir = root / top;
        if (!std::filesystem::is_directory(dir))
            continue;
        // The iterator is handled directly because stopping the descent into a folder is a call on
        // the iterator itself.
        for (auto it = std::filesystem::recursive_directory_iterator(dir); it != std::filesystem::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && it->path().filename() == "node_modules") {
                it.disable_recursion_pending();
                continue;
            }
            const std::string ext = it->path().extension().string();
            if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            for (const auto& [type, count] : memberDefinitions(text.str())) {
                // A type whose members are spread over several files gets one sum.
                tree.counts[type] += count;
                tree.oneFile.emplace(type, std::filesystem::relative(it->path(), root).string());
            }
        }
    }
    return tree;
}

}  // namespace ostrel::layout
