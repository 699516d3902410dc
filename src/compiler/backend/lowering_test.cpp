/*
 * Checks the lowering of expressions, statements, functions and globals to IR records. Most tests
 * index a small script, fetch the statements of its function f through body_of and compare the
 * records by position, so the order of statements in a script string and the order of the expected
 * values must change together. A few tests build or alter syntax nodes, types or records by hand
 * to reach states that a script does not show directly.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "backend/backend_test_support.h"
#include "backend/lowering.h"
#include "backend/missing_ir.h"
#include "frontend/ast_expr.h"
#include "frontend/ast_stmt.h"
#include "frontend/token.h"

namespace ZOQ::Compiler {
namespace {

// The statements of f's body.
const std::vector<IrStatement>& body_of(const IndexedScript& script) {
    // The result refers into script.index, so the script must be a named object that outlives it,
    // as it is in the tests below.
    return function_named(script.index, "f").body.children;
}

// Pairs twelve statements with twelve expected rows by index. Of the three additions only g() +
// g() needs ordered operands, since both sides are calls; g() + 1 and a + b do not.
TEST(ExpressionLowering, OperatorsKeepTheirTokenAndSpelling) {
    const IndexedScript script = index_script("int a, b; class H {} H@ h; int g() { return 1; }\n"
                                              "void f() { a = b; a ** b; a **= 2; h is null; -a; --a; a++; "
                                              "g() + 1; g() + g(); a + b; true; null; }");
    const auto& body = body_of(script);
    // Stops the test on a mismatch, because the loop runs to body.size() and uses the same index
    // into cases.
    ASSERT_EQ(body.size(), 12u);
    struct Case {
        IrExpressionKind kind;
        const char* text;
        TokenKind token;
        bool ordered;
    };
    // Rows that are not binary expect end_of_file, the token of a record whose binary details were
    // not filled in. The literals true and null both lower to ir_number, null with the C++
    // spelling nullptr.
    const Case cases[] = {
        {ir_binary, "=", TokenKind::assign, false},
        {ir_binary, "**", TokenKind::star_star, false},
        {ir_binary, "**=", TokenKind::star_star_assign, false},
        {ir_binary, "is", TokenKind::kw_is, false},
        {ir_unary, "-", TokenKind::end_of_file, false},
        {ir_unary, "--", TokenKind::end_of_file, false},
        {ir_postfix, "++", TokenKind::end_of_file, false},
        {ir_binary, "+", TokenKind::plus, false},
        {ir_binary, "+", TokenKind::plus, true},
        {ir_binary, "+", TokenKind::plus, false},
        {ir_number, "true", TokenKind::end_of_file, false},
        {ir_number, "nullptr", TokenKind::end_of_file, false},
    };
    for (size_t i = 0; i < body.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(body[i].kind, ir_expression);
        const IrExpression& expression = body[i].expressions.at(0);
        EXPECT_EQ(expression.kind, cases[i].kind);
        EXPECT_EQ(expression.text, cases[i].text);
        EXPECT_EQ(expression.binary->operator_token, cases[i].token);
        EXPECT_EQ(expression.binary->ordered_operands, cases[i].ordered);
        EXPECT_NE(expression.source, nullptr);
    }
    EXPECT_EQ(lower_expression(nullptr, script.analysed.model).kind, ir_no_expression);
    // A hand-made node with no operands set: both sides are null, yet each keeps its place as an
    // ir_no_expression record, so operand positions hold even for an incomplete node.
    BinaryExpr exclusive_or; // the parser writes "^^" of bools as "!="
    exclusive_or.op = TokenKind::caret_caret;
    const IrExpression lowered = lower_expression(&exclusive_or, script.analysed.model);
    EXPECT_EQ(lowered.text, "");
    EXPECT_EQ(lowered.binary->operator_token, TokenKind::caret_caret);
    EXPECT_EQ(lowered.operands.size(), 2u);
    EXPECT_EQ(lowered.operands[0].kind, ir_no_expression);
    EXPECT_EQ(&ir_operand(lowered, 1), &lowered.operands[1]);
    // A try block rather than a throw assertion, since the message text is compared as well;
    // ADD_FAILURE reports the case where nothing is thrown. The message gives the expression's
    // kind as a number, so renumbering the kinds changes the expected text.
    try {
        ir_operand(lowered, 2);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "internal compiler error: no ZOQ IR for operand 2 of an expression of kind 6");
    }
}

// C++ reads each integer literal as the script does: suffix letters dropped, the analysed type's
// suffix in their place ("u" for a uint of any value, so 5ul is no 64-bit C++ literal), a leading
// zero not as octal, other bases in hexadecimal.
TEST(ExpressionLowering, IntegerLiteralsAsCppReadsThem) {
    // Some rows traced: 017F loses its suffix and its zero and becomes 17; 0o17 is 15 and becomes
    // 0xF; 99999999999u wraps to 32 bits, 99999999999 - 23 * 4294967296 = 1215752191; 0x1FFFFFFFF
    // needs 33 bits and so takes the long unsigned suffix. The floating 1.5d keeps its text.
    const IndexedScript script = index_script("void f() { 0d; 0D; 5f; 017F; 7uLd; 5uu; 5lLl; 5lu; 017; 0o17; 0d19; "
                                              "0xFFu; 1.5d; 3000000000l; 99999999999u; 0x1FFFFFFFFl; }");
    const struct {
        const char* text;
        // The suffix is held in flags apart from the text, so 7uLd is expected as text 7 with u
        // set, not as 7u.
        bool u, ull;
    } expected[] = {{"0", false, false},         {"0", false, false},          {"5", false, false},
                    {"17", false, false},        {"7", true, false},           {"5", true, false},
                    {"5", false, false},         {"5", true, false},           {"17", false, false},
                    {"0xF", true, false},        {"19", false, false},         {"0xFF", true, false},
                    {"1.5d", false, false},      {"3000000000", false, false}, {"1215752191", true, false},
                    {"0x1FFFFFFFF", false, true}};
    const auto& body = body_of(script);
    ASSERT_EQ(body.size(), std::size(expected));
    for (size_t i = 0; i < body.size(); ++i) {
        const IrExpression& number = body[i].expressions.at(0);
        EXPECT_EQ(number.text, expected[i].text) << i;
        EXPECT_EQ(number.number->unsigned_suffix, expected[i].u) << i;
        EXPECT_EQ(number.number->long_unsigned_suffix, expected[i].ull) << i;
    }
}

// Works on the syntax tree, not on IR records, as expression_has_side_effects takes an Expr. The
// function f has to stay last in the script, because it is fetched with program.back().
TEST(ExpressionLowering, SideEffects) {
    const AnalysedScript script = analyse_script("int a, i; int[] v; int g() { return 1; }\n"
                                                 "void f() { a = 1; v[i]; -a; --a; a + g(); a.length(); "
                                                 "(a > 0 ? a : g()); cast<int>(a); a += 1; }");
    const auto* function = dynamic_cast<const FuncDeclStmt*>(script.program.back().get());
    const auto& statements = dynamic_cast<const BlockStmt&>(*function->body).statements;
    // Assignments, --a and calls count as effects, and an effect in a part counts for the whole: a
    // + g() is true through its operand, the conditional through one branch. Indexing, negation
    // and the cast of a plain variable are false.
    const bool expected[] = {true, false, false, true, true, true, true, false, true};
    ASSERT_EQ(statements.size(), std::size(expected));
    for (size_t i = 0; i < statements.size(); ++i) {
        const auto* statement = dynamic_cast<const ExprStmt*>(statements[i].get());
        ASSERT_NE(statement, nullptr) << i;
        EXPECT_EQ(expression_has_side_effects(statement->expression.get()), expected[i]) << i;
    }
    // Null is accepted and has no effects, so a caller may pass an optional expression unchecked.
    EXPECT_FALSE(expression_has_side_effects(nullptr));
}

// Guards the positional layout that readers of the records depend on: which parts go to
// expressions, which to children, and what is left out when a part is absent.
TEST(StatementLowering, ListsFollowTheStatementKind) {
    // Indexes in body: 0 and 1 are the ifs, 2 and 3 the for loops, 4 and 5 the foreach loops, 6
    // the switch, 7 the return, 8 and 9 the declarations of b and c.
    const IndexedScript script =
        index_script("int[] v; int a;\nvoid f() {\n if (a > 0) a = 1;\n if (a > 0) a = 1; else a = 2;\n for (;;) {}\n"
                     " for (int i = 0; i < 3; i++, a++) {}\n foreach (auto x : v) {}\n foreach (int x, int k : v) {}\n"
                     " switch (a) { case 1: break; default: }\n return;\n int b = 5;\n int c(7, 8);\n}");
    const auto& body = body_of(script);
    ASSERT_EQ(body.size(), 10u);
    EXPECT_EQ(body[0].children.size(), 1u);
    EXPECT_EQ(body[1].children.size(), 2u);
    EXPECT_FALSE(body[2].has_condition || body[2].has_increment);
    EXPECT_TRUE(body[2].expressions.empty());
    EXPECT_EQ(body[2].children.size(), 1u);
    EXPECT_TRUE(body[3].has_condition && body[3].has_increment);
    // The condition i < 3, then i++ and a++; the extra increment has no flag of its own and shows
    // only in the count.
    EXPECT_EQ(body[3].expressions.size(), 3u);
    ASSERT_EQ(body[3].children.size(), 2u);
    EXPECT_EQ(body[3].children[0].kind, ir_variable);
    ASSERT_EQ(body[4].kind, ir_foreach);
    EXPECT_EQ(body[4].children[0].type_text, "auto");
    // With auto the written type is kept as text while the resolved type stays empty.
    EXPECT_EQ(body[4].children[0].type.name, "");
    EXPECT_EQ(body[5].children.size(), 3u);
    EXPECT_EQ(body[5].children[1].type.name, "int");
    // The loop variable is not a statement of its own in the tree, so its record has no source
    // node.
    EXPECT_EQ(body[5].children[1].source, nullptr);
    ASSERT_EQ(body[6].children.size(), 2u);
    EXPECT_FALSE(body[6].children[0].is_default);
    EXPECT_TRUE(body[6].children[1].is_default);
    // The default label has neither a value nor, in this script, any statements, so both its lists
    // are empty.
    EXPECT_TRUE(body[6].children[1].expressions.empty());
    EXPECT_TRUE(body[6].children[1].children.empty());
    EXPECT_TRUE(body[7].kind == ir_return && body[7].expressions.empty());
    EXPECT_TRUE(body[8].has_initializer && body[8].initializer_is_literal && !body[8].has_arguments());
    EXPECT_EQ(body[8].expressions.size(), 1u);
    // int c(7, 8) has arguments but no initializer, so its two expressions are the arguments,
    // starting at position 0.
    EXPECT_TRUE(!body[9].has_initializer && body[9].has_arguments());
    EXPECT_EQ(body[9].expressions.size(), 2u);
    EXPECT_EQ(lower_statement(nullptr, script.analysed.model).kind, ir_no_statement);
}

// C++ cannot overload on the return type alone, so a later conversion that differs only there
// needs a name of its own: double opConv() becomes opConv__zoq_double. The const form and the one
// with a parameter are distinct overloads already and keep the plain name.
TEST(FunctionLowering, ConversionOperatorsGetDistinctNames) {
    const IndexedScript script = index_script("class C {\n int opConv() { return 1; }\n double opConv() { return 1; }\n"
                                              " int opConv() const { return 1; }\n C@ opImplConv() { return null; }\n"
                                              " array<C@>@ opImplConv() { return null; }\n"
                                              " int opConv(int x) { return x; }\n}");
    std::vector<std::string> names;
    // Skips constructors, whose name is that of the class. Nothing after the colon in a collected
    // entry means that no separate C++ name was recorded.
    for (const IrFunction& function : script.index.functions)
        if (function.declared && function.owner_class == "C" && function.name != "C")
            names.push_back(function.name + ":" + function.cpp_method_name);
    // In the suffix for array<C@>@ the characters that cannot stand in an identifier appear as
    // underscores, one for < and three for @>@, hence array_C___.
    EXPECT_EQ(names, (std::vector<std::string>{"opConv:", "opConv:opConv__zoq_double", "opConv:", "opImplConv:",
                                               "opImplConv:opImplConv__zoq_array_C___", "opConv:"}));
}

// Overloads, nested namespaces and methods are looked up by qualified name, and the parameter
// names x and s prove that each overload of f got its own record, in the order of declaration.
TEST(FunctionLowering, DeclarationsFindTheirOwnRecords) {
    const IndexedScript script =
        index_script("namespace B { namespace A { void f(int x) {} void f(string s) {} } class C { void m() {} } }\n"
                     "void g(int x = 1) {}\nvoid h();\nscriptcpp int native_add(int a, int b) { return a + b; }\n");
    const auto overloads = functions_named(script.index, "B::A::f");
    ASSERT_EQ(overloads.size(), 2u);
    EXPECT_EQ(overloads[0]->parameters.at(0).name, "x");
    EXPECT_EQ(overloads[1]->parameters.at(0).name, "s");
    EXPECT_TRUE(function_named(script.index, "B::C::m").declared);
    const IrFunction& g = function_named(script.index, "g");
    EXPECT_TRUE(g.parameters.at(0).has_default);
    EXPECT_EQ(g.parameters.at(0).default_value.kind, ir_number);
    const IrFunction& h = function_named(script.index, "h");
    // A declaration without a body is still indexed, but has neither a lowered body nor a
    // definition.
    EXPECT_TRUE(h.declared && !h.body_lowered && !h.has_definition);
    const IrFunction& native = function_named(script.index, "native_add");
    EXPECT_TRUE(native.native_body);
    EXPECT_EQ(native.native_line_directive, "\n#line 4 \"test.zoq\"\n");
    EXPECT_EQ(native.body.kind, ir_native_block);
    for (const IrFunction& function : script.index.functions) EXPECT_FALSE(function.added) << function.qualified_name;
}

TEST(DeclarationIndex, RecordsFromTheModelAndTheLowering) {
    const IndexedScript script = index_script("class K { int v; }\nint plain;\nint counted = 3;\nvoid main() {}");
    EXPECT_TRUE(script.index.has_main);
    for (const IrFunction* constructor : functions_named(script.index, "K::K")) {
        // Holds in both directions: a constructor record without parameters has a lowered body,
        // here a block, and one with parameters has none.
        EXPECT_EQ(constructor->body_lowered, constructor->model_parameters.empty());
        if (constructor->model_parameters.empty()) {
            EXPECT_EQ(constructor->body.kind, ir_block);
        }
    }
    for (const IndexGlobal& global : script.index.globals) {
        if (global.name == "plain") {
            // A global without an initializer gets an ir_no_expression record, so the field can be
            // read without asking first whether one was written.
            EXPECT_EQ(global.initializer.kind, ir_no_expression);
        } else if (global.name == "counted") {
            EXPECT_EQ(global.initializer.kind, ir_number);
        }
    }
    const IndexedScript empty = index_script("");
    EXPECT_FALSE(empty.index.has_main);
    // Asking for a name that does not exist gives an empty list, not an error.
    EXPECT_TRUE(functions_named(empty.index, "main").empty());
}

// Puts recognisable values by hand into the two sources that lowering reads, the model's result
// for a node and the node's own annotations, then checks which field of the record each one
// reaches.
TEST(ExpressionLowering, CarriesTheAnalysis) {
    AnalysedScript script = analyse_script("int a;\nvoid f() { a = 1; }");
    const auto& function = dynamic_cast<const FuncDeclStmt&>(*script.program.back());
    const auto& statement =
        dynamic_cast<const ExprStmt&>(*dynamic_cast<const BlockStmt&>(*function.body).statements[0]);
    auto& target = *dynamic_cast<BinaryExpr&>(*statement.expression).left;
    // Results are keyed by the address of the node, so the same tree must be lowered later for
    // this entry to be found.
    ExprResult& result = script.model.expression_results[&target];
    result.type = resolve_type_text("int");
    result.has_type = true;
    result.symbol = "a";
    result.setter_symbol = "set_a";
    target.annotate().implicit_cast_method = "opImplCast";
    target.annotate().string_operand_type = "zoq_string_operand";
    // The left side of a = 1 is operand 0. It is copied out of the temporary record, so it remains
    // usable after this statement.
    const IrExpression lowered = lower_expression(statement.expression.get(), script.model).operands.at(0);
    EXPECT_TRUE(lowered.analysis_flag);
    EXPECT_EQ(lowered.type.name, "int");
    EXPECT_EQ(lowered.analysis_text, "a");
    EXPECT_EQ(lowered.analysis_text2, "set_a");
    EXPECT_EQ(lowered.reference_cast_method, "opImplCast");
    EXPECT_EQ(lowered.conversion, "zoq_string_operand");
    // Lowered again with an empty model, the node loses its type and symbol, which came from the
    // model.
    const IrExpression bare = lower_expression(&target, CompilationModel{});
    EXPECT_TRUE(bare.type.name.empty() && !bare.analysis_flag);
    EXPECT_EQ(bare.reference_cast_method, "opImplCast"); // the node's own slots stay
}

// What the emitted text does not show of the analysis' call resolution.
TEST(ExpressionLowering, CallsCarryTheirResolution) {
    const IndexedScript script = index_script(
        "class K {}\nint r() { return 1; }\nvoid v() {}\nvoid q() {}\n"
        "void h(int a, int b = r(), int c = 4) {}\n"
        "void f() {\n h(1);\n q(v());\n println(any());\n get_function_signature(h);\n K@ k = K();\n K held;\n}");
    // The message is streamed only when the assertion fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(script.analysed.model.diagnostics.empty()) << script.analysed.model.diagnostics.front().message;
    const auto& body = body_of(script);
    ASSERT_EQ(body.size(), 6u);
    const CallDetails& defaults = *body[0].expressions.at(0).call;
    // One entry per parameter: the first takes written argument 0, and -1 marks the two that fall
    // back to their defaults. The lists of texts and ordering flags line up with it, while
    // default_arguments holds just the two filled positions, 1 and 2.
    EXPECT_EQ(defaults.argument_order, (std::vector<int64_t>{0, -1, -1}));
    EXPECT_EQ(defaults.default_texts, (std::vector<std::string>{"", "r()", "4"}));
    EXPECT_EQ(defaults.default_argument_positions, (std::vector<int64_t>{1, 2}));
    ASSERT_EQ(defaults.default_arguments.size(), 2u);
    EXPECT_EQ(defaults.default_arguments[0].kind, ir_call);
    // Only r() is flagged, as it is a call; the default 4 and the written 1 are literals.
    EXPECT_EQ(defaults.ordered_by_position, (std::vector<bool>{false, true, false}));
    const IrExpression& detached = body[1].expressions.at(0);
    EXPECT_EQ(detached.operands.size(), 1u);
    // q takes no parameters, so the void call v() cannot be passed; it is kept among the discarded
    // operands and not lost.
    ASSERT_EQ(detached.call->discarded_operands.size(), 1u);
    EXPECT_EQ(detached.call->discarded_operands[0].kind, ir_call);
    EXPECT_EQ(body[2].expressions.at(0).call->print_object_arguments, std::vector<bool>{true});
    // The signature leaves out parameter names but keeps the defaults, and 31 is the length of the
    // quoted text.
    EXPECT_EQ(body[3].expressions.at(0).call->fixed_call_text, "::string(\"void h(int, int = r(), int = 4)\", 31)");
    EXPECT_TRUE(body[4].expressions.at(0).call->handle_construction);
    // K held is a value of a class, which sets both flags; the handle k is not owned although its
    // initializer constructs an object.
    EXPECT_TRUE(body[5].owned && body[5].variable_owned);
    EXPECT_FALSE(body[4].owned);
}

// Details are changed through edit(), and a change made in a copy must not reach the record it was
// copied from, nested default arguments included.
TEST(ExpressionLowering, RecordsCopyTheirWholeTree) {
    IrExpression call;
    call.kind = ir_call;
    call.call.edit().default_arguments.emplace_back().kind = ir_number;
    IrExpression copy = call;
    copy.call.edit().default_arguments[0].kind = ir_string;
    EXPECT_EQ(call.call->default_arguments[0].kind, ir_number);
    // A new record's details can be read without calling edit() first; they are simply empty.
    EXPECT_TRUE(IrExpression().call->default_arguments.empty());
}

// Two types that differ only in spelling, zoq_array<int> and ::zoq_array<int>, compare equal,
// while a difference in element_is_handle still tells them apart.
TEST(IRTypes, EqualityIgnoresTheText) {
    SemanticType inner;
    inner.name = "int";
    SemanticType outer;
    outer.name = "int";
    outer.is_array = true;
    outer.text = "zoq_array<int>";
    outer.element = std::make_shared<SemanticType>(inner);
    const IRTypeRef converted = to_ir_type(outer);
    ASSERT_NE(converted.element, nullptr);
    // Conversion follows the element chain and ends where the source type has no element.
    EXPECT_EQ(converted.element->element, nullptr);
    IRTypeRef spelled = converted;
    spelled.text = "::zoq_array<int>";
    EXPECT_TRUE(spelled == converted);
    spelled.element_is_handle = true;
    EXPECT_FALSE(spelled == converted);
}

} // namespace
} // namespace ZOQ::Compiler
