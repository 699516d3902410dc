/*
 * Analyses one script of small class hierarchies and checks field lookup, access rules and method
 * candidates against it, with a last test on engine names under a module map. The fixture's
 * helpers turn class names into records and give each query a fresh visited set, so one search
 * can't cut another short. Expected methods are compared by their C++ names, which tell overloads
 * apart.
 */
#include <gtest/gtest.h>

#include "registry/module_map_scope.h"
#include "semantic/analysis_state.h"
#include "semantic/member_lookup.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// Loop and Loop2 derive from each other on purpose: a lookup there ends only if classes already
// searched are skipped.
const char* const hierarchy_script = R"(
class A { int shared; int only_a; }
class B : A { int shared; }
class C : B {}
class Other {}
class Base { void m(int x) {} void m(float x) {} void n(int x) {} }
class Derived : Base { void m(int x) {} void n(const int &in x) {} void k() {} void k() const {} }
namespace ns { class Loop : Loop2 { int x; } class Loop2 : Loop {} }
)";

class MemberLookup : public ::testing::Test {
protected:
    AnalysedScript script = analyse_script(hierarchy_script);
    // Takes the address of the model in script, so it has to be declared after it: members are
    // constructed in this order.
    AnalysisStateScope state{&script.model, nullptr};

    const FieldInfo* field(const std::string& class_name, const std::string& name) {
        std::unordered_set<std::string> visited;
        return find_member_in_class_hierarchy(script.model, find_class(script.model, class_name), name, visited);
    }
    std::vector<std::string> candidates(const std::string& class_name, const std::string& method,
                                        bool compare_const = false) {
        std::vector<const FunctionInfo*> out;
        std::unordered_set<std::string> visited;
        collect_function_candidates(script.model, find_class(script.model, class_name), method, out, visited,
                                    compare_const);
        std::vector<std::string> names;
        for (const FunctionInfo* f : out) names.push_back(f->cpp_name);
        return names;
    }
};

TEST_F(MemberLookup, FieldsThroughTheHierarchy) {
    // An assertion, because the next line dereferences the result and a null must stop the test
    // first.
    ASSERT_TRUE(field("C", "shared"));
    EXPECT_EQ(field("C", "shared")->qualified_name, "B::shared");
    EXPECT_EQ(field("C", "only_a")->qualified_name, "A::only_a");
    EXPECT_FALSE(field("C", "missing"));
    EXPECT_EQ(field("ns::Loop2", "x")->qualified_name, "ns::Loop::x");
    // Neither class of the cycle has y, so both are searched before the lookup gives up.
    EXPECT_FALSE(field("ns::Loop2", "y"));
}

TEST_F(MemberLookup, AccessRules) {
    struct Case {
        const char* access;
        const char* owner;
        const char* current;
        bool allowed;
    };
    // The cases with an empty label expect what private gives: the owner gets in, a derived class
    // doesn't.
    const Case cases[] = {
        {"public", "A", "", true},
        {"protected", "A", "B", true},
        {"protected", "A", "C", true},
        {"protected", "A", "Other", false},
        {"private", "A", "A", true},
        {"private", "A", "B", false},
        {"", "A", "A", true},
        {"", "A", "B", false},
        {"protected", "A", "Missing", false},
        {"private", "A", "", false},
        {"protected", "B", "A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_access_allowed(c.access, c.owner, c.current, script.model), c.allowed)
            << c.access << " " << c.owner << " from " << c.current;
}

TEST_F(MemberLookup, MethodCandidatesHideBaseMethods) {
    EXPECT_EQ(candidates("Derived", "m"),
              (std::vector<std::string>{"zoq_fn_Derived__m__int", "zoq_fn_Base__m__float"}));
    // The const int &in of Derived hides the plain int of Base, so reference mode and constness
    // don't make another signature here.
    EXPECT_EQ(candidates("Derived", "n"), (std::vector<std::string>{"zoq_fn_Derived__n__int_in"}));
    EXPECT_EQ(candidates("Derived", "k").size(), 1u);
    EXPECT_EQ(candidates("Derived", "k", true).size(), 2u);
    EXPECT_TRUE(candidates("Other", "m").empty());
}

TEST(MemberLookupNames, EngineNamesFollowTheModuleMap) {
    EXPECT_TRUE(is_api_global_name("sound_play"));
    EXPECT_FALSE(is_api_global_name("audio::sound_play"));
    EXPECT_FALSE(is_api_global_name("no_such_engine_name"));
    // The mapping applies from here to the end of the test; the checks above run without it.
    ModuleMapScope map({{"sound", "audio"}});
    EXPECT_TRUE(is_api_global_name("audio::sound_play"));
    EXPECT_TRUE(is_api_global_name("sound_play"));
}

} // namespace
} // namespace ZOQ::Compiler
