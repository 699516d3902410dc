// Which string overload a script class operand reaches, read from the
// operand's slots.
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// One script and the slots expected on its operand. Empty type and cast mean that no conversion
// was recorded.
struct Choice {
    const char* methods;   // members of class V
    const char* statement; // uses V v and string s
    const char* type;      // string_operand_type of v
    const char* cast;      // string_operand_cast of v
    // Expected messages in order, without their section suffix; an empty list demands that the
    // script gives none.
    std::vector<std::string> diagnostics;
};

// Scans the compiled expressions for the identifier. A statement in the table uses v once, so the
// iteration order cannot change which node is returned.
const IdentifierExpr* find_v(const CompilationModel& model) {
    for (const auto& [expression, result] : model.expression_results)
        if (const auto* identifier = dynamic_cast<const IdentifierExpr*>(expression);
            identifier && identifier->name == "v")
            return identifier;
    return nullptr;
}

TEST(StringOperands, ChoiceTable) {
    // An int alone costs 16 for int64, 18 for uint64 and 20 for double and float. The int64 and
    // uint64 pair costs 12 on both overloads, which gives the ambiguity error and its note.
    const Choice cases[] = {
        {"int opImplConv() const { return 1; }", "s = v;", "int", "::int64", {}},
        {"int opImplConv() const { return 1; } double opImplConv() const { return 1; }", "s = v;", "double", "", {}},
        {"bool opImplConv() const { return true; }", "s += v;", "bool", "", {}},
        {"string opImplConv() const { return \"\"; }", "s = s + v;", "zoq_string_operand", "", {}},
        {"string opImplConv() const { return \"\"; }", "s = v + s;", "zoq_string_operand", "", {}},
        {"int64 opImplConv() const { return 1; } uint64 opImplConv() const { return 1; }",
         "s = v;",
         "",
         "",
         {"3:5: Found more than one matching operator", "3:5: string& string::opAssign(uint64 value)"}},
        {"int opImplConv() const { return 1; } string opAdd_r(const string&in a) const { return a; }",
         "s = s + v;",
         "",
         "",
         {}},
        // An initializer constructs the string from the number: C++ makes one only explicitly.
        {"int opImplConv() const { return 1; }", "string t = v;", "int", "::string", {}},
    };
    for (const Choice& c : cases) {
        SCOPED_TRACE(std::string(c.methods) + " / " + c.statement);
        AnalysedScript script = analyse_script(std::string("class V { ") + c.methods +
                                               " }\nvoid f(V v, string s) {\n  " + c.statement + "\n}");
        std::vector<std::string> lines = diagnostic_lines(script.model);
        // The cut relies on the suffix being there: without it find() gives npos and resize()
        // throws.
        for (std::string& line : lines) line.resize(line.find(" [Compiling"));
        EXPECT_EQ(lines, c.diagnostics);
        const IdentifierExpr* v = find_v(script.model);
        // Stops this test before the null pointer would be dereferenced below.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->annotations().string_operand_type, c.type);
        EXPECT_EQ(v->annotations().string_operand_cast, c.cast);
    }
}

} // namespace
} // namespace ZOQ::Compiler
