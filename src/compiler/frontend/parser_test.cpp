/*
 * Feeds short scripts to the parser and checks the trees, type spellings, positions and
 * diagnostics that come back. Most tests build a ParsedScript from source text, reach a
 * declaration through at<T>(index) and cast down to the node they inspect. Expression tests go
 * through render_expression, which wraps the text in a function body, and render, which turns the
 * tree back into bracketed text. Many expected values are line and column numbers, so adding or
 * removing a character in a script shifts the numbers after it. The option set is shared between
 * tests, so the fixture resets it around each of them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <tuple>

#include "frontend/ast_dump.h"
#include "frontend/parser_test_support.h"
#include "registry/compiler_options.h"

using namespace ZOQ::Compiler;

namespace {

class ParserTest : public ::testing::Test {
protected:
    // Tests write straight into the object behind compiler_options(). Resetting before a test
    // shields it from earlier changes, and resetting afterwards keeps its own changes from
    // reaching tests outside this fixture.
    void SetUp() override { init_compiler_options(compiler_options()); }
    void TearDown() override { init_compiler_options(compiler_options()); }
};

// The first body statement's expression of "void f() { <expression>; }".
const Expr& body_expression(const ParsedScript& parsed) {
    // The casts are to references and the lookup uses at(), so a tree of another shape throws and
    // fails the test instead of reading a wrong node. The returned reference points into parsed,
    // which has to outlive it.
    const auto& body = dynamic_cast<const BlockStmt&>(*parsed.at<FuncDeclStmt>(0).body);
    return *dynamic_cast<const ExprStmt&>(*body.statements.at(0)).expression;
}

// Fully parenthesised rendering of an expression tree.
std::string render(const Expr* e) {
    // Lookups below use ops.at, which throws for an operator that is not listed. A new case with
    // another operator needs an entry here first.
    static const std::map<TokenKind, std::string> ops = {
        {TokenKind::assign, "="},     {TokenKind::plus_assign, "+="}, {TokenKind::plus, "+"},
        {TokenKind::minus, "-"},      {TokenKind::star, "*"},         {TokenKind::slash, "/"},
        {TokenKind::star_star, "**"}, {TokenKind::equal_equal, "=="}, {TokenKind::not_equal, "!="},
        {TokenKind::less, "<"},       {TokenKind::amp, "&"},          {TokenKind::pipe, "|"},
        {TokenKind::caret, "^"},      {TokenKind::shift_left, "<<"},  {TokenKind::and_and, "&&"},
        {TokenKind::or_or, "||"},     {TokenKind::bang, "!"},         {TokenKind::kw_is, "is"},
        {TokenKind::plus_plus, "++"}, {TokenKind::minus_minus, "--"}, {TokenKind::tilde, "~"},
        {TokenKind::at, "@"},         {TokenKind::percent, "%"}};
    // A missing child is printed instead of dereferenced, so an incomplete tree shows up as a
    // readable text mismatch.
    if (!e) return "<null>";
    // The brackets come from the shape of the tree, not from the source, which is what makes
    // grouping visible: "a - b - c" has to come out as "((a - b) - c)", and a right-leaning tree
    // would give "(a - (b - c))".
    if (auto* x = dynamic_cast<const BinaryExpr*>(e))
        return "(" + render(x->left.get()) + " " + ops.at(x->op) + " " + render(x->right.get()) + ")";
    if (auto* x = dynamic_cast<const UnaryExpr*>(e)) return "(" + ops.at(x->op) + render(x->operand.get()) + ")";
    // The operator goes after the operand here and before it in the unary case, so "++i--" renders
    // as "(++(i--))" and shows that the postfix operator was applied first.
    if (auto* x = dynamic_cast<const PostfixExpr*>(e)) return "(" + render(x->operand.get()) + ops.at(x->op) + ")";
    if (auto* x = dynamic_cast<const ConditionalExpr*>(e))
        return "(" + render(x->condition.get()) + " ? " + render(x->when_true.get()) + " : " +
               render(x->when_false.get()) + ")";
    // Member access, indexing and calls get no brackets of their own, since each one is applied to
    // the text on its left: "a::b.c(1)[2, 3]" reads back unchanged.
    if (auto* x = dynamic_cast<const MemberAccessExpr*>(e))
        return render(x->object.get()) + (x->is_scope_access ? "::" : ".") + x->member;
    if (auto* x = dynamic_cast<const IndexExpr*>(e)) {
        // The first index has its own field and the further ones are in more_indices, so "[2, 3]"
        // is put together from both.
        std::string text = render(x->object.get()) + "[" + render(x->index.get());
        for (const auto& more : x->more_indices) text += ", " + render(more.get());
        return text + "]";
    }
    if (auto* x = dynamic_cast<const CallExpr*>(e)) {
        // A list construction is a call whose brackets are braces. For "array<int> = {1, 2}" the
        // callee gives "array<int>", the single argument is a list that prints its own braces, and
        // the result is "array<int>{{1, 2}}".
        std::string text = render(x->callee.get()) + (x->is_list_construct ? "{" : "(");
        // argument_names may be shorter than arguments, so the index is checked before the name is
        // read. An empty name marks a positional argument and prints no prefix.
        for (size_t i = 0; i < x->arguments.size(); ++i)
            text += (i ? ", " : "") +
                    (i < x->argument_names.size() && !x->argument_names[i].empty() ? x->argument_names[i] + ": " : "") +
                    render(x->arguments[i].get());
        return text + (x->is_list_construct ? "}" : ")");
    }
    if (auto* x = dynamic_cast<const IdentifierExpr*>(e)) return (x->is_global_scope ? "::" : "") + x->name;
    if (auto* x = dynamic_cast<const NumberExpr*>(e)) return x->text;
    // The quotes are added without escaping. The expected text "a" "b" for two adjacent literals
    // has no outer brackets, so it stands for one string node whose value contains the inner
    // quotes.
    if (auto* x = dynamic_cast<const StringExpr*>(e)) return "\"" + x->value + "\"";
    if (auto* x = dynamic_cast<const CastExpr*>(e))
        return "cast<" + x->target_script + ">(" + render(x->operand.get()) + ")";
    // Omitted elements stay in the list as nodes of their own, printed as <default>. That holds
    // after a trailing comma too: "{1, 2,}" has three elements and renders as "{1, 2, <default>}".
    if (auto* x = dynamic_cast<const ArrayLiteralExpr*>(e)) {
        std::string text = "{";
        for (size_t i = 0; i < x->elements.size(); ++i) text += (i ? ", " : "") + render(x->elements[i].get());
        return text + "}";
    }
    if (dynamic_cast<const ListDefaultExpr*>(e)) return "<default>";
    if (dynamic_cast<const VoidExpr*>(e)) return "void";
    if (dynamic_cast<const LambdaExpr*>(e)) return "<lambda>";
    // A node kind without a branch above gives this marker, so the comparison fails with visible
    // text rather than with an exception.
    return "<?>";
}

// Parses the expression as the only statement of a function and renders it. The check is an EXPECT
// because ASSERT macros return without a value and can't be used in a function that returns a
// string. Rendering therefore goes on after a failed check.
std::string render_expression(const std::string& expression) {
    ParsedScript parsed("void f() { " + expression + "; }");
    EXPECT_TRUE(parsed.errors.empty()) << expression << "\n" << dump_diagnostics(parsed.errors);
    return render(&body_expression(parsed));
}

// Each pair holds a source expression and the bracketed text its tree must give. Operators that
// the parser rewrites appear on the right in their rewritten form: "a ^^ b" becomes "!=" between
// two doubly negated operands, which compares them as truth values, and "a !is null" becomes a
// negated "is".
TEST_F(ParserTest, ExpressionsFollowPrecedenceAndGrouping) {
    // Several groupings differ from C++. "&" and "|" bind tighter than comparisons, so "r = a & b
    // == c" compares the result of "a & b" with c. "**" groups to the right but takes a negated
    // operand whole, giving "((-a) ** 2)". In "a ? b = 1 : c = 2" the middle branch accepts an
    // assignment while the last one stops before "=", so the whole conditional becomes the left
    // side of the second assignment. "foreach" and "function" count as plain names when what
    // follows doesn't fit their keyword forms.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a = b += c", "(a = (b += c))"},
        {"a ? b = 1 : c = 2", "((a ? (b = 1) : c) = 2)"},
        {"a || b && c", "(a || (b && c))"},
        {"a or b and not c", "(a || (b && (!c)))"},
        {"a ^^ b", "((!(!a)) != (!(!b)))"},
        {"a !is null", "(!(a is nullptr))"},
        {"r = a & b == c", "(r = ((a & b) == c))"},
        {"a | b < c", "((a | b) < c)"},
        {"a < b < c", "((a < b) < c)"},
        {"a == b != c", "((a == b) != c)"},
        {"a ^ b | c & d", "((a ^ b) | (c & d))"},
        {"a << 1 + 2", "(a << (1 + 2))"},
        {"a - b - c", "((a - b) - c)"},
        {"a * b % c / d", "(((a * b) % c) / d)"},
        {"2 ** 3 ** 2", "(2 ** (3 ** 2))"},
        {"-a ** 2", "((-a) ** 2)"},
        {"- - x + !!y", "((-(-x)) + (!(!y)))"},
        {"++i-- + @h + ~m", "(((++(i--)) + (@h)) + (~m))"},
        {"a::b.c(1)[2, 3]++", "(a::b.c(1)[2, 3]++)"},
        {"::g(x: 1, y = 2)", "::g(x: 1, y: 2)"},
        {"f<int>(1)", "f<int>(1)"},
        {"a < b", "(a < b)"},
        {"cast<array<int>>(x)", "cast<array<int>>(x)"},
        {"int(3.5) + string(1)", "(int(3.5) + string(1))"},
        {"array<int> = {1, 2}", "array<int>{{1, 2}}"},
        {"array<int> {1, , 2}", "array<int>{{1, <default>, 2}}"},
        {"array<int>(5)", "array<int>(5)"},
        {"x = {1, 2,}", "(x = {1, 2, <default>})"},
        {"\"a\" \"b\"", "\"a\" \"b\""},
        {"true && false || null is void", "((true && false) || (nullptr is void))"},
        {"(a + b) * c", "((a + b) * c)"},
        {"foreach.x()", "foreach.x()"},
        {"function(x) + 1", "(function(x) + 1)"},
    };
    for (const auto& [expression, expected] : cases) EXPECT_EQ(render_expression(expression), expected) << expression;
}

// The options set here add up: each block runs with the changes of the blocks before it, because
// the fixture resets them only between tests. Moving a block changes the settings it is parsed
// under.
TEST_F(ParserTest, OptionsChangeExpressionsAndStatements) {
    // With the value 0 only the colon names an argument. "b = 2" is then an assignment passed by
    // position, which is why it renders in brackets here, while under the initial options "y = 2"
    // in a call renders as "y: 2".
    compiler_options().alter_syntax_named_args = 0;
    ParsedScript named("void f() { g(a: 1, b = 2); }");
    EXPECT_EQ(render(&body_expression(named)), "g(a: 1, (b = 2))");
    ASSERT_EQ(named.errors.size(), 1u);
    EXPECT_EQ(named.errors[0].message, "Positional arguments cannot be passed after named arguments");
    // Column 13 is the opening parenthesis of the call, not the offending argument. The error
    // doesn't stop the parser from building the call with both arguments.
    EXPECT_EQ(named.errors[0].column, 13);

    compiler_options().disallow_empty_list_elements = true;
    // Only the gap in the first list is an error; the entirely empty list assigned to y is
    // accepted. Column 20 is the second comma, the place where an element was due.
    ParsedScript empty("void f() { x = {1, , 2}; y = {}; }");
    ASSERT_EQ(empty.errors.size(), 1u);
    EXPECT_EQ(empty.errors[0].message, "Empty list element is not allowed");
    EXPECT_EQ(empty.errors[0].column, 20);
    // This diagnostic carries no section although it arises inside a function body, unlike the
    // errors about expected tokens there.
    EXPECT_TRUE(empty.errors[0].section.empty());

    // Once the keyword is switched off, "foreach (" reads as a call to something named foreach.
    // Its first argument starts with "int", which in an expression must be followed by "(" as in
    // "int(3.5)", so the complaint falls on x at column 25.
    compiler_options().disable_foreach = true;
    ParsedScript foreach_call("void f() { foreach (int x : list) {} }");
    ASSERT_GE(foreach_call.errors.size(), 2u);
    EXPECT_EQ(foreach_call.errors[0].message, "Expected '('");
    EXPECT_EQ(foreach_call.errors[0].column, 25);

    compiler_options().allow_implicit_handle_types = true;
    ParsedScript handle("class @H {}");
    EXPECT_TRUE(handle.errors.empty());
    // The "@" before the name becomes a flag on the class and is not part of its name.
    EXPECT_TRUE(handle.at<ClassDeclStmt>(0).is_implicit_handle);
    EXPECT_EQ(handle.at<ClassDeclStmt>(0).name, "H");
}

// Each type is checked in two spellings, one for the generated C++ and one for the script. In the
// C++ spelling user types are qualified from the global namespace, handles turn into
// zoq_handle<...> and arrays into zoq_array<...>, from the inside out: "int@[]@" is a handle to an
// array of handles. The script spelling keeps the form that was written, so "int[]" and
// "array<int>" stay apart although their C++ text is the same.
TEST_F(ParserTest, TypesAreSpelledForCppAndScript) {
    struct Case {
        std::string type, cpp, script;
    };
    // Edge cases worth keeping: a run such as ">>>" has to close one template level per character;
    // "array" without arguments stays as it is; "&in" gives a const reference whether or not const
    // was written; a bare "&" is spelled "&inout" in script; and const on "Foo@" lands outside the
    // handle, not on Foo.
    const std::vector<Case> cases = {
        {"int", "int", "int"},
        {"string", "::string", "string"},
        {"Foo", "::Foo", "Foo"},
        {"ns::Foo", "::ns::Foo", "ns::Foo"},
        {"Foo@", "zoq_handle<::Foo>", "Foo@"},
        {"int[]", "zoq_array<int>", "int[]"},
        {"array<int>", "zoq_array<int>", "array<int>"},
        {"array<Foo@>@", "zoq_handle<zoq_array<zoq_handle<::Foo>>>", "array<Foo@>@"},
        {"array<array<int>>", "zoq_array<zoq_array<int>>", "array<array<int>>"},
        {"array<array<int>>@", "zoq_handle<zoq_array<zoq_array<int>>>", "array<array<int>>@"},
        {"array<array<array<int>>>", "zoq_array<zoq_array<zoq_array<int>>>", "array<array<array<int>>>"},
        {"array<int, float>", "zoq_array<int, float>", "array<int, float>"},
        {"dictionary<string, Foo@>", "::dictionary<::string, zoq_handle<::Foo>>", "dictionary<string, Foo@>"},
        {"array", "array", "array"},
        {"int[]@", "zoq_handle<zoq_array<int>>", "int[]@"},
        {"int@[]@", "zoq_handle<zoq_array<zoq_handle<int>>>", "int@[]@"},
        {"int &in", "const int&", "int&in"},
        {"const int &in", "const int&", "const int&in"},
        {"int &out", "int&", "int&out"},
        {"Foo &", "::Foo&", "Foo&inout"},
        {"Foo &inout", "::Foo&", "Foo&inout"},
        {"const Foo &in", "const ::Foo&", "const Foo&in"},
        {"const Foo@", "const zoq_handle<::Foo>", "const Foo@"},
        {"char", "::zoq_identifier_char", "char"},
        {"uint8", "uint8", "uint8"},
        {"auto", "auto", "auto"},
    };
    for (const Case& c : cases) {
        // A typedef is the shortest declaration that exposes both spellings, and checking the
        // alias name as well proves that the type reader stopped exactly before "T".
        ParsedScript parsed("typedef " + c.type + " T;");
        EXPECT_TRUE(parsed.errors.empty()) << c.type << "\n" << dump_diagnostics(parsed.errors);
        const auto& node = parsed.at<TypedefDeclStmt>(0);
        EXPECT_EQ(node.type_text, c.cpp) << c.type;
        EXPECT_EQ(node.type_script, c.script) << c.type;
        EXPECT_EQ(node.alias_name, "T") << c.type;
    }
    ParsedScript bare_const("typedef const 5 T;");
    EXPECT_EQ(bare_const.at<TypedefDeclStmt>(0).type_text, "const ::5");
    // A value of any type ("?") is taken by engine functions only: a script names no such type.
    ParsedScript any_value("void f(const ?&in v) {}");
    // An error about an expected token comes as a pair of diagnostics: the first says what was
    // expected and the second what stood there instead. One mistake therefore counts as two
    // entries in errors.
    ASSERT_EQ(any_value.errors.size(), 2u);
    EXPECT_EQ(any_value.errors[0].message, "Expected data type");
    EXPECT_EQ(any_value.errors[0].column, 14);
    EXPECT_EQ(any_value.errors[1].message, "Instead found '?'");
}

// The position kept for a use depends on how the array is written. For "array<int>" it is where
// the element type begins, and for "int[]" it is the opening square bracket, with an empty
// template name.
TEST_F(ParserTest, ArrayTypeUsesAreRecordedInnerFirst) {
    ParsedScript parsed("array<array<int>> a;\nvoid f() { int[] b; grid<K> c; }");
    std::vector<std::tuple<int32_t, int32_t, std::string, bool, std::string>> uses;
    for (const ArrayTypeUse& use : parsed.array_type_uses)
        uses.emplace_back(use.position.line, use.position.column, use.template_name, use.in_function_body,
                          use.element_script_text);
    // Speculative type reads record their uses too, so entries repeat.
    ASSERT_FALSE(uses.empty());
    // The inner type is complete before the outer one, so it is recorded first. In
    // "array<array<int>> a;" the inner element "int" starts at column 13 and the outer element
    // "array<int>" at column 7.
    EXPECT_EQ(uses[0], std::make_tuple(1, 13, std::string("array"), false, std::string("int")));
    EXPECT_EQ(uses[1], std::make_tuple(1, 7, std::string("array"), false, std::string("array<int>")));
    // These are searched for rather than indexed because repeated entries make their places in the
    // list unpredictable. Column 15 is the "[" of "int[]" and column 26 is the K in "grid<K>";
    // both lie in the body of f, so their flag is true.
    for (const auto& use : {std::make_tuple(2, 15, std::string(), true, std::string("int")),
                            std::make_tuple(2, 26, std::string("grid"), true, std::string("K"))})
        EXPECT_NE(std::find(uses.begin(), uses.end(), use), uses.end());
    EXPECT_TRUE(ParsedScript("int x;").array_type_uses.empty());
}

// Members are stored together with access labels. Each member is followed by a "public" label, and
// a private one also has a "private" label in front, so privacy covers that single member and ends
// right after it.
TEST_F(ParserTest, ClassBodiesGetLabelsAndMemberFlags) {
    ParsedScript parsed("class A : B, ns::I { private int x; int y; A() {} ~A() {} void f() {} }\n"
                        "struct P { void g() {} }\n"
                        "interface I { void f(); void g() {} }\n"
                        "final class F {} abstract class C {}");
    ASSERT_TRUE(parsed.errors.empty()) << dump_diagnostics(parsed.errors);
    const auto& a = parsed.at<ClassDeclStmt>(0);
    EXPECT_EQ(a.base_types, (std::vector<std::string>{"::B", "::ns::I"}));
    EXPECT_EQ(a.base_scripts, (std::vector<std::string>{"B", "ns::I"}));
    std::vector<std::string> shape;
    for (const auto& member : a.members) {
        if (auto* label = dynamic_cast<const AccessLabelStmt*>(member.get())) shape.push_back(label->label);
        if (auto* var = dynamic_cast<const VarDeclStmt*>(member.get())) shape.push_back(var->name);
        // The three casts are independent checks on the same member, and a member of another kind
        // adds nothing to shape.
        if (auto* fn = dynamic_cast<const FuncDeclStmt*>(member.get()))
            shape.push_back(fn->name + (fn->is_method ? " method" : "") + (fn->is_virtual ? " virtual" : "") +
                            (fn->is_constructor ? " constructor" : "") + (fn->is_destructor ? " destructor" : ""));
    }
    EXPECT_EQ(shape,
              (std::vector<std::string>{"private", "x", "public", "y", "public", "A method constructor", "public",
                                        "~A method virtual destructor", "public", "f method virtual", "public"}));
    const auto& p = parsed.at<ClassDeclStmt>(1);
    EXPECT_TRUE(p.is_value_or_interface);
    // The same method declaration is virtual in a class but not in a struct. In a class the
    // destructor is virtual as well, while the constructor is not.
    EXPECT_FALSE(dynamic_cast<const FuncDeclStmt&>(*p.members[0]).is_virtual);
    const auto& i = parsed.at<ClassDeclStmt>(2);
    EXPECT_TRUE(i.is_interface && i.is_value_or_interface);
    const auto& f = dynamic_cast<const FuncDeclStmt&>(*i.members[0]);
    // g has index 2 because index 1 holds the label that follows f. An interface method is virtual
    // either way, and only one without a body, such as f, is also abstract.
    const auto& g = dynamic_cast<const FuncDeclStmt&>(*i.members[2]);
    EXPECT_TRUE(f.is_method && f.is_virtual && f.is_abstract);
    EXPECT_TRUE(g.is_virtual && !g.is_abstract);
    EXPECT_TRUE(parsed.at<ClassDeclStmt>(3).is_final);
    EXPECT_FALSE(parsed.at<ClassDeclStmt>(4).is_final || parsed.at<ClassDeclStmt>(4).is_shared);
}

// "T name();" in a class declares a member constructed without arguments, as in a body; an interface
// and a plugin interface declare a method so.
TEST_F(ParserTest, EmptyParenthesesAfterAMemberNameConstructIt) {
    // One text is parsed in both modes, so a difference in the results can come only from the
    // mode. Access labels add no letter to the kinds string, which leaves one letter per declared
    // member.
    const std::string text = "class A { P p(); int n(); }\ninterface I { P p(); }";
    const auto member_kinds = [](const ClassDeclStmt& owner) {
        std::string kinds;
        for (const auto& member : owner.members) {
            if (dynamic_cast<const VarDeclStmt*>(member.get())) kinds += 'v';
            if (dynamic_cast<const FuncDeclStmt*>(member.get())) kinds += 'f';
        }
        return kinds;
    };
    ParsedScript script(text);
    ASSERT_TRUE(script.errors.empty()) << dump_diagnostics(script.errors);
    EXPECT_EQ(member_kinds(script.at<ClassDeclStmt>(0)), "vv");
    EXPECT_EQ(member_kinds(script.at<ClassDeclStmt>(1)), "f");
    Lexer lexer(text, "plugin.zoq");
    Parser parser(lexer.tokenize(), &text);
    // The mode has to be chosen before parse_program, since it decides how members are read while
    // parsing. Here it turns "P p();" and "int n();" in the class from two variables into two
    // methods.
    parser.declare_method_prototypes();
    const StatementList plugin = parser.parse_program();
    EXPECT_EQ(member_kinds(dynamic_cast<const ClassDeclStmt&>(*plugin.at(0))), "ff");
}

// A mixin's members are parsed into each class that names it, ahead of the class's own, except
// those the class declares itself; its bases take its place, and the mixin leaves the program.
TEST_F(ParserTest, MixinMembersArePartOfTheClassesThatIncludeThem) {
    // The mixin and class A both declare a and g, which shows which one wins. The two a members
    // differ in their initial values and the two g methods in the line they stand on, so that
    // shape can tell them apart.
    ParsedScript parsed("mixin class M : I { int a = 1; private int b; void f() { a++; } void g(int x) {} }\n"
                        "class A : B, M { int a = 2; void g(int y) {} }\nnamespace n { class C : M {} }");
    ASSERT_TRUE(parsed.errors.empty()) << dump_diagnostics(parsed.errors);
    // Two entries remain, class A and the namespace; the mixin's own declaration is gone.
    ASSERT_EQ(parsed.program.size(), 2u);
    const auto& a = parsed.at<ClassDeclStmt>(0);
    EXPECT_EQ(a.base_scripts, (std::vector<std::string>{"B", "I"}));
    std::vector<std::string> shape;
    for (const auto& member : a.members) {
        // Only labels other than "public" are listed, so that the "public" label after each member
        // doesn't crowd the result.
        if (auto* label = dynamic_cast<const AccessLabelStmt*>(member.get()); label && label->label != "public")
            shape.push_back(label->label);
        if (auto* var = dynamic_cast<const VarDeclStmt*>(member.get())) shape.push_back(var->name);
        if (auto* fn = dynamic_cast<const FuncDeclStmt*>(member.get()))
            shape.push_back(fn->name + "(" + std::to_string(fn->parameters.size()) + ")" +
                            (fn->is_virtual ? " virtual" : "") + " line " + std::to_string(fn->line));
    }
    EXPECT_EQ(shape, (std::vector<std::string>{"private", "b", "f(0) virtual line 1", "a", "g(1) virtual line 2"}));
    const auto& space = parsed.at<NamespaceDeclStmt>(1);
    ASSERT_EQ(space.members.size(), 1u);
    // C declares nothing itself and takes all four members. With the labels that is a and
    // "public", "private", b and "public", f and "public", g and "public", nine entries in total.
    EXPECT_EQ(dynamic_cast<const ClassDeclStmt&>(*space.members[0]).members.size(), 9u);
}

// The kept text runs from the first modifier to the closing brace or semicolon and includes line
// breaks and comments exactly as written. Imports are also numbered in the order they appear,
// starting at 0.
TEST_F(ParserTest, DeclarationsKeepTheirSourceText) {
    const std::string text = "shared class A {\n  int x; // kept\n}\nshared enum E { X }\n"
                             "funcdef void CB(int);\nimport void f(int a = 1 + 2) from \"mod\";\n"
                             "import int g() from \"other\";\nshared void h() {}\n";
    ParsedScript parsed(text);
    ASSERT_TRUE(parsed.errors.empty()) << dump_diagnostics(parsed.errors);
    EXPECT_EQ(parsed.at<ClassDeclStmt>(0).shared_source, "shared class A {\n  int x; // kept\n}");
    EXPECT_EQ(parsed.at<EnumDeclStmt>(1).shared_source, "shared enum E { X }");
    EXPECT_EQ(parsed.at<FuncdefDeclStmt>(2).declaration_text, "funcdef void CB(int);");
    const auto& f = parsed.at<FuncDeclStmt>(3);
    EXPECT_TRUE(f.is_import);
    EXPECT_EQ(f.import_module, "mod");
    EXPECT_EQ(f.import_index, 0);
    EXPECT_EQ(f.import_source, "import void f(int a = 1 + 2) from \"mod\";");
    EXPECT_EQ(f.parameters.at(0).default_text, "1 + 2");
    EXPECT_EQ(parsed.at<FuncDeclStmt>(4).import_index, 1);
    EXPECT_TRUE(parsed.at<FuncDeclStmt>(5).is_shared);

    // Without the text in memory the declaration is read back from its file.
    std::string path = ::testing::TempDir() + "shared_source.zoq";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the parser reads it back. Binary mode keeps each line break as the single character in text,
    // which keeps the file identical to the string that is parsed.
    std::ofstream(path, std::ios::binary) << text;
    ParsedScript from_disk(text, path, false);
    EXPECT_EQ(from_disk.at<ClassDeclStmt>(0).shared_source, "shared class A {\n  int x; // kept\n}");
    EXPECT_EQ(from_disk.at<FuncDeclStmt>(3).import_source, "import void f(int a = 1 + 2) from \"mod\";");
    // Default argument text is not recovered from the file, unlike the text of whole declarations.
    EXPECT_TRUE(from_disk.at<FuncDeclStmt>(3).parameters.at(0).default_text.empty());
    std::remove(path.c_str());
    ParsedScript missing(text, "/nonexistent/x.zoq", false);
    // A file that can't be read leaves the source text empty, and the class itself is still in the
    // tree.
    EXPECT_TRUE(missing.at<ClassDeclStmt>(0).shared_source.empty());
}

// The end of a body is the column just after its closing brace: the braces of f stand at columns
// 62 and 63, so 64 is expected. Unnamed parameters are accepted and get an empty name, and a
// repeated const is tolerated.
TEST_F(ParserTest, FunctionsRecordModifiersAndBodyEnds) {
    ParsedScript parsed("void f(int, float = 2.5) const const override final property {}\n"
                        "scriptcpp void n() {\n  int a;\n    x(); }\n"
                        "scriptcpp void m() { a(); }\n");
    ASSERT_TRUE(parsed.errors.empty()) << dump_diagnostics(parsed.errors);
    const auto& f = parsed.at<FuncDeclStmt>(0);
    EXPECT_TRUE(f.is_const && f.is_override && f.is_final && f.is_property);
    ASSERT_EQ(f.parameters.size(), 2u);
    EXPECT_EQ(f.parameters[0].name, "");
    EXPECT_EQ(f.parameters[1].default_text, "2.5");
    EXPECT_EQ(f.body_end_line, 1);
    EXPECT_EQ(f.body_end_column, 64);
    const auto& n = parsed.at<FuncDeclStmt>(1);
    // A scriptcpp body isn't parsed into statements. Its characters are kept as one block, braces
    // and inner indentation included, so the layout of this script matters.
    EXPECT_EQ(dynamic_cast<const NativeCppBlockStmt&>(*n.body).code, "{\n  int a;\n    x(); }");
    EXPECT_EQ(n.body_end_line, 4);
    EXPECT_EQ(n.body_end_column, 11);
    const auto& m = parsed.at<FuncDeclStmt>(2);
    EXPECT_EQ(m.body_end_line, 5);
    EXPECT_EQ(m.body_end_column, 28);
    EXPECT_FALSE(m.is_shared);
}

// Binary nodes have separate positions for operators and for comparisons, and 0 means that none
// was recorded. "+" fills only the operator pair, "==" only the comparison pair, "<" fills both,
// and "&&" neither.
TEST_F(ParserTest, NodesCarryTheirPositions) {
    ParsedScript parsed("void f() {\n  a + b == c < d;\n  x.y(1);\n  auto l = function(q) { };\n  (a && b);\n}");
    ASSERT_TRUE(parsed.errors.empty()) << dump_diagnostics(parsed.errors);
    const auto& body = dynamic_cast<const BlockStmt&>(*parsed.at<FuncDeclStmt>(0).body);
    auto expression = [&](size_t i) { return dynamic_cast<const ExprStmt&>(*body.statements[i]).expression.get(); };
    const auto& equality = dynamic_cast<const BinaryExpr&>(*expression(0));
    EXPECT_EQ(std::make_pair(equality.comparison_line, equality.comparison_column), std::make_pair(2, 9));
    EXPECT_EQ(equality.operator_line, 0);
    const auto& sum = dynamic_cast<const BinaryExpr&>(*equality.left);
    EXPECT_EQ(std::make_pair(sum.operator_line, sum.operator_column), std::make_pair(2, 5));
    EXPECT_EQ(sum.comparison_line, 0);
    const auto& less = dynamic_cast<const BinaryExpr&>(*equality.right);
    EXPECT_EQ(std::make_pair(less.comparison_column, less.operator_column), std::make_pair(14, 14));
    const auto& call = dynamic_cast<const CallExpr&>(*expression(1));
    // A call to a member is placed at the member's name: in "  x.y(1);" that is y at column 5. The
    // statement around it starts at x in column 3.
    EXPECT_EQ(std::make_pair(call.call_line, call.call_column), std::make_pair(3, 5));
    const auto& var = dynamic_cast<const VarDeclStmt&>(*body.statements[2]);
    const auto& lambda = dynamic_cast<const LambdaExpr&>(*var.initializer);
    // A lambda is placed at its parameter list, the "(" at column 20, and not at the word
    // "function" at column 12. Its end is one past the closing brace at column 26.
    EXPECT_EQ(std::make_pair(lambda.line, lambda.column), std::make_pair(4, 20));
    EXPECT_EQ(std::make_pair(lambda.end_line, lambda.end_column), std::make_pair(4, 27));
    EXPECT_EQ(lambda.parameters.at(0).type_text, "");
    const auto& logical = dynamic_cast<const BinaryExpr&>(*expression(3));
    // The expression's own position is that of the "&&" operator. The bracket that encloses it at
    // column 3 is kept apart in the annotations.
    EXPECT_EQ(std::make_pair(logical.line, logical.column), std::make_pair(5, 6));
    EXPECT_EQ(logical.operator_line + logical.comparison_line, 0);
    EXPECT_EQ(std::make_pair(logical.annotations().paren_position.line, logical.annotations().paren_position.column),
              std::make_pair(5, 3));
    EXPECT_EQ(std::make_pair(body.statements[1]->line, body.statements[1]->column), std::make_pair(3, 3));
}

struct Broken {
    std::string script;
    std::string message;
    // The position applies to both diagnostics of a pair, as the second describes the token found
    // at that same place.
    int32_t line, column;
    std::string found;   // second diagnostic, empty when there is none
    std::string section; // section text of the first diagnostic
};

// Sections name the function whose body was being read, with parameter types but no parameter
// names, and without a return type for a constructor. Property accessors appear under their
// generated names, such as "C::get_v()". Errors outside a body have an empty section, and so does
// running out of input inside one.
TEST_F(ParserTest, BrokenScriptsReportTheirFirstError) {
    // The column tells how far the parser committed. A class member that matches no known form is
    // reported at its first token, so "class A { int x }" points at "int" in column 11. In "Foo
    // x(1;" the argument list is broken, the declaration is given up, and Foo is read as an
    // expression that should have ended before x at column 16. An unexpected end of file is
    // reported one column past the last character.
    const std::vector<Broken> cases = {
        {"42;", "Unexpected token '<integer constant>'", 1, 1, "", ""},
        {"\"s\";", "Unexpected token '<string constant>'", 1, 1, "", ""},
        {"$", "Unexpected token '<unrecognized token>'", 1, 1, "", ""},
        {"}", "Unexpected token '}'", 1, 1, "", ""},
        {"class A { class B {} }", "Expected method or property", 1, 11, "Instead found reserved keyword 'class'", ""},
        {"interface I { int x; }", "Expected '('", 1, 20, "Instead found ';'", ""},
        {"class A { ~ }", "Expected identifier", 1, 13, "Instead found '}'", ""},
        {"class A { int x }", "Expected method or property", 1, 11, "Instead found reserved keyword 'int'", ""},
        {"class A { void f() int }", "Expected ',' or ';'", 1, 20, "Instead found reserved keyword 'int'", ""},
        // A method has a body: decorator words without one make no member, anything else a variable.
        {"class A { int get_v() property; }", "Expected method or property", 1, 11,
         "Instead found reserved keyword 'int'", ""},
        {"class A { void f() override final; }", "Expected method or property", 1, 11,
         "Instead found reserved keyword 'void'", ""},
        {"class A { int f() const; }", "Expected ',' or ';'", 1, 19, "Instead found reserved keyword 'const'", ""},
        {"class A { int f(int x); }", "Expected '('", 1, 21, "Instead found identifier 'x'", ""},
        {"class A", "Expected '{'", 1, 8, "Instead found '<end of file>'", ""},
        {"void f() int", "Expected ',' or ';'", 1, 10, "Instead found reserved keyword 'int'", ""},
        {"int & x;", "Expected identifier", 1, 5, "Instead found '&'", ""},
        {"void f() { foreach (int &out x : a) {} }", "Expected identifier", 1, 25, "Instead found '&'", ""},
        {"int x = (1;", "Unexpected end of file", 1, 12, "", ""},
        {"int x = a) + b;", "Unexpected end of file", 1, 16, "", ""},
        {"void f(int 5);", "Expected ')' or ','", 1, 12, "Instead found '<integer constant>'", ""},
        {"void f(int a", "Expected ')' or ','", 1, 13, "Instead found '<end of file>'", ""},
        {"import void f() \"mod\";", "Expected 'from'", 1, 17, "Instead found '<string constant>'", ""},
        {"import void f() from mod;", "Expected string", 1, 22, "Instead found identifier 'mod'", ""},
        {"enum E ;", "Expected one of: {, ;", 1, 8, "Instead found ';'", ""},
        {"enum E { A B }", "Expected '}'", 1, 12, "Instead found identifier 'B'", ""},
        {"namespace a:: {}", "Expected identifier", 1, 15, "Instead found '{'", ""},
        {"funcdef void F(int) int;", "Expected ';'", 1, 21, "Instead found reserved keyword 'int'", ""},
        {"typedef int;", "Expected identifier", 1, 12, "Instead found ';'", ""},
        {"struct = 3;", "Expected identifier", 1, 8, "Instead found '='", ""},
        {"int in;", "'in' is a reserved keyword", 1, 5, "", ""},
        {"Foo<int x;", "Expected '>'", 1, 9, "Instead found identifier 'x'", ""},
        {"void f() { Foo@ b = cast<Foo&>(a); }", "Expected '>'", 1, 29, "Instead found '&'", "Compiling void f()"},
        {"void f() { return 1;", "Unexpected end of file", 1, 21, "", ""},
        {"void f() { Foo x(1; }", "Expected ';'", 1, 16, "Instead found identifier 'x'", "Compiling void f()"},
        {"void f() { Foo x(function() { return 1; }); }", "Expected ';'", 1, 16, "Instead found identifier 'x'",
         "Compiling void f()"},
        {"void f() { switch (x) { y; } }", "Expected one of: case, default", 1, 25, "Instead found identifier 'y'",
         "Compiling void f()"},
        {"void f() { for (i = 0 i < n; i++) {} }", "Expected ';'", 1, 23, "Instead found identifier 'i'",
         "Compiling void f()"},
        {"void f() { for (;; a b) {} }", "Expected one of: ,, )", 1, 22, "Instead found identifier 'b'",
         "Compiling void f()"},
        {"void f() { foreach (int k v : d) {} }", "Expected one of: ,, :", 1, 27, "Instead found identifier 'v'",
         "Compiling void f()"},
        {"void f() { return x }", "Expected ';'", 1, 21, "Instead found '}'", "Compiling void f()"},
        {"void f() { a ! b; }", "Expected ';'", 1, 14, "Instead found reserved keyword '!'", "Compiling void f()"},
        {"void f() { int x }", "Expected ',' or ';'", 1, 18, "Instead found '}'", "Compiling void f()"},
        {"void f() { if (a) int x = 1; }", "Unexpected variable declaration", 1, 19, "", "Compiling void f()"},
        {"void f() { do x(); (a); }", "Expected 'while'", 1, 20, "Instead found '('", "Compiling void f()"},
        {"void f() { try {} }", "Expected 'catch'", 1, 19, "Instead found '}'", "Compiling void f()"},
        {"void f() { a[1; }", "Expected ']'", 1, 15, "Instead found ';'", "Compiling void f()"},
        {"void f() { a ? b; }", "Expected ':'", 1, 17, "Instead found ';'", "Compiling void f()"},
        {"void f() { import; }", "Expected expression value", 1, 12, "Instead found reserved keyword 'import'",
         "Compiling void f()"},
        {"void f() { const x; }", "Expected expression value", 1, 12, "Instead found reserved keyword 'const'",
         "Compiling void f()"},
        {"void f() { x = 0x1F + ; }", "Expected expression value", 1, 23, "Instead found ';'", "Compiling void f()"},
        {"void f() { 0x1F 1; }", "Expected ';'", 1, 17, "Instead found '<integer constant>'", "Compiling void f()"},
        {"void f() { 1 0b101; }", "Expected ';'", 1, 14, "Instead found '<bits constant>'", "Compiling void f()"},
        {"void f() { 1 1.5f; }", "Expected ';'", 1, 14, "Instead found '<float constant>'", "Compiling void f()"},
        {"void f() { 1 1e3; }", "Expected ';'", 1, 14, "Instead found '<double constant>'", "Compiling void f()"},
        {"void f() { 1 foreach; }", "Expected ';'", 1, 14, "Instead found reserved keyword 'foreach'",
         "Compiling void f()"},
        {"void f() { {", "Unexpected end of file", 1, 13, "", ""},
        {"class P { int& get(int &in a, float b) { x x x; } }", "Expected ',' or ';'", 1, 46,
         "Instead found identifier 'x'", "Compiling int& P::get(int&in, float)"},
        {"class P { P(int a) { x x x; } }", "Expected ',' or ';'", 1, 26, "Instead found identifier 'x'",
         "Compiling P::P(int)"},
        // Virtual property blocks.
        {"class C { int v { got { return 1; } } }", "Expected one of: get, set, }", 1, 19,
         "Instead found identifier 'got'", ""},
        {"class C { int v { } }", "Virtual property must have at least one get or set accessor", 1, 15, "", ""},
        {"namespace N { int v {} }", "Virtual property must have at least one get or set accessor", 1, 19, "", ""},
        {"class C { int v { get() { return 1; } } }", "Expected ';' or '{'", 1, 22, "Instead found '('", ""},
        {"int v { get const { return 1; } }", "Expected ';' or '{'", 1, 13, "Instead found reserved keyword 'const'",
         ""},
        {"interface I { int v { get { return 1; } } }", "Expected ';'", 1, 27, "Instead found '{'", ""},
        {"interface I { int v { get final; } }", "Expected ';'", 1, 27, "Instead found identifier 'final'", ""},
        {"class C { int v { get { return x } } }", "Expected ';'", 1, 34, "Instead found '}'",
         "Compiling int C::get_v()"},
        {"class C { string v { set { return } } }", "Expected expression value", 1, 35, "Instead found '}'",
         "Compiling void C::set_v(string)"},
    };
    for (const Broken& c : cases) {
        ParsedScript parsed(c.script);
        // The first entry is read right after this, so an empty list has to end the test here.
        ASSERT_FALSE(parsed.errors.empty()) << c.script;
        EXPECT_TRUE(parsed.has_errors) << c.script;
        const Diagnostic& first = parsed.errors[0];
        EXPECT_EQ(first.message, c.message) << c.script;
        EXPECT_EQ(first.severity, 2);
        EXPECT_EQ(first.file, "test.zoq");
        EXPECT_EQ(std::make_pair(first.line, first.column), std::make_pair(c.line, c.column)) << c.script;
        EXPECT_EQ(first.section, c.section) << c.script;
        if (c.found.empty()) {
            // Without an expected second message, further errors may still follow from recovery,
            // but the next one must not be the second half of a pair. Searching from position 0
            // and comparing with 0 tests for a prefix.
            EXPECT_TRUE(parsed.errors.size() == 1 || parsed.errors[1].message.rfind("Instead found", 0) != 0)
                << c.script;
        } else {
            ASSERT_GE(parsed.errors.size(), 2u) << c.script;
            EXPECT_EQ(parsed.errors[1].message, c.found) << c.script;
            EXPECT_EQ(std::make_pair(parsed.errors[1].line, parsed.errors[1].column), std::make_pair(c.line, c.column));
        }
    }
}

// "T name { get {...} set {...} }" declares get_name and set_name(T value), both property accessors,
// each at its body's brace (at its word without one); in a class with "const", "final" and "override".
TEST_F(ParserTest, VirtualPropertyBlocksDeclareTheirAccessors) {
    struct Case {
        const char* script;
        std::vector<std::string> accessors; // "name(parameters) -> return, words, line:column, body"
    };
    // The mixin case expects one accessor, not two: the mixin itself is no longer in the program
    // and its copy is found in K. The copy keeps position 1:29, its brace inside the mixin.
    const Case cases[] = {
        {"class C { string name { get { return n; } set { n = value; } } }",
         {"get_name() -> string, 1:29, body", "set_name(string value) -> void, 1:47, body"}},
        {"class C { int v { set const { } get final override { return 1; } } }",
         {"set_v(int value) -> void, const, 1:29, body", "get_v() -> int, final, override, 1:52, body"}},
        {"interface I { C@ h { get const; set; } }",
         {"get_h() -> C@, const, 1:22, none", "set_h(C@ value) -> void, 1:33, none"}},
        {"int g { get { return 1; } };\nnamespace N { double d {\n set {} } }",
         {"get_g() -> int, 1:13, body", "set_d(double value) -> void, 3:6, body"}},
        {"mixin class M { int m { get { return 2; } } }\nclass K : M {}", {"get_m() -> int, 1:29, body"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ParsedScript parsed(c.script);
        ASSERT_TRUE(parsed.errors.empty()) << dump_diagnostics(parsed.errors);
        std::vector<std::string> found;
        // A lambda can't refer to itself by name, so it receives itself as the last argument. The
        // return type has to be written out, because it can't be deduced while the body is already
        // making the recursive call.
        const auto collect = [&](const StatementList& list, auto& self) -> void {
            for (const auto& statement : list) {
                if (auto* owner = dynamic_cast<const ClassDeclStmt*>(statement.get())) self(owner->members, self);
                if (auto* space = dynamic_cast<const NamespaceDeclStmt*>(statement.get())) self(space->members, self);
                auto* fn = dynamic_cast<const FuncDeclStmt*>(statement.get());
                if (!fn) continue;
                // Every function that the walk meets must be an accessor, so the scripts in this
                // table can't contain ordinary functions.
                EXPECT_TRUE(fn->is_property && fn->in_property_block) << fn->name;
                std::string text = fn->name + "(";
                for (const Parameter& parameter : fn->parameters)
                    text += parameter.type_script.str() + " " + parameter.name.str();
                text += ") -> " + fn->return_type_script.str();
                if (fn->is_const) text += ", const";
                if (fn->is_final) text += ", final";
                if (fn->is_override) text += ", override";
                text += ", " + std::to_string(fn->line) + ":" + std::to_string(fn->column);
                found.push_back(text + (fn->body ? ", body" : ", none"));
            }
        };
        collect(parsed.program, collect);
        EXPECT_EQ(found, c.accessors);
    }
}

TEST_F(ParserTest, RecoveryReportsOneErrorPerConstruct) {
    // Each function body recovers on its own and carries its own section.
    ParsedScript bodies("void f() { x x x; y y y; }\nvoid g() { switch (a) { z; } }\nvoid h() { ok(); }");
    EXPECT_TRUE(bodies.errors_all_in_functions);
    std::vector<std::string> seen;
    for (const Diagnostic& d : bodies.errors)
        if (d.message.rfind("Instead", 0) != 0)
            seen.push_back(std::to_string(d.line) + ":" + d.message + ":" + d.section);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:Expected ',' or ';':Compiling void f()",
                                              "1:Expected ',' or ';':Compiling void f()",
                                              "2:Expected one of: case, default:Compiling void g()"}));
    EXPECT_EQ(bodies.errors[0].section_line, 1);
    EXPECT_EQ(bodies.errors[0].section_column, 1);
    // A function with a broken body is still declared, so later declarations keep their index.
    EXPECT_EQ(bodies.program.size(), 3u);

    // A top-level error drops the function-body errors.
    ParsedScript mixed("void f() { x x x; }\n42;\nint ok;");
    EXPECT_FALSE(mixed.errors_all_in_functions);
    ASSERT_EQ(mixed.errors.size(), 1u);
    EXPECT_EQ(mixed.errors[0].line, 2);
    // The rejected "42;" also occupies a place in the program: f, that entry and ok make three.
    EXPECT_EQ(mixed.program.size(), 3u);

    // The reserved-word error leaves recovery alone, so the next error counts.
    ParsedScript reserved("int in; 42;");
    ASSERT_EQ(reserved.errors.size(), 2u);
    EXPECT_EQ(reserved.errors[1].message, "Unexpected token '<integer constant>'");

    // An earlier error turns unnamed parameter lists into constructor arguments.
    ParsedScript clean("int f(int, int);");
    EXPECT_NO_THROW(clean.at<FuncDeclStmt>(0));
    ParsedScript after_error("42;\nint f(int, int);");
    EXPECT_NO_THROW(after_error.at<VarDeclStmt>(1));

    // A class body error skips the rest of the body but keeps the class.
    ParsedScript nested("class A { int x; class B { int y; } int z; }\nint after;");
    // The two errors are one pair, at the nested "class" in column 18. The two members left are x
    // and the "public" label after it; z is lost with the rest of the body.
    ASSERT_EQ(nested.errors.size(), 2u);
    EXPECT_EQ(nested.errors[0].column, 18);
    EXPECT_EQ(nested.at<ClassDeclStmt>(0).members.size(), 2u);
    EXPECT_EQ(nested.at<VarDeclStmt>(1).name, "after");

    // The section points at the declaration's first token after its modifiers.
    ParsedScript shared("shared void f() { x x x; }");
    ASSERT_FALSE(shared.errors.empty());
    EXPECT_EQ(shared.errors[0].section, "Compiling void f()");
    EXPECT_EQ(std::make_pair(shared.errors[0].section_line, shared.errors[0].section_column), std::make_pair(1, 8));
    EXPECT_EQ(shared.errors[0].section_file, "test.zoq");

    ParsedScript empty("");
    EXPECT_TRUE(empty.program.empty() && empty.errors.empty() && !empty.has_errors);
}

// Each script nests through a different construct: brackets, blocks, prefix operators and template
// arguments. The nesting limit has to hold for each of them, since a recursive path without it
// could exhaust the stack on such input.
TEST_F(ParserTest, DeepNestingIsReportedNotOverflowed) {
    const std::vector<std::string> deep = {
        "int x = " + std::string(20000, '(') + "1" + std::string(20000, ')') + ";",
        "void f() {" + std::string(20000, '{') + std::string(20000, '}') + "}",
        "int x = " + std::string(20000, '-') + "1;",
        "typedef " +
            [] {
                // Only one closing bracket follows the 5000 openings, because the limit is
                // expected to be hit before the closing brackets would matter.
                std::string t;
                for (int i = 0; i < 5000; ++i) t += "array<";
                return t;
            }() +
            "int> T;",
    };
    for (const std::string& script : deep) {
        ParsedScript parsed(script + "\nint after;");
        ASSERT_FALSE(parsed.errors.empty()) << script.substr(0, 20);
        EXPECT_EQ(parsed.errors[0].message, "Nesting is too deep") << script.substr(0, 20);
        // A single diagnostic is allowed, so unwinding from the deep levels must not report each
        // unfinished construct on the way out. The declaration after the broken one must still be
        // parsed, which shows that recovery reached the end of the script.
        EXPECT_EQ(parsed.errors.size(), 1u) << script.substr(0, 20);
        EXPECT_EQ(dynamic_cast<const VarDeclStmt&>(*parsed.program.back()).name, "after") << script.substr(0, 20);
    }
}

// One body holds nine statements of different shapes, and the indices below follow their order in
// the source. Inserting a statement shifts every index after it.
TEST_F(ParserTest, StatementShapes) {
    ParsedScript parsed("void f() { for (;;) {} for (int i = 0, j = 9; i < j; i++, j--) x(); return; "
                        "switch (x) { case 1: case 2: y(); default: } try { a(); } catch (E e, (n)) { b(); } "
                        "foreach (int k, string v : d) {} if (a) b(); foreach = 3; foreach; }");
    ASSERT_TRUE(parsed.errors.empty()) << dump_diagnostics(parsed.errors);
    const auto& body = dynamic_cast<const BlockStmt&>(*parsed.at<FuncDeclStmt>(0).body).statements;
    ASSERT_EQ(body.size(), 9u);
    const auto& endless = dynamic_cast<const ForStmt&>(*body[0]);
    EXPECT_TRUE(!endless.initializer && !endless.condition && !endless.increment && endless.more_increments.empty());
    const auto& counted = dynamic_cast<const ForStmt&>(*body[1]);
    EXPECT_EQ(dynamic_cast<const VarDeclGroupStmt&>(*counted.initializer).declarations.size(), 2u);
    // The first step, i++, is in increment, and only those after it are in more_increments, which
    // leaves j-- here.
    EXPECT_EQ(counted.more_increments.size(), 1u);
    // Column 47 is the i that starts "i < j", not the semicolon before it.
    EXPECT_EQ(counted.condition_position.column, 47);
    EXPECT_FALSE(dynamic_cast<const ReturnStmt&>(*body[2]).value);
    const auto& cases = dynamic_cast<const SwitchStmt&>(*body[3]).cases;
    ASSERT_EQ(cases.size(), 3u);
    // Labels that share statements aren't merged: "case 1:" stays as a case with no statements,
    // and y() belongs to "case 2:". The default label is the case whose value is null.
    EXPECT_TRUE(cases[0].statements.empty() && cases[1].statements.size() == 1 && !cases[2].value);
    EXPECT_EQ(dynamic_cast<const TryCatchStmt&>(*body[4]).catch_body->statements.size(), 1u);
    EXPECT_EQ(dynamic_cast<const ForeachStmt&>(*body[5]).variables.size(), 2u);
    EXPECT_FALSE(dynamic_cast<const IfStmt&>(*body[6]).else_branch);
    // The cast to a reference throws when the node has another type, so the absence of an
    // exception is the check: "foreach" followed by "=" or ";" is an ordinary name in an
    // expression statement.
    EXPECT_NO_THROW(dynamic_cast<const ExprStmt&>(*body[7]));
    EXPECT_NO_THROW(dynamic_cast<const ExprStmt&>(*body[8]));
}

} // namespace
