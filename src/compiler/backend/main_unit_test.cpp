#include "backend/main_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "backend/generation_context.h"
#include "registry/compiler_options.h"

namespace ZOQ::Compiler {
namespace {

ProgramDeclaration function_declaration(IrFunction& function) {
    ProgramDeclaration declaration;
    declaration.kind = declaration_function;
    declaration.function = &function;
    return declaration;
}

IrFunction function(const char* name, const char* type, bool defined = true) {
    IrFunction record;
    record.name = name;
    record.return_type_text = type;
    record.has_definition = defined;
    return record;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ProgramEntry, MainCallKeepsTheStatusOfIntegerResults) {
    const std::pair<const char*, bool> types[] = {
        {"int", true}, {"int64", true}, {"uint", true}, {"void", false}, {"float", false}};
    for (const auto& [type, kept] : types) {
        IrFunction main_function = function("main", type);
        const std::string text = emit_program_entry({function_declaration(main_function)});
        EXPECT_EQ(holds(text, "[] { return static_cast<int>(zoq_main()); }"), kept) << type;
        EXPECT_EQ(holds(text, "[] { zoq_main(); return 0; }"), !kept) << type;
    }
}

TEST(ProgramEntry, OnlyTheFirstMatchingTopLevelOnExitIsHooked) {
    IrFunction with_parameter = function("on_exit", "void");
    with_parameter.parameters.emplace_back();
    IrFunction returning_int = function("on_exit", "int");
    IrFunction undefined = function("on_exit", "void", false);
    IrFunction matching = function("on_exit", "void");
    IrFunction second = function("on_exit", "void");
    const std::string hook = ", zoq_release_globals, static_cast<void (*)()>(&on_exit));\n";
    EXPECT_FALSE(holds(emit_program_entry({function_declaration(with_parameter), function_declaration(returning_int),
                                           function_declaration(undefined)}),
                       hook));
    ProgramDeclaration space;
    space.kind = declaration_namespace;
    space.children.push_back(function_declaration(matching));
    EXPECT_FALSE(holds(emit_program_entry({space}), hook));
    const std::string text = emit_program_entry({function_declaration(matching), function_declaration(second)});
    EXPECT_EQ(text.find(hook), text.rfind(hook));
    EXPECT_TRUE(holds(text, hook));
}

TEST(RuntimePreamble, SettingsStackLineAndChdirFollowTheirSwitches) {
    CompilerOptions options;
    std::string text = emit_runtime_preamble(false, false, options);
    EXPECT_TRUE(holds(text, "#define ZOQ_APPLICATION_CONSOLE 0\n"));
    EXPECT_TRUE(holds(text, "static constexpr bool console_application = false;\n"));
    EXPECT_TRUE(holds(text, "inline const bool __zoq_source_call_frame_settings = "
                            "::ZOQ_NativeExecution::configure_call_frames(0, 10);\n"
                            "inline const bool __zoq_source_entry_settings = "
                            "::ZOQ_NativeExecution::configure_nested_entries(10000);\n"
                            "namespace ZOQ_Generated_Runtime {\n"));
    EXPECT_TRUE(holds(text, "        start_program(false, console_application);\n    }\n};\nstatic EarlyRuntimeGuard "
                            "early_runtime_guard;\n}\n\n"));
    options.max_stack_size = 8192;
    options.max_nested_calls = -1;
    text = emit_runtime_preamble(true, true, options);
    EXPECT_TRUE(holds(text, "#define ZOQ_APPLICATION_CONSOLE 1\n"));
    EXPECT_TRUE(holds(text, "__zoq_source_stack_settings = ::ZOQ_NativeExecution::configure_stack(8192, 4096);\n"));
    EXPECT_TRUE(holds(text, "        ::ZOQ_NativeExecution::configure_nested_entries(-1);\n"
                            "        ::ZOQ_NativeExecution::configure_stack(8192, 4096);\n"));
    EXPECT_TRUE(holds(text, "        start_program(true, console_application);\n"));
}

TEST(RuntimePreamble, StackProfileTextFollowsTheStackLineOnlyWhenTheStackIsLimited) {
    const std::string tables = "inline constexpr ::ZOQ_NativeExecution::stack_profile zoq_stack_profile_1 = {};\n";
    CompilerOptions options;
    EXPECT_FALSE(holds(emit_runtime_preamble(false, false, options, tables), tables));
    options.max_stack_size = 8192;
    const std::string text = emit_runtime_preamble(false, false, options, tables);
    EXPECT_TRUE(holds(text, "::ZOQ_NativeExecution::configure_stack(8192, 4096);\n" + tables +
                                "namespace ZOQ_Generated_Runtime {\n"));
    EXPECT_EQ(text.find(tables), text.rfind(tables)); // not in the early runtime guard
}

TEST(MainUnit, MissingWritersStopTheEmissionAndTheLibraryHasNoEntry) {
    IrFunction main_function = function("main", "void");
    const std::vector<ProgramDeclaration> declarations{function_declaration(main_function)};
    GenerationContext context;
    EXPECT_THROW(CppMainUnit().emit_program_text({declarations, true, false, context}), std::logic_error);
    EXPECT_EQ(context.literal_table, nullptr);

    DeclarationWriters writers;
    writers.prototype = [](IrFunction&, GenerationContext&) { return std::string("void zoq_main();\n"); };
    writers.forward_declaration = [](IrFunction&, GenerationContext&) { return std::string(); };
    writers.definition = [](IrFunction&, GenerationContext&) { return std::string("void zoq_main() {}\n"); };
    const std::string program = CppMainUnit(writers).emit_program_text({declarations, true, false, context});
    EXPECT_TRUE(holds(program, "int main(int argc, char** argv)"));
    EXPECT_TRUE(holds(program, "static void zoq_release_globals() noexcept { }\n"));
    EXPECT_EQ(program, CppMainUnit(writers).emit_program_units({declarations, true, false, context}, "", 0).main_text);
    context.scripting_api = true;
    const std::string library = CppMainUnit(writers).emit_program_text({declarations, true, false, context});
    EXPECT_FALSE(holds(library, "zoq_program_entry"));
    EXPECT_FALSE(holds(library, "zoq_release_globals"));
    EXPECT_FALSE(holds(library, "zoq_gc_shutdown_collection"));
}

// A main returning `type` and a function whose definition pads the main unit
// to `length` bytes, divided on request into two units.
ProgramUnits padded_program(size_t length, const char* type, std::string* single_text = nullptr) {
    IrFunction main_function = function("main", type);
    main_function.return_type = type;
    IrFunction padding = function("padding", "void");
    const std::vector<ProgramDeclaration> declarations{function_declaration(padding),
                                                       function_declaration(main_function)};
    size_t pad = 0;
    DeclarationWriters writers;
    writers.prototype = writers.forward_declaration = [](IrFunction&, GenerationContext&) { return std::string(); };
    writers.definition = [&](IrFunction& record, GenerationContext&) {
        return record.name == "main" ? std::string("void zoq_main() {}") : std::string(pad, ' ');
    };
    GenerationContext context;
    CppMainUnit emitter(writers);
    pad = length - emitter.emit_program_text({declarations, true, false, context}).size();
    if (single_text) *single_text = emitter.emit_program_text({declarations, true, false, context});
    return emitter.emit_program_units({declarations, true, false, context}, "zoq_program.hpp", 2);
}

TEST(MainUnit, ProgramsFromOneMebibyteOnAreDivided) {
    std::string single_text;
    const ProgramUnits below = padded_program(1048575, "int", &single_text);
    EXPECT_EQ(below.main_text.size(), 1048575u);
    EXPECT_EQ(below.main_text, single_text);
    EXPECT_TRUE(below.header_text.empty() && below.first_unit.empty() && below.units.empty());

    const ProgramUnits divided = padded_program(1048576, "int64_t", &single_text);
    EXPECT_EQ(divided.main_text, single_text);
    EXPECT_TRUE(divided.header_text.starts_with("#pragma once\n"));
    ASSERT_EQ(divided.units.size(), 2u);
    const std::string prefix = divided.main_text.substr(0, divided.main_text.find("namespace ZOQ_Generated_Runtime"));
    for (const std::string* unit : {&divided.first_unit, &divided.units[0], &divided.units[1]})
        EXPECT_TRUE(unit->starts_with(prefix + "#include \"zoq_program.hpp\"\n\n"));
    EXPECT_TRUE(holds(divided.first_unit, "\nint64_t zoq_main();\n\nstatic int zoq_program_entry("));
    EXPECT_EQ(divided.units[1], prefix + "#include \"zoq_program.hpp\"\n\nvoid zoq_main() {}\n\n");
    EXPECT_FALSE(holds(divided.units[0], "zoq_program_entry"));
}

// Classes are written by name, so the order is visible in the text.
struct ClassProgram {
    std::deque<ClassDeclaration> classes;
    std::deque<IrStatement> fields;
    std::vector<ProgramDeclaration> declarations;

    ClassDeclaration& add(const char* name, std::vector<std::string> bases = {},
                          std::vector<std::string> field_types = {}) {
        ClassDeclaration& record = classes.emplace_back();
        record.name = record.cpp_name = name;
        record.bases = std::move(bases);
        for (const std::string& type : field_types) {
            IrStatement& field = fields.emplace_back();
            field.type_text = type;
            record.members.emplace_back().fields.push_back(&field);
        }
        ProgramDeclaration& declaration = declarations.emplace_back();
        declaration.kind = declaration_class;
        declaration.class_declaration = &record;
        return record;
    }

    std::string order() {
        DeclarationWriters writers;
        writers.script_class = [](ClassDeclaration& record, GenerationContext&) { return "class " + record.name; };
        writers.methods = [](ClassDeclaration&, GenerationContext&) { return std::string(); };
        GenerationContext context;
        std::string text = CppMainUnit(writers).emit_program_text({declarations, false, false, context});
        std::string out;
        for (size_t at = text.find("class "); at != std::string::npos; at = text.find("class ", at + 1)) {
            const std::string name = text.substr(at + 6, text.find('\n', at) - at - 6);
            if (!name.ends_with(";")) out += name + " "; // forward declarations left out
        }
        return out;
    }
};

TEST(MainUnit, ClassesFollowTheClassesTheyNeedComplete) {
    struct Case {
        std::vector<std::vector<std::string>> classes; // name, base, field types...
        const char* order;
    };
    const Case cases[] = {
        {{{"B", "A"}, {"A", ""}}, "A B "},
        {{{"X", "", "Y"}, {"Y", "", "X"}}, "X Y "},
        {{{"H", "", "zoq_handle<K>", "zoq_array<K>"}, {"K", ""}}, "H K "},
        {{{"C", "", " const ::D &"}, {"D", "", "const const E"}, {"E", ""}}, "D E C "},
        {{{"Z", "::W"}, {"Y", "Z"}, {"W", ""}}, "W Z Y "},
    };
    for (const Case& c : cases) {
        ClassProgram program;
        for (const std::vector<std::string>& shape : c.classes) {
            std::vector<std::string> bases;
            if (!shape[1].empty()) bases.push_back(shape[1]);
            program.add(shape[0].c_str(), bases, {shape.begin() + 2, shape.end()});
        }
        EXPECT_EQ(program.order(), c.order) << c.order;
    }
}

TEST(MainUnit, RegistrationsCollectorAndGlobals) {
    ClassProgram program;
    program.add("Player");
    std::deque<IrStatement> globals(4);
    const char* names[] = {"late", "printf", "errno", "library"};
    const uint64_t orders[] = {3, 1, 2, 0};
    for (size_t i = 0; i < globals.size(); ++i) {
        globals[i].text = names[i];
        globals[i].is_global = true;
        globals[i].initialization_order = orders[i];
    }
    globals[3].provided_by_library = true;
    ProgramDeclaration space;
    space.kind = declaration_namespace;
    space.name = "n";
    space.children.emplace_back().kind = declaration_variables;
    space.children.back().variables = {&globals[1]};
    ProgramDeclaration top;
    top.kind = declaration_variables;
    top.variables = {&globals[0], &globals[2], &globals[3]};
    program.declarations.insert(program.declarations.begin(), top);
    program.declarations.push_back(space);
    DeclarationWriters writers;
    writers.script_class = [](ClassDeclaration&, GenerationContext&) { return std::string("class Player {};"); };
    writers.methods = [](ClassDeclaration&, GenerationContext&) { return std::string(); };
    writers.global = [](IrStatement& global, GenerationContext&) { return "int " + global.text + ";"; };
    GenerationContext context;
    const std::string text = CppMainUnit(writers).emit_program_text({program.declarations, false, false, context});
    EXPECT_TRUE(holds(text, "class Player {};\n\nnamespace n {\n}\nstatic const bool zoq_serializable_Player = "
                            "::zoq_serialization::register_script_class<::Player>(\"Player\");\n\n"));
    EXPECT_TRUE(holds(text, "static ::ZOQ_GC::shutdown_collection zoq_gc_shutdown_collection;\n\n"
                            "namespace n {\nint printf;\n}\nint errno;\nint late;\n"
                            "static void zoq_release_globals() noexcept { ::zoq_release_global(::late); "
                            "::zoq_release_global(::zoq_global_errno); ::zoq_release_global(::library); "
                            "::zoq_release_global(::n::zoq_global_printf); }\n\n"));
}

TEST(MainUnit, HostGlueOnlyWhereTheBuildDefinesDynamicScripting) {
    ClassProgram program;
    program.add("Player");
    program.add("Room");
    DeclarationWriters writers;
    writers.script_class = [](ClassDeclaration& record, GenerationContext&) { return "class " + record.name + " {};"; };
    writers.methods = [](ClassDeclaration&, GenerationContext&) { return std::string(); };
    for (const bool release : {false, true}) {
        GenerationContext context;
        context.release = release;
        const std::string glued = CppMainUnit(writers).emit_program_text({program.declarations, false, false, context});
        context.dynamic_scripting = false;
        const std::string plain = CppMainUnit(writers).emit_program_text({program.declarations, false, false, context});
        // Each converter names its own class alone.
        EXPECT_TRUE(holds(glued, "source_object_converter<::Player>("));
        EXPECT_TRUE(holds(glued, "source_object_converter<const ::Room>("));
        // The program is the same but for the glue's literals, the glue one
        // comment line.
        const std::string runtime = "namespace ZOQ_Generated_Runtime {";
        const std::string opening = "\n#ifdef ZOQ_DYNAMIC_SCRIPTING\n// The compiled program";
        const std::string note = "\n// No host glue: this build does not define ZOQ_DYNAMIC_SCRIPTING.\n";
        const size_t glue = glued.find(opening), noted = plain.find(note);
        ASSERT_NE(glue, std::string::npos);
        ASSERT_NE(noted, std::string::npos);
        EXPECT_EQ(plain.substr(plain.find(runtime), noted - plain.find(runtime)),
                  glued.substr(glued.find(runtime), glue - glued.find(runtime)))
            << release;
        EXPECT_FALSE(holds(plain, "ZOQ_Scripting_Internal")) << release;
        EXPECT_FALSE(holds(plain, "#ifdef ZOQ_DYNAMIC_SCRIPTING")) << release;
    }
}

} // namespace
} // namespace ZOQ::Compiler

namespace ZOQ::Compiler {
namespace {

// Positions of the parts in the text, -1 for an absent one.
std::vector<long> positions(const std::string& text, const std::vector<std::string>& parts) {
    std::vector<long> out;
    for (const std::string& part : parts) {
        const size_t at = text.find(part);
        out.push_back(at == std::string::npos ? -1 : long(at));
    }
    return out;
}

TEST(MainUnit, DefinitionsFollowTheNativeBodyMode) {
    IrFunction first = function("first", "void"), inner = function("inner", "void"), last = function("last", "void");
    IrFunction declared = function("declared", "void", false);
    ClassDeclaration shape;
    shape.name = "Shape";
    ProgramDeclaration space;
    space.kind = declaration_namespace;
    space.name = "N";
    space.children.push_back(function_declaration(inner));
    ProgramDeclaration class_node, stray;
    class_node.kind = declaration_class;
    class_node.class_declaration = &shape;
    stray.kind = declaration_empty;
    const std::vector<ProgramDeclaration> declarations{
        function_declaration(first), space, class_node, stray, function_declaration(declared),
        function_declaration(last)};
    DeclarationWriters writers;
    const auto line = [](const char* tag) {
        return [tag](IrFunction& record, GenerationContext&) { return tag + record.name; };
    };
    writers.prototype = line("prototype ");
    writers.forward_declaration = line("forward ");
    writers.definition = line("definition ");
    writers.script_class = [](ClassDeclaration& record, GenerationContext&) { return "class " + record.name; };
    writers.methods = [](ClassDeclaration& record, GenerationContext&) { return "methods " + record.name; };
    GenerationContext context;
    const auto emitted = [&] { return CppMainUnit(writers).emit_program_text({declarations, true, false, context}); };

    const std::string grouped = emitted();
    EXPECT_EQ(positions(grouped, {"prototype declared", "class Shape", "forward declared", "definition declared"})[3],
              -1);
    const auto order =
        positions(grouped, {"prototype first", "class Shape", "forward first", "namespace N {\ndefinition inner\n}\n",
                            "methods Shape\n\n", "definition first\n\n;\n\ndefinition last", "zoq_program_entry"});
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) && order.front() >= 0) << grouped;

    first.native_body = true;
    const std::string in_order = emitted();
    const auto native_order =
        positions(in_order, {"definition first\n\nnamespace N {\ndefinition inner\n}\n\n\nmethods Shape\n;\n\n"
                             "definition last",
                             "zoq_program_entry"});
    EXPECT_TRUE(std::is_sorted(native_order.begin(), native_order.end()) && native_order.front() >= 0) << in_order;
}

} // namespace
} // namespace ZOQ::Compiler
