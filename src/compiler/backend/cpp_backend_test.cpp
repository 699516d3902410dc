#include <gtest/gtest.h>

#include <stdexcept>

#include "backend/backend_test_support.h"
#include "backend/cpp_backend.h"
#include "backend/cpp_string_literal.h"
#include "backend/declaration_ordering.h"
#include "backend/generation_context.h"
#include "backend/main_unit_emitter.h"
#include "backend/protected_literals.h"

namespace ZOQ::Compiler {
namespace {

// Writes one line per declaration, each name as a string literal, through a
// literal table like the real emitter; or throws, or writes nothing.
class FakeEmitter : public MainUnitEmitter {
public:
    enum class Mode { write, throw_logic_error, write_nothing } mode = Mode::write;
    size_t unit_count = 0;
    std::string header_name;
    int text_calls = 0;
    int unit_calls = 0;
    std::vector<uint64_t> global_orders;

    std::string emit_program_text(const ProgramEmission& emission) override {
        ++text_calls;
        return write(emission);
    }

    ProgramUnits emit_program_units(const ProgramEmission& emission, const std::string& header,
                                    uint64_t units) override {
        ++unit_calls;
        header_name = header;
        ProgramUnits out;
        out.main_text = write(emission);
        out.header_text = "header";
        out.first_unit = "first";
        out.units.assign(unit_count, "unit");
        out.unit_count = units;
        return out;
    }

private:
    std::string write(const ProgramEmission& emission) {
        if (mode == Mode::throw_logic_error) throw std::logic_error("internal compiler error: no ZOQ IR for test");
        if (mode == Mode::write_nothing) return "";
        ProtectedLiteralTable table;
        emission.context.literal_table = &table;
        std::string text = emit_literal_table_declarations(emission.context);
        write_nodes(emission.declarations, emission.context, text);
        for (const GlobalDefinition& global : globals_in_initialization_order(emission.declarations))
            global_orders.push_back(global.variable->initialization_order);
        text += emit_literal_tables(table, emission.context);
        insert_literal_declarations(table, text, "", emission.context);
        emission.context.literal_table = nullptr;
        return text;
    }

    static void write_nodes(const std::vector<ProgramDeclaration>& nodes, GenerationContext& context,
                            std::string& text) {
        for (const ProgramDeclaration& node : nodes) {
            text += std::to_string(int32_t(node.kind)) + " ";
            if (node.function) text += cpp_string_literal(node.function->name, context);
            if (node.class_declaration) text += cpp_string_literal(node.class_declaration->name, context);
            for (const IrStatement* variable : node.variables) text += cpp_string_literal(variable->text, context);
            text += "\n";
            write_nodes(node.children, context, text);
        }
    }
};

struct Generation {
    IndexedScript script;
    FakeEmitter emitter;
    BackendRequest request;

    explicit Generation(const std::string& text) : script(index_script(text)) {
        request.program = &script.analysed.program;
        request.model = &script.analysed.model;
        request.index = &script.index;
        request.emitter = &emitter;
    }

    GeneratedProgram run() { return CppBackend().generate_program(request); }
};

std::vector<std::string> messages(const GeneratedProgram& result) {
    std::vector<std::string> out;
    for (const Diagnostic& diagnostic : result.diagnostics) out.push_back(diagnostic.message);
    return out;
}

TEST(CppBackend, ProgramWithoutEntryPoint) {
    Generation generation("void helper() {}");
    const GeneratedProgram result = generation.run();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(messages(result),
              (std::vector<std::string>{"native backend cannot compile a module without an executable entry point"}));
    EXPECT_EQ(generation.emitter.unit_calls + generation.emitter.text_calls, 0);

    generation.request.scripting_api = true;
    EXPECT_TRUE(generation.run().ok);
    EXPECT_EQ(generation.emitter.header_name, "zoq_scripting_api.hpp");
}

TEST(CppBackend, UnitModeTakesTheUnitsOnlyWhenThereAreSeveral) {
    Generation generation("int g = 1;\nnamespace N { class C {} }\nvoid main() {}");
    generation.request.units = 3;
    GeneratedProgram result = generation.run();
    ASSERT_TRUE(result.ok) << messages(result).at(0);
    EXPECT_EQ(generation.emitter.header_name, "zoq_program.hpp");
    EXPECT_EQ(result.main_text, "1 \"g\"\n4 \n2 \"C\"\n0 \"main\"\n");
    EXPECT_TRUE(result.header_text.empty() && result.unit_texts.empty());
    generation.emitter.unit_count = 2;
    result = generation.run();
    EXPECT_EQ(result.header_text, "header");
    EXPECT_EQ(result.unit_texts, (std::vector<std::string>{"first", "unit", "unit"}));
}

TEST(CppBackend, ScriptNativeBlockMakesOneText) {
    Generation generation("scriptcpp int add(int a, int b) { return a + b; }\nvoid main() {}");
    EXPECT_TRUE(generation.run().ok);
    EXPECT_EQ(generation.emitter.text_calls, 1);
    for (IrFunction& function : generation.script.index.functions) function.internal = true;
    EXPECT_TRUE(generation.run().ok);
    EXPECT_EQ(generation.emitter.unit_calls, 1);
}

TEST(CppBackend, BodyCheckReportsTheFirstFailingFunction) {
    Generation generation("void a() {}\nvoid b() {}\nvoid main() {}");
    for (const char* name : {"a", "b"}) {
        IrFunction& function = const_cast<IrFunction&>(function_named(generation.script.index, name));
        function.body_lowered = false;
    }
    EXPECT_EQ(messages(generation.run()), (std::vector<std::string>{"ZOQ IR body was not lowered for 'a'"}));
    IrFunction& a = const_cast<IrFunction&>(function_named(generation.script.index, "a"));
    a.is_import = true; // imports are passed over
    EXPECT_EQ(messages(generation.run()), (std::vector<std::string>{"ZOQ IR body was not lowered for 'b'"}));
    IrFunction& b = const_cast<IrFunction&>(function_named(generation.script.index, "b"));
    b.body_lowered = true;
    b.body.children.emplace_back().expressions.emplace_back().kind = ir_binary;
    b.body.children.back().kind = ir_expression;
    b.body.children.back().expressions.back().operands.emplace_back(); // kind 12
    EXPECT_EQ(messages(generation.run()), (std::vector<std::string>{"ZOQ IR contains an unsupported node in 'b'"}));
    EXPECT_EQ(generation.emitter.unit_calls, 0);
}

TEST(CppBackend, LogicErrorsBecomeDiagnostics) {
    Generation generation("void f() {}\nvoid main() {}");
    generation.emitter.mode = FakeEmitter::Mode::throw_logic_error;
    GeneratedProgram result = generation.run();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(messages(result), (std::vector<std::string>{"internal compiler error: no ZOQ IR for test"}));
    EXPECT_EQ(result.diagnostics[0].file, "");
    EXPECT_EQ(result.diagnostics[0].severity, Diagnostic::error);

    generation.emitter.mode = FakeEmitter::Mode::write_nothing;
    EXPECT_EQ(messages(generation.run()), (std::vector<std::string>{"C++ compatibility backend produced no source"}));

    generation.emitter.mode = FakeEmitter::Mode::write;
    const_cast<IrFunction&>(function_named(generation.script.index, "f")).declaration = nullptr;
    EXPECT_EQ(messages(generation.run()),
              (std::vector<std::string>{"internal compiler error: no ZOQ IR for function f"}));

    generation.request.order_global_initializers = [](const StatementList&, const DeclarationIndex&,
                                                      std::vector<Diagnostic>&) -> GlobalInitializationPlan {
        throw std::out_of_range("unordered_map::at");
    };
    EXPECT_EQ(messages(generation.run()), (std::vector<std::string>{"unordered_map::at"}));
}

TEST(CppBackend, GlobalInitializationOrderReachesTheEmitter) {
    Generation generation("int a = b;\nint b = 1;\nvoid main() {}");
    generation.request.order_global_initializers = [](const StatementList& program, const DeclarationIndex&,
                                                      std::vector<Diagnostic>&) {
        GlobalInitializationPlan plan;
        plan[dynamic_cast<const VarDeclStmt*>(program[0].get())].order = 1;
        plan[dynamic_cast<const VarDeclStmt*>(program[1].get())].order = 0;
        return plan;
    };
    ASSERT_TRUE(generation.run().ok);
    EXPECT_EQ(generation.emitter.global_orders, (std::vector<uint64_t>{0, 1}));

    generation.request.order_global_initializers = [](const StatementList&, const DeclarationIndex&,
                                                      std::vector<Diagnostic>& diagnostics) {
        Diagnostic& error = diagnostics.emplace_back();
        error.severity = Diagnostic::error;
        error.message = "global initializer dependency cannot be resolved for 'a'";
        return GlobalInitializationPlan{};
    };
    EXPECT_EQ(messages(generation.run()),
              (std::vector<std::string>{"global initializer dependency cannot be resolved for 'a'"}));
}

TEST(CppBackend, SameProgramGivesTheSameText) {
    Generation generation("int g;\nclass C {}\nvoid main() {}");
    const GeneratedProgram debug = generation.run();
    EXPECT_EQ(debug.main_text, generation.run().main_text);
    EXPECT_EQ(debug.main_text.find("__zoq_literals"), std::string::npos);

    generation.request.release = true;
    generation.request.literal_seed = 99;
    const GeneratedProgram release = generation.run();
    ASSERT_TRUE(release.ok);
    EXPECT_EQ(release.main_text, generation.run().main_text);
    EXPECT_NE(release.main_text.find("::__zoq_literals_2()"), std::string::npos);
    EXPECT_NE(release.main_text.find("const char* __zoq_literals_2();\n"), std::string::npos);
    generation.request.literal_seed.reset();
    EXPECT_NE(release.main_text, generation.run().main_text);
}

} // namespace
} // namespace ZOQ::Compiler
