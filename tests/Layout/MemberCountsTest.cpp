#include "MemberCounts.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using ostrel::layout::memberDefinitions;
using ostrel::layout::treeMemberDefinitions;

namespace {

using Counts = std::map<std::string, int>;

TEST(MemberCounts, EachKindOfDefinitionCountsOnceUnderItsType) {
    struct Case {
        const char* what;
        const char* source;
        Counts expected;
    };
    const Case cases[] = {
        {"a plain member, a const one and a static one",
         "namespace a::b {\nint Foo::x() const { return 1; }\nvoid Foo::y(int v) { z(v); }\nFoo Foo::make() { return {}; }\n}",
         {{"Foo", 3}}},
        {"constructor with an initializer list of parentheses and braces, destructor",
         "Foo::Foo(int a) : Base(a), m_b{a, 2}, m_c(Other::make(a)) { m_b.go(); }\nFoo::~Foo() { }", {{"Foo", 2}}},
        {"operators, including the call operator",
         "bool Foo::operator==(const Foo &o) const { return true; }\nint Foo::operator()(int a) { return a; }", {{"Foo", 2}}},
        {"qualified return types, trailing return, noexcept",
         "QCoro::Task<> Foo::run() { co_return; }\nstd::optional<Bar::Baz> Foo::find() noexcept(true) { return {}; }\n"
         "auto Foo::get() -> std::vector<int> { return {}; }",
         {{"Foo", 3}}},
        {"a nested type counts under its own name; a template owner under its name",
         "void Outer::Inner::f() {}\ntemplate <typename T> void Box<T>::put(T) {}", {{"Inner", 1}, {"Box", 1}}},
        {"declarations and defaulted members are no definitions",
         "Foo::Foo() = default;\nFoo::~Foo() = delete;\nvoid Foo::g();", {}},
        {"calls, static values and bodies at any depth define nothing",
         "const QString Foo::kName = Bar::make(1);\nint total = Foo::count(2);\n"
         "void free() { if (x) { Foo::helper(); } auto f = [] { Foo::other(); }; }\nclass Foo { void in() {} };",
         {}},
        {"comments, strings and directives are not code",
         "// void Foo::a() {}\n/* void Foo::b() {} */\nconst char *s = \"void Foo::c() {}\";\nauto r = R\"x(void Foo::d() {})x\";\n"
         "#define M void Foo::e() {}\nint n = 1'000;\nchar q = '{';\nvoid Foo::f() {}",
         {{"Foo", 1}}},
        {"extern C blocks and nested namespaces are no bodies",
         "extern \"C\" {\nnamespace x { namespace y {\nvoid Foo::a() {}\n} }\n}\nvoid Foo::b() {}", {{"Foo", 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(memberDefinitions(c.source), c.expected) << c.what;
}

// No type defines more than 60 member functions but the service's route clients, one method a
// route.
TEST(MemberCounts, NoTypeButTheRouteClientsDefinesMoreThanSixtyMembers) {
    const int limit = 60;
    const std::set<std::string> routeClients = {"ServerClient", "AuthClient"};
    const auto tree = treeMemberDefinitions(OSTREL_SOURCE_DIR);
    ASSERT_GT(tree.counts.count("AppState"), 0u) << "the tree's sources were not read";
    std::ostringstream over;
    for (const auto& [type, count] : tree.counts)
        if (count > limit && !routeClients.count(type))
            over << "  " << type << " " << count << " (" << tree.oneFile.at(type) << ")\n";
    EXPECT_TRUE(over.str().empty()) << "types with more than " << limit << " member functions:\n" << over.str();
}

}  // namespace
