// Constructor resolution of declarations: the messages, their positions and
// the argument texts left for the back end.
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/snippet_tables.h"

namespace ZOQ::Compiler {
namespace {

class DefaultConstructMode {
public:
    explicit DefaultConstructMode(int32_t mode) : saved(compiler_options().always_impl_default_construct) {
        compiler_options().always_impl_default_construct = mode;
    }
    ~DefaultConstructMode() { compiler_options().always_impl_default_construct = saved; }

private:
    int32_t saved;
};

// The last statement of the script's last function, when it is a declaration.
const VarDeclStmt* last_declaration(const AnalysedScript& analysed) {
    const auto* function = dynamic_cast<const FuncDeclStmt*>(analysed.program.back().get());
    if (function == nullptr) return nullptr;
    return dynamic_cast<const VarDeclStmt*>(dynamic_cast<const BlockStmt&>(*function->body).statements.back().get());
}

struct FlagCase {
    const char* body;
    bool expected;
};

// Each body, after the classes, gives no message and leaves the flag of its last declaration as expected.
void expect_declaration_flag(const char* classes, std::initializer_list<FlagCase> cases, bool VarDeclStmt::*flag) {
    for (const FlagCase& c : cases) {
        const std::string script = std::string(classes) + c.body;
        SCOPED_TRACE(script);
        AnalysedScript analysed = analyse_script(script);
        EXPECT_EQ(messages(analysed.model), std::vector<std::string>{});
        const VarDeclStmt* declaration = last_declaration(analysed);
        ASSERT_NE(declaration, nullptr);
        EXPECT_EQ(declaration->*flag, c.expected);
    }
}

TEST(ConstructorResolution, Messages) {
    const Snippet cases[] = {
        {"class C { C(int a) {} } void f() { C c; }", {"1:38: No default constructor for object of type 'C'."}},
        {"class C { C(int a) {} } class D {} void f(D d, int i) { C c(1, d, i); }",
         {"1:60: No matching signatures to 'C(const int, D&, int)'"}},
        // Two constructors of one parameter list are refused where the second is declared.
        {"class C { C(int a) {} C(int b) {} } void f() { C c(1); }",
         {"1:23: A function with the same name and parameters already exists"}},
        {"class C { C(int a) {} } void f() { C c(missing); }", {"1:40: No matching symbol 'missing'"}},
        {"class C { C(int a) {} } C g;", {"1:27: No default constructor for object of type 'C'."}},
        {"class C { C(int a) {} } class D { C c(1); D() { } }", {}},
        {"class C { C(int a) {} } void f() { C c(2); C@ h; }", {}},
        {"class N { N(int v) {} } void f() { N n = N(7); }",
         {"1:38: No default constructor for object of type 'N'.",
          "1:38: No appropriate opAssign method found in 'N' for value assignment"}},
        {"class N { N(int v) {} } N g = N(1);",
         {"1:27: No default constructor for object of type 'N'.",
          "1:27: No appropriate opAssign method found in 'N' for value assignment"}},
        {"class N { N(int v) {} N@ opAssign(const N&in o) { return this; } } void f(N@ h) { N n = h; }",
         {"1:85: No default constructor for object of type 'N'."}},
        {"class N { N(int v) {} N(const N&in o) {} } void f() { N n = N(7); }", {}},
        {"class N { N(int v) {} } class M { N m = N(1); }", {}}, // a field is built in place
        {"interface I {} enum E { a } funcdef void F(); void f() { I@ i; E e; F@ g; }", {}},
        {"class C {} void f() { C c; }", {}},
    };
    expect_messages(cases);
}

TEST(ConstructorResolution, AlwaysImplementedDefaultConstructors) {
    DefaultConstructMode mode(2);
    const Snippet cases[] = {
        {"class C { C(int a) {} } void f() { C c; }", {"1:38: Data type can't be 'C'"}},
        {"class C { C(int a) {} } class D { C c; }", {"1:37: Data type can't be 'C'"}},
    };
    expect_messages(cases);
}

TEST(ConstructorResolution, ArgumentTexts) {
    const struct {
        const char* script;
        std::vector<std::string> texts;
    } cases[] = {
        {"class C { C() {} C(const C&in o) {} } void f(C o) { C c(o); }", {"::zoq_const_copy_constructor_argument"}},
        {"class C { C() {} C(C&in o) {} } void f(C o) { C c(o); }", {"::zoq_copy_constructor_argument"}},
        {"class C { C(int a, int&in b) {} } void f(int x) { C c(1, x); }", {"", "::zoq_owned_value<int, true>"}},
        {"class D {} class C { C(D d) {} } void f(D d) { C c(d); }", {"::zoq_owned_value<::D>"}},
        {"class D { D(int a) {} } class C { C(D a, D b) {} } D make() { return D(1); } void f() { C c(D(1), make()); }",
         {"::zoq_owned_value<::D>::zoq_adopt", "::zoq_owned_value<::D>::zoq_adopt"}},
        {"class C { C(const string&in s, string t) {} } void f(int x) { C c(x, true); }", {"::string", "::string"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        AnalysedScript analysed = analyse_script(c.script);
        EXPECT_EQ(messages(analysed.model), std::vector<std::string>{});
        const VarDeclStmt* declaration = last_declaration(analysed);
        ASSERT_NE(declaration, nullptr);
        EXPECT_EQ(*declaration->argument_texts, c.texts);
    }
}

// A script-class value made from a handle or from a value of a type that is no script class is
// default constructed and assigned; a copy of a value of a class stays a copy.
TEST(ConstructorResolution, InitialisationByAssignment) {
    const char* const klass = "class D {} class C { C() {} C(int a) {} C(const C&in o) {} } ";
    expect_declaration_flag(klass,
                            {
                                {"void f(C@ h) { C c = h; }", true},
                                {"void f() { C c = 4; }", true},
                                {"void f(C o) { C c = o; }", false},
                                {"void f() { C c = C(1); }", false},
                                {"void f(C@ h) { C@ c = h; }", false},
                                {"void f(D@ h) { D d = h; }", true},
                                {"void f() { C c(1); }", false},
                            },
                            &VarDeclStmt::assigned_from_other);
}

// A value of a class without copy operations of its own is default constructed before an
// initializer that can change state runs; a declared copy constructor or opAssign of the class's
// own type keeps the initializer first, and so does the implicit copy constructor of a class whose
// opAssign takes other types, for a value of the class.
TEST(ConstructorResolution, DefaultConstructionBeforeInitializer) {
    const char* const klass = "class P { P() {} P(int a) {} P& opAssign(int a) { return this; } } "
                              "class Q { Q& opAssign(const Q&in o) { return this; } } "
                              "class C { C() {} C(const C&in o) {} } "
                              "class T { T& opAssign(int a) { return this; } } int number() { return 1; } "
                              "P make() { return P(); } P@ handle() { return P(); } Q make_q() { return Q(); } "
                              "class N { P p; } C make_c() { return C(); } N make_n() { return N(); } "
                              "T make_t() { return T(); } ";
    expect_declaration_flag(klass,
                            {
                                {"void f() { P p = make(); }", true},
                                {"void f() { P p = P(1); }", true},
                                {"void f() { P p = handle(); }", true},
                                {"void f(P o) { P p = o; }", false},
                                {"void f(P@ h) { P p = h; }", false},
                                {"void f() { Q q = make_q(); }", false},
                                {"void f() { C c = make_c(); }", false},
                                {"void f() { P@ p = handle(); }", false},
                                {"void f() { N n = make_n(); }", true},
                                {"void f() { T t = make_t(); }", true},
                                {"void f() { T t = T(); }", true},
                                {"void f() { T t = number(); }", true},
                            },
                            &VarDeclStmt::default_constructed_first);
}

} // namespace
} // namespace ZOQ::Compiler
