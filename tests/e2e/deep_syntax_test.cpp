// Extreme but valid scripts, and nesting past the parser's bound, through the
// real zoq and the dump tools.
#include "cli_runner.h"

#include <gtest/gtest.h>

namespace {

std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

std::string else_if_chain(int links) {
    std::string out = "void main() {\n    int x = 0;\n    if (x == 0) x = 1;\n";
    for (int i = 1; i < links; ++i) out += "    else if (x == " + std::to_string(i) + ") x = 2;\n";
    return out + "}\n";
}

size_t count_of(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

CliResult run(const std::string& name, const std::string& program, std::vector<std::string> arguments,
              std::string script, unsigned time_limit = 60) {
    CliCase c{name, std::move(arguments), {{"work/game.zoq", std::move(script)}}, 0, {}, {}, program};
    c.time_limit = time_limit;
    return run_cli_case(c);
}

// A million terms or calls in one expression build a million-deep tree; the
// build goes past parsing and frees it without running out of stack. The
// sum's build takes 15-20 s alone, and far longer beside a full test run.
TEST(DeepSyntax, MillionTermExpressionsAreParsedAndFreed) {
    const std::pair<std::string, std::string> scripts[] = {
        {"sum", "void main() {\n    int x = 1" + repeated(" + 1", 999999) + ";\n}\n"},
        {"calls", "void main() {\n    f" + repeated("()", 1000000) + ";\n}\n"},
    };
    for (const auto& [name, script] : scripts) {
        SCOPED_TRACE(name);
        const CliResult result = run("million_" + name, "zoq", {"-q", "-c", "game.zoq"}, script, 300);
        EXPECT_LT(result.exit_code, 128) << result.err;
        EXPECT_EQ(result.err.find("Nesting"), std::string::npos) << result.err;
    }
}

// An else-if chain is a list of branches, not nesting.
TEST(DeepSyntax, LongElseIfChainsAreNoNesting) {
    CliResult dumped = run("else_if_ast", "zoq_ast_dump", {"game.zoq"}, else_if_chain(1200));
    EXPECT_EQ(dumped.exit_code, 0) << dumped.err;
    EXPECT_EQ(count_of(dumped.out, "IfStmt"), 1200u);
    EXPECT_EQ(dumped.out.find("Nesting"), std::string::npos);

    CliResult declared = run("else_if_declarations", "zoq_semantic_dump", {"game.zoq"}, else_if_chain(100000));
    EXPECT_EQ(declared.exit_code, 0) << declared.err;
    EXPECT_EQ(declared.out.rfind("function void main() body -> zoq_main\nmain declared\n", 0), 0u);
    EXPECT_EQ(declared.out.find("error"), std::string::npos);
}

// Past the bound, "Nesting is too deep" is the one diagnostic, and the dump
// tools fail.
TEST(DeepSyntax, TooDeepNestingIsTheOnlyDiagnostic) {
    const std::pair<std::string, std::string> scripts[] = {
        {"ifs", "void main() {\n    int x = 0;\n" + repeated("    if (x == 0)\n", 1200) + "    x = 1;\n}\n"},
        {"parentheses", "int f() { return " + repeated("(", 1200) + "1" + repeated(")", 1200) + "; }\n"},
        {"blocks", "void main() " + repeated("{", 1200) + repeated("}", 1200) + "\n"},
    };
    for (const auto& [name, script] : scripts) {
        SCOPED_TRACE(name);
        CliResult dumped = run("deep_ast_" + name, "zoq_ast_dump", {"game.zoq"}, script);
        EXPECT_EQ(dumped.exit_code, 1);
        EXPECT_EQ(count_of(dumped.out, ": Nesting is too deep"), 1u);
        EXPECT_EQ(count_of(dumped.out, "[Compiling "), 1u); // every diagnostic line has one

        CliResult declared = run("deep_declarations_" + name, "zoq_semantic_dump", {"game.zoq"}, script);
        EXPECT_EQ(declared.exit_code, 1);
        EXPECT_EQ(count_of(declared.out, "front end "), 1u) << declared.out;
        EXPECT_EQ(count_of(declared.out, "Nesting is too deep"), 1u) << declared.out;
    }
}

} // namespace
