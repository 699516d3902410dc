// Constructor rules through the whole analysis: base construction, member
// initialisation with member_init_mode 0 and 1, default-constructible members.
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/snippet_tables.h"

namespace ZOQ::Compiler {
namespace {

// Sets the process-wide option for one scope and puts the former value back on destruction, also
// when an ASSERT leaves the test early. Otherwise the mode would leak into the tests that follow.
class MemberInitMode {
public:
    explicit MemberInitMode(int32_t mode) : saved(compiler_options().member_init_mode) {
        compiler_options().member_init_mode = mode;
    }
    ~MemberInitMode() { compiler_options().member_init_mode = saved; }

private:
    int32_t saved;
};

TEST(ConstructorRules, BaseConstructionAndMembers) {
    // A default for the sole parameter, as in `B(int a = 1)`, does not make a default constructor:
    // both cases with it expect the base message. The column tells which check reported: 43 is the
    // brace of D's constructor body, 35 is the name D of a class without constructors.
    const Snippet cases[] = {
        {"class B { B(int a) {} } class D : B { D() {} }",
         {"1:43: Base class doesn't have default constructor. Make explicit call to base constructor"}},
        {"class B { B(int a = 1) {} } class D : B { D() {} }",
         {"1:47: Base class doesn't have default constructor. Make explicit call to base constructor"}},
        {"class B {} class D : B { D() {} }", {}},
        {"class C { C(int a) {} } class D { C c; D() {} }", {"1:37: No default constructor for object of type 'C'."}},
        {"class C { C(int a) {} } class D { C@ h; C d(1); D() {} }", {}},
        // A class without constructors constructs its base and members by default.
        {"class B { B(int a = 1) {} } class D : B {}",
         {"1:35: Base class doesn't have default constructor. Make explicit call to base constructor"}},
        {"class C { C(int a) {} } class D { C c; }", {"1:37: No default constructor for object of type 'C'."}},
        {"class B { B() {} B(int a) {} } class D : B { B b; }", {}},
    };
    expect_messages(cases);
}

TEST(ConstructorRules, MemberInitialisationModes) {
    const char* const scripts[] = {
        "class D { int v = 1; D(bool b) { if (b) return; } }",
        "enum E { a } class D { E e = a; int w = 2; D(bool b) { if (b) return; w = 3; } }",
    };
    // In the second script w is assigned after the return, so its message is at that assignment,
    // column 73, and none is at its initializer. The member e is not assigned, so its message is
    // at the initializer `a`, column 30. The body's message comes first because the walk precedes
    // the check of the initializers.
    const std::vector<std::string> tracked[] = {
        {"1:19: Initialization after return. All code paths must initialize the members"},
        {"1:73: Initialization after return. All code paths must initialize the members",
         "1:30: Initialization after return. All code paths must initialize the members"},
    };
    for (size_t i = 0; i < std::size(scripts); ++i) {
        SCOPED_TRACE(scripts[i]);
        {
            // The inner block ends the first guard's life, so the second one saves the original
            // value and not 0.
            MemberInitMode mode(0);
            EXPECT_EQ(messages(analyse_script(scripts[i]).model), std::vector<std::string>{});
        }
        MemberInitMode mode(1);
        EXPECT_EQ(messages(analyse_script(scripts[i]).model), tracked[i]);
    }
}

TEST(ConstructorRules, ConstructorSlots) {
    MemberInitMode mode(1);
    AnalysedScript analysed = analyse_script("class B {} class D : B { int a; int b; D() { b = 1; a = 2; } }");
    EXPECT_EQ(messages(analysed.model), std::vector<std::string>{});
    // D has to stay the last declaration of the script, because the cast takes the last element of
    // the program.
    const auto* declared = dynamic_cast<const ClassDeclStmt*>(analysed.program.back().get());
    const FuncDeclStmt* constructor = nullptr;
    for (const auto& member : declared->members)
        if (const auto* function = dynamic_cast<const FuncDeclStmt*>(member.get())) constructor = function;
    ASSERT_NE(constructor, nullptr);
    // The order is that of the assignments in the body, b before a, not that of the declarations.
    EXPECT_EQ(constructor->analysis->initialized_member_order, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(constructor->analysis->class_member_declarations.size(), 2u);
    // D's body makes no base call, so B has to be constructed implicitly. B declares no
    // constructor at all, which is accepted without a message.
    EXPECT_TRUE(constructor->analysis->needs_implicit_base_construction);
    EXPECT_TRUE(constructor->analysis->member_init_flag);
}

} // namespace
} // namespace ZOQ::Compiler
