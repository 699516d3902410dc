/*
 * Runs whole scripts through the analysis and checks the enum values, the diagnostics and the
 * marks left in the syntax tree. Most expectations are compact strings: the values that remain in
 * an enum's record, and diagnostic lines with position, message and section. The cases cover
 * references forwards and across enums, cycles, wrapping, namespaces, the option that requires an
 * enum scope, and long chains of constants.
 */
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// "name=value" for each value left in the enum's record.
std::string enum_values(const CompilationModel& model, const std::string& name) {
    // The lookup result is used without a null check, so the named enum must exist in the model.
    // An enum whose values were all removed gives an empty string.
    std::string out;
    for (const EnumValueInfo& value : find_class(model, name)->enum_values)
        out += (out.empty() ? "" : " ") + value.name + "=" + std::to_string(value.value);
    return out;
}

TEST(EnumValues, EvaluatesAcrossSweepsAndReportsWhatStaysUnresolved) {
    struct Case {
        const char* script;
        const char* values; // of enum E
        std::vector<std::string> diagnostics;
    };
    // Messages for an explicit value point at its expression or a part of it, and those for an
    // implicit value at the enumerator's name: in "enum E { A = X, B }" X is at column 14 and B at
    // 17. In the case where X and Y refer to each other, the error lies in the initialiser of X,
    // at 2:15. With A = 1 / 0 only A is lost, because B has a value of its own.
    const Case cases[] = {
        {"enum E { A, B, C }", "A=0 B=1 C=2", {}},
        {"enum E { A = B + 1, B = 5 }", "A=6 B=5", {}},
        {"enum E { A = B, B = A }",
         "",
         {"1:14: No matching symbol 'B' [Compiling E A]", "1:21: No matching symbol 'A' [Compiling E B]"}},
        {"enum E { A = X, B }",
         "",
         {"1:14: No matching symbol 'X' [Compiling E A]",
          "1:17: Use of uninitialized global variable 'A'. [Compiling E B]"}},
        {"enum E { A = 2147483647, B }",
         "A=2147483647 B=-2147483648",
         {"1:26: enum value 'B' is 2147483648, outside the 32-bit range; it becomes -2147483648 [Compiling E B]"}},
        {"enum E { A = 4294967295 }",
         "A=-1",
         {"1:14: enum value 'A' is 4294967295, outside the 32-bit range; it becomes -1 [Compiling E A]"}},
        {"enum E { A = -2147483648, B = -2147483649 }",
         "A=-2147483648 B=2147483647",
         {"1:32: enum value 'B' is -2147483649, outside the 32-bit range; it becomes 2147483647 [Compiling E B]"}},
        {"enum E { A = other::LIMIT * 2 }\nnamespace other { const int LIMIT = 21; }", "A=42", {}},
        {"enum E { A = LIMIT }\nint LIMIT = 3;",
         "",
         {"1:14: enum value 'A' is not an integer constant expression [Compiling E A]"}},
        {"enum E { A = LIMIT }\nconst string LIMIT = \"x\";",
         "",
         {"1:14: enum value 'A' is not an integer constant expression [Compiling E A]"}},
        {"enum E { A = X }\nconst int X = Y;\nconst int Y = X;",
         "",
         {"2:15: enum value 'A' is not an integer constant expression [Compiling E A]"}},
        {"enum E { A = 1 / 0, B = 2 }", "B=2", {"1:16: Divide by zero [Compiling E A]"}},
        {"enum First { Red }\nenum Second { Red }\nenum E { X = Red }",
         "",
         {"3:14: Found multiple matching enum values [Compiling E X]"}},
        {"enum First { Red }\nenum Second { Blue, Red }\nenum E { X = Second::Red }", "X=1", {}},
        {"enum E { A = F::B + 1 }\nenum F { B = 3 }", "A=4", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const AnalysedScript script = analyse_script(c.script);
        EXPECT_EQ(enum_values(script.model, "E"), c.values);
        // The whole list is compared, so an extra warning or a message repeated by a later sweep
        // fails the case too.
        EXPECT_EQ(diagnostic_lines(script.model), c.diagnostics);
    }
}

TEST(EnumValues, WritesTheSyntaxTreeAndResolvesInTheEnumsNamespace) {
    // BASE is written without its namespace and is found because folding starts in the scope that
    // encloses the enum. B then follows A as 7 + 1 = 8.
    const AnalysedScript script = analyse_script("namespace ns { const int BASE = 7; enum E { A = BASE, B } }");
    EXPECT_EQ(enum_values(script.model, "ns::E"), "A=7 B=8");
    const auto& space = dynamic_cast<const NamespaceDeclStmt&>(*script.program[0]);
    const auto& node = dynamic_cast<const EnumDeclStmt&>(*space.members[1]);
    EXPECT_TRUE(node.values[1].is_resolved);
    EXPECT_EQ(node.values[1].resolved_value, 8);

    const AnalysedScript unresolved = analyse_script("enum E { A = X, B = 1 }");
    const auto& values = dynamic_cast<const EnumDeclStmt&>(*unresolved.program[0]).values;
    // A failed enumerator stays unmarked in the tree, while B, which has its own value, is still
    // resolved after it.
    EXPECT_FALSE(values[0].is_resolved);
    EXPECT_TRUE(values[1].is_resolved);
    const Diagnostic& diagnostic = unresolved.model.diagnostics.at(0);
    EXPECT_EQ(diagnostic.file, "test.zoq");
    EXPECT_EQ(diagnostic.section_file, "test.zoq");
    EXPECT_EQ(diagnostic.section_line, 1);
    // The section points at the enumerator's name in column 10, not at the expression X in column
    // 14 where the error itself lies.
    EXPECT_EQ(diagnostic.section_column, 10);
}

TEST(EnumValues, RequireEnumScopeHidesUnqualifiedValues) {
    // The option is global state, so it is put back right after the analysis, before any
    // expectation and before other tests run.
    compiler_options().require_enum_scope = true;
    const AnalysedScript script = analyse_script("enum F { B = 3 }\nenum E { A = B, C = F::B }");
    compiler_options().require_enum_scope = false;
    // A disappears because the plain name B is no longer found, whereas F::B still gives 3.
    EXPECT_EQ(enum_values(script.model, "E"), "C=3");
}

// Constants chained through namespaces, and the depth limit of constant
// initialisers.
TEST(EnumValues, ConstantChainsAcrossScopes) {
    // Builds length + 1 constants, each defined by the one before, with V set to the last:
    // chain(2) declares c0 = 7, c1 = c0 and c2 = c1, and V = c2.
    const auto chain = [](int length) {
        std::string text = "const int c0 = 7;\n";
        for (int i = 1; i <= length; ++i)
            text += "const int c" + std::to_string(i) + " = c" + std::to_string(i - 1) + ";\n";
        return text + "enum E { V = c" + std::to_string(length) + " }\n";
    };
    // A chain of 64 links still resolves to the 7 at its start, while 66 links exceed the limit
    // and have to leave V without a value and with a diagnostic. The length between them is not
    // pinned down.
    EXPECT_EQ(enum_values(analyse_script(chain(64)).model, "E"), "V=7");
    const AnalysedScript deep = analyse_script(chain(66));
    EXPECT_EQ(enum_values(deep.model, "E"), "");
    EXPECT_FALSE(deep.model.diagnostics.empty());

    const AnalysedScript scoped = analyse_script("namespace a { const int base = 3; namespace b {\n"
                                                 "enum E { V = base + 1, W = a::base } } }\n"
                                                 "enum E { V = a::b::E::W + 10 }");
    // The streamed text is evaluated only if the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(scoped.model.diagnostics.empty()) << diagnostic_lines(scoped.model).front();
    // From inside a::b the plain name base is found in the outer namespace a, giving V = 3 + 1,
    // and W takes 3 directly. The global E then adds 10 to W and gets 13.
    EXPECT_EQ(enum_values(scoped.model, "a::b::E"), "V=4 W=3");
    EXPECT_EQ(enum_values(scoped.model, "E"), "V=13");
}

} // namespace
} // namespace ZOQ::Compiler
