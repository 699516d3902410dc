/*
 * Feeds handmade records to the table code and checks the exact text written, the depth checks,
 * the lookup by name and place and the keys of anonymous functions. Two helpers build the records
 * and calls with fixed numbers that reappear in the expected text, so a change to them changes
 * these expectations too. No library is loaded.
 */
#include "stack/stack_profile_tables.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

// The id also serves as the row, so two records made with the same id lie on the same line. Column
// and returned stay 0.
MeasuredFunction function(uint32_t id, std::string declaration, std::vector<MeasuredCall> calls = {}) {
    MeasuredFunction f;
    f.section = "game.zoq";
    f.row = int32_t(id);
    f.kind = "global";
    f.declaration = std::move(declaration);
    f.needed = 5;
    f.variables = 2;
    f.arguments = 1;
    f.calls = std::move(calls);
    f.id = id;
    return f;
}

// The statement column is 3 for all calls. Without a call line the call has no known position, and
// only the check of conditional statements can reject it.
MeasuredCall call(int32_t line, int32_t offset, std::string callee, bool source, bool conditional = false,
                  int32_t call_line = 0, int32_t call_column = 0) {
    MeasuredCall c;
    c.line = line;
    c.column = 3;
    c.offset = offset;
    c.callee = std::move(callee);
    c.source_call = source;
    c.conditional = conditional;
    c.call_line = call_line;
    c.call_column = call_column;
    return c;
}

TEST(StackProfileTables, WritesOneProfilePerRecord) {
    std::vector<MeasuredFunction> functions = {
        function(1, "int g(int)"),
        function(2, "void f()", {call(3, 1, "int g(int)", true, false, 3, 7), call(4, 1, "void beep(int)", false)})};
    // The call of g finds record 1 and takes its id and its 1 argument. No record declares beep,
    // so its entry has id 0 and 0 arguments, and its call position stays 0, 0.
    EXPECT_EQ(write_stack_profile_tables(functions),
              "// Stack requirements measured by the reference compiler (scripting.max_stack_size).\n"
              "inline constexpr ::ZOQ_NativeExecution::stack_profile zoq_stack_profile_1 = "
              "{1, 5, 2, 1, 0, nullptr, 0, nullptr, 0};\n"
              "inline constexpr ::ZOQ_NativeExecution::stack_site zoq_stack_profile_2_calls[] = "
              "{{3, 3, 0, 1, 1, 1, 3, 7},};\n"
              "inline constexpr ::ZOQ_NativeExecution::stack_site zoq_stack_profile_2_system[] = "
              "{{4, 3, 0, 0, 0, 1, 0, 0},};\n"
              "inline constexpr ::ZOQ_NativeExecution::stack_profile zoq_stack_profile_2 = "
              "{2, 5, 2, 1, 0, zoq_stack_profile_2_calls, 1, zoq_stack_profile_2_system, 1};\n");
}

TEST(StackProfileTables, RejectsCallsWithSeveralDepths) {
    struct Case {
        std::vector<MeasuredCall> calls;
        const char* error; // null: accepted
        int32_t line;
    };
    // The first two cases give one call position the offsets 1 and 2. The third has no call
    // positions and fails because one of its calls is conditional; the fourth has the same offsets
    // without a conditional call and passes.
    const Case cases[] = {
        {{call(3, 1, "void beep(int)", false, false, 3, 5), call(3, 2, "void beep(int)", false, false, 3, 5)},
         "scripting.max_stack_size: the reference compiler measured ambiguous system calls at this source position",
         3},
        {{call(4, 1, "int g(int)", true, false, 4, 5), call(4, 2, "int g(int)", true, false, 4, 5)},
         "scripting.max_stack_size: the reference compiler measured ambiguous source calls at this source position",
         4},
        {{call(5, 1, "int g(int)", true, true), call(5, 3, "int g(int)", true)},
         "scripting.max_stack_size: calls of 'int g(int)' in this conditional statement use different stack depths",
         5},
        {{call(6, 1, "int g(int)", true), call(6, 3, "int g(int)", true)}, nullptr, 0},
        // A foreach loop: the iteration methods at one position, each at one depth.
        {{call(7, 2, "uint array::opForBegin()", false, false, 7, 5),
          call(7, 4, "bool array::opForEnd(uint)", false, false, 7, 5)},
         nullptr,
         0},
    };
    for (const Case& c : cases) {
        std::vector<MeasuredFunction> functions = {function(1, "void f()", c.calls)};
        std::vector<Diagnostic> diagnostics;
        LambdaStackProfiles anonymous;
        EXPECT_EQ(check_stack_profiles(functions, anonymous, diagnostics), c.error == nullptr);
        if (!c.error) continue;
        // The check stops at its first finding, so a rejected case leaves exactly one diagnostic.
        ASSERT_EQ(diagnostics.size(), 1u);
        EXPECT_EQ(diagnostics[0].message, c.error);
        EXPECT_EQ(diagnostics[0].file, "game.zoq");
        EXPECT_EQ(diagnostics[0].line, c.line);
    }
}

TEST(StackProfileTables, FindsDeclarationsByNameAndPlace) {
    // The scope before the name and the space before the parenthesis are both left out.
    EXPECT_EQ(declared_function_name("void ns::A::run (int)"), "run");
    EXPECT_EQ(declared_function_name("A::~A()"), "~A");
    // Without a parenthesis there is no function name to find.
    EXPECT_EQ(declared_function_name("int"), "");
    // The two overloads share id 2 and so row 2, which makes the lookup on that line ambiguous.
    std::vector<MeasuredFunction> functions = {function(1, "void f()"), function(2, "void f(int)"),
                                               function(2, "void f(float)"), function(3, "ns::A@ ns::A()")};
    functions[3].kind = "factory";
    functions[3].object = "ns::A";
    EXPECT_EQ(find_measured_function(functions, "game.zoq", 1, "f", "", {"global"}), &functions[0]);
    // Both overloads match in file, line, name and kind, so the answer is null and not the first
    // of them.
    EXPECT_EQ(find_measured_function(functions, "game.zoq", 2, "f", "", {"global"}), nullptr);
    EXPECT_EQ(find_measured_function(functions, "game.zoq", 3, "A", "ns::A", {"factory"}), &functions[3]);
    // Line and name fit the first record, but the file does not.
    EXPECT_EQ(find_measured_function(functions, "other.zoq", 1, "f", "", {"global"}), nullptr);
}

TEST(StackProfileTables, KeysAnonymousFunctionsByPosition) {
    std::vector<MeasuredFunction> functions = {function(7, "void $Lambda_1()")};
    // The helper leaves the column at 0, and the key needs one to show that both numbers are used.
    functions[0].column = 12;
    std::vector<Diagnostic> diagnostics;
    // This entry must be gone afterwards, which the size of 1 below proves.
    LambdaStackProfiles anonymous = {{"stale", {}}};
    ASSERT_TRUE(check_stack_profiles(functions, anonymous, diagnostics));
    EXPECT_TRUE(functions[0].used);
    EXPECT_EQ(anonymous.size(), 1u);
    // The key joins the section, a line break, row 7 from the id and column 12.
    EXPECT_EQ(anonymous.at("game.zoq\n7:12").first, "zoq_stack_profile_7");
}

} // namespace
} // namespace ZOQ::Compiler
