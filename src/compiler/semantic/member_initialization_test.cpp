/*
 * Runs the constructor walk on small scripts and compares the messages, the order of initialised
 * members and the early uses of inherited fields. walk_constructor puts a body into a fixed pair
 * of classes, analyses the script, marks the super calls the walk depends on and copies out the
 * results. A last test checks which constructors count as default ones, straight from the analysed
 * model.
 */
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "registry/compiler_options.h"
#include "semantic/compilation_model.h"
#include "semantic/member_initialization.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// Marks the calls of super, as the expression compiler does in constructors.
void mark_super_calls(Expr* expression);

// A null pointer fails each cast and is passed over, so a missing else branch needs no test. Only
// the places the scripts here use for super are searched; loop headers and conditions are not.
void mark_super_calls(Stmt* statement) {
    if (auto* block = dynamic_cast<BlockStmt*>(statement))
        for (auto& inner : block->statements) mark_super_calls(inner.get());
    if (auto* expression = dynamic_cast<ExprStmt*>(statement)) mark_super_calls(expression->expression.get());
    if (auto* declaration = dynamic_cast<VarDeclStmt*>(statement)) mark_super_calls(declaration->initializer.get());
    if (auto* branch = dynamic_cast<IfStmt*>(statement)) {
        mark_super_calls(branch->then_branch.get());
        mark_super_calls(branch->else_branch.get());
    }
    if (auto* loop = dynamic_cast<ForStmt*>(statement)) mark_super_calls(loop->body.get());
    if (auto* loop = dynamic_cast<WhileStmt*>(statement)) mark_super_calls(loop->body.get());
    if (auto* choice = dynamic_cast<SwitchStmt*>(statement))
        for (SwitchCase& entry : choice->cases)
            for (auto& inner : entry.statements) mark_super_calls(inner.get());
}

void mark_super_calls(Expr* expression) {
    if (auto* call = dynamic_cast<CallExpr*>(expression)) {
        const auto* callee = dynamic_cast<const IdentifierExpr*>(call->callee.get());
        // Assigned for each call reached, so a call of another function gets false. The walk looks
        // at this flag and not at the name super.
        call->base_constructor_call = callee && callee->name == "super";
    }
    if (auto* conditional = dynamic_cast<ConditionalExpr*>(expression)) {
        mark_super_calls(conditional->when_true.get());
        mark_super_calls(conditional->when_false.get());
    }
}

struct ConstructorWalk {
    std::vector<std::string> diagnostics;
    std::vector<std::string> initialized;
    std::vector<std::string> early_uses;
    bool called = false;
};

// Walks the constructor of class C (base B: int inherited; C: int x, y) with
// the given body.
ConstructorWalk walk_constructor(const std::string& body, int32_t mode) {
    // The mode is written through a reference to shared options, so the old value is put back
    // before returning, or later tests would run in this mode.
    const int32_t saved = compiler_options().member_init_mode;
    compiler_options().member_init_mode = mode;
    AnalysedScript analysed = analyse_script("class B { int inherited; B() {} }\nclass C : B {\n  int x;\n  int y;\n"
                                             "  C() {\n" +
                                             body + "\n  }\n}");
    // Index 1 is class C, because B is declared first. The cast to a reference throws if the
    // statement is of another kind.
    auto& declaration = dynamic_cast<ClassDeclStmt&>(*analysed.program[1]);
    std::vector<VarDeclStmt*> members;
    FuncDeclStmt* constructor = nullptr;
    for (auto& member : declaration.members) {
        if (auto* field = dynamic_cast<VarDeclStmt*>(member.get())) members.push_back(field);
        if (auto* function = dynamic_cast<FuncDeclStmt*>(member.get())) constructor = function;
    }
    mark_super_calls(constructor->body.get());
    // Drops what the analysis itself reported, so that the messages collected below come from the
    // walk alone.
    analysed.model.diagnostics.clear();
    MemberInitState state = make_member_init_state(*find_class(analysed.model, "C"), members, analysed.model);
    ConstructorWalk walk;
    walk.called = check_member_initialization(state, constructor->body.get(), false);
    walk.diagnostics = diagnostic_lines(analysed.model);
    walk.initialized = state.initialized_members;
    // Names are copied because the uses point into the syntax tree, which is destroyed with
    // `analysed` on return.
    for (const MemberUse& use : state.early_member_uses) walk.early_uses.push_back(use.name);
    compiler_options().member_init_mode = saved;
    return walk;
}

TEST(MemberInitialization, Messages) {
    const std::string both_call = "Both conditions must call constructor";
    const std::string multiple = "Can't call a constructor multiple times";
    struct Case {
        std::string body;
        int32_t mode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"if (true) super(); else super();", 1, {}},
        {"if (true) super();", 1, {"6:1: " + both_call}},
        {"super(); if (true) this.x = 1; else this.x = 2;", 1, {}},
        {"super();\nsuper();", 1, {"7:1: " + multiple}},
        {"bool b = true ? super() : super();", 1, {"6:27: " + multiple}},
        {"for (;;) super();", 0, {"6:10: Can't call a constructor in loops"}},
        {"switch (1) { case 1: super(); }", 0, {"6:22: Can't call a constructor in switch"}},
        {"if (true) this.x = 1; else this.y = 2;",
         1,
         {"6:1: Both conditions must initialize member 'x'", "6:1: Both conditions must initialize member 'y'"}},
        {"if (true) this.x = 1;", 1, {"6:1: Both conditions must initialize member 'x'"}},
        {"if (true) this.x = 1;", 0, {}},
        {"this.x = this.x + 1;\nthis.x = 2;", 1, {"6:8: The member 'x' is accessed before the initialization"}},
        {"if (true) return;\nthis.x = 1;",
         1,
         {"7:8: Initialization after return. All code paths must initialize the members"}},
        {"if (true) return; else {}\nthis.x = 1;", 1, {}},
        {"for (;;) { switch (1) { case 1: this.x = 1; } }", 1, {"6:40: Can't initialize the members in loops"}},
        {"while (true) this.x = 1;", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Compares whole lists, so an additional message or another order fails as well.
        EXPECT_EQ(walk_constructor(c.body, c.mode).diagnostics, c.expected);
    }
}

TEST(MemberInitialization, CollectsMembersAndEarlyUses) {
    // The read of `inherited` comes before super() and is recorded as early. The members come out
    // as y, x because that is the order of assignment, not of declaration.
    const ConstructorWalk walk = walk_constructor("int a = this.inherited;\nthis.y = 1;\nsuper();\nthis.x = 2;", 1);
    EXPECT_TRUE(walk.called);
    EXPECT_EQ(walk.initialized, (std::vector<std::string>{"y", "x"}));
    EXPECT_EQ(walk.early_uses, (std::vector<std::string>{"inherited"}));
    // After an if, the members of the then branch come first, followed by those only the else
    // branch sets.
    const ConstructorWalk merged = walk_constructor("if (true) this.y = 1; else this.x = 1;", 1);
    EXPECT_EQ(merged.initialized, (std::vector<std::string>{"y", "x"}));
    EXPECT_FALSE(walk_constructor("auto f = function() { super(); };", 1).called);
}

TEST(MemberInitialization, DefaultConstructors) {
    AnalysedScript analysed = analyse_script("class A { A(int a = 1, int b = 2) {} A(int c) {} }\nclass D { D() {} }");
    const ClassInfo& a = *find_class(analysed.model, "A");
    const ClassInfo& d = *find_class(analysed.model, "D");
    std::vector<std::pair<size_t, bool>> of_a;
    for (const FunctionInfo& function : analysed.model.functions) {
        if (function.owner == "A" && function.is_constructor)
            of_a.emplace_back(function.parameters.size(), is_default_constructor_of(a, function));
        if (function.owner == "D") {
            // A constructor of D is no default constructor of A, since the owner has to match the
            // class.
            EXPECT_FALSE(is_default_constructor_of(a, function));
            EXPECT_EQ(is_default_constructor_of(d, function), function.parameters.empty());
        }
    }
    // Makes sure both constructors of A were found; with an empty list the loop below would check
    // nothing. The one with two defaulted parameters qualifies, the one with a single required
    // parameter does not.
    EXPECT_EQ(of_a.size(), 2u);
    for (const auto& [count, qualifies] : of_a) EXPECT_EQ(qualifies, count == 2);
}

} // namespace
} // namespace ZOQ::Compiler
