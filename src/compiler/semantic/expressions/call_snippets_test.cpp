// Calls through the whole analysis: script text in, diagnostics and the
// call slots the back end reads out.
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// An empty expected list states that the script must analyse without a message. Otherwise the
// lines stand in the order of reporting, which is not always source order.
struct Snippet {
    const char* script;
    std::vector<std::string> expected; // "line:column: message"
};

// Cuts each line at its " [Compiling " section, so the expected texts hold only the position and
// the message.
std::vector<std::string> messages(const CompilationModel& model) {
    std::vector<std::string> lines = diagnostic_lines(model);
    for (std::string& line : lines)
        if (const size_t section = line.find(" [Compiling "); section != std::string::npos) line.resize(section);
    return lines;
}

// Taking the array by reference lets N be deduced from the table. Whole lists are compared, so a
// missing, extra or reordered message fails the row, and the trace tells which script it was.
template <size_t N>
void expect_messages(const Snippet (&cases)[N]) {
    for (const Snippet& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(messages(analyse_script(c.script).model), c.expected);
    }
}

// The calls of an analysed script, in the order the analysis recorded them.
// A statement analysed in the body of a function after the declarations, expected to give no message.
AnalysedScript analyse_clean_statement(const std::string& declarations, const std::string& statement) {
    AnalysedScript script = analyse_script(declarations + " void f() { " + statement + " }");
    // The text after << is evaluated only when the check fails, so [0] is reached only when there
    // is a message to show.
    EXPECT_TRUE(messages(script.model).empty()) << messages(script.model)[0];
    return script;
}

// Filters the recorded results down to call nodes and keeps their order, on which tests that index
// the list depend. The pointers are not owned: they refer to nodes of the script, which must
// outlive them.
std::vector<const CallExpr*> calls(const AnalysedScript& script) {
    std::vector<const CallExpr*> found;
    for (const auto& [expression, result] : script.model.expression_results)
        if (const auto* call = dynamic_cast<const CallExpr*>(expression)) found.push_back(call);
    return found;
}

// The count check does not stop the test, so at(0) throws when no call was found instead of
// reading past the end. The reference is to the script's own node, not a copy, which lets callers
// use its address as a key into expression_results.
const CallExpr& only_call(const AnalysedScript& script) {
    const auto found = calls(script);
    EXPECT_EQ(found.size(), 1u);
    return *found.at(0);
}

// Gives an empty string for a callee that is not a plain identifier, such as a member access.
std::string callee_text(const CallExpr& call) {
    const auto* name = dynamic_cast<const IdentifierExpr*>(call.callee.get());
    return name ? name->texts->cpp_text : std::string();
}

TEST(CallSnippets, FailureMessages) {
    // Columns count from 1 and tell which node reports. In "void g(int a, int b) {} void f() {
    // g(p(), q()); }" g stands at 36, p at 38 and q at 43, and 43 comes first because the last
    // argument is compiled first. A failed match is reported at the call, or at the method name of
    // a member call. An &out argument that cannot be assigned is reported at the argument itself:
    // 36 for the literal in g(1), where g stands at 34.
    const Snippet cases[] = {
        {"void f() { int[] a = int[](1, 2, 3); }",
         {"1:22: No matching signatures to 'int[](const int, const int, const int)'"}},
        // Only a const array is copied, by the conversion that takes its const away.
        {"void f() { int[] a = int[](3, 0); int[] b = int[](a); }",
         {"1:45: No matching signatures to 'int[](int[]&)'"}},
        {"void f() { int x = int(1, 2); }", {"1:23: A cast operator has one argument"}},
        {"void f(bool b) { int x = int(b); }", {"1:26: No conversion from 'const bool' to 'const int' available."}},
        {"void f() { bool b = bool(1); }", {"1:21: No conversion from 'const int' to 'const bool' available."}},
        {"void f() { string s = string(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17); }",
         {"1:23: string construction from values takes at most 16 arguments"}},
        {"void f() { string s = string(1); }", {}},
        {"void f() { int x = 1; x(); }",
         {"1:23: Expression doesn't form a function call. 'x' evaluates to the non-function type 'int'"}},
        {"void f() { g(); }", {"1:12: No matching symbol 'g'"}},
        // Arguments are compiled from the last; those of a call whose name is not found not at all.
        {"void g(int a, int b) {} void f() { g(p(), q()); }",
         {"1:43: No matching symbol 'q'", "1:38: No matching symbol 'p'"}},
        {"class E { E(int a, int b) {} } void f() { E e(p(), q()); E@ h = E(r(), s()); }",
         {"1:52: No matching symbol 'q'", "1:47: No matching symbol 'p'", "1:72: No matching symbol 's'",
          "1:67: No matching symbol 'r'"}},
        {"class D {} void f(D d) { d.foo(d.bar()); g(p()); }",
         {"1:28: No matching symbol 'foo'", "1:42: No matching symbol 'g'"}},
        {"class C { int m() { return 1; } } void f() { C c; C x = c.m; }", {"1:57: Invalid operation on method"}},
        {"void f() { int a = 1; int b = a / 0; }", {"1:33: Divide by zero"}},
        {"void f() { int x = 1; x.go(); }", {"1:24: Illegal operation on 'int'"}},
        {"class C {} void f(C@ c) { c.go(); }", {"1:29: No matching symbol 'go'"}},
        {"void g(int a, int b = 0) {} void g(int a, uint b = 0) {} void f() { g(1); }",
         {"1:69: Multiple matching signatures to 'g(const int)'"}},
        {"void g(int a) {} void f() { g(\"x\"); }", {"1:29: No matching signatures to 'g(const string)'"}},
        {"void g(int &out a) {} void f() { g(1); }", {"1:36: Output argument expression is not assignable"}},
        {"void g(int &inout a) {} void f() { g(1); }", {"1:38: Not a valid reference"}},
        // Numbers held in globals, fields and elements are shown as references, strings only in globals.
        {"int G = 1; class C { int n; string s; } void g(bool b) {} void f(C c, int[] a) { g(G); g(c.n); g(a[0]); }",
         {"1:82: No matching signatures to 'g(int&)'", "1:88: No matching signatures to 'g(int&)'",
          "1:96: No matching signatures to 'g(int&)'"}},
        {"const string K = \"k\"; class C { string s; } void g(bool b) {} void f(C c) { g(K); g(c.s); }",
         {"1:77: No matching signatures to 'g(const string&)'", "1:83: No matching signatures to 'g(string)'"}},
        // An output argument that converts to no value of the parameter's type matches no signature.
        {"void g(string &out a) {} void f() { g(1); }", {"1:37: No matching signatures to 'g(const int)'"}},
        {"void g(int &out a) {} void f() { g(null); }", {"1:34: No matching signatures to 'g(<null handle>)'"}},
        {"enum E { x } void g(int &inout a) {} void f() { g(x); }", {"1:49: No matching signatures to 'g(const E)'"}},
        {"class C { void m(int a) {} } void f(C@ c) { c.m(\"x\"); }",
         {"1:47: No matching signatures to 'C::m(const string)'"}},
        {"void f() { string s; s.find(\"a\", 1); s.find(1, 2, 3); }", {"1:40: No matching symbol 'find'"}},
        {"void f() { string s; s.substr(\"a\"); }", {"1:24: No matching signatures to 'string::substr(const string)'"}},
        {"void f() { string s; s.substr(null, 1); }",
         {"1:24: No matching signatures to 'string::substr(<null handle>, const int)'"}},
        {"void f(double d) { string s; s.substr(d); }",
         {"1:32: Multiple matching signatures to 'string::substr(double)'"}},
        {"funcdef void F(); void g() {} void f() { F@ h = g; string s = get_function_signature(h); }",
         {"1:63: ZOQ does not yet support get_function_signature on function handle values"}},
        {"class B { B(int a) {} } class D : B { D() { super(\"x\"); } }",
         {"1:45: No matching signatures to 'D::super(const string)'"}},
    };
    expect_messages(cases);
}

TEST(CallSnippets, VoidArgumentAndEvaluationOrder) {
    {
        // g() gives no value, so h(g()) counts as a call of h without arguments: the argument
        // leaves the list and the outer call is marked instead. Both calls are recorded, and the
        // mark tells them apart.
        AnalysedScript script = analyse_script("void g() {} void h() {} void f() { h(g()); }");
        const CallExpr* outer = nullptr;
        for (const CallExpr* call : calls(script))
            if (call->void_argument) outer = call;
        ASSERT_NE(outer, nullptr);
        EXPECT_TRUE(outer->arguments.empty());
        EXPECT_TRUE(messages(script.model).empty());
    }
    const struct {
        const char* script;
        // Two calls as arguments can affect each other, so they are ordered. Literals and plain
        // variable reads have no effects and need no step of their own.
        bool ordered;
    } cases[] = {
        {"int a() { return 1; } int b() { return 2; } void g(int x, int y) {} void f() { g(a(), b()); }", true},
        {"void g(int x, int y) {} void f(int x) { g(1, x); }", false},
        {"void g(int x, int y) {} void f(int x, int y) { g(x, y); }", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        AnalysedScript script = analyse_script(c.script);
        const CallExpr* g = nullptr;
        // The calls a() and b() are recorded as well, so g is picked by name. The reference cast
        // throws on a callee that is not an identifier; all callees in these scripts are plain
        // names.
        for (const CallExpr* call : calls(script))
            if (dynamic_cast<const IdentifierExpr&>(*call->callee).name == "g") g = call;
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->ordered_arguments, c.ordered);
        // An ordered call marks one flag per argument, here two. An unordered call leaves the
        // vector empty rather than filled with false.
        EXPECT_EQ(g->resolution->ordered_argument_set,
                  (c.ordered ? std::vector<bool>{true, true} : std::vector<bool>{}));
    }
}

// A variable only written through an &out argument was never read: the
// warning the read recorded loses its text.
TEST(CallSnippets, OutArgumentsAreNotReads) {
    // The options outlive this test, so the old value is kept and put back right after the
    // analysis; otherwise the scripts of later tests would be analysed with warnings on.
    const int32_t saved = compiler_options().compiler_warnings;
    compiler_options().compiler_warnings = 1;
    AnalysedScript script = analyse_script("void g(int &out a) { a = 1; } void f() { int x; g(x); int y; g(y + 0); }");
    compiler_options().compiler_warnings = saved;
    std::vector<std::string> texts;
    // A withdrawn warning stays in the list with an empty message, so entries without text are
    // skipped here.
    for (const Diagnostic& diagnostic : script.model.diagnostics)
        if (!diagnostic.message.empty()) texts.push_back(diagnostic.message);
    // x is passed directly to &out, so its warning is withdrawn. y + 0 really reads y, which keeps
    // the warning, and its result is no variable to write to, which adds the error.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"'y' is not initialized.", "Output argument expression is not assignable"}));
}

TEST(CallSnippets, DefaultsAndNamedArguments) {
    AnalysedScript script = analyse_script("const string NAME = \"n\"; void g(int a, int b = 2, string s = NAME) {} "
                                           "void f() { g(1); g(s: \"x\", a: 3); }");
    EXPECT_TRUE(messages(script.model).empty());
    const auto found = calls(script);
    ASSERT_EQ(found.size(), 2u);
    // The map has one entry per parameter: the index of the written argument, or -1 where the
    // default is used. g(1) gives 0, -1, -1, and only the defaulted parameters have a default
    // text.
    EXPECT_EQ(found[0]->resolution->argument_map, (std::vector<int64_t>{0, -1, -1}));
    EXPECT_EQ(found[0]->resolution->default_texts, (std::vector<std::string>{"", "2", "NAME"}));
    // The arguments are written as s, then a. Parameter a therefore takes argument 1, b falls back
    // to its default, and s takes argument 0.
    EXPECT_EQ(found[1]->resolution->argument_map, (std::vector<int64_t>{1, -1, 0}));
    EXPECT_EQ(found[1]->resolution->default_texts, (std::vector<std::string>{"", "2", ""}));
    EXPECT_EQ(found[0]->resolution->call_cpp_name, "::g");
    // A full positional call leaves the map empty.
    EXPECT_TRUE(only_call(analyse_script("void g(int a) {} void f() { g(1); }")).resolution->argument_map.empty());
}

TEST(CallSnippets, CalleeTexts) {
    // The wrappers stand in argument order. An empty string is an argument passed as it is, while
    // an empty list belongs to a call without arguments. In sqrt(4) the integer is wrapped as
    // double. For the class L, a parameter by value gets an owned value built in place, while
    // const &in and handle parameters get an object made under a handle.
    const struct {
        const char* script;
        std::string callee;
        std::vector<std::string> wrappers;
    } cases[] = {
        {"void f() { double d = sqrt(4); }", "::zoq_math::sqrt", {"double"}},
        {"int printf(int a) { return a; } void f() { printf(1); }", "::zoq_function_printf", {""}},
        {"class C { void m() {} void k() const { m(); } }", "const_cast<::C*>(this)->m", {}},
        {"class B { B() {} } class D : B { D() { super(); } }", "this->::B::__zoq_construct", {}},
        // Objects that opImplConv converts are converted where the ordered arguments are evaluated.
        {"class C { int opImplConv() const { return 1; } } void g(int a, int b) {} void f(C x, C y) { g(x, y); }",
         "::g",
         {"int", "int"}},
        {"class C { int opImplConv() const { return 1; } } void g(int a, int b) {} void f(C@ x, C@ y) { g(x, y); }",
         "::g",
         {"int", "int"}},
        // A string that a constructor of the parameter's class takes builds the object.
        {"class L { L(const string &in t) {} } void g(L l, const L &in r) {} void f() { g(\"a\", \"b\"); }",
         "::g",
         {"[](auto&& zoq_value) { return ::zoq_owned_value<::L>(std::in_place, "
          "std::forward<decltype(zoq_value)>(zoq_value)); }",
          "*::zoq_make_handle<::L>"}},
        {"class L { L(const string &in t) {} } void g(L@ h) {} void f() { g(\"a\"); }",
         "::g",
         {"*::zoq_make_handle<::L>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        AnalysedScript script = analyse_script(c.script);
        EXPECT_TRUE(messages(script.model).empty()) << messages(script.model)[0];
        const CallExpr& call = only_call(script);
        // m() in the const method k is called through a const_cast of this, because m itself is
        // not const. A script function named printf gets a prefixed name.
        EXPECT_EQ(callee_text(call), c.callee);
        EXPECT_EQ(call.resolution->argument_wrappers, c.wrappers);
    }
    AnalysedScript super = analyse_script("class B { B() {} } class D : B { D() { super(); } }");
    EXPECT_TRUE(only_call(super).base_constructor_call);
    // Results are looked up by node address. A super call is recorded with type void although it
    // runs a constructor.
    EXPECT_EQ(super.model.expression_results.find(&only_call(super))->type.name, "void");
}

// A script object constructed for a call of its methods, or for a handle of it, is made under a
// handle, so that it can hand out handles to itself; other constructions are not.
TEST(CallSnippets, ObjectsConstructedForMemberAccess) {
    // What is done with the new object decides. Reading the field value needs no handle, but
    // doubled is a property whose getter is a method run on the object, so C(2).doubled is adopted
    // and C(2).value is not. A vector is no script class and is not adopted either, even for a
    // method call.
    const struct {
        const char* statement;
        bool adopted; // the construction in the statement
    } cases[] = {
        {"C().twice();", true},
        {"int v = C(2).value;", false},
        {"int v = C(2).doubled;", true},
        {"F@ f = F(C().show);", true},
        {"C c; c = C(2);", false},
        {"float n = vector(3, 4, 0).length();", false},
        {"dictionary d; d[\"k\"] = @C();", true},
        {"C@[] hs; int i = hs.find(C(2));", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const AnalysedScript script =
            analyse_clean_statement("class C { int value; C() {} C(int v) { value = v; } "
                                    "C@ twice() { value *= 2; return this; } void show() {} "
                                    "int get_doubled() const property { return value * 2; } } "
                                    "funcdef void F();",
                                    c.statement);
        size_t constructions = 0;
        for (const CallExpr* call : calls(script)) {
            // Calls such as twice, length or find are recorded too, and only constructions carry
            // the flag under test.
            if (!call->constructor_call) continue;
            ++constructions;
            EXPECT_EQ(call->adopted, c.adopted);
        }
        // Each statement holds exactly one construction. The count also keeps a row from passing
        // when the loop above found nothing to check.
        EXPECT_EQ(constructions, 1u);
    }
}

// A script object that a call, a property or an operator method returns by value, where it is used
// as an object (also through a conditional, or as what an operator method runs on), is built under
// a shared owner; one that is only read or copied from is not.
TEST(CallSnippets, ReturnedObjectsUsedAsObjects) {
    // A row is held when a C returned by value is then used as an object. In make() + 1 the
    // operator runs on the value of make(), which is held. In c + 1 the operator runs on a
    // variable and returns a handle, so nothing is. c - 1 returns a C by value, and calling twice
    // on it makes that result held. Reading the field value, copying into a variable or dropping
    // the result leaves it unheld.
    const struct {
        const char* statement;
        bool held; // the value of make(), of c.made, of an operator or of a conditional
    } cases[] = {
        {"make().twice();", true},
        {"int v = make().value;", false},
        {"int v = make().doubled;", true},
        {"F@ f = F(make().show);", true},
        {"C@ h = make();", true},
        {"C@ h; @h = make();", true},
        {"C@ h = @make();", true},
        {"g(make());", true},
        {"C c = make();", false},
        {"C c; c = make();", false},
        {"C c; c.made.twice();", true},
        {"make();", false},
        {"C@ h = make() + 1;", true},
        {"C c; C@ h = c + 1;", false},
        {"C c; (c - 1).twice();", true},
        {"bool b = true; (b ? make() : C()).twice();", true},
        {"bool b = true; C c; (b ? c : c).twice();", false},
        {"bool b = true; int v = (b ? make() : make()).value;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const AnalysedScript script = analyse_clean_statement("class C { int value; C() {} C@ twice() { return this; } "
                                                              "void show() {} int get_doubled() const property { "
                                                              "return value * 2; } C get_made() const property { "
                                                              "return C(); } C@ opAdd(int d) { return this; } "
                                                              "C opSub(int d) const { return C(); } } "
                                                              "C make() { return C(); } void g(C c) {} "
                                                              "funcdef void F();",
                                                              c.statement);
        size_t held = 0;
        // Walks all results rather than only calls, because the held value can also be a property,
        // an operator or a conditional.
        for (const auto& [expression, result] : script.model.expression_results) {
            if (!expression->annotations().held_value) continue;
            ++held;
            EXPECT_EQ(result.type.text, "C");
        }
        // The class and make() are analysed too, so the count also shows that the "return C();" in
        // their bodies marks nothing. For a conditional, one mark stands for the whole expression,
        // not one for each branch.
        EXPECT_EQ(held, c.held ? 1u : 0u);
    }
}

TEST(CallSnippets, OwnedValuesAndAdoption) {
    AnalysedScript script = analyse_script("class C { C() {} } void g(C c) {} void h(int &in x) {} void f() { "
                                           "g(C()); int y = 1; h(y); }");
    EXPECT_TRUE(messages(script.model).empty());
    for (const CallExpr* call : calls(script)) {
        const std::string name = dynamic_cast<const IdentifierExpr&>(*call->callee).name;
        if (name == "g") {
            // The argument is a fresh object, already made under a handle, so the holder adopts it
            // through zoq_adopt. The variable y passed to a non-const &in parameter goes through
            // the plain holder instead.
            EXPECT_EQ(call->resolution->argument_wrappers,
                      std::vector<std::string>{"::zoq_owned_value<::C>::zoq_adopt"});
        } else if (name == "h") {
            EXPECT_EQ(call->resolution->argument_wrappers, std::vector<std::string>{"::zoq_owned_value<int, true>"});
        } else {
            // The call left over is the construction C() itself, the other side of the adoption
            // checked for g.
            EXPECT_TRUE(call->adopted && call->constructor_call);
        }
    }
}

TEST(CallSnippets, PrintDescriptions) {
    AnalysedScript script =
        analyse_script("enum Color { red, green = 5 } void f(any a) { Color[] c; print(c, a, 1); }");
    EXPECT_TRUE(messages(script.model).empty());
    const CallExpr& call = only_call(script);
    // There is one description per argument, so this check must stop the test before the entries
    // are indexed.
    ASSERT_EQ(call.resolution->print_enum_descriptions.size(), 3u);
    EXPECT_EQ(call.resolution->print_enum_descriptions[0].name, "Color");
    EXPECT_TRUE(call.resolution->print_enum_descriptions[0].is_array);
    // Entries pair the script name with the C++ name of the enumerator, not its number: green has
    // the value 5, but its entry says ::Color::green.
    EXPECT_EQ(call.resolution->print_enum_descriptions[0].entries,
              (std::vector<std::pair<std::string, std::string>>{{"red", "::Color::red"}, {"green", "::Color::green"}}));
    // The any value has no enum description, so its entry stays in place with an empty name;
    // print_any_arguments marks it instead.
    EXPECT_TRUE(call.resolution->print_enum_descriptions[1].name.empty());
    EXPECT_EQ(call.resolution->print_any_arguments, (std::vector<bool>{false, true, false}));
}

TEST(CallSnippets, AsyncForwardsToTheNamedFunction) {
    AnalysedScript script =
        analyse_script("int work(int a) { return a; } int work(string s) { return 0; } void f() { async<int> t = "
                       "async<int>(work, 1); async(work, 2); }");
    EXPECT_TRUE(messages(script.model).empty()) << messages(script.model)[0];
    int wrapped = 0;
    for (const CallExpr* call : calls(script)) {
        // The empty case is tested first because arguments[0] may not be read on a call without
        // arguments. The cast accepts the null pointer and gives null back.
        const auto* name =
            dynamic_cast<const IdentifierExpr*>(call->arguments.empty() ? nullptr : call->arguments[0].get());
        if (!name || name->name != "work") continue;
        // work is overloaded, so its bare name could not be passed as a C++ value. The generic
        // lambda leaves the choice until the arguments are known, and decltype(auto) keeps the
        // exact return type of the chosen overload.
        EXPECT_EQ(name->texts->cpp_text, "[](auto&&... zoq_arguments) -> decltype(auto) { return "
                                         "work(std::forward<decltype(zoq_arguments)>(zoq_arguments)...); }");
        ++wrapped;
    }
    // Both forms must be wrapped, async<int>(work, 1) and async(work, 2).
    EXPECT_EQ(wrapped, 2);
}

TEST(CallSnippets, FunctionSignatures) {
    AnalysedScript script =
        analyse_script("int add(int a, int b = 2) { return a; } void f() { string s = get_function_signature(add); }");
    EXPECT_TRUE(messages(script.model).empty());
    // Parameter names are dropped and the default is kept. The number after the literal is its
    // length: "int add(int, int = 2)" has 21 characters.
    for (const CallExpr* call : calls(script))
        EXPECT_EQ(call->resolution->signature_text, "::string(\"int add(int, int = 2)\", 21)");
}

// A faulty default reports only at the calls that use it, with a note per
// parameter; a default used inside another default reports through it.
TEST(CallSnippets, DefaultArgumentNotes) {
    // The error inside a default is positioned in the default's own text, so nothing is at 1:1 and
    // the / of "4 / (1 - 1)" at 1:3. The note after it stands at the call in the script, as 1:56
    // for g(). Each failed parameter gives its own pair, in parameter order. With nested defaults
    // the notes go outwards: first g's, at 1:1 in the default of h, then h's, at the call at 1:72.
    const Snippet cases[] = {
        {"void g(int a = nothing) {}", {}},
        {"void g(int a = nothing, int b = nothing) {} void f() { g(); }",
         {"1:1: No matching symbol 'nothing'",
          "1:56: Failed while compiling default arg for parameter 0 in function "
          "'void g(int = nothing, int = nothing)'",
          "1:1: No matching symbol 'nothing'",
          "1:56: Failed while compiling default arg for parameter 1 in function "
          "'void g(int = nothing, int = nothing)'"}},
        {"class C { void m(int a = nothing) {} } void f(C@ c) { c.m(); }",
         {"1:1: No matching symbol 'nothing'",
          "1:57: Failed while compiling default arg for parameter 0 in function 'void C::m(int = nothing)'"}},
        {"class C { int get_p() property { return 1; } void m(int a = p) {} } void f(C@ c) { c.m(); }",
         {"1:1: No matching symbol 'p'",
          "1:86: Failed while compiling default arg for parameter 0 in function 'void C::m(int = p)'"}},
        // A constant that folds with an error leaves the default compiled.
        {"int g(int a = 4 / (1 - 1), int b = 2 ** 100) { return a; } void f() { g(); }",
         {"1:3: Divide by zero", "1:3: Overflow in exponent operation"}},
        {"int g(int a = nothing) { return a; } void h(int b = g()) {} void f() { h(); }",
         {"1:1: No matching symbol 'nothing'",
          "1:1: Failed while compiling default arg for parameter 0 in function 'int g(int = nothing)'",
          "1:72: Failed while compiling default arg for parameter 0 in function 'void h(int = g())'"}},
    };
    for (const Snippet& c : cases) {
        SCOPED_TRACE(c.script);
        AnalysedScript script = analyse_script(c.script);
        std::vector<std::string> lines;
        for (const Diagnostic& d : script.model.diagnostics)
            lines.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message);
        EXPECT_EQ(lines, c.expected);
        // The rfind from position 0 is a test for a prefix. It selects the errors from inside a
        // default, which must name "default arg" as their file; the notes are not checked for
        // theirs.
        for (const Diagnostic& d : script.model.diagnostics)
            if (d.message.rfind("No matching", 0) == 0) {
                EXPECT_EQ(d.file, "default arg");
            }
    }
}

TEST(CallSnippets, FailedDefaultsAreMarkedOnTheParameter) {
    AnalysedScript script = analyse_script("void g(int a = nothing, int b = 1 + 2) {}");
    const auto& g = dynamic_cast<const FuncDeclStmt&>(*script.program[0]);
    // The mark is set although g is never called, so a default is compiled with its declaration.
    // The failure of a does not keep b from being compiled.
    EXPECT_TRUE(g.parameters[0].default_failed);
    EXPECT_FALSE(g.parameters[1].default_failed);
    // The C++ text is kept on the model's function record, not read from the syntax tree. It is
    // the expression in parentheses, not the folded value 3.
    EXPECT_EQ(find_function(script.model, "g")->parameters[1].default_cpp_text, "(1 + 2)");
}

} // namespace
} // namespace ZOQ::Compiler
