// The main unit of a small program in both entry forms, debug and release,
// against tests/backend/main_units.golden; ZOQ_UPDATE_GOLDEN=1 rewrites it
// after the difference has been checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/generation_context.h"
#include "backend/main_unit.h"
#include "backend/protected_literals.h"
#include "backend/unit_split.h"

namespace ZOQ::Compiler {
namespace {

const std::string filler = "/*" + std::string(unit_split_threshold, '.') + "*/";

// namespace game { class Player; int score(); int level; }  class Item;
// int count;  int main();  void helper();  ;
struct Fixture {
    std::deque<IrFunction> functions;
    std::deque<IrStatement> variables;
    std::deque<ClassDeclaration> classes;
    std::deque<TypeDeclaration> types;
    std::vector<ProgramDeclaration> tree;

    IrFunction& function(const char* name, const char* type, const char* file) {
        IrFunction& record = functions.emplace_back();
        record.name = name;
        record.return_type = record.return_type_text = type;
        record.has_definition = true;
        record.file = file;
        return record;
    }
    ProgramDeclaration entry(int32_t kind) {
        ProgramDeclaration declaration;
        declaration.kind = kind;
        return declaration;
    }
    ProgramDeclaration function_entry(IrFunction& record) {
        ProgramDeclaration declaration = entry(declaration_function);
        declaration.function = &record;
        return declaration;
    }
    ProgramDeclaration global_entry(const char* name, uint64_t order) {
        IrStatement& record = variables.emplace_back();
        record.text = name;
        record.type_text = "int";
        record.is_global = true;
        record.initialization_order = order;
        ProgramDeclaration declaration = entry(declaration_variables);
        declaration.variables.push_back(&record);
        return declaration;
    }
    ProgramDeclaration class_entry(const char* name, const char* file) {
        ClassDeclaration& record = classes.emplace_back();
        record.name = record.cpp_name = name;
        record.file = file;
        record.members.emplace_back().method = &function("use", "void", file);
        record.members.back().method->is_method = true;
        ProgramDeclaration declaration = entry(declaration_class);
        declaration.class_declaration = &record;
        return declaration;
    }

    Fixture() {
        ProgramDeclaration space = entry(declaration_namespace);
        space.name = "game";
        space.children.push_back(class_entry("Player", "b.zoq"));
        space.children.push_back(function_entry(function("score", "int", "a.zoq")));
        space.children.push_back(global_entry("level", 2));
        TypeDeclaration& mode = types.emplace_back();
        mode.name = "Mode";
        ProgramDeclaration type = entry(declaration_type);
        type.type_declaration = &mode;
        space.children.push_back(type);
        tree.push_back(space);
        tree.push_back(class_entry("Item", "a.zoq"));
        tree.push_back(global_entry("count", 1));
        tree.push_back(function_entry(function("main", "int", "a.zoq")));
        tree.push_back(function_entry(function("helper", "void", "b.zoq")));
        tree.push_back(entry(declaration_empty));
    }
};

DeclarationWriters writers(bool large) {
    DeclarationWriters result;
    const auto prototype = [](IrFunction& record, GenerationContext&) {
        return record.name == "main" ? std::string() : record.return_type + " " + record.name + "();";
    };
    result.prototype = prototype;
    result.forward_declaration = prototype;
    result.definition = [large](IrFunction& record, GenerationContext& context) {
        const std::string name = record.name == "main" ? "zoq_main" : record.name;
        std::string body = record.return_type == "void" ? "" : " return 0;";
        if (record.name == "helper")
            body =
                " ::println(string(" + emit_protected_literal("\"helper\"", context) + ")); " + (large ? filler : "");
        return record.return_type + " " + name + "() {" + body + " }";
    };
    result.global = [](IrStatement& variable, GenerationContext&) { return "int " + variable.text + " = 1;"; };
    result.script_class = [](ClassDeclaration& record, GenerationContext&) {
        return "class " + record.cpp_name + " { public: void use(); };";
    };
    result.method = [](IrFunction& method, ClassDeclaration& record, GenerationContext& context) {
        return std::string(context.unit_definitions ? "" : "inline ") + "void " + record.cpp_name + "::" + method.name +
               "() {}";
    };
    result.construction = [](ClassDeclaration& record, GenerationContext& context) {
        return std::string(context.unit_definitions ? "" : "inline ") + record.cpp_name + "::" + record.cpp_name +
               "() {}\n\n";
    };
    result.methods = [method = result.method, construction = result.construction](ClassDeclaration& record,
                                                                                  GenerationContext& context) {
        return construction(record, context) + method(*record.members[0].method, record, context) + "\n";
    };
    result.type = [](TypeDeclaration& type, GenerationContext&) { return "enum class " + type.name + " {};"; };
    return result;
}

std::string main_units(bool release, bool units) {
    Fixture fixture;
    GenerationContext context;
    context.release = release;
    context.random = LiteralRandomSource(7);
    CppMainUnit emitter(writers(units));
    const ProgramEmission emission{fixture.tree, false, true, context};
    if (!units) return emitter.emit_program_text(emission);
    const ProgramUnits result = emitter.emit_program_units(emission, "zoq_program.hpp", 2);
    std::string text = "---- header\n" + result.header_text + "---- first unit\n" + result.first_unit;
    for (const std::string& unit : result.units) text += "---- unit\n" + unit;
    return text;
}

std::string without_filler(std::string text) {
    for (size_t at; (at = text.find(filler)) != std::string::npos;) text.replace(at, filler.size(), "/* 1 MiB */");
    return text;
}

TEST(MainUnitGolden, SingleTextAndUnitsDebugAndRelease) {
    std::string text;
    for (const bool units : {false, true})
        for (const bool release : {false, true})
            text += std::string("==== ") + (units ? "units" : "single text") + (release ? " release" : " debug") +
                    "\n" + without_filler(main_units(release, units));
    const std::filesystem::path golden =
        std::filesystem::path(ZOQ_SOURCE_DIR) / "tests" / "backend" / "main_units.golden";
    if (std::getenv("ZOQ_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
    std::ifstream in(golden, std::ios::binary);
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str());
}

} // namespace
} // namespace ZOQ::Compiler
