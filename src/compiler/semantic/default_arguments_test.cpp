/*
 * Checks the default-argument helpers on three points: which defaults depend on no other
 * declaration, in what order nested diagnostics come out, and how array factory declarations are
 * spelled. The first two tests write diagnostics and notes into the model by hand, keyed by the
 * address of the expression node, and then look at what the helpers derive from them. The third
 * only compares strings.
 */
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/default_arguments.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

Diagnostic message(const char* text) {
    Diagnostic diagnostic;
    diagnostic.severity = Diagnostic::error;
    diagnostic.message = text;
    return diagnostic;
}

TEST(DefaultArguments, FlagsDefaultsThatDependOnNothingFromTheLastParameterOn) {
    AnalysedScript script = analyse_script(R"(
int g() { return 1; }
void f(int a = 1, int b = g(), int c = 3) {}
namespace n { class C { void m(int x = g(), int y = 2) {} } }
)");
    auto& f = dynamic_cast<FuncDeclStmt&>(*script.program[1]);
    auto& space = dynamic_cast<NamespaceDeclStmt&>(*script.program[2]);
    auto& m = dynamic_cast<FuncDeclStmt&>(*dynamic_cast<ClassDeclStmt&>(*space.members[0]).members[0]);
    // The default-argument compiler records what the calls depend on.
    script.model.default_argument_diagnostics[f.parameters[1].default_value.get()].push_back(message("needs g"));
    // The default of x gets a note but no diagnostic of its own, so a nested use alone must be
    // enough to make it dependent.
    script.model.nested_default_argument_notes[m.parameters[0].default_value.get()].push_back(
        {f.parameters[1].default_value.get(), message("used here")});

    flag_independent_defaults(script.program, script.model);
    // The literal default of a calls nothing, yet its flag stays false because the later default b
    // needs g. For c and y nothing from that parameter on depends on anything.
    EXPECT_FALSE(f.parameters[0].independent_default);
    EXPECT_FALSE(f.parameters[1].independent_default);
    EXPECT_TRUE(f.parameters[2].independent_default);
    EXPECT_FALSE(m.parameters[0].independent_default);
    EXPECT_TRUE(m.parameters[1].independent_default);
}

TEST(DefaultArguments, GatheringStopsAtCycles) {
    CompilationModel model;
    EmptyStmt first, second;
    model.default_argument_diagnostics[&first].push_back(message("first"));
    model.default_argument_diagnostics[&second].push_back(message("second"));
    model.nested_default_argument_notes[&first].push_back({&second, message("note of second")});
    model.nested_default_argument_notes[&second].push_back({&first, message("note of first")});
    std::unordered_set<const ASTNode*> path;
    std::vector<Diagnostic> out;
    // From first the walk emits "first", enters second and emits "second", meets first again on
    // the path and so drops "note of first", then adds "note of second" on its way back.
    gather_default_argument_diagnostics(&first, model, path, out);
    std::vector<std::string> messages;
    for (const Diagnostic& diagnostic : out) messages.push_back(diagnostic.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"first", "second", "note of second"}));
    EXPECT_TRUE(path.empty());
}

TEST(DefaultArguments, ArrayFactoryDeclarations) {
    struct Case {
        const char* type;
        bool is_list;
        unsigned arguments;
        const char* expected;
    };
    // The outer const, handle and reference are dropped from the array type: "const Foo@[]@&in"
    // returns "Foo@[]@". Two and three arguments give the same factory, a size and a const
    // element.
    const Case cases[] = {
        {"int[]", true, 0, "int[]@ $list(int&in) { repeat int }"},
        {"int[]", false, 0, "int[]@ $fact()"},
        {"int[]", false, 1, "int[]@ $fact(uint)"},
        {"string[]", false, 2, "string[]@ $fact(uint, const string&in)"},
        {"const Foo@[]@&in", false, 3, "Foo@[]@ $fact(uint, const Foo@&in)"},
        {"int[][]", true, 0, "int[][]@ $list(int&in) { repeat int[] }"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(array_factory_declaration(resolve_type_text(c.type), c.is_list, c.arguments), c.expected) << c.type;
}

} // namespace
} // namespace ZOQ::Compiler
