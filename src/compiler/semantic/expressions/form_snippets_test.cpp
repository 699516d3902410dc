// Casts, conditionals, brace lists and lambdas through the whole analysis.
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/script_type_name.h"
#include "semantic/snippet_tables.h"

namespace ZOQ::Compiler {
namespace {

// The result and node of the first compiled expression of class T.
template <class T>
std::pair<const T*, const ExprResult*> first_of(const CompilationModel& model) {
    // Picks the first node in the order the model iterates its results, which need not be source
    // order, so the scripts here mostly hold one T that matters. Both pointers come out of the
    // model; callers keep the AnalysedScript in a named local for as long as they use them.
    for (const auto& [node, result] : model.expression_results)
        if (const auto* found = dynamic_cast<const T*>(node)) return {found, &result};
    return {nullptr, nullptr};
}

// The script spelling of the first T's type; "-" when it has none.
template <class T>
std::string type_of_first(const char* script) {
    // The analysis stays in a local until the type has been spelled into a string of its own,
    // because first_of hands back a pointer into its model.
    const AnalysedScript analysed = analyse_script(script);
    // A failed expectation does not stop the helper, so a script with diagnostics is reported
    // together with the type it still got.
    EXPECT_EQ(messages(analysed.model), std::vector<std::string>{}) << script;
    const ExprResult* result = first_of<T>(analysed.model).second;
    // A text no type spells, so a missing node fails the caller's comparison instead of
    // dereferencing null.
    if (!result) return "(not recorded)";
    return result->has_type ? script_type_name(result->type) : "-";
}

// Numeric branches meet in the wider or floating type: int with double gives double, uint64 with
// 2.5f gives float. Beside null the handle's type wins, and D@ with B@ gives the base B@; both
// pairs are tried in either order because neither branch may be favoured.
TEST(FormSnippets, ConditionalTypes) {
    const struct {
        const char* branches;
        const char* type;
    } cases[] = {
        {"1 : 2.0", "double"}, {"1.5f : 2", "float"}, {"1 : 2", "int"},   {"l : 2", "int64"}, {"u : 2", "uint64"},
        {"u : 2.5f", "float"}, {"d : null", "D@"},    {"null : d", "D@"}, {"b : d", "B@"},    {"d : b", "B@"},
    };
    for (const auto& c : cases) {
        // The branches are spliced behind "c ? ", so "1 : 2.0" becomes "c ? 1 : 2.0;". Each script
        // then holds exactly one conditional, which makes first_of unambiguous.
        const std::string script =
            std::string("class B {} class D : B {} void f(bool c, B@ b, D@ d, int64 l, uint64 u) { c ? ") + c.branches +
            "; }";
        EXPECT_EQ(type_of_first<ConditionalExpr>(script.c_str()), c.type) << c.branches;
    }
}

// Both errors point at the start of the condition: column 25 is the i of "i ? 1 : 2", column 18
// the c of "c ? 1". The second half checks the position kept for each branch.
TEST(FormSnippets, ConditionalConditionAndBranchPositions) {
    const Snippet cases[] = {
        {"void f(int i) { int x = i ? 1 : 2; }", {"1:25: Expression must be of boolean type, instead found 'int'"}},
        {"void f(bool c) { c ? 1 : \"s\"; }",
         {"1:18: Can't find unambiguous implicit conversion to make both expressions have the same type"}},
    };
    expect_messages(cases);
    const AnalysedScript analysed = analyse_script("void f(bool c) {\n  int x = (c) ? 1 : 2;\n}");
    const ConditionalExpr* choice = first_of<ConditionalExpr>(analysed.model).first;
    ASSERT_NE(choice, nullptr);
    // The positions are keyed by branch, not by the conditional, so both branches need an entry,
    // and both entries give the place where the whole conditional starts.
    for (const Expr* branch : {choice->when_true.get(), choice->when_false.get()}) {
        // count is asked before at, so a branch without an entry ends in the null assertion below.
        const SourceLineColumn* at = analysed.model.conditional_positions.count(branch)
                                         ? &analysed.model.conditional_positions.at(branch)
                                         : nullptr;
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->line, 2);
        EXPECT_EQ(at->column, 11);
    }
}

// Equal element types give an array of that type; an empty list and the mix of int and float fall
// back to "var[]". In each row the declared type equals the expected one, so no conversion of the
// list is involved.
TEST(FormSnippets, ListTypes) {
    const struct {
        const char* declaration;
        const char* type;
    } cases[] = {
        {"int[] a = {1, 2};", "int[]"},
        {"var[] a = {};", "var[]"},
        {"var[] a = {1, 2.5f};", "var[]"},
        {"C@[] a = {c, c};", "C@[]"},
        {"string[] a = {\"x\", \"y\"};", "string[]"},
    };
    for (const auto& c : cases) {
        const std::string script = std::string("class C {} void f(C@ c) { ") + c.declaration + " }";
        const AnalysedScript analysed = analyse_script(script);
        // Diagnostics are not compared in this test; only the result recorded for the list is.
        const ExprResult* list = first_of<ArrayLiteralExpr>(analysed.model).second;
        ASSERT_NE(list, nullptr) << c.declaration;
        // The type alone reads like that of an ordinary array, so is_list is what tells a brace
        // list from one.
        EXPECT_TRUE(list->is_list);
        EXPECT_EQ(script_type_name(list->type), c.type) << c.declaration;
    }
}

// A class or interface target always yields a handle here, which is why cast<C> and cast<C@>
// expect the same type and the same C++ text. The error rows cover targets that can't be cast to
// by reference: primitives, enums and string.
TEST(FormSnippets, CastTargets) {
    const struct {
        const char* cast;
        const char* type;
        const char* cpp_text;
    } cases[] = {
        {"cast<I>(c)", "I@", "zoq_handle<::I>"},
        {"cast<C>(i)", "C@", "zoq_handle<::C>"},
        {"cast<C@>(i)", "C@", "zoq_handle<::C>"},
    };
    for (const auto& c : cases) {
        const std::string script = std::string("interface I {} class C : I {} void f(C@ c, I@ i) { ") + c.cast + "; }";
        const AnalysedScript analysed = analyse_script(script);
        EXPECT_EQ(messages(analysed.model), std::vector<std::string>{}) << c.cast;
        const auto [node, result] = first_of<CastExpr>(analysed.model);
        ASSERT_NE(node, nullptr) << c.cast;
        EXPECT_EQ(script_type_name(result->type), c.type) << c.cast;
        // The C++ spelling is left on the cast node itself, while the script type is in the
        // recorded result; both have to agree on the target.
        EXPECT_EQ(node->cpp_type_text, c.cpp_text) << c.cast;
    }
    // The two messages point at different places. In "cast<int@>(1)" column 23 is the operand 1,
    // whereas in "cast<int>(1.5)" column 17 is the type name between the angle brackets.
    const Snippet errors[] = {
        {"void f() { cast<int@>(1); }", {"1:23: Object handle is not supported for this type"}},
        {"void f() { cast<int>(1.5); }", {"1:17: Illegal target type for reference cast"}},
        {"enum E { a }\nvoid f() { cast<E>(1); }", {"2:17: Illegal target type for reference cast"}},
        {"void f() { cast<string>(1); }", {"1:17: Illegal target type for reference cast"}},
    };
    expect_messages(errors);
}

// A lambda takes its parameter and return types from the funcdef it is assigned to or returned as.
// A wrong parameter count or type is a failed conversion, reported at the brace that opens the
// body: column 59 in the first row. In the second row the unknown q in the body adds no message.
// Without a target, the body is still checked, with <auto> in place of the types, and the counter
// in the name runs on within the function: $0, then $1.
TEST(FormSnippets, LambdaTargetsAndNames) {
    const Snippet cases[] = {
        {"funcdef void CB(int, int); void f() { CB@ c = function(a) {}; }",
         {"1:59: Can't implicitly convert from '<auto> lambda(<auto>)' to 'CB@&'. [Compiling void f()]"}},
        {"funcdef void CB(int); void f() { CB@ c = function(string a) { q; }; }",
         {"1:61: Can't implicitly convert from '<auto> lambda(string)' to 'CB@&'. [Compiling void f()]"}},
        {"funcdef int G(int); void f() { G@ g = function(a) { if (a > 0) return 1; }; }",
         {"1:51: Not all paths return a value [Compiling int $void f()$0(int)]"}},
        {"funcdef void V(int); void f() { V@ v = function(a) { int x = a; }; }", {}},
        {"funcdef int G(int); void f() { G@ g; g = function(int a) { return a; }; }", {}},
        {"funcdef int G(int); G@ make() { return function(a) { return \"s\"; }; }",
         {"1:54: No conversion from 'const string' to 'int' available. [Compiling int $G@ make()$0(int)]"}},
        {"void f() { function(a) { q; }; function(a, b) { q; }; }",
         {"1:26: No matching symbol 'q' [Compiling <auto> $void f()$0(<auto>)]",
          "1:49: No matching symbol 'q' [Compiling <auto> $void f()$1(<auto>, <auto>)]"}},
        {"void f() { auto a = function() {}; }", {"1:17: Unable to resolve auto type [Compiling void f()]"}},
    };
    // Compared through diagnostic_lines because the "[Compiling ...]" part carries the lambda's
    // generated name, which is half of what these rows check.
    for (const Snippet& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(diagnostic_lines(analyse_script(c.script).model), c.expected);
    }
}

// Inside the body, SCRIPT_CURRENT_FUNCTION has to give the lambda's generated name and not that of
// the enclosing f.
TEST(FormSnippets, LambdaSeesItsOwnName) {
    const AnalysedScript analysed =
        analyse_script("funcdef void V(); void f() { V@ v = function() { string s = SCRIPT_CURRENT_FUNCTION; }; }");
    EXPECT_EQ(messages(analysed.model), std::vector<std::string>{});
    const ExprResult* lambda = first_of<LambdaExpr>(analysed.model).second;
    ASSERT_NE(lambda, nullptr);
    EXPECT_EQ(script_type_name(lambda->type), "V@");
    // The expectation sits inside a loop that may match nothing; this flag makes the test fail
    // when no identifier got a text.
    bool found = false;
    for (const auto& [node, result] : analysed.model.expression_results)
        if (const auto* name = dynamic_cast<const IdentifierExpr*>(node); name && !name->texts->cpp_text.empty()) {
            // The literal is built with an explicit length: "void $void f()$0()" has 18
            // characters, counting both spaces and both dollar signs.
            EXPECT_EQ(name->texts->cpp_text, "::string(::string(\"void $void f()$0()\", 18))");
            found = true;
        }
    EXPECT_TRUE(found);
}

// Access is decided by the class the code stands in, not by the object: own() may use the private
// members of another C. A derived class reaches protected members, but not private ones. Overloads
// are resolved before access is checked, so the message for c.two(1) names two(int) and not
// two(string).
TEST(FormSnippets, MemberAccessChecks) {
    const char* classes =
        "class C { private int secret; protected int guarded; private void hidden(int a) const {}"
        " protected int helper() { return 1; } void own(C@ other) { other.secret = 1; other.hidden(1); }"
        " private void two(int a) {} private void two(string s) {} private void peek() {} }"
        " class D : C { void use() { helper(); this.helper(); } }\n";
    // Property errors point at the dot, column 16 in "c.secret = 1", while method errors point at
    // the start of the call expression, column 15 in "c.hidden(2)".
    const Snippet cases[] = {
        {"void f(C c) { c.secret = 1; }", {"2:16: Illegal access to private property 'secret'"}},
        {"void f(C c) { int g = c.guarded; }", {"2:24: Illegal access to protected property 'guarded'"}},
        {"void f(C c) { c.hidden(2); }", {"2:15: Illegal call to private method 'void C::hidden(int) const'"}},
        {"void f(C c) { c.helper(); }", {"2:15: Illegal call to protected method 'int C::helper()'"}},
        {"void f(C c) { c.two(1); }", {"2:15: Illegal call to private method 'void C::two(int)'"}},
        {"void f(D d) { d.peek(); }", {"2:15: Illegal call to private method 'void C::peek()'"}},
        {"class E : C { void g() { two(1); helper(); } }", {"2:26: Illegal call to private method 'void C::two(int)'"}},
        {"void f(C c) { c.own(null); }", {}},
    };
    for (const Snippet& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(messages(analyse_script(std::string(classes) + c.script).model), c.expected);
    }
}

// A pair get_x(i) and set_x(i, v) marked property is used as x[i]: reading needs the getter,
// assigning the setter. A const object can't use the non-const get_at, so for it the getter counts
// as absent. Two getters are an error even where the index 1 fits int exactly.
TEST(FormSnippets, IndexedProperties) {
    const char* classes =
        "class C { int get_at(int i) property { return i; } void set_at(int i, int v) property {}"
        " int get_ro(int i) const property { return i; } }"
        " class M { int get_two(int i) property { return 1; } int get_two(uint i) property { return 2; } }"
        " class B { int get_opIndex(int i) property { return i; } void set_opIndex(int i, int v) property {} }"
        " class R { int get_opIndex(int i) property { return i; } }"
        " class W { void set_opIndex(int i, int v) property {} }\n";
    // A missing setter is reported at the "=", column 23 in "c.ro[1] = 2", and a missing getter at
    // the start of the indexed expression, column 23 in "int x = w[1]". An index of the wrong type
    // is reported at the bracket.
    const Snippet cases[] = {
        {"void f(C c) { int x = c.at[1]; c.at[2] = x; }", {}},
        {"void f(C c) { c.ro[1] = 2; }", {"2:23: The property has no set accessor"}},
        {"void f(C c) { int x = c.at[\"k\"]; }", {"2:27: No matching signatures to 'get_at(const string)'"}},
        {"void f(const C c) { int x = c.at[1]; }", {"2:29: The property has no get accessor"}},
        {"void f(M m) { int x = m.two[1]; }", {"2:24: Found multiple get accessors for property 'two'"}},
        // b[i] without opIndex is the property b.opIndex[i].
        {"void f(B@ b) { int x = b[1]; b[2] = x; }", {}},
        {"void f(R r) { r[1] = 2; }", {"2:20: The property has no set accessor"}},
        {"void f(W w) { int x = w[1]; }", {"2:23: The property has no get accessor"}},
    };
    for (const Snippet& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(messages(analyse_script(std::string(classes) + c.script).model), c.expected);
    }
    // The bodies in the prefix index nothing, so the only IndexExpr is c.at[2] in f.
    AnalysedScript analysed = analyse_script(std::string(classes) + "void f(C c) { c.at[2] = 3; }");
    const IndexExpr* index = first_of<IndexExpr>(analysed.model).first;
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->indexed_property);
    // Both accessor texts are present although the script only assigns. The cast spells the full
    // member pointer type, which in C++ selects one overload where a name has several.
    EXPECT_EQ(index->getter_text, "static_cast<int (::C::*)(int)>(&::C::get_at)");
    EXPECT_EQ(index->setter_text, "static_cast<void (::C::*)(int, int)>(&::C::set_at)");
    // One int, although set_at takes two: the value being assigned is not listed here.
    EXPECT_EQ(index->setter_call_text, "int");
}

// Brace lists that fill arrays of handles or of script class values (declared, assigned or
// passed as arguments), with the constructions among their elements taken over by the array.
TEST(FormSnippets, ArrayLiteralTargets) {
    // The columns vary independently of where the list appears: handle elements and value elements
    // exclude each other, and int elements are neither. Only a construction written in the list
    // can be adopted, so the row with {h} expects false although C(1) occurs earlier in its
    // script.
    const struct {
        const char* statement;
        bool handles;
        bool values;
        bool adopted; // the construction C(1) in the list
    } cases[] = {
        {"C@[] a = {C(1)};", true, false, true},
        {"C[] a = {C(1)};", false, true, true},
        {"C[] a; a = {C(1)};", false, true, true},
        {"int[] a = {1};", false, false, false},
        {"C@ h = C(1); C@[] a = {h};", true, false, false},
        {"handles({C(1)});", true, false, true},
        {"values({C(1)});", false, true, true},
    };
    for (const auto& c : cases) {
        const std::string script =
            std::string("class C { C() {} C(int v) {} } void handles(C@[]@ a) {} void values(C[] a) {} void f() { ") +
            c.statement + " }";
        SCOPED_TRACE(script);
        const AnalysedScript analysed = analyse_script(script);
        EXPECT_EQ(messages(analysed.model), std::vector<std::string>{});
        const ArrayLiteralExpr* list = first_of<ArrayLiteralExpr>(analysed.model).first;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->elements_are_handles, c.handles);
        EXPECT_EQ(list->elements_are_values, c.values);
        // The element is examined directly rather than through first_of, which could find the C(1)
        // that initialises h outside the list. For 1 and h the cast gives null and the check reads
        // false.
        const auto* call = dynamic_cast<const CallExpr*>(list->elements[0].get());
        EXPECT_EQ(call && call->adopted, c.adopted);
    }
    // With nested lists each level is judged by its own element type: the outer elements are
    // arrays of C@, so not handles, while the inner null is a handle element.
    const AnalysedScript nested = analyse_script("class C {} C@[][] f() { return {{null}}; }");
    const ArrayLiteralExpr* outer = nullptr;
    // Both lists are recorded in the model, and their order is not relied on: the outer one is
    // recognised by its first element being a list.
    for (const auto& [node, result] : nested.model.expression_results)
        if (const auto* list = dynamic_cast<const ArrayLiteralExpr*>(node); list && !list->elements.empty())
            if (dynamic_cast<const ArrayLiteralExpr*>(list->elements[0].get())) outer = list;
    ASSERT_NE(outer, nullptr);
    EXPECT_FALSE(outer->elements_are_handles);
    EXPECT_TRUE(static_cast<const ArrayLiteralExpr*>(outer->elements[0].get())->elements_are_handles);
    // The rows of a grid's list hold its cells.
    const AnalysedScript rows = analyse_script("class C {} void f() { grid<C@> g = {{C(), null}}; }");
    const ArrayLiteralExpr* row = nullptr;
    // The size tells the two lists apart: the outer one has a single row, the row has the two
    // cells C() and null.
    for (const auto& [node, result] : rows.model.expression_results)
        if (const auto* list = dynamic_cast<const ArrayLiteralExpr*>(node); list && list->elements.size() == 2)
            row = list;
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->elements_are_handles);
    EXPECT_TRUE(static_cast<const CallExpr*>(row->elements[0].get())->adopted);
}

// p[i] and A::p[i] through free accessors, and p[i] inside a class with the
// accessors of its own.
TEST(FormSnippets, BareAndScopedIndexedProperties) {
    // The free accessors come as a full pair, a getter alone and a setter alone, with another pair
    // in a namespace. H::use indexes slot three times, which the member count at the end depends
    // on.
    const char* accessors =
        "int get_level(int i) property { return i; } void set_level(int i, int v) property {}"
        " int get_only(int i) property { return i; } void set_wo(int i, int v) property {}"
        " namespace N { int get_cell(int i) property { return i; } void set_cell(int i, int v) property {} }"
        " class H { int get_slot(int i) property { return i; } void set_slot(int i, int v) property {}"
        " int use() { slot[1] = slot[0]; return slot[1]; } }\n";
    // Column 20 means two things here: in the reading rows it is the start of the name, in
    // "only[1] = 2" it is the equals sign.
    const Snippet cases[] = {
        {"void f() { int x = level[1]; level[2] = x; }", {}},
        {"void f() { int x = N::cell[1]; N::cell[2] = x; }", {}},
        {"void f() { int x = wo[1]; }", {"2:20: The property has no get accessor"}},
        {"void f() { wo[1] = 2; }", {}},
        {"void f() { only[1] = 2; }", {"2:20: The property has no set accessor"}},
        {"void f() { int x = missing[1]; }", {"2:20: No matching symbol 'missing'"}},
    };
    for (const Snippet& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(messages(analyse_script(std::string(accessors) + c.script).model), c.expected);
    }
    const AnalysedScript analysed = analyse_script(std::string(accessors) + "void f() { level[2] = level[1]; }");
    // Every indexed expression of the script is sorted into one of two groups, and the totals
    // prove that none was missed: level[2] and level[1] are free, while slot[1], slot[0] and
    // slot[1] belong to H.
    size_t free_accessors = 0, members = 0;
    for (const auto& [node, result] : analysed.model.expression_results) {
        const auto* index = dynamic_cast<const IndexExpr*>(node);
        if (!index) continue;
        EXPECT_TRUE(index->indexed_property);
        if (dynamic_cast<const MemberAccessExpr*>(index->object.get())) {
            ++members; // slot[i] inside H became this.slot[i]
            continue;
        }
        ++free_accessors;
        // The reading and the writing use are held to the same texts, so each node knows both
        // accessors whichever one it needs.
        EXPECT_EQ(index->getter_function_text, "::get_level");
        EXPECT_EQ(index->setter_function_text, "::set_level");
        EXPECT_EQ(index->getter_call_text, "int");
        EXPECT_EQ(index->setter_value_text, "int");
    }
    EXPECT_EQ(free_accessors, 2u);
    EXPECT_EQ(members, 3u);
}

} // namespace
} // namespace ZOQ::Compiler
