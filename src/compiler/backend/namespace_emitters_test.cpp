/*
 * Checks the exact text that the passes produce from small declaration trees built by hand. The
 * writers are replaced by stubs that return one short piece of text, so the braces, `using` lines
 * and separators in an expected string come from the passes themselves. Tree entries point at
 * declarations that live in the test's own scope, while pushing an entry into its parent copies
 * the entry, so a nested namespace is filled before the push or reached afterwards through back().
 */
#include "backend/namespace_emitters.h"

#include <gtest/gtest.h>

#include "backend/class_order.h"
#include "backend/generation_context.h"
#include "registry/compiler_options.h"

namespace ZOQ::Compiler {
namespace {

// Sets no payload: the caller fills the pointer that fits `kind`, such as class_declaration for
// declaration_class.
ProgramDeclaration entry(int32_t kind, const char* name = "") {
    ProgramDeclaration declaration;
    declaration.kind = kind;
    declaration.name = name;
    return declaration;
}

// `emit` holds references to the three members before it, so a class that a test marks as written
// takes effect on the next call. A copy of this struct would still work on the members of the one
// it was copied from.
struct Emitters {
    DeclarationWriters writers;
    GenerationContext context;
    WrittenDeclarations written;
    DeclarationEmitters emit{writers, context, written};

    Emitters() {
        writers.script_class = [](ClassDeclaration& record, GenerationContext&) {
            return "class " + record.cpp_name + " {};";
        };
        writers.type = [](TypeDeclaration& type, GenerationContext&) { return "enum " + type.name + " {};"; };
        writers.definition = [](IrFunction& function, GenerationContext&) { return "void " + function.name + "() {}"; };
        writers.method = [](IrFunction& method, ClassDeclaration& record, GenerationContext&) {
            return "void " + record.cpp_name + "::" + method.name + "() {}";
        };
        // Ends its own line, unlike the stubs above: the pass adds a newline after a method but
        // none after the constructors.
        writers.construction = [](ClassDeclaration& record, GenerationContext&) {
            return record.cpp_name + "::" + record.cpp_name + "() {}\n";
        };
    }
};

TEST(NamespaceEmitters, ClassesAreForwardDeclaredByPathAndWrittenOnce) {
    ClassDeclaration shape, point;
    shape.name = shape.cpp_name = "Shape";
    point.name = "Point";
    // The two names differ so that the expected text tells them apart: declarations and
    // specialisations use zoq_Point, and only the zoq_class_name value keeps the script's Point.
    point.cpp_name = "zoq_Point";
    point.is_struct = true;
    ProgramDeclaration outer = entry(declaration_namespace, "geo");
    ProgramDeclaration inner = entry(declaration_namespace, "flat");
    inner.children.push_back(entry(declaration_class));
    inner.children.back().class_declaration = &point;
    // An empty declaration adds nothing to the forward declarations, but becomes the lone ";" in
    // the header block below.
    inner.children.push_back(entry(declaration_empty));
    outer.children.push_back(inner);
    outer.children.push_back(entry(declaration_class));
    outer.children.back().class_declaration = &shape;
    Emitters emitters;
    std::string text;
    emitters.emit.class_forward_declarations(text, {outer}, "");
    EXPECT_EQ(text, "namespace geo::flat { struct zoq_Point; }\n"
                    "template <> struct zoq_script_class_storage<::geo::flat::zoq_Point> : std::true_type {};\n"
                    "template <> struct zoq_class_name<::geo::flat::zoq_Point> { static constexpr const char* value = "
                    "\"Point\"; };\n"
                    "namespace geo { class Shape; }\n"
                    "template <> struct zoq_script_class_storage<::geo::Shape> : std::true_type {};\n"
                    "template <> struct zoq_class_name<::geo::Shape> { static constexpr const char* value = "
                    "\"Shape\"; };\n");

    // A class already recorded as written keeps its forward declaration in the header block but
    // loses its definition. Point is not recorded, so it gets both.
    emitters.written.classes.insert(&shape);
    EXPECT_EQ(emitters.emit.namespace_header_block(outer),
              "namespace geo {\nclass Shape;\nnamespace flat {\nclass zoq_Point;\nclass zoq_Point {};\n;\n\n}\n\n}");
    // With no declaration from the file, the result is empty text rather than a pair of empty
    // namespace blocks.
    EXPECT_EQ(emitters.emit.namespace_file_definitions(outer, "other.zoq"), "");
}

// The entry bears the name on the right of the mapping, "audio", and its block opens under a
// prefixed name. The `using` line must go through that prefixed name. Depth gets no such line
// because it sits in a nested namespace, and `deep` itself is not renamed.
TEST(NamespaceEmitters, UsingLinesNameARenamedNamespaceAsItsBlocks) {
    CompilerOptions& options = compiler_options();
    // The options object is reached by reference and outlives the test, so a copy is kept here and
    // put back once the text is made; otherwise the mapping would leak into later tests.
    const auto saved = options.module_namespaces;
    options.module_namespaces = {{"sound", "audio"}};
    TypeDeclaration mode, depth;
    mode.name = "Mode";
    depth.name = "Depth";
    ProgramDeclaration space = entry(declaration_namespace, "audio");
    space.children.push_back(entry(declaration_type));
    space.children.back().type_declaration = &mode;
    space.children.push_back(entry(declaration_namespace, "deep"));
    space.children.back().children.push_back(entry(declaration_type));
    space.children.back().children.back().type_declaration = &depth;
    Emitters emitters;
    std::string text;
    const Declarations top_level{space};
    emitters.emit.namespace_type_declarations(text, space, space.name, &top_level);
    options.module_namespaces = saved;
    EXPECT_EQ(text, "namespace __zoq_namespace_audio {\nenum Mode {};\nnamespace deep {\nenum Depth {};\n}\n}\n"
                    "using Mode = __zoq_namespace_audio::Mode;\n");
}

// For a.zoq the nested block vanishes, since its only function is from b.zoq. For b.zoq the outer
// braces stay, although nothing directly inside them belongs to that file.
TEST(NamespaceEmitters, FileDefinitionsGatherOneFileAcrossNestedNamespaces) {
    IrFunction in_a, in_b, method;
    in_a.name = "a_function";
    in_a.file = "a.zoq";
    in_b.name = "b_function";
    in_b.file = "b.zoq";
    in_a.has_definition = in_b.has_definition = true;
    method.name = "run";
    ClassDeclaration task;
    task.name = task.cpp_name = "Task";
    task.file = "a.zoq";
    // The method is given no file of its own: its definition is written under a.zoq because its
    // class is from there.
    task.members.emplace_back().method = &method;
    ProgramDeclaration outer = entry(declaration_namespace, "n");
    ProgramDeclaration inner = entry(declaration_namespace, "m");
    inner.children.push_back(entry(declaration_function));
    inner.children.back().function = &in_b;
    outer.children.push_back(entry(declaration_function));
    outer.children.back().function = &in_a;
    outer.children.push_back(inner);
    outer.children.push_back(entry(declaration_class));
    outer.children.back().class_declaration = &task;
    Emitters emitters;
    EXPECT_EQ(emitters.emit.namespace_file_definitions(outer, "a.zoq"),
              "namespace n {\nvoid a_function() {}\nTask::Task() {}\nvoid Task::run() {}\n}");
    EXPECT_EQ(emitters.emit.namespace_file_definitions(outer, "b.zoq"),
              "namespace n {\nnamespace m {\nvoid b_function() {}\n}\n}");
    // The list starts with b.zoq to show that files are appended after what is there and that one
    // already listed is not added again.
    std::vector<std::string> files{"b.zoq"};
    collect_unit_files(outer, files);
    EXPECT_EQ(files, (std::vector<std::string>{"b.zoq", "a.zoq"}));
    EXPECT_FALSE(has_native_cpp_body({outer}));
    // The tree points at the method, so a change made after the tree was built is still seen.
    method.native_body = true;
    EXPECT_TRUE(has_native_cpp_body({outer}));
}

// One leading `const`, a leading `::` and a trailing `&` or `*` are passed over, while a second
// `const` or a template type gives no name. A class with a native name is found by its C++ name
// but reported by its script name: "zoq_vec &" gives "Vector".
TEST(NamespaceEmitters, DependencyNameOfATypeText) {
    ClassDeclaration native;
    native.name = "Vector";
    native.cpp_name = "zoq_vec";
    native.has_native_name = true;
    const std::unordered_set<std::string> names{"Foo", "ns::Foo", "Vector"};
    const std::vector<ClassDeclaration*> classes{&native};
    const std::pair<const char*, const char*> cases[] = {
        {" const Foo&", "Foo"},
        {"const const Foo", ""},
        {"::Foo*", "Foo"},
        {"zoq_handle<Foo>", ""},
        {"zoq_array<Foo>", ""},
        {"::ns::Foo", "ns::Foo"},
        {"zoq_vec &", "Vector"},
        {"\t", ""},
        {"Bar", ""},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(class_dependency_name(names, classes, text), name) << text;
}

} // namespace
} // namespace ZOQ::Compiler
