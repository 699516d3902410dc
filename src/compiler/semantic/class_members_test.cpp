/*
 * Checks which implicit members a class receives under different compiler options, and what the
 * resulting function records contain. The tests set the shared compiler options, analyse a short
 * script and put the options back before inspecting the result, so that one test's settings do not
 * reach the next. ImplicitMembersByOptions compares a compact summary of the node flags, while the
 * other two tests look up records in the model.
 */
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// The implicit members a class receives: "copy", "assign", "default"
// (constructor) and "constructible", in this order.
std::string implicit_members(const std::string& script, int construct = 0, int copy = 0, int copy_construct = 0) {
    // This is a reference to the shared options, not a copy, which is why the three values are set
    // back to 0 once the analysis is done.
    CompilerOptions& options = compiler_options();
    options.always_impl_default_construct = construct;
    options.always_impl_default_copy = copy;
    options.always_impl_default_copy_construct = copy_construct;
    const AnalysedScript analysed = analyse_script(script);
    options.always_impl_default_construct = options.always_impl_default_copy = 0;
    options.always_impl_default_copy_construct = 0;
    // The class under test must be the script's last declaration; with any other node there the
    // reference cast throws std::bad_cast.
    const auto& node = dynamic_cast<const ClassDeclStmt&>(*analysed.program.back());
    // Each word brings its own leading space, so expected strings start with a space and a class
    // without implicit members gives an empty string.
    std::string out;
    if (node.implicit_copy_constructor) out += " copy";
    if (node.implicit_assignment) out += " assign";
    if (node.implicit_default_constructor) out += " default";
    if (node.default_constructible) out += " constructible";
    return out;
}

TEST(ClassMembers, ImplicitMembersByOptions) {
    struct Case {
        const char* script;
        int construct, copy, copy_construct;
        const char* expected;
    };
    // The rows come in near pairs that differ in one condition. With construct 1, C(int x) gains a
    // default constructor but C(int x = 0) does not, as it can already be called without
    // arguments. A handle parameter, C@, does not count as copying, so the implicit member is
    // still added. Interfaces receive neither copy member, yet do get a default constructor unless
    // construct is 2.
    const Case cases[] = {
        {"class C {}", 0, 0, 0, " default constructible"},
        {"class C { C(int x) {} }", 0, 0, 0, ""},
        {"class C { C(int x) {} }", 1, 0, 0, " default constructible"},
        {"class C { C(int x = 0) {} }", 1, 0, 0, " constructible"},
        {"class C { C(int x) {} }", 0, 0, 1, " copy"},
        {"class C { C(const C &in other) {} }", 0, 0, 1, ""},
        {"class C { C(C@ other) {} }", 0, 0, 1, " copy"},
        {"class C {}", 2, 0, 0, ""},
        {"class C { C() {} }", 0, 0, 0, " constructible"},
        {"class C {}", 0, 1, 0, " assign default constructible"},
        {"class C { C& opAssign(const C &in o) { return this; } }", 0, 1, 0, " default constructible"},
        {"class C { C& opAssign(C@ o) { return this; } }", 0, 1, 0, " assign default constructible"},
        {"interface C {}", 0, 1, 0, " default"},
        {"interface C {}", 2, 1, 1, ""},
    };
    for (const Case& c : cases) {
        // The trace names the script and options of the failing row, which the shared EXPECT_EQ
        // line could not show.
        SCOPED_TRACE(std::string(c.script) + " construct " + std::to_string(c.construct) + " copy " +
                     std::to_string(c.copy) + " copy_construct " + std::to_string(c.copy_construct));
        EXPECT_EQ(implicit_members(c.script, c.construct, c.copy, c.copy_construct), c.expected);
    }
}

TEST(ClassMembers, ImplicitRecords) {
    compiler_options().always_impl_default_copy = compiler_options().always_impl_default_copy_construct = 1;
    const AnalysedScript script = analyse_script("namespace ns { class Foo { private int x; } }");
    // Reset ahead of the assertions, because a failing ASSERT leaves the test at once.
    compiler_options().always_impl_default_copy = compiler_options().always_impl_default_copy_construct = 0;

    // Both implicit constructors are called ns::Foo::Foo. The copy constructor is declared first,
    // and the single parameter checked below shows that it is the one found.
    const FunctionInfo* copy = find_function(script.model, "ns::Foo::Foo");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->is_constructor);
    EXPECT_FALSE(copy->has_body);
    EXPECT_EQ(copy->access, "public");
    ASSERT_EQ(copy->parameters.size(), 1u);
    EXPECT_EQ(copy->parameters[0].name, "value");
    EXPECT_EQ(copy->parameters[0].type.text, "const ns::Foo&in");

    const FunctionInfo* assign = find_function(script.model, "ns::Foo::opAssign");
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->return_type.text, "ns::Foo&inout");
    EXPECT_EQ(assign->return_type.reference, reference_inout);
    // The mangled name contains the parameter type as well as the owner and method.
    EXPECT_EQ(assign->cpp_name, "zoq_fn_ns__Foo__opAssign__ns__Foo_in");

    // The default constructor is appended after the copy constructor and opAssign, so it is the
    // last function in the model.
    const FunctionInfo& constructor = script.model.functions.back();
    EXPECT_EQ(constructor.name, "ns::Foo::Foo");
    EXPECT_TRUE(constructor.parameters.empty());
    EXPECT_TRUE(constructor.has_body);
    EXPECT_TRUE(constructor.access.empty());
    EXPECT_EQ(constructor.owner, "ns::Foo");
}

TEST(ClassMembers, MethodRecords) {
    // Under mode 2 the plain method get_size is recorded as a property accessor. The mode is set
    // to 3 again right after the analysis.
    compiler_options().property_accessor_mode = 2;
    const AnalysedScript script = analyse_script(R"(
class Base {}
class C : Base {
    C() {}
    ~C() {}
    int get_size() { return 0; }
    protected void tick() const {}
}
struct S { void plain() {} }
interface I { void act(); }
)");
    compiler_options().property_accessor_mode = 3;
    EXPECT_EQ(find_class(script.model, "C")->bases, std::vector<std::string>{"Base"});
    EXPECT_TRUE(find_function(script.model, "C::C")->is_constructor);
    EXPECT_TRUE(find_function(script.model, "C::~C")->is_destructor);
    EXPECT_TRUE(find_function(script.model, "C::get_size")->is_property_accessor);
    // The access label written directly before a method reaches its record, and a class method is
    // virtual without saying so.
    const FunctionInfo& tick = *find_function(script.model, "C::tick");
    EXPECT_EQ(tick.access, "protected");
    EXPECT_TRUE(tick.is_const && tick.is_virtual);
    EXPECT_FALSE(find_function(script.model, "S::plain")->is_virtual);
    const FunctionInfo& act = *find_function(script.model, "I::act");
    EXPECT_TRUE(act.is_virtual && act.is_abstract && !act.has_body);
    // A struct shares the interface_kind flag with interfaces and is not counted as a class; its
    // method plain is not virtual, whereas the interface's act is virtual and abstract.
    EXPECT_TRUE(find_class(script.model, "S")->interface_kind);
    EXPECT_FALSE(find_class(script.model, "S")->is_class);
}

} // namespace
} // namespace ZOQ::Compiler
