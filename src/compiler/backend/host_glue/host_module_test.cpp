// The host glue of a small program in both forms, against
// tests/backend/host_glue.golden (ZOQ_UPDATE_GOLDEN=1 rewrites it after the
// difference has been checked), and its table and splice helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/generation_context.h"
#include "backend/host_glue/host_module.h"
#include "frontend/ast_stmt.h"
#include "registry/bridge_tables.h"
#include "registry/compiler_options.h"

namespace ZOQ::Compiler {
namespace {

// Owns the records of a hand-built program. The tree, the class members and the declaration links
// hold pointers into these containers, so they are deques: emplace_back leaves earlier elements in
// place, where a growing vector would move them. Returning a Program by value keeps the pointers
// good, but a copy would still point into its source.
struct Program {
    std::deque<IrFunction> functions;
    std::deque<IrStatement> fields;
    std::deque<ClassDeclaration> classes;
    std::deque<TypeDeclaration> types;
    std::deque<FuncDeclStmt> nodes;
    std::vector<ProgramDeclaration> tree;

    IrFunction& function(const char* name, const char* type, std::vector<std::pair<const char*, const char*>> params) {
        IrFunction& record = functions.emplace_back();
        record.name = name;
        record.return_type = record.return_type_text = type;
        record.has_definition = true;
        record.file = "game.zoq";
        // Lines follow the order of creation: in user_program the constructor gets 1, length 2 and
        // score 3, so a function added in between shifts the later positions.
        record.line = int32_t(functions.size());
        record.column = 1;
        for (const auto& [script, cpp] : params) {
            LoweredParameter& parameter = record.parameters.emplace_back();
            parameter.declared_type = script;
            parameter.cpp_type = cpp;
            // The parameter is already in the vector here, so names start at p1.
            parameter.name = "p" + std::to_string(record.parameters.size());
        }
        return record;
    }
    ProgramDeclaration entry(IrFunction& record) {
        ProgramDeclaration declaration;
        declaration.kind = declaration_function;
        declaration.function = &record;
        return declaration;
    }
    IrStatement* field(const char* name, const char* type) {
        IrStatement& record = fields.emplace_back();
        record.text = name;
        record.declared_type_text = type;
        return &record;
    }
};

// namespace game { shared class Point { int x; string name; int[] marks; Point(float, float); float length() const; }
//                  enum Mode { A = 1 } int score(int a, int b = 2); import void ping() from "other"; }
// class Item {}  int main();  void move(game::Point@ p);  void skip(?&in);  string __zoq_api_hidden();
Program user_program() {
    Program program;
    ClassDeclaration& point = program.classes.emplace_back();
    point.name = point.cpp_name = "Point";
    point.is_shared = true;
    point.shared_source = "shared class Point { int x; string name; int[] marks; }";
    point.implicit_default_construct = true;
    // One member entry carries all three fields, while each method below gets its own. The type of
    // name has a space at both ends, so type text that was not trimmed beforehand is covered too.
    point.members.emplace_back().fields = {program.field("x", "int"), program.field("name", " string "),
                                           program.field("marks", "int[]")};
    IrFunction& constructor = program.function("Point", "", {{"float", "float"}, {"float", "float"}});
    constructor.is_constructor = true;
    IrFunction& length = program.function("length", "float", {});
    length.is_const = true;
    point.members.emplace_back().method = &constructor;
    point.members.emplace_back().method = &length;
    ProgramDeclaration space;
    space.kind = declaration_namespace;
    space.name = "game";
    ProgramDeclaration point_entry;
    point_entry.kind = declaration_class;
    point_entry.class_declaration = &point;
    // push_back copies, so an entry has to be complete before it is added; the namespace likewise
    // goes into the tree only after its last child.
    space.children.push_back(point_entry);
    TypeDeclaration& mode = program.types.emplace_back();
    mode.name = "Mode";
    mode.values.emplace_back().name = "A";
    mode.values.back().has_constant = true;
    mode.values.back().constant = 1;
    ProgramDeclaration mode_entry;
    mode_entry.kind = declaration_type;
    mode_entry.type_declaration = &mode;
    space.children.push_back(mode_entry);
    IrFunction& score = program.function("score", "int", {{"int", "int"}, {"int", "int"}});
    // With parameter names and defaults, host_declaration_text gives int score(int p1, int p2 = 2)
    // for this record.
    score.parameters[1].default_text = "2";
    FuncDeclStmt& score_node = program.nodes.emplace_back();
    score_node.body = std::make_unique<BlockStmt>();
    // The body position, 4:9, differs from the record's own 3:1, so the two can be told apart.
    score_node.analysis.write().body_line = 4;
    score_node.analysis.write().body_column = 9;
    score_node.analysis.write().body_source_file = "game.zoq";
    score.declaration = &score_node;
    space.children.push_back(program.entry(score));
    IrFunction& ping = program.function("ping", "void", {});
    ping.is_import = true;
    ping.import_index = 0;
    ping.import_declaration = "import void ping() from \"other\";";
    space.children.push_back(program.entry(ping));
    program.tree.push_back(space);

    ClassDeclaration& item = program.classes.emplace_back();
    item.name = item.cpp_name = "Item";
    ProgramDeclaration item_entry;
    item_entry.kind = declaration_class;
    item_entry.class_declaration = &item;
    program.tree.push_back(item_entry);
    program.tree.push_back(program.entry(program.function("main", "int", {})));
    program.tree.push_back(
        program.entry(program.function("move", "void", {{"game::Point@", "zoq_handle<::game::Point>"}})));
    program.tree.push_back(program.entry(program.function("skip", "void", {{"?&in", "auto"}})));
    program.tree.push_back(program.entry(program.function("__zoq_api_hidden", "string", {})));
    return program;
}

// The bridge functions of the scripting-API library: a handle pool, a value
// codec, a held value, an array type and the release function.
Program scripting_api_library() {
    Program program;
    const std::pair<const char*, std::pair<const char*, const char*>> functions[] = {
        {"__zoq_api_get_sound", {"::pool_item", "uint64"}},
        {"__zoq_api_put_sound", {"uint64", "const ::pool_item&"}},
        {"__zoq_api_dec_vec", {"::packed_vec", "const ::string&"}},
        {"__zoq_api_enc_vec", {"::string", "const ::packed_vec&"}},
        {"__zoq_api_hvalue_7", {"::held_item", "uint64"}},
        {"__zoq_api_hval_7", {"uint64", "const ::held_item&"}},
        {"__zoq_api_vsize_8", {"::packed_vec", "::packed_vec"}},
        {"__zoq_api_release", {"void", "uint64"}},
        {"__zoq_api_length", {"float", "const ::packed_vec&"}},
    };
    // The "x" fills the parameter's script type, not its name; function() names it p1.
    for (const auto& [name, types] : functions)
        program.tree.push_back(program.entry(program.function(name, types.first, {{"x", types.second}})));
    return program;
}

BridgePublication library_publication() {
    BridgePublication publication;
    for (const char* name : {"__zoq_api_get_sound", "__zoq_api_dec_vec", "__zoq_api_hvalue_7", "__zoq_api_vsize_8"})
        publication.published_names[name] = std::string(name).substr(std::string(name).rfind('_') + 1);
    // api_directive_line fills in these markers: @@SIZE@@ from the function's return type, here
    // ::packed_vec, and @@FIELD:x@@ from the decayed type of its first parameter, here const
    // ::packed_vec&.
    publication.published_entries["__zoq_api_dec_vec"] = {"value", "1 vector\t@@SIZE@@"};
    publication.published_entries["__zoq_api_length"] = {"field", "1 vector\tfloat get_x() const|float x|@@FIELD:x@@"};
    return publication;
}

TEST(HostGlueGolden, UserProgramAndScriptingApiLibrary) {
    CompilerOptions& options = compiler_options();
    // The options are reached by reference and outlive the test, so the copy is put back before
    // the second form is generated; the two properties apply to the user form alone.
    const CompilerOptions saved = options;
    options.engine_properties = {{"MAX_NESTED_CALLS", 100}, {"INIT_STACK_SIZE", -1}};
    // Both forms share this context, so state the first call leaves in it reaches the second, and
    // swapping the calls could change the text.
    GenerationContext context;
    Program user = user_program();
    std::string text = "==== user program\n" + generate_host_module(user.tree, false, context);
    options = saved;
    publish_bridge_tables(library_publication());
    Program library = scripting_api_library();
    text += "==== scripting API library\n" + generate_host_module(library.tree, true, context);
    // The published tables outlive the test as well; emptying them keeps these names away from
    // later tests in the process.
    publish_bridge_tables({});
    // The engine's enum lines are the registry's; the golden keeps their place only.
    const size_t enums = text.find("    std::string script = ");
    text.replace(enums, text.find('\n', enums) - enums, "    std::string script = <enum directive lines>;");
    const std::filesystem::path golden =
        std::filesystem::path(ZOQ_SOURCE_DIR) / "tests" / "backend" / "host_glue.golden";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read back below.
    if (std::getenv("ZOQ_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
    std::ifstream in(golden, std::ios::binary);
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str());
}

TEST(HostGlue, FunctionTablesHoldAtMost64EntriesAndShareTheirCounter) {
    std::string entries;
    // 65 entries are one more than a table holds, which forces a second table with a single entry.
    for (int index = 0; index < 65; ++index) entries += "        entry(" + std::to_string(index) + ", 1),\n";
    uint64_t counter = 0;
    std::vector<std::string> names;
    const std::string tables = emit_host_function_tables(counter, entries, "t_", names);
    EXPECT_EQ(names, (std::vector<std::string>{"t_0", "t_1"}));
    EXPECT_NE(tables.find("    functions.push_back(entry(63, 1));\n}\nstatic void t_1("), std::string::npos);
    EXPECT_TRUE(tables.ends_with("    functions.push_back(entry(64, 1));\n}\n"));
    // Spaces, newlines and commas alone make no entry: no function is written and the counter
    // stays at 2, as the u_2 of the next call shows.
    EXPECT_EQ(emit_host_function_tables(counter, " ,\n\n , ,", "t_", names), "");
    // A last entry without comma or newline still counts, and its tab is kept.
    EXPECT_EQ(emit_host_function_tables(counter, "\tlast", "u_", names),
              "static void u_2(std::vector<ZOQ_Scripting_Internal::host_function>& functions) {\n"
              "    functions.push_back(\tlast);\n}\n");
    EXPECT_EQ(counter, 3u);
}

TEST(HostGlue, SplitFunctionTablesBecomeExternDefinitionsWithDeclarations) {
    // Each entry carries a string literal that looks like the end of one table and the start of
    // the next. Its line break is a backslash and an n, not a newline, so it must not split the
    // text.
    std::string entries;
    for (int index = 0; index < 65; ++index)
        entries += "        entry(\"}\\nstatic void \", " + std::to_string(index) + "),\n";
    uint64_t counter = 0;
    std::vector<std::string> names;
    const SplitHostTables split = split_host_function_tables(emit_host_function_tables(counter, entries, "t_", names));
    const std::string parameter = "(std::vector<ZOQ_Scripting_Internal::host_function>& functions)";
    EXPECT_EQ(split.declarations, "void t_0" + parameter + ";\nvoid t_1" + parameter + ";\n");
    ASSERT_EQ(split.definitions.size(), 2u);
    // The definition loses its static, since a function called from another unit needs external
    // linkage.
    EXPECT_TRUE(split.definitions[0].starts_with("#ifdef ZOQ_DYNAMIC_SCRIPTING\nvoid t_0" + parameter + " {\n"));
    EXPECT_TRUE(split.definitions[0].ends_with("\", 63));\n}\n#endif\n"));
    EXPECT_EQ(split.definitions[1], "#ifdef ZOQ_DYNAMIC_SCRIPTING\nvoid t_1" + parameter +
                                        " {\n    functions.push_back(entry(\"}\\nstatic void \", 64));\n}\n#endif\n");
    EXPECT_TRUE(split_host_function_tables("").definitions.empty());
}

TEST(HostGlue, ScriptTextExpressionsSpliceCpp) {
    GenerationContext context;
    // The second literal is broken after \x01 because a hex escape takes in every hex digit that
    // follows: \x01f would be the single byte 0x1f. In the last case no 0x02 closes the stretch,
    // so 0x01 stays text and becomes an octal escape, which ends after three digits at most.
    const std::pair<const char*, const char*> cases[] = {
        {"", "std::string()"},
        {"ab\x01"
         "f()\x02"
         "c",
         "std::string() + std::string(\"ab\") + f() + std::string(\"c\")"},
        {"\x01"
         "g()\x02",
         "std::string() + g()"},
        {"a\x01open", "std::string() + std::string(\"a\\001open\")"},
    };
    // The leading std::string() makes the sum a std::string even when it holds spliced code alone,
    // as with g().
    for (const auto& [text, expression] : cases) EXPECT_EQ(script_text_expression(text, context), expression);
}

} // namespace
} // namespace ZOQ::Compiler
