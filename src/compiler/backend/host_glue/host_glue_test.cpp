/*
 * Checks the text that the host glue generates and the kinds it gives to script types, by
 * comparing exact strings for small hand-built functions and classes. Two builders fill the
 * records, and some tests set further fields by hand. Blanks, tabs and line breaks in the expected
 * strings count. So does the numbering, which runs on from one call to the next in the last test.
 */
#include <gtest/gtest.h>

#include "backend/generation_context.h"
#include "backend/host_glue/host_kinds.h"
#include "backend/host_glue/host_names.h"
#include "backend/host_glue/host_script_declarations.h"
#include "backend/host_glue/source_entries.h"
#include "frontend/ast_stmt.h"

namespace ZOQ::Compiler {
namespace {

// Sets the script side of a parameter only; a test that expects C++ signatures must fill cpp_type
// itself.
LoweredParameter parameter(const char* type, const char* name = "", const char* default_text = "") {
    LoweredParameter result;
    result.declared_type = type;
    result.name = name;
    result.default_text = default_text;
    return result;
}

IrFunction function(const char* name, const char* type, std::vector<LoweredParameter> parameters) {
    IrFunction record;
    record.name = name;
    record.return_type_text = type;
    record.parameters = std::move(parameters);
    return record;
}

TEST(HostGlue, DeclarationTextsInTheirFiveForms) {
    // The second parameter has no name and a default with blanks around it, which must come
    // through unchanged: "= " and " 1 " give two blanks in a row. The result's "&inout" is
    // shortened to "&".
    const IrFunction add = function("add", "int &inout", {parameter("int", "a"), parameter("int", "", " 1 ")});
    EXPECT_EQ(host_declaration_text(add, "m", true, true, true), "int & m::add(int a, int =  1 )");
    EXPECT_EQ(host_declaration_text(add, "m", true, false, false), "int & m::add(int, int)");
    EXPECT_EQ(host_declaration_text(add, "m", false, true, true), "int & add(int a, int =  1 )");
    EXPECT_EQ(host_declaration_text(add, "", true, true, false), "int & add(int a, int)");
    EXPECT_EQ(cpp_namespace_prefix(""), "::");
    // A path part that is a C++ keyword gets the zoq_identifier_ prefix, so the generated name
    // still compiles.
    EXPECT_EQ(cpp_namespace_prefix("a::int"), "::a::zoq_identifier_int::");
    // An empty base means that the type is not an output: "&in", a plain handle, or "&out" with
    // nothing before it. A const in front is kept.
    const std::pair<const char*, const char*> outputs[] = {
        {" int &out ", "int"}, {"const string &inout", "const string"}, {"int &in", ""}, {"int@", ""}, {"&out", ""}};
    for (const auto& [type, base] : outputs) {
        std::string text = type;
        EXPECT_EQ(output_parameter_base(text), base) << type;
    }
}

TEST(HostGlue, HostKindsOfScriptTypes) {
    HostKindContext context;
    context.shared_class_names = {"Foo", "ns::Foo"};
    // array<Foo@> can cross but array<Foo> cannot: a shared class is accepted by handle, not by
    // value, inside an array too. Spacing must not matter, as in "int&inout" and "Foo @".
    const std::pair<const char*, HostKind> cases[] = {
        {"const int &in", host_value},  {"int &out", host_value},         {"int&inout", host_value},
        {"ref@", host_reference},       {"ns::Foo@", host_shared_handle}, {"Foo @", host_shared_handle},
        {"array<int>", host_array},     {"int[][]", host_array},          {"array<array<int>>@", host_array},
        {"array<Foo@>", host_array},    {"dictionary@[]", host_array},    {"array<Foo>", host_not_callable},
        {"Unknown", host_not_callable}, {"", host_not_callable},
    };
    for (const auto& [type, kind] : cases) EXPECT_EQ(host_kind(context, type), kind) << type;
}

TEST(HostGlue, ForwardingDeclarations) {
    HostKindContext context;
    FuncDeclStmt shared;
    shared.is_shared = true;
    IrFunction clamp = function("clamp", "int8", {parameter("int8", "v"), parameter("int &out", "hits")});
    clamp.declaration = &shared;
    // An int8 result is received in an int and converted at the end. The value parameter p0 is
    // copied to l0, while the &out parameter p1 is passed on itself so that the call can write it.
    // The path gives nested namespaces, and its dotted form names the section.
    EXPECT_EQ(host_script_declaration(context, clamp, "game::util", 7),
              "//@zoq-section game.util.clamp\n//@zoq-native-adapter\n"
              "namespace game { namespace util { shared int8 clamp(int8 p0, int &out p1) { int8 l0 = p0; int r = 0; "
              "__zoq_host_call_ref_result(7, r, l0, p1); return int8(r); }}}\n\n");
    // The remaining shapes: no result, a result without output parameters, and a handle result
    // with one. A bool comes back as uint, and handles are passed with "@".
    const std::pair<IrFunction, const char*> cases[] = {
        {function("beep", "void", {}), "void beep() { __zoq_host_call(0); }\n"},
        {function("ready", "bool", {parameter("string@")}),
         "bool ready(string@ p0) { uint r = 0; __zoq_host_call_result(0, r, @p0); return r != 0; }\n"},
        {function("name", "string@", {parameter("int &inout"), parameter("const string &in")}),
         "string@ name(int &inout p0, const string &in p1) { string l1 = p1; string@ r; "
         "__zoq_host_call_ref_result(0, @r, p0, l1); return r; }\n"},
    };
    for (const auto& [record, declaration] : cases)
        EXPECT_EQ(host_script_declaration(context, record, "", 0),
                  "//@zoq-section " + record.name + "\n//@zoq-native-adapter\n" + declaration);
}

TEST(HostGlue, PointFactoriesAndLengthAdapter) {
    IrFunction constructor = function("Point", "", {parameter("float", "x"), parameter("float", "y")});
    constructor.is_constructor = true;
    for (LoweredParameter& each : constructor.parameters) each.cpp_type = "float";
    IrFunction length = function("length", "float", {});
    length.return_type = "float";
    length.is_const = length.has_definition = true;
    ClassDeclaration point;
    point.name = point.cpp_name = "Point";
    point.implicit_default_construct = point.implicit_copy_construct = true;
    // The members hold pointers to the local functions, so the later change to constructor is seen
    // by the second call.
    point.members.emplace_back().method = &constructor;
    point.members.emplace_back().method = &length;
    SourceEntries out;
    GenerationContext context;
    int32_t number = 3;
    write_source_class(point, "geo", number, out, context);
    // Two factories, a copy factory and a method take the numbers 3 to 6, which leaves 7 for the
    // next class. Entries and directives must come in that same order.
    EXPECT_EQ(number, 7);
    EXPECT_EQ(out.entries,
              "        ZOQ_Scripting_Internal::make_source_factory<::geo::Point, float, float>(\"Point\", "
              "\"geo::Point@ Point(float, float)\"),\n"
              "        ZOQ_Scripting_Internal::make_source_factory<::geo::Point>(\"Point\", \"geo::Point@ Point()\"),\n"
              "        ZOQ_Scripting_Internal::make_source_copy_factory<::geo::Point>(\"Point\", "
              "\"geo::Point@ Point(const geo::Point &in)\"),\n"
              "        ZOQ_Scripting_Internal::make_source_method<static_cast<float (::geo::Point::*)() "
              "const>(&::geo::Point::length)>(\"length\", \"float length() const\"),\n");
    EXPECT_EQ(out.directives, "//@zoq-source-factory 3 geo::Point\tgeo::Point@ Point(float, float)\n"
                              "//@zoq-source-factory 4 geo::Point\tgeo::Point@ Point()\n"
                              "//@zoq-source-factory 5 geo::Point\tgeo::Point@ Point(const geo::Point &in)\n"
                              "//@zoq-source-method 6 geo::Point\tfloat length() const\n");

    // A copy constructor written with the bare name replaces the implicit copy factory.
    constructor.parameters = {parameter("const Point&in", "other")};
    // The C++ type is fully qualified although the script type says only Point, and the
    // constructor must still be recognised as a copy. The implicit copy flag stays set, yet no
    // second copy factory may appear.
    constructor.parameters[0].cpp_type = "const ::geo::Point&";
    point.implicit_default_construct = false;
    SourceEntries copy;
    write_source_class(point, "geo", number, copy, context);
    EXPECT_EQ(copy.directives, "//@zoq-source-factory 7 geo::Point\tgeo::Point@ Point(const Point&in)\n"
                               "//@zoq-source-method 8 geo::Point\tfloat length() const\n");
    EXPECT_TRUE(copy.entries.starts_with("        ZOQ_Scripting_Internal::make_source_copy_factory<::geo::Point>("));

    // An interface (a shared one reaches the glue) makes no object: no factory.
    ClassDeclaration named;
    named.name = named.cpp_name = "Named";
    // The copy flag is set as well, and must not yield a factory for an interface.
    named.is_interface = named.implicit_copy_construct = true;
    SourceEntries none;
    write_source_class(named, "geo", number, none, context);
    EXPECT_EQ(none.entries + none.directives, "");
}

} // namespace
} // namespace ZOQ::Compiler
